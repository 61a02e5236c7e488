// The camera (its size from the screen, the follow and the way home) and the characters (the
// figure's triggers and fade-in, the dwarfs' zoom on a slow ball, the persistent root), in the
// play scene's fixture, stepped frame by frame.
#include "Game/PlaySceneTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace GameTesting;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
class CharacterTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        TimeManager* time = Object::Produce<TimeManager>();
        time->Reset();
        time->activeTime.deltaTime = 1.0f / 60.0f;
        SetManagerPtrByIndex(kTimeManagerSlot, time);
        camera->Start();
        dwarf->Start();
        DontDestroyManager::instance = Ref<DontDestroyManager>();
    }
    void TearDown() override
    {
        DontDestroyManager::instance = Ref<DontDestroyManager>();
        PlaySceneTest::TearDown();
    }
    Vector3 CameraAt() { return playCamera->get_transform()->get_position(); }
    // Frames until the camera is home, at most `limit`.
    int FramesHome(int limit)
    {
        for (int n = 1; n <= limit; ++n)
        {
            Frame();
            const Vector3 p = CameraAt();
            if (p.x == 0.0f && p.y == 0.0f && playCamera->get_orthographicSize() == camera->defaultSize)
                return n;
        }
        return -1;
    }
};

TEST_F(CharacterTest, TheCameraSizeKeepsTheWorldWidth)
{
    struct Case
    {
        int w, h;
        float size;
    };
    const Case cases[] = {{750, 1334, 15.81f}, {1536, 2048, 11.85f}, {1334, 750, 4.9976f}};
    for (const Case& c : cases)
        EXPECT_NEAR(CameraSize::SizeFor(c.w, c.h), c.size, 0.005f) << c.w << "x" << c.h;
}

TEST_F(CharacterTest, AFieldChangeSnapsHomeAndAShotGlidesHome)
{
    EXPECT_EQ(camera->defaultSize, 5.0f);
    Ref<VeltoEngine::Transform> target = MakeObject("Target")->get_transform();
    target->set_position(Vector3(4, 3, 0));
    for (bool shot : {false, true})
    {
        camera->FollowTarget(target, 1.0f);
        Frames(30);
        EXPECT_GT(CameraAt().x, 1.0f);
        EXPECT_LT(playCamera->get_orthographicSize(), 5.0f);
        camera->shotFired = shot;
        camera->following = false;
        // One frame ends the follow; the way home starts the next.
        const int frames = FramesHome(600);
        if (shot)
            EXPECT_GT(frames, 30);
        else
            EXPECT_EQ(frames, 2);
        EXPECT_EQ(CameraAt().z, -10.0f);
        EXPECT_FALSE(camera->shotFired);
    }
}

TEST_F(CharacterTest, AHighBallIsFollowedInHeightOnlyBetweenZeroAndEightAndAHalf)
{
    ball->get_transform()->set_position(Vector3(6, 20, 0));
    camera->highBallView = true;
    camera->FollowTarget(ball->get_transform(), camera->defaultSize);
    Frames(400);
    EXPECT_EQ(CameraAt().x, 0.0f);
    EXPECT_NEAR(CameraAt().y, 8.5f, 0.01f);
    ball->get_transform()->set_position(Vector3(6, -4, 0));
    Frames(400);
    EXPECT_NEAR(CameraAt().y, 0.0f, 0.01f);
    camera->following = false;
    Frames(3);
}

TEST_F(CharacterTest, OnlyASlowBallNearTheStartGetsTheZoom)
{
    stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
    (*stage->grounds)[0] = Ground(0);
    stage->currentGround = 0;
    (*stage->grounds)[0]->startPoint->set_position(Vector3(3, 2, 0));
    const Vector3 start(3, 2, 0);
    struct Case
    {
        Vector2 velocity;
        bool zoom;
    };
    const Case cases[] = {{Vector2(1.9f, -5), true}, {Vector2(2, 0), false}};
    for (const Case& c : cases)
    {
        camera->following = false;
        Frames(400);
        game->ballInPlay = true;
        ball->get_transform()->set_position(Vector3(start.x + 2.9f, start.y, start.z));
        ball->ballBody->set_velocity(c.velocity);
        StartOn(dwarf, dwarf->CoSlowZoomCheck());
        EXPECT_EQ(camera->following, c.zoom);
        if (c.zoom)
        {
            EXPECT_EQ(camera->targetSize, 1.0f);
        }
        // The check ended for this shot: a later slow sample does not zoom.
        ball->ballBody->set_velocity(Vector2(0, 0));
        Frames(12);
        EXPECT_EQ(camera->following, c.zoom);
        game->ballInPlay = false;
    }
}

TEST_F(CharacterTest, TriggersOutsideZeroToSevenFireNothing)
{
    player->playerAnimator = Ref<VeltoEngine::Animator>();
    // Without an animator a real trigger fails; ids outside 0-7 never reach it.
    for (int id : {8, -1, 100})
        EXPECT_NO_THROW(player->SetAnimTrigger(id)) << id;
    EXPECT_ANY_THROW(player->SetAnimTrigger(7));
}

TEST_F(CharacterTest, TheFigureFadesInInTenStepsAndEndsOpaque)
{
    StartOn(player, player->CoSetVisiblePlayer());
    int steps = 1;
    for (int frame = 0; frame < 200 && player->fadeColor.a < 1.0f; ++frame)
    {
        const float before = player->fadeColor.a;
        Frame();
        steps += player->fadeColor.a != before;
    }
    EXPECT_EQ(steps, 10);
    Seconds(0.2f);
    EXPECT_EQ(player->playerMaterial->get_color().a, 1.0f);
}

TEST_F(CharacterTest, AnimationEventsReachTheScreenControllerOrPlayASound)
{
    Ref<EventChecker> events = Make<EventChecker>("Events");
    events->uiManager = ui;
    struct Case
    {
        void (EventChecker::*entry)();
        int sound;
    };
    const Case cases[] = {{&EventChecker::Sound13Event, 13}, {&EventChecker::Sound31Event, 31}, {&EventChecker::Sound33Event, 33},
                          {&EventChecker::Sound32Event, 32}, {&EventChecker::Sound34Event, 34}};
    for (const Case& c : cases)
    {
        ((*events).*c.entry)();
        EXPECT_TRUE(Called("SoundManager.PlaySfx(" + std::to_string(c.sound) + ")")) << c.sound;
    }
    ui->freeCoinStop = false;
    events->FreeCoinStopEvent();
    EXPECT_TRUE(ui->freeCoinStop);
    events->UseTicketEvent();
    EXPECT_EQ(Pref(GameLiterals::kPrefTickets), 4);
}

TEST_F(CharacterTest, ASecondPersistentRootRemovesItself)
{
    Ref<DontDestroyManager> first = Make<DontDestroyManager>("Root");
    Ref<DontDestroyManager> second = Make<DontDestroyManager>("Root2");
    EXPECT_EQ(DontDestroyManager::get_Instance().Get(), first.Get());
    Ref<VeltoEngine::GameObject> secondObject = second->get_gameObject();
    Frame();
    EXPECT_FALSE(VeltoEngine::Object::op_Implicit(Ref<VeltoEngine::Object>(secondObject.Get())));
    EXPECT_TRUE(VeltoEngine::Object::op_Implicit(Ref<VeltoEngine::Object>(first.Get())));
}
} // namespace

// The camera (its size from the screen, the follow and the way home) and the characters (the
// figure's triggers and fade-in, the dwarfs' zoom on a slow ball, the persistent root), in the
// play scene's fixture, stepped frame by frame; the figure and the dwarfs as the bundle builds them,
// their clips played by the animator manager and their events relayed.
#include "Game/GameScript.h"
#include "Game/PlaySceneTestSupport.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tools/GameData/CharacterRig.h"

#include <algorithm>
#include <cmath>

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// Adds a fixed clock to the play scene and starts the camera and the dwarfs by hand, so that
// movement per frame is the same on each run and frame counts can be checked.
class CharacterTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        TimeManager* time = Object::Produce<TimeManager>();
        time->Reset();
        // With 1/60 second a frame, the camera's follow speed of 2 closes a thirtieth of the
        // remaining distance per frame, and its return speeds of 3.5 and 60 close about 0.058 and
        // all of it.
        time->activeTime.deltaTime = 1.0f / 60.0f;
        // Time::get_deltaTime is read by the camera steps, so the clock has to be in its manager
        // slot before a frame runs.
        SetManagerPtrByIndex(kTimeManagerSlot, time);
        // Records the default size of 5 and the camera's transform; a follow started without this
        // would move through an empty reference.
        camera->Start();
        dwarf->Start();
        // The instance is static and outlives a test, so it is emptied both here and in TearDown
        // to keep one test's root out of the next.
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
        // Exact comparison works because StepHome, once within 0.005 on both axes, places the
        // camera at home and sets the default size outright. The count starts at 1 for the first
        // frame run; -1 means that the limit passed first.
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

// Works the formula on two upright screens and a wide one: 8.88905 * 2048 / 1536 is about 11.85,
// and 8.88905 * 750 / 1334 is about 4.9976.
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

// Runs the same follow twice and changes shotFired alone, so the difference in the frames needed
// to get home comes from the return speed that CoCameraMovement picks.
TEST_F(CharacterTest, AFieldChangeSnapsHomeAndAShotGlidesHome)
{
    EXPECT_EQ(camera->defaultSize, 5.0f);
    Ref<VeltoEngine::Transform> target = MakeObject("Target")->get_transform();
    target->set_position(Vector3(4, 3, 0));
    for (bool shot : {false, true})
    {
        camera->FollowTarget(target, 1.0f);
        // Thirty frames close roughly 63 percent of the way, which puts x near 2.5 of 4 and the
        // size near 2.5 on its way from 5 to 1.
        Frames(30);
        EXPECT_GT(CameraAt().x, 1.0f);
        EXPECT_LT(playCamera->get_orthographicSize(), 5.0f);
        // The flag is set before the follow ends, because CoCameraMovement reads it in the very
        // frame that finds following cleared.
        camera->shotFired = shot;
        camera->following = false;
        // One frame ends the follow; the way home starts the next.
        const int frames = FramesHome(600);
        // At a factor of about 0.058 a frame, x shrinks from some 2.5 to under 0.005 in about a
        // hundred frames. Without a shot the factor is 1, so the second frame arrives.
        if (shot)
            EXPECT_GT(frames, 30);
        else
            EXPECT_EQ(frames, 2);
        EXPECT_EQ(CameraAt().z, -10.0f);
        EXPECT_FALSE(camera->shotFired);
    }
}

// Puts the ball beyond each end of the height range in turn: 20 is clamped to 8.5 and -4 to 0,
// while x stays at 0 although the ball is at 6.
TEST_F(CharacterTest, AHighBallIsFollowedInHeightOnlyBetweenZeroAndEightAndAHalf)
{
    ball->get_transform()->set_position(Vector3(6, 20, 0));
    // Set while no follow is running. FollowTarget clears this view only when it is called during
    // a follow, so here it survives the next call.
    camera->highBallView = true;
    camera->FollowTarget(ball->get_transform(), camera->defaultSize);
    // What is left after 400 frames is (29/30) to the power 400, about a millionth of the
    // distance, well inside the tolerance of 0.01.
    Frames(400);
    EXPECT_EQ(CameraAt().x, 0.0f);
    EXPECT_NEAR(CameraAt().y, 8.5f, 0.01f);
    ball->get_transform()->set_position(Vector3(6, -4, 0));
    Frames(400);
    EXPECT_NEAR(CameraAt().y, 0.0f, 0.01f);
    // Ends the follow and lets the way home finish: the first frame makes the last move, the
    // second jumps home, and the third is spare.
    camera->following = false;
    Frames(3);
}

// Both cases place the ball 2.9 to the right of the start point and differ in velocity. A sideways
// speed of 1.9 has to zoom even while the ball falls at 5, and a sideways speed of 2 must not.
TEST_F(CharacterTest, OnlyASlowBallNearTheStartGetsTheZoom)
{
    // The start point that the ball's distance is measured from belongs to a ground, so the stage
    // needs one ground and its index before the check runs.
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
        // Ends the follow left by the case before and gives the camera time to get home, so that
        // following is false when the next check starts.
        Frames(400);
        game->ballInPlay = true;
        ball->get_transform()->set_position(Vector3(start.x + 2.9f, start.y, start.z));
        ball->ballBody->set_velocity(c.velocity);
        StartOn(dwarf, dwarf->CoSlowZoomCheck());
        // Read straight after StartOn with no frame in between, so the zoom has to be decided
        // before the coroutine's first wait.
        EXPECT_EQ(camera->following, c.zoom);
        if (c.zoom)
        {
            EXPECT_EQ(camera->targetSize, 1.0f);
        }
        // The check ended for this shot: a later slow sample does not zoom.
        ball->ballBody->set_velocity(Vector2(0, 0));
        // Twelve frames are 0.2 seconds. In the fast case the ball is now slow and near the start,
        // so a check still running would have had time to zoom.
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
    // The counterpart of the loop above: a valid id does reach the missing animator and throws,
    // which shows that the silence for the other ids comes from the range check.
    EXPECT_ANY_THROW(player->SetAnimTrigger(PlayerTrigger::GameOver));
}

// Counts the changes of alpha frame by frame instead of timing them, so the test fixes the number
// of steps but not the pause between them.
TEST_F(CharacterTest, TheFigureFadesInInTenStepsAndEndsOpaque)
{
    StartOn(player, player->CoSetVisiblePlayer());
    // Starts at 1 because the first step is taken inside StartOn, before the loop can compare
    // alpha across a frame.
    int steps = 1;
    // The limit of 200 frames ends the loop even if the fade never reaches 1; the step count then
    // tells the failure.
    for (int frame = 0; frame < 200 && player->fadeColor.a < 1.0f; ++frame)
    {
        const float before = player->fadeColor.a;
        Frame();
        steps += player->fadeColor.a != before;
    }
    EXPECT_EQ(steps, 10);
    Seconds(0.2f);
    // fadeColor is the script's own copy, so the material is read as well to show that the final
    // alpha reached what is drawn.
    EXPECT_EQ(player->playerMaterial->get_color().a, 1.0f);
}

TEST_F(CharacterTest, AnimationEventsReachTheScreenControllerOrPlayASound)
{
    Ref<EventChecker> events = Make<EventChecker>("Events");
    events->uiManager = ui;
    struct Case
    {
        // A pointer to the member function lets one loop call each event entry; the number beside
        // it is the sound expected in the call log.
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
    // Cleared first, so that finding it true afterwards can come only from the relayed event.
    ui->freeCoinStop = false;
    events->FreeCoinStopEvent();
    EXPECT_TRUE(ui->freeCoinStop);
    events->UseTicketEvent();
    EXPECT_EQ(Pref(GameLiterals::kPrefTickets), 4);
}

// The figure and the dwarfs with the bundle's parts, clips and controllers, each animator with the
// event relay beside it; frames step the coroutines and the animator manager.
class RiggedCharacterTest : public CharacterTest
{
protected:
    void SetUp() override
    {
        CharacterTest::SetUp();
        // The rig builder makes its objects through these four callbacks: a child node, a sprite
        // by name, a renderer that shows a sprite at a given size, and a hook for other assets.
        // Nodes, sprites and assets go to Track, so the fixture knows of them.
        const characterrig::Maker maker{[this](const char* name, float x, float y, ::GameObject& parent) -> ::GameObject& {
                                            ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
                                            Track(go);
                                            // The parent comes first because taking a parent can
                                            // rewrite the local position to hold the world place;
                                            // the position set afterwards is then the one that
                                            // counts.
                                            go.GetTransform().SetParent(&parent.GetTransform());
                                            go.GetTransform().SetLocalPosition(Vector3f(x, y, 0));
                                            return go;
                                        },
                                        [this](const char* name, characterrig::Colour, bool) -> Sprite& {
                                            // The reference points into the map, so filling it
                                            // stores the sprite for the next request. A repeated
                                            // name gives the same sprite, and its colour argument
                                            // plays no part.
                                            Sprite*& made = m_Sprites[name];
                                            if (!made)
                                            {
                                                made = Object::Produce<Sprite>();
                                                made->SetName(name);
                                                Track(*made);
                                            }
                                            return *made;
                                        },
                                        [](::GameObject& go, Sprite& sprite, float w, float h, int) {
                                            go.GetTransform().SetLocalScale(Vector3f(w, h, 1));
                                            static_cast<SpriteRenderer*>(::GameObject::AddComponentByClassID(go, SpriteRenderer::kClassID, nullptr))
                                                ->SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
                                        },
                                        [this](Object& asset) { Track(asset); }};
        // The parts come before the animator, which binds to them as it wakes.
        auto animate = [&](::GameObject& native, AnimatorController& controller) -> Ref<VeltoEngine::Animator> {
            ::GameObject::AddComponentByClassID(native, ::Animator::kClassID, nullptr);
            native.QueryComponent<::Animator>()->SetRuntimeAnimatorController(&controller);
            Ref<VeltoEngine::GameObject> go(Wrap<VeltoEngine::GameObject>(native));
            // Unity delivers animation events to scripts on the animator's own object, so the
            // relay has to sit there and not on a parent or a part.
            go->AddComponent<EventChecker>()->uiManager = ui;
            return go->GetComponent<VeltoEngine::Animator>();
        };
        m_Figure = &MakeGameObject("Figure");
        // The parts are kept because the controller on the next line is built from them and the
        // tests later compare the head sprites with them.
        m_Parts = characterrig::figure::Build(maker, *m_Figure);
        player->playerAnimator = animate(*m_Figure, characterrig::figure::Controller(maker, m_Parts));
        ::GameObject& shout = MakeGameObject("Shout");
        characterrig::dwarf::BuildShout(maker, shout);
        dwarf->shoutAnimator = animate(shout, characterrig::dwarf::ShoutController(maker));
        dwarf->shoutObject = dwarf->shoutAnimator->get_gameObject();
        // Hidden again, since this object replaces the one that the base fixture had already
        // switched off.
        dwarf->shoutObject->SetActive(false);
        // One controller serves all four dwarfs; each animator keeps its own state, so they can
        // still play different cheers.
        AnimatorController& dwarfController = characterrig::dwarf::Controller(maker);
        for (int i = 0; i < 4; ++i)
        {
            ::GameObject& one = MakeGameObject("Dwarf");
            characterrig::dwarf::Build(maker, one, "Coat", {1, 2, 3});
            (*dwarf->dwarfAnimators)[i] = animate(one, dwarfController);
        }
        // Two frames let the animators enter their first state and pose the parts before a test
        // reads a resting value.
        AnimatedFrames(2);
    }
    // Steps the coroutines first and the animators second, so a trigger fired by a coroutine is
    // seen in the same frame. Prepare has to come before evaluate, and both take the same 1/60
    // second as the clock.
    void AnimatedFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            GetAnimatorManager()->UpdatePrepare(1 / 60.0f, 1.0f, 1 / 60.0f);
            GetAnimatorManager()->UpdateEvaluate(1 / 60.0f, 1.0f, 1 / 60.0f);
        }
    }
    // The result is dereferenced at once, so the path has to name an existing part, spelled from
    // the root's children down.
    static Transform& Part(::GameObject& root, const char* path) { return *root.GetTransform().FindChildByPath(path, false); }
    static ::GameObject& Native(const Ref<VeltoEngine::Animator>& animator)
    {
        return static_cast<::Animator*>(animator->m_CachedPtr)->GetGameObject();
    }
    // A part's turn about z, in degrees.
    static float Turn(Transform& part)
    {
        // For a turn about z alone, z and w are the sine and cosine of half the angle: at 90
        // degrees both are about 0.707, atan2 gives 45, and doubling gives 90.
        const Quaternionf q = part.GetLocalRotation();
        return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f;
    }
    bool InState(const Ref<VeltoEngine::Animator>& animator, const char* state)
    {
        return animator->GetCurrentAnimatorStateInfo(0).IsName(ManagedStringNew(state));
    }
    // A part's values over the frames of a timeline.
    std::vector<float> Watch(int frames, const std::function<float()>& value)
    {
        // Each value is read after its frame has run, so element 0 is the state after one frame
        // and the last element the state after the final one.
        std::vector<float> seen;
        for (int i = 0; i < frames; ++i)
        {
            AnimatedFrames(1);
            seen.push_back(value());
        }
        return seen;
    }

    // Sprites by name, filled on first request by the callback in SetUp.
    std::map<std::string, Sprite*> m_Sprites;
    ::GameObject* m_Figure = nullptr;
    characterrig::figure::Parts m_Parts{};
};

// Records the arms' angle for one second per swing and checks the shape of that curve: a fall to
// its lowest value, a rise to its highest, then a hold.
TEST_F(RiggedCharacterTest, EachSwingTakesTheClubBackAndThroughWithOneWhoosh)
{
    Transform& arms = Part(*m_Figure, "Body/Arms");
    const float address = characterrig::figure::kAddress;
    EXPECT_NEAR(Turn(arms), address, 0.5f) << "the normal pose addresses the ball";
    for (const int trigger : {3, 4, 5})
    {
        // The ball reset fires the normal pose while the figure is in it; that leaves nothing
        // behind to cut the swing short.
        player->SetAnimTrigger(PlayerTrigger::Normal);
        AnimatedFrames(20);
        // Emptied before each swing, so the count of 1 below belongs to this trigger and not to
        // the one before.
        GameCallLog::Clear();
        player->SetAnimTrigger(trigger);
        const std::vector<float> turns = Watch(60, [&] { return Turn(arms); });
        // Both results are iterators into turns, so comparing them compares moments in time, and
        // they can bound the sorted ranges below.
        const auto back = std::min_element(turns.begin(), turns.end());
        const auto through = std::max_element(turns.begin(), turns.end());
        EXPECT_LT(*back, address - 40.0f) << trigger;
        EXPECT_GT(*through, address + 60.0f) << trigger;
        EXPECT_LT(back, through) << "back before through, " << trigger;
        // One stroke: down to the top of the backswing, then up through the ball, frame by frame.
        EXPECT_TRUE(std::is_sorted(turns.begin(), back + 1, std::greater<float>())) << trigger;
        // The end of a range is exclusive, hence the + 1 that takes the highest angle into the
        // check.
        EXPECT_TRUE(std::is_sorted(back, through + 1)) << trigger;
        EXPECT_NEAR(turns.back(), *through, 1.0f) << "the finish is held, " << trigger;
        EXPECT_EQ(CountCalls("SoundManager.PlaySfx(33)"), 1) << trigger;
        player->SetAnimTrigger(PlayerTrigger::Normal);
        AnimatedFrames(20);
        EXPECT_TRUE(InState(player->playerAnimator, kPlayerNormalState));
        EXPECT_NEAR(Turn(arms), address, 3.5f) << trigger;
    }
}

// Follows one coin through the whole chain: the game starts the figure's cheer, the cheer's clip
// raises an event, the relay beside the animator passes it to the screen controller, and the
// counter's icon grows.
TEST_F(RiggedCharacterTest, ACoinMakesTheFigureJumpAndItsEventAnimatesTheCoinCounter)
{
    // The coin counter holds the canvas's controller: the relayed trigger pops its icon.
    Transform& icon = Part(Native(ui->coinAnimator), "CoinIcon");
    // An animator on an inactive object does not advance, so the bar that holds the counter has to
    // be shown before the coin is taken.
    ui->SetUIActive(Golf::UITYPE::PLAY_HUD_TOP, true);
    Transform& body = Part(*m_Figure, "Body");
    const float rest = body.GetLocalPosition().y;
    game->GetCoin();
    float popped = 0;
    const std::vector<float> heights = Watch(90, [&] {
        // The icon's peak is gathered inside the height sampler, so both motions are watched over
        // the same 90 frames.
        popped = std::max(popped, icon.GetLocalScale().x);
        return body.GetLocalPosition().y;
    });
    EXPECT_GT(*std::max_element(heights.begin(), heights.end()), rest + 0.3f) << "a jump";
    EXPECT_EQ(CountCalls("SoundManager.PlaySfx(31)"), 1);
    EXPECT_GT(popped, 1.4f) << "the relayed event fired the coin trigger, whose clip pops the counter's icon";
    EXPECT_NEAR(icon.GetLocalScale().x, 1.0f, 0.01f);
    // The cheer goes back to the normal pose by itself.
    EXPECT_TRUE(InState(player->playerAnimator, kPlayerNormalState));
    EXPECT_NEAR(heights.back(), rest, 0.03f);
}

// Checks both ways: the trigger swaps the head sprite and bends the neck, and the normal pose has
// to undo the two.
TEST_F(RiggedCharacterTest, GameOverSlumpsWithASadFaceUntilTheNormalPose)
{
    SpriteRenderer& head = *Part(*m_Figure, "Body/Neck/Head").GetGameObject().QueryComponent<SpriteRenderer>();
    Transform& neck = Part(*m_Figure, "Body/Neck");
    // The shown sprite is told by its instance id, which works because the rig keeps one sprite
    // object per name.
    EXPECT_EQ(head.GetSprite().GetInstanceID(), m_Parts.head->GetInstanceID());
    player->SetAnimTrigger(PlayerTrigger::GameOver);
    // One and a half seconds, after which the slump must still be held for the checks below.
    AnimatedFrames(90);
    EXPECT_EQ(head.GetSprite().GetInstanceID(), m_Parts.sadHead->GetInstanceID());
    EXPECT_LT(Turn(neck), -20.0f);
    EXPECT_EQ(CountCalls("SoundManager.PlaySfx(34)"), 1);
    player->SetAnimTrigger(PlayerTrigger::Normal);
    AnimatedFrames(20);
    EXPECT_EQ(head.GetSprite().GetInstanceID(), m_Parts.head->GetInstanceID());
    EXPECT_NEAR(Turn(neck), 0.0f, 0.5f);
}

// Samples the balloon and two dwarfs over one run of the shout, because the pop and the cheers
// overlap in time.
TEST_F(RiggedCharacterTest, APerfectHoleInPopsTheShoutAndTheDwarfsCheer)
{
    stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
    (*stage->grounds)[0] = Ground(0);
    stage->currentGround = 0;
    (*stage->grounds)[0]->windPoint->set_position(Vector3(1, 3, 0));
    ::GameObject& shout = Native(dwarf->shoutAnimator);
    Transform& balloon = Part(shout, "Balloon");
    Transform& jumper = Part(Native((*dwarf->dwarfAnimators)[0]), "Body");
    Transform& swayer = Part(Native((*dwarf->dwarfAnimators)[1]), "Body");
    StartOn(dwarf, dwarf->CoSetDwarfShout());
    // About 0.42 seconds in, the balloon must still be hidden; the loop below then carries the run
    // to 180 frames, three seconds in all.
    AnimatedFrames(25);
    EXPECT_FALSE(dwarf->shoutObject->get_activeSelf()) << "the camera closes in first";
    std::vector<float> sizes, heights, sways;
    for (int i = 0; i < 155; ++i)
    {
        AnimatedFrames(1);
        // Sizes are taken only while the balloon shows, so the first entry is its first visible
        // frame and can prove that it starts small.
        if (dwarf->shoutObject->get_activeSelf())
            sizes.push_back(balloon.GetLocalScale().x);
        heights.push_back(jumper.GetLocalPosition().y);
        // The absolute value counts a lean to either side.
        sways.push_back(std::fabs(Turn(swayer)));
    }
    EXPECT_TRUE(dwarf->shoutObject->get_activeSelf());
    EXPECT_LT(sizes.front(), 0.5f) << "the balloon pops up from nothing";
    EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), 1.2f);
    EXPECT_NEAR(sizes.back(), 1.0f, 0.01f);
    EXPECT_EQ(CountCalls("SoundManager.PlaySfx(32)"), 1);
    EXPECT_GT(*std::max_element(heights.begin(), heights.end()), 0.3f) << "cheer A jumps";
    EXPECT_GT(*std::max_element(sways.begin(), sways.end()), 10.0f) << "cheer B sways";
    // After the shout the picture goes and the dwarfs are idle again.
    AnimatedFrames(60);
    EXPECT_FALSE(dwarf->shoutObject->get_activeSelf());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(InState((*dwarf->dwarfAnimators)[i], "Idle")) << i;
}

// Makes two roots one after the other and expects the first to stay the instance and the second to
// take its own object away.
TEST_F(CharacterTest, ASecondPersistentRootRemovesItself)
{
    Ref<DontDestroyManager> first = Make<DontDestroyManager>("Root");
    Ref<DontDestroyManager> second = Make<DontDestroyManager>("Root2");
    EXPECT_EQ(DontDestroyManager::get_Instance().Get(), first.Get());
    // Fetched before the frame, while the second root still exists; afterwards it could not be
    // asked for its object.
    Ref<VeltoEngine::GameObject> secondObject = second->get_gameObject();
    // Unity's Destroy takes effect at the end of a frame, so the object is checked only after one
    // has run.
    Frame();
    EXPECT_FALSE(Alive(secondObject));
    EXPECT_TRUE(Alive(first));
}
} // namespace

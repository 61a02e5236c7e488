// The map scene through the engine: grounds under the scene's field root, the ball of the play
// scene's fixture, the mouse and keys through the input manager, the preferences on disk, and
// the frame clock for the slide and the stop watcher.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Gameplay/Test/MapRules.h"
#include "Game/Gameplay/Test/MapScene.h"
#include "Game/Gameplay/Test/TestLiterals.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Input/Input.h"

using namespace GameTesting;
using namespace TestLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// Compares component by component within 1e-4, so a failure names the axis that is off; the
// optional text is added to each of the three messages.
void ExpectNear(Vector3 a, Vector3 b, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// The fixture lays the map scene over the play scene's fixture. The map scripts share the ball,
// trail and camera of the play scene, while the time and input managers, the grounds and the wind
// area belong to this class.
class MapSceneTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager, &RegisterClass_InputManager});
        m_Time = Object::Produce<TimeManager>();
        m_Time->activeTime.deltaTime = 1.0f / 60.0f;
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        m_Input = Object::Produce<InputManager>();
        m_Input->mousePosition = Vector2f(320, 568);
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        ::GameObject& cameraObject = *static_cast<::Component*>(playCamera->m_CachedPtr)->GetGameObjectPtr();
        cameraObject.SetTag(5); // MainCamera

        // Four grounds under the field root, tees and start points apart from the ground's origin.
        fields = MakeObject(kMapFieldsRoot);
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<GroundInfo> ground = Ground(i);
            ground->get_transform()->set_parent(fields->get_transform());
            ground->teePoint->set_localPosition(Vector3(1, 2, 0));
            // Tee and start point also differ from each other, so a check against one cannot pass
            // by accident at the other.
            ground->startPoint->set_localPosition(Vector3(3, 1, 0));
            byIndex[i] = ground;
        }
        // The map finds its wind area by name: the play scene's own one is renamed.
        stage->windZone->get_gameObject()->set_name(ManagedStringNew("PlayWindZone"));
        ::GameObject& wind = MakeGameObject(GameLiterals::kTagWind);
        ::GameObject::AddComponentByClassID(wind, ::BoxCollider2D::kClassID, nullptr);
        windZone = Wrap<VeltoEngine::GameObject>(wind)->GetComponent<VeltoEngine::Collider2D>();
        // Starting disabled gives meaning to the later check that a shot leaves the collider
        // enabled.
        windZone->set_enabled(false);

        mapStage = Make<MapStageManager>("MapStage");
        // Both static instances point at this test's objects until TearDown clears them, so a
        // later test cannot reach them.
        MapStageManager::instance = mapStage;
        // The script sits on the ball's own object, so its transform's parent is the same holder
        // that BallHolder reads.
        mapBall = ball->get_gameObject()->AddComponent<MapBallManager>();
        MapBallManager::instance = mapBall;
        mapBall->gameManager = game;
        mapBall->ballTrail = trail;
        // Body, collider and material are the ones the play ball uses, so the tests can read what
        // the map scripts did through ball.
        mapBall->ballBody = ball->ballBody;
        mapBall->ballCollider = ball->ballCollider;
        mapBall->ballMaterial = ball->ballMaterial;
        mapAim = Make<MapTrajectoryManager>("MapAim");
        mapAim->aimCamera = playCamera;
        mapAim->ballBody = ball->ballBody;
        mapAim->ballTrail = trail;
        mapAim->mapBall = mapBall;
        // The dot checks below show at most 21, which leaves four at the end that must stay
        // hidden.
        mapAim->dots = System::Array<Ref<VeltoEngine::GameObject>>::New(25);
        for (int32_t i = 0; i < 25; ++i)
            (*mapAim->dots)[i] = MakeObject("MapDot");
        hole = Area("Hole", 2);
        water = Area("Water", 5);
        zoneA = Area("ZoneA", 6);
    }
    // The slots are emptied before the managers are deleted, so no slot is left pointing at a
    // deleted object. The base fixture goes last because everything here was built on top of it.
    void TearDown() override
    {
        MapStageManager::instance = nullptr;
        MapBallManager::instance = nullptr;
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Input);
        DeleteObject(m_Time);
        PlaySceneTest::TearDown();
    }
    // Writes the preference only. The tests call Init afterwards to have the course laid out.
    void SetCourse(const char* course) { VeltoEngine::PlayerPrefs::SetString(ManagedStringNew(kPrefMapCourse), ManagedStringNew(course)); }
    // A missing preference and a stored empty text both read as "", so this cannot tell the two
    // apart.
    std::string Course()
    {
        return ManagedStringToCpp(VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefMapCourse), ManagedStringNew("")).Get()).c_str();
    }
    // Set-up is checked on the ball's parent; after a slide the tests check the ball itself, which
    // then rests half a unit above the tee.
    Vector3 BallHolder() { return ball->get_transform()->get_parent()->get_position(); }
    float LocalX(int32_t index) { return byIndex[index]->get_transform()->get_localPosition().x; }
    // Grounds that a typed course leaves out stand at local y -50. Local positions are read
    // because the field root itself moves during a slide.
    bool Parked(int32_t index) { return byIndex[index]->get_transform()->get_localPosition().y == -50.0f; }
    // One frame as the player runs it: the frame's input, the scripts' Update, then the coroutines.
    void Step(bool held, int32_t key = 0)
    {
        // The new input frame comes before the key states, so a change of state counts as a press
        // or release of this step. Step(true) followed by Step(false) is therefore one complete
        // press and release of the mouse button.
        m_Input->NewInputFrame();
        m_Input->SetKeyState(int32_t(VeltoEngine::KeyCode::Mouse0), held);
        if (key)
            m_Input->SetKeyState(key, true);
        mapStage->Update();
        mapAim->Update();
        Frame();
        // Letting the key go at the end makes the next call a new press: five calls with the same
        // key count as five presses.
        if (key)
            m_Input->SetKeyState(key, false);
    }
    // Read from the engine object behind the script wrapper, which shows that the value arrived
    // there.
    float AngularDrag() { return static_cast<::Rigidbody2D*>(ball->ballBody->m_CachedPtr)->GetAngularDrag(); }
    float Bounciness() { return static_cast<::PhysicsMaterial2D*>(ball->ballMaterial->m_CachedPtr)->GetBounciness(); }
    int ShownDots()
    {
        int shown = 0;
        for (int32_t i = 0; i < mapAim->dots->get_Length(); ++i)
            shown += (*mapAim->dots)[i]->get_activeSelf();
        return shown;
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    Ref<VeltoEngine::GameObject> fields;
    // Held by the ground's own index. In random mode the order of mapStage->grounds is shuffled,
    // so a test that needs a particular ground looks it up here.
    Ref<GroundInfo> byIndex[4];
    Ref<VeltoEngine::Collider2D> windZone;
    Ref<VeltoEngine::Collider2D> hole, water, zoneA;
    Ref<MapStageManager> mapStage;
    Ref<MapBallManager> mapBall;
    Ref<MapTrajectoryManager> mapAim;
};
} // namespace

TEST_F(MapSceneTest, AFirstLaunchShufflesEveryGroundWithDefaultSettings)
{
    // The seed makes the run repeatable, but the checks hold for any order because they go by
    // position in the row, not by ground index.
    VeltoEngine::Random::set_seed(3);
    mapStage->Init();
    EXPECT_TRUE(mapStage->randomMode);
    EXPECT_EQ(mapStage->cutRadius, 2.0f);
    EXPECT_EQ(mapStage->windLevel, 0);
    EXPECT_EQ(std::string(ManagedStringToCpp(mapStage->windDirectionText.Get()).c_str()), kMapWindTowardMinusX);
    EXPECT_TRUE(mapStage->shotReady);
    ASSERT_EQ(mapStage->grounds->get_Length(), 4);
    for (int32_t j = 0; j < 4; ++j)
        EXPECT_EQ((*mapStage->grounds)[j]->get_transform()->get_localPosition(), Vector3(20.0f * j, 0, 0));
    ExpectNear(BallHolder(), (*mapStage->grounds)[0]->teePoint->get_position());
}

TEST_F(MapSceneTest, ATypedCourseRunsItsGroundsInOrderThenReloads)
{
    SetCourse("3,1");
    mapStage->Init();
    EXPECT_FALSE(mapStage->randomMode);
    EXPECT_EQ(mapStage->courseLength, 2);
    EXPECT_EQ(LocalX(3), 0.0f);
    EXPECT_EQ(LocalX(1), 20.0f);
    EXPECT_TRUE(Parked(0) && Parked(2));
    ExpectNear(BallHolder(), Vector3(1, 2, 0), "ground 3's tee");

    // The flags are set by hand to stand for a ball in flight, without going through the aiming
    // script.
    mapStage->shotFlying = true;
    mapStage->shotReady = false;
    mapBall->OnTriggerEnter2D(hole);
    EXPECT_FALSE(mapStage->shotFlying);
    EXPECT_FALSE(ball->ballCollider->get_enabled());
    // The slide runs as a coroutine over many frames; the collider stays off until it has
    // finished.
    Seconds(1.6f);
    EXPECT_NEAR(fields->get_transform()->get_position().x, -20.0f, 1e-4) << "the field slid one ground on";
    // Ground 1 stood at x = 20 and the root moved by -20, so its tee is now at (1, 2, 0) and the
    // ball at (1, 2.5, 0).
    ExpectNear(ball->get_transform()->get_position(), byIndex[1]->teePoint->get_position() + Vector3(0, 0.5f, 0));
    EXPECT_TRUE(ball->ballCollider->get_enabled());
    EXPECT_TRUE(mapStage->shotReady);

    // Opened after the first hole, so the end line found below comes from the second one, the last
    // of this two-ground course.
    TestConsoleCapture console;
    mapBall->OnTriggerEnter2D(hole);
    EXPECT_TRUE(console.Contains(kMapCourseEndLine));
    EXPECT_EQ(Course(), "3,1") << "the typed course is kept for the reload";

    // One index alone: one ground at the origin, and the first hole ends the course.
    SetCourse("2");
    mapStage->Init();
    EXPECT_EQ(mapStage->courseLength, 1);
    EXPECT_EQ(LocalX(2), 0.0f);
    EXPECT_TRUE(Parked(3) && Parked(1));
    // A fresh capture is needed because the one above already holds the end line.
    TestConsoleCapture single;
    mapBall->OnTriggerEnter2D(hole);
    EXPECT_TRUE(single.Contains(kMapCourseEndLine));
}

// The typed course is user text: a piece that is no number ends the set-up with a logged error and
// the ball left where it was; an index no ground has puts the course on the origin, and no lookup
// ever reaches past the grounds.
TEST_F(MapSceneTest, BadCourseEntriesEndTheSetUpOrUseTheOrigin)
{
    // No tee lies at (7, 7, 0), so finding the holder there after Init proves that it was not
    // moved.
    mapBall->get_transform()->get_parent()->set_position(Vector3(7, 7, 0));
    SetCourse("3,x,1");
    {
        TestConsoleCapture console;
        mapStage->Init();
        EXPECT_TRUE(console.Contains(kMapCourseFormatError));
        EXPECT_TRUE(console.Contains("x"));
    }
    EXPECT_EQ(LocalX(3), 0.0f) << "placed before the bad entry";
    // Entries are placed from left to right, so the 1 behind the bad piece is never reached and
    // its ground stays parked.
    EXPECT_TRUE(Parked(1));
    ExpectNear(BallHolder(), Vector3(7, 7, 0), "not moved");
    EXPECT_FALSE(mapStage->shotReady);
    Step(true);
    Step(false);
    EXPECT_FALSE(mapStage->shotFlying) << "no shot without a course";

    // Six entries for four grounds: fields 4 and 5 lie past the last ground by position, so the
    // lookup has to go by the entry's index.
    SetCourse("9,0,0,0,0,0");
    mapStage->Init();
    ExpectNear(BallHolder(), Vector3(0, 0, 0), "index 9 starts at the origin");
    EXPECT_TRUE(mapStage->shotReady);
    // The point is about 1.41 from the origin, inside the default cut radius of 2.
    EXPECT_FALSE(mapStage->IsAwayFromStart(Vector3(1, 1, 0))) << "the origin is the start point";
    for (int32_t field = 1; field < 6; ++field)
    {
        // Setting the field directly avoids playing through five slides.
        mapStage->fieldIndex = field;
        // Even with ground 0 at the origin, its start point (3, 1, 0) would be about 3.16 away,
        // more than the radius of 2.
        EXPECT_TRUE(mapStage->IsAwayFromStart(Vector3(0, 0, 0))) << field;
        EXPECT_FALSE(mapStage->IsAwayFromStart(byIndex[0]->startPoint->get_position())) << field;
    }
}

TEST_F(MapSceneTest, APressAndReleaseWithoutMovingShootsTheAnchorOffset)
{
    VeltoEngine::PlayerPrefs::SetInt(ManagedStringNew(kPrefMapWindLevel), 2);
    mapStage->Init();
    Step(true);
    EXPECT_TRUE(mapAim->dragging);
    EXPECT_GT(ShownDots(), 0);
    Step(false);
    const float mass = ball->ballBody->get_mass();
    const Vector2 v = ball->ballBody->get_velocity();
    // An impulse changes velocity by impulse over mass, hence the division. The impulse (6, 9) is
    // the default power of 3 times (2, 3).
    EXPECT_NEAR(v.x, 6.0f / mass, 1e-4);
    EXPECT_NEAR(v.y, 9.0f / mass, 1e-4);
    EXPECT_EQ(ShownDots(), 0);
    EXPECT_FALSE(mapStage->shotReady);
    EXPECT_TRUE(mapStage->shotFlying);
    EXPECT_TRUE(mapStage->windOn);
    EXPECT_TRUE(windZone->get_enabled());

    // Touching the ground switches the wind off; a ball at rest outside the hole ends the course.
    ::GameObject& groundObject = MakeGameObject("Ground");
    groundObject.SetTag(kFirstUserTag + 1);
    mapStage->DisableWindZone();
    EXPECT_FALSE(windZone->get_enabled());
    // The stop watcher runs as a coroutine, so the ball is brought to rest first and then some
    // frames must pass before the course ends.
    ball->ballBody->set_velocity(Vector2(0, 0));
    TestConsoleCapture console;
    Seconds(0.2f);
    EXPECT_TRUE(console.Contains(kMapCourseEndLine));
    EXPECT_EQ(Course(), "") << "the random course is not written";
}

TEST_F(MapSceneTest, KeysChangeTheSettingsAndTheCutRadiusIsStoredAtOnce)
{
    mapStage->Init();
    // Five presses from level 0 reach only 3, the upper limit. The next key then steps down from 3
    // to 2, so presses beyond the limit are not remembered.
    for (int i = 0; i < 5; ++i)
        Step(false, 112);
    EXPECT_EQ(mapStage->windLevel, 3);
    Step(false, 111);
    EXPECT_EQ(mapStage->windLevel, 2);
    // Each radius differs from the one before it, starting from the default of 2, so every press
    // has to change something.
    const struct
    {
        int32_t key;
        float radius;
    } radii[] = {{49, 1.5f}, {51, 3.0f}, {50, 2.0f}};
    for (const auto& r : radii)
    {
        Step(false, r.key);
        EXPECT_EQ(mapStage->cutRadius, r.radius);
        // The fallback of 0 matches none of the radii, so a value that was never stored fails the
        // check.
        EXPECT_EQ(VeltoEngine::PlayerPrefs::GetFloat(ManagedStringNew(kPrefMapCutRadius), 0.0f), r.radius);
    }
    // The default direction is toward minus x, so one press must turn it round and store it.
    Step(false, 105);
    EXPECT_EQ(ManagedStringToCpp(VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefMapWindDirection)).Get()),
              kMapWindTowardPlusX);
    SetCourse("1,2");
    Step(false, 99);
    EXPECT_EQ(Course(), kMapDefaultCourse);
    TestConsoleCapture console;
    Step(false, 114);
    EXPECT_TRUE(console.Contains(kMapCourseEndLine));
    EXPECT_EQ(Course(), kMapDefaultCourse) << "the cleared course stays random";
    // The wind level is read back only after the course has ended, whereas the cut radius is
    // checked right after its key.
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(ManagedStringNew(kPrefMapWindLevel), 0), 2);
}

TEST_F(MapSceneTest, DotsStopAtTheFirstOneNearTheStartPoint)
{
    mapStage->Init();
    // At speed 10, dots 0.05 apart in time are 0.5 apart in x. A radius of 0.4 therefore catches
    // the dot at t = 0.3 but not the one before it.
    mapStage->cutRadius = 0.4f;
    // The current ground's start point sits on the path of the dot at t = 0.3, in the dots' plane.
    const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
    Ref<GroundInfo> current = (*mapStage->grounds)[0];
    current->startPoint->set_position(Vector3(3, -0.5f * g * 0.09f, 2));
    // DrawDots is called directly here, so the flag is reset by hand before each drawing.
    mapAim->dotsCut = false;
    mapAim->DrawDots(Vector3(0, 0, 0), Vector2(10, 0));
    EXPECT_TRUE(mapAim->dotsCut);
    EXPECT_EQ(ShownDots(), 4) << "t = 0.1, 0.15, 0.2 and 0.25";
    // Dot i belongs to t = 0.1 + 0.05 * i. Dot 3 is at t = 0.25, which gives x = 2.5 and a drop of
    // half g times 0.0625.
    ExpectNear((*mapAim->dots)[3]->get_transform()->get_position(), Vector3(2.5f, -0.5f * g * 0.0625f, 2));

    // Far from the start: dots up to (int)speed + 10 are shown, the rest hidden.
    current->startPoint->set_position(Vector3(100, 100, 0));
    mapAim->dotsCut = false;
    mapAim->DrawDots(Vector3(0, 0, 0), Vector2(10, 0));
    EXPECT_FALSE(mapAim->dotsCut);
    // Speed 10 makes 20 the last index shown, and counting from 0 that is 21 dots.
    EXPECT_EQ(ShownDots(), 21);
}

TEST_F(MapSceneTest, SurfaceZonesAndWaterChangeTheBall)
{
    mapStage->Init();
    mapBall->OnTriggerEnter2D(zoneA);
    EXPECT_TRUE(mapBall->inSurfaceZone1);
    EXPECT_NEAR(AngularDrag(), 8.0f, 1e-6);
    EXPECT_NEAR(Bounciness(), 0.1f, 1e-6);
    // The value 5 is neither the zone's 8 nor the 4 set on leaving, so a second entry that wrote
    // the drag again would show.
    ball->ballBody->set_angularDrag(5.0f);
    mapBall->OnTriggerEnter2D(zoneA);
    EXPECT_EQ(AngularDrag(), 5.0f) << "once until it leaves";
    mapBall->OnTriggerExit2D(zoneA);
    EXPECT_FALSE(mapBall->inSurfaceZone1);
    // The drag was 5 just before, so the 4 is written by the exit itself and does not bring back
    // an earlier value.
    EXPECT_NEAR(AngularDrag(), 4.0f, 1e-6);
    EXPECT_NEAR(Bounciness(), 0.4f, 1e-6);

    ball->ballBody->set_velocity(Vector2(11, 0));
    // Staying in the water slows the ball, here from 11 to 10 in a single call; entering it ends
    // the course, as checked below.
    mapBall->OnTriggerStay2D(water);
    EXPECT_NEAR(ball->ballBody->get_velocity().x, 10.0f, 1e-4);
    TestConsoleCapture console;
    mapBall->OnTriggerEnter2D(water);
    EXPECT_TRUE(console.Contains(kMapCourseEndLine));
}

TEST(MapRulesTest, PanelAndPreferenceTextsReadAsNumbersOrNothing)
{
    // Each text goes through both parsers. The radius accepts decimals and exponents but not 1e99,
    // which overflows a float. The wind level accepts whole numbers only: 99999999999 exceeds the
    // 32-bit range and gives nothing, yet is a valid radius.
    const struct
    {
        const char* text;
        std::optional<float> radius;
        std::optional<int32_t> level;
    } cases[] = {
        {"2", 2.0f, 2},       {" 1.5 ", 1.5f, std::nullopt}, {"-3", -3.0f, -3},   {"2.", 2.0f, std::nullopt},
        {"", std::nullopt, std::nullopt}, {"abc", std::nullopt, std::nullopt}, {"1e3", 1000.0f, std::nullopt},
        {"1e99", std::nullopt, std::nullopt}, {".", std::nullopt, std::nullopt}, {"99999999999", 1e11f, std::nullopt},
        {"3,1", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
    {
        // Comparing optionals checks presence as well as value, so a rejected text cannot pass as
        // 0.
        EXPECT_EQ(MapRules::ParseRadius(c.text), c.radius) << c.text;
        EXPECT_EQ(MapRules::ParseWindLevel(c.text), c.level) << c.text;
    }
    // Empty pieces are kept, so a leading or trailing comma still counts as an entry.
    EXPECT_EQ(MapRules::SplitCourse(",3,"), (std::vector<std::string>{"", "3", ""}));
    EXPECT_TRUE(MapRules::IsRandomCourse("") && MapRules::IsRandomCourse(kMapDefaultCourse));
    // A text that is neither of the two directions comes back unchanged.
    EXPECT_EQ(MapRules::ToggleDirection("Up"), "Up");
    EXPECT_EQ(MapRules::WindSign(MapRules::ToggleDirection(kMapWindTowardMinusX)), 1);
}

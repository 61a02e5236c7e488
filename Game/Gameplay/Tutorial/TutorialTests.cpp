// The tutorial scene through its components, wired as the scene wires them and driven the way the
// engine drives them: keys and the mouse through the input manager, Update and the coroutines
// stepped frame by frame on a 60 Hz clock, the ball's contacts as the engine's messages.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/CharacterTestSupport.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"
#include "Game/Gameplay/Tutorial/TutorialLiterals.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/WeatherTestSupport.h"
#include "Game/Screens/PlayCanvasTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace GameTesting;
using namespace Golf;
using VeltoEngine::Color;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// The position in this table is the tag's number: SetUp registers entry i as kFirstUserTag + i.
// Keep it in step with the Tag enum below, entry for entry.
const char* const kTags[] = {GameLiterals::kTagBall, GameLiterals::kTagGround, GameLiterals::kTagHole, GameLiterals::kTagOut,
                             GameLiterals::kTagOutSecond, GameLiterals::kTagWater, GameLiterals::kTagZoneA};
enum Tag
{
    kBall, kGround, kHole, kOut, kOutSecond, kWater, kZoneA
};
// The key code through which Mouse() presses and releases the button.
const int32_t kMouseKey = 323;

// Builds the whole scene in code for each test and then plays the engine's part. Tests move time
// with Frame and Seconds, send input with Key, Tap and Mouse, hand contacts to the ball directly,
// and read results from object state or from the log of game calls.
class TutorialTest : public GameTest
{
protected:
    // Gives the script-side object of a native one. The cast is unchecked, so T must be the
    // wrapper class that belongs to the native type.
    template<class T>
    T* Wrap(Object& object)
    {
        return static_cast<T*>(GetScriptingObject(&object));
    }
    ::GameObject& MakeWith(const char* name, const char* component)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
        // Hands the object to the fixture, which removes it at the end of the test.
        Track(go);
        return go;
    }

    // The managers are put in their slots first, because the objects made afterwards use tags,
    // time, input and physics settings. Then the components are made, and after that each one's
    // references are filled in.
    void SetUp() override
    {
        GameTest::SetUp();
        LinkPhysics2DClasses();
        m_Settings = Object::Produce<Physics2DSettings>();
        m_Settings->Reset();
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, m_Settings);
        m_Tags = Object::Produce<TagManager>();
        m_Tags->RegisterDefaultTagsAndLayers();
        // The tags have to exist before any object is given one; the ball gets its tag further
        // down and Area uses the others.
        for (int i = 0; i < (int)(sizeof(kTags) / sizeof(kTags[0])); ++i)
            m_Tags->RegisterTag(kFirstUserTag + i, kTags[i]);
        SetManagerPtrByIndex(kTagManagerSlot, m_Tags);
        m_Time = ::Object::Produce<TimeManager>();
        // Fixes the time step at 1/60 s per update whatever the real clock says, so the second
        // counts in the tests are frame counts.
        m_Time->SetCaptureFramerate(60);
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        m_Input = ::Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);

        // The conductor wakes when the scene is started, once everything is wired.
        Ref<VeltoEngine::GameObject> conductor = MakeObject("Tutorial");
        conductor->SetActive(false);
        // On an inactive object the new component's Awake is held back. On an active one it would
        // run here, with every reference still empty.
        tutorial = conductor->AddComponent<TutorialManager>();
        tui = Make<TUIManager>("TUI");
        stage = Make<TStageManager>("Stage");
        aim = Make<TTrajectoryManager>("Aim");
        putting = Make<TPuttingManager>("Putting");
        fail = Make<TFailCheckMachine>("Fail");
        camera = Make<TCameraMovementManager>("CameraMove");
        dwarf = Make<TDwarfManager>("Dwarf");
        clouds = Make<TCloudManager>("Clouds");
        player = Make<PlayerManager>("Player");
        splatter = Make<SplatterManager>("Splatter");
        trail = Make<Ball_Lenth>("Trail");
        Ref<fx_Effect> holeEffect = Make<fx_Effect>("HoleEffect");
        Ref<fx_Effect> perfectEffect = Make<fx_Effect>("PerfectEffect");
        events = Make<EventChecker>("Events");
        events->tuiManager = tui;

        // The ball: a body and a circle, its sprite, the shutter over the screen.
        ::GameObject& ballObject = MakeGameObject("Ball");
        // The same offset as in the registration above, so the ball carries the tag named by
        // kTags[kBall].
        ballObject.SetTag(kFirstUserTag + int(kBall));
        ::Rigidbody2D& body = *static_cast<::Rigidbody2D*>(::GameObject::AddComponentByClassID(ballObject, ::Rigidbody2D::kClassID, nullptr));
        ::CircleCollider2D& circle = *static_cast<::CircleCollider2D*>(::GameObject::AddComponentByClassID(ballObject, ::CircleCollider2D::kClassID, nullptr));
        ball = Wrap<VeltoEngine::GameObject>(ballObject)->AddComponent<TBallManager>();
        ball->body = Wrap<VeltoEngine::Rigidbody2D>(body);
        ball->ballCollider = Wrap<VeltoEngine::Collider2D>(circle);
        ball->ballSprite = CharacterDress::Script<VeltoEngine::SpriteRenderer>(MakeWith("BallSprite", "SpriteRenderer"));
        TestCanvasMaker ui(m_Objects);
        Ref<VeltoEngine::GameObject> canvas = ui.Root();
        // Makes an active white graphic on the canvas; the node helper below makes an object that
        // starts hidden.
        auto image = [&](const char* name) { return Ref<VeltoEngine::UI::Graphic>(ui.AddImage(ui.Node(name, canvas, 0, 0, 10, 10), kWhite).Get()); };
        auto node = [&](const char* name) {
            Ref<VeltoEngine::GameObject> go = ui.Node(name, canvas, 0, 0, 10, 10);
            // Hidden from the start, so a later check that the object is shown proves that the
            // code under test switched it on.
            go->SetActive(false);
            return go;
        };
        ball->shutterGraphic = image("Shutter");
        // The shutter starts hidden for the same reason: the retry test expects to see it appear
        // and go away again.
        ball->shutterGraphic->get_gameObject()->SetActive(false);
        shake = MakeObject("ShakeTarget")->get_transform();
        ball->shakeTarget = shake;
        ball->trail = trail;
        ball->trajectoryManager = aim;
        ball->splatterManager = splatter;
        ball->failCheckMachine = fail;
        ball->dwarfManager = dwarf;
        ball->stageManager = stage;
        ball->cameraMovementManager = camera;
        ball->tuiManager = tui;
        ball->holeEffect = holeEffect;
        ball->perfectEffect = perfectEffect;

        // The helper makes its objects through these two callbacks, so they are removed with the
        // rest of the fixture's objects.
        CharacterDress characters{[this](const char* name, const char* component) -> ::GameObject& { return MakeWith(name, component); },
                                  [this](Object& object) { Track(object); }};
        playCamera = characters.Camera();
        static_cast<::GameObject*>(playCamera->get_gameObject()->m_CachedPtr)->SetTag(5); // the main camera
        characters.Player(player);
        camera->mainCamera = playCamera;
        camera->ballTransform = ball->get_transform();
        camera->trajectoryManager = aim;
        // Called by hand, since no engine loop sends Start here. The main camera must already be
        // set, as its values are taken over now.
        camera->Start();
        // The dwarfs as the play scene dresses them, on the tutorial's own manager.
        Ref<DwarfManager> dressed = Make<DwarfManager>("DwarfDress");
        // This play-scene manager is only a donor: its shout object and animators are handed to
        // the tutorial's manager below.
        characters.Dwarfs(dressed, playCamera, nullptr, nullptr, ball->get_transform(), ball->body);
        dwarf->mainCamera = playCamera;
        dwarf->stageManager = stage;
        dwarf->cameraMovementManager = camera;
        dwarf->trajectoryManager = aim;
        dwarf->ballTransform = ball->get_transform();
        dwarf->ballBody = ball->body;
        dwarf->shoutObject = dressed->shoutObject;
        dwarf->shoutAnimator = dressed->shoutAnimator;
        dwarf->dwarfAnimators = dressed->dwarfAnimators;
        // Reads the camera's size as the dwarfs' default, so it has to come after mainCamera is
        // set.
        dwarf->Start();

        WeatherDress weather{[this](const char* name, const char* component) -> ::GameObject& { return MakeWith(name, component); }};
        weather.Splatter(splatter);
        weather.Effects(trail, ball, holeEffect, perfectEffect, Make<fx_CoinSet>("Coins"));

        // Three grounds 20 apart under the field root, each with its tee, start and wind points.
        fieldRoot = MakeObject("FieldRoot");
        // Three entries, because the stage code treats index 2 as the last ground.
        stage->grounds = System::Array<Ref<GroundInfo>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<GroundInfo> ground = Make<GroundInfo>("Ground");
            ground->get_transform()->set_parent(fieldRoot->get_transform());
            // Placed after the parenting, in world coordinates. The 20 unit spacing equals the
            // distance CoNextField slides the root, so each slide brings the next ground to where
            // the last one stood.
            ground->get_transform()->set_position(Vector3(20.0f * i, 0, 0));
            // Offsets of tee, start and wind point. The tests rely on them: the ball waits at (-6,
            // -2, 0) and the shout on ground 0 appears at (4, 1, 0).
            const Vector3 offsets[3] = {{-6, -2, 0}, {-6, -1, 0}, {4, 1, 0}};
            // Pointers to the ground's own fields, in the order of the offsets, let one loop
            // create and assign all three points.
            Ref<VeltoEngine::Transform>* points[3] = {&ground->teePoint, &ground->startPoint, &ground->windPoint};
            for (int k = 0; k < 3; ++k)
            {
                *points[k] = MakeObject("Point")->get_transform();
                (*points[k])->set_parent(ground->get_transform());
                (*points[k])->set_position(Vector3(20.0f * i, 0, 0) + offsets[k]);
            }
            (*stage->grounds)[i] = ground;
        }
        stage->fieldRoot = fieldRoot;
        stage->playerManager = player;
        stage->ballManager = ball;
        stage->trajectoryManager = aim;
        stage->cameraMovementManager = camera;

        // Aiming over two sets of four dots.
        aim->aimCamera = playCamera;
        aim->puttingManager = putting;
        aim->cameraMovementManager = camera;
        aim->ballBody = ball->body;
        aim->cancelAnchor = MakeObject("CancelAnchor")->get_transform();
        aim->cancelEffect = MakeObject("CancelEffect");
        aim->aimObjectA = MakeObject("AimA");
        aim->aimObjectB = MakeObject("AimB");
        aim->zoneAnimatorA = ui.AddAnimator(node("ZoneA"));
        aim->zoneAnimatorB = ui.AddAnimator(node("ZoneB"));
        // Both sets are filled, because ResetBall swaps between them and either may be the current
        // one during a test.
        for (Ref<TTrajectoryManager::DotSet>* set : {&aim->dotsA, &aim->dotsB})
        {
            *set = System::Array<Ref<PointInfo>>::New(4);
            for (int i = 0; i < 4; ++i)
            {
                ::GameObject& dot = MakeWith("Dot", "SpriteRenderer");
                Ref<PointInfo> info = Wrap<VeltoEngine::GameObject>(dot)->AddComponent<PointInfo>();
                info->sprite = CharacterDress::Script<VeltoEngine::SpriteRenderer>(dot);
                (**set)[i] = info;
            }
        }
        // One set must be current before the first swap or the first aim.
        aim->currentDots = aim->dotsB;

        putting->ballBody = ball->body;
        putting->stageManager = stage;
        putting->ballManager = ball;
        putting->trajectoryManager = aim;
        putting->playerManager = player;
        putting->dwarfManager = dwarf;
        putting->cameraMovementManager = camera;
        putting->failCheckMachine = fail;
        putting->ballTrail = trail;
        // All three pictures are needed, since the force of the shot decides which one
        // CoSplatterEffect switches on.
        putting->splatterSmall = MakeObject("SplatSmall");
        putting->splatterMedium = MakeObject("SplatMedium");
        putting->splatterLarge = MakeObject("SplatLarge");

        // Only the references are wired; limits and interval keep the values the class itself
        // gives them.
        fail->stageManager = stage;
        fail->ballManager = ball;
        fail->ballTransform = ball->get_transform();
        fail->ballBody = ball->body;

        // StartClouds indexes three upper and two lower clouds without looking at the lengths, so
        // the arrays must have at least these sizes.
        clouds->upperClouds = System::Array<Ref<VeltoEngine::Transform>>::New(3);
        clouds->lowerClouds = System::Array<Ref<VeltoEngine::Transform>>::New(2);
        for (int i = 0; i < 3; ++i)
            (*clouds->upperClouds)[i] = MakeObject("UpperCloud")->get_transform();
        for (int i = 0; i < 2; ++i)
            (*clouds->lowerClouds)[i] = MakeObject("LowerCloud")->get_transform();

        // The screen controller's graphics, animators, texts and panels.
        tui->playerManager = player;
        tui->titleGraphic = image("Title");
        tui->titleBackground = image("TitleBackground");
        // The ten fields are gathered as pointers so that one loop can give each its own graphic;
        // the colour checks need background and label to be separate objects.
        Ref<VeltoEngine::UI::Graphic>* buttons[10] = {&tui->buttonBackground1, &tui->buttonLabel1, &tui->buttonBackground2,
                                                      &tui->buttonLabel2,      &tui->buttonBackground3, &tui->buttonLabel3,
                                                      &tui->buttonBackground4, &tui->buttonLabel4, &tui->buttonBackground5,
                                                      &tui->buttonLabel5};
        for (Ref<VeltoEngine::UI::Graphic>* graphic : buttons)
            *graphic = image("ButtonPart");
        for (Ref<VeltoEngine::Animator>* animator : {&tui->titleAnimator, &tui->freeCoinPanelAnimator, &tui->coinAnimator,
                                                     &tui->freeCoinRollAnimator, &tui->startButtonAnimator})
            *animator = ui.AddAnimator(ui.Node("Animated", canvas, 0, 0, 10, 10));
        tui->titleUpAnimator = ui.AddAnimator(ui.Node("TitleUp", canvas, 0, 0, 10, 10));
        // The score label starts hidden; the start button's test waits for it to appear.
        tui->scoreText = ui.AddText(node("Score"), "0", 20, kWhite);
        tui->freeCoinText = ui.AddText(ui.Node("FreeCoins", canvas, 0, 0, 10, 10), "", 20, kWhite);
        tui->scoreAnimation = CharacterDress::Script<VeltoEngine::Animation>(MakeWith("ScoreAnimation", "Animation"));
        for (Ref<VeltoEngine::GameObject>* panel : {&tui->stepPopup, &tui->finishEffect, &tui->finishBanner, &tui->endPanel,
                                                    &tui->quitPopup, &tui->freeCoinButton, &tui->coinResultPanel, &tui->loadingScreen})
            *panel = node("Panel");
        // Unlike the panels above, the title card starts visible, because the start sequence has
        // to take it away.
        tui->titleCard = ui.Node("TitleCard", canvas, 0, 0, 10, 10);

        tutorial->tuiManager = tui;
        tutorial->stageManager = stage;
        tutorial->playerManager = player;
        tutorial->trajectoryManager = aim;
        tutorial->cloudManager = clouds;
        tutorial->stepHint1 = node("Hint1");
        tutorial->stepHint2 = node("Hint2");
        tutorial->stepHint3 = node("Hint3");
        // An ordinary object serves as the prefab. Its instance is named RootPrefab(Clone), the
        // name TearDown and the root test search for.
        tutorial->persistentRootPrefab = MakeObject("RootPrefab");
        tutorial->finishAnimator = ui.AddAnimator(ui.Node("Finish", canvas, 0, 0, 10, 10));
    }
    // Objects go first, while the managers they use are still in place; then the slots are
    // emptied, and the managers are deleted last.
    void TearDown() override
    {
        // The roots the scene made are no test object: the fixture removes them with its own.
        for (const char* name : {"RootPrefab(Clone)", GameLiterals::kPersistentRootName})
            while (Ref<VeltoEngine::GameObject> made = VeltoEngine::GameObject::Find(ManagedStringNew(name)))
            {
                // Find returns active objects only, so switching this one off lets the loop reach
                // the next. Left active, it would be found again and again without end.
                made->SetActive(false);
                Track(*static_cast<::GameObject*>(made->m_CachedPtr));
            }
        // The instance is static and would otherwise carry a removed object into the next test.
        TutorialManager::instance = nullptr;
        // A pop-up may have left the scale at 0. It is restored while the time manager is still in
        // its slot.
        VeltoEngine::Time::set_timeScale(1.0f);
        GameTest::TearDown();
        // The slots are cleared before the deletes below, so no slot points at a deleted manager
        // in between.
        for (int slot : {int(kPhysics2DSettingsSlot), int(kTagManagerSlot), int(kTimeManagerSlot), int(kInputManagerSlot)})
            SetManagerPtrByIndex(slot, nullptr);
        DeleteObject(m_Settings);
        DeleteObject(m_Tags);
        DeleteObject(m_Time);
        DeleteObject(m_Input);
    }

    // The scene woken as the engine wakes it: every Awake, then the Start messages.
    void StartScene()
    {
        // Activating the object runs its Awake now; Start has to be sent by hand afterwards.
        tutorial->get_gameObject()->SetActive(true);
        tutorial->Start();
    }
    // One engine frame: the time step, the scripts' Update, the coroutines, then the input's new frame.
    void Frame()
    {
        m_Time->Update();
        aim->Update();
        tui->Update();
        GameTest::Frame();
        // Comes last so that a key set before Frame still counts as newly pressed during the
        // Update calls of that frame, and no longer in the next one.
        m_Input->NewInputFrame();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The added half rounds to the nearest frame: 0.45 s gives 27 frames and 1.6 s gives 96.
    // Without it a product just under a whole number would lose a frame.
    void Seconds(float seconds) { Frames((int)(seconds * 60.0f + 0.5f)); }
    // Takes two frames, one with the key down and one with it up, so that the next call is a new
    // press.
    void Key(int32_t key)
    {
        m_Input->SetKeyState(key, true);
        Frame();
        m_Input->SetKeyState(key, false);
        Frame();
    }
    // Press and release arrive with no frame between them, so coroutines they start do not advance
    // until the test steps on.
    void Tap(int32_t button)
    {
        tui->PointerDown(ManagedStringNew(TutorialLiterals::kButtonNames[button]));
        tui->PointerUp(ManagedStringNew(TutorialLiterals::kButtonNames[button]));
    }
    // Sets the pointer before the button state and then runs one frame, so the aim sees both
    // together.
    void Mouse(bool down, float x = 320, float y = 500)
    {
        m_Input->mousePosition = Vector2f(x, y);
        m_Input->SetKeyState(kMouseKey, down);
        Frame();
    }
    // The tutorial brought to a shooting step with aiming on.
    void ReachStep(int32_t step)
    {
        // Only Awake runs here; Start is not sent.
        tutorial->get_gameObject()->SetActive(true);
        // NextStep raises the number by one, so the step before the wanted one is set.
        tutorial->step = step - 1;
        tutorial->NextStep();
        // Aiming comes on about 1.5 s into a shooting step; this waits just past that.
        Seconds(1.6f);
        // A failed assertion leaves this helper but not the calling test, which would then go on
        // to its own checks.
        ASSERT_TRUE(aim->aimEnabled);
    }
    // A fired shot in flight, away from the tee, watched.
    void Shot()
    {
        // Sets the flags CoPutting leaves behind, without the swing, the impulse or the failure
        // watcher. The ball is out in the field, so the test alone decides how the shot ends.
        aim->aimEnabled = false;
        aim->shotInFlight = true;
        ball->perfectWindow = true;
        ball->get_transform()->set_position(Vector3(3, 2, 0));
    }
    // Makes a tagged trigger area and returns its collider. Tests pass that to the ball's message
    // themselves, so the area's place and size do not decide the contact.
    Ref<VeltoEngine::Collider2D> Area(Tag tag)
    {
        ::GameObject& object = MakeGameObject("Area");
        object.SetTag(kFirstUserTag + int(tag));
        object.GetTransform().SetPosition(Vector3f(2, -1, 0));
        ::CircleCollider2D& circle =
            *static_cast<::CircleCollider2D*>(::GameObject::AddComponentByClassID(object, ::CircleCollider2D::kClassID, nullptr));
        circle.SetIsTrigger(true);
        return Wrap<VeltoEngine::Collider2D>(circle);
    }
    // Looks at the object's own switch and ignores its parents, which is the switch the code under
    // test sets.
    bool Shown(const Ref<VeltoEngine::GameObject>& object) { return object->get_activeSelf(); }
    // Reads the native component, where the engine keeps the enabled state.
    bool ColliderOn() { return static_cast<::Behaviour*>(ball->ballCollider->m_CachedPtr)->GetEnabled(); }
    std::string Text(const Ref<VeltoEngine::UI::Text>& text) { return ManagedStringToCpp(text->get_text().Get()).c_str(); }
    float TimeScale() { return VeltoEngine::Time::get_timeScale(); }
    float RootX() { return fieldRoot->get_transform()->get_position().x; }
    // These two helpers build the text of a logged call exactly as the call log writes it; Called
    // and CountCalls compare against it.
    static std::string Trigger(const char* name) { return std::string("TUIManager.Trigger(") + name + ")"; }
    static std::string Sfx(int id) { return "SoundManager.PlaySfx(" + std::to_string(id) + ")"; }

    const Color kWhite = Color(1, 1, 1, 1);
    // Owned by the fixture: made in SetUp and deleted in TearDown.
    Physics2DSettings* m_Settings = nullptr;
    TagManager* m_Tags = nullptr;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    Ref<TutorialManager> tutorial;
    Ref<TUIManager> tui;
    Ref<TStageManager> stage;
    Ref<TTrajectoryManager> aim;
    Ref<TPuttingManager> putting;
    Ref<TFailCheckMachine> fail;
    Ref<TCameraMovementManager> camera;
    Ref<TDwarfManager> dwarf;
    Ref<TCloudManager> clouds;
    Ref<TBallManager> ball;
    Ref<PlayerManager> player;
    Ref<SplatterManager> splatter;
    Ref<Ball_Lenth> trail;
    Ref<EventChecker> events;
    Ref<VeltoEngine::Camera> playCamera;
    Ref<VeltoEngine::Transform> shake;
    Ref<VeltoEngine::GameObject> fieldRoot;
};
} // namespace

// The aim and the failure watcher inherit their shared fields in groups around their own: the
// bundle stores a script's fields in the order they are registered, so each class's fields must lie
// in that order, and the fields both scenes have in the same order in both.
TEST_F(TutorialTest, TheAimAndTheFailureWatchLayTheirSharedFieldsInThePlayFieldsStoredOrder)
{
    // Lists a class's instance fields in registration order and checks on the way that each lies
    // at a higher offset than the one before. Static fields take no place in the object and are
    // skipped.
    auto stored = [](ManagedClass* klass) {
        std::vector<std::string> names;
        int32_t end = 0;
        for (const ManagedField* field : klass->m_Fields)
        {
            if (field->m_Flags & kManagedFieldStatic)
                continue;
            EXPECT_GT(field->m_Offset, end) << field->m_Name.c_str();
            end = field->m_Offset;
            names.push_back(field->m_Name.c_str());
        }
        return names;
    };
    // Keeps the names found in both lists, in the order of the first. Calling it both ways round
    // shows a difference in order: for x, y, z and z, x it gives x, z one way and z, x the other.
    auto common = [](const std::vector<std::string>& names, const std::vector<std::string>& other) {
        std::vector<std::string> kept;
        for (const std::string& name : names)
            if (std::find(other.begin(), other.end(), name) != other.end())
                kept.push_back(name);
        return kept;
    };
    const std::pair<ManagedClass*, ManagedClass*> pairs[] = {
        {ManagedClassOf<TrajectoryManager>(), ManagedClassOf<TTrajectoryManager>()},
        {ManagedClassOf<FailCheckMachine>(), ManagedClassOf<TFailCheckMachine>()}};
    for (const auto& [play, own] : pairs)
    {
        const std::vector<std::string> playNames = stored(play), ownNames = stored(own);
        const std::vector<std::string> shared = common(playNames, ownNames);
        // Guards the comparison below, which two empty lists would pass.
        EXPECT_GE(shared.size(), 16u);
        EXPECT_EQ(shared, common(ownNames, playNames));
    }
}

TEST_F(TutorialTest, TheStartButtonActsOnceAndOnlyAfterTheTitleCardCameIn)
{
    StartScene();
    // The ball and the figure wait on ground 0's tee.
    EXPECT_EQ(ball->get_transform()->get_position(), Vector3(-6, -2, 0));
    // The same tee, one unit deeper, as PlaceAtTee sets it.
    EXPECT_EQ(player->get_transform()->get_position(), Vector3(-6, -2, 1));
    Seconds(2.0f); // the title card is coming in (it began at 1.5 s)
    ASSERT_TRUE(Called(Trigger(TutorialLiterals::kTitleIn)));
    // Too early: the button plays its press and its idle animation, but no start sound follows.
    Tap(0);
    EXPECT_EQ(CountCalls(Trigger(TutorialLiterals::kStartPress)), 1);
    EXPECT_EQ(CountCalls(Trigger(TutorialLiterals::kIdle)), 1);
    EXPECT_FALSE(Called(Sfx(3)));
    // Three seconds after the scene began the card is in and the button is armed; the early tap
    // has not moved the step.
    Seconds(1.0f);
    EXPECT_EQ(tutorial->step, 0);
    ASSERT_TRUE(tui->startReady);

    Tap(0);
    // The sound marks a press that was accepted, so its count tells accepted presses from merely
    // animated ones.
    EXPECT_EQ(CountCalls(Sfx(3)), 1);
    EXPECT_TRUE(Called(Trigger(TutorialLiterals::kTitleOut)));
    EXPECT_TRUE(Called("PlayerManager.SetAnimTrigger(1)"));
    // A second press after the start only plays the button.
    Tap(0);
    // Three taps, three press animations; the sound and the title's exit stay at one each.
    EXPECT_EQ(CountCalls(Trigger(TutorialLiterals::kStartPress)), 3);
    EXPECT_EQ(CountCalls(Sfx(3)), 1);
    EXPECT_EQ(CountCalls(Trigger(TutorialLiterals::kTitleOut)), 1);

    // The sequence overlaps: the score label is already up while the card is still leaving.
    Seconds(0.45f);
    EXPECT_TRUE(Shown(tui->scoreText->get_gameObject()));
    EXPECT_TRUE(Shown(tui->titleCard));
    // About 1.55 s after the press the card is gone and step 1 shows its hint, but aiming is still
    // off until the step's own delay has passed.
    Seconds(1.1f);
    EXPECT_FALSE(Shown(tui->titleCard));
    EXPECT_EQ(tutorial->step, 1);
    EXPECT_TRUE(Shown(tutorial->stepHint1));
    EXPECT_FALSE(aim->aimEnabled);
    Seconds(1.5f);
    EXPECT_TRUE(aim->aimEnabled);
}

TEST_F(TutorialTest, TheBackKeyOpensAndClosesTheQuitPopupUntilTheClosingStepBegins)
{
    StartScene();
    // Both key codes have to behave alike, so each one opens and closes the pop-up in turn.
    for (int32_t key : {27, 98})
    {
        Key(key);
        EXPECT_TRUE(Shown(tui->quitPopup)) << key;
        // The pop-up stops the game by the time scale. Key still works, because the fixture's
        // frames call Update whatever the scale is.
        EXPECT_EQ(TimeScale(), 0.0f);
        Key(key);
        EXPECT_FALSE(Shown(tui->quitPopup)) << key;
        EXPECT_EQ(TimeScale(), 1.0f);
    }
    // An open step pop-up is closed by the key, never covered by the quit pop-up.
    tutorial->step = 3;
    tui->OpenPopup(TutorialPopup::Step);
    // One press must do one thing: it closes the step pop-up, and that brings the next step, here
    // from 3 to the closing step 4.
    Key(27);
    EXPECT_FALSE(Shown(tui->stepPopup));
    EXPECT_FALSE(Shown(tui->quitPopup));
    EXPECT_EQ(tutorial->step, 4);
    EXPECT_TRUE(tui->tutorialFinished);
    EXPECT_TRUE(Shown(tui->finishBanner));
    EXPECT_TRUE(Shown(tui->finishEffect));
    // With the tutorial finished neither key may open the pop-up or stop the time, or the closing
    // sequence would stand still.
    Key(27);
    Key(98);
    EXPECT_FALSE(Shown(tui->quitPopup));
    EXPECT_EQ(TimeScale(), 1.0f);
    Seconds(3.0f);
    EXPECT_TRUE(Shown(tui->endPanel));
}

TEST_F(TutorialTest, AFailedShotRepeatsTheStepWithTheShakeAndTheShutterAndCostsNothing)
{
    ReachStep(2);
    // Kept before the shot, to compare with where the retry puts the ball.
    const Vector3 spot = stage->ballSpot;
    Shot();
    ball->OnTriggerEnter2D(Area(kOut));
    // Checked before any frame passes: the collider goes off inside the message itself, so the
    // lost ball makes no further contacts.
    EXPECT_FALSE(ColliderOn());
    Frame();
    // Delay 0: the shake and the shutter start at once.
    EXPECT_TRUE(Called(Sfx(27)));
    EXPECT_FALSE(aim->shotInFlight);
    EXPECT_NE(shake->get_position(), Vector3(0, 0, 0));
    EXPECT_TRUE(Shown(ball->shutterGraphic->get_gameObject()));
    // By 0.3 s the shake is over and the target is back exactly at its origin, with no offset left
    // behind.
    Seconds(0.3f);
    EXPECT_EQ(shake->get_position(), Vector3(0, 0, 0));
    // A little over half a second after the failure the same step runs again: the number is
    // unchanged, the hint is up, the ball is on its spot and its collider works again.
    Seconds(0.25f);
    EXPECT_EQ(tutorial->step, 2);
    EXPECT_TRUE(Shown(tutorial->stepHint2));
    EXPECT_EQ(ball->get_transform()->get_position(), spot);
    EXPECT_TRUE(ColliderOn());
    EXPECT_FALSE(aim->aimEnabled);
    // The repeated step has the same wait before aiming as a first run: still off here, on 0.2 s
    // later.
    Seconds(1.4f);
    EXPECT_FALSE(aim->aimEnabled);
    Seconds(0.2f);
    EXPECT_TRUE(aim->aimEnabled);
    EXPECT_EQ(tutorial->score, 0);
    EXPECT_FALSE(Shown(ball->shutterGraphic->get_gameObject()));
}

TEST_F(TutorialTest, WaterRetriesOnceAfterHalfASecondEvenWhenTheWatcherAlsoReports)
{
    ReachStep(1);
    Shot();
    ball->OnTriggerEnter2D(Area(kWater));
    EXPECT_TRUE(Called(Sfx(19)));
    EXPECT_EQ(ball->waterCount, 1);
    EXPECT_TRUE(Shown(splatter->splashEffect));
    // The water lowers the ball's gravity scale, so it sinks slowly while the retry waits.
    EXPECT_NEAR(ball->body->get_gravityScale(), 0.3f, 1e-6);
    // The watcher's report lands while the water's retry waits; a second entry splashes no more.
    Frames(6);
    // The same call TFailCheckMachine makes when it reports a failure.
    StartOn(ball, ball->CoRetry(0.0f));
    ball->OnTriggerEnter2D(Area(kWater));
    EXPECT_EQ(ball->waterCount, 1);
    // 0.4 s after the water. The second retry asked for no delay, so silence here shows that it
    // was dropped and did not overtake the first.
    Seconds(0.3f);
    EXPECT_FALSE(Called(Sfx(27)));
    // Past half a second the water's own retry has begun, with one shake sound.
    Seconds(0.15f);
    EXPECT_EQ(CountCalls(Sfx(27)), 1);
    // Long enough for a second retry to show itself; the count must stay at one and aiming must be
    // back.
    Seconds(2.5f);
    EXPECT_EQ(CountCalls(Sfx(27)), 1);
    EXPECT_EQ(tutorial->step, 1);
    EXPECT_TRUE(aim->aimEnabled);
}

TEST_F(TutorialTest, AHoleMovesOnAfterTheDwarfsTimeOrThePlainDelayAndThreeHolesBringTheClosingStep)
{
    ReachStep(1);
    // Ground 0, perfect (no contact since the shot): sound 25, the effect, the dwarf, 2.5 s.
    Shot();
    ball->OnTriggerEnter2D(Area(kHole));
    EXPECT_TRUE(Called(Sfx(25)));
    // Sounds 23 and 24 tell the two kinds of hole apart: 23 here, 24 for the plain hole on ground
    // 1.
    EXPECT_TRUE(Called(Sfx(23)));
    EXPECT_FALSE(Called(Sfx(24)));
    EXPECT_TRUE(Shown(ball->perfectEffect->get_gameObject()));
    EXPECT_TRUE(Shown(dwarf->shoutObject));
    EXPECT_EQ(dwarf->shoutObject->get_transform()->get_position(), Vector3(4, 1, 0));
    EXPECT_EQ(tutorial->score, 1);
    EXPECT_FALSE(aim->shotInFlight);
    // CoNextField waits 2.5 s after a perfect hole, so the root is still at rest at 2.4 s and
    // moving at 2.6 s.
    Seconds(2.4f);
    EXPECT_EQ(RootX(), 0.0f);
    Seconds(0.2f);
    EXPECT_LT(RootX(), 0.0f);
    // Covers the rest: at 60 frames a second the slide takes about 1.7 s, and another second
    // passes before the next step.
    Seconds(3.0f);
    EXPECT_EQ(tutorial->step, 2);
    // The slide ends within 0.05 of its target without a snap, hence the tolerance of 0.06.
    EXPECT_NEAR(RootX(), -20.0f, 0.06f);
    EXPECT_EQ(stage->currentGround, 1);
    EXPECT_NEAR(player->get_transform()->get_position().x, -6.0f, 0.06f); // ground 1's tee, slid in

    // Ground 1, a plain hole: the first contact closed the window half a second after it.
    Seconds(1.6f);
    Shot();
    Ref<VeltoEngine::Collision2D> contact = ManagedNew<VeltoEngine::Collision2D>();
    // The contact is built by hand, and its collider carries the ground tag, which is what the
    // ball can judge it by.
    contact->m_Collider = Area(kGround);
    ball->OnCollisionEnter2D(contact);
    Seconds(0.55f);
    EXPECT_FALSE(ball->perfectWindow);
    ball->OnTriggerEnter2D(Area(kHole));
    EXPECT_TRUE(Called(Sfx(24)));
    const float before = RootX();
    // The plain delay ends between 0.65 and 0.75 s after the hole, far sooner than the 2.5 s of a
    // perfect one.
    Seconds(0.65f);
    EXPECT_EQ(RootX(), before);
    Seconds(0.1f);
    EXPECT_LT(RootX(), before);
    Seconds(3.0f);
    EXPECT_EQ(tutorial->step, 3);

    // Ground 2, the last: no slide, step 4 1 s after the hole delay, and aiming stays off.
    Seconds(1.6f);
    Shot();
    // Closes the window directly, without a contact and the half second after it, so this hole
    // counts as plain.
    ball->perfectWindow = false;
    const float rootX = RootX();
    ball->OnTriggerEnter2D(Area(kHole));
    // The plain delay plus the extra second of the last ground ends between 1.65 and 1.75 s.
    Seconds(1.65f);
    EXPECT_EQ(tutorial->step, 3);
    Seconds(0.1f);
    EXPECT_EQ(tutorial->step, 4);
    EXPECT_EQ(RootX(), rootX);
    EXPECT_EQ(tutorial->score, 3);
    // One past the last index: the counter also moves on when there is no further ground.
    EXPECT_EQ(stage->currentGround, 3);
    Seconds(4.0f);
    EXPECT_FALSE(aim->aimEnabled);
    EXPECT_TRUE(Shown(tui->endPanel));
}

TEST_F(TutorialTest, TheFreeCoinRollShowsANewNumberEveryFrameUntilItsStopEventAndAddsNoCoins)
{
    // The closing animations' events, through the relay.
    events->GiftObjectEvent();
    EXPECT_TRUE(Shown(tui->freeCoinButton));
    Tap(2);
    EXPECT_FALSE(Shown(tui->freeCoinButton));
    EXPECT_TRUE(Called(Trigger(TutorialLiterals::kFreeCoinPanelOpen)));
    EXPECT_TRUE(Called(Sfx(3)) && Called(Sfx(14)));
    // The pressed button's colours: white background, accent label; released, the other way.
    const Color accent = tui->accentColour;
    // Pressed and held until the end of the test, so the pressed colours can be read. Button 2 was
    // released by the tap above and shows the resting colours for comparison.
    tui->PointerDown(ManagedStringNew(TutorialLiterals::kButtonNames[3]));
    EXPECT_EQ(tui->buttonBackground3->get_color(), kWhite);
    EXPECT_EQ(tui->buttonLabel3->get_color(), accent);
    EXPECT_EQ(tui->buttonBackground2->get_color(), accent);

    events->FreeCoinEffectEvent();
    // The roll waits about 0.8 s after the event: not yet begun here, begun 0.1 s later.
    Seconds(0.75f);
    EXPECT_FALSE(Called(Trigger(TutorialLiterals::kRollTrigger)));
    Seconds(0.1f);
    EXPECT_TRUE(Called(Trigger(TutorialLiterals::kRollTrigger)));
    int changes = 0;
    std::string last = Text(tui->freeCoinText);
    for (int frame = 0; frame < 120; ++frame)
    {
        Frame();
        const std::string shown = Text(tui->freeCoinText);
        // An empty or non-numeric label makes stoi throw, which fails the test as well.
        const int value = std::stoi(shown);
        EXPECT_GE(value, 100);
        EXPECT_LE(value, 300);
        changes += shown != last;
        last = shown;
    }
    // With 201 possible values a repeat is expected less than once in 120 frames, so more than 100
    // changes leaves ample room for chance while still ruling out a slower roll.
    EXPECT_GT(changes, 100); // a draw a frame; a repeat of the same number is rare
    EXPECT_FALSE(Shown(tui->coinResultPanel));
    events->FreeCoinStopEvent();
    // The roll is a coroutine and notices the stop flag on a later frame, so the test steps on
    // before it looks.
    Frames(2);
    EXPECT_EQ(Text(tui->freeCoinText), TutorialLiterals::kFreeCoinResult);
    EXPECT_TRUE(Shown(tui->coinResultPanel));
    // The flag is taken back by the roll itself; left set, it would end the next roll at once.
    EXPECT_FALSE(tui->coinRollStop);
    const std::string stopped = Text(tui->freeCoinText);
    Frames(5);
    EXPECT_EQ(Text(tui->freeCoinText), stopped);

    tui->PointerUp(ManagedStringNew(TutorialLiterals::kButtonNames[3]));
    EXPECT_EQ(tui->buttonBackground3->get_color(), accent);
    EXPECT_EQ(tui->buttonLabel3->get_color(), kWhite);
    EXPECT_TRUE(Shown(tui->loadingScreen));
}

TEST_F(TutorialTest, WithoutThePersistentRootTheSceneMakesItAndStartsTheMusicElseLeavesTheMusicAlone)
{
    StartScene();
    EXPECT_TRUE(Called("SoundManager.PlayBgm(false)"));
    EXPECT_TRUE(Called("SoundManager.MuteWaterfallSound()"));
    Ref<VeltoEngine::GameObject> made = VeltoEngine::GameObject::Find(ManagedStringNew("RootPrefab(Clone)"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_transform()->get_position(), tutorial->get_transform()->get_position());

    // The root a title scene before made, found by its name: no second root, no second track.
    made->set_name(ManagedStringNew(GameLiterals::kPersistentRootName));
    // Drops the calls of the first start, so the checks below see those of the second Awake alone.
    GameCallLog::Clear();
    tutorial->Awake();
    EXPECT_FALSE(Called("SoundManager.PlayBgm(false)"));
    EXPECT_TRUE(Called("SoundManager.MuteWaterfallSound()"));
    // Finding the same object by that name shows that the existing root was kept.
    EXPECT_EQ(VeltoEngine::GameObject::Find(ManagedStringNew(GameLiterals::kPersistentRootName)).Get(), made.Get());
}

TEST_F(TutorialTest, AReleaseThatDoesNotShootShowsTheStepsHintAgainWithAimingStillOn)
{
    ReachStep(2);
    struct Case
    {
        // Printed with a failed check, to tell which case it was.
        const char* what;
        float hold;
        bool cancel;
    };
    // Each case blocks the shot in one way: 0.2 s is too short a hold, while 0.5 s is long enough
    // and fails to shoot only through the cancel flag.
    const Case cases[] = {{"early release", 0.2f, false}, {"tilt cancel", 0.5f, true}};
    for (const Case& c : cases)
    {
        Mouse(true);
        EXPECT_FALSE(Shown(tutorial->stepHint2)) << c.what;
        EXPECT_TRUE(aim->isAiming);
        Seconds(c.hold);
        // Set directly, standing in for the tilt, just before the release that reads it.
        aim->cancelled = c.cancel;
        Mouse(false);
        EXPECT_TRUE(Shown(tutorial->stepHint2)) << c.what;
        EXPECT_FALSE(Shown(tutorial->stepHint1) || Shown(tutorial->stepHint3));
        EXPECT_TRUE(aim->aimEnabled) << c.what;
        EXPECT_FALSE(aim->isAiming || aim->cancelled) << c.what;
        // Time enough for a swing to have begun; none of the three swing triggers may appear in
        // the log.
        Seconds(0.6f);
        EXPECT_FALSE(Called("PlayerManager.SetAnimTrigger(3)") || Called("PlayerManager.SetAnimTrigger(4)") ||
                     Called("PlayerManager.SetAnimTrigger(5)"))
            << c.what;
    }
    // A held drag fires at its last pointer position: aiming goes off and the figure swings.
    Mouse(true, 320, 500);
    // Held past the minimum, then dragged by (-20, -30) and released at the same point, so the
    // last pointer position is unambiguous.
    Seconds(0.4f);
    Mouse(true, 300, 470);
    Mouse(false, 300, 470);
    EXPECT_FALSE(aim->aimEnabled);
    EXPECT_FALSE(Shown(tutorial->stepHint2));
    // Outlasts the swing's wait, so CoPutting has launched the ball and set the flags checked
    // here.
    Seconds(0.6f);
    EXPECT_TRUE(aim->shotInFlight);
    EXPECT_TRUE(ball->perfectWindow);
    EXPECT_TRUE(fail->checking);
    EXPECT_TRUE(Called(Sfx(0)));
}

TEST_F(TutorialTest, TheCameraReturnsAtItsOwnSpeedAfterEveryFollow)
{
    // A zoom on a slow ball: the play scene's camera would snap home at 60 after it.
    Ref<VeltoEngine::Transform> target = MakeObject("Target")->get_transform();
    target->set_position(Vector3(3, 2, 0));
    camera->FollowTarget(target, 1.0f);
    Seconds(1.0f);
    const Vector3 away = camera->cameraTransform->get_position();
    // Makes sure the follow really moved the camera, since the return below is measured against
    // this distance.
    ASSERT_GT(away.x, 1.0f);
    camera->following = false;
    // The first of these frames may still carry a last step toward the target, because
    // CoCameraMovement moves before it tests the flag.
    Frames(2);
    EXPECT_EQ(camera->returnSpeed, 3.5f);
    const Vector3 first = camera->cameraTransform->get_position();
    // One frame at speed 3.5 leaves 1 - 3.5/60, about 0.94 of the distance; from 3 units that is
    // about 2.8. A camera that snapped home would be at 0 and fail. The tolerance covers the last
    // follow step.
    EXPECT_NEAR(first.x, away.x * (1.0f - 3.5f / 60.0f), 0.15f);
    Seconds(3.0f);
    // Compared exactly: the way home ends on the default position and size and not merely near
    // them.
    EXPECT_EQ(camera->cameraTransform->get_position(), Vector3(0, 0, -10));
    EXPECT_EQ(playCamera->get_orthographicSize(), camera->defaultSize);
}

TEST_F(TutorialTest, CloudsStartOnTheirRowsAndDriftLeftWrappingAtTheEdges)
{
    clouds->StartClouds();
    const float ys[3] = {1.9f, 3.8f, 3.8f};
    // The bounds mirror the ranges StartClouds draws from, cloud by cloud; both ends are allowed.
    const float lo[3] = {-9, -9, 0}, hi[3] = {9, 0, 9};
    for (int i = 0; i < 3; ++i)
    {
        const Vector3 p = (*clouds->upperClouds)[i]->get_position();
        EXPECT_EQ(p.y, ys[i]);
        EXPECT_EQ(p.z, 11.0f);
        EXPECT_TRUE(p.x >= lo[i] && p.x <= hi[i]) << i << " " << p.x;
    }
    EXPECT_EQ((*clouds->lowerClouds)[0]->get_position(), Vector3(-5.5f, 0, 11));
    EXPECT_EQ((*clouds->lowerClouds)[1]->get_position(), Vector3(5.5f, 0, 11));
    (*clouds->upperClouds)[0]->set_position(Vector3(-11.49f, 1.9f, 11));
    (*clouds->lowerClouds)[1]->set_position(Vector3(11.6f, 0, 11));
    // Cloud 1 starts at random, so its drift is measured from where it stands now. Its range of -9
    // to 0 keeps it clear of the edge during the test.
    const float x1 = (*clouds->upperClouds)[1]->get_position().x;
    // Four frames are about 0.067 s, past one wait of 0.05 s but short of two, so each cloud has
    // moved once.
    Frames(4); // one move every 0.05 s
    EXPECT_NEAR((*clouds->upperClouds)[1]->get_position().x, x1 - 0.02f, 1e-5);
    // -11.49 - 0.02 = -11.51 passes the left limit and re-enters at 11. The lower cloud at 11.6 is
    // still beyond 11.5 after its step and re-enters at -11.
    EXPECT_EQ((*clouds->upperClouds)[0]->get_position(), Vector3(11, 1.9f, 11));
    EXPECT_EQ((*clouds->lowerClouds)[1]->get_position().x, -11.0f);
    EXPECT_NEAR((*clouds->lowerClouds)[0]->get_position().x, -5.51f, 1e-5);
    // After four more frames the second step has come, and the total drift is twice 0.02.
    Frames(4);
    EXPECT_NEAR((*clouds->upperClouds)[1]->get_position().x, x1 - 0.04f, 1e-5);
}

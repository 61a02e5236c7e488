// Aiming through the input it reads each frame: mouse button 0 and the device's tilt go through
// the engine's input manager and bindings, Update runs before the frame's coroutines, and the
// outcome is a shot started or none.
#include "Game/PlaySceneTestSupport.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/ScriptedTouches.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Filters/Renderer/LineRenderer.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Input/Input.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/InputModules.h"

using namespace GameTesting;
using VeltoEngine::Vector3;

namespace
{
float g_TiltY = 0.0f;

class AimInputTest : public PlaySceneTest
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
        m_Services = GetBindingServices();
        g_TiltY = 0.0f;
        GetBindingServices().getAcceleration = [] { return Vector3f(0, g_TiltY, -1); };

        // The camera the aim and Camera.main read.
        ::GameObject& cameraObject = *static_cast<::Component*>(playCamera->m_CachedPtr)->GetGameObjectPtr();
        cameraObject.SetTag(5); // MainCamera
        Ref<GroundInfo> ground = Ground(0);
        stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
        (*stage->grounds)[0] = ground;
        aim->aimCamera = playCamera;
        aim->cancelAnchor = MakeObject("CancelAnchor")->get_transform();
        aim->cancelEffect = MakeObject("CancelEffect");
        aim->aimObjectA = MakeObject("AimA");
        aim->aimObjectB = MakeObject("AimB");
        aim->flagGuide = Sprite("FlagGuide");
        aim->zoneAnimatorA = Script<VeltoEngine::Animator>("ZoneA", "Animator");
        aim->zoneAnimatorB = Script<VeltoEngine::Animator>("ZoneB", "Animator");
        for (Ref<TrajectoryManager::DotSet>* set : {&aim->dotsA, &aim->dotsB})
        {
            *set = System::Array<Ref<PointInfo>>::New(20);
            for (int i = 0; i < 20; ++i)
            {
                Ref<PointInfo> dot = Make<PointInfo>("Dot");
                dot->sprite = Sprite("DotSprite");
                (**set)[i] = dot;
            }
        }
        aim->currentDots = aim->dotsA;
        game->ballReady = true;
    }
    void TearDown() override
    {
        GetBindingServices() = m_Services;
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Input);
        DeleteObject(m_Time);
        PlaySceneTest::TearDown();
    }
    template<class T>
    Ref<T> Script(const char* name, const char* component)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
        Track(go);
        return Wrap<VeltoEngine::GameObject>(go)->GetComponent<T>();
    }
    Ref<VeltoEngine::SpriteRenderer> Sprite(const char* name) { return Script<VeltoEngine::SpriteRenderer>(name, "SpriteRenderer"); }
    // One frame as the player runs it: the input of the frame, Update, then the coroutines.
    void Step(bool held)
    {
        m_Input->NewInputFrame();
        m_Input->SetKeyState(int32_t(VeltoEngine::KeyCode::Mouse0), held);
        aim->Update();
        Frame();
    }
    void Hold(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step(true);
    }
    int ShownDots()
    {
        int shown = 0;
        for (int i = 0; i < aim->currentDots->get_Length(); ++i)
            shown += (*aim->currentDots)[i]->get_gameObject()->get_activeSelf();
        return shown;
    }
    // A shot swings the figure with one of its three strength triggers.
    bool Swung() { return Called("PlayerManager.SetAnimTrigger(3)") || Called("PlayerManager.SetAnimTrigger(4)") || Called("PlayerManager.SetAnimTrigger(5)"); }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    BindingServices m_Services;
};
} // namespace

// A press and release within 0.3 s shoots nothing and hides the dots; a longer press shoots.
TEST_F(AimInputTest, AQuickPressAndReleaseShootsNothing)
{
    const struct
    {
        int heldFrames; // at 60 frames a second
        bool shoots;
    } cases[] = {{1, false}, {15, false}, {22, true}};
    for (const auto& c : cases)
    {
        GameCallLog::Clear();
        game->ballReady = true;
        game->ballInPlay = false;
        Hold(c.heldFrames);
        EXPECT_TRUE(aim->isAiming) << c.heldFrames;
        EXPECT_GT(ShownDots(), 0) << "the press draws the default aim at once";
        Step(false);
        EXPECT_FALSE(aim->isAiming);
        EXPECT_EQ(game->ballReady, !c.shoots) << c.heldFrames;
        Seconds(1.0f);
        EXPECT_EQ(Swung(), c.shoots) << c.heldFrames;
        if (!c.shoots)
        {
            EXPECT_EQ(ShownDots(), 0) << c.heldFrames;
            EXPECT_FALSE(aim->quickTap) << "the next frame's check clears it";
        }
        Seconds(2.0f);
    }
}

// Three upward swings of 0.15 or more in the tilt's y, each within 0.5 s of the swing before,
// cancel the aim and the release after them shoots nothing; smaller or slower swings do not.
TEST_F(AimInputTest, ThreeQuickTiltSwingsCancelTheAim)
{
    const struct
    {
        float swing;
        int framesPerHalf; // frames each tilt value is held
        bool cancels;
    } cases[] = {{0.2f, 5, true}, {0.2f, 25, true}, {0.12f, 5, false}, {0.2f, 40, false}};
    for (const auto& c : cases)
    {
        GameCallLog::Clear();
        game->ballReady = true;
        game->ballInPlay = false;
        g_TiltY = 0.0f;
        Hold(20);
        // Up, down, up, down, up, down, up: three upward swings after the first deviation.
        for (int half = 0; half < 7; ++half)
        {
            g_TiltY = half % 2 == 0 ? c.swing : 0.0f;
            Hold(c.framesPerHalf);
        }
        EXPECT_EQ(aim->cancelled, c.cancels) << c.swing << " " << c.framesPerHalf;
        if (c.cancels)
        {
            EXPECT_EQ(ShownDots(), 0);
            EXPECT_TRUE(aim->cancelEffect->get_activeSelf());
        }
        Step(false);
        EXPECT_FALSE(aim->cancelled);
        EXPECT_EQ(game->ballReady, c.cancels) << c.swing << " " << c.framesPerHalf;
        Seconds(1.0f);
        EXPECT_EQ(Swung(), !c.cancels) << c.swing << " " << c.framesPerHalf;
        g_TiltY = 0.0f;
        Seconds(2.0f);
    }
}

namespace
{
std::vector<BindingTouch>& g_Touches = ScriptedTouches();

// Aiming beside the play canvas and its event system, which takes each frame's touches first.
class AimOverUiTest : public AimInputTest
{
protected:
    void SetUp() override
    {
        AimInputTest::SetUp();
        g_Touches.clear();
        BindingServices& services = GetBindingServices();
        InstallScriptedTouches(services);
        services.getScreenWidth = [] { return 640; };
        services.getScreenHeight = [] { return 1136; };
        events = Make<VeltoEngine::EventSystems::EventSystem>("EventSystem");
        events->get_gameObject()->AddComponent<VeltoEngine::EventSystems::TouchInputModule>();
        VeltoEngine::EventSystems::EventSystem::set_current(events);
        events->Update(); // picks the touch module
        // Play has begun: the title backdrop is faded out but still there, over the whole screen.
        ui->titleBackground->set_color(VeltoEngine::Color(0, 0, 0, 0));
        for (int32_t title : {UITYPE::TITLE_COMMON, UITYPE::TITLE_MENU, UITYPE::TITLE_A, UITYPE::TITLE_B, UITYPE::TITLE_C,
                              UITYPE::STORE_BUTTON})
            ui->SetUIActive(title, false);
        ui->SetUIActive(UITYPE::PLAY_HUD, true);
        ui->SetUIActive(UITYPE::SCORE_PANEL, true);
        // The canvas as the player lays it out, an overlay of the 640 x 1136 screen (its reference
        // size), then the canvas update and the draw order of a frame: the raycaster hits only
        // graphics that have been drawn.
        Ref<VeltoEngine::Transform> root = ui->pausePanel->get_transform()->get_parent();
        VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(root.Get()))
            ->set_sizeDelta(VeltoEngine::Vector2(640, 1136));
        root->set_position(Vector3(320, 568, 0));
        Ref<VeltoEngine::Canvas> canvas = root->GetComponent<VeltoEngine::Canvas>();
        ::UI::Canvas& native = *static_cast<::UI::Canvas*>(canvas->m_CachedPtr);
        native.SetRenderMode(0);
        VeltoEngine::Canvas::SendWillRenderCanvases();
        native.UpdateBatches();
        native.AssignAbsoluteDepths();
    }
    void TearDown() override
    {
        VeltoEngine::EventSystems::EventSystem::set_current(nullptr);
        g_Touches.clear();
        AimInputTest::TearDown();
    }
    // One frame of finger 0 at a screen point (pixels, y up) in a phase: the event system first,
    // then aiming, then the coroutines.
    void TouchStep(int phase, Vector2f at)
    {
        BindingTouch touch;
        touch.fingerId = 0;
        touch.phase = phase;
        touch.position = at;
        touch.rawPosition = at;
        g_Touches = {touch};
        m_Input->NewInputFrame();
        m_Input->mousePosition = at;
        m_Input->SetKeyState(int32_t(VeltoEngine::KeyCode::Mouse0), phase != 3);
        events->Update();
        aim->Update();
        Frame();
        if (phase == 3)
            g_Touches.clear();
    }
    // The screen point at the centre of a canvas object.
    Vector2f ScreenCentre(const char* path)
    {
        Ref<VeltoEngine::Transform> root = ui->pausePanel->get_transform()->get_parent();
        Ref<VeltoEngine::Transform> found = root->Find(ManagedStringNew(path));
        EXPECT_TRUE(found) << path;
        const Vector3 p = found->get_position();
        return Vector2f(p.x, p.y);
    }

    Ref<VeltoEngine::EventSystems::EventSystem> events;
};
} // namespace

// A press on the play HUD's menu button (on its face, its caption or any pixel of its drawn frame)
// held half a second and released is the button's: the menu takes it, and it aims nothing, shoots
// nothing and costs no life. A press whose pixel only touches the button's edge is no aim either.
// The same press and drag on the score over the field, on the open field, both under the faded
// title backdrop, or a pixel clear of the button, aims and shoots. Points as a 320 x 568 window's
// pixels give them (their middles, at two screen pixels a point): the button's 96 pixels show as
// window columns 3 to 50 and rows 473 to 520.
TEST_F(AimOverUiTest, APressOnAButtonIsTheButtonsAndAPressOnTheFieldAims)
{
    const struct
    {
        const char* where; // a canvas object, or none for an open point of the field
        Vector2f offset;   // from its centre
        bool pressed, aims;
    } cases[] = {{"PlayHud/Menu2", {0, 0}, true, false},      {"PlayHud/Menu2/Caption", {0, 0}, true, false},
                 {"PlayHud/Menu2", {-48, 0}, true, false},    {"PlayHud/Menu2", {46, 0}, true, false},
                 {"PlayHud/Menu2", {0, 47}, true, false},     {"PlayHud/Menu2", {0, -47}, true, false},
                 {"PlayHud/Menu2", {-2, -49}, false, false},  {"PlayHud/Menu2", {-50, 0}, false, true},
                 {"PlayHud/Menu2", {0, -51}, false, true},    {"ScorePanel", {0, 0}, false, true},
                 {nullptr, {0, 0}, false, true}};
    for (const auto& c : cases)
    {
        const std::string name = std::string(c.where ? c.where : "field") + " " + std::to_string(int(c.offset.x)) + "," +
                                 std::to_string(int(c.offset.y));
        GameCallLog::Clear();
        game->ballReady = true;
        game->ballInPlay = false;
        game->lives = 2;
        aim->ResetGuides();
        ui->pressedButton = ManagedStringNew("");
        const Vector2f at = (c.where ? ScreenCentre(c.where) : Vector2f(520, 568)) + c.offset;
        TouchStep(0, at);
        EXPECT_EQ(events->IsPointerOverGameObject(0), c.pressed) << name;
        EXPECT_EQ(ManagedStringToCpp(ui->pressedButton.Get()) == "Menu2", c.pressed) << name;
        EXPECT_EQ(aim->isAiming, c.aims) << name;
        for (int i = 1; i <= 30; ++i)
            TouchStep(1, at - Vector2f(0.5f * float(i), 0.5f * float(i)));
        EXPECT_EQ(ShownDots() > 0, c.aims) << name;
        TouchStep(3, at - Vector2f(15, 15));
        EXPECT_EQ(game->ballReady, !c.aims) << name;
        Seconds(1.0f);
        EXPECT_EQ(Swung(), c.aims) << name;
        if (!c.aims)
        {
            EXPECT_EQ(game->lives, 2) << name;
        }
        Seconds(4.0f);
    }
}

namespace
{
struct ReleaseProbe : ManagedObject
{
    static inline int released = 0;
    void OnReleased(Ref<ManagedObject>, Ref<ManagedObject>) { ++released; }
};
ManagedClassRegistration<ReleaseProbe> s_ReleaseProbe(GameLiterals::kGameImage, "", "ReleaseProbe",
                                                      [](auto& c) { c.Method("OnReleased", &ReleaseProbe::OnReleased); });

class SlingshotTest : public AimInputTest
{
protected:
    void SetUp() override
    {
        AimInputTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_LineRenderer});
        ::GameObject& go = CreateGameObjectWithComponents("Sling", "Transform", "LineRenderer", nullptr);
        Track(go);
        line = go.QueryComponent<::LineRenderer>();
        ASSERT_NE(nullptr, line);
        sling = Wrap<VeltoEngine::GameObject>(go)->AddComponent<VXSlingShot>();
        sling->line = Wrap<VeltoEngine::LineRenderer>(*line);
        sling->gameManager = game;
        sling->origin = MakeObject("SlingOrigin");
        sling->origin->get_transform()->set_position(Vector3(1, 2, 0));
        sling->forceScale = 2.0f;
        sling->minPull = 0.5f;
        sling->maxPull = 3.0f;
        sling->pointCount = 4;
        sling->Start();
        // The play camera is orthographic, so screen points map to the plane the game aims in.
        static_cast<::Camera*>(playCamera->m_CachedPtr)->SetOrthographic(true);
    }
    // One frame of the slingshot alone, the pointer at a screen point.
    void SlingStep(bool held, Vector2f pointer)
    {
        m_Input->NewInputFrame();
        m_Input->mousePosition = pointer;
        m_Input->SetKeyState(int32_t(VeltoEngine::KeyCode::Mouse0), held);
        sling->Update();
        Frame();
    }
    Vector3 World(Vector2f pointer) { return playCamera->ScreenToWorldPoint(Vector3(pointer.x, pointer.y, 0)); }

    Ref<VXSlingShot> sling;
    ::LineRenderer* line = nullptr;
};
} // namespace

// The pull's length is clamped to [minPull, maxPull] after minPull is added; no pull, no force.
TEST(SlingshotPull, TheForceIsTheClampedPullLengthTimesTheScale)
{
    const struct
    {
        VeltoEngine::Vector2 pull, force;
    } cases[] = {{{0, 0}, {0, 0}}, {{1, 0}, {3, 0}}, {{0, -4}, {0, -6}}, {{0.01f, 0}, {1.02f, 0}}, {{3, 4}, {3.6f, 4.8f}}};
    for (const auto& c : cases)
    {
        const VeltoEngine::Vector2 force = VXSlingShot::PullForce(c.pull, 0.5f, 3.0f, 2.0f);
        EXPECT_NEAR(force.x, c.force.x, 1e-5) << c.pull.x << "," << c.pull.y;
        EXPECT_NEAR(force.y, c.force.y, 1e-5) << c.pull.x << "," << c.pull.y;
    }
}

// Press, pull and release: the line is a ballistic preview from the origin while the button is
// held, it hides at the release, and a handler set twice hears the release once; without a ball
// ready the press is ignored.
TEST_F(SlingshotTest, APullDrawsTheLineAndTheReleaseHidesItAndTellsItsHandlerOnce)
{
    ReleaseProbe::released = 0;
    Ref<ReleaseProbe> probe = ManagedNew<ReleaseProbe>();
    Ref<VXSlingShot::ReleasedHandler> handler(static_cast<VXSlingShot::ReleasedHandler*>(ManagedDelegateCreate(
        ManagedClassOf<VXSlingShot::ReleasedHandler>(), probe.Get(), ManagedClassFindMethod(probe->m_Class, "OnReleased", 2))));
    ASSERT_TRUE(handler);
    sling->SetReleasedHandler(handler);
    sling->SetReleasedHandler(handler);

    game->ballReady = false;
    SlingStep(true, Vector2f(320, 568));
    EXPECT_EQ(sling->state, VXSlingShot::SlingshotState::Idle);
    SlingStep(false, Vector2f(320, 568));
    game->ballReady = true;

    const Vector2f press(64, 64), pulled(40, 30); // within the tests' 128 x 128 view
    SlingStep(true, press);
    ASSERT_EQ(sling->state, VXSlingShot::SlingshotState::Pulling);
    EXPECT_EQ(sling->touchStart.z, 0.0f);
    SlingStep(true, pulled);
    const Vector3 a = World(press), b = World(pulled);
    const VeltoEngine::Vector2 expected = VXSlingShot::PullForce(VeltoEngine::Vector2(a.x - b.x, a.y - b.y), 0.5f, 3.0f, 2.0f);
    EXPECT_NEAR(sling->GetForce().x, expected.x, 1e-4);
    EXPECT_NEAR(sling->GetForce().y, expected.y, 1e-4);
    EXPECT_GT(sling->GetForce().get_magnitude(), 0.0f);
    EXPECT_TRUE(line->GetEnabled());
    ASSERT_EQ(line->GetVertexCount(), 4);
    const VeltoEngine::Vector2 g = VeltoEngine::Physics2D::get_gravity();
    const float step = VeltoEngine::Time::get_fixedDeltaTime() * 5.0f;
    for (int i = 0; i < 4; ++i)
    {
        const float t = (float)i * step;
        const Vector3f p = line->GetPositions()[(size_t)i];
        EXPECT_NEAR(p.x, 1 + expected.x * t + 0.5f * g.x * t * t, 1e-4) << i;
        EXPECT_NEAR(p.y, 2 + expected.y * t + 0.5f * g.y * t * t, 1e-4) << i;
        EXPECT_EQ(p.z, 0.0f);
    }
    SlingStep(false, pulled);
    EXPECT_FALSE(line->GetEnabled());
    EXPECT_EQ(sling->state, VXSlingShot::SlingshotState::Idle);
    EXPECT_EQ(ReleaseProbe::released, 1);

    // One point: only the origin.
    sling->pointCount = 1;
    SlingStep(true, press);
    SlingStep(true, pulled);
    ASSERT_EQ(line->GetVertexCount(), 1);
    EXPECT_NEAR(line->GetPositions()[0].x, 1.0f, 1e-6);
    EXPECT_NEAR(line->GetPositions()[0].y, 2.0f, 1e-6);
    SlingStep(false, pulled);
    EXPECT_EQ(ReleaseProbe::released, 2);
}

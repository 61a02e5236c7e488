// The physics bench, the panel drag and the store's outer area through the engine: the bench's
// mouse goes through the input manager, its dots are clones of a prefab with a renderer.
#include "Game/GameScript.h"
#include "Game/PlaySceneTestSupport.h"
#include "Game/Gameplay/Test/TestHelpers.h"
#include "Game/Gameplay/Test/TestLiterals.h"
#include "Game/Screens/StoreManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Input/Input.h"
#include "UI/EventSystem/EventData.h"

using namespace GameTesting;
using namespace TestLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// Fixture around one PhysicsTest bench: SetUp wires it to a dot, a marker and the ball's body,
// Step plays one frame of mouse input, and Dot and Shown read back the clones. Tests that need no
// bench, such as the panel drag, still use its camera.
class TestHelpersTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        // The base fixture supplies playCamera and ball, both used below, so its SetUp has to come
        // first.
        PlaySceneTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager, &RegisterClass_InputManager});
        m_Input = Object::Produce<InputManager>();
        // The pointer stays on this pixel for the whole test, so a press and release through Step
        // is a drag of zero length.
        m_Input->mousePosition = Vector2f(200, 300);
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        ::GameObject& cameraObject = *static_cast<::Component*>(playCamera->m_CachedPtr)->GetGameObjectPtr();
        // The bench and the panel drag convert screen points through Camera::get_main, which looks
        // the camera up by this tag.
        cameraObject.SetTag(5); // MainCamera

        ::GameObject& dot = CreateGameObjectWithComponents("Dot", "Transform", "SpriteRenderer", nullptr);
        Track(dot);
        bench = Make<PhysicsTest>("Bench");
        // The tests count from this position: the marker is expected at x 1, y 2, and the dots
        // start from there.
        bench->get_transform()->set_position(Vector3(1, 2, 0));
        bench->dotPrefab = Wrap<VeltoEngine::GameObject>(dot);
        bench->markerPrefab = MakeObject("Marker");
        bench->body = ball->ballBody;
        // The engine starts the bench at its first frame: its dots are made then.
        Frame();
        // A fatal failure here keeps the test body from running against a missing list.
        ASSERT_TRUE(bench->dots);
        // The bench cloned these dots itself, so the fixture has to register each of them for
        // cleanup.
        for (int32_t i = 0; i < bench->dots->get_Count(); ++i)
            Track(*static_cast<::Object*>((*bench->dots)[i]->m_CachedPtr));
    }
    void TearDown() override
    {
        // The marker exists only after a press, so tests that never step the mouse have none to
        // track.
        if (Alive(bench->marker))
            Track(*static_cast<::Object*>(bench->marker->m_CachedPtr));
        // The manager slot is emptied before the delete, so the engine's table never points at a
        // freed input manager.
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
        PlaySceneTest::TearDown();
    }
    void Step(bool held)
    {
        // The new input frame is opened before the key state changes, so Update sees the change as
        // this frame's press or release.
        m_Input->NewInputFrame();
        m_Input->SetKeyState(int32_t(VeltoEngine::KeyCode::Mouse0), held);
        bench->Update();
        Frame();
    }
    Ref<VeltoEngine::GameObject> Dot(int32_t i) { return (*bench->dots)[i]; }
    int Shown()
    {
        int shown = 0;
        for (int32_t i = 0; i < bench->dots->get_Count(); ++i)
            shown += Dot(i)->get_activeSelf();
        return shown;
    }

    InputManager* m_Input = nullptr;
    Ref<PhysicsTest> bench;
};
} // namespace

TEST_F(TestHelpersTest, ADragOfOneUnitInFourShowsSixDotsSpacedByTheSpeed)
{
    // Setting the start by hand lets the test call AimVector and ShotForce without a press.
    bench->dragStart = Vector3(0, 0, 0);
    const Vector2 aim = bench->AimVector(Vector3(0.23f, 0, 0));
    EXPECT_NEAR(aim.get_magnitude(), 5.75f, 1e-5);
    // The shot goes against the drag: 0.23 units times the default power of 25 gives 5.75, with
    // the sign turned.
    EXPECT_NEAR(bench->ShotForce(Vector3(0.23f, 0, 0)).x, -5.75f, 1e-5);
    TestConsoleCapture console;
    bench->DrawDots(Vector3(1, 2, 0), Vector3(aim.x, aim.y, 0));
    EXPECT_TRUE(console.Contains(kPhysicsTestSpeedText));
    const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
    // Times start at 0.1 and grow by speed times 0.01, here 0.0575, so the sixth is 0.1 + 5 *
    // 0.0575 = 0.3875.
    const float times[] = {0.1f, 0.1575f, 0.215f, 0.2725f, 0.33f, 0.3875f};
    for (int32_t i = 0; i < 13; ++i)
    {
        // The speed 5.75 truncates to 5, and dots 0 to 5 are shown.
        EXPECT_EQ(Dot(i)->get_activeSelf(), i <= 5) << i;
        if (i > 5)
            continue;
        const float t = times[i];
        const Vector3 p = Dot(i)->get_transform()->get_position();
        EXPECT_NEAR(p.x, 1 - 5.75f * t, 1e-4) << i;
        EXPECT_NEAR(p.y, 2 - 0.5f * g * t * t, 1e-4) << i;
        EXPECT_EQ(p.z, 2.0f);
    }
}

TEST_F(TestHelpersTest, AZeroDragShowsOnlyTheFirstDotAndTheBenchShootsOnce)
{
    Step(true);
    EXPECT_TRUE(bench->dragging);
    ASSERT_TRUE(bench->marker);
    EXPECT_FALSE(bench->marker->get_activeSelf());
    EXPECT_EQ(bench->marker->get_transform()->get_position(), Vector3(1, 2, 1));
    EXPECT_EQ(Shown(), 1);
    const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
    // The first dot lies 0.1 seconds ahead, and 0.1 squared is the 0.01 in the fall.
    EXPECT_NEAR(Dot(0)->get_transform()->get_position().y, 2 - 0.5f * g * 0.01f, 1e-5) << "moved by gravity only";
    EXPECT_NEAR(Dot(0)->get_transform()->get_position().x, 1.0f, 1e-5);

    Step(false);
    EXPECT_TRUE(bench->shotDone);
    EXPECT_FALSE(bench->dragging);
    EXPECT_NEAR(bench->body->get_gravityScale(), 0.98f, 1e-6);
    // After the shot the bench is inert: a press and a release change nothing.
    bench->body->set_gravityScale(0.5f);
    Step(true);
    Step(false);
    EXPECT_FALSE(bench->dragging);
    // The value 0.5 is a probe: a second shot would write 0.98 over it.
    EXPECT_EQ(bench->body->get_gravityScale(), 0.5f);
}

TEST_F(TestHelpersTest, PanelDragFollowsOnlyPointerEvents)
{
    ::GameObject& panel = CreateGameObjectWithComponents("Panel", "RectTransform", nullptr);
    Track(panel);
    Ref<PanelDragBehavior> drag = Wrap<VeltoEngine::GameObject>(panel)->AddComponent<PanelDragBehavior>();
    drag->Start();
    ASSERT_TRUE(drag->cachedTransform);
    drag->cachedTransform->set_position(Vector3(5, 5, 5));
    // A plain event fails the type check in DragToPointer, so the panel has to stay where it was
    // put.
    drag->DragToPointer(ManagedNew<VeltoEngine::EventSystems::BaseEventData>());
    EXPECT_EQ(drag->cachedTransform->get_position(), Vector3(5, 5, 5));

    Ref<VeltoEngine::EventSystems::PointerEventData> pointer = ManagedNew<VeltoEngine::EventSystems::PointerEventData>();
    pointer->position = Vector2(100, 200);
    drag->DragToPointer(Ref<VeltoEngine::EventSystems::BaseEventData>(pointer));
    const Vector3 world = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Vector3(100, 200, 0));
    const Vector3 placed = drag->cachedTransform->get_position();
    EXPECT_NEAR(placed.x, world.x, 1e-4);
    EXPECT_NEAR(placed.y, world.y, 1e-4);
    // Depth is compared with 0, not with the converted point, because the drag flattens the panel
    // onto that plane.
    EXPECT_EQ(placed.z, 0.0f);
}

TEST_F(TestHelpersTest, TheOuterAreaLogsEverySlotAndTriggersThoseWithAnAnimator)
{
    Ref<OutterArea> area = Make<OutterArea>("Outer");
    ::GameObject& animated = CreateGameObjectWithComponents("Slot", "Transform", "Animator", nullptr);
    Track(animated);
    ::GameObject::AddComponentByClassID(animated, ::CircleCollider2D::kClassID, nullptr);
    Ref<VeltoEngine::GameObject> slot = Wrap<VeltoEngine::GameObject>(animated);
    Ref<CostumeObject> costume = slot->AddComponent<CostumeObject>();
    costume->costumeName = ManagedStringNew("Pirate");
    // This collider's object is the counterpart to the slot: it gets no animator or costume here.
    Ref<VeltoEngine::Collider2D> bare = Area("Bare", -1);
    TestConsoleCapture console;
    area->OnTriggerEnter2D(slot->GetComponent<VeltoEngine::Collider2D>());
    area->OnTriggerEnter2D(bare);
    EXPECT_TRUE(console.Contains((std::string(kOuterAreaLogPrefix) + "Pirate").c_str()));
    // The line with the costume's name contains the prefix too, so both entries are counted.
    EXPECT_EQ(console.CountContaining(kOuterAreaLogPrefix), 2) << "a slot without an animator or costume is only logged";
}

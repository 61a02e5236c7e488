// The graphic raycaster over drawn graphics: topmost first with running indices, the viewport
// edge, undrawn graphics, reversed graphics, a tap on a drawn button through the touch module, and
// the hit shapes kept for a canvas answering as the full rectangle test, with and without cameras.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/ScriptedTouches.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/RectTransformUtility.h"
#include "UI/Utility/StableSort.h"
#include "UI/Controls/Button.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using EventSystems::PointerEventData;
using EventSystems::RaycastResult;
using ScriptGameObject = VeltoEngine::GameObject;
typedef System::Collections::Generic::List<RaycastResult> ResultList;

#define kRaycasterTestImage "Assembly-CSharp.dll"

// Adds nothing to Graphic, so hits on it depend only on the base class's own test and on its
// rectangle.
struct BoxGraphic : Graphic {};
ManagedClassRegistration<BoxGraphic, Graphic> s_BoxGraphic(kRaycasterTestImage, "", "BoxGraphic", nullptr);

// Global so that a test can read it without going through the counter object; SetUp zeroes it for
// each test.
int g_Clicks = 0;
// The listener behind the button test. Clicked has to be registered by name, because the test
// looks it up by name to build its delegate.
struct ClickCounter : ManagedObject
{
    void Clicked() { ++g_Clicks; }
};
ManagedClassRegistration<ClickCounter> s_ClickCounter(kRaycasterTestImage, "", "ClickCounter",
                                                      [](ManagedClassBuilder<ClickCounter>& c) { c.Method("Clicked", &ClickCounter::Clicked); });

// A reference to the list the scripted touch service hands out, so assigning to g_Touches changes
// that list itself.
std::vector<BindingTouch>& g_Touches = ScriptedTouches();

// Gives each test an overlay canvas with a raycaster on a 1136 x 640 screen. Box, Child and Draw
// build the scene, Cast goes through the instance raycast, and AgreesEverywhere compares the
// static raycast with a plain test of every rectangle.
class GraphicRaycasterTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Clicks = 0;
        g_Touches.clear();
        // A copy of the whole service table, taken before the screen size and touches are replaced
        // below; TearDown writes it back so that later tests get the table they expect.
        m_Saved = GetBindingServices();
        BindingServices& services = GetBindingServices();
        services.getScreenWidth = [] { return 1136; };
        services.getScreenHeight = [] { return 640; };
        InstallScriptedTouches(services);
        m_CanvasObject = MakeUIObject("Canvas", "Canvas");
        m_Canvas = m_CanvasObject->GetComponent<Canvas>();
        // The mode is set on the native canvas; 0 is the value the raycaster treats as overlay.
        NativeCanvas().SetRenderMode(0);
        m_Raycaster = m_CanvasObject->AddComponent<GraphicRaycaster>();
    }
    void TearDown() override
    {
        // These statics outlive a test. Left filled, they would carry this test's event system and
        // raycasters into the next one.
        EventSystems::EventSystem::s_Current = nullptr;
        EventSystems::RaycasterManager::GetRaycasters()->Clear();
        GetBindingServices() = m_Saved;
        UITest::TearDown();
    }
    ::UI::Canvas& NativeCanvas() { return *static_cast<::UI::Canvas*>(m_Canvas->m_CachedPtr); }
    // A 100 x 100 box centred on the screen point.
    Ref<BoxGraphic> Box(const char* name, Vector2 centre)
    {
        Ref<ScriptGameObject> object = MakeUIObject(name, "CanvasRenderer");
        object->get_transform()->SetParent(m_CanvasObject->get_transform());
        Ref<BoxGraphic> box = object->AddComponent<BoxGraphic>();
        box->get_rectTransform()->set_sizeDelta(Vector2(100, 100));
        // Set after parenting and as a world position, so the box lands on the given point
        // whatever the canvas's own transform. The tests use these coordinates as screen pixels on
        // the overlay canvas.
        object->get_transform()->set_position(Vector3(centre.x, centre.y, 0));
        return box;
    }
    // The canvas update and the draw order, as a frame before rendering does them.
    void Draw()
    {
        // Graphics get their depth only through these steps, and the raycaster ignores a graphic
        // whose depth is still -1. A test must therefore call Draw before it expects hits on new
        // graphics.
        Canvas::SendWillRenderCanvases();
        NativeCanvas().UpdateBatches();
        NativeCanvas().AssignAbsoluteDepths();
    }
    // The blank results added first stand for hits of other raycasters, which shows whether
    // indices continue from them.
    Ref<ResultList> Cast(Vector2 position, int prefilled = 0)
    {
        Ref<ResultList> results = ManagedNew<ResultList>();
        for (int i = 0; i < prefilled; ++i)
            results->Add(RaycastResult{});
        // No event system is needed, since the raycaster reads nothing but the position from this
        // record.
        Ref<PointerEventData> data = ManagedNew<PointerEventData>(Ref<EventSystems::EventSystem>());
        data->position = position;
        m_Raycaster->Raycast(data, results);
        return results;
    }
    static std::string Name(const RaycastResult& result)
    {
        return ManagedStringToCpp(result.m_GameObject->get_name().Get()).c_str();
    }

    // A graphic under parent (the canvas when null), sized and placed in its parent's space.
    Ref<BoxGraphic> Child(const char* name, Ref<ScriptGameObject> parent, Vector2 size, Vector3 local)
    {
        Ref<ScriptGameObject> object = MakeUIObject(name, "CanvasRenderer");
        object->get_transform()->SetParent((parent ? parent : m_CanvasObject)->get_transform());
        Ref<BoxGraphic> box = object->AddComponent<BoxGraphic>();
        box->get_rectTransform()->set_sizeDelta(size);
        object->get_transform()->set_localPosition(local);
        return box;
    }
    static ::UI::RectTransform* NativeRect(Ref<Graphic> graphic)
    {
        // The cached pointer carries no type, so it is turned into the base ::Object first and
        // only then cast down to the rectangle transform.
        return static_cast<::UI::RectTransform*>(static_cast<::Object*>(graphic->get_rectTransform()->m_CachedPtr));
    }
    // The static raycast's hits, topmost first, by name.
    std::vector<std::string> Hits(Vector2 position, Ref<VeltoEngine::Camera> camera)
    {
        // The static raycast has no viewport, collider or facing checks. FullTestHits makes none
        // either, which is what lets the two lists be compared directly.
        Ref<GraphicRaycaster::GraphicList> list = ManagedNew<GraphicRaycaster::GraphicList>();
        GraphicRaycaster::Raycast(m_Canvas, camera, position, list);
        std::vector<std::string> names;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            names.push_back(ManagedStringToCpp((*list)[i]->get_gameObject()->get_name().Get()).c_str());
        return names;
    }
    // What the full rectangle test of every drawn graphic gives, ordered as the raycaster orders.
    std::vector<std::string> FullTestHits(Vector2 position, ::Camera* camera)
    {
        struct Hit
        {
            int32_t depth;
            std::string name;
        };
        std::vector<Hit> hits;
        // Walks the same registry set as the raycaster but never asks for the hit set, so a stale
        // kept shape cannot spoil the expected answer too.
        const GraphicRegistry::GraphicSet& graphics = GraphicRegistry::GetGraphicsForCanvas(m_Canvas);
        for (int32_t i = 0; i < graphics.Count(); ++i)
            if (::UI::RectangleContainsScreenPoint(NativeRect(graphics[i]), Vector2f(position.x, position.y), camera) &&
                graphics[i]->get_depth() != -1)
                hits.push_back({graphics[i]->get_depth(), ManagedStringToCpp(graphics[i]->get_gameObject()->get_name().Get()).c_str()});
        // Uses the same sort and comparison as the raycaster, so that graphics of equal depth are
        // not reported as a difference merely because of their order.
        StableSortShort(hits.data(), hits.data() + hits.size(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
        std::vector<std::string> names;
        for (const Hit& hit : hits)
            names.push_back(hit.name);
        return names;
    }
    // Over a grid of the screen, the raycast agrees with the full test; answers the points hit.
    int AgreesEverywhere(Ref<VeltoEngine::Camera> camera, const char* step)
    {
        ::Camera* native = camera ? static_cast<::Camera*>(static_cast<::Object*>(camera->m_CachedPtr)) : nullptr;
        // hit counts points where something was expected; wrong counts mismatches, of which only
        // the first three per step are reported to keep a broken run readable.
        int hit = 0, wrong = 0;
        // Rows run from 3 to 632 and columns from 5 to 1126, which makes 38 x 60 = 2280 points for
        // each step.
        for (float y = 3; y < 640; y += 17)
            for (float x = 5; x < 1136; x += 19)
            {
                const std::vector<std::string> expected = FullTestHits(Vector2(x, y), native);
                const std::vector<std::string> got = Hits(Vector2(x, y), camera);
                hit += !expected.empty();
                if (got != expected && ++wrong <= 3)
                    ADD_FAILURE() << step << ": " << x << ", " << y << " hits " << got.size() << " graphics, expected "
                                  << expected.size();
            }
        // Callers check this for being above zero, because two empty answers agree as well and
        // would prove nothing.
        return hit;
    }
    // Without a hit set the raycaster falls back to testing each rectangle, and the comparison
    // would no longer exercise the kept shapes.
    bool HasShapes() { return GraphicRegistry::GetHitSetForCanvas(m_Canvas) != nullptr; }

    BindingServices m_Saved;
    Ref<ScriptGameObject> m_CanvasObject;
    Ref<Canvas> m_Canvas;
    Ref<GraphicRaycaster> m_Raycaster;
};

TEST_F(GraphicRaycasterTest, OverlappingGraphicsComeTopmostFirst)
{
    Ref<BoxGraphic> lower = Box("Lower", Vector2(300, 300));
    Ref<BoxGraphic> upper = Box("Upper", Vector2(320, 300));
    // Drawn before the third box is added, so that only the first two have a depth.
    Draw();
    ASSERT_NE(-1, lower->get_depth());
    ASSERT_GT(upper->get_depth(), lower->get_depth());
    // Its rectangle, x 260 to 360, holds the point tested below; only the missing depth keeps it
    // out of the results.
    Ref<BoxGraphic> undrawn = Box("Undrawn", Vector2(310, 300));

    // The point is inside both drawn boxes: Lower spans x 250 to 350 and Upper 270 to 370. With
    // two blank results in front, the hits must stand at 2 and 3.
    Ref<ResultList> results = Cast(Vector2(310, 300), 2);
    ASSERT_EQ(4, results->get_Count());
    EXPECT_EQ("Upper", Name((*results)[2]));
    EXPECT_EQ("Lower", Name((*results)[3]));
    EXPECT_EQ(2.0f, (*results)[2].index);
    EXPECT_EQ(3.0f, (*results)[3].index);
    EXPECT_EQ(upper->get_depth(), (*results)[2].depth);
    EXPECT_EQ(0.0f, (*results)[2].distance);
    (void)undrawn;

    // Blocking is never tested on an overlay canvas.
    m_Raycaster->set_blockingObjects(GraphicRaycaster::BlockingObjects::All);
    EXPECT_EQ(2, Cast(Vector2(310, 300))->get_Count());
    EXPECT_EQ(0, Cast(Vector2(900, 300))->get_Count());
}

TEST_F(GraphicRaycasterTest, TheViewportEdgeIsInsideAndBeyondItNothingIsHit)
{
    // Centred on the right screen edge, the box spans x 1086 to 1186. It holds the point just past
    // the edge too, so only the viewport check can reject that one.
    Box("Edge", Vector2(1136, 320));
    Draw();
    EXPECT_EQ(1, Cast(Vector2(1136, 320))->get_Count());
    // This is x 1136.11, a viewport value of about 1.0001, just over the limit.
    EXPECT_EQ(0, Cast(Vector2(1136 * 1.0001f, 320))->get_Count());
    EXPECT_EQ(0, Cast(Vector2(-0.5f, 320))->get_Count());
}

TEST_F(GraphicRaycasterTest, ReversedGraphicsAreSkippedUnlessAllowed)
{
    Ref<BoxGraphic> box = Box("Turned", Vector2(300, 300));
    // A half turn leaves the rectangle covering the same points but points its forward axis along
    // negative z, so the facing check alone decides the result.
    box->get_transform()->set_rotation(Quaternion::Euler(0, 180, 0));
    Draw();
    EXPECT_EQ(0, Cast(Vector2(300, 300))->get_Count());
    m_Raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(1, Cast(Vector2(300, 300))->get_Count());
}

// The shapes kept for the canvas are made on the second raycast over unchanged graphics; every
// change below must reach them before the next raycast, which the full test then confirms.
TEST_F(GraphicRaycasterTest, KeptHitShapesAnswerAsTheFullTestThroughChanges)
{
    // Not a graphic itself. Its rotation and uneven scale reach the children, so a later change to
    // the panel must also reach shapes whose own transforms did not change.
    Ref<ScriptGameObject> panel = MakeUIObject("Panel");
    panel->get_transform()->SetParent(m_CanvasObject->get_transform());
    panel->get_transform()->set_localPosition(Vector3(-120, 40, 0));
    panel->get_transform()->set_localRotation(Quaternion::Euler(0, 0, 30));
    panel->get_transform()->set_localScale(Vector3(1.5f, 0.75f, 1));
    Ref<BoxGraphic> plain = Child("Plain", nullptr, Vector2(120, 80), Vector3(-300, -150, 0));
    Ref<BoxGraphic> tilted = Child("Tilted", panel, Vector2(200, 60), Vector3(40, 0, 0));
    Ref<BoxGraphic> mirrored = Child("Mirrored", panel, Vector2(90, 90), Vector3(-60, 50, 0));
    // A negative scale reverses the direction in which the corners run, which a test relying on
    // one winding order would get wrong.
    mirrored->get_transform()->set_localScale(Vector3(-1, 1, 1));
    Ref<BoxGraphic> turned = Child("Turned", nullptr, Vector2(150, 150), Vector3(250, 100, 0));
    // Turned out of the canvas plane as well as within it, so its outline on the screen is no
    // longer a plain upright rectangle.
    turned->get_transform()->set_localRotation(Quaternion::Euler(0, 50, 10));
    // A rectangle without height, the degenerate case for a kept shape; the last change below
    // gives it a height of 40.
    Ref<BoxGraphic> flat = Child("Flat", nullptr, Vector2(300, 0), Vector3(0, -250, 0));
    Child("Over", nullptr, Vector2(400, 300), Vector3(-100, 0, 0));
    Draw();

    // Besides comparing, this first sweep raycasts many times over unchanged graphics, so the
    // shapes must exist when the next line asks for them.
    EXPECT_GT(AgreesEverywhere(nullptr, "drawn"), 0);
    ASSERT_TRUE(HasShapes());

    struct Change
    {
        const char* step;
        std::function<void()> apply;
    };
    // Declared outside the lambdas so that the graphic made in the "added" step is still held in
    // the steps after it.
    Ref<BoxGraphic> late;
    // The steps build on each other, so their order matters. "added" puts Late under the already
    // turned and scaled panel, still without a depth; it can only be hit from "redrawn" on, when
    // Draw gives it one.
    const Change changes[] = {
        {"moved", [&] { plain->get_transform()->set_position(Vector3(600, 500, 0)); }},
        {"resized", [&] { tilted->get_rectTransform()->set_sizeDelta(Vector2(260, 120)); }},
        {"parent turned", [&] { panel->get_transform()->set_localRotation(Quaternion::Euler(0, 0, -65)); }},
        {"parent scaled", [&] { panel->get_transform()->set_localScale(Vector3(0.5f, 2, 1)); }},
        {"anchored", [&] { mirrored->get_rectTransform()->set_anchorMin(Vector2(0.2f, 0.1f)); }},
        {"reparented", [&] { turned->get_transform()->SetParent(panel->get_transform()); }},
        {"disabled", [&] { tilted->set_enabled(false); }},
        {"added", [&] { late = Child("Late", panel, Vector2(100, 100), Vector3(0, 0, 0)); }},
        {"redrawn", [&] { Draw(); }},
        {"grown", [&] { flat->get_rectTransform()->set_sizeDelta(Vector2(300, 40)); }},
    };
    // No drawing happens between steps except in "redrawn", so a change has to reach the kept
    // shapes without the help of a canvas update.
    for (const Change& change : changes)
    {
        change.apply();
        AgreesEverywhere(nullptr, change.step);
        EXPECT_TRUE(HasShapes()) << change.step;
    }
}

// With a camera the kept corners meet the camera's ray: a world-space canvas turned away from the
// camera, and a screen-space canvas placed in front of it.
TEST_F(GraphicRaycasterTest, KeptHitShapesAnswerAsTheFullTestWithACamera)
{
    // The registry is made by this test and destroyed at its end, as the shared fixture does not
    // set one up.
    CameraRegistry::Create();
    // The same size as the screen services report, so that pointer positions on the grid mean the
    // same pixels to the camera.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 1136, 640));
    Ref<ScriptGameObject> eye = MakeUIObject("Eye");
    std::string error;
    ::Camera* camera = static_cast<::Camera*>(
        ::GameObject::AddComponentByClassID(*static_cast<::GameObject*>(eye->m_CachedPtr), 20, &error));
    ASSERT_NE(nullptr, camera) << error;
    eye->get_transform()->set_position(Vector3(0, 0, -700));
    // Two views of one camera: the native pointer goes to the canvas and the script object to the
    // raycast. AgreesEverywhere gets the native one back from the script object for the full test.
    Ref<VeltoEngine::Camera> scriptCamera = eye->GetComponent<VeltoEngine::Camera>();

    NativeCanvas().SetRenderMode(2);
    NativeCanvas().SetCamera(camera);
    // Turned about two axes, the canvas is seen at a slant, so graphics at different depths shift
    // against each other on the screen. Near and Far add offsets of their own along z.
    m_CanvasObject->get_transform()->set_rotation(Quaternion::Euler(10, 35, 0));
    Child("Near", nullptr, Vector2(300, 200), Vector3(-100, 50, -20));
    Ref<BoxGraphic> far = Child("Far", nullptr, Vector2(200, 300), Vector3(80, -40, 60));
    far->get_transform()->set_localRotation(Quaternion::Euler(0, 0, 45));
    Draw();
    EXPECT_GT(AgreesEverywhere(scriptCamera, "world"), 0);
    ASSERT_TRUE(HasShapes());
    // Only the eye moves here. The graphics keep their transforms, yet the answers have to follow
    // the new rays.
    eye->get_transform()->set_position(Vector3(50, 20, -500));
    AgreesEverywhere(scriptCamera, "camera moved");
    // Now the reverse: the camera stays and every graphic moves, but only through the canvas above
    // it.
    m_CanvasObject->get_transform()->set_rotation(Quaternion::Euler(-20, -15, 5));
    AgreesEverywhere(scriptCamera, "canvas turned");

    // Drawn again after the switch, because in this mode the canvas takes its place from the
    // camera when it is drawn.
    NativeCanvas().SetRenderMode(1);
    Draw();
    EXPECT_GT(AgreesEverywhere(scriptCamera, "screen space"), 0);
    EXPECT_TRUE(HasShapes());
    // The canvas follows the camera when drawn, moved without the usual notice.
    eye->get_transform()->set_rotation(Quaternion::Euler(0, 20, 0));
    Draw();
    EXPECT_GT(AgreesEverywhere(scriptCamera, "camera turned"), 0);
    EXPECT_TRUE(HasShapes());
    CameraRegistry::Destroy();
}

TEST_F(GraphicRaycasterTest, ATapOnADrawnButtonFiresItsClickOnce)
{
    Ref<EventSystems::EventSystem> system = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
    system->get_gameObject()->AddComponent<EventSystems::TouchInputModule>();
    Ref<BoxGraphic> box = Box("Play", Vector2(400, 200));
    // Sits on the same object as the box, so the object the raycast reports is also the one that
    // handles the press and the click.
    Ref<Button> button = box->get_gameObject()->AddComponent<Button>();
    Ref<ClickCounter> counter = ManagedNew<ClickCounter>();
    // The delegate binds the counter object to its method named Clicked, looked up with zero
    // parameters.
    button->get_onClick()->AddListener(ManagedDelegateCreate(ManagedClassOf<Events::VeltoAction>(), counter.Get(),
                                                             ManagedClassFindMethod(counter->m_Class, "Clicked", 0)));
    Draw();
    system->Update();

    // The touch at (410, 190) is off centre but well inside the box, which spans x 350 to 450 and
    // y 150 to 250.
    BindingTouch touch;
    touch.position = Vector2f(410, 190);
    touch.phase = 0;
    g_Touches = {touch};
    system->Update();
    EXPECT_EQ(Selectable::SelectionState::Pressed, button->get_currentSelectionState());
    // Phase 3 ends the touch at the position where it began, so press and release fall on the same
    // button.
    touch.phase = 3;
    g_Touches = {touch};
    system->Update();
    // One more update with no touches at all; the count must still be 1, so an ended touch may not
    // click again.
    g_Touches.clear();
    system->Update();
    EXPECT_EQ(1, g_Clicks);
}
}

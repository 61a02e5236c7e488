// The graphic raycaster over drawn graphics: topmost first with running indices, the viewport
// edge, undrawn graphics, reversed graphics, and a tap on a drawn button through the touch module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/ScriptedTouches.h"
#include "Runtime/Canvas/Canvas.h"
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

struct BoxGraphic : Graphic {};
ManagedClassRegistration<BoxGraphic, Graphic> s_BoxGraphic(kRaycasterTestImage, "", "BoxGraphic", nullptr);

int g_Clicks = 0;
struct ClickCounter : ManagedObject
{
    void Clicked() { ++g_Clicks; }
};
ManagedClassRegistration<ClickCounter> s_ClickCounter(kRaycasterTestImage, "", "ClickCounter",
                                                      [](ManagedClassBuilder<ClickCounter>& c) { c.Method("Clicked", &ClickCounter::Clicked); });

std::vector<BindingTouch>& g_Touches = ScriptedTouches();

class GraphicRaycasterTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Clicks = 0;
        g_Touches.clear();
        m_Saved = GetBindingServices();
        BindingServices& services = GetBindingServices();
        services.getScreenWidth = [] { return 1136; };
        services.getScreenHeight = [] { return 640; };
        InstallScriptedTouches(services);
        m_CanvasObject = MakeUIObject("Canvas", "Canvas");
        m_Canvas = m_CanvasObject->GetComponent<Canvas>();
        NativeCanvas().SetRenderMode(0);
        m_Raycaster = m_CanvasObject->AddComponent<GraphicRaycaster>();
    }
    void TearDown() override
    {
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
        object->get_transform()->set_position(Vector3(centre.x, centre.y, 0));
        return box;
    }
    // The canvas update and the draw order, as a frame before rendering does them.
    void Draw()
    {
        Canvas::SendWillRenderCanvases();
        NativeCanvas().UpdateBatches();
        NativeCanvas().AssignAbsoluteDepths();
    }
    Ref<ResultList> Cast(Vector2 position, int prefilled = 0)
    {
        Ref<ResultList> results = ManagedNew<ResultList>();
        for (int i = 0; i < prefilled; ++i)
            results->Add(RaycastResult{});
        Ref<PointerEventData> data = ManagedNew<PointerEventData>(Ref<EventSystems::EventSystem>());
        data->position = position;
        m_Raycaster->Raycast(data, results);
        return results;
    }
    static std::string Name(const RaycastResult& result)
    {
        return ManagedStringToCpp(result.m_GameObject->get_name().Get()).c_str();
    }

    BindingServices m_Saved;
    Ref<ScriptGameObject> m_CanvasObject;
    Ref<Canvas> m_Canvas;
    Ref<GraphicRaycaster> m_Raycaster;
};

TEST_F(GraphicRaycasterTest, OverlappingGraphicsComeTopmostFirst)
{
    Ref<BoxGraphic> lower = Box("Lower", Vector2(300, 300));
    Ref<BoxGraphic> upper = Box("Upper", Vector2(320, 300));
    Draw();
    ASSERT_NE(-1, lower->get_depth());
    ASSERT_GT(upper->get_depth(), lower->get_depth());
    Ref<BoxGraphic> undrawn = Box("Undrawn", Vector2(310, 300));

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
    Box("Edge", Vector2(1136, 320));
    Draw();
    EXPECT_EQ(1, Cast(Vector2(1136, 320))->get_Count());
    EXPECT_EQ(0, Cast(Vector2(1136 * 1.0001f, 320))->get_Count());
    EXPECT_EQ(0, Cast(Vector2(-0.5f, 320))->get_Count());
}

TEST_F(GraphicRaycasterTest, ReversedGraphicsAreSkippedUnlessAllowed)
{
    Ref<BoxGraphic> box = Box("Turned", Vector2(300, 300));
    box->get_transform()->set_rotation(Quaternion::Euler(0, 180, 0));
    Draw();
    EXPECT_EQ(0, Cast(Vector2(300, 300))->get_Count());
    m_Raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(1, Cast(Vector2(300, 300))->get_Count());
}

TEST_F(GraphicRaycasterTest, ATapOnADrawnButtonFiresItsClickOnce)
{
    Ref<EventSystems::EventSystem> system = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
    system->get_gameObject()->AddComponent<EventSystems::TouchInputModule>();
    Ref<BoxGraphic> box = Box("Play", Vector2(400, 200));
    Ref<Button> button = box->get_gameObject()->AddComponent<Button>();
    Ref<ClickCounter> counter = ManagedNew<ClickCounter>();
    button->get_onClick()->AddListener(ManagedDelegateCreate(ManagedClassOf<Events::VeltoAction>(), counter.Get(),
                                                             ManagedClassFindMethod(counter->m_Class, "Clicked", 0)));
    Draw();
    system->Update();

    BindingTouch touch;
    touch.position = Vector2f(410, 190);
    touch.phase = 0;
    g_Touches = {touch};
    system->Update();
    EXPECT_EQ(Selectable::SelectionState::Pressed, button->get_currentSelectionState());
    touch.phase = 3;
    g_Touches = {touch};
    system->Update();
    g_Touches.clear();
    system->Update();
    EXPECT_EQ(1, g_Clicks);
}
}

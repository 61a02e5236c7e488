// The canvas and rect-transform script API over the UI module's and the core bindings: the calls
// each class registers, rect-transform layout helpers and setter tolerance, the vertex limit,
// the will-render event, hit tests and layout flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/Canvas/Canvas.h"

// Declared by hand so that its address can go into the list below, next to the class
// registrations.
void RegisterBindings_UI();

namespace
{
using namespace ScriptApiTesting;
using System::Collections::Generic::List;
using VeltoEngine::CastObject;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// The call is made for its side effect while this constant is initialised, and the comma
// expression then supplies the value true. Naming the addresses gives the linker a reference to
// the object files that hold the registrations; a registration that nothing refers to can be
// dropped from a static library, and the wrappers and calls these tests look up would then be
// absent.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasGroup,
                                                &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                                                &RegisterBindings_UI}),
                       true);

// Both handlers append here, so the vector records which ran and in what order. It outlives a
// single test, so a test must clear it before raising the event.
std::vector<int> g_Order;
struct Handlers : ManagedObject
{
    void First() { g_Order.push_back(1); }
    void Second() { g_Order.push_back(2); }
};
// The registered method names are the strings that CanvasAndGroupFromScript passes to
// ManagedClassFindMethod, so renaming one here means renaming it there.
ManagedClassRegistration<Handlers> s_Handlers(kManagedEngineImageName, "CanvasTests", "Handlers",
                                              [](ManagedClassBuilder<Handlers>& c) {
                                                  c.Method("First", &Handlers::First).Method("Second", &Handlers::Second);
                                              });

struct CanvasScriptTest : ScriptApiTest
{
    // The object is made with a RectTransform, which NativeRect relies on, and its instance ID is
    // noted in m_Objects instead of a pointer.
    GameObject& MakeRect(const char* name)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    template<class Script>
    static Script* ScriptOf(Object* native)
    {
        // The cast is unchecked, so the caller must name the script class that belongs to the
        // native object.
        return static_cast<Script*>(GetScriptingObject(native));
    }
    // The cast result is dereferenced without a test, so pass only objects that have a rect
    // transform, such as those from MakeRect.
    static UI::RectTransform& NativeRect(GameObject& go) { return *DynamicCastToRectTransform(go.FindTransform()); }
};

TEST_F(CanvasScriptTest, EachClassRegistersItsCalls)
{
    // The names are matched as text, internal prefixes included, so renaming a binding without
    // changing this list makes the test fail.
    ExpectInternalCallsOfClass("Canvas", {"get_renderMode", "get_isRootCanvas", "get_worldCamera", "get_scaleFactor",
                                          "set_scaleFactor", "get_referencePixelsPerUnit", "set_referencePixelsPerUnit",
                                          "get_pixelPerfect", "get_renderOrder", "get_sortingOrder",
                                          "get_cachedSortingLayerValue", "GetDefaultCanvasMaterial",
                                          "GetDefaultCanvasTextMaterial"});
    ExpectInternalCallsOfClass("CanvasGroup", {"set_alpha", "get_interactable", "get_blocksRaycasts", "get_ignoreParentGroups"});
    ExpectInternalCallsOfClass("CanvasRenderer", {"INTERNAL_CALL_SetColor", "GetColor", "set_isMask", "SetMaterial",
                                                  "SetVerticesInternal", "SetVerticesInternalArray", "Clear",
                                                  "get_absoluteDepth"});
    ExpectInternalCallsOfClass("RectTransformUtility", {"INTERNAL_CALL_RectangleContainsScreenPoint",
                                                        "INTERNAL_CALL_PixelAdjustPoint", "PixelAdjustRect"});
    ExpectInternalCallsOfClass("RectTransform",
                               {"INTERNAL_get_rect", "INTERNAL_get_anchorMin", "INTERNAL_set_anchorMin",
                                "INTERNAL_get_anchorMax", "INTERNAL_set_anchorMax", "INTERNAL_get_anchoredPosition",
                                "INTERNAL_set_anchoredPosition", "INTERNAL_get_sizeDelta", "INTERNAL_set_sizeDelta",
                                "INTERNAL_get_pivot", "INTERNAL_set_pivot"});
}

TEST_F(CanvasScriptTest, CornersInsetsAndSetterTolerance)
{
    GameObject& go = MakeRect("Rect");
    auto* rect = ScriptOf<VeltoEngine::RectTransform>(go.FindTransform());
    ASSERT_NE(nullptr, rect);
    rect->set_sizeDelta(Vector2(100, 50));
    Ref<System::Array<Vector3>> corners = System::Array<Vector3>::New(4);
    rect->GetLocalCorners(corners);
    // A 100 by 50 rect with its pivot at the centre reaches 50 to each side and 25 up and down.
    // The order matters as much as the values: bottom left, top left, top right, bottom right.
    const Vector3 expected[4] = {Vector3(-50, -25, 0), Vector3(-50, 25, 0), Vector3(50, 25, 0), Vector3(50, -25, 0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(corners->Elements()[i] == expected[i]) << i;
    {
        TestConsoleCapture console;
        // Three elements cannot hold four corners. The call is expected to report this on the
        // console and return, not to raise. The inner block ends the capture before the remaining
        // steps.
        rect->GetLocalCorners(System::Array<Vector3>::New(3));
        EXPECT_TRUE(console.Contains("less than 4 elements"));
    }

    // Both x anchors move to the right edge, at 1. The pivot then lies left of that edge by the
    // inset plus the part of the width to its right: 10 + 100 * (1 - 0.5) = 60, hence an anchored
    // x of -60.
    rect->SetInsetAndSizeFromParentEdge(VeltoEngine::RectTransform::Right, 10, 100);
    EXPECT_EQ(1.0f, rect->get_anchorMin().x);
    EXPECT_EQ(1.0f, rect->get_anchorMax().x);
    EXPECT_EQ(100.0f, rect->get_sizeDelta().x);
    EXPECT_EQ(-60.0f, rect->get_anchoredPosition().x);

    rect->set_anchorMin(Vector2(0.5f, 0.5f));
    // The second value differs from the stored one by 1e-5, which is under the tolerance, so the
    // setter should leave 0.5 in place. The native transform is read to see what was really
    // stored.
    rect->set_anchorMin(Vector2(0.5f + 1e-5f, 0.5f));
    EXPECT_EQ(0.5f, NativeRect(go).GetAnchorMin().x) << "within 8e-5 nothing is stored";
}

TEST_F(CanvasScriptTest, FlippingTwiceRestoresTheLayout)
{
    GameObject& go = MakeRect("Rect");
    auto* rect = ScriptOf<VeltoEngine::RectTransform>(go.FindTransform());
    rect->set_pivot(Vector2(0.25f, 0.5f));
    rect->set_anchorMin(Vector2(0.1f, 0.2f));
    rect->set_anchorMax(Vector2(0.3f, 0.4f));
    rect->set_anchoredPosition(Vector2(7, 9));
    // Flipping x mirrors each value: the pivot goes from 0.25 to 1 - 0.25 = 0.75, the lower anchor
    // becomes 1 minus the old upper one, 1 - 0.3 = 0.7, and the position changes sign. The second
    // flip mirrors them back. The anchors are compared with EXPECT_FLOAT_EQ because 0.1 and 0.3
    // have no exact binary form, while 0.25 and 7 do.
    VeltoEngine::RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, true);
    EXPECT_EQ(0.75f, rect->get_pivot().x);
    EXPECT_FLOAT_EQ(0.7f, rect->get_anchorMin().x);
    EXPECT_EQ(-7.0f, rect->get_anchoredPosition().x);
    VeltoEngine::RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, true);
    EXPECT_EQ(0.25f, rect->get_pivot().x);
    EXPECT_FLOAT_EQ(0.1f, rect->get_anchorMin().x);
    EXPECT_FLOAT_EQ(0.3f, rect->get_anchorMax().x);
    EXPECT_EQ(7.0f, rect->get_anchoredPosition().x);
}

TEST_F(CanvasScriptTest, PointTestsWithoutCamera)
{
    // With neither a rect nor a camera the point is expected to count as inside, and the null
    // references must not raise.
    EXPECT_TRUE(VeltoEngine::RectTransformUtility::RectangleContainsScreenPoint(Ref<VeltoEngine::RectTransform>(),
                                                                                Vector2(5, 5), Ref<VeltoEngine::Object>()));
    GameObject& go = MakeRect("Rect");
    auto* rect = ScriptOf<VeltoEngine::RectTransform>(go.FindTransform());
    rect->set_sizeDelta(Vector2(100, 50));
    // Without a camera the screen point is used as it stands. The rect covers -50 to 50 in x and
    // -25 to 25 in y, so (10, 10) is inside and (60, 10) is outside by its x alone.
    EXPECT_TRUE(VeltoEngine::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2(10, 10), Ref<VeltoEngine::Object>()));
    EXPECT_FALSE(VeltoEngine::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2(60, 10), Ref<VeltoEngine::Object>()));
    Vector2 local;
    // The conversion does not ask whether the point is inside: y = 34 lies beyond the half height
    // of 25 and still succeeds. The values come back unchanged because the rect's pivot sits at
    // the origin.
    ASSERT_TRUE(VeltoEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2(12, 34),
                                                                                      Ref<VeltoEngine::Object>(), local));
    EXPECT_FLOAT_EQ(12.0f, local.x);
    EXPECT_FLOAT_EQ(34.0f, local.y);
}

TEST_F(CanvasScriptTest, CanvasAndGroupFromScript)
{
    GameObject& go = MakeRect("Canvas");
    auto* canvas = static_cast<UI::Canvas*>(GameObject::AddComponentByClassID(go, UI::Canvas::kClassID, nullptr));
    canvas->SetRenderMode(UI::kRenderModeCamera);
    auto* scriptCanvas = ScriptOf<VeltoEngine::Canvas>(canvas);
    EXPECT_EQ(0, scriptCanvas->get_renderMode()) << "a camera canvas without camera";
    EXPECT_TRUE(scriptCanvas->get_isRootCanvas());
    // A zero scale is raised to the smallest accepted value, 0.0001, instead of being stored.
    scriptCanvas->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, scriptCanvas->get_scaleFactor());

    auto* group = static_cast<UI::CanvasGroup*>(GameObject::AddComponentByClassID(go, UI::CanvasGroup::kClassID, nullptr));
    auto* scriptGroup = ScriptOf<VeltoEngine::CanvasGroup>(group);
    // Alpha is clamped to 1 at the top, so 1.5 reaches the native group as exactly 1.
    scriptGroup->set_alpha(1.5f);
    EXPECT_EQ(1.0f, group->GetAlpha());
    // The flag is changed on the native group and seen through the script wrapper, which shows
    // that the raycast filter reads the native state.
    group->SetBlocksRaycasts(false);
    EXPECT_FALSE(scriptGroup->IsRaycastLocationValid(Vector2(0, 0), Ref<VeltoEngine::Object>()));

    Ref<Handlers> handlers = ManagedNew<Handlers>();
    g_Order.clear();
    // Second is subscribed before First, the reverse of their declaration, so the expected {2, 1}
    // can only come from the order of subscription.
    for (const char* name : {"Second", "First"})
        VeltoEngine::Canvas::add_willRenderCanvases(CastObject<VeltoEngine::Canvas::WillRenderCanvases>(
            Ref<ManagedObject>(ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Canvas::WillRenderCanvases>(),
                                                     handlers.Get(), ManagedClassFindMethod(handlers->m_Class, name, 0)))));
    VeltoEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ((std::vector<int>{2, 1}), g_Order);
    // The event is static and would keep these handlers into later tests, so the test empties it.
    VeltoEngine::Canvas::s_WillRenderCanvases = Ref<VeltoEngine::Canvas::WillRenderCanvases>();
}

TEST_F(CanvasScriptTest, VertexLimitsAndRefusedSizes)
{
    GameObject& go = MakeRect("Image");
    auto* renderer =
        static_cast<UI::CanvasRenderer*>(GameObject::AddComponentByClassID(go, UI::CanvasRenderer::kClassID, nullptr));
    auto* script = ScriptOf<VeltoEngine::CanvasRenderer>(renderer);
    Ref<System::Array<VeltoEngine::UIVertex>> four = System::Array<VeltoEngine::UIVertex>::New(4);
    // Asking for 8 vertices from an array of 4 must set 4. The later call with -1 must leave those
    // 4 as they are, which is why the count is checked again.
    script->SetVertices(four, 8);
    EXPECT_EQ(4, renderer->GetVertexCount()) << "the array's length bounds the size";
    script->SetVertices(four, -1);
    EXPECT_EQ(4, renderer->GetVertexCount()) << "a negative size sets nothing";

    Ref<List<VeltoEngine::UIVertex>> list = ManagedNew<List<VeltoEngine::UIVertex>>();
    // One vertex more than the limit of 65535. The call is expected to log the limit, empty the
    // list and also drop the four vertices set above, so both counts end at 0.
    list->Reserve(65536);
    for (int i = 0; i < 65536; ++i)
        list->Add(VeltoEngine::UIVertex{});
    TestConsoleCapture console;
    script->SetVertices(list);
    EXPECT_TRUE(console.Contains("65535"));
    EXPECT_EQ(0, list->get_Count());
    EXPECT_EQ(0, renderer->GetVertexCount());
    // The type name is 29 characters long, so the comparison leaves out whatever message follows
    // it.
    EXPECT_EQ("System.NullReferenceException",
              ScriptExceptionOf([&] { script->SetVertices(Ref<List<VeltoEngine::UIVertex>>()); }).substr(0, 29));
}
} // namespace

// The canvas update: layout elements rebuilt outer first in each layout stage before any graphic
// stage, elements queued during a pass, refused queuing inside the graphic pass, destroyed and
// failing elements, and the graphic registry's sets. Graphics: dirty marking, the base quad,
// cross-fades, canvas registration and the raycast walk through canvas groups and masks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/Masking.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Canvas;
using VeltoEngine::GameObject;
using VeltoEngine::Object;
using VeltoEngine::Transform;

// One "id:stage" entry for each Rebuild call, in call order, so a whole pass can be compared with
// a list. "2:1" is element 2 in the Layout stage.
std::vector<std::string> g_Log;
// Runs inside Rebuild, which lets a test register, unregister or throw while a pass is going on.
// The tests' lambdas capture locals by reference, so it must not outlive the test that set it.
std::function<void(struct TestElement*, CanvasUpdate)> g_OnRebuild;

// A bare canvas element that is neither an engine object nor a UIBehaviour. The registry therefore
// judges it valid by a null test and asks IsDestroyed through the virtual call, not the shortcut.
struct TestElement : ManagedObject
{
    // Gives the element its depth in the layout sort; several elements may share one transform.
    Ref<Transform> m_Transform;
    int32_t m_Id = 0;
    bool m_Destroyed = false;

    void Rebuild(CanvasUpdate stage)
    {
        // Logged before the hook runs, so a call in which the hook throws still leaves its entry.
        g_Log.push_back(std::to_string(m_Id) + ":" + std::to_string(int(stage)));
        if (g_OnRebuild)
            g_OnRebuild(this, stage);
    }
    Ref<Transform> get_transform() { return m_Transform; }
    bool IsDestroyed() { return m_Destroyed; }
};
// The method names have to match the slots of ICanvasElement, since the registry's calls find them
// through the managed class.
ManagedClassRegistration<TestElement> s_TestElement("Assembly-CSharp.dll", "UITests", "TestElement",
                                                    [](ManagedClassBuilder<TestElement>& c) {
                                                        c.Method("Rebuild", &TestElement::Rebuild)
                                                            .Method("get_transform", &TestElement::get_transform)
                                                            .Method("IsDestroyed", &TestElement::IsDestroyed)
                                                            .Implements<ICanvasElement>();
                                                    });

// Adds nothing to Graphic, so the tests see the behaviour of the base class itself.
struct TestGraphic : Graphic {};
ManagedClassRegistration<TestGraphic, Graphic> s_TestGraphic("Assembly-CSharp.dll", "UITests", "TestGraphic", nullptr);

// Fixture that starts each test with an empty log, no hook and a registry already listening for
// the render event.
struct CanvasUpdateTest : UITesting::UITest
{
    void SetUp() override
    {
        UITest::SetUp();
        g_Log.clear();
        g_OnRebuild = nullptr;
        CanvasUpdateRegistry::get_instance();
    }
    void TearDown() override
    {
        // The hook goes first because it may refer to locals of the finished test. The update
        // after it then empties both queues, so no element is carried into the next test.
        g_OnRebuild = nullptr;
        Canvas::SendWillRenderCanvases();
        UITest::TearDown();
    }
    Ref<TestElement> Element(int32_t id, Ref<Transform> transform)
    {
        Ref<TestElement> element = ManagedNew<TestElement>();
        element->m_Id = id;
        element->m_Transform = transform;
        return element;
    }
    // A chain of rect transforms, root first.
    std::vector<Ref<Transform>> Chain(int depth)
    {
        std::vector<Ref<Transform>> chain;
        // The bound is inclusive: Chain(3) makes four transforms, and chain[i] has exactly i
        // ancestors.
        for (int i = 0; i <= depth; ++i)
        {
            Ref<Transform> t = MakeUIObject(("Level" + std::to_string(i)).c_str())->get_transform();
            if (!chain.empty())
                t->SetParent(chain.back(), false);
            chain.push_back(t);
        }
        return chain;
    }
    Ref<TestGraphic> MakeGraphic(const char* name, Ref<Transform> parent)
    {
        // Parented before the component is added, so the graphic already has its canvas above it
        // when it comes to life.
        Ref<GameObject> go = MakeUIObject(name, "CanvasRenderer");
        if (parent)
            go->get_transform()->SetParent(parent, false);
        return AddUIComponent<TestGraphic>(go);
    }
    static CanvasUpdateRegistry& Registry() { return *CanvasUpdateRegistry::get_instance().Get(); }
};

TEST_F(CanvasUpdateTest, LayoutStagesRunOuterFirstBeforeAnyGraphicStage)
{
    std::vector<Ref<Transform>> chain = Chain(3);
    EXPECT_EQ(0, CanvasUpdateRegistry::ParentCount(chain[0]));
    EXPECT_EQ(2, CanvasUpdateRegistry::ParentCount(chain[2]));
    EXPECT_EQ(0, CanvasUpdateRegistry::ParentCount(Ref<Transform>()));

    // Registered before the layout elements and yet expected last, which shows that the pass
    // counts and not the order of registration.
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Element(9, chain[0]));
    // Queued as 3, 1, 2 so that the sort has work to do; the id equals the depth, which makes the
    // expected order easy to read.
    for (int depth : {3, 1, 2})
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(depth, chain[depth]));
    Canvas::SendWillRenderCanvases();
    // Stages 0 to 2 are layout and 3 to 4 graphic. All three elements finish one stage before any
    // starts the next, and each stage runs from depth 1 to depth 3.
    const std::vector<std::string> expected = {"1:0", "2:0", "3:0", "1:1", "2:1", "3:1", "1:2", "2:2", "3:2", "9:3", "9:4"};
    EXPECT_EQ(expected, g_Log);

    g_Log.clear();
    Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(g_Log.empty()) << "queues are emptied by the update";
}

TEST_F(CanvasUpdateTest, ElementsQueuedDuringThePassGetTheRemainingStages)
{
    std::vector<Ref<Transform>> chain = Chain(1);
    Ref<TestElement> early = Element(5, chain[1]);
    Ref<TestElement> late = Element(6, chain[1]);
    // Element 1 queues one element in the first layout stage and another in the last. Both arrive
    // while the queue is being walked.
    g_OnRebuild = [&](TestElement* element, CanvasUpdate stage) {
        if (element->m_Id == 1 && stage == CanvasUpdate::Prelayout)
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(early);
        if (element->m_Id == 1 && stage == CanvasUpdate::PostLayout)
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(late);
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(1, chain[0]));
    Canvas::SendWillRenderCanvases();
    // Element 5 comes in time for all three stages and element 6 just for stage 2. With a count
    // taken before each walk, "5:0" and "6:2" would be missing.
    const std::vector<std::string> expected = {"1:0", "5:0", "1:1", "5:1", "1:2", "5:2", "6:2"};
    EXPECT_EQ(expected, g_Log);
}

// Each id has one role: 1 queues during the graphic pass, 4 throws, 5 tries to leave during the
// layout pass, 3 is destroyed from the start, and 2 is the element whose registration is refused.
TEST_F(CanvasUpdateTest, RefusalsFailuresAndDestroyedElements)
{
    std::vector<Ref<Transform>> chain = Chain(0);
    Ref<TestElement> other = Element(2, chain[0]);
    Ref<TestElement> gone = Element(3, chain[0]);
    gone->m_Destroyed = true;
    g_OnRebuild = [&](TestElement* element, CanvasUpdate stage) {
        if (element->m_Id == 1 && stage == CanvasUpdate::PreRender)
            CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(other);
        // Throws in the first graphic stage alone, so "4:4" in the expected list shows that a
        // failure doesn't cost the element its next stage.
        if (element->m_Id == 4 && stage == CanvasUpdate::PreRender)
            ManagedRaiseFormat("System", "InvalidOperationException", "rebuild failed");
        // This one call asks for both removals. The layout one is refused, so "5:2" still follows;
        // the graphic one works, so there is no "5:3".
        if (element->m_Id == 5 && stage == CanvasUpdate::Layout)
            CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(element);
    };
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Element(1, chain[0]));
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Element(4, chain[0]));
    Ref<TestElement> leaving = Element(5, chain[0]);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(leaving);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(leaving);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(gone);
    // Created before the update so that it catches the messages logged during the passes.
    TestConsoleCapture console;
    Canvas::SendWillRenderCanvases();
    // The refused graphic registration and the refused layout unregistration each log once; the
    // leaving element still left the graphic queue.
    EXPECT_EQ(1, console.CountContaining("for graphic rebuild while we are already inside a graphic rebuild loop"));
    EXPECT_EQ(1, console.CountContaining("from rebuild list while we are already inside a rebuild loop"));
    EXPECT_EQ(1, console.CountContaining("rebuild failed")) << "a failing element is logged and the pass goes on";
    // Nothing for 3, which was filtered out before the stages, and nothing for 2, which never got
    // into the queue.
    const std::vector<std::string> expected = {"5:0", "5:1", "5:2", "1:3", "4:3", "1:4", "4:4"};
    EXPECT_EQ(expected, g_Log);
    // The refused element isn't kept for the next update either.
    EXPECT_FALSE(Registry().m_GraphicRebuildQueue.Contains(other));
}

TEST_F(CanvasUpdateTest, GraphicsQueueOnlyRealChangesAndDrawTheirRect)
{
    Ref<GameObject> canvasObject = MakeUIObject("Canvas", "Canvas");
    Ref<TestGraphic> graphic = MakeGraphic("Graphic", canvasObject->get_transform());
    EXPECT_EQ(canvasObject->GetComponent<Canvas>().Get(), graphic->get_canvas().Get());
    EXPECT_EQ(1, GraphicRegistry::GetGraphicsForCanvas(graphic->get_canvas()).Count());
    // Clears the dirty marks left from creation, so that the checks below see the effect of the
    // colour changes alone.
    Canvas::SendWillRenderCanvases();
    EXPECT_FALSE(graphic->m_VertsDirty);

    // The graphic is white already, so setting white again must not cost a rebuild.
    graphic->set_color(Color(1, 1, 1, 1));
    EXPECT_FALSE(Registry().m_GraphicRebuildQueue.Contains(graphic));
    // The colour is stored in the vertices, so a real change marks these and leaves the material
    // as it was.
    graphic->set_color(Color(1, 0, 0, 1));
    EXPECT_TRUE(Registry().m_GraphicRebuildQueue.Contains(graphic));
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    Canvas::SendWillRenderCanvases();
    EXPECT_FALSE(graphic->m_VertsDirty);

    graphic->get_rectTransform()->set_sizeDelta(Vector2(100, 50));
    Ref<VertexList> vbo = ManagedNew<VertexList>();
    // Called directly, without a render pass, to look at the vertices themselves.
    graphic->OnFillVBO(vbo);
    ASSERT_EQ(4, vbo->get_Count());
    // Columns are x, y, u and v. The 100 x 50 rectangle is centred on its pivot, so its corners
    // lie at x -50 and 50 and y -25 and 25. The order is bottom left, top left, top right, bottom
    // right.
    const float expected[4][4] = {{-50, -25, 0, 0}, {-50, 25, 0, 1}, {50, 25, 1, 1}, {50, -25, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        const UIVertex& v = (*vbo)[i];
        EXPECT_TRUE(v.position.x == expected[i][0] && v.position.y == expected[i][1] && v.uv0.x == expected[i][2] &&
                    v.uv0.y == expected[i][3])
            << i;
        // Vertex colours are bytes: the red channel's 1 becomes 255 and green stays 0.
        EXPECT_EQ(255, v.color.r);
        EXPECT_EQ(0, v.color.g);
    }

    // Disabled, it leaves the canvas's set; a canvas that never had one gives the shared empty set.
    graphic->set_enabled(false);
    EXPECT_EQ(0, GraphicRegistry::GetGraphicsForCanvas(graphic->get_canvas()).Count());
    // A real change of colour, so the inactive state is the one reason left for not queuing.
    graphic->set_color(Color(0, 0, 1, 1));
    EXPECT_FALSE(Registry().m_GraphicRebuildQueue.Contains(graphic)) << "inactive graphics mark nothing";
    Ref<Canvas> lonely = MakeUIObject("Lonely", "Canvas")->GetComponent<Canvas>();
    // Compares addresses, not contents: an empty set belonging to the canvas would fail here.
    EXPECT_EQ(&GraphicRegistry::s_EmptyList, &GraphicRegistry::GetGraphicsForCanvas(lonely));
}

TEST_F(CanvasUpdateTest, CrossFadeAlphaTweensTheRendererAlphaOnly)
{
    Ref<TestGraphic> graphic = MakeGraphic("Fading", MakeUIObject("Canvas", "Canvas")->get_transform());
    graphic->get_canvasRenderer()->SetColor(Color(1, 1, 1, 1));
    // This fade aims at the colour the renderer already has, and the next one has its last two
    // flags off. Neither may darken the renderer, which the colour checks at the end would show.
    graphic->CrossFadeColor(Color(1, 1, 1, 1), 0.1f, true, true);
    graphic->CrossFadeColor(Color(0, 0, 0, 0), 0.1f, true, false, false);
    SetUnscaledDeltaTime(0.05f);
    graphic->CrossFadeAlpha(0.5f, 0.1f, true);
    // Two frames of 0.05 cover the fade of 0.1. The other two show that the alpha stays at its
    // target afterwards.
    for (int i = 0; i < 4; ++i)
        Frame();
    const Color color = graphic->get_canvasRenderer()->GetColor();
    EXPECT_TRUE(color.r == 1 && color.g == 1 && color.b == 1) << color.r;
    EXPECT_NEAR(0.5f, color.a, 1e-5f);
    EXPECT_TRUE(graphic->get_color().a == 1.0f) << "the graphic's own colour is not touched";
}

TEST_F(CanvasUpdateTest, MovingUnderAnotherCanvasRegistersThere)
{
    Ref<GameObject> first = MakeUIObject("First", "Canvas");
    Ref<GameObject> second = MakeUIObject("Second", "Canvas");
    Ref<TestGraphic> graphic = MakeGraphic("Moving", first->get_transform());
    // The test makes no registry call of its own, so the graphic has to notice the new parent,
    // leave the first canvas's set and join the second's.
    graphic->get_transform()->SetParent(second->get_transform(), false);
    EXPECT_EQ(0, GraphicRegistry::GetGraphicsForCanvas(first->GetComponent<Canvas>()).Count());
    EXPECT_EQ(1, GraphicRegistry::GetGraphicsForCanvas(second->GetComponent<Canvas>()).Count());
}
TEST_F(CanvasUpdateTest, RaycastWalksGroupsAndFiltersUpTheHierarchy)
{
    // Root (group) > Middle (group) > Own (group) > the graphic, each at the world origin.
    std::vector<Ref<Transform>> chain = Chain(2);
    // Returns the native group behind the component, because the cases below set their flags on
    // that object directly.
    auto GroupOn = [&](Ref<Transform> t) {
        Ref<CanvasGroup> group = t->get_gameObject()->AddComponent<CanvasGroup>();
        return static_cast<::UI::CanvasGroup*>(group->m_CachedPtr);
    };
    ::UI::CanvasGroup* root = GroupOn(chain[0]);
    ::UI::CanvasGroup* middle = GroupOn(chain[1]);
    ::UI::CanvasGroup* own = GroupOn(chain[2]);
    Ref<TestGraphic> graphic = MakeGraphic("Graphic", chain[2]);
    // The second point matters for the mask at the end: it lies outside a 10 x 10 rectangle around
    // the origin, which reaches from -5 to 5.
    const Vector2 inside(0, 0), outsideMask(20, 20);

    // The expected results follow one rule: groups are asked from the graphic upwards, one that
    // doesn't block raycasts refuses the hit, and one that ignores its parents is still asked
    // itself but is the last group to count.
    const struct { bool rootBlocks, middleBlocks, middleIgnores, ownBlocks, ownIgnores, hit; } cases[] = {
        {true, true, false, true, false, true},
        {false, true, false, true, false, false},  // a blocking-off group above hides its children
        {false, true, true, true, false, true},    // the middle group ignores the groups above it
        {false, true, false, true, true, true},    // so does the nearest group
        {true, false, false, true, true, true},    // ... and every group above it is skipped
        {true, true, true, false, false, false},   // the own group is still asked
    };
    for (const auto& c : cases)
    {
        // All five flags are set for each case, since the groups are shared and would otherwise
        // keep values from the row before.
        root->SetBlocksRaycasts(c.rootBlocks);
        middle->SetBlocksRaycasts(c.middleBlocks);
        middle->SetIgnoreParentGroups(c.middleIgnores);
        own->SetBlocksRaycasts(c.ownBlocks);
        own->SetIgnoreParentGroups(c.ownIgnores);
        EXPECT_EQ(c.hit, graphic->Raycast(inside, nullptr))
            << c.rootBlocks << c.middleBlocks << c.middleIgnores << c.ownBlocks << c.ownIgnores;
    }

    // Other filters above a group that ignores its parents are still asked: a 10 x 10 mask on the
    // root refuses points outside its rectangle.
    root->SetBlocksRaycasts(false);
    // With the own group allowing the hit and cutting off the groups above, a refusal below can
    // come from the mask alone.
    own->SetBlocksRaycasts(true);
    own->SetIgnoreParentGroups(true);
    AsRectTransform(chain[0].Get())->set_sizeDelta(Vector2(10, 10));
    // Added after the table has run, so the cases above depend on the groups alone.
    AddUIComponent<Mask>(chain[0]->get_gameObject());
    // The same graphic and flags with two points: (0, 0) lies within the mask and passes, (20, 20)
    // doesn't. Together they show that cutting off parent groups doesn't end the walk for other
    // filters.
    EXPECT_TRUE(graphic->Raycast(inside, nullptr));
    EXPECT_FALSE(graphic->Raycast(outsideMask, nullptr));
}
} // namespace

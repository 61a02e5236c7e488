// Automatic layout through the canvas update: root search, row placement with and without
// force expand, grids, the content size fitter and the aspect ratio fitter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UI/Core/Image.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Canvas;
using VeltoEngine::GameObject;
using VeltoEngine::Object;
using VeltoEngine::Transform;

struct LayoutTest : UITesting::UITest
{
    void TearDown() override
    {
        Canvas::SendWillRenderCanvases();
        UITest::TearDown();
    }
    Ref<GameObject> Child(const char* name, Ref<Transform> parent)
    {
        Ref<GameObject> go = MakeUIObject(name);
        if (parent)
            go->get_transform()->SetParent(parent, false);
        return go;
    }
    static Ref<RectTransform> RectOf(Ref<GameObject> go) { return AsRectTransform(go->get_transform().Get()); }
    static float Left(Ref<GameObject> go)
    {
        Ref<RectTransform> rect = RectOf(go);
        return rect->get_anchoredPosition().x - rect->get_pivot().x * rect->get_rect().get_width();
    }
    static float Width(Ref<GameObject> go) { return RectOf(go)->get_rect().get_width(); }
    Ref<LayoutElement> Prefer(Ref<GameObject> go, float width)
    {
        Ref<LayoutElement> element = AddUIComponent<LayoutElement>(go);
        element->set_preferredWidth(width);
        element->set_preferredHeight(20);
        return element;
    }
    static CanvasUpdateRegistry& Registry() { return *CanvasUpdateRegistry::get_instance().Get(); }
};

TEST_F(LayoutTest, HorizontalGroupPlacesItsChildren)
{
    Ref<GameObject> row = Child("Row", MakeUIObject("Canvas", "Canvas")->get_transform());
    RectOf(row)->set_sizeDelta(Vector2(300, 40));
    Ref<HorizontalLayoutGroup> group = AddUIComponent<HorizontalLayoutGroup>(row);
    group->set_padding(ManagedNew<RectOffset>(10, 10, 0, 0));
    group->set_spacing(5);
    group->set_childForceExpandWidth(false);
    Ref<GameObject> first = Child("First", row->get_transform());
    Ref<GameObject> second = Child("Second", row->get_transform());
    Prefer(first, 100);
    Prefer(second, 50);
    Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(25, group->get_minWidth());
    EXPECT_FLOAT_EQ(175, group->get_preferredWidth());
    EXPECT_FLOAT_EQ(10, Left(first));
    EXPECT_FLOAT_EQ(100, Width(first));
    EXPECT_FLOAT_EQ(115, Left(second));

    group->set_childAlignment(4);
    Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(72.5f, Left(first));

    group->set_childAlignment(0);
    group->set_childForceExpandWidth(true);
    Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(10, Left(first));
    EXPECT_FLOAT_EQ(162.5f, Width(first));
    EXPECT_FLOAT_EQ(177.5f, Left(second));
    EXPECT_FLOAT_EQ(112.5f, Width(second));

    // An ignored child is neither counted nor moved.
    Ref<GameObject> ignored = Child("Ignored", row->get_transform());
    Prefer(ignored, 30)->set_ignoreLayout(true);
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(2, group->get_rectChildren()->get_Count());
}

TEST_F(LayoutTest, GroupsReadTheSizesTheQueriesGive)
{
    // A group asks each child for its three sizes of an axis at once: the answers are those of
    // the separate queries, priorities, ties, negative values and disabled elements included.
    Ref<GameObject> row = Child("Row", MakeUIObject("Canvas", "Canvas")->get_transform());
    Ref<HorizontalLayoutGroup> group = AddUIComponent<HorizontalLayoutGroup>(row);
    group->set_padding(ManagedNew<RectOffset>(7, 5, 3, 1));
    Ref<LayoutElement> a = AddUIComponent<LayoutElement>(row);
    Ref<LayoutElement> b = AddUIComponent<LayoutElement>(row);
    Canvas::SendWillRenderCanvases();
    struct Case
    {
        float aMin, aPreferred, aFlexible, bMin, bPreferred, bFlexible;
        bool bEnabled;
    };
    const Case cases[] = {
        {-1, -1, -1, -1, -1, -1, true},  // the group's own totals (priority 0) answer
        {30, 20, -1, -1, -1, -1, true},  // preferred below min reads as min
        {10, -1, 2, 40, 60, 0.5f, true}, // equal priority: the larger value wins
        {10, -1, 2, 40, 60, 0.5f, false},
        {-1, 5, -1, NAN, -1, 3, true},   // NaN gives no answer
    };
    for (const Case& c : cases)
    {
        a->set_minWidth(c.aMin), a->set_preferredWidth(c.aPreferred), a->set_flexibleWidth(c.aFlexible);
        a->set_minHeight(c.aMin), a->set_preferredHeight(c.aPreferred), a->set_flexibleHeight(c.aFlexible);
        b->set_minWidth(c.bMin), b->set_preferredWidth(c.bPreferred), b->set_flexibleWidth(c.bFlexible);
        b->set_minHeight(c.bMin), b->set_preferredHeight(c.bPreferred), b->set_flexibleHeight(c.bFlexible);
        b->set_enabled(c.bEnabled);
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            const LayoutUtility::Sizes sizes = LayoutUtility::GetSizes(RectOf(row), axis);
            EXPECT_EQ(LayoutUtility::GetMinSize(RectOf(row), axis), sizes.min) << c.aMin << " axis " << axis;
            EXPECT_EQ(LayoutUtility::GetPreferredSize(RectOf(row), axis), sizes.preferred) << c.aMin << " axis " << axis;
            EXPECT_EQ(LayoutUtility::GetFlexibleSize(RectOf(row), axis), sizes.flexible) << c.aMin << " axis " << axis;
        }
    }
    EXPECT_EQ(12.0f, LayoutUtility::GetSizes(RectOf(row), 0).min);
    const LayoutUtility::Sizes none = LayoutUtility::GetSizes(Ref<RectTransform>(), 1);
    EXPECT_EQ(0.0f, none.min + none.preferred + none.flexible);
}

TEST_F(LayoutTest, MarkingFindsTheOutermostGroup)
{
    Ref<GameObject> outer = Child("Outer", MakeUIObject("Canvas", "Canvas")->get_transform());
    Ref<HorizontalLayoutGroup> outerGroup = AddUIComponent<HorizontalLayoutGroup>(outer);
    Ref<GameObject> inner = Child("Inner", outer->get_transform());
    AddUIComponent<VerticalLayoutGroup>(inner);
    Ref<GameObject> leaf = Child("Leaf", inner->get_transform());
    Canvas::SendWillRenderCanvases();

    LayoutRebuilder::MarkLayoutForRebuild(RectOf(leaf));
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(leaf));
    ASSERT_EQ(1, Registry().m_LayoutRebuildQueue.Count());
    EXPECT_EQ(RectOf(outer).Get(), CanvasElementTransform(Registry().m_LayoutRebuildQueue[0].Get()).Get());
    Canvas::SendWillRenderCanvases();

    // A disabled group is no group: the marking stops below it.
    outerGroup->set_enabled(false);
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(leaf));
    ASSERT_EQ(1, Registry().m_LayoutRebuildQueue.Count());
    EXPECT_EQ(RectOf(inner).Get(), CanvasElementTransform(Registry().m_LayoutRebuildQueue[0].Get()).Get());
    Canvas::SendWillRenderCanvases();

    // Without a group above or a controller on it, nothing is queued.
    Ref<GameObject> lonely = Child("Lonely", MakeUIObject("Canvas2", "Canvas")->get_transform());
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(lonely));
    EXPECT_EQ(0, Registry().m_LayoutRebuildQueue.Count());
}

TEST_F(LayoutTest, GridAndContentSizeFitter)
{
    Ref<GameObject> grid = Child("Grid", MakeUIObject("Canvas", "Canvas")->get_transform());
    RectOf(grid)->set_sizeDelta(Vector2(350, 100));
    Ref<GridLayoutGroup> group = AddUIComponent<GridLayoutGroup>(grid);
    std::vector<Ref<GameObject>> cells;
    for (int i = 0; i < 10; ++i)
        cells.push_back(Child("Cell", grid->get_transform()));
    Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(100, group->get_minWidth());
    EXPECT_FLOAT_EQ(400, group->get_preferredWidth());
    EXPECT_FLOAT_EQ(400, group->get_preferredHeight());
    EXPECT_FLOAT_EQ(100, Left(cells[4]));
    group->set_constraintCount(-3);
    EXPECT_EQ(1, group->get_constraintCount());

    // A fitter on a vertical group takes the group's preferred size.
    Ref<GameObject> column = Child("Column", MakeUIObject("Canvas2", "Canvas")->get_transform());
    Ref<VerticalLayoutGroup> vertical = AddUIComponent<VerticalLayoutGroup>(column);
    vertical->set_spacing(4);
    Prefer(Child("A", column->get_transform()), 80);
    Prefer(Child("B", column->get_transform()), 60);
    Ref<ContentSizeFitter> fitter = AddUIComponent<ContentSizeFitter>(column);
    fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(80, Width(column));
    EXPECT_FLOAT_EQ(44, RectOf(column)->get_rect().get_height());
}

TEST_F(LayoutTest, AspectRatioFitter)
{
    Ref<GameObject> parent = Child("Parent", MakeUIObject("Canvas", "Canvas")->get_transform());
    RectOf(parent)->set_sizeDelta(Vector2(400, 200));
    Ref<GameObject> fitted = Child("Fitted", parent->get_transform());
    Ref<AspectRatioFitter> fitter = AddUIComponent<AspectRatioFitter>(fitted);
    fitter->set_aspectMode(AspectRatioFitter::AspectMode::FitInParent);
    EXPECT_FLOAT_EQ(-200, RectOf(fitted)->get_sizeDelta().x);
    EXPECT_FLOAT_EQ(0, RectOf(fitted)->get_sizeDelta().y);
    fitter->set_aspectMode(AspectRatioFitter::AspectMode::EnvelopeParent);
    EXPECT_FLOAT_EQ(200, RectOf(fitted)->get_sizeDelta().y);

    // A ratio of 0 leaves the rect as it was instead of dividing by zero.
    fitter->set_aspectRatio(0);
    fitter->set_aspectMode(AspectRatioFitter::AspectMode::WidthControlsHeight);
    const Vector2 size = RectOf(fitted)->get_sizeDelta();
    EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
    EXPECT_FLOAT_EQ(200, size.y);

    fitter->set_aspectRatio(2);
    RectOf(fitted)->set_anchorMax(RectOf(fitted)->get_anchorMin());
    RectOf(fitted)->set_sizeDelta(Vector2(300, 10));
    fitter->UpdateRect();
    EXPECT_FLOAT_EQ(150, RectOf(fitted)->get_rect().get_height());
}
} // namespace

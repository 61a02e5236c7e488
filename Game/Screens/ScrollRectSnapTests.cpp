// Page snapping over a live scroll view: the page positions, the nearest page, the jumps and
// glides, the recount when a page goes, and the resting watcher's threshold.
#include "Game/GameTestSupport.h"
#include "Game/Screens/PlayCanvasTestSupport.h"
#include "Game/Screens/ScrollRectSnap.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/EventSystem/ExecuteEvents.h"

using namespace GameTesting;
using namespace Golf;

namespace
{
// Fixture with five active pages in a 500-wide content under a 100-wide view. The snapper is made
// apart from the view, so tests call its drag methods directly.
class SnapTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        TestCanvasMaker maker(m_Objects);
        TestCanvasMaker::GO canvas = maker.Root();
        TestCanvasMaker::GO view = maker.Node("View", canvas, 0, 0, 100, 100);
        scroll = view->AddComponent<VeltoEngine::UI::ScrollRect>();
        content = maker.Node("Content", view, 0, 0, 500, 100);
        scroll->set_content(VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(content->get_transform().Get())));
        // Horizontal scrolling alone is left on, so OnDragEnded skips its vertical branch.
        scroll->set_vertical(false);
        // The pages may all lie at the same spot, since the snapper counts active children and
        // does not read their rectangles.
        for (int i = 0; i < 5; ++i)
            maker.Node("Page", content, 0, 0, 100, 100);
        snap = Make<ScrollRectSnap>("Snap");
        snap->scrollRect = scroll;
        snap->pageContainer = Ref<VeltoEngine::Component>(content->get_transform().Get());
    }
    Ref<VeltoEngine::UI::ScrollRect> scroll;
    TestCanvasMaker::GO content;
    Ref<ScrollRectSnap> snap;
};
} // namespace

TEST_F(SnapTest, FivePagesSpreadOverTheRangeAndTheNearestLowerPageWinsATie)
{
    snap->StartSnap();
    ASSERT_EQ(snap->pageCount, 5);
    const float expected[] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ((*snap->pagePositions)[i], expected[i]);
    struct Case
    {
        float value;
        int page;
    };
    // 0.125 is an exact tie and stays on page 0; 0.13 is 0.12 from page 1 but 0.13 from page 0.
    // Values outside the range, -3 and 2, fall to the end pages.
    for (const Case& c : {Case{0.125f, 0}, Case{0.13f, 1}, Case{-3, 0}, Case{0.9f, 4}, Case{2, 4}})
        EXPECT_EQ(ScrollRectSnap::NearestPage(snap->pagePositions, c.value), c.page) << c.value;

    // Index 10 is clamped to page 4, the right end of the range.
    snap->SnapToPage(10);
    EXPECT_NEAR(scroll->get_horizontalNormalizedPosition(), 1.0f, 1e-4);
    snap->GoToPage(-2);
    EXPECT_FLOAT_EQ(snap->horizontalTarget, 0.0f);
    EXPECT_TRUE(snap->lerpHorizontal);
    // A page that goes is counted on the next frame.
    content->get_transform()->GetChild(4)->get_gameObject()->SetActive(false);
    // Update sees four active children against a pageCount of 5 and rebuilds the table, so the
    // step becomes one third.
    snap->Update();
    EXPECT_EQ(snap->pageCount, 4);
    EXPECT_NEAR((*snap->pagePositions)[1], 1.0f / 3.0f, 1e-6);
    // A single page sits at 0 for any index.
    for (int i = 1; i < 4; ++i)
        content->get_transform()->GetChild(i)->get_gameObject()->SetActive(false);
    // Only the first child is still active, so PagePosition returns 0 before it looks at the
    // index.
    snap->StartSnap();
    snap->GoToPage(3);
    EXPECT_FLOAT_EQ(snap->horizontalTarget, 0.0f);
}

TEST_F(SnapTest, ADragEndGlidesToTheNearestPageAndAZeroThresholdNeverSnaps)
{
    snap->velocityThreshold = 0.0f;
    Frame(); // the snapper's start: a glide toward the first target begins at once
    EXPECT_TRUE(snap->lerpHorizontal);
    // A null event is fine here because OnDragStarted ignores its argument.
    snap->OnDragStarted(nullptr);
    EXPECT_FALSE(snap->lerpHorizontal);
    scroll->set_horizontalNormalizedPosition(0.6f);
    // Two seconds span several of the watcher's half-second waits, so a snap would have had time
    // to show.
    Seconds(2.0f);
    EXPECT_FALSE(snap->lerpHorizontal) << "the watcher never snaps below a zero threshold";
    // 0.6 is 0.1 from page 2 at 0.5 and 0.15 from page 3 at 0.75.
    snap->OnDragEnded();
    EXPECT_FLOAT_EQ(snap->horizontalTarget, 0.5f);
    EXPECT_TRUE(snap->lerpHorizontal);
    // The resting watcher snaps once the view is slower than the threshold.
    snap->lerpHorizontal = false;
    snap->velocityThreshold = 1.0f;
    // Restarting replaces the watcher, so its half-second wait begins afresh. It also raises
    // lerpHorizontal, which is why the flag is cleared again before the wait.
    snap->StartSnap();
    snap->lerpHorizontal = false;
    scroll->set_horizontalNormalizedPosition(0.8f);
    // Just long enough for one check: the view is at rest, its squared speed is under 1, and 0.8
    // is nearest to 0.75.
    Seconds(0.6f);
    EXPECT_TRUE(snap->lerpHorizontal);
    EXPECT_FLOAT_EQ(snap->horizontalTarget, 0.75f);
}

TEST_F(SnapTest, TheViewsOwnDragStartAndEndReachASnapperOnItsObject)
{
    Ref<VeltoEngine::GameObject> view = scroll->get_gameObject();
    // This second snapper sits on the view's own object, where the view's drag events can reach
    // it.
    Ref<ScrollRectSnap> onView = view->AddComponent<ScrollRectSnap>();
    onView->scrollRect = scroll;
    onView->pageContainer = Ref<VeltoEngine::Component>(content->get_transform().Get());
    // The frame lets Start run, which fills the table that the drag end will index and raises the
    // flag that the drag start must clear.
    Frame();
    ASSERT_TRUE(onView->lerpHorizontal);
    using VeltoEngine::EventSystems::ExecuteEvents;
    Ref<VeltoEngine::EventSystems::PointerEventData> pointer = ManagedNew<VeltoEngine::EventSystems::PointerEventData>();
    // Sent through the event system rather than called directly, so the test also covers the
    // registered handler interfaces.
    ExecuteEvents::Execute(view, Ref<VeltoEngine::EventSystems::BaseEventData>(pointer.Get()), ExecuteEvents::beginDragHandler);
    EXPECT_FALSE(onView->lerpHorizontal);
    scroll->set_horizontalNormalizedPosition(0.3f);
    ExecuteEvents::Execute(view, Ref<VeltoEngine::EventSystems::BaseEventData>(pointer.Get()), ExecuteEvents::endDragHandler);
    EXPECT_TRUE(onView->lerpHorizontal);
    // 0.3 is 0.05 from page 1 at 0.25 and 0.2 from page 2.
    EXPECT_FLOAT_EQ(onView->horizontalTarget, 0.25f);
}

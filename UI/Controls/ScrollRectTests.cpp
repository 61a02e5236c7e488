// Scroll rects: elastic pull and spring-back, inertia, clamped wheel scrolls, the wheel on one
// axis, normalized positions with small and tall content, scrollbars kept in step, and a scroll
// rect without content.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using EventSystems::PointerEventData;
using ScriptGameObject = VeltoEngine::GameObject;
using VeltoEngine::Canvas;
using VeltoEngine::RectTransform;
using VeltoEngine::Transform;

// Calls the scroll rect's handlers directly, so each test controls the pointer, the wheel and the
// frames without input modules. SetUp supplies the canvas and the event system that pointer data
// needs, View builds the rects under test, and Drag plays a whole gesture in handler order. A
// LateUpdate call stands for one frame of the fixed length set in SetUp. TearDown empties static
// state that would otherwise reach the next test.
struct ScrollRectTest : UITesting::UITest
{
    void SetUp() override
    {
        UITest::SetUp();
        m_Canvas = MakeUIObject("Canvas", "Canvas")->get_transform();
        m_System = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
        // With this step 60 LateUpdate calls make one second, which the inertia and spring checks
        // count on.
        SetUnscaledDeltaTime(1.0f / 60);
    }
    void TearDown() override
    {
        // The current event system is static and would still refer to this test's object
        // afterwards.
        EventSystems::EventSystem::s_Current = nullptr;
        UITest::TearDown();
        // The list of selectables is static too, so entries from one test would still be there in
        // the next.
        Selectable::get_allSelectables()->Clear();
    }
    // A 400 x 400 view centred on the canvas origin (screen points are view points) and a content
    // of the size whose pivot and anchors sit at the given point of the view.
    Ref<ScrollRect> View(Vector2 contentSize, Vector2 pivot)
    {
        Ref<ScriptGameObject> view = MakeUIObject("View");
        view->get_transform()->SetParent(m_Canvas, false);
        AsRectTransform(view->get_transform().Get())->set_sizeDelta(Vector2(400, 400));
        Ref<ScrollRect> scroll = view->AddComponent<ScrollRect>();
        Ref<ScriptGameObject> content = MakeUIObject("Content");
        content->get_transform()->SetParent(view->get_transform(), false);
        Ref<RectTransform> rect = AsRectTransform(content->get_transform().Get());
        // With both anchors on one point, sizeDelta is the content's actual size, and an anchored
        // position of zero lays its pivot on the same point of the view. The tests can therefore
        // read the anchored position as the distance scrolled.
        rect->set_anchorMin(pivot);
        rect->set_anchorMax(pivot);
        rect->set_pivot(pivot);
        rect->set_sizeDelta(contentSize);
        scroll->set_content(rect);
        return scroll;
    }
    Ref<PointerEventData> Pointer(Vector2 position)
    {
        Ref<PointerEventData> data = ManagedNew<PointerEventData>(m_System);
        // Press and current position start equal, so the pointer has not travelled yet.
        data->position = data->pressPosition = position;
        return data;
    }
    // One event object serves the whole gesture. The position changes only after OnBeginDrag, so
    // the drag starts at the first point and OnDrag sees the full distance. Without release the
    // content stays held and OnEndDrag is not called.
    void Drag(Ref<ScrollRect> scroll, Vector2 from, Vector2 to, bool release)
    {
        Ref<PointerEventData> data = Pointer(from);
        scroll->OnInitializePotentialDrag(data);
        scroll->OnBeginDrag(data);
        data->position = to;
        scroll->OnDrag(data);
        if (release)
            scroll->OnEndDrag(data);
    }
    Ref<Transform> m_Canvas;
    Ref<EventSystems::EventSystem> m_System;
};

TEST_F(ScrollRectTest, ElasticContentStretchesPastTheEdgeAndSpringsBack)
{
    Ref<ScrollRect> scroll = View(Vector2(800, 400), Vector2(0, 0.5f));
    EXPECT_TRUE(scroll->get_horizontal() && scroll->get_vertical() && scroll->get_inertia());
    EXPECT_EQ(ScrollRect::MovementType::Elastic, scroll->get_movementType());
    EXPECT_FLOAT_EQ(0.1f, scroll->get_elasticity());
    EXPECT_FLOAT_EQ(0.135f, scroll->get_decelerationRate());
    EXPECT_FLOAT_EQ(1.0f, scroll->get_scrollSensitivity());

    // The content's left edge sits on the view's (x -200); pulled 100 to the right it shows
    // RubberDelta(100, 400) past the edge.
    Drag(scroll, Vector2(0, 0), Vector2(100, 0), true);
    const float shown = scroll->get_content()->get_anchoredPosition().x;
    EXPECT_NEAR(48.35f, shown, 0.01f);
    EXPECT_NEAR(48.35f, ScrollRect::RubberDelta(100, 400), 0.01f);
    EXPECT_NEAR(-48.35f, ScrollRect::RubberDelta(-100, 400), 0.01f);

    // One second of frames: the content may only move back towards the edge, with 1e-4 of slack
    // for rounding, and must not cross it by more than 1e-3.
    float previous = shown;
    for (int frame = 0; frame < 60; ++frame)
    {
        scroll->LateUpdate();
        const float x = scroll->get_content()->get_anchoredPosition().x;
        ASSERT_LE(x, previous + 1e-4f) << "frame " << frame;
        ASSERT_GE(x, -1e-3f) << "no overshoot, frame " << frame;
        previous = x;
    }
    EXPECT_NEAR(0.0f, previous, 0.5f);
}

TEST_F(ScrollRectTest, InertiaDecaysByTheRatePerSecondAndStopsBelowOne)
{
    // The content can travel 3600 units. From -1000, a glide that starts at 100 per second and
    // decays at this rate covers about 50 units, so no edge is reached and only the decay shapes
    // the velocity.
    Ref<ScrollRect> scroll = View(Vector2(4000, 400), Vector2(0, 0.5f));
    scroll->get_content()->set_anchoredPosition(Vector2(-1000, 0));
    // Records the hand-set position as the previous state before the glide starts.
    scroll->UpdatePrevData();
    scroll->set_velocity(Vector2(-100, 0));
    for (int frame = 0; frame < 60; ++frame)
        scroll->LateUpdate();
    // After 60 frames of 1/60 second the velocity is -100 * 0.135, which is -13.5.
    EXPECT_NEAR(-13.5f, scroll->get_velocity().x, 0.1f);
    // At this rate the speed drops below 1 after about 2.3 seconds, or some 138 frames, so 180
    // frames in all are enough to reach the stop.
    for (int frame = 0; frame < 120; ++frame)
        scroll->LateUpdate();
    EXPECT_EQ(0.0f, scroll->get_velocity().x) << "below 1 unit per second it stops";
    const float rest = scroll->get_content()->get_anchoredPosition().x;
    scroll->LateUpdate();
    EXPECT_EQ(rest, scroll->get_content()->get_anchoredPosition().x);

    // A potential drag stops a gliding content.
    scroll->set_velocity(Vector2(-100, 0));
    scroll->OnInitializePotentialDrag(Pointer(Vector2(0, 0)));
    EXPECT_EQ(Vector2(0, 0), scroll->get_velocity());
}

TEST_F(ScrollRectTest, WheelScrollsFollowTheEnabledAxisAndClampedStaysInside)
{
    Ref<ScrollRect> scroll = View(Vector2(400, 1000), Vector2(0.5f, 1));
    scroll->set_horizontal(false);
    // With only the vertical axis enabled, the larger wheel component drives it. A vertical wheel
    // value is negated, so 3 gives -3, while a larger horizontal one keeps its sign, so 5 gives 5
    // and -4 gives -4. The moves add up to positions 5, 2 and -2; the last is past the top edge,
    // which the default elastic type allows.
    const struct
    {
        Vector2 wheel;
        float dy;
    } cases[] = {{{5, 1}, 5}, {{1, 3}, -3}, {{-4, 2}, -4}};
    for (const auto& c : cases)
    {
        const Vector2 before = scroll->get_content()->get_anchoredPosition();
        Ref<PointerEventData> data = Pointer(Vector2(0, 0));
        data->scrollDelta = c.wheel;
        scroll->OnScroll(data);
        const Vector2 after = scroll->get_content()->get_anchoredPosition();
        EXPECT_FLOAT_EQ(before.x, after.x);
        EXPECT_FLOAT_EQ(c.dy, after.y - before.y) << c.wheel.x << "," << c.wheel.y;
    }

    // Clamped: a wheel past the top edge is corrected in the same call.
    scroll->set_movementType(ScrollRect::MovementType::Clamped);
    scroll->get_content()->set_anchoredPosition(Vector2(0, 0));
    Ref<PointerEventData> up = Pointer(Vector2(0, 0));
    // Unclamped, this wheel step would put the content at -50, below the view's top edge.
    up->scrollDelta = Vector2(0, 50);
    scroll->OnScroll(up);
    EXPECT_FLOAT_EQ(0.0f, scroll->get_content()->get_anchoredPosition().y);
    Drag(scroll, Vector2(0, 0), Vector2(0, -80), true);
    EXPECT_FLOAT_EQ(0.0f, scroll->get_content()->get_anchoredPosition().y) << "drags are clamped too";
    // Content and view are both 400 wide, so there is no horizontal travel and the pull of 30 is
    // taken back entirely even with the axis enabled.
    scroll->set_horizontal(true);
    Drag(scroll, Vector2(0, 0), Vector2(30, 0), true);
    EXPECT_FLOAT_EQ(0.0f, scroll->get_content()->get_anchoredPosition().x) << "content as wide as the view";
}

TEST_F(ScrollRectTest, NormalizedPositionsAndScrollbarsStayInStep)
{
    // A tall list with its pivot at the top: position 1 shows the top.
    Ref<ScrollRect> scroll = View(Vector2(400, 1000), Vector2(0.5f, 1));
    // Runs the pending canvas updates before the first positions are read.
    Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(1.0f, scroll->get_verticalNormalizedPosition());
    EXPECT_FLOAT_EQ(0.0f, scroll->get_horizontalNormalizedPosition()) << "content no wider than the view";
    scroll->set_verticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(600.0f, scroll->get_content()->get_anchoredPosition().y) << "the bottom shows";
    // The velocity serves as a marker: it survives a set that is too small to move the content and
    // is cleared by one that does.
    scroll->set_velocity(Vector2(0, 7));
    scroll->set_verticalNormalizedPosition(0.00001f); // 0.006 units
    EXPECT_EQ(7.0f, scroll->get_velocity().y) << "within 0.01 of the current position nothing moves";
    scroll->set_verticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(300.0f, scroll->get_content()->get_anchoredPosition().y);
    EXPECT_EQ(0.0f, scroll->get_velocity().y);
    // The flag is off only for this one set; it is turned on again before the scrollbar is
    // attached.
    scroll->set_vertical(false);
    scroll->set_verticalNormalizedPosition(1);
    EXPECT_FLOAT_EQ(0.0f, scroll->get_content()->get_anchoredPosition().y) << "the axis flag does not stop it";
    scroll->set_vertical(true);

    Ref<ScriptGameObject> barObject = MakeUIObject("Scrollbar");
    barObject->get_transform()->SetParent(m_Canvas, false);
    Ref<Scrollbar> bar = barObject->AddComponent<Scrollbar>();
    // The bar's value then grows upwards like the vertical normalized position, with 0 at the
    // bottom and 1 at the top.
    bar->set_direction(Scrollbar::Direction::BottomToTop);
    scroll->set_verticalScrollbar(bar);
    scroll->set_verticalNormalizedPosition(0.25f);
    // The frame update brings the bar into step: its size becomes 400 / 1000 = 0.4 and its value
    // the content's 0.25.
    scroll->LateUpdate();
    EXPECT_FLOAT_EQ(0.4f, bar->get_size()) << "view over content";
    EXPECT_FLOAT_EQ(0.25f, bar->get_value());
    // The other direction needs no frame: setting the bar moves the content at once, to (1 - 0.75)
    // * 600 = 150 units from the top.
    bar->set_value(0.75f);
    EXPECT_FLOAT_EQ(0.75f, scroll->get_verticalNormalizedPosition()) << "the bar moves the content";
    EXPECT_FLOAT_EQ(150.0f, scroll->get_content()->get_anchoredPosition().y);
    // Assigning null must also detach the old bar's listener; otherwise the next value would still
    // scroll the content.
    scroll->set_verticalScrollbar(nullptr);
    bar->set_value(0.1f);
    EXPECT_FLOAT_EQ(0.75f, scroll->get_verticalNormalizedPosition()) << "a removed bar no longer moves it";
}

TEST_F(ScrollRectTest, WithoutContentNormalizedPositionsAreALoggedErrorAndNothingMoves)
{
    Ref<ScrollRect> scroll = View(Vector2(400, 400), Vector2(0.5f, 0.5f));
    scroll->set_content(nullptr);
    // The scroll rect counts as inactive while it has no content, although its object and
    // component were not disabled.
    EXPECT_FALSE(EventSystems::UIBehaviour::IsActiveOf(scroll.Get()));
    // The capture has to exist before the setter runs for its errors to be counted.
    TestConsoleCapture console;
    // The two axes fail separately: the error on x does not keep y from being tried, hence two log
    // entries.
    scroll->set_normalizedPosition(Vector2(0.5f, 0.5f));
    EXPECT_EQ(2, console.CountContaining("NullReferenceException")) << "one logged error per axis";
    EXPECT_FLOAT_EQ(0.0f, scroll->get_horizontalNormalizedPosition());
    // The remaining calls have no expectations of their own; a frame, a full drag and a wheel step
    // just have to return without content.
    scroll->LateUpdate();
    Drag(scroll, Vector2(0, 0), Vector2(50, 50), true);
    Ref<PointerEventData> wheel = Pointer(Vector2(0, 0));
    wheel->scrollDelta = Vector2(0, 3);
    scroll->OnScroll(wheel);
}
} // namespace

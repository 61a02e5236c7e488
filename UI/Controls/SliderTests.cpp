// Sliders and scrollbars: value rules (whole numbers, steps, clamping and callbacks), the anchors
// they drive, keyboard moves along their axis, pointer drags and the scrollbar's paging.
#include <gtest/gtest.h>

#include <vector>

#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Image.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"
#include "UI/UILibrary.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using EventSystems::AxisEventData;
using EventSystems::MoveDirection;
using EventSystems::PointerEventData;
using ScriptGameObject = VeltoEngine::GameObject;
using VeltoEngine::RectTransform;
using VeltoEngine::Transform;

// Receiver for value-changed events. It has to be a managed object because Listen binds Changed by
// its name through the managed runtime.
struct ValueLog : ManagedObject
{
    // Null until Listen assigns a list, and Changed adds to it without a test, so a log made by
    // hand needs its list before the first event.
    Ref<System::Collections::Generic::List<float>> values;
    void Changed(float value) { values->Add(value); }
};
// The string "Changed" is what Listen passes to the callback helper, so the two must stay the
// same.
ManagedClassRegistration<ValueLog> s_ValueLog(kUIImageName, "SliderTests", "ValueLog", [](ManagedClassBuilder<ValueLog>& c) {
    c.Field("values", &ValueLog::values).Method("Changed", &ValueLog::Changed);
});

// Fixture that gives the tests a canvas to hang controls under and an event system to build event
// data from. Its helpers call the controls' handlers with hand-made events, so no real input is
// involved.
struct SliderTest : UITesting::UITest
{
    void SetUp() override
    {
        UITest::SetUp();
        m_Canvas = MakeUIObject("Canvas", "Canvas")->get_transform();
        m_System = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
    }
    void TearDown() override
    {
        // Both statics outlive a test: the current event system is let go before the base
        // teardown, and the list of selectables is emptied after it, so the next test starts with
        // neither.
        EventSystems::EventSystem::s_Current = nullptr;
        UITest::TearDown();
        Selectable::get_allSelectables()->Clear();
    }
    // A rect under the parent, stretched over it unless a size is given.
    Ref<RectTransform> Child(const char* name, Ref<Transform> parent, Vector2 size = Vector2(0, 0))
    {
        Ref<ScriptGameObject> go = MakeUIObject(name, "CanvasRenderer");
        go->get_transform()->SetParent(parent, false);
        Ref<RectTransform> rect = AsRectTransform(go->get_transform().Get());
        // A zero size doubles as the request to stretch: anchors at (0,0) and (1,1) with a zero
        // size delta give the parent's own rectangle. A fixed size of exactly zero can't be asked
        // for.
        if (size == Vector2(0, 0))
        {
            rect->set_anchorMin(Vector2(0, 0));
            rect->set_anchorMax(Vector2(1, 1));
        }
        rect->set_sizeDelta(size);
        return rect;
    }
    // The rect is sized and parented under the canvas before the component is added, so the
    // control starts out with its final geometry.
    template<typename T>
    Ref<T> Control(Vector2 size)
    {
        Ref<RectTransform> rect = Child("Control", m_Canvas, size);
        return rect->get_gameObject()->AddComponent<T>();
    }
    // Subscribes a fresh log to the event. Changes made before this call aren't recorded, so tests
    // set their starting value first and the counts begin at zero.
    template<typename E>
    Ref<ValueLog> Listen(Ref<E> event)
    {
        Ref<ValueLog> log = ManagedNew<ValueLog>();
        log->values = ManagedNew<System::Collections::Generic::List<float>>();
        event->AddListener(UITesting::Callback(log.Get(), "Changed", ManagedClassOf<Events::VeltoAction1>()));
        return log;
    }
    // Fills in just the direction, leaving the rest of the event data at its defaults.
    Ref<AxisEventData> Move(MoveDirection direction)
    {
        Ref<AxisEventData> data = ManagedNew<AxisEventData>(m_System);
        data->m_MoveDir = direction;
        return data;
    }
    // The press and current positions start equal. A test drags by changing position on the
    // returned object afterwards, which leaves pressPosition where the press was.
    Ref<PointerEventData> Pointer(Vector2 position)
    {
        Ref<PointerEventData> data = ManagedNew<PointerEventData>(m_System);
        data->position = data->pressPosition = position;
        return data;
    }
    // The frame counter moves on before the delayed calls run, so a call waiting for the end of
    // the frame runs in a new frame. One call here stands for one frame of a held scrollbar.
    void EndOfFrame()
    {
        ++UITesting::TestFrame();
        m_Calls->Update(kEndOfFrame);
    }
    Ref<Transform> m_Canvas;
    Ref<EventSystems::EventSystem> m_System;
};

TEST_F(SliderTest, SliderValuesAreClampedRoundedAndReportedOnce)
{
    Ref<Slider> slider = Control<Slider>(Vector2(200, 20));
    EXPECT_EQ(1.0f, slider->get_value());
    EXPECT_EQ(0.0f, slider->get_minValue());
    slider->set_maxValue(10);
    slider->set_wholeNumbers(true);
    Ref<ValueLog> log = Listen(slider->get_onValueChanged());
    // The cases run in order and each starts from the value the one before left. From 1, setting
    // 2.5 gives 3 (a half goes up here, not to the even 2); 12 is clamped to 10; 10 again is no
    // change and so no callback; -2.5 ends at 0 and 4.4 at 4.
    const struct
    {
        float set, value;
        int callbacks;
    } cases[] = {{2.5f, 3, 1}, {12, 10, 1}, {10, 10, 0}, {-2.5f, 0, 1}, {4.4f, 4, 1}};
    for (const auto& c : cases)
    {
        // Emptied for each case so that the count covers this one assignment.
        log->values->Clear();
        slider->set_value(c.set);
        EXPECT_EQ(c.value, slider->get_value()) << c.set;
        // An assertion that stops the test, since the check below indexes the first entry and
        // needs the list to have one.
        ASSERT_EQ(c.callbacks, log->values->get_Count()) << c.set;
        if (c.callbacks)
        {
            EXPECT_EQ(c.value, (*log->values)[0]);
        }
    }
    EXPECT_EQ(1.0f, slider->get_stepSize());
    log->values->Clear();
    // The value is still 4 from the last case, so the new maximum of 2 forces a change, which is
    // reported like any other.
    slider->set_maxValue(2);
    EXPECT_EQ(2.0f, slider->get_value()) << "a lower maximum clamps the value";
    EXPECT_EQ(1, log->values->get_Count());
    // Minimum and maximum are now both 2. A plain (value - min) / (max - min) would be 0 / 0, so
    // the expected 0 pins down the answer for an empty range.
    slider->set_minValue(2);
    EXPECT_EQ(0.0f, slider->get_normalizedValue()) << "min = max";
}

TEST_F(SliderTest, ScrollbarStepsAndSizeRules)
{
    Ref<Scrollbar> bar = Control<Scrollbar>(Vector2(200, 20));
    EXPECT_EQ(1.0f, bar->get_value());
    EXPECT_EQ(0.2f, bar->get_size());
    // Three steps allow the values 0, 0.5 and 1. A raw 0.6 lies at 1.2 intervals, which rounds to
    // 1 and reads back as 0.5.
    bar->set_numberOfSteps(3);
    bar->set_value(0.6f);
    EXPECT_EQ(0.5f, bar->get_value());
    EXPECT_EQ(0.6f, bar->m_Value) << "the raw value is kept";
    bar->OnMove(Move(MoveDirection::Right));
    EXPECT_EQ(1.0f, bar->get_value()) << "one key step is 0.5";
    // Two moves of 0.5 take the value from 1 through 0.5 to 0.
    bar->OnMove(Move(MoveDirection::Left));
    bar->OnMove(Move(MoveDirection::Left));
    EXPECT_EQ(0.0f, bar->get_value());
    bar->set_size(1.5f);
    EXPECT_EQ(1.0f, bar->get_size());
}

TEST_F(SliderTest, ControlsDriveTheAnchorsOfFillAndHandle)
{
    Ref<Slider> slider = Control<Slider>(Vector2(200, 20));
    Ref<Transform> own = slider->get_transform();
    Ref<RectTransform> fill = Child("Fill", Child("Fill Area", own)->get_transform());
    Ref<RectTransform> handle = Child("Handle", Child("Handle Area", own)->get_transform(), Vector2(20, 20));
    slider->set_fillRect(fill);
    slider->set_handleRect(handle);
    // Along the axis the fill runs from 0 to the value, while the handle has both its anchors at
    // the value. Across the axis both stretch from 0 to 1.
    slider->set_value(0.25f);
    EXPECT_EQ(Vector2(0, 0), fill->get_anchorMin());
    EXPECT_EQ(Vector2(0.25f, 1), fill->get_anchorMax());
    EXPECT_EQ(Vector2(0.25f, 0), handle->get_anchorMin());
    EXPECT_EQ(Vector2(0.25f, 1), handle->get_anchorMax());
    // The value isn't set again, so the direction change itself must update the anchors. Counted
    // from the top, 0.25 leaves the upper quarter: 1 - 0.25 = 0.75 up to 1.
    slider->set_direction(Slider::Direction::TopToBottom);
    EXPECT_EQ(Vector2(0, 0.75f), fill->get_anchorMin());
    EXPECT_EQ(Vector2(1, 1), fill->get_anchorMax());
    EXPECT_EQ(Vector2(0, 0.75f), handle->get_anchorMin());

    // A filled image takes the amount and keeps full anchors.
    Ref<Image> image = fill->get_gameObject()->AddComponent<Image>();
    image->set_type(Image::Type::Filled);
    // The image was added after the rect had been assigned, so the rect is taken away and given
    // back before the slider is expected to drive the image.
    slider->set_fillRect(nullptr);
    slider->set_fillRect(fill);
    slider->set_value(0.4f);
    EXPECT_FLOAT_EQ(0.4f, image->get_fillAmount());
    EXPECT_EQ(Vector2(0, 0), fill->get_anchorMin());
    EXPECT_EQ(Vector2(1, 1), fill->get_anchorMax());

    Ref<Scrollbar> bar = Control<Scrollbar>(Vector2(20, 200));
    Ref<RectTransform> barHandle = Child("Handle", Child("Sliding Area", bar->get_transform())->get_transform());
    bar->set_handleRect(barHandle);
    bar->set_direction(Scrollbar::Direction::BottomToTop);
    // The size is still the default 0.2, which leaves 0.8 for travel. The handle starts at 0.5 *
    // 0.8 = 0.4 and ends 0.2 further, at 0.6.
    bar->set_value(0.5f);
    EXPECT_EQ(Vector2(0, 0.4f), barHandle->get_anchorMin());
    EXPECT_EQ(Vector2(1, 0.6f), barHandle->get_anchorMax());
    bar->set_direction(Scrollbar::Direction::TopToBottom);
    // Here the travel is 0.25 * 0.8 = 0.2, measured from the top: the upper edge is at 1 - 0.2 =
    // 0.8 and the lower at 0.6.
    bar->set_value(0.25f);
    EXPECT_EQ(Vector2(0, 0.6f), barHandle->get_anchorMin());
    EXPECT_EQ(Vector2(1, 0.8f), barHandle->get_anchorMax());

    // Direction changes with rect layouts swap or mirror the control's own rect.
    Ref<RectTransform> rect = AsRectTransform(slider->get_transform().Get());
    slider->set_direction(Slider::Direction::LeftToRight);
    rect->set_pivot(Vector2(0.2f, 0.5f));
    // The axis stays horizontal and only the sense flips, so the pivot's x goes from 0.2 to 1 -
    // 0.2 = 0.8.
    slider->SetDirection(Slider::Direction::RightToLeft, true);
    EXPECT_EQ(Vector2(0.8f, 0.5f), rect->get_pivot());
    // Swapping the axes turns (0.8, 0.5) into (0.5, 0.8). The sense also changes from reversed to
    // normal, which mirrors y to 0.2.
    slider->SetDirection(Slider::Direction::BottomToTop, true);
    EXPECT_EQ(Vector2(0.5f, 0.2f), rect->get_pivot()) << "axes swapped, then the new axis mirrored back";
    // Height is read first on purpose: the old width of 200 is now the height.
    EXPECT_EQ(Vector2(200, 20), Vector2(rect->get_rect().get_height(), rect->get_rect().get_width()));
}

TEST_F(SliderTest, ArrowsMoveTheValueAlongTheAxisOnly)
{
    Ref<Slider> slider = Control<Slider>(Vector2(200, 20));
    slider->set_value(0.5f);
    // One key step on the default 0..1 range is a tenth of it.
    slider->OnMove(Move(MoveDirection::Left));
    EXPECT_FLOAT_EQ(0.4f, slider->get_value());
    slider->set_direction(Slider::Direction::RightToLeft);
    slider->OnMove(Move(MoveDirection::Left));
    EXPECT_FLOAT_EQ(0.5f, slider->get_value()) << "reversed, left raises";
    slider->OnMove(Move(MoveDirection::Up));
    EXPECT_FLOAT_EQ(0.5f, slider->get_value()) << "the other axis navigates";
    slider->set_interactable(false);
    // Had the slider still been interactable, this move would have raised the value to 0.6.
    slider->OnMove(Move(MoveDirection::Left));
    EXPECT_FLOAT_EQ(0.5f, slider->get_value());
}

TEST_F(SliderTest, DraggingJumpsToThePressAndKeepsTheGrabPoint)
{
    // The canvas root sits at the origin, so screen points are canvas points; the slider spans
    // x -100..100.
    Ref<Slider> slider = Control<Slider>(Vector2(200, 20));
    Ref<RectTransform> handle = Child("Handle", Child("Handle Area", slider->get_transform())->get_transform(), Vector2(20, 20));
    slider->set_handleRect(handle);
    slider->set_value(0);
    // The handle's centre is at x -100, so this press is on the track: (50 + 100) / 200 = 0.75.
    slider->OnPointerDown(Pointer(Vector2(50, 0)));
    EXPECT_FLOAT_EQ(0.75f, slider->get_value()) << "a press on the track jumps";

    // The handle now covers x 40..60, so 55 grabs it 5 to the right of its centre.
    Ref<PointerEventData> grab = Pointer(Vector2(55, 0));
    slider->OnPointerDown(grab);
    EXPECT_FLOAT_EQ(0.75f, slider->get_value()) << "a press on the handle does not";
    // With the grab offset of 5 taken off, the centre goes to x 0, which is 0.5. Without the
    // offset the result would be 105 / 200 = 0.525.
    grab->position = Vector2(5, 0);
    slider->OnDrag(grab);
    EXPECT_FLOAT_EQ(0.5f, slider->get_value()) << "the handle moved with the pointer";

    // With the left button a press here would set the value to 0, so an unchanged 0.5 shows that
    // the button is checked.
    Ref<PointerEventData> right = Pointer(Vector2(-100, 0));
    right->button = PointerEventData::InputButton::Right;
    slider->OnPointerDown(right);
    EXPECT_FLOAT_EQ(0.5f, slider->get_value());
}

TEST_F(SliderTest, HoldingTheTrackPagesTowardThePointerOncePerFrame)
{
    Ref<Scrollbar> bar = Control<Scrollbar>(Vector2(200, 20));
    Ref<RectTransform> handle = Child("Handle", Child("Sliding Area", bar->get_transform())->get_transform());
    bar->set_handleRect(handle);
    bar->set_direction(Scrollbar::Direction::RightToLeft);
    bar->set_value(0);
    // Value 0 of a right-to-left bar puts the handle at the right end (x 60..100).
    Ref<ValueLog> log = Listen(bar->get_onValueChanged());
    Ref<PointerEventData> press = Pointer(Vector2(-60, 0));
    bar->OnPointerDown(press);
    EXPECT_FLOAT_EQ(0.2f, bar->get_value()) << "the first page comes with the press";
    std::vector<float> values{0.2f};
    // A page is 0.2, the handle's size, and shifts the handle 32 to the left. At 0.6 it covers x
    // -36..4, at 0.8 x -68..-28, which holds the pointer at -60. Three of the six frames therefore
    // page and the others change nothing.
    for (int i = 0; i < 6; ++i)
    {
        EndOfFrame();
        values.push_back(bar->get_value());
    }
    EXPECT_FLOAT_EQ(0.8f, values.back()) << "it stops once the handle covers the pointer";
    EXPECT_FLOAT_EQ(0.8f, values[3]);
    // One callback for each of 0.2, 0.4, 0.6 and 0.8; the idle frames report nothing.
    EXPECT_EQ(4, log->values->get_Count());

    // A drag ends the paging; dragging the handle moves the value.
    bar->OnPointerUp(press);
    // A frame passes after the release so that the end-of-frame paging can finish before the bar
    // is set up anew.
    EndOfFrame();
    bar->set_direction(Scrollbar::Direction::LeftToRight);
    bar->set_value(0);
    // At value 0 the handle covers x -100..-60, so the drag starts at its centre. With the centre
    // at x 0 the left edge is at -20, which is 80 of the 160 units of travel, or 0.5.
    Ref<PointerEventData> drag = Pointer(Vector2(-80, 0));
    bar->OnBeginDrag(drag);
    drag->position = Vector2(0, 0);
    bar->OnDrag(drag);
    EXPECT_FLOAT_EQ(0.5f, bar->get_value());
    // Size 1 leaves 1 - size = 0 units of travel, so a position can't be turned into a value and
    // the old one has to stay.
    bar->set_size(1);
    drag->position = Vector2(60, 0);
    bar->OnDrag(drag);
    EXPECT_FLOAT_EQ(0.5f, bar->get_value()) << "a full-size handle has nowhere to go";
}
} // namespace

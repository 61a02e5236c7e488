/*
 * Keeps a scroll value in 0..1 and lays out a handle by moving its anchors inside the parent
 * rectangle. Value changes pass through Set, which clamps, redraws through UpdateVisuals and
 * optionally notifies listeners. Dragging turns the pointer position into a value in UpdateDrag,
 * while a press without a drag runs the ClickRepeat coroutine; the two are kept apart by
 * isPointerDownAndNotDragging. Layout and dragging depend on m_ContainerRect, so
 * UpdateCachedReferences has to run before either can take effect.
 */
#include "UI/Controls/Scrollbar.h"

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Camera/Camera.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;

namespace
{
// Property mask UpdateVisuals gives the tracker, since the scrollbar itself writes both anchors of
// the handle.
constexpr int32_t kDrivenAnchors = 0xF00;

// Returns a reference so that UpdateVisuals can assign one component and leave the other
// untouched. Axis 0 selects x, anything else y.
float& AxisOf(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
} // namespace

// The event object is created here because Set invokes it directly.
Scrollbar::Scrollbar() : m_OnValueChanged(ManagedNew<ScrollEvent>()) {}

// Rounds on reading only; m_Value keeps the unrounded number. With 5 steps there are 4 intervals,
// so a stored 0.3 gives 1.2, rounds to 1 and reads as 0.25.
float Scrollbar::get_value()
{
    // A single step would make the divisor zero, so counts of 1 or less mean a continuous value.
    if (m_NumberOfSteps > 1)
        return RoundHalfAway(m_Value * float(m_NumberOfSteps - 1)) / float(m_NumberOfSteps - 1);
    return m_Value;
}

// The free travel is 1 - size, so a new size can move the handle as well as stretch it. The value
// stays as it is and listeners are not called.
void Scrollbar::set_size(float value)
{
    if (SetPropertyUtility::SetStruct(m_Size, Mathf::Clamp01(value)))
        UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (!SetPropertyUtility::SetStruct(m_NumberOfSteps, value))
        return;
    // Applies the stored value again under the new step count. A raw 0.3 with 5 steps now reads
    // 0.25, which differs from 0.3, so listeners receive 0.25.
    Set(m_Value);
    // Still needed when Set returns early: going from 5 steps to 0 with a raw 0.3 looks unchanged
    // to Set, yet the handle has to move from 0.25 to 0.3.
    UpdateVisuals();
}

// Repairs the stored fields first, then finds the container, then applies the value, because each
// later step reads what the earlier ones set up.
void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    m_Direction = Direction(EventSystems::CheckStoredEnum(int32_t(m_Direction), 0, 3, 0, "m_Direction", this));
    // Stored sizes outside 0..1 (NaN included) would place the handle outside its container.
    if (!(m_Size >= 0 && m_Size <= 1))
        m_Size = m_Size > 1 ? 1.0f : 0.0f;
    UpdateCachedReferences();
    // Passing false keeps listeners from being called just because the object was enabled. Set may
    // also return without drawing, hence the explicit UpdateVisuals that follows.
    Set(m_Value, false);
    UpdateVisuals();
}

// Derives the container from the handle's parent. It is cleared first, so a missing handle or
// parent leaves it null, and UpdateVisuals and the drag methods then do nothing.
void Scrollbar::UpdateCachedReferences()
{
    m_ContainerRect = nullptr;
    if (!Alive(m_HandleRect))
        return;
    Ref<Transform> parent = m_HandleRect->get_transform()->get_parent();
    if (Alive(parent))
        m_ContainerRect = parent->GetComponent<RectTransform>();
}

// Stores the clamped input unrounded. Without steps, setting the current value again ends at the
// comparison, so there is neither a redraw nor a callback.
void Scrollbar::Set(float input, bool sendCallback)
{
    const float previous = m_Value;
    m_Value = Mathf::Clamp01(input);
    if (previous == get_value())
        return;
    UpdateVisuals();
    // Invoked after the redraw, so listeners see the handle in its new place; they get the rounded
    // value.
    if (sendCallback)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::UpdateVisuals()
{
    // Cleared before the early return, so that a handle without a container does not stay marked
    // as driven.
    m_Tracker.Clear();
    if (!Alive(m_ContainerRect))
        return;
    m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
    const int32_t axis = int32_t(get_axis());
    // Starting from 0 and 1 makes the handle fill the container across the scroll axis; only the
    // scroll axis is overwritten below.
    Vector2 anchorMin(0, 0), anchorMax(1, 1);
    // Scaling by 1 - size keeps the handle inside the container at value 1. With value 0.25 and
    // size 0.2 the movement is 0.2: the anchors span 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    const float movement = get_value() * (1 - m_Size);
    if (get_reverseValue())
    {
        AxisOf(anchorMin, axis) = 1 - movement - m_Size;
        AxisOf(anchorMax, axis) = 1 - movement;
    }
    else
    {
        AxisOf(anchorMin, axis) = movement;
        AxisOf(anchorMax, axis) = movement + m_Size;
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::UpdateDrag(Ref<PointerEventData> eventData)
{
    if (eventData->button != PointerEventData::InputButton::Left || !Alive(m_ContainerRect))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            m_ContainerRect, eventData->position, eventData->get_pressEventCamera(), local))
        return;
    const Rect container = m_ContainerRect->get_rect();
    // Takes the wanted handle centre, measured from the container's corner, and steps back half of
    // the handle's anchored size to reach its lower corner. The size delta is left out because the
    // anchors do not control it.
    const Vector2 handleCorner = local - m_Offset - container.get_position() -
                                 (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    // Distance the handle can travel. For a container 100 wide and size 0.2 it is 80; a pointer 50
    // from the left, with no offset or size delta, puts the corner at 40 and the value at 0.5.
    const float length =
        (get_axis() == Axis::Horizontal ? container.get_width() : container.get_height()) * (1 - m_Size);
    // A handle that fills its container has no travel, and dividing by it would give no usable
    // value.
    if (length <= 0)
        return;
    switch (m_Direction)
    {
    case Direction::LeftToRight: Set(handleCorner.x / length); break;
    case Direction::RightToLeft: Set(1 - handleCorner.x / length); break;
    case Direction::BottomToTop: Set(handleCorner.y / length); break;
    case Direction::TopToBottom: Set(1 - handleCorner.y / length); break;
    }
}

void Scrollbar::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Must be set before the coroutine starts, because ClickRepeat loops only while it is true.
    isPointerDownAndNotDragging = true;
    m_PointerDownRepeat = StartCoroutine(ClickRepeat(eventData).Get());
}

// Clearing the flag ends ClickRepeat the next time it tests its loop condition.
void Scrollbar::OnPointerUp(Ref<PointerEventData> eventData)
{
    Selectable::OnPointerUp(eventData);
    isPointerDownAndNotDragging = false;
}

void Scrollbar::OnBeginDrag(Ref<PointerEventData> eventData)
{
    // Cleared ahead of the checks, so paging stops even when the drag itself is refused.
    isPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || !Alive(m_ContainerRect))
        return;
    // Zero means the handle's centre goes to the pointer, which applies when the drag starts
    // outside the handle.
    m_Offset = Vector2(0, 0);
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                           eventData->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(
            m_HandleRect, eventData->position, eventData->get_pressEventCamera(), local))
        m_Offset = local - m_HandleRect->get_rect().get_center();
}

void Scrollbar::OnDrag(Ref<PointerEventData> eventData)
{
    if (MayDrag(eventData) && Alive(m_ContainerRect))
        UpdateDrag(eventData);
}

// Pages by one handle size per pass while the press is held, and pauses once the handle lies under
// the pointer. Without steps it cannot jump over the pointer: at size 0.2 a page moves the anchors
// by 0.2 * 0.8 = 0.16, less than the 0.2 they span.
ManagedCoroutine Scrollbar::ClickRepeat(Ref<PointerEventData> eventData)
{
    while (isPointerDownAndNotDragging)
    {
        Vector2 local;
        if (!RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                                eventData->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(
                m_HandleRect, eventData->position, eventData->get_pressEventCamera(), local))
        {
            // The point is relative to the handle's pivot, so its sign tells on which side the
            // pointer is.
            const float along = AxisOf(local, int32_t(get_axis()));
            // Reversed directions grow toward the negative side, so the sign of the page flips
            // with them.
            if (along < 0)
                Set(get_reverseValue() ? get_value() + m_Size : get_value() - m_Size);
            else
                Set(get_reverseValue() ? get_value() - m_Size : get_value() + m_Size);
        }
        // Waiting here limits paging to one page a frame.
        co_yield ManagedNew<WaitForEndOfFrame>();
    }
    StopCoroutine(m_PointerDownRepeat);
}

namespace
{
// Set has two overloads; this type picks the one with the callback flag for registration.
typedef void (Scrollbar::*SetValue)(float, bool);
ManagedEnumRegistration<Scrollbar::Direction> s_Direction(kUIImageName, kUINamespace, "Scrollbar/Direction");
ManagedEnumRegistration<Scrollbar::Axis> s_Axis(kUIImageName, kUINamespace, "Scrollbar/Axis");
ManagedClassRegistration<Scrollbar::ScrollEvent, Events::VeltoEvent<float>> s_ScrollEvent(
    kUIImageName, kUINamespace, "Scrollbar/ScrollEvent", [](ManagedClassBuilder<Scrollbar::ScrollEvent>& c) { c.Serializable(); });
// Settings are registered as serialized fields, while the container, drag and coroutine state is
// marked as not serialized. OnEnable therefore has to find the container again.
ManagedClassRegistration<Scrollbar, Selectable> s_Scrollbar(kUIImageName, kUINamespace, "Scrollbar", [](ManagedClassBuilder<Scrollbar>& c) {
    c.Attribute(ManagedClassOf<RequireComponent>(), ManagedNew<RequireComponent>(TypeOf<RectTransform>()).Get())
        .Implements<EventSystems::IBeginDragHandler>()
        .Implements<EventSystems::IDragHandler>()
        .Implements<EventSystems::IInitializePotentialDragHandler>()
        .Implements<ICanvasElement>()
        .Field("m_HandleRect", &Scrollbar::m_HandleRect, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Direction", &Scrollbar::m_Direction, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Value", &Scrollbar::m_Value, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Size", &Scrollbar::m_Size, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_OnValueChanged", &Scrollbar::m_OnValueChanged, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_ContainerRect", &Scrollbar::m_ContainerRect, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_Offset", &Scrollbar::m_Offset, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_Tracker", &Scrollbar::m_Tracker, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_PointerDownRepeat", &Scrollbar::m_PointerDownRepeat, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("isPointerDownAndNotDragging", &Scrollbar::isPointerDownAndNotDragging, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Method("get_handleRect", &Scrollbar::get_handleRect)
        .Method("set_handleRect", &Scrollbar::set_handleRect)
        .Method("get_direction", &Scrollbar::get_direction)
        .Method("set_direction", &Scrollbar::set_direction)
        .Method("get_value", &Scrollbar::get_value)
        .Method("set_value", &Scrollbar::set_value)
        .Method("get_size", &Scrollbar::get_size)
        .Method("set_size", &Scrollbar::set_size)
        .Method("get_numberOfSteps", &Scrollbar::get_numberOfSteps)
        .Method("set_numberOfSteps", &Scrollbar::set_numberOfSteps)
        .Method("get_onValueChanged", &Scrollbar::get_onValueChanged)
        .Method("set_onValueChanged", &Scrollbar::set_onValueChanged)
        .Method("get_stepSize", &Scrollbar::get_stepSize)
        .Method("get_axis", &Scrollbar::get_axis)
        .Method("get_reverseValue", &Scrollbar::get_reverseValue)
        .VirtualMethod(UI_VIRTUAL(Scrollbar, Rebuild))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnEnable))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnDisable))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnRectTransformDimensionsChange))
        .Method("UpdateCachedReferences", &Scrollbar::UpdateCachedReferences)
        .Method("Set", static_cast<SetValue>(&Scrollbar::Set))
        .Method("UpdateVisuals", &Scrollbar::UpdateVisuals)
        .Method("MayDrag", &Scrollbar::MayDrag)
        .Method("UpdateDrag", &Scrollbar::UpdateDrag)
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnPointerDown))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnPointerUp))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnBeginDrag))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnDrag))
        .Method("ClickRepeat", &Scrollbar::ClickRepeat)
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnMove))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, FindSelectableOnLeft))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, FindSelectableOnRight))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, FindSelectableOnUp))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, FindSelectableOnDown))
        .VirtualMethod(UI_VIRTUAL(Scrollbar, OnInitializePotentialDrag))
        .Method("SetDirection", &Scrollbar::SetDirection);
});
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Scrollbar)

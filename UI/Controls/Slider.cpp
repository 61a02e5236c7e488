/*
 * Keeps a number within a range and shows it by moving the anchors of a fill and a handle inside
 * their parents. Property setters and drags lead to Set, which clamps, rounds, stores, redraws and
 * then raises the event; drags reach it by way of the normalized value. UpdateVisuals depends on
 * the parent rects cached by UpdateCachedReferences, so the cache must be refreshed before drawing
 * whenever a rect is assigned. The registration at the end describes the fields and methods to the
 * managed runtime and decides which fields are saved.
 */
#include "UI/Controls/Slider.h"

#include "Platform/Managed/ManagedRuntime.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "UI/Core/Image.h"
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
// Anchor-min and anchor-max x and y.
constexpr int32_t kDrivenAnchors = 0xF00;

// Returns a reference, so callers can assign to the chosen component. Axis 0 is x and any other
// number is y.
float& AxisOf(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float AxisOf(const Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Looks only at the direct parent, and returns null when there is none alive. The transform passed
// in must itself be valid, as it is used without a check.
Ref<RectTransform> ParentRect(Ref<Transform> transform)
{
    Ref<Transform> parent = transform->get_parent();
    if (!Alive(parent))
        return nullptr;
    return parent->GetComponent<RectTransform>();
}
} // namespace

// The event is created with the slider because Set invokes it directly on the first change.
Slider::Slider() : m_OnValueChanged(ManagedNew<SliderEvent>()) {}

void Slider::set_fillRect(Ref<RectTransform> value)
{
    if (!SetPropertyUtility::SetClass(m_FillRect, value))
        return;
    // Must precede UpdateVisuals, which would otherwise place the new fill according to the parent
    // and image of the old one.
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (!SetPropertyUtility::SetStruct(m_MinValue, value))
        return;
    // Clamps the current value to the new bound and notifies listeners if it moves: with 0.3
    // stored, a minimum of 0.5 makes it 0.5.
    Set(m_Value);
    // Needed even when Set changed nothing, because the same value now sits elsewhere in the
    // range: 5 in 0..10 is at 0.5, but at 0.25 once the minimum is 4 and the maximum 8.
    UpdateVisuals();
}

void Slider::set_maxValue(float value)
{
    if (!SetPropertyUtility::SetStruct(m_MaxValue, value))
        return;
    // The clamp is permanent. With 8 stored, lowering the maximum to 5 stores 5, and raising it to
    // 10 again leaves 5.
    Set(m_Value);
    UpdateVisuals();
}

void Slider::set_wholeNumbers(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_WholeNumbers, value))
        return;
    // Turning whole numbers on rounds the stored value, so 2.7 becomes 3. Turning them off does
    // not bring the fraction back.
    Set(m_Value);
    UpdateVisuals();
}

// Rounds on reading too, since m_Value is a serialized field and may be loaded with a fraction
// before Set has run.
float Slider::get_value() { return m_WholeNumbers ? RoundHalfAway(m_Value) : m_Value; }

float Slider::get_normalizedValue()
{
    // An empty range has no position to compute, so it counts as 0 and the division by its width
    // is avoided.
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

// The inverse of get_normalizedValue: in the range 2..10, 0.25 gives 2 + 8 * 0.25 = 4, and 1.5 is
// first clamped to 1 and gives 10. With whole numbers, Set still rounds the result, so reading the
// position back may give a different fraction.
void Slider::set_normalizedValue(float value) { set_value(m_MinValue + (m_MaxValue - m_MinValue) * Mathf::Clamp01(value)); }

void Slider::OnEnable()
{
    Selectable::OnEnable();
    // The direction is loaded as a plain integer, so it goes through the check with bounds 0 and 3
    // before the slider is laid out.
    m_Direction = Direction(EventSystems::CheckStoredEnum(int32_t(m_Direction), 0, 3, 0, "m_Direction", this));
    UpdateCachedReferences();
    // Brings a loaded value into range without raising the event, so merely enabling the slider
    // does not notify listeners.
    Set(m_Value, false);
    // Set returns early when the loaded value is already valid, so the first drawing cannot be
    // left to it.
    UpdateVisuals();
}

void Slider::UpdateCachedReferences()
{
    if (Alive(m_FillRect))
    {
        m_FillTransform = m_FillRect->get_transform();
        m_FillImage = m_FillRect->GetComponent<Image>();
        // Anchors are fractions of the direct parent, so that parent is the area the fill moves
        // in.
        m_FillContainerRect = ParentRect(m_FillTransform);
    }
    else
    {
        // A null container is what makes UpdateVisuals and UpdateDrag pass over this part.
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (Alive(m_HandleRect))
    {
        m_HandleTransform = m_HandleRect->get_transform();
        m_HandleContainerRect = ParentRect(m_HandleTransform);
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::Set(float input, bool sendCallback)
{
    float num = input < m_MinValue ? m_MinValue : (input > m_MaxValue ? m_MaxValue : input);
    if (m_WholeNumbers)
        num = RoundHalfAway(num);
    // Compares after clamping and rounding, so a drag from 3.6 to 3.8 with whole numbers gives 4
    // both times and raises one event at most.
    if (m_Value == num)
        return;
    m_Value = num;
    // Value and visuals are up to date before the event, so a listener that reads the slider sees
    // the new state, and one that sets the same value again stops at the comparison above.
    UpdateVisuals();
    if (sendCallback)
        m_OnValueChanged->Invoke(num);
}

void Slider::UpdateVisuals()
{
    // Starts the tracked set afresh, so a rect that has been replaced is not kept as driven by
    // this slider.
    m_Tracker.Clear();
    const int32_t axis = int32_t(get_axis());
    if (Alive(m_FillContainerRect))
    {
        m_Tracker.Add(this, m_FillRect, kDrivenAnchors);
        // Starts from the full parent, and only the side along the axis is changed below. At 0.25
        // on the x axis, anchorMax.x becomes 0.25, or in reverse anchorMin.x becomes 0.75. A
        // filled image keeps the full area and shows the share through its fill amount.
        Vector2 anchorMin(0, 0), anchorMax(1, 1);
        if (Alive(m_FillImage) && m_FillImage->get_type() == Image::Type::Filled)
            m_FillImage->set_fillAmount(get_normalizedValue());
        else if (get_reverseValue())
            AxisOf(anchorMin, axis) = 1 - get_normalizedValue();
        else
            AxisOf(anchorMax, axis) = get_normalizedValue();
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (Alive(m_HandleContainerRect))
    {
        m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
        Vector2 anchorMin(0, 0), anchorMax(1, 1);
        const float p = get_reverseValue() ? 1 - get_normalizedValue() : get_normalizedValue();
        // Both anchors get the same number, which pins the handle to one point along the axis
        // while it still spans the parent across it.
        AxisOf(anchorMin, axis) = p;
        AxisOf(anchorMax, axis) = p;
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::UpdateDrag(Ref<PointerEventData> eventData, Ref<Object> cam)
{
    // The handle's parent is preferred as the measure, and the fill's parent serves sliders
    // without a handle.
    Ref<RectTransform> clickRect = Alive(m_HandleContainerRect) ? m_HandleContainerRect : m_FillContainerRect;
    if (!Alive(clickRect))
        return;
    const int32_t axis = int32_t(get_axis());
    const Rect rect = clickRect->get_rect();
    // The size is the divisor below, so a collapsed rect leaves the value alone.
    if (AxisOf(rect.get_size(), axis) <= 0)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->position, cam, local))
        return;
    // Moves the origin from the pivot to the rect's corner. For a rect starting at -100 and 200
    // wide, local x -50 becomes 50; with a grab offset of 10 that is 40 / 200 = 0.2, or 0.8 in
    // reverse.
    local = local - rect.get_position();
    const float value = Mathf::Clamp01(AxisOf(local - m_Offset, axis) / AxisOf(rect.get_size(), axis));
    set_normalizedValue(get_reverseValue() ? 1 - value : value);
}

void Slider::OnPointerDown(Ref<PointerEventData> eventData)
{
    // Tested before the base call, so a refused press does not reach the pressed state either.
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Clears the offset of an earlier drag, which would otherwise shift a press beside the handle.
    m_Offset = Vector2(0, 0);
    if (Alive(m_HandleContainerRect) &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                           eventData->get_enterEventCamera()))
    {
        // A press on the handle only records where it was grabbed and leaves the value alone;
        // UpdateDrag subtracts this so the handle does not jump under the pointer. A press
        // elsewhere moves the value at once.
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(
                m_HandleRect, eventData->position, eventData->get_pressEventCamera(), local))
            m_Offset = local;
    }
    else
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

void Slider::OnDrag(Ref<PointerEventData> eventData)
{
    // Asks again on each event, and uses the camera of the press so that the drag is measured as
    // it began.
    if (MayDrag(eventData))
        UpdateDrag(eventData, eventData->get_pressEventCamera());
}

namespace
{
// Set has two overloads, so its address is ambiguous without this type, which selects the one with
// the callback flag.
typedef void (Slider::*SetValue)(float, bool);
ManagedEnumRegistration<Slider::Direction> s_Direction(kUIImageName, kUINamespace, "Slider/Direction");
ManagedEnumRegistration<Slider::Axis> s_Axis(kUIImageName, kUINamespace, "Slider/Axis");
ManagedClassRegistration<Slider::SliderEvent, Events::VeltoEvent<float>> s_SliderEvent(
    kUIImageName, kUINamespace, "Slider/SliderEvent", [](ManagedClassBuilder<Slider::SliderEvent>& c) { c.Serializable(); });
// Selectable is given as the base although the C++ base is DirectionalSelectable<Slider>, so
// inherited members such as MayDrag and SetDirection are listed here as the slider's own. Private
// fields marked SerializeField are saved, while the cached references, the offset and the tracker
// are not, which is why OnEnable rebuilds the cache. A new saved field needs both its entry and
// the attribute.
ManagedClassRegistration<Slider, Selectable> s_Slider(kUIImageName, kUINamespace, "Slider", [](ManagedClassBuilder<Slider>& c) {
    c.Attribute(ManagedClassOf<RequireComponent>(), ManagedNew<RequireComponent>(TypeOf<RectTransform>()).Get())
        .Implements<EventSystems::IDragHandler>()
        .Implements<EventSystems::IInitializePotentialDragHandler>()
        .Implements<ICanvasElement>()
        .Field("m_FillRect", &Slider::m_FillRect, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_HandleRect", &Slider::m_HandleRect, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Direction", &Slider::m_Direction, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_MinValue", &Slider::m_MinValue, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_MaxValue", &Slider::m_MaxValue, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_WholeNumbers", &Slider::m_WholeNumbers, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Value", &Slider::m_Value, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_OnValueChanged", &Slider::m_OnValueChanged, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_FillImage", &Slider::m_FillImage, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_FillTransform", &Slider::m_FillTransform, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_FillContainerRect", &Slider::m_FillContainerRect, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_HandleTransform", &Slider::m_HandleTransform, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_HandleContainerRect", &Slider::m_HandleContainerRect, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_Offset", &Slider::m_Offset, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_Tracker", &Slider::m_Tracker, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Method("get_fillRect", &Slider::get_fillRect)
        .Method("set_fillRect", &Slider::set_fillRect)
        .Method("get_handleRect", &Slider::get_handleRect)
        .Method("set_handleRect", &Slider::set_handleRect)
        .Method("get_direction", &Slider::get_direction)
        .Method("set_direction", &Slider::set_direction)
        .Method("get_minValue", &Slider::get_minValue)
        .Method("set_minValue", &Slider::set_minValue)
        .Method("get_maxValue", &Slider::get_maxValue)
        .Method("set_maxValue", &Slider::set_maxValue)
        .Method("get_wholeNumbers", &Slider::get_wholeNumbers)
        .Method("set_wholeNumbers", &Slider::set_wholeNumbers)
        .Method("get_value", &Slider::get_value)
        .Method("set_value", &Slider::set_value)
        .Method("get_normalizedValue", &Slider::get_normalizedValue)
        .Method("set_normalizedValue", &Slider::set_normalizedValue)
        .Method("get_onValueChanged", &Slider::get_onValueChanged)
        .Method("set_onValueChanged", &Slider::set_onValueChanged)
        .Method("get_stepSize", &Slider::get_stepSize)
        .Method("get_axis", &Slider::get_axis)
        .Method("get_reverseValue", &Slider::get_reverseValue)
        .VirtualMethod(UI_VIRTUAL(Slider, Rebuild))
        .VirtualMethod(UI_VIRTUAL(Slider, OnEnable))
        .VirtualMethod(UI_VIRTUAL(Slider, OnDisable))
        .VirtualMethod(UI_VIRTUAL(Slider, OnRectTransformDimensionsChange))
        .Method("UpdateCachedReferences", &Slider::UpdateCachedReferences)
        .Method("Set", static_cast<SetValue>(&Slider::Set))
        .Method("UpdateVisuals", &Slider::UpdateVisuals)
        .Method("MayDrag", &Slider::MayDrag)
        .Method("UpdateDrag", &Slider::UpdateDrag)
        .VirtualMethod(UI_VIRTUAL(Slider, OnPointerDown))
        .VirtualMethod(UI_VIRTUAL(Slider, OnDrag))
        .VirtualMethod(UI_VIRTUAL(Slider, OnMove))
        .VirtualMethod(UI_VIRTUAL(Slider, FindSelectableOnLeft))
        .VirtualMethod(UI_VIRTUAL(Slider, FindSelectableOnRight))
        .VirtualMethod(UI_VIRTUAL(Slider, FindSelectableOnUp))
        .VirtualMethod(UI_VIRTUAL(Slider, FindSelectableOnDown))
        .VirtualMethod(UI_VIRTUAL(Slider, OnInitializePotentialDrag))
        .Method("SetDirection", &Slider::SetDirection);
});
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Slider)

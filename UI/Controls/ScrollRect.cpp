/*
 * Scrolls a content rectangle inside a view rectangle in answer to drags, the wheel, scrollbars
 * and script calls. UpdateBounds measures both rectangles in the view's local space, and
 * CalculateOffset, the scrollbar sizes and the normalized positions all work from those cached
 * bounds, so they must be refreshed after the content moves. Input handlers set the position
 * directly, while LateUpdate adds spring-back and inertia, then updates the scrollbars and raises
 * the value event if something changed. Layout must have run once before positions mean anything,
 * which Rebuild records and EnsureLayoutHasRebuilt enforces. The registrations at the end expose
 * the class, its fields and its methods to the managed runtime by name.
 */
#include "UI/Controls/ScrollRect.h"

#include <cmath>
#include <limits>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;
using EventSystems::PointerEventData;

namespace
{
// Axis 0 selects x and any other value selects y, which lets the scrolling maths be written once
// for both directions. The const overloads return a copy for reading, the others a reference that
// can be assigned through. The z of a Vector3 is never reached this way.
float AxisOf(const Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float& AxisOf(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float AxisOf(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float& AxisOf(Vector3& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Center and extents are compared with no tolerance added here, so LateUpdate can notice a resize
// of the view or content even when the anchored position stays the same.
bool SameBounds(const Bounds& a, const Bounds& b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }

bool IsLeft(const Ref<PointerEventData>& data) { return data->button == PointerEventData::InputButton::Left; }
} // namespace

// The corner array is allocated once with the four slots GetBounds reads, and is reused on each
// measurement instead of being allocated every frame.
ScrollRect::ScrollRect() : m_OnValueChanged(ManagedNew<ScrollRectEvent>()), m_Corners(System::Array<Vector3>::New(4)) {}

// Builds a delegate bound to this object and to the setter for the given axis, which must be 0 or
// 1 because it indexes the table directly. Each call creates a new delegate, so removing a
// listener depends on matching target and method, not on passing the same object.
Ref<Events::VeltoAction1> ScrollRect::Listener(int32_t axis)
{
    // The lookup runs once, on the first call, and finds the methods by name and argument count.
    // The strings must stay equal to the names registered at the end of the file.
    static const ManagedMethod* s_Methods[2] = {
        ManagedClassFindMethod(ManagedClassOf<ScrollRect>(), "SetHorizontalNormalizedPosition", 1),
        ManagedClassFindMethod(ManagedClassOf<ScrollRect>(), "SetVerticalNormalizedPosition", 1)};
    return CastObject<Events::VeltoAction1>(
        Ref<ManagedObject>(ManagedDelegateCreate(ManagedClassOf<Events::VeltoAction1>(), this, s_Methods[axis])));
}

void ScrollRect::set_horizontalScrollbar(Ref<Scrollbar> value)
{
    // Detach from the old scrollbar before the field is overwritten; afterwards there would be no
    // reference left to it, and it would go on moving this content. Assigning null therefore just
    // disconnects the current scrollbar.
    if (Alive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(Listener(0));
    m_HorizontalScrollbar = value;
    if (Alive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(Listener(0));
}

void ScrollRect::set_verticalScrollbar(Ref<Scrollbar> value)
{
    if (Alive(m_VerticalScrollbar))
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(Listener(1));
    m_VerticalScrollbar = value;
    if (Alive(m_VerticalScrollbar))
        m_VerticalScrollbar->get_onValueChanged()->AddListener(Listener(1));
}

// Resolved on first use to this object's own RectTransform and cached. The lookup is repeated only
// if the cached reference is no longer alive.
Ref<RectTransform> ScrollRect::get_viewRect()
{
    if (!Alive(m_ViewRect))
        m_ViewRect = AsRectTransform(get_transform().Get());
    return m_ViewRect;
}

Vector2 ScrollRect::get_normalizedPosition()
{
    return Vector2(get_horizontalNormalizedPosition(), get_verticalNormalizedPosition());
}

// The axes are applied one after the other, and each call measures the bounds again, so the y step
// already sees the result of the x step.
void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

float ScrollRect::get_horizontalNormalizedPosition()
{
    UpdateBounds();
    // UpdateBounds widens small content to the view size, so content that fits ends up with equal
    // sizes here. Returning early avoids dividing by zero; the answer is then just 0 or 1,
    // depending on which side the content lies.
    if (m_ContentBounds.get_size().x <= m_ViewBounds.get_size().x)
        return m_ViewBounds.get_min().x > m_ContentBounds.get_min().x ? 1.0f : 0.0f;
    // This is the hidden part before the view's minimum edge divided by the total hidden length.
    // With a view from -50 to 50 and content from -100 to 200, it is 50 / 200 = 0.25. The result
    // is not clamped, so content pulled past an edge gives a value below 0 or above 1.
    return (m_ViewBounds.get_min().x - m_ContentBounds.get_min().x) /
           (m_ContentBounds.get_size().x - m_ViewBounds.get_size().x);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    UpdateBounds();
    if (m_ContentBounds.get_size().y <= m_ViewBounds.get_size().y)
        return m_ViewBounds.get_min().y > m_ContentBounds.get_min().y ? 1.0f : 0.0f;
    // Measured from the bottom edge, so 0 shows the bottom of the content and 1 the top. With a
    // view from -50 to 50 and content from -250 to 50, the tops are aligned and the result is 200
    // / 200 = 1.
    return (m_ViewBounds.get_min().y - m_ContentBounds.get_min().y) /
           (m_ContentBounds.get_size().y - m_ViewBounds.get_size().y);
}

void ScrollRect::Rebuild(CanvasUpdate executing)
{
    // Sizes are only final once layout has finished, so earlier stages of the canvas update are
    // ignored.
    if (executing != CanvasUpdate::PostLayout)
        return;
    UpdateBounds();
    UpdateScrollbars(Vector2(0, 0));
    // Storing the fresh bounds as the previous ones keeps the next LateUpdate from treating the
    // layout pass itself as a scroll and raising the value event for it.
    UpdatePrevData();
    m_HasRebuiltLayout = true;
}

void ScrollRect::OnEnable()
{
    // The stored number is checked before use because later code only compares it with the named
    // types. A value matching none of them would still get an offset from CalculateOffset, but
    // neither the spring nor the clamp in LateUpdate.
    m_MovementType =
        MovementType(EventSystems::CheckStoredEnum(int32_t(m_MovementType), 0, 2, 1, "m_MovementType", this));
    if (Alive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(Listener(0));
    if (Alive(m_VerticalScrollbar))
        m_VerticalScrollbar->get_onValueChanged()->AddListener(Listener(1));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(Listener(0));
    if (Alive(m_VerticalScrollbar))
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(Listener(1));
    // After being enabled again, the content may have a different layout, so the first scroll or
    // frame has to wait for a new Rebuild.
    m_HasRebuiltLayout = false;
}

// Being active also requires live content. The scroll and drag handlers test this first and then
// use m_Content without a check of their own.
bool ScrollRect::IsActive() { return UIBehaviour::IsActive() && Alive(m_Content); }

void ScrollRect::EnsureLayoutHasRebuilt()
{
    // If layout has not reached Rebuild yet, a canvas update is forced so the bounds are not taken
    // from stale sizes. During a running layout pass this is skipped, since that would start a
    // second update inside the first.
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceUpdateCanvases();
}

void ScrollRect::OnScroll(Ref<PointerEventData> data)
{
    if (!IsActiveOf(this))
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = data->scrollDelta;
    // The wheel's y is flipped because scrolling up must move the content down to reveal its top.
    delta.y *= -1;
    if (m_Vertical && !m_Horizontal)
    {
        // With only vertical scrolling on, the stronger of the two wheel axes drives it, so a
        // sideways wheel still works. A scrollDelta of (5, 2) becomes (5, -2) after the flip, and
        // then (0, 5).
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    const Vector2 anchored = m_Content->get_anchoredPosition();
    Vector2 position = anchored + delta * m_ScrollSensitivity;
    // Only the clamped type is corrected at once. For the elastic type the wheel may push content
    // past the edge, and LateUpdate springs it back.
    if (m_MovementType == MovementType::Clamped)
        position = position + CalculateOffset(position - anchored);
    static auto s_SetContentAnchoredPosition = UI_VIRTUAL_CALL(ScrollRect, SetContentAnchoredPosition);
    s_SetContentAnchoredPosition(this, position);
    UpdateBounds();
}

// Pressing on coasting content stops it at once, even if the press never turns into a drag.
void ScrollRect::OnInitializePotentialDrag(Ref<PointerEventData>) { m_Velocity = Vector2(0, 0); }

void ScrollRect::OnBeginDrag(Ref<PointerEventData> eventData)
{
    if (!IsLeft(eventData) || !IsActiveOf(this))
        return;
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2(0, 0);
    // The anchor is the point where the button went down, not where the drag was recognised. If
    // the press was at 100 and dragging starts at 110 in view units, the first OnDrag already
    // moves the content by 10.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->pressPosition,
                                                             eventData->get_pressEventCamera(), m_PointerStartLocalCursor);
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnEndDrag(Ref<PointerEventData> eventData)
{
    // There is deliberately no active check: the flag must be cleared even when the component was
    // switched off in mid-drag, because LateUpdate applies no spring or inertia while it is set.
    if (IsLeft(eventData))
        m_Dragging = false;
}

void ScrollRect::OnDrag(Ref<PointerEventData> eventData)
{
    if (!IsLeft(eventData) || !IsActiveOf(this))
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position,
                                                                  eventData->get_pressEventCamera(), localCursor))
        return;
    UpdateBounds();
    // The target is worked out from the positions saved at the start of the drag, not added up per
    // event, so errors don't accumulate and the content stays under the pointer.
    Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
    // CalculateOffset expects a shift relative to the measured bounds, so the current anchored
    // position is subtracted. Adding the offset puts the content exactly at the edge.
    const Vector2 offset = CalculateOffset(position - m_Content->get_anchoredPosition());
    position = position + offset;
    // The elastic type gives back a damped part of the overshoot. If the pointer pulls 100 past
    // the edge of a view 100 wide, the offset is -100 and RubberDelta returns about -35.5, so the
    // content ends about 35.5 past the edge.
    if (m_MovementType == MovementType::Elastic)
    {
        if (offset.x != 0)
            position.x = position.x - RubberDelta(offset.x, m_ViewBounds.get_size().x);
        if (offset.y != 0)
            position.y = position.y - RubberDelta(offset.y, m_ViewBounds.get_size().y);
    }
    static auto s_SetContentAnchoredPosition = UI_VIRTUAL_CALL(ScrollRect, SetContentAnchoredPosition);
    s_SetContentAnchoredPosition(this, position);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    // A locked axis keeps its current value, so callers can pass a full position without checking
    // which directions are enabled. Bounds are measured again only if the content really moved.
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::LateUpdate()
{
    if (!Alive(m_Content))
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time keeps the spring and inertia running when game time is slowed or paused.
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2(0, 0));
    if (!m_Dragging && (offset != Vector2(0, 0) || m_Velocity != Vector2(0, 0)))
    {
        const Vector2 anchored = m_Content->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (m_MovementType == MovementType::Elastic && AxisOf(offset, axis) != 0)
            {
                float speed = AxisOf(m_Velocity, axis);
                // SmoothDamp pulls the axis towards the edge position and keeps its speed in
                // m_Velocity between frames. The same field holds the inertia speed, so a fling
                // that passes the edge flows into the spring without a jump.
                AxisOf(position, axis) = Mathf::SmoothDamp(AxisOf(anchored, axis), AxisOf(anchored, axis) + AxisOf(offset, axis),
                                                           speed, m_Elasticity, std::numeric_limits<float>::infinity(), dt);
                AxisOf(m_Velocity, axis) = speed;
            }
            else if (m_Inertia)
            {
                // The rate is the share of speed left after one second, whatever the frame rate.
                // With a rate of 0.25, a speed of 200 and a dt of 0.5, the factor is 0.5, so the
                // speed falls to 100 and the content moves 50. Below 1 unit per second it is set
                // to zero, since decay alone would only creep towards it.
                AxisOf(m_Velocity, axis) *= std::pow(m_DecelerationRate, dt);
                if (std::fabs(AxisOf(m_Velocity, axis)) < 1)
                    AxisOf(m_Velocity, axis) = 0;
                AxisOf(position, axis) += AxisOf(m_Velocity, axis) * dt;
            }
            else
                AxisOf(m_Velocity, axis) = 0;
        }
        if (m_Velocity != Vector2(0, 0))
        {
            if (m_MovementType == MovementType::Clamped)
            {
                // The offset is computed again for the new position, so inertia cannot carry
                // clamped content beyond the edge. The updated value is also what UpdateScrollbars
                // receives below.
                offset = CalculateOffset(position - anchored);
                position = position + offset;
            }
            static auto s_SetContentAnchoredPosition = UI_VIRTUAL_CALL(ScrollRect, SetContentAnchoredPosition);
            s_SetContentAnchoredPosition(this, position);
        }
    }
    // While dragging, the speed is sampled so that releasing the pointer continues the motion. The
    // dt test prevents a division by zero.
    if (m_Dragging && m_Inertia && dt > 0)
    {
        const Vector2 moved = (m_Content->get_anchoredPosition() - m_PrevPosition) * (1 / dt);
        // Blending smooths out uneven pointer events. A move of 10 units in 0.02 seconds is 500
        // per second, and with a weight of 0.2 a resting velocity becomes 100 in that frame.
        const Vector3 velocity = Vector3::Lerp(Vector3(m_Velocity.x, m_Velocity.y, 0), Vector3(moved.x, moved.y, 0), dt * 10);
        m_Velocity = Vector2(velocity.x, velocity.y);
    }
    if (!SameBounds(m_ViewBounds, m_PrevViewBounds) || !SameBounds(m_ContentBounds, m_PrevContentBounds) ||
        m_Content->get_anchoredPosition() != m_PrevPosition)
    {
        // The previous state is saved last, after the scrollbars and listeners have run. A
        // listener that repositions the content through SetNormalizedPosition is thus included in
        // it and does not cause another event next frame.
        UpdateScrollbars(offset);
        m_OnValueChanged->Invoke(get_normalizedPosition());
        UpdatePrevData();
    }
}

void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    // Without content there is nothing to move: a logged script error, not a failure of the caller.
    if (!Alive(m_Content))
    {
        try
        {
            ManagedRaiseFormat("System", "NullReferenceException", "ScrollRect has no content to position");
        }
        catch (const ManagedThrownException& thrown)
        {
            Debug::LogException(Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())),
                                Ref<Object>(this));
        }
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float hidden = AxisOf(m_ContentBounds.get_size(), axis) - AxisOf(m_ViewBounds.get_size(), axis);
    // Finds where the content's minimum edge must lie, then shifts the local position by the
    // difference from where it lies now. With a view from -50 to 50, content 300 long and a value
    // of 0.5, the edge goes to -50 - 0.5 * 200 = -150.
    const float contentMin = AxisOf(m_ViewBounds.get_min(), axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float position = AxisOf(local, axis) + contentMin - AxisOf(m_ContentBounds.get_min(), axis);
    // Tiny differences are ignored, so a scrollbar handing back nearly the value it was given
    // neither moves the content nor stops its inertia. A real move clears the velocity on this
    // axis, so that coasting doesn't carry it away from the requested position.
    if (std::fabs(AxisOf(local, axis) - position) > 0.01f)
    {
        AxisOf(local, axis) = position;
        m_Content->set_localPosition(local);
        AxisOf(m_Velocity, axis) = 0;
        UpdateBounds();
    }
}

void ScrollRect::UpdateBounds()
{
    const Rect view = get_viewRect()->get_rect();
    m_ViewBounds = Bounds(Vector3(view.get_center().x, view.get_center().y, 0), Vector3(view.get_width(), view.get_height(), 0));
    m_ContentBounds = GetBounds();
    if (!Alive(m_Content))
        return;
    Vector3 size = m_ContentBounds.get_size();
    Vector3 center = m_ContentBounds.get_center();
    // Content smaller than the view is treated as if it filled it, growing away from its pivot.
    // For a view from -50 to 50 and content from -50 to -10 with pivot 0, the excess is 60, the
    // center moves from -30 to 0 and the bounds become -50 to 50. CalculateOffset then leaves it
    // resting at its pivot side.
    const Vector3 excess = m_ViewBounds.get_size() - size;
    const Vector2 pivot = m_Content->get_pivot();
    for (int32_t axis = 0; axis < 2; ++axis)
        if (AxisOf(excess, axis) > 0)
        {
            AxisOf(center, axis) -= AxisOf(excess, axis) * (AxisOf(pivot, axis) - 0.5f);
            AxisOf(size, axis) = AxisOf(m_ViewBounds.get_size(), axis);
        }
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(center);
}

Bounds ScrollRect::GetBounds()
{
    if (!Alive(m_Content))
        return Bounds();
    const float big = std::numeric_limits<float>::max();
    // Starting from the extreme opposite values makes the first corner replace both limits. Taking
    // all four corners through the view's inverse matrix gives an axis-aligned box even if the
    // content is rotated or scaled.
    Vector3 min(big, big, big), max(-big, -big, -big);
    const Matrix4x4 toLocal = get_viewRect()->get_worldToLocalMatrix();
    m_Content->GetWorldCorners(m_Corners);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 v = toLocal.MultiplyPoint3x4(m_Corners->Elements()[i]);
        min = Vector3::Min(v, min);
        max = Vector3::Max(v, max);
    }
    Bounds bounds(min, Vector3(0, 0, 0));
    bounds.Encapsulate(max);
    return bounds;
}

// Returns the correction that would bring the content back to the view's edges after a shift by
// delta, or zero if it still covers the view. With a view from -50 to 50 and content from -150 to
// 150, a shift of 120 puts the left edge at -30, so offset.x is -20. Disabled axes and the
// unrestricted type give zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    Vector2 offset(0, 0);
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    Vector2 min(m_ContentBounds.get_min().x, m_ContentBounds.get_min().y);
    Vector2 max(m_ContentBounds.get_max().x, m_ContentBounds.get_max().y);
    const Vector3 viewMin = m_ViewBounds.get_min(), viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns an overshoot into a smaller one that grows ever more slowly and stays below viewSize,
// keeping its sign.
float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    const float sign = overStretching >= 0 ? 1.0f : -1.0f;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    if (Alive(m_HorizontalScrollbar))
    {
        const float width = m_ContentBounds.get_size().x;
        // The handle shows the visible share of the content and shrinks while it is pulled past an
        // edge. For a view of 100 and content of 400 it is 0.25, and with an offset of 20 it drops
        // to 0.2. Content without width gets a full handle instead of a division by zero.
        m_HorizontalScrollbar->set_size(width > 0 ? Mathf::Clamp01((m_ViewBounds.get_size().x - std::fabs(offset.x)) / width) : 1);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (Alive(m_VerticalScrollbar))
    {
        const float height = m_ContentBounds.get_size().y;
        m_VerticalScrollbar->set_size(height > 0 ? Mathf::Clamp01((m_ViewBounds.get_size().y - std::fabs(offset.y)) / height) : 1);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

void ScrollRect::UpdatePrevData()
{
    // LateUpdate also derives the drag velocity from this position, so it must be the one the
    // content had at the end of the last processed change.
    m_PrevPosition = Alive(m_Content) ? m_Content->get_anchoredPosition() : Vector2(0, 0);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

namespace
{
ManagedEnumRegistration<ScrollRect::MovementType> s_MovementType(kUIImageName, kUINamespace, "ScrollRect/MovementType");
ManagedClassRegistration<ScrollRect::ScrollRectEvent, Events::VeltoEvent<Vector2>> s_ScrollRectEvent(
    kUIImageName, kUINamespace, "ScrollRect/ScrollRectEvent",
    [](ManagedClassBuilder<ScrollRect::ScrollRectEvent>& c) { c.Serializable(); });
ManagedClassRegistration<ScrollRect, EventSystems::UIBehaviour> s_ScrollRect(
    kUIImageName, kUINamespace, "ScrollRect", [](ManagedClassBuilder<ScrollRect>& c) {
        // Each SerializeField follows the field it marks, so a new field must not be inserted
        // between the two. Drag state, velocity, cached bounds and the view reference are
        // registered as not serialized because they are rebuilt at run time.
        c.Attribute<ExecuteInEditMode>()
            .Attribute(ManagedClassOf<RequireComponent>(), ManagedNew<RequireComponent>(TypeOf<RectTransform>()).Get())
            .Implements<EventSystems::IBeginDragHandler>()
            .Implements<EventSystems::IInitializePotentialDragHandler>()
            .Implements<EventSystems::IDragHandler>()
            .Implements<EventSystems::IEndDragHandler>()
            .Implements<EventSystems::IScrollHandler>()
            .Implements<ICanvasElement>()
            .Field("m_Content", &ScrollRect::m_Content, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Horizontal", &ScrollRect::m_Horizontal, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Vertical", &ScrollRect::m_Vertical, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_MovementType", &ScrollRect::m_MovementType, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Elasticity", &ScrollRect::m_Elasticity, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Inertia", &ScrollRect::m_Inertia, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_DecelerationRate", &ScrollRect::m_DecelerationRate, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_OnValueChanged", &ScrollRect::m_OnValueChanged, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_PointerStartLocalCursor", &ScrollRect::m_PointerStartLocalCursor, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_ContentStartPosition", &ScrollRect::m_ContentStartPosition, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_ViewRect", &ScrollRect::m_ViewRect, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_ContentBounds", &ScrollRect::m_ContentBounds, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_ViewBounds", &ScrollRect::m_ViewBounds, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_Velocity", &ScrollRect::m_Velocity, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_Dragging", &ScrollRect::m_Dragging, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_PrevPosition", &ScrollRect::m_PrevPosition, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_PrevContentBounds", &ScrollRect::m_PrevContentBounds, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_PrevViewBounds", &ScrollRect::m_PrevViewBounds, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_HasRebuiltLayout", &ScrollRect::m_HasRebuiltLayout, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_Corners", &ScrollRect::m_Corners, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_content", &ScrollRect::get_content)
            .Method("set_content", &ScrollRect::set_content)
            .Method("get_horizontal", &ScrollRect::get_horizontal)
            .Method("set_horizontal", &ScrollRect::set_horizontal)
            .Method("get_vertical", &ScrollRect::get_vertical)
            .Method("set_vertical", &ScrollRect::set_vertical)
            .Method("get_movementType", &ScrollRect::get_movementType)
            .Method("set_movementType", &ScrollRect::set_movementType)
            .Method("get_elasticity", &ScrollRect::get_elasticity)
            .Method("set_elasticity", &ScrollRect::set_elasticity)
            .Method("get_inertia", &ScrollRect::get_inertia)
            .Method("set_inertia", &ScrollRect::set_inertia)
            .Method("get_decelerationRate", &ScrollRect::get_decelerationRate)
            .Method("set_decelerationRate", &ScrollRect::set_decelerationRate)
            .Method("get_scrollSensitivity", &ScrollRect::get_scrollSensitivity)
            .Method("set_scrollSensitivity", &ScrollRect::set_scrollSensitivity)
            .Method("get_horizontalScrollbar", &ScrollRect::get_horizontalScrollbar)
            .Method("set_horizontalScrollbar", &ScrollRect::set_horizontalScrollbar)
            .Method("get_verticalScrollbar", &ScrollRect::get_verticalScrollbar)
            .Method("set_verticalScrollbar", &ScrollRect::set_verticalScrollbar)
            .Method("get_onValueChanged", &ScrollRect::get_onValueChanged)
            .Method("set_onValueChanged", &ScrollRect::set_onValueChanged)
            .Method("get_velocity", &ScrollRect::get_velocity)
            .Method("set_velocity", &ScrollRect::set_velocity)
            .Method("get_viewRect", &ScrollRect::get_viewRect)
            .Method("get_normalizedPosition", &ScrollRect::get_normalizedPosition)
            .Method("set_normalizedPosition", &ScrollRect::set_normalizedPosition)
            .Method("get_horizontalNormalizedPosition", &ScrollRect::get_horizontalNormalizedPosition)
            .Method("set_horizontalNormalizedPosition", &ScrollRect::set_horizontalNormalizedPosition)
            .Method("get_verticalNormalizedPosition", &ScrollRect::get_verticalNormalizedPosition)
            .Method("set_verticalNormalizedPosition", &ScrollRect::set_verticalNormalizedPosition)
            .VirtualMethod(UI_VIRTUAL(ScrollRect, Rebuild))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnEnable))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnDisable))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, IsActive))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, StopMovement))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnScroll))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnInitializePotentialDrag))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnBeginDrag))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnEndDrag))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, OnDrag))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, SetContentAnchoredPosition))
            .VirtualMethod(UI_VIRTUAL(ScrollRect, LateUpdate))
            .Method("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition)
            .Method("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition)
            .Method("SetNormalizedPosition", &ScrollRect::SetNormalizedPosition)
            .Method("EnsureLayoutHasRebuilt", &ScrollRect::EnsureLayoutHasRebuilt)
            .Method("UpdateBounds", &ScrollRect::UpdateBounds)
            .Method("GetBounds", &ScrollRect::GetBounds)
            .Method("CalculateOffset", &ScrollRect::CalculateOffset)
            .Method("RubberDelta", &ScrollRect::RubberDelta)
            .Method("UpdateScrollbars", &ScrollRect::UpdateScrollbars)
            .Method("UpdatePrevData", &ScrollRect::UpdatePrevData);
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(ScrollRect)

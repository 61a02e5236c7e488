// Scroll rect: makes a content rect scrollable inside the component's own rect (the view) by
// drags and the wheel, confined freely, elastically or clamped, with inertia after a drag, and
// keeps optional scrollbars in step both ways.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace VeltoEngine
{
namespace UI
{
// Keeps the settings, the velocity and the bounds that carry over from one call to the next. Most
// property setters just store their value, so a new setting takes effect when a later drag, wheel
// or frame call reads it. The normalized setters for single axes all end in SetNormalizedPosition,
// with axis 0 for x and 1 for y. The scrollbar setters are defined out of line, since changing a
// bar also changes which bar may move the content.
struct ScrollRect : EventSystems::UIBehaviour
{
    // Clamped corrects a move past the edge in the same call, while Elastic lets the content stand
    // past it and brings it back over the following LateUpdate calls.
    enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    struct ScrollRectEvent : Events::VeltoEvent<Vector2> {};
    typedef EventSystems::PointerEventData PointerEventData;

    Ref<RectTransform> m_Content;
    // The axis flags limit drags and the wheel, but not the normalized setters, which move the
    // content even on a disabled axis.
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    // Share of the velocity left after one second without a drag: at 0.135 a speed of 100 falls to
    // 13.5.
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1.0f;
    Ref<Scrollbar> m_HorizontalScrollbar;
    Ref<Scrollbar> m_VerticalScrollbar;
    Ref<ScrollRectEvent> m_OnValueChanged;
    Vector2 m_PointerStartLocalCursor{0, 0};
    Vector2 m_ContentStartPosition{0, 0};
    Ref<RectTransform> m_ViewRect;
    Bounds m_ContentBounds{};
    Bounds m_ViewBounds{};
    Vector2 m_Velocity{0, 0};
    bool m_Dragging = false;
    Vector2 m_PrevPosition{0, 0};
    Bounds m_PrevContentBounds{};
    Bounds m_PrevViewBounds{};
    bool m_HasRebuiltLayout = false;
    Ref<System::Array<Vector3>> m_Corners;

    ScrollRect();

    Ref<RectTransform> get_content() { return m_Content; }
    void set_content(Ref<RectTransform> value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    MovementType get_movementType() { return m_MovementType; }
    void set_movementType(MovementType value) { m_MovementType = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    Ref<Scrollbar> get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Ref<Scrollbar> value);
    Ref<Scrollbar> get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Ref<Scrollbar> value);
    Ref<ScrollRectEvent> get_onValueChanged() { return m_OnValueChanged; }
    // Replaces the whole event object, so listeners added to the former one are not carried over.
    void set_onValueChanged(Ref<ScrollRectEvent> value) { m_OnValueChanged = value; }
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
    Ref<RectTransform> get_viewRect();
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    void Rebuild(CanvasUpdate executing);
    void OnEnable();
    void OnDisable();
    bool IsActive();
    // Clears only the velocity; the content stays where it is and m_Dragging is left as it was.
    void StopMovement() { m_Velocity = Vector2(0, 0); }
    void OnScroll(Ref<PointerEventData> data);
    void OnInitializePotentialDrag(Ref<PointerEventData> eventData);
    void OnBeginDrag(Ref<PointerEventData> eventData);
    void OnEndDrag(Ref<PointerEventData> eventData);
    void OnDrag(Ref<PointerEventData> eventData);
    void SetContentAnchoredPosition(Vector2 position);
    void LateUpdate();
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // A value maps onto the content's spare length: 1000 units in a view of 400 leave 600, so 0.5
    // on y puts a top-pivoted content at 300. A move within 0.01 units is dropped and keeps the
    // velocity; a real move clears it.
    void SetNormalizedPosition(float value, int32_t axis);
    void EnsureLayoutHasRebuilt();
    void UpdateBounds();
    Bounds GetBounds();
    Vector2 CalculateOffset(Vector2 delta);
    // Keeps the sign of the overstretch and shortens its length: 100 past the edge of a 400 view
    // gives about 48.35, and -100 gives about -48.35.
    static float RubberDelta(float overStretching, float viewSize);
    void UpdateScrollbars(Vector2 offset);
    void UpdatePrevData();

private:
    Ref<Events::VeltoAction1> Listener(int32_t axis);
};
} // namespace UI
} // namespace VeltoEngine

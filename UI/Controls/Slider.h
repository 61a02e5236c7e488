// Slider: a value between a minimum and a maximum (optionally whole numbers) shown by stretching
// a fill rect (or filling a filled image) and placing a handle, moved by drags, by arrow keys along
// its axis and by script, reported through a float event.
#pragma once

#include <cmath>

#include "ScriptApi/Events/Events.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdateRegistry.h"

namespace VeltoEngine
{
namespace UI
{
struct Image;

struct Slider : Selectable
{
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    struct SliderEvent : Events::VeltoEvent<float> {};

    Ref<RectTransform> m_FillRect;
    Ref<RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    float m_MinValue = 0;
    float m_MaxValue = 1;
    bool m_WholeNumbers = false;
    float m_Value = 1;
    Ref<SliderEvent> m_OnValueChanged;
    Ref<Image> m_FillImage;
    Ref<Transform> m_FillTransform;
    Ref<RectTransform> m_FillContainerRect;
    Ref<Transform> m_HandleTransform;
    Ref<RectTransform> m_HandleContainerRect;
    Vector2 m_Offset{0, 0};
    DrivenRectTransformTracker m_Tracker{};

    Slider();

    Ref<RectTransform> get_fillRect() { return m_FillRect; }
    void set_fillRect(Ref<RectTransform> value);
    Ref<RectTransform> get_handleRect() { return m_HandleRect; }
    void set_handleRect(Ref<RectTransform> value);
    Direction get_direction() { return m_Direction; }
    void set_direction(Direction value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_normalizedValue();
    void set_normalizedValue(float value);
    Ref<SliderEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<SliderEvent> value) { m_OnValueChanged = value; }
    float get_stepSize() { return m_WholeNumbers ? 1 : (m_MaxValue - m_MinValue) * 0.1f; }
    Axis get_axis() { return (m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft) ? Axis::Horizontal : Axis::Vertical; }
    bool get_reverseValue() { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }

    void Rebuild(CanvasUpdate) {}
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void UpdateCachedReferences();
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    void UpdateVisuals();
    bool MayDrag(Ref<PointerEventData> eventData);
    void UpdateDrag(Ref<PointerEventData> eventData, Ref<Object> cam);
    void OnPointerDown(Ref<PointerEventData> eventData);
    void OnDrag(Ref<PointerEventData> eventData);
    void OnMove(Ref<AxisEventData> eventData);
    Ref<Selectable> FindSelectableOnLeft();
    Ref<Selectable> FindSelectableOnRight();
    Ref<Selectable> FindSelectableOnUp();
    Ref<Selectable> FindSelectableOnDown();
    void OnInitializePotentialDrag(Ref<PointerEventData> eventData) { eventData->useDragThreshold = false; }
    void SetDirection(Direction direction, bool includeRectLayouts);
};

// Shared by the value controls: the nearest whole number, halves away from zero.
inline float RoundHalfAway(float value) { return std::round(value); }
} // namespace UI
} // namespace VeltoEngine

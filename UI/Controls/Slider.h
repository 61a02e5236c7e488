// Slider: a value between a minimum and a maximum (optionally whole numbers) shown by stretching
// a fill rect (or filling a filled image) and placing a handle, moved by drags, by arrow keys along
// its axis and by script, reported through a float event.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "UI/Controls/DirectionalSelectable.h"
#include "UI/Core/CanvasUpdateRegistry.h"

namespace VeltoEngine
{
namespace UI
{
struct Image;

struct Slider : DirectionalSelectable<Slider>
{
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

    void Rebuild(CanvasUpdate) {}
    void OnEnable();
    void UpdateCachedReferences();
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    void UpdateVisuals();
    void UpdateDrag(Ref<PointerEventData> eventData, Ref<Object> cam);
    void OnPointerDown(Ref<PointerEventData> eventData);
    void OnDrag(Ref<PointerEventData> eventData);
};
} // namespace UI
} // namespace VeltoEngine

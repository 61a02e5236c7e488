// Scrollbar: a value between 0 and 1, optionally in steps, shown by a handle whose length is a
// fraction of its container; dragging moves the handle, holding the track pages toward the
// pointer once a frame. The scroll rect drives and listens to it.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "UI/Controls/DirectionalSelectable.h"
#include "UI/Core/CanvasUpdateRegistry.h"

namespace VeltoEngine
{
namespace UI
{
struct Scrollbar : DirectionalSelectable<Scrollbar>
{
    struct ScrollEvent : Events::VeltoEvent<float> {};

    Ref<RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    float m_Value = 1;
    float m_Size = 0.2f;
    int32_t m_NumberOfSteps = 0;
    Ref<ScrollEvent> m_OnValueChanged;
    Ref<RectTransform> m_ContainerRect;
    Vector2 m_Offset{0, 0};
    DrivenRectTransformTracker m_Tracker{};
    Ref<Coroutine> m_PointerDownRepeat;
    bool isPointerDownAndNotDragging = false;

    Scrollbar();

    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    Ref<ScrollEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<ScrollEvent> value) { m_OnValueChanged = value; }
    float get_stepSize() { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }

    void Rebuild(CanvasUpdate) {}
    void OnEnable();
    void UpdateCachedReferences();
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    void UpdateVisuals();
    void UpdateDrag(Ref<PointerEventData> eventData);
    void OnPointerDown(Ref<PointerEventData> eventData);
    void OnPointerUp(Ref<PointerEventData> eventData);
    void OnBeginDrag(Ref<PointerEventData> eventData);
    void OnDrag(Ref<PointerEventData> eventData);
    ManagedCoroutine ClickRepeat(Ref<PointerEventData> eventData);
};
} // namespace UI
} // namespace VeltoEngine

// Button fires a parameterless event when clicked or submitted; Toggle holds an on/off value
// shown by fading its check graphic; ToggleGroup keeps at most one of its toggles on.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdateRegistry.h"

namespace VeltoEngine
{
namespace UI
{
struct Button : Selectable
{
    struct ButtonClickedEvent : Events::VeltoEvent<> {};

    Ref<ButtonClickedEvent> m_OnClick;

    Button();
    Ref<ButtonClickedEvent> get_onClick() const { return m_OnClick; }
    void set_onClick(Ref<ButtonClickedEvent> value) { m_OnClick = value; }
    void Press();
    void OnPointerClick(Ref<PointerEventData> eventData);
    void OnSubmit(Ref<BaseEventData> eventData);
    ManagedCoroutine OnFinishSubmit();
};

struct ToggleGroup;

struct Toggle : Selectable
{
    enum class ToggleTransition : int32_t
    {
        None = 0,
        Fade = 1,
    };
    struct ToggleEvent : Events::VeltoEvent<bool> {};

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> m_Group;
    Ref<ToggleEvent> onValueChanged;
    bool m_IsOn = false;

    Toggle();
    Ref<ToggleGroup> get_group() const { return m_Group; }
    void set_group(Ref<ToggleGroup> value);
    bool get_isOn() const { return m_IsOn; }
    void set_isOn(bool value) { Set(value, true); }
    void Set(bool value, bool sendCallback);
    void PlayEffect(bool instant);
    void SetToggleGroup(Ref<ToggleGroup> newGroup, bool setMemberValue);
    void InternalToggle();
    void OnEnable();
    void OnDisable();
    void Awake();
    void Start() { PlayEffect(true); }
    // Run-time canvas rebuilds leave a toggle as it is; it never registers for them.
    void Rebuild(CanvasUpdate) {}
    void OnPointerClick(Ref<PointerEventData> eventData);
    void OnSubmit(Ref<BaseEventData>) { InternalToggle(); }
};

struct ToggleGroup : EventSystems::UIBehaviour
{
    typedef System::Collections::Generic::List<Ref<Toggle>> ToggleList;

    bool m_AllowSwitchOff = false;
    Ref<ToggleList> m_Toggles;

    ToggleGroup();
    bool get_allowSwitchOff() const { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }
    void ValidateToggleIsInGroup(Ref<Toggle> toggle);
    void NotifyToggleOn(Ref<Toggle> toggle);
    void UnregisterToggle(Ref<Toggle> toggle);
    void RegisterToggle(Ref<Toggle> toggle);
    bool AnyTogglesOn();
    // The registered toggles that are on now, in list order (a new list per call).
    Ref<ToggleList> ActiveToggles();
    void SetAllTogglesOff();
};
}
}

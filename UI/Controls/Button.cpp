/*
 * Turns clicks and submits into a button's event or a toggle's new value, keeps the toggles of a
 * group exclusive, and registers these classes with the managed side. Toggle input ends in
 * Toggle::Set, which may ask its group to switch the others off; the group does so through their
 * own Set, and the recursion ends because Set ignores an unchanged value. A toggle is in its
 * group's list only while enabled, whereas m_Group remembers the choice across disabling.
 */
#include "UI/Controls/Button.h"

#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;
using EventSystems::Same;

Button::Button() : m_OnClick(ManagedNew<ButtonClickedEvent>()) {}

// Does nothing on an inactive or non-interactable button, so callers need no check of their own.
void Button::Press()
{
    if (!IsActiveOf(this) || !CallIsInteractable(this))
        return;
    m_OnClick->Invoke();
}

void Button::OnPointerClick(Ref<PointerEventData> eventData)
{
    if (eventData->button != PointerEventData::InputButton::Left)
        return;
    Press();
}

void Button::OnSubmit(Ref<BaseEventData>)
{
    Press();
    // A listener may have disabled the button.
    if (!IsActiveOf(this) || !CallIsInteractable(this))
        return;
    // A submit has no pointer press to show, so the pressed look is set here and the coroutine
    // takes it back later.
    CallDoStateTransition(this, SelectionState::Pressed, false);
    StartCoroutine(OnFinishSubmit().Get());
}

// Waits for the fade duration in unscaled time, then returns to the selection state current at
// that moment, not the one at the start. With a fade of 0.1 and frames of 0.04 it yields three
// times (0.04, 0.08, 0.12); with a fade of 0 it never yields.
ManagedCoroutine Button::OnFinishSubmit()
{
    const float fadeTime = m_Colors.m_FadeDuration;
    float elapsedTime = 0;
    while (elapsedTime < fadeTime)
    {
        elapsedTime += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    CallDoStateTransition(this, m_CurrentSelectionState, false);
}

Toggle::Toggle() : onValueChanged(ManagedNew<ToggleEvent>()) {}

void Toggle::set_group(Ref<ToggleGroup> value)
{
    SetToggleGroup(value, true);
    PlayEffect(true);
}

// Moves the toggle between group lists. With setMemberValue false only the registration changes:
// OnEnable passes the current group to join again, and OnDisable passes null to leave while
// m_Group is kept. The latter relies on IsActiveOf being false by then, or the toggle would be
// registered again straight away.
void Toggle::SetToggleGroup(Ref<ToggleGroup> newGroup, bool setMemberValue)
{
    Ref<ToggleGroup> oldGroup = m_Group;
    if (Alive(m_Group))
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        m_Group = newGroup;
    if (Alive(m_Group) && IsActiveOf(this))
        m_Group->RegisterToggle(this);
    // Only an active toggle that is on and enters a different group switches the others off.
    // OnEnable passes the group it already has, so it does not notify.
    if (Alive(newGroup) && !Same(newGroup, oldGroup) && m_IsOn && IsActiveOf(this))
        m_Group->NotifyToggleOn(this);
}

void Toggle::Set(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    // Stored before the group is asked: the toggles being switched off call AnyTogglesOn, and must
    // find this one on to accept being off.
    m_IsOn = value;
    if (Alive(m_Group) && IsActiveOf(this))
    {
        // If the only toggle that is on is switched off and the group does not allow that, it goes
        // back on. With A on and B clicked, B becomes true first, then A's Set(false) finds B on
        // and A stays off.
        if (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->m_AllowSwitchOff))
        {
            m_IsOn = true;
            m_Group->NotifyToggleOn(this);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    // Passes the final m_IsOn rather than value, so a refused switch-off still calls the
    // listeners, with true.
    if (sendCallback)
        onValueChanged->Invoke(m_IsOn);
}

void Toggle::PlayEffect(bool instant)
{
    if (!Alive(graphic))
        return;
    graphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle()
{
    if (!IsActiveOf(this) || !CallIsInteractable(this))
        return;
    set_isOn(!m_IsOn);
}

void Toggle::Awake()
{
    Selectable::Awake();
    // The limits 0 and 1 are the lowest and highest ToggleTransition values and must follow the
    // enum if it grows.
    toggleTransition = ToggleTransition(EventSystems::CheckStoredEnum(int32_t(toggleTransition), 0, 1,
                                                                      int32_t(ToggleTransition::Fade), "toggleTransition", this));
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    // Leaves the group before the base class is disabled, the reverse of the order in OnEnable.
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnPointerClick(Ref<PointerEventData> eventData)
{
    if (eventData->button != PointerEventData::InputButton::Left)
        return;
    InternalToggle();
}

ToggleGroup::ToggleGroup() : m_Toggles(ManagedNew<ToggleList>()) {}

// Raises an ArgumentException for a dead or unregistered toggle. Toggles therefore have to
// register before they notify, which is why they test IsActiveOf first.
void ToggleGroup::ValidateToggleIsInGroup(Ref<Toggle> toggle)
{
    if (!Alive(toggle) || !m_Toggles->Contains(toggle))
    {
        std::string toggleName = Alive(toggle) ? ManagedStringToCpp(toggle->get_name().Get()).c_str() : "Null";
        std::string groupName = ManagedStringToCpp(get_name().Get()).c_str();
        ManagedRaiseFormat("System", "ArgumentException", "Toggle %s is not part of ToggleGroup %s", toggleName.c_str(),
                           groupName.c_str());
    }
}

void ToggleGroup::NotifyToggleOn(Ref<Toggle> toggle)
{
    ValidateToggleIsInGroup(toggle);
    // set_isOn runs listeners, which may change the list, so the count is read again on each step.
    // Every toggle that was on also reports its own change.
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
    {
        Ref<Toggle> other = (*m_Toggles)[i];
        if (other.Get() == toggle.Get())
            continue;
        other->set_isOn(false);
    }
}

void ToggleGroup::UnregisterToggle(Ref<Toggle> toggle)
{
    if (m_Toggles->Contains(toggle))
        m_Toggles->Remove(toggle);
}

void ToggleGroup::RegisterToggle(Ref<Toggle> toggle)
{
    if (!m_Toggles->Contains(toggle))
        m_Toggles->Add(toggle);
}

bool ToggleGroup::AnyTogglesOn()
{
    // Destroyed toggles can still be in the list and are passed over.
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        if (Alive((*m_Toggles)[i]) && (*m_Toggles)[i]->m_IsOn)
            return true;
    return false;
}

Ref<ToggleGroup::ToggleList> ToggleGroup::ActiveToggles()
{
    Ref<ToggleList> active = ManagedNew<ToggleList>();
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        if ((*m_Toggles)[i]->m_IsOn)
            active->Add((*m_Toggles)[i]);
    return active;
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool oldAllowSwitchOff = m_AllowSwitchOff;
    // Without this the last toggle to go off would find no other one on and switch itself back on
    // in Set. The old setting returns afterwards, so the group may end up with none on even where
    // clicks cannot do that.
    m_AllowSwitchOff = true;
    for (int32_t i = 0; i < m_Toggles->get_Count(); ++i)
        (*m_Toggles)[i]->set_isOn(false);
    m_AllowSwitchOff = oldAllowSwitchOff;
}

namespace
{
ManagedClass* FormerClass() { return ManagedClassOf<FormerlySerializedAsAttribute>(); }

ManagedClassRegistration<Button::ButtonClickedEvent, Events::VeltoEvent<>> s_ButtonClickedEvent(
    kUIImageName, kUINamespace, "Button/ButtonClickedEvent", [](ManagedClassBuilder<Button::ButtonClickedEvent>& c) {
        c.Serializable();
    });
// The former name lets data saved with the field called "onClick" load into m_OnClick.
ManagedClassRegistration<Button, Selectable> s_Button(kUIImageName, kUINamespace, "Button", [](ManagedClassBuilder<Button>& c) {
    c.Implements<EventSystems::IPointerClickHandler>()
        .Implements<EventSystems::ISubmitHandler>()
        .Field("m_OnClick", &Button::m_OnClick, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), UI::FormerName("onClick"))
        .Method("get_onClick", &Button::get_onClick)
        .Method("set_onClick", &Button::set_onClick)
        .Method("Press", &Button::Press)
        .VirtualMethod(UI_VIRTUAL(Button, OnPointerClick))
        .VirtualMethod(UI_VIRTUAL(Button, OnSubmit))
        .Method("OnFinishSubmit", &Button::OnFinishSubmit);
});
ManagedEnumRegistration<Toggle::ToggleTransition> s_ToggleTransition(kUIImageName, kUINamespace,
                                                                      "Toggle/ToggleTransition");
ManagedClassRegistration<Toggle::ToggleEvent, Events::VeltoEvent<bool>> s_ToggleEvent(
    kUIImageName, kUINamespace, "Toggle/ToggleEvent",
    [](ManagedClassBuilder<Toggle::ToggleEvent>& c) { c.Serializable(); });
ManagedClassRegistration<Toggle, Selectable> s_Toggle(kUIImageName, kUINamespace, "Toggle", [](ManagedClassBuilder<Toggle>& c) {
    c.Implements<EventSystems::IPointerClickHandler>()
        .Implements<ICanvasElement>()
        .Implements<EventSystems::ISubmitHandler>()
        .Field("toggleTransition", &Toggle::toggleTransition)
        .Field("graphic", &Toggle::graphic)
        .Field("m_Group", &Toggle::m_Group, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("m_IsOn", &Toggle::m_IsOn, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), UI::FormerName("m_IsActive"))
        .Method("get_group", &Toggle::get_group)
        .Method("set_group", &Toggle::set_group)
        .Method("get_isOn", &Toggle::get_isOn)
        .Method("set_isOn", &Toggle::set_isOn)
        .Method("Set", &Toggle::Set)
        .Method("PlayEffect", &Toggle::PlayEffect)
        .Method("SetToggleGroup", &Toggle::SetToggleGroup)
        .Method("InternalToggle", &Toggle::InternalToggle)
        .VirtualMethod(UI_VIRTUAL(Toggle, OnEnable))
        .VirtualMethod(UI_VIRTUAL(Toggle, OnDisable))
        .VirtualMethod(UI_VIRTUAL(Toggle, Awake))
        .VirtualMethod(UI_VIRTUAL(Toggle, Start))
        .VirtualMethod(UI_VIRTUAL(Toggle, Rebuild))
        .VirtualMethod(UI_VIRTUAL(Toggle, OnPointerClick))
        .VirtualMethod(UI_VIRTUAL(Toggle, OnSubmit));
});
// m_AllowSwitchOff is marked for serialization but m_Toggles is not: the list is rebuilt as
// toggles register in OnEnable.
ManagedClassRegistration<ToggleGroup, EventSystems::UIBehaviour> s_ToggleGroup(
    kUIImageName, kUINamespace, "ToggleGroup", [](ManagedClassBuilder<ToggleGroup>& c) {
        c.Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Toggles", &ToggleGroup::m_Toggles, kManagedFieldPrivate)
            .Method("get_allowSwitchOff", &ToggleGroup::get_allowSwitchOff)
            .Method("set_allowSwitchOff", &ToggleGroup::set_allowSwitchOff)
            .Method("NotifyToggleOn", &ToggleGroup::NotifyToggleOn)
            .Method("UnregisterToggle", &ToggleGroup::UnregisterToggle)
            .Method("RegisterToggle", &ToggleGroup::RegisterToggle)
            .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
            .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
            .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff);
    });
}
}
}

VELTO_UI_UNIT(Button)

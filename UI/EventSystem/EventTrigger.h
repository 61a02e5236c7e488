// EventTrigger: a component that takes every UI event and hands each to the stored callbacks of
// its kind, so that a scene wires events to methods without code of its own. Entries run in list
// order; several entries of one kind all run.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "UI/EventSystem/ExecuteEvents.h"

namespace VeltoEngine
{
namespace EventSystems
{
// One member per handler interface, numbered as stored entries keep them.
enum class EventTriggerType : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};

struct EventTrigger : MonoBehaviour
{
    // Called with the event's record.
    struct TriggerEvent : Events::VeltoEvent<Ref<ManagedObject>> {};

    struct Entry : ManagedObject
    {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Ref<TriggerEvent> callback;

        Entry();
    };
    typedef System::Collections::Generic::List<Ref<Entry>> EntryList;

    Ref<EntryList> m_Delegates;
    // Kept for old callers ("Please use triggers instead"); nothing reads or stores it.
    Ref<EntryList> delegates;

    Ref<EntryList> get_triggers();
    void set_triggers(Ref<EntryList> value) { m_Delegates = value; }

    void OnPointerEnter(Ref<PointerEventData> eventData) { Execute(EventTriggerType::PointerEnter, eventData); }
    void OnPointerExit(Ref<PointerEventData> eventData) { Execute(EventTriggerType::PointerExit, eventData); }
    void OnDrag(Ref<PointerEventData> eventData) { Execute(EventTriggerType::Drag, eventData); }
    void OnDrop(Ref<PointerEventData> eventData) { Execute(EventTriggerType::Drop, eventData); }
    void OnPointerDown(Ref<PointerEventData> eventData) { Execute(EventTriggerType::PointerDown, eventData); }
    void OnPointerUp(Ref<PointerEventData> eventData) { Execute(EventTriggerType::PointerUp, eventData); }
    void OnPointerClick(Ref<PointerEventData> eventData) { Execute(EventTriggerType::PointerClick, eventData); }
    void OnSelect(Ref<BaseEventData> eventData) { Execute(EventTriggerType::Select, eventData); }
    void OnDeselect(Ref<BaseEventData> eventData) { Execute(EventTriggerType::Deselect, eventData); }
    void OnScroll(Ref<PointerEventData> eventData) { Execute(EventTriggerType::Scroll, eventData); }
    void OnMove(Ref<AxisEventData> eventData) { Execute(EventTriggerType::Move, eventData); }
    void OnUpdateSelected(Ref<BaseEventData> eventData) { Execute(EventTriggerType::UpdateSelected, eventData); }
    void OnInitializePotentialDrag(Ref<PointerEventData> eventData)
    {
        Execute(EventTriggerType::InitializePotentialDrag, eventData);
    }
    void OnBeginDrag(Ref<PointerEventData> eventData) { Execute(EventTriggerType::BeginDrag, eventData); }
    void OnEndDrag(Ref<PointerEventData> eventData) { Execute(EventTriggerType::EndDrag, eventData); }
    void OnSubmit(Ref<BaseEventData> eventData) { Execute(EventTriggerType::Submit, eventData); }
    void OnCancel(Ref<BaseEventData> eventData) { Execute(EventTriggerType::Cancel, eventData); }

    // Stored entries are checked when the component wakes: an entry of an unknown kind is
    // dropped, one without callbacks or with a call whose target is gone is named; each with a
    // logged error, the other entries kept.
    void Awake();

    // Runs the entries of one kind with the record.
    void Execute(EventTriggerType id, Ref<BaseEventData> eventData);
};
}
}

/*
 * Turns incoming UI events into runs of stored callbacks and tells the script runtime which events
 * the component accepts. A handler method in the header passes its event type and record to
 * Execute, which reads the list that get_triggers hands out and invokes the matching entries.
 * Awake goes over the same list beforehand, drops what cannot be matched and logs what would do
 * nothing. The registrations at the end matter as much as the methods: event dispatch picks
 * components by the handler interfaces named there, and stored data is read through the fields
 * named there.
 */
#include "UI/EventSystem/EventTrigger.h"

#include <string>

#include "Runtime/Serialize/ConvertingReadTables.h"
#include "ScriptApi/Application/Application.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace EventSystems
{
namespace
{
// Indexed by the numeric value of EventTriggerType, so the order must follow the enum: index 4
// must be PointerClick. The names appear in the messages of Awake.
const char* const kTypeNames[] = {"PointerEnter", "PointerExit",    "PointerDown", "PointerUp", "PointerClick",
                                  "Drag",         "Drop",           "Scroll",      "UpdateSelected", "Select",
                                  "Deselect",     "Move",           "InitializePotentialDrag", "BeginDrag",
                                  "EndDrag",      "Submit",         "Cancel"};
constexpr int32_t kTypeCount = int32_t(sizeof(kTypeNames) / sizeof(kTypeNames[0]));
// Compares only the count: the last value, Cancel, is 16, so 17 names are required. Two swapped
// names would still compile, so the order has to be kept by hand.
static_assert(kTypeCount == int32_t(EventTriggerType::Cancel) + 1, "one name per event type");

void LogEntryError(EventTrigger* trigger, const std::string& text)
{
    // The trigger goes along as the second argument, so the message carries the component it is
    // about and not just the text.
    Debug::LogError(Ref<ManagedObject>(ManagedStringNew(("EventTrigger: " + text).c_str())), Ref<Object>(trigger));
}

std::string MethodName(Events::PersistentCall& call)
{
    // A call may have no method name stored; the message then has an empty name instead of reading
    // a null string.
    return call.m_TargetMethodName ? ManagedStringToCpp(call.m_TargetMethodName.Get()).c_str() : "";
}
} // namespace

// A new entry has its event from the start, so code that builds entries can add calls to callback
// at once without a null check.
EventTrigger::Entry::Entry() : callback(ManagedNew<TriggerEvent>()) {}

Ref<EventTrigger::EntryList> EventTrigger::get_triggers()
{
    // The list is made on first use and kept, so entries added through the returned reference stay
    // with the component. Code that must not create a list has to read m_Delegates itself, as
    // Awake does.
    if (!m_Delegates)
        m_Delegates = ManagedNew<EntryList>();
    return m_Delegates;
}

void EventTrigger::Execute(EventTriggerType id, Ref<BaseEventData> eventData)
{
    // This reference keeps the walk on one list even if a callback sets another one on the
    // trigger.
    Ref<EntryList> triggers = get_triggers();
    // The count is taken before any callback runs, so entries that a callback appends wait for the
    // next event.
    const int32_t count = triggers->get_Count();
    // A callback may take entries off the list: the walk stops where the list now ends.
    for (int32_t i = 0; i < count && i < triggers->get_Count(); ++i)
    {
        // Holds the entry while its callback runs, even if that callback removes it from the list.
        Ref<Entry> entry = (*triggers)[i];
        if (entry && entry->eventID == id && entry->callback)
            entry->callback->Invoke(Ref<ManagedObject>(eventData));
    }
}

void EventTrigger::Awake()
{
    if (!m_Delegates)
        return;
    // Two positions are kept: i is the place in the shrinking list, stored the place in the list
    // as it was loaded, which the messages use. With types 40, 2, 3, the first is removed at i 0,
    // and type 2 is then read at i 0 but named as stored entry 1.
    for (int32_t i = 0, stored = 0; i < m_Delegates->get_Count(); ++stored)
    {
        Ref<Entry> entry = (*m_Delegates)[i];
        // A null entry gets -1, which fails the range check and is reported and removed like any
        // other unknown type.
        const int32_t id = entry ? int32_t(entry->eventID) : -1;
        if (!entry || id < 0 || id >= kTypeCount)
        {
            LogEntryError(this, "stored entry " + std::to_string(stored) + " has the unknown event type " +
                                    std::to_string(id) + "; it is removed.");
            // After the removal the next entry sits at i, so i stays put while the loop header
            // still advances stored.
            m_Delegates->RemoveAt(i);
            continue;
        }
        const std::string which = "stored entry " + std::to_string(stored) + " (" + kTypeNames[id] + ")";
        // Read before the missing callback is replaced below, so such an entry is still reported
        // as having no callbacks, although it leaves here with an empty event.
        Ref<Events::PersistentCallGroup> group = entry->callback ? entry->callback->m_PersistentCalls : nullptr;
        if (!entry->callback)
            entry->callback = ManagedNew<TriggerEvent>();
        if (!group || !group->m_CallList || group->m_CallList->get_Count() == 0)
            LogEntryError(this, which + " has no callbacks.");
        else
            for (int32_t c = 0; c < group->m_CallList->get_Count(); ++c)
            {
                Ref<Events::PersistentCall> call = (*group->m_CallList)[c];
                // A null call is passed over without a message. The implicit object test is used
                // because it also covers a reference whose object no longer exists.
                if (call && !Object::op_Implicit(call->m_TargetObject))
                    LogEntryError(this, which + " calls " + MethodName(*call) + " on an object that is missing; that call is skipped.");
            }
        ++i;
    }
}

namespace
{
ManagedClass* FormerClass() { return ManagedClassOf<FormerlySerializedAsAttribute>(); }

ManagedEnumRegistration<EventTriggerType> s_EventTriggerType(kUIImageName, kUIEventSystemsNamespace, "EventTriggerType");
ManagedClassRegistration<EventTrigger::TriggerEvent, Events::VeltoEvent<Ref<ManagedObject>>> s_TriggerEvent(
    kUIImageName, kUIEventSystemsNamespace, "EventTrigger/TriggerEvent", [](ManagedClassBuilder<EventTrigger::TriggerEvent>& c) {
        c.Serializable();
        // Stored calls of the event's own form take the record.
        Events::VeltoEventBase::SetEventArgumentClasses(ManagedClassOf<EventTrigger::TriggerEvent>(),
                                                        {ManagedClassOf<BaseEventData>()});
    });
ManagedClassRegistration<EventTrigger::Entry> s_Entry(kUIImageName, kUIEventSystemsNamespace, "EventTrigger/Entry",
                                                      [](ManagedClassBuilder<EventTrigger::Entry>& c) {
                                                          // These names are the keys under which an entry is
                                                          // stored; renaming one here would cut it off from
                                                          // existing data.
                                                          c.Serializable()
                                                              .Field("eventID", &EventTrigger::Entry::eventID)
                                                              .Field("callback", &EventTrigger::Entry::callback);
                                                      });
ManagedClassRegistration<EventTrigger, MonoBehaviour> s_EventTrigger(
    kUIImageName, kUIEventSystemsNamespace, "EventTrigger", [](ManagedClassBuilder<EventTrigger>& c) {
        // An event is sent only to components that are instances of its handler interface, so an
        // interface left out here would keep that event from the trigger even though the method
        // exists. The list itself is stored under m_Delegates, while the public delegates member
        // is marked as not serialized, which leaves the older name free to be redirected to
        // m_Delegates.
        c.Implements<IPointerEnterHandler>()
            .Implements<IPointerExitHandler>()
            .Implements<IDragHandler>()
            .Implements<IDropHandler>()
            .Implements<IPointerDownHandler>()
            .Implements<IPointerUpHandler>()
            .Implements<IPointerClickHandler>()
            .Implements<ISelectHandler>()
            .Implements<IDeselectHandler>()
            .Implements<IScrollHandler>()
            .Implements<IMoveHandler>()
            .Implements<IUpdateSelectedHandler>()
            .Implements<IInitializePotentialDragHandler>()
            .Implements<IBeginDragHandler>()
            .Implements<IEndDragHandler>()
            .Implements<ISubmitHandler>()
            .Implements<ICancelHandler>()
            .Field("m_Delegates", &EventTrigger::m_Delegates, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("delegates"))
            .Field("delegates", &EventTrigger::delegates, kManagedFieldNotSerialized)
            .Method("get_triggers", &EventTrigger::get_triggers)
            .Method("set_triggers", &EventTrigger::set_triggers)
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnPointerEnter))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnPointerExit))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnDrag))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnDrop))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnPointerDown))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnPointerUp))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnPointerClick))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnSelect))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnDeselect))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnScroll))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnMove))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnUpdateSelected))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnInitializePotentialDrag))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnBeginDrag))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnEndDrag))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnSubmit))
            .VirtualMethod(UI_VIRTUAL(EventTrigger, OnCancel))
            .Method("Awake", &EventTrigger::Awake)
            .Method("Execute", &EventTrigger::Execute);
        // The converting read finds a script component's older field names in the table of its
        // stored type, which is "MonoBehaviour" for every script.
        RegisterRenamedField("MonoBehaviour", "delegates", "m_Delegates");
    });
} // namespace
} // namespace EventSystems
} // namespace VeltoEngine

VELTO_UI_UNIT(EventTrigger)

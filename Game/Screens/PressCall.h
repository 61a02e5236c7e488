// A press on an object that calls a script's method (no argument), as a scene sets up an event: an
// event trigger's pointer-down entry holding one persistent call. A press on a button below it in
// the hierarchy goes to the button's own handler instead, so the call runs only for presses on the
// object's other parts.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "UI/EventSystem/EventTrigger.h"

namespace Golf
{
inline void AddPressCall(const Ref<VeltoEngine::EventSystems::EventTrigger>& trigger, const Ref<VeltoEngine::Object>& target,
                         const char* method)
{
    using namespace VeltoEngine;
    Ref<EventSystems::EventTrigger::Entry> entry = ManagedNew<EventSystems::EventTrigger::Entry>();
    entry->eventID = EventSystems::EventTriggerType::PointerDown;
    Ref<Events::PersistentCall> call = ManagedNew<Events::PersistentCall>();
    call->m_TargetObject = target;
    call->m_TargetMethodName = ManagedStringNew(method);
    call->m_ListenerMode = Events::PersistentListenerMode::Void;
    call->m_EventCallState = Events::VeltoEventCallState::RuntimeOnly;
    entry->callback->m_PersistentCalls->m_CallList->Add(call);
    trigger->get_triggers()->Add(entry);
}
} // namespace Golf

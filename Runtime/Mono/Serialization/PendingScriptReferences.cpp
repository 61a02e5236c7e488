// PendingScriptReferences: the reading thread's list and the fill-in after the load.
#include "Runtime/Mono/Serialization/PendingScriptReferences.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
thread_local PendingScriptReferences* t_Pending = nullptr;
}

PendingScriptReferenceScope::PendingScriptReferenceScope(PendingScriptReferences& list) : m_Previous(t_Pending)
{
    // A new read of the holder replaces what an earlier one left.
    list.clear();
    t_Pending = &list;
}

PendingScriptReferenceScope::~PendingScriptReferenceScope()
{
    t_Pending = m_Previous;
}

bool NotePendingScriptReference(uint8_t* address, int32_t instanceID, ScriptingClassPtr klass)
{
    if (!t_Pending || !address || !instanceID)
        return false;
    t_Pending->push_back(PendingScriptReference{address, instanceID, klass});
    return true;
}

void ResolvePendingScriptReferences(PendingScriptReferences& list)
{
    for (const PendingScriptReference& pending : list)
    {
        ScriptingObjectPtr& slot = *reinterpret_cast<ScriptingObjectPtr*>(pending.address);
        // Set since by a script or a later read: that value stands.
        if (slot)
            continue;
        ScriptingObjectPtr object = InstanceIDToScriptingObject(pending.instanceID);
        if (object && pending.klass && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(object), pending.klass))
            object = nullptr;
        slot = object;
    }
    list.clear();
}

// PendingScriptReferences: the reading thread's list, the fill-in after the load and the warning
// about stored references that resolve to nothing.
#include "Runtime/Mono/Serialization/PendingScriptReferences.h"

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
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

bool NotePendingScriptReference(const PendingScriptReference& pending)
{
    if (!t_Pending || !pending.address)
        return false;
    t_Pending->push_back(pending);
    return true;
}

void ResolvePendingScriptReferences(PendingScriptReferences& list, ScriptingObjectPtr owner)
{
    std::vector<ScriptingFieldPtr> reported;
    for (const PendingScriptReference& pending : list)
    {
        ScriptingObjectPtr& slot = *reinterpret_cast<ScriptingObjectPtr*>(pending.address);
        // Set since by a script or a later read: that value stands.
        if (slot)
            continue;
        ScriptingObjectPtr object = InstanceIDToScriptingObject(pending.instanceID);
        const bool otherClass =
            object && pending.klass && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(object), pending.klass);
        if (otherClass)
            object = nullptr;
        slot = object;
        if (object)
            continue;
        // A script component without its script object is no missing object: it reports itself.
        if (!otherClass && pending.instanceID && FindObjectFromInstanceIDThreadSafe(pending.instanceID))
            continue;
        // The elements of one array, or of one field in an array of nested classes, report once.
        if (std::find(reported.begin(), reported.end(), pending.field) == reported.end())
        {
            reported.push_back(pending.field);
            LogUnresolvedScriptReference(owner, pending.fieldName, pending.klass, otherClass);
        }
    }
    list.clear();
}

void LogUnresolvedScriptReference(ScriptingObjectPtr owner, const char* fieldName, ScriptingClassPtr fieldClass,
                                  bool otherClass)
{
    const int32_t ownerID = owner ? GetManagedInstanceID(owner) : 0;
    std::string where;
    if (owner)
        where = FormatString(" of the %s", GetScriptingClassName(GetScriptingObjectClass(owner)));
    // Only looked up, never loaded: this may run on the loading thread.
    Object* native = ownerID ? FindObjectFromInstanceIDThreadSafe(ownerID) : nullptr;
    if (native && native->IsDerivedFrom<Component>())
        if (GameObject* gameObject = static_cast<Component*>(native)->GetGameObjectPtr())
            where += FormatString(" on the game object '%s'", gameObject->GetName());
    const std::string what = otherClass && fieldClass
                                 ? FormatString("an object that is not a %s", GetScriptingClassName(fieldClass))
                                 : std::string("an object that does not exist");
    WarningStringObject(FormatString("The field '%s'%s names %s: the field is read as null.",
                                     fieldName && fieldName[0] ? fieldName : "?", where.c_str(), what.c_str()),
                        ownerID);
}

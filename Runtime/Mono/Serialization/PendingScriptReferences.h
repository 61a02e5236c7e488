// Reference fields read on the loading thread whose target script component has no script
// object yet: the component was produced for the reference but comes later in the file, so its
// instance is made only when its own data is read. The holder fills the fields in once the whole
// load has been read, before the loaded objects wake. A field whose stored reference still
// resolves to nothing then, or to an object of another class than the field's, stays null and is
// reported once.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

struct PendingScriptReference
{
    uint8_t* address;        // the field's slot, in the holder's script data (objects never move)
    int32_t instanceID;      // the referenced object (0: a stored reference that names none)
    ScriptingClassPtr klass; // the field's class
    ScriptingFieldPtr field; // the field, for the report
    const char* fieldName;
};
typedef std::vector<PendingScriptReference> PendingScriptReferences;

// While alive, the reference fields this thread reads that cannot resolve yet go into list.
class PendingScriptReferenceScope
{
public:
    explicit PendingScriptReferenceScope(PendingScriptReferences& list);
    ~PendingScriptReferenceScope();
    PendingScriptReferenceScope(const PendingScriptReferenceScope&) = delete;
    PendingScriptReferenceScope& operator=(const PendingScriptReferenceScope&) = delete;

private:
    PendingScriptReferences* m_Previous;
};

// The reader's side: false outside a scope.
bool NotePendingScriptReference(const PendingScriptReference& pending);

// Fills every slot that is still empty with its target's script object when the target has one
// of the field's class, warns of the fields left null (owner: the holder's script object), and
// empties the list. Main thread.
void ResolvePendingScriptReferences(PendingScriptReferences& list, ScriptingObjectPtr owner);

// The warning that the stored reference in owner's field resolved to nothing (otherClass: to an
// object that is not of fieldClass) and reads as null, with owner's component as its context.
void LogUnresolvedScriptReference(ScriptingObjectPtr owner, const char* fieldName, ScriptingClassPtr fieldClass,
                                  bool otherClass);

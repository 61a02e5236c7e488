// Scripting bridge: the one wrapper of each native object, class mapping, method search by
// names and filters, and the search of loaded objects by script type.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class Object;

// The wrapper of the object, made on first use; null for null, for a script component
// (class 114, whose managed object is its script instance) and without a script class.
ScriptingObjectPtr GetScriptingObject(Object* object);
// Binds under the object-creation lock; the existing wrapper wins a race.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID);
ScriptingObjectPtr GetScriptingObjectForInstanceID(int32_t instanceID, uint32_t loadFlag);
ScriptingArrayPtr MakeScriptingObjectArray(ScriptingObjectPtr* objects, int count, ScriptingClassPtr elementClass);
// Array out of plain values: a new array of exactly count elements, filled in one copy.
ScriptingArrayPtr MakeScriptingValueArray(const void* values, uint64_t count, int32_t elementSize,
                                          ScriptingClassPtr elementClass);

// List out: refills a script List<T> in place. A backing array shorter than count is replaced
// by one of exactly count elements; elements after the results are cleared, the count set and
// the modification counter advanced (also for 0 results). False when the object is no list.
bool FillScriptingObjectList(ScriptingObjectPtr list, const ScriptingObjectPtr* objects, uint64_t count,
                             ScriptingClassPtr elementClass);
bool FillScriptingValueList(ScriptingObjectPtr list, const void* values, uint64_t count, int32_t elementSize,
                            ScriptingClassPtr elementClass);

// A native record with a handle of its own keeps its twin through it; the twin's first field
// holds the record's address.
struct ScriptingHandleHolder
{
    ScriptingGCHandle handle = 0;
};
ScriptingObjectPtr GetOrCreateHandleWrapper(ScriptingHandleHolder* record, ScriptingClassPtr klass);

// The native class behind a script class (114 for behaviours and scriptable objects), or -1.
int ScriptingClassToClassID(ScriptingClassPtr klass);
ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
// VeltoEngine.Object::FindObjectsOfType.
ScriptingArrayPtr FindObjectsOfType(ScriptingObjectPtr systemType);

// Scripting bridge: the engine's names for the runtime's handles. Null means "none".
#pragma once

#include <cstdint>

#include "Platform/Managed/ManagedTypes.h"

typedef ManagedClass* ScriptingClassPtr;
typedef ManagedMethod* ScriptingMethodPtr;
typedef ManagedField* ScriptingFieldPtr;
typedef ManagedType* ScriptingTypePtr;
typedef ManagedObject* ScriptingObjectPtr;
typedef ManagedArray* ScriptingArrayPtr;
typedef ManagedString* ScriptingStringPtr;
typedef ManagedObject* ScriptingExceptionPtr;
typedef ManagedImage* ScriptingImagePtr;
// ScriptingGCHandle (32 bits) comes with the runtime's types.

// Scriptable objects made from script code: by type, by script name, and by a script's own
// constructor (new), each a native script component (class 114) without game object.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// The new object's script instance; null for a type without a script class (or one that is no
// scriptable object, with a logged error).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType);
// Null after a logged error when no loaded script has the name, the script is no scriptable
// object, or its class is missing.
ScriptingObjectPtr CreateScriptableObjectFromName(const char* className);
// Run by ScriptableObject's constructor: an object the engine made already has its identifier;
// one made with new logs a warning and is bound to a native object of its own.
void ScriptableObjectCreatedWithNew(ScriptingObjectPtr object);

/*
 * Holds one overload for each of the six transfer kinds, all with empty bodies: a call returns at
 * once, leaves transfer and instance as they were, and does not look at the class or the cache.
 */
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"

// First landing: the command queues follow; until then no script field is transferred.
void TransferScriptObject(StreamWrite&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*) {}
void TransferScriptObject(StreamRead&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*) {}
void TransferScriptObject(RemapPPtr&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*) {}
void TransferScriptObject(GenerateTypeTree&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*) {}
void TransferScriptObject(StreamReadSwapped&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*) {}
void TransferScriptObject(ConvertingRead&, ScriptingObjectPtr, ScriptingClassPtr, MonoScriptCache*) {}

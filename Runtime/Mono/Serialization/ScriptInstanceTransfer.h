// Script field serialization: the entry points through which a script component's transfer hands
// its managed instance over, once per transfer kind, after the component's own fields.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class StreamWrite;
class StreamRead;
class RemapPPtr;
class GenerateTypeTree;
class StreamReadSwapped;
class ConvertingRead;
struct MonoScriptCache;

// Transfers the serialized fields of instance (of class klass) in the transfer's kind. The cache
// may be null: the commands are then built for this call alone. Call it only with an instance.
void TransferScriptObject(StreamWrite& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptObject(StreamRead& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptObject(RemapPPtr& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptObject(GenerateTypeTree& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptObject(StreamReadSwapped& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);
void TransferScriptObject(ConvertingRead& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* cache);

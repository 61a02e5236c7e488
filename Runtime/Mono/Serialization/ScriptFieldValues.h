// Script field serialization: the value kinds a field or array element is picked as, the
// commands of each transfer kind, and the pieces the kinds share with the queue machinery.
#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

enum ScriptValueKind
{
    kValueNone,
    kValueUInt8, kValueSInt8, kValueUInt16, kValueSInt16, kValueSInt32, kValueUInt32, kValueSInt64, kValueUInt64,
    kValueFloat, kValueDouble, kValueString,
    kValueVector2, kValueVector3, kValueVector4, kValueRect, kValueQuaternion, kValueMatrix4x4, kValueBounds,
    kValueColor, kValueColor32, kValueLayerMask, kValueReference,
    kValueAnimationCurve, kValueGradient, kValueRectOffset, kValueGUIStyle,
    kValueKindCount
};

// The kind's command for a single field or an array's elements of that value kind, or null.
ScriptFieldCommandFunction GetScriptFieldCommand(TransferKey key, ScriptValueKind kind);
ScriptArrayElementFunction GetScriptArrayElementCommand(TransferKey key, ScriptValueKind kind);
ScriptFieldCommandFunction GetScriptArrayFieldCommand(TransferKey key);
ScriptArrayElementFunction GetScriptArrayOfClassCommand(TransferKey key);
ScriptFieldCommandFunction GetScriptNestedClassCommand(TransferKey key);
ScriptFieldCommandFunction GetScriptCallbackCommand(TransferKey key);

// Shared by the kinds.
ScriptingObjectPtr GetOrCreateFieldObject(uint8_t* fieldAddress, ScriptingClassPtr klass, bool store);
ScriptTransferState MakeNestedState(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state);
ScriptTransferState MakeElementState(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state,
                                     int32_t index);
// Runs the nestedCount commands behind the current one on nested; SkipNestedCommands moves past them.
void RunNestedCommands(const ScriptFieldDescriptor& descriptor, ScriptTransferState& parent,
                       ScriptTransferState& nested);
void SkipNestedCommands(const ScriptFieldDescriptor& descriptor, ScriptTransferState& parent);
ScriptArrayRecord GetArrayFieldRecord(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state);
void SetArrayFieldRecord(const ScriptFieldDescriptor& descriptor, const ScriptTransferState& state,
                         const ScriptArrayRecord& record);
void InvokeSerializationCallback(const ScriptFieldCommand& command, ScriptTransferState& state);

// Script API bindings: the conversions every native body uses to turn script-side arguments into
// engine objects and back, and the registration of a unit's bodies. Conventions in
// docs/ARCHITECTURE.md, "Script API bindings".
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

// Booleans cross internal calls as 32-bit integers in both directions; any non-zero value is true.
typedef int32_t ScriptingBool;

// Object accessor: the native object of a wrapper the body needs. A null wrapper, or one whose
// native object is gone, raises System.NullReferenceException with an empty message.
template<class T>
T& ScriptingObjectToNative(ScriptingObjectPtr wrapper)
{
    void* native = GetCachedNativePointer(wrapper);
    if (!native) [[unlikely]]
        RaiseNullExceptionObject(wrapper);
    return *static_cast<T*>(static_cast<Object*>(native));
}

// Unchecked read, where null is a valid argument (a null parent, a null object to destroy).
template<class T>
T* ScriptingObjectToNativeOrNull(ScriptingObjectPtr wrapper)
{
    return static_cast<T*>(static_cast<Object*>(GetCachedNativePointer(wrapper)));
}

// Handle accessor: the native record in the first field of a native-handle wrapper (a class that
// owns a record that is no engine object); a null wrapper or record raises
// System.NullReferenceException "GetRef".
template<class T>
T& ScriptingHandleToNative(ScriptingObjectPtr wrapper)
{
    T* record = nullptr;
    if (wrapper)
        record = *reinterpret_cast<T**>(reinterpret_cast<char*>(wrapper) + kManagedObjectHeaderSize);
    if (!record) [[unlikely]]
        RaiseNullException("%s", "GetRef");
    return *record;
}

// Instance-identifier dereference: 0 is null; else the loaded object, or the object loaded from
// its serialized file.
inline Object* ScriptingInstanceIDToObject(int32_t instanceID) { return DereferenceInstanceID(instanceID); }

// A body's string parameter taken as ManagedStringArg must arrive as the bare string pointer.
static_assert(std::is_trivially_copyable_v<ManagedStringArg> && sizeof(ManagedStringArg) == sizeof(ScriptingStringPtr),
              "ManagedStringArg crosses internal calls as the string pointer");

// Object out: GetScriptingObject (ScriptingWrappers.h). Array out: MakeScriptingObjectArray and
// MakeScriptingValueArray; list out: FillScriptingObjectList and FillScriptingValueList. String
// in: ManagedStringArg (ScriptingRuntime.h); string out: ScriptingStringNew.

// One body of a unit's registration list:
//   const InternalCallEntry kCalls[] = {VELTO_INTERNAL_CALL("VeltoEngine.Object::get_name", &GetName)};
struct InternalCallEntry
{
    const char* name;
    const void* function;
};
#define VELTO_INTERNAL_CALL(name, function) \
    InternalCallEntry { name, reinterpret_cast<const void*>(function) }

template<size_t N>
void RegisterInternalCallList(const InternalCallEntry (&calls)[N])
{
    for (const InternalCallEntry& call : calls)
        RegisterInternalCall(call.name, call.function);
}

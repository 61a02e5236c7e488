// Managed runtime: invocation of script methods, with exceptions returned, never thrown.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

// Runs the method with the argument pointers as they are: the address of a value cell for
// bool, integer, float and pointer arguments, the address of caller-owned data for structs,
// the object reference itself for reference types. The object is ignored for static methods.
// A value-type result comes back boxed; a thrown exception comes back through exception
// (logged when exception is null) and the result is null.
ManagedObject* InvokeScriptingMethod(const ManagedMethod* method, ManagedObject* object, void** args, int count,
                                     ManagedObject** exception);
// The same, but a managed exception propagates to the caller (for script code).
ManagedObject* ManagedInvokeThrowing(const ManagedMethod* method, ManagedObject* object, void** args, int count);
// The same for a method with a value-type result, copied into result (size bytes) without a
// box when the method is native; raises NullReferenceException when there is no result.
void ManagedInvokeValueThrowing(const ManagedMethod* method, ManagedObject* object, void** args, int count, void* result,
                                size_t size);

// Runs an instance method of a value type on the value where it lies (a struct field inside
// an object or an array element), so what the method changes stays in place. valueClass is
// the value's class: an interface method (ISerializationCallbackReceiver.OnAfterDeserialize)
// runs the value type's own method of that name and parameters. Exceptions as above.
ManagedObject* InvokeScriptingMethodOnValue(const ManagedMethod* method, ManagedClass* valueClass, void* value,
                                            void** args, int count, ManagedObject** exception);

// Runs the parameterless constructor. With exception null the exception propagates.
void ManagedObjectInvokeDefaultConstructor(ManagedObject* object);
bool ManagedObjectInvokeDefaultConstructorCatching(ManagedObject* object, ManagedObject** exception);

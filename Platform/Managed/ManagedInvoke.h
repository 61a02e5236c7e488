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

// Runs the parameterless constructor. With exception null the exception propagates.
void ManagedObjectInvokeDefaultConstructor(ManagedObject* object);
bool ManagedObjectInvokeDefaultConstructorCatching(ManagedObject* object, ManagedObject** exception);

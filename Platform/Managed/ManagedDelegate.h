// Managed runtime: delegates (a target object and a method, or a list of delegates).
#pragma once

#include "Platform/Managed/ManagedCollections.h"

namespace System
{
struct Delegate : ManagedObject
{
    Ref<ManagedObject> m_Target;               // null for a static method
    const ManagedMethod* m_Method;
    Ref<Array<Ref<Delegate>>> m_InvocationList; // set on combined delegates only
};

struct MulticastDelegate : Delegate {};
}

// A delegate of the class (System.Delegate or a class derived from it) bound to the method;
// null when the method is an instance method and the target is null.
System::Delegate* ManagedDelegateCreate(ManagedClass* delegateClass, ManagedObject* target, const ManagedMethod* method);
// Runs every method of the delegate in order and returns the last result; exceptions propagate.
ManagedObject* ManagedDelegateInvoke(System::Delegate* delegate, void** args, int count);
// The delegate that runs a and then b; null and null gives null.
System::Delegate* ManagedDelegateCombine(System::Delegate* a, System::Delegate* b);
// a without the last occurrence of b's methods.
System::Delegate* ManagedDelegateRemove(System::Delegate* a, System::Delegate* b);

// Calls a delegate from script code with C++ arguments; a null delegate raises.
template<typename... A>
ManagedObject* ManagedDelegateCall(const Ref<System::Delegate>& delegate, A... args)
{
    void* pointers[sizeof...(A) + 1] = {(kIsManagedReference<A> ? static_cast<void*>(ManagedReferenceToObjectOrNull(args))
                                                                 : static_cast<void*>(&args))...};
    return ManagedDelegateInvoke(delegate.operator->(), pointers, sizeof...(A));
}

// Managed runtime: calls the engine makes again and again (update methods, coroutine steps)
// with the checks of an invocation made once, ahead of them.
#pragma once

#include "Platform/Managed/ManagedCoroutine.h"

// The method InvokeScriptingMethod runs for the object without arguments, when it is the method
// itself; null where it would raise, or would look for an override. It holds while the object
// is the same.
const ManagedMethod* ManagedResolveInvokeTarget(const ManagedMethod* method, ManagedObject* object);
// Inside a catch block around script calls: the managed exception for what was thrown, as an
// invocation would return it (a native exception becomes a System.Exception).
ManagedObject* ManagedCaughtException();

// What an enumerator runs for IEnumerator's MoveNext and get_Current (null for a method it lacks or
// leaves abstract), and whether the engine may step it with the two calls below. The answer for
// the last class asked is kept until the classes change, as coroutines start again and again.
struct ManagedEnumeratorMethods
{
    const ManagedMethod* moveNext;
    const ManagedMethod* current;
    bool native;
};
ManagedEnumeratorMethods ManagedResolveEnumeratorMethods(const ManagedObject* enumerator, const ManagedMethod* moveNext,
                                                         const ManagedMethod* current);

// True for an enumerator of the engine's coroutine class whose methods are the class's own: the
// engine may step it with the two calls below in place of invoking them.
bool ManagedIsCoroutineEnumerator(const ManagedObject* enumerator, const ManagedMethod* moveNext,
                                  const ManagedMethod* current);
// What invoking moveNext on the enumerator does, answering its bool; a thrown exception comes
// back through exception (never null) with false.
bool ManagedCoroutineMoveNext(System::Collections::CoroutineEnumerator* enumerator, const ManagedMethod* moveNext,
                              ManagedObject** exception);
// What invoking current (get_Current) on the enumerator answers, naming a yielded coroutine as
// the invocation does.
inline ManagedObject* ManagedCoroutineCurrent(System::Collections::CoroutineEnumerator* enumerator,
                                              const ManagedMethod* current)
{
    ManagedObject* result = enumerator->m_Current.Get();
    if (result && result->m_Class == ManagedClassOf<System::Collections::CoroutineEnumerator>())
    {
        auto* yielded = static_cast<System::Collections::CoroutineEnumerator*>(result);
        if (!yielded->m_Method)
            yielded->m_Method = current;
    }
    return result;
}

// Asynchronous operations: counting and the coroutine slot.
#include "Runtime/Mono/AsyncOperation.h"

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. With two
    // holders, the first release sees 2 and the second sees 1 and deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* behaviour, void* userData,
                                          CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = callback;
    // The ID is kept instead of the pointer, so a behaviour destroyed in the meantime can be
    // noticed when the operation completes.
    m_CoroutineBehaviour = behaviour ? behaviour->GetInstanceID() : 0;
    m_CoroutineData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared first: the callback or the cleanup may set or clear the slot again.
    CoroutineCallback* callback = m_CoroutineCallback;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineData;
    const int32_t behaviourID = m_CoroutineBehaviour;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    // If the behaviour is gone the callback is skipped, but the cleanup below still runs, so the
    // user data is let go either way.
    if (Object* behaviour = PPtrToObject(behaviourID))
        callback(behaviour, userData);
    if (cleanup)
        cleanup(userData);
}

void AsyncOperation::CancelCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineData;
    // Emptied before the cleanup runs, so a nested cancel finds nothing and cannot clean up twice.
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup)
        cleanup(userData);
}

ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!klass && manager)
        klass = manager->GetCommonClasses().asyncOperation;
    if (!operation || !klass)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (!wrapper)
        return nullptr;
    // The wrapper's own reference, taken only once the wrapper exists, so the early returns leave
    // the count unchanged.
    operation->Retain();
    static_cast<VeltoEngine::AsyncOperation*>(wrapper)->m_Ptr = operation;
    return wrapper;
}

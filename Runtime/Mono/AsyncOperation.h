// Asynchronous operations: the shared, reference-counted base of every operation the engine
// starts now, finishes later and hands to scripts, with the one slot through which a waiting
// coroutine is resumed.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class Object;

class AsyncOperation
{
public:
    typedef void CoroutineCallback(Object* behaviour, void* userData);
    typedef void CoroutineCleanup(void* userData);

    AsyncOperation() : m_RefCount(1), m_CoroutineCallback(nullptr), m_CoroutineCleanup(nullptr),
                       m_CoroutineData(nullptr), m_CoroutineBehaviour(0) {}
    virtual ~AsyncOperation() {}

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // Full-barrier atomic counts; the last Release deletes the operation.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

    // All four null clears the slot. The behaviour is kept by instance identifier.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* behaviour, void* userData, CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    void* GetCoroutineData() const { return m_CoroutineCallback ? m_CoroutineData : nullptr; }
    // Resumes the waiting coroutine when its behaviour still exists, then releases it; main thread.
    void InvokeCoroutine();
    // Releases the waiting coroutine without resuming it.
    void CancelCoroutine();

private:
    std::atomic<int32_t> m_RefCount;
    CoroutineCallback* m_CoroutineCallback;
    CoroutineCleanup* m_CoroutineCleanup;
    void* m_CoroutineData;
    int32_t m_CoroutineBehaviour;
};

// The script-side VeltoEngine.AsyncOperation (or a class derived from it) for the operation; the
// wrapper holds one reference until it is collected or destroyed. Null for null.
ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation, ScriptingClassPtr klass = nullptr);

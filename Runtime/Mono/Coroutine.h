// Coroutines: the native record of a running script enumerator, stepped one MoveNext at a time
// by delayed calls, by the coroutine it waits for or by an asynchronous operation, and counted
// by every pending continuation.
#pragma once

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingTypes.h"

class AsyncOperation;
class Object;

struct Coroutine : CoroutineListNode
{
    // Held alive by the record itself, whose memory the collector scans.
    ScriptingObjectPtr m_CoroutineEnumerator = nullptr;
    ScriptingMethodPtr m_CoroutineMethod = nullptr;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    // The component's instance identifier, read without touching the component.
    int32_t m_BehaviourID = 0;
    int32_t m_RefCount = 1;
    bool m_DoneRunning = false;
    // The enumerator is the engine's own coroutine class: it is stepped without invocations.
    bool m_NativeEnumerator = false;
    // The script-side VeltoEngine.Coroutine, held while the record runs; when the record ends the
    // wrapper is pointed at a shared finished record, so it needs no finaliser.
    ScriptingObjectPtr m_Wrapper = nullptr;
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
    // A web request being waited on, held through the web request hooks.
    void* m_WebRequest = nullptr;

    Coroutine() = default;
    // A record of the component, held once, every field set in place (a reused block holds the
    // last record's values).
    Coroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, ScriptingMethodPtr moveNext,
              ScriptingMethodPtr current, bool native, MonoBehaviour* behaviour, int32_t behaviourID)
        : m_CoroutineEnumerator(enumerator), m_CoroutineMethod(method), m_MoveNext(moveNext), m_Current(current),
          m_Behaviour(behaviour), m_BehaviourID(behaviourID), m_NativeEnumerator(native)
    {
    }

    // One step: MoveNext, then scheduling by the yielded value.
    void Run();
    // Drops one reference; the last one unlinks the record, hands its wrapper the finished record
    // and frees it.
    void Release();
    // The delayed-call function and clean-up of every continuation made here.
    static void ContinueCoroutine(Object* behaviour, void* userData);
    static void CleanupCoroutine(void* userData);
    // Behind VeltoEngine.Coroutine::ReleaseCoroutine: the wrapper lets go of a running record.
    static void CleanupCoroutineGC(void* userData);
    // What the wrapper of an ended coroutine points at: done, on no component.
    static Coroutine* Finished();

    // Number of records alive, for tests and the benchmark's leak check.
    static int GetLiveCount();

    // Records come and go with every restart, so they reuse blocks of their own (main thread
    // only, as every use of a record).
    static void* operator new(size_t size);
    static void operator delete(void* record);

private:
    // What m_Behaviour's GetInstanceID answers (0 without one): it stays the same while the
    // record has its component.
    int32_t BehaviourID() const { return m_Behaviour ? m_BehaviourID : 0; }
    bool InvokeMoveNext(ScriptingExceptionPtr* exception);
    void ProcessCoroutineCurrent();
    void HandleYieldInstruction(ScriptingObjectPtr yielded);
    void ContinueNextFrame(int mode, float delay);
    void WaitOneFrame();
    void DetachAsyncOperation();
    void DetachWebRequest();
    void DetachWrapper(void* wrapperPtr);
    friend class MonoBehaviour;
};

// The script WWW lives above this library: its layer tells how a coroutine holds a yielded
// VeltoEngine.WWW and asks whether it is done. acquire answers null for a disposed one.
struct CoroutineWebRequestHooks
{
    void* (*acquire)(ScriptingObjectPtr yielded) = nullptr;
    bool (*isDone)(void* request) = nullptr;
    void (*release)(void* request) = nullptr;
};
void SetCoroutineWebRequestHooks(const CoroutineWebRequestHooks& hooks);

// The script-side VeltoEngine.Coroutine of the record, made on first need without running a
// constructor; null for null.
ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);

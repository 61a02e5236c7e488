// Coroutines: creating, stepping, scheduling by the yielded value, counting, stopping and the
// script-side wrapper.
#include "Runtime/Mono/Coroutine.h"

#include <cstring>
#include <new>

#include "Platform/Managed/ManagedDirectInvoke.h"
#include "Platform/Managed/ManagedGC.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/AsyncOperation.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The mode of a plain one-frame wait. ContinueNextFrame compares against this exact combination to
// take its shorter path; any other mode goes through CallDelayed even with no delay.
constexpr int kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame;
// Raised in CreateCoroutine and lowered when Release frees a record. The shared finished record
// bypasses CreateCoroutine, so it is not counted.
int g_LiveCoroutines = 0;
CoroutineWebRequestHooks g_WebRequestHooks;

CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

DelayedCallManager* CallManager() { return GetDelayedCallManagerPtr(); }

// A record's fields keep its enumerator and wrapper alive, so records lie in collector memory
// that is scanned but never collected, in chunks whose blocks are reused and never returned.
constexpr size_t kRecordBytes = (sizeof(Coroutine) + 15) / 16 * 16;
constexpr size_t kRecordsPerChunk = 256;
void* g_FreeRecords = nullptr;
}

int Coroutine::GetLiveCount() { return g_LiveCoroutines; }

// Takes the head of an intrusive free list: a free block keeps the pointer to the next free one in
// its first bytes, so the list needs no memory of its own. An empty list is first refilled with a
// whole chunk. Nothing here locks.
void* Coroutine::operator new(size_t size)
{
    // A derived type would inherit this operator, and one larger than a block would run into its
    // neighbour.
    if (size > kRecordBytes)
        throw std::bad_alloc();
    if (!g_FreeRecords)
    {
        char* chunk = static_cast<char*>(ManagedGCAllocateUncollectable(kRecordBytes * kRecordsPerChunk));
        if (!chunk)
            throw std::bad_alloc();
        // Pushed from the last block down, so the chunk is handed out in rising address order:
        // block 0 first, block 255 last. Block 255 stores the old head, which is null here and
        // ends the list.
        for (size_t i = kRecordsPerChunk; i-- > 0;)
        {
            memcpy(chunk + i * kRecordBytes, &g_FreeRecords, sizeof(void*));
            g_FreeRecords = chunk + i * kRecordBytes;
        }
    }
    void* record = g_FreeRecords;
    // The head moves on before the block is returned, since the constructor overwrites the link
    // stored in it.
    memcpy(&g_FreeRecords, record, sizeof(void*));
    return record;
}

void Coroutine::operator delete(void* record)
{
    // Release has cleared the fields that refer to collector memory (the enumerator, the wrapper),
    // so nothing a freed block held stays reachable through it; the next record sets every field.
    memcpy(record, &g_FreeRecords, sizeof(void*));
    g_FreeRecords = record;
}

// ---------------------------------------------------------------------------------------------
// Stepping

bool Coroutine::InvokeMoveNext(ScriptingExceptionPtr* exception)
{
    if (m_NativeEnumerator)
    {
        // Read before the step, because the script may stop its own coroutine. That clears
        // m_Behaviour, and BehaviourID would then answer 0 for the log entry.
        const int32_t logContext = BehaviourID();
        const bool more = ManagedCoroutineMoveNext(
            static_cast<System::Collections::CoroutineEnumerator*>(m_CoroutineEnumerator), m_MoveNext, exception);
        if (*exception)
            LogScriptingException(*exception, logContext, "");
        return more;
    }
    ScriptingObjectPtr result = InvokeScriptingMethodLogged(m_MoveNext, m_CoroutineEnumerator,
                                                            BehaviourID(), exception);
    // An exception, a null result or anything but a boxed boolean counts as the end, and the
    // unboxing below relies on that class check.
    if (*exception || !result || GetScriptingObjectClass(result) != ManagedCorlib().boolean)
        return false;
    return *static_cast<bool*>(ScriptingUnbox(result));
}

// Whoever calls this already has a reference in place. For a coroutine that yields null every
// frame the count goes from 1 to 2 during MoveNext, back to 1, to 2 once the next wait is queued,
// and to 1 again when the call that led here is cleaned up.
void Coroutine::Run()
{
    // The script may stop this coroutine from inside the step, so the step's own reference keeps
    // the record in being until MoveNext has returned.
    ++m_RefCount;
    ScriptingExceptionPtr exception = nullptr;
    const bool keepLooping = InvokeMoveNext(&exception);
    // Copied while the record surely exists: if Release takes the count to zero the record is
    // freed, and no field may be read after it.
    const int32_t held = m_RefCount;
    Release();
    // The step held the last reference, or MoveNext threw: the coroutine ends here.
    if (held == 1 || exception)
        return;
    if (!keepLooping)
    {
        // The waiter is stepped in this same call, not a frame later. After an exception this is
        // not reached, and the last Release lets the waiter go without a step.
        if (Coroutine* waiter = m_ContinueWhenFinished)
        {
            // Both ends of the link are cleared before the waiter runs: its step may begin a new
            // wait and set m_WaitingFor again, and the last Release of this record must not let
            // the waiter go a second time.
            m_ContinueWhenFinished = nullptr;
            waiter->m_WaitingFor = nullptr;
            if (waiter->m_Behaviour)
                waiter->Run();
            // Gives back the reference taken for the link, stepped or not. A waiter that began no
            // new wait ends here.
            waiter->Release();
        }
        return;
    }
    // The step stopped its own coroutine, so the yielded value is ignored and nothing is queued.
    if (!m_Behaviour)
        return;
    // The engine's enumerator gives its current value without script code; null, the most common,
    // waits a frame.
    if (m_NativeEnumerator)
    {
        if (ScriptingObjectPtr current = ManagedCoroutineCurrent(
                static_cast<System::Collections::CoroutineEnumerator*>(m_CoroutineEnumerator), m_Current))
            HandleYieldInstruction(current);
        else
            WaitOneFrame();
        return;
    }
    ProcessCoroutineCurrent();
}

// For an enumerator that is not the engine's own, reading the current value is a script call too,
// so it can throw or stop the coroutine just as MoveNext can.
void Coroutine::ProcessCoroutineCurrent()
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr current =
        m_NativeEnumerator
            ? ManagedCoroutineCurrent(static_cast<System::Collections::CoroutineEnumerator*>(m_CoroutineEnumerator), m_Current)
            : InvokeScriptingMethodLogged(m_Current, m_CoroutineEnumerator, BehaviourID(), &exception);
    // Returning without a new wait is what ends a coroutine: nothing raises the count, and the
    // record goes when the caller drops its reference.
    if (exception || !m_Behaviour)
        return;
    if (current)
        HandleYieldInstruction(current);
    else
        WaitOneFrame();
}

// Every way a component goes (stopped, disabled, destroyed) cancels its continuations first or
// clears the record's component, so the pass need not look the component up.
void Coroutine::WaitOneFrame()
{
    // This reference belongs to the queued call, which gives it back through CleanupCoroutine.
    // Without a manager it is dropped at once and the coroutine goes no further.
    ++m_RefCount;
    if (DelayedCallManager* manager = CallManager())
        manager->CallNextFrame(&Coroutine::ContinueCoroutine, BehaviourID(), this, &Coroutine::CleanupCoroutine);
    else
        Release();
}

void Coroutine::ContinueNextFrame(int mode, float delay)
{
    // A WaitForSeconds of 0 arrives with the same mode and delay as a yielded null and takes the
    // same path; one of 0.5 goes on to CallDelayed with that delay.
    if (mode == kNextFrameMode && delay == 0.0f)
    {
        WaitOneFrame();
        return;
    }
    ++m_RefCount;
    if (DelayedCallManager* manager = CallManager())
        manager->CallDelayed(&Coroutine::ContinueCoroutine, PPtr<Object>(BehaviourID()), this,
                             &Coroutine::CleanupCoroutine, mode | kTargetKeptByCaller, delay, 0.0f);
    else
        Release();
}

// Chooses the wait by the class of the yielded object, and the first branch that returns decides.
// A branch whose native pointer turns out null falls through, in the end to the one-frame wait at
// the bottom. m_Behaviour must be set, as the messages read through it.
void Coroutine::HandleYieldInstruction(ScriptingObjectPtr yielded)
{
    CommonScriptingClasses* common = Common();
    ScriptingClassPtr klass = GetScriptingObjectClass(yielded);
    // A class missing from the table is null and matches nothing, so its branch is skipped.
    auto is = [&](ScriptingClassPtr base) { return base && ScriptingClassIsSubclassOf(klass, base); };
    if (!common)
    {
        ContinueNextFrame(kNextFrameMode, 0.0f);
        return;
    }
    if (is(common->waitForSeconds))
    {
        const float seconds = static_cast<VeltoEngine::WaitForSeconds*>(yielded)->m_Seconds;
        ContinueNextFrame(kNextFrameMode, seconds);
        return;
    }
    if (is(common->waitForFixedUpdate))
    {
        ContinueNextFrame(kRunFixedFrameRate, 0.0f);
        return;
    }
    if (is(common->waitForEndOfFrame))
    {
        ContinueNextFrame(kEndOfFrame, -1.0f);
        return;
    }
    if (is(common->coroutine))
    {
        // Null once the script has let go of the wrapper through CleanupCoroutineGC; the yield
        // then costs one frame.
        if (Coroutine* other = static_cast<Coroutine*>(static_cast<VeltoEngine::Coroutine*>(yielded)->m_Ptr))
        {
            if (other->m_DoneRunning)
            {
                // The wrapper of an ended coroutine leads to the finished record, so the next step
                // runs at once, nested inside the current one.
                ContinueCoroutine(m_Behaviour, this);
                return;
            }
            if (other->m_ContinueWhenFinished)
            {
                // The refused waiter takes no reference and queues nothing, so it does not go on.
                // If this was its first step, CreateCoroutine finds a count of 1 and answers null.
                LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                           "wait for another coroutine!",
                           0, "", __LINE__, kLogModeLog, m_Behaviour->GetInstanceID(), 0, 0);
                return;
            }
            // Owned by the link, and given back when the awaited coroutine finishes, when its
            // record is freed, or when this waiter is stopped.
            ++m_RefCount;
            other->m_ContinueWhenFinished = this;
            m_WaitingFor = other;
            return;
        }
    }
    if (g_WebRequestHooks.acquire && is(common->wWW))
    {
        if (void* request = g_WebRequestHooks.acquire(yielded))
        {
            DetachWebRequest();
            m_WebRequest = request;
            // Polled once a frame: ContinueCoroutine steps only once the request is done, so a
            // stop cancels the wait like any other continuation.
            ContinueNextFrame(kNextFrameMode, 0.0f);
            return;
        }
    }
    if (is(common->asyncOperation))
    {
        if (AsyncOperation* operation = static_cast<AsyncOperation*>(static_cast<VeltoEngine::AsyncOperation*>(yielded)->m_Ptr))
        {
            // A finished operation still costs one frame, unlike a finished coroutine, which is
            // continued at once.
            if (operation->IsDone())
            {
                ContinueNextFrame(kNextFrameMode, 0.0f);
                return;
            }
            if (!operation->HasCoroutineCallback())
            {
                // Given back by CleanupCoroutine, which is handed to the operation with the
                // callback.
                ++m_RefCount;
                // A record that waited on an earlier operation gives that one up first.
                DetachAsyncOperation();
                operation->SetCoroutineCallback(&Coroutine::ContinueCoroutine, m_Behaviour, this,
                                                &Coroutine::CleanupCoroutine);
                // The operation is retained because DetachAsyncOperation reads its slot through
                // this pointer later.
                m_AsyncOperation = operation;
                operation->Retain();
                return;
            }
            ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                              "asynchronous operation can only be yielded once.",
                              m_Behaviour->GetInstanceID());
            // Unlike a refused waiter for a coroutine, this one goes on next frame, whether or not
            // the operation is done by then.
            ContinueNextFrame(kNextFrameMode, 0.0f);
            return;
        }
    }
    ContinueNextFrame(kNextFrameMode, 0.0f);
}

// Steps the record when its wait is over. The reference of the wait that led here is not dropped
// in this function; CleanupCoroutine does that.
void Coroutine::ContinueCoroutine(Object* behaviour, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A queued continuation names no component: the record's own, which a component that is gone
    // has cleared, as the lookup of a target that is gone finds nothing.
    if (!behaviour)
    {
        behaviour = coroutine->m_Behaviour;
        if (!behaviour)
            return;
    }
    if (coroutine->m_Behaviour == behaviour)
    {
        if (coroutine->m_WebRequest)
        {
            // Waits another frame without touching the script. The new wait takes a reference of
            // its own.
            if (!g_WebRequestHooks.isDone(coroutine->m_WebRequest))
            {
                coroutine->ContinueNextFrame(kNextFrameMode, 0.0f);
                return;
            }
            // Let go before the step, or a plain one-frame wait yielded next would be taken for
            // another poll of this request.
            coroutine->DetachWebRequest();
        }
        coroutine->Run();
    }
    else
        ErrorString("Coroutine continue failure");
}

void Coroutine::CleanupCoroutine(void* userData) { static_cast<Coroutine*>(userData)->Release(); }

// ---------------------------------------------------------------------------------------------
// Counting

void SetCoroutineWebRequestHooks(const CoroutineWebRequestHooks& hooks) { g_WebRequestHooks = hooks; }

void Coroutine::DetachWebRequest()
{
    if (void* request = m_WebRequest)
    {
        // Cleared before the hook runs, so a nested call finds nothing and the request is released
        // once.
        m_WebRequest = nullptr;
        g_WebRequestHooks.release(request);
    }
}

void Coroutine::DetachAsyncOperation()
{
    AsyncOperation* operation = m_AsyncOperation;
    if (!operation)
        return;
    m_AsyncOperation = nullptr;
    // The slot may already serve another waiter once this one was resumed.
    if (operation->GetCoroutineData() == this)
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    // Comes last, since it may drop the reference that keeps the operation alive while its slot is
    // read above.
    operation->Release();
}

void Coroutine::Release()
{
    if (--m_RefCount > 0)
        return;
    m_DoneRunning = true;
    // Still set if Run did not hand over to the waiter, as after an exception or a stop. The
    // waiter is released without a step, which may free it and then its own waiter in turn.
    if (Coroutine* waiter = m_ContinueWhenFinished)
    {
        m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        waiter->Release();
    }
    // The awaited coroutine must forget this record, or it would step freed memory when it
    // finishes.
    if (m_WaitingFor)
    {
        m_WaitingFor->m_ContinueWhenFinished = nullptr;
        m_WaitingFor = nullptr;
    }
    RemoveFromList();
    m_Behaviour = nullptr;
    DetachAsyncOperation();
    DetachWebRequest();
    m_CoroutineEnumerator = nullptr;
    // A wrapper the script still holds reads as a finished coroutine from now on.
    DetachWrapper(Finished());
    --g_LiveCoroutines;
    delete this;
}

void Coroutine::DetachWrapper(void* wrapperPtr)
{
    ScriptingObjectPtr wrapper = m_Wrapper;
    if (!wrapper)
        return;
    // Cuts both directions: the record no longer keeps the wrapper alive, and the wrapper leads to
    // what the caller passed, the finished record at the end or null when the script lets go
    // early.
    m_Wrapper = nullptr;
    static_cast<VeltoEngine::Coroutine*>(wrapper)->m_Ptr = wrapperPtr;
}

Coroutine* Coroutine::Finished()
{
    // Never released: no reference, no component, no list.
    static Coroutine* const s_Finished = [] {
        // With no component it is turned away by StopCoroutine, and with m_DoneRunning set a yield
        // on it continues at once.
        Coroutine* record = new Coroutine();
        record->m_RefCount = 0;
        record->m_DoneRunning = true;
        return record;
    }();
    return s_Finished;
}

void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // The record goes on running, and is freed when it ends.
    if (coroutine)
        coroutine->DetachWrapper(nullptr);
}

ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    CommonScriptingClasses* common = Common();
    // A coroutine that ended in its first step arrives as null, so the script gets null for it as
    // well.
    if (!coroutine || !common || !common->coroutine)
        return nullptr;
    // Asking again while the record runs gives the same script object.
    if (coroutine->m_Wrapper)
        return coroutine->m_Wrapper;
    // The engine's enumerator keeps room for its wrapper in its own block.
    ScriptingObjectPtr wrapper =
        coroutine->m_NativeEnumerator
            ? ManagedCoroutineNewCompanion(
                  static_cast<System::Collections::CoroutineEnumerator*>(coroutine->m_CoroutineEnumerator), common->coroutine)
            : nullptr;
    if (!wrapper)
        wrapper = ScriptingObjectNew(common->coroutine);
    if (!wrapper)
        return nullptr;
    // This pointer takes no reference on the record, which is why Release has to redirect it
    // before the record is freed.
    static_cast<VeltoEngine::Coroutine*>(wrapper)->m_Ptr = coroutine;
    coroutine->m_Wrapper = wrapper;
    return wrapper;
}

// ---------------------------------------------------------------------------------------------
// The component's side

void MonoBehaviour::GetCoroutineEnumerators(std::vector<ScriptingObjectPtr>& enumerators) const
{
    // The list is a ring through m_ActiveCoroutines itself, so meeting that node again is the end.
    // A null m_Next is taken as an empty list.
    for (const CoroutineListNode* node = m_ActiveCoroutines.m_Next; node && node != &m_ActiveCoroutines;
         node = node->m_Next)
        if (ScriptingObjectPtr enumerator = static_cast<const Coroutine*>(node)->m_CoroutineEnumerator)
            enumerators.push_back(enumerator);
}

Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    CommonScriptingClasses* common = Common();
    const ManagedEnumeratorMethods methods =
        common ? ManagedResolveEnumeratorMethods(enumerator, common->iEnumerator_MoveNext, common->iEnumerator_get_Current)
               : ManagedEnumeratorMethods{nullptr, nullptr, false};
    ScriptingMethodPtr moveNext = const_cast<ScriptingMethodPtr>(methods.moveNext);
    ScriptingMethodPtr current = const_cast<ScriptingMethodPtr>(methods.current);
    // Without the class table both methods are null, so a missing scripting manager ends up here
    // too.
    if (!enumerator || !moveNext || !current)
    {
        if (method)
            LogMessage(FormatString("Coroutine '%s' couldn't be started!", GetScriptingMethodName(method)).c_str(), 0,
                       "", __LINE__, kLogModeLog, GetInstanceID(), 0, 0);
        else
            LogMessage("Coroutine couldn't be started!", 0, "", __LINE__, kLogModeLog, GetInstanceID(), 0, 0);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine(enumerator, method, moveNext, current, methods.native, this, GetInstanceID());
    ++g_LiveCoroutines;
    // Newest at the tail.
    coroutine->m_Previous = m_ActiveCoroutines.m_Previous;
    coroutine->m_Next = &m_ActiveCoroutines;
    // Reaches the old tail through m_Previous, so it must come before the next line overwrites
    // that pointer.
    m_ActiveCoroutines.m_Previous->m_Next = coroutine;
    m_ActiveCoroutines.m_Previous = coroutine;

    // Linked before the first step, so a StopAllCoroutines made inside that step finds this record
    // too.
    coroutine->Run();
    // Read before the creator's reference goes. A count of 2 means a wait holds the record as
    // well; 1 means nothing does, so the release below frees it and the caller must get null.
    const int32_t held = coroutine->m_RefCount;
    coroutine->Release();
    return held < 2 ? nullptr : coroutine;
}

Coroutine* MonoBehaviour::TryStartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    CommonScriptingClasses* common = Common();
    if (!method || !result || !common)
        return nullptr;
    // The declared return type decides, not the class of the result: a method declared to return a
    // plain object starts nothing here even if it returns an enumerator.
    ScriptingClassPtr returned = GetScriptingClassFromType(GetScriptingMethodReturnType(method));
    if (!returned || returned != common->systemIEnumerator)
        return nullptr;
    return CreateCoroutine(result, method);
}

Coroutine* MonoBehaviour::StartCoroutine(const char* name, ScriptingObjectPtr argument)
{
    // Tested before the method lookup, so an inactive object reports this error even for an
    // unknown name.
    if (!GetGameObjectPtr() || !GetGameObjectPtr()->IsActive())
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                       name, GetName()),
                          GetInstanceID());
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(name);
    if (!method)
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutine(method, argument);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineWrapped(const char* name, ScriptingObjectPtr argument)
{
    return WrapCoroutine(StartCoroutine(name, argument));
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    if (!GetGameObjectPtr() || !GetGameObjectPtr()->IsActive())
    {
        ErrorStringObject(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                       GetName()),
                          GetInstanceID());
        return nullptr;
    }
    // No method is recorded, so StopCoroutineByName does not find a coroutine started this way.
    return WrapCoroutine(CreateCoroutine(enumerator, nullptr));
}

namespace
{
// The key for one cancel. Callers fill one field and leave the others null; the matcher tries
// record, then name, and otherwise compares enumerators.
struct ContinuationMatch
{
    Coroutine* record;
    const char* name;
    ScriptingObjectPtr enumerator;
};

int MatchesContinuation(void* userData, void* argument)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(userData);
    const ContinuationMatch* match = static_cast<const ContinuationMatch*>(argument);
    if (match->record)
        return coroutine == match->record;
    if (match->name)
        return coroutine->m_CoroutineMethod && strcmp(GetScriptingMethodName(coroutine->m_CoroutineMethod), match->name) == 0;
    return coroutine->m_CoroutineEnumerator == match->enumerator;
}
}

// Reaches queued calls only. A wait for a coroutine or an operation is undone in
// StopCoroutineRecord instead. Cancelling cleans up each call, which may free matching records.
void MonoBehaviour::CancelContinuationsOf(Coroutine* coroutine, const char* name, ScriptingObjectPtr enumerator)
{
    if (DelayedCallManager* manager = CallManager())
    {
        ContinuationMatch match = {coroutine, name, enumerator};
        manager->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &MatchesContinuation, &match);
    }
}

// Callers cancel the queued calls first. Clearing m_Behaviour is what keeps a step still in
// progress from beginning another wait.
void MonoBehaviour::StopCoroutineRecord(Coroutine& coroutine)
{
    coroutine.RemoveFromList();
    coroutine.m_Behaviour = nullptr;
    if (Coroutine* awaited = coroutine.m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
        coroutine.Release();
    }
    else if (coroutine.m_AsyncOperation)
    {
        // The operation's slot goes too, so its completion cannot release the record again.
        coroutine.DetachAsyncOperation();
        coroutine.Release();
    }
    coroutine.DetachWebRequest();
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (!name)
        return;
    CancelContinuationsOf(nullptr, name, nullptr);
    // Walked after the cancel, which may already have freed and unlinked matching records. What is
    // left to find has something else holding it, such as a wait for another coroutine.
    for (CoroutineListNode* node = m_ActiveCoroutines.m_Next; node && node != &m_ActiveCoroutines; node = node->m_Next)
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (coroutine->m_CoroutineMethod && strcmp(GetScriptingMethodName(coroutine->m_CoroutineMethod), name) == 0)
        {
            // The record leaves the list here and may be freed, so the walk cannot go on from its
            // node.
            StopCoroutineRecord(*coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (!enumerator)
        return;
    CancelContinuationsOf(nullptr, nullptr, enumerator);
    for (CoroutineListNode* node = m_ActiveCoroutines.m_Next; node && node != &m_ActiveCoroutines; node = node->m_Next)
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        // Compared by identity: this must be the very enumerator object the coroutine was started
        // with.
        if (coroutine->m_CoroutineEnumerator == enumerator)
        {
            StopCoroutineRecord(*coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    if (!coroutine)
        return;
    // A record of another component, or one already stopped, is not ours to stop.
    if (coroutine->m_Behaviour != this)
        return;
    // Held across the cancel, whose clean-up may drop the last reference.
    ++coroutine->m_RefCount;
    CancelContinuationsOf(coroutine, nullptr, nullptr);
    if (coroutine->m_Behaviour == this)
        StopCoroutineRecord(*coroutine);
    // For a record that was waiting a frame the count goes from 1 to 2 with the hold, to 1 after
    // the cancel and to 0 here.
    coroutine->Release();
}

void MonoBehaviour::StopAllCoroutines()
{
    if (!m_ActiveCoroutines.m_Next || m_ActiveCoroutines.m_Next == &m_ActiveCoroutines)
        return;
    // Given no matcher, so the component's continuations all go at once. The loop below deals with
    // records held by something else.
    if (DelayedCallManager* manager = CallManager())
        manager->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine);
    // Each stop may release records; take the head afresh every time.
    while (m_ActiveCoroutines.m_Next != &m_ActiveCoroutines)
        StopCoroutineRecord(*static_cast<Coroutine*>(m_ActiveCoroutines.m_Next));
}

int MonoBehaviour::GetCoroutineCount() const
{
    // Counts linked records. One stopped during its own step is already off the list, while
    // GetLiveCount includes it until it is freed.
    int count = 0;
    for (const CoroutineListNode* node = m_ActiveCoroutines.m_Next; node && node != &m_ActiveCoroutines; node = node->m_Next)
        ++count;
    return count;
}

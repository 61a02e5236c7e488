// PreloadManager: the "VeltoPreload" thread performs queued operations by priority; the main
// thread integrates them in queue order within a time budget.
#include "Runtime/Player/Loading/PreloadManager.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Mono/ScriptingThreadRegistry.h"
#include "Runtime/Player/Loading/UnusedAssetCollection.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
#if defined(VELTO_SANITIZER_BUILD)
// Instrumented frames are several times larger; the loading path would not fit in 128 KiB.
const uint32_t kPreloadStackSize = 1024 * 1024;
#else
const uint32_t kPreloadStackSize = 131072;
#endif
// Applied by ThreadMain at the start of the thread, and only when that thread has a temp allocator
// at all.
const uint64_t kPreloadTempAllocatorSize = 262144;

PreloadManager* g_PreloadManager = nullptr;
ThreadLoadedTextureUploader g_TextureUploader = nullptr;
ProceduralLoadHooks g_ProceduralHooks;
} // namespace

// An operation with nothing to slice counts as finished at once, so UpdateStep goes straight on to
// its status check.
bool PreloadManagerOperation::IntegrateTimeSliced(int)
{
    return true;
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("VeltoPreload");
    m_Thread.SetPriority(Thread::kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    // The thread uses the mutex, both semaphores and the queues, so it has to be gone before the
    // members are destroyed.
    Stop();
}

int PreloadManager::BudgetForPriority(int priority)
{
    // Indexed by thread priority. Anything outside 0 to 4 gets 4 ms, the same as priorities 1 and
    // 3.
    static const int kBudgets[] = {2, 4, 10, 4, 50};
    if (priority < 0 || priority > 4)
        return 4;
    return kBudgets[priority];
}

int PreloadManager::GetIntegrationBudgetMs() const
{
    return BudgetForPriority(m_Thread.GetPriority());
}

void PreloadManager::Queue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        // The reference is taken before the operation becomes visible in the queue, since the main
        // thread later drops it after integration or in Stop. Each queued operation also gives one
        // semaphore signal, matching the one operation the thread takes per wait.
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_WorkSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    Mutex::AutoLock lock(m_Mutex);
    // An operation being performed counts as pending too: the thread moves it to
    // m_IntegrationQueue under this same mutex before Perform, so it is never seen in neither
    // queue.
    return !m_Queue.empty() || !m_IntegrationQueue.empty();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        // Starts false when both queues are empty, so that m_CompletesLoadsNextFrame alone does
        // not turn an idle frame into a WaitForAll.
        bool allActivate = !m_Queue.empty() || !m_IntegrationQueue.empty();
        for (PreloadManagerOperation* operation : m_Queue)
        {
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
            allActivate = allActivate && operation->GetAllowSceneActivation();
        }
        for (PreloadManagerOperation* operation : m_IntegrationQueue)
        {
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
            allActivate = allActivate && operation->GetAllowSceneActivation();
        }
        // One operation that holds back its activation makes allActivate false and leaves the
        // frame with a plain step, but any MustCompleteNextFrame still forces the wait, even for
        // the one held back.
        mustComplete = mustComplete || (m_CompletesLoadsNextFrame && allActivate);
    }
    if (mustComplete)
        WaitForAll();
    else
        UpdateStep(0);
}

void PreloadManager::UpdateStep(int flags)
{
    if ((flags & kStopping) == 0 && !m_Thread.IsRunning())
    {
        bool hasWork;
        {
            Mutex::AutoLock lock(m_Mutex);
            // The thread is started only once there is something to perform, so a manager that is
            // never given work never runs one.
            hasWork = !m_Queue.empty();
        }
        if (hasWork)
        {
            // A thread that left after an earlier stop is joined before the new one starts.
            m_Thread.WaitForExit(false);
            m_Thread.Run(&PreloadManager::ThreadEntry, this, kPreloadStackSize, 1);
        }
    }

    UploadThreadLoadedTextures();
    // A waiting load is held back by the procedural batch; its finished work is integrated here
    // too, since a caller waiting for all runs no player loop.
    if (g_ProceduralHooks.update && !IsProceduralLoadBatchDone())
        g_ProceduralHooks.update((flags & kStopping) != 0);

    // Only the front operation is handled per step. The pointer stays valid after the lock is
    // released, because the thread only appends to this queue and the queue's reference is dropped
    // at the end of this function.
    PreloadManagerOperation* head = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_IntegrationQueue.empty())
            head = m_IntegrationQueue.front();
    }
    if (head == nullptr)
        return;

    // Read before the slice, not after it. If Perform finished during the slice, a later read
    // would say kPerformed although the slice may have missed the last objects queued; with the
    // early read, another step looks at them first.
    const int status = head->GetStatus();
    const uint64_t start = GetPlatformTicks();
    const bool slicesDone = head->IntegrateTimeSliced(GetIntegrationBudgetMs());
    head->AddIntegrationTicks(GetPlatformTicks() - start);
    if (!slicesDone)
        return;

    // An operation that may not activate yet holds back every later integration.
    if (status != PreloadManagerOperation::kPerformed || (!head->GetAllowSceneActivation() && flags == 0))
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
    }
    head->IntegrateMainThread();
    if (!head->AllowThreadToContinue())
        m_IntegrationDoneSemaphore.Signal();
    // The status changes after IntegrateMainThread, so IsDone is true only for integrated work,
    // and before InvokeCoroutine, so the callback sees a finished operation. Release comes last
    // because it may destroy the operation.
    head->SetStatus(PreloadManagerOperation::kIntegrated);
    head->InvokeCoroutine();
    head->Release();
}

void PreloadManager::WaitForAll()
{
    // The thread itself runs at the raised priority too, not only the integration slices.
    const int previous = m_Thread.GetPriority();
    m_Thread.SetPriority(Thread::kHighPriority);
    while (HasPendingOperations())
    {
        // The non-zero flag lets operations integrate that may not activate yet; with 0 one of
        // them would keep this loop running.
        UpdateStep(kWaitingForAll);
        Thread::Sleep(0.01);
        Thread::Sleep(0.001);
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::Stop()
{
    if (m_Thread.IsRunning())
    {
        // Quit is set before the semaphore is signalled, so a thread woken by that signal finds it
        // and leaves without taking more work.
        m_Thread.SignalQuit();
        AtomicMemoryBarrier();
        m_WorkSemaphore.Signal();
    }
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_Mutex);
            integrating = !m_IntegrationQueue.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // The thread may still be inside Perform, or waiting for its operation to be integrated.
        // Stepping on serves both cases, and kStopping keeps the step from starting a new thread.
        UpdateStep(kStopping);
        Thread::Sleep(0.01);
    }
    m_Thread.WaitForExit(false);
    // Signals can be left over. With three operations queued and one performed, four were given,
    // counting the one above, and two were consumed.
    m_WorkSemaphore.Reset();

    std::vector<PreloadManagerOperation*> left;
    {
        Mutex::AutoLock lock(m_Mutex);
        // Taken out under the lock but cancelled and released outside it. These operations were
        // never performed and keep the status kQueued.
        left.swap(m_Queue);
    }
    for (PreloadManagerOperation* operation : left)
    {
        operation->CancelCoroutine();
        operation->Release();
    }
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->ThreadMain();
    return nullptr;
}

void PreloadManager::ThreadMain()
{
    MemoryManager& memory = GetMemoryManager();
    if (memory.GetThreadTempAllocator())
        memory.SetThreadTempAllocatorSize(kPreloadTempAllocatorSize);
    ScriptingThreadAttachScope attach;

    for (;;)
    {
        m_WorkSemaphore.Wait();
        // Checked before the queue is looked at, so that operations still waiting at a stop are
        // left for Stop to release.
        if (m_Thread.IsQuitSignaled())
            break;

        PreloadManagerOperation* operation = nullptr;
        {
            Mutex::AutoLock lock(m_Mutex);
            // Highest priority first; the earliest queued among equals.
            std::vector<PreloadManagerOperation*>::iterator best = m_Queue.end();
            for (std::vector<PreloadManagerOperation*>::iterator it = m_Queue.begin(); it != m_Queue.end(); ++it)
                if (best == m_Queue.end() || (*it)->GetPriority() > (*best)->GetPriority())
                    best = it;
            if (best != m_Queue.end())
            {
                operation = *best;
                m_Queue.erase(best);
                // Appended before Perform, which lets the main thread integrate slices while it
                // runs. Integration therefore follows the order in which operations are picked
                // here, not the order of the Queue calls.
                m_IntegrationQueue.push_back(operation);
            }
        }
        if (operation == nullptr)
            continue;

        operation->Perform();
        // Asked before the status is published: once kPerformed is visible the main thread may
        // integrate and release the operation, so it must not be touched afterwards.
        const bool allowContinue = operation->AllowThreadToContinue();
        AtomicMemoryBarrier();
        operation->SetStatus(PreloadManagerOperation::kPerformed);
        if (!allowContinue)
            m_IntegrationDoneSemaphore.Wait();
        if (memory.GetThreadTempAllocator())
            memory.ThreadTempAllocatorFrameUpkeep();
    }
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = new PreloadManager();
    return *g_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return g_PreloadManager;
}

void DestroyPreloadManager()
{
    // The pointer is cleared only after the destructor has run, so code called while Stop
    // integrates the remaining work still finds this manager.
    delete g_PreloadManager;
    g_PreloadManager = nullptr;
}

void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssetsImmediate(m_Mode != 0);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets(int mode)
{
    // The new operation starts with the caller's reference; Queue adds its own, so the result
    // stays valid after integration.
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(mode);
    GetPreloadManager().Queue(operation);
    return operation;
}

void SetThreadLoadedTextureUploader(ThreadLoadedTextureUploader uploader)
{
    g_TextureUploader = uploader;
}

void UploadThreadLoadedTextures()
{
    if (g_TextureUploader)
        g_TextureUploader();
}

ProceduralLoadHooks& GetProceduralLoadHooks()
{
    return g_ProceduralHooks;
}

void BeginProceduralLoadBatch()
{
    if (g_ProceduralHooks.beginBatch)
        g_ProceduralHooks.beginBatch();
}

bool IsProceduralLoadBatchDone()
{
    // Without a hook the answer is yes, otherwise a load would wait for a batch that nobody
    // finishes.
    return g_ProceduralHooks.isBatchDone == nullptr || g_ProceduralHooks.isBatchDone();
}

namespace
{
void UpdatePreloadingService()
{
    GetPreloadManager().UpdatePreloading();
}
} // namespace

void InstallPreloadPlayerLoopServices()
{
    INSTALL_PLAYER_LOOP_SERVICE(updatePreloading, &UpdatePreloadingService);
}

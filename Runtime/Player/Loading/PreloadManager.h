// PreloadManager: loading operations are performed on the "VeltoPreload" thread and then
// integrated on the main thread, in time slices between frames or all at once for a waiting caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status
    {
        kQueued = 0,
        kPerformed = 1,
        kIntegrated = 2,
    };

    PreloadManagerOperation() : m_Status(kQueued), m_IntegrationTicks(0), m_Priority(0), m_Progress(0.0f) {}

    bool IsDone() override { return m_Status.load(std::memory_order_acquire) == kIntegrated; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Preload thread.
    virtual void Perform() = 0;
    // Main thread, possibly while Perform still runs; true when the slices are finished.
    virtual bool IntegrateTimeSliced(int budgetMs);
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // False keeps the thread from performing anything else until this one is integrated.
    virtual bool AllowThreadToContinue() { return true; }

    int GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    void SetStatus(int status) { m_Status.store(status, std::memory_order_release); }
    uint64_t GetIntegrationTicks() const { return m_IntegrationTicks; }
    void AddIntegrationTicks(uint64_t ticks) { m_IntegrationTicks += ticks; }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_Status;
    uint64_t m_IntegrationTicks;
    std::atomic<int32_t> m_Priority;
    std::atomic<float> m_Progress;
};

class PreloadManager
{
public:
    enum UpdateFlags
    {
        kStopping = 1 << 0,
        kWaitingForAll = 1 << 1,
    };

    PreloadManager();
    // Stops the thread; operations still queued are released without completing.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference to the operation.
    void Queue(PreloadManagerOperation* operation);
    // Once per frame from the player loop.
    void UpdatePreloading();
    void UpdateStep(int flags);
    // Integrates on this thread until both queues are empty.
    void WaitForAll();
    void Stop();

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    bool HasPendingOperations();
    // The integration budget for the current thread priority.
    int GetIntegrationBudgetMs() const;
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    static int BudgetForPriority(int priority);
    // Each frame's update waits for the queued operations, as if each asked to complete next
    // frame, unless one holds back its activation: a fixed-step run then meets a level it loads
    // in the background at the same frame however slow the loading thread is.
    void SetCompletesLoadsNextFrame(bool complete) { m_CompletesLoadsNextFrame = complete; }

private:
    static void* ThreadEntry(void* self);
    void ThreadMain();

    Thread m_Thread;
    PlatformSemaphore m_WorkSemaphore;
    PlatformSemaphore m_IntegrationDoneSemaphore;
    Mutex m_Mutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_IntegrationQueue;
    bool m_CompletesLoadsNextFrame = false;
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
void DestroyPreloadManager();

// Closes the files that no longer hold loaded objects, then runs the unused-asset collection
// on the main thread; the preload thread waits for it before loading anything else.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(int mode) : m_Mode(mode) {}
    void Perform() override;
    void IntegrateMainThread() override;
    bool AllowThreadToContinue() override { return false; }
    int GetMode() const { return m_Mode; }

private:
    int m_Mode;
};

// The caller owns the returned reference.
UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets(int mode);

// Uploads textures whose images were read on other threads; the texture layer installs it.
typedef void (*ThreadLoadedTextureUploader)();
void SetThreadLoadedTextureUploader(ThreadLoadedTextureUploader uploader);
void UploadThreadLoadedTextures();

// The procedural-texture queue's share in loading, filled by the library that owns the queue.
// Empty, a load starts no batch and waits for none.
struct ProceduralLoadHooks
{
    // Loading thread: a load operation starts a batch before it reads anything.
    void (*beginBatch)() = nullptr;
    // Main thread: whether every procedural material of the current batch is generated.
    bool (*isBatchDone)() = nullptr;
    // Main thread: integrates the queue's finished work.
    void (*update)(bool quitting) = nullptr;
};
ProceduralLoadHooks& GetProceduralLoadHooks();
void BeginProceduralLoadBatch();
bool IsProceduralLoadBatchDone();

// Makes the player loop's preloading step run UpdatePreloading.
void InstallPreloadPlayerLoopServices();

// The GI kit's worker threads: one engine thread per worker, each handed its task record of a
// stage through a start semaphore and reporting through a done semaphore. No locks.
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

class LightmapSettings;

// Workers for a share of the processors: usage percent of the count, at least 1, at most all.
int ComputeGIWorkerCount(int processorCount, int cpuUsagePercent);
// The usage of the lightmap settings, 25 without them.
int ComputeGIWorkerCount(int processorCount, const LightmapSettings* settings);

class HLRTThreadGroup : public GIKit::IThreadGroup
{
public:
    static constexpr const char* kThreadName = "GIWorker";

    // Starts no thread.
    explicit HLRTThreadGroup(int workerCount) : m_WorkerCount(workerCount < 1 ? 1 : workerCount) {}
    void Release() override { delete this; }
    ~HLRTThreadGroup() override { StopThreads(); }

    // Replaces any threads already running.
    void StartThreads() override;
    // Nothing when not started.
    void StopThreads() override;
    int GetNumThreads() const override { return m_WorkerCount; }
    void ExecuteStage(GIKit::TaskProcessor* processors, const char* stageName) override;

    // The engine thread of worker i while started, else none.
    const Thread* GetThread(int i) const { return size_t(i) < m_Threads.size() ? m_Threads[size_t(i)] : nullptr; }

private:
    struct Worker
    {
        Thread* thread = nullptr;
        GIKit::TaskProcessor* processor = nullptr;
        PlatformSemaphore start;
        PlatformSemaphore done;
    };
    static void* WorkerEntry(void* worker);

    int m_WorkerCount;
    dynamic_array<Thread*> m_Threads{MemoryLabel::GI};
    dynamic_array<Worker*> m_Workers{MemoryLabel::GI};
};

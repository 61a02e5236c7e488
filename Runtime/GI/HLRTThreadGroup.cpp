/*
 * Sizes and runs the threads that carry out GI stages. ExecuteStage gives each worker one record,
 * wakes it through its start semaphore, then blocks until each has signalled done. Workers sleep
 * between stages, and stopping wakes them through the same start semaphore.
 */
#include "Runtime/GI/HLRTThreadGroup.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Lighting/LightmapSettings.h"

int ComputeGIWorkerCount(int processorCount, int cpuUsagePercent)
{
    float share = float(cpuUsagePercent) / 100.0f;
    if (share < 0)
        share = 0;
    if (share > 1)
        share = 1;
    // The cast rounds down: 6 processors at 25 percent give 1.5, so 1 worker, while 12 give 3.
    int count = int(float(processorCount) * share);
    if (count > processorCount)
        count = processorCount;
    return count > 1 ? count : 1;
}

int ComputeGIWorkerCount(int processorCount, const LightmapSettings* settings)
{
    return ComputeGIWorkerCount(processorCount, settings ? settings->m_RuntimeCPUUsage : 25);
}

void HLRTThreadGroup::StartThreads()
{
    // Running threads must end first, as their pointers are overwritten below.
    StopThreads();
    m_Threads.resize_initialized(size_t(m_WorkerCount), nullptr);
    m_Workers.resize_initialized(size_t(m_WorkerCount), nullptr);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Threads[i] = new Thread();
        m_Workers[i] = new Worker();
    }
    PrintConsole("Setting up %d worker threads for GI.\n", m_WorkerCount);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Worker& worker = *m_Workers[i];
        worker.processor = nullptr;
        worker.thread = m_Threads[i];
        worker.start.Reset();
        worker.thread->SetName(kThreadName);
        worker.thread->SetPriority(Thread::kBelowNormalPriority);
        worker.thread->Run(&WorkerEntry, &worker, 0, -1);
    }
}

void* HLRTThreadGroup::WorkerEntry(void* argument)
{
    Worker& worker = *static_cast<Worker*>(argument);
    Thread& thread = *worker.thread;
    PrintConsole("  Thread -> id: %lx -> priority: %d \n", (unsigned long)Thread::GetCurrentThreadID(),
                 thread.GetPriority());
    while (!thread.IsQuitSignaled())
    {
        worker.start.Wait();
        if (thread.IsQuitSignaled())
            break;
        // The record was written before the start signal this thread has just taken.
        if (GIKit::TaskProcessor* processor = worker.processor)
        {
            // A result other than 1 ends the stage for this worker. The probe is asked only after
            // a task, so one task is tried even if the probe is already complete.
            while (processor->worker && processor->worker->ExecuteNextTask(processor->threadIndex) == 1)
                if (processor->probe && processor->probe->IsComplete())
                    break;
        }
        // Cleared before done is signalled: afterwards the next record may arrive, and a late
        // clear would wipe it.
        worker.processor = nullptr;
        worker.done.Signal();
    }
    return nullptr;
}

// Needs a record for each started worker; with none started it returns without running a task.
void HLRTThreadGroup::ExecuteStage(GIKit::TaskProcessor* processors, const char*)
{
    const size_t count = m_Workers.size();
    for (size_t i = 0; i < count; ++i)
    {
        m_Workers[i]->processor = &processors[i];
        m_Workers[i]->start.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Workers[i]->done.Wait();
}

void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (!m_Threads[i])
            continue;
        // The quit flag goes up before the wake-up, so the woken worker sees it and leaves instead
        // of waiting again.
        m_Threads[i]->SignalQuit();
        m_Workers[i]->start.Signal();
        m_Threads[i]->WaitForExit(false);
    }
    // Deleted only after the threads have exited, since each uses its Worker until it returns.
    for (Thread*& thread : m_Threads)
    {
        delete thread;
        thread = nullptr;
    }
    for (Worker*& worker : m_Workers)
    {
        delete worker;
        worker = nullptr;
    }
    m_Threads.clear();
    m_Workers.clear();
}

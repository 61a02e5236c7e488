// The global job queue: created at start-up (or on first use), and the scheduling calls that
// go through it.
#include <algorithm>

#include "Runtime/Foundation/Jobs/JobNodePools.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace
{
// The cap applies in CreateJobQueue only; CreateJobQueueWithWorkers passes its count on unclamped.
const int32_t kMaxJobWorkers = 128;
// The processor running the engine's main loop gets no worker of its own.
const int32_t kProcessorsWithoutWorker = 1;
// The global queue's construction flags (stored with it; they change no behaviour).
const uint32_t kGlobalJobQueueFlags = kJobScheduleStartImmediately | kJobScheduleNoDefaultDependency;
const char* const kGlobalWorkerName = "VeltoWorker";

// Written only with s_JobQueueCreation held, but read without it by GetJobQueue and HasJobQueue,
// so each access goes through the atomic pointer calls.
JobQueue* volatile s_JobQueue = nullptr;
Mutex s_JobQueueCreation;
} // namespace

// Does nothing when a queue already exists, even if that queue has a different number of workers.
void CreateJobQueueWithWorkers(int32_t workerCount)
{
    Mutex::AutoLock lock(s_JobQueueCreation);
    if (AtomicLoadPointer(&s_JobQueue))
        return;
    JobQueue* queue = VELTO_NEW(JobQueue, MemoryLabel::Thread)(workerCount, JobQueue::kAnyProcessor,
                                                                 kGlobalJobQueueFlags, kGlobalWorkerName);
    // Stored only after the constructor has returned, so a reader that takes no lock cannot get a
    // pointer to a half-built queue.
    AtomicStorePointer(&s_JobQueue, queue);
}

void CreateJobQueue()
{
    // With 8 processors this gives 7 workers and with 256 it gives 128. A single processor gives
    // 0, and then jobs run only on threads that wait or call ExecuteOneJob.
    CreateJobQueueWithWorkers(std::min(ShellGetCPUCount() - kProcessorsWithoutWorker, kMaxJobWorkers));
}

void DestroyJobQueue()
{
    Mutex::AutoLock lock(s_JobQueueCreation);
    // The pointer is cleared before the shutdown starts, so HasJobQueue already answers false
    // while the workers are being stopped.
    JobQueue* queue = AtomicExchangePointer(&s_JobQueue, (JobQueue*)nullptr);
    if (queue)
    {
        queue->Shutdown(JobQueue::kQuitImmediately);
        VELTO_DELETE(queue, MemoryLabel::Thread);
    }
    // Comes after the queue is deleted, because its nodes live in these pools. It also runs when
    // there was no queue to delete.
    DestroyJobNodePools();
}

JobQueue& GetJobQueue()
{
    JobQueue* queue = AtomicLoadPointer(&s_JobQueue);
    if (queue == nullptr)
    {
        CreateJobQueue();
        // Loaded again because another thread may have created the queue since the first load;
        // CreateJobQueue then returned early and the pointer is that thread's queue.
        queue = AtomicLoadPointer(&s_JobQueue);
    }
    return *queue;
}

bool HasJobQueue()
{
    // Unlike GetJobQueue, asking here never creates the queue.
    return AtomicLoadPointer(&s_JobQueue) != nullptr;
}

int32_t GetJobWorkerCount()
{
    // Creates the queue when there is none, so the answer is the count of a real queue.
    return GetJobQueue().GetWorkerCount();
}

bool ExecuteOneJob()
{
    return GetJobQueue().ExecuteOneJob();
}

void ScheduleJob(JobGroupRef& handle, JobFunc function, void* userData, uint32_t flags)
{
    GetJobQueue().ScheduleJob(handle, function, userData, JobGroupRef(), flags);
}

void ScheduleJobAfter(JobGroupRef& handle, JobFunc function, void* userData, const JobGroupRef& dependency,
                      uint32_t flags)
{
    GetJobQueue().ScheduleJob(handle, function, userData, dependency, flags);
}

void ScheduleJobList(JobGroupRef& handle, const JobListEntry* jobs, int32_t count, const JobGroupRef& dependency,
                     uint32_t flags)
{
    GetJobQueue().ScheduleJobList(handle, jobs, count, dependency, flags);
}

void ScheduleJobForEach(JobGroupRef& handle, JobForEachFunc function, void* userData, int32_t count,
                        JobCompletionFunc completion, uint32_t flags)
{
    GetJobQueue().ScheduleJobForEach(handle, function, userData, count, completion, JobGroupRef(), flags);
}

void ScheduleJobForEachAfter(JobGroupRef& handle, JobForEachFunc function, void* userData, int32_t count,
                             JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags)
{
    GetJobQueue().ScheduleJobForEach(handle, function, userData, count, completion, dependency, flags);
}

void ScheduleJobForEachRange(JobGroupRef& handle, JobForEachRangeFunc function, void* userData, int32_t count,
                             JobCompletionFunc completion, uint32_t flags)
{
    GetJobQueue().ScheduleJobForEachRange(handle, function, userData, count, completion, JobGroupRef(), flags);
}

void WaitForJobGroup(JobGroupRef& handle)
{
    GetJobQueue().WaitForGroup(handle);
}

// JobQueue: worker threads that run jobs from a lock-free ready stack and start groups from a
// lock-free queue; waiting threads run the jobs of the group they wait for.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Threads/AtomicQueue.h"
#include "Runtime/Foundation/Threads/AtomicSemaphore.h"
#include "Runtime/Foundation/Threads/AtomicStack.h"

class Thread;

class JobQueue
{
public:
    enum QuitMode
    {
        kQuitNone = 0,
        kQuitImmediately = 1,
        kQuitWhenIdle = 2,
    };

    // A first processor that leaves the workers free to run on any processor.
    static constexpr int32_t kAnyProcessor = -1;

    // The processor masks are recorded, no affinity is applied.
    JobQueue(int32_t workerCount, int32_t firstProcessor = kAnyProcessor, uint32_t flags = 0,
             const char* threadName = "VeltoWorker");
    ~JobQueue();

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Stops the workers (once) and frees the pooled nodes.
    void Shutdown(QuitMode mode);

    void SetWorkerPriority(int32_t priority);
    int32_t GetWorkerCount() const { return m_WorkerCount; }
    uint32_t GetFlags() const { return m_Flags; }
    JobGroupRef GetRootGroup() const { return JobGroupRef{m_RootGroup, m_RootTag}; }

    void ScheduleJob(JobGroupRef& handle, JobFunc function, void* userData, const JobGroupRef& dependency,
                     uint32_t flags);
    void ScheduleJobList(JobGroupRef& handle, const JobListEntry* jobs, int32_t count, const JobGroupRef& dependency,
                         uint32_t flags);
    void ScheduleJobForEach(JobGroupRef& handle, JobForEachFunc function, void* userData, int32_t count,
                            JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags);
    // The same with the function called for runs of indices [begin, end).
    void ScheduleJobForEachRange(JobGroupRef& handle, JobForEachRangeFunc function, void* userData, int32_t count,
                                 JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags);

    // Runs the group's jobs here while they are ready, then waits for the rest; clears the handle.
    void WaitForGroup(JobGroupRef& handle);
    // Runs one ready job or starts one scheduled group here; answers whether there was work.
    bool ExecuteOneJob();

    // Building blocks of the batch scheduler and the fence lists.
    JobGroup* CreateGroup(int32_t jobCount, const JobGroupRef& dependency, uint32_t flags);
    JobGroupRef StartGroup(JobGroup* group, uint32_t flags);
    // Publishes a chain of group nodes (linked through their next pointers) in one operation.
    void EnqueueGroups(AtomicNode* first, AtomicNode* last, int32_t jobCount);
    static JobGroupRef HandleOf(const JobGroup* group);

    // The state a handle sees its group in.
    static bool IsGroupFinished(const JobGroupRef& handle);

private:
    template<typename Fill>
    JobGroup* CreateGroupWithJobs(int32_t jobCount, const JobGroupRef& dependency, uint32_t flags, Fill fill);
    void ScheduleForEachGroup(JobGroupRef& handle, void* function, bool callsRanges, void* userData, int32_t count,
                              JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags);
    static void* WorkerEntry(void* queue);
    void WorkerLoop();
    // Looks for work for a short while before a worker sleeps; answers whether some came, or a
    // quit request.
    bool SpinForWork();
    JobInfo* PopReadyRun(JobInfo*& last, int32_t& count);
    // Runs count jobs of one group linked from first to last; queuedFlag also clears the group's
    // queued bit in the same subtraction.
    void ExecuteJobRun(JobInfo* first, JobInfo* last, int32_t count, uint32_t queuedFlag);
    void StartDequeuedGroup(AtomicNode* node, bool executeFirst);
    void TakeAndRunChain(JobGroup* group, int32_t handleTag);
    void HelpStartedGroup(JobGroup* group, int32_t handleTag);
    void PushReady(JobInfo* first, JobInfo* last, int32_t count);
    void SignalWorkers(int32_t count);
    void FinishGroup(JobGroup* group, uint32_t pending);
    void DropUnfinishedWork();

    // Every thread exchanges the ready stack's head; the fields the workers only read, and the
    // semaphore, sit on cache lines of their own so those exchanges do not evict them.
    alignas(64) AtomicStack m_ReadyJobs;
    alignas(64) AtomicQueue m_ScheduledGroups;
    alignas(64) JobGroup* m_RootGroup;
    int32_t m_RootTag;
    int32_t m_WorkerCount;
    Thread* m_Workers;
    volatile int32_t m_QuitMode;
    alignas(64) AtomicSemaphore m_WorkerSemaphore;
    uint32_t m_Flags;
    bool m_ShutDown;
};

// The global queue: CPU count - 1 workers, at most 128, named "VeltoWorker".
void CreateJobQueue();
// The same with a chosen number of workers (tests, tools).
void CreateJobQueueWithWorkers(int32_t workerCount);
void DestroyJobQueue();
// The global queue; created on first use when start-up has not made it yet.
JobQueue& GetJobQueue();
bool HasJobQueue();
int32_t GetJobWorkerCount();

bool ExecuteOneJob();
void ScheduleJob(JobGroupRef& handle, JobFunc function, void* userData, uint32_t flags = 0);
void ScheduleJobAfter(JobGroupRef& handle, JobFunc function, void* userData, const JobGroupRef& dependency,
                      uint32_t flags = 0);
// A count of 0 schedules nothing and leaves the handle as it was.
void ScheduleJobList(JobGroupRef& handle, const JobListEntry* jobs, int32_t count, const JobGroupRef& dependency,
                     uint32_t flags = 0);
// Calls function for every index 0 to count - 1, then completion (may be null) once.
void ScheduleJobForEach(JobGroupRef& handle, JobForEachFunc function, void* userData, int32_t count,
                        JobCompletionFunc completion, uint32_t flags = 0);
void ScheduleJobForEachAfter(JobGroupRef& handle, JobForEachFunc function, void* userData, int32_t count,
                             JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags = 0);
// Calls function(userData, begin, end) for runs of indices that together cover 0 to count - 1
// once each, then completion (may be null) once.
void ScheduleJobForEachRange(JobGroupRef& handle, JobForEachRangeFunc function, void* userData, int32_t count,
                             JobCompletionFunc completion, uint32_t flags = 0);
void WaitForJobGroup(JobGroupRef& handle);

// Runs body(index) for every index 0 to count - 1 on the queue's threads and this one, and returns
// once all have run. The queue hands the loop out in runs of indices, each one call of a loop
// made for Body, so a small body is inlined into its loop rather than called per index. The
// caller waits at once, so the group goes straight onto the ready stack.
template<typename Body>
void ParallelForEach(int32_t count, const Body& body)
{
    JobGroupRef handle;
    ScheduleJobForEachRange(
        handle,
        [](void* data, uint32_t begin, uint32_t end) {
            const Body& run = *(const Body*)data;
            for (uint32_t index = begin; index < end; ++index)
                run(index);
        },
        (void*)&body, count, nullptr, kJobScheduleStartImmediately);
    WaitForJobGroup(handle);
}

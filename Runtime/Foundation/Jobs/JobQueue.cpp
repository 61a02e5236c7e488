// JobQueue: groups carry a version tag that moves T -> T+1 when their jobs are taken and
// T+1 -> T+2 when the last one finishes, so handles {group, T+2} stay valid across recycling.
#include "Runtime/Foundation/Jobs/JobQueue.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "Runtime/Foundation/Jobs/JobNodePools.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWait.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
// Most jobs (or for-each indices) one thread takes from the ready stack in one exchange.
const int32_t kMaxJobRunLength = 64;
// Runs per thread (the workers and the scheduling thread) that a group is cut into.
const int32_t kJobRunsPerThread = 4;
// A for-each node claims a run of indices from the front of its range, then runs it. A claim's
// indices belong to its thread until it runs them (the rest of the range can be stolen), so runs
// are kept short in time rather than in indices: the first claim is one index, and a claim that
// ran in under kForEachClaimTicks makes the next one kForEachClaimGrowth times longer, one that
// took over kForEachClaimGrowth times that makes it that much shorter. Cheap loops then cost a
// few claims a thread, and a thread descheduled mid-claim holds up only a few microseconds of work.
const uint64_t kForEachClaimTicks = 4096;
const uint32_t kForEachClaimGrowth = 4;

// How long an idle worker looks for new work before it sleeps. Groups often follow one another
// closely (a caller's next loop, the next stage of a frame); a sleeping worker costs a wake-up
// and, on a busy machine, a wait for a processor, so it would join the next group late.
const int64_t kWorkerSpinNanoseconds = 100000;
// Internal scheduling flag: every job node is a run of its own.
const uint32_t kJobNodesStandAlone = 1u << 31;
// Processor masks hold one bit per processor, so worker masks wrap round after this many.
const int32_t kProcessorMaskBits = 32;

// Steps of a group's version tag from the tag T it was handed out with: its jobs taken, and its
// last job finished. Its handle carries T + kJobTagFinished, so a handle with tag H sees
// H - kJobTagFinished (scheduled, not started), H - kJobTagStarted (started) or anything else
// (finished, also after the group was recycled, since reuse continues from H).
const int32_t kJobTagStarted = 1;
const int32_t kJobTagFinished = 2;

// Short enough that every thread gets a few runs, long enough to keep exchanges rare.
int32_t RunLengthFor(int32_t jobCount, int32_t workerCount)
{
    return std::min(kMaxJobRunLength, std::max(1, jobCount / (kJobRunsPerThread * (workerCount + 1))));
}

uint32_t PendingSubtract(volatile uint32_t* pending, uint32_t amount)
{
    return __atomic_sub_fetch(pending, amount, __ATOMIC_SEQ_CST);
}

int32_t TagOf(const JobGroup* group)
{
    return (int32_t)(uint32_t)AtomicLoadTagged(&group->m_JobsAndTag).tag;
}

bool IsScheduledTag(int32_t groupTag, int32_t handleTag)
{
    return groupTag == handleTag - kJobTagFinished;
}

bool IsStartedTag(int32_t groupTag, int32_t handleTag)
{
    return groupTag == handleTag - kJobTagStarted;
}

// Tags start at 0 and every use adds kJobTagFinished, so a started group's tag is the odd one.
bool IsStartedTag(int32_t groupTag)
{
    return (uint32_t)groupTag % kJobTagFinished == kJobTagStarted;
}

// Ticks of the processor's cycle counter (a few thousand a microsecond), or nanoseconds.
uint64_t ReadTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
#endif
}

uint32_t RangeBegin(uint64_t indices)
{
    return (uint32_t)indices;
}

uint32_t RangeEnd(uint64_t indices)
{
    return (uint32_t)(indices >> 32);
}

uint64_t PackRange(uint32_t begin, uint32_t end)
{
    return (uint64_t)begin | ((uint64_t)end << 32);
}

// Claims up to want indices from the front of a range: answers the claim's size (0 once the range
// is empty) and sets its first index. The indices' work is published by the pending count, not by
// the range.
uint32_t ClaimFront(JobForEachRange& range, uint32_t want, uint32_t& first)
{
    uint64_t indices = __atomic_load_n(&range.m_Indices, __ATOMIC_RELAXED);
    for (;;)
    {
        const uint32_t begin = RangeBegin(indices), end = RangeEnd(indices);
        if (begin >= end)
            return 0;
        const uint32_t claim = std::min(want, end - begin);
        if (__atomic_compare_exchange_n(&range.m_Indices, &indices, PackRange(begin + claim, end), true,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        {
            first = begin;
            return claim;
        }
    }
}

// Moves the back half of the fullest range into the thread's own, which is empty; false when no
// range has indices left. Only the owner refills its range, and a range's indices are never handed
// out twice, so a thief holding an old value of a range cannot match it again.
bool StealInto(JobGroup* group, int32_t own)
{
    for (;;)
    {
        int32_t victim = -1;
        uint32_t most = 0;
        uint64_t seen = 0;
        for (int32_t i = 0; i < group->m_RangeCount; ++i)
        {
            const uint64_t indices = __atomic_load_n(&group->m_Ranges[i].m_Indices, __ATOMIC_RELAXED);
            const uint32_t begin = RangeBegin(indices), end = RangeEnd(indices);
            if (end > begin && end - begin > most)
            {
                most = end - begin;
                victim = i;
                seen = indices;
            }
        }
        if (victim < 0)
            return false;
        const uint32_t begin = RangeBegin(seen), end = RangeEnd(seen);
        const uint32_t taken = (end - begin + 1) / 2;
        if (__atomic_compare_exchange_n(&group->m_Ranges[victim].m_Indices, &seen, PackRange(begin, end - taken), false,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        {
            __atomic_store_n(&group->m_Ranges[own].m_Indices, PackRange(end - taken, end), __ATOMIC_RELAXED);
            return true;
        }
    }
}

// A for-each node runs its own range, then what it can steal from the others.
template<typename Run>
void RunForEachNode(JobGroup* group, int32_t own, Run run)
{
    JobForEachRange& range = group->m_Ranges[own];
    uint32_t want = 1;
    // One reading a claim: the claim's own compare-and-swap is timed with its run.
    uint64_t start = ReadTicks();
    do
    {
        uint32_t first;
        while (uint32_t claim = ClaimFront(range, want, first))
        {
            run(first, first + claim);
            const uint64_t now = ReadTicks();
            const uint64_t ticks = now - start;
            start = now;
            if (ticks < kForEachClaimTicks && claim == want)
                want = want <= UINT32_MAX / kForEachClaimGrowth ? want * kForEachClaimGrowth : UINT32_MAX;
            else if (ticks > kForEachClaimTicks * kForEachClaimGrowth)
                want = std::max(1u, want / kForEachClaimGrowth);
        }
    } while (StealInto(group, own));
}

void CallJob(const JobInfo* job)
{
    if (job->m_Index & kJobIndexFlag)
    {
        void* userData = job->GetUserData();
        JobGroup* group = job->GetGroup();
        const int32_t own = (int32_t)(job->m_Index & ~kJobIndexFlag);
        if (group->m_CallsRanges)
        {
            JobForEachRangeFunc function = (JobForEachRangeFunc)job->GetFunction();
            RunForEachNode(group, own, [&](uint32_t begin, uint32_t end) { function(userData, begin, end); });
        }
        else
        {
            JobForEachFunc function = (JobForEachFunc)job->GetFunction();
            RunForEachNode(group, own, [&](uint32_t begin, uint32_t end) {
                for (uint32_t index = begin; index < end; ++index)
                    function(userData, index);
            });
        }
    }
    else
        ((JobFunc)job->GetFunction())(job->GetUserData());
}
}

JobQueue::JobQueue(int32_t workerCount, int32_t firstProcessor, uint32_t flags, const char* threadName)
    : m_RootGroup(nullptr)
    , m_RootTag(0)
    , m_WorkerCount(std::max(0, workerCount))
    , m_Workers(nullptr)
    , m_QuitMode(kQuitNone)
    , m_WorkerSemaphore(std::max(0, workerCount))
    , m_Flags(flags)
    , m_ShutDown(false)
{
    RetainJobNodePools();
    m_RootGroup = CreateGroup(0, JobGroupRef(), kJobScheduleNoDefaultDependency);
    m_RootTag = HandleOf(m_RootGroup).tag;

    if (m_WorkerCount == 0)
        return;
    m_Workers = (Thread*)AllocateWithLabel(sizeof(Thread) * m_WorkerCount, alignof(Thread), MemoryLabel::Thread);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
    {
        Thread* worker = new (&m_Workers[i]) Thread();
        worker->SetName(threadName);
        int32_t mask = firstProcessor < 0 ? kAnyProcessor
                                          : (int32_t)(1u << ((firstProcessor + i) % kProcessorMaskBits));
        worker->Run(WorkerEntry, this, 0, mask);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kQuitImmediately);
}

void JobQueue::Shutdown(QuitMode mode)
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    AtomicStore(&m_QuitMode, mode);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_WorkerSemaphore.Signal();
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    if (m_Workers)
        FreeWithLabel(m_Workers, MemoryLabel::Thread);
    m_Workers = nullptr;

    DropUnfinishedWork();
    ReturnGroupNode(m_RootGroup);
    m_RootGroup = nullptr;
    // The drained queue's dummy may have come from the shared pool: a consumer of another queue
    // can still be reading it, so it goes back to the pools and the queue frees a node of its own.
    KeepSpareNode(m_ScheduledGroups.ReplaceDummy(nullptr));
    ReleaseJobNodePools();
}

void JobQueue::DropUnfinishedWork()
{
    int32_t dropped = 0;
    while (JobInfo* job = (JobInfo*)m_ReadyJobs.Pop())
    {
        FreeJobNodes().Push(job);
        ++dropped;
    }
    // Groups whose jobs were taken by waiters leave their node here when no worker dequeues it.
    while (AtomicNode* node = m_ScheduledGroups.Dequeue())
    {
        JobGroup* group = (JobGroup*)node->GetData(0);
        group->m_Node = node;
        AtomicTaggedPointer unit = AtomicLoadTagged(&group->m_JobsAndTag);
        if (unit.pointer)
        {
            AtomicExchangeTagged(&group->m_JobsAndTag, {nullptr, unit.tag + kJobTagFinished});
            JobInfo* job = (JobInfo*)unit.pointer;
            FreeJobNodes().PushAll(job, group->m_LastJob);
            dropped += group->m_JobCount;
            __atomic_store_n(&group->m_Pending, 0u, __ATOMIC_RELEASE);
        }
        else if (PendingSubtract(&group->m_Pending, kJobGroupQueuedFlag) != 0)
            continue; // still running somewhere: cannot happen once workers have stopped
        ReturnGroupNode(group);
    }
    if (dropped)
        WarningString("Job queue shut down with jobs that never ran");
}

void JobQueue::SetWorkerPriority(int32_t priority)
{
    for (int32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

JobGroupRef JobQueue::HandleOf(const JobGroup* group)
{
    return JobGroupRef{(JobGroup*)group, TagOf(group) + kJobTagFinished};
}

bool JobQueue::IsGroupFinished(const JobGroupRef& handle)
{
    if (handle.group == nullptr)
        return true;
    int32_t tag = TagOf(handle.group);
    return !IsScheduledTag(tag, handle.tag) && !IsStartedTag(tag, handle.tag);
}

JobGroup* JobQueue::CreateGroup(int32_t jobCount, const JobGroupRef& dependency, uint32_t flags)
{
    return CreateGroupWithJobs(jobCount, dependency, flags, [](JobInfo* job, int32_t) {
        job->SetFunction(nullptr, nullptr);
    });
}

template<typename Fill>
JobGroup* JobQueue::CreateGroupWithJobs(int32_t jobCount, const JobGroupRef& dependency, uint32_t flags, Fill fill)
{
    AtomicNode* node = AllocateGroupNode();
    JobGroup* group = (JobGroup*)node->GetData(0);
    group->m_Node = node;
    JobInfo* last = nullptr;
    JobInfo* first = nullptr;
    // The first job runs alone (the thread that starts the group takes it); the rest go in runs,
    // short enough that every worker gets some. For-each nodes each claim indices from the group
    // instead, so they stand alone.
    int32_t runLength = (flags & kJobNodesStandAlone) ? 1 : RunLengthFor(jobCount, m_WorkerCount);
    JobInfo* runStart = nullptr;
    if (jobCount > 0)
        first = AcquireJobNodes(jobCount, last, [&](JobInfo* job, int32_t i) {
            // Threads that lost a race for this node may still read these fields.
            job->SetGroup(group);
            __atomic_store_n(&job->m_RunEnd, (JobInfo*)nullptr, __ATOMIC_RELAXED);
            job->m_Index = 0;
            fill(job, i);
            if (runLength == 1)
                return;
            if (i == 0 || (i - 1) % runLength == 0)
                runStart = job;
            if (i == 0 || (i - 1) % runLength == runLength - 1 || i == jobCount - 1)
            {
                __atomic_store_n(&runStart->m_RunLength, i == 0 ? 1 : (i - 1) % runLength + 1, __ATOMIC_RELAXED);
                __atomic_store_n(&runStart->m_RunEnd, job, __ATOMIC_RELAXED);
            }
        });
    group->m_LastJob = last;
    __atomic_store_n(&group->m_JobCount, jobCount, __ATOMIC_RELAXED);
    group->m_CompletionFunction = nullptr;
    group->m_CompletionData = nullptr;
    group->m_TakenNext = nullptr;
    group->m_TakenJobs = nullptr;
    if (dependency.group)
    {
        group->m_Dependency = dependency.group;
        group->m_DependencyTag = dependency.tag;
    }
    else
    {
        bool useRoot = !(flags & kJobScheduleNoDefaultDependency) && m_RootGroup;
        group->m_Dependency = useRoot ? m_RootGroup : nullptr;
        group->m_DependencyTag = useRoot ? m_RootTag : 0;
    }
    __atomic_store_n(&group->m_Pending, (uint32_t)jobCount, __ATOMIC_RELEASE);
    // Stale handles may be reading the unit: keep the tag and change the pointer as one unit.
    AtomicTaggedPointer unit = AtomicLoadTagged(&group->m_JobsAndTag);
    AtomicExchangeTagged(&group->m_JobsAndTag, {first, unit.tag});
    return group;
}

JobGroupRef JobQueue::StartGroup(JobGroup* group, uint32_t flags)
{
    int32_t jobCount = group->m_JobCount;
    if (jobCount == 0)
    {
        ReturnGroupNode(group);
        return JobGroupRef();
    }
    // Taken before publishing: once published the group may finish and be reused at any moment.
    JobGroupRef handle = HandleOf(group);
    if (flags & kJobScheduleStartImmediately)
    {
        AtomicTaggedPointer unit = AtomicLoadTagged(&group->m_JobsAndTag);
        AtomicExchangeTagged(&group->m_JobsAndTag, {nullptr, unit.tag + kJobTagStarted});
        m_ReadyJobs.PushAll((JobInfo*)unit.pointer, group->m_LastJob);
    }
    else
    {
        __atomic_or_fetch(&group->m_Pending, kJobGroupQueuedFlag, __ATOMIC_SEQ_CST);
        group->m_Node->SetData(0, group);
        m_ScheduledGroups.Enqueue(group->m_Node);
    }
    SignalWorkers(jobCount);
    return handle;
}

void JobQueue::EnqueueGroups(AtomicNode* first, AtomicNode* last, int32_t jobCount)
{
    m_ScheduledGroups.EnqueueAll(first, last);
    SignalWorkers(jobCount);
}

void JobQueue::SignalWorkers(int32_t count)
{
    int32_t signals = std::min(count, m_WorkerCount);
    for (int32_t i = 0; i < signals; ++i)
        m_WorkerSemaphore.Signal();
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last, int32_t count)
{
    m_ReadyJobs.PushAll(first, last);
    SignalWorkers(count);
}

void* JobQueue::WorkerEntry(void* queue)
{
#if defined(__linux__)
    // A woken worker must not take the processor from the thread that scheduled the work, or the
    // two run in turns on one processor: as a batch thread it waits for a free one instead.
    sched_param parameters{};
    sched_setscheduler(0, SCHED_BATCH, &parameters);
#endif
    ((JobQueue*)queue)->WorkerLoop();
    return nullptr;
}

JobInfo* JobQueue::PopReadyRun(JobInfo*& last, int32_t& count)
{
    auto runOf = [](AtomicNode* top, int32_t& length) -> AtomicNode* {
        JobInfo* job = (JobInfo*)top;
        JobInfo* end = __atomic_load_n(&job->m_RunEnd, __ATOMIC_RELAXED);
        if (end == nullptr)
            return top;
        length = __atomic_load_n(&job->m_RunLength, __ATOMIC_RELAXED);
        return end;
    };
    AtomicNode* runLast = nullptr;
    JobInfo* first = (JobInfo*)m_ReadyJobs.PopRun(runOf, runLast, count);
    last = (JobInfo*)runLast;
    return first;
}

void JobQueue::WorkerLoop()
{
    while (AtomicLoad(&m_QuitMode) != kQuitImmediately)
    {
        JobInfo* last;
        int32_t count;
        if (JobInfo* first = PopReadyRun(last, count))
        {
            ExecuteJobRun(first, last, count, 0);
            continue;
        }
        if (AtomicNode* node = m_ScheduledGroups.Dequeue())
        {
            StartDequeuedGroup(node, true);
            continue;
        }
        if (AtomicLoad(&m_QuitMode) == kQuitWhenIdle)
            break;
        if (SpinForWork())
            continue;
        m_WorkerSemaphore.Wait();
    }
}

// Answers true when there is work, or a quit request the loop must see.
bool JobQueue::SpinForWork()
{
    return SpinUntil(
        [this] {
            return !m_ReadyJobs.IsEmpty() || !m_ScheduledGroups.IsEmpty() || AtomicLoad(&m_QuitMode) != kQuitNone;
        },
        kWorkerSpinNanoseconds);
}

bool JobQueue::ExecuteOneJob()
{
    if (JobInfo* job = (JobInfo*)m_ReadyJobs.Pop())
    {
        ExecuteJobRun(job, job, 1, 0);
        return true;
    }
    if (AtomicNode* node = m_ScheduledGroups.Dequeue())
    {
        StartDequeuedGroup(node, true);
        return true;
    }
    return false;
}

void JobQueue::ExecuteJobRun(JobInfo* first, JobInfo* last, int32_t count, uint32_t queuedFlag)
{
    JobGroup* group = first->GetGroup();
    JobGroup* dependency = group->m_Dependency;
    if (dependency && dependency != m_RootGroup)
    {
        JobGroupRef dependencyHandle{dependency, group->m_DependencyTag};
        if (!IsGroupFinished(dependencyHandle))
        {
            if (IsScheduledTag(TagOf(dependency), dependencyHandle.tag))
                TakeAndRunChain(dependency, dependencyHandle.tag);
            HelpStartedGroup(dependency, dependencyHandle.tag);
        }
    }
    JobInfo* job = first;
    for (int32_t i = 0; i < count; ++i)
    {
        __builtin_prefetch(job + kJobPrefetchDistance);
        JobInfo* next = job->NextJob();
        CallJob(job);
        job = next;
    }
    // The nodes go back before the group is seen finished, so a waiter that schedules again at
    // once finds them in the pool.
    FreeJobNodes().PushAll(first, last);
    uint32_t pending = PendingSubtract(&group->m_Pending, (uint32_t)count + queuedFlag);
    if ((pending & ~kJobGroupQueuedFlag) == 0)
        FinishGroup(group, pending);
}

void JobQueue::FinishGroup(JobGroup* group, uint32_t pending)
{
    if (group->m_CompletionFunction)
        group->m_CompletionFunction(group->m_CompletionData);
    AtomicTaggedPointer unit = AtomicLoadTagged(&group->m_JobsAndTag);
    AtomicExchangeTagged(&group->m_JobsAndTag, {nullptr, unit.tag + (kJobTagFinished - kJobTagStarted)});
    // With the queued bit still set, whoever holds the queue node recycles the group once the
    // tag is even; this thread must not touch it any more.
    if (pending == 0)
        ReturnGroupNode(group);
}

void JobQueue::StartDequeuedGroup(AtomicNode* node, bool executeFirst)
{
    JobGroup* group = (JobGroup*)node->GetData(0);
    JobInfo* jobs = nullptr;
    for (;;)
    {
        AtomicTaggedPointer unit = AtomicLoadTagged(&group->m_JobsAndTag);
        if (unit.pointer == nullptr)
            break;
        if (AtomicCompareExchangeTagged(&group->m_JobsAndTag, {nullptr, unit.tag + kJobTagStarted}, unit))
        {
            jobs = (JobInfo*)unit.pointer;
            break;
        }
    }
    // The queue handed back a different node carrying this group; it is the group's node now.
    group->m_Node = node;
    if (jobs && executeFirst)
    {
        if (JobInfo* rest = jobs->NextJob())
            PushReady(rest, group->m_LastJob, group->m_JobCount - 1);
        ExecuteJobRun(jobs, jobs, 1, kJobGroupQueuedFlag);
        return;
    }
    if (jobs)
        PushReady(jobs, group->m_LastJob, group->m_JobCount);
    if (PendingSubtract(&group->m_Pending, kJobGroupQueuedFlag) == 0)
    {
        // The last job has run; wait for its thread to mark the group finished (an even tag).
        while (IsStartedTag(TagOf(group)))
            sched_yield();
        ReturnGroupNode(group);
    }
}

void JobQueue::TakeAndRunChain(JobGroup* group, int32_t handleTag)
{
    // Take the group and every not-yet-started group it depends on, then run them deepest first,
    // so a long chain costs no stack depth.
    JobGroup* taken = nullptr;
    JobGroup* current = group;
    int32_t currentTag = handleTag;
    while (current && current != m_RootGroup)
    {
        AtomicTaggedPointer unit = AtomicLoadTagged(&current->m_JobsAndTag);
        if (!IsScheduledTag((int32_t)(uint32_t)unit.tag, currentTag) || unit.pointer == nullptr)
            break;
        if (!AtomicCompareExchangeTagged(&current->m_JobsAndTag, {nullptr, unit.tag + kJobTagStarted}, unit))
            break;
        current->m_TakenJobs = (JobInfo*)unit.pointer;
        current->m_TakenNext = taken;
        taken = current;
        currentTag = current->m_DependencyTag;
        current = current->m_Dependency;
    }
    while (taken)
    {
        JobGroup* next = taken->m_TakenNext;
        JobInfo* first = taken->m_TakenJobs;
        if (JobInfo* rest = first->NextJob())
            PushReady(rest, taken->m_LastJob, taken->m_JobCount - 1);
        ExecuteJobRun(first, first, 1, 0);
        taken = next;
    }
}

void JobQueue::HelpStartedGroup(JobGroup* group, int32_t handleTag)
{
    while (IsStartedTag(TagOf(group), handleTag))
    {
        JobInfo* found = nullptr;
        JobInfo* foundLast = nullptr;
        int32_t foundCount = 0;
        JobInfo* asideFirst = nullptr;
        JobInfo* asideLast = nullptr;
        int32_t asideCount = 0;
        JobInfo* last;
        int32_t count;
        while (JobInfo* first = PopReadyRun(last, count))
        {
            if (first->GetGroup() == group)
            {
                found = first;
                foundLast = last;
                foundCount = count;
                break;
            }
            // Runs hold one group each: set the whole run aside.
            last->SetNext(asideFirst);
            if (asideFirst == nullptr)
                asideLast = last;
            asideFirst = first;
            asideCount += count;
        }
        if (asideFirst)
            PushReady(asideFirst, asideLast, asideCount);
        if (found)
            ExecuteJobRun(found, foundLast, foundCount, 0);
        else
            sched_yield();
    }
}

void JobQueue::WaitForGroup(JobGroupRef& handle)
{
    JobGroup* group = handle.group;
    if (group && group != m_RootGroup)
    {
        if (IsScheduledTag(TagOf(group), handle.tag))
            TakeAndRunChain(group, handle.tag);
        HelpStartedGroup(group, handle.tag);
    }
    // Without workers nobody else starts queued groups.
    if (m_WorkerCount == 0)
    {
        if (AtomicNode* node = m_ScheduledGroups.Dequeue())
            StartDequeuedGroup(node, false);
    }
    handle = JobGroupRef();
}

void JobQueue::ScheduleJob(JobGroupRef& handle, JobFunc function, void* userData, const JobGroupRef& dependency,
                           uint32_t flags)
{
    if (!handle.IsNull())
        WaitForGroup(handle);
    JobGroup* group = CreateGroupWithJobs(1, dependency, flags, [&](JobInfo* job, int32_t) {
        job->SetFunction((void*)function, userData);
    });
    handle = StartGroup(group, flags);
}

void JobQueue::ScheduleJobList(JobGroupRef& handle, const JobListEntry* jobs, int32_t count,
                               const JobGroupRef& dependency, uint32_t flags)
{
    if (count <= 0)
        return;
    if (!handle.IsNull())
        WaitForGroup(handle);
    JobGroup* group = CreateGroupWithJobs(count, dependency, flags, [&](JobInfo* job, int32_t i) {
        job->SetFunction((void*)jobs[i].function, jobs[i].userData);
    });
    handle = StartGroup(group, flags);
}

void JobQueue::ScheduleJobForEach(JobGroupRef& handle, JobForEachFunc function, void* userData, int32_t count,
                                  JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags)
{
    ScheduleForEachGroup(handle, (void*)function, false, userData, count, completion, dependency, flags);
}

void JobQueue::ScheduleJobForEachRange(JobGroupRef& handle, JobForEachRangeFunc function, void* userData, int32_t count,
                                       JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags)
{
    ScheduleForEachGroup(handle, (void*)function, true, userData, count, completion, dependency, flags);
}

void JobQueue::ScheduleForEachGroup(JobGroupRef& handle, void* function, bool callsRanges, void* userData, int32_t count,
                                    JobCompletionFunc completion, const JobGroupRef& dependency, uint32_t flags)
{
    if (!handle.IsNull())
        WaitForGroup(handle);
    if (count <= 0)
    {
        handle = JobGroupRef();
        return;
    }
    // One node per thread that can help, each with a range of its own to claim from and steal
    // from the others once it is done: a node per index is what costs, one shared counter makes
    // every claim a cache miss, and fixed ranges make the whole group wait for its slowest thread.
    const int32_t nodeCount = std::min(count, m_WorkerCount + 1);
    JobGroup* group = CreateGroupWithJobs(nodeCount, dependency, flags | kJobNodesStandAlone,
                                          [&](JobInfo* job, int32_t i) {
        job->SetFunction(function, userData);
        job->m_Index = (uint32_t)i | kJobIndexFlag;
    });
    if (group->m_RangeCapacity < nodeCount)
    {
        if (group->m_Ranges)
            FreeWithLabel(group->m_Ranges, MemoryLabel::Thread);
        // Groups are shared by every queue: enough lines for this queue's threads at once.
        const int32_t capacity = std::max(nodeCount, m_WorkerCount + 1);
        group->m_Ranges = (JobForEachRange*)AllocateWithLabel(sizeof(JobForEachRange) * (uint64_t)capacity,
                                                              alignof(JobForEachRange), MemoryLabel::Thread);
        group->m_RangeCapacity = capacity;
    }
    group->m_RangeCount = nodeCount;
    group->m_CallsRanges = callsRanges;
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        const uint32_t begin = (uint32_t)((uint64_t)count * (uint64_t)i / (uint64_t)nodeCount);
        const uint32_t end = (uint32_t)((uint64_t)count * (uint64_t)(i + 1) / (uint64_t)nodeCount);
        __atomic_store_n(&group->m_Ranges[i].m_Indices, PackRange(begin, end), __ATOMIC_RELAXED);
    }
    group->m_CompletionFunction = completion;
    group->m_CompletionData = userData;
    handle = StartGroup(group, flags);
}

// JobBatchScheduler: the collected groups' queue nodes are chained and enqueued together.
#include "Runtime/Foundation/Jobs/JobBatchScheduler.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/JobQueue.h"

JobBatchScheduler::JobBatchScheduler(uint32_t flags, int32_t kickThreshold)
    : m_Queue(GetJobQueue())
{
    Initialize(flags, kickThreshold);
}

JobBatchScheduler::JobBatchScheduler(JobQueue& queue, uint32_t flags, int32_t kickThreshold)
    : m_Queue(queue)
{
    Initialize(flags, kickThreshold);
}

void JobBatchScheduler::Initialize(uint32_t flags, int32_t kickThreshold)
{
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    // With the flag set the default stays null, so a job scheduled without a dependency has none
    // from the batch either.
    m_DefaultDependency = (flags & kJobScheduleNoDefaultDependency) ? JobGroupRef() : m_Queue.GetRootGroup();
    // -2 ties the batch size to the queue: 8 workers kick at every eighth group, and 0 workers at
    // every group.
    m_KickThreshold = kickThreshold == -2 ? std::max(1, m_Queue.GetWorkerCount()) : kickThreshold;
    m_PendingGroups = 0;
}

// Groups still waiting are published here; otherwise the handles already given out for them would
// never complete.
JobBatchScheduler::~JobBatchScheduler()
{
    Kick();
}

void JobBatchScheduler::ScheduleJobAfter(JobGroupRef& handle, JobFunc function, void* userData,
                                         const JobGroupRef& dependency)
{
    // The handle is about to be overwritten, so the group it still refers to is finished first.
    if (!handle.IsNull())
        m_Queue.WaitForGroup(handle);
    const JobGroupRef& after = dependency.IsNull() ? m_DefaultDependency : dependency;
    JobGroup* group = m_Queue.CreateGroup(1, after, kJobScheduleNoDefaultDependency);
    JobInfo* job = (JobInfo*)AtomicLoadTagged(&group->m_JobsAndTag).pointer;
    job->SetFunction((void*)function, userData);
    // The flag is set before Kick can hand this group's node to the queue.
    __atomic_or_fetch(&group->m_Pending, kJobGroupQueuedFlag, __ATOMIC_SEQ_CST);
    group->m_Node->SetData(0, group);
    // The new node ends the chain until a later group is linked behind it. Its link is cleared
    // before the previous tail points to it.
    group->m_Node->SetNext(nullptr);
    if (m_LastGroup)
        m_LastGroup->m_Node->SetNext(group->m_Node);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    handle = JobQueue::HandleOf(group);
    ++m_PendingGroups;
    // -1 needs its own test, because any pending count is greater than -1 and would kick at once.
    if (m_KickThreshold != -1 && m_PendingGroups >= m_KickThreshold)
        Kick();
}

void JobBatchScheduler::Kick()
{
    // An empty batch has no first or last group, so returning here also avoids reading their
    // nodes.
    if (m_PendingGroups == 0)
        return;
    // Every batched group holds one job: no need to walk the chain to count them.
    m_Queue.EnqueueGroups(m_FirstGroup->m_Node, m_LastGroup->m_Node, m_PendingGroups);
    // The chain now belongs to the queue; forgetting it makes the next group start a new one.
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_PendingGroups = 0;
}

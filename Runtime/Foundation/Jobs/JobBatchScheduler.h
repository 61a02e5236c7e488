// JobBatchScheduler: collects one-job groups and publishes them with a single queue operation.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTypes.h"

class JobQueue;

class JobBatchScheduler
{
public:
    // kickThreshold: -1 never kicks by itself; -2 kicks every (worker count, at least 1) groups.
    // flags bit 1 leaves the default dependency empty instead of the queue's root group.
    explicit JobBatchScheduler(uint32_t flags = 0, int32_t kickThreshold = -1);
    JobBatchScheduler(JobQueue& queue, uint32_t flags, int32_t kickThreshold);
    // Kicks what is left.
    ~JobBatchScheduler();

    JobBatchScheduler(const JobBatchScheduler&) = delete;
    JobBatchScheduler& operator=(const JobBatchScheduler&) = delete;

    // Adds a one-job group after dependency (or the batch's default) without starting it.
    void ScheduleJobAfter(JobGroupRef& handle, JobFunc function, void* userData,
                          const JobGroupRef& dependency = JobGroupRef());
    void Kick();

    int32_t GetPendingGroupCount() const { return m_PendingGroups; }

private:
    void Initialize(uint32_t flags, int32_t kickThreshold);

    JobQueue& m_Queue;
    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobGroupRef m_DefaultDependency;
    int32_t m_KickThreshold;
    int32_t m_PendingGroups;
};

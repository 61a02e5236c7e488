// JobFenceList: the record lives in job temporary memory and is freed by the fence job.
#include "Runtime/Foundation/Jobs/JobFenceList.h"

#include <cstddef>

#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Body of the fence job: it waits for the recorded groups one after another, then frees the
// record. Nothing may use the record once this job can run.
void WaitForRecordedGroups(void* data)
{
    JobFenceRecord* record = (JobFenceRecord*)data;
    // The queue pointer sits in the spare entry at index capacity, not count, so it is found even
    // when the list is only partly filled.
    JobQueue& queue = *(JobQueue*)record->entries[record->capacity].group;
    for (int32_t i = 0; i < record->count; ++i)
        queue.WaitForGroup(record->entries[i]);
    FreeWithLabel(record, MemoryLabel::TempJobAlloc);
}
}

void JobFenceList::Begin(JobQueue& queue, JobFenceList& list, int32_t capacity)
{
    // A reused list first waits for its previous fence, so the earlier round and its record are
    // finished before a new record is made.
    if (!list.fence.IsNull())
        queue.WaitForGroup(list.fence);
    // A negative capacity becomes 0, which still leaves the spare entry for the queue.
    if (capacity < 0)
        capacity = 0;
    // One spare entry after the capacity carries the queue the fence job waits through.
    size_t size = offsetof(JobFenceRecord, entries) + sizeof(JobGroupRef) * (size_t)(capacity + 1);
    // A capacity of 4 allocates 5 entries, and entry 4 holds the queue. The fields are set by
    // hand, and entries below capacity are not read until count covers them.
    JobFenceRecord* record = (JobFenceRecord*)AllocateWithLabel(size, 16, MemoryLabel::TempJobAlloc);
    record->capacity = capacity;
    record->count = 0;
    record->ended = 0;
    record->entries[capacity].group = (JobGroup*)&queue;
    list.record = record;
}

void JobFenceList::ScheduleForEach(JobQueue& queue, JobFenceList& list, JobForEachFunc function, void* userData,
                                   int32_t count, const JobGroupRef& dependency, JobCompletionFunc completion,
                                   uint32_t flags)
{
    JobFenceRecord* record = list.record;
    JobGroupRef handle;
    // The work is scheduled before the checks, so it runs even when the list cannot record it. The
    // error paths below then wait here, at the cost of blocking the caller.
    queue.ScheduleJobForEach(handle, function, userData, count, completion, dependency, flags);
    // End sets list.record to null, so a call after End takes this branch just like one before
    // Begin.
    if (record == nullptr || record->ended)
    {
        ErrorString("JobFenceList::ScheduleForEach called outside Begin/End");
        queue.WaitForGroup(handle);
        return;
    }
    if (record->count >= record->capacity)
    {
        // No room to record it: finish it here so the fence still covers it.
        ErrorString("JobFenceList capacity exceeded");
        queue.WaitForGroup(handle);
        return;
    }
    record->entries[record->count++] = handle;
}

void JobFenceList::End(JobQueue& queue, JobFenceList& list, uint32_t flags)
{
    JobFenceRecord* record = list.record;
    list.record = nullptr;
    // Without a matching Begin there is nothing to wait for, and the list's fence stays as it was.
    if (record == nullptr)
        return;
    // Must come before scheduling: the fence job may run at once and free the record.
    record->ended = 1;
    // The fence job is given no dependency; it does its waiting inside WaitForRecordedGroups,
    // through the queue passed to Begin.
    queue.ScheduleJob(list.fence, WaitForRecordedGroups, record, JobGroupRef(), flags);
}

// This and the two overloads below use the global queue, so the whole sequence from Begin to End
// stays on one queue.
void JobFenceList::Begin(JobFenceList& list, int32_t capacity)
{
    Begin(GetJobQueue(), list, capacity);
}

void JobFenceList::ScheduleForEach(JobFenceList& list, JobForEachFunc function, void* userData, int32_t count,
                                   const JobGroupRef& dependency, JobCompletionFunc completion, uint32_t flags)
{
    ScheduleForEach(GetJobQueue(), list, function, userData, count, dependency, completion, flags);
}

void JobFenceList::End(JobFenceList& list, uint32_t flags)
{
    End(GetJobQueue(), list, flags);
}

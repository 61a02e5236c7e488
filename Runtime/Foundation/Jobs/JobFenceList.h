// JobFenceList: records the handles of several for-each groups and ends in one job that
// waits for all of them, so one handle fences the lot.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTypes.h"

class JobQueue;

struct JobFenceRecord
{
    int32_t capacity;
    int32_t count;
    int32_t ended;
    JobGroupRef entries[1];
};

// Between Begin and End the list holds its record; after End, its fence names the job that
// waits for every recorded group.
struct JobFenceList
{
    JobFenceRecord* record = nullptr;
    JobGroupRef fence;

    static void Begin(JobFenceList& list, int32_t capacity);
    static void ScheduleForEach(JobFenceList& list, JobForEachFunc function, void* userData, int32_t count,
                                const JobGroupRef& dependency, JobCompletionFunc completion, uint32_t flags = 0);
    static void End(JobFenceList& list, uint32_t flags = 0);

    static void Begin(JobQueue& queue, JobFenceList& list, int32_t capacity);
    static void ScheduleForEach(JobQueue& queue, JobFenceList& list, JobForEachFunc function, void* userData,
                                int32_t count, const JobGroupRef& dependency, JobCompletionFunc completion,
                                uint32_t flags = 0);
    static void End(JobQueue& queue, JobFenceList& list, uint32_t flags = 0);
};

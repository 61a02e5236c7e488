// Job system types: job functions, the group handle, job and group records.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Threads/AtomicNode.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, uint32_t index);
// A for-each job that takes its indices a run at a time: called for [begin, end).
typedef void (*JobForEachRangeFunc)(void* userData, uint32_t begin, uint32_t end);
typedef void (*JobCompletionFunc)(void* userData);

struct JobGroup;
struct JobForEachRange;

// A versioned handle to a scheduled group; a null group means nothing to wait for.
struct JobGroupRef
{
    JobGroup* group = nullptr;
    int32_t tag = 0;

    bool IsNull() const { return group == nullptr; }
};

// Flags of the scheduling calls.
enum JobScheduleFlags : uint32_t
{
    kJobScheduleNone = 0,
    // The jobs go straight onto the ready stack instead of the scheduled-groups queue.
    kJobScheduleStartImmediately = 1 << 0,
    // No default dependency on the queue's root group.
    kJobScheduleNoDefaultDependency = 1 << 1,
};

struct JobListEntry
{
    JobFunc function;
    void* userData;
};

// Bit 31 of a job's index: call the function with the index (bits 0-30).
constexpr uint32_t kJobIndexFlag = 0x80000000u;
// Bit 31 of a group's pending count: its node is owned by the scheduled-groups queue or a batch.
constexpr uint32_t kJobGroupQueuedFlag = 0x80000000u;

// One job, pooled. The node's payload words hold the function, the user data and the group, so
// a job fits in 48 bytes.
struct JobInfo : public AtomicNode
{
    // With kJobIndexFlag set, a for-each node: it runs the group's range of that number (bits
    // 0-30), then takes indices from the others' ranges.
    uint32_t m_Index;
    // On the first node of a run of its group's chain (m_RunEnd set): the run's node count, so a
    // thread takes the whole run from the ready stack in one exchange. For-each nodes never head
    // such a run.
    int32_t m_RunLength;
    JobInfo* m_RunEnd;

    JobInfo* NextJob() const { return (JobInfo*)Next(); }
    void* GetFunction() const { return data[0]; }
    void* GetUserData() const { return data[1]; }
    void SetFunction(void* function, void* userData)
    {
        data[0] = function;
        data[1] = userData;
    }
    // Threads that lost a race for this node may still read its group.
    JobGroup* GetGroup() const { return (JobGroup*)GetData(2); }
    void SetGroup(JobGroup* group) { SetData(2, group); }
};

// A group of jobs, pooled with a queue node that carries it.
struct alignas(64) JobGroup
{
    // The jobs not yet handed out and the version tag, changed together.
    volatile AtomicTaggedPointer m_JobsAndTag;
    // Jobs not finished (bits 0-30) and kJobGroupQueuedFlag.
    volatile uint32_t m_Pending;
    JobCompletionFunc m_CompletionFunction;
    void* m_CompletionData;
    AtomicNode* m_Node;
    JobInfo* m_LastJob;
    JobGroup* m_Dependency;
    int32_t m_DependencyTag;
    int32_t m_JobCount;
    // Used by a thread that took this group's jobs while it helps a chain of dependencies.
    JobGroup* m_TakenNext;
    JobInfo* m_TakenJobs;
    // For-each groups: one range of the loop per node (m_RangeCount of them), each on a cache line
    // of its own, kept with the group across reuse (m_RangeCapacity lines, freed with the group).
    // m_CallsRanges: the function takes [begin, end) instead of one index.
    JobForEachRange* m_Ranges;
    int32_t m_RangeCount;
    int32_t m_RangeCapacity;
    bool m_CallsRanges;
};

// The indices [begin, end) of a for-each range not yet handed out, packed as begin | end << 32 so
// that its owner's claims from the front and other threads' steals from the back are single
// compare-and-swaps.
struct alignas(64) JobForEachRange
{
    volatile uint64_t m_Indices;
};

// Job node pools: free group nodes (each carrying its group) and free job nodes, shared by every
// job queue, and the blocks job nodes are allocated in.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Threads/AtomicStack.h"

// Below this many jobs, nodes are popped one by one rather than taking the whole pool.
constexpr int32_t kJobPopAllThreshold = 64;
// Chains mostly run through a block in address order; fetching a few nodes ahead hides the
// latency of following their next pointers.
constexpr int32_t kJobPrefetchDistance = 8;

AtomicStack& FreeGroupNodes();
AtomicStack& FreeJobNodes();

// A group node from the pool, or a fresh one with its group.
AtomicNode* AllocateGroupNode();
// The group goes back to the pool on the node it carries.
void ReturnGroupNode(JobGroup* group);
// A node that once served as a queue's dummy: kept for a later group node, never freed while any
// queue lives.
void KeepSpareNode(AtomicNode* node);
// A block of count fresh job nodes, linked in order; last is the block's last node.
JobInfo* AllocateJobNodeBlock(int32_t count, JobInfo*& last);

// Every live queue holds the pools: another queue's threads may take nodes from them at any moment.
void RetainJobNodePools();
// Frees the pooled group nodes with their groups when the last queue lets go.
void ReleaseJobNodePools();
// Destroys both pool stacks and frees every job node block, once no queue holds the pools.
void DestroyJobNodePools();

// A chain of count job nodes linked in order, taken from the pool where it can; fill(job, i)
// sets each one up in the same pass, since walking the chain is what costs.
template<typename Fill>
JobInfo* AcquireJobNodes(int32_t count, JobInfo*& last, Fill fill)
{
    // Nodes the pool lacks come in one block, never smaller than this.
    constexpr int32_t kMinJobNodeBlock = 256;
    AtomicStack& pool = FreeJobNodes();
    JobInfo* first = nullptr;
    JobInfo* previous = nullptr;
    int32_t taken = 0;
    auto append = [&](JobInfo* job) {
        fill(job, taken);
        if (previous)
            previous->SetNext(job);
        else
            first = job;
        previous = job;
        ++taken;
    };
    if (count >= kJobPopAllThreshold)
    {
        JobInfo* chain = (JobInfo*)pool.PopAll();
        while (chain && taken < count)
        {
            __builtin_prefetch(chain + kJobPrefetchDistance, 1);
            JobInfo* next = chain->NextJob();
            append(chain);
            chain = next;
        }
        // The rest may be long; hand it back without walking it.
        pool.PushChain(chain);
    }
    while (taken < count)
    {
        JobInfo* job = (JobInfo*)pool.Pop();
        if (job == nullptr)
        {
            // Pool empty: one block for the rest, the surplus goes to the pool.
            JobInfo* blockLast = nullptr;
            job = AllocateJobNodeBlock(std::max(count - taken, kMinJobNodeBlock), blockLast);
            while (job && taken < count)
            {
                JobInfo* next = job->NextJob();
                append(job);
                job = next;
            }
            if (job)
                pool.PushAll(job, blockLast);
            break;
        }
        append(job);
    }
    if (previous)
        previous->SetNext(nullptr);
    last = previous;
    return first;
}

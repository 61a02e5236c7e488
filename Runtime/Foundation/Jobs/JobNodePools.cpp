// Job node pools: lock-free stacks of free nodes shared by every queue, created on first use and
// freed with the last queue.
#include "Runtime/Foundation/Jobs/JobNodePools.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
static_assert(sizeof(JobInfo) == 48, "job nodes are walked in bulk; keep them small");
// Atomic stacks exchange 128-bit units, so their nodes sit on 16-byte boundaries.
const size_t kAtomicNodeAlignment = 16;
// Job nodes start on a cache line of their own after the block's header line.
const size_t kJobNodeBlockHeader = 64;
const size_t kJobNodeBlockAlignment = 64;

AtomicStack* volatile s_FreeGroupNodes = nullptr;
AtomicStack* volatile s_FreeJobNodes = nullptr;
// Nodes without a group: the last dummies of queues that shut down. Another queue's consumer may
// still read one it saw as that queue's head, so they stay out of the heap with the group nodes.
AtomicStack* volatile s_SpareNodes = nullptr;
// Job nodes are allocated in contiguous blocks, so a group's chain is walked in memory order;
// the blocks (each headed by a node) are freed with the pools.
AtomicStack* volatile s_JobNodeBlocks = nullptr;
// Queues alive now: the pools are freed only when none is left.
volatile int32_t s_LiveQueues = 0;

AtomicStack* EnsurePool(AtomicStack* volatile* pool)
{
    AtomicStack* stack = AtomicLoadPointer(pool);
    if (stack)
        return stack;
    AtomicStack* created = CreateAtomicStack();
    AtomicStack* expected = nullptr;
    if (__atomic_compare_exchange_n(pool, &expected, created, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return created;
    DestroyAtomicStack(created);
    return expected;
}

void FreePooledGroupNodes()
{
    AtomicStack* groups = AtomicLoadPointer(&s_FreeGroupNodes);
    if (groups == nullptr)
        return;
    for (AtomicNode* node = groups->PopAll(); node;)
    {
        AtomicNode* next = node->Next();
        JobGroup* group = (JobGroup*)node->GetData(0);
        if (group->m_Ranges)
            FreeWithLabel(group->m_Ranges, MemoryLabel::Thread);
        FreeWithLabel(group, MemoryLabel::Thread);
        FreeWithLabel(node, MemoryLabel::Thread);
        node = next;
    }
}

void FreeSpareNodes()
{
    AtomicStack* spares = AtomicLoadPointer(&s_SpareNodes);
    if (spares == nullptr)
        return;
    for (AtomicNode* node = spares->PopAll(); node;)
    {
        AtomicNode* next = node->Next();
        FreeWithLabel(node, MemoryLabel::Thread);
        node = next;
    }
}

void FreeJobNodeBlocks()
{
    AtomicStack* blocks = AtomicExchangePointer(&s_JobNodeBlocks, (AtomicStack*)nullptr);
    if (blocks == nullptr)
        return;
    for (AtomicNode* block = blocks->PopAll(); block;)
    {
        AtomicNode* next = block->Next();
        FreeWithLabel(block, MemoryLabel::Thread);
        block = next;
    }
    DestroyAtomicStack(blocks);
}
} // namespace

AtomicStack& FreeGroupNodes()
{
    return *EnsurePool(&s_FreeGroupNodes);
}

AtomicStack& FreeJobNodes()
{
    return *EnsurePool(&s_FreeJobNodes);
}

AtomicNode* AllocateGroupNode()
{
    if (AtomicNode* node = FreeGroupNodes().Pop())
        return node;
    // A line of its own: workers count its pending jobs down while waiters poll its tag.
    JobGroup* group = (JobGroup*)AllocateWithLabel(sizeof(JobGroup), alignof(JobGroup), MemoryLabel::Thread);
    new (group) JobGroup();
    group->m_JobsAndTag.pointer = nullptr;
    group->m_JobsAndTag.tag = 0;
    group->m_Pending = 0;
    AtomicNode* node = EnsurePool(&s_SpareNodes)->Pop();
    if (node == nullptr)
        node = (AtomicNode*)AllocateWithLabel(sizeof(AtomicNode), kAtomicNodeAlignment, MemoryLabel::Thread);
    node->_next = nullptr;
    node->data[0] = group;
    node->data[1] = node->data[2] = nullptr;
    return node;
}

void ReturnGroupNode(JobGroup* group)
{
    AtomicNode* node = group->m_Node;
    node->SetData(0, group);
    FreeGroupNodes().Push(node);
}

void KeepSpareNode(AtomicNode* node)
{
    if (node)
        EnsurePool(&s_SpareNodes)->Push(node);
}

JobInfo* AllocateJobNodeBlock(int32_t count, JobInfo*& last)
{
    void* memory = AllocateWithLabel(kJobNodeBlockHeader + sizeof(JobInfo) * (size_t)count, kJobNodeBlockAlignment,
                                     MemoryLabel::Thread);
    AtomicNode* header = new (memory) AtomicNode();
    EnsurePool(&s_JobNodeBlocks)->Push(header);
    JobInfo* nodes = (JobInfo*)((char*)memory + kJobNodeBlockHeader);
    for (int32_t i = 0; i < count; ++i)
    {
        new (&nodes[i]) JobInfo();
        nodes[i]._next = i + 1 < count ? &nodes[i + 1] : nullptr;
    }
    last = &nodes[count - 1];
    return nodes;
}

void RetainJobNodePools()
{
    AtomicIncrement(&s_LiveQueues);
}

void ReleaseJobNodePools()
{
    if (AtomicDecrement(&s_LiveQueues) == 0)
    {
        FreePooledGroupNodes();
        FreeSpareNodes();
    }
}

void DestroyJobNodePools()
{
    // Other queues still use the pools: they are freed with the last of them.
    if (AtomicLoad(&s_LiveQueues) != 0)
        return;
    // The last queue's shutdown already freed the pooled group nodes.
    DestroyAtomicStack(AtomicExchangePointer(&s_FreeGroupNodes, (AtomicStack*)nullptr));
    DestroyAtomicStack(AtomicExchangePointer(&s_SpareNodes, (AtomicStack*)nullptr));
    // Every job node lives in a block, and no queue is left to hold one.
    DestroyAtomicStack(AtomicExchangePointer(&s_FreeJobNodes, (AtomicStack*)nullptr));
    FreeJobNodeBlocks();
}

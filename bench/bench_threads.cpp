// Benchmarks of the lock-free queue and stack under four threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicQueue.h"
#include "Runtime/Foundation/Threads/AtomicStack.h"

namespace
{
struct StartMemoryManager
{
    StartMemoryManager() { GetMemoryManager().ThreadInitialize(0); }
} g_StartMemoryManager;

AtomicQueue* g_Queue = nullptr;
AtomicStack* g_Stack = nullptr;
constexpr int kNodesPerThread = 64;

// Each thread enqueues a node and dequeues one back, so the queue stays shallow and every
// operation contends on the head or the tail.
void BM_AtomicQueueEnqueueDequeue(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_Queue = CreateAtomicQueue();
    std::vector<AtomicNode*> mine;
    for (int i = 0; i < kNodesPerThread; ++i)
        mine.push_back((AtomicNode*)AllocateWithLabel(sizeof(AtomicNode), 16, MemoryLabel::Thread));
    size_t next = 0;
    for (auto _ : state)
    {
        g_Queue->Enqueue(mine[next]);
        AtomicNode* node;
        while ((node = g_Queue->Dequeue()) == nullptr)
        {
        }
        mine[next] = node;
        next = (next + 1) % mine.size();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    // Every node is now held by exactly one thread or is the queue's dummy.
    if (state.thread_index() == 0)
    {
        DestroyAtomicQueue(g_Queue);
        g_Queue = nullptr;
    }
    for (AtomicNode* node : mine)
        FreeWithLabel(node, MemoryLabel::Thread);
}
BENCHMARK(BM_AtomicQueueEnqueueDequeue)->Threads(1)->Threads(4)->UseRealTime();

void BM_AtomicStackPushPop(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_Stack = CreateAtomicStack();
    std::vector<AtomicNode> mine(kNodesPerThread);
    AtomicNode* held = &mine[0];
    for (auto _ : state)
    {
        g_Stack->Push(held);
        AtomicNode* node;
        while ((node = g_Stack->Pop()) == nullptr)
        {
        }
        held = node;
    }
    state.SetItemsProcessed(state.iterations() * 2);
    if (state.thread_index() == 0)
    {
        DestroyAtomicStack(g_Stack);
        g_Stack = nullptr;
    }
}
BENCHMARK(BM_AtomicStackPushPop)->Threads(1)->Threads(4)->UseRealTime();
}

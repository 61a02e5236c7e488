// Tests of the lock-free stack and queue and the atomic semaphore, including multi-thread stress.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicQueue.h"
#include "Runtime/Foundation/Threads/AtomicSemaphore.h"
#include "Runtime/Foundation/Threads/AtomicStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
AtomicNode MakeNode(intptr_t value)
{
    AtomicNode node;
    node._next = nullptr;
    node.data[0] = (void*)value;
    node.data[1] = node.data[2] = nullptr;
    return node;
}

intptr_t ValueOf(const AtomicNode* node) { return (intptr_t)node->GetData(0); }

#if defined(VELTO_SANITIZER_BUILD)
const int kStressItemsPerThread = 20000;
#else
const int kStressItemsPerThread = 200000;
#endif
}

TEST(AtomicStackTests, PopsInReverseOrderAndPopAllEmpties)
{
    AtomicStack* stack = CreateAtomicStack();
    AtomicNode a = MakeNode(1), b = MakeNode(2), c = MakeNode(3);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);

    stack->Push(&a);
    stack->Push(&b);
    stack->Push(&c);
    EXPECT_EQ(stack->Pop(), &c);
    EXPECT_EQ(stack->Pop(), &b);
    EXPECT_EQ(stack->Pop(), &a);
    EXPECT_EQ(stack->Pop(), nullptr);

    stack->Push(&a);
    stack->Push(&b);
    stack->Push(&c);
    AtomicNode* chain = stack->PopAll();
    ASSERT_EQ(chain, &c);
    EXPECT_EQ(chain->Next(), &b);
    EXPECT_EQ(chain->Next()->Next(), &a);
    EXPECT_EQ(a.Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    DestroyAtomicStack(stack);
}

TEST(AtomicStackTests, PushAllKeepsChainOrderOnTop)
{
    AtomicStack stack;
    AtomicNode a = MakeNode(1), b = MakeNode(2), c = MakeNode(3);
    stack.Push(&a);
    b.SetNext(&c);
    stack.PushAll(&b, &c);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &c);
    EXPECT_EQ(stack.Pop(), &a);
}

TEST(AtomicQueueTests, DequeuesInEnqueueOrderCarryingPayloads)
{
    AtomicQueue* queue = CreateAtomicQueue();
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicNode nodes[4] = {MakeNode(10), MakeNode(20), MakeNode(30), MakeNode(40)};
    queue->Enqueue(&nodes[0]);
    nodes[1].SetNext(&nodes[2]);
    queue->EnqueueAll(&nodes[1], &nodes[2]);
    queue->Enqueue(&nodes[3]);

    AtomicNode* firstDummy = nullptr;
    for (intptr_t expected : {10, 20, 30, 40})
    {
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(ValueOf(node), expected);
        if (expected == 10)
            firstDummy = node;
    }
    // The first node handed back is the queue's own first dummy.
    EXPECT_TRUE(firstDummy < nodes || firstDummy >= nodes + 4);
    FreeWithLabel(firstDummy, MemoryLabel::Thread);
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    // The last enqueued node is now the dummy and is freed with the queue: hand it a heap node.
    AtomicNode* last = (AtomicNode*)AllocateWithLabel(sizeof(AtomicNode), 16, MemoryLabel::Thread);
    *last = MakeNode(50);
    queue->Enqueue(last);
    EXPECT_EQ(ValueOf(queue->Dequeue()), 50);
    DestroyAtomicQueue(queue);
}

// Producers push distinct values; consumers pop until every value has been seen exactly once.
// finish runs while the nodes are still alive.
template<typename Push, typename Pop, typename Finish>
static void RunStress(int producers, int consumers, Push push, Pop pop, Finish finish)
{
    const int total = producers * kStressItemsPerThread;
    std::vector<AtomicNode> nodes(total);
    for (int i = 0; i < total; ++i)
        nodes[i] = MakeNode(i);
    std::vector<std::atomic<int>> seen(total);
    std::atomic<int> taken{0};
    std::atomic<AtomicNode*> foreign{nullptr};

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kStressItemsPerThread; ++i)
                push(&nodes[p * kStressItemsPerThread + i]);
        });
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back([&] {
            while (taken.load() < total)
            {
                if (AtomicNode* node = pop())
                {
                    // A queue hands back its first dummy in place of one of ours.
                    if (node < nodes.data() || node >= nodes.data() + total)
                        foreign = node;
                    seen[ValueOf(node)].fetch_add(1);
                    taken.fetch_add(1);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    int lost = 0, duplicated = 0;
    for (std::atomic<int>& count : seen)
    {
        lost += count.load() == 0;
        duplicated += count.load() > 1;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(duplicated, 0);
    finish();
    if (AtomicNode* node = foreign.load())
        FreeWithLabel(node, MemoryLabel::Thread);
}

TEST(AtomicQueueTests, ReplacingTheDummyHandsBackANodeTheQueueNoLongerFrees)
{
    AtomicQueue* queue = CreateAtomicQueue();
    AtomicNode nodes[2] = {MakeNode(1), MakeNode(2)};
    queue->Enqueue(&nodes[0]);
    FreeWithLabel(queue->Dequeue(), MemoryLabel::Thread);
    // The caller's node is the dummy now; destroying the queue would free it.
    EXPECT_EQ(queue->ReplaceDummy(nullptr), &nodes[0]);
    EXPECT_TRUE(queue->IsEmpty());
    queue->Enqueue(&nodes[1]);
    AtomicNode* node = queue->Dequeue();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ValueOf(node), 2);
    FreeWithLabel(node, MemoryLabel::Thread);
    EXPECT_EQ(queue->ReplaceDummy(nullptr), &nodes[1]);
    DestroyAtomicQueue(queue);
}

TEST(AtomicStackTests, StressLosesAndDuplicatesNothing)
{
    AtomicStack stack;
    RunStress(3, 3, [&](AtomicNode* node) { stack.Push(node); }, [&] { return stack.Pop(); }, [] {});
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicStackTests, StressWithPopAllAndReuseLosesNothing)
{
    // Nodes circulate: every thread pops (one or all) and pushes back, so heads recur (ABA).
    AtomicStack stack;
    const int kNodes = 64;
    AtomicNode nodes[kNodes];
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i] = MakeNode(i);
        stack.Push(&nodes[i]);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kStressItemsPerThread / 4; ++i)
            {
                if (t == 0 && i % 16 == 0)
                {
                    AtomicNode* first = stack.PopAll();
                    if (first == nullptr)
                        continue;
                    AtomicNode* last = first;
                    while (last->Next() != nullptr)
                        last = last->Next();
                    stack.PushAll(first, last);
                }
                else if (AtomicNode* node = stack.Pop())
                    stack.Push(node);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    int count = 0;
    bool found[kNodes] = {};
    while (AtomicNode* node = stack.Pop())
    {
        ++count;
        found[ValueOf(node)] = true;
    }
    EXPECT_EQ(count, kNodes);
    for (int i = 0; i < kNodes; ++i)
        EXPECT_TRUE(found[i]) << i;
}

TEST(AtomicQueueTests, StressLosesAndDuplicatesNothing)
{
    AtomicQueue queue;
    // The queue keeps some enqueued node as its dummy; give it its own heap node to free.
    AtomicNode* extra = (AtomicNode*)AllocateWithLabel(sizeof(AtomicNode), 16, MemoryLabel::Thread);
    *extra = MakeNode(0);
    RunStress(3, 3, [&](AtomicNode* node) { queue.Enqueue(node); }, [&] { return queue.Dequeue(); }, [&] {
        queue.Enqueue(extra);
        EXPECT_NE(queue.Dequeue(), nullptr);
    });
}

TEST(AtomicQueueTests, SingleProducerOrderSurvivesConcurrentConsumers)
{
    // Each consumer sees the values of one producer in increasing order.
    AtomicQueue queue;
    const int total = kStressItemsPerThread;
    std::vector<AtomicNode> nodes(total);
    for (int i = 0; i < total; ++i)
        nodes[i] = MakeNode(i);
    std::atomic<int> taken{0};
    std::atomic<bool> ordered{true};
    std::atomic<AtomicNode*> foreign{nullptr};
    std::thread producer([&] {
        for (AtomicNode& node : nodes)
            queue.Enqueue(&node);
    });
    std::vector<std::thread> consumers;
    for (int c = 0; c < 2; ++c)
        consumers.emplace_back([&] {
            intptr_t last = -1;
            while (taken.load() < total)
                if (AtomicNode* node = queue.Dequeue())
                {
                    if (node < nodes.data() || node >= nodes.data() + total)
                        foreign = node;
                    if (ValueOf(node) <= last)
                        ordered = false;
                    last = ValueOf(node);
                    taken.fetch_add(1);
                }
        });
    producer.join();
    for (std::thread& consumer : consumers)
        consumer.join();
    EXPECT_TRUE(ordered);
    AtomicNode* extra = (AtomicNode*)AllocateWithLabel(sizeof(AtomicNode), 16, MemoryLabel::Thread);
    *extra = MakeNode(0);
    queue.Enqueue(extra);
    queue.Dequeue();
    FreeWithLabel(foreign.load(), MemoryLabel::Thread);
}

TEST(AtomicSemaphoreTests, SignalsStopAtMaximum)
{
    AtomicSemaphore semaphore(4);
    for (int i = 0; i < 5; ++i)
        semaphore.Signal();
    EXPECT_EQ(semaphore.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(AtomicSemaphoreTests, EverySignalWakesOneSleeper)
{
    AtomicSemaphore semaphore(8);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            semaphore.Wait();
            woken.fetch_add(1);
        });
    while (semaphore.GetCount() != -3)
        std::this_thread::yield();
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(AtomicStackTests, PushChainKeepsEveryNodeWhetherEmptyOrNot)
{
    AtomicStack stack;
    AtomicNode a = MakeNode(1), b = MakeNode(2), c = MakeNode(3), d = MakeNode(4);
    a.SetNext(&b);
    b.SetNext(nullptr);
    stack.PushChain(&a);
    EXPECT_EQ(stack.Pop(), &a);
    stack.Push(&a);
    // The stack is not empty now: the nodes already there go in front of the chain.
    c.SetNext(&d);
    d.SetNext(nullptr);
    stack.PushChain(&c);
    std::vector<intptr_t> values;
    while (AtomicNode* node = stack.Pop())
        values.push_back(ValueOf(node));
    EXPECT_EQ(values, (std::vector<intptr_t>{1, 2, 3, 4}));
}

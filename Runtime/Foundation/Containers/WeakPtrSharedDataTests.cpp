// Tests of thread-shared reference counting and of weak pointers over their shared record.
#include "Runtime/Foundation/Containers/WeakPtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Checks reference counts step by step, using a counter of destructor runs to prove that an object
// dies exactly at its last release, then follows a weak pointer's record past the death of its
// target. The counter is shared, so each test that uses it sets it to 0 first.
int g_Destroyed = 0;

struct Shared : ThreadSharedObject
{
    ~Shared() override { ++g_Destroyed; }
    int payload = 7;
};

// Uses placement new on labelled memory, so the last Release must name the same label, Utility,
// for the memory to be returned properly.
Shared* NewShared() { return new (AllocateWithLabel(sizeof(Shared), 16, MemoryLabel::Utility)) Shared(); }

TEST(ThreadSharedObjectTest, LastReleaseDestroysTheObjectOnce)
{
    g_Destroyed = 0;
    Shared* object = NewShared();
    EXPECT_EQ(object->GetRefCount(), 1);
    object->AddRef();
    object->Release(MemoryLabel::Utility);
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release(MemoryLabel::Utility);
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(ThreadSharedObjectTest, CopyStartsWithItsOwnReference)
{
    g_Destroyed = 0;
    Shared* original = NewShared();
    // Raises the original to 2, so that a copied count would show up as 2 instead of 1 in the
    // copy.
    original->AddRef();
    Shared* copy = new (AllocateWithLabel(sizeof(Shared), 16, MemoryLabel::Utility)) Shared(*original);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->payload, 7);
    copy->Release(MemoryLabel::Utility);
    EXPECT_EQ(g_Destroyed, 1);
    original->Release(MemoryLabel::Utility);
    original->Release(MemoryLabel::Utility);
    EXPECT_EQ(g_Destroyed, 2);
}

TEST(ThreadSharedObjectTest, ReferencesTakenAndDroppedOnManyThreadsBalance)
{
    g_Destroyed = 0;
    Shared* object = NewShared();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([object] {
            // Each thread adds before it releases, and the creator's reference stays throughout,
            // so the count cannot reach 0 during the 400000 pairs.
            for (int i = 0; i < 100000; ++i)
            {
                object->AddRef();
                object->Release(MemoryLabel::Utility);
            }
        });
    }
    // All threads must be joined before the count is read, or pairs could still be in progress.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release(MemoryLabel::Utility);
    EXPECT_EQ(g_Destroyed, 1);
}

struct Target
{
    WeakPtr<Target>::SharedData* shared = WeakPtr<Target>::SharedData::Create(this, MemoryLabel::Audio);
    ~Target()
    {
        // The target is cleared while this reference still keeps the record alive; after Release
        // the record may be gone.
        shared->ClearTarget();
        shared->Release();
    }
};

TEST(WeakPtrTest, HoldersSeeTheTargetGoAndKeepTheRecordAlive)
{
    WeakPtr<Target> first;
    {
        Target target;
        EXPECT_EQ(target.shared->GetMemoryLabel(), MemoryLabel::Audio);
        first = WeakPtr<Target>(target.shared);
        WeakPtr<Target> second(first);
        EXPECT_EQ(first.Get(), &target);
        EXPECT_EQ(second.GetSharedData()->GetTarget(), &target);
        // One reference is the target's own, one is held by first and one by second; the temporary
        // assigned to first has already dropped its own.
        EXPECT_EQ(target.shared->GetRefCount(), 3);
    }
    // The target is gone; the record lives on with the one remaining holder.
    EXPECT_FALSE(first.IsAlive());
    EXPECT_EQ(first.Get(), nullptr);
    // Leaving the block destroys second and then target, taking the count from 3 to 1.
    EXPECT_EQ(first.GetSharedData()->GetRefCount(), 1);

    WeakPtr<Target> empty;
    // Assigning an empty pointer releases the last reference, which frees the record.
    first = empty;
    EXPECT_EQ(first.GetSharedData(), nullptr);
}
}

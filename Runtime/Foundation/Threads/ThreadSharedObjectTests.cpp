// Tests of the thread-shared base beyond single-thread counting: the last release on another
// thread destroys there, counts survive concurrent holders, and the memory freed is the whole
// derived object even when the base is not its first part.
#include "Runtime/Foundation/Threads/ThreadSharedObject.h"

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> g_Destroyed{0};
std::thread::id g_DestroyedOn;

struct Payload : ThreadSharedObject
{
    ~Payload() override
    {
        g_DestroyedOn = std::this_thread::get_id();
        ++g_Destroyed;
    }
    int values[64] = {};
};

// The shared base sits after another polymorphic base, away from the start of the allocation.
struct Other
{
    virtual ~Other() {}
    char padding[40] = {};
};
struct Offset : Other, ThreadSharedObject
{
    ~Offset() override { ++g_Destroyed; }
};

TEST(ThreadSharedObjectThreadTests, LastReleaseOnAnotherThreadDestroysThere)
{
    g_Destroyed = 0;
    Payload* data = VELTO_NEW(Payload, MemoryLabel::Texture)();
    data->AddRef();  // the reference handed to the other thread
    EXPECT_TRUE(data->IsShared());
    data->Release(MemoryLabel::Texture);  // the owner lets go first
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_FALSE(data->IsShared());

    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        data->Release(MemoryLabel::Texture);
    });
    thread.join();
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(g_DestroyedOn, worker);
}

TEST(ThreadSharedObjectThreadTests, ConcurrentHoldersKeepTheCountExact)
{
    g_Destroyed = 0;
    Payload* data = VELTO_NEW(Payload, MemoryLabel::Texture)();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([data] {
            for (int i = 0; i < 20000; ++i)
            {
                data->AddRef();
                data->Release(MemoryLabel::Texture);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(g_Destroyed, 0);
    data->Release(MemoryLabel::Texture);
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(ThreadSharedObjectThreadTests, ReleaseFreesTheWholeDerivedAllocation)
{
    g_Destroyed = 0;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::VertexData);
    ASSERT_NE(allocator, nullptr);
    const int32_t before = allocator->GetNumberOfAllocations();
    Offset* object = VELTO_NEW(Offset, MemoryLabel::VertexData)();
    ThreadSharedObject* shared = object;
    ASSERT_NE(static_cast<void*>(shared), static_cast<void*>(object));
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before + 1);
    shared->Release(MemoryLabel::VertexData);
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before);
}
}  // namespace

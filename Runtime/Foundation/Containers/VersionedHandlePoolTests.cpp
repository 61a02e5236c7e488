// Tests of the versioned handle pool: handle layout, versions, reuse order and refused frees.
#include "Runtime/Foundation/Containers/VersionedHandlePool.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Pins down the exact handle values the pool returns, so a change to the slot encoding, free-list
// order or version step shows up as a failed number. Each test runs on a new pool from the
// fixture, and refused frees are counted through a console print hook that feeds this counter.
int g_Errors = 0;
int CountingHook(int, const char*, va_list)
{
    ++g_Errors;
    return 0;
}

struct VersionedHandlePoolTest : ::testing::Test
{
    VersionedHandlePool pool;
    // The counter is global, so it is reset here, before the hook is installed for the test.
    void SetUp() override
    {
        g_Errors = 0;
        SetConsolePrintHook(&CountingHook);
    }
    void TearDown() override { SetConsolePrintHook(nullptr); }
};

TEST_F(VersionedHandlePoolTest, NewPoolHandsOutIndexOneAndTwoAtVersionOne)
{
    // The one slot is the reserved slot 0, and the free head 1 equals the slot count, which makes
    // the first Allocate append a slot.
    EXPECT_EQ(pool.GetSlotCount(), 1u);
    EXPECT_EQ(pool.GetFreeHead(), 1u);
    EXPECT_FALSE(pool.IsValid(0));
    EXPECT_EQ(pool.Allocate(), 0x01000001u);
    EXPECT_EQ(pool.Allocate(), 0x01000002u);
    EXPECT_EQ(pool.GetSlotCount(), 3u);
}

TEST_F(VersionedHandlePoolTest, FreeInvalidatesAtOnceAndReuseBumpsTheVersion)
{
    uint32_t first = pool.Allocate();
    pool.Free(first);
    // Freeing replaces the slot's index bits with the next free index: 0x01000001 becomes
    // 0x01000002, which no longer equals the handle.
    EXPECT_FALSE(pool.IsValid(first));
    uint32_t again = pool.Allocate();
    EXPECT_EQ(again, 0x02000001u);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_TRUE(pool.IsValid(again));
    EXPECT_FALSE(pool.IsValid(0x01000005u)); // beyond the slots
}

TEST_F(VersionedHandlePoolTest, FreedSlotsAreReusedLastFreedFirst)
{
    uint32_t a = pool.Allocate(), b = pool.Allocate(), c = pool.Allocate();
    pool.Free(a);
    pool.Free(c);
    // Slot 3 was freed last and links to slot 1, which links to 4, the index not yet made; hence
    // 3, 1, 4.
    EXPECT_EQ(VersionedHandlePool::GetIndex(pool.Allocate()), 3u);
    EXPECT_EQ(VersionedHandlePool::GetIndex(pool.Allocate()), 1u);
    EXPECT_EQ(VersionedHandlePool::GetIndex(pool.Allocate()), 4u);
    EXPECT_TRUE(pool.IsValid(b));
}

TEST_F(VersionedHandlePoolTest, VersionWrapsAfter256Reuses)
{
    uint32_t old = pool.Allocate();
    uint32_t handle = old;
    for (int i = 0; i < 256; ++i)
    {
        pool.Free(handle);
        handle = pool.Allocate();
        // Versions start at 1, so the reuse at i = 254 is the 255th and gives (1 + 255) % 256 = 0.
        // One more brings back 1 and the old handle.
        if (i == 254)
        {
            EXPECT_EQ(VersionedHandlePool::GetVersion(handle), 0u);
        }
    }
    // Handles must not be kept that long: the generation count has come round again.
    EXPECT_EQ(handle, old);
    EXPECT_TRUE(pool.IsValid(old));
}

TEST_F(VersionedHandlePoolTest, FreeAllReleasesEverySlotInUse)
{
    uint32_t a = pool.Allocate(), b = pool.Allocate(), c = pool.Allocate();
    pool.Free(b);
    pool.FreeAll();
    // FreeAll skips slot 2, already free, so no refusal is logged.
    EXPECT_EQ(g_Errors, 0);
    EXPECT_FALSE(pool.IsValid(a));
    EXPECT_FALSE(pool.IsValid(c));
    // FreeAll walks upwards and pushes 1, then 3, in front of the already free 2, so slots come
    // back as 3, 1, 2, all at version 2.
    EXPECT_EQ(pool.Allocate(), 0x02000003u);
    EXPECT_EQ(pool.Allocate(), 0x02000001u);
    EXPECT_EQ(pool.Allocate(), 0x02000002u);
    EXPECT_EQ(pool.GetSlotCount(), 4u);
}

TEST_F(VersionedHandlePoolTest, StaleDoubleAndReservedFreesAreRefused)
{
    uint32_t stale = pool.Allocate();
    pool.Free(stale);
    uint32_t owner = pool.Allocate();
    pool.Free(stale);      // the slot's new owner keeps it
    pool.FreeIndex(0);     // reserved slot
    pool.FreeIndex(1234);  // no such slot
    EXPECT_EQ(g_Errors, 3);
    EXPECT_TRUE(pool.IsValid(owner));

    pool.FreeIndex(VersionedHandlePool::GetIndex(owner));
    pool.FreeIndex(VersionedHandlePool::GetIndex(owner)); // double free would loop the free list
    EXPECT_EQ(g_Errors, 4);
    // Had the second free gone through, slot 1 would link to itself and both calls would return
    // index 1.
    uint32_t x = pool.Allocate(), y = pool.Allocate();
    EXPECT_NE(VersionedHandlePool::GetIndex(x), VersionedHandlePool::GetIndex(y));
}

TEST_F(VersionedHandlePoolTest, IndexFormsMatchTheHandleForms)
{
    uint32_t index = pool.AllocateIndex();
    EXPECT_EQ(index, 1u);
    // AllocateIndex drops the version from its result, but the slot still holds the full handle
    // 0x01000001.
    EXPECT_TRUE(pool.IsValid(0x01000001u));
    pool.FreeIndex(index);
    EXPECT_FALSE(pool.IsValid(0x01000001u));
}
}

// Tests of the growable array: growth steps, views over foreign storage, fills.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// Fixes the growable array's contract through its public calls: capacity steps, borrowed storage,
// fills, aliasing and element order. Each test builds its own arrays, so no state passes between
// them. Several checks compare `data()` or `capacity()` rather than elements alone, because a
// needless reallocation or a write into foreign memory could leave the values looking right.
TEST(DynamicArray, PushGrowsThroughPowersOfTwo)
{
    dynamic_array<int> a(MemoryLabel::Default);
    uint64_t seen[5];
    for (int i = 0; i < 5; ++i)
    {
        a.push_back(i);
        seen[i] = a.capacity();
    }
    EXPECT_EQ(seen[0], 1u);
    EXPECT_EQ(seen[1], 2u);
    EXPECT_EQ(seen[2], 4u);
    EXPECT_EQ(seen[3], 4u);
    EXPECT_EQ(seen[4], 8u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(DynamicArray, ExternalStorageIsNeverFreedAndCopiedOutOnGrowth)
{
    int outside[3] = {7, 8, 9};
    {
        dynamic_array<int> a(MemoryLabel::Default);
        a.assign_external(outside, outside + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 3u);
        a.push_back(10);
        EXPECT_TRUE(a.owns_data());
        // Growth doubles the borrowed capacity too: 3 becomes 6, and the fourth element lands in
        // the new block.
        EXPECT_EQ(a.capacity(), 6u);
        EXPECT_NE(a.data(), outside);
        EXPECT_EQ(a[0], 7);
        EXPECT_EQ(a[3], 10);
    }
    {
        dynamic_array<int> b(MemoryLabel::Default);
        b.assign_external(outside, outside + 3);
        b.clear();
        EXPECT_EQ(b.size(), 0u);
    }
    {
        // An empty borrowed range still has to allocate on the first push.
        dynamic_array<int> c(MemoryLabel::Default);
        c.assign_external(outside, outside);
        c.push_back(11);
        EXPECT_TRUE(c.owns_data());
        EXPECT_NE(c.data(), outside);
        EXPECT_EQ(c[0], 11);
    }
    // Both borrowing arrays over these elements are destroyed by now, so this also shows that
    // neither growth, clear nor destruction wrote to the caller's memory.
    EXPECT_EQ(outside[0], 7);
    EXPECT_EQ(outside[2], 9);
}

TEST(DynamicArray, ReserveBelowCapacityChangesNothing)
{
    dynamic_array<int> a(MemoryLabel::Default);
    a.reserve(10);
    int* data = a.data();
    a.reserve(4);
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(a.data(), data);
}

TEST(DynamicArray, ResizeFillsOnlyNewElements)
{
    dynamic_array<int> a(MemoryLabel::Default);
    a.push_back(1);
    a.push_back(2);
    a.resize_initialized(5, 42);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(a[i], 42);
    // Shrinking writes nothing; growing within the capacity fills only the new tail again.
    dynamic_array<uint8_t> bytes(MemoryLabel::Default);
    bytes.resize_initialized(64, 1);
    bytes.resize_initialized(3, 9);
    ASSERT_EQ(bytes.size(), 3u);
    // Still 1 from the first fill: going from 64 to 3 elements must ignore the fill value 9.
    EXPECT_EQ(bytes[2], 1);
    bytes.resize_initialized(0);
    bytes.resize_initialized(4, 7);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[3], 7);
}

TEST(DynamicArray, PushOfOwnElementSurvivesGrowth)
{
    dynamic_array<int> a(MemoryLabel::Default);
    a.push_back(5);
    // The argument refers into the buffer that growth replaces. Starting full at capacity 1, the
    // loop reallocates at sizes 1, 2, 4 and 8, so a push that released the old block before
    // reading its argument would store garbage.
    for (int i = 0; i < 10; ++i)
        a.push_back(a[0]);
    for (uint64_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], 5);
}

TEST(DynamicArray, EraseAndInsertKeepOrder)
{
    dynamic_array<int> a({1, 2, 3, 4}, MemoryLabel::Default);
    // The contents go from 1, 2, 3, 4 to 1, 3, 4 and then to 0, 1, 3, 4.
    a.erase(a.begin() + 1);
    a.insert(a.begin(), 0);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[2], 3);
    EXPECT_EQ(a[3], 4);
}

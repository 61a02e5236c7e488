// Tests of the instance-identifier remapper: creation order, both directions, 64-bit local
// identifiers, the preallocated range and removal by file.
#include "Runtime/Serialize/InstanceIDRemapper.h"

#include <gtest/gtest.h>

#include <climits>

TEST(InstanceIDRemapperTest, IdentifiersAreEvenFromTwoAndFoundBothWays)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(0, 1));
    EXPECT_EQ(4, remapper.GetOrCreateInstanceID(0, 2));
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(0, 1));
    EXPECT_EQ(6, remapper.GetOrCreateInstanceID(3, 1));
    EXPECT_EQ(0, remapper.GetOrCreateInstanceID(-1, 1));
    EXPECT_EQ(6, remapper.GetHighestID());

    // Local identifiers beyond 32 bits keep all their bits.
    const int64_t wide = (int64_t(1) << 40) + 5;
    const int32_t wideID = remapper.GetOrCreateInstanceID(3, wide);
    EXPECT_NE(remapper.GetOrCreateInstanceID(3, 5), wideID);

    int32_t file = 0;
    int64_t local = 0;
    ASSERT_TRUE(remapper.InstanceIDToFileAndLocalID(wideID, file, local));
    EXPECT_EQ(3, file);
    EXPECT_EQ(wide, local);
    EXPECT_FALSE(remapper.InstanceIDToFileAndLocalID(1000, file, local));
    EXPECT_EQ(-1, file);
    EXPECT_EQ(0, local);
    EXPECT_EQ(0, remapper.FindInstanceID(3, 77));
}

TEST(InstanceIDRemapperTest, RangeResolvesWithoutMapEntriesAndEndsWhenCleared)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestID(100);
    remapper.GetOrCreateInstanceID(2, 3); // 102, outside the range set below
    remapper.SetPreallocatedRange(104, 124, 5);
    remapper.SetHighestID(124);

    EXPECT_EQ(104 + 2 * 7, remapper.GetOrCreateInstanceID(5, 7));
    EXPECT_EQ(1u, remapper.GetMappedCount());
    int32_t file = 0;
    int64_t local = 0;
    ASSERT_TRUE(remapper.InstanceIDToFileAndLocalID(104 + 2 * 7, file, local));
    EXPECT_EQ(5, file);
    EXPECT_EQ(7, local);
    ASSERT_TRUE(remapper.InstanceIDToFileAndLocalID(102, file, local));
    EXPECT_EQ(2, file);
    EXPECT_EQ(3, local);

    // A local identifier past the range gets an identifier of its own instead of one that may
    // belong to something else.
    const int32_t outside = remapper.GetOrCreateInstanceID(5, 50);
    EXPECT_EQ(126, outside);

    // Identifiers far past the range, either sign, get their own without overflowing the sum.
    EXPECT_EQ(128, remapper.GetOrCreateInstanceID(5, INT64_MAX - 3));
    EXPECT_EQ(130, remapper.GetOrCreateInstanceID(5, INT64_MIN + 1));
    EXPECT_EQ(128, remapper.FindInstanceID(5, INT64_MAX - 3));

    remapper.ClearPreallocatedRange();
    EXPECT_FALSE(remapper.InstanceIDToFileAndLocalID(118, file, local));
    EXPECT_EQ(132, remapper.GetOrCreateInstanceID(5, 7));
}

TEST(InstanceIDRemapperTest, RemovingOneIdentifierOrAWholeFile)
{
    InstanceIDRemapper remapper;
    const int32_t a = remapper.GetOrCreateInstanceID(1, -4); // negative locals sort first
    const int32_t b = remapper.GetOrCreateInstanceID(1, 9);
    const int32_t c = remapper.GetOrCreateInstanceID(2, 9);
    const int32_t d = remapper.GetOrCreateInstanceID(0, 9);

    remapper.RemoveInstanceID(d);
    EXPECT_EQ(0, remapper.FindInstanceID(0, 9));
    remapper.RemoveInstanceID(d);

    std::vector<int32_t> removed;
    remapper.RemoveFile(1, &removed);
    EXPECT_EQ((std::vector<int32_t>{a, b}), removed);
    int32_t file = 0;
    int64_t local = 0;
    EXPECT_FALSE(remapper.InstanceIDToFileAndLocalID(a, file, local));
    EXPECT_TRUE(remapper.InstanceIDToFileAndLocalID(c, file, local));
    EXPECT_EQ(1u, remapper.GetMappedCount());
}

TEST(InstanceIDRemapperTest, ExhaustedIdentifiersGiveZero)
{
    InstanceIDRemapper remapper;
    remapper.SetHighestID(INT_MAX - 1);
    EXPECT_EQ(0, remapper.GetOrCreateInstanceID(0, 1));
}

/*
 * Checks rounding up to powers of two and the conversion of unit floats to bytes, mostly at the
 * edges: zero, values past the highest power, NaN and infinity.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Foundation/Math/MathUtility.h"

TEST(MathUtility, NextPowerOfTwoAndIsPowerOfTwo)
{
    const struct
    {
        uint32_t value, next;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048},
                 {0x80000000u, 0x80000000u}, {0x80000001u, 0x80000001u}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(c.next, NextPowerOfTwo(c.value)) << c.value;
    EXPECT_TRUE(IsPowerOfTwo(64));
    EXPECT_FALSE(IsPowerOfTwo(96));
}

TEST(MathUtility, FloatToByteRoundsAndClampsAndNaNIsZero)
{
    EXPECT_EQ(0, FloatToByte(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(0, FloatToByte(-0.5f));
    EXPECT_EQ(0, FloatToByte(0.0f));
    // 0.5 * 255 + 0.5 is 128 exactly, so the half rounds up.
    EXPECT_EQ(128, FloatToByte(0.5f));
    EXPECT_EQ(255, FloatToByte(1.0f));
    EXPECT_EQ(255, FloatToByte(7.0f));
    EXPECT_EQ(255, FloatToByte(std::numeric_limits<float>::infinity()));
}

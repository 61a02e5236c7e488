// Tests of the half-float conversion: rounding by truncation, subnormals, overflow and special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Foundation/Math/FloatConversion.h"

TEST(HalfFloat, ConvertsByTruncation)
{
    struct Case
    {
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},            // largest half
        {65536.0f, 0x7C00},            // overflow to infinity
        {std::ldexp(1.0f, -14), 0x0400}, // smallest normal
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(3.0f, -24), 0x0003},
        {std::ldexp(1.0f, -26), 0x0000}, // flushed to zero
        {1.0009765625f, 0x3C01},       // one step above 1
        {1.0009f, 0x3C00},             // between steps: truncated, not rounded
        {1.0009765f, 0x3C00},          // just below the next step
        {1e-10f, 0x0000},
        {BitsAsFloat(0x7FC00000), 0x7E00}, // quiet NaN keeps its top mantissa bit
        {-65536.0f, 0xFC00},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
        EXPECT_EQ(ConvertFloatToHalf(GetFloatToHalfConverter(), c.value), c.half) << c.value;
    }

    uint16_t nan = FloatToHalf(NAN);
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
}

TEST(HalfFloat, ArrayFormAndWideningRoundTrip)
{
    const float values[] = {0.5f, -3.25f, 1000.0f, std::ldexp(5.0f, -24), 0.333251953125f};
    uint16_t halves[5];
    FloatToHalfArray(values, halves, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(HalfToFloat(halves[i]), values[i]) << i; // all exactly representable

    // Every finite half survives widening and narrowing unchanged.
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        if ((h & 0x7C00) == 0x7C00)
            continue;
        ASSERT_EQ(FloatToHalf(HalfToFloat(uint16_t(h))), h) << h;
    }
}

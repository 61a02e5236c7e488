// Tests of the xorshift random state: seeding, the draw sequence and the unit float.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Foundation/Math/Random.h"

// Checks RandomState word by word against fixed constants, then by range over many draws. Cases
// that draw first plant a fixed seed, so their results repeat from run to run. The last one
// reseeds the process-wide generator with 5 and leaves it one draw further on.
TEST(RandomState, SeedFillsFourWords)
{
    RandomState zero;
    zero.Seed(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);

    RandomState seeded;
    seeded.Seed(12345);
    // With k = 1812433253 and seed s, the chain expands modulo 2^32 to y = k·s + 1, z = k²·s + k +
    // 1 and w = k³·s + k² + k + 1.
    EXPECT_EQ(seeded.y, 1812433253u * 12345u + 1u);
    EXPECT_EQ(seeded.z, 88293849u * 12345u + 1812433254u);
    EXPECT_EQ(seeded.w, 1790253981u * 12345u + 1900727103u);
    EXPECT_EQ(seeded.GetSeed(), 12345u);
}

TEST(RandomState, DrawShiftsTheWords)
{
    RandomState state;
    state.Seed(0);
    uint32_t t = 0; // x ^ (x << 11) with x = 0
    // Both t terms vanish here; 1900727103 >> 19 is 3625, so the draw is 1900725526.
    uint32_t expected = 1900727103u ^ (1900727103u >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(state.Get(), expected);
    EXPECT_EQ(state.x, 1u);
    EXPECT_EQ(state.y, 1812433254u);
    EXPECT_EQ(state.z, 1900727103u);
    EXPECT_EQ(state.w, expected);

    // Same seed, same sequence.
    RandomState a, b;
    a.Seed(77);
    b.Seed(77);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Get(), b.Get());
}

TEST(RandomState, UnitFloatCoversZeroToOneInclusive)
{
    EXPECT_EQ(float(0x7FFFFF) * 1.192093e-7f, 1.0f);
    RandomState state;
    state.Seed(42);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        float f = state.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

TEST(RandomState, GlobalStateIsSeededAndShared)
{
    RandomState& global = GetGlobalRandom();
    EXPECT_EQ(&global, &GetGlobalRandom());
    global.Seed(5);
    // A copy by value, so the draw from the global leaves it at the same starting point.
    RandomState copy = global;
    EXPECT_EQ(GetGlobalRandom().Get(), copy.Get());
}

// Tests of the colour gradient: integer evaluation, key repair and the packed evaluation table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Runtime/Foundation/Math/Gradient.h"

namespace
{
// Only the two key colours change; counts and times stay at the defaults of two colour and two
// alpha keys at 0 and 65535.
Gradient TwoColours(Color32 from, Color32 to)
{
    Gradient gradient;
    gradient.SetKey(0, from);
    gradient.SetKey(1, to);
    return gradient;
}

// Turns a 16-bit key time back into a 0..1 float, so that a test can aim at an exact key time.
float TimeOf(uint32_t quantised) { return float(quantised) / 65535.0f; }
}

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    const Gradient gradient;
    // Times outside 0..1 and NaN must still give a colour, so they are sampled next to ordinary
    // ones.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(gradient.EvaluateColor32(t).GetUInt32(), 0xFFFFFFFFu) << t;
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    // Slots past the two keys in use are zero, not white.
    EXPECT_EQ(gradient.GetKey(2).GetUInt32(), 0u);
}

TEST(Gradient, ChannelsInterpolateWithFlooredSteps)
{
    // At T = 32768 the weight is 32768 * 65536 / 65535 / 256 = 128 of 256. Rising 0 to 255 gives
    // floor(127.5) = 127, and falling gives 255 + floor(-127.5) = 255 - 128 = 127. At T = 65535
    // the weight is the full 256, so the last key is reached exactly.
    const struct { Color32 from, to; uint32_t T; Color32 expected; } cases[] = {
        {Color32(0, 0, 0, 255), Color32(255, 255, 255, 255), 32768, Color32(127, 127, 127, 255)},
        {Color32(255, 255, 255, 255), Color32(0, 0, 0, 255), 32768, Color32(127, 127, 127, 255)},
        // -1.5 floors to -2, not -1.
        {Color32(3, 0, 10, 255), Color32(0, 3, 0, 255), 32768, Color32(1, 1, 5, 255)},
        {Color32(10, 20, 30, 255), Color32(200, 100, 0, 255), 0, Color32(10, 20, 30, 255)},
        {Color32(10, 20, 30, 255), Color32(200, 100, 0, 255), 65535, Color32(200, 100, 0, 255)},
    };
    for (const auto& c : cases)
    {
        const Gradient gradient = TwoColours(c.from, c.to);
        EXPECT_EQ(gradient.EvaluateColor32(TimeOf(c.T)), c.expected) << c.T;
    }

    // Every channel on its own, against scattered key pairs: no borrow may cross into a neighbour.
    uint32_t seed = 7;
    for (int n = 0; n < 2000; ++n)
    {
        // A fixed seed and unsigned wraparound repeat the same sequence of key pairs on each run.
        seed = seed * 1664525u + 1013904223u;
        const Color32 from = Color32::FromUInt32(seed);
        seed = seed * 1664525u + 1013904223u;
        const Color32 to = Color32::FromUInt32(seed);
        const uint32_t T = (seed >> 7) % 65536;
        // The expected weight in 0..256. The product is at most 65535 * 65536, which still fits in
        // 32 bits.
        const int f = int((T * 65536u / 65535u) / 256u);
        Gradient gradient = TwoColours(from, to);
        gradient.SetNumAlphaKeys(0); // alpha then follows the colour keys
        const Color32 result = gradient.EvaluateColor32(TimeOf(T));
        for (int c = 0; c < 4; ++c)
        {
            // The division is done in double and then floored, because integer division would
            // round negative steps towards zero: -3 * 128 / 256 must give -2.
            const int expected = from[c] + int(std::floor((int(to[c]) - int(from[c])) * f / 256.0));
            // ASSERT ends the test at the first wrong channel, where EXPECT could report up to
            // 8000 of them.
            ASSERT_EQ(int(result[c]), expected) << "channel " << c << " T=" << T;
        }
    }
}

TEST(Gradient, AlphaKeysAreTimedApartFromColourKeys)
{
    Gradient gradient;
    gradient.SetKey(0, Color32(0, 0, 0, 0));
    gradient.SetKey(1, Color32(255, 0, 0, 200));
    // With two colour keys in use, only the alpha byte of key 2 takes part.
    gradient.SetKey(2, Color32(0, 0, 0, 100));
    gradient.SetNumAlphaKeys(3);
    gradient.SetAlphaTime(0, 0);
    gradient.SetAlphaTime(1, 16384);
    gradient.SetAlphaTime(2, 65535);

    // This time falls on alpha key 1, so alpha is exactly 200. Red is a quarter of the way: weight
    // 64 of 256, and 255 * 64 / 256 = 63.75 floors to 63.
    const Color32 quarter = gradient.EvaluateColor32(TimeOf(16384));
    EXPECT_EQ(quarter.a, 200);
    EXPECT_EQ(quarter.r, 63); // colour runs 0..65535 from key 0 to key 1
    EXPECT_EQ(gradient.EvaluateColor32(1.0f).a, 100);

    // Colour keys that do not start at 0 hold their first colour before it.
    gradient.SetColorTime(0, 32768);
    EXPECT_EQ(gradient.EvaluateColor32(0.1f).r, 0);
}

TEST(Gradient, RepairGivesTwoKeysOfTheFirstColour)
{
    Gradient gradient;
    gradient.SetKey(0, Color32(10, 20, 30, 40));
    gradient.SetKey(1, Color32(1, 2, 3, 4));
    gradient.SetColorTime(0, 500);
    // One colour key is too few, which makes the repair rebuild the colour keys and replace the
    // time 500 set above.
    gradient.SetNumColorKeys(1);
    gradient.RepairKeyCounts();
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetKey(1), Color32(10, 20, 30, 4)); // alpha keys were fine: a byte kept
    EXPECT_EQ(gradient.GetColorTime(0), 0);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    // A time between the keys shows that both ends hold the same colour; with key 1 unrepaired,
    // red would lie between 10 and 1.
    const Color32 repaired = gradient.EvaluateColor32(0.7f);
    EXPECT_EQ(repaired.r, 10);
    EXPECT_EQ(repaired.g, 20);
    EXPECT_EQ(repaired.b, 30);

    // Now the alpha side is repaired: key 1 takes alpha 40 from key 0 in place of its own 4, so
    // alpha is constant over time.
    gradient.SetNumAlphaKeys(0);
    gradient.RepairKeyCounts();
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.EvaluateColor32(0.7f).a, 40);
}

TEST(Gradient, OversizedCountsAreCutToEightKeys)
{
    Gradient gradient;
    gradient.SetNumColorKeys(200);
    gradient.SetNumAlphaKeys(9);
    EXPECT_EQ(gradient.GetNumColorKeys(), 8);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 8);
    // The result is not checked; the call only has to cope with all eight keys in use.
    gradient.EvaluateColor32(0.5f);
    PackedGradientTable table;
    gradient.BuildPackedTable(table);
    // Eight colour and eight alpha times give at most 16 distinct entries, the size of the table's
    // arrays.
    EXPECT_LE(table.count, 16u);
}

TEST(Gradient, PackedTableMergesColourAndAlphaTimes)
{
    Gradient gradient;
    gradient.SetKey(0, Color32(0, 0, 0, 255));
    gradient.SetKey(1, Color32(255, 255, 255, 0));
    gradient.SetKey(2, Color32(0, 0, 0, 255));
    gradient.SetNumAlphaKeys(3);
    gradient.SetAlphaTime(1, 32768);
    gradient.SetAlphaTime(2, 65535);

    PackedGradientTable table;
    gradient.BuildPackedTable(table);
    // Colour times 0 and 65535 merge with alpha times 0, 32768 and 65535; the shared ends are
    // stored once.
    ASSERT_EQ(table.count, 3u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 32768u);
    EXPECT_EQ(table.times[2], 65535u);
    // 0x1000000 / 32768 = 512, plus 1 gives 513.
    EXPECT_EQ(table.inverseSpans[1], 513u);
    EXPECT_EQ(table.inverseSpans[2], 0x1000000u / 32767u + 1u);
    for (uint32_t i = 0; i < table.count; ++i)
        EXPECT_EQ(table.colors[i], gradient.EvaluateColor32(TimeOf(table.times[i])).GetUInt32());

    const Gradient plain;
    // The same table is filled again, so a count of 2 also shows that old entries are replaced
    // rather than added to.
    plain.BuildPackedTable(table);
    EXPECT_EQ(table.count, 2u);
}

TEST(Gradient, PackedTableSortsAndAgreesWithDirectEvaluation)
{
    Gradient gradient;
    // Colour uses keys 0 to 2 and alpha all four, so the r, g, b bytes of key 3 have no effect.
    const Color32 keys[4] = {Color32(200, 0, 50, 255), Color32(0, 180, 90, 30), Color32(40, 40, 255, 128), Color32(255, 255, 0, 0)};
    for (int i = 0; i < 4; ++i)
        gradient.SetKey(i, keys[i]);
    gradient.SetNumColorKeys(3);
    gradient.SetColorTime(0, 0);
    gradient.SetColorTime(1, 40000);
    gradient.SetColorTime(2, 65535);
    gradient.SetNumAlphaKeys(4);
    gradient.SetAlphaTime(0, 0);
    gradient.SetAlphaTime(1, 10000);
    gradient.SetAlphaTime(2, 40000);
    gradient.SetAlphaTime(3, 65535);

    PackedGradientTable table;
    gradient.BuildPackedTable(table);
    // Time 40000 belongs to both a colour and an alpha key but yields one entry.
    ASSERT_EQ(table.count, 4u);
    const uint32_t times[] = {0, 10000, 40000, 65535};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.times[i], times[i]);

    // Each channel is linear between merged times, so the table reproduces the gradient to a step or two.
    for (int k = 0; k <= 200; ++k)
    {
        const float t = k / 200.0f;
        const Color32 direct = gradient.EvaluateColor32(t);
        const Color32 packed = EvaluatePackedGradientTable(table, t);
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(direct[c]) - int(packed[c])), 2) << "t=" << t << " channel " << c;
    }
}

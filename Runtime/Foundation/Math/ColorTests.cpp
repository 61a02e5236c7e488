// Tests of the colour types: byte packing of Color32, the float-to-byte conversion and the colour-space query.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorSpace.h"

// Checks the byte packing, the conversion from floats to bytes and back, and the colour-space
// provider, which is global state that its test sets and then clears.
TEST(Color, Color32PacksRedInTheLowestByte)
{
    Color32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetUInt32(), 0x44332211u);
    EXPECT_EQ(Color32::FromUInt32(0x44332211u), c);
    static_assert(sizeof(Color32) == 4, "Color32 is one 32-bit word");
    uint8_t bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11); // r first in memory
    EXPECT_EQ(bytes[3], 0x44);
}

TEST(Color, ToColorRGBA32ClampsAndRounds)
{
    // 0.5 gives 127.5 + 0.5 = 128, while 0.998 gives 254.49 + 0.5 = 254.99, which truncates to
    // 254. Each value goes through both r and a, so alpha is held to the same rule as a colour
    // channel.
    struct Case
    {
        float value;
        uint8_t byte;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {1.0f / 255.0f, 1}, {0.998f, 254}, {1.0f, 255}, {7.0f, 255},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {-std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        Color32 converted = ColorRGBA(c.value, 0.0f, 0.0f, c.value).ToColorRGBA32();
        EXPECT_EQ(converted.r, c.byte) << c.value;
        EXPECT_EQ(converted.a, c.byte) << c.value;
    }
    Color32 bytes(10, 20, 30, 40);
    EXPECT_EQ(bytes.ToColorRGBA().ToColorRGBA32(), bytes);
}

namespace
{
int LinearProvider()
{
    return kLinearColorSpace;
}
}

TEST(Color, ActiveColorSpaceAnswersGammaUntilProvided)
{
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
    SetActiveColorSpaceProvider(LinearProvider);
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    // Passing null brings back the gamma answer and leaves no provider behind for tests that run
    // later.
    SetActiveColorSpaceProvider(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
}

// Tests of the shell's processor count and tick conversion.
#include "Runtime/Foundation/Platform/PlatformShell.h"

#include <gtest/gtest.h>

TEST(PlatformShellTests, CPUCountIsPositiveAndStable)
{
    EXPECT_GE(ShellGetCPUCount(), 1);
    EXPECT_EQ(ShellGetCPUCount(), ShellGetCPUCount());
}

TEST(PlatformShellTests, TicksConvertWithTimeBase)
{
    struct Case
    {
        uint64_t ticks;
        uint32_t numerator, denominator;
        uint64_t nanoseconds;
    };
    const Case cases[] = {
        {1000, 1, 1, 1000},
        {24, 125, 3, 1000},                        // a 24 MHz tick counter
        {1000, 7, 0, 0},                           // no denominator
        {~0ull / 2, 4, 2, ~0ull - 1},              // no overflow in the product
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicksToNanosecondsWithBase(c.ticks, c.numerator, c.denominator), c.nanoseconds) << c.ticks;
}

TEST(PlatformShellTests, TicksAdvanceMonotonically)
{
    uint64_t first = GetPlatformTicks();
    uint64_t second = GetPlatformTicks();
    EXPECT_LE(first, second);
    EXPECT_EQ(TicksToNanoseconds(second - first), second - first);
}

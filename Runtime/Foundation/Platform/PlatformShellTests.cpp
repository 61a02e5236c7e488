// Tests of the shell's processor count and tick conversion.
#include "Runtime/Foundation/Platform/PlatformShell.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

TEST(PlatformShellTests, CPUCountIsPositiveAndStable)
{
    EXPECT_GE(ShellGetCPUCount(), 1);
    EXPECT_EQ(ShellGetCPUCount(), ShellGetCPUCount());
}

TEST(PlatformShellTests, CPUCountFollowsTheAffinityMask)
{
    int held = 0;
    // A thread of its own, so the test's other threads keep their processors.
    std::thread([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
        int first = 0;
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        held = ShellCountUsableCPUs();
    }).join();
    EXPECT_EQ(held, 1);
    EXPECT_LE(ShellCountUsableCPUs(), int(sysconf(_SC_NPROCESSORS_ONLN)));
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
        {3, 125, 3, 125},
        {1, 125, 3, 41},                           // truncated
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

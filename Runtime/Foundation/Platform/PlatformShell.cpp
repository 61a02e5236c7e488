// Processor count from sysconf and the affinity mask, and ticks from the monotonic clock (time base 1/1 in nanoseconds).
#include "Runtime/Foundation/Platform/PlatformShell.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace
{
struct TimeBase
{
    uint32_t numerator;
    uint32_t denominator;
};

// The monotonic clock already counts nanoseconds.
const TimeBase& GetTimeBase()
{
    static const TimeBase base = {1, 1};
    return base;
}
}

int ShellCountUsableCPUs()
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    int count = online < 1 ? 1 : (int)online;
    // A process held to fewer processors (taskset, a container's cpuset) gets no more workers
    // than it can run at once: more would only take turns and yield.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
    {
        const int usable = CPU_COUNT(&allowed);
        if (usable >= 1 && usable < count)
            count = usable;
    }
    return count;
}

int ShellGetCPUCount()
{
    static const int count = ShellCountUsableCPUs();
    return count;
}

uint64_t GetPlatformTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

uint64_t TicksToNanosecondsWithBase(uint64_t ticks, uint32_t numerator, uint32_t denominator)
{
    if (denominator == 0)
        return 0;
    if (numerator == denominator)
        return ticks;
    return (uint64_t)((unsigned __int128)ticks * numerator / denominator);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    const TimeBase& base = GetTimeBase();
    return TicksToNanosecondsWithBase(ticks, base.numerator, base.denominator);
}

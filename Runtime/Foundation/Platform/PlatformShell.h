// Shell services the foundations need: processor count and the tick clock.
#pragma once

#include <cstdint>

// Number of processors this process may run on: the online ones, fewer when the calling
// thread's affinity mask allows fewer. Read once, at the first call, and cached.
int ShellGetCPUCount();

// The same count read now, uncached.
int ShellCountUsableCPUs();

// The platform tick counter (monotonic, not tied to wall-clock time).
uint64_t GetPlatformTicks();

// Ticks converted to nanoseconds with the platform time base; 0 when the base has no denominator.
uint64_t TicksToNanoseconds(uint64_t ticks);

// The same conversion with an explicit time base, so the rule can be checked on its own. The
// product is taken in 128 bits: a 64-bit one would wrap after 2^64 / numerator ticks. The
// quotient truncates.
uint64_t TicksToNanosecondsWithBase(uint64_t ticks, uint32_t numerator, uint32_t denominator);

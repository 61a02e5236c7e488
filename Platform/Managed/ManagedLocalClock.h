// Managed runtime: where System.DateTime.Now reads the local wall clock. Without a clock set it is
// the real-time clock; a host may set a function answering local ticks (100 ns since 0001-01-01),
// such as a headless run's fixed-step clock, so that every run sees the same dates. UtcNow then
// follows it through the time zone.
#pragma once

#include <cstdint>

typedef int64_t (*ManagedLocalClock)(void* data);
void ManagedSetLocalClock(ManagedLocalClock clock, void* data);

// Utilities: file time values as directory listings hold them: whole seconds since 1970 in the
// upper 32 bits, the lower 32 bits zero.
#pragma once

#include <cstdint>

inline uint64_t FileTimeZero() { return 0; }
inline uint64_t FileTimeFromSeconds(int64_t seconds) { return (uint64_t)(uint32_t)seconds << 32; }
inline uint32_t FileTimeToSeconds(uint64_t time) { return (uint32_t)(time >> 32); }

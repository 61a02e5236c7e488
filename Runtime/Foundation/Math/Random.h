// Random: the xorshift-128 generator state and the process-wide instance behind the script API.
#pragma once

#include <cstdint>

struct RandomState
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t w = 0;

    void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    // The word the generator was seeded with, until the first draw moves it.
    uint32_t GetSeed() const { return x; }

    uint32_t Get()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // 0..1 inclusive: the step is one representable value above 2^-23, so the top draw rounds to 1.
    float GetFloat() { return float(Get() & 0x7FFFFF) * 1.192093e-7f; }
};

RandomState& GetGlobalRandom();
// Seeds the global state with the calendar time in seconds; also run once at program load.
void SeedGlobalRandomFromTime();

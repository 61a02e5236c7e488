// The particle code's random numbers: a 128-bit xorshift generator, the per-particle value drawn
// from a particle's seed, and the process-wide counter that seeds systems without a seed of their own.
#pragma once

#include <cstdint>
#include <cstring>

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = 1812433253u * x + 1u;
        z = 1812433253u * y + 1u;
        w = 1812433253u * z + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // The low 23 bits times one unit above 2^-23: [0, 1], the largest value gives exactly 1.
    static float GetFloatFromInt(uint32_t value)
    {
        const uint32_t bits = 0x34000001u;
        float scale;
        memcpy(&scale, &bits, sizeof(scale));
        return float(value & 0x7FFFFFu) * scale;
    }

    float GetFloat() { return GetFloatFromInt(Get()); }

    uint32_t x, y, z, w;
};

inline float ParticleRandom01(uint32_t seed, uint32_t offset)
{
    Rand rand(seed + offset);
    return Rand::GetFloatFromInt(rand.Get());
}

// Offsets of the per-particle random values of each module.
constexpr uint32_t kStartSpeedRandomOffset = uint32_t(-1767223837);

// The next value of the automatic seed counter (starts at 4919, incremented before each use).
uint32_t NextAutomaticParticleSeed();
// A system's random seed, or an automatic one when it has none.
inline uint32_t ResolveParticleSeed(uint32_t randomSeed)
{
    return randomSeed != 0 ? randomSeed : NextAutomaticParticleSeed();
}

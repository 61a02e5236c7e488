// Math: scalar helpers shared by the vector, matrix, rotation and geometry types.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr float kPI = 3.14159265358979323846f;
constexpr float kTwoPI = 6.2831855f;
constexpr float kHalfPI = 1.5707964f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;
constexpr float kEpsilon = 0.00001f;

inline bool CompareApproximately(float a, float b, float tolerance = kEpsilon)
{
    return std::fabs(a - b) <= tolerance;
}

inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// 0 counts as a power of two.
inline bool IsPowerOfTwo(uint32_t value)
{
    return (value & (value - 1)) == 0;
}

// The smallest power of two not below value: 0 for 0, and value itself above 2^31.
inline uint32_t NextPowerOfTwo(uint32_t value)
{
    if (value == 0 || value > 0x80000000u)
        return value;
    --value;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}

// A unit float as a byte, rounded to nearest: below 0 and NaN give 0, above 1 gives 255.
inline uint8_t FloatToByte(float v)
{
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    return uint8_t(int(v * 255.0f + 0.5f));
}

inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

inline float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}

inline float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}

// Bit pattern of a float, without aliasing through a pointer cast.
inline uint32_t FloatAsBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

inline bool IsFinite(float f)
{
    return std::isfinite(f);
}

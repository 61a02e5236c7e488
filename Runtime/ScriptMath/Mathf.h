// Script API: Mathf, the single-precision scalar helpers of the value types and of game code.
// Header-only over the managed runtime, like every value type of Runtime/ScriptMath (the scripting
// bridge's field serialization includes them for their layout).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngineInternal
{
// Gives the value types their scalar arithmetic, hashing, comparison and number text.
// Mathf::Epsilon is chosen from the fields of MathfInternal during static initialisation, and
// Approximately builds its smallest tolerance from it. Interpolation goes through Clamp01, angle
// damping goes through DeltaAngle and Repeat into SmoothDamp, and the rounding functions that
// return integers end in SaturatedInt.
struct MathfInternal : ManagedObject
{
    static inline float FloatMinNormal = 1.17549435e-38f;
    static inline float FloatMinDenormal = 1.401298e-45f;
    static inline bool IsFlushToZeroEnabled = false;
};
}

namespace VeltoEngine
{
// The float's bit pattern as a signed integer, the base of every value type's hash.
inline int32_t FloatHash(float value)
{
    int32_t bits;
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer. 1.0f gives 0x3F800000.
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The runtime's single-precision equality: exact, +0 equals -0, NaN equals NaN.
inline bool FloatEquals(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Text of a float with a numeric format ("F2", "N0", "G", "E3"; empty: one decimal).
inline void FormatFloat(char* out, size_t size, float value, const char* format)
{
    char conversion = 'f';
    int digits = 1;
    if (format && format[0])
    {
        switch (format[0])
        {
        // N is handled like F and prints no group separators. The digits set here apply when the
        // format is a lone letter.
        case 'F': case 'f': case 'N': case 'n': conversion = 'f'; digits = 2; break;
        case 'E': case 'e': conversion = 'e'; digits = 6; break;
        case 'G': case 'g': conversion = 'g'; digits = 9; break;
        // Another letter keeps fixed notation with one decimal, though a number after it still
        // counts: X3 prints three decimals.
        default: break;
        }
        // Reading format[1] is within the string, as format[0] is not the terminator. atoi takes
        // all following digits, so F12 means 12.
        if (format[1] >= '0' && format[1] <= '9')
            digits = atoi(format + 1);
        // Caps the length of the text: F99 prints 30 decimals.
        digits = digits < 0 ? 0 : (digits > 30 ? 30 : digits);
    }
    // Builds a pattern such as %.*f, whose star takes digits as an argument. snprintf cuts the
    // text to size and terminates it.
    char pattern[8] = {'%', '.', '*', conversion, '\0'};
    snprintf(out, size, pattern, digits, double(value));
}

struct Mathf : ManagedObject
{
    // Picked once; changing the flag afterwards leaves it as it is. It reads fields of
    // MathfInternal, which must therefore be defined earlier.
    static inline float Epsilon = VeltoEngineInternal::MathfInternal::IsFlushToZeroEnabled
                                      ? VeltoEngineInternal::MathfInternal::FloatMinNormal
                                      : VeltoEngineInternal::MathfInternal::FloatMinDenormal;
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = 0.017453292f;
    static constexpr float Rad2Deg = 57.29578f;

    // The trigonometric functions work in double and round once, on the way back to float.
    static float Sin(float f) { return float(std::sin(double(f))); }
    static float Cos(float f) { return float(std::cos(double(f))); }
    static float Tan(float f) { return float(std::tan(double(f))); }
    static float Asin(float f) { return float(std::asin(double(f))); }
    static float Acos(float f) { return float(std::acos(double(f))); }
    static float Atan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    // The most negative value has no positive twin: it stays as it is rather than overflow.
    static int32_t Abs(int32_t value) { return value < 0 ? int32_t(0u - uint32_t(value)) : value; }
    // A NaN makes the comparison false, so the second argument is returned: Min(NaN, 1) is 1,
    // Min(1, NaN) is NaN. Max behaves alike.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Pow(float f, float p) { return float(std::pow(double(f), double(p))); }
    static float Log(float f) { return float(std::log(double(f))); }
    static float Log(float f, float p)
    {
        const double quotient = std::log(double(f)) / std::log(double(p));
        // Turns negative zero into plain zero: Log(1, 0.5) divides 0 by a negative number.
        return quotient == 0.0 ? 0.0f : float(quotient);
    }
    static float Floor(float f) { return std::floor(f); }
    // Halves away from zero.
    static float Round(float f) { return std::round(f); }
    static int32_t CeilToInt(float f) { return SaturatedInt(std::ceil(f)); }
    static int32_t FloorToInt(float f) { return SaturatedInt(std::floor(f)); }
    static int32_t RoundToInt(float f) { return SaturatedInt(std::round(f)); }
    // Zero counts as positive.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    // min is tested first, so min > max gives min for small values and max for large ones.
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        return value < min ? min : (value > max ? max : value);
    }
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    // Cannot extrapolate: Lerp(10, 20, 1.5) is 20.
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static bool Approximately(float a, float b)
    {
        // The tolerance grows with the values, about 0.001 near 1000. Against zero the relative
        // part cannot succeed, so a value counts as zero when it is below eight epsilons. That
        // floor also makes 0 equal 0 despite the strict comparison.
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }

    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime)
    {
        // Keeps the division below away from zero.
        smoothTime = Max(0.0001f, smoothTime);
        const float omega = 2.0f / smoothTime;
        const float x = omega * deltaTime;
        // Approximates exp(-x) by the inverse of a cubic, so the step decays smoothly and stays
        // bounded for large x.
        const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        // Must be saved before target is replaced below; the overshoot test needs the real one.
        const float originalTarget = target;
        const float limit = maxSpeed * smoothTime;
        // Limits the distance the spring sees, and with it the speed. target is then moved to
        // match the shortened distance.
        change = Clamp(change, -limit, limit);
        target = current - change;
        // From 0 towards 10 at rest, with smoothTime 1, deltaTime 0.1 and no effective speed
        // limit: omega 2, x 0.2, k about 0.819, change -10, temp -2. The velocity becomes about
        // 3.28 and the result about 0.17.
        const float temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * k;
        float result = target + (change + temp) * k;
        // No overshoot: arriving past the target stops on it.
        if ((originalTarget - current > 0.0f) == (result > originalTarget))
        {
            // Reached, for example, when moving from 0 towards 10 gives 10.4: both comparisons are
            // true.
            result = originalTarget;
            currentVelocity = (result - originalTarget) / deltaTime;
        }
        return result;
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                                 float deltaTime)
    {
        // Aims at the nearest equivalent angle: from 350 to 10 the target is 370. The result is
        // not wrapped back below 360.
        return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, maxSpeed,
                          deltaTime);
    }

    // floor rather than truncation makes negative input wrap upwards: Repeat(-30, 360) is 330. A
    // length of 0 gives NaN.
    static float Repeat(float t, float length) { return t - std::floor(t / length) * length; }
    static float DeltaAngle(float current, float target)
    {
        // From 350 to 10, -340 wraps to 20; from 10 to 350, 340 becomes -20. Exactly 180 stays
        // positive.
        const float delta = Repeat(target - current, 360.0f);
        return delta > 180.0f ? delta - 360.0f : delta;
    }
    static float InverseLerp(float a, float b, float value)
    {
        if (a < b)
            return value < a ? 0.0f : (value > b ? 1.0f : (value - a) / (b - a));
        // Descending range: InverseLerp(10, 0, 2.5) is 1 - 2.5 / 10 = 0.75.
        if (a > b)
            return value < b ? 1.0f : (value > a ? 0.0f : 1.0f - (value - b) / (a - b));
        // Equal ends would divide by zero.
        return 0.0f;
    }

    static int32_t NextPowerOfTwo(int32_t value)
    {
        static ManagedInternalCall<int32_t (*)(int32_t)> s_Call("VeltoEngine.Mathf::NextPowerOfTwo(System.Int32)");
        return s_Call(value);
    }
    // The source fills an 8-byte array through its NextBytes(byte[]); the bytes read as a
    // little-endian integer with the sign bit cleared.
    static int64_t NextRandomInt64(Ref<ManagedObject> source)
    {
        static ManagedVirtualCall<void(Ref<System::Array<uint8_t>>)> s_NextBytes("NextBytes");
        Ref<System::Array<uint8_t>> bytes = System::Array<uint8_t>::New(8);
        s_NextBytes(source, bytes);
        uint64_t value = 0;
        // Starts at the last byte so that it ends up on top: bytes 1, 2 and six zeros give 513.
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes->Elements()[i];
        return int64_t(value & ~(uint64_t(1) << 63));
    }

private:
    // Out-of-range values saturate; NaN gives 0.
    static int32_t SaturatedInt(float f)
    {
        // Has to be caught first: NaN fails both range tests and would reach the cast, which is
        // undefined for it.
        if (std::isnan(f))
            return 0;
        // The bound is 2 to the power 31, since a float cannot hold 2147483647 exactly.
        if (f >= 2147483648.0f)
            return std::numeric_limits<int32_t>::max();
        if (f <= -2147483648.0f)
            return std::numeric_limits<int32_t>::min();
        return int32_t(f);
    }
};
}

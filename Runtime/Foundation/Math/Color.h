// Colours: ColorRGBA (four floats r, g, b, a) and Color32 (four bytes, r in the lowest byte of the packed word).
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/MathUtility.h"

// Holds a colour as four floats for arithmetic or as four bytes for storage, and converts between
// them. Float operations work channel by channel, alpha included, and do not clamp, so values may
// leave 0..1 until ToColorRGBA32 brings them back. ColorRGBA names Color32 as a return type before
// its definition, which is why it is declared here and the body of that conversion follows both
// types.
struct Color32;

struct ColorRGBA
{
    // A default colour is transparent black, while leaving out alpha in the constructor with
    // values gives an opaque one.
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    // Indexing steps from r through the members after it, so i must be 0 to 3 and the fields must
    // stay in the order r, g, b, a.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }

    ColorRGBA& operator+=(const ColorRGBA& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBA& operator-=(const ColorRGBA& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    ColorRGBA& operator*=(const ColorRGBA& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    ColorRGBA& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    constexpr bool operator==(const ColorRGBA& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const ColorRGBA& c) const { return !(*this == c); }

    // Each channel clamped to 0..1, then value·255 + 0.5 truncated.
    Color32 ToColorRGBA32() const;
};

inline constexpr ColorRGBA operator+(const ColorRGBA& x, const ColorRGBA& y) { return ColorRGBA(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline constexpr ColorRGBA operator-(const ColorRGBA& x, const ColorRGBA& y) { return ColorRGBA(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline constexpr ColorRGBA operator*(const ColorRGBA& x, const ColorRGBA& y) { return ColorRGBA(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline constexpr ColorRGBA operator*(const ColorRGBA& x, float s) { return ColorRGBA(x.r * s, x.g * s, x.b * s, x.a * s); }
inline constexpr ColorRGBA operator*(float s, const ColorRGBA& x) { return ColorRGBA(x.r * s, x.g * s, x.b * s, x.a * s); }
inline constexpr ColorRGBA operator/(const ColorRGBA& x, float s) { return ColorRGBA(x.r / s, x.g / s, x.b / s, x.a / s); }

// t is not limited to 0..1: from 1 to 3, t = 2 gives 1 + 2·2 = 5.
inline ColorRGBA Lerp(const ColorRGBA& x, const ColorRGBA& y, float t) { return x + (y - x) * t; }

inline bool CompareApproximately(const ColorRGBA& x, const ColorRGBA& y, float tolerance = kEpsilon)
{
    // The tolerance applies to each channel by itself, so four small differences do not add up.
    return CompareApproximately(x.r, y.r, tolerance) && CompareApproximately(x.g, y.g, tolerance) &&
           CompareApproximately(x.b, y.b, tolerance) && CompareApproximately(x.a, y.a, tolerance);
}

struct Color32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // From the packed word r + g·2^8 + b·2^16 + a·2^24, whatever the host byte order.
    static constexpr Color32 FromUInt32(uint32_t packed)
    {
        return Color32(uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF), uint8_t((packed >> 16) & 0xFF),
                       uint8_t(packed >> 24));
    }

    constexpr uint32_t GetUInt32() const
    {
        // Each byte is widened to unsigned before shifting: as a plain int, an alpha of 128 or
        // more shifted by 24 would reach the sign bit.
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    constexpr bool operator==(const Color32& c) const { return GetUInt32() == c.GetUInt32(); }
    constexpr bool operator!=(const Color32& c) const { return !(*this == c); }

    // Dividing by 255, not 256, makes a full byte exactly 1; 128 becomes about 0.502.
    ColorRGBA ToColorRGBA() const { return ColorRGBA(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
};

// The name some callers use for the same four-byte colour.
typedef Color32 ColorRGBA32;

// NaN (float pixels read from files may hold it) stores as 0: its conversion to an integer is undefined.
inline Color32 ColorRGBA::ToColorRGBA32() const
{
    return Color32(FloatToByte(r), FloatToByte(g), FloatToByte(b), FloatToByte(a));
}

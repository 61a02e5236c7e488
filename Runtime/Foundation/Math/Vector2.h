// Vector2f: two-component float vector (x, y), stored in that order.
#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/MathUtility.h"

// Two-float value type with componentwise arithmetic, and free functions for products, length,
// normalisation, interpolation and comparison. The length functions build on one another: Dot
// feeds SqrMagnitude, which feeds Magnitude and then both normalisers. Most operations are
// constexpr; those that call the maths library are not.
struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Steps from x to y in memory, so the two fields must stay adjacent and in this order; i must
    // be 0 or 1, as there is no range check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float inX, float inY) { x = inX; y = inY; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    // The scalar is taken by value, so v *= v.x scales y by the old x.
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    // Exact comparison: a NaN component makes a vector unequal even to itself. Use
    // CompareApproximately for computed results.
    constexpr bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2f& v) const { return !(*this == v); }

    // Only declared here, because the type is still incomplete inside its own body; the
    // definitions follow the struct.
    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

inline constexpr Vector2f Vector2f::zero(0.0f, 0.0f);
inline constexpr Vector2f Vector2f::one(1.0f, 1.0f);
inline constexpr Vector2f Vector2f::xAxis(1.0f, 0.0f);
inline constexpr Vector2f Vector2f::yAxis(0.0f, 1.0f);

inline constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline constexpr Vector2f operator-(const Vector2f& a) { return Vector2f(-a.x, -a.y); }
inline constexpr Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline constexpr Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline constexpr Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline constexpr float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline constexpr float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
// Needs a non-zero length: (0, 0) divides 0 by 0 and gives NaN.
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }

// Vectors too short to normalize become the fallback instead of NaN.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float length = Magnitude(v);
    // A NaN length fails this comparison too and yields the fallback.
    return length > kEpsilon ? v / length : fallback;
}

// t is not clamped: from (0, 0) to (2, 4), t = 1.5 gives (3, 6).
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t) { return a + (b - a) * t; }
// With fmin and fmax, a NaN component gives way to the other operand's number.
inline Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(std::fmin(a.x, b.x), std::fmin(a.y, b.y)); }
inline Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(std::fmax(a.x, b.x), std::fmax(a.y, b.y)); }
inline Vector2f Abs(const Vector2f& v) { return Vector2f(std::fabs(v.x), std::fabs(v.y)); }

// Tests each component separately, so the accepted area is a square around b, not a circle.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float tolerance = kEpsilon)
{
    return CompareApproximately(a.x, b.x, tolerance) && CompareApproximately(a.y, b.y, tolerance);
}

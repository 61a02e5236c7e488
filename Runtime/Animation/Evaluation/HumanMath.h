// Four-lane vector, quaternion and transform arithmetic of the human pose and skeleton solvers, and
// the fast polynomial approximations they share so that every solver gets the same numbers.
// Quaternions are (x, y, z, w) with the Hamilton product.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/movarin/MovarinTypes.h"

namespace movarin
{
namespace math
{
inline float4 operator+(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline float4 operator-(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline float4 operator-(const float4& a) { return float4(-a.x, -a.y, -a.z, -a.w); }
inline float4 operator*(const float4& a, const float4& b) { return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float4 operator*(const float4& a, float s) { return float4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline float4 operator*(float s, const float4& a) { return a * s; }
inline float4 operator/(const float4& a, const float4& b) { return float4(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w); }

inline float Dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float4 Cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline float4 Xyz(const float4& a) { return float4(a.x, a.y, a.z, 0.0f); }

inline bool SignBitSet(float v) { return std::signbit(v); }

// The reciprocal square root estimate refined by two Newton-Raphson steps; the raw estimate at 0.
inline float RefinedRsqrt(float x)
{
    const float e = 1.0f / std::sqrt(x);
    if (x == 0.0f)
        return e;
    float r = e * (1.5f - 0.5f * x * e * e);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}
// x times its refined reciprocal square root, 0 for 0.
inline float SafeSqrt(float x) { return x > 0.0f ? x * RefinedRsqrt(x) : 0.0f; }
inline float Length4(const float4& v) { return SafeSqrt(Dot(v, v)); }

inline bool IsFinite(const float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

inline float4 QIdentity() { return float4(0, 0, 0, 1); }

// A zero or non-finite quaternion has no direction: the identity stands in, so no NaN reaches a
// skeleton from a degenerate bone, axis or limit.
inline float4 QNormalize(const float4& q)
{
    const float d = Dot(q, q);
    if (!(d > 0.0f) || !std::isfinite(d))
        return QIdentity();
    return q * RefinedRsqrt(d);
}

// A direction of zero length stays zero.
inline float4 Normalize3(const float4& v)
{
    const float d = Dot(v, v);
    if (!(d > 0.0f) || !std::isfinite(d))
        return float4(0, 0, 0, 0);
    return v * RefinedRsqrt(d);
}

inline float4 QMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline float4 QConj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }

// v + w·u + q.xyz × u with u = 2·(q.xyz × v); the fourth lane of v is kept.
inline float4 QRotate(const float4& q, const float4& v)
{
    const float4 qv = Xyz(q);
    const float4 u = Cross(qv, v) * 2.0f;
    const float4 r = v + u * q.w + Cross(qv, u);
    return float4(r.x, r.y, r.z, v.w);
}

// Negated when the sign bit of dot(a, b) is set.
inline float4 QAlign(const float4& a, const float4& b) { return SignBitSet(Dot(a, b)) ? -b : b; }
inline float4 QLerp(const float4& a, const float4& b, float k) { return QNormalize(a + (QAlign(a, b) - a) * k); }
// Only the vector part is scaled.
inline float4 QWeight(const float4& q, float k) { return QNormalize(float4(k * q.x, k * q.y, k * q.z, q.w)); }

// The shortest-arc rotation from u to v; identity when either has no length or they are opposite.
inline float4 QArc(const float4& u, const float4& v)
{
    const float4 c = Cross(u, v);
    const float w = Dot3(u, v) + SafeSqrt(Dot(u, u) * Dot(v, v));
    const float4 r(c.x, c.y, c.z, w);
    if (!(Dot(r, r) > 0.0f) || !IsFinite(r))
        return QIdentity();
    return QNormalize(r);
}

// a ∘ b, b expressed in a's frame.
inline xform XMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QRotate(a.q, a.s * b.t);
    r.q = QNormalize(QMul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}
// a⁻¹ ∘ b without scale.
inline xform XInvMulNoScale(const xform& a, const xform& b)
{
    xform r;
    r.t = QRotate(QConj(a.q), b.t - a.t);
    r.q = QNormalize(QMul(QConj(a.q), b.q));
    r.s = float4(1, 1, 1, 1);
    return r;
}
// Lane-wise a / b where b is not zero, else 0: a zero parent scale collapses the child instead of
// filling it with infinities.
inline float4 SafeDivide(const float4& a, const float4& b)
{
    return float4(b.x != 0.0f ? a.x / b.x : 0.0f, b.y != 0.0f ? a.y / b.y : 0.0f, b.z != 0.0f ? a.z / b.z : 0.0f,
                  b.w != 0.0f ? a.w / b.w : 0.0f);
}
// a⁻¹ ∘ b keeping scale.
inline xform XInvMul(const xform& a, const xform& b)
{
    xform r;
    r.t = SafeDivide(QRotate(QConj(a.q), b.t - a.t), a.s);
    r.q = QNormalize(QMul(QConj(a.q), b.q));
    r.s = SafeDivide(b.s, a.s);
    return r;
}

// Polynomial approximations, lane by lane.
inline float RoundBySign(float u)
{
    // Adding and subtracting 2^23 carrying the sign of u rounds to the nearest integer.
    const float big = std::copysign(8388608.0f, u);
    const float sum = u + big;
    return sum - big;
}
inline float FastCos(float x)
{
    const float u = x * 0.15915494f;
    const float r = u - RoundBySign(u);
    const float t = 0.25f - std::fabs(r);
    const float t2 = t * t;
    return t * (6.2831855f + t2 * -41.283184f + t2 * t2 * 76.03546f);
}
inline float FastSin(float x)
{
    const float u = x * 0.15915494f - 0.25f;
    const float r = u - RoundBySign(u);
    const float t = 0.25f - std::fabs(r);
    const float t2 = t * t;
    return t * (6.2831855f + t2 * -41.283184f + t2 * t2 * 76.03546f);
}
inline float FastAtan2(float y, float x)
{
    const float ay = std::fabs(y);
    const float ax = std::fabs(x);
    float m = ay > ax ? ay : ax;
    if (m < 1.17549435e-38f)
        m = 1.17549435e-38f;
    const float a = (ay < ax ? ay : ax) / m;
    float p = a * (0.97056276f - 0.18951416f * a * a);
    if (ay > ax)
        p = 1.5707964f - p;
    if (x < 0.0f)
        p = 3.1415927f - p;
    return std::copysign(p, y);
}
inline float FastAsin(float x)
{
    const float s = std::fabs(x);
    const float r = 1.57046f + SafeSqrt(1.0f - s) * (-1.57046f + 0.202755f * s - 0.0472596f * s * s);
    return std::copysign(r, x);
}
inline float FastAcos(float x) { return 1.5707964f - FastAsin(x); }
inline float FastPow(float v, float n)
{
    if (!(v > 0.0f))
        return 0.0f;
    uint32_t b;
    std::memcpy(&b, &v, 4);
    const int32_t e = int32_t(b >> 23) - 127;
    const uint32_t mb = (b & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mb, 4);
    m -= 1.0f;
    const float l = float(e) + 1.4379071f * m + m * m * (0.19438113f * m - 0.6322882f);
    float y = n * l;
    if (y < -127.0f)
        y = -127.0f;
    float f = float(int32_t(y));
    if (f > y)
        f -= 1.0f;
    const float g = y - f;
    const uint32_t pb = uint32_t(int32_t(f) + 127) << 23;
    float p;
    std::memcpy(&p, &pb, 4);
    return (1.0f + 0.6822701f * g + 0.31772992f * g * g) * p;
}
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace math
} // namespace movarin

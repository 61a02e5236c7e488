// Quaternionf: rotation quaternion (x, y, z, w), and the rotation toolkit built on it:
// conversions to and from matrices and Euler angles, look and from-to rotations, slerp.
#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Rotations are held as four floats and combined by the Hamilton product, in which the right
// operand acts first. The inline functions cover arithmetic, normalising, rotating a vector and
// linear blending, while the functions declared at the end go through 3x3 or 4x4 matrices or
// interpolate on the sphere. Most rotation formulas here assume unit length, which sums and
// scalings do not preserve, so such results have to be normalised before they are used as
// rotations. A quaternion and its negation stand for the same rotation, which matters when
// comparing or interpolating.
class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    // The order x, y, z, w is relied on: GetPtr and operator[] treat the members as an array
    // starting at x, and the matrix conversion picks components by index.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // i must be 0 to 3, with 3 being w; there is no range check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf& operator*=(const Quaternionf& q);

    // Exact and per component, so q and -q compare unequal although they rotate alike.
    constexpr bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    // A function, since a class cannot hold a constexpr static member of its own type while it is
    // still incomplete.
    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

inline constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline constexpr Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline constexpr Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline constexpr Quaternionf operator*(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline constexpr Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// Hamilton product: a * b applies b first, then a.
inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    // For example x-axis (1, 0, 0, 0) times y-axis (0, 1, 0, 0) gives z = a.x · b.y = 1, and
    // swapping the operands gives -1, so order matters.
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Multiplies on the right, so q is applied before the rotation already held. The product is
// complete before it is assigned, so q *= q works.
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

// For unit quaternions this is the cosine of half the angle between the two rotations, negative
// when they have opposite signs.
inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline constexpr float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
// Requires a non-zero length; use NormalizeSafe where the input may be zero.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

// Near-zero quaternions become the identity instead of NaN.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float length = Magnitude(q);
    return length > kEpsilon ? q / length : Quaternionf::identity();
}

// Equals the inverse only at unit length.
inline constexpr Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// Dividing by the squared length handles other lengths: (0, 0, 0, 2) gives w = 2 / 4 = 0.5. A zero
// quaternion has no inverse and yields NaN.
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q) / SqrMagnitude(q); }

// q·v·q⁻¹ for a unit quaternion, without building the matrix.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Vector3f u(q.x, q.y, q.z);
    // For a quarter turn about z and v = (1, 0, 0), t is (0, 1.414, 0); w · t adds (0, 1, 0) and u
    // × t adds (-1, 0, 0), leaving (0, 1, 0).
    Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

// axis must have unit length, otherwise the result does not; angle is in radians.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// Normalized linear interpolation along the shorter arc.
inline Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // Without the flip, inputs of opposite sign would blend the long way round and could cancel to
    // zero length halfway. t is not clamped.
    Quaternionf target = Dot(q1, q2) < 0.0f ? -q2 : q2;
    return Normalize(q1 + (target - q1) * t);
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float tolerance = kEpsilon)
{
    // Compares components, so q and -q count as different here too.
    return CompareApproximately(a.x, b.x, tolerance) && CompareApproximately(a.y, b.y, tolerance) &&
           CompareApproximately(a.z, b.z, tolerance) && CompareApproximately(a.w, b.w, tolerance);
}

// Conversions (rotation matrices are column-major, Euler angles are radians applied z, then x, then y).
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);
// Expects a rotation without scale. The result has unit length, but its sign may be opposite to
// that of the quaternion the matrix was built from.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf MatrixToQuaternion(const Matrix4x4f& m);
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Angles come back wrapped to one turn, so they may differ from those the rotation was made with.
Vector3f QuaternionToEuler(const Quaternionf& q);
// Returns false at gimbal lock, yet euler is still filled with angles that describe the rotation,
// with z = 0.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);

// The inputs need not be normalised; if either is almost zero the result is the identity.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
// out is written only on success, so a caller can preset a fallback.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out);
// Takes the shorter arc and does not clamp t, so values outside 0 to 1 extrapolate.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);

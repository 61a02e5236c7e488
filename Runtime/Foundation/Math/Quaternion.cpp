// Quaternionf: conversions to and from rotation matrices and Euler angles, look and from-to rotations, slerp.
#include "Runtime/Foundation/Math/Quaternion.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace
{
// Fills the upper-left 3x3 through Get(row, column), which lets both matrix classes share it; any
// further elements are the caller's job. q must have unit length, because the diagonal terms 1 -
// 2(…) are derived from that.
template<class Matrix>
void WriteRotation(const Quaternionf& q, Matrix& m)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    m.Get(0, 0) = 1.0f - (q.y * y2 + q.z * z2);
    m.Get(1, 0) = q.x * y2 + q.w * z2;
    m.Get(2, 0) = q.x * z2 - q.w * y2;
    m.Get(0, 1) = q.x * y2 - q.w * z2;
    m.Get(1, 1) = 1.0f - (q.x * x2 + q.z * z2);
    m.Get(2, 1) = q.y * z2 + q.w * x2;
    m.Get(0, 2) = q.x * z2 + q.w * y2;
    m.Get(1, 2) = q.y * z2 - q.w * x2;
    m.Get(2, 2) = 1.0f - (q.x * x2 + q.y * y2);
}

// Expects a pure rotation without scale. It first extracts a component that is large enough to
// divide by, then gets the other three from sums or differences of mirrored elements.
template<class Matrix>
Quaternionf ReadRotation(const Matrix& m)
{
    Quaternionf q;
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a rotation the trace is 4w² - 1, so a positive trace means |w| > 0.5 and s is above 1.
    // The identity has trace 3, giving s = 2 and w = 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // w may be near 0 here, so the largest diagonal element picks the largest of x, y and z
        // instead. A half turn about z has diagonal (-1, -1, 1): i = 2, s = √4 = 2, z = 1 and w =
        // 0.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // j and k follow i cyclically (2 gives 0 and 1); swapping them would flip the sign of w.
        int j = (i + 1) % 3;
        int k = (j + 1) % 3;
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Takes up the small length error left by a matrix that is not perfectly orthonormal.
    return Normalize(q);
}

// Into [0, 2π) with a small tolerance, so that angles near 0 are not pushed to 2π.
float WrapAngle(float a)
{
    // One turn is enough, because the callers pass results of asin and atan2, which lie within
    // [-π, π].
    if (a < -0.0001f)
        return a + kTwoPI;
    if (a > 6.2830853f)
        return a - kTwoPI;
    return a;
}
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    WriteRotation(q, out);
    // WriteRotation leaves the fourth row and column alone, so they are set here and the old
    // contents of out do not matter.
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    return ReadRotation(m);
}

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return ReadRotation(m);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    Quaternionf qx(sx, 0.0f, 0.0f, cx);
    Quaternionf qy(0.0f, sy, 0.0f, cy);
    Quaternionf qz(0.0f, 0.0f, sz, cz);
    // The rightmost factor acts first: z, then x, then y. MatrixToEuler relies on this same order.
    return (qy * qx) * qz;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    // In the y·x·z order this element is -sin(x). The other elements used below carry a common
    // factor cos(x), which is not negative for an asin result and so cancels inside atan2.
    float s = m.Get(1, 2);
    if (s > -0.999f && s < 0.999f)
    {
        euler.x = WrapAngle(std::asin(-s));
        euler.y = WrapAngle(std::atan2(m.Get(0, 2), m.Get(2, 2)));
        euler.z = WrapAngle(std::atan2(m.Get(1, 0), m.Get(1, 1)));
        return true;
    }
    // Gimbal lock: only the sum (or difference) of y and z is known, so z is taken as 0.
    if (s <= -0.999f)
    {
        // s near -1 means sin(x) = 1. With z taken as 0, elements (0, 1) and (0, 0) are sin(y) and
        // cos(y).
        euler.x = kHalfPI;
        euler.y = WrapAngle(std::atan2(m.Get(0, 1), m.Get(0, 0)));
    }
    else
    {
        // This is -π/2 wrapped to 3π/2. sin(x) is now -1, so element (0, 1) holds -sin(y) and is
        // negated.
        euler.x = 4.712389f;
        euler.y = WrapAngle(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
    }
    euler.z = 0.0f;
    return false;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    // The result flag can be dropped, as the angles are filled in at gimbal lock too, with z = 0.
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // A vector without length has no direction; returning here also avoids the divisions below.
    if (fromLength < kEpsilon || toLength < kEpsilon)
        return Quaternionf::identity();
    Matrix3x3f m;
    m.SetFromToRotation(from / fromLength, to / toLength);
    return MatrixToQuaternion(m);
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    float forwardLength = Magnitude(forward);
    if (forwardLength < kEpsilon)
    {
        out.SetIdentity();
        return false;
    }
    Vector3f z = forward / forwardLength;
    // up × forward gives the right-hand axis, and its length falls to 0 as the two become
    // parallel, which the next check catches.
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < kEpsilon)
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;
    // z and x are perpendicular unit vectors, so y needs no scaling. It replaces up, which need
    // not be perpendicular to forward.
    Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;
    out.SetColumn(0, x);
    out.SetColumn(1, y);
    out.SetColumn(2, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    out = MatrixToQuaternion(m);
    return true;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf target = q2;
    if (d < 0.0f)
    {
        // q2 and -q2 are the same rotation; taking the one on the same side as q1 gives the
        // shorter arc.
        d = -d;
        target = -q2;
    }
    // The cosine is of half the rotation between the inputs, so 0.95 is a turn of about 36°.
    // Identity to 1.2 radians gives cos(0.6) ≈ 0.825 and takes the spherical path.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float inverseSin = 1.0f / std::sin(angle);
        return (q1 * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) * inverseSin;
    }
    // Nearly parallel: sin(θ) is too small to divide by, so interpolate linearly and renormalise.
    return Normalize(q1 + (target - q1) * t);
}

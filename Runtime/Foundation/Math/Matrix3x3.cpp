// Matrix3x3f: products, inversion through the 4x4 inverse, axis-angle and from-to rotations.
#include "Runtime/Foundation/Math/Matrix3x3.h"

#include <cmath>
#include <utility>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// The default constructor already builds the identity, while zero has to spell out its nine
// values.
const Matrix3x3f Matrix3x3f::identity;
const Matrix3x3f Matrix3x3f::zero(0, 0, 0, 0, 0, 0, 0, 0, 0);

// The product is complete in a temporary before it is assigned, so b may be this matrix.
Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    *this = *this * b;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& v : m_Data)
        v *= s;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return result;
}

// The tolerance is absolute and applies to each element. A NaN on either side makes the matrices
// differ.
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], tolerance))
            return false;
    return true;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& v : m_Data)
        v = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

// Keeps the upper-left 3x3 block; translation and the last row are dropped.
Matrix3x3f& Matrix3x3f::FromMatrix4x4f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) -
           Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
           Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide(*this);
    // Using wide as both input and output works because the inverse copies its input before
    // writing. On failure wide is all zeros, and so is this matrix after the copy below.
    bool success = InvertMatrix4x4Full(wide, wide);
    FromMatrix4x4f(wide);
    return success;
}

// For a singular matrix the transpose acts on zeros, so the result stays all zeros and false is
// returned.
bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

// The axis must have unit length and the angle is in radians. For axis (0, 0, 1) and a quarter
// turn, c = 0, s = 1 and t = 1, so (0, 1) is -1 and (1, 0) is 1: x turns into y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;

    Get(0, 0) = c + t * x * x;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = c + t * y * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

// Both vectors must have unit length, since e is used as the cosine of the angle between them.
// Parallel and opposite vectors are handled first, because their cross product vanishes and h
// below would divide by almost zero.
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float e = Dot(from, to);
    if (double(e) > 0.999999)
        return SetIdentity();

    if (double(e) < -0.999999)
    {
        // Half turn about any axis perpendicular to from.
        Vector3f v(0.0f, from.z, -from.y);
        // The first choice of v vanishes when from lies along x, so another perpendicular is used
        // there.
        float lengthSquared = from.y * from.y + from.z * from.z;
        if (double(lengthSquared) < 0.000001)
            v = Vector3f(-from.z, 0.0f, from.x);
        v = Normalize(v);
        Vector3f n = Cross(v, from);
        // Keeps n and negates from and v. For from = (1, 0, 0), v is (0, 0, 1) and n is (0, 1, 0),
        // giving the diagonal -1, 1, -1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Get(r, c) = n[r] * n[c] - from[r] * from[c] - v[r] * v[c];
        return *this;
    }

    Vector3f v = Cross(from, to);
    // Dot(v, v) is 1 - e * e for unit vectors, so h equals 1 / (1 + e).
    float h = (1.0f - e) / Dot(v, v);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = h * v[r] * v[c] + (r == c ? e : 0.0f);
    // Adds the cross product matrix of v, which gives the turn its direction; swapped signs would
    // rotate from away from to.
    Get(0, 1) -= v.z;
    Get(0, 2) += v.y;
    Get(1, 0) += v.z;
    Get(1, 2) -= v.x;
    Get(2, 0) -= v.y;
    Get(2, 1) += v.x;
    return *this;
}

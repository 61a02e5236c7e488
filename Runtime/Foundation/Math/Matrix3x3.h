// Matrix3x3f: column-major 3x3 float matrix; element (row r, column c) at index 3c + r.
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// A forward declaration is enough because this header only takes references to the type.
class Matrix4x4f;

// Vectors are columns multiplied from the right, so column c is where axis c ends up. Most setters
// return the matrix itself to allow chaining, while the two inversions return success.
class Matrix3x3f
{
public:
    // Column after column: elements 0 to 2 are the first column, and a row is read in steps of
    // three.
    float m_Data[9];

    // Identity by default; the element constructor takes values row by row as written on paper.
    Matrix3x3f() { SetIdentity(); }
    // Arguments come by row but are stored by column, so m01 lands in m_Data[3] and m10 in
    // m_Data[1].
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
    {
        Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02;
        Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12;
        Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22;
    }
    // Explicit, so that a 4x4 matrix does not lose its translation through a silent conversion.
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4f(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator()(int row, int column) { return Get(row, column); }
    const float& operator()(int row, int column) const { return Get(row, column); }
    // The index counts in storage order: [1] is row 1, column 0.
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(Get(0, c), Get(1, c), Get(2, c)); }
    void SetColumn(int c, const Vector3f& v) { Get(0, c) = v.x; Get(1, c) = v.y; Get(2, c) = v.z; }
    Vector3f GetRow(int r) const { return Vector3f(Get(r, 0), Get(r, 1), Get(r, 2)); }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    // Without a translation, points and directions transform alike.
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    // Transpose applied to v: the dot product of v with each column.
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(Dot(GetColumn(0), v), Dot(GetColumn(1), v), Dot(GetColumn(2), v));
    }

    // The result is this * b, so b acts first on a vector.
    Matrix3x3f& operator*=(const Matrix3x3f& b);
    Matrix3x3f& operator*=(float s);

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& s);
    Matrix3x3f& FromMatrix4x4f(const Matrix4x4f& m);
    Matrix3x3f& Transpose();
    // Negative when the matrix mirrors, zero when it is singular.
    float GetDeterminant() const;

    // Singular matrices become all zeros and the call returns false.
    bool Invert();
    bool InvertTranspose();

    // Needs a unit axis and an angle in radians.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Needs unit vectors.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    static Matrix3x3f AxisAngle(const Vector3f& axis, float angle)
    {
        Matrix3x3f m;
        m.SetAxisAngle(axis, angle);
        return m;
    }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

// (a * b) * v equals a * (b * v), up to rounding.
Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
inline Vector3f operator*(const Matrix3x3f& m, const Vector3f& v) { return m.MultiplyVector3(v); }
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance = kEpsilon);

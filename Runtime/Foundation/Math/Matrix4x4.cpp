// Matrix4x4f: construction, products, inverses, scale classification and array transforms.
#include "Runtime/Foundation/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"

const Matrix4x4f Matrix4x4f::identity;

// The 16 values are copied in storage order, column by column, unlike the element constructor
// below, which takes rows.
Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                       float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
    Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02; Get(0, 3) = m03;
    Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12; Get(1, 3) = m13;
    Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22; Get(2, 3) = m23;
    Get(3, 0) = m30; Get(3, 1) = m31; Get(3, 2) = m32; Get(3, 3) = m33;
}

// Applies the full matrix with w = 1 and divides by the resulting w. When w is almost zero there
// is no finite point, so out becomes zero and the call returns false. The product is taken before
// out is written, so v and out may be the same vector.
bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    Vector4f p = MultiplyVector4(Vector4f(v, 1.0f));
    if (std::fabs(p.w) <= 1e-7f)
    {
        out = Vector3f::zero;
        return false;
    }
    float inverseW = 1.0f / p.w;
    out = Vector3f(p.x * inverseW, p.y * inverseW, p.z * inverseW);
    return true;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    // Column c of the product is a's columns weighted by b's column c.
    Matrix4x4f a = *this;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float v = a.Get(r, 0) * b.Get(0, c);
            v = a.Get(r, 1) * b.Get(1, c) + v;
            v = a.Get(r, 2) * b.Get(2, c) + v;
            v = a.Get(r, 3) * b.Get(3, c) + v;
            Get(r, c) = v;
        }
    }
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // result is a separate object, so b keeps its values while the columns are written, also for a
    // * a.
    Matrix4x4f result = a;
    result *= b;
    return result;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& v : m_Data)
        v = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3f(const Matrix3x3f& m)
{
    // The identity supplies the last row and column, which the 3x3 source does not have.
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

// The axes become columns, so the matrix maps basis coordinates to the space the axes are given
// in.
Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetOriginAndBasis(Vector3f::zero, x, y, z);
}

// The axes become rows. For perpendicular unit axes this is the inverse of SetBasis with the same
// arguments.
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    SetRow(0, Vector4f(x, 0.0f));
    SetRow(1, Vector4f(y, 0.0f));
    SetRow(2, Vector4f(z, 0.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOriginAndBasis(const Vector3f& origin, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, Vector4f(x, 0.0f));
    SetColumn(1, Vector4f(y, 0.0f));
    SetColumn(2, Vector4f(z, 0.0f));
    SetColumn(3, Vector4f(origin, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // The conversion comes first, so that it cannot overwrite the position.
    QuaternionToMatrix4x4(rotation, *this);
    SetPosition(position);
    return *this;
}

// Scaling the columns puts the scale on the right: a point is scaled, then rotated, then moved.
// The position column is left alone, so scale does not affect it.
Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    return *this;
}

// Undoes SetTR in reverse order: Translate multiplies on the right, so a point is first moved by
// -position and then rotated back. The conjugate is the inverse rotation only for a unit
// quaternion.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Half the vertical field of view, in radians: 90 degrees gives 45 degrees and a cotangent of
    // 1.
    float halfAngle = fovYDegrees * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Only the x scale depends on aspect, so this replaces the square value set by the call above.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

// Looks down negative z and maps the near plane to -1 and the far plane to 1 after the divide by
// w. With near 1 and far 3, row 2 holds -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 /
// 3 = 1. zNear and zFar must differ.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

// top comes before bottom here, while SetOrtho takes bottom first. The bounds are measured on the
// near plane, and the terms in column 2 shift an off-centre window to the middle.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    // Makes w equal to -z, which is what the perspective divide uses.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

// Multiplies by a scale on the right, so the scale acts before what the matrix already does.
// Column 3 does not change.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

// Multiplies by a translation on the right: t is given in the matrix's own axes and goes through
// its rotation and scale. Only column 3 is written, so updating in place is fine.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

double Matrix4x4f::GetDeterminant() const
{
    // Expansion along row 0 of the 3x3 minors, everything in double.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // s0 to s5 are the 2x2 minors of rows 2 and 3 for column pairs 01, 02, 03, 12, 13 and 23.
    double s0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    double s1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    double s2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    double s3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    double s4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    double s5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];

    // c0 to c3 are the 3x3 minors of rows 1 to 3, each leaving out the column in its name; the
    // shared 2x2 minors save repeated products.
    double c0 = m[1][1] * s5 - m[1][2] * s4 + m[1][3] * s3;
    double c1 = m[1][0] * s5 - m[1][2] * s2 + m[1][3] * s1;
    double c2 = m[1][0] * s4 - m[1][1] * s2 + m[1][3] * s0;
    double c3 = m[1][0] * s3 - m[1][1] * s1 + m[1][2] * s0;

    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    return CompareApproximately(*this, identity, tolerance);
}

// Compares with an absolute tolerance per element, so large matrices need a larger one. NaN never
// matches.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], tolerance))
            return false;
    return true;
}

// Treats the last row of both inputs as 0, 0, 0, 1 without reading it, so it suits affine matrices
// and not projections. The local result lets out be the same object as a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f result;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float v = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
            // b's last column has an implied 1 at the bottom, which brings in a's translation.
            result.Get(r, c) = c == 3 ? v + a.Get(r, 3) : v;
        }
    }
    result.SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    out = result;
}

// Gauss-Jordan elimination with row pivoting, valid for any invertible matrix, projections
// included. The input is copied before out is written, so both may be the same matrix.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Augmented rows [M | I]; pointers let pivoting swap rows without copying.
    float storage[4][8];
    float* rows[4];
    for (int r = 0; r < 4; ++r)
    {
        rows[r] = storage[r];
        for (int c = 0; c < 4; ++c)
        {
            storage[r][c] = in.Get(r, c);
            storage[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
    }

    // Forward pass: clears each column below its pivot. Choosing the largest pivot keeps the
    // factors at magnitude 1 or less, which limits rounding error.
    for (int c = 0; c < 4; ++c)
    {
        // Bubble the largest magnitude up from the last row; ties keep the upper row.
        for (int r = 3; r > c; --r)
            if (std::fabs(rows[r][c]) > std::fabs(rows[r - 1][c]))
                std::swap(rows[r], rows[r - 1]);

        float pivot = rows[c][c];
        // Only an exact zero counts as singular; a tiny pivot goes on and leads to large entries.
        if (pivot == 0.0f)
        {
            out.SetZero();
            return false;
        }

        for (int r = c + 1; r < 4; ++r)
        {
            float factor = rows[r][c] / pivot;
            if (factor == 0.0f)
                continue;
            for (int k = c; k < 8; ++k)
                rows[r][k] -= factor * rows[c][k];
        }
    }

    // Backward pass: scales each pivot to 1 and clears the column above it, which turns the left
    // half into the identity and the right half into the inverse. The pivots are non-zero here, or
    // the forward pass would have returned.
    for (int c = 3; c >= 0; --c)
    {
        float inversePivot = 1.0f / rows[c][c];
        for (int k = 0; k < 8; ++k)
            rows[c][k] *= inversePivot;
        for (int r = 0; r < c; ++r)
        {
            float factor = rows[r][c];
            if (factor == 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                rows[r][k] -= factor * rows[c][k];
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = rows[r][4 + c];
    return true;
}

// Inverts an affine matrix through its 3x3 part and takes the last row as 0, 0, 0, 1. It is not
// meant for projections, which InvertMatrix4x4Full handles.
bool InvertMatrix4x4General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float* m = in.m_Data;
    // Sarrus terms split by sign, so that cancellation happens once at the end.
    float positive = 0.0f;
    float negative = 0.0f;
    float term = m[0] * m[5] * m[10];
    (term >= 0.0f ? positive : negative) += term;
    term = m[1] * m[6] * m[8];
    (term >= 0.0f ? positive : negative) += term;
    term = m[2] * m[4] * m[9];
    (term >= 0.0f ? positive : negative) += term;
    term = -m[2] * m[5] * m[8];
    (term >= 0.0f ? positive : negative) += term;
    term = -m[1] * m[4] * m[10];
    (term >= 0.0f ? positive : negative) += term;
    term = -m[0] * m[6] * m[9];
    (term >= 0.0f ? positive : negative) += term;
    float det = positive + negative;

    // Rejects determinants below about 3e-13 in magnitude. The determinant grows with the cube of
    // the scale: a uniform scale of 0.0001 gives 1e-12 and passes, while 0.00001 gives 1e-15 and
    // fails.
    if (double(det * det) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    float inverseDet = 1.0f / det;
    Matrix4x4f result;
    // Cofactors over the determinant, already transposed; m is indexed as row + 4 * column.
    result.Get(0, 0) = (m[5] * m[10] - m[6] * m[9]) * inverseDet;
    result.Get(0, 1) = -(m[4] * m[10] - m[6] * m[8]) * inverseDet;
    result.Get(0, 2) = (m[4] * m[9] - m[5] * m[8]) * inverseDet;
    result.Get(1, 0) = -(m[1] * m[10] - m[2] * m[9]) * inverseDet;
    result.Get(1, 1) = (m[0] * m[10] - m[2] * m[8]) * inverseDet;
    result.Get(1, 2) = -(m[0] * m[9] - m[1] * m[8]) * inverseDet;
    result.Get(2, 0) = (m[1] * m[6] - m[2] * m[5]) * inverseDet;
    result.Get(2, 1) = -(m[0] * m[6] - m[2] * m[4]) * inverseDet;
    result.Get(2, 2) = (m[0] * m[5] - m[1] * m[4]) * inverseDet;

    // The inverse of x -> A * x + t is x -> A' * x - A' * t, where A' is the inverse of A.
    // MultiplyVector3 uses only the 3x3 part, which is complete by now.
    Vector3f translation = -result.MultiplyVector3(in.GetPosition());
    result.SetColumn(3, Vector4f(translation, 1.0f));
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    // out is written last, since in may be the same matrix and its position was still needed
    // above.
    out = result;
    return true;
}

// Returns 0 for axis lengths of about 1, 1 for a uniform scale and 2 for a non-uniform one. With
// epsilon 0.01, lengths 2, 2, 2 give 1 and lengths 1, 1, 2 give 2. Lengths carry no sign, so a
// mirrored axis is not noticed.
int ComputeTransformScaleType(const Matrix4x4f& m, float epsilon)
{
    float l0 = Magnitude(m.GetAxisX());
    float l1 = Magnitude(m.GetAxisY());
    float l2 = Magnitude(m.GetAxisZ());
    float lo = std::fmin(l0, std::fmin(l1, l2));
    float hi = std::fmax(l0, std::fmax(l1, l2));

    if (double(lo) >= 1.0 - double(epsilon) && double(hi) <= 1.0 + double(epsilon))
        return 0;
    // A collapsed axis counts as non-uniform, which also avoids dividing by zero below.
    if (lo == 0.0f)
        return 2;
    float ratio = hi / lo;
    return double(ratio) < 1.0 + double(epsilon) ? 1 : 2;
}

void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    // Tightly packed vectors are the strided case with a stride of one vector.
    TransformDirectionArrayStrided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

namespace
{
// Strided records may be unaligned, so each vector is copied in and out.
template<Vector3f (Matrix4x4f::*Transform)(const Vector3f&) const>
void TransformArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                           size_t count)
{
    // Byte pointers, because strides are in bytes and need not be multiples of the vector size.
    const unsigned char* source = static_cast<const unsigned char*>(in);
    unsigned char* destination = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, source += inStride, destination += outStride)
    {
        Vector3f v;
        std::memcpy(&v, source, sizeof(v));
        // The vector is read in full before its result is written, so transforming in place works
        // when both strides are equal.
        v = (m.*Transform)(v);
        std::memcpy(destination, &v, sizeof(v));
    }
}
}

void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                                    size_t outStride, size_t count)
{
    // MultiplyVector3 leaves the translation out, as directions require.
    TransformArrayStrided<&Matrix4x4f::MultiplyVector3>(m, in, inStride, out, outStride, count);
}

void TransformPointArrayStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                                size_t outStride, size_t count)
{
    // MultiplyPoint3 includes the translation but does no divide by w; PerspectiveMultiplyPoint3
    // is the one that divides.
    TransformArrayStrided<&Matrix4x4f::MultiplyPoint3>(m, in, inStride, out, outStride, count);
}

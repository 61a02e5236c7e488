// Tests of the 4x4 and 3x3 matrix operations: construction, products, inverses and scale classification.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace
{
// Shared sample transform for the affine tests. It has three different scale factors, a rotation
// about a tilted axis and a translation, so swapped rows, columns or factors show up in the
// result. The scale factors multiply to 2 · 0.5 · 3 = 3, so the matrix can be inverted.
Matrix4x4f MakeAffine()
{
    Matrix4x4f m;
    // The raw components have squared length 0.04 + 0.16 + 0.01 + 0.81 = 1.02, so they are
    // normalised first; the rotation formula holds for unit quaternions only.
    m.SetTRS(Vector3f(1.0f, -2.0f, 3.0f), Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)), Vector3f(2.0f, 0.5f, 3.0f));
    return m;
}

// Compares in storage order, so a reported element i sits at row i % 4, column i / 4. EXPECT
// rather than ASSERT lets one run list each element that differs.
void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}
}

TEST(Matrix4x4, StorageIsColumnMajorWithTranslationInColumnThree)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(m.m_Data[12], 5.0f);
    EXPECT_EQ(m.m_Data[13], 6.0f);
    EXPECT_EQ(m.m_Data[14], 7.0f);
    // Compares addresses, not values: row 2 of column 1 has to be the float at index 6 itself.
    EXPECT_EQ(&m.Get(2, 1), &m.m_Data[4 * 1 + 2]);
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(6.0f, 7.0f, 8.0f));
    // A direction has w = 0, so the translation must not reach it.
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(1.0f, 1.0f, 1.0f));
}

TEST(Matrix4x4, ProductAppliesRightOperandFirst)
{
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    scale.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    Vector3f p(1.0f, 1.0f, 1.0f);
    // Scale first gives (2, 2, 2), then the shift gives (3, 2, 2). In the other order the point
    // moves to (2, 1, 1) and is then doubled to (4, 2, 2).
    EXPECT_EQ((translate * scale).MultiplyPoint3(p), Vector3f(3.0f, 2.0f, 2.0f));
    EXPECT_EQ((scale * translate).MultiplyPoint3(p), Vector3f(4.0f, 2.0f, 2.0f));

    // In-place Scale and Translate post-multiply.
    Matrix4x4f m = MakeAffine();
    Matrix4x4f expected = m * scale;
    // Scale changes its object, so it runs on a temporary copy; m must stay as it was for the
    // Translate comparison below.
    ExpectMatrixNear(Matrix4x4f(m).Scale(Vector3f(2.0f, 2.0f, 2.0f)), expected, 1e-6f);
    expected = m * translate;
    ExpectMatrixNear(Matrix4x4f(m).Translate(Vector3f(1.0f, 0.0f, 0.0f)), expected, 1e-5f);
}

TEST(Matrix4x4, TRSAndItsInverseForms)
{
    Quaternionf q = Normalize(Quaternionf(0.3f, 0.1f, -0.5f, 0.8f));
    Vector3f position(4.0f, -1.0f, 2.0f);
    Matrix4x4f tr, trInverse;
    tr.SetTR(position, q);
    trInverse.SetTRInverse(position, q);
    // trInverse acts first here and tr undoes it, so any error in the order of its rotation and
    // negated translation leaves a residue in the product.
    EXPECT_TRUE((tr * trInverse).IsIdentity(1e-5f));

    Matrix4x4f trs = MakeAffine();
    Matrix4x4f r, s, t;
    // Rotation, scale and translation repeat the values in MakeAffine and have to change together
    // with them.
    QuaternionToMatrix4x4(Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)), r);
    s.SetScale(Vector3f(2.0f, 0.5f, 3.0f));
    t.SetTranslate(Vector3f(1.0f, -2.0f, 3.0f));
    // Read from the right: scale, then rotate, then translate.
    ExpectMatrixNear(trs, t * r * s, 1e-6f);
}

TEST(Matrix4x4, BasisAndTransposedBasisAreInverseForOrthonormalAxes)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(Normalize(Quaternionf(0.1f, 0.7f, 0.2f, 0.6f)), rotation);
    Matrix4x4f basis, transposed;
    // SetBasis stores the axes as columns and SetBasisTransposed stores them as rows, so the
    // product is R·Rᵀ. That is the identity only because the axes come from a unit quaternion and
    // are orthonormal.
    basis.SetBasis(rotation.GetColumn(0), rotation.GetColumn(1), rotation.GetColumn(2));
    transposed.SetBasisTransposed(rotation.GetColumn(0), rotation.GetColumn(1), rotation.GetColumn(2));
    EXPECT_TRUE((basis * transposed).IsIdentity(1e-5f));

    Matrix4x4f placed;
    placed.SetOriginAndBasis(Vector3f(1.0f, 2.0f, 3.0f), Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis);
    EXPECT_EQ(placed.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(placed.GetRow(3), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(Matrix4x4, PerspectiveElements)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // The y scale is the cotangent of half the field of view, cot(30°) = 1.7320508; with aspect 1
    // the x scale is the same.
    EXPECT_NEAR(m.Get(1, 1), 1.7320508f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 0), 1.7320508f, 1e-6f);
    // With -1 here and 0 at (3, 3), w becomes -z. The camera therefore looks down -z, and a point
    // at z = -0.3 is divided by 0.3.
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);

    // Points on the near and far planes map to depth -1 and +1.
    Vector3f nearPoint, farPoint;
    // ASSERT, because the depth checks below mean nothing if the divide was refused.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, -0.3f), nearPoint));
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, -1000.0f), farPoint));
    EXPECT_NEAR(nearPoint.z, -1.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z, 1.0f, 1e-5f);

    Matrix4x4f frustum, cotan;
    // SetFrustum takes top before bottom, unlike SetOrtho, hence 1 before -1. Half extent 1 at
    // near distance 1 is a cotangent of 1, which is what the second matrix is given.
    frustum.SetFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f);
    cotan.SetPerspectiveCotan(1.0f, 1.0f, 10.0f);
    ExpectMatrixNear(frustum, cotan, 1e-6f);
}

TEST(Matrix4x4, OrthoMapsBoxToClipCube)
{
    Matrix4x4f m;
    m.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.0f);
    // Near and far are distances along -z, so the near corner has z = -0.5. On x, the width of 8
    // gives scale 0.25 and offset -0.5, taking -2 to -1 and 6 to 1.
    EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(Vector3f(-2.0f, -1.0f, -0.5f)), Vector3f(-1.0f, -1.0f, -1.0f)));
    EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(Vector3f(6.0f, 3.0f, -10.0f)), Vector3f(1.0f, 1.0f, 1.0f)));
    // w stays 1 under an orthographic matrix, so MultiplyPoint3 without a divide was enough above.
    EXPECT_EQ(m.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, DeterminantInDouble)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_DOUBLE_EQ(m.GetDeterminant(), 24.0);
    // Values are listed row by row. The bottom row (3, 1, 1, 2) is not affine, so the determinant
    // must use all four rows.
    Matrix4x4f general(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    EXPECT_NEAR(general.GetDeterminant(), 72.0, 1e-9);
    EXPECT_NEAR(Matrix4x4f(general).Transpose().GetDeterminant(), 72.0, 1e-9);
}

TEST(Matrix4x4, InvertFull)
{
    Matrix4x4f general(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(general, inverse));
    EXPECT_TRUE((general * inverse).IsIdentity(1e-5f));

    // A perspective matrix needs the full inverse, and in and out may alias.
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, 1.5f, 0.1f, 100.0f);
    // The inverse is written over its input, so projection is kept apart for the product check.
    Matrix4x4f aliased = projection;
    ASSERT_TRUE(InvertMatrix4x4Full(aliased, aliased));
    EXPECT_TRUE((projection * aliased).IsIdentity(1e-4f));

    Matrix4x4f identityInverse;
    ASSERT_TRUE(InvertMatrix4x4Full(Matrix4x4f::identity, identityInverse));
    // Zero tolerance: inverting the identity must give exact ones and zeros.
    EXPECT_TRUE(identityInverse.IsIdentity(0.0f));
}

TEST(Matrix4x4, InvertFullOfSingularMatrixIsFalseAndZero)
{
    Matrix4x4f m = MakeAffine();
    // Without its y axis the matrix has determinant 0. The column is exactly zero and row
    // operations keep it so, which means rounding cannot produce a usable pivot.
    m.SetColumn(1, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // Starts as the identity, so the zeros checked below prove that the failing call wrote to it.
    Matrix4x4f out;
    EXPECT_FALSE(InvertMatrix4x4Full(m, out));
    for (float v : out.m_Data)
        EXPECT_EQ(v, 0.0f);
}

TEST(Matrix4x4, InvertGeneral3D)
{
    Matrix4x4f m = MakeAffine();
    m.SetRow(3, Vector4f(9.0f, 9.0f, 9.0f, 9.0f)); // ignored
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4General3D(m, inverse));
    EXPECT_EQ(inverse.GetRow(3), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    Vector3f p(0.5f, -3.0f, 2.0f);
    // MultiplyPoint3 does not read the bottom row either, so the nines set above affect neither
    // step of this round trip.
    EXPECT_TRUE(CompareApproximately(inverse.MultiplyPoint3(m.MultiplyPoint3(p)), p, 1e-4f));

    // det² of 1e-30 is below the threshold, 1e-12 is not.
    Matrix4x4f tiny, small, out;
    // The determinant is 1e-5 cubed, 1e-15, whose square is the 1e-30 named above; 0.01 cubed
    // gives 1e-6 and so 1e-12.
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    small.SetScale(Vector3f(0.01f, 0.01f, 0.01f));
    EXPECT_FALSE(InvertMatrix4x4General3D(tiny, out));
    for (float v : out.m_Data)
        EXPECT_EQ(v, 0.0f);
    ASSERT_TRUE(InvertMatrix4x4General3D(small, out));
    EXPECT_NEAR(out.Get(0, 0), 100.0f, 1e-3f);
}

TEST(Matrix4x4, MultiplyMatrices3x4IgnoresBottomRows)
{
    Matrix4x4f a = MakeAffine();
    Matrix4x4f b;
    b.SetTR(Vector3f(-1.0f, 2.0f, 0.5f), Normalize(Quaternionf(0.5f, 0.5f, 0.0f, 0.7f)));
    // Must be computed before the bottom rows are overwritten, since the general product does read
    // them.
    Matrix4x4f expected = a * b;
    a.SetRow(3, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    b.SetRow(3, Vector4f(5.0f, 6.0f, 7.0f, 8.0f));
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    ExpectMatrixNear(out, expected, 1e-5f);
}

TEST(Matrix4x4, ComputeTransformScaleType)
{
    struct Case
    {
        // The table covers a deviation of 1e-6 that still counts as no scale, a mirrored axis that
        // still counts as uniform, and a flattened axis that counts as non-uniform.
        Vector3f scale;
        int expected;
    } cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 0},
        {Vector3f(1.000001f, 0.999999f, 1.0f), 0},
        {Vector3f(2.0f, 2.0f, 2.0f), 1},
        {Vector3f(-2.0f, 2.0f, 2.0f), 1},
        {Vector3f(1.0f, 2.0f, 1.0f), 2},
        {Vector3f(1.0f, 0.0f, 1.0f), 2},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads each factor over a whole column, so the type cannot be read off the
        // diagonal; the translation must have no influence.
        m.SetTRS(Vector3f(3.0f, 0.0f, 0.0f), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), c.scale);
        EXPECT_EQ(ComputeTransformScaleType(m, 1e-5f), c.expected)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, StridedArrayTransforms)
{
    struct Vertex
    {
        // The float after the position makes the record larger than the vector in it, so a
        // transform that ignored the stride would read and write the wrong places.
        Vector3f position;
        float extra;
    };
    Vertex vertices[2] = {{Vector3f(1.0f, 0.0f, 0.0f), 7.0f}, {Vector3f(0.0f, 1.0f, 0.0f), 8.0f}};
    Matrix4x4f m;
    m.SetTRS(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf::identity(), Vector3f(2.0f, 3.0f, 4.0f));

    // Copied with their extra values, so that the check on extra can tell whether the output
    // stride skipped them.
    Vertex points[2] = {vertices[0], vertices[1]};
    TransformPointArrayStrided(m, vertices, sizeof(Vertex), points, sizeof(Vertex), 2);
    // 1 · 2 + 10 = 12 for the first point; the second gets 10 from the translation alone and 1 · 3
    // on y.
    EXPECT_EQ(points[0].position, Vector3f(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(points[1].position, Vector3f(10.0f, 3.0f, 0.0f));
    EXPECT_EQ(points[1].extra, 8.0f); // bytes between records untouched

    Vector3f directions[2];
    // The unstrided function walks plain Vector3f arrays, so the positions are first pulled out of
    // the records.
    Vector3f packed[2] = {vertices[0].position, vertices[1].position};
    TransformDirectionArray(m, packed, directions, 2);
    // 2 and not 12: directions are scaled without the translation.
    EXPECT_EQ(directions[0], Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(directions[1], Vector3f(0.0f, 3.0f, 0.0f));
}

TEST(Matrix3x3, InvertWidensAndZeroesWhenSingular)
{
    Matrix3x3f m(2, 0, 1, 0, 3, 0, 1, 0, 1);
    // Invert works in place, so m is kept for the product. Its determinant is 3 · (2 · 1 - 1 · 1)
    // = 3.
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(CompareApproximately(m * inverse, Matrix3x3f::identity, 1e-6f));

    // The inverse transpose turns normals of a scaled surface.
    Matrix3x3f normalMatrix;
    normalMatrix.SetScale(Vector3f(2.0f, 1.0f, 1.0f));
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    // Stretching x by 2 halves the x part of a normal, 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(normalMatrix.Get(0, 0), 0.5f);

    // The second row is twice the first, so the determinant is 0.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(CompareApproximately(singular, Matrix3x3f::zero, 0.0f));
}

// Tests of the rotation toolkit: quaternion and matrix conversions, Euler angles, look and from-to rotations, slerp.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/VectorRotation.h"

namespace
{
void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation up to sign.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // Equal rotations have a dot product of 1 or -1. The cosine is flat there, so a tolerance of
    // 1e-5 admits a turn of about 0.009 radians.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance) << a.x << " " << a.y << " " << a.z << " " << a.w;
}
}

TEST(Rotation, QuaternionMatrixRoundTripAndAgreementWithVectorRotation)
{
    // The samples reach every branch of the matrix-to-quaternion conversion (positive trace, each largest axis).
    const Quaternionf samples[] = {
        Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Normalize(Quaternionf(0.9f, 0.1f, -0.2f, 0.1f)),
        Normalize(Quaternionf(0.1f, -0.9f, 0.2f, 0.1f)), Normalize(Quaternionf(-0.2f, 0.1f, 0.9f, 0.05f)),
        Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)};
    // Three different lengths and a negative component, so that swapped axes or signs cannot
    // cancel out.
    Vector3f v(0.3f, -1.2f, 2.0f);
    for (const Quaternionf& q : samples)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        // The matrix and the cross-product formula are separate routes to the same result, so each
        // checks the other.
        ExpectVectorNear(m.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-5f);
        // Compared up to sign, as the conversion may return -q.
        ExpectSameRotation(MatrixToQuaternion(m), q, 1e-5f);

        Matrix4x4f m4;
        QuaternionToMatrix4x4(q, m4);
        // Exact, because the conversion assigns literal zeros to the translation column.
        EXPECT_EQ(m4.GetPosition(), Vector3f::zero);
        EXPECT_EQ(m4.GetRow(3), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        ExpectSameRotation(MatrixToQuaternion(m4), q, 1e-5f);
    }
}

TEST(Rotation, EulerOrderIsZThenXThenY)
{
    Quaternionf q = EulerToQuaternion(Vector3f(0.0f, kHalfPI, 0.0f));
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    // Half of the quarter turn is 45°, and its sine and cosine are both 0.7071.
    EXPECT_NEAR(q.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);
    ExpectVectorNear(QuaternionToEuler(q), Vector3f(0.0f, kHalfPI, 0.0f), 1e-5f);

    // Three different non-zero angles, because rotations about two axes alone would not pin down
    // the whole order.
    Vector3f euler(0.3f, 1.1f, -0.7f);
    Quaternionf expected = AxisAngleToQuaternion(Vector3f::yAxis, euler.y) *
                           AxisAngleToQuaternion(Vector3f::xAxis, euler.x) *
                           AxisAngleToQuaternion(Vector3f::zAxis, euler.z);
    ExpectSameRotation(EulerToQuaternion(euler), expected, 1e-6f);
    // Back to angles wrapped into [0, 2π).
    ExpectVectorNear(QuaternionToEuler(expected), Vector3f(0.3f, 1.1f, kTwoPI - 0.7f), 1e-5f);
}

TEST(Rotation, EulerAnglesAreWrappedIntoOneTurn)
{
    Quaternionf q = AxisAngleToQuaternion(Vector3f::xAxis, Deg2Rad(-10.0f));
    Vector3f euler = QuaternionToEuler(q);
    // -10° is -0.1745 radians and is reported as about 6.1087.
    EXPECT_NEAR(euler.x, kTwoPI - 0.17453292f, 1e-5f);
    EXPECT_NEAR(euler.y, 0.0f, 1e-5f);
    // y and z may be tiny negative numbers here; the wrap tolerance keeps them near 0 instead of
    // near 2π.
    EXPECT_NEAR(euler.z, 0.0f, 1e-5f);
}

TEST(Rotation, MatrixToEulerAtGimbalLock)
{
    // A quarter turn about x makes element (1, 2) equal to -1, the first gimbal lock branch. The
    // yaw multiplied on the left below leaves that row unchanged.
    Matrix3x3f up = Matrix3x3f::AxisAngle(Vector3f::xAxis, kHalfPI);
    Matrix3x3f yawed = Matrix3x3f::AxisAngle(Vector3f::yAxis, 0.5f) * up;
    Vector3f euler;
    EXPECT_FALSE(MatrixToEuler(yawed, euler));
    EXPECT_FLOAT_EQ(euler.x, kHalfPI);
    // With z taken as 0, this evaluates to the yaw of 0.5 put in above.
    EXPECT_NEAR(euler.y, std::atan2(yawed.Get(0, 1), yawed.Get(0, 0)), 1e-6f);
    EXPECT_EQ(euler.z, 0.0f);

    // The opposite pitch makes element (1, 2) equal to +1 and reaches the other branch.
    Matrix3x3f down = Matrix3x3f::AxisAngle(Vector3f::xAxis, -kHalfPI);
    EXPECT_FALSE(MatrixToEuler(down, euler));
    EXPECT_FLOAT_EQ(euler.x, 4.712389f);

    // Either way the angles still describe the rotation.
    ExpectSameRotation(EulerToQuaternion(euler), MatrixToQuaternion(down), 1e-5f);
}

TEST(Rotation, AxisAngleTurnsCounterClockwise)
{
    Matrix3x3f m = Matrix3x3f::AxisAngle(Vector3f::zAxis, kHalfPI);
    ExpectVectorNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f);
    Vector3f axis = Normalize(Vector3f(1.0f, 1.0f, 1.0f));
    // A third of a turn about the diagonal moves each axis onto the next: x to y, y to z and z to
    // x.
    ExpectVectorNear(Matrix3x3f::AxisAngle(axis, 2.0f * kPI / 3.0f).MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-5f);
}

TEST(Rotation, FromToRotation)
{
    struct Case
    {
        // Lengths differ on purpose, as only direction may count. The table also holds a parallel
        // pair and two opposite pairs, for which the cross product is zero and gives no axis.
        Vector3f from, to;
    } cases[] = {
        {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 3.0f, 0.0f)},
        {Vector3f(0.2f, -1.0f, 0.5f), Vector3f(-4.0f, 1.0f, 1.0f)},
        {Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f)},
        {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, -1.0f)},
        {Vector3f(0.0f, 1.0f, 1.0f), Vector3f(0.0f, -1.0f, -1.0f)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q = FromToRotation(c.from, c.to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        // Both vectors are normalised for the comparison, since a rotation keeps length.
        ExpectVectorNear(RotateVectorByQuat(q, Normalize(c.from)), Normalize(c.to), 1e-5f);
    }

    // Opposite x vectors turn half way round y.
    Quaternionf half = FromToRotation(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f));
    ExpectSameRotation(half, Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), 1e-6f);
    // Exact equality holds because the zero-length case returns the identity directly.
    EXPECT_EQ(FromToRotation(Vector3f::zero, Vector3f::xAxis), Quaternionf::identity());
}

TEST(Rotation, LookRotation)
{
    // Starts far from any valid rotation, so the check below fails if a successful call does not
    // write its output.
    Quaternionf q(9.0f, 9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f::yAxis, q));
    ExpectSameRotation(q, Quaternionf::identity(), 1e-6f);

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1.0f, 0.0f, 1.0f), Vector3f::yAxis, q));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f::zAxis), Normalize(Vector3f(1.0f, 0.0f, 1.0f)), 1e-6f);
    // up is already perpendicular to this forward vector, so it must be kept exactly; in general
    // it only steers the y axis.
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f::yAxis), Vector3f::yAxis, 1e-6f);

    // Forward along up, or no forward: fails and leaves the quaternion alone.
    Quaternionf untouched(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::yAxis, Vector3f::yAxis, untouched));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f::yAxis, untouched));
    EXPECT_EQ(untouched, Quaternionf(1.0f, 2.0f, 3.0f, 4.0f));

    // Unlike the quaternion form, the matrix form does write on this failure: the twos must be
    // replaced by the identity.
    Matrix3x3f m(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::yAxis, Vector3f::yAxis, m));
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 0.0f));
}

TEST(Rotation, Slerp)
{
    Quaternionf a = Quaternionf::identity();
    Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 1.2f);
    // The dot product is cos(0.6) ≈ 0.825, below 0.95, so this takes the spherical path; half of
    // 1.2 radians is 0.6.
    ExpectSameRotation(Slerp(a, b, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, 0.6f), 1e-6f);
    // Not clamped: t = 2 overshoots past b.
    ExpectSameRotation(Slerp(a, b, 2.0f), AxisAngleToQuaternion(Vector3f::yAxis, 2.4f), 1e-5f);
    // Nearly equal rotations take the normalised linear path.
    Quaternionf close = AxisAngleToQuaternion(Vector3f::yAxis, 0.01f);
    // The plain blend of two unit quaternions is slightly short, so unit length shows that it was
    // renormalised.
    EXPECT_NEAR(Magnitude(Slerp(a, close, 0.3f)), 1.0f, 1e-6f);

    // -q is the same rotation, so slerp to it stays at q.
    Quaternionf q = Normalize(Quaternionf(0.3f, -0.2f, 0.4f, 0.8f));
    // The dot product is -1, so the target is flipped to q itself and each t has to return q, sign
    // included.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_TRUE(CompareApproximately(Slerp(q, -q, t), q, 1e-6f)) << t;
}

TEST(Rotation, SlerpVector3InterpolatesAngleAndLength)
{
    Vector3f r = SlerpVector3(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f), 0.5f);
    // The lengths 1 and 2 are blended separately from the direction, 1.5 at the middle, while the
    // direction is halfway through the right angle.
    EXPECT_NEAR(Magnitude(r), 1.5f, 1e-5f);
    ExpectVectorNear(Normalize(r), Normalize(Vector3f(1.0f, 1.0f, 0.0f)), 1e-5f);

    // Opposite vectors turn about a perpendicular axis.
    Vector3f opposite = SlerpVector3(Vector3f::zAxis, -Vector3f::zAxis, 0.5f);
    EXPECT_NEAR(Magnitude(opposite), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(opposite, Vector3f::zAxis), 0.0f, 1e-5f);

    // A zero vector falls back to linear interpolation.
    ExpectVectorNear(SlerpVector3(Vector3f::zero, Vector3f(4.0f, 0.0f, 0.0f), 0.25f), Vector3f(1.0f, 0.0f, 0.0f), 1e-6f);
}

TEST(Rotation, OrthoNormalizeAndPerpendiculars)
{
    Vector3f a(0.0f, 3.0f, 0.0f), b(1.0f, 1.0f, 0.0f);
    OrthoNormalize(a, b);
    ExpectVectorNear(a, Vector3f::yAxis, 1e-6f);
    // Removing the part of b along a turns (1, 1, 0) into (1, 0, 0); the first vector keeps its
    // direction.
    ExpectVectorNear(b, Vector3f::xAxis, 1e-6f);

    // Degenerate twice over: the zero vector is replaced by the x axis, and the second vector is
    // then parallel to it.
    Vector3f zeroA = Vector3f::zero, parallelB(2.0f, 0.0f, 0.0f);
    OrthoNormalize(zeroA, parallelB);
    EXPECT_EQ(zeroA, Vector3f::xAxis);
    EXPECT_NEAR(Magnitude(parallelB), 1.0f, 1e-6f);
    // Any perpendicular would do as the replacement, so only its length and angle are checked.
    EXPECT_NEAR(Dot(zeroA, parallelB), 0.0f, 1e-6f);

    for (Vector3f n : {Vector3f::xAxis, Vector3f::zAxis, Normalize(Vector3f(0.1f, 0.2f, -0.97f))})
    {
        Vector3f p = AnyPerpendicularUnitVector(n);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
    }
}

TEST(Rotation, NormalizeByLargestComponent)
{
    // Starts at -1 so that the 0 expected below must have been written by the call.
    float inverseLength = -1.0f;
    // Too short to have a usable direction: the y axis is returned, with 0 in place of a huge
    // reciprocal.
    EXPECT_EQ(NormalizeByLargestComponent(Vector3f(0.000001f, 0.0f, 0.0f), inverseLength), Vector3f::yAxis);
    EXPECT_EQ(inverseLength, 0.0f);

    // Large components that would overflow a plain squared length.
    Vector3f huge(3e30f, -4e30f, 0.0f);
    // Squaring 3e30 gives 9e60, far above the float limit of about 3.4e38. The true length is
    // 5e30, hence 0.6 and -0.8.
    Vector3f unit = NormalizeByLargestComponent(huge, inverseLength);
    ExpectVectorNear(unit, Vector3f(0.6f, -0.8f, 0.0f), 1e-6f);
    // The reciprocal is about 2e-31, where an absolute tolerance would accept even 0, so it is
    // scaled back to 1 before comparing.
    EXPECT_NEAR(inverseLength * 5e30f, 1.0f, 1e-5f);
}

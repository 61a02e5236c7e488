// The value types as script code uses them, their internal calls registered as in the player.
#include "Runtime/ScriptMath/ValueTypes.h"

#include <cmath>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace VeltoEngine;
using ScriptApiTesting::ScriptExceptionClassOf;

namespace
{
// Comparisons with NaN by <, > and == are false, so it shows which branch a function takes when
// its test fails.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tolerance holds per axis, not for the distance between the two points.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Equals takes an object, as in script code. The box carries the value's class along with its
// bytes, which is how Equals can turn down a value of another type.
template<typename T>
Ref<ManagedObject> Boxed(const T& value)
{
    return ManagedBox(ManagedClassOf<T>(), &value);
}

std::string Text(Ref<ManagedString> text) { return ManagedStringToCpp(text.Get()).c_str(); }

TEST(ScriptVector, NormalisingKeepsDirectionsAndZeroesTinyVectors)
{
    // The length is 5, as 9 + 16 = 25, so the components become 3 / 5 and 4 / 5.
    ExpectNear(Vector3::Normalize({3, 4, 0}), {0.6f, 0.8f, 0});
    Vector3 inPlace(3, 4, 0);
    inPlace.Normalize();
    ExpectNear(inPlace, {0.6f, 0.8f, 0});
    // A length of exactly 0.00001 still counts as too short and gives the zero vector; 0.00002,
    // checked after the loop, is scaled up to length 1.
    for (float length : {1e-5f, 5e-6f, 0.0f})
    {
        EXPECT_EQ(Vector3(length, 0, 0).get_normalized().x, 0.0f) << length;
        EXPECT_EQ(Vector2(0, length).get_normalized().y, 0.0f) << length;
    }
    EXPECT_GT(Vector3(2e-5f, 0, 0).get_normalized().x, 0.99f);
}

TEST(ScriptVector, EqualityHasATolerance)
{
    // A difference of about 0.000001 passes as equal and one of 0.0001 does not.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
    EXPECT_FALSE(Vector3(1, 2, 3) != Vector3(1, 2, 3.000001f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.0001f));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.0001f));
    EXPECT_TRUE(Vector2(1, 2) == Vector2(1.000001f, 2));
    EXPECT_TRUE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.000001f));

    // A NaN component: neither equal nor unequal, yet Equals a copy of itself.
    const Vector3 nan(kNaN, 0, 0);
    // Both operators answer false here, so != can't be written as the negation of ==.
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan != nan);
    EXPECT_TRUE(nan.Equals(Boxed(nan)));
    // Equals has no tolerance but compares numbers and not bits: 0 equals -0, while the difference
    // that == let pass above is refused below.
    EXPECT_TRUE(Vector3(0.0f, 0, 0).Equals(Boxed(Vector3(-0.0f, 0, 0))));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Boxed(Vector3(1, 2, 3.000001f))));
    // The x, y and z agree, but the box holds a Vector4, and that alone makes it unequal.
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Boxed(Vector4(1, 2, 3, 0))));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(nullptr));
}

TEST(ScriptVector, HashesMixTheBitPatterns)
{
    const int32_t one = FloatHash(1.0f), two = FloatHash(2.0f), minus = FloatHash(-3.0f);
    // The shift differs per component, so that vectors with the same numbers in another order tend
    // to hash differently.
    EXPECT_EQ(Vector2(1, 2).GetHashCode(), one ^ (two << 2));
    // The right shift keeps the sign.
    EXPECT_EQ(Vector3(1, 2, -3).GetHashCode(), one ^ (two << 2) ^ (minus >> 2));
    // Makes sure -3 really hashes to a negative number; otherwise the line above would pass with a
    // shift that doesn't keep the sign.
    EXPECT_LT(minus >> 2, 0);
    EXPECT_EQ(Vector4(1, 2, -3, 1).GetHashCode(), one ^ (two << 2) ^ (minus >> 2) ^ (one >> 1));
}

TEST(ScriptVector, InterpolationAnglesAndLimits)
{
    // The fraction is held to 0..1: 2 gives the end point and -1 the start, with nothing beyond
    // either.
    EXPECT_TRUE(Vector2::Lerp({0, 0}, {4, 8}, 2.0f) == Vector2(4, 8));
    EXPECT_TRUE(Vector2::Lerp({1, 1}, {4, 8}, -1.0f) == Vector2(1, 1));
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180.0f, 1e-4f);
    // A zero vector has no direction. Its dot product with anything is 0, and the arccosine of 0
    // is 90 degrees.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 0, 0}), 90.0f, 1e-4f);
    ExpectNear(Vector3::Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    // The second argument wins a false comparison, NaN included.
    EXPECT_TRUE(std::isnan(Vector3::Min({1, 0, 0}, {kNaN, 0, 0}).x));
    // NaN > 2 is false, so the second argument, 2, is taken. With the arguments swapped the result
    // would be NaN.
    EXPECT_EQ(Vector3::Max({kNaN, 0, 0}, {2, 0, 0}).x, 2.0f);
    // Widening fills the missing components with 0; narrowing drops the last one.
    EXPECT_TRUE(Vector4(Vector2(1, 2)) == Vector4(1, 2, 0, 0));
    EXPECT_TRUE(Vector3(Vector4(1, 2, 3, 4)) == Vector3(1, 2, 3));
}

TEST(ScriptVector, SlerpAndOrthoNormalizeCallTheEngine)
{
    // The inputs are 90 degrees apart with lengths 1 and 2. Halfway is 45 degrees and length 1.5,
    // so the length is interpolated along with the direction.
    const Vector3 half = Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
    EXPECT_NEAR(half.get_magnitude(), 1.5f, 1e-5f);
    EXPECT_NEAR(Vector3::Angle(half, {1, 0, 0}), 45.0f, 1e-3f);
    // A fraction above 1 is held to 1, as in Lerp.
    ExpectNear(Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 7.0f), Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 1.0f));

    // A zero normal is replaced by +x. The tangent is already at right angles to that and stays as
    // it is.
    Vector3 normal(0, 0, 0), tangent(0, 1, 0);
    Vector3::OrthoNormalize(normal, tangent);
    ExpectNear(normal, {1, 0, 0});
    ExpectNear(tangent, {0, 1, 0});
    // Once the part along the normal is taken off a parallel tangent, nothing is left, so some
    // other perpendicular has to be chosen. The test asks for a right angle and unit length and
    // leaves the direction open.
    Vector3 up(0, 2, 0), parallel(0, 5, 0);
    Vector3::OrthoNormalize(up, parallel);
    EXPECT_NEAR(Vector3::Dot(up, parallel), 0.0f, 1e-6f);
    EXPECT_NEAR(parallel.get_magnitude(), 1.0f, 1e-6f);
}

TEST(ScriptVector, IndexesOutsideTheComponentsRaise)
{
    Vector2 v(1, 2);
    EXPECT_EQ(v.get_Item(1), 2.0f);
    EXPECT_EQ(ScriptExceptionClassOf([&] { v.get_Item(2); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(ScriptExceptionClassOf([&] { v.set_Item(-1, 5); }), "System.IndexOutOfRangeException");
    // The refused set_Item must raise before it writes anything.
    EXPECT_TRUE(v == Vector2(1, 2));
    Vector4 w(1, 2, 3, 4);
    w.set_Item(3, 9);
    EXPECT_EQ(w.get_Item(3), 9.0f);
    EXPECT_EQ(ScriptExceptionClassOf([&] { w.get_Item(4); }), "System.IndexOutOfRangeException");
    // Without a format, one decimal is printed and 2.26 rounds to 2.3. A given format applies to
    // each component.
    EXPECT_EQ(Text(Vector3(1, 2.26f, -3).ToString()), "(1.0, 2.3, -3.0)");
    EXPECT_EQ(Text(Vector3(1, 2.26f, -3).ToString(ManagedStringNew("F2"))), "(1.00, 2.26, -3.00)");
}

TEST(ScriptQuaternion, EulerAnglesConvertBothWays)
{
    // Turning about x gives y' = y cos 90 - z sin 90 = -1 and z' = 0.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3(0, 0, 1), {0, -1, 0});
    ExpectNear(Quaternion::Euler(0, 0, 0).get_eulerAngles(), {0, 0, 0});
    // Angles read back from 0 up to 360, so -10 comes out as 350. Code that compares angles has to
    // allow for this.
    EXPECT_NEAR(Quaternion::Euler(-10, 0, 0).get_eulerAngles().x, 350.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Euler(Vector3(0, 30, 0)).get_eulerAngles().y, 30.0f, 1e-3f);
    // A quaternion too short to normalise reads as the identity.
    ExpectNear(Quaternion(0, 0, 0, 0).get_eulerAngles(), {0, 0, 0});
}

TEST(ScriptQuaternion, ComparisonAnglesAndRotateTowards)
{
    const Quaternion identity = Quaternion::get_identity();
    const Quaternion negated(0, 0, 0, -1);
    // A quaternion and its negation are the same rotation, so the angle between them is 0, yet the
    // operators tell the two apart.
    EXPECT_NEAR(Quaternion::Angle(identity, negated), 0.0f, 1e-4f);
    EXPECT_TRUE(identity != negated);
    EXPECT_FALSE(identity != identity);

    const Quaternion far = Quaternion::Euler(0, 90, 0);
    // With start and target equal, the share of the way would be 10 / 0. The result has to be the
    // input itself, exact and free of NaN.
    const Quaternion same = Quaternion::RotateTowards(identity, identity, 10);
    EXPECT_TRUE(same.Equals(Boxed(identity)));
    const Quaternion past = Quaternion::RotateTowards(identity, far, 1000);
    // The step of 1000 degrees stops at the target, 90 away. Arccosine is very steep near 1, where
    // a single rounding step already shows as hundredths of a degree, hence the wider tolerance.
    EXPECT_NEAR(Quaternion::Angle(past, Quaternion::UnclampedSlerp(identity, far, 1)), 0.0f, 0.1f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::RotateTowards(identity, far, 10), identity), 10.0f, 1e-2f);
    // A negative step moves away from the target.
    EXPECT_GT(Quaternion::Angle(Quaternion::RotateTowards(identity, far, -10), far), 90.0f);

    // The inverse of a quaternion that is not of unit length is its conjugate.
    const Quaternion inverse = Quaternion::Inverse(Quaternion(1, 2, 3, 4));
    // The squared length is 1 + 4 + 9 + 16 = 30, and the result is not divided by it. Multiplying
    // by this inverse therefore undoes a rotation when the quaternion has unit length.
    EXPECT_TRUE(inverse.Equals(Boxed(Quaternion(-1, -2, -3, 4))));
}

TEST(ScriptQuaternion, LookAndFromToRotations)
{
    // The rotation carries +z onto the given direction, so turning +z is a full check of it.
    ExpectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3(0, 0, 1), {1, 0, 0});
    // Forward along the default up falls back to the from-to rotation of +z.
    ExpectNear(Quaternion::LookRotation({0, 1, 0}) * Vector3(0, 0, 1), {0, 1, 0});
    TestConsoleCapture console;
    // A zero direction doesn't raise: it logs a message and gives the identity. The capture must
    // exist before the call to see the message.
    const Quaternion zero = Quaternion::LookRotation({0, 0, 0});
    EXPECT_TRUE(zero.Equals(Boxed(Quaternion::get_identity())));
    EXPECT_TRUE(console.Contains("Look rotation viewing vector is zero"));

    // Lengths don't matter, so (0, 3, 0) stands for +y.
    ExpectNear(Quaternion::FromToRotation({1, 0, 0}, {0, 3, 0}) * Vector3(1, 0, 0), {0, 1, 0});
    // A vector of length 0.000001 is too short to give a direction, and the identity is returned.
    EXPECT_TRUE(Quaternion::FromToRotation({1e-6f, 0, 0}, {0, 1, 0}).Equals(Boxed(Quaternion::get_identity())));
}

TEST(ScriptMatrix, ElementsRowsColumnsAndProducts)
{
    Matrix4x4 m{};
    // Each element holds its own flat index, so the value read tells which slot was used. Storage
    // runs by column: slot = row + 4 * column.
    for (int i = 0; i < 16; ++i)
        m.set_Item(i, float(i));
    // Row 4 of column 0 is float 4, row 0 of column 1.
    EXPECT_EQ(m.get_Item(4, 0), 4.0f);
    // 1 + 4 * 2 = 9.
    EXPECT_EQ(m.get_Item(1, 2), 9.0f);
    EXPECT_EQ(ScriptExceptionClassOf([&] { m.get_Item(16); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(ScriptExceptionClassOf([&] { m.get_Item(-1, 0); }), "System.IndexOutOfRangeException");
    // A column whose index would wrap around to 0 in 32 bits is still outside.
    EXPECT_EQ(ScriptExceptionClassOf([&] { m.get_Item(0, 1 << 30); }), "System.IndexOutOfRangeException");
    // 1 + 4 * 2^30 is 2^32 + 1, which wraps to slot 1 in 32 bits. The next line checks that slot 1
    // was not overwritten.
    EXPECT_EQ(ScriptExceptionClassOf([&] { m.set_Item(1, 1 << 30, 5); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(m.get_Item(1), 1.0f);
    // Column 1 is the four neighbouring slots 4 to 7; row 1 takes every fourth slot from 1.
    EXPECT_TRUE(m.GetColumn(1) == Vector4(4, 5, 6, 7));
    EXPECT_TRUE(m.GetRow(1) == Vector4(1, 5, 9, 13));

    // With no rotation the scale stands on the diagonal and the translation in column 3.
    const Matrix4x4 trs = Matrix4x4::TRS({1, 2, 3}, Quaternion::get_identity(), {2, 2, 2});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trs.get_Item(i, i), 2.0f);
    EXPECT_TRUE(trs.GetColumn(3) == Vector4(1, 2, 3, 1));
    // A point is scaled and then moved: 2 * 1 + (1, 2, 3) = (3, 4, 5). A vector is a direction and
    // skips the move, which leaves (2, 2, 2).
    ExpectNear(trs.MultiplyPoint({1, 1, 1}), {3, 4, 5});
    ExpectNear(trs.MultiplyVector({1, 1, 1}), {2, 2, 2});
    EXPECT_TRUE(trs * Matrix4x4::get_identity() == trs);
    EXPECT_TRUE(trs * Vector4(1, 1, 1, 1) == Vector4(3, 4, 5, 1));
    Matrix4x4 placed = Matrix4x4::get_identity();
    placed.SetTRS({1, 2, 3}, Quaternion::get_identity(), {2, 2, 2});
    EXPECT_TRUE(placed == trs);
    EXPECT_TRUE(trs.Equals(Boxed(placed)));
}

TEST(ScriptMatrix, InversionTranspositionAndIdentity)
{
    const Matrix4x4 trs = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
    // The product carries rounding errors from the rotation, so this relies on get_isIdentity
    // having a tolerance.
    EXPECT_TRUE((trs * trs.get_inverse()).get_isIdentity());
    Matrix4x4 inverse;
    EXPECT_TRUE(Matrix4x4::Invert(trs, inverse));
    EXPECT_TRUE(inverse == trs.get_inverse());

    const Matrix4x4 zero = Matrix4x4::get_zero();
    // A matrix of zeroes can't be inverted; Inverse answers with the zero matrix and doesn't
    // raise.
    EXPECT_TRUE(Matrix4x4::Inverse(zero).Equals(Boxed(zero)));
    // Filled with the identity first, so the zeroes found afterwards must have been written by the
    // failed Invert.
    inverse = Matrix4x4::get_identity();
    EXPECT_FALSE(Matrix4x4::Invert(zero, inverse));
    EXPECT_TRUE(inverse.Equals(Boxed(zero)));

    EXPECT_EQ(trs.get_transpose().get_Item(0, 3), trs.get_Item(3, 0));
    // The x translation, 1, moves from row 0, column 3 to row 3, column 0.
    EXPECT_EQ(trs.get_transpose().get_Item(3, 0), 1.0f);
    Matrix4x4 nearIdentity = Matrix4x4::get_identity();
    // Slot 7 is row 3 of column 1. An error of 0.00001 still passes as identity and 0.00002 does
    // not.
    nearIdentity.set_Item(7, 1e-5f);
    EXPECT_TRUE(nearIdentity.get_isIdentity());
    nearIdentity.set_Item(7, 2e-5f);
    EXPECT_FALSE(nearIdentity.get_isIdentity());
}

TEST(ScriptMatrix, ProjectionMatrices)
{
    // The box is 4 wide, 2 high and 9.5 deep: 2 / 4 = 0.5, 2 / 2 = 1 and -2 / 9.5 for the scales,
    // and -(10 + 0.5) / 9.5 for the depth offset.
    const Matrix4x4 ortho = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10);
    EXPECT_FLOAT_EQ(ortho.get_Item(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(ortho.get_Item(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(ortho.get_Item(2, 2), -2.0f / 9.5f);
    EXPECT_FLOAT_EQ(ortho.get_Item(2, 3), -10.5f / 9.5f);
    EXPECT_FLOAT_EQ(ortho.get_Item(3, 3), 1.0f);
    // Half of 90 degrees has cotangent 1, the vertical scale; divided by the aspect of 2 it gives
    // 0.5 across. For depth, -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
    const Matrix4x4 perspective = Matrix4x4::Perspective(90, 2, 1, 3);
    EXPECT_NEAR(perspective.get_Item(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(perspective.get_Item(1, 1), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(perspective.get_Item(2, 2), -2.0f);
    EXPECT_FLOAT_EQ(perspective.get_Item(2, 3), -3.0f);
    // The last row puts -z into w, which the later division by w turns into perspective. That is
    // why the corner element is 0 and not 1.
    EXPECT_EQ(perspective.get_Item(3, 2), -1.0f);
    EXPECT_EQ(perspective.get_Item(3, 3), 0.0f);
}

TEST(ScriptBounds, BoxQueriesAndEditing)
{
    // Built from a centre and a full size, so the box runs from -1 to 1 on each axis. Its faces
    // and corners count as inside.
    Bounds box({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(box.Contains({1, 1, 1}));
    EXPECT_FALSE(box.Contains({1, 1, 1.001f}));
    // The nearest face is at x = 1, so the distance is 2 and its square 4. Inside the box the
    // result is 0.
    EXPECT_FLOAT_EQ(box.SqrDistance({3, 0, 0}), 4.0f);
    EXPECT_EQ(box.SqrDistance({0.5f, 0, 0}), 0.0f);
    // Each axis is held to the box by itself: 3 becomes 1, 0.5 stays and -4 becomes -1. A point
    // inside comes back unchanged.
    ExpectNear(box.ClosestPoint({3, 0.5f, -4}), {1, 0.5f, -1});
    ExpectNear(box.ClosestPoint({0.25f, 0.5f, -0.75f}), {0.25f, 0.5f, -0.75f});

    const struct
    {
        Vector3 origin;
        bool hits;
        // From z = -5 the near face at -1 is 4 away. From the centre the same face lies behind, so
        // the distance is -1 although the ray hits. From z = 5 the whole box is behind and the ray
        // misses.
        float distance;
    } rays[] = {{{0, 0, -5}, true, 4}, {{0, 0, 0}, true, -1}, {{0, 0, 5}, false, 0}};
    for (const auto& ray : rays)
    {
        float distance = 0;
        EXPECT_EQ(box.IntersectRay(Ray(ray.origin, {0, 0, 1}), distance), ray.hits);
        if (ray.hits)
        {
            EXPECT_FLOAT_EQ(distance, ray.distance);
        }
    }

    const Bounds before = box;
    box.Encapsulate(Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(box == before);
    // The amount is added to the full size and not to each side: 2 + 2 = 4, so the box now runs
    // from -2 to 2.
    box.Expand(2);
    ExpectNear(box.get_size(), {4, 4, 4});
    // The added box spans 4 to 6 in x, which pushes the maximum to 6; in y and z it lies within
    // the present box.
    box.Encapsulate(Bounds({5, 0, 0}, {2, 2, 2}));
    ExpectNear(box.get_max(), {6, 2, 2});
    // The boxes share just the face at x = 1, and that counts. With the centre at 2.01 the second
    // starts at 1.01 and a gap is left.
    EXPECT_TRUE(Bounds({0, 0, 0}, {2, 2, 2}).Intersects(Bounds({2, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(Bounds({0, 0, 0}, {2, 2, 2}).Intersects(Bounds({2.01f, 0, 0}, {2, 2, 2})));
}

TEST(ScriptRect, HalfOpenRectangles)
{
    const Rect square(0, 0, 10, 10);
    // The minimum edges belong to the rectangle and the maximum edges don't, so rectangles side by
    // side never both hold a point on their shared edge.
    EXPECT_TRUE(square.Contains(Vector2(0, 0)));
    EXPECT_FALSE(square.Contains(Vector2(10, 5)));
    // The z of a Vector3 is ignored.
    EXPECT_TRUE(square.Contains(Vector3(9.99f, 9.99f, 100)));
    // With a negative width, x would have to be at least 0 and below -10, so no point is inside.
    EXPECT_FALSE(Rect(0, 0, -10, 10).Contains(Vector2(-5, 5)));
    EXPECT_TRUE(square.get_center() == Vector2(5, 5));
    EXPECT_TRUE(Rect(1, 2, 3, 4) == Rect(1, 2, 3, 4));
    EXPECT_FALSE(Rect(kNaN, 0, 0, 0) == Rect(kNaN, 0, 0, 0));
    EXPECT_TRUE(Rect(kNaN, 0, 0, 0).Equals(Boxed(Rect(kNaN, 0, 0, 0))));
    // The components are mixed in the order x, width, y, height, which is 1, 3, 2, 4 here.
    EXPECT_EQ(Rect(1, 2, 3, 4).GetHashCode(),
              FloatHash(1) ^ (FloatHash(3) << 2) ^ (FloatHash(2) >> 2) ^ (FloatHash(4) >> 1));
}

TEST(ScriptPlane, PlanesAndRays)
{
    const Plane plane({0, 2, 0}, Vector3(0, 1, 0));
    ExpectNear(plane.get_normal(), {0, 1, 0});
    EXPECT_FLOAT_EQ(plane.get_distance(), -2.0f);
    // The constructor scales the direction to unit length, so distances along a ray are plain
    // lengths.
    ExpectNear(Ray({1, 2, 3}, {0, 0, 10}).get_direction(), {0, 0, 1});

    // Starts at 7 so that the 0 below must come from Raycast, which writes it for a ray parallel
    // to the plane.
    float enter = 7;
    EXPECT_FALSE(plane.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter));
    EXPECT_EQ(enter, 0.0f);
    EXPECT_TRUE(plane.Raycast(Ray({0, 5, 0}, {0, -1, 0}), enter));
    // The plane holds the points with y = 2 (normal . p + distance = 0 gives 2 - 2).
    EXPECT_FLOAT_EQ(enter, 3.0f);
    // The plane lies behind this ray, so the answer is false, but enter still receives the signed
    // distance. Callers must go by the return value before they use it.
    EXPECT_FALSE(plane.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter));
    EXPECT_LT(enter, 0.0f);
}

TEST(ScriptColor, ConversionsAndText)
{
    // Channels are held to 0..1, multiplied by 255 and cut off, not rounded: 0.5 gives 127.5 and
    // so 127.
    const VeltoEngine::Color32 bytes(Color(0.5f, 1.2f, -0.1f, 1));
    EXPECT_EQ(bytes.r, 127);
    EXPECT_EQ(bytes.g, 255);
    EXPECT_EQ(bytes.b, 0);
    EXPECT_EQ(bytes.a, 255);
    // 0.999 * 255 = 254.7, which rounding would make 255. NaN becomes 0.
    EXPECT_EQ(VeltoEngine::Color32(Color(0.999f, kNaN, 0, 0)).r, 254);
    EXPECT_EQ(VeltoEngine::Color32(Color(0.999f, kNaN, 0, 0)).g, 0);
    const Color back = bytes;
    // 127 / 255 = 0.498, so a trip through bytes doesn't restore 0.5.
    EXPECT_FLOAT_EQ(back.r, 0.49803922f);
    EXPECT_EQ(back.g, 1.0f);
    EXPECT_EQ(back.b, 0.0f);
    EXPECT_EQ(Text(Color(1, 0.5f, 0, 1).ToHexString()), "FF7F00FF");
    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_white(), 3) == Color::get_white());
    // Multiplication takes in alpha, which goes from 1 to 2, and nothing is clamped.
    EXPECT_TRUE(Color::get_gray() * 2 == Color(1, 1, 1, 2));
    EXPECT_EQ(Color(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 3, 4).GetHashCode());
    EXPECT_TRUE(Color(1, 0, 0).Equals(Boxed(Color::get_red())));
    EXPECT_EQ(Text(VeltoEngine::Color32(1, 2, 3, 4).ToString()), "(1, 2, 3, 4)");
    // Drawing gizmos does nothing in the player.
    Gizmos::DrawLine({0, 0, 0}, {1, 1, 1});
    Gizmos::set_color(Color::get_red());
}

TEST(ScriptMathf, RoundingClampingAndComparison)
{
    // Halves go away from zero, not to the nearest even number, which would be 2 and -2.
    EXPECT_EQ(Mathf::Round(2.5f), 3.0f);
    EXPECT_EQ(Mathf::Round(-2.5f), -3.0f);
    EXPECT_EQ(Mathf::RoundToInt(0.5f), 1);
    // Floats beyond the 32-bit range stop at its limits, and NaN gives 0.
    EXPECT_EQ(Mathf::RoundToInt(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Mathf::FloorToInt(-3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::CeilToInt(kNaN), 0);
    EXPECT_EQ(Mathf::CeilToInt(1.2f), 2);
    EXPECT_TRUE(Mathf::Approximately(1, 1.0000005f));
    // Near zero the margin is tiny: 1e-45 is taken as 0, but 1e-40 is not.
    EXPECT_TRUE(Mathf::Approximately(0, 1e-45f));
    EXPECT_FALSE(Mathf::Approximately(0, 1e-40f));
    EXPECT_EQ(Mathf::Abs(-7), 7);
    // The smallest integer has no positive counterpart in 32 bits, so it comes back unchanged and
    // still negative.
    EXPECT_EQ(Mathf::Abs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::Sign(0), 1.0f);
    // NaN fails the test for zero or more, which 0 passes, and so lands on the negative side.
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(50, 10, 0), 0);
    // 350 - 10 = 340 is the long way round; the short way is 340 - 360 = -20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359.0f);
    // A falling range works too: (2 - 10) / (0 - 10) = 0.8. An empty range gives 0 and not a
    // division by zero.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 0, 2), 0.8f);
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 100), 0.0f);
    EXPECT_EQ(Mathf::Log(8, 2), 3.0f);
    EXPECT_EQ(Mathf::Epsilon, 1.401298e-45f);
    // Powers of two map to themselves and 0 stays 0.
    for (const auto& [value, expected] : {std::pair{0, 0}, {1, 1}, {5, 8}, {1024, 1024}, {1025, 2048}})
        EXPECT_EQ(Mathf::NextPowerOfTwo(value), expected) << value;
}

TEST(ScriptMathf, SmoothDampApproachesWithoutPassing)
{
    float velocity = 0;
    float value = 0;
    // 200 steps of 0.02 seconds make 4 seconds, over 13 times the smooth time, which is long
    // enough to settle. The velocity has to carry over from step to step.
    for (int frame = 0; frame < 200; ++frame)
    {
        const float next = Mathf::SmoothDamp(value, 10, velocity, 0.3f, Mathf::Infinity, 0.02f);
        EXPECT_GE(next, value);
        EXPECT_LE(next, 10.0f);
        value = next;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    // A smooth time of 0 is taken as 0.0001.
    velocity = 0;
    // A velocity of its own, so that both calls start from rest and their final speeds can be
    // compared.
    float shortest = 0;
    EXPECT_EQ(Mathf::SmoothDamp(0, 10, velocity, 0, Mathf::Infinity, 0.02f),
              Mathf::SmoothDamp(0, 10, shortest, 0.0001f, Mathf::Infinity, 0.02f));
    EXPECT_EQ(velocity, shortest);
    // Arriving past the target stops on it, at rest.
    velocity = 1000;
    // 1000 units per second over 0.02 seconds would go far beyond the 0.1 that is left. The
    // velocity is cleared as well, or the next step would carry on past the target.
    EXPECT_EQ(Mathf::SmoothDamp(9.9f, 10, velocity, 0.3f, Mathf::Infinity, 0.02f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);
    // The speed limit holds the step.
    velocity = 0;
    EXPECT_LT(Mathf::SmoothDamp(0, 1000, velocity, 0.1f, 1.0f, 0.02f), 1.0f);
    velocity = 0;
    // The short way from 350 to 10 is +20, so the value heads for 370 and isn't brought back below
    // 360.
    EXPECT_NEAR(Mathf::SmoothDampAngle(350, 10, velocity, 0.0001f, Mathf::Infinity, 1), 370.0f, 1e-3f);
}

// A random-number source: fills its buffer with 1, 2, 3, ... 8 and the top bit set.
struct CountingSource : ManagedObject
{
    // The buffer must hold at least eight bytes, because the last step changes the byte at index
    // 7, turning 0x08 into 0x88.
    void NextBytes(Ref<System::Array<uint8_t>> bytes)
    {
        for (int i = 0; i < bytes->get_Length(); ++i)
            (*bytes)[i] = uint8_t(i + 1);
        (*bytes)[7] |= 0x80;
    }
};
// Gives the type a managed class, which ManagedNew needs, with NextBytes as a virtual method.
ManagedClassRegistration<CountingSource> s_CountingSource(
    "VeltoEngine.dll", "VeltoEngineTests", "CountingSource",
    [](ManagedClassBuilder<CountingSource>& c) { c.VirtualMethod("NextBytes", &CountingSource::NextBytes); });

TEST(ScriptMathf, RandomIntegersComeFromTheSourcesBytes)
{
    // The first byte is the lowest, so 1 to 8 read from right to left. The top byte arrives as
    // 0x88 and ends as 0x08: the sign bit is cleared and the result can't be negative.
    EXPECT_EQ(Mathf::NextRandomInt64(ManagedNew<CountingSource>()), int64_t(0x0807060504030201));
}

TEST(ScriptValueTypes, MathCallsMatchTheirCounts)
{
    // Lists the calls that go to the engine; Lerp, Cross and Angle have no entry.
    ScriptApiTesting::ExpectInternalCallsOfClass("Vector3", {"INTERNAL_CALL_Slerp", "INTERNAL_CALL_Internal_OrthoNormalize2"});
    ScriptApiTesting::ExpectInternalCallsOfClass(
        "Quaternion", {"INTERNAL_CALL_FromToRotation", "INTERNAL_CALL_LookRotation", "INTERNAL_CALL_UnclampedSlerp",
                       "INTERNAL_CALL_Inverse", "INTERNAL_CALL_Internal_ToEulerRad", "INTERNAL_CALL_Internal_FromEulerRad"});
    ScriptApiTesting::ExpectInternalCallsOfClass(
        "Matrix4x4", {"INTERNAL_CALL_Inverse", "INTERNAL_CALL_Transpose", "INTERNAL_CALL_Invert", "get_isIdentity",
                      "INTERNAL_CALL_TRS", "Ortho", "Perspective"});
    ScriptApiTesting::ExpectInternalCallsOfClass(
        "Bounds", {"INTERNAL_CALL_Internal_Contains", "INTERNAL_CALL_Internal_SqrDistance",
                   "INTERNAL_CALL_Internal_IntersectRay", "INTERNAL_CALL_Internal_GetClosestPoint"});
    ScriptApiTesting::ExpectInternalCallsOfClass("Mathf", {"NextPowerOfTwo"});
    ScriptApiTesting::ExpectInternalCallsOfClass("Gizmos", {"INTERNAL_CALL_DrawLine", "INTERNAL_set_color"});
}
}

// Tests of the intersection queries: boxes, spheres, rays, triangles, planes and plane sets.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace
{
// Built from centre and extents, so it spans -1 to 1 on each axis.
const AABB kUnitBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
}

TEST(Intersection, ClosestPointAndDistance)
{
    // Starts at -1 so that the 0 checked below must have been written by the call.
    float sqrDistance = -1.0f;
    Vector3f inside(0.5f, -0.2f, 0.9f);
    EXPECT_EQ(CalculateClosestPoint(inside, kUnitBox, sqrDistance), inside);
    EXPECT_EQ(sqrDistance, 0.0f);

    // x overshoots by 2 and z by 3, while y is within the box and stays as it is.
    EXPECT_EQ(CalculateClosestPoint(Vector3f(3.0f, 0.5f, -4.0f), kUnitBox, sqrDistance), Vector3f(1.0f, 0.5f, -1.0f));
    EXPECT_FLOAT_EQ(sqrDistance, 4.0f + 9.0f);
    EXPECT_FLOAT_EQ(CalculateSqrDistance(Vector3f(0.0f, -3.0f, 0.0f), kUnitBox), 4.0f);
}

TEST(Intersection, ContainmentCountsBoundaries)
{
    EXPECT_TRUE(AABBContainsPoint(kUnitBox, Vector3f(1.0f, -1.0f, 0.0f)));
    EXPECT_FALSE(AABBContainsPoint(kUnitBox, Vector3f(1.0001f, 0.0f, 0.0f)));
    // The inner box spans x from 0 to 1 and shares a face with the outer one. Moving its centre to
    // 0.6 pushes that side to 1.1, outside.
    EXPECT_TRUE(IsAABBInsideAABB(AABB(Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.5f, 1.0f, 1.0f)), kUnitBox));
    EXPECT_FALSE(IsAABBInsideAABB(AABB(Vector3f(0.6f, 0.0f, 0.0f), Vector3f(0.5f, 1.0f, 1.0f)), kUnitBox));
}

TEST(Intersection, BoxOverlapStrictInclusiveAndMinMax)
{
    // Expected results for a second box of the same size at the given centre. With both extents 1,
    // faces touch at a centre distance of exactly 2. The min-max test must agree with the
    // inclusive one.
    struct Case
    {
        Vector3f otherCenter;
        bool strict, inclusive;
    } cases[] = {
        {Vector3f(1.5f, 0.0f, 0.0f), true, true},   // overlapping
        {Vector3f(2.0f, 0.0f, 0.0f), false, true},  // touching faces
        {Vector3f(2.0f, 2.0f, 0.0f), false, true},  // touching edges
        {Vector3f(2.01f, 0.0f, 0.0f), false, false}, // apart
        {Vector3f(0.0f, 0.0f, -2.5f), false, false},
    };
    for (const Case& c : cases)
    {
        AABB other(c.otherCenter, Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(IntersectAABBAABB(kUnitBox, other), c.strict) << c.otherCenter.x;
        EXPECT_EQ(IntersectAABBAABBInclusive(kUnitBox, other), c.inclusive) << c.otherCenter.x;
        EXPECT_EQ(IntersectMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(other)), c.inclusive) << c.otherCenter.x;
    }
}

TEST(Intersection, MinMaxIntersectionBoxLeavesOutputAloneWhenApart)
{
    // The overlap takes the larger min and the smaller max per axis: x from 1 to 2, y from 0 to 1,
    // z from 1.5 to 2.
    MinMaxAABB a(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f));
    MinMaxAABB b(Vector3f(1.0f, -1.0f, 1.5f), Vector3f(3.0f, 1.0f, 4.0f));
    MinMaxAABB out;
    ASSERT_TRUE(CalculateMinMaxAABBIntersection(a, b, out));
    EXPECT_EQ(out, MinMaxAABB(Vector3f(1.0f, 0.0f, 1.5f), Vector3f(2.0f, 1.0f, 2.0f)));

    MinMaxAABB far(Vector3f(5.0f, 5.0f, 5.0f), Vector3f(6.0f, 6.0f, 6.0f));
    // Holds recognisable values so that a write on the failing path would show.
    MinMaxAABB untouched(Vector3f(7.0f, 7.0f, 7.0f), Vector3f(8.0f, 8.0f, 8.0f));
    EXPECT_FALSE(CalculateMinMaxAABBIntersection(a, far, untouched));
    EXPECT_EQ(untouched.m_Min, Vector3f(7.0f, 7.0f, 7.0f));
}

TEST(Intersection, SphereAgainstBoxIsStrict)
{
    // The sphere centre is 1.5 from the face at x = 1, so radius 1.6 reaches in and 1.5 only
    // touches. A centre inside the box has distance 0.
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2.5f, 0.0f, 0.0f), 1.6f)));
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2.5f, 0.0f, 0.0f), 1.5f)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(0.0f, 0.0f, 0.0f), 0.1f)));
}

TEST(Intersection, TransformedBoxAgainstSphereForEachScaleClass)
{
    // The 45 degree turn keeps the box off the world axes, so a test that ignored rotation would
    // give wrong answers.
    Quaternionf rotation = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4.0f);
    struct Case
    {
        Vector3f scale;
        ScaleClass scaleClass;
    } cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), ScaleClass::None},
        {Vector3f(2.0f, 2.0f, 2.0f), ScaleClass::Uniform},
        {Vector3f(2.0f, 1.0f, 1.0f), ScaleClass::NonUniform},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(10.0f, 0.0f, 0.0f), rotation, c.scale);
        // The box's +x face centre in world space, and its outward normal.
        Vector3f faceCenter = m.MultiplyPoint3(Vector3f(1.0f, 0.0f, 0.0f));
        Vector3f outward = Normalize(m.GetAxisX());
        // Spheres of radius 0.5 sit 0.4 and 0.6 off the face in world units. A mistake in scaling
        // the centre or the radius moves one of them across the limit.
        EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, m, c.scaleClass, Sphere(faceCenter + outward * 0.4f, 0.5f)))
            << int(c.scaleClass);
        EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, m, c.scaleClass, Sphere(faceCenter + outward * 0.6f, 0.5f)))
            << int(c.scaleClass);
        // A tiny sphere at the box centre must hit whatever the scale.
        EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, m, c.scaleClass, Sphere(m.GetPosition(), 0.01f)));
    }

    // A skewed box (non-orthogonal axes) uses its face normals.
    Matrix4x4f skewed;
    // The second axis leans, but its faces still lie at y = -1 and y = 1, so the centres at 1.3
    // and 1.6 are 0.3 and 0.6 outside. Measured along the leaning axis instead, 1.6 would give
    // 1.13 against a half length of 1.41 and wrongly hit.
    skewed.SetBasis(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, skewed, ScaleClass::NonUniform, Sphere(Vector3f(0.0f, 1.3f, 0.0f), 0.5f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, skewed, ScaleClass::NonUniform, Sphere(Vector3f(0.0f, 1.6f, 0.0f), 0.5f)));
}

TEST(Intersection, RayAgainstBox)
{
    float enter = 0.0f, exit = 0.0f;
    // From x = -5 the ray meets the faces at -1 and 1 after 4 and 6 units. Its zero y and z
    // components also exercise the infinite-inverse path.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-5.0f, 0.5f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), kUnitBox, enter, exit));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    EXPECT_FLOAT_EQ(exit, 6.0f);

    // From inside: negative entry, positive exit.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)), kUnitBox, enter, exit));
    EXPECT_FLOAT_EQ(enter, -1.0f);
    EXPECT_FLOAT_EQ(exit, 1.0f);

    // The first ray points away from the box; the second runs parallel to it at y = 2, outside the
    // y slab.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f)), kUnitBox));
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5.0f, 2.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), kUnitBox));
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-3.0f, -3.0f, 0.0f), Normalize(Vector3f(1.0f, 1.0f, 0.0f))), kUnitBox, enter));
    // The ray goes from (-3, -3) to the box edge at (-1, -1), a length of 2 * sqrt(2) = sqrt(8).
    EXPECT_NEAR(enter, std::sqrt(8.0f), 1e-5f);
}

TEST(Intersection, RayAgainstTriangleIsTwoSided)
{
    Vector3f a(0.0f, 0.0f, 0.0f), b(1.0f, 0.0f, 0.0f), c(0.0f, 1.0f, 0.0f);
    float t = 0.0f;
    // The same inner point is hit from above and then from below, so both signs of the determinant
    // are covered.
    ASSERT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 3.0f), Vector3f(0.0f, 0.0f, -1.0f)), a, b, c, t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    ASSERT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -2.0f), Vector3f(0.0f, 0.0f, 1.0f)), a, b, c, t));
    EXPECT_FLOAT_EQ(t, 2.0f);

    // Here u + v is 1.6: each weight alone is in range, but the point lies beyond the slanted
    // edge.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.8f, 0.8f, 1.0f), Vector3f(0.0f, 0.0f, -1.0f)), a, b, c, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f)), a, b, c, t)); // behind
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(-1.0f, 0.2f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), a, b, c, t)); // in plane
    EXPECT_FLOAT_EQ(TriangleArea(a, b, c), 0.5f);
}

TEST(Intersection, RayAndSegmentAgainstPlane)
{
    Plane ground(Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    float t = 0.0f;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), ground, t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)), ground, t));
    EXPECT_FLOAT_EQ(t, -5.0f); // written even when behind
    // Parallel to the plane, so there is no crossing to report.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), ground, t));

    Vector3f point;
    // The ends lie 2 above and 2 below the ground, so the crossing is the midpoint.
    ASSERT_TRUE(IntersectSegmentPlane(Vector3f(1.0f, 2.0f, 0.0f), Vector3f(1.0f, -2.0f, 4.0f), ground, point));
    EXPECT_EQ(point, Vector3f(1.0f, 0.0f, 2.0f));
    // Both ends are above the ground; the crossing would be at t = 2, past the end. The next
    // segment lies in the plane and counts as parallel.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), ground, point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f), ground, point));
}

namespace
{
// Six inward-facing planes of the box [-10, 10]^3.
void CubePlanes(Plane planes[6])
{
    // Planes come in pairs per axis, lower bound first: x + 10 >= 0, then 10 - x >= 0. The mask
    // checks below depend on this order.
    planes[0] = Plane(1.0f, 0.0f, 0.0f, 10.0f);
    planes[1] = Plane(-1.0f, 0.0f, 0.0f, 10.0f);
    planes[2] = Plane(0.0f, 1.0f, 0.0f, 10.0f);
    planes[3] = Plane(0.0f, -1.0f, 0.0f, 10.0f);
    planes[4] = Plane(0.0f, 0.0f, 1.0f, 10.0f);
    planes[5] = Plane(0.0f, 0.0f, -1.0f, 10.0f);
}
}

TEST(Intersection, BoxAgainstPlaneSetsAgreeInEveryForm)
{
    Plane planes[7];
    CubePlanes(planes);
    planes[6] = Plane(Normalize(Vector3f(1.0f, 1.0f, 0.0f)), 0.0f); // a seventh plane leaves a partial group
    // Seven planes need (7 + 3) / 4 = 2 groups, and the second has one spare lane.
    PackedPlanes packed[2];
    ASSERT_EQ(PackPlanesForSIMD(planes, 7, packed), 8);
    EXPECT_EQ(packed[1].normalX[3], planes[6].normal.x); // spare lane repeats the last plane

    // One expected result is checked against the plain, packed and masked forms, so they can't
    // drift apart. For the diagonal plane, the centre (-3, -3, 0) gives -4.24 plus a reach of
    // 1.41, still behind; (-0.5, -0.5, 0) gives -0.71 + 1.41, in front.
    struct Case
    {
        Vector3f center;
        bool expected;
    } cases[] = {
        {Vector3f(0.0f, 5.0f, 0.0f), true},     // inside
        {Vector3f(10.5f, 5.0f, 0.0f), true},    // straddles x = 10
        {Vector3f(12.0f, 5.0f, 0.0f), false},   // outside x = 10
        {Vector3f(0.0f, 0.0f, -11.5f), false},  // outside z = -10
        {Vector3f(-3.0f, -3.0f, 0.0f), false},  // behind the diagonal plane only
        {Vector3f(-0.5f, -0.5f, 0.0f), true},   // straddles the diagonal plane
    };
    for (const Case& c : cases)
    {
        AABB box(c.center, Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(IntersectAABBPlaneBounds(box, planes, 7), c.expected) << c.center.x << " " << c.center.z;
        EXPECT_EQ(IntersectAABBPackedPlanes(box, packed, 8), c.expected) << c.center.x << " " << c.center.z;
        // 0x7F sets the seven lowest bits, so it selects the whole set.
        EXPECT_EQ(IntersectAABBPlaneMask(box, planes, 0x7F), c.expected);
    }

    // Spans x from 11 to 13, so among the cube's planes only plane 1 rejects it. That lets the
    // masks show which planes were read: 0x3D is binary 111101, with bit 1 clear, and 0x02 selects
    // that plane alone.
    AABB outsideX(Vector3f(12.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(IntersectAABBFrustum(outsideX, planes));
    EXPECT_TRUE(IntersectAABBPlaneMask(outsideX, planes, 0x3D)); // the separating plane 1 (x ≤ 10) is masked out
    EXPECT_FALSE(IntersectAABBPlaneMask(outsideX, planes, 0x02));
    // With no planes selected or passed there is nothing to reject the box, even one outside the
    // cube.
    EXPECT_TRUE(IntersectAABBPlaneMask(outsideX, planes, 0));
    EXPECT_TRUE(IntersectAABBPlaneBounds(outsideX, planes, 0));
    EXPECT_EQ(PackPlanesForSIMD(planes, 0, packed), 0);
}

TEST(Intersection, DistanceBehindNearestPlane)
{
    Plane planes[6];
    CubePlanes(planes);
    EXPECT_EQ(DistanceBehindNearestPlane(Vector3f(0.0f, 0.0f, 0.0f), planes, 6), 0.0f);
    // Behind x = 10 by 2 and y = 10 by 5: the nearer plane wins.
    EXPECT_FLOAT_EQ(DistanceBehindNearestPlane(Vector3f(12.0f, 15.0f, 0.0f), planes, 6), 2.0f);
    // Without planes the point is behind none, so the distance is 0.
    EXPECT_EQ(DistanceBehindNearestPlane(Vector3f(12.0f, 15.0f, 0.0f), planes, 0), 0.0f);
}

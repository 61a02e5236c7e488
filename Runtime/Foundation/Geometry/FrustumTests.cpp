// Tests of frustum corners, slices, bounding spheres and the spot-light pyramid.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Geometry/Frustum.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace
{
// Checks frustum corners, slices, bounding spheres and the spot-light pyramid against values
// worked out by hand. This helper inverts a perspective projection, so its corners are in view
// space, looking down negative z, and feed most of the tests. The sphere tests check what the
// result must satisfy, that it holds all corners or passes through chosen ones, along with the
// centre where it is known.
FrustumCorners ViewFrustum(float fovY, float aspect, float zNear, float zFar)
{
    Matrix4x4f projection, clipToView;
    projection.SetPerspective(fovY, aspect, zNear, zFar);
    InvertMatrix4x4Full(projection, clipToView);
    FrustumCorners corners;
    GetFrustumCorners(clipToView, corners);
    return corners;
}

void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}

TEST(Frustum, CornersOfInversePerspectiveSitOnNearAndFarPlanes)
{
    FrustumCorners corners = ViewFrustum(60.0f, 1.5f, 1.0f, 10.0f);
    // Half of the 60 degree vertical angle, about 0.577. At depth 10 and aspect 1.5 the expected
    // corner is about 8.66 across and 5.77 up.
    float halfHeight = std::tan(Deg2Rad(30.0f));
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        float depth = i < 4 ? 1.0f : 10.0f;
        Vector3f expected(signs[i & 3][0] * halfHeight * 1.5f * depth, signs[i & 3][1] * halfHeight * depth, -depth);
        // Rounding error grows with the size of the coordinates, so the tolerance grows with
        // depth.
        ExpectVectorNear(corners[i], expected, 1e-4f * depth);
    }

    // A corner at w = 0 becomes the origin.
    Matrix4x4f flat;
    // With a zero last row, w is 0 for every clip corner whatever the other rows hold.
    flat.SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    GetFrustumCorners(flat, corners);
    EXPECT_EQ(corners[5], Vector3f::zero);
}

TEST(Frustum, SliceInterpolatesAlongEdges)
{
    FrustumCorners corners = ViewFrustum(60.0f, 1.0f, 1.0f, 11.0f);
    FrustumCorners same, half;
    GetFrustumSlice(corners, 0.0f, 1.0f, same);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(same[i], corners[i]);

    GetFrustumSlice(corners, 0.5f, 0.75f, half);
    // Each edge runs from z = -1 to z = -11, so half way is -6 and three quarters is -8.5.
    EXPECT_NEAR(half[2].z, -6.0f, 1e-4f);
    EXPECT_NEAR(half[6].z, -8.5f, 1e-4f);
}

TEST(Frustum, BoundingSphereHoldsEveryCorner)
{
    struct Case
    {
        // The flag says which branch must answer. In the first case the far half size is 1.5, so
        // the far-diagonal sphere has radius about 2.12 while a near corner is only 1.5 from its
        // centre. In the second the near corners lie about 99 away against a radius of about 38,
        // and the small near-edge sphere cannot reach the far face.
        float fovY, zNear, zFar;
        bool farDiagonal;
    } cases[] = {
        {90.0f, 1.0f, 1.5f, true},   // short and wide: the far-diagonal sphere
        {30.0f, 1.0f, 100.0f, false}, // long and narrow: the sphere through four corners
        {60.0f, 5.0f, 5.01f, true},
    };
    for (const Case& c : cases)
    {
        FrustumCorners corners = ViewFrustum(c.fovY, 1.0f, c.zNear, c.zFar);
        Vector3f center;
        float radius = 0.0f;
        CalculateFrustumBoundingSphere(corners, center, radius);
        // All eight corners are tested although the fit reads only four, which checks its use of
        // symmetry.
        for (int i = 0; i < 8; ++i)
            EXPECT_LE(Magnitude(corners[i] - center), radius * (1.0f + 1e-4f)) << c.zFar << " corner " << i;
        if (c.farDiagonal)
        {
            ExpectVectorNear(center, (corners[5] + corners[7]) * 0.5f, 1e-4f);
        }
        else
        {
            // Through corners 0, 3, 5 and 7.
            for (int i : {0, 3, 5, 7})
                EXPECT_NEAR(Magnitude(corners[i] - center), radius, radius * 1e-4f) << i;
        }
    }
}

TEST(Frustum, CircumscribedSphereOfARegularTetrahedron)
{
    Vector3f center;
    float radius = 0.0f;
    // Moving the shape far from the origin tests precision: the squared radius 3 is left over from
    // 12900 − 12897, which is why the radius gets a looser tolerance than the centre.
    Vector3f offset(100.0f, -50.0f, 20.0f);
    CircumscribedSphere(Vector3f(1.0f, 1.0f, 1.0f) + offset, Vector3f(1.0f, -1.0f, -1.0f) + offset,
                        Vector3f(-1.0f, 1.0f, -1.0f) + offset, Vector3f(-1.0f, -1.0f, 1.0f) + offset, center, radius);
    ExpectVectorNear(center, offset, 1e-3f);
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-2f);
}

TEST(Frustum, SpotLightPyramid)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(0.0f, 5.0f, 0.0f));
    Vector3f points[5];
    // The half width is 4 / 2 = 2, so around the apex height of 5 the base runs from y = 3 to y =
    // 7.
    GetSpotLightPyramid(m, 4.0f, 2.0f, points);
    EXPECT_EQ(points[0], Vector3f(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(points[1], Vector3f(-2.0f, 3.0f, 4.0f));
    EXPECT_EQ(points[3], Vector3f(2.0f, 7.0f, 4.0f));
    EXPECT_EQ(points[4], Vector3f(-2.0f, 7.0f, 4.0f));
}

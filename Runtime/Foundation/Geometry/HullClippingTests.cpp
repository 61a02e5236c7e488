// Tests of polygon clipping, projected light-volume bounds and the shadow-caster hull.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Geometry/HullClipping.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace
{
// A box-shaped slice [-1, 1]^3 in frustum-corner order.
FrustumCorners CubeSlice()
{
    // Corners 0 to 3 go round the z = -1 face and corners 4 to 7 repeat the same x and y at z = 1,
    // so corner i + 4 lies straight across from corner i. The face table in the light-volume test
    // relies on this numbering.
    FrustumCorners corners;
    MinMaxAABB cube(Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const Vector3f& a = cube.m_Min;
    const Vector3f& b = cube.m_Max;
    corners[0] = Vector3f(a.x, a.y, a.z);
    corners[1] = Vector3f(b.x, a.y, a.z);
    corners[2] = Vector3f(b.x, b.y, a.z);
    corners[3] = Vector3f(a.x, b.y, a.z);
    for (int i = 0; i < 4; ++i)
        corners[i + 4] = Vector3f(corners[i].x, corners[i].y, b.z);
    return corners;
}

// Needs both conditions: a point can share a face's coordinate and still lie far outside the box,
// and a point deep inside touches no face. The 1e-4 tolerance absorbs the rounding of computed ray
// exits.
bool OnBoxSurface(const Vector3f& p, const MinMaxAABB& box)
{
    bool inside = true, onFace = false;
    for (int i = 0; i < 3; ++i)
    {
        inside = inside && p[i] >= box.m_Min[i] - 1e-4f && p[i] <= box.m_Max[i] + 1e-4f;
        onFace = onFace || std::fabs(p[i] - box.m_Min[i]) < 1e-4f || std::fabs(p[i] - box.m_Max[i]) < 1e-4f;
    }
    return inside && onFace;
}
}

TEST(HullClipping, ClipPolygonByPlane)
{
    const Vector3f square[4] = {Vector3f(-1.0f, -1.0f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f),
                                Vector3f(-1.0f, 1.0f, 0.0f)};
    // Clipping can write up to twice the input's vertices, hence 8 slots for a square.
    Vector3f out[8], caps[4];
    int outCount = 0, capCount = 0;

    // This plane keeps x >= 0. The two corners at x = 1 survive and two cut points at x = 0 join
    // them, which gives 4 vertices and 2 caps.
    ASSERT_TRUE(ClipPolygonByPlane(square, 4, Plane(1.0f, 0.0f, 0.0f, 0.0f), out, outCount, caps, capCount, 4));
    ASSERT_EQ(outCount, 4);
    ASSERT_EQ(capCount, 2);
    for (int i = 0; i < outCount; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    // Cut points come in edge order: the edge from corner 0 to 1 crosses x = 0 at y = -1, and the
    // one from 2 to 3 crosses it at y = 1.
    EXPECT_EQ(caps[0], Vector3f(0.0f, -1.0f, 0.0f)); // leaving through the bottom edge first
    EXPECT_EQ(caps[1], Vector3f(0.0f, 1.0f, 0.0f));

    // Caps are appended, so the count has to go back to 0 before the next check. With distance 5
    // the corners lie 4 to 6 in front of the plane and nothing is cut.
    capCount = 0;
    EXPECT_TRUE(ClipPolygonByPlane(square, 4, Plane(1.0f, 0.0f, 0.0f, 5.0f), out, outCount, caps, capCount, 4));
    EXPECT_EQ(outCount, 4);
    EXPECT_EQ(capCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(square, 4, Plane(1.0f, 0.0f, 0.0f, -5.0f), out, outCount, caps, capCount, 4));
    // Two vertices enclose no area, so the call fails even though both lie in front of the plane.
    EXPECT_FALSE(ClipPolygonByPlane(square, 2, Plane(1.0f, 0.0f, 0.0f, 5.0f), out, outCount, caps, capCount, 4));
    EXPECT_EQ(outCount, 0);
}

TEST(HullClipping, ProjectedBoundsOfLightVolumes)
{
    // A cube of six faces around a point light, projected by a camera at the origin looking down -z.
    auto cubeFaces = [](const Vector3f& c, float h, Vector3f vertices[24]) {
        FrustumCorners k = CubeSlice();
        for (int i = 0; i < 8; ++i)
            k[i] = c + k[i] * h;
        // Each row walks round one face, so neighbouring entries share an edge: z = -1, z = 1, x =
        // -1, x = 1, y = -1 and y = 1 in turn. Clipping needs that loop order.
        const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
        for (int f = 0; f < 6; ++f)
            for (int v = 0; v < 4; ++v)
                vertices[f * 4 + v] = k[faces[f][v]];
    };
    static const uint8_t counts[6] = {4, 4, 4, 4, 4, 4};
    Vector3f vertices[24];
    PolygonSet cube;
    cube.faceVertexCounts = counts;
    cube.faceCount = 6;
    // The set only points at this array, so refilling it through cubeFaces changes the cube for
    // the later cases.
    cube.vertices = vertices;

    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.5f, 100.0f);
    // In front means -z - 0.5 >= 0, that is z <= -0.5, which matches the projection's near
    // distance.
    Plane nearPlane(0.0f, 0.0f, -1.0f, -0.5f);

    // The cube spans z from -11 to -9. At 90 degrees the projected x is x / -z, so the nearest
    // face sets the bounds at 1/9.
    cubeFaces(Vector3f(0.0f, 0.0f, -10.0f), 1.0f, vertices);
    MinMaxAABB bounds;
    CalculateProjectedPolyhedronBounds(cube, nearPlane, projection, bounds);
    EXPECT_NEAR(bounds.m_Min.x, -1.0f / 9.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.y, 1.0f / 9.0f, 1e-5f);

    // Crossing the near plane: clipped there, and clamped to the screen.
    cubeFaces(Vector3f(0.0f, 0.0f, -1.0f), 2.0f, vertices);
    // Bounds are only ever grown, so the previous cube's result must be emptied first. This cube
    // spans z from -3 to 1; cut at z = -0.5, its x = 2 side projects to 4 and is clamped to 1.
    bounds.Init();
    CalculateProjectedPolyhedronBounds(cube, nearPlane, projection, bounds);
    EXPECT_EQ(bounds.m_Min.x, -1.0f);
    EXPECT_EQ(bounds.m_Max.y, 1.0f);
    EXPECT_TRUE(std::isfinite(bounds.m_Min.z));

    // Wholly behind the camera: the empty box stays empty.
    cubeFaces(Vector3f(0.0f, 0.0f, 10.0f), 1.0f, vertices);
    bounds.Init();
    CalculateProjectedPolyhedronBounds(cube, nearPlane, projection, bounds);
    EXPECT_EQ(bounds.m_Min.x, INFINITY);
    EXPECT_EQ(bounds.m_Max.x, -INFINITY);
}

TEST(HullClipping, ShadowCasterHullOutsideSceneIsEmpty)
{
    dynamic_array<Vector3f> points(MemoryLabel::Default);
    MinMaxAABB scene(Vector3f(5.0f, 5.0f, 5.0f), Vector3f(6.0f, 6.0f, 6.0f));
    // The slice ends at 1 and the scene starts at 5, so clipping the slice to the scene leaves no
    // face to emit.
    CalculateShadowCasterHull(CubeSlice(), Vector3f(0.0f, -1.0f, 0.0f), scene, points);
    EXPECT_TRUE(points.empty());
}

TEST(HullClipping, ShadowCasterHullInsideSceneKeepsEveryFaceVertexAndItsExit)
{
    dynamic_array<Vector3f> points(MemoryLabel::Default);
    // The scene encloses the slice, so no face is cut. Its top is far enough away to give long
    // rays, yet they still leave through y = 20: from y = -1 a ray drifts 21 * 0.3 = 6.3 in x, to
    // -7.3 at the furthest.
    MinMaxAABB scene(Vector3f(-10.0f, -10.0f, -10.0f), Vector3f(10.0f, 20.0f, 10.0f));
    Vector3f light = Normalize(Vector3f(0.3f, -1.0f, 0.2f));
    CalculateShadowCasterHull(CubeSlice(), light, scene, points);
    // 6 faces of 4 vertices, with two points per vertex. Shared corners are not merged, so a cube
    // corner turns up three times.
    ASSERT_EQ(points.size(), 48u);
    FrustumCorners slice = CubeSlice();
    for (size_t i = 0; i < 48; i += 2)
    {
        const Vector3f& v = points[i];
        const Vector3f& exit = points[i + 1];
        bool isCorner = false;
        for (int c = 0; c < 8; ++c)
            isCorner = isCorner || v == slice[c];
        // Exact comparison works here because uncut vertices pass through unchanged.
        EXPECT_TRUE(isCorner) << i;
        EXPECT_TRUE(OnBoxSurface(exit, scene)) << i;
        // The exit lies toward the light, on the line through v.
        Vector3f towardLight = exit - v;
        // A dot product of 1 between unit vectors means same line and same direction. The light
        // vector points away from the light, hence the minus sign.
        EXPECT_NEAR(Dot(Normalize(towardLight), -light), 1.0f, 1e-5f) << i;
    }
}

TEST(HullClipping, ShadowCasterHullCutByTheSceneStaysInBoth)
{
    dynamic_array<Vector3f> points(MemoryLabel::Default);
    // The scene starts at x = 0 and cuts the slice in half, leaving x from 0 to 1 with y and z
    // still from -1 to 1.
    MinMaxAABB scene(Vector3f(0.0f, -5.0f, -5.0f), Vector3f(3.0f, 5.0f, 5.0f));
    Vector3f light(0.0f, -1.0f, 0.0f);
    CalculateShadowCasterHull(CubeSlice(), light, scene, points);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(points.size() % 2, 0u); // every vertex is inside the scene box, so every ray exits

    MinMaxAABB hull;
    // Even entries are hull vertices and odd entries are their exits. With the light shining
    // straight down, the exits all lie on the scene's top, y = 5.
    for (size_t i = 0; i < points.size(); i += 2)
    {
        hull.Encapsulate(points[i]);
        EXPECT_FLOAT_EQ(points[i + 1].y, 5.0f);
    }
    EXPECT_NEAR(hull.m_Min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(hull.m_Max.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hull.m_Min.y, -1.0f, 1e-5f);
    EXPECT_NEAR(hull.m_Max.z, 1.0f, 1e-5f);

    // The caller's entries are kept.
    dynamic_array<Vector3f> appended(MemoryLabel::Default);
    appended.push_back(Vector3f(9.0f, 9.0f, 9.0f));
    CalculateShadowCasterHull(CubeSlice(), light, scene, appended);
    EXPECT_EQ(appended.size(), points.size() + 1);
    EXPECT_EQ(appended[0], Vector3f(9.0f, 9.0f, 9.0f));
}

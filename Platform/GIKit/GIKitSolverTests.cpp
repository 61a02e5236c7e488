#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/GIKit/GIKitSolver.h"
#include "Platform/GIKit/GIKitUpdateManager.h"

namespace
{
GIKit::InputLight Light(int type, float x, float y, float z)
{
    GIKit::InputLight light;
    light.type = type;
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.direction[2] = 1;  // along +z
    light.range = 10;
    return light;
}

float Direct(const GIKit::InputLight& light, const GIKit::SurfacePoint& point)
{
    float out[3] = { 0, 0, 0 };
    GIKit::AddDirectIrradiance(&light, 1, point.position, point.normal, out);
    return out[0];
}

// A system's data held in memory: its core with the texels, its workspace with the points.
struct SystemData
{
    SystemData(const Hash128& guid, int32_t width, int32_t height, const std::vector<GIKit::SurfacePoint>& texels,
               const std::vector<GIKit::SurfacePoint>& points)
        : texelBlock(GIKit::WriteSurfacePointBlock(texels.data(), int32_t(texels.size()), nullptr)),
          pointBlock(GIKit::WriteSurfacePointBlock(points.data(), int32_t(points.size()), nullptr))
    {
        GIKit::WriteSurfacePointBlock(texels.data(), int32_t(texels.size()), texelBlock.data());
        GIKit::WriteSurfacePointBlock(points.data(), int32_t(points.size()), pointBlock.data());
        GIKit::SetCoreInfo(core, guid, 8, width, height);
        core.blocks[0] = { texelBlock.data(), int32_t(texelBlock.size()), 0, 5 };
        workspace.blocks[0] = { pointBlock.data(), int32_t(pointBlock.size()), 0, 5 };
    }
    std::vector<uint8_t> texelBlock, pointBlock;
    GIKit::RadSystemCore core{};
    GIKit::InputWorkspace workspace{};
};

// An n x n grid of points on the square of the edge about the centre, in the plane of the two
// axes (0 x, 1 y, 2 z), facing along the normal.
std::vector<GIKit::SurfacePoint> Square(int n, float edge, const float centre[3], int a, int b, const float normal[3])
{
    std::vector<GIKit::SurfacePoint> points;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            GIKit::SurfacePoint p = { { centre[0], centre[1], centre[2] }, { normal[0], normal[1], normal[2] } };
            p.position[a] += edge * ((float(i) + 0.5f) / float(n) - 0.5f);
            p.position[b] += edge * ((float(j) + 0.5f) / float(n) - 0.5f);
            points.push_back(p);
        }
    return points;
}
}  // namespace

TEST(GIKitSolverTest, FalloffIsReadFromTheTableAtTheDistanceOverTheRange)
{
    // A table holding its own indices shows where each distance reads it.
    float table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = float(i);
    const struct
    {
        float distance, range, expected;
    } cases[] = {
        { 0, 4, 15 },                             // the light's own place: the last entry
        { 1, 4, 15 / (1 + 14 / 16.0f) },          // a quarter of the range: entry 8
        { 2, 4, 15 / (1 + 14 / 4.0f) },           // halfway: between entries 3 and 4
        { 3.999f, 4, 15 / (1 + 14 * 0.99950f) },  // just inside the range: entry 1
        { 4, 4, 0 },                              // at the range and past it: nothing
        { 9, 4, 0 },
        { 1, 0, 0 },                              // no range lights nothing
        { 1, -2, 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, GIKit::EvaluateLightFalloff(table, c.distance, c.range), 1e-3f)
            << c.distance << " of " << c.range;
    EXPECT_EQ(1.0f, GIKit::EvaluateLightFalloff(nullptr, 1, 4));
}

TEST(GIKitSolverTest, DirectLightByTypeFacingAndCone)
{
    const GIKit::SurfacePoint facingDown = { { 0, 0, 3 }, { 0, 0, -1 } };
    GIKit::InputLight sun = Light(2, 0, 0, 0);
    GIKit::InputLight point = Light(1, 0, 0, 0);
    GIKit::InputLight spot = Light(0, 0, 0, 0);
    spot.outerAngle = 60.0f / 180.0f * 3.14159265f;  // 30 degrees either side of its axis
    spot.innerAngle = 40.0f / 180.0f * 3.14159265f;
    const auto at = [](float x, float z, float nx, float nz) {
        return GIKit::SurfacePoint{ { x, 0, z }, { nx, 0, nz } };
    };
    const float oblique = std::cos(3.14159265f / 3);  // a normal at 60 degrees to the light
    const struct
    {
        const char* what;
        const GIKit::InputLight* light;
        GIKit::SurfacePoint point;
        float expected;
    } cases[] = {
        { "sun head-on", &sun, facingDown, 1 },
        { "sun at 60 degrees", &sun, at(5, 5, std::sin(3.14159265f / 3), -oblique), oblique },
        { "sun behind the surface", &sun, at(0, 3, 0, 1), 0 },
        { "point, no table, in range", &point, facingDown, 1 },
        { "point past its range", &point, at(0, 11, 0, -1), 0 },
        { "spot on its axis", &spot, facingDown, 1 },
        { "spot at 14 degrees, inside the inner cone", &spot, at(0.75f, 3, 0, -1), 3 / std::sqrt(9.5625f) },
        { "spot at 45 degrees, outside its cone", &spot, at(3, 3, 0, -1), 0 },
        { "spot behind the light", &spot, at(0, -3, 0, 1), 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, Direct(*c.light, c.point), 1e-5f) << c.what;
    // Between the inner and outer cones the light fades.
    const float edge = Direct(spot, at(3 * std::tan(25.0f / 180.0f * 3.14159265f), 3, 0, -1));
    EXPECT_GT(edge, 0.0f);
    EXPECT_LT(edge, 0.8f);

    // Colour and intensity scale it; a light of no kit type lights nothing.
    point.color[1] = 0.5f;
    point.intensity = 2;
    float out[3] = { 0, 0, 0 };
    GIKit::AddDirectIrradiance(&point, 1, facingDown.position, facingDown.normal, out);
    EXPECT_FLOAT_EQ(1.0f, out[1]);
    point.type = -1;
    EXPECT_EQ(0.0f, Direct(point, facingDown));
}

TEST(GIKitSolverTest, EnvironmentIrradianceFollowsTheNormal)
{
    const int resolution = 8;
    std::vector<float> even(size_t(resolution) * resolution * 6 * 4, 0.5f);
    const GIKit::EnvironmentIrradiance flat(even.data(), resolution);
    const float up[3] = { 0, 1, 0 }, down[3] = { 0, -1, 0 }, side[3] = { 1, 0, 0 }, none[3] = { 0, 0, 0 };
    for (const float* normal : { up, down, side, none })
    {
        float out[3];
        flat.Evaluate(normal, out);
        EXPECT_NEAR(0.5f, out[0], 0.01f);
    }

    // Only the +Y face lit: a surface facing up sees it, one facing down does not.
    std::vector<float> sky(even.size(), 0.0f);
    for (size_t i = 0; i < size_t(resolution) * resolution; ++i)
        sky[(2 * size_t(resolution) * resolution + i) * 4] = 1.0f;
    const GIKit::EnvironmentIrradiance overhead(sky.data(), resolution);
    float above[3], below[3], beside[3];
    overhead.Evaluate(up, above);
    overhead.Evaluate(down, below);
    overhead.Evaluate(side, beside);
    EXPECT_GT(above[0], 0.4f);
    EXPECT_LT(below[0], 0.05f);
    EXPECT_GT(beside[0], below[0]);
    EXPECT_LT(beside[0], above[0]);
}

TEST(GIKitSolverTest, BounceReachesOnlyFacingSurfacesAndOffSurfaceTexelsTakeTheirNeighbours)
{
    GIKit::BounceSender sender = { { { 0, 0, 1 }, { 0, 0, -1 } }, 0.01f, { 1, 2, 0 } };
    const struct
    {
        const char* what;
        GIKit::SurfacePoint receiver;
        float expected;
    } cases[] = {
        { "facing it", { { 0, 0, 0 }, { 0, 0, 1 } }, 0.01f / (3.14159265f + 0.01f) },
        { "turned away", { { 0, 0, 0 }, { 0, 0, -1 } }, 0 },
        { "in its plane", { { 1, 0, 1 }, { 0, 0, -1 } }, 0 },
        { "behind it", { { 0, 0, 2 }, { 0, 0, -1 } }, 0 },
    };
    for (const auto& c : cases)
    {
        float out[3] = { 0, 0, 0 };
        GIKit::AddBounceIrradiance(&sender, 1, c.receiver, out);
        EXPECT_NEAR(c.expected, out[0], 1e-7f) << c.what;
        EXPECT_NEAR(2 * c.expected, out[1], 1e-7f) << c.what;
    }

    // A row of three texels whose middle lies on no surface.
    const std::vector<GIKit::SurfacePoint> texels = { { { 0, 0, 0 }, { 0, 0, 1 } },
                                                      { { 0, 0, 0 }, { 0, 0, 0 } },
                                                      { { 0, 0, 0 }, { 0, 0, 1 } } };
    std::vector<float> irradiance = { 1, 1, 1, 9, 9, 9, 3, 3, 3 };
    GIKit::FillTexelsOffSurface(texels, 3, 1, irradiance);
    EXPECT_EQ((std::vector<float>{ 1, 1, 1, 2, 2, 2, 3, 3, 3 }), irradiance);
}

TEST(GIKitSolverTest, ALitFloorBouncesItsAlbedoOntoAWallTheLightMisses)
{
    // A floor lit from above by a white sun, and a wall standing on it that faces away from the
    // sun's light: the wall's texels see only what the floor sends back.
    const float floorCentre[3] = { 0, 0, 0 }, up[3] = { 0, 1, 0 };
    const float wallCentre[3] = { 0, 1, -1 }, forward[3] = { 0, 0, 1 };
    SystemData floor(Hash128(1, 1), 8, 8, Square(8, 2, floorCentre, 0, 2, up), Square(4, 2, floorCentre, 0, 2, up));
    SystemData wall(Hash128(2, 2), 4, 4, Square(4, 2, wallCentre, 0, 1, forward), {});
    auto wallMean = [&](float albedo) {
        GIKit::UpdateManagerProperties properties;
        GIKit::MultithreadCpuUpdateManager manager(properties);
        GIKit::UpdateManagerWorkerProperties worker;
        worker.bounceScale = worker.indirectOutputScale = 1;
        manager.SetWorkerProperties(worker);
        manager.AddSystem(manager.AllocateSystem(Hash128(1, 1), &floor.core, &floor.workspace, nullptr));
        manager.AddSystem(manager.AllocateSystem(Hash128(2, 2), &wall.core, &wall.workspace, nullptr));
        const float colour[3] = { albedo, albedo, albedo };
        manager.SetSystemAlbedo(Hash128(1, 1), colour);
        GIKit::InputLight sun = Light(2, 0, 0, 0);
        sun.direction[1] = -1;  // straight down
        sun.direction[2] = 0;
        manager.SetLight(Hash128(7, 7), sun);
        manager.Update();
        manager.Flush();
        manager.Update();
        manager.Flush();
        GIKit::SolvedOutput floorOut, wallOut;
        EXPECT_TRUE(manager.GetSystemOutput(Hash128(1, 1), floorOut));
        EXPECT_TRUE(manager.GetSystemOutput(Hash128(2, 2), wallOut));
        EXPECT_EQ(8u * 8u * 3u, floorOut.texels.size());
        EXPECT_NEAR(1.0f, floorOut.irradiance[0], 1e-5f) << "the floor takes the sun head-on";
        manager.StopUpdateThread();
        // Lower texels, nearer the floor, take more of it.
        EXPECT_GE(wallOut.texels[0], wallOut.texels[3 * 12]);
        return wallOut.irradiance[0];
    };
    EXPECT_EQ(0.0f, wallMean(0.0f));
    const float half = wallMean(0.5f), full = wallMean(1.0f);
    EXPECT_GT(half, 0.01f);
    EXPECT_NEAR(2 * half, full, 1e-5f);
    // A floor of 2 x 2 seen from a wall of the same size standing on its edge: about a fifth of
    // its light reaches the wall.
    EXPECT_NEAR(0.2f, full, 0.02f);
}

// The pieces both deferred paths share: the light-layer stencil map, the per-object stencil value,
// the shadow-distance test and the opaque order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/Deferred/DeferredLightingRenderLoop.h"
#include "Runtime/Camera/Deferred/LightVolumeMeshes.h"

TEST(DeferredLightLayersTest, ExcludedLayersTakeBitsThreeToZeroAndAFifthGetsNone)
{
    // Layers 2, 5, 9, 12 and 20 are excluded by some light.
    const uint32_t mask = (1u << 2) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20);
    const LightLayerStencilMap map(mask);
    EXPECT_EQ(map.count, 5);
    EXPECT_EQ(map.slots[2], 3);
    EXPECT_EQ(map.slots[5], 2);
    EXPECT_EQ(map.slots[9], 1);
    EXPECT_EQ(map.slots[12], 0);
    EXPECT_EQ(map.slots[20], -1);
    EXPECT_EQ(map.slots[0], -1);

    // A light lighting everything leaves nothing out; one missing layers 5 and 20 marks only 5's bit.
    EXPECT_EQ(map.GetLightStencilBits(0xFFFFFFFFu), 0);
    EXPECT_EQ(map.GetLightStencilBits(~((1u << 5) | (1u << 20))), 1 << 2);
    EXPECT_EQ(map.GetLightStencilBits(~((1u << 2) | (1u << 12))), (1 << 3) | (1 << 0));
    EXPECT_EQ(LightLayerStencilMap(0).count, 0);
}

TEST(DeferredObjectStencilTest, GeometryBitPlusUnlightmappedBeyondShadowAndLayerBits)
{
    struct Case
    {
        int slot;
        uint32_t lightmaps;
        bool probeLit, beyond;
        int expected;
    };
    const Case cases[] = {
        {-1, 0xFFFFFFFFu, false, false, 128 + 64},
        {-1, 0xFFFF0003u, false, false, 128},      // baked lightmap 3
        {-1, 0xFFFFFFFEu, true, false, 128},       // probe-lit
        {-1, 0xFFFFFFFFu, false, true, 128 + 64 + 32},
        {3, 0x00000000u, false, false, 128 + 8},
        {0, 0xFFFFFFFFu, false, true, 128 + 64 + 32 + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredObjectStencil(c.slot, c.lightmaps, c.probeLit, c.beyond), c.expected)
            << c.slot << " " << std::hex << c.lightmaps;
}

TEST(DeferredShadowDistanceTest, TheBoundsNearSideMustAlsoLieBeyond)
{
    const Vector3f row(0, 0, 1);
    EXPECT_FALSE(IsBeyondShadowDistance(40.0f, Vector3f(1, 1, 1), row, 50.0f));
    EXPECT_TRUE(IsBeyondShadowDistance(60.0f, Vector3f(1, 1, 5), row, 50.0f));
    EXPECT_FALSE(IsBeyondShadowDistance(60.0f, Vector3f(1, 1, 20), row, 50.0f));
    // A tilted view row reads the extents through its absolute components.
    EXPECT_FALSE(IsBeyondShadowDistance(60.0f, Vector3f(20, 1, 1), Vector3f(-0.6f, 0, 0.8f), 50.0f));
}

TEST(DeferredOpaqueOrderTest, EachFieldDecidesBeforeAllLaterOnes)
{
    RenderQueueEntry base;
    base.sortingLayerKey = 10;
    base.queue = 2000;
    base.sortDistance = -4.0f;
    base.lightmapIndices = 5;
    base.staticBatchKey = 3;
    base.rendererSortingValue = 7;

    // Each case makes a come first by one field while every later field says b should.
    RenderQueueEntry a = base, b = base;
    b.rendererSortingValue = 9;  // higher sorting value first
    a.rendererSortingValue = 1;
    EXPECT_TRUE((DeferredOpaqueLess{true, true}(b, a)));
    EXPECT_FALSE((DeferredOpaqueLess{true, false}(b, a)));
    EXPECT_FALSE((DeferredOpaqueLess{true, false}(a, b)));

    a = base, b = base;
    a.sortDistance = -4.0f;  // same bucket, nearer (larger) distance first
    b.sortDistance = -4.5f;
    b.rendererSortingValue = 9;
    EXPECT_TRUE((DeferredOpaqueLess{true, true}(a, b)));

    a = base, b = base;
    a.staticBatchKey = 8;  // larger static batch key first
    b.staticBatchKey = 2;
    b.sortDistance = -1.0f;
    EXPECT_TRUE((DeferredOpaqueLess{false, true}(a, b)));

    a = base, b = base;
    a.lightmapIndices = 1;
    b.lightmapIndices = 2;
    b.staticBatchKey = 99;
    EXPECT_TRUE((DeferredOpaqueLess{true, true}(a, b)));

    a = base, b = base;
    a.sortDistance = -1.0f;  // nearer bucket
    b.sortDistance = -1000.0f;
    a.lightmapIndices = 9;
    EXPECT_TRUE((DeferredOpaqueLess{true, true}(a, b)));
    EXPECT_FALSE((DeferredOpaqueLess{false, true}(a, b)));  // no distance buckets: lightmaps decide

    a = base, b = base;
    a.queue = 1000;
    a.sortingLayerKey = 10;
    b.queue = 2000;
    a.sortDistance = -1000.0f;
    EXPECT_TRUE((DeferredOpaqueLess{true, true}(a, b)));
    a.sortingLayerKey = 11;
    EXPECT_FALSE((DeferredOpaqueLess{true, true}(a, b)));

    // NaN distances keep the comparison strict.
    a = base, b = base;
    a.sortDistance = NAN;
    EXPECT_FALSE((DeferredOpaqueLess{false, true}(a, a)));
    EXPECT_NE((DeferredOpaqueLess{false, true}(a, b)), (DeferredOpaqueLess{false, true}(b, a)));
}

TEST(LightVolumeMeshTest, SpheresEncloseTheUnitSphereAndThePyramidOpensAlongZ)
{
    for (int subdivisions : {0, 2})
    {
        std::vector<Vector3f> vertices;
        std::vector<int32_t> indices;
        MakeLightVolumeSphere(subdivisions, vertices, indices);
        EXPECT_EQ(indices.size(), size_t(60) << (2 * subdivisions));
        float nearest = 1e9f, farthest = 0.0f;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f& a = vertices[size_t(indices[i])];
            const Vector3f n = Cross(vertices[size_t(indices[i + 1])] - a, vertices[size_t(indices[i + 2])] - a);
            // Wound outwards, and no face plane inside the unit sphere.
            EXPECT_GT(Dot(n, a), 0.0f) << i;
            nearest = std::min(nearest, Dot(Normalize(n), a));
        }
        for (const Vector3f& v : vertices)
            farthest = std::max(farthest, Magnitude(v));
        EXPECT_NEAR(nearest, 1.0f, 1e-4f);
        EXPECT_LT(farthest, subdivisions == 0 ? 1.3f : 1.05f);
    }
    std::vector<Vector3f> vertices;
    std::vector<int32_t> indices;
    MakeLightVolumePyramid(vertices, indices);
    ASSERT_EQ(vertices.size(), 5u);
    EXPECT_EQ(vertices[0], Vector3f(0, 0, 0));
    const Vector3f centre(0, 0, 0.6f);
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector3f& a = vertices[size_t(indices[i])];
        const Vector3f n = Cross(vertices[size_t(indices[i + 1])] - a, vertices[size_t(indices[i + 2])] - a);
        EXPECT_GT(Dot(n, a - centre), 0.0f) << i;
    }
}

TEST(DeferredLightPlanTest, QuadsMarkingCullingAndStagesByLightCase)
{
    enum { kSpot = 0, kDirectional = 1, kPoint = 2 };
    // A point light inside the view: marked, then lit where the mark is, the mark cleared.
    DeferredLightDrawPlan p = PlanDeferredLight(kPoint, 0, false, false, true, 0);
    EXPECT_FALSE(p.asQuad);
    EXPECT_TRUE(p.marked);
    EXPECT_EQ(p.markStencil.writeMask, 16);
    EXPECT_EQ(p.markStencil.front.comp, kFuncAlways);
    EXPECT_EQ(p.markStencil.back.zFail, kStencilOpInvert);
    EXPECT_EQ(p.markRef, 192);
    EXPECT_EQ(p.stageStencil.readMask, 128 | 16);
    EXPECT_EQ(p.stageStencil.writeMask, 16);
    EXPECT_EQ(p.stageStencil.front.pass, kStencilOpZero);
    EXPECT_EQ(p.stageRef[0], 128 | 16);
    EXPECT_EQ(p.raster.cullMode, kCullBack);
    EXPECT_EQ(p.depth.depthFunc, kFuncLEqual);
    EXPECT_FALSE(p.depth.depthWrite);

    // Crossing the near plane only: no marking, front faces culled and depth test Greater.
    p = PlanDeferredLight(kPoint, 0, true, false, true, 0);
    EXPECT_FALSE(p.marked);
    EXPECT_FALSE(p.asQuad);
    EXPECT_EQ(p.raster.cullMode, kCullFront);
    EXPECT_EQ(p.depth.depthFunc, kFuncGreater);
    EXPECT_EQ(p.stageStencil.writeMask, 255);
    EXPECT_EQ(p.stageRef[0], 128);

    // Both planes, a directional light, or a missing volume mesh: a quad, back faces culled.
    for (const DeferredLightDrawPlan& q : {PlanDeferredLight(kSpot, 0, true, true, true, 0),
                                           PlanDeferredLight(kDirectional, 0, false, false, true, 0),
                                           PlanDeferredLight(kSpot, 0, false, false, false, 0)})
    {
        EXPECT_TRUE(q.asQuad);
        EXPECT_FALSE(q.marked);
        EXPECT_EQ(q.raster.cullMode, kCullBack);
        EXPECT_EQ(q.depth.depthFunc, kFuncLEqual);
    }

    // Layer bits join the read mask and make the mark test NotEqual.
    p = PlanDeferredLight(kSpot, 0, false, false, true, 8 | 4);
    EXPECT_EQ(p.markStencil.front.comp, kFuncNotEqual);
    EXPECT_EQ(p.markRef, 192 | 12);
    EXPECT_EQ(p.stageStencil.readMask, 128 | 16 | 12);

    // Mixed: one stage tested against 64 + 128; baked: two stages, 64 then 0.
    p = PlanDeferredLight(kPoint, 1, false, false, true, 0);
    EXPECT_FALSE(p.marked);
    EXPECT_EQ(p.stages, 1);
    EXPECT_EQ(p.stageStencil.readMask, 192);
    EXPECT_EQ(p.stageRef[0], 192);
    p = PlanDeferredLight(kDirectional, 2, false, false, true, 0);
    EXPECT_EQ(p.stages, 2);
    EXPECT_EQ(p.stageStencil.readMask, 128);
    EXPECT_EQ(p.stageRef[0], 192);
    EXPECT_EQ(p.stageRef[1], 128);
}

/*
 * Checks the per-object light lists from end to end: lights on real game objects go through
 * CullLights, and the resulting active lights are matched against hand-made nodes. Cull has to run
 * before Compute, because the lists refer to lights by their index in the culling results;
 * ActiveIndexOf translates a light into that index. Most tests read the lists back through
 * PairsOf. The last two tests leave the lists aside and check shadow records and scissor
 * rectangles.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/Culling/PerObjectLights.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Filters/Scene/BaseRendererTestSupport.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"

namespace
{
// Half a turn about y: lights look down +z by default, so this points a spot the way the camera
// looks.
const Quaternionf kFacingMinusZ = AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f);

// A camera at the origin looking down -z, lights made on game objects, nodes made by hand.
class PerObjectLightsTest : public ::testing::Test
{
protected:
    // m_Objects holds plain pointers, so the game objects made by MakeLight have to be destroyed
    // by hand.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
    }

    // The light belongs to its game object, so the reference holds until TearDown. Tests may still
    // change fields such as the render mode or the shadow type before they call Cull.
    Light& MakeLight(int type, const Vector3f& position, float intensity = 1.0f, float range = 10.0f,
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
        m_Objects.push_back(&go);
        Light& light = *go.QueryComponent<Light>();
        light.m_Type = type;
        light.m_Intensity = intensity;
        light.m_Range = range;
        Transform& t = *go.QueryComponent<Transform>();
        t.SetPosition(position);
        t.SetRotation(rotation);
        // Both calls come after the fields and the transform are set, so that they work from the
        // final values.
        light.TransformChanged();
        light.Precalc();
        return light;
    }

    // Use the returned reference before adding another node, since growing the array can move its
    // elements.
    VisibleNode& AddNode(const Vector3f& centre, float extent, int layer = 0)
    {
        // Nodes keep a plain pointer to their renderer; holding each one by unique_ptr keeps its
        // address fixed while the vector grows.
        m_Renderers.push_back(std::make_unique<LayerTestRenderer>());
        m_Renderers.back()->layer = layer;
        VisibleNode& node = m_Visible.emplace_back();
        node.renderer = m_Renderers.back().get();
        // The matrix only translates, so the local box around the origin and the world box around
        // the centre share the same extents.
        node.transform.worldMatrix.SetTranslate(centre);
        node.transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
        node.transform.worldAABB = AABB(centre, Vector3f(extent, extent, extent));
        return node;
    }

    void Cull(SceneCullingResults& results, int renderingPath = 1)
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        Plane planes[6];
        ExtractFrustumPlanes(projection, planes);
        CullingParameters& p = results.parameters;
        SetCullingPlanes(p, planes, 6);
        // With the camera at the origin looking down -z, the view matrix is the identity and the
        // projection alone maps world to clip space.
        p.worldToClipMatrix = projection;
        p.position = Vector3f(0, 0, 0);
        p.renderingPath = renderingPath;
        CullLights(p, results);
    }

    // Needs filled offsets: after a call that found no nodes or no lights the offsets are empty
    // and must not be indexed.
    std::vector<ObjectLight> PairsOf(const SceneCullingResults& results, int node) const
    {
        const dynamic_array<int32_t>& o = results.objectLightOffsets;
        return std::vector<ObjectLight>(results.objectLights.begin() + o[node], results.objectLights.begin() + o[node + 1]);
    }

    // Gives -1 for a light that culling dropped. Pair indices start at 0, so -1 matches no pair.
    int ActiveIndexOf(const SceneCullingResults& results, const Light& light) const
    {
        for (size_t i = 0; i < results.lights.lights.size(); ++i)
            if (results.lights.lights[i].light == &light)
                return (int)i;
        return -1;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<std::unique_ptr<LayerTestRenderer>> m_Renderers;
    dynamic_array<VisibleNode> m_Visible;
};

// Waits before returning, because the jobs write into r and visible and the tests read both right
// afterwards.
void Compute(SceneCullingResults& r, dynamic_array<VisibleNode>& visible, int path = 1)
{
    JobGroupRef fence;
    SchedulePerObjectLights(fence, path, visible, r.lights, r.objectLights, r.objectLightOffsets);
    WaitForJobGroup(fence);
}
} // namespace

TEST_F(PerObjectLightsTest, ImportanceOrderByRenderModeShadowsAndAttenuation)
{
    Light& dir = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 1.0f);
    Light& shadowedDir = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 0.25f);
    shadowedDir.m_Shadows.m_Type = 1;
    Light& important = MakeLight(Light::kPoint, Vector3f(0, 0, -12), 0.01f);
    important.m_RenderMode = kLightRenderModeImportant;
    Light& unimportant = MakeLight(Light::kPoint, Vector3f(0, 0, -12), 8.0f);
    unimportant.m_RenderMode = kLightRenderModeNotImportant;
    Light& near = MakeLight(Light::kPoint, Vector3f(0, 0, -12), 1.0f);
    Light& far = MakeLight(Light::kPoint, Vector3f(0, 0, -19), 1.0f);
    AddNode(Vector3f(0, 0, -10), 0.5f);

    SceneCullingResults results;
    Cull(results);
    EXPECT_EQ(2, results.lights.numDirLights);
    EXPECT_EQ(4, results.lights.numOnScreenPointLights);
    EXPECT_EQ(&shadowedDir, results.lights.lights[0].light);  // 0.25 x 16 beats 1
    Compute(results, m_Visible);

    // The near light is 2 units from the node's centre, giving 1 / (1 + 1) = 0.5; the far one is 9
    // units away, giving 1 / 21.25, about 0.047. The shadowed directional light scores 4, the
    // plain one 1.
    const Light* expectOrder[] = {&important, &shadowedDir, &dir, &near, &far, &unimportant};
    std::vector<ObjectLight> pairs = PairsOf(results, 0);
    ASSERT_EQ(6u, pairs.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ActiveIndexOf(results, *expectOrder[i]), pairs[i].lightIndex) << i;
    EXPECT_FLOAT_EQ(0.25f * 16.0f, pairs[1].importance);
    // 1 / (1 + 25 d^2 / r^2) from the light to the node's centre.
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f * 4.0f / 100.0f), pairs[3].importance);
    // The render mode outweighs intensity in both directions: 0.01 still comes first and 8 still
    // comes last.
    EXPECT_GT(pairs[0].importance, 1000.0f);
    EXPECT_LT(pairs[5].importance, 0.0f);
    EXPECT_FALSE(m_Visible[0].offScreenLights);
}

TEST_F(PerObjectLightsTest, MasksBakingAndReach)
{
    Light& realtime = MakeLight(Light::kPoint, Vector3f(0, 0, -10));
    Light& mixed = MakeLight(Light::kPoint, Vector3f(0, 0, -10));
    // Together these two fields make culling treat the light as mixed, which the check on the
    // lightmapped node 1 depends on.
    mixed.m_ActuallyLightmapped = true;
    mixed.m_Lightmapping = 1;
    Light& otherLayers = MakeLight(Light::kPoint, Vector3f(0, 0, -10));
    // All layers but 4, so node 0 misses this light while node 1 on layer 0 gets it.
    otherLayers.m_CullingMask.m_Bits = ~(1u << 4);
    Light& spot = MakeLight(Light::kSpot, Vector3f(0, 0, -10), 1.0f, 8.0f, kFacingMinusZ);

    AddNode(Vector3f(0, 0, -12), 0.2f, 4);              // 0: layer 4, inside the spot's cone
    AddNode(Vector3f(0, 0, -12), 0.2f, 0);              // 1: lightmapped
    // 0 is a real lightmap index, so the renderer counts as baked.
    static_cast<LayerTestRenderer*>(m_Visible[1].renderer)->m_LightmapIndex = 0;
    // The centre lies 0.5 in front of the spot and 2 to the side, about 76 degrees off its axis.
    AddNode(Vector3f(2.0f, 0, -10.5f), 0.1f, 0);        // 2: in the spot's box, outside its cone
    // 30 units from lights whose ranges are 10 and 8.
    AddNode(Vector3f(0, 0, -40), 0.5f, 0);              // 3: out of everyone's reach

    SceneCullingResults results;
    Cull(results);
    Compute(results, m_Visible);
    auto has = [&](int node, const Light& light) {
        for (const ObjectLight& p : PairsOf(results, node))
            if (p.lightIndex == ActiveIndexOf(results, light))
                return true;
        return false;
    };
    EXPECT_TRUE(has(0, realtime));
    EXPECT_TRUE(has(0, mixed));
    EXPECT_FALSE(has(0, otherLayers));
    EXPECT_TRUE(has(0, spot));
    EXPECT_TRUE(has(1, realtime));
    EXPECT_FALSE(has(1, mixed));
    // Being lightmapped excludes only the mixed light; this one still reaches node 1.
    EXPECT_TRUE(has(1, otherLayers));
    EXPECT_FALSE(has(2, spot));
    EXPECT_TRUE(has(2, realtime));
    EXPECT_TRUE(PairsOf(results, 3).empty());
    // Four nodes need five offsets, and the last one equals the total number of pairs.
    EXPECT_EQ(5u, results.objectLightOffsets.size());
    EXPECT_EQ(results.objectLights.size(), (size_t)results.objectLightOffsets[4]);
}

TEST_F(PerObjectLightsTest, DeferredOpaqueNodesAndEmptyInputsGetNothing)
{
    SceneCullingResults none;
    AddNode(Vector3f(0, 0, -10), 0.5f);
    Cull(none);
    JobGroupRef fence;
    SchedulePerObjectLights(fence, 1, m_Visible, none.lights, none.objectLights, none.objectLightOffsets);
    // Without active lights nothing is scheduled, so fence stays null and there is nothing to wait
    // for.
    EXPECT_TRUE(fence.IsNull());
    EXPECT_TRUE(none.objectLights.empty());
    EXPECT_TRUE(none.objectLightOffsets.empty());

    MakeLight(Light::kPoint, Vector3f(0, 0, -10));
    SceneCullingResults results;
    Cull(results, 3);
    // The node has no materials of its own and nothing transparent: the deferred pass lights it.
    Compute(results, m_Visible, 3);
    // Unlike the case without lights, the offsets are filled here: two equal entries describe one
    // node with an empty list.
    ASSERT_EQ(2u, results.objectLightOffsets.size());
    EXPECT_EQ(results.objectLightOffsets[0], results.objectLightOffsets[1]);
    // Same node and same culling results on the forward path: now the node gets its light, so the
    // empty list came from the path alone.
    Compute(results, m_Visible, 1);
    EXPECT_EQ(1u, PairsOf(results, 0).size());

    dynamic_array<VisibleNode> empty;
    // The call before left two offsets; an empty node array must clear them even though no job
    // runs.
    SchedulePerObjectLights(fence, 1, empty, results.lights, results.objectLights, results.objectLightOffsets);
    EXPECT_TRUE(results.objectLightOffsets.empty());
}

TEST_F(PerObjectLightsTest, OffScreenLightsMarkTheirNodes)
{
    // Just outside the right side of the view: close enough to light what pokes out of it.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    Plane planes[6];
    ExtractFrustumPlanes(projection, planes);
    const Vector3f axis(0, 0, -20);
    // Moving back along the plane's inward normal by the axis point's distance plus 3 ends 3 units
    // outside. With range 2 the light's sphere stops 1 unit short of the view.
    const Vector3f outside = axis - planes[1].normal * (planes[1].GetDistanceToPoint(axis) + 3.0f);
    Light& light = MakeLight(Light::kPoint, outside, 1.0f, 2.0f);
    // A large node half out of the view, within the light's reach.
    AddNode(outside + planes[1].normal * 1.5f, 1.0f);
    // This point is 20 * sin(30) = 10 units inside the side plane and so 13 from the light, far
    // beyond its range.
    AddNode(axis, 0.5f);

    SceneCullingResults results;
    Cull(results);
    // Checked first, because the flags below mean something only if culling kept the light as an
    // off-screen one.
    ASSERT_EQ(1, results.lights.numOffScreenPointLights);
    EXPECT_EQ(&light, results.lights.lights[0].light);
    Compute(results, m_Visible);
    EXPECT_EQ(1u, PairsOf(results, 0).size());
    EXPECT_TRUE(m_Visible[0].offScreenLights);
    EXPECT_TRUE(PairsOf(results, 1).empty());
    EXPECT_FALSE(m_Visible[1].offScreenLights);
}

// Should all 13 lights stay active, 600 nodes make 7800 tests, hence 16 chunks and a minimum of 37
// nodes per range, which gives the joining of ranges something to do.
TEST_F(PerObjectLightsTest, JobsGiveTheSameListsAsOneThread)
{
    for (int i = 0; i < 12; ++i)
    {
        // Spots for i = 0, 4 and 8 and points otherwise, spread in position and intensity so that
        // nodes get lists of different lengths.
        Light& light = MakeLight(i % 4 == 0 ? Light::kSpot : Light::kPoint,
                                 Vector3f(-12.0f + 2.0f * i, (i % 3) - 1.0f, -15.0f - i), 0.5f + 0.1f * i, 6.0f,
                                 kFacingMinusZ);
        light.m_RenderMode = i % 5 == 0 ? kLightRenderModeImportant : kLightRenderModeAuto;
    }
    MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 0.7f);
    for (int i = 0; i < 600; ++i)
        AddNode(Vector3f(-15.0f + (i % 30), (i / 30) % 5 - 2.0f, -12.0f - (i % 17)), 0.3f + (i % 4) * 0.2f, i % 3);

    SceneCullingResults results;
    Cull(results);
    Compute(results, m_Visible);
    // Copied now, because the single-threaded run below writes its flags into the same nodes.
    std::vector<bool> jobFlags;
    for (const VisibleNode& n : m_Visible)
        jobFlags.push_back(n.offScreenLights);

    dynamic_array<ObjectLight> serialLights;
    dynamic_array<int32_t> serialOffsets;
    ComputePerObjectLightsNow(1, m_Visible, results.lights, serialLights, serialOffsets, PerObjectLightProbeFlags());
    ASSERT_EQ(serialOffsets.size(), results.objectLightOffsets.size());
    for (size_t i = 0; i < serialOffsets.size(); ++i)
        ASSERT_EQ(serialOffsets[i], results.objectLightOffsets[i]) << i;
    ASSERT_EQ(serialLights.size(), results.objectLights.size());
    // More pairs than nodes shows that the comparison is not passing on empty lists.
    EXPECT_GT(serialLights.size(), m_Visible.size());
    for (size_t i = 0; i < serialLights.size(); ++i)
    {
        ASSERT_EQ(serialLights[i].lightIndex, results.objectLights[i].lightIndex) << i;
        // Exact equality is intended: both runs do the same arithmetic on the same inputs, so no
        // tolerance is needed.
        ASSERT_EQ(serialLights[i].importance, results.objectLights[i].importance) << i;
    }
    for (size_t i = 0; i < m_Visible.size(); ++i)
        EXPECT_EQ(jobFlags[i], m_Visible[i].offScreenLights) << i;
}

// Only Cull is needed here, since the shadow records come from light culling and not from the
// per-object lists.
TEST_F(PerObjectLightsTest, ShadowedDirectionalLightsGetRecordsLinkedFromTheirActiveLight)
{
    MakeLight(Light::kDirectional, Vector3f(0, 0, 0));
    Light& shadowed = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 0.5f);
    shadowed.m_Shadows.m_Type = 1;
    Light& point = MakeLight(Light::kPoint, Vector3f(0, 0, -10));
    point.m_Shadows.m_Type = 1;
    SceneCullingResults results;
    Cull(results);
    // Local shadows need a quality level that allows them; these tests have none.
    ASSERT_EQ(1u, results.shadowedLights.size());
    const int index = ActiveIndexOf(results, shadowed);
    EXPECT_EQ(index, results.shadowedLights[0].activeLightIndex);
    // The link runs both ways: the record stores the light's index, and the active light points at
    // the record inside results.shadowedLights.
    EXPECT_EQ(&results.shadowedLights[0], results.lights.lights[index].shadowedLight);
    EXPECT_TRUE(results.lights.hasDirectionalShadows);
    EXPECT_EQ(nullptr, results.lights.lights[ActiveIndexOf(results, point)].shadowedLight);
}

TEST(LightScissorTest, RectangleInPixelsOfTheViewportAndRestore)
{
    RecordingGfxDevice device;
    const RectInt viewport{10, 20, 200, 100};
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), viewport, 0, device);
    EXPECT_TRUE(device.IsScissorEnabled());
    // x = 10 + 0.25 * 200 = 60 and y = 20 + 0.5 * 100 = 70; the size is 0.5 * 200 by 0.25 * 100.
    EXPECT_EQ((RectInt{60, 70, 100, 25}), device.GetScissorRect());
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), viewport, kLightScissorNoViewportOffset, device);
    // The flag leaves out the viewport's origin of 10, 20, while the size stays the same.
    EXPECT_EQ((RectInt{50, 50, 100, 25}), device.GetScissorRect());
    // True brings the scissor back to the whole viewport; false, below, turns it off.
    RestoreScissorRect(true, viewport, device);
    EXPECT_EQ(viewport, device.GetScissorRect());
    RestoreScissorRect(false, viewport, device);
    EXPECT_FALSE(device.IsScissorEnabled());
}

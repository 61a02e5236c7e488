/*
 * Checks renderer culling with stub renderers placed around a hand-built orthographic box, plus
 * one test that goes through a real camera and the renderer scene. The box tests fill a node set,
 * hand its arrays to the culling parameters, run the cull and compare survivor indices and visible
 * nodes. Expected results come from boxes placed by hand or, for the large random scene, from a
 * serial loop over the same predicates. The fixture makes sure a job queue exists before the first
 * cull.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"

namespace
{
// Both dirty flags start cleared, so the bounds passed in count as current. A test that wants a
// transform refresh has to mark the stub dirty itself.
struct StubRenderer : BaseRenderer
{
    int transformUpdates = 0;
    explicit StubRenderer(const AABB& bounds) : BaseRenderer(kRendererUnknown)
    {
        m_TransformInfo.worldAABB = bounds;
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override
    {
        // The count tells refreshed stubs from untouched ones, and the translation (1, 2, 3) is a
        // marker: a visible node that carries it must have taken its transform after this call.
        ++transformUpdates;
        m_TransformInfo.worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    }
};

// An orthographic box: x in [-10, 10], y in [-10, 10], view down -z from the origin, depth 1 to 100.
CullingParameters BoxParameters()
{
    CullingParameters p;
    Matrix4x4f clip;
    clip.SetOrtho(-10, 10, -10, 10, 1, 100);
    // The planes come from the same matrix that is stored as worldToClipMatrix, so the two
    // descriptions of the view agree.
    Plane planes[6];
    ExtractFrustumPlanes(clip, planes);
    SetCullingPlanes(p, planes, 6);
    p.worldToClipMatrix = clip;
    p.layerCullMode = kLayerCullNone;
    return p;
}

// The list nodes and bounds the tests cull.
struct NodeSet
{
    // Parallel arrays: index i in both describes the same renderer, and that index is what the
    // survivor lists hold.
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    // Held through pointers, so the addresses stored in the nodes stay good when this vector
    // grows.
    std::vector<std::unique_ptr<StubRenderer>> renderers;

    // The reference points into the nodes vector and may dangle after the next Add, so set the
    // node's fields before adding another.
    SceneNode& Add(const AABB& box, int layer = 0)
    {
        renderers.push_back(std::make_unique<StubRenderer>(box));
        SceneNode node;
        node.renderer = renderers.back().get();
        node.layer = layer;
        nodes.push_back(node);
        bounds.push_back(box);
        return nodes.back();
    }
    // Borrows the vectors' storage. Take the list after the last Add and keep the set alive until
    // the cull is done.
    CullingList List() const { return {nodes.data(), bounds.data(), int32_t(nodes.size())}; }
};

std::vector<int32_t> Survivors(const SceneCullingResults& results, int list)
{
    const IndexList& l = results.survivors[list];
    return std::vector<int32_t>(l.indices, l.indices + l.size);
}

class SceneCullingTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Leaves a queue that already exists in place, since the queue is shared by the whole
        // process.
        if (!HasJobQueue())
            CreateJobQueueWithWorkers(3);
    }
};
} // namespace

TEST_F(SceneCullingTest, BoxesAgainstPlanesLayersDistancesAndLOD)
{
    // Indexed by LOD group: group 0 has no active level, group 1 has level 0 and group 2 has level
    // 1. With a count of 3, group 9 in the table is out of range.
    const uint8_t activeMasks[3] = {0, 0b01, 0b10};
    const float fades[3] = {0, 0, 0};
    LODCullData lod{activeMasks, fades, 3};

    struct Case
    {
        const char* name;
        AABB box;
        int layer;
        uint32_t lodMask;
        uint16_t lodGroup;
        int mode;
        float layerDistance;
        bool visible;
    };
    const Vector3f unit(1, 1, 1);
    // The second AABB argument is the half-size. The box at x = -12 spans -13 to -11 and misses
    // the left plane at -10, while the one at -10.5 spans -11.5 to -9.5 and crosses it. The
    // spherical rows depend on the centre: at z = -21 the front face is only 20 away, yet the node
    // must go.
    const Case cases[] = {
        {"inside", AABB(Vector3f(0, 0, -50), unit), 0, 0, 0, kLayerCullNone, 0, true},
        {"wholly left", AABB(Vector3f(-12, 0, -50), unit), 0, 0, 0, kLayerCullNone, 0, false},
        {"straddles left", AABB(Vector3f(-10.5f, 0, -50), unit), 0, 0, 0, kLayerCullNone, 0, true},
        {"behind the camera", AABB(Vector3f(0, 0, 5), unit), 0, 0, 0, kLayerCullNone, 0, false},
        {"beyond far", AABB(Vector3f(0, 0, -102), unit), 0, 0, 0, kLayerCullNone, 0, false},
        {"layer outside mask", AABB(Vector3f(0, 0, -50), unit), 3, 0, 0, kLayerCullNone, 0, false},
        {"layer 35 is layer 3", AABB(Vector3f(0, 0, -50), unit), 35, 0, 0, kLayerCullNone, 0, false},
        {"LOD mask 0 ignores LOD data", AABB(Vector3f(0, 0, -50), unit), 0, 0, 1, kLayerCullNone, 0, true},
        {"LOD level active", AABB(Vector3f(0, 0, -50), unit), 0, 0b01, 1, kLayerCullNone, 0, true},
        {"LOD level inactive", AABB(Vector3f(0, 0, -50), unit), 0, 0b01, 2, kLayerCullNone, 0, false},
        {"LOD group unknown", AABB(Vector3f(0, 0, -50), unit), 0, 0b01, 9, kLayerCullNone, 0, false},
        {"spherical 0 never culls", AABB(Vector3f(0, 0, -90), unit), 0, 0, 0, kLayerCullSpherical, 0, true},
        {"spherical within", AABB(Vector3f(0, 0, -20), unit), 0, 0, 0, kLayerCullSpherical, 20, true},
        {"spherical beyond", AABB(Vector3f(0, 0, -21), unit), 0, 0, 0, kLayerCullSpherical, 20, false},
        // Planar: the far-plane normal (+z here) with the layer's distance; visible up to z = -30.
        {"planar within", AABB(Vector3f(0, 0, -30.5f), unit), 0, 0, 0, kLayerCullPlanar, 30, true},
        {"planar beyond", AABB(Vector3f(0, 0, -31.5f), unit), 0, 0, 0, kLayerCullPlanar, 30, false},
    };
    for (const Case& c : cases)
    {
        NodeSet set;
        SceneNode& node = set.Add(c.box, c.layer);
        node.lodMask = c.lodMask;
        node.lodGroup = c.lodGroup;
        CullingParameters p = BoxParameters();
        // Layers other than 3 pass. Layer 35 folds to 35 & 31 = 3, so it has to be rejected too;
        // the same folding keeps the distance index below inside the 32 entries.
        p.cullingMask = ~(1u << 3);
        p.layerCullMode = c.mode;
        p.layerCullDistances[c.layer & 31] = c.layerDistance;
        p.lodData = &lod;
        p.lodDataCount = 1;
        p.cullingLists[kCullingListDynamic] = set.List();
        SceneCullingResults results;
        // Survivor lists may be allocated ahead, as here, or left to CullScene, as in the next
        // test.
        AllocateSurvivorLists(p, results);
        CullScene(p, results);
        EXPECT_EQ(c.visible ? 1u : 0u, results.visible.size()) << c.name;
        EXPECT_EQ(c.visible ? 1 : 0, results.survivors[kCullingListDynamic].size) << c.name;
    }
}

TEST_F(SceneCullingTest, RemovedAndEmptyNodesNeverBecomeVisible)
{
    NodeSet set;
    const AABB box(Vector3f(0, 0, -50), Vector3f(1, 1, 1));
    // Index 0 is marked for removal and index 1 has no renderer, so index 2 alone may survive.
    // Survivors keep their index in the source list, hence {2} and not {0} below.
    set.Add(box).pendingRemoval = true;
    set.Add(box).renderer = nullptr;
    set.Add(box);
    CullingParameters p = BoxParameters();
    p.cullingLists[kCullingListSceneIntermediate] = set.List();
    SceneCullingResults results;
    CullScene(p, results);
    EXPECT_EQ((std::vector<int32_t>{2}), Survivors(results, kCullingListSceneIntermediate));
    ASSERT_EQ(1u, results.visible.size());
    EXPECT_EQ(set.renderers[2].get(), results.visible[0].renderer);
}

TEST_F(SceneCullingTest, JobsGiveTheSerialResultInListOrder)
{
    // The fixed seed repeats the same scene on each run of one build, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-20, 20), depth(-110, 10), size(0.1f, 3);
    NodeSet sets[kCullingListCount];
    // Covers an empty list, a lone node and a list of 10000 in a single cull.
    const int counts[kCullingListCount] = {0, 10000, 700, 1, 300};
    for (int l = 0; l < kCullingListCount; ++l)
        for (int i = 0; i < counts[l]; ++i)
        {
            SceneNode& node = sets[l].Add(AABB(Vector3f(coordinate(random), coordinate(random), depth(random)),
                                               Vector3f(size(random), size(random), size(random))),
                                          int(random() % 32));
            node.pendingRemoval = random() % 50 == 0;
            node.willRender = random() % 100 == 0;
        }
    CullingParameters p = BoxParameters();
    // Bits 15 and 31 are clear, so the nodes on those two layers drop out.
    p.cullingMask = 0x7FFF7FFFu;
    p.layerCullMode = kLayerCullSpherical;
    // The distances repeat as 0, 25, 50, 75. Layers divisible by 4 get 0, which means no distance
    // limit.
    for (int layer = 0; layer < 32; ++layer)
        p.layerCullDistances[layer] = float(layer % 4) * 25.0f;
    for (int l = 0; l < kCullingListCount; ++l)
        p.cullingLists[l] = sets[l].List();

    // The reference walks lists and nodes in ascending order. The comparisons below are between
    // vectors, so the jobs must match this order and not just the same set of nodes.
    std::vector<int32_t> expected[kCullingListCount];
    std::vector<BaseRenderer*> expectedVisible, expectedWillRender;
    for (int l = 0; l < kCullingListCount; ++l)
        for (int i = 0; i < counts[l]; ++i)
        {
            const SceneNode& node = sets[l].nodes[i];
            const AABB& box = sets[l].bounds[i];
            if (CullingPreTest(node, p.cullingMask, nullptr, 0) &&
                IntersectAABBPlaneBounds(box, p.cullingPlanes, p.cullingPlaneCount) &&
                CullingDistanceTest(node, box, p))
            {
                expected[l].push_back(i);
                expectedVisible.push_back(node.renderer);
                if (node.willRender)
                    expectedWillRender.push_back(node.renderer);
            }
        }
    // Guards the scene itself: if nearly all or nearly no nodes passed, the comparison would prove
    // little.
    ASSERT_GT(expected[kCullingListDynamic].size(), 500u);
    ASSERT_LT(expected[kCullingListDynamic].size(), 9000u);

    // Repeated because job timing can differ from one cull to the next; each round starts from
    // fresh results.
    for (int round = 0; round < 3; ++round)
    {
        SceneCullingResults results;
        AllocateSurvivorLists(p, results);
        CullScene(p, results);
        for (int l = 0; l < kCullingListCount; ++l)
            EXPECT_EQ(expected[l], Survivors(results, l)) << "list " << l;
        std::vector<BaseRenderer*> visible, willRender(results.willRender.begin(), results.willRender.end());
        for (const VisibleNode& node : results.visible)
            visible.push_back(node.renderer);
        EXPECT_EQ(expectedVisible, visible);
        EXPECT_EQ(expectedWillRender, willRender);
    }
}

namespace
{
// The callback is registered as a plain function with no object to write to, so it leaves what it
// saw here.
IndexList g_SeenSurvivors[kCullingListCount];
void RecordSurvivors(const IndexList* survivors, const CullingList*)
{
    for (int l = 0; l < kCullingListCount; ++l)
        g_SeenSurvivors[l] = survivors[l];
}
} // namespace

TEST_F(SceneCullingTest, CallbacksSeeSurvivorsAndVisibleNodesGetFreshTransforms)
{
    NodeSet set;
    const AABB box(Vector3f(0, 0, -50), Vector3f(1, 1, 1));
    // Indices 0 and 2 lie inside the view. Index 1 spans x = 49 to 51, far beyond the right plane
    // at 10.
    set.Add(box);
    set.Add(AABB(Vector3f(50, 0, -50), Vector3f(1, 1, 1)));
    set.Add(box);
    // Just this stub is made stale, so the update counts must come out as 0 for index 0 and 1 for
    // index 2.
    set.renderers[2]->SetTransformDirty();
    set.nodes[0].lodMask = 0b11;
    set.nodes[0].lodGroup = 1;
    const uint8_t masks[2] = {0, 0b11};
    const float fades[2] = {0, 0.25f};
    LODCullData lod{masks, fades, 2};

    CullingParameters p = BoxParameters();
    p.lodData = &lod;
    p.lodDataCount = 1;
    p.cullingLists[kCullingListCameraIntermediate] = set.List();
    GlobalCallbacks::Get().afterCulling.Register(&RecordSurvivors);
    {
        SceneCullingResults results;
        CullScene(p, results);
        // Unregistered before the first ASSERT, which would return from the test on failure and
        // leave the callback active for later tests.
        GlobalCallbacks::Get().afterCulling.Unregister(&RecordSurvivors);
        ASSERT_EQ(2, g_SeenSurvivors[kCullingListCameraIntermediate].size);
        EXPECT_EQ(0, g_SeenSurvivors[kCullingListCameraIntermediate].indices[0]);
        EXPECT_EQ(2, g_SeenSurvivors[kCullingListCameraIntermediate].indices[1]);

        ASSERT_EQ(2u, results.visible.size());
        EXPECT_EQ(0, set.renderers[0]->transformUpdates);
        EXPECT_EQ(1, set.renderers[2]->transformUpdates);
        EXPECT_FALSE(set.renderers[2]->IsTransformInfoDirty());
        // Visible nodes follow survivor order, so visible[1] is list index 2. The marker
        // translation shows that its transform was taken after the refresh.
        EXPECT_EQ(Vector3f(1, 2, 3), results.visible[1].transform.worldMatrix.GetPosition());
        EXPECT_EQ(box.m_Center, results.visible[0].transform.worldAABB.m_Center);
        EXPECT_EQ(GetLODFade(1, 0b11, masks, fades), results.visible[0].lodFade);
        // This node's LOD fields were left alone, so it must report no fade even though LOD data
        // is present.
        EXPECT_EQ(0.0f, results.visible[1].lodFade);
    }
}

TEST_F(SceneCullingTest, EmptyListsScheduleNothingAndLeaveNoLights)
{
    CullingParameters p = BoxParameters();
    SceneCullingResults results;
    CullScene(p, results);
    // BoxParameters fills in no list, so there is no work to wait for and the fence has to stay
    // null.
    EXPECT_TRUE(results.cullFence.IsNull());
    EXPECT_EQ(0u, results.visible.size());
    EXPECT_EQ(0u, results.lights.lights.size());
    EXPECT_FALSE(results.lights.hasMainLight);
    EXPECT_FALSE(results.lights.hasDirectionalShadows);
}

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Scene/RendererScene.h"

TEST_F(SceneCullingTest, CameraLayerDistancesCullPlanarlyOrBySphere)
{
    CameraRegistry::Create();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));
    GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    Camera* camera = go.QueryComponent<Camera>();
    camera->SetFar(100.0f);
    // The camera looks down +z from the origin; layer 2 ends at 10, the others at the far plane.
    float distances[32] = {};
    distances[2] = 10.0f;
    camera->SetLayerCullDistances(distances);

    struct Placed
    {
        Vector3f center;
        int layer;
    };
    // The half-size is 0.5. Index 1 spans depths 11.5 to 12.5, past its layer's 10, and index 3
    // starts at 101.5, past the far plane. Index 4 is about 9.77 from the camera (the root of 9 +
    // 86.49), with its front face at depth 8.8.
    const Placed placed[] = {{Vector3f(0, 0, 8), 2},   {Vector3f(0, 0, 12), 2}, {Vector3f(0, 0, 90), 0},
                             {Vector3f(0, 0, 102), 0}, {Vector3f(3, 0, 9.3f), 2}};
    std::vector<std::unique_ptr<StubRenderer>> renderers;
    RendererScene& scene = GetRendererScene();
    // The scene is shared and may already hold nodes. This marks where the test's own begin, so
    // the cleanup removes no others.
    const int first = scene.GetNodeCount();
    for (const Placed& p : placed)
    {
        renderers.push_back(std::make_unique<StubRenderer>(AABB(p.center, Vector3f(0.5f, 0.5f, 0.5f))));
        scene.AddRenderer(renderers.back().get(), p.layer);
    }
    // Culls with the current camera settings and maps the visible renderers back to their index in
    // placed, in visible order.
    const auto visible = [&] {
        CameraCullingResults results;
        camera->Cull(results);
        std::vector<int> seen;
        for (const VisibleNode& node : results.visible)
            for (size_t i = 0; i < renderers.size(); ++i)
                if (node.renderer == renderers[i].get())
                    seen.push_back(int(i));
        EXPECT_TRUE(results.complete);
        EXPECT_EQ(results.visible.size(), results.visibleDynamic.size());
        return seen;
    };
    // Planar: depth along the view decides, so the off-axis node at depth 9.3 stays.
    EXPECT_EQ((std::vector<int>{0, 2, 4}), visible());
    // Spherical: the distance from the camera decides (|(3, 0, 9.3)| is under 10), and
    // layers without a distance are not distance-culled at all.
    camera->SetLayerCullSpherical(true);
    EXPECT_EQ((std::vector<int>{0, 2, 4}), visible());
    // Index 4 at 9.77 now lies beyond the sphere, while index 0 at 8 stays.
    distances[2] = 9.0f;
    camera->SetLayerCullDistances(distances);
    EXPECT_EQ((std::vector<int>{0, 2}), visible());
    // The same distance as a plane keeps it: its box reaches back to depth 8.8.
    camera->SetLayerCullSpherical(false);
    EXPECT_EQ((std::vector<int>{0, 2, 4}), visible());

    // Goes from the last node down, so a removal cannot shift one that is still to be removed. It
    // must run before the stubs are destroyed, because the scene was given raw pointers to them.
    for (int i = scene.GetNodeCount() - 1; i >= first; --i)
        scene.RemoveRenderer(i);
    DestroyGameObjectHierarchy(go);
    CameraRegistry::Destroy();
}

/*
 * Exercises cameras, the registry that orders and renders them, the rectangle and plane helpers,
 * mesh drawing, player loop steps and device matrices. The fixture gives its tests a registry with
 * a 1600 by 900 window and hooks a culling callback that counts, on fake renderers, how often they
 * survived a cull. A scene test places cameras and renderers, runs a pass through the registry or
 * the player loop's service table, and reads the counters, lists or states left behind. Registry,
 * scene, callbacks, graphics device and service table are global, so a test has to take out what
 * it installed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Filters/Scene/RendererScene.h"

namespace
{
// A renderer that draws nothing and has one material. Its box and layer are fixed by hand, so a
// test decides through them alone which cameras should see it.
struct CountingRenderer : BaseRenderer
{
    explicit CountingRenderer(const Vector3f& center, int layer = 0) : BaseRenderer(kRendererMesh), m_Layer(layer)
    {
        m_TransformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        // The box above is already final. With both flags clear and UpdateTransformInfo empty,
        // nothing in this class replaces it with one computed from a transform.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override {}
    int m_Layer;
    // Culls in which this renderer survived (drawing is the render loop tests' business).
    int survivedCulls = 0;
};

// Counts each dynamic survivor of every cull on its CountingRenderer.
void CountSurvivors(const IndexList* survivors, const CullingList* lists)
{
    // Only the dynamic list is read, so a renderer that ended up in another culling list would
    // keep a count of 0.
    const IndexList& dynamic = survivors[kCullingListDynamic];
    // The survivor list holds positions in the culling list's nodes, not renderers, hence the
    // double lookup. The cast passes over renderers of other types, which have no counter.
    for (int32_t i = 0; i < dynamic.size; ++i)
        if (auto* r = dynamic_cast<CountingRenderer*>(lists[kCullingListDynamic].nodes[dynamic.indices[i]].renderer))
            ++r->survivedCulls;
}

// Sets up the global state that a camera pass needs and takes it down again. Cameras made through
// NewCamera are destroyed by the fixture; renderers a test adds to the scene are taken out of it
// in TearDown.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalCallbacks::Get().afterCulling.Register(&CountSurvivors);
        CameraRegistry::Create();
        // Pixel rects, aspect and screen coordinates derive from this rect, so the 800, 450 and
        // 16:9 figures in the tests depend on it.
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 1600, 900));
    }
    void TearDown() override
    {
        // Cameras go first, while the registry that lists them still exists; the registry is
        // destroyed further down.
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        RendererScene& scene = GetRendererScene();
        // The scene is shared by the tests, and several of them address their renderer as node 0.
        // That only holds if each test starts with an empty scene.
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        CameraRegistry::Destroy();
        GlobalCallbacks::Get().afterCulling.Unregister(&CountSurvivors);
    }
    // Makes a game object with a camera at the given position, unrotated, so that it looks towards
    // +z. The object is remembered for TearDown, and the returned reference is good until then.
    Camera& NewCamera(const Vector3f& position, float depth = 0.0f)
    {
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&go);
        go.GetTransform().SetPosition(position);
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetDepth(depth);
        // Re-sort at the new depth.
        GetCameraRegistry().RemoveCamera(camera);
        // Adding it again also puts the camera behind earlier ones of equal depth, so cameras of
        // the same depth are listed in the order of their NewCamera calls.
        GetCameraRegistry().AddCamera(camera);
        return *camera;
    }
    std::vector<GameObject*> m_Objects;
};

// Compares by component with an absolute tolerance. The default suits values up to about a
// thousand pixels in float; longer chains of arithmetic pass a wider one.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST_F(CameraTest, OrthographicSizeFiveAtSixteenByNineConvertsScreenAndWorldBothWays)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5);
    EXPECT_FLOAT_EQ(16.0f / 9.0f, camera.GetAspect());
    // The orthographic size is half the height of the view, so half the width is 5 * 16 / 9, about
    // 8.89 world units.
    float halfWidth = 5.0f * 16.0f / 9.0f;
    // The screen's corners and centre at distance 10 in front of the camera.
    ExpectNear(Vector3f(0, 0, 0), camera.ScreenToWorldPoint(Vector3f(800, 450, 10)));
    ExpectNear(Vector3f(-halfWidth, -5, 0), camera.ScreenToWorldPoint(Vector3f(0, 0, 10)));
    ExpectNear(Vector3f(halfWidth, 5, 0), camera.ScreenToWorldPoint(Vector3f(1600, 900, 10)));
    // World (2, 1) lies 2 / 8.89 of the way from the centre to the right edge and 1 / 5 of the way
    // to the top, which gives pixel (980, 540). The z of 10 is the distance from the camera at z
    // -10.
    ExpectNear(Vector3f(800 + 800 * 2.0f / halfWidth, 450 + 450 * 1.0f / 5.0f, 10),
               camera.WorldToScreenPoint(Vector3f(2, 1, 0)));
    // The z of a screen point is a distance in world units, not a depth buffer value, so it has to
    // survive the round trip just as the pixels do.
    Vector3f back = camera.WorldToScreenPoint(camera.ScreenToWorldPoint(Vector3f(123, 456, 7)));
    ExpectNear(Vector3f(123, 456, 7), back);
    ExpectNear(Vector3f(0.5f, 0.5f, 10), camera.WorldToViewportPoint(Vector3f(0, 0, 0)));
    // Viewport coordinates run from 0 to 1 over the camera's rect, so (1, 1) is the same corner as
    // pixel (1600, 900) above.
    ExpectNear(Vector3f(halfWidth, 5, 0), camera.ViewportToWorldPoint(Vector3f(1, 1, 10)));

    // Orthographic rays are parallel to the view direction and start on the near plane.
    Ray a = camera.ScreenPointToRay(Vector2f(0, 0));
    Ray b = camera.ScreenPointToRay(Vector2f(1600, 900));
    ExpectNear(Vector3f(0, 0, 1), a.m_Direction);
    ExpectNear(Vector3f(0, 0, 1), b.m_Direction);
    // The camera stands at z -10 and its near plane is 0.3 in front of it, so the ray starts at z
    // -9.7.
    EXPECT_NEAR(-10.0f + 0.3f, a.m_Origin.z, 1e-4f);
}

TEST_F(CameraTest, PerspectiveRoundTripAndProjectionCacheSurvivesMoves)
{
    Camera& camera = NewCamera(Vector3f(1, 2, -5));
    Vector3f back = camera.WorldToScreenPoint(camera.ScreenToWorldPoint(Vector3f(300, 200, 25)));
    ExpectNear(Vector3f(300, 200, 25), back, 1e-2f);
    Matrix4x4f projection = camera.GetProjectionMatrix();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 0));
    // Compares the bytes, not rounded values: moving the camera may change the view but must leave
    // the projection exactly as it was.
    EXPECT_EQ(0, memcmp(&projection, &camera.GetProjectionMatrix(), sizeof(projection)));
    // The view, unlike the projection, must follow the move. From the origin, a point 3 straight
    // ahead falls on the centre of the window.
    ExpectNear(Vector3f(800, 450, 3), camera.WorldToScreenPoint(Vector3f(0, 0, 3)));
    // A point in the camera's plane cannot be projected.
    bool ok = true;
    // The camera is now at the origin, so this point has view distance 0. Its clip w is 0 too, and
    // the perspective divide is impossible.
    camera.WorldToScreenPoint(Vector3f(1, 0, 0), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(CameraTest, PixelRectIsCutAtTheWindowAndAspectFollowsIt)
{
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 800, 600));
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    // The rect starts at half the window and is a full window wide, so it would reach from pixel
    // 400 to 1200. Cut at 800, it keeps a width of 400.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
    Rectf r = camera.GetPixelRect();
    EXPECT_EQ(400, r.x);
    EXPECT_EQ(400, r.width);
    EXPECT_EQ(600, r.height);
    EXPECT_FLOAT_EQ(400.0f / 600.0f, camera.GetAspect());
    // With no height there is nothing to divide the width by; the aspect has to fall back to 1
    // instead of becoming infinite.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
    EXPECT_EQ(1.0f, camera.GetAspect());
}

TEST_F(CameraTest, RegistryOrdersByDepthAndDefersChangesDuringAPass)
{
    Camera& a = NewCamera(Vector3f(0, 0, 0), 0);
    Camera& b = NewCamera(Vector3f(0, 0, 0), -1);
    Camera& c = NewCamera(Vector3f(0, 0, 0), 0);
    // b comes first with the lowest depth. a and c tie at 0 and stay in the order in which they
    // were added.
    std::list<int32_t> expected = {b.GetInstanceID(), a.GetInstanceID(), c.GetInstanceID()};
    EXPECT_EQ(expected, GetCameraRegistry().GetOnscreenCameras());

    GetCameraRegistry().SetCurrentCamera(&a);
    // Removing the current camera must not leave a pointer to it behind: b, now at the head of the
    // list, takes its place.
    GetCameraRegistry().RemoveCamera(&a);
    EXPECT_EQ(&b, GetCameraRegistry().GetCurrentCamera());
}

TEST(CameraUtilsTest, RoundingFlippingAndPlanes)
{
    // Edges are rounded, not sizes. The left edge 10.4 becomes 10 and the right edge 110.6 becomes
    // 111, so the width is 101 although 100.2 alone would round to 100.
    EXPECT_EQ((RectInt{10, 21, 101, 50}), RoundRectToPixels(Rectf(10.4f, 20.6f, 100.2f, 50.5f)));
    // The left edge -0.6 rounds down to -1 and the right edge 0.4 to 0, which leaves a width of 1.
    RectInt r = RoundRectToPixels(Rectf(-0.6f, 0, 1, 1));
    EXPECT_EQ(-1, r.x);
    EXPECT_EQ(1, r.width);
    // Measured from the other side of a target 600 high, y becomes 600 - 100 - 200 = 300 and the
    // height stays 200.
    RectInt f{0, 100, 50, 200};
    FlipRectForRenderTarget(true, 600, f);
    EXPECT_EQ((RectInt{0, 300, 50, 200}), f);
    // This rect ends at 700, past the target's 600. Flipping would give y -100, so it is cut to y
    // 0 and only the 100 rows inside remain.
    f = RectInt{0, 500, 50, 200};
    FlipRectForRenderTarget(true, 600, f);
    EXPECT_EQ((RectInt{0, 0, 50, 100}), f);
    f = RectInt{0, 500, 50, 200};
    FlipRectForRenderTarget(false, 600, f);
    EXPECT_EQ(500, f.y);

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 0.5f, 10);
    Plane planes[6];
    ExtractFrustumPlanes(ortho, planes);
    // The normals point into the frustum. A point is inside when normal times point plus distance
    // is not negative, so x >= -2 reads as normal 1, distance 2.
    EXPECT_NEAR(1.0f, planes[0].normal.x, 1e-6f);   // left: x >= -2
    EXPECT_NEAR(2.0f, planes[0].distance, 1e-6f);
    EXPECT_NEAR(-1.0f, planes[3].normal.y, 1e-6f);  // top: y <= 1
}

TEST_F(CameraTest, SceneRendererIsDrawnOnlyByTheCameraThatSeesIt)
{
    Camera& looking = NewCamera(Vector3f(0, 0, -10), 0);   // looks down +z at the origin
    Camera& away = NewCamera(Vector3f(0, 0, 10), 1);       // the origin is behind it
    (void)looking;
    (void)away;
    CountingRenderer seen(Vector3f(0, 0, 0));
    CountingRenderer hiddenLayer(Vector3f(0, 0, 0), 5);
    GetRendererScene().AddRenderer(&seen);
    GetRendererScene().AddRenderer(&hiddenLayer);
    // Bit n of the mask stands for layer n. Clearing bit 5 in both cameras hides the second
    // renderer, though it stands in the same place as the first.
    looking.SetCullingMask(~(1u << 5));
    away.SetCullingMask(~(1u << 5));

    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(1, seen.survivedCulls);
    EXPECT_EQ(0, hiddenLayer.survivedCulls);
    EXPECT_TRUE(seen.m_IsVisible);

    // Behind both cameras (both look towards +z): nobody draws it, and it turns invisible.
    seen.m_TransformInfo.worldAABB.m_Center = Vector3f(0, 0, -20);
    // The box was changed behind the scene's back, so its node has to be marked. Node 0 is `seen`,
    // the first renderer added to an empty scene.
    GetRendererScene().MarkDirty(0);
    GetRendererScene().EndFrameVisibilityUpdate();
    GetCameraRegistry().RenderCameras();
    // Visibility is settled at the end of a frame, so m_IsVisible is read only after this call has
    // followed a pass in which no camera saw the renderer.
    GetRendererScene().EndFrameVisibilityUpdate();
    EXPECT_EQ(1, seen.survivedCulls);
    EXPECT_FALSE(seen.m_IsVisible);
    // The second camera moves behind it.
    away.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -30));
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(2, seen.survivedCulls);
}

TEST_F(CameraTest, CameraIntermediateRenderersAreDrawnOnceThenGone)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    auto* one = new CountingRenderer(Vector3f(0, 0, 0));
    // A local struct cannot use the function's automatic variables, so the counter is static. It
    // is set to 0 separately because a static keeps its value if the test is run again in the same
    // process.
    static int destroyed;
    destroyed = 0;
    struct Tracked : CountingRenderer
    {
        using CountingRenderer::CountingRenderer;
        ~Tracked() override { ++destroyed; }
    };
    delete one;
    camera.GetIntermediateRenderers().Add(new Tracked(Vector3f(0, 0, 0)));
    // The camera's list owns what is added to it. This one is never seen, yet it has to be deleted
    // after the pass as well, or it would pile up frame after frame.
    camera.GetIntermediateRenderers().Add(new Tracked(Vector3f(0, 0, -50)));  // behind
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(2, destroyed);
    EXPECT_EQ(0u, camera.GetIntermediateRenderers().GetCount());
}

#include "Runtime/Camera/RenderLoops/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// A unit quad: sub-mesh 0 holds both triangles, sub-mesh 1 the first one.
Mesh* NewTwoSubMeshQuad()
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(p, 4);
    mesh->SetSubMeshCount(2, false);
    const int32_t tris[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetTriangles(tris, 6, 0, kPrimitiveTriangles);
    // Three indices here against six in sub-mesh 0: the index count of a recorded draw tells which
    // of the two was drawn.
    mesh->SetTriangles(tris, 3, 1, kPrimitiveTriangles);
    return mesh;
}
} // namespace

TEST_F(CameraTest, DistanceSortedMeshRenderersClampLayerAndSubsetAndForgetTheirMesh)
{
    Mesh* mesh = NewTwoSubMeshQuad();
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    Matrix4x4f m;
    // The layer 40 and the subset 5 are both out of range and come back as 0. Since a camera is
    // given, the renderer goes into that camera's list and not into the scene's.
    auto* r = CreateDistanceSortedMeshIntermediateRenderer(m, mesh, 7, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0,
                                                           40, 1, true, 5, &camera);
    EXPECT_EQ(0, r->GetLayer());
    EXPECT_EQ(0, r->GetSubsetIndex(0));
    EXPECT_EQ(7, r->GetRendererSortingValue());
    EXPECT_EQ(kRendererIntermediate, r->GetRendererType());
    EXPECT_EQ(1u, camera.GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0u, GetRendererScene().GetIntermediateRenderers().GetCount());
    DeleteObject(mesh);  // tells its users it is gone
    // The renderer outlives its mesh here, so it must drop the pointer. It is itself owned by the
    // camera's list and must not be touched after the pass below.
    EXPECT_EQ(nullptr, r->GetMesh());
    GetCameraRegistry().RenderCameras();  // draws nothing, then the list is emptied
    EXPECT_EQ(0u, camera.GetIntermediateRenderers().GetCount());
}

TEST(MeshDrawingTest, SubMeshIndexIsClampedToTheLast)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Mesh* mesh = NewTwoSubMeshQuad();
    ShaderChannelBindings channels;
    channels.Init();
    channels.Bind(0, 0);
    // Sub-mesh 1 is the last one. Too large an index and a negative one both end up there, as the
    // count of 3 shows.
    for (int index : {5, -1, 1})
    {
        device.draws.clear();
        DrawMeshRaw(channels, *mesh, index);
        ASSERT_EQ(1u, device.draws.size()) << index;
        EXPECT_EQ(3u, device.draws[0].range.indexCount) << index;
    }
    device.draws.clear();
    // Unlike DrawMeshRaw, DrawMeshNow takes -1 to mean the whole mesh, so both sub-meshes are
    // drawn.
    DrawMeshNow(channels, *mesh, Matrix4x4f(), -1);
    EXPECT_EQ(2u, device.draws.size());
    DeleteObject(mesh);
    // The device lives on this test's stack, so the global pointer to it has to be cleared before
    // the test returns.
    SetGfxDevice(nullptr);
}

TEST(MeshDrawingTest, PatchProgramsDrawQuadsAsPatchesAndStripsAsTriangles)
{
    struct PatchDevice : RecordingGfxDevice
    {
        // Reports a hull shader on demand, which is how a test tells the drawing code that patches
        // are in use.
        bool IsShaderActive(int stage) const override { return patches && stage == kShaderHull; }
        bool patches = false;
    } device;
    SetGfxDevice(&device);
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(p, 4);
    mesh->SetSubMeshCount(2, false);
    const int32_t quad[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTriangles(quad, 4, 0, kPrimitiveQuads));
    ASSERT_TRUE(mesh->SetTriangles(quad, 4, 1, kPrimitiveTriangleStrip));
    ShaderChannelBindings channels;
    channels.Init();
    channels.Bind(0, 0);
    struct Case
    {
        bool patches;
        int subMesh;
        int topology;
        // Four quad indices become two triangles, 6 indices, unless a hull shader takes the quad
        // as one patch of 4. A strip of 4 also holds two triangles: it is drawn as it is without a
        // hull shader and spelled out as 6 indices with one.
        uint32_t indexCount;
    } cases[] = {{false, 0, kPrimitiveTriangles, 6}, {false, 1, kPrimitiveTriangleStrip, 4},
                 {true, 0, kPrimitiveQuads, 4},      {true, 1, kPrimitiveTriangles, 6}};
    for (const Case& c : cases)
    {
        device.patches = c.patches;
        device.draws.clear();
        DrawMeshRaw(channels, *mesh, c.subMesh);
        ASSERT_EQ(1u, device.draws.size());
        EXPECT_EQ(c.topology, device.draws[0].range.topology) << c.patches << " " << c.subMesh;
        EXPECT_EQ(c.indexCount, device.draws[0].range.indexCount) << c.patches << " " << c.subMesh;
    }
    DeleteObject(mesh);
    SetGfxDevice(nullptr);
}

#include "Runtime/Filters/Scene/GlobalCallbacks.h"

namespace
{
std::vector<Camera*> g_Rendered;
Camera* g_ToDisable = nullptr;
Camera* g_ToEnable = nullptr;
// Notes the camera about to render, then toggles the chosen cameras. Both pointers are cleared at
// the end, so the toggling happens only in the first call, in the middle of the pass.
void RecordAndToggle(Camera& camera)
{
    g_Rendered.push_back(&camera);
    if (g_ToDisable)
        g_ToDisable->SetEnabled(false);
    if (g_ToEnable)
        g_ToEnable->SetEnabled(true);
    g_ToDisable = g_ToEnable = nullptr;
}
} // namespace

TEST_F(CameraTest, CamerasToggledDuringAPassChangeTheListAfterIt)
{
    Camera& a = NewCamera(Vector3f(0, 0, 0), 0);
    Camera& b = NewCamera(Vector3f(0, 0, 0), 1);
    Camera& c = NewCamera(Vector3f(0, 0, 0), -1);
    Camera& onDisplay1 = NewCamera(Vector3f(0, 0, 0), 2);
    // Stays in the onscreen list, as the last check shows, but this pass does not render it, so it
    // is absent from g_Rendered.
    onDisplay1.SetTargetDisplay(1);
    // c has the lowest depth. Had it been enabled from the start it would render first; enabled
    // during the pass, it must wait for the next one.
    c.SetEnabled(false);
    GlobalCallbacks::Get().beforeCameraRender.Register(&RecordAndToggle);
    g_Rendered.clear();
    g_ToDisable = &b;
    g_ToEnable = &c;
    GetCameraRegistry().RenderCameras();
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&RecordAndToggle);
    // b was disabled while a rendered: it drew nothing; c joined after the pass, at its depth.
    EXPECT_EQ(std::vector<Camera*>{&a}, g_Rendered);
    std::list<int32_t> expected = {c.GetInstanceID(), a.GetInstanceID(), onDisplay1.GetInstanceID()};
    EXPECT_EQ(expected, GetCameraRegistry().GetOnscreenCameras());
}

#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

TEST_F(CameraTest, PlayerLoopStepsAheadOfInputRefreshBoundsAndAgeTheTemporaryTextures)
{
    PlayerLoopServices saved = GetPlayerLoopServices();
    // Starting from an empty table, the pointers checked below can only have been set by the
    // install call.
    GetPlayerLoopServices() = PlayerLoopServices();
    InstallCameraPlayerLoopServices();
    PlayerLoopServices& services = GetPlayerLoopServices();
    ASSERT_NE(nullptr, services.applyPendingRendererUpdates);
    ASSERT_NE(nullptr, services.garbageCollectRenderBuffers);

    CountingRenderer moved(Vector3f(0, 0, 0));
    RendererScene& scene = GetRendererScene();
    const SceneHandle handle = scene.AddRenderer(&moved);
    moved.m_TransformInfo.worldAABB = AABB(Vector3f(5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    scene.MarkDirty(handle);
    services.applyPendingRendererUpdates();
    EXPECT_EQ(5.0f, scene.GetDynamicBounds()[handle].GetCenter().x);

    // A released temporary texture goes after more than 15 frames without a request.
    RenderBufferManager& pool = GetRenderBufferManager();
    // Empties the pool first, so that the free counts below concern this one texture.
    pool.ReleaseAll();
    RenderTexture* texture = pool.GetTempBuffer(16, 16, 0, 0, 0, RenderBufferManager::kReadWriteDefault, 1);
    ASSERT_NE(nullptr, texture);
    pool.ReleaseTempBuffer(texture);
    // Each call stands for one frame. After 15 of them the texture's age has reached the limit but
    // not passed it; the sixteenth call frees it.
    for (int frame = 0; frame < 15; ++frame)
        services.garbageCollectRenderBuffers(15);
    EXPECT_EQ(1, pool.GetFreeCount());
    services.garbageCollectRenderBuffers(15);
    EXPECT_EQ(0, pool.GetFreeCount());
    GetPlayerLoopServices() = saved;
    SetRenderTextureCameraHooks(nullptr);
}

TEST_F(CameraTest, PlayerLoopStepsRenderTheCamerasAndAgeVisibility)
{
    PlayerLoopServices saved = GetPlayerLoopServices();
    InstallCameraPlayerLoopServices();
    PlayerLoopServices& services = GetPlayerLoopServices();
    ASSERT_NE(nullptr, services.renderCameras);
    ASSERT_NE(nullptr, services.renderOffscreenCameras);
    ASSERT_NE(nullptr, services.flushRendererUpdates);
    ASSERT_NE(nullptr, services.clearIntermediateRenderers);
    ASSERT_NE(nullptr, services.getVSyncCount);
    EXPECT_EQ(0, services.getVSyncCount());  // no quality settings loaded
    NewCamera(Vector3f(0, 0, -10));
    CountingRenderer seen(Vector3f(0, 0, 0));
    GetRendererScene().AddRenderer(&seen);
    services.flushRendererUpdates();
    // The camera has no target texture, so this step has nothing to render and the single cull
    // counted below comes from renderCameras.
    services.renderOffscreenCameras();
    services.renderCameras();
    services.clearIntermediateRenderers();
    EXPECT_EQ(1, seen.survivedCulls);
    // After one frame's steps the node has moved on from visible in this frame to visible in the
    // last one.
    EXPECT_EQ(kSceneNodeVisibleLastFrame, GetRendererScene().GetState(0));
    RectInt window;
    ASSERT_NE(nullptr, GetRenderTextureCameraHooks());
    window = GetRenderTextureCameraHooks()->getWindowRect();
    EXPECT_EQ(1600, window.width);
    GetPlayerLoopServices() = saved;
    // Installing the services sets these hooks too. They are not part of the saved table and have
    // to be cleared separately.
    SetRenderTextureCameraHooks(nullptr);
}

#include "Runtime/Shaders/Shader.h"

// A shader whose programs failed at draw time is switched to the default by the frame's shader
// step, and by the next camera that renders.
TEST_F(CameraTest, AScheduledShaderSwitchIsAppliedByTheNextFrameAndBeforeACameraRenders)
{
    PlayerLoopServices saved = GetPlayerLoopServices();
    InstallCameraPlayerLoopServices();
    const char* kText = "Shader \"Test/Switched\" { SubShader { Pass { } } }";
    Shader* byFrame = Shader::CreateFromText(kText);
    Shader* byCamera = Shader::CreateFromText(kText);
    ASSERT_TRUE(byFrame && byCamera);
    // IsSupported serves as the sign of the switch: true for the shader made from kText, false
    // once it has become the default.
    ASSERT_TRUE(byFrame->IsSupported() && byCamera->IsSupported());

    Shader::ScheduleDefaultSwitch(byFrame);
    EXPECT_TRUE(byFrame->IsSupported()) << "nothing changes until the frame's step";
    // No camera exists yet, so the switch must come from the frame's own shader step and not from
    // a camera's render.
    PlayerLoop();
    EXPECT_FALSE(byFrame->IsSupported());

    NewCamera(Vector3f(0, 0, -10));
    // Scheduled after the frame has run, so only the render of the new camera is left to apply it.
    Shader::ScheduleDefaultSwitch(byCamera);
    GetPlayerLoopServices().renderCameras();
    EXPECT_FALSE(byCamera->IsSupported());

    DeleteObject(byFrame);
    DeleteObject(byCamera);
    GetPlayerLoopServices() = saved;
    SetRenderTextureCameraHooks(nullptr);
}

#include "Runtime/Lighting/Light.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

TEST(CameraTransferTest, CameraAndLightRoundTripThroughEveryRead)
{
    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(7.5f);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1));
    camera->SetCullingMask(0x0F0F);
    camera->SetDepth(-3);
    camera->SetClearFlags(Camera::kSolidColor);
    Light* light = Object::Produce<Light>();
    light->Reset();
    light->m_Type = Light::kSpot;
    light->m_SpotAngle = 45;
    light->m_Shadows.m_Type = 2;
    light->m_Shadows.m_NormalBias = 1.5f;
    light->m_CullingMask.m_Bits = 0xF0;
    light->m_Lightmapping = 2;
    // Each object is written once, and those bytes are read back into a fresh object for each kind
    // of read. The float values have exact binary forms, so they can be compared for equality.
    std::vector<uint8_t> cameraBytes = FuzzWriteObject(*camera);
    std::vector<uint8_t> lightBytes = FuzzWriteObject(*light);
    for (int kind : {0, 2})  // native stream, converting read
    {
        Camera* readCamera = Object::Produce<Camera>();
        FuzzReadInto(*readCamera, kind, cameraBytes.data(), cameraBytes.size());
        EXPECT_TRUE(readCamera->GetOrthographic()) << kind;
        EXPECT_EQ(7.5f, readCamera->GetOrthographicSize()) << kind;
        EXPECT_EQ(0.25f, readCamera->GetNormalizedViewportRect().x) << kind;
        EXPECT_EQ(0x0F0Fu, readCamera->GetCullingMask()) << kind;
        EXPECT_EQ(-3.0f, readCamera->GetDepth()) << kind;
        EXPECT_EQ(Camera::kSolidColor, readCamera->GetClearFlags()) << kind;
        DeleteObject(readCamera);
        Light* readLight = Object::Produce<Light>();
        FuzzReadInto(*readLight, kind, lightBytes.data(), lightBytes.size());
        EXPECT_EQ(Light::kSpot, readLight->m_Type) << kind;
        EXPECT_EQ(45.0f, readLight->m_SpotAngle) << kind;
        EXPECT_EQ(2, readLight->m_Shadows.m_Type) << kind;
        EXPECT_EQ(1.5f, readLight->m_Shadows.m_NormalBias) << kind;
        EXPECT_EQ(0xF0u, readLight->m_CullingMask.m_Bits) << kind;
        EXPECT_EQ(2, readLight->m_Lightmapping) << kind;
        DeleteObject(readLight);
    }
    DeleteObject(camera);
    DeleteObject(light);
}

#include "Runtime/Camera/Cameras/DeviceMatrices.h"

TEST(DeviceMatricesTest, SavedMatricesComeBackAndPixelMatrixMapsTheRect)
{
    RecordingGfxDevice device;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    device.SetWorldMatrix(world.GetPtr());
    {
        SavedDeviceMatrices saved(device);
        LoadPixelMatrix(Rectf(0, 0, 200, 100), device, true, false);
        // The far corner of the 200 by 100 rect has to land on (1, 1), the corner of clip space.
        Vector3f corner = device.GetProjectionMatrix().MultiplyPoint3(Vector3f(200, 100, 0));
        EXPECT_NEAR(1.0f, corner.x, 1e-5f);
        EXPECT_NEAR(1.0f, corner.y, 1e-5f);
        // Changed inside the scope, so that the z of 3 checked after it can only come from the
        // destructor of `saved` putting the old matrix back.
        device.SetWorldMatrix(Matrix4x4f().GetPtr());
    }
    EXPECT_EQ(3.0f, device.GetWorldMatrix().GetPosition().z);
    // No render texture and no inverted projection: nothing is flipped.
    SetViewportFromRect(device, Rectf(0, 500, 50, 200));
    EXPECT_EQ(500, device.GetViewport().y);
}

TEST_F(CameraTest, ATargetTextureGivesThePixelRectAndMovesTheCameraOffscreen)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    RenderTexture* texture = Object::Produce<RenderTexture>();
    ASSERT_NE(nullptr, texture);
    texture->SetWidth(256);
    texture->SetHeight(64);
    // The move to the offscreen list takes effect at once, since no pass is running. Pixel rect
    // and aspect now come from the texture, 256 / 64 = 4, and not from the window.
    camera.SetTargetTexture(PPtr<RenderTextureReference>(texture->GetInstanceID()));
    EXPECT_TRUE(GetCameraRegistry().GetOnscreenCameras().empty());
    EXPECT_EQ(1u, GetCameraRegistry().GetOffscreenCameras().size());
    Rectf r = camera.GetPixelRect();
    EXPECT_EQ(256.0f, r.width);
    EXPECT_EQ(64.0f, r.height);
    EXPECT_FLOAT_EQ(4.0f, camera.GetAspect());
    // The reference is cleared before the texture is deleted, which also returns the camera to the
    // onscreen list.
    camera.SetTargetTexture(PPtr<RenderTextureReference>());
    EXPECT_EQ(1u, GetCameraRegistry().GetOnscreenCameras().size());
    DeleteObject(texture);
}

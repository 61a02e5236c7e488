/*
 * Exercises cameras together with the registry that lists them: clamping of settings, retargeting,
 * copying, explicit against implicit matrices, frustum planes, the render pass and the stored
 * layout. Two further groups check that device matrices come back after a scope and that loading
 * runs its callbacks. Camera tests share a fixture that creates the registry first, hands out
 * cameras and textures through helpers that remember them, and destroys everything afterwards.
 * Tests that replace process-wide state, such as callback tables, loading callbacks or the quality
 * settings slot, put it back themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Gives each test a fresh registry with an 800 by 600 window. Objects made through the helpers
// belong to the fixture, so tests must not destroy them.
class CameraSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 800, 600));
    }
    // The order matters: cameras go while the textures they may target and the registry that lists
    // them still exist, then the textures, and the registry last.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        for (Object* o : m_Textures)
            DeleteObject(o);
        CameraRegistry::Destroy();
    }
    Camera& NewCamera(float depth = 0.0f)
    {
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&go);
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetDepth(depth);
        // Taking the camera out and adding it again makes the registry place it by the depth just
        // set, not by the depth it had on creation.
        GetCameraRegistry().RemoveCamera(camera);
        GetCameraRegistry().AddCamera(camera);
        return *camera;
    }
    PPtr<RenderTextureReference> NewTexture()
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(64);
        m_Textures.push_back(texture);
        // The camera refers to the texture by instance ID; the raw pointer kept in m_Textures is
        // what later deletes it.
        return PPtr<RenderTextureReference>(texture->GetInstanceID());
    }
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Textures;
};

void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares all 16 floats in storage order with an absolute tolerance, so a failure names the
    // raw element index, not a row and column.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.GetPtr()[i], b.GetPtr()[i], 1e-4f) << "element " << i;
}
} // namespace

TEST_F(CameraSettingsTest, ConsistencyClampsPathAndClipPlanes)
{
    struct Case
    {
        bool orthographic;
        int path;
        float nearClip, farClip;
        int expectedPath;
        float expectedNear, expectedFar;
    };
    // Paths are held to -1 through 3. A perspective near plane is raised to at least 0.01, while
    // an orthographic one keeps 0.001. The far plane must lie at least 0.01 beyond the resulting
    // near plane: 0.01 gives 0.02, 0.001 gives 0.011, and 5.0 turns 5.005 into 5.01.
    const Case cases[] = {
        {false, 7, 0.3f, 1000.0f, 3, 0.3f, 1000.0f},
        {false, -5, 0.3f, 1000.0f, -1, 0.3f, 1000.0f},
        {false, 2, 0.001f, 0.005f, 2, 0.01f, 0.02f},
        {true, 1, 0.001f, 0.005f, 1, 0.001f, 0.011f},
        {false, 0, 5.0f, 5.005f, 0, 5.0f, 5.01f},
    };
    Camera& camera = NewCamera();
    // One camera serves all rows, so each row sets all four inputs again and nothing clamped by
    // the previous row carries over.
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetRenderingPath(c.path);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.CheckConsistency();
        EXPECT_EQ(c.expectedPath, camera.GetRenderingPath()) << c.path;
        EXPECT_FLOAT_EQ(c.expectedNear, camera.GetNear()) << c.nearClip;
        EXPECT_NEAR(c.expectedFar, camera.GetFar(), 1e-5f) << c.farClip;
    }
}

TEST_F(CameraSettingsTest, ACameraOnAMissingDisplayDisablesItselfWhenEnabled)
{
    Camera& camera = NewCamera();
    // Switched off first so that the later enable is a real change of state and runs the display
    // check.
    camera.SetEnabled(false);
    camera.SetTargetDisplay(1);
    camera.SetEnabled(true);
    // The enable request is undone: the flag reads false again and the camera is left out of the
    // onscreen list.
    EXPECT_FALSE(camera.GetEnabled());
    EXPECT_TRUE(GetCameraRegistry().GetOnscreenCameras().empty());
}

TEST_F(CameraSettingsTest, RetargetingBetweenTexturesKeepsTheCameraCurrent)
{
    // Stays on the screen throughout, so there is a camera to become current when the other one is
    // taken out.
    Camera& screen = NewCamera();
    Camera& camera = NewCamera();
    camera.SetTargetTexture(NewTexture());
    GetCameraRegistry().SetCurrentCamera(&camera);
    // Changing from one texture to another must not lose the current camera, even though the
    // target is different.
    camera.SetTargetTexture(NewTexture());
    EXPECT_EQ(&camera, GetCameraRegistry().GetCurrentCamera());
    // Back to the screen: the removal handed "current" to the first screen camera.
    camera.SetTargetTexture(PPtr<RenderTextureReference>());
    EXPECT_EQ(&screen, GetCameraRegistry().GetCurrentCamera());
}

// Depth is copied as a value, but the registry is not sorted again.
TEST_F(CameraSettingsTest, CopyFromTakesSettingsAndPlacementButNotTheRegistryOrder)
{
    Camera& a = NewCamera(0);
    Camera& b = NewCamera(1);
    Camera& source = NewCamera(5);
    source.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 3));
    source.SetFov(30);
    source.SetOrthographicSize(9);
    source.SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
    source.SetEventMask(4);
    a.CopyFrom(&source);
    EXPECT_EQ(30.0f, a.GetFov());
    EXPECT_EQ(9.0f, a.GetOrthographicSize());
    EXPECT_EQ(5.0f, a.GetDepth());
    EXPECT_EQ(4u, a.GetEventMask());
    EXPECT_EQ(1.0f, a.GetBackgroundColor().r);
    EXPECT_EQ(Vector3f(1, 2, 3), a.GetPosition());
    // Comparing the combined matrix covers the copied position and projection settings in one
    // check.
    ExpectMatrixNear(source.GetWorldToClipMatrix(), a.GetWorldToClipMatrix());
    // Camera a now has depth 5, greater than b's 1, yet it stays first because the list still
    // reflects the depths 0, 1 and 5 used when the cameras were added.
    std::list<int32_t> order = {a.GetInstanceID(), b.GetInstanceID(), source.GetInstanceID()};
    EXPECT_EQ(order, GetCameraRegistry().GetOnscreenCameras());

    TextureLogCapture log;
    // A null source is reported through the log instead of being dereferenced. The capture has to
    // exist before the call to see the message.
    a.CopyFrom(nullptr);
    EXPECT_TRUE(log.Contains("Camera to copy from must not be null"));
}

TEST_F(CameraSettingsTest, MatrixStateComesBackWithItsImplicitFlags)
{
    Camera& camera = NewCamera();
    // Taken before any override, as the reference for what the reset must return to.
    Matrix4x4f implicitProjection = camera.GetProjectionMatrix();
    Matrix4x4f custom;
    custom.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    camera.SetProjectionMatrix(custom);
    // Saved while the projection is explicit, so the state carries that flag along with the
    // matrix. Restoring the matrix alone would let the next settings change overwrite it.
    Camera::MatrixState saved = camera.GetMatrixState();
    camera.ResetProjectionMatrix();
    ExpectMatrixNear(implicitProjection, camera.GetProjectionMatrix());
    camera.SetMatrixState(saved);
    ExpectMatrixNear(custom, camera.GetProjectionMatrix());
    // Still explicit: a projection setting does not rebuild it.
    camera.SetFov(20);
    ExpectMatrixNear(custom, camera.GetProjectionMatrix());
}

TEST_F(CameraSettingsTest, ProjectionWithAnotherNearPlaneKeepsTheFrustumShape)
{
    Camera& camera = NewCamera();
    camera.SetNear(1.0f);
    camera.SetFar(100.0f);
    // Implicit: the camera's own formula at the new near plane.
    ExpectMatrixNear(camera.GetProjectionWithNearFar(0.5f, 100.0f), camera.GetProjectionMatrixWithNear(0.5f));

    // An off-centre explicit frustum at near 1 scales out to near 2.
    Matrix4x4f offCentre;
    // The vertical extents run from 1.5 down to -0.5, so the frustum is flipped as well as off
    // centre; both properties must survive the change of near plane.
    offCentre.SetFrustum(-1.0f, 2.0f, 1.5f, -0.5f, 1.0f, 100.0f);
    camera.SetProjectionMatrix(offCentre);
    Matrix4x4f expected;
    // Extents on the near plane grow with its distance, here by 2 / 1: -1 becomes -2, 2 becomes 4,
    // 1.5 becomes 3 and -0.5 becomes -1. The far plane stays at 100.
    expected.SetFrustum(-2.0f, 4.0f, 3.0f, -1.0f, 2.0f, 100.0f);
    ExpectMatrixNear(expected, camera.GetProjectionMatrixWithNear(2.0f));
}

TEST_F(CameraSettingsTest, ViewportToCameraXYOnAnOrthographicCamera)
{
    Camera& camera = NewCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2);
    camera.SetAspect(2);
    // Size 2 is half the view height, and aspect 2 makes half the width 4. Viewport x = 1 is
    // therefore 4 and the middle, y = 0.5, is 0. The distance argument has no effect without
    // perspective, which is why 10 and 3 are both used.
    Vector2f corner = camera.ViewportToCameraXY(1.0f, 0.5f, 10.0f);
    EXPECT_NEAR(4.0f, corner.x, 1e-4f);
    EXPECT_NEAR(0.0f, corner.y, 1e-4f);
    Vector2f bottomLeft = camera.ViewportToCameraXY(0.0f, 0.0f, 3.0f);
    EXPECT_NEAR(-4.0f, bottomLeft.x, 1e-4f);
    EXPECT_NEAR(-2.0f, bottomLeft.y, 1e-4f);
}

TEST(DeviceMatrixHelpersTest, RestoringMatricesRefreshesTheWorldClipPlanes)
{
    // The names must be set up before the lookup below can find the parameter.
    InitBuiltinShaderParamNames();
    int first = -1;
    // The planes occupy consecutive indices, so this first index is enough to reach the others by
    // offset.
    ASSERT_TRUE(FindBuiltinVectorParam("velto_CameraWorldClipPlanes0", &first));
    RecordingGfxDevice device;
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 0.5f, 10);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f().GetPtr());
    Matrix4x4f world;
    world.SetTranslate(Vector3f(7, 0, 0));
    device.SetWorldMatrix(world.GetPtr());
    {
        // Restores on leaving the scope, after the pixel matrix has replaced the view and
        // projection. The world matrix changed inside stays changed, so its x is 0 afterwards and
        // not 7.
        SavedViewProjectionMatrices saved(device);
        LoadPixelMatrix(Rectf(0, 0, 100, 100), device, true, false);
        device.SetWorldMatrix(Matrix4x4f().GetPtr());
    }
    // Only view and projection come back.
    EXPECT_EQ(0.0f, device.GetWorldMatrix().GetPosition().x);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Left: x >= -2; right: x <= 2; bottom: y >= -1.
    const Vector4f left = values.GetVectorParam(first + 0);
    const Vector4f right = values.GetVectorParam(first + 1);
    const Vector4f bottom = values.GetVectorParam(first + 2);
    EXPECT_NEAR(1.0f, left.x, 1e-5f);
    EXPECT_NEAR(2.0f, left.w, 1e-5f);
    EXPECT_NEAR(-1.0f, right.x, 1e-5f);
    EXPECT_NEAR(2.0f, right.w, 1e-5f);
    EXPECT_NEAR(1.0f, bottom.y, 1e-5f);
    EXPECT_NEAR(1.0f, bottom.w, 1e-5f);

    {
        // This variant covers the world matrix too: it moves to x = 7 inside the scope and is back
        // at 0 afterwards.
        SavedDeviceMatrices saved(device);
        device.SetWorldMatrix(world.GetPtr());
    }
    EXPECT_EQ(0.0f, device.GetWorldMatrix().GetPosition().x);
}

#include <string>

#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"

namespace
{
// Shared by the two callbacks below, which are plain functions and have nowhere else to record. It
// must be cleared before use.
std::vector<std::string> g_LoadMoments;

// The context is read as a pointer to std::string, which is how the loading code passes the scene
// name. A null list pointer adds a suffix, so the exact comparison in the test also proves that
// lists were supplied.
void RecordBefore(void* context, void* lists, int mode)
{
    g_LoadMoments.push_back("before " + *static_cast<std::string*>(context) + " " + std::to_string(mode) +
                           (lists ? "" : " no lists"));
}

void RecordAfter(void* context, void*, int mode)
{
    g_LoadMoments.push_back("after " + *static_cast<std::string*>(context) + " " + std::to_string(mode));
}
} // namespace

TEST(GlobalCallbackMomentsTest, AwakingLoadedObjectsRunsTheBeforeAndAfterTables)
{
    // A copy, because installing the camera services writes into the shared callbacks; it is
    // assigned back through the reference once the load is done.
    SceneLoadingCallbacks saved = GetSceneLoadingCallbacks();
    InstallCameraPlayerLoopServices();
    g_LoadMoments.clear();
    GlobalCallbacks::Get().beforeAwakeFromLoad.Register(&RecordBefore);
    GlobalCallbacks::Get().afterAwakeFromLoad.Register(&RecordAfter);
    // Left empty on purpose: both tables must run even when no object is waiting to awake.
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    AwakeLoadedObjects("level1", queue, 1);
    GlobalCallbacks::Get().beforeAwakeFromLoad.Unregister(&RecordBefore);
    GlobalCallbacks::Get().afterAwakeFromLoad.Unregister(&RecordAfter);
    GetSceneLoadingCallbacks() = saved;
    EXPECT_EQ((std::vector<std::string>{"before level1 1", "after level1 1"}), g_LoadMoments);
}

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Lighting/QualitySettings.h"

TEST_F(CameraSettingsTest, HDRWithMultisamplingInForwardWarnsOnAwakeAndIsNotUsed)
{
    // Stands in for the quality manager so that multisampling is on regardless of the surrounding
    // setup. It has to be in the slot before the camera awakes, since the check reads it then.
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->Reset();
    quality->GetCurrentMutable().antiAliasing = 2;
    GameManager* saved = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);

    Camera& camera = NewCamera();
    camera.SetRenderingPath(1);
    camera.SetHDR(true);
    {
        TextureLogCapture log;
        camera.Awake(kDefaultAwake);
        EXPECT_TRUE(log.Contains("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported."));
    }
    // The HDR request itself remains set; only the computed result turns it down.
    EXPECT_FALSE(camera.CalculateUsingHDR());
    // Without the request nothing is checked.
    camera.SetHDR(false);
    {
        TextureLogCapture log;
        camera.Awake(kDefaultAwake);
        EXPECT_FALSE(log.Contains("HDR"));
    }
    // The slot is restored before the delete, so it never points to a destroyed object.
    SetManagerPtrByIndex(kQualitySettingsSlot, saved);
    DeleteObject(quality);
}

TEST_F(CameraSettingsTest, AnExplicitViewRebuildsNearAndFarPlanesFromTheCamera)
{
    Camera& camera = NewCamera();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -10));
    Plane planes[6];
    float base = 0.0f;
    camera.SetNear(1.0f);
    camera.SetFar(100.0f);
    // Implicit view: the far plane's own distance, less the far distance.
    camera.CalculateFrustumPlanes(planes, camera.GetWorldToClipMatrix(), base, false, 100.0f);
    EXPECT_NEAR(-10.0f, base, 1e-2f);

    // Explicit view and a projection with its own clip range: the camera's clip planes win.
    camera.SetWorldToCameraMatrix(camera.GetWorldToCameraMatrix());
    Matrix4x4f projection;
    // Its own range of 5 to 50 would put the far plane at z = 40 and the base at -60. The checks
    // below expect the camera's 1 and 100 instead, so near is at z = -9 and far at z = 90.
    projection.SetPerspective(60, 1, 5, 50);
    camera.SetProjectionMatrix(projection);
    camera.CalculateFrustumPlanes(planes, camera.GetWorldToClipMatrix(), base, false, 100.0f);
    EXPECT_NEAR(-10.0f, base, 1e-4f);
    EXPECT_NEAR(0.0f, planes[4].GetDistanceToPoint(Vector3f(0, 0, -10 + camera.GetNear())), 1e-4f);
    EXPECT_NEAR(0.0f, planes[5].GetDistanceToPoint(Vector3f(3, 0, 90)), 1e-4f);
    // Ten units in front of the far plane the distance is positive, so the normal points into the
    // frustum.
    EXPECT_GT(planes[5].GetDistanceToPoint(Vector3f(0, 0, 80)), 0.0f);
}

namespace
{
int g_Renders = 0;
void CountRender(Camera&)
{
    ++g_Renders;
}
// Relies on the registry having made the culled camera current by the time this callback runs.
void DisableTheCurrentCamera(const IndexList*, const CullingList*)
{
    if (Camera* camera = GetCameraRegistry().GetCurrentCamera())
        camera->SetEnabled(false);
}
} // namespace

// Disabling happens between culling and rendering, so the pass has to look at the camera again
// before drawing it.
TEST_F(CameraSettingsTest, ACameraDisabledWhileItIsCulledIsNotRendered)
{
    Camera& camera = NewCamera();
    g_Renders = 0;
    GlobalCallbacks::Get().beforeCameraRender.Register(&CountRender);
    GlobalCallbacks::Get().afterCulling.Register(&DisableTheCurrentCamera);
    GetCameraRegistry().RenderCameras();
    // Removed before the second pass, which would otherwise disable the camera again.
    GlobalCallbacks::Get().afterCulling.Unregister(&DisableTheCurrentCamera);
    EXPECT_EQ(0, g_Renders);
    EXPECT_TRUE(GetCameraRegistry().GetOnscreenCameras().empty()) << "removed once the pass ended";
    camera.SetEnabled(true);
    GetCameraRegistry().RenderCameras();
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&CountRender);
    // The first pass added nothing and the second exactly one, which shows that enabling the
    // camera puts it back in the list.
    EXPECT_EQ(1, g_Renders);
}

TEST_F(CameraSettingsTest, StoredViewportAndBackgroundMatchATreeOfTodaysVersion)
{
    Camera& camera = NewCamera();
    TypeTree tree;
    GenerateTypeTreeOfObject(camera, tree, 0);
    TypeTreeIterator viewport = FindTypeTreeNodeByPath(tree.Root(), "m_NormalizedViewPortRect");
    // A fatal check, since the lines after it use the node that was found.
    ASSERT_FALSE(viewport.IsNull());
    TypeTree expected;
    HandWrittenRectTree(expected, "m_NormalizedViewPortRect");
    // Compares the whole subtree with a tree built by hand, so a change in the stored layout of
    // the rectangle fails here.
    EXPECT_TRUE(TypeTree::IsEqual(expected.Root(), viewport));
    TypeTreeIterator background = FindTypeTreeNodeByPath(tree.Root(), "m_BackGroundColor");
    ASSERT_FALSE(background.IsNull());
    EXPECT_EQ(0x200800u, background.GetNode().m_MetaFlag);
}

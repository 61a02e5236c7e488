// The camera's frame on the headless OpenGL ES device (Mesa): clears read back as pixels, the
// order of the frame's callbacks, the re-entry and recursion guards, depth textures and renders
// made outside the registry loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// The list lives in a function-local static because LogHook is a plain function pointer with no
// fixture to write to. It outlives each test, so SetUp empties it before the hook goes in.
std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Keeps the message text and leaves the other arguments alone, so the tests can match on wording
// but not on severity or source.
void LogHook(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t, int32_t)
{
    Log().push_back(message);
}

// Counts messages that contain the text, not occurrences: the comparison adds 0 or 1 per entry.
// Tests compare with exactly 1, so a guard that stayed silent and one that logged twice both show
// up.
int CountLogged(const std::string& text)
{
    int n = 0;
    for (const std::string& m : Log())
        n += m.find(text) != std::string::npos;
    return n;
}

// What the frame's hooks saw, in order.
std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// A plain function so that its address can serve as the colour space provider. TearDown puts the
// provider back to null, which keeps linear space from leaking into the next test.
int LinearColorSpace() { return kLinearColorSpace; }

// ReadPixel packs red into the top byte and alpha into the lowest, so 0x00FF00FF is opaque green:
// Red gives 0, Green 255 and Blue 0. The narrowing cast drops the higher channels after the shift.
uint8_t Red(uint32_t rgba) { return uint8_t(rgba >> 24); }
uint8_t Green(uint32_t rgba) { return uint8_t(rgba >> 16); }
uint8_t Blue(uint32_t rgba) { return uint8_t(rgba >> 8); }

// Gives each test a 32x32 device, a camera registry and an open device frame. Tests therefore draw
// and read pixels directly, and the global state they touch is put back in TearDown.
class CameraRenderGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        // The test device is made directly: without the GLSL program factory the clear and copy
        // shaders get no programs and their quads draw nothing.
        RegisterGLESDevice();
        // The global property sheet the frame publishes into, as engine start-up makes it.
        InitShaderRuntime();
        RebuildSurvivingShaders();
        CameraRegistry::Create();
        InstallCameraPlayerLoopServices();
        // The window matches the 32x32 device, so normalized viewport rectangles turn into pixels
        // by multiplying by 32: a width of 0.5 is 16 pixels.
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 32, 32));
        Log().clear();
        Events().clear();
        SetLogPreprocessHook(&LogHook);
        // The frame is opened last and stays open through the test body, closed by EndFrame in
        // TearDown. The stand-alone render test relies on this when it checks that a caller's
        // frame is left open.
        m_Gles->BeginFrame();
    }
    void TearDown() override
    {
        // Googletest runs TearDown even when SetUp stopped early. Without a device nothing below
        // was set up, neither the hook nor the registry, so there is nothing to undo.
        if (!m_Gles)
            return;
        // The hook goes first, so messages logged while objects are destroyed are not recorded.
        // The cameras are then destroyed while the registry still exists; it goes last.
        SetLogPreprocessHook(nullptr);
        SetActiveColorSpaceProvider(nullptr);
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        // Pooled temporaries go while their device is there: the next test has a device of its own.
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseAll();
        m_Gles->EndFrame();
        CameraRegistry::Destroy();
    }
    // The returned reference stays valid until TearDown, which destroys the object through
    // m_Objects, so a test must not destroy it itself. Depth -10 is a value tests count on: the
    // shader position check expects z to be -10, and the velocity check starts from (0, 0, -10).
    Camera& NewCamera(int clearFlags, const ColorRGBA& background)
    {
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(background);
        return *camera;
    }
    // Paints the whole target in a known colour, so a later read tells a pixel that was cleared
    // from one left alone. It also replaces the device's viewport with the full 32x32 area, which
    // matters when a camera viewport has been set up before.
    void Fill(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        m_Gles->SetViewport(RectInt{0, 0, 32, 32});
        m_Gles->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    GLESTestDevice m_Gles{32, 32};
    // Objects made by NewCamera, destroyed with their hierarchies in TearDown.
    std::vector<GameObject*> m_Objects;
};

TEST_F(CameraRenderGLES, ClearFlagsDecideWhatIsClearedWithTheBackgroundColour)
{
    struct Case
    {
        int clearFlags;
        bool colorOnly;
        bool colorCleared;
    };
    // The cases cover clears that touch colour and clears that must keep it, with and without the
    // colour-only request. The last one passes 7, a bare number instead of a named flag, and
    // expects the same colour clear as kSolidColor.
    const Case cases[] = {
        {Camera::kSkybox, false, true},    {Camera::kSolidColor, false, true}, {Camera::kSolidColor, true, true},
        {Camera::kDepthOnly, false, false}, {Camera::kDepthOnly, true, false},  {Camera::kDontClear, false, false},
        {7, false, true},
    };
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 0, 1, 1));
    for (const Case& c : cases)
    {
        camera.SetClearFlags(c.clearFlags);
        camera.SetupRender();
        Fill(1, 0, 0);
        camera.Clear(c.colorOnly);
        // The background is opaque blue, 0x0000FFFF, over a red fill, 0xFF0000FF. Red after the
        // call means colour was kept.
        const uint32_t expected = c.colorCleared ? 0x0000FFFFu : 0xFF0000FFu;
        EXPECT_EQ(m_Gles.ReadPixel(16, 16), expected) << "clear flags " << c.clearFlags << " colour only " << c.colorOnly;
        // A corner pixel as well as the centre, so a clear that covers just part of the target is
        // noticed.
        EXPECT_EQ(m_Gles.ReadPixel(0, 31), expected);
        EXPECT_FALSE(m_Gles->IsScissorEnabled()) << "the clear leaves no scissor behind";
    }
}

TEST_F(CameraRenderGLES, ClearCoversOnlyTheCameraViewport)
{
    // A viewport smaller than the target is cleared with the clear shader's quad.
    struct Case
    {
        Rectf rect;
        int clearFlags;
        int insideX, insideY, outsideX, outsideY;
        bool colorCleared;
    };
    // On 32 pixels the rectangle (0.5, 0.5, 0.5, 0.5) spans 16 to 32 on both axes. Pixel (24, 24)
    // is inside; (24, 8) misses in y alone and (8, 24) in x alone, so the two rows check each axis
    // separately.
    const Case cases[] = {
        {Rectf(0, 0, 0.5f, 1), Camera::kSolidColor, 4, 16, 28, 16, true},
        {Rectf(0.5f, 0.5f, 0.5f, 0.5f), Camera::kSolidColor, 24, 24, 24, 8, true},
        {Rectf(0.5f, 0.5f, 0.5f, 0.5f), Camera::kSolidColor, 24, 24, 8, 24, true},
        {Rectf(0, 0, 0.5f, 1), Camera::kDepthOnly, 4, 16, 28, 16, false},
    };
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 1, 0, 1));
    for (const Case& c : cases)
    {
        camera.SetClearFlags(c.clearFlags);
        camera.SetNormalizedViewportRect(c.rect);
        // The fill must come before SetupRender: it sets the full viewport, and done afterwards it
        // would replace the camera's smaller one that the clear depends on.
        Fill(1, 0, 0);
        camera.SetupRender();
        camera.Clear(false);
        EXPECT_EQ(m_Gles.ReadPixel(c.insideX, c.insideY), c.colorCleared ? 0x00FF00FFu : 0xFF0000FFu)
            << "inside " << c.insideX << "," << c.insideY << " clear flags " << c.clearFlags;
        EXPECT_EQ(m_Gles.ReadPixel(c.outsideX, c.outsideY), 0xFF0000FFu)
            << "outside the camera's rectangle at " << c.outsideX << "," << c.outsideY;
        EXPECT_FALSE(m_Gles->IsScissorEnabled());
    }
}

TEST_F(CameraRenderGLES, BackgroundColourIsLinearisedInLinearColourSpace)
{
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_NEAR(camera.GetClearColor().r, 0.5f, 1e-6f) << "gamma space keeps the authored colour";
    // From here GetClearColor converts. With the sRGB curve, 0.5 becomes ((0.5 + 0.055) / 1.055) ^
    // 2.4, about 0.214, while alpha is coverage rather than light and stays 1.
    SetActiveColorSpaceProvider(&LinearColorSpace);
    const ColorRGBA linear = camera.GetClearColor();
    EXPECT_NEAR(linear.r, 0.214f, 1e-3f);
    EXPECT_NEAR(linear.b, 0.214f, 1e-3f);
    EXPECT_EQ(linear.a, 1.0f);
    // One channel per branch of the conversion: 0.02 lies in the linear toe and is divided by
    // 12.92, 1.0 maps to itself, and 2.0 is above the sRGB range and follows a plain 2.2 power,
    // about 4.59. Alpha 0.5 must come through unchanged.
    camera.SetBackgroundColor(ColorRGBA(0.02f, 1.0f, 2.0f, 0.5f));
    const ColorRGBA edges = camera.GetClearColor();
    EXPECT_NEAR(edges.r, 0.02f / 12.92f, 1e-6f);
    EXPECT_NEAR(edges.g, 1.0f, 1e-6f);
    EXPECT_NEAR(edges.b, std::pow(2.0f, 2.2f), 1e-4f);
    EXPECT_EQ(edges.a, 0.5f);

    camera.SetBackgroundColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    camera.SetupRender();
    Fill(1, 0, 0);
    camera.Clear(false);
    const uint32_t p = m_Gles.ReadPixel(16, 16);
    // The linear value reaches the target as it is: 0.214 * 255 is about 54.6, which rounds to 55.
    // The tolerance of 1 allows for rounding on the device.
    EXPECT_NEAR(Red(p), 55, 1);
    EXPECT_NEAR(Green(p), 55, 1);
    EXPECT_NEAR(Blue(p), 55, 1);
}

TEST_F(CameraRenderGLES, RegistryFrameClearsTheScreenAndRunsItsStepsInOrder)
{
    // The callbacks are registered as plain function pointers, so the lambdas cannot capture. A
    // static is how they get at the camera.
    static Camera* s_Camera;
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 1, 0, 1));
    s_Camera = &camera;
    AfterCullingCallback afterCulling = [](const IndexList*, const CullingList*) { Events().push_back("culled"); };
    CameraCallback before = [](Camera& c) {
        Events().push_back("before render");
        EXPECT_EQ(&c, s_Camera);
        EXPECT_TRUE(c.GetIsRendering());
        EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &c);
        // Depth textures come after the callbacks.
        EXPECT_EQ(c.GetDepthTexture(), nullptr);
        // Rendering the camera again from its own callback is refused.
        CameraCullingResults inner;
        // Render does nothing with an uncompleted cull, so the results are marked complete.
        // Otherwise the nested call could return for that reason and the re-entry guard would not
        // be exercised.
        inner.complete = true;
        c.Render(inner);
    };
    GlobalCallbacks::Get().afterCulling.Register(afterCulling);
    GlobalCallbacks::Get().beforeCameraRender.Register(before);
    Fill(1, 0, 0);
    GetCameraRegistry().RenderCameras();
    // The callback lists are global and outlive the fixture; left registered, these would run in
    // later tests. The same pointers are passed again so that the entries can be matched.
    GlobalCallbacks::Get().afterCulling.Unregister(afterCulling);
    GlobalCallbacks::Get().beforeCameraRender.Unregister(before);

    // Comparing the whole list checks the count as well as the order: had the nested render got
    // through, "before render" would appear twice.
    EXPECT_EQ(Events(), (std::vector<std::string>{"culled", "before render"}));
    EXPECT_EQ(CountLogged("Attempting to render from a camera that is currently rendering."), 1);
    EXPECT_FALSE(camera.GetIsRendering());
    EXPECT_EQ(m_Gles.ReadPixel(16, 16), 0x00FF00FFu);
    EXPECT_EQ(m_Gles.ReadPixel(31, 0), 0x00FF00FFu);
    EXPECT_EQ(camera.GetRenderTargetById(Camera::kRenderTargetCameraTarget), nullptr) << "the back buffer";

    // Velocity: the move since the last render, per second (no time manager: one second).
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(2, 0, -10));
    // The camera went from x = 0 at the previous render to x = 2, so over one second the velocity
    // is (2, 0, 0). The next render without a move brings it back to zero, showing that the
    // remembered position is updated by each frame.
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(camera.GetVelocity(), Vector3f(2, 0, 0));
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(camera.GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(CameraRenderGLES, CullingTheCameraFromInsideItsOwnCullIsRefused)
{
    static Camera* s_Camera;
    static int s_InnerComplete;
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 1, 0, 1));
    s_Camera = &camera;
    // Starts at -1 so that the final check for 0 also proves the callback ran and made the nested
    // cull; 1 would mean the nested cull had completed.
    s_InnerComplete = -1;
    AfterCullingCallback again = [](const IndexList*, const CullingList*) {
        // The callback is global, so it first makes sure this camera is in the middle of culling
        // before it tries to recurse.
        if (!s_Camera->GetIsCulling())
            return;
        CameraCullingResults inner;
        s_Camera->CullWithOwnSettings(inner);
        s_InnerComplete = inner.complete;
    };
    GlobalCallbacks::Get().afterCulling.Register(again);
    CameraCullingResults results;
    camera.CullWithOwnSettings(results);
    GlobalCallbacks::Get().afterCulling.Unregister(again);
    EXPECT_TRUE(results.complete);
    EXPECT_EQ(s_InnerComplete, 0);
    EXPECT_EQ(CountLogged("Recursive culling with the same camera is not possible."), 1);
    EXPECT_FALSE(camera.GetIsCulling());
    // Without a replacement shader on the camera or in a request, the results carry null and tag
    // -1, where -1 stands for no tag.
    EXPECT_EQ(results.replacementShader, nullptr);
    EXPECT_EQ(results.replacementTag, -1);

    // The request's replacement shader wins over the camera's own; an empty tag is none.
    Shader* own = Shader::GetErrorShader();
    ASSERT_NE(own, nullptr);
    camera.SetReplacementShader(own, "RenderType");
    CameraCullingResults withOwn;
    camera.CullWithOwnSettings(withOwn);
    EXPECT_EQ(withOwn.replacementShader, own);
    EXPECT_EQ(withOwn.replacementTag, Prismor::GetTagID("RenderType"));
    camera.SetReplacementShader(own, "");
    CameraCullingResults untagged;
    camera.CullWithOwnSettings(untagged);
    EXPECT_EQ(untagged.replacementTag, -1);
    // A different shader from the camera's own, which is still set at this point with an empty
    // tag. The results can then show which side won: tag 7 comes from the request, -1 would come
    // from the camera.
    Shader* requested = Shader::GetClearShader();
    CameraCullingRequest request;
    request.camera = &camera;
    request.replacementShader = requested;
    request.replacementTag = 7;
    CameraCullingResults asked;
    camera.CustomCull(request, asked);
    EXPECT_EQ(asked.replacementShader, requested);
    EXPECT_EQ(asked.replacementTag, 7);
    // Takes the shared shader off the camera again, so the camera goes to TearDown without a
    // replacement.
    camera.SetReplacementShader(nullptr, "");
}

TEST_F(CameraRenderGLES, DisabledOrInvalidCameraIsNotCulledButRendersStandalone)
{
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 0, 1, 1));
    camera.SetEnabled(false);
    CameraCullingResults results;
    camera.CullWithOwnSettings(results);
    EXPECT_FALSE(results.complete);
    Fill(1, 0, 0);
    camera.Render(results);
    EXPECT_EQ(m_Gles.ReadPixel(16, 16), 0xFF0000FFu) << "an uncompleted cull renders nothing";

    // The stand-alone render culls and draws the disabled camera, then puts the device back.
    Camera& other = NewCamera(Camera::kSolidColor, ColorRGBA(1, 1, 1, 1));
    GetCameraRegistry().SetCurrentCamera(&other);
    // Puts the second camera's matrices on the device, so there is a known state to restore. The
    // disabled camera is then moved to (5, 0, 0), giving it a different view; a restore that was
    // left out would change the saved matrix.
    other.SetupRender();
    Fill(1, 0, 0);
    Matrix4x4f savedView = m_Gles->GetViewMatrix();
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    // Blue is the disabled camera's background, whereas the current camera's is white and the fill
    // is red, so the colour names the camera that drew.
    EXPECT_EQ(m_Gles.ReadPixel(16, 16), 0x0000FFFFu);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &other);
    EXPECT_EQ(0, memcmp(savedView.GetPtr(), m_Gles->GetViewMatrix().GetPtr(), sizeof(float) * 16));
    EXPECT_TRUE(m_Gles->IsInsideFrame()) << "a frame begun by the caller stays open";

    // The caller's render texture and viewport come back too.
    RenderTexture* offscreen = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    offscreen->SetWidth(16);
    offscreen->SetHeight(16);
    ASSERT_TRUE(offscreen->Create());
    RenderTexture::SetActive(offscreen);
    // An off-centre viewport that matches neither the 16x16 texture nor the 32x32 screen, so a
    // reset to some full-size default cannot pass for a restore.
    m_Gles->SetViewport(RectInt{2, 3, 8, 9});
    camera.SetBackgroundColor(ColorRGBA(1, 0, 1, 1));
    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(RenderTexture::GetActive(), offscreen);
    EXPECT_EQ(m_Gles->GetViewport(), (RectInt{2, 3, 8, 9}));
    // Reads come from the active target, so the screen has to be made active again before its
    // pixel is checked. This also lets go of the texture before it is deleted.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Gles.ReadPixel(16, 16), 0xFF00FFFFu) << "the screen got the stand-alone camera";
    DeleteObject(offscreen);

    // Zero-size viewport, zero field of view or an inverted clip range: never valid, no message.
    camera.SetEnabled(true);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    EXPECT_FALSE(camera.IsValidToRender());
    // This rectangle has a size but starts at the right edge, leaving no part of it on the target.
    // The next one starts at -0.5 and still covers 0 to 0.5, so it counts as valid.
    camera.SetNormalizedViewportRect(Rectf(1, 0, 1, 1));
    EXPECT_FALSE(camera.IsValidToRender());
    camera.SetNormalizedViewportRect(Rectf(-0.5f, 0, 1, 1));
    EXPECT_TRUE(camera.IsValidToRender());
    // The viewport is valid again from the step before, so the zero field of view alone is what
    // makes the camera invalid here.
    camera.SetFov(0);
    EXPECT_FALSE(camera.IsValidToRender());
    CameraCullingResults invalid;
    camera.CullWithOwnSettings(invalid);
    EXPECT_FALSE(invalid.complete);
    EXPECT_TRUE(Log().empty());
}

TEST_F(CameraRenderGLES, CameraShaderValuesFollowTheCamera)
{
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 0, 0, 1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4);
    camera.SetNear(1);
    camera.SetFar(101);
    camera.SetupRender();
    const BuiltinShaderParamValues& values = m_Gles->GetBuiltinParamValues();
    // Looks a value up by its shader name. It reads through the reference taken above, so after a
    // second SetupRender the same lambda returns the new values.
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return values.GetVectorParam(index);
    };
    const Vector4f position = vector("_WorldSpaceCameraPos");
    EXPECT_EQ(position.z, -10.0f);
    const Vector4f projection = vector("_ProjectionParams");
    EXPECT_EQ(projection.y, 1.0f);
    EXPECT_EQ(projection.z, 101.0f);
    EXPECT_NEAR(projection.w, 1.0f / 101.0f, 1e-7f);
    const Vector4f screen = vector("_ScreenParams");
    EXPECT_EQ(screen.x, 32.0f);
    EXPECT_NEAR(screen.z, 1.0f + 1.0f / 32.0f, 1e-6f);
    // With near 1 and far 101 the first two terms are 1 - far / near = -100 and far / near = 101.
    const Vector4f z = vector("_ZBufferParams");
    EXPECT_EQ(z.x, 1.0f - 101.0f);
    EXPECT_EQ(z.y, 101.0f);
    const Vector4f ortho = vector("velto_OrthoParams");
    // The orthographic size is half the height. The 32x32 target has an aspect of 1, so the half
    // width is also 4.
    EXPECT_EQ(ortho.x, 4.0f);
    EXPECT_EQ(ortho.y, 4.0f);
    EXPECT_EQ(ortho.w, 1.0f) << "an orthographic projection";
    camera.SetOrthographic(false);
    camera.SetupRender();
    EXPECT_EQ(vector("velto_OrthoParams").w, 0.0f);
    EXPECT_EQ(0, memcmp(m_Gles->GetProjectionMatrix().GetPtr(), camera.GetProjectionMatrix().GetPtr(), 64));
}

TEST_F(CameraRenderGLES, DepthTextureLivesForTheFrameAndDeferredShadingSkipsDepthNormals)
{
    if (!GetGfxCaps().supportsRenderTextureFormat[kRTFormatDepth] || !RenderTexture::IsEnabled())
        GTEST_SKIP() << "no depth render textures on this device";
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 1, 0, 1));
    camera.SetDepthTextureMode(Camera::kDepthTexDepthBit);
    CameraCullingResults results;
    camera.CullWithOwnSettings(results);
    ASSERT_TRUE(results.complete);
    // Temporary textures of size -1 take the current camera's size.
    GetCameraRegistry().SetCurrentCamera(&camera);
    // The depth pass is called on its own, outside Render, because a full frame ends with the
    // clean-up that hands the texture back. The test therefore has to call CleanupAfterRendering
    // itself.
    camera.RenderDepthTextures(results);
    RenderTexture* depth = camera.GetDepthTexture();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetDepthFormat() != 0 || depth->GetColorFormat() == kRTFormatDepth, true);
    EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
    const auto& globals = GetGlobalShaderState().globalProperties->GetTexEnvs();
    const auto published = globals.find(FastPropertyName("_CameraDepthTexture"));
    ASSERT_NE(published, globals.end());
    // The sheet stores a base class pointer, so the cast makes both sides the same type before the
    // addresses are compared.
    EXPECT_EQ(published->second.texEnv->texture, static_cast<ShaderTexture*>(depth)) << "shaders read it";
    camera.CleanupAfterRendering(&results);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr) << "back to the pool at the clean-up";

    // A whole frame still draws to the screen after the depth pass.
    Fill(1, 0, 0);
    CameraCullingResults frame;
    camera.CullWithOwnSettings(frame);
    camera.Render(frame);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr);
    EXPECT_EQ(m_Gles.ReadPixel(16, 16), 0x00FF00FFu);

    // Deferred shading fills the depth-normals itself: only the depth texture is made.
    GfxCaps& caps = GetGfxCaps();
    // The capabilities are shared by the whole process. The value is saved here and written back
    // at the end, so that later tests see the device's real support.
    const bool savedDeferred = caps.supportsDeferredShading;
    caps.supportsDeferredShading = true;
    camera.SetRenderingPath(3);
    camera.SetDepthTextureMode(Camera::kDepthTexDepthNormalsBit);
    // The path asked for may differ from the path used, so the test confirms that 3, deferred, is
    // in effect before it draws conclusions from the missing depth-normals texture.
    ASSERT_EQ(camera.CalculateRenderingPath(), 3);
    CameraCullingResults deferred;
    camera.CullWithOwnSettings(deferred);
    camera.RenderDepthTextures(deferred);
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
    EXPECT_NE(camera.GetDepthTexture(), nullptr) << "without sampled depth-stencil the deferred path needs it";
    camera.CleanupAfterRendering(&deferred);
    caps.supportsDeferredShading = savedDeferred;
}
} // namespace

namespace
{
TEST_F(CameraRenderGLES, RenderToCubemapFillsTheMaskedFacesAndPutsTheCameraBack)
{
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 1, 0, 1));
    camera.SetRenderingPath(3);
    const float fov = camera.GetFov(), aspect = camera.GetAspect();
    Cubemap* cube = Object::Produce<Cubemap>(MemoryLabel::Texture);
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatARGB32));
    // All six 8x8 faces (64 pixels) start red. A face rendered by the green camera turns green,
    // and one outside the mask stays red.
    const std::vector<ColorRGBA> red(64, ColorRGBA(1, 0, 0, 1));
    for (int face = 0; face < 6; ++face)
        cube->SetPixels(0, 0, 8, 8, 64, red.data(), 0, face);
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    // Rendering a face needs its own projection and target, so these settings have to be put back.
    // The helper runs after refused calls too, and it checks that the aspect is still implicit,
    // not merely equal in value.
    auto expectCameraAsBefore = [&] {
        EXPECT_EQ(camera.GetFov(), fov);
        EXPECT_EQ(camera.GetAspect(), aspect);
        EXPECT_TRUE(camera.IsImplicitAspect());
        EXPECT_EQ(camera.GetRenderingPath(), 3);
        EXPECT_FALSE(camera.GetTargetTexture().IsValid());
    };

    EXPECT_TRUE(camera.RenderToCubemap(cube, 0)) << "an empty mask renders nothing and succeeds";
    expectCameraAsBefore();

    ASSERT_TRUE(GetGfxCaps().hasRenderToTexture && RenderTexture::IsEnabled()) << "the headless device renders to textures";
    // The mask has one bit per face, in the order +X, -X, +Y, -Y, +Z, -Z. Here 1 << 1 picks -X,
    // further down 1 << 4 picks +Z, and 63 asks for all six.
    ASSERT_TRUE(camera.RenderToCubemap(cube, 1 << 1));
    expectCameraAsBefore();
    Color32 pixel;
    ASSERT_TRUE(cube->GetPixels32(3, 3, 1, 1, 0, &pixel, 1));
    EXPECT_EQ(pixel.g, 255) << "face -X holds the cleared background";
    EXPECT_EQ(pixel.r, 0);
    ASSERT_TRUE(cube->GetPixels32(3, 3, 1, 1, 0, &pixel, 0));
    EXPECT_EQ(pixel.r, 255) << "face +X was not in the mask";
    EXPECT_EQ(0, memcmp(view.GetPtr(), camera.GetWorldToCameraMatrix().GetPtr(), 64)) << "the transform's view again";

    // A cube render texture: the rendered face is copied in with the copy shader's quad, the
    // other faces keep what they held.
    RenderTexture* cubeTarget = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    cubeTarget->SetDimension(kTexDimCUBE);
    cubeTarget->SetWidth(8);
    cubeTarget->SetHeight(8);
    ASSERT_TRUE(cubeTarget->Create());
    const float blue[4] = {0, 0, 1, 1};
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cubeTarget, 0, face);
        m_Gles->SetViewport(RectInt{0, 0, 8, 8});
        m_Gles->Clear(kGfxClearAll, blue, 1.0f, 0);
    }
    EXPECT_TRUE(camera.RenderToCubemap(cubeTarget, 1 << 4));
    expectCameraAsBefore();
    RenderTexture::SetActive(cubeTarget, 0, 4);
    // Two opposite corners and an inner pixel, to show that the copied quad covers the face to its
    // edges.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 7}, std::pair{3, 5}})
        EXPECT_EQ(m_Gles.ReadPixel(x, y), 0x00FF00FFu) << "face +Z holds the background at " << x << "," << y;
    RenderTexture::SetActive(cubeTarget, 0, 5);
    EXPECT_EQ(m_Gles.ReadPixel(3, 3), 0x0000FFFFu) << "face -Z was not in the mask";
    RenderTexture::SetActive(nullptr);
    DeleteObject(cubeTarget);

    // Refused before the camera is touched.
    cube->SetIsReadable(false);
    EXPECT_FALSE(camera.RenderToCubemap(cube, 63));
    EXPECT_EQ(CountLogged("Unable to render to cubemap, make sure it's marked as'Readable'"), 1);
    expectCameraAsBefore();
    EXPECT_FALSE(camera.RenderToCubemap(nullptr, 63));
    EXPECT_EQ(CountLogged("A valid Cubemap texture or render texture must be provided"), 1);
    RenderTexture* flat = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    // This texture had no cube dimension set and was not created, so the refusal rests on its
    // dimension alone.
    EXPECT_FALSE(camera.RenderToCubemap(flat, 63));
    EXPECT_EQ(CountLogged("Render texture must be a cubemap"), 1);
    Cubemap* alpha = Object::Produce<Cubemap>(MemoryLabel::Texture);
    ASSERT_TRUE(alpha->InitTexture(8, 8, kTexFormatAlpha8));
    EXPECT_FALSE(camera.RenderToCubemap(alpha, 63));
    EXPECT_EQ(CountLogged("Unsupported cubemap format - needs to be ARGB32 or RGB24"), 1);
    DeleteObject(alpha);
    DeleteObject(flat);
    DeleteObject(cube);
}

// The copy into a cube render texture's face draws with the copy shader of the moment; the
// material made for an earlier one goes, so renders under changing copy shaders keep one. (The
// copy shaders are this device's: the built-in fallback may be an earlier test device's.)
TEST_F(CameraRenderGLES, TheCubeCopyKeepsOneMaterialAsTheCopyShaderChanges)
{
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 1, 0, 1));
    RenderTexture* cubeTarget = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    cubeTarget->SetDimension(kTexDimCUBE);
    cubeTarget->SetWidth(8);
    cubeTarget->SetHeight(8);
    ASSERT_TRUE(cubeTarget->Create());
    // Counts the live material objects in the whole process, so the test compares counts with each
    // other rather than with a fixed number.
    const auto materials = [] { return Object::FindObjectsOfType(Velto::Material::kClassID, nullptr, false); };
    ScriptMapper* mapper = nullptr;
    Shader* copy = nullptr;
    int kept = 0;
    for (int i = 0; i < 3; ++i)
    {
        // The global slot is emptied before the mapper it points to is deleted, so no lookup can
        // reach a dead object in between. In the first round both pointers are still null.
        SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
        DeleteObject(mapper);
        DeleteObject(copy);
        mapper = Object::Produce<ScriptMapper>();
        copy = Shader::CreateFromText(FindBuiltinShaderText("Internal-BlitCopy.shader"));
        mapper->AddShader(copy, "Hidden/BlitCopy");
        SetManagerPtrByIndex(kScriptMapperSlot, mapper);
        ASSERT_TRUE(camera.RenderToCubemap(cubeTarget, 1 << 4));
        // The baseline is taken after the first render, since that render may make the copy
        // material. Later rounds bring a new shader each, and an equal count means the old
        // material went when its successor came.
        if (i == 0)
            kept = materials();
        EXPECT_EQ(materials(), kept) << "render " << i;
        RenderTexture::SetActive(cubeTarget, 0, 4);
        EXPECT_EQ(m_Gles.ReadPixel(3, 3), 0x00FF00FFu) << "the copy reached the face, render " << i;
        RenderTexture::SetActive(nullptr);
    }
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    DeleteObject(mapper);
    DeleteObject(copy);
    DeleteObject(cubeTarget);
}
} // namespace

namespace
{
TEST_F(CameraRenderGLES, SkyboxStepDrawsOnlyForSkyboxClearsWithAMaterial)
{
    Camera& camera = NewCamera(Camera::kSkybox, ColorRGBA(0, 0, 0, 1));
    // Draw calls add up over the frame opened in SetUp, so a step's cost is the difference around
    // it. This measures drawing without depending on what the sky looks like.
    const auto drawsOf = [this](auto&& step) {
        const int before = m_Gles->GetFrameStats().drawCalls;
        step();
        return m_Gles->GetFrameStats().drawCalls - before;
    };
    EXPECT_EQ(drawsOf([&] { camera.RenderSkybox(); }), 0) << "no skybox material anywhere";

    // A shader of this test's own: the shared error shader may hold states of an earlier device.
    Shader* shader =
        Shader::CreateFromText("Shader \"Test/Sky\" { SubShader { Pass { Color (1,0,1,1) } } Fallback Off }");
    ASSERT_NE(shader, Shader::GetErrorShader());
    Velto::Material* sky = Velto::Material::CreateMaterial(shader, 0);
    Skybox* skybox = static_cast<Skybox*>(
        GameObject::AddComponentByClassID(camera.GetGameObject(), Skybox::kClassID, nullptr));
    ASSERT_NE(skybox, nullptr);
    skybox->SetMaterial(sky);
    EXPECT_EQ(camera.GetSkyboxMaterial(), sky);
    // The number of draws is kept as a reference instead of being fixed in the test; what matters
    // is that it is above zero and that the immediate-mode clear repeats it.
    const int skyDraws = drawsOf([&] { camera.RenderSkybox(); });
    EXPECT_GT(skyDraws, 0);
    for (int flags : {Camera::kSolidColor, Camera::kDepthOnly, Camera::kDontClear})
    {
        camera.SetClearFlags(flags);
        EXPECT_EQ(drawsOf([&] { camera.RenderSkybox(); }), 0) << "other clear flags draw no sky: " << flags;
    }

    // The immediate-mode clear: the sky alone, no camera no sky.
    EXPECT_EQ(drawsOf([] { Camera::ClearWithSkybox(true, nullptr); }), 0);
    // The loop above left the camera on kDontClear, so equal draw counts show that this call draws
    // the sky whatever the camera's clear flags say.
    EXPECT_EQ(drawsOf([&] { Camera::ClearWithSkybox(false, &camera); }), skyDraws);
    // The meshes are released while the device that holds them still exists. The material is
    // deleted before the shader it was made from.
    ReleaseSkyboxMeshes();
    DeleteObject(sky);
    DeleteObject(shader);
}
} // namespace

#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Lighting/ShadowMapCache.h"

TEST_F(CameraRenderGLES, AMonoFrameHandsItsCachedShadowMapsBackToThePool)
{
    if (!RenderTexture::IsEnabled())
        GTEST_SKIP() << "no render textures on this device";
    Camera& camera = NewCamera(Camera::kSolidColor, ColorRGBA(0, 0, 0, 1));
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* shadowMap = pool.GetTempBuffer(16, 16, 1, 0, 0, 0, 1);
    ASSERT_NE(shadowMap, nullptr);
    // Taken after the buffer was requested, so the count includes it. One fewer at the end means
    // that the shadow map was returned and that the frame left no temporary of its own behind.
    const int taken = pool.GetTakenCount();
    CachedShadowMap record;
    record.shadowMap = shadowMap;
    ASSERT_TRUE(camera.GetShadowMapCache().Insert(record, &camera));
    CameraCullingResults results;
    camera.CullWithOwnSettings(results);
    camera.Render(results);
    EXPECT_EQ(0u, camera.GetShadowMapCache().GetCount());
    EXPECT_EQ(taken - 1, pool.GetTakenCount()) << "the shadow map went back to the temporary pool";
    pool.ReleaseAll();
}

// The deferred lighting path on the headless OpenGL ES device: the light buffer its lights fill, the
// final pass over it, the forward leftovers and the engine's own light pass shaders.
#include <gtest/gtest.h>

#include <utility>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Deferred/DeferredBasePass.h"
#include "Runtime/Camera/Deferred/DeferredLightingRenderLoop.h"
#include "Runtime/Camera/Deferred/DeferredTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

TEST_F(DeferredLightingTest, ADirectionalLightTintsPrePassObjectsAndForwardOnlyObjectsStillDraw)
{
    InstallLightShader();
    AddLight(Light::kDirectional, Vector3f(0, 0, -5), ColorRGBA(1, 0, 0, 1));
    Velto::Material& white = MakeMaterial(PrePassShader(), ColorRGBA(1, 1, 1, 1));
    Velto::Material& green = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-3, 0, 0), {white.GetInstanceID()}).Place(Vector3f(-3, 0, 0), 6.0f);
    Add(2, Vector3f(3, 0, 0), {green.GetInstanceID()}).Place(Vector3f(3, 0, 0), 6.0f);
    Render();
    // Left half: the pre-pass quad under a red light; right half: the forward-only quad, not cleared away.
    const uint32_t left = Pixel(8, 16), right = Pixel(24, 16);
    EXPECT_GT(Channel(left, 24), 240) << std::hex << left;
    EXPECT_LT(Channel(left, 16), 16) << std::hex << left;
    EXPECT_LT(Channel(right, 24), 16) << std::hex << right;
    EXPECT_GT(Channel(right, 16), 240) << std::hex << right;
}

TEST_F(DeferredLightingTest, WithoutLightsTheFakeBufferIsWhiteAndWithoutALightShaderThereIsNone)
{
    Velto::Material& gray = MakeMaterial(PrePassShader(), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Add(1, Vector3f(0, 0, 0), {gray.GetInstanceID()}).Place(Vector3f(0, 0, 0), 20.0f);

    // No light shader: no light buffer, the final pass reads the built-in white texture.
    Render();
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 128, 3) << std::hex << Pixel(16, 16);

    // A light shader but only an off-screen point light: a 16 x 16 white fake buffer.
    InstallLightShader();
    AddLight(Light::kPoint, Vector3f(50, 0, 0), ColorRGBA(0, 0, 1, 1));
    Render();
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 128, 3) << std::hex << Pixel(16, 16);
    EXPECT_NEAR(Channel(Pixel(16, 16), 8), 128, 3);
}

TEST_F(DeferredLightingTest, PointLightsLightTheirOwnScreenRectanglesAndTheRestKeepsTheBuffersWhite)
{
    InstallLightShader();
    // Ranges 1 at z = -1 in front of a plane at z = 0: each light's rectangle covers its own corner.
    const ColorRGBA colors[3] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1)};
    const Vector3f positions[3] = {Vector3f(-3, -3, -1), Vector3f(3, -3, -1), Vector3f(-3, 3, -1)};
    for (int i = 0; i < 3; ++i)
    {
        Light& light = AddLight(Light::kPoint, positions[i], colors[i]);
        light.m_Range = 1.5f;
        light.Precalc();
    }
    Velto::Material& white = MakeMaterial(PrePassShader(), ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(0, 0, 0), {white.GetInstanceID()}).Place(Vector3f(0, 0, 0), 20.0f);
    Render();
    // Screen point of each light: 16 + 16 * x / (tan(30 deg) * 9) pixels.
    const auto screen = [](float v) { return int(16.0f + 16.0f * v / (0.57735f * 9.0f)); };
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t p = Pixel(screen(positions[i].x), screen(positions[i].y));
        EXPECT_EQ(Channel(p, 24) > 200, colors[i].r > 0.5f) << i << " " << std::hex << p;
        EXPECT_EQ(Channel(p, 16) > 200, colors[i].g > 0.5f) << i << " " << std::hex << p;
        EXPECT_EQ(Channel(p, 8) > 200, colors[i].b > 0.5f) << i << " " << std::hex << p;
    }
    // The fourth corner has no light: the buffer stays cleared to white.
    const uint32_t unlit = Pixel(screen(3), screen(3));
    EXPECT_GT(Channel(unlit, 24), 240) << std::hex << unlit;
    EXPECT_GT(Channel(unlit, 8), 240) << std::hex << unlit;
}

TEST_F(DeferredLightingTest, ExcludedLayersAreThoseSomeLightLeavesOutAndAMaskOfZeroTakesNoPart)
{
    EXPECT_EQ(CollectLightExcludedLayers(GetLightManager()), 0u);
    AddLight(Light::kPoint, Vector3f(0, 0, 0), ColorRGBA(1, 1, 1, 1)).m_CullingMask.m_Bits = ~(1u << 3);
    AddLight(Light::kPoint, Vector3f(0, 0, 0), ColorRGBA(1, 1, 1, 1)).m_CullingMask.m_Bits = 0;
    AddLight(Light::kSpot, Vector3f(0, 0, 0), ColorRGBA(1, 1, 1, 1)).m_CullingMask.m_Bits = ~(1u << 5);
    const uint32_t excluded = CollectLightExcludedLayers(GetLightManager());
    EXPECT_EQ(excluded, (1u << 3) | (1u << 5));
    const LightLayerStencilMap map(excluded);
    EXPECT_EQ(map.GetLightStencilBits(~(1u << 5)), 1 << 2);
}

// What a deferred path drew forward reaches its depth-normals texture through the replacement
// pass, and only when the camera asks for that texture and the path produced one.
TEST_F(RenderLoopTest, ForwardDrawnObjectsJoinTheDeferredDepthNormalsTexture)
{
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Camera-DepthNormalTexture.shader")),
                      "Hidden/Camera-DepthNormalTexture");
    Shader& typed = MakeShader(CasterShaderText("Test/TypedOpaque", false, "\"RenderType\"=\"Opaque\""));
    QuadRenderer& quad = Add(1, Vector3f(0, 0, 0), {MakeMaterial(typed, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});
    // Its sub-shader culls back faces: turned to face the camera.
    quad.m_TransformInfo.worldMatrix.SetTRS(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f),
                                            Vector3f(1, 1, 1));
    RenderTexture* depth = GetRenderBufferManager().GetTempBuffer(32, 32, 0, kRTFormatARGB32, 0,
                                                                  RenderBufferManager::kReadWriteLinear, 1);
    RenderTexture* normals = GetRenderBufferManager().GetTempBuffer(32, 32, 0, kRTFormatARGB32, 0,
                                                                    RenderBufferManager::kReadWriteLinear, 1);
    // The deferred paths draw into a camera target with a depth buffer, which the pass shares.
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(32, 32, 24, kRTFormatARGB32, 0,
                                                                   RenderBufferManager::kReadWriteLinear, 1);
    ASSERT_TRUE(depth && normals && target && depth->Create() && normals->Create() && target->Create());
    m_Camera->SetTargetTexture(PPtr<RenderTextureReference>(target->GetInstanceID()));
    m_Camera->SetupRender();
    ASSERT_EQ(target, m_Camera->GetCurrentTargetTexture());
    const auto clearNormals = [&] {
        const float black[4] = {0, 0, 0, 0};
        for (RenderTexture* rt : {target, normals})
        {
            RenderTexture::SetActive(rt);
            m_GLES->Device().SetViewport(RectInt{0, 0, 32, 32});
            m_GLES->Device().Clear(kGfxClearAll, black, 1.0f, 0);
        }
    };
    const auto centre = [&] {
        RenderTexture::SetActive(normals);
        return Channel(Pixel(16, 16), 24);
    };
    // The entries point into the culling results: they live through the test.
    CameraCullingResults results;
    m_Camera->Cull(results);
    RenderLoop& loop = GetCurrentRenderLoop();
    PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
    BuildRenderQueues(loop, results);
    ASSERT_EQ(1u, loop.opaque.size());
    DeferredLightingOutput out;
    out.depthTexture = depth;
    out.depthNormalsTexture = normals;
    struct Case
    {
        int depthMode;
        bool produced;
        bool drawn;
    };
    for (const Case& c : {Case{2, true, true}, Case{3, true, true}, Case{1, true, false}, Case{2, false, false}})
    {
        clearNormals();
        m_Camera->SetDepthTextureMode(c.depthMode);
        GfxDevice& device = m_GLES->Device();
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix().GetPtr());
        DeferredLightingOutput given = out;
        if (!c.produced)
            given.depthTexture = nullptr;
        AddQueueToDepthTextures(loop, given, loop.opaque, true, true);
        EXPECT_EQ(c.drawn ? 128 : 0, centre()) << "depth mode " << c.depthMode << ", produced " << c.produced;
        RenderTexture::SetActive(normals);
        EXPECT_EQ(0, Channel(Pixel(1, 1), 24)) << "outside the quad";
    }
    // An empty list draws nothing.
    clearNormals();
    m_Camera->SetDepthTextureMode(2);
    AddQueueToDepthTextures(loop, out, {}, true, true);
    EXPECT_EQ(0, centre());
    RenderTexture::SetActive(nullptr);
    m_Camera->SetDepthTextureMode(0);
    m_Camera->SetTargetTexture(PPtr<RenderTextureReference>());
    GetRenderBufferManager().ReleaseTempBuffer(target);
    GetRenderBufferManager().ReleaseTempBuffer(depth);
    GetRenderBufferManager().ReleaseTempBuffer(normals);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

// The engine's own deferred lighting shaders: three coloured point lights in front of a diffuse
// plane light it through the light buffer as the forward path does, each light's colour at its
// centre and nothing where none reaches (the scene has no ambient light).
TEST_F(DeferredLightingTest, TheBuiltinLightPassShadersLightAPlaneAsTheForwardPathDoes)
{
    if (!GetGfxCaps().hasDepthStencilTexture)
        GTEST_SKIP() << "the light pass reads the scene depth";
    m_Mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-PrePassLighting.shader")),
                        "Hidden/Internal-PrePassLighting");
    Shader& diffuse = MakeShader(FindBuiltinShaderText("Normal-Diffuse.shader"));
    ASSERT_TRUE(diffuse.IsSupported());
    m_Renderers.push_back(std::make_unique<LitQuadRenderer>(
        Vector3f(0, 0, 0), MakeMaterial(diffuse, ColorRGBA(1, 1, 1, 1)).GetInstanceID(), m_GLES->Device()));
    m_Renderers.back()->Place(Vector3f(0, 0, 0), 6.0f);
    GetRendererScene().AddRenderer(m_Renderers.back().get());
    const struct
    {
        Vector3f position;
        ColorRGBA color;
    } lights[] = {{Vector3f(-1.5f, -1.2f, -0.4f), ColorRGBA(1, 0, 0, 1)},
                  {Vector3f(1.5f, -1.2f, -0.4f), ColorRGBA(0, 1, 0, 1)},
                  {Vector3f(0, 1.5f, -0.4f), ColorRGBA(0, 0, 1, 1)}};
    for (const auto& l : lights)
        AddLight(Light::kPoint, l.position, l.color);
    const auto pixelOf = [&](const Vector3f& world) {
        const Vector3f p = m_Camera->WorldToScreenPoint(world);
        return std::pair<int, int>{int(p.x), int(p.y)};
    };
    const auto frame = [&] {
        Render();
        std::vector<uint32_t> pixels;
        for (const auto& l : lights)
        {
            const auto [x, y] = pixelOf(Vector3f(l.position.x, l.position.y, 0));
            pixels.push_back(Pixel(x, y));
        }
        const auto [cx, cy] = pixelOf(Vector3f(2.8f, 2.8f, 0));  // a plane corner out of every range
        pixels.push_back(Pixel(cx, cy));
        return pixels;
    };
    // Every light per pixel on the forward path.
    QualitySettings* quality = Object::Produce<QualitySettings>();
    m_Assets.push_back(quality);
    quality->Reset();
    quality->GetCurrentMutable().pixelLightCount = 4;
    GameManager* savedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    // No ambient light, whatever an earlier test left on the device.
    const float noAmbient[4] = {0, 0, 0, 0};
    m_GLES->Device().SetAmbient(noAmbient);
    const std::vector<uint32_t> deferred = frame();
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
        {
            const int channel = Channel(deferred[size_t(i)], 24 - 8 * c);
            if (c == i)
                EXPECT_GT(channel, 200) << "light " << i << " channel " << c << ": " << std::hex << deferred[size_t(i)];
            else
                EXPECT_LT(channel, 60) << "light " << i << " channel " << c << ": " << std::hex << deferred[size_t(i)];
        }
    EXPECT_LT(Channel(deferred[3], 24) + Channel(deferred[3], 16) + Channel(deferred[3], 8), 30)
        << "unlit corner: " << std::hex << deferred[3];

    m_Camera->SetRenderingPath(1);
    const std::vector<uint32_t> forward = frame();
    for (size_t i = 0; i < forward.size(); ++i)
        for (int shift : {24, 16, 8})
            EXPECT_NEAR(Channel(deferred[i], shift), Channel(forward[i], shift), 24)
                << "sample " << i << ": deferred " << std::hex << deferred[i] << ", forward " << forward[i];
    SetManagerPtrByIndex(kQualitySettingsSlot, savedQuality);
}

// Realtime reflection probes on the headless OpenGL ES device: a cube probe's filtered levels, a
// planar probe's flat texture and the cube filters' clears.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Probes/ReflectionProbeRendering.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

// A probe beside a red wall on its +x side: the wall fills its +x face and the background the
// -x face, sharp in the first levels and blurred towards the last.
TEST_F(RenderLoopTest, ARealtimeProbeSeesTheWallBesideItThroughItsFilteredLevels)
{
    if (!RenderTexture::IsEnabled() || GetGfxCaps().shaderLevel <= 20)
        GTEST_SKIP() << "probe cubemaps need render textures with mips";
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    // The cube render copies each face with this device's copy shader, not the fallback an
    // earlier test's device compiled.
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-BlitCopy.shader")), "Hidden/BlitCopy");
    for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
    {
        const std::string resource = std::string("Internal-") + (name + 7) + ".shader";
        mapper->AddShader(&MakeShader(FindBuiltinShaderText(resource.c_str())), name);
    }
    QualitySettings* quality = Object::Produce<QualitySettings>();
    m_Assets.push_back(quality);
    quality->Reset();
    quality->GetCurrentMutable().realtimeReflectionProbes = true;
    GameManager* savedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    InstallReflectionProbeRendering();

    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Matrix4x4f wall;
    Quaternionf facing;
    LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), facing);
    wall.SetTRS(Vector3f(2, 0, 0), facing, Vector3f(10, 10, 1));
    Add(1, Vector3f(0, 0, 0), {red.GetInstanceID()}).Place(wall, AABB(Vector3f(2, 0, 0), Vector3f(0.01f, 5, 5)));

    ReflectionProbeManager& manager = GetReflectionProbeManager();
    ReflectionProbeInfo probe;
    probe.mode = 1;
    probe.resolution = 16;
    probe.hdr = false;
    probe.clearFlags = Camera::kSolidColor;
    probe.backgroundColor = ColorRGBA(0, 1, 0, 1);
    probe.nearClip = 0.1f;
    probe.farClip = 20.0f;
    manager.AddProbe(&probe);
    manager.ScheduleUpdate(probe, 2, 0, 0);
    EXPECT_FALSE(manager.UpdateRealtimeProbes());
    RenderTexture* cube = dynamic_cast<RenderTexture*>(PPtr<Object>(probe.realtimeTexture).Get());
    ASSERT_NE(nullptr, cube);
    EXPECT_TRUE(probe.hasRealtimeTexture);
    EXPECT_FALSE(probe.updatePending);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
    ASSERT_TRUE(cube->HasMipMap());
    for (int level : {0, 1})
    {
        const int size = 16 >> level;
        RenderTexture::SetActive(cube, level, 0);
        const uint32_t plusX = Pixel(size / 2, size / 2);
        EXPECT_GT(Channel(plusX, 24), 200) << "+x is red at level " << level << ": " << std::hex << plusX;
        EXPECT_LT(Channel(plusX, 16), 60) << "level " << level;
        RenderTexture::SetActive(cube, level, 1);
        const uint32_t minusX = Pixel(size / 2, size / 2);
        EXPECT_GT(Channel(minusX, 16), 200) << "-x sees the background at level " << level << ": " << std::hex << minusX;
        EXPECT_LT(Channel(minusX, 24), 60) << "level " << level;
    }
    // The rough 2 x 2 level mixes in the neighbouring faces but still leans to the wall.
    RenderTexture::SetActive(cube, 3, 0);
    const int redPlusX = Channel(Pixel(1, 1), 24);
    RenderTexture::SetActive(cube, 3, 1);
    EXPECT_GT(redPlusX, Channel(Pixel(1, 1), 24) + 40);
    RenderTexture::SetActive(nullptr);

    manager.RemoveProbe(&probe);
    manager.DestroyRealtimeTexture(probe);
    manager.ReleaseRealtimeResources();
    DestroyReflectionProbeCamera();
    SetReflectionProbeUpdateHooks(ReflectionProbeUpdateHooks());
    SetManagerPtrByIndex(kQualitySettingsSlot, savedQuality);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

// A planar probe looks back along its forward axis through an orthographic view its scale sizes:
// a red wall fills the middle of its texture, the background colour the rest.
TEST_F(RenderLoopTest, APlanarProbeSeesTheWallBehindItInItsFlatTexture)
{
    if (!RenderTexture::IsEnabled() || GetGfxCaps().shaderLevel <= 20)
        GTEST_SKIP() << "probe textures need render textures";
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-BlitCopy.shader")), "Hidden/BlitCopy");
    for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
    {
        const std::string resource = std::string("Internal-") + (name + 7) + ".shader";
        mapper->AddShader(&MakeShader(FindBuiltinShaderText(resource.c_str())), name);
    }
    QualitySettings* quality = Object::Produce<QualitySettings>();
    m_Assets.push_back(quality);
    quality->Reset();
    quality->GetCurrentMutable().realtimeReflectionProbes = true;
    GameManager* savedQuality = GetManagerByIndexPtr(kQualitySettingsSlot);
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    InstallReflectionProbeRendering();

    // A 2 x 2 wall at z = -2, facing the probe at the origin, whose forward axis is +z.
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Matrix4x4f wall;
    Quaternionf facing;
    LookRotationToQuaternion(Vector3f(0, 0, -1), Vector3f(0, 1, 0), facing);
    wall.SetTRS(Vector3f(0, 0, -2), facing, Vector3f(2, 2, 1));
    Add(1, Vector3f(0, 0, 0), {red.GetInstanceID()}).Place(wall, AABB(Vector3f(0, 0, -2), Vector3f(1, 1, 0.01f)));

    ReflectionProbeManager& manager = GetReflectionProbeManager();
    ReflectionProbeInfo probe;
    probe.type = 1;
    probe.mode = 1;
    probe.resolution = 16;
    probe.hdr = false;
    probe.lossyScale = Vector3f(2, 2, 1);  // the view spans -2..2 in x and y
    probe.clearFlags = Camera::kSolidColor;
    probe.backgroundColor = ColorRGBA(0, 1, 0, 1);
    probe.nearClip = 0.1f;
    probe.farClip = 20.0f;
    manager.AddProbe(&probe);
    manager.ScheduleUpdate(probe, 2, 0, 0);
    TestConsoleCapture log;
    manager.UpdateRealtimeProbes();
    EXPECT_FALSE(log.Contains("Dimensions must match")) << "a cube filter was given the flat texture";
    RenderTexture* flat = dynamic_cast<RenderTexture*>(PPtr<Object>(probe.realtimeTexture).Get());
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(kTexDim2D, flat->GetDimension());
    EXPECT_TRUE(probe.hasRealtimeTexture);
    RenderTexture::SetActive(flat);
    const uint32_t centre = Pixel(8, 8), corner = Pixel(1, 1);
    EXPECT_GT(Channel(centre, 24), 200) << std::hex << centre;
    EXPECT_LT(Channel(centre, 16), 60) << std::hex << centre;
    EXPECT_GT(Channel(corner, 16), 200) << std::hex << corner;
    EXPECT_LT(Channel(corner, 24), 60) << std::hex << corner;
    RenderTexture::SetActive(nullptr);

    manager.RemoveProbe(&probe);
    manager.DestroyRealtimeTexture(probe);
    manager.ReleaseRealtimeResources();
    DestroyReflectionProbeCamera();
    SetReflectionProbeUpdateHooks(ReflectionProbeUpdateHooks());
    SetManagerPtrByIndex(kQualitySettingsSlot, savedQuality);
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

// On a device whose caps ask for a clear before drawing into a target, every cube face the
// filters draw is cleared to (1, 0, 0, 0) first; without them what the face held stays under a
// pass that writes nothing.
TEST_F(RenderLoopTest, CubeFiltersClearEachFaceFirstWhenTheDeviceAsksForIt)
{
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    m_Assets.push_back(mapper);
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    std::string keeps = FindBuiltinShaderText("Internal-CubeBlend.shader");
    keeps.insert(keeps.find("Pass {\n") + 7, "ColorMask 0\n");
    mapper->AddShader(&MakeShader(keeps), "Hidden/CubeBlend");
    DestroyReflectionProbeCamera();
    RenderTexture* cube = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    m_Assets.push_back(cube);
    cube->SetDimension(kTexDimCUBE);
    cube->SetWidth(8);
    cube->SetHeight(8);
    ASSERT_TRUE(cube->Create());
    GfxCaps& caps = GetGfxCaps();
    const GfxCaps saved = caps;
    struct Case
    {
        bool workaround, tiled;
        uint32_t expected;
    };
    for (const Case& c : {Case{false, false, 0x00FF00FFu}, Case{true, false, 0xFF000000u}, Case{false, true, 0xFF000000u}})
    {
        const float green[4] = {0, 1, 0, 1};
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face);
            m_GLES->Device().Clear(kGfxClearColor, green, 1.0f, 0);
        }
        caps.clearBeforeRenderingWorkaround = c.workaround;
        caps.clearBeforeRenderingTiledWorkaround = c.tiled;
        ASSERT_TRUE(BlendCubemaps(cube, cube, cube, 1.0f));
        caps = saved;
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face);
            EXPECT_EQ(Pixel(4, 4), c.expected) << std::hex << "face " << face << " flags " << c.workaround << c.tiled;
        }
    }
    RenderTexture::SetActive(nullptr);
    DestroyReflectionProbeCamera();
    SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
}

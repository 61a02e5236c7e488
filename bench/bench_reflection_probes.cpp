// One full realtime update of a 128 x 128 reflection probe on llvmpipe in a box of six coloured
// walls: its six face renders beside Camera::RenderToCubemap of the same scene into a cube render
// texture of the same size, and its blur and mip chain on their own. Each run waits for the GPU.
#include <benchmark/benchmark.h>

#include <memory>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Probes/ReflectionProbeRendering.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Times a realtime reflection probe update as a whole and in parts, with a plain camera cubemap
// render as the yardstick. Get builds the scene on first use: class system, GL device, shaders,
// six walls, a registered probe, a camera and three cube textures. The benchmarks share that scene
// and its textures, and skip themselves if it is not ready. Each iteration ends in Finish, so the
// GPU's work falls inside the measured time.
const int kSize = 128;

struct Scene
{
    std::unique_ptr<GLESTestDevice> gles;
    // The probe manager is given this member's address, so the scene has to stay put; it is a
    // function-local static and is never moved.
    ReflectionProbeInfo probe;
    Camera* camera = nullptr;
    RenderTexture* cube = nullptr;
    RenderTexture* first = nullptr;
    RenderTexture* second = nullptr;
    // Set as the last step of Get. A device that exists while this is false means that setup was
    // tried and stopped early.
    bool ready = false;
};

// Makes a colour-only cube target of 128 x 128 per face. With mips it has 8 levels, 128 down to 1,
// and automatic generation is off so that the blur passes can write those levels themselves. The
// settings are made before Create, which allocates from them.
RenderTexture* MakeCube(bool mips)
{
    RenderTexture* rt = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    rt->Reset();
    rt->SetDimension(kTexDimCUBE);
    rt->SetWidth(kSize);
    rt->SetHeight(kSize);
    rt->SetDepthFormat(kDepthFormatNone);
    rt->SetMipMap(mips);
    rt->SetGenerateMips(false);
    rt->Create();
    return rt;
}

Scene& Get()
{
    static Scene s;
    // Tests for the device, not for success, so a failed setup is not repeated by the next
    // benchmark; callers check ready instead.
    if (s.gles)
        return s;
    GetMemoryManager().ThreadInitialize(0);
    // Lists the classes the scene produces, directly or by component name, before the class system
    // starts, so that the linker keeps their registrations.
    KeepRegistrationsLinked({&RegisterClass_GameObject, &RegisterClass_Transform, &RegisterClass_Material,
                             &RegisterClass_Shader, &RegisterClass_Camera, &RegisterClass_Mesh, &RegisterClass_MeshFilter,
                             &RegisterClass_MeshRenderer, &RegisterClass_RenderTexture, &RegisterClass_ScriptMapper,
                             &RegisterClass_QualitySettings});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InitBuiltinShaderKeywords();
    s.gles.reset(new GLESTestDevice(64, 64));
    // Stops before shaders or objects are made if there is no context, no render texture support
    // or too low a shader level. The benchmarks then report a skip.
    if (!*s.gles || !RenderTexture::IsEnabled() || GetGfxCaps().shaderLevel <= 20)
        return s;
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    CameraRegistry::Create();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));
    InstallReflectionProbeRendering();
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    // The mapper goes into its manager slot first and is then filled with the built-in cube
    // shaders under their "Hidden/" names.
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    const struct
    {
        const char* resource;
        const char* name;
    } shaders[] = {{"Internal-CubeBlend.shader", "Hidden/CubeBlend"},
                   {"Internal-CubeCopy.shader", "Hidden/CubeCopy"},
                   {"Internal-CubeBlur.shader", "Hidden/CubeBlur"},
                   {"Internal-BlitCopy.shader", "Hidden/BlitCopy"}};
    for (const auto& entry : shaders)
        mapper->AddShader(Shader::CreateFromText(FindBuiltinShaderText(entry.resource)), entry.name);
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->Reset();
    // Switched on before the probe is added and updates are scheduled, since this is the quality
    // setting that governs realtime probes.
    quality->GetCurrentMutable().realtimeReflectionProbes = true;
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);

    // Six walls of different colours around the origin, each facing in.
    Mesh* quad = Object::Produce<Mesh>();
    const Vector3f v[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0),
                           Vector3f(0.5f, 0.5f, 0)};
    // Two triangles sharing the edge between vertices 1 and 2, both wound the same way.
    const int32_t i[6] = {0, 1, 2, 2, 1, 3};
    quad->SetVertices(v, 4);
    quad->SetTriangles(i, 6, 0, kPrimitiveTriangles);
    const struct
    {
        Vector3f axis;
        float angle;
        Vector3f position;
        const char* colour;
    } walls[] = {{Vector3f(0, 1, 0), 1.5708f, Vector3f(3, 0, 0), "(1,0,0,1)"},
                 {Vector3f(0, 1, 0), -1.5708f, Vector3f(-3, 0, 0), "(0,1,0,1)"},
                 {Vector3f(1, 0, 0), -1.5708f, Vector3f(0, 3, 0), "(0,0,1,1)"},
                 {Vector3f(1, 0, 0), 1.5708f, Vector3f(0, -3, 0), "(1,1,0,1)"},
                 {Vector3f(0, 1, 0), 0.0f, Vector3f(0, 0, 3), "(0,1,1,1)"},
                 {Vector3f(0, 1, 0), 3.1416f, Vector3f(0, 0, -3), "(1,0,1,1)"}};
    for (const auto& w : walls)
    {
        // The colour is written into the shader text, so each wall gets its own shader and
        // material and no property has to be set. Cull Off draws both sides, which makes the
        // wall's facing irrelevant to what is seen.
        Shader* shader = Shader::CreateFromText(
            (std::string("Shader \"Bench/Wall\" { SubShader { Pass { Cull Off Color ") + w.colour + " } } }").c_str());
        GameObject& go = CreateGameObjectWithComponents("Wall", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Transform& t = go.GetTransform();
        t.SetPosition(w.position);
        t.SetRotation(AxisAngleToQuaternion(w.axis, w.angle));
        // Scaled by 6, the quad reaches from -3 to 3, and the walls stand 3 units from the origin,
        // so their edges meet and close the box.
        t.SetLocalScale(Vector3f(6, 6, 1));
        go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(quad->GetInstanceID()));
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(Velto::Material::CreateMaterial(shader, 0)->GetInstanceID(), 0);
    }

    s.probe.mode = 1;
    s.probe.resolution = kSize;
    s.probe.hdr = false;
    s.probe.clearFlags = Camera::kSolidColor;
    s.probe.nearClip = 0.1f;
    // The farthest corner is about 5.2 units from the origin (3 times the square root of 3) and
    // the nearest wall 3, so the whole box lies between the clip planes 0.1 and 20.
    s.probe.farClip = 20.0f;
    GetReflectionProbeManager().AddProbe(&s.probe);
    // The camera beside it: the same settings the probe camera takes.
    GameObject& go = CreateGameObjectWithComponents("Cube Camera", "Transform", "Camera", nullptr);
    s.camera = go.QueryComponent<Camera>();
    // Disabled so that it takes no part in ordinary camera rendering; the benchmark calls
    // RenderToCubemap on it directly.
    s.camera->SetEnabled(false);
    s.camera->SetNear(0.1f);
    s.camera->SetFar(20.0f);
    s.camera->SetClearFlags(Camera::kSolidColor);
    s.cube = MakeCube(false);
    s.first = MakeCube(true);
    s.second = MakeCube(true);
    s.ready = true;
    return s;
}

// Waits for the GPU: a pixel read back from the back buffer.
void Finish(Scene& s)
{
    // Unbinds the cube target first; otherwise the read would not come from the back buffer.
    RenderTexture::SetActive(nullptr);
    benchmark::DoNotOptimize(s.gles->ReadPixel(0, 0));
}

void BM_ProbeFaceRenders(benchmark::State& state)
{
    Scene& s = Get();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device with mip-mapped render textures");
        return;
    }
    for (auto _ : state)
    {
        // 63 is binary 111111, one bit for each of the six cube faces. The camera benchmark passes
        // the same mask, so both draw the same number of faces.
        RenderProbeToCubemap(s.probe, *s.first, 63);
        Finish(s);
    }
}
BENCHMARK(BM_ProbeFaceRenders)->Unit(benchmark::kMillisecond);

void BM_CameraRenderToCubemap(benchmark::State& state)
{
    Scene& s = Get();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device with mip-mapped render textures");
        return;
    }
    for (auto _ : state)
    {
        s.camera->RenderToCubemap(s.cube, 63);
        Finish(s);
    }
}
BENCHMARK(BM_CameraRenderToCubemap)->Unit(benchmark::kMillisecond);

// The first blur level, then the rest of the chain and the remap.
void BM_ProbeBlurAndConvolution(benchmark::State& state)
{
    Scene& s = Get();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device with mip-mapped render textures");
        return;
    }
    for (auto _ : state)
    {
        // Level 1 comes first and alone, and the second call starts at level 2, so the order
        // follows the mip chain downwards.
        ConvolveCubemap(s.first, s.second, 1, 63, 1, 1, false);
        ConvolveCubemap(s.first, s.second, 1, 63, 2, -1, true);
        Finish(s);
    }
}
BENCHMARK(BM_ProbeBlurAndConvolution)->Unit(benchmark::kMillisecond);

// Everything the queue runs for one unsliced update: renders, blur, chain and publish.
void BM_ProbeFullUpdate(benchmark::State& state)
{
    Scene& s = Get();
    if (!s.ready)
    {
        state.SkipWithError("no OpenGL ES device with mip-mapped render textures");
        return;
    }
    ReflectionProbeManager& manager = GetReflectionProbeManager();
    for (auto _ : state)
    {
        // Scheduling queues the request and ProcessUpdateQueue carries it out, so both calls are
        // needed in every iteration.
        manager.ScheduleUpdate(s.probe, 2, 0, 1);
        manager.ProcessUpdateQueue();
        Finish(s);
    }
}
BENCHMARK(BM_ProbeFullUpdate)->Unit(benchmark::kMillisecond);
} // namespace

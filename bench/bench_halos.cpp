// HaloManager::Render of 3,120 halos into the device's dynamic buffer (a mapped array that is
// neither cleared nor sent anywhere, so the halo work alone is measured) on the recording device,
// beside a bare loop writing the same strips (the same transform, culling, corner and colour
// arithmetic per halo) into a plain array. Paired: both run in every iteration, "engine/bare" is
// their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "bench/BenchGUIDevice.h"
#include "bench/BenchPaired.h"

namespace
{
constexpr int kHalos = HaloManager::kMaxHalos;

// A dynamic buffer that hands out the same array every time.
class ArrayDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t, int, void** vertices, uint16_t** indices) override
    {
        const size_t bytes = size_t(stride) * vertexCount;
        if (m_Bytes.size() < bytes)
            m_Bytes.resize(bytes);
        *vertices = m_Bytes.data();
        if (indices)
            *indices = nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t written, uint32_t) override { released = written; }
    void DrawChunk(const ShaderChannelBindings&, VertexDeclaration*) override { ++drawn; }
    uint32_t released = 0;
    int drawn = 0;

private:
    std::vector<uint8_t> m_Bytes;
};

class ArrayDevice : public RecordingGfxDevice
{
public:
    ArrayDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x, 2) {}
    DynamicVBO* CreateDynamicVBO() override { return new ArrayDynamicVBO(); }
};

struct Scene
{
    HaloManager* halos = nullptr;
    Camera* camera = nullptr;
    std::vector<HaloVertex> bare = std::vector<HaloVertex>(size_t(kHalos) * HaloManager::kVerticesPerHalo);
};

Scene& StartScene()
{
    static Scene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    KeepRegistrationsLinked({&RegisterClass_GameObject, &RegisterClass_Transform, &RegisterClass_Material,
                             &RegisterClass_Shader, &RegisterClass_Camera, &RegisterClass_HaloManager});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    BenchGUI::StartDevice();
    static ArrayDevice device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("Internal-Halo.shader"));
    static_cast<ScriptMapper*>(GetManagerByIndex(kScriptMapperSlot))->AddShader(shader, "Hidden/Internal-Halo");
    CameraRegistry::Create();
    s_Scene = new Scene();
    GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    s_Scene->camera = go.QueryComponent<Camera>();
    GetCameraRegistry().SetCurrentCamera(s_Scene->camera);
    s_Scene->halos = Object::Produce<HaloManager>();
    // A grid in front of the camera, a few near enough to be dimmed, a few on a layer it culls.
    uint32_t r = 12345;
    for (int i = 0; i < kHalos; ++i)
    {
        r = r * 1664525u + 1013904223u;
        const float depth = 1.2f + float(r >> 20) / 64.0f;
        const uint32_t layer = i % 97 == 0 ? 1u << 31 : 1u;
        s_Scene->halos->UpdateHalo(s_Scene->halos->AddHalo(), Color32(uint8_t(i), 200, 100, 255), layer,
                                   Vector3f(float(i % 60) - 30.0f, float(i / 60) - 26.0f, depth), 1.0f);
    }
    s_Scene->camera->SetCullingMask(~(1u << 31));
    return *s_Scene;
}

// The bare loop: the same strips with the same arithmetic, into a plain array.
int WriteBare(const std::vector<Halo>& halos, const Matrix4x4f& m, uint32_t mask, HaloVertex* out)
{
    int written = 0;
    for (const Halo& h : halos)
    {
        const Vector3f q = m.MultiplyPoint3(h.position);
        const float s = h.size;
        if (q.z > -s || (mask & h.layerMask) == 0)
            continue;
        Color32 c = h.colour;
        if (q.z > -2.0f * s)
        {
            const int k = std::clamp(int(q.z * -255.0f / s - 255.0f + 0.5f), 0, 255);
            for (int i = 0; i < 4; ++i)
                c[i] = uint8_t((int(c[i]) * (k + 1)) >> 8);
        }
        const HaloVertex centre = {Vector3f(q.x, q.y, q.z + s * 0.333f), c, 0.5f, 0.5f};
        const float xs[8] = {-s, -s, 0, s, s, s, 0, -s}, ys[8] = {0, -s, -s, -s, 0, s, s, s};
        const float us[8] = {0, 0, 0.5f, 1, 1, 1, 0.5f, 0}, vs[8] = {0.5f, 0, 0, 0, 0.5f, 1, 1, 1};
        HaloVertex* v = out + size_t(written) * 21;
        *v++ = centre;
        for (int i = 0; i < 9; ++i)
        {
            *v++ = centre;
            const int j = i % 8;
            *v++ = {Vector3f(q.x + xs[j], q.y + ys[j], q.z), c, us[j], vs[j]};
        }
        *v++ = centre;
        *v++ = centre;
        ++written;
    }
    return written;
}

void BM_HaloManagerRenderBesideBareLoop(benchmark::State& state)
{
    Scene& scene = StartScene();
    const CameraCullingResults results;
    const Matrix4x4f& view = scene.camera->GetWorldToCameraMatrix();
    const uint32_t mask = scene.camera->GetCullingMask();
    int bare = 0;
    ArrayDynamicVBO& vbo = *static_cast<ArrayDynamicVBO*>(GetDynamicVBO(*GetGfxDevice()));
    const int drawnBefore = vbo.drawn;
    RunPaired(
        state, "engine/bare", [&] { scene.halos->Render(results); },
        [&] {
            bare = WriteBare(scene.halos->GetHalos(), view, mask, scene.bare.data());
            benchmark::DoNotOptimize(scene.bare.data());
        });
    state.counters["halos drawn"] = double(vbo.released / 21);
    state.counters["bare halos"] = double(bare);
    state.counters["draws/frame"] = double(vbo.drawn - drawnBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloManagerRenderBesideBareLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

// 10,000 DrawMesh commands run from one rendering command buffer beside a loop doing the same
// work from a plain array of the same records: for each, the same pass set-up of the same
// material, then the mesh drawn with its matrix (DrawMeshNow). On the recording device, so the
// figure is the CPU cost of reading and checking the stream against walking the array.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferRecorder.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "bench/BenchPaired.h"

namespace
{
const int kDraws = 10000;

struct DrawRecord
{
    Matrix4x4f matrix;
    Mesh* mesh;
    Velto::Material* material;
    int pass;
};

struct Scene
{
    RecordingGfxDevice device;
    std::vector<DrawRecord> records;
    RenderingCommandBuffer* buffer = nullptr;

    Scene()
    {
        StartClassSystem(&InitBuiltinShaderKeywords);
        InitShaderRuntime();
        SetGfxDevice(&device);
        Shader* shader = Shader::CreateFromText(
            "Shader \"Bench/TwoPasses\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }");
        Velto::Material* materials[2] = {Velto::Material::CreateMaterial(shader, 0),
                                         Velto::Material::CreateMaterial(shader, 0)};
        Mesh* meshes[2];
        for (Mesh*& mesh : meshes)
        {
            mesh = Object::Produce<Mesh>();
            const Vector3f v[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
            const int32_t i[3] = {0, 1, 2};
            mesh->SetVertices(v, 3);
            mesh->SetTriangles(i, 3, 0, kPrimitiveTriangles);
        }
        buffer = RenderingCommandBuffer::Create("Bench");
        CommandBufferRecorder recorder(*buffer);
        for (int n = 0; n < kDraws; ++n)
        {
            DrawRecord r;
            r.matrix.SetTranslate(Vector3f(float(n % 100), float(n / 100), 0));
            r.mesh = meshes[n % 2];
            r.material = materials[(n / 2) % 2];
            r.pass = n % 2;
            records.push_back(r);
            recorder.DrawMesh(r.matrix, r.mesh->GetInstanceID(), r.material->GetInstanceID(), 0, r.pass);
        }
    }
};

Scene& GetScene()
{
    static Scene* s_Scene = new Scene();
    return *s_Scene;
}

void RunBuffer(Scene& scene)
{
    ExecuteCommandBuffer(*scene.buffer, nullptr);
    scene.device.draws.clear();
    scene.device.calls.clear();
}

void RunArray(Scene& scene)
{
    const GlobalShaderState& global = GetGlobalShaderState();
    for (const DrawRecord& r : scene.records)
        if (const ShaderChannelBindings* channels = r.material->SetPass(r.pass, global))
            DrawMeshNow(*channels, *r.mesh, r.matrix, 0);
    scene.device.draws.clear();
    scene.device.calls.clear();
}

void BM_CommandBuffer10kDrawMesh(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        RunBuffer(scene);
}
BENCHMARK(BM_CommandBuffer10kDrawMesh)->Unit(benchmark::kMillisecond);

void BM_PlainArray10kDrawMesh(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        RunArray(scene);
}
BENCHMARK(BM_PlainArray10kDrawMesh)->Unit(benchmark::kMillisecond);

// Both in every iteration; the counter is the buffer's time over the array's.
void BM_CommandBufferPairedWithArray(benchmark::State& state)
{
    Scene& scene = GetScene();
    RunPaired<ThreadCpuClock>(state, "buffer/array", [&] { RunBuffer(scene); }, [&] { RunArray(scene); });
}
BENCHMARK(BM_CommandBufferPairedWithArray)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

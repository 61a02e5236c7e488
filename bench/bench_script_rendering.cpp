// Script rendering API: Camera.main over 1,000 tagged active objects (the main camera last)
// beside a bare walk of the same tagged list, and a script mesh's vertices, uv, colors and
// triangles set from arrays of 65,535 vertices and 99,999 indices beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Mesh/Mesh.h"

// Compares script API calls with native code doing similar work, in two pairs. Start brings up the
// scripting runtime and the tagged objects once; the camera pair then searches that same list,
// through the script property and by a direct walk. The mesh pair takes its input from Arrays,
// which calls Start itself and builds the mesh and its source arrays once behind g_Mesh. Each
// benchmark calls one of these two before its timed loop, so any of them can run alone or in any
// order.
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_Camera();
void RegisterClass_Mesh();

namespace
{
namespace VE = VeltoEngine;
// Counts the camera too: 999 plain objects and one camera.
constexpr int kTagged = 1000;
// The highest vertex index is therefore 65534, which still fits in 16 bits.
constexpr uint32_t kVertices = 65535;
// A multiple of three, giving 33,333 whole triangles.
constexpr uint32_t kIndices = 99999;
constexpr uint16_t kMainCameraTag = 5;

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Naming the two functions here makes the binary refer to them, so the linker cannot leave
    // them out.
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Mesh});
    static char folder[] = "/tmp/velto-bench-rendering-XXXXXX";
    StartBenchScripting(folder);
    CameraRegistry::Create();

    // 999 objects of another tag, then the tagged camera: both walks cover the whole list.
    for (int i = 0; i < kTagged - 1; ++i)
        CreateGameObjectWithComponents("Tagged", "Transform", nullptr).SetTag(1);
    GameObject& camera = CreateGameObjectWithComponents("Main", "Transform", "Camera", nullptr);
    // The tag is changed while the object is inactive, so Activate already sees the final tag.
    camera.Deactivate(0);
    camera.SetTag(kMainCameraTag);
    camera.Activate();
    // Stops before any timing if the lookup finds nothing; otherwise the benchmark would measure a
    // failed search.
    if (!VE::Camera::get_main())
        abort();
}

void ScriptCameraMain(benchmark::State& state)
{
    Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(VE::Camera::get_main().Get());
}
BENCHMARK(ScriptCameraMain);

// The same job without the script boundary: the first enabled camera of the tagged objects.
void BareTaggedWalk(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        const GameObjectListNode& head = GetActiveGameObjectLists()->tagged;
        ::Camera* found = nullptr;
        // The list is circular and head is its sentinel, so an empty list ends at once with found
        // still null. The tag test comes first because it is cheap: 999 objects fail it, and the
        // component lookup runs once. A disabled camera would not end the walk.
        for (const GameObjectListNode* node = head.next; node != &head && !found; node = node->next)
            if (node->owner->GetTag() == kMainCameraTag)
                if (::Camera* camera = node->owner->QueryComponent<::Camera>(); camera && camera->GetEnabled())
                    found = camera;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BareTaggedWalk);

struct MeshArrays
{
    Ref<VE::Mesh> mesh;
    Ref<System::Array<VE::Vector3>> vertices;
    Ref<System::Array<VE::Vector2>> uv;
    Ref<System::Array<VE::Color>> colors;
    Ref<System::Array<int32_t>> triangles;
};
MeshArrays* g_Mesh = nullptr;

MeshArrays& Arrays()
{
    Start();
    if (g_Mesh)
        return *g_Mesh;
    g_Mesh = new MeshArrays();
    // Held by a strong handle: engine memory is not scanned.
    Ref<System::Array<Ref<ManagedObject>>> keep = System::Array<Ref<ManagedObject>>::New(5);
    // One handle is enough for five objects, since the collector reaches them through the array's
    // elements. The handle is not stored, so it is never released and they live until the process
    // ends.
    ManagedGCHandleNew(keep.Get(), false);
    g_Mesh->mesh = ManagedNew<VE::Mesh>();
    g_Mesh->vertices = System::Array<VE::Vector3>::New(kVertices);
    g_Mesh->uv = System::Array<VE::Vector2>::New(kVertices);
    g_Mesh->colors = System::Array<VE::Color>::New(kVertices);
    g_Mesh->triangles = System::Array<int32_t>::New(kIndices);
    // Lays the vertices out as a grid 256 wide, using integer division for the row. Vertex 300
    // gets position (44, 1, 0) and uv (44/256, 1/256); the last, 65534, gets (254, 255, 0).
    for (uint32_t i = 0; i < kVertices; ++i)
    {
        g_Mesh->vertices->Elements()[i] = {float(i % 256), float(i / 256), 0};
        g_Mesh->uv->Elements()[i] = {float(i % 256) / 256, float(i / 256) / 256};
        g_Mesh->colors->Elements()[i] = {1, 0.5f, 0.25f, 1};
    }
    // The step of 7 scatters the indices and the remainder keeps them inside the vertex array:
    // 9362 gives 65534, and 9363 wraps to 6. The largest product, 699,986, is far from
    // overflowing.
    for (uint32_t i = 0; i < kIndices; ++i)
        g_Mesh->triangles->Elements()[i] = int32_t((i * 7) % kVertices);
    (*keep)[0] = g_Mesh->mesh.Get();
    (*keep)[1] = g_Mesh->vertices.Get();
    (*keep)[2] = g_Mesh->uv.Get();
    (*keep)[3] = g_Mesh->colors.Get();
    (*keep)[4] = g_Mesh->triangles.Get();
    return *g_Mesh;
}

void ScriptMeshSetters(benchmark::State& state)
{
    MeshArrays& a = Arrays();
    for (auto _ : state)
    {
        // Vertices go first, because the uv and color arrays match their count and the triangles
        // index into them.
        a.mesh->set_vertices(a.vertices);
        a.mesh->set_uv(a.uv);
        a.mesh->set_colors(a.colors);
        a.mesh->set_triangles(a.triangles);
    }
    // The setter calls report nothing here, so the native mesh behind the script object is checked
    // once, after the timed loop.
    const ::Mesh* native = static_cast<const ::Mesh*>(GetCachedNativePointer(a.mesh.Get()));
    if (native->GetVertexCount() != kVertices || native->GetSharedMeshData().GetIndexCount() != kIndices)
        state.SkipWithError("the mesh refused the arrays");
}
BENCHMARK(ScriptMeshSetters)->Unit(benchmark::kMicrosecond);

// The same bytes copied into buffers of the mesh's layout: positions, uv, colours, 16-bit indices.
void MemcpySameBytes(benchmark::State& state)
{
    MeshArrays& a = Arrays();
    // Element sizes are three, two and four floats and one 32-bit integer, 2,759,256 bytes in
    // total. Allocating outside the loop keeps that cost out of the timing.
    std::vector<uint8_t> positions(kVertices * 12), uvs(kVertices * 8), colors(kVertices * 16), indices(kIndices * 4);
    for (auto _ : state)
    {
        memcpy(positions.data(), a.vertices->Elements(), positions.size());
        memcpy(uvs.data(), a.uv->Elements(), uvs.size());
        memcpy(colors.data(), a.colors->Elements(), colors.size());
        memcpy(indices.data(), a.triangles->Elements(), indices.size());
        // Tells the compiler that memory may be read at this point, to keep the repeated copies
        // from being dropped as unused writes.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMicrosecond);
} // namespace

// Canvas: batching 2,000 quads in 500 records of 3 materials, half of them overlapping, beside
// memcpy of the same vertex bytes in and out (ns per vertex); and a flush of 1,000 renderers of
// which 100 change colour per frame beside a bare loop rewriting the same vertex colours.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"

namespace
{
// Times batch building and the dirty-renderer flush, each next to a bare loop that touches the
// same amount of vertex data. BatchInput lays out synthetic records over one vertex array, which
// BuildBatches reads and the memcpy peer copies whole. FlushScene instead makes real game objects
// under a canvas, and the flush and its peer both walk the same moving window of 100 out of 1,000
// renderers. The benchmarks that use engine objects call StartEngine before they make them, while
// the two peers work on plain vectors and don't need it.
constexpr int kRecords = 500, kQuadsPerRecord = 4, kVertices = kRecords * kQuadsPerRecord * 4;
// kRenderers is a multiple of kChanged, so the window of changed renderers comes back to its start
// after exactly ten frames.
constexpr int kRenderers = 1000, kChanged = 100;

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count, and two benchmarks here call this, so the static flag limits class registration and
// start-up to one run per process.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    KeepRegistrationsLinked({&RegisterClass_GameObject, &RegisterClass_Transform, &RegisterClass_RectTransform,
                             &RegisterClass_Behaviour, &RegisterClass_Mesh, &RegisterClass_Canvas,
                             &RegisterClass_CanvasRenderer});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
}

struct BatchInput
{
    // The records hold raw pointers into this vector. It gets its full 8,000 elements in the
    // constructor and must not grow afterwards, and a copied BatchInput would still point at the
    // vertices of its source.
    std::vector<UIVertex> vertices;
    std::vector<UI::CanvasRendererRecord> records;

    BatchInput() : vertices(kVertices)
    {
        for (int r = 0; r < kRecords; ++r)
        {
            // Even records are spread on a grid; odd records sit on their even neighbour.
            const int cell = r & ~1;
            // Cells are even numbers, so pairs stand 60 apart in x and 30 in y. Records 42 and 43
            // both use cell 42: x is 2 * 30 = 60 for the first and 65 for the second, with y at
            // 30. Their 20-wide squares overlap by 15 and touch no other pair.
            const float x = float(cell % 40) * 30.0f + float(r & 1) * 5.0f, y = float(cell / 40) * 30.0f;
            UI::CanvasRendererRecord record;
            // Materials cycle 1, 2, 3 by record, so the two records of an overlapping pair differ
            // in material: record 42 has 1 and record 43 has 2.
            record.material = 1 + r % 3;
            record.vertices = &vertices[size_t(r) * kQuadsPerRecord * 4];
            record.vertexCount = kQuadsPerRecord * 4;
            record.orderIndex = r;
            // The corner depends on v % 4 alone, so the four quads of a record lie exactly on top
            // of each other: (x, y), (x, y + 20), (x + 20, y + 20), (x + 20, y).
            for (int v = 0; v < record.vertexCount; ++v)
                vertices[size_t(r) * kQuadsPerRecord * 4 + size_t(v)].position =
                    Vector3f(x + float((v % 4) >= 2 ? 20 : 0), y + float((v % 4) == 1 || (v % 4) == 2 ? 20 : 0), 0.0f);
            // Bounds and canvas rectangle are written by hand and have to agree with the corners
            // set above; a change to the quad size of 20 must be made in all of these places.
            record.localBoundsMin = Vector3f(x, y, 0.0f);
            record.localBoundsMax = Vector3f(x + 20.0f, y + 20.0f, 0.0f);
            record.canvasRect = Rectf(x, y, 20.0f, 20.0f);
            record.color = ColorRGBA(0.9f, 0.8f, 0.7f, 1.0f);
            records.push_back(record);
        }
    }
};

void BM_CanvasBuildBatches(benchmark::State& state)
{
    StartEngine();
    BatchInput input;
    // The map is declared outside the loop, so iterations after the first start from the meshes
    // that earlier ones left in it, and clearing them stays out of the timing.
    UI::CanvasBatchedMeshMap meshes;
    for (auto _ : state)
    {
        UI::BuildBatches(input.records.data(), kRecords, meshes, 1.0f);
        benchmark::DoNotOptimize(meshes[0].mesh);
    }
    UI::ClearBatchedMeshes(meshes);
    // kIsRate divides the vertex total by the elapsed seconds and kInvert turns that into seconds
    // per vertex, which the report prints with an SI prefix such as n.
    state.counters["ns/vertex"] =
        benchmark::Counter(double(state.iterations()) * kVertices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CanvasBuildBatches)->Unit(benchmark::kMicrosecond);

// The peer: the same vertex bytes copied into a staging block and out again.
void BM_CanvasVertexBytesMemcpy(benchmark::State& state)
{
    BatchInput input;
    std::vector<UIVertex> staging(kVertices), out(kVertices);
    for (auto _ : state)
    {
        // The cast to void* states that raw bytes are meant, since compilers may warn about memcpy
        // onto a class type.
        memcpy(static_cast<void*>(staging.data()), input.vertices.data(), sizeof(UIVertex) * kVertices);
        memcpy(static_cast<void*>(out.data()), staging.data(), sizeof(UIVertex) * kVertices);
        benchmark::DoNotOptimize(out.data());
        // DoNotOptimize lets the output pointer escape and ClobberMemory then makes the compiler
        // treat the memory as read, so the final copy can't be dropped as dead.
        benchmark::ClobberMemory();
    }
    state.counters["ns/vertex"] =
        benchmark::Counter(double(state.iterations()) * kVertices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CanvasVertexBytesMemcpy)->Unit(benchmark::kMicrosecond);

struct FlushScene
{
    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> renderers;

    FlushScene()
    {
        // The component class names are a variable argument list, which the closing nullptr ends.
        GameObject& root = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
        canvas = static_cast<UI::Canvas*>(root.FindComponentDerivedFrom(UI::Canvas::kClassID));
        std::vector<UIVertex> quad(4);
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("Image", "RectTransform", "CanvasRenderer", nullptr);
            go.GetTransform().SetParent(&root.GetTransform());
            auto* r = static_cast<UI::CanvasRenderer*>(go.FindComponentDerivedFrom(UI::CanvasRenderer::kClassID));
            // Every renderer gets the same material and the same four vertices, so colour is the
            // one thing that the timed loop varies between them.
            r->SetMaterial(1, 0);
            r->SetVertices(quad.data(), 4);
            renderers.push_back(r);
        }
        // The first batch update happens here, in untimed set-up, so the loop measures colour
        // changes to a canvas that has already been through one.
        canvas->UpdateBatches();
    }
};

void BM_CanvasFlushChangedColours(benchmark::State& state)
{
    StartEngine();
    FlushScene scene;
    int frame = 0;
    for (auto _ : state)
    {
        // A renderer is revisited every ten frames, when the shade has moved on by 10 steps modulo
        // 256, so SetColor gets a different value from the one it was last given. Renderer 0 sees
        // 0, 10/255, 20/255 and so on.
        const float shade = float(frame & 255) / 255.0f;
        // Frame 3 changes renderers 300 to 399, and frame 10 is back at 0 to 99.
        for (int i = 0; i < kChanged; ++i)
            scene.renderers[size_t((frame * kChanged + i) % kRenderers)]->SetColor(ColorRGBA(shade, 1.0f, 1.0f, 1.0f));
        UI::GetCanvasManager().FlushDirtyRenderers(scene.canvas);
        ++frame;
    }
    // The rate counts all 1,000 renderers per iteration although 100 change. The peer counts the
    // same way, so the two figures can be compared directly.
    state.counters["renderers/s"] =
        benchmark::Counter(double(state.iterations()) * kRenderers, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasFlushChangedColours)->Unit(benchmark::kMicrosecond);

// The peer: the same 100 renderers' four vertex colours rewritten in place each frame.
void BM_CanvasBareColourRewrite(benchmark::State& state)
{
    std::vector<UIVertex> vertices(size_t(kRenderers) * 4);
    int frame = 0;
    for (auto _ : state)
    {
        // The conversion to 8-bit colour is done once per frame here, whereas the engine side
        // hands a float colour to each SetColor call.
        const ColorRGBA32 color = ColorRGBA(float(frame & 255) / 255.0f, 1.0f, 1.0f, 1.0f).ToColorRGBA32();
        for (int i = 0; i < kChanged; ++i)
        {
            // Renderer n owns vertices 4n to 4n + 3, so renderer 300 starts at vertex 1,200.
            UIVertex* v = &vertices[size_t((frame * kChanged + i) % kRenderers) * 4];
            for (int k = 0; k < 4; ++k)
                v[k].color = color;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
        ++frame;
    }
    state.counters["renderers/s"] =
        benchmark::Counter(double(state.iterations()) * kRenderers, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasBareColourRewrite)->Unit(benchmark::kMicrosecond);
} // namespace

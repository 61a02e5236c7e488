// 500 bordered GUI textures per frame through GUILayer::Render on the recording device, beside a
// bare loop writing the same 16 vertices and 54 indices of each into the dynamic buffer and
// drawing each chunk.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "bench/BenchGUIDevice.h"

namespace
{
constexpr int kElements = 500;

// Created once by StartScene and shared by the three benchmarks. The element pointers let the
// per-pass loop fetch each element's own material.
struct Scene
{
    GUILayer* layer = nullptr;
    Texture2D* texture = nullptr;
    std::vector<GUITexture*> elements;
};

// The scene is never freed, so later calls return it at once and the class system, device and
// camera registry are started only once.
Scene& StartScene()
{
    static Scene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    KeepRegistrationsLinked({&RegisterClass_Texture, &RegisterClass_Texture2D, &RegisterClass_GameObject,
                             &RegisterClass_Transform, &RegisterClass_Material, &RegisterClass_Shader,
                             &RegisterClass_GUIElement, &RegisterClass_GUITexture, &RegisterClass_GUILayer,
                             &RegisterClass_Camera});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    BenchGUI::StartDevice();
    CameraRegistry::Create();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 1024, 768));
    GetGUIElementRegistry().Clear();
    s_Scene = new Scene();
    GameObject& camera = CreateGameObjectWithComponents("Camera", "Transform", "Camera", "GUILayer", nullptr);
    s_Scene->layer = camera.QueryComponent<GUILayer>();
    s_Scene->texture = BenchGUI::MakeTexture(32, 32);
    for (int i = 0; i < kElements; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Element", "Transform", "GUITexture", nullptr);
        // Depths cycle through 0 to 6, so creation order is not depth order: element 6 has depth 6
        // and element 7 is back at 0.
        go.GetTransform().SetPosition(Vector3f(0, 0, float(i % 7)));
        go.GetTransform().SetLocalScale(Vector3f(0, 0, 1));
        GUITexture& t = *go.QueryComponent<GUITexture>();
        // 25 columns by 20 rows in cells of 40 by 36 pixels: element 27 starts at (80, 36). The
        // last column ends at 996 and the last row at 716, so the whole grid fits the 1024 by 768
        // window.
        t.SetPixelInset(Rectf(float(i % 25) * 40.0f, float(i / 25) * 36.0f, 36, 32));
        t.SetBorders(6, 6, 6, 6);
        t.SetTexture(s_Scene->texture);
        s_Scene->elements.push_back(&t);
    }
    return *s_Scene;
}

void BM_GUILayerRender(benchmark::State& state)
{
    Scene& scene = StartScene();
    // One render before timing keeps first-use work out of the measurement, and its chunks out of
    // the count taken next.
    scene.layer->Render();
    const int before = BenchGUI::Device().GetRecordingVBO()->chunksDrawn;
    for (auto _ : state)
    {
        scene.layer->Render();
        // Drops what the device recorded so that records don't pile up over the iterations. The
        // count after the loop relies on chunksDrawn not being reset here.
        BenchGUI::ClearRecords();
    }
    const int drawn = BenchGUI::Device().GetRecordingVBO()->chunksDrawn - before;
    // A value of 500 means one chunk per element; a lower one means that elements shared chunks.
    state.counters["chunks/frame"] = double(drawn) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_GUILayerRender)->Unit(benchmark::kMicrosecond);

// The peer: the same 500 nine-slice grids written straight into the dynamic buffer, one chunk
// each, drawn with the GUI-texture material's pass set once.
void BM_BareNineSliceChunks(benchmark::State& state)
{
    Scene& scene = StartScene();
    Velto::Material& material = *GetGUITextureMaterial();
    GfxDevice& device = BenchGUI::Device();
    DynamicVBO& vbo = *GetDynamicVBO(device);
    MeshVertexFormat* format = VertexFormatHandle::Get(kGUIVertexChannels);
    const ShaderChannelBindings* bindings = material.SetPass(0, GetGlobalShaderState());
    if (!bindings)
    {
        state.SkipWithError("the GUI-texture material has no pass");
        return;
    }
    // The declaration depends on the pass's source mask, so it can only be looked up after
    // SetPass.
    VertexDeclaration* declaration = format ? format->GetVertexDeclaration(bindings->sourceMask, nullptr) : nullptr;
    const ColorRGBA32 color(128, 128, 128, 128);
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            // Rows are counted down from the top of the 768-pixel window: element 27 gets x0 = 80
            // and y0 = 768 - 36 - 32 = 700.
            const float x0 = float(i % 25) * 40.0f, y0 = 768.0f - float(i / 25) * 36.0f - 32.0f;
            // The cuts lie 6 pixels inside each edge of the 36 by 32 rectangle, which leaves a
            // centre of 24 by 20.
            const float xs[4] = {x0, x0 + 6, x0 + 30, x0 + 36};
            const float ys[4] = {y0, y0 + 6, y0 + 26, y0 + 32};
            // The same 6-pixel border in a 32-pixel texture gives cuts at 0.1875 and 0.8125. The
            // texture is square, so one array serves both axes.
            const float uv[4] = {0.0f, 6.0f / 32.0f, 26.0f / 32.0f, 1.0f};
            void* vertices = nullptr;
            uint16_t* indices = nullptr;
            // A grid of 4 by 4 vertices makes nine quads of two triangles, hence 16 vertices and
            // 54 indices.
            if (!vbo.GetChunk(sizeof(GUIVertex), 16, 54, kPrimitiveTriangles, &vertices, &indices))
                continue;
            WriteNineSliceVertices(static_cast<GUIVertex*>(vertices), xs, uv, ys, uv, color);
            WriteNineSliceIndices(indices);
            // The chunk is released with the counts really written, and before the draw that uses
            // it.
            vbo.ReleaseChunk(16, 54);
            vbo.DrawChunk(*bindings, declaration);
        }
        BenchGUI::ClearRecords();
        // Makes the compiler treat the written memory as observed, so it can't drop the writes.
        benchmark::ClobberMemory();
    }
    (void)scene;
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BareNineSliceChunks)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// The same loop setting each element's own material pass before its chunk, as the layer must:
// what is left between this and the layer is the layer's own work.
void BM_BareNineSliceChunksWithPass(benchmark::State& state)
{
    Scene& scene = StartScene();
    // Rendering the layer once first means that any setup it does per element is over before the
    // materials are read.
    scene.layer->Render();
    GfxDevice& device = BenchGUI::Device();
    DynamicVBO& vbo = *GetDynamicVBO(device);
    MeshVertexFormat* format = VertexFormatHandle::Get(kGUIVertexChannels);
    std::vector<Velto::Material*> materials;
    // Null materials are kept in the list so that index i still matches element i.
    for (GUITexture* t : scene.elements)
        materials.push_back(t->GetMaterial());
    const ColorRGBA32 color(128, 128, 128, 128);
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            const float x0 = float(i % 25) * 40.0f, y0 = 768.0f - float(i / 25) * 36.0f - 32.0f;
            const float xs[4] = {x0, x0 + 6, x0 + 30, x0 + 36};
            const float ys[4] = {y0, y0 + 6, y0 + 26, y0 + 32};
            const float uv[4] = {0.0f, 6.0f / 32.0f, 26.0f / 32.0f, 1.0f};
            void* vertices = nullptr;
            uint16_t* indices = nullptr;
            // The material is tested first, so no chunk is taken for an element without one.
            if (!materials[size_t(i)] ||
                !vbo.GetChunk(sizeof(GUIVertex), 16, 54, kPrimitiveTriangles, &vertices, &indices))
                continue;
            WriteNineSliceVertices(static_cast<GUIVertex*>(vertices), xs, uv, ys, uv, color);
            WriteNineSliceIndices(indices);
            vbo.ReleaseChunk(16, 54);
            // The pass is set inside the timed loop, once per element. Without bindings the chunk
            // stays released but undrawn; with them the declaration is looked up again, as the
            // source mask belongs to this element's pass.
            if (const ShaderChannelBindings* bindings = materials[size_t(i)]->SetPass(0, GetGlobalShaderState()))
                vbo.DrawChunk(*bindings, format ? format->GetVertexDeclaration(bindings->sourceMask, nullptr) : nullptr);
        }
        BenchGUI::ClearRecords();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BareNineSliceChunksWithPass)->Unit(benchmark::kMicrosecond);
} // namespace

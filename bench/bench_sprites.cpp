// Sprites: 10,000 sprite renderers a frame through dynamic batching (the sprite renderer's
// batched draw into the device's dynamic buffer), the sprite vertex writer alone, and memcpy of
// the same vertex bytes as the peer; all in vertices per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Filters/Renderer/TransformVertices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Times the same number of sprite vertices at three depths: the renderer's whole batched draw, the
// vertex writer called by itself, and a plain copy of as many bytes. The first two share one
// lazily built scene of quads on a grid. Its device hands out a dynamic buffer backed by fixed
// memory whose release and draw steps do nothing, so no graphics work enters the figures. All
// three report the same item count per iteration, which makes their rates directly comparable.
const int kSprites = 10000;
const int kVerticesPerSprite = 4;
// 10,000 sprites of 4 vertices at 24 bytes each come to 960,000 bytes.
const size_t kVertexBytes = size_t(kSprites) * kVerticesPerSprite * 24;

// A dynamic buffer over one preallocated block, so the measure is the batching and the writes.
class BlockDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int, void** outVertices,
                  uint16_t** outIndices) override
    {
        // Refuses an empty request or one larger than the block, leaving the output pointers
        // untouched. Widening the stride first keeps the product from wrapping in 32 bits.
        if (vertexCount == 0 || size_t(stride) * vertexCount > m_Vertices.size() || indexCount > m_Indices.size())
            return false;
        *outVertices = m_Vertices.data();
        // Callers that need no indices may pass null here.
        if (outIndices)
            *outIndices = m_Indices.data();
        return true;
    }
    // Nothing to give back: each chunk starts at the beginning of the same block, so a new chunk
    // overwrites the previous one.
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const ShaderChannelBindings&, VertexDeclaration*) override {}

private:
    // 1,048,576 bytes, enough for the whole frame's 960,000 in one chunk; the 65,536 indices below
    // likewise cover 10,000 * 6 = 60,000.
    std::vector<uint8_t> m_Vertices = std::vector<uint8_t>(1 << 20);
    std::vector<uint16_t> m_Indices = std::vector<uint16_t>(1 << 16);
};

class BenchDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new BlockDynamicVBO(); }
};

struct Scene
{
    BenchDevice device;
    Sprite* sprite = nullptr;
    std::vector<SpriteRenderer*> renderers;
    std::vector<RenderNode> nodes;
};

Scene& GetScene()
{
    // Held by pointer and never deleted, so the device stays alive for as long as the engine
    // refers to it.
    static Scene* scene = nullptr;
    if (scene)
        return *scene;
    StartClassSystem();
    scene = new Scene();
    SetGfxDevice(&scene->device);
    scene->sprite = Object::Produce<Sprite>();
    SpriteRenderData& rd = scene->sprite->GetRenderData();
    rd.vertices = {SpriteVertex{Vector3f(-1, -1, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(1, -1, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-1, 1, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(1, 1, 0), Vector2f(1, 1)}};
    // Two triangles that share the diagonal between corners 1 and 2.
    rd.indices = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < kSprites; ++i)
    {
        SpriteRenderer* r = Object::Produce<SpriteRenderer>();
        r->SetSprite(scene->sprite);
        r->SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));
        scene->renderers.push_back(r);
        RenderNode node;
        node.renderer = r;
        // Lays the sprites out in rows of 100: sprite 257 sits at x = 57, y = 2.
        node.worldMatrix.SetTranslate(Vector3f(float(i % 100), float(i / 100), 0));
        scene->nodes.push_back(node);
    }
    return *scene;
}

ShaderChannelBindings Bindings()
{
    ShaderChannelBindings b;
    b.Init();
    b.sourceMask = 0x0D;
    return b;
}

void BM_SpriteDynamicBatching(benchmark::State& state)
{
    Scene& scene = GetScene();
    const ShaderChannelBindings bindings = Bindings();
    // One call on the first renderer draws the whole frame, as each node carries its own renderer
    // and matrix.
    for (auto _ : state)
        scene.renderers[0]->RenderMultiple(scene.nodes.data(), kSprites, bindings);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites * kVerticesPerSprite);
}
BENCHMARK(BM_SpriteDynamicBatching);

void BM_TransformSpriteVertices(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<uint8_t> out(kVertexBytes);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(scene.sprite->GetRenderData().vertices.data());
    // The size of the source vertices, which is separate from the 24 bytes each written vertex
    // takes.
    const size_t bytes = kVerticesPerSprite * sizeof(SpriteVertex);
    for (auto _ : state)
    {
        uint8_t* dst = out.data();
        // Moves on by 4 * 24 = 96 bytes per sprite, so the last sprite ends exactly at the end of
        // the buffer.
        for (int i = 0; i < kSprites; ++i, dst += kVerticesPerSprite * 24)
            TransformSpriteVertices(dst, scene.nodes[size_t(i)].worldMatrix, bytes, source, 0xFF4080FFu, false, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites * kVerticesPerSprite);
}
BENCHMARK(BM_TransformSpriteVertices);

// The peer: copying the finished vertex bytes of the same frame.
void BM_MemcpyVertexBytes(benchmark::State& state)
{
    std::vector<uint8_t> src(kVertexBytes, 1), dst(kVertexBytes);
    for (auto _ : state)
    {
        memcpy(dst.data(), src.data(), kVertexBytes);
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat the copied bytes as observed, so the copy is performed in every
        // iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites * kVerticesPerSprite);
}
BENCHMARK(BM_MemcpyVertexBytes);
} // namespace

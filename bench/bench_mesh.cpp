// Meshes: decompressing a 60,000-vertex mesh (positions, normals, uv, colours, triangles) beside
// zlib inflating the same geometry stored raw, in vertices per second; and filling 100,000 quads
// per frame through the dynamic vertex buffer beside memcpy of the same bytes, in bytes per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/GenericDynamicVBO.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
const uint32_t kGrid = 245; // 245 x 245 = 60,025 vertices
// Four vertices each, so 400,000 vertices a frame.
const uint32_t kQuads = 100000;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystem();
}

Mesh& GridMesh()
{
    StartEngine();
    // Built on the first call and then kept, so decompression and the zlib peer work on the same
    // geometry. Callers must not delete it.
    static Mesh* mesh = nullptr;
    if (mesh)
        return *mesh;
    mesh = Object::Produce<Mesh>();
    const uint32_t n = kGrid * kGrid;
    std::vector<Vector3f> p(n), normals(n);
    std::vector<float> uv(2 * n);
    std::vector<ColorRGBA> colors(n);
    for (uint32_t y = 0; y < kGrid; ++y)
        for (uint32_t x = 0; x < kGrid; ++x)
        {
            const uint32_t i = y * kGrid + x;
            const float h = std::sin(float(x) * 0.1f) * std::cos(float(y) * 0.1f);
            p[i] = Vector3f(float(x), h, float(y));
            // Not the true normal of the wave, only a unit vector that varies over the grid, so
            // the normals are not all alike.
            normals[i] = NormalizeSafe(Vector3f(-h, 1.0f, h));
            // Divided by kGrid and not kGrid - 1, so the largest value is 244 / 245, just under 1.
            uv[2 * i] = float(x) / kGrid;
            uv[2 * i + 1] = float(y) / kGrid;
            colors[i] = ColorRGBA(uv[2 * i], uv[2 * i + 1], 0.5f, 1.0f);
        }
    mesh->SetVertices(p.data(), n);
    mesh->SetNormals(normals.data(), n);
    mesh->SetUv(0, uv.data(), 2, n);
    mesh->SetColors(colors.data(), n);
    mesh->SetChannelFormat(kShaderChannelColor, kChannelFormatColor, 4);
    std::vector<int32_t> tris;
    // Stops one short of the last row and column: 244 x 244 = 59,536 quads, or 357,216 indices.
    for (uint32_t y = 0; y + 1 < kGrid; ++y)
        for (uint32_t x = 0; x + 1 < kGrid; ++x)
        {
            // For the first quad a, b, c, d are 0, 1, 245, 246, giving triangles 0, 245, 1 and 1,
            // 245, 246, which share the edge from b to c.
            const int32_t a = int32_t(y * kGrid + x), b = a + 1, c = a + int32_t(kGrid), d = c + 1;
            const int32_t quad[6] = {a, c, b, b, c, d};
            tris.insert(tris.end(), quad, quad + 6);
        }
    mesh->SetTriangles(tris.data(), uint32_t(tris.size()), 0, kPrimitiveTriangles);
    return *mesh;
}

void BM_MeshDecompress(benchmark::State& state)
{
    Mesh& source = GridMesh();
    CompressedMesh packed;
    // Packed once, outside the loop, so only decompression is timed, into the same target mesh
    // each time.
    packed.Compress(source, GetMeshCompressionBits(2));
    Mesh* target = Object::Produce<Mesh>();
    for (auto _ : state)
    {
        packed.Decompress(*target);
        benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
    }
    // Counted in vertices of the source, as in the zlib peer, so the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * source.GetVertexCount());
    DeleteObject(target);
}
BENCHMARK(BM_MeshDecompress)->Unit(benchmark::kMillisecond);

// The peer: the same vertex block and indices deflated by zlib and inflated again.
void BM_ZlibInflateSameGeometry(benchmark::State& state)
{
    Mesh& source = GridMesh();
    const VertexData& data = source.GetVertexData();
    std::vector<uint8_t> raw(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    const dynamic_array<uint8_t>& indices = source.GetIndexBufferBytes();
    raw.insert(raw.end(), indices.begin(), indices.end());
    // The worst-case size for this input, so compress2 has room enough. The variable goes in as
    // the capacity and comes back as the packed length.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_SPEED);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state)
    {
        // Also passed both ways: uncompress overwrites it with the length produced, so the
        // capacity is set again for each call.
        uLongf outSize = uLongf(out.size());
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * source.GetVertexCount());
}
BENCHMARK(BM_ZlibInflateSameGeometry)->Unit(benchmark::kMillisecond);

struct QuadVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
// Byte rates and buffer sizes are computed from this size: 12 bytes of position, 4 of colour and 8
// of uv.
static_assert(sizeof(QuadVertex) == 24, "position, colour, uv");

std::vector<QuadVertex>& QuadSource()
{
    static std::vector<QuadVertex> quads;
    if (quads.empty())
    {
        quads.resize(4 * kQuads);
        // Quads lie in rows of 1,000. Bit 0 of c picks the right side and bit 1 the upper one:
        // quad 1,234 with corner 3 is at x = 234 + 1 = 235 and y = 1 + 1 = 2.
        for (uint32_t q = 0; q < kQuads; ++q)
            for (uint32_t c = 0; c < 4; ++c)
                quads[4 * q + c] = QuadVertex{Vector3f(float(q % 1000) + float(c & 1), float(q / 1000) + float(c >> 1), 0),
                                              0xFFFFFFFFu, float(c & 1), float(c >> 1)};
    }
    return quads;
}

void BM_DynamicVBOFillQuads(benchmark::State& state)
{
    StartEngine();
    // Set before the buffer is made and not restored, so it also holds for whatever runs later in
    // the process.
    GetGfxCaps().hasNativeQuads = false;
    RecordingGfxDevice device;
    // Room for two frames: 19,200,000 bytes of vertices, and 2,400,000 bytes of indices at six
    // 16-bit indices a quad.
    GenericDynamicVBO vbo(device, 2, 4 * kQuads * sizeof(QuadVertex) * 2, 6 * kQuads * 2 * 2);
    const std::vector<QuadVertex>& source = QuadSource();
    ShaderChannelBindings bindings = {};
    for (auto _ : state)
    {
        void* vb = nullptr;
        uint16_t* ib = nullptr;
        // Without a chunk there is nothing to write to, so the loop must end before vb is used.
        if (!vbo.GetChunk(sizeof(QuadVertex), 4 * kQuads, 0, kPrimitiveQuads, &vb, &ib))
        {
            state.SkipWithError("no chunk");
            break;
        }
        // Written vertex by vertex, as sprite and text batching generate them.
        QuadVertex* out = static_cast<QuadVertex*>(vb);
        for (uint32_t i = 0; i < 4 * kQuads; ++i)
            out[i] = source[i];
        // The count must match the vertices just written, and the chunk is released before it is
        // drawn.
        vbo.ReleaseChunk(4 * kQuads, 0);
        vbo.DrawChunk(bindings, nullptr);
        benchmark::ClobberMemory();
    }
    // Only vertex bytes are counted, 9,600,000 an iteration, the same amount the memcpy peer
    // copies.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(QuadVertex)));
}
BENCHMARK(BM_DynamicVBOFillQuads)->Unit(benchmark::kMillisecond);

// The peer: the same vertex bytes copied with memcpy into a buffer of the same size.
void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::vector<QuadVertex>& source = QuadSource();
    // Allocated once before the loop, so the peer times the copy and not the allocation.
    std::vector<QuadVertex> destination(source.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), source.size() * sizeof(QuadVertex));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(QuadVertex)));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
} // namespace

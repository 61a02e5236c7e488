// Dynamic batching into the dynamic vertex buffer, the custom index buffer behind
// DrawCustomIndexed, and asynchronous vertex writes filled by jobs.
#include <cstddef>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Foundation/Jobs/JobBatchScheduler.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Everything one batch carries from BeginDynamicBatching through the append calls to
// EndDynamicBatching. The write pointers and the written counts advance together: the pointers say
// where the next object goes, the counts give its index offset and the room left.
struct DynamicBatchState
{
    // False outside a batch and when no chunk could be had; CanAppend then refuses everything.
    bool chunkAcquired = false;
    uint64_t startTicks = 0;
    ShaderChannelBindings bindings;
    uint32_t channelMask = 0;
    uint64_t vertexCapacity = 0, indexCapacity = 0;
    uint32_t verticesWritten = 0, objects = 0, indicesWritten = 0;
    // Stays as the caller gave it, even for quads, whose indices are stored as triangles.
    int topology = 0;
    uint32_t stride = 0;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
};
// One state for all devices, so only one batch can be open at a time.
DynamicBatchState s_Batch;

// Filling the chunk exactly is allowed: with room for 8 vertices and 4 written, 4 more pass and 5
// do not. Callers test before writing anything, so a refused object leaves no partial data.
bool CanAppend(uint32_t vertexCount, uint32_t indexCount)
{
    return s_Batch.chunkAcquired && s_Batch.verticesWritten + vertexCount <= s_Batch.vertexCapacity &&
           s_Batch.indicesWritten + indexCount <= s_Batch.indexCapacity;
}

// Copies count indices shifted by offset to out and answers the end: four at a time (a sprite's six
// are one group and two left over), the sums wrapping to 16 bits as the cast does.
inline uint16_t* CopyShiftedIndices(uint16_t* out, const uint16_t* indices, uint32_t count, int offset)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // A negative offset works through the 16-bit wrap: -96 becomes 0xFFA0, and index 100 plus that
    // wraps to 4.
    const __m128i shift = _mm_set1_epi16(int16_t(uint16_t(offset)));
    // A group is taken only when four whole indices remain, so neither the load nor the store
    // passes the end.
    for (; i + 4 <= count; i += 4, out += 4)
    {
        const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_add_epi16(four, shift));
    }
#endif
    // Copies the remainder, or all of the indices when SSE2 is not available.
    for (; i < count; ++i)
        *out++ = (uint16_t)(indices[i] + offset);
    return out;
}

// Copies indices shifted by offset; strips are stitched to what the batch already holds.
__attribute__((noinline)) void AppendIndicesStitched(const uint16_t* indices, uint32_t count, int offset)
{
    uint16_t* out = s_Batch.indexWrite;
    // Repeating the last index held and the first new one joins two strips through triangles of no
    // area. Strip 0 1 2 3 followed by the same strip at offset 4 becomes 0 1 2 3 3 4 4 5 6 7. The
    // first strip in a batch has nothing to join, and out[-1] would lie before the chunk.
    if (s_Batch.topology == kPrimitiveTriangleStrip && s_Batch.indicesWritten > 0 && count > 0)
    {
        const uint16_t previous = out[-1];
        *out++ = previous;
        *out++ = (uint16_t)(indices[0] + offset);
        s_Batch.indicesWritten += 2;
    }
    out = CopyShiftedIndices(out, indices, count, offset);
    s_Batch.indicesWritten += count;
    // An odd strip is padded by repeating its last index, so the total stays even. The next strip
    // then starts at an even position and its triangles keep their winding. With the two joining
    // indices, one append can add three more than count.
    if (s_Batch.topology == kPrimitiveTriangleStrip && (count & 1))
    {
        const uint16_t last = out[-1];
        *out++ = last;
        ++s_Batch.indicesWritten;
    }
    s_Batch.indexWrite = out;
}

// As AppendIndicesStitched; lists need no stitching, and a sprite's six indices are copied inline.
inline void AppendIndices(const uint16_t* indices, uint32_t count, int offset)
{
    if (s_Batch.topology == kPrimitiveTriangleStrip)
    {
        AppendIndicesStitched(indices, count, offset);
        return;
    }
    s_Batch.indexWrite = CopyShiftedIndices(s_Batch.indexWrite, indices, count, offset);
    s_Batch.indicesWritten += count;
}
} // namespace

// One call counts as one batch, however many objects it holds.
void GfxDevice::AddBatchStats(int primitives, int vertices, int objects)
{
    GfxBatchCounters& c = m_Stats.batches;
    c.batches += 1;
    c.objects += objects;
    c.primitives += primitives;
    c.vertices += vertices;
}

// The same sums in a separate set of counters; the general batch counters are not touched.
void GfxDevice::AddDynamicBatchStats(int primitives, int vertices, int objects)
{
    GfxBatchCounters& c = m_Stats.dynamicBatches;
    c.batches += 1;
    c.objects += objects;
    c.primitives += primitives;
    c.vertices += vertices;
}

void GfxDevice::IncrementSetPassCount() { ++m_Stats.setPassCalls; }

// Opens a batch and reserves one chunk for all of it, so vertexCount and indexCount must cover
// every object to be appended. The bindings are copied, but the declaration is kept as a pointer
// and must stay valid until EndDynamicBatching.
void GfxDevice::BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                                     VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                     int topology)
{
    s_Batch.bindings = bindings;
    s_Batch.channelMask = channelMask;
    s_Batch.stride = stride;
    s_Batch.declaration = declaration;
    s_Batch.topology = topology;
    s_Batch.verticesWritten = s_Batch.objects = s_Batch.indicesWritten = 0;
    s_Batch.startTicks = GetPlatformTicks();
    int chunkTopology = topology;
    // Each quad's four indices become six for two triangles, so 8 indices reserve 12. The division
    // comes first and drops an incomplete quad, as DynamicBatchMesh does when it converts.
    if (topology == kPrimitiveQuads)
    {
        indexCount = indexCount / 4 * 6;
        chunkTopology = kPrimitiveTriangles;
    }
    s_Batch.vertexCapacity = vertexCount;
    s_Batch.indexCapacity = indexCount;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    DynamicVBO* vbo = GetDynamicVBO(*this);
    // Without a vertex buffer or a chunk the batch stays open but empty: appends do nothing and
    // EndDynamicBatching skips the draw.
    s_Batch.chunkAcquired = vbo && vbo->GetChunk(stride, vertexCount, indexCount, chunkTopology, &vertices, &indices);
    s_Batch.vertexWrite = (uint8_t*)vertices;
    s_Batch.indexWrite = indices;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const BatchVertexData& vd, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t)
{
    // Declared outside the block because indices may point into it until AppendIndices has run.
    std::vector<uint16_t> triangles;
    if (s_Batch.topology == kPrimitiveQuads)
    {
        // Quad 0 1 2 3 becomes 0 1 2 and 0 2 3. Up to three indices left over at the end are
        // ignored.
        for (uint32_t q = 0; q + 3 < indexCount; q += 4)
        {
            const uint16_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
        indices = triangles.data();
        indexCount = (uint32_t)triangles.size();
    }
    // The most AppendIndicesStitched can add: two to join and one to pad.
    uint32_t stitch = s_Batch.topology == kPrimitiveTriangleStrip ? 3 : 0;
    if (!CanAppend(vertexCount, indexCount + stitch))
        return;
    // A source whose vertex does not fit the batch's is refused rather than written past it.
    const uint32_t copied = s_Batch.stride < vd.stride ? s_Batch.stride : vd.stride;
    // A negative offset means the channel is absent. Otherwise all of its three floats must lie in
    // the copied bytes: with 24 copied, a normal at 12 fits and one at 16 does not.
    const auto fits = [copied](int32_t offset) { return offset < 0 || uint32_t(offset) + sizeof(Vector3f) <= copied; };
    // Tested before the indices are appended, so a refused mesh leaves no indices without
    // vertices.
    if (copied < sizeof(Vector3f) || !fits(vd.normalOffset) || !fits(vd.tangentOffset))
        return;
    // The mesh's indices count from the start of its source data, while its vertices are copied
    // from firstVertex on. With firstVertex 100 and 10 vertices already written, index 103 becomes
    // 13. This needs the old verticesWritten, so it comes before the count is raised.
    AppendIndices(indices, indexCount, (int)s_Batch.verticesWritten - (int)firstVertex);

    // Positions as points, normals and tangents as directions, other channels copied.
    const uint32_t stride = s_Batch.stride;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* src = vd.data + (size_t)(firstVertex + v) * vd.stride;
        uint8_t* dst = s_Batch.vertexWrite + (size_t)v * stride;
        // The whole vertex is copied first, then the transformed channels are written over it; in
        // the other order the copy would undo them.
        memcpy(dst, src, copied);
        Vector3f p;
        memcpy(&p, src, sizeof(p));
        p = matrix.MultiplyPoint3(p);
        memcpy(dst, &p, sizeof(p));
        if (vd.normalOffset >= 0)
        {
            memcpy(&p, src + vd.normalOffset, sizeof(p));
            p = matrix.MultiplyVector3(p);
            memcpy(dst + vd.normalOffset, &p, sizeof(p));
        }
        if (vd.tangentOffset >= 0)
        {
            // Only three floats of the tangent are replaced; whatever follows them in the vertex
            // keeps its copied bytes.
            memcpy(&p, src + vd.tangentOffset, sizeof(p));
            p = matrix.MultiplyVector3(p);
            memcpy(dst + vd.tangentOffset, &p, sizeof(p));
        }
    }
    s_Batch.vertexWrite += (size_t)vertexCount * stride;
    s_Batch.verticesWritten += vertexCount;
    s_Batch.objects += 1;
}

// WriteSpriteVertex loads 16 bytes from the start of the vertex and 8 from u, so a gap or another
// member order would feed it the wrong values.
static_assert(offsetof(SpriteBatchVertex, u) == 12 && offsetof(SpriteBatchVertex, v) == 16,
              "a sprite vertex is its position, u and v back to back");

namespace
{
#if defined(__SSE2__)
// One sprite vertex: the position through the matrix columns, each lane summing in the scalar
// product's order, stored with the colour as one 16-byte write, then u and v as one 8-byte word.
// The position and u come in one load (inside the 20-byte vertex) and are spread from the register.
inline void WriteSpriteVertex(uint8_t* dst, const SpriteBatchVertex& vertex, __m128 c0, __m128 c1, __m128 c2,
                              __m128 c3, __m128 xyz, __m128 tint)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(&vertex);
    const __m128 xyzu = _mm_loadu_ps(reinterpret_cast<const float*>(source));
    // The shuffles spread x, y and z over whole registers, giving c0*x + c1*y + c2*z + c3. The u
    // in the fourth lane of the load takes no part.
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(xyzu, xyzu, 0x00)),
                                                      _mm_mul_ps(c1, _mm_shuffle_ps(xyzu, xyzu, 0x55))),
                                           _mm_mul_ps(c2, _mm_shuffle_ps(xyzu, xyzu, 0xAA))),
                                c3);
    // The mask clears the fourth lane of the position and the colour bits take its place, landing
    // at byte 12. Both registers must be prepared by the caller: xyz with three full lanes, tint
    // with only the fourth.
    _mm_storeu_ps(reinterpret_cast<float*>(dst), _mm_or_ps(_mm_and_ps(p, xyz), tint));
    // This fills bytes 16 to 23, so a vertex takes 24 bytes and the stride must be at least that.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + offsetof(SpriteBatchVertex, u))));
}
#endif

inline void AppendSprite(const Matrix4x4f* matrix, const SpriteBatchVertex* vertices, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount, uint32_t color)
{
    // A sprite that does not fit is dropped whole.
    if (!CanAppend(vertexCount, indexCount))
        return;
    // Sprite indices count from the sprite's own first vertex, so the vertices already written are
    // the full offset: after one quad, 0 to 3 become 4 to 7.
    AppendIndices(indices, indexCount, (int)s_Batch.verticesWritten);
    // Position, colour, uv. The matrix and the batch's fields are read once: byte writes may alias
    // anything, so the compiler would otherwise read them again for every vertex.
    const uint32_t stride = s_Batch.stride;
    // 12 bytes of position, 4 of colour and 8 of uv. With a smaller stride only the position is
    // written.
    const bool colorAndUV = stride >= 24;
    uint8_t* dst = s_Batch.vertexWrite;
#if defined(__SSE2__)
    // The columns in registers, each lane summing in the scalar product's order, and the position
    // and colour stored as one 16-byte write: the per-piece stores were the loop's cost.
    if (matrix && colorAndUV)
    {
        const float* m = matrix->GetPtr();
        const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                     c3 = _mm_loadu_ps(m + 12);
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        // Keeps the colour in the fourth lane alone. It is handled as raw bits, without any
        // conversion to a float value.
        const __m128 tint = _mm_andnot_ps(xyz, _mm_castsi128_ps(_mm_set1_epi32(int32_t(color))));
        for (uint32_t v = 0; v < vertexCount; ++v, dst += stride)
            WriteSpriteVertex(dst, vertices[v], c0, c1, c2, c3, xyz, tint);
        s_Batch.vertexWrite = dst;
        s_Batch.verticesWritten += vertexCount;
        s_Batch.objects += 1;
        return;
    }
#endif
    // A null matrix means the positions are used as they are; identity only gives the
    // reference-free copy a value and is not multiplied in.
    const Matrix4x4f world = matrix ? *matrix : Matrix4x4f::identity;
    for (uint32_t v = 0; v < vertexCount; ++v, dst += stride)
    {
        const SpriteBatchVertex source = vertices[v];
        const Vector3f p = matrix ? world.MultiplyPoint3(source.position) : source.position;
        memcpy(dst, &p, 12);
        if (colorAndUV)
        {
            memcpy(dst + 12, &color, 4);
            memcpy(dst + 16, &source.u, 4);
            memcpy(dst + 20, &source.v, 4);
        }
    }
    s_Batch.vertexWrite = dst;
    s_Batch.verticesWritten += vertexCount;
    s_Batch.objects += 1;
}
} // namespace

void GfxDevice::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteBatchVertex* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t color)
{
    AppendSprite(matrix, vertices, vertexCount, indices, indexCount, color);
}

// Appends a run of sprites in array order. Both paths skip items without vertices or indices,
// which would otherwise count as objects, and items that do not fit; a later, smaller sprite can
// still be taken.
void GfxDevice::DynamicBatchSprites(const SpriteBatchItem* items, int count)
{
#if defined(__SSE2__)
    // Triangle lists with colour and uv, what the sprite renderer batches: the batch's place stays
    // in registers for the whole run instead of being read and written back for every sprite, and
    // a quad's indices and four vertices are written straight. The writes are AppendSprite's.
    if (s_Batch.topology != kPrimitiveTriangleStrip && s_Batch.stride >= 24)
    {
        if (!s_Batch.chunkAcquired)
            return;
        // From here to the write-back the locals hold the batch's true position and s_Batch is out
        // of date, so code that uses s_Batch needs the locals stored first.
        const uint64_t vertexCapacity = s_Batch.vertexCapacity, indexCapacity = s_Batch.indexCapacity;
        const uint32_t stride = s_Batch.stride;
        uint8_t* vertexWrite = s_Batch.vertexWrite;
        uint16_t* indexWrite = s_Batch.indexWrite;
        uint32_t verticesWritten = s_Batch.verticesWritten, indicesWritten = s_Batch.indicesWritten;
        uint32_t objects = s_Batch.objects;
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        for (int i = 0; i < count; ++i)
        {
            const SpriteBatchItem& item = items[i];
            const uint32_t vertexCount = item.vertexCount, indexCount = item.indexCount;
            if (vertexCount == 0 || indexCount == 0)
                continue;
            if (!(verticesWritten + vertexCount <= vertexCapacity && indicesWritten + indexCount <= indexCapacity))
                continue;
            // AppendSprite works on s_Batch, so the locals are stored before the call and read
            // again after it. Without the store it would write over earlier sprites; without the
            // reload the next sprite would write over this one.
            if (item.matrix == nullptr)
            {
                s_Batch.vertexWrite = vertexWrite, s_Batch.indexWrite = indexWrite;
                s_Batch.verticesWritten = verticesWritten, s_Batch.indicesWritten = indicesWritten;
                s_Batch.objects = objects;
                AppendSprite(item.matrix, item.vertices, vertexCount, item.indices, indexCount, item.color);
                vertexWrite = s_Batch.vertexWrite, indexWrite = s_Batch.indexWrite;
                verticesWritten = s_Batch.verticesWritten, indicesWritten = s_Batch.indicesWritten;
                objects = s_Batch.objects;
                continue;
            }
            const int offset = (int)verticesWritten;
            const __m128i shift = _mm_set1_epi16(int16_t(uint16_t(offset)));
            const uint16_t* indices = item.indices;
            const auto four = [&](uint32_t k) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(indexWrite + k),
                                 _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + k)), shift));
            };
            if (indexCount >= 4)
            {
                // Four at a time, the last four overlapping what is written already with the same
                // values: a quad's six indices are two moves.
                for (uint32_t k = 0; k + 4 < indexCount; k += 4)
                    four(k);
                // With six indices the loop moves 0 to 3 and this moves 2 to 5; with exactly four
                // the loop does nothing. The overlap is harmless because the values are computed
                // again from the source indices, not from the shifted output.
                four(indexCount - 4);
            }
            else
                for (uint32_t k = 0; k < indexCount; ++k)
                    indexWrite[k] = (uint16_t)(indices[k] + offset);
            indexWrite += indexCount;
            indicesWritten += indexCount;

            const float* m = item.matrix->GetPtr();
            const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                         c3 = _mm_loadu_ps(m + 12);
            const __m128 tint = _mm_andnot_ps(xyz, _mm_castsi128_ps(_mm_set1_epi32(int32_t(item.color))));
            const SpriteBatchVertex* vertices = item.vertices;
            // The common quad without a loop; the vertices written are the same as in the general
            // case below.
            if (vertexCount == 4)
            {
                WriteSpriteVertex(vertexWrite, vertices[0], c0, c1, c2, c3, xyz, tint);
                WriteSpriteVertex(vertexWrite + stride, vertices[1], c0, c1, c2, c3, xyz, tint);
                WriteSpriteVertex(vertexWrite + 2 * size_t(stride), vertices[2], c0, c1, c2, c3, xyz, tint);
                WriteSpriteVertex(vertexWrite + 3 * size_t(stride), vertices[3], c0, c1, c2, c3, xyz, tint);
                vertexWrite += 4 * size_t(stride);
            }
            else
                for (uint32_t v = 0; v < vertexCount; ++v, vertexWrite += stride)
                    WriteSpriteVertex(vertexWrite, vertices[v], c0, c1, c2, c3, xyz, tint);
            verticesWritten += vertexCount;
            objects += 1;
        }
        // Stores the position back, so that later appends and EndDynamicBatching see this run.
        s_Batch.vertexWrite = vertexWrite, s_Batch.indexWrite = indexWrite;
        s_Batch.verticesWritten = verticesWritten, s_Batch.indicesWritten = indicesWritten;
        s_Batch.objects = objects;
        return;
    }
#endif
    // Takes strips, vertices under 24 bytes, and builds without SSE2.
    for (int i = 0; i < count; ++i)
        if (items[i].vertexCount != 0 && items[i].indexCount != 0)
            AppendSprite(items[i].matrix, items[i].vertices, items[i].vertexCount, items[i].indices,
                         items[i].indexCount, items[i].color);
}

// Appends prepared geometry as it stands. There is no matrix, so the vertices must already be in
// their final space and in the batch's own layout, since they are copied at its stride.
void GfxDevice::DynamicBatchBillboards(const BatchGeometryRecord* records, const uint32_t* order, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Without an order array the records are taken in sequence.
        const BatchGeometryRecord& r = records[order ? order[i] : (uint32_t)i];
        // Room for three stitching indices is required whatever the topology, so the reserved
        // index count needs that slack. The first record that does not fit ends the run, and the
        // ones after it are not tried.
        if (!CanAppend(r.vertexCount, r.indexCount + 3))
            return;
        AppendIndices(r.indices, r.indexCount, (int)s_Batch.verticesWritten);
        memcpy(s_Batch.vertexWrite, r.vertices, (size_t)r.vertexCount * s_Batch.stride);
        s_Batch.vertexWrite += (size_t)r.vertexCount * s_Batch.stride;
        s_Batch.verticesWritten += r.vertexCount;
        s_Batch.objects += 1;
    }
}

// Closes the batch: gives the chunk back with the amounts actually written, draws it and updates
// the statistics.
void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicVBO* vbo = GetDynamicVBO(*this);
    if (s_Batch.chunkAcquired && vbo)
        vbo->ReleaseChunk(s_Batch.verticesWritten, s_Batch.indicesWritten);
    // Object matrices were applied while appending, so the draw gets a world matrix of its own,
    // set before DrawChunk.
    Matrix4x4f identity;
    SetWorldMatrixAndType(identity.GetPtr(), transformType);
    if (s_Batch.chunkAcquired && vbo)
        vbo->DrawChunk(s_Batch.bindings, s_Batch.declaration);
    // A batch of quads writes their indices as triangles.
    const int written = s_Batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : s_Batch.topology;
    // Two quads were written as 12 indices, which are four triangles; counted as quads they would
    // come out as three. For strips the count includes the stitching indices.
    const int primitives = CountPrimitives(written, (int)s_Batch.indicesWritten);
    // Covers the whole span since BeginDynamicBatching, including whatever the caller did between
    // the appends.
    m_Stats.dynamicBatchTicks += (int64_t)(GetPlatformTicks() - s_Batch.startTicks);
    AddBatchStats(primitives, (int)s_Batch.verticesWritten, (int)s_Batch.objects);
    // Further appends are refused until the next BeginDynamicBatching.
    s_Batch.chunkAcquired = false;
}

// Returns the device's one custom index buffer, creating it on first use and enlarging it when it
// is too small. It does not shrink, so its size follows the largest request so far. Null means
// that creation or growth failed.
IndexBuffer* GetCustomIndexBuffer(GfxDevice& device, uint32_t bytes)
{
    // A reference to the device's member, so the buffer created below is kept for later calls.
    IndexBuffer*& buffer = device.m_CustomIndexBuffer;
    if (!buffer)
        buffer = device.CreateIndexBuffer();
    if (!buffer)
        return nullptr;
    if (buffer->size < bytes)
    {
        // Rounds up to a power of two, so slowly growing requests do not resize each time: 1500
        // bytes give 2048, which also serves a later 2000.
        uint32_t rounded = 1;
        while (rounded < bytes)
            rounded <<= 1;
        device.UpdateIndexBuffer(buffer, 1, 1, rounded, nullptr, 0);
        // Failure shows in the size, which is still too small. The buffer object is kept, so a
        // later call tries again.
        if (buffer->size < bytes)
        {
            ErrorString(FormatString("Could not create custom index buffer of size %ld", (long)rounded));
            return nullptr;
        }
    }
    return buffer;
}

// Draws a triangle list from indices in ordinary memory by copying them to the start of the shared
// custom buffer, replacing what the previous call put there. If the buffer cannot be had or
// locked, nothing is drawn.
void GfxDevice::DrawCustomIndexed(const uint16_t* indices, uint32_t indexCount, uint32_t,
                                  const VertexStreamSource* streams, int streamCount, uint32_t firstVertex,
                                  uint32_t vertexCount, VertexDeclaration* declaration,
                                  const ShaderChannelBindings& bindings)
{
    // Two bytes for each 16-bit index.
    const uint32_t bytes = indexCount * 2;
    IndexBuffer* buffer = GetCustomIndexBuffer(*this, bytes);
    if (!buffer)
        return;
    void* write = BeginWriteIndices(buffer, 0, bytes);
    if (!write)
    {
        ErrorString("Failed to lock custom index buffer");
        return;
    }
    memcpy(write, indices, bytes);
    // The write has to be closed before the buffer is used for drawing.
    EndWriteIndices(buffer, bytes);
    DrawBuffersRange range = {kPrimitiveTriangles, 0, indexCount, 0, firstVertex, vertexCount, 0};
    DrawBuffers(buffer, streams, streamCount, &range, 1, declaration, bindings);
}

// Opens a vertex write for each request and schedules a job to fill it. The slot in m_AsyncWrites,
// found through the request's handle, records what FinishAsyncVertexWrite must later wait for and
// close.
void GfxDevice::ScheduleAsyncVertexWrites(AsyncVertexWriteJob job, AsyncVertexWriteRequest* requests, int count)
{
    JobBatchScheduler batch;
    // Doubles the capacity until it suffices, so 300 entries on a capacity of 128 give 512.
    // Entries move to a new array, and references into the old one end here.
    auto grow = [this](uint32_t needed) {
        if (needed <= m_AsyncWriteCapacity)
            return;
        uint32_t capacity = m_AsyncWriteCapacity ? m_AsyncWriteCapacity : 1;
        while (capacity < needed)
            capacity *= 2;
        AsyncVertexWriteEntry* entries = new AsyncVertexWriteEntry[capacity];
        for (uint32_t i = 0; i < m_AsyncWriteCount; ++i)
            entries[i] = m_AsyncWrites[i];
        delete[] m_AsyncWrites;
        m_AsyncWrites = entries;
        m_AsyncWriteCapacity = capacity;
    };
    grow(128);
    for (int i = 0; i < count; ++i)
    {
        AsyncVertexWriteRequest& request = requests[i];
        const uint32_t index = VersionedHandlePool::GetIndex((uint32_t)request.handle);
        // Slots can be reached out of order: with 2 entries in use and index 5, entries 2 to 5 are
        // reset and the count becomes 6.
        if (index + 1 > m_AsyncWriteCount)
        {
            grow(index + 1);
            for (uint32_t e = m_AsyncWriteCount; e <= index; ++e)
                m_AsyncWrites[e] = AsyncVertexWriteEntry();
            m_AsyncWriteCount = index + 1;
        }
        // Taken only after the table has grown, since growing replaces the array.
        AsyncVertexWriteEntry& entry = m_AsyncWrites[index];
        void* write = BeginWriteVertices(request.buffer, request.offset, request.size);
        // A non-null buffer marks the slot as having a write to close; CompleteAsyncEntry skips
        // the others.
        if (write)
        {
            entry.buffer = request.buffer;
            entry.size = request.size;
        }
        *(void**)request.jobData = write;
        // The job's data must begin with a pointer slot, which the line above fills before the job
        // is scheduled. The job is scheduled even when the write could not be opened, so it has to
        // cope with a null pointer there.
        batch.ScheduleJobAfter(entry.group, job, request.jobData);
    }
    batch.Kick();
}

// The wait comes first because the jobs write into the memory that EndWriteVertices closes.
// Resetting the entry makes a second completion do nothing and frees the slot for the next write.
static void CompleteAsyncEntry(GfxDevice& device, AsyncVertexWriteEntry& entry)
{
    if (!entry.buffer)
        return;
    WaitForJobGroup(entry.group);
    device.EndWriteVertices(entry.buffer, entry.size);
    entry = AsyncVertexWriteEntry();
}

void GfxDevice::FinishAsyncVertexWrite(uint32_t handle)
{
    // A handle that was already finished is no longer valid, so a repeated call has no effect.
    if (!m_AsyncWriteHandles->IsValid(handle))
        return;
    m_AsyncWriteHandles->Free(handle);
    // The index is decoded from the handle's own value, so it is still available after the handle
    // is freed.
    FinishAsyncVertexWriteSlot(VersionedHandlePool::GetIndex(handle));
}

void GfxDevice::FinishAsyncVertexWriteSlot(uint32_t index)
{
    // A valid handle may not have been scheduled yet, and its index can then lie beyond the
    // table's end.
    if (index < m_AsyncWriteCount)
        CompleteAsyncEntry(*this, m_AsyncWrites[index]);
}

// Completes the open writes before all handles are released. The table keeps its size and its
// blank entries for reuse.
void GfxDevice::FinishAllAsyncVertexWrites()
{
    for (uint32_t i = 0; i < m_AsyncWriteCount; ++i)
        CompleteAsyncEntry(*this, m_AsyncWrites[i]);
    m_AsyncWriteHandles->FreeAll();
}

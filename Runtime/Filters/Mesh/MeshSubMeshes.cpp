// Meshes: sub-meshes over the index buffer, triangles per topology, vertex ranges, bounds and
// normals computed from triangles.
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshTriangulation.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

// Edits the 16-bit index buffer that a mesh's sub-meshes share, and derives vertex ranges, boxes
// and normals from it. Setting indices detaches shared data, checks the input, splices the new
// bytes in and moves the later sub-meshes along, then renews the range and box before users are
// told. Sub-meshes lie in buffer order, each starting where the one before ends, and the splice
// and the shrinking of the list rely on that. Boxes come from PositionBounds, which skips NaN
// coordinates. Loaded meshes pass through ValidateLoadedGeometry, which drops triangles that do
// not fit the vertices.
SubMesh Mesh::GetSubMesh(int index, bool convertStrips) const
{
    const SubMesh& stored = m_SubMeshes[uint64_t(index)];
    SubMesh out;
    // Only the leading draw range is copied, so the remaining fields of the result keep their
    // constructed values. This needs SubMesh to begin with the fields of DrawBuffersRange.
    memcpy(static_cast<void*>(&out), &stored, sizeof(DrawBuffersRange));
    // The flag picks which topology is replaced, never both: true swaps strips and leaves quads,
    // false swaps quads and leaves strips. A quad at byte 0 whose triangle form was uploaded at
    // byte 20 comes back as six triangle indices from byte 20.
    if ((convertStrips && stored.topology == kPrimitiveTriangleStrip) ||
        (!convertStrips && stored.topology == kPrimitiveQuads))
    {
        out.topology = kPrimitiveTriangles;
        out.firstByte = stored.triangulatedFirstByte;
        out.indexCount = stored.triangulatedIndexCount;
    }
    return out;
}

// The pointer leads into the shared buffer, so it holds only until that buffer is resized or
// replaced. An empty sub-mesh at the very end starts at the buffer's size and gives null.
const uint16_t* Mesh::GetSubMeshIndexData(int index) const
{
    const dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const uint32_t first = m_SubMeshes[uint64_t(index)].firstByte;
    if (buffer.empty() || first >= buffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(buffer.data() + first);
}

// Shrinking cuts the buffer where the first dropped sub-mesh starts, and growing appends empty
// triangle sub-meshes. With starts 0, 12 and 18, a count of 1 leaves 12 bytes. Zero or less clears
// everything.
void Mesh::SetSubMeshCount(int count, bool recalculateBounds)
{
    // Has to come before the reference below is taken, so that the edit reaches this mesh's own
    // copy.
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const int current = GetSubMeshCount();
    if (count <= 0)
    {
        buffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < current)
    {
        const uint32_t cut = m_SubMeshes[uint64_t(count)].firstByte;
        // The test keeps a start beyond the buffer from growing it with uninitialized bytes.
        if (cut < buffer.size())
            buffer.resize_uninitialized(cut);
        m_SubMeshes.resize_uninitialized(uint64_t(count));
        return;
    }
    if (count == current)
        return;
    for (int i = current; i < count; ++i)
    {
        SubMesh added;
        added.topology = kPrimitiveTriangles;
        // New sub-meshes all start at the buffer's end with no indices; filling one later pushes
        // those after it along.
        added.firstByte = uint32_t(buffer.size());
        m_SubMeshes.push_back(added);
    }
    // Only growth gets here; a smaller or equal count has returned above.
    if (recalculateBounds)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

namespace
{
// The smallest and largest of the indices read as unsigned, a negative one being past any vertex.
void IndexRange(const int32_t* indices, uint32_t count, uint32_t& lo, uint32_t& hi)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // Signed comparisons after flipping the sign bit order the values as unsigned.
    const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
    // These are the flipped forms of 0xFFFFFFFF and 0, so when no group of four is read they turn
    // back into values that change neither lo nor hi.
    __m128i lo4 = _mm_set1_epi32(0x7FFFFFFF), hi4 = _mm_set1_epi32(int32_t(0x80000000u));
    for (; i + 4 <= count; i += 4)
    {
        // An index of -1 is 0xFFFFFFFF and flips to 0x7FFFFFFF, the largest signed value, so it
        // ends up as the maximum and fails the caller's vertex check.
        const __m128i q = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), flip);
        const __m128i less = _mm_cmplt_epi32(q, lo4), more = _mm_cmpgt_epi32(q, hi4);
        // SSE2 has no minimum or maximum for 32-bit integers, so the comparison masks select
        // between the old and new value in each lane.
        lo4 = _mm_or_si128(_mm_and_si128(less, q), _mm_andnot_si128(less, lo4));
        hi4 = _mm_or_si128(_mm_and_si128(more, q), _mm_andnot_si128(more, hi4));
    }
    alignas(16) uint32_t l[4], h[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(lo4, flip));
    _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(hi4, flip));
    for (int k = 0; k < 4; ++k)
    {
        lo = l[k] < lo ? l[k] : lo;
        hi = h[k] > hi ? h[k] : hi;
    }
#endif
    // Takes the last one to three indices, or all of them without SSE2.
    for (; i < count; ++i)
    {
        const uint32_t index = uint32_t(indices[i]);
        lo = index < lo ? index : lo;
        hi = index > hi ? index : hi;
    }
}
} // namespace

bool Mesh::SetTriangles(const int32_t* indices, uint32_t count, int subMesh, MeshTopology topology)
{
    return SetIndicesCommon(indices, true, count, subMesh, topology);
}

bool Mesh::SetTrianglesU16(const uint16_t* indices, uint32_t count, int subMesh, MeshTopology topology)
{
    return SetIndicesCommon(indices, false, count, subMesh, topology);
}

// The checks run before any index is moved, so a refused call leaves the sub-mesh's indices, range
// and box as they were. The wide flag says whether the source is 32-bit or 16-bit; storage is
// 16-bit either way.
bool Mesh::SetIndicesCommon(const void* indices, bool wide, uint32_t count, int subMesh, MeshTopology topology)
{
    UnshareMeshData();
    if (indices == nullptr && count > 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    // Only the triangle topology has its count checked; the others accept any count.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    // One pass checks the indices and finds the vertex range they name.
    const uint32_t vertexCount = GetVertexCount();
    // Starting values that any index replaces. With no indices lo stays above hi, which is why the
    // uses below test the count first.
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    if (wide)
        IndexRange(static_cast<const int32_t*>(indices), count, lo, hi);
    else
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = static_cast<const uint16_t*>(indices)[i];
            lo = index < lo ? index : lo;
            hi = index > hi ? index : hi;
        }
    // The largest index decides for all of them: with 4 vertices, 3 passes and 4 is refused.
    if (count > 0 && hi >= vertexCount)
    {
        ErrorStringObject(FormatString("Failed setting triangles. Some indices are referencing out of bounds "
                                       "vertices. IndexCount: %d, VertexCount: %d",
                                       int(count), int(vertexCount)),
                          GetInstanceID());
        return false;
    }

    SpliceSubMeshIndices(indices, wide, count, subMesh, topology);
    SubMesh& sm = m_SubMeshes[uint64_t(subMesh)];
    // The range spans from the lowest to the highest index, including vertices in between that no
    // triangle uses: 5, 9 and 7 give first vertex 5 and a count of 5.
    sm.firstVertex = count > 0 ? lo : 0;
    sm.vertexCount = count > 0 ? hi - lo + 1 : 0;
    // Reads the indices back from the buffer, so it has to follow the splice.
    RecalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
    m_CollisionCache.MarkDirty();
    SetChannelsDirty(0, true);
    return true;
}

// Replaces one sub-mesh's bytes and keeps those around it. With two sub-meshes of 12 bytes each,
// giving the first three indices moves the 12 tail bytes from 12 down to 6, cuts the buffer to 18
// and makes the second start at 6. The caller has already detached the shared data and checked the
// sub-mesh index.
void Mesh::SpliceSubMeshIndices(const void* indices, bool wide, uint32_t count, int subMesh, MeshTopology topology)
{
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    SubMesh& target = m_SubMeshes[uint64_t(subMesh)];
    // Stored ranges may not fit the buffer; clamp so the splice stays inside it.
    const uint64_t size = buffer.size();
    const uint64_t first = target.firstByte < size ? target.firstByte : size;
    const uint64_t oldEnd = first + 2ull * target.indexCount < size ? first + 2ull * target.indexCount : size;
    const uint64_t newBytes = 2ull * count;
    const uint64_t tail = size - oldEnd;
    const uint64_t newSize = first + newBytes + tail;
    // Growing comes before the move, so the tail has room, and shrinking after it, so the tail is
    // not cut off before it is moved.
    if (newSize > size)
        buffer.resize_uninitialized(newSize);
    // An empty buffer has no storage at all: nothing to move.
    if (tail)
        memmove(buffer.data() + first + newBytes, buffer.data() + oldEnd, tail);
    if (newSize < size)
        buffer.resize_uninitialized(newSize);
    target.firstByte = uint32_t(first);
    target.indexCount = count;
    target.topology = topology;
    // Taken after both resizes, since they may move the storage.
    uint16_t* out = reinterpret_cast<uint16_t*>(buffer.data() + first);
    if (wide)
        for (uint32_t i = 0; i < count; ++i)
            out[i] = uint16_t(static_cast<const int32_t*>(indices)[i]);
    else if (count)
        memmove(out, indices, 2ull * count);
    // Goes forward because each start is built from the one just updated before it.
    for (int k = subMesh + 1; k < GetSubMeshCount(); ++k)
    {
        const SubMesh& before = m_SubMeshes[uint64_t(k - 1)];
        m_SubMeshes[uint64_t(k)].firstByte = before.firstByte + 2 * before.indexCount;
    }
}

namespace
{
// The sub-mesh's indices that lie inside the buffer.
uint32_t SubMeshIndicesInBuffer(const SubMesh& sm, const dynamic_array<uint8_t>& buffer, const uint16_t** out)
{
    *out = nullptr;
    if (sm.firstByte >= buffer.size() || sm.indexCount == 0)
        return 0;
    // Halving drops an odd last byte: with 5 bytes left, two indices can be read, whatever count
    // is stored.
    const uint64_t available = (buffer.size() - sm.firstByte) / 2;
    *out = reinterpret_cast<const uint16_t*>(buffer.data() + sm.firstByte);
    return uint32_t(sm.indexCount < available ? sm.indexCount : available);
}
} // namespace

// Appends without clearing, so GetTriangles can chain the sub-meshes into one list. Quads and
// strips are turned into triangles on the way, and only indices that lie inside the buffer are
// read.
void Mesh::GetSubMeshTriangles(dynamic_array<int32_t>& out, int subMesh) const
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& sm = m_SubMeshes[uint64_t(subMesh)];
    const uint16_t* v = nullptr;
    const uint32_t n = SubMeshIndicesInBuffer(sm, m_SharedData->m_IndexBuffer, &v);
    switch (sm.topology)
    {
    case kPrimitiveTriangles:
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(v[i]);
        break;
    case kPrimitiveQuads:
        AppendQuadsAsTriangles(v, n, out);
        break;
    case kPrimitiveTriangleStrip:
        AppendStripAsTriangles(v, n, out);
        break;
    default:
        // Lines and points have no triangles; the list stays as it was.
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
        break;
    }
}

void Mesh::GetTriangles(dynamic_array<int32_t>& out) const
{
    out.clear();
    for (int k = 0; k < GetSubMeshCount(); ++k)
        GetSubMeshTriangles(out, k);
}

// Finds the range from the stored indices, in contrast to SetIndicesCommon, which takes it from
// the input. Without readable indices the range becomes empty.
void Mesh::RecalculateSubMeshVertexRange(int subMesh)
{
    SubMesh& sm = m_SubMeshes[uint64_t(subMesh)];
    const uint16_t* v = nullptr;
    const uint32_t n = SubMeshIndicesInBuffer(sm, m_SharedData->m_IndexBuffer, &v);
    if (n == 0)
    {
        sm.firstVertex = sm.vertexCount = 0;
        return;
    }
    // 0xFFFF is the largest 16-bit index, so no stored value can lie above the starting minimum.
    uint32_t lo = 0xFFFF, hi = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    sm.firstVertex = lo;
    sm.vertexCount = hi - lo + 1;
}

namespace
{
AABB BoxFromMinMax(const Vector3f& lo, const Vector3f& hi)
{
    // The box is held as centre and half size: corners (0,0,0) and (1,1,0) give (0.5,0.5,0) for
    // both.
    return AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f);
}
} // namespace

// Grows [lo, hi] by [qlo, qhi] with plain comparisons, which inline; a NaN coordinate is skipped,
// as fmin and fmax skip it, while lo and hi start finite-or-infinite and never become NaN.
static inline void GrowBounds(Vector3f& lo, Vector3f& hi, const Vector3f& qlo, const Vector3f& qhi)
{
    // On a tie the value already held stays, which matters between 0 and -0.
    lo.x = qlo.x < lo.x ? qlo.x : lo.x;
    lo.y = qlo.y < lo.y ? qlo.y : lo.y;
    lo.z = qlo.z < lo.z ? qlo.z : lo.z;
    hi.x = qhi.x > hi.x ? qhi.x : hi.x;
    hi.y = qhi.y > hi.y ? qhi.y : hi.y;
    hi.z = qhi.z > hi.z ? qhi.z : hi.z;
}

namespace
{
#if defined(__SSE2__)
// One position in the low three lanes; positions are only 4-byte aligned.
inline __m128 LoadPosition(const uint8_t* at)
{
    // Loads two floats and then one, exactly 12 bytes, so the last position of a block is not read
    // past its end. The fourth lane is zero.
    const float* q = reinterpret_cast<const float*>(at);
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(q));
    return _mm_movelh_ps(xy, _mm_load_ss(q + 2));
}

// The bounds of the positions one walk in order finds (all of them, or those the indices name
// inside the vertex count), with the three axes side by side: min and max pick as GrowBounds's
// comparisons do, so a NaN is skipped the same way. Without interleave, one pair of bounds.
template<bool Indexed>
bool WalkBounds(ChannelIterator p, const uint16_t* indices, uint32_t n, uint32_t vertexCount, int lanes, __m128& lo,
                __m128& hi)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The second pair starts at the infinities too, so it changes nothing in the final merge when
    // only one lane is used.
    __m128 lo0 = _mm_set1_ps(inf), hi0 = _mm_set1_ps(-inf), lo1 = lo0, hi1 = hi0;
    bool any = false;
    uint32_t i = 0;
    // Two pairs of bounds in turn, so each min and max waits on the one before last.
    if (lanes == 2)
        for (; i + 2 <= n; i += 2)
        {
            const uint32_t a = Indexed ? indices[i] : i, b = Indexed ? indices[i + 1] : i + 1;
            if (!Indexed || a < vertexCount)
            {
                const __m128 q = LoadPosition(p.pointer + uint64_t(a) * p.stride);
                // The operand order matters: minps and maxps return their second operand when
                // either is NaN or both are zeros, so the bound already held has to come second.
                lo0 = _mm_min_ps(q, lo0);
                hi0 = _mm_max_ps(q, hi0);
                any = true;
            }
            if (!Indexed || b < vertexCount)
            {
                const __m128 q = LoadPosition(p.pointer + uint64_t(b) * p.stride);
                lo1 = _mm_min_ps(q, lo1);
                hi1 = _mm_max_ps(q, hi1);
                any = true;
            }
        }
    // Takes the odd position left over by the pairs, or the whole walk when there is one lane.
    for (; i < n; ++i)
    {
        const uint32_t a = Indexed ? indices[i] : i;
        if (Indexed && a >= vertexCount)
            continue;
        const __m128 q = LoadPosition(p.pointer + uint64_t(a) * p.stride);
        lo0 = _mm_min_ps(q, lo0);
        hi0 = _mm_max_ps(q, hi0);
        any = true;
    }
    // Equal values of both pairs are equal bits, but for zeros of both signs: a walk in order
    // keeps the first found, which the pairs cannot tell, so that case walks again in order.
    const __m128 sameLo = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(lo0), _mm_castps_si128(lo1)));
    const __m128 sameHi = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(hi0), _mm_castps_si128(hi1)));
    const __m128 signedZeros = _mm_or_ps(_mm_andnot_ps(sameLo, _mm_cmpeq_ps(lo0, lo1)),
                                         _mm_andnot_ps(sameHi, _mm_cmpeq_ps(hi0, hi1)));
    // The 7 keeps x, y and z and ignores the padding lane. The repeated walk has one lane and so
    // fails this test, which ends the recursion after one step.
    if (lanes == 2 && (_mm_movemask_ps(signedZeros) & 7))
        return WalkBounds<Indexed>(p, indices, n, vertexCount, 1, lo, hi);
    lo = _mm_min_ps(lo1, lo0);
    hi = _mm_max_ps(hi1, hi0);
    // True once a position was in range, even one made of NaNs, which leaves the bounds infinite.
    return any;
}

// Null indices mean the first n positions in order; otherwise n counts indices, and those past the
// vertex count are skipped.
bool PositionBounds(ChannelIterator p, const uint16_t* indices, uint32_t n, uint32_t vertexCount, Vector3f& lo,
                    Vector3f& hi)
{
    __m128 lo4, hi4;
    const bool any = indices ? WalkBounds<true>(p, indices, n, vertexCount, 2, lo4, hi4)
                             : WalkBounds<false>(p, nullptr, n, vertexCount, 2, lo4, hi4);
    alignas(16) float bounds[2][4];
    _mm_store_ps(bounds[0], lo4);
    _mm_store_ps(bounds[1], hi4);
    lo = Vector3f(bounds[0][0], bounds[0][1], bounds[0][2]);
    hi = Vector3f(bounds[1][0], bounds[1][1], bounds[1][2]);
    return any;
}
#else
// The version without SSE2 keeps the same rules on NaNs, ties and indices out of range.
bool PositionBounds(ChannelIterator p, const uint16_t* indices, uint32_t n, uint32_t vertexCount, Vector3f& lo,
                    Vector3f& hi)
{
    const float inf = std::numeric_limits<float>::infinity();
    lo = Vector3f(inf, inf, inf);
    hi = Vector3f(-inf, -inf, -inf);
    bool any = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t a = indices ? indices[i] : i;
        if (indices && a >= vertexCount)
            continue;
        GrowBounds(lo, hi, p.At<Vector3f>(a), p.At<Vector3f>(a));
        any = true;
    }
    return any;
}
#endif
} // namespace

// The box covers the positions its indices name. It becomes the zero box when the mesh has no
// three-float position channel or no index leads to a vertex, so the infinite starting bounds do
// not get stored.
void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    SubMesh& sm = m_SubMeshes[uint64_t(subMesh)];
    const uint16_t* v = nullptr;
    const uint32_t n = SubMeshIndicesInBuffer(sm, m_SharedData->m_IndexBuffer, &v);
    const VertexData& data = m_SharedData->m_VertexData;
    ChannelIterator p = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    Vector3f lo, hi;
    const bool any = p.pointer && n > 0 && PositionBounds(p, v, n, data.GetVertexCount(), lo, hi);
    sm.localAABB = any ? BoxFromMinMax(lo, hi) : AABB::zero;
}

// Sets triangles without scanning them, for a caller that already knows their vertices. The
// indices must lie within the run of vertexCount vertices from firstVertex, and the box must
// enclose them: both are stored as given. Only the arguments tested below are checked.
bool Mesh::SetTrianglesU16ForVertexRun(const uint16_t* indices, uint32_t count, int subMesh, uint32_t firstVertex,
                                       uint32_t vertexCount, const MinMaxAABB& box)
{
    // Anything SetTrianglesU16 would refuse or report goes through it.
    if (indices == nullptr || count == 0 || count % 3 != 0 || vertexCount == 0 || subMesh < 0 ||
        subMesh >= GetSubMeshCount() || uint64_t(firstVertex) + vertexCount > GetVertexCount())
        return SetTrianglesU16(indices, count, subMesh, kPrimitiveTriangles);
    UnshareMeshData();
    SpliceSubMeshIndices(indices, false, count, subMesh, kPrimitiveTriangles);
    SubMesh& sm = m_SubMeshes[uint64_t(subMesh)];
    sm.firstVertex = firstVertex;
    sm.vertexCount = vertexCount;
    sm.localAABB = BoxFromMinMax(box.m_Min, box.m_Max);
    NotifyBoundsChanged();
    m_CollisionCache.MarkDirty();
    SetChannelsDirty(0, true);
    return true;
}

// Does not notify anyone; callers do that once they are finished.
void Mesh::RecalculateBoundsInternal()
{
    const VertexData& data = m_SharedData->m_VertexData;
    ChannelIterator p = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    if (p.pointer)
        PositionBounds(p, nullptr, data.GetVertexCount(), data.GetVertexCount(), lo, hi);
    SetBoundsFromPositions(lo, hi);
}

// Copies positions into the vertex data and returns their bounds from the same pass. The vertex
// data must already have room for count vertices and a position channel. A count of 5000 is
// handled as 2048, 2048 and 904; a count of 0 leaves the bounds infinite, which
// SetBoundsFromPositions turns into a zero box when the mesh has no vertices.
void Mesh::CopyPositions(const Vector3f* positions, uint32_t count, Vector3f& lo, Vector3f& hi)
{
    VertexData& data = m_SharedData->m_VertexData;
    const float inf = std::numeric_limits<float>::infinity();
    lo = Vector3f(inf, inf, inf);
    hi = Vector3f(-inf, -inf, -inf);
    // Advancing the data pointer by first times this stride lands on the slice's first vertex.
    // That is right only for the stream holding positions, and no other channel is copied here.
    const uint64_t stride = data.GetChannelStride(kShaderChannelVertex);
    // In slices that stay in the cache, so the bounds read what the copy has just read.
    const uint32_t kSlice = 2048;
    for (uint32_t first = 0; first < count; first += kSlice)
    {
        const uint32_t n = count - first < kSlice ? count - first : kSlice;
        VertexData wrap;
        wrap.WrapExternal(const_cast<Vector3f*>(positions + first), n, kShaderChannelVertex, kChannelFormatFloat, 3);
        CopyVertexChannels(n, kChannelMaskVertex, wrap.GetChannels(), wrap.GetStreams(), wrap.GetDataPtr(),
                           data.GetChannels(), data.GetStreams(), data.GetDataPtr() + first * stride);
        Vector3f sliceLo, sliceHi;
        // The bounds are read from the tightly packed source and not from the destination, whose
        // stride may be larger.
        const ChannelIterator source{reinterpret_cast<uint8_t*>(const_cast<Vector3f*>(positions + first)),
                                     uint32_t(sizeof(Vector3f))};
        PositionBounds(source, nullptr, n, n, sliceLo, sliceHi);
        // Earlier slices first on ties, as one walk in order; a slice of NaNs leaves both alone.
        GrowBounds(lo, hi, sliceLo, sliceHi);
    }
}

// Takes the bounds of the plain positions and widens them by each blend shape vertex at its full
// offset, one at a time, without adding several shapes together. Only the mesh's own box is
// widened; sub-mesh boxes come from the plain positions.
void Mesh::SetBoundsFromPositions(Vector3f lo, Vector3f hi)
{
    const VertexData& data = m_SharedData->m_VertexData;
    const uint32_t n = data.GetVertexCount();
    ChannelIterator p = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (p.pointer)
        for (const BlendShapeVertex& b : m_Shapes.vertices)
        {
            // A shape vertex past the end has no position to move.
            if (b.index >= n)
                continue;
            const Vector3f moved = p.At<Vector3f>(b.index) + b.vertex;
            lo = Min(lo, moved);
            hi = Max(hi, moved);
        }
    // Without vertices or positions lo and hi may still be infinite, so the zero box is stored
    // instead.
    m_LocalAABB = n > 0 && p.pointer ? BoxFromMinMax(lo, hi) : AABB::zero;
    for (int k = 0; k < GetSubMeshCount(); ++k)
        RecalculateSubMeshBounds(k);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

// Replaces the mesh's box alone; sub-mesh boxes stay, and the next recalculation overwrites it.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// Sums the face normals at each vertex and then scales the sums to length one. The normals array
// needs room for vertexCount entries, and vertices that no triangle uses end up with a zero
// normal.
void ComputeVertexNormals(const Vector3f* positions, const int32_t* triangles, uint32_t vertexCount,
                          uint32_t triangleCount, Vector3f* normals)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
        normals[v] = Vector3f::zero;
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        // The unsigned casts make a negative index huge, so the one comparison below catches it
        // too.
        const uint32_t i0 = uint32_t(triangles[3 * t]), i1 = uint32_t(triangles[3 * t + 1]),
                       i2 = uint32_t(triangles[3 * t + 2]);
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        // The cross product is left at its own length, twice the triangle's area, so larger faces
        // weigh more. Corners (0,0,0), (1,0,0) and (0,1,0) give (0,0,1), while edges twice as long
        // give (0,0,4).
        const Vector3f n = Cross(positions[i1] - positions[i0], positions[i2] - positions[i0]);
        normals[i0] += n;
        normals[i1] += n;
        normals[i2] += n;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const float l = SqrMagnitude(normals[v]);
        // Unused vertices and normals that cancel out have length zero and would otherwise be
        // divided by it.
        if (l != 0.0f)
            normals[v] = normals[v] * (1.0f / std::sqrt(l));
    }
}

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    if (n > 0)
    {
        VertexChannelFormats formats;
        memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
        VertexStreamMasks masks;
        GetStreamsLayout(masks);
        VertexData& data = m_SharedData->m_VertexData;
        // Makes sure the mesh has a normal channel before the iterator below asks for it.
        // Positions are read only after this call, so they have to survive the resize.
        data.Resize(n, kChannelMaskVertex | kChannelMaskNormal, 0, masks, formats);
        dynamic_array<int32_t> triangles(MemoryLabel::TempAlloc);
        // Line and point sub-meshes add nothing here, so vertices used only by them get a zero
        // normal.
        GetTriangles(triangles);
        dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc), normals(MemoryLabel::TempAlloc);
        positions.resize_uninitialized(n);
        normals.resize_uninitialized(n);
        GetVertices(positions.data());
        ComputeVertexNormals(positions.data(), triangles.data(), n, uint32_t(triangles.size() / 3), normals.data());
        ChannelIterator out = data.MakeChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
        for (uint32_t v = 0; out.pointer && v < n; ++v)
            out.At<Vector3f>(v) = normals[v];
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
}

int Mesh::GetPrimitiveCount() const
{
    int total = 0;
    for (const SubMesh& sm : m_SubMeshes)
        total += CountPrimitives(sm.topology, int(sm.indexCount));
    return total;
}

// Reverses the byte order of each 16-bit index in place, so 01 02 becomes 02 01. Calling it twice
// restores the buffer, and an odd last byte is left alone.
void Mesh::SwapIndexBytes()
{
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    for (uint64_t i = 0; i + 1 < buffer.size(); i += 2)
    {
        const uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}

// Checks sub-mesh ranges, then index values, then the skin and blend shapes against the vertex
// count. One bad range or index drops the triangles of the whole mesh, while a skin of the wrong
// size is dropped on its own.
void Mesh::ValidateLoadedGeometry()
{
    SharedMeshData& shared = *m_SharedData;
    const uint64_t bytes = shared.m_IndexBuffer.size();
    const uint32_t vertexCount = GetVertexCount();
    bool bad = false;
    for (SubMesh& sm : m_SubMeshes)
    {
        // Summed in 64 bits, since a large start and count could wrap around in 32 bits and seem
        // to fit.
        const uint64_t end = uint64_t(sm.firstByte) + 2ull * sm.indexCount;
        // An odd start would split every 16-bit index of the sub-mesh between two neighbours.
        if ((sm.firstByte & 1) || end > bytes)
        {
            bad = true;
            sm.firstByte = uint32_t(bytes & ~uint64_t(1));
            sm.indexCount = 0;
            sm.firstVertex = sm.vertexCount = 0;
        }
    }
    // Covers the whole buffer, including indices that no sub-mesh names, and stops at the first
    // bad one. It is skipped when a range has already failed.
    const uint16_t* indices = shared.GetIndices();
    for (uint32_t i = 0, n = shared.GetIndexCount(); i < n && !bad; ++i)
        bad = indices[i] >= vertexCount;
    if (bad)
    {
        // Indices past the vertices would have a draw or a triangle walk read outside the block.
        ErrorStringObject(FormatString("Mesh '%s' holds sub-meshes or indices outside its %u vertices; its "
                                       "triangles are dropped",
                                       GetName(), vertexCount),
                          GetInstanceID());
        shared.m_IndexBuffer.clear();
        for (SubMesh& sm : m_SubMeshes)
        {
            // The sub-meshes stay in the list with empty ranges, so their number and topologies do
            // not change.
            sm.firstByte = sm.indexCount = sm.firstVertex = sm.vertexCount = 0;
            sm.triangulatedFirstByte = sm.triangulatedIndexCount = 0;
        }
    }
    // An empty skin is valid; any other must hold one influence per vertex.
    if (!shared.m_Skin.empty() && shared.m_Skin.size() != vertexCount)
    {
        ErrorStringObject(FormatString("Mesh '%s' has %llu bone influences for %u vertices; the skin is dropped",
                                       GetName(), (unsigned long long)shared.m_Skin.size(), vertexCount),
                          GetInstanceID());
        shared.m_Skin.clear();
    }
    // Weights without any shapes are enough to need the check.
    if (!m_Shapes.IsEmpty() || !m_Shapes.fullWeights.empty())
        m_Shapes.Validate(vertexCount, GetName(), GetInstanceID());
}

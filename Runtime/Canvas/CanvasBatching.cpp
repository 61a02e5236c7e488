// Canvas batching: depth by overlap, the sort, batch runs, and the batched meshes.
#include "Runtime/Canvas/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace UI
{
namespace
{
constexpr int kGroupSize = 16;
const uint32_t kBatchedMeshChannels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor |
                                      kChannelMaskTexCoord0 | kChannelMaskTexCoord1 | kChannelMaskTangent;

Rectf Union(const Rectf& a, const Rectf& b)
{
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.2f);
}

// The 256 byte values divided by 255, converted to linear space or not.
struct ByteToFloat
{
    float gamma[256];
    float linear[256];
    ByteToFloat()
    {
        for (int i = 0; i < 256; ++i)
        {
            gamma[i] = float(i) / 255.0f;
            linear[i] = GammaToLinear(gamma[i]);
        }
    }
};
const ByteToFloat& ByteTable()
{
    static const ByteToFloat s_Table;
    return s_Table;
}

uint8_t ToByte(float v)
{
    // std::max and std::min keep the same answers as the comparisons (a NaN passes through) but
    // compile to min and max instructions instead of branches.
    v = std::min(std::max(v, 0.0f), 1.0f);
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

Rectf TransformLocalBoundsToCanvasRect(const Vector3f& localMin, const Vector3f& localMax, const Matrix4x4f& m)
{
    if (!(localMin.x <= localMax.x && localMin.y <= localMax.y && localMin.z <= localMax.z))
        return Rectf();
    // The box's centre and extents through the matrix, the extents by the absolute matrix.
    const Vector3f c = (localMin + localMax) * 0.5f, e = (localMax - localMin) * 0.5f;
    const Vector3f tc = m.MultiplyPoint3(c);
    float ex = 0.0f, ey = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float ek = k == 0 ? e.x : (k == 1 ? e.y : e.z);
        ex += std::fabs(m.Get(0, k)) * ek;
        ey += std::fabs(m.Get(1, k)) * ek;
    }
    return Rectf(tc.x - ex, tc.y - ey, 2.0f * ex, 2.0f * ey);
}

namespace
{
// Rectangles as their four edges in four arrays, so that four are tested against one at once.
// An entry not drawn yet has edges that overlap no finite rectangle.
struct RectEdges
{
    dynamic_array<float> storage{MemoryLabel::TempAlloc};
    float* left = nullptr;
    float* bottom = nullptr;
    float* right = nullptr;
    float* top = nullptr;

    explicit RectEdges(size_t n)
    {
        storage.resize_uninitialized(n * 4);
        left = storage.data(), bottom = left + n, right = bottom + n, top = right + n;
        std::fill(left, left + n, INFINITY);
        std::fill(bottom, bottom + n, INFINITY);
        std::fill(right, right + n, -INFINITY);
        std::fill(top, top + n, -INFINITY);
    }
    // The sums are the ones CanvasRectsOverlap forms, so every test answers as it does.
    void Set(size_t i, const Rectf& r)
    {
        left[i] = r.x, bottom[i] = r.y, right[i] = r.x + r.width, top[i] = r.y + r.height;
    }
};

// Bit j is set when entry at + j overlaps the rectangle with those edges (touching counts).
int OverlapMask4(const RectEdges& e, size_t at, float l, float b, float r, float t)
{
#if defined(__SSE2__)
    const __m128 apart =
        _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(_mm_loadu_ps(e.right + at), _mm_set1_ps(l)),
                            _mm_cmplt_ps(_mm_set1_ps(r), _mm_loadu_ps(e.left + at))),
                  _mm_or_ps(_mm_cmplt_ps(_mm_loadu_ps(e.top + at), _mm_set1_ps(b)),
                            _mm_cmplt_ps(_mm_set1_ps(t), _mm_loadu_ps(e.bottom + at))));
    return ~_mm_movemask_ps(apart) & 0xF;
#else
    int mask = 0;
    for (size_t j = 0; j < 4; ++j)
        if (!(e.right[at + j] < l || r < e.left[at + j] || e.top[at + j] < b || t < e.bottom[at + j]))
            mask |= 1 << j;
    return mask;
#endif
}

int LanesBelow(int n)
{
    return n >= 4 ? 0xF : (1 << n) - 1;
}
} // namespace

void ComputeBatchDepths(const CanvasRendererRecord* records, int count, CanvasSortItem* items)
{
    const int groups = (count + kGroupSize - 1) / kGroupSize;
    dynamic_array<Rectf> groupRects(MemoryLabel::TempAlloc);
    dynamic_array<uint8_t> groupUsed(MemoryLabel::TempAlloc);
    groupRects.resize_initialized(size_t(groups), Rectf());
    groupUsed.resize_initialized(size_t(groups), 0);
    // The drawn records' rectangles and their groups' side by side: the overlap scan reads them
    // for every later record, and the records they sit in are too wide for the cache.
    RectEdges groupEdges((size_t(groups) + 3) & ~size_t(3));
    RectEdges rects(size_t(groups) * kGroupSize);
    for (int i = 0; i < count; ++i)
    {
        const CanvasRendererRecord& r = records[i];
        CanvasSortItem& item = items[i];
        item.listPosition = i;
        item.orderIndex = r.orderIndex;
        item.material = r.material;
        item.texture = r.texture;
        if (!IsCanvasRecordDrawn(r))
        {
            item.depth = -1;
            continue;
        }
        const Rectf rect = r.canvasRect;
        const float l = rect.x, b = rect.y, rr = rect.x + rect.width, t = rect.y + rect.height;
        const int own = i / kGroupSize;
        groupRects[size_t(own)] = groupUsed[size_t(own)] ? Union(groupRects[size_t(own)], rect) : rect;
        groupUsed[size_t(own)] = 1;
        groupEdges.Set(size_t(own), groupRects[size_t(own)]);
        int depth = 0;
        // A group not used yet overlaps nothing finite; one that is scanned anyway holds only
        // records that are not drawn.
        for (int g0 = 0; g0 <= own; g0 += 4)
        {
            int near = OverlapMask4(groupEdges, size_t(g0), l, b, rr, t) & LanesBelow(own - g0 + 1);
            for (; near; near &= near - 1)
            {
                const int g = g0 + __builtin_ctz(unsigned(near));
                const int end = std::min(i, (g + 1) * kGroupSize);
                for (int k0 = g * kGroupSize; k0 < end; k0 += 4)
                    for (int hit = OverlapMask4(rects, size_t(k0), l, b, rr, t) & LanesBelow(end - k0); hit;
                         hit &= hit - 1)
                    {
                        const CanvasSortItem& other = items[k0 + __builtin_ctz(unsigned(hit))];
                        if (other.depth == -1)
                            continue;
                        const bool same = other.material == item.material && other.texture == item.texture;
                        depth = std::max(depth, same ? other.depth : other.depth + 1);
                    }
            }
        }
        item.depth = depth;
        rects.Set(size_t(i), rect);
    }
}

namespace
{
bool DrawsBefore(const CanvasSortItem& a, const CanvasSortItem& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.material != b.material)
        return a.material < b.material;
    if (a.texture != b.texture)
        return a.texture < b.texture;
    return a.orderIndex < b.orderIndex;
}

// The draw order's four keys in one unsigned 128-bit value, so that a comparison is one wide
// compare instead of a chain of branches the sort mispredicts.
struct PackedSortItem
{
    uint64_t low;
    uint64_t high;
    int32_t listPosition;
};

uint64_t Biased(int32_t value)
{
    return uint64_t(uint32_t(value) ^ 0x80000000u);
}

unsigned __int128 Key(const PackedSortItem& item)
{
    return (static_cast<unsigned __int128>(item.high) << 64) | item.low;
}
} // namespace

namespace
{
// The list positions of the drawn records in draw order.
void SortDrawnPositions(const CanvasRendererRecord* records, int count, dynamic_array<int32_t>& positions)
{
    dynamic_array<CanvasSortItem> items(MemoryLabel::TempAlloc);
    items.resize_uninitialized(size_t(count));
    ComputeBatchDepths(records, count, items.data());
    // Only the drawn items are sorted. With every key distinct, the order is the one any sort
    // gives; equal keys fall back to sorting the whole list as before, whose order among equals
    // the draw depends on.
    dynamic_array<PackedSortItem> packed(MemoryLabel::TempAlloc);
    for (const CanvasSortItem& item : items)
        if (item.depth != -1)
            packed.push_back(PackedSortItem{(Biased(item.texture) << 32) | Biased(item.orderIndex),
                                            (Biased(item.depth) << 32) | Biased(item.material), item.listPosition});
    std::sort(packed.begin(), packed.end(),
              [](const PackedSortItem& a, const PackedSortItem& b) { return Key(a) < Key(b); });
    bool distinct = true;
    for (size_t i = 1; i < packed.size() && distinct; ++i)
        distinct = Key(packed[i - 1]) != Key(packed[i]);
    positions.resize_uninitialized(packed.size());
    size_t n = 0;
    if (distinct)
    {
        for (const PackedSortItem& item : packed)
            positions[n++] = item.listPosition;
        return;
    }
    std::sort(items.begin(), items.end(), &DrawsBefore);
    for (const CanvasSortItem& item : items)
        if (item.depth != -1)
            positions[n++] = item.listPosition;
}
} // namespace

int SortCanvasRenderers(const CanvasRendererRecord* records, int count, CanvasRendererRecord* out)
{
    dynamic_array<int32_t> positions(MemoryLabel::TempAlloc);
    SortDrawnPositions(records, count, positions);
    for (size_t i = 0; i < positions.size(); ++i)
        out[i] = records[positions[i]];
    return int(positions.size());
}

dynamic_array<CanvasBatch> CollectBatches(const CanvasRendererRecord* sorted, int count)
{
    dynamic_array<CanvasBatch> batches(MemoryLabel::TempAlloc);
    for (int i = 0; i < count;)
    {
        const CanvasRendererRecord& first = sorted[i];
        if (first.nestedCanvas)
        {
            batches.push_back(CanvasBatch{0, i, 1, false});
            ++i;
            continue;
        }
        CanvasBatch batch{first.vertexCount, i, 1, true};
        int k = i + 1;
        for (; k < count && !sorted[k].nestedCanvas && sorted[k].material == first.material &&
               sorted[k].texture == first.texture;
             ++k)
            batch.vertexCount += sorted[k].vertexCount;
        batch.recordCount = k - i;
        batches.push_back(batch);
        i = k;
    }
    return batches;
}

CanvasBatchedMesh& GetBatchedMeshEntry(CanvasBatchedMeshMap& meshes, uint32_t index)
{
    return meshes[index];
}

void EnsureBatchedMeshObject(CanvasBatchedMesh& entry)
{
    if (entry.mesh)
        return;
    Mesh* mesh = Object::Produce<Mesh>(MemoryLabel::BaseObject);
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwake);
    mesh->SetName("BatchedMesh");
    mesh->SetHideFlags(61);
    entry.mesh = mesh;
}

void ClearBatchedMeshes(CanvasBatchedMeshMap& meshes)
{
    for (auto& [index, entry] : meshes)
    {
        if (entry.mesh)
            DeleteObject(entry.mesh);
        entry.mesh = nullptr;
        for (ShaderPropertyBlock* block : entry.propertyBlocks)
            delete block;
        entry.propertyBlocks.clear();
        entry.materials.clear();
        entry.nestedFlags.clear();
        entry.refused = false;
    }
}

namespace
{
void FillEntryLists(const CanvasBatch* batches, const CanvasRendererRecord* sorted, CanvasBatchedMesh& entry,
                    int batchCount)
{
    static const FastPropertyName kMainTex("_MainTex");
    entry.materials.resize_initialized(size_t(batchCount), 0);
    entry.propertyBlocks.resize_initialized(size_t(batchCount), nullptr);
    entry.nestedFlags.resize_initialized(size_t(batchCount), 0);
    for (int b = 0; b < batchCount; ++b)
    {
        const CanvasBatch& batch = batches[b];
        if (!batch.hasGeometry)
        {
            entry.nestedFlags[size_t(b)] = 1;
            continue;
        }
        const CanvasRendererRecord& first = sorted[batch.firstRecord];
        entry.materials[size_t(b)] = first.material;
        Object* object = first.texture != 0 ? PPtrToObject(first.texture) : nullptr;
        if (object && object->IsDerivedFrom(Texture::kClassID))
        {
            Texture* texture = static_cast<Texture*>(object);
            ShaderPropertyBlock* block = new ShaderPropertyBlock();
            block->AddTexture(kMainTex, texture->GetDimension(), texture->GetTextureID());
            block->ComputeHash();
            entry.propertyBlocks[size_t(b)] = block;
        }
    }
}

#if defined(__SSE2__)
void Store3(float* to, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(to), v);
    _mm_store_ss(to + 2, _mm_movehl_ps(v, v));
}
#endif

// A channel's place for the next vertex: stepped by its stride rather than found by a multiply
// for every vertex and channel.
struct Cursor
{
    uint8_t* at;
    uint32_t stride;
    template<class T>
    T& Get() const
    {
        return *reinterpret_cast<T*>(at);
    }
};

// The places of one vertex's six channels, from the vertex out on.
struct ChannelCursors
{
    ChannelCursors(const ChannelIterator& positions, const ChannelIterator& normals, const ChannelIterator& colors,
                   const ChannelIterator& uv0s, const ChannelIterator& uv1s, const ChannelIterator& tangents,
                   uint32_t out)
        : position{&positions.At<uint8_t>(out), positions.stride}, normal{&normals.At<uint8_t>(out), normals.stride},
          tangent{&tangents.At<uint8_t>(out), tangents.stride}, uv0{&uv0s.At<uint8_t>(out), uv0s.stride},
          uv1{&uv1s.At<uint8_t>(out), uv1s.stride}, colour{&colors.At<uint8_t>(out), colors.stride}
    {
    }
    // With kOneStride every cursor steps by the position's stride: the channels share one stream,
    // and one stride in a register leaves the others' registers to the loop.
    template<bool kOneStride>
    void Advance()
    {
        const uint32_t step = position.stride;
        position.at += step;
        normal.at += kOneStride ? step : normal.stride;
        tangent.at += kOneStride ? step : tangent.stride;
        uv0.at += kOneStride ? step : uv0.stride;
        uv1.at += kOneStride ? step : uv1.stride;
        colour.at += kOneStride ? step : colour.stride;
    }

    Cursor position, normal, tangent, uv0, uv1, colour;
};

uint32_t Bits(ColorRGBA32 c)
{
    return c.GetUInt32();
}

// A record's tint and its normals' scale, as both vertex writers take them.
struct RecordShade
{
    RecordShade(const CanvasRendererRecord& r, float a8, bool linear)
        : bytes(ByteTable()), toFloat(linear ? bytes.linear : bytes.gamma),
          tr(linear ? GammaToLinear(r.color.r) : r.color.r), tg(linear ? GammaToLinear(r.color.g) : r.color.g),
          tb(linear ? GammaToLinear(r.color.b) : r.color.b), ta(r.color.a * a8 * r.groupAlpha)
    {
        const Matrix4x4f& m = r.transform;
        const float column = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
        scale = column > 0.000001f ? 1.0f / column : 1.0f;
        white = tr == 1.0f && tg == 1.0f && tb == 1.0f && ta == 1.0f && !linear;
    }
    ColorRGBA32 Tint(ColorRGBA32 c) const
    {
        return ColorRGBA32(ToByte(toFloat[c.r] * tr), ToByte(toFloat[c.g] * tg), ToByte(toFloat[c.b] * tb),
                           ToByte(bytes.gamma[c.a] * ta));
    }

    const ByteToFloat& bytes;
    const float* toFloat;
    float tr, tg, tb, ta;
    float scale = 1.0f;
    bool white = false;
};

// Kept out of the vertex loops' bodies: a record's vertices mostly share one colour.
__attribute__((noinline)) uint32_t TintBits(const RecordShade& shade, ColorRGBA32 c)
{
    return Bits(shade.Tint(c));
}

// A record's vertex colours as written: the tint of the last one is kept for the next, as its four
// bytes in one word, which stays in a register.
struct RecordTints
{
    RecordTints(const RecordShade& s, const CanvasRendererRecord& r) : shade(s), white(s.white)
    {
        const ColorRGBA32 first = r.vertexCount > 0 ? r.vertices[0].color : ColorRGBA32();
        lastIn = Bits(first);
        lastOut = white ? lastIn : TintBits(shade, first);
    }
    uint32_t Of(ColorRGBA32 c)
    {
        const uint32_t bits = Bits(c);
        if (white)
            return bits;
        if (bits != lastIn)
        {
            lastIn = bits;
            lastOut = TintBits(shade, c);
        }
        return lastOut;
    }

    const RecordShade& shade;
    const bool white;
    uint32_t lastIn;
    uint32_t lastOut;
};

// The channels a vertex keeps as they are, and its colour tinted.
inline __attribute__((always_inline)) void WriteUVsAndColour(const UIVertex& in, const ChannelCursors& at,
                                                             RecordTints& tints)
{
    at.uv0.Get<Vector2f>() = in.uv0;
    at.uv1.Get<Vector2f>() = in.uv1;
    at.colour.Get<ColorRGBA32>() = ColorRGBA32::FromUInt32(tints.Of(in.color));
}

#if defined(__SSE2__)
// The lane k of v in all four lanes.
template<int k>
__m128 Lane(__m128 v)
{
    return _mm_shuffle_ps(v, v, k * 0x55);
}

// A record's matrix columns, and the normals' columns scaled, in registers: each lane sums its
// products in the order the scalar product does, so the bytes are the same; the scalar form
// spilled its 21 factors to the stack.
struct RecordColumns
{
    RecordColumns(const Matrix4x4f& m, float scale)
    {
        const float* md = m.GetPtr();
        c0 = _mm_loadu_ps(md), c1 = _mm_loadu_ps(md + 4), c2 = _mm_loadu_ps(md + 8), c3 = _mm_loadu_ps(md + 12);
        const __m128 s = _mm_set1_ps(scale);
        n0 = _mm_mul_ps(c0, s), n1 = _mm_mul_ps(c1, s), n2 = _mm_mul_ps(c2, s);
    }
    __m128 Point(__m128 x, __m128 y, __m128 z) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
    }
    __m128 Direction(__m128 x, __m128 y, __m128 z) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, x), _mm_mul_ps(n1, y)), _mm_mul_ps(n2, z));
    }
    // A tangent turned, its w kept.
    __m128 Tangent(__m128 t4) const
    {
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        const __m128 t = Direction(Lane<0>(t4), Lane<1>(t4), Lane<2>(t4));
        return _mm_or_ps(_mm_and_ps(t, xyz), _mm_andnot_ps(xyz, t4));
    }

    __m128 c0, c1, c2, c3, n0, n1, n2;
};

__m128i NormalWord(const UIVertex& in)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&in.normal)); // nx ny nz colour
}

__m128 TangentWord(const UIVertex& in)
{
    return _mm_loadu_ps(&in.tangent.x);
}

__m128 TurnNormal(const RecordColumns& m, const UIVertex& in)
{
    return m.Direction(_mm_set1_ps(in.normal.x), _mm_set1_ps(in.normal.y), _mm_set1_ps(in.normal.z));
}

// The box of the positions written, in two registers: min and max pick as the comparisons do (a
// NaN keeps the box).
struct BoxLanes
{
    explicit BoxLanes(const MinMaxAABB& box)
        : lo(_mm_setr_ps(box.m_Min.x, box.m_Min.y, box.m_Min.z, 0.0f)),
          hi(_mm_setr_ps(box.m_Max.x, box.m_Max.y, box.m_Max.z, 0.0f))
    {
    }
    void Add(__m128 p)
    {
        lo = _mm_min_ps(p, lo);
        hi = _mm_max_ps(p, hi);
    }
    void WriteTo(MinMaxAABB& box) const
    {
        alignas(16) float bounds[2][4];
        _mm_store_ps(bounds[0], lo);
        _mm_store_ps(bounds[1], hi);
        box.m_Min = Vector3f(bounds[0][0], bounds[0][1], bounds[0][2]);
        box.m_Max = Vector3f(bounds[1][0], bounds[1][1], bounds[1][2]);
    }

    __m128 lo, hi;
};

// One vertex through the record's columns into its channels; the box takes its position.
inline __attribute__((always_inline)) void WriteVertex(const RecordColumns& m, const UIVertex& in,
                                                       const ChannelCursors& at, BoxLanes& bounds, RecordTints& tints)
{
    const __m128 p = m.Point(_mm_set1_ps(in.position.x), _mm_set1_ps(in.position.y), _mm_set1_ps(in.position.z));
    bounds.Add(p);
    const __m128 nn = TurnNormal(m, in);
    const __m128 t = m.Tangent(TangentWord(in));
    // Stored straight from the registers: a round trip through the stack stalls the loads.
    Store3(&at.position.Get<Vector3f>().x, p);
    Store3(&at.normal.Get<Vector3f>().x, nn);
    _mm_storeu_ps(&at.tangent.Get<Vector4f>().x, t);
    WriteUVsAndColour(in, at, tints);
}
#else
// The matrix's upper 3x3 scaled, for the normals and tangents.
struct ScaledDirections
{
    ScaledDirections(const Matrix4x4f& m, float scale)
    {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                n[row][col] = m.Get(row, col) * scale;
    }
    Vector3f Turn(float x, float y, float z) const
    {
        return Vector3f(n[0][0] * x + n[0][1] * y + n[0][2] * z, n[1][0] * x + n[1][1] * y + n[1][2] * z,
                        n[2][0] * x + n[2][1] * y + n[2][2] * z);
    }

    float n[3][3];
};

// One vertex through the record's matrix into its channels; the box takes its position.
inline void WriteVertex(const Matrix4x4f& m, const ScaledDirections& turn, const UIVertex& in,
                        const ChannelCursors& at, MinMaxAABB& box, RecordTints& tints)
{
    const Vector3f p = m.MultiplyPoint3(in.position);
    at.position.Get<Vector3f>() = p;
    // Inline min and max: the box starts empty, so a NaN coordinate is skipped as before.
    box.m_Min.x = p.x < box.m_Min.x ? p.x : box.m_Min.x;
    box.m_Min.y = p.y < box.m_Min.y ? p.y : box.m_Min.y;
    box.m_Min.z = p.z < box.m_Min.z ? p.z : box.m_Min.z;
    box.m_Max.x = p.x > box.m_Max.x ? p.x : box.m_Max.x;
    box.m_Max.y = p.y > box.m_Max.y ? p.y : box.m_Max.y;
    box.m_Max.z = p.z > box.m_Max.z ? p.z : box.m_Max.z;
    at.normal.Get<Vector3f>() = turn.Turn(in.normal.x, in.normal.y, in.normal.z);
    const Vector4f& t = in.tangent;
    const Vector3f turned = turn.Turn(t.x, t.y, t.z);
    at.tangent.Get<Vector4f>() = Vector4f(turned.x, turned.y, turned.z, t.w);
    WriteUVsAndColour(in, at, tints);
}
#endif

// Writes one record's vertices, transformed and tinted, from the vertex out on.
template<bool kOneStride>
void WriteRecordVertices(const CanvasRendererRecord& r, float a8, bool linear, const ChannelIterator& positions,
                         const ChannelIterator& normals, const ChannelIterator& colors, const ChannelIterator& uv0,
                         const ChannelIterator& uv1, const ChannelIterator& tangents, uint32_t out, MinMaxAABB& box)
{
    ChannelCursors at(positions, normals, colors, uv0, uv1, tangents, out);
    const RecordShade shade(r, a8, linear);
    RecordTints tints(shade, r);
#if defined(__SSE2__)
    const RecordColumns columns(r.transform, shade.scale);
    BoxLanes bounds(box);
    for (int32_t v = 0; v < r.vertexCount; ++v, at.Advance<kOneStride>())
        WriteVertex(columns, r.vertices[v], at, bounds, tints);
    bounds.WriteTo(box);
#else
    const ScaledDirections turn(r.transform, shade.scale);
    for (int32_t v = 0; v < r.vertexCount; ++v, at.Advance<kOneStride>())
        WriteVertex(r.transform, turn, r.vertices[v], at, box, tints);
#endif
}
#if defined(__SSE2__)
// The mesh's one stream laid out as UIVertex is: position, normal, colour, uv0, uv1, tangent.
bool IsUIVertexLayout(const ChannelIterator& positions, const ChannelIterator& normals, const ChannelIterator& colors,
                      const ChannelIterator& uv0, const ChannelIterator& uv1, const ChannelIterator& tangents)
{
    const auto at = [&](const ChannelIterator& c, size_t offset) {
        return c.stride == sizeof(UIVertex) && c.pointer == positions.pointer + offset;
    };
    return at(positions, offsetof(UIVertex, position)) && at(normals, offsetof(UIVertex, normal)) &&
           at(colors, offsetof(UIVertex, color)) && at(uv0, offsetof(UIVertex, uv0)) &&
           at(uv1, offsetof(UIVertex, uv1)) && at(tangents, offsetof(UIVertex, tangent));
}

// A record's vertices mostly share their normal and tangent: the last ones turned are kept for
// the same bits (the first vertex's are turned before the loop).
struct TurnedDirections
{
    TurnedDirections(const RecordColumns& m, const UIVertex* vertices, int32_t count)
        : lastNormal(count > 0 ? NormalWord(vertices[0]) : _mm_setzero_si128()),
          lastTangent(count > 0 ? TangentWord(vertices[0]) : _mm_setzero_ps()),
          normal(count > 0 ? TurnNormal(m, vertices[0]) : _mm_setzero_ps()),
          tangent(count > 0 ? m.Tangent(lastTangent) : _mm_setzero_ps())
    {
    }
    __m128 Normal(const RecordColumns& m, const UIVertex& in, __m128i n4)
    {
        if ((_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(n4, lastNormal))) & 7) != 7)
        {
            lastNormal = n4;
            normal = TurnNormal(m, in);
        }
        return normal;
    }
    __m128 Tangent(const RecordColumns& m, __m128 t4)
    {
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(t4), _mm_castps_si128(lastTangent)))) != 15)
        {
            lastTangent = t4;
            tangent = m.Tangent(t4);
        }
        return tangent;
    }

    __m128i lastNormal;
    __m128 lastTangent, normal, tangent;
};

// One vertex written as four 16-byte words and its colour: the position's store runs into the
// normal's place and the normal's into the colour's, each overwritten after, so every store stays
// inside its own vertex.
inline __attribute__((always_inline)) void WriteUIVertex(const RecordColumns& m, const UIVertex& in,
                                                         TurnedDirections& turned, RecordTints& tints,
                                                         BoxLanes& bounds, uint8_t* out)
{
    // px py pz nx | nx ny nz colour | u0x u0y u1x u1y | tx ty tz tw.
    const __m128 a = _mm_loadu_ps(&in.position.x), t4 = TangentWord(in);
    const __m128i n4 = NormalWord(in);
    const __m128i uvs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&in.uv0));
    const __m128 p = m.Point(Lane<0>(a), Lane<1>(a), Lane<2>(a));
    bounds.Add(p);
    const __m128 nn = turned.Normal(m, in, n4);
    const __m128 t = turned.Tangent(m, t4);
    _mm_storeu_ps(reinterpret_cast<float*>(out + offsetof(UIVertex, position)), p);
    _mm_storeu_ps(reinterpret_cast<float*>(out + offsetof(UIVertex, normal)), nn);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + offsetof(UIVertex, uv0)), uvs);
    _mm_storeu_ps(reinterpret_cast<float*>(out + offsetof(UIVertex, tangent)), t);
    const uint32_t color = tints.Of(in.color);
    memcpy(out + offsetof(UIVertex, color), &color, sizeof(color));
}

// WriteRecordVertices for a stream laid out as UIVertex, with the same sums, tints and box.
void WriteRecordVerticesAsUIVertex(const CanvasRendererRecord& r, float a8, bool linear, uint8_t* out, MinMaxAABB& box)
{
    const RecordShade shade(r, a8, linear);
    RecordTints tints(shade, r);
    const RecordColumns columns(r.transform, shade.scale);
    const UIVertex* const vertices = r.vertices;
    const int32_t count = r.vertexCount;
    TurnedDirections turned(columns, vertices, count);
    BoxLanes bounds(box);
    for (int32_t v = 0; v < count; ++v, out += sizeof(UIVertex))
        WriteUIVertex(columns, vertices[v], turned, tints, bounds, out);
    bounds.WriteTo(box);
}
#endif

// Whether every record of the batches brings its vertices (none has a negative count or a count
// without vertices).
bool EveryRecordBringsVertices(const CanvasBatch* batches, const CanvasRendererRecord* sorted, int batchCount)
{
    for (int b = 0; b < batchCount; ++b)
        for (int k = 0; batches[b].hasGeometry && k < batches[b].recordCount; ++k)
        {
            const CanvasRendererRecord& r = sorted[batches[b].firstRecord + k];
            if (!(r.vertexCount >= 0 && (r.vertexCount == 0 || r.vertices != nullptr)))
                return false;
        }
    return true;
}

// The batched mesh's six channels, and which writer can fill them.
struct BatchedChannels
{
    BatchedChannels(const VertexData& data, uint32_t count)
        : positions(data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3)),
          normals(data.MakeChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3)),
          colors(data.MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4)),
          uv0(data.MakeChannelIterator(kShaderChannelTexCoord0, kChannelFormatFloat, 2)),
          uv1(data.MakeChannelIterator(kShaderChannelTexCoord1, kChannelFormatFloat, 2)),
          tangents(data.MakeChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4))
    {
        writable = count == 0 ||
                   (positions.pointer && normals.pointer && colors.pointer && uv0.pointer && uv1.pointer && tangents.pointer);
        oneStride = normals.stride == positions.stride && colors.stride == positions.stride &&
                    uv0.stride == positions.stride && uv1.stride == positions.stride && tangents.stride == positions.stride;
#if defined(__SSE2__)
        uiVertexLayout = count > 0 && writable && IsUIVertexLayout(positions, normals, colors, uv0, uv1, tangents);
#endif
    }

    ChannelIterator positions, normals, colors, uv0, uv1, tangents;
    bool writable = false;
    bool oneStride = false;
    bool uiVertexLayout = false;
};

// Writes the records' vertices from the vertex out on, through the writer the layout allows, and
// returns the vertex after them; box takes their positions.
uint32_t WriteBatchVertices(const CanvasRendererRecord* records, int recordCount, float a8, bool linear,
                            const BatchedChannels& c, uint32_t out, MinMaxAABB& box)
{
    for (int k = 0; k < recordCount; ++k)
    {
        const CanvasRendererRecord& r = records[k];
        if (r.vertexCount == 0 || r.vertices == nullptr)
            continue;
#if defined(__SSE2__)
        if (c.uiVertexLayout)
            WriteRecordVerticesAsUIVertex(r, a8, linear, &c.positions.At<uint8_t>(out), box);
        else
#endif
            (c.oneStride ? WriteRecordVertices<true> : WriteRecordVertices<false>)(
                r, a8, linear, c.positions, c.normals, c.colors, c.uv0, c.uv1, c.tangents, out, box);
        out += uint32_t(r.vertexCount);
    }
    return out;
}

// Two triangles for every whole quad of count vertices.
void WriteQuadIndices(uint32_t count, dynamic_array<uint16_t>& indices)
{
    indices.resize_uninitialized(size_t(count / 4) * 6);
    for (uint32_t q = 0, o = 0; o + 3 < count; ++q, o += 4)
    {
        uint16_t* i = indices.data() + size_t(q) * 6;
        i[0] = uint16_t(o), i[1] = uint16_t(o + 1), i[2] = uint16_t(o + 2);
        i[3] = uint16_t(o + 2), i[4] = uint16_t(o + 3), i[5] = uint16_t(o);
    }
}

// The sub-mesh b of a batch whose vertices were written from first up to out, with their box.
void SetBatchTriangles(Mesh& mesh, const uint16_t* indices, const CanvasBatch& batch, int b, uint32_t first,
                       uint32_t out, const MinMaxAABB& box)
{
    const uint32_t quads = uint32_t(batch.vertexCount) / 4;
    // A new sub-mesh is already empty; setting no indices on an empty index buffer would hand
    // a null buffer to the splice.
    if (quads == 0)
        return;
    // Whole quads written in a run of their own: the writer's box is the sub-mesh's bounds.
    const bool run = first % 4 == 0 && out - first == quads * 4 && uint32_t(batch.vertexCount) == quads * 4;
    if (run)
        mesh.SetTrianglesU16ForVertexRun(indices + size_t(first / 4) * 6, quads * 6, b, first, quads * 4, box);
    else
        mesh.SetTrianglesU16(indices + size_t(first / 4) * 6, quads * 6, b, kPrimitiveTriangles);
}
} // namespace

void BuildBatchedMeshData(const CanvasBatch* batches, const CanvasRendererRecord* sorted, CanvasBatchedMesh& entry,
                          int batchCount, float canvasAlpha)
{
    Mesh& mesh = *entry.mesh;
    int64_t total = 0;
    for (int b = 0; b < batchCount; ++b)
        total += batches[b].vertexCount;
    if (total > kMaxCanvasMeshVertices)
    {
        ErrorString(FormatString("Canvas element contains more than %d vertices. This is not supported",
                                 int(kMaxCanvasMeshVertices)));
        mesh.Clear(false);
        entry.refused = true;
        FillEntryLists(batches, sorted, entry, batchCount);
        return;
    }
    entry.refused = false;
    const uint32_t count = uint32_t(total);
    // An emptied mesh would be filled with defaults that the writer overwrites at once. The fill
    // is skipped when every record brings its vertices, so every vertex is written before a
    // sub-mesh's bounds read it.
    const bool unfilled = mesh.GetVertexCount() == 0 && EveryRecordBringsVertices(batches, sorted, batchCount);
    mesh.ResizeVertices(count, kBatchedMeshChannels, 0, DefaultVertexChannelFormats, kDefaultVertexStreamMasks,
                        !unfilled);
    mesh.SetDeviceColorOrder(true);
    mesh.SetSubMeshCount(std::max(batchCount, 1), false);

    const float a8 = float(int64_t(std::floor(canvasAlpha * 255.0f + 0.5f)) & 255) / 255.0f;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const BatchedChannels channels(mesh.GetVertexData(), count);
    if (unfilled && !channels.writable)
    {
        VertexData& defaults = mesh.GetSharedMeshData().m_VertexData;
        defaults.FillNewVertices(0, count, defaults.GetChannelMask());
    }
    dynamic_array<uint16_t> indices(MemoryLabel::TempAlloc);
    WriteQuadIndices(count, indices);

    MinMaxAABB meshBox;
    uint32_t out = 0;
    for (int b = 0; b < batchCount; ++b)
    {
        const CanvasBatch& batch = batches[b];
        const uint32_t first = out;
        MinMaxAABB box;
        if (batch.hasGeometry && channels.writable)
            out = WriteBatchVertices(sorted + batch.firstRecord, batch.recordCount, a8, linear, channels, out, box);
        SetBatchTriangles(mesh, indices.data(), batch, b, first, out, box);
        if (box.IsValid())
            meshBox.Encapsulate(box);
    }
    mesh.SetBounds(meshBox.IsValid() ? AABB(meshBox) : AABB::zero);
    mesh.SetChannelsDirty(kBatchedMeshChannels, true);
    FillEntryLists(batches, sorted, entry, batchCount);
}

namespace
{
// Empties an entry's lists and its mesh but keeps the mesh object for the next build.
void ResetBatchedMeshEntry(CanvasBatchedMesh& entry)
{
    if (entry.mesh)
        entry.mesh->Clear(false);
    for (ShaderPropertyBlock* block : entry.propertyBlocks)
        delete block;
    entry.propertyBlocks.clear();
    entry.materials.clear();
    entry.nestedFlags.clear();
    entry.refused = false;
}
} // namespace

void BuildBatches(const CanvasRendererRecord* records, int recordCount, CanvasBatchedMeshMap& meshes, float canvasAlpha)
{
    // A canvas rebuilds whenever anything on it moves: the meshes are emptied and filled again,
    // since making and destroying a mesh object costs more than the batching itself.
    for (auto& [index, entry] : meshes)
        ResetBatchedMeshEntry(entry);
    // The copies are sized to the drawn records, often a small share of a canvas's list.
    dynamic_array<int32_t> positions(MemoryLabel::TempAlloc);
    if (recordCount > 0)
        SortDrawnPositions(records, recordCount, positions);
    const int drawn = int(positions.size());
    dynamic_array<CanvasRendererRecord> sorted(MemoryLabel::TempAlloc);
    sorted.resize_uninitialized(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        sorted[i] = records[positions[i]];
    const dynamic_array<CanvasBatch> batches = CollectBatches(sorted.data(), drawn);

    uint32_t n = 0;
    EnsureBatchedMeshObject(GetBatchedMeshEntry(meshes, 0));
    int64_t running = 0;
    int d = 0;
    const int count = int(batches.size());
    for (int i = 0; i < count; ++i)
    {
        running += batches[size_t(i)].vertexCount;
        if (running > kMaxCanvasMeshVertices)
        {
            BuildBatchedMeshData(batches.data() + d, sorted.data(), GetBatchedMeshEntry(meshes, n), i - d, canvasAlpha);
            ++n;
            EnsureBatchedMeshObject(GetBatchedMeshEntry(meshes, n));
            running = batches[size_t(i)].vertexCount;
            d = i;
        }
    }
    if (count > 0)
        BuildBatchedMeshData(batches.data() + d, sorted.data(), GetBatchedMeshEntry(meshes, n), count - d, canvasAlpha);
    // Meshes past the last one built are no longer drawn.
    for (auto it = meshes.upper_bound(n); it != meshes.end(); ++it)
        if (it->second.mesh)
        {
            DeleteObject(it->second.mesh);
            it->second.mesh = nullptr;
        }
}
} // namespace UI

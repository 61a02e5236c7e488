// Four-lane x86 kernel bodies, compiled once per instruction set: the including source defines
// VECTOR_KERNELS_NAMESPACE (a namespace of its own, so the copies never merge at link time) and
// VECTOR_KERNELS_FMA (1 for fused multiply-add and SSE4.1 blends, 0 for plain SSE2).
// No include guard: each kernel source includes it once.

#include <immintrin.h>

#include <cstring>

#include "Runtime/Foundation/Math/Simd/VectorKernelSetBuilder.h"

#if !defined(VECTOR_KERNELS_NAMESPACE) || !defined(VECTOR_KERNELS_FMA)
#error "define VECTOR_KERNELS_NAMESPACE and VECTOR_KERNELS_FMA before including VectorKernelsX86Body.h"
#endif

namespace VECTOR_KERNELS_NAMESPACE
{
// a·b + c
static inline __m128 MulAdd(__m128 a, __m128 b, __m128 c)
{
#if VECTOR_KERNELS_FMA
    return _mm_fmadd_ps(a, b, c);
#else
    return _mm_add_ps(_mm_mul_ps(a, b), c);
#endif
}

// (v.x, v.y, v.z, w.w)
static inline __m128 WithW(__m128 v, __m128 w)
{
#if VECTOR_KERNELS_FMA
    return _mm_blend_ps(v, w, 0x8);
#else
    const __m128 zw = _mm_shuffle_ps(v, w, _MM_SHUFFLE(3, 3, 2, 2));
    return _mm_shuffle_ps(v, zw, _MM_SHUFFLE(2, 0, 1, 0));
#endif
}

// x, y, z of v as exactly 12 bytes.
static inline void Store3(uint8_t* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

// x, y, z of v followed by 4 bytes of junk that a later store of the same record (or of the next) replaces.
static inline void Store3Spill(uint8_t* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

struct Columns
{
    __m128 c0, c1, c2, c3;
};

static inline Columns LoadColumns(const float* m)
{
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

// Components are broadcast straight from memory, so nothing past a field is read.
static inline __m128 TransformPoint(const Columns& m, const uint8_t* p)
{
    const float* f = reinterpret_cast<const float*>(p);
    __m128 r = MulAdd(m.c0, _mm_load1_ps(f), m.c3);
    r = MulAdd(m.c1, _mm_load1_ps(f + 1), r);
    return MulAdd(m.c2, _mm_load1_ps(f + 2), r);
}

static inline __m128 TransformDirection(const Columns& m, const uint8_t* d)
{
    const float* f = reinterpret_cast<const float*>(d);
    __m128 r = _mm_mul_ps(m.c0, _mm_load1_ps(f));
    r = MulAdd(m.c1, _mm_load1_ps(f + 1), r);
    return MulAdd(m.c2, _mm_load1_ps(f + 2), r);
}

// Tangent xyz as a direction, w copied.
static inline __m128 TransformTangent(const Columns& m, const uint8_t* t)
{
    const __m128 tangent = _mm_loadu_ps(reinterpret_cast<const float*>(t));
    return WithW(TransformDirection(m, t), tangent);
}

// Column j of a·b as four multiply-adds of a's columns by b's elements.
static inline __m128 ProductColumn(const Columns& a, const float* bColumn)
{
#if VECTOR_KERNELS_FMA
    // Broadcasts from memory are single loads here.
    __m128 r = _mm_mul_ps(a.c0, _mm_load1_ps(bColumn));
    r = MulAdd(a.c1, _mm_load1_ps(bColumn + 1), r);
    r = MulAdd(a.c2, _mm_load1_ps(bColumn + 2), r);
    return MulAdd(a.c3, _mm_load1_ps(bColumn + 3), r);
#else
    // SSE2 has no broadcast load (each one is a load and a shuffle): load the column once and
    // shuffle it, and add in two halves so the chain of dependent additions is shorter.
    const __m128 b = _mm_loadu_ps(bColumn);
    const __m128 low = _mm_add_ps(_mm_mul_ps(a.c0, _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0))),
                                  _mm_mul_ps(a.c1, _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1))));
    const __m128 high = _mm_add_ps(_mm_mul_ps(a.c2, _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2))),
                                   _mm_mul_ps(a.c3, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3))));
    return _mm_add_ps(low, high);
#endif
}

static inline Columns Product(const Columns& a, const float* b)
{
    return {ProductColumn(a, b), ProductColumn(a, b + 4), ProductColumn(a, b + 8), ProductColumn(a, b + 12)};
}

static inline void StoreColumns(float* out, const Columns& m)
{
    _mm_storeu_ps(out, m.c0);
    _mm_storeu_ps(out + 4, m.c1);
    _mm_storeu_ps(out + 8, m.c2);
    _mm_storeu_ps(out + 12, m.c3);
}

// B = Σ weight_k·M[index_k], in influence order.
template<int Bones>
static inline Columns BlendBones(const Matrix4x4f* bones, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        uint32_t index;
        std::memcpy(&index, influence, 4);
        return LoadColumns(bones[index].m_Data);
    }
    else
    {
        const float* weight = reinterpret_cast<const float*>(influence);
        uint32_t index[Bones];
        std::memcpy(index, influence + 4 * Bones, sizeof(index));
        const float* m = bones[index[0]].m_Data;
        __m128 w = _mm_load1_ps(weight);
        Columns b = {_mm_mul_ps(_mm_loadu_ps(m), w), _mm_mul_ps(_mm_loadu_ps(m + 4), w),
                     _mm_mul_ps(_mm_loadu_ps(m + 8), w), _mm_mul_ps(_mm_loadu_ps(m + 12), w)};
        for (int k = 1; k < Bones; ++k)
        {
            m = bones[index[k]].m_Data;
            w = _mm_load1_ps(weight + k);
            b.c0 = MulAdd(_mm_loadu_ps(m), w, b.c0);
            b.c1 = MulAdd(_mm_loadu_ps(m + 4), w, b.c1);
            b.c2 = MulAdd(_mm_loadu_ps(m + 8), w, b.c2);
            b.c3 = MulAdd(_mm_loadu_ps(m + 12), w, b.c3);
        }
        return b;
    }
}

// Writes one P, PN or PNT record. Fields are stored in order, so a 16-byte store that spills into the
// next field is overwritten by it; only the last record of a run (Exact) stores its final field exactly.
template<int Channels, bool Exact>
static inline void StoreRecord(uint8_t* dst, __m128 position, __m128 normal, __m128 tangent)
{
    if constexpr (Channels == kVertexKernelPosition)
    {
        if constexpr (Exact)
            Store3(dst, position);
        else
            Store3Spill(dst, position);
    }
    else
    {
        Store3Spill(dst, position);
        if constexpr (Channels == kVertexKernelPositionNormalTangent)
        {
            Store3Spill(dst + 12, normal);
            _mm_storeu_ps(reinterpret_cast<float*>(dst + 24), tangent);
        }
        else if constexpr (Exact)
            Store3(dst + 12, normal);
        else
            Store3Spill(dst + 12, normal);
    }
}

// One record's fields through blended columns, read by component, so nothing past the record is read.
struct RecordFields
{
    __m128 position;
    __m128 normal;
    __m128 tangent;
};

template<int Channels>
static inline RecordFields TransformRecord(const Columns& b, const uint8_t* src)
{
    RecordFields f{TransformPoint(b, src), _mm_setzero_ps(), _mm_setzero_ps()};
    if constexpr (Channels >= kVertexKernelPositionNormal)
        f.normal = TransformDirection(b, src + 12);
    if constexpr (Channels == kVertexKernelPositionNormalTangent)
        f.tangent = TransformTangent(b, src + 24);
    return f;
}

template<int Channels, int ExtraBytes, bool Exact>
static inline void TransformStreamVertex(const Columns& m, const uint8_t* src, const uint8_t* extra,
                                         const uint8_t* tangentIn, uint8_t* dst)
{
    const __m128 position = TransformPoint(m, src);
    // A spilled store is safe when some later field of this record covers the spill.
    constexpr bool positionLast = Channels == kVertexKernelPosition && ExtraBytes == 0;
    if constexpr (Exact && positionLast)
        Store3(dst, position);
    else
        Store3Spill(dst, position);
    dst += 12;
    if constexpr (Channels >= kVertexKernelPositionNormal)
    {
        const __m128 normal = TransformDirection(m, src + 12);
        constexpr bool normalLast = Channels == kVertexKernelPositionNormal && ExtraBytes == 0;
        if constexpr (Exact && normalLast)
            Store3(dst, normal);
        else
            Store3Spill(dst, normal);
        dst += 12;
    }
    if constexpr (ExtraBytes > 0)
    {
        std::memcpy(dst, extra, ExtraBytes);
        dst += ExtraBytes;
    }
    if constexpr (Channels == kVertexKernelPositionNormalTangent)
        _mm_storeu_ps(reinterpret_cast<float*>(dst), TransformTangent(m, tangentIn));
}

struct Kernels
{
    static void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
    {
        StoreColumns(destination->m_Data, LoadColumns(source->m_Data));
    }

    static void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
    {
        Columns m = LoadColumns(source->m_Data);
        _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3);
        StoreColumns(destination->m_Data, m);
    }

    static void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
    {
        const Columns r = Product(LoadColumns(a->m_Data), b->m_Data);
        StoreColumns(out->m_Data, r);
    }

    static void MultiplyMatrixArrayPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const Columns r = Product(LoadColumns(a[i].m_Data), b[i].m_Data);
            StoreColumns(out[i].m_Data, r);
        }
    }

    static void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                               Matrix4x4f* out, size_t count)
    {
        const Columns baseColumns = LoadColumns(base->m_Data);
        for (size_t i = 0; i < count; ++i)
        {
            const Columns t = Product(baseColumns, a[i].m_Data);
            const Columns r = Product(t, b[i].m_Data);
            StoreColumns(out[i].m_Data, r);
        }
    }

    template<int Channels, int ExtraBytes>
    static void TransformVertexStream(const void* in, const void* inEnd, const void* extraIn,
                                      const Matrix4x4f* matrix, void* out, int stride, const void* tangentIn)
    {
        constexpr int outSize = VertexKernelRecordSize(Channels) + ExtraBytes;
        const uint8_t* src = static_cast<const uint8_t*>(in);
        const uint8_t* end = static_cast<const uint8_t*>(inEnd);
        if (src >= end)
            return;
        const uint8_t* extra = static_cast<const uint8_t*>(extraIn);
        const uint8_t* tangent = static_cast<const uint8_t*>(tangentIn);
        uint8_t* dst = static_cast<uint8_t*>(out);
        const Columns m = LoadColumns(matrix->m_Data);
        while (end - src > stride)
        {
            TransformStreamVertex<Channels, ExtraBytes, false>(m, src, extra, tangent, dst);
            src += stride;
            dst += outSize;
            if constexpr (ExtraBytes > 0)
                extra += stride;
            if constexpr (Channels == kVertexKernelPositionNormalTangent)
                tangent += stride;
        }
        TransformStreamVertex<Channels, ExtraBytes, true>(m, src, extra, tangent, dst);
    }

    // Every record is written exactly: the spilled lane of each store is filled by the next field.
    template<int Channels>
    static void TransformSpriteVertices(const void* in, const void* inEnd, const Matrix4x4f* matrix, void* out,
                                        Color32 color)
    {
        const uint8_t* src = static_cast<const uint8_t*>(in);
        const uint8_t* end = static_cast<const uint8_t*>(inEnd);
        uint8_t* dst = static_cast<uint8_t*>(out);
        const Columns m = LoadColumns(matrix->m_Data);
        int packedColor;
        std::memcpy(&packedColor, &color, 4);
        const __m128 colorW = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_cvtsi32_si128(packedColor), 0));
        // (-c2.xyz, colour) and (c0.xyz, -1), the same for every vertex.
        const __m128 normalColor = WithW(_mm_xor_ps(m.c2, _mm_set1_ps(-0.0f)), colorW);
        const __m128 tangent = WithW(m.c0, _mm_set1_ps(-1.0f));
        while (src < end)
        {
            const __m128 position = TransformPoint(m, src);
            const __m128 uv = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 12)));
            if constexpr (Channels == kVertexKernelPosition)
            {
                _mm_storeu_ps(reinterpret_cast<float*>(dst), WithW(position, colorW));
                _mm_storel_pi(reinterpret_cast<__m64*>(dst + 16), uv);
            }
            else
            {
                Store3Spill(dst, position);
                _mm_storeu_ps(reinterpret_cast<float*>(dst + 12), normalColor);
                _mm_storel_pi(reinterpret_cast<__m64*>(dst + 28), uv);
                if constexpr (Channels == kVertexKernelPositionNormalTangent)
                    _mm_storeu_ps(reinterpret_cast<float*>(dst + 36), tangent);
            }
            src += 20;
            dst += Channels == kVertexKernelPosition ? 24 : (Channels == kVertexKernelPositionNormal ? 36 : 52);
        }
    }

    template<int Bones, int Channels>
    static void SkinVertices(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd,
                             const void* influences, void* out)
    {
        SkinVerticesWith<Bones, Channels>(boneMatrices, in, inEnd, influences, out,
                                          [](const Matrix4x4f* bones, const uint8_t* influence)
                                          { return BlendBones<Bones>(bones, influence); });
    }

    // The loop shared with the wider blends of other sets.
    template<int Bones, int Channels, class Blend>
    static inline void SkinVerticesWith(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd,
                                        const void* influences, void* out, Blend blend)
    {
        constexpr int recordSize = VertexKernelRecordSize(Channels);
        constexpr int influenceSize = SkinInfluenceSize(Bones);
        const uint8_t* src = static_cast<const uint8_t*>(in);
        const uint8_t* end = static_cast<const uint8_t*>(inEnd);
        if (src >= end)
            return;
        const uint8_t* influence = static_cast<const uint8_t*>(influences);
        uint8_t* dst = static_cast<uint8_t*>(out);
        for (;;)
        {
            const RecordFields f = TransformRecord<Channels>(blend(boneMatrices, influence), src);
            if (end - src <= recordSize)
            {
                StoreRecord<Channels, true>(dst, f.position, f.normal, f.tangent);
                return;
            }
            StoreRecord<Channels, false>(dst, f.position, f.normal, f.tangent);
            src += recordSize;
            dst += recordSize;
            influence += influenceSize;
        }
    }
};
} // namespace VECTOR_KERNELS_NAMESPACE

// SSE2 vector kernels: the baseline x86-64 set, with a skinning loop of its own for 2 and 4 bones.
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

#if defined(__x86_64__)

#include <cstdint>

#define VECTOR_KERNELS_NAMESPACE SseVectorKernels
#define VECTOR_KERNELS_FMA 0
#include "Runtime/Foundation/Math/Simd/VectorKernelsX86Body.h"

namespace SseVectorKernels
{
// Lane k of v in every lane. pshufd leaves its source intact, where shufps would need a copy first.
template<int k>
static inline __m128 Splat(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(k, k, k, k)));
}

// Column j of bone index, addressed as base + index·64 so no bone address needs a register of its own.
// SSE2 folds only aligned loads into the multiply that uses them, so a 16-byte aligned palette takes
// aligned loads.
template<bool Aligned>
static inline __m128 BoneColumn(const char* base, uint32_t index, int column)
{
    const float* p = reinterpret_cast<const float*>(base + size_t(index) * sizeof(Matrix4x4f) + 16 * column);
    return Aligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}

// B = Σ weight_k·M[index_k]. Weights come from one load and are spread by shuffles (SSE2 has no
// broadcast load); four bones are summed as two pairs, which shortens each column's chain of additions.
template<int Bones, bool Aligned>
static inline Columns BlendBonesPaired(const Matrix4x4f* bones, const uint8_t* influence)
{
    const char* base = reinterpret_cast<const char*>(bones);
    // One 32-bit load per index: a wider load would need shifts and moves to split.
    uint32_t index[Bones];
    for (int k = 0; k < Bones; ++k)
        std::memcpy(&index[k], influence + 4 * (Bones + k), 4);
    __m128 c[4];
    if constexpr (Bones == 4)
    {
        const __m128 all = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
        const __m128 w0 = Splat<0>(all), w1 = Splat<1>(all), w2 = Splat<2>(all), w3 = Splat<3>(all);
        for (int j = 0; j < 4; ++j)
        {
            const __m128 low = _mm_add_ps(_mm_mul_ps(BoneColumn<Aligned>(base, index[0], j), w0),
                                          _mm_mul_ps(BoneColumn<Aligned>(base, index[1], j), w1));
            const __m128 high = _mm_add_ps(_mm_mul_ps(BoneColumn<Aligned>(base, index[2], j), w2),
                                           _mm_mul_ps(BoneColumn<Aligned>(base, index[3], j), w3));
            c[j] = _mm_add_ps(low, high);
        }
    }
    else
    {
        const __m128 both = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(influence)));
        const __m128 w0 = Splat<0>(both), w1 = Splat<1>(both);
        for (int j = 0; j < 4; ++j)
            c[j] = _mm_add_ps(_mm_mul_ps(BoneColumn<Aligned>(base, index[0], j), w0),
                              _mm_mul_ps(BoneColumn<Aligned>(base, index[1], j), w1));
    }
    return {c[0], c[1], c[2], c[3]};
}

// The field's x, y, z from a register, summed as two pairs.
static inline __m128 TransformPointLoaded(const Columns& m, __m128 v)
{
    const __m128 low = _mm_add_ps(_mm_mul_ps(m.c0, Splat<0>(v)), m.c3);
    const __m128 high = _mm_add_ps(_mm_mul_ps(m.c1, Splat<1>(v)), _mm_mul_ps(m.c2, Splat<2>(v)));
    return _mm_add_ps(low, high);
}

static inline __m128 TransformDirectionLoaded(const Columns& m, __m128 v)
{
    const __m128 low = _mm_mul_ps(m.c0, Splat<0>(v));
    const __m128 high = _mm_add_ps(_mm_mul_ps(m.c1, Splat<1>(v)), _mm_mul_ps(m.c2, Splat<2>(v)));
    return _mm_add_ps(low, high);
}

static inline __m128 Load16(const uint8_t* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

// Skins a record that another record follows, so a 16-byte load of any field stays in readable memory
// and a spilled store is overwritten by the next record.
template<int Bones, int Channels, bool Aligned>
static inline void SkinInnerVertex(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* influence,
                                   uint8_t* dst)
{
    const Columns b = BlendBonesPaired<Bones, Aligned>(bones, influence);
    const __m128 position = TransformPointLoaded(b, Load16(src));
    __m128 normal = _mm_setzero_ps();
    __m128 tangent = _mm_setzero_ps();
    if constexpr (Channels >= kVertexKernelPositionNormal)
        normal = TransformDirectionLoaded(b, Load16(src + 12));
    if constexpr (Channels == kVertexKernelPositionNormalTangent)
    {
        const __m128 tangentIn = Load16(src + 24);
        tangent = WithW(TransformDirectionLoaded(b, tangentIn), tangentIn);
    }
    StoreRecord<Channels, false>(dst, position, normal, tangent);
}

// The last record: fields are broadcast by component, so nothing past it is read, and its final field is
// stored exactly.
template<int Bones, int Channels, bool Aligned>
static inline void SkinLastVertex(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* influence,
                                  uint8_t* dst)
{
    const RecordFields f = TransformRecord<Channels>(BlendBonesPaired<Bones, Aligned>(bones, influence), src);
    StoreRecord<Channels, true>(dst, f.position, f.normal, f.tangent);
}

template<int Bones, int Channels, bool Aligned>
static void SkinBlendedVertices(const Matrix4x4f* bones, const uint8_t* src, size_t count,
                                const uint8_t* influence, uint8_t* dst)
{
    constexpr int recordSize = VertexKernelRecordSize(Channels);
    constexpr int influenceSize = SkinInfluenceSize(Bones);
    const uint8_t* last = src + (count - 1) * recordSize;
    while (src != last)
    {
        SkinInnerVertex<Bones, Channels, Aligned>(bones, src, influence, dst);
        src += recordSize;
        dst += recordSize;
        influence += influenceSize;
    }
    SkinLastVertex<Bones, Channels, Aligned>(bones, src, influence, dst);
}

struct SseKernels : Kernels
{
    template<int Bones, int Channels>
    static void SkinVertices(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd,
                             const void* influences, void* out)
    {
        if constexpr (Bones == 1)
            Kernels::SkinVertices<Bones, Channels>(boneMatrices, in, inEnd, influences, out);
        else
        {
            const uint8_t* src = static_cast<const uint8_t*>(in);
            const uint8_t* end = static_cast<const uint8_t*>(inEnd);
            if (src >= end)
                return;
            constexpr size_t recordSize = VertexKernelRecordSize(Channels);
            const size_t count = (size_t(end - src) + recordSize - 1) / recordSize;
            const uint8_t* influence = static_cast<const uint8_t*>(influences);
            uint8_t* dst = static_cast<uint8_t*>(out);
            // Matrix4x4f asks only 4-byte alignment; heap palettes are 16-byte aligned in practice.
            if ((reinterpret_cast<uintptr_t>(boneMatrices) & 15) == 0)
                SkinBlendedVertices<Bones, Channels, true>(boneMatrices, src, count, influence, dst);
            else
                SkinBlendedVertices<Bones, Channels, false>(boneMatrices, src, count, influence, dst);
        }
    }
};
} // namespace SseVectorKernels

const VectorKernelSet* GetSSEVectorKernels()
{
    static const VectorKernelSet s_Set = BuildVectorKernelSet<SseVectorKernels::SseKernels>("sse2");
    return &s_Set;
}

#else

const VectorKernelSet* GetSSEVectorKernels()
{
    return nullptr;
}

#endif

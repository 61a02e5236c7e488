// AVX2/FMA vector kernels: the four-lane bodies with fused multiply-add, and eight-lane matrix
// products, bone blends and two-vertex skinning. Only this file is compiled for AVX2; the set is
// handed out only to processors that report AVX2 and FMA.
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "Runtime/Foundation/Math/Simd/VectorKernelSetBuilder.h"

// clang ignores the GCC target pragma; its attribute pragma gives the same functions the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#define VECTOR_KERNELS_NAMESPACE Avx2VectorKernels
#define VECTOR_KERNELS_FMA 1
#include "Runtime/Foundation/Math/Simd/VectorKernelsX86Body.h"

namespace Avx2VectorKernels
{
// The columns of a matrix, each repeated in both halves of a register.
struct WideColumns
{
    __m256 c0, c1, c2, c3;
};

static inline WideColumns LoadWideColumns(const float* m)
{
    const __m128* p = reinterpret_cast<const __m128*>(m);
    return {_mm256_broadcast_ps(p), _mm256_broadcast_ps(p + 1), _mm256_broadcast_ps(p + 2),
            _mm256_broadcast_ps(p + 3)};
}

static inline WideColumns WidenColumns(__m256 c01, __m256 c23)
{
    return {_mm256_permute2f128_ps(c01, c01, 0x00), _mm256_permute2f128_ps(c01, c01, 0x11),
            _mm256_permute2f128_ps(c23, c23, 0x00), _mm256_permute2f128_ps(c23, c23, 0x11)};
}

// Two output columns per register: (a·b column j | a·b column j+1).
static inline __m256 ProductColumnPair(const WideColumns& a, const float* b)
{
    const __m256 pair = _mm256_loadu_ps(b);
    __m256 r = _mm256_mul_ps(a.c0, _mm256_permute_ps(pair, 0x00));
    r = _mm256_fmadd_ps(a.c1, _mm256_permute_ps(pair, 0x55), r);
    r = _mm256_fmadd_ps(a.c2, _mm256_permute_ps(pair, 0xAA), r);
    return _mm256_fmadd_ps(a.c3, _mm256_permute_ps(pair, 0xFF), r);
}

// The blended matrix as column pairs (c0 | c1) and (c2 | c3), in influence order.
struct WideBlend
{
    __m256 c01, c23;
};

static inline __m256 LoadBoneHalf(const char* base, uint32_t boneIndex)
{
    return _mm256_loadu_ps(reinterpret_cast<const float*>(base + size_t(boneIndex) * sizeof(Matrix4x4f)));
}

template<int Bones>
static inline WideBlend BlendBonesWide(const Matrix4x4f* bones, const uint8_t* influence)
{
    uint32_t index[Bones];
    std::memcpy(index, influence + 4 * Bones, sizeof(index));
    // The weights are broadcast from one load by in-register shuffles: loads are the scarcer resource here.
    __m256 w[Bones];
    if constexpr (Bones == 4)
    {
        const __m256 all = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(influence));
        w[0] = _mm256_permute_ps(all, 0x00);
        w[1] = _mm256_permute_ps(all, 0x55);
        w[2] = _mm256_permute_ps(all, 0xAA);
        w[3] = _mm256_permute_ps(all, 0xFF);
    }
    else
        for (int k = 0; k < Bones; ++k)
            w[k] = _mm256_broadcast_ss(reinterpret_cast<const float*>(influence) + k);
    // Both halves are addressed as base + index·64 from two bases, so no bone address is formed in a
    // register of its own.
    const char* columns01 = reinterpret_cast<const char*>(bones);
    const char* columns23 = columns01 + 32;
    WideBlend b = {_mm256_mul_ps(LoadBoneHalf(columns01, index[0]), w[0]),
                   _mm256_mul_ps(LoadBoneHalf(columns23, index[0]), w[0])};
    for (int k = 1; k < Bones; ++k)
    {
        b.c01 = _mm256_fmadd_ps(LoadBoneHalf(columns01, index[k]), w[k], b.c01);
        b.c23 = _mm256_fmadd_ps(LoadBoneHalf(columns23, index[k]), w[k], b.c23);
    }
    return b;
}

static inline Columns SplitColumns(const WideBlend& b)
{
    return {_mm256_castps256_ps128(b.c01), _mm256_extractf128_ps(b.c01, 1), _mm256_castps256_ps128(b.c23),
            _mm256_extractf128_ps(b.c23, 1)};
}

// Column j of two vertices' blends side by side: (first's cj | second's cj).
struct ColumnPairs
{
    __m256 c0, c1, c2, c3;
};

static inline ColumnPairs PairColumns(const WideBlend& a, const WideBlend& b)
{
    return {_mm256_permute2f128_ps(a.c01, b.c01, 0x20), _mm256_permute2f128_ps(a.c01, b.c01, 0x31),
            _mm256_permute2f128_ps(a.c23, b.c23, 0x20), _mm256_permute2f128_ps(a.c23, b.c23, 0x31)};
}

// The same field of two records, 16 bytes from each (the caller guarantees they are readable).
static inline __m256 LoadFieldPair(const uint8_t* first, const uint8_t* second)
{
    return _mm256_loadu2_m128(reinterpret_cast<const float*>(second), reinterpret_cast<const float*>(first));
}

// Each vertex transformed by its own blend, with the operations and rounding of TransformPoint and
// TransformDirection: the two results are the two halves.
static inline __m256 TransformPointPair(const ColumnPairs& m, __m256 v)
{
    __m256 r = _mm256_fmadd_ps(m.c0, _mm256_permute_ps(v, 0x00), m.c3);
    r = _mm256_fmadd_ps(m.c1, _mm256_permute_ps(v, 0x55), r);
    return _mm256_fmadd_ps(m.c2, _mm256_permute_ps(v, 0xAA), r);
}

static inline __m256 TransformDirectionPair(const ColumnPairs& m, __m256 v)
{
    __m256 r = _mm256_mul_ps(m.c0, _mm256_permute_ps(v, 0x00));
    r = _mm256_fmadd_ps(m.c1, _mm256_permute_ps(v, 0x55), r);
    return _mm256_fmadd_ps(m.c2, _mm256_permute_ps(v, 0xAA), r);
}

// Skins the two records at src and src + recordSize, which are followed by at least one more record:
// every 16-byte load and store stays within the next record, and stores go in address order so each
// spilled lane is overwritten by the field after it.
template<int Bones, int Channels>
static inline void SkinVertexPair(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* influence,
                                  uint8_t* dst)
{
    constexpr int recordSize = VertexKernelRecordSize(Channels);
    constexpr int influenceSize = SkinInfluenceSize(Bones);
    const ColumnPairs m =
        PairColumns(BlendBonesWide<Bones>(bones, influence), BlendBonesWide<Bones>(bones, influence + influenceSize));
    const __m256 position = TransformPointPair(m, LoadFieldPair(src, src + recordSize));
    __m256 normal = _mm256_setzero_ps(), tangent = _mm256_setzero_ps();
    if constexpr (Channels >= kVertexKernelPositionNormal)
        normal = TransformDirectionPair(m, LoadFieldPair(src + 12, src + recordSize + 12));
    if constexpr (Channels == kVertexKernelPositionNormalTangent)
    {
        const __m256 tangentIn = LoadFieldPair(src + 24, src + recordSize + 24);
        tangent = _mm256_blend_ps(TransformDirectionPair(m, tangentIn), tangentIn, 0x88);
    }
    StoreRecord<Channels, false>(dst, _mm256_castps256_ps128(position), _mm256_castps256_ps128(normal),
                                 _mm256_castps256_ps128(tangent));
    StoreRecord<Channels, false>(dst + recordSize, _mm256_extractf128_ps(position, 1),
                                 _mm256_extractf128_ps(normal, 1), _mm256_extractf128_ps(tangent, 1));
}

struct WideKernels : Kernels
{
    static void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
    {
        const WideColumns wa = LoadWideColumns(a->m_Data);
        const __m256 r01 = ProductColumnPair(wa, b->m_Data);
        const __m256 r23 = ProductColumnPair(wa, b->m_Data + 8);
        _mm256_storeu_ps(out->m_Data, r01);
        _mm256_storeu_ps(out->m_Data + 8, r23);
    }

    static void MultiplyMatrixArrayPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            MultiplyMatrices4x4(a + i, b + i, out + i);
    }

    static void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                               Matrix4x4f* out, size_t count)
    {
        const WideColumns wBase = LoadWideColumns(base->m_Data);
        for (size_t i = 0; i < count; ++i)
        {
            const WideColumns t =
                WidenColumns(ProductColumnPair(wBase, a[i].m_Data), ProductColumnPair(wBase, a[i].m_Data + 8));
            const __m256 r01 = ProductColumnPair(t, b[i].m_Data);
            const __m256 r23 = ProductColumnPair(t, b[i].m_Data + 8);
            _mm256_storeu_ps(out[i].m_Data, r01);
            _mm256_storeu_ps(out[i].m_Data + 8, r23);
        }
    }

    // Two vertices per step: their blends are paired column by column, so each transform is three
    // eight-lane operations for both. The last one or two records go through the one-vertex loop, whose
    // final store is exact.
    template<int Bones, int Channels>
    static void SkinVertices(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd,
                             const void* influences, void* out)
    {
        if constexpr (Bones == 1)
            Kernels::SkinVertices<Bones, Channels>(boneMatrices, in, inEnd, influences, out);
        else
        {
            constexpr int recordSize = VertexKernelRecordSize(Channels);
            constexpr int influenceSize = SkinInfluenceSize(Bones);
            const uint8_t* src = static_cast<const uint8_t*>(in);
            const uint8_t* end = static_cast<const uint8_t*>(inEnd);
            const uint8_t* influence = static_cast<const uint8_t*>(influences);
            uint8_t* dst = static_cast<uint8_t*>(out);
            // Pairs while a record follows the pair (counted, so no pointer is formed before the buffer).
            for (size_t left = size_t(end - src) / recordSize; left > 2; left -= 2)
            {
                // The streams are read well ahead: under memory contention the hardware prefetch falls
                // behind. A prefetch past the end of a buffer is harmless.
                _mm_prefetch(reinterpret_cast<const char*>(influence) + 1024, _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(src) + 512, _MM_HINT_T0);
                SkinVertexPair<Bones, Channels>(boneMatrices, src, influence, dst);
                src += 2 * recordSize;
                dst += 2 * recordSize;
                influence += 2 * influenceSize;
            }
            SkinVerticesWith<Bones, Channels>(boneMatrices, src, end, influence, dst,
                                              [](const Matrix4x4f* bones, const uint8_t* record)
                                              { return SplitColumns(BlendBonesWide<Bones>(bones, record)); });
        }
    }
};
} // namespace Avx2VectorKernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const VectorKernelSet* GetAVX2VectorKernels()
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return nullptr;
    static const VectorKernelSet s_Set = BuildVectorKernelSet<Avx2VectorKernels::WideKernels>("avx2-fma");
    return &s_Set;
}

#else

const VectorKernelSet* GetAVX2VectorKernels()
{
    return nullptr;
}

#endif

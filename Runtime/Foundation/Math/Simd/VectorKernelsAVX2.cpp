// AVX2/FMA vector kernels: the four-lane bodies with fused multiply-add, and eight-lane matrix
// products and bone blends. Only this file is compiled for AVX2; the set is handed out only to
// processors that report AVX2 and FMA.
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

template<int Bones>
static inline Columns BlendBonesWide(const Matrix4x4f* bones, const uint8_t* influence)
{
    const float* weight = reinterpret_cast<const float*>(influence);
    uint32_t index[Bones];
    std::memcpy(index, influence + 4 * Bones, sizeof(index));
    const float* m = bones[index[0]].m_Data;
    __m256 w = _mm256_broadcast_ss(weight);
    __m256 b01 = _mm256_mul_ps(_mm256_loadu_ps(m), w);
    __m256 b23 = _mm256_mul_ps(_mm256_loadu_ps(m + 8), w);
    for (int k = 1; k < Bones; ++k)
    {
        m = bones[index[k]].m_Data;
        w = _mm256_broadcast_ss(weight + k);
        b01 = _mm256_fmadd_ps(_mm256_loadu_ps(m), w, b01);
        b23 = _mm256_fmadd_ps(_mm256_loadu_ps(m + 8), w, b23);
    }
    return {_mm256_castps256_ps128(b01), _mm256_extractf128_ps(b01, 1), _mm256_castps256_ps128(b23),
            _mm256_extractf128_ps(b23, 1)};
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

    template<int Bones, int Channels>
    static void SkinVertices(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd,
                             const void* influences, void* out)
    {
        if constexpr (Bones == 1)
            Kernels::SkinVertices<Bones, Channels>(boneMatrices, in, inEnd, influences, out);
        else
            SkinVerticesWith<Bones, Channels>(boneMatrices, in, inEnd, influences, out,
                                              [](const Matrix4x4f* bones, const uint8_t* influence)
                                              { return BlendBonesWide<Bones>(bones, influence); });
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

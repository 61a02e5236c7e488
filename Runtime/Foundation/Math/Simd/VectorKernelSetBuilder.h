// Fills a VectorKernelSet from one implementation's kernel templates (used by the kernel sources only).
#pragma once

#include <utility>

#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

// Impl provides static CopyMatrix4x4, TransposeMatrix4x4, MultiplyMatrices4x4,
// MultiplyMatrixArrayPairs4x4, MultiplyMatrixArrayWithBase4x4, and the templates
// TransformVertexStream<Channels, ExtraBytes>, TransformSpriteVertices<Channels>, SkinVertices<Bones, Channels>.
template<class Impl, int Channels, int... Extra>
void FillTransformVertexStreamGroup(VectorKernelSet& set, std::integer_sequence<int, Extra...>)
{
    ((set.m_TransformVertexStream[Channels * kTransformVertexStreamExtraSizes + Extra] =
          &Impl::template TransformVertexStream<Channels, Extra * 4>),
     ...);
}

// Taking each address instantiates that template combination, so a kernel Impl lacks, or one whose
// signature does not fit its slot, fails to compile. A name defined in a derived Impl hides the
// one in its base: WideKernels supplies its own products and skinning and inherits the rest from
// Kernels. The set keeps the name pointer, not the text, so the string must outlive it.
template<class Impl>
VectorKernelSet BuildVectorKernelSet(const char* name)
{
    // Zeroed first, so a slot added to the struct but not filled below would be null rather than
    // indeterminate.
    VectorKernelSet set = {};
    set.m_Name = name;
    set.m_CopyMatrix4x4 = &Impl::CopyMatrix4x4;
    set.m_TransposeMatrix4x4 = &Impl::TransposeMatrix4x4;
    set.m_MultiplyMatrices4x4 = &Impl::MultiplyMatrices4x4;
    set.m_MultiplyMatrixArrayPairs4x4 = &Impl::MultiplyMatrixArrayPairs4x4;
    set.m_MultiplyMatrixArrayWithBase4x4 = &Impl::MultiplyMatrixArrayWithBase4x4;

    // The sequence 0 to 5 counts 4-byte units of extra data: PN with 12 extra bytes is unit 3 and
    // lands in slot 1 · 6 + 3 = 9.
    const auto extras = std::make_integer_sequence<int, kTransformVertexStreamExtraSizes>();
    FillTransformVertexStreamGroup<Impl, kVertexKernelPosition>(set, extras);
    FillTransformVertexStreamGroup<Impl, kVertexKernelPositionNormal>(set, extras);
    FillTransformVertexStreamGroup<Impl, kVertexKernelPositionNormalTangent>(set, extras);

    set.m_TransformSpriteVertices[0] = &Impl::template TransformSpriteVertices<kVertexKernelPosition>;
    set.m_TransformSpriteVertices[1] = &Impl::template TransformSpriteVertices<kVertexKernelPositionNormal>;
    set.m_TransformSpriteVertices[2] = &Impl::template TransformSpriteVertices<kVertexKernelPositionNormalTangent>;

    // This order must agree with SkinVerticesIndex, or callers would pick a kernel for another
    // record layout. Two bones with PNT, for example, is slot 3 · 1 + 2 = 5.
    set.m_SkinVertices[0] = &Impl::template SkinVertices<1, kVertexKernelPosition>;
    set.m_SkinVertices[1] = &Impl::template SkinVertices<1, kVertexKernelPositionNormal>;
    set.m_SkinVertices[2] = &Impl::template SkinVertices<1, kVertexKernelPositionNormalTangent>;
    set.m_SkinVertices[3] = &Impl::template SkinVertices<2, kVertexKernelPosition>;
    set.m_SkinVertices[4] = &Impl::template SkinVertices<2, kVertexKernelPositionNormal>;
    set.m_SkinVertices[5] = &Impl::template SkinVertices<2, kVertexKernelPositionNormalTangent>;
    set.m_SkinVertices[6] = &Impl::template SkinVertices<4, kVertexKernelPosition>;
    set.m_SkinVertices[7] = &Impl::template SkinVertices<4, kVertexKernelPositionNormal>;
    set.m_SkinVertices[8] = &Impl::template SkinVertices<4, kVertexKernelPositionNormalTangent>;
    return set;
}

// Bytes per P, PN and PNT record.
constexpr int VertexKernelRecordSize(int channels)
{
    // Packed 4-byte floats: 3, 6 or 10 of them, as the tangent has four components. Any other
    // channel value also yields 40.
    return channels == kVertexKernelPosition ? 12 : (channels == kVertexKernelPositionNormal ? 24 : 40);
}

// Bytes per influence record for 1, 2 and 4 bones.
constexpr int SkinInfluenceSize(int bones)
{
    // A single bone stores just its index, without a weight, so the 8 bytes per bone of the other
    // records do not apply. Two bones give 16 and four give 32, matching the SkinInfluence
    // structs.
    return bones == 1 ? 4 : 8 * bones;
}

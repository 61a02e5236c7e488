// Choice of the vector kernel set for this processor, and the matrix kernels called by name.
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

namespace
{
// Tries the sets in order of preference and stops at the first non-null pointer; the scalar getter
// returns a reference, so the choice cannot come up empty. GetVectorKernels caches the result, and
// the named matrix functions call through it. The two index functions touch no set: they turn a
// layout into a slot number for its tables.
const VectorKernelSet& ChooseVectorKernels()
{
    if (const VectorKernelSet* set = GetAVX2VectorKernels())
        return *set;
    if (const VectorKernelSet* set = GetSSEVectorKernels())
        return *set;
    return GetScalarVectorKernels();
}
} // namespace

const VectorKernelSet& GetVectorKernels()
{
    // Initialised once, even if several threads arrive together; later calls reuse the same set.
    static const VectorKernelSet& s_Chosen = ChooseVectorKernels();
    return s_Chosen;
}

int TransformVertexStreamIndex(VertexKernelChannels channels, int extraBytes)
{
    // kVertexKernelChannelKinds is the number of layouts, not a layout, so it is rejected too.
    if (channels < kVertexKernelPosition || channels >= kVertexKernelChannelKinds)
        return -1;
    // Without the mask test, 10 extra bytes would divide down to 2 and select the 8-byte kernel.
    if (extraBytes < 0 || extraBytes > kTransformVertexStreamMaxExtraBytes || (extraBytes & 3) != 0)
        return -1;
    // PNT with 8 extra bytes gives 6 · 2 + 8 / 4 = 14.
    return kTransformVertexStreamExtraSizes * channels + extraBytes / 4;
}

int SkinVerticesIndex(int bonesPerVertex, VertexKernelChannels channels)
{
    if (channels < kVertexKernelPosition || channels >= kVertexKernelChannelKinds)
        return -1;
    switch (bonesPerVertex)
    {
        case 1: return channels;
        case 2: return kVertexKernelChannelKinds + channels;
        // Four bones form the third group, as there is none for three: PN gives 2 · 3 + 1 = 7.
        case 4: return 2 * kVertexKernelChannelKinds + channels;
        default: return -1;
    }
}

void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    GetVectorKernels().m_CopyMatrix4x4(source, destination);
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    GetVectorKernels().m_TransposeMatrix4x4(source, destination);
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    GetVectorKernels().m_MultiplyMatrices4x4(a, b, out);
}

void MultiplyMatrixArrayPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    // The set is looked up once for the whole array, not once per matrix.
    GetVectorKernels().m_MultiplyMatrixArrayPairs4x4(a, b, out, count);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    GetVectorKernels().m_MultiplyMatrixArrayWithBase4x4(base, a, b, out, count);
}

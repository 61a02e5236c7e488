// Vector kernels: 4x4 matrix copies and products, vertex stream transforms, sprite vertex expansion
// and 1/2/4-bone skinning, in a portable scalar form and SIMD forms chosen for the processor at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

// Kernels are leaf routines: no allocation, no logging. Stream, sprite and skinning kernels walk
// [in, inEnd) and write packed records, never a byte past the last record; an empty range writes nothing.

typedef void CopyMatrix4x4Func(const Matrix4x4f* source, Matrix4x4f* destination);
// destination may be source.
typedef void TransposeMatrix4x4Func(const Matrix4x4f* source, Matrix4x4f* destination);
// out = a·b; out may be a or b.
typedef void MultiplyMatrices4x4Func(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i]·b[i].
typedef void MultiplyMatrixArrayPairs4x4Func(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                             size_t count);
// out[i] = (base·a[i])·b[i]; out may be the a array.
typedef void MultiplyMatrixArrayWithBase4x4Func(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                                Matrix4x4f* out, size_t count);

// Reads position (and the normal right after it, and 4 tangent floats at tangentIn) every stride bytes;
// writes position', normal', the extra bytes copied from extraIn, tangent' (w copied), packed.
typedef void TransformVertexStreamFunc(const void* in, const void* inEnd, const void* extraIn,
                                       const Matrix4x4f* matrix, void* out, int stride, const void* tangentIn);
// Input: position (3 floats) and uv (2 floats), 20 bytes per vertex; output by member, see below.
typedef void TransformSpriteVerticesFunc(const void* in, const void* inEnd, const Matrix4x4f* matrix, void* out,
                                         Color32 color);
// Input and output use the same packed record (P, PN or PNT); influences as the records below.
typedef void SkinVerticesFunc(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd,
                              const void* influences, void* out);

// Which vertex fields a stream, sprite or skinning member handles. Records: P = position (12 bytes),
// PN = position, normal (24 bytes), PNT = position, normal, tangent (40 bytes).
enum VertexKernelChannels
{
    kVertexKernelPosition = 0,
    kVertexKernelPositionNormal = 1,
    kVertexKernelPositionNormalTangent = 2,
    kVertexKernelChannelKinds = 3,
};

// Stream members copy E = 0, 4, ..., 20 extra bytes.
constexpr int kTransformVertexStreamMaxExtraBytes = 20;
constexpr int kTransformVertexStreamExtraSizes = 6;
constexpr int kTransformVertexStreamCount = kVertexKernelChannelKinds * kTransformVertexStreamExtraSizes;
constexpr int kTransformSpriteVerticesCount = 3;
constexpr int kSkinVerticesCount = 9;

// Influence records read by the skinning members (weights used as stored, never renormalised).
struct SkinInfluence1
{
    uint32_t boneIndex;
};

struct SkinInfluence2
{
    float weight[2];
    uint32_t boneIndex[2];
};

struct SkinInfluence4
{
    float weight[4];
    uint32_t boneIndex[4];
};

static_assert(sizeof(SkinInfluence1) == 4 && sizeof(SkinInfluence2) == 16 && sizeof(SkinInfluence4) == 32);
static_assert(sizeof(Matrix4x4f) == 64, "kernels read matrices as 16 packed floats");

// One implementation of every kernel.
//   m_TransformVertexStream[6·channels + E/4]
//   m_TransformSpriteVertices[channels]: 24-byte (position, colour, uv), 36-byte (position, normal, colour, uv)
//     or 52-byte (..., tangent) output; normal = -(column 2), tangent = (column 0, -1)
//   m_SkinVertices[3·k + channels] with k = 0, 1, 2 for 1, 2, 4 bones
struct VectorKernelSet
{
    const char* m_Name;
    CopyMatrix4x4Func* m_CopyMatrix4x4;
    TransposeMatrix4x4Func* m_TransposeMatrix4x4;
    MultiplyMatrices4x4Func* m_MultiplyMatrices4x4;
    MultiplyMatrixArrayPairs4x4Func* m_MultiplyMatrixArrayPairs4x4;
    MultiplyMatrixArrayWithBase4x4Func* m_MultiplyMatrixArrayWithBase4x4;
    TransformVertexStreamFunc* m_TransformVertexStream[kTransformVertexStreamCount];
    TransformSpriteVerticesFunc* m_TransformSpriteVertices[kTransformSpriteVerticesCount];
    SkinVerticesFunc* m_SkinVertices[kSkinVerticesCount];
};

// The portable reference; every other set matches it up to rounding.
const VectorKernelSet& GetScalarVectorKernels();
// Null when not built for this architecture or not supported by this processor.
const VectorKernelSet* GetSSEVectorKernels();
const VectorKernelSet* GetAVX2VectorKernels();
// The fastest set this processor runs, chosen on first use.
const VectorKernelSet& GetVectorKernels();

// Table index of a stream member; -1 when no member covers the layout (E not a multiple of 4 or above 20).
int TransformVertexStreamIndex(VertexKernelChannels channels, int extraBytes);
// Table index of a skinning member; -1 for bone counts other than 1, 2 and 4.
int SkinVerticesIndex(int bonesPerVertex, VertexKernelChannels channels);

// The matrix kernels through the chosen set.
void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrixArrayPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);

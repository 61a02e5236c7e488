// Portable scalar vector kernels: the reference every SIMD set is tested against, and the fallback.
#include <cstring>

#include "Runtime/Foundation/Math/Simd/VectorKernelSetBuilder.h"

namespace
{
struct Float3
{
    float v[3];
};

// Copying by memcpy lets p have any alignment, and exactly 12 bytes are read, so loading the last
// field of a stream stays inside it.
inline Float3 Load3(const uint8_t* p)
{
    Float3 r;
    std::memcpy(r.v, p, 12);
    return r;
}

// c3 + c0·x + c1·y + c2·z, x, y, z only.
inline void TransformPoint(const float* m, const float* p, uint8_t* out)
{
    // Columns are stored one after another, so m[12..14] is the translation. The bottom row is
    // ignored and there is no divide by w. With scale 2 and translation 10, x = 1 gives 10 + 2·1 =
    // 12.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[12 + i] + m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2];
    std::memcpy(out, r, 12);
}

// Leaves out m[12..14], so translation has no effect, and the result keeps whatever length the
// matrix gives it. Only d[0..2] are read, which lets callers pass a four-float tangent and handle
// its w themselves.
inline void TransformDirection(const float* m, const float* d, uint8_t* out)
{
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i] * d[0] + m[4 + i] * d[1] + m[8 + i] * d[2];
    std::memcpy(out, r, 12);
}

// out = a·b for column-major 16-float arrays; reads both fully before writing.
inline void Multiply(const float* a, const float* b, float* out)
{
    float ta[16], tb[16], r[16];
    std::memcpy(ta, a, 64);
    std::memcpy(tb, b, 64);
    // Column c of the result is a's four columns weighted by column c of b. For example r[4], the
    // top of column 1, is ta[0]·tb[4] + ta[4]·tb[5] + ta[8]·tb[6] + ta[12]·tb[7].
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] = ta[row] * tb[4 * c] + ta[4 + row] * tb[4 * c + 1] + ta[8 + row] * tb[4 * c + 2] +
                             ta[12 + row] * tb[4 * c + 3];
    std::memcpy(out, r, 64);
}

// B = Σ weight_k·M[index_k] over all 16 elements, in influence order.
template<int Bones>
inline void BlendBones(const Matrix4x4f* bones, const uint8_t* influence, float* blended)
{
    // A one-bone record is just a 4-byte index with no weight, so the bone's matrix is copied
    // unchanged. Neither branch checks an index against the palette size; the caller must keep it
    // in range.
    if constexpr (Bones == 1)
    {
        uint32_t index;
        std::memcpy(&index, influence, 4);
        std::memcpy(blended, bones[index].m_Data, 64);
    }
    else
    {
        // All weights come before all indices: with 4 bones the weights take bytes 0 to 15 and the
        // indices bytes 16 to 31.
        float weight[Bones];
        uint32_t index[Bones];
        std::memcpy(weight, influence, sizeof(weight));
        std::memcpy(index, influence + sizeof(weight), sizeof(index));
        // Weights are not normalised. Two influences on the same bone with weights 0.5 and 0.25
        // give 0.75 times its matrix, translation included.
        for (int e = 0; e < 16; ++e)
        {
            float sum = bones[index[0]].m_Data[e] * weight[0];
            for (int k = 1; k < Bones; ++k)
                sum += bones[index[k]].m_Data[e] * weight[k];
            blended[e] = sum;
        }
    }
}

struct ScalarKernels
{
    static void CopyMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
    {
        // memmove keeps the copy defined when source and destination overlap or are the same
        // matrix.
        std::memmove(destination->m_Data, source->m_Data, 64);
    }

    static void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
    {
        // The copy allows an in-place transpose; without it, elements written early would be read
        // back later as input.
        float t[16];
        std::memcpy(t, source->m_Data, 64);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                destination->m_Data[4 * c + r] = t[4 * r + c];
    }

    static void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
    {
        Multiply(a->m_Data, b->m_Data, out->m_Data);
    }

    static void MultiplyMatrixArrayPairs4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
    {
        // Multiply buffers one pair at a time, so out may be the same array as a or b. An out
        // array shifted forward against an input would overwrite elements before they are read.
        for (size_t i = 0; i < count; ++i)
            Multiply(a[i].m_Data, b[i].m_Data, out[i].m_Data);
    }

    static void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                              Matrix4x4f* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // The product base·a goes to a local, so out[i] may be a[i] or b[i]. The base is read
            // again for each element, so it must not lie inside the output array.
            float t[16];
            Multiply(base->m_Data, a[i].m_Data, t);
            Multiply(t, b[i].m_Data, out[i].m_Data);
        }
    }

    template<int Channels, int ExtraBytes>
    static void TransformVertexStream(const void* in, const void* inEnd, const void* extraIn, const Matrix4x4f* matrix,
                                     void* out, int stride, const void* tangentIn)
    {
        const float* m = matrix->m_Data;
        const uint8_t* src = static_cast<const uint8_t*>(in);
        const uint8_t* end = static_cast<const uint8_t*>(inEnd);
        const uint8_t* extra = static_cast<const uint8_t*>(extraIn);
        const uint8_t* tangent = static_cast<const uint8_t*>(tangentIn);
        uint8_t* dst = static_cast<uint8_t*>(out);
        // The vertex, extra and tangent cursors all step by the same stride, while the output is
        // packed without padding. A partial record at the end is processed as a whole one, and
        // stride must be positive for the loop to finish.
        while (src < end)
        {
            Float3 p = Load3(src);
            TransformPoint(m, p.v, dst);
            dst += 12;
            if constexpr (Channels >= kVertexKernelPositionNormal)
            {
                Float3 n = Load3(src + 12);
                TransformDirection(m, n.v, dst);
                dst += 12;
            }
            // With no extra bytes the pointer is never dereferenced, so the caller may pass null.
            // The same holds for the tangent pointer when the record has no tangent.
            if constexpr (ExtraBytes > 0)
            {
                std::memcpy(dst, extra, ExtraBytes);
                dst += ExtraBytes;
                extra += stride;
            }
            if constexpr (Channels == kVertexKernelPositionNormalTangent)
            {
                // Only xyz are transformed; w is copied across as it was read.
                float t[4];
                std::memcpy(t, tangent, 16);
                TransformDirection(m, t, dst);
                std::memcpy(dst + 12, &t[3], 4);
                dst += 16;
                tangent += stride;
            }
            src += stride;
        }
    }

    template<int Channels>
    static void TransformSpriteVertices(const void* in, const void* inEnd, const Matrix4x4f* matrix, void* out,
                                       Color32 color)
    {
        const float* m = matrix->m_Data;
        // Normal and tangent are the same for each vertex of the call, so they are taken from the
        // matrix once: the negated third column and the first column with w = -1. Neither is
        // normalised. The identity gives (0, 0, -1) and (1, 0, 0, -1).
        const float normal[3] = {-m[8], -m[9], -m[10]};
        const float tangent[4] = {m[0], m[1], m[2], -1.0f};
        const uint8_t* src = static_cast<const uint8_t*>(in);
        const uint8_t* end = static_cast<const uint8_t*>(inEnd);
        uint8_t* dst = static_cast<uint8_t*>(out);
        while (src < end)
        {
            Float3 p = Load3(src);
            TransformPoint(m, p.v, dst);
            dst += 12;
            if constexpr (Channels >= kVertexKernelPositionNormal)
            {
                std::memcpy(dst, normal, 12);
                dst += 12;
            }
            // The colour goes in front of the 8 bytes that follow the position in the 20-byte
            // input record. Output records are therefore 24, 36 or 52 bytes, depending on
            // Channels.
            std::memcpy(dst, &color, 4);
            std::memcpy(dst + 4, src + 12, 8);
            dst += 12;
            if constexpr (Channels == kVertexKernelPositionNormalTangent)
            {
                std::memcpy(dst, tangent, 16);
                dst += 16;
            }
            src += 20;
        }
    }

    template<int Bones, int Channels>
    static void SkinVertices(const Matrix4x4f* boneMatrices, const void* in, const void* inEnd, const void* influences,
                            void* out)
    {
        constexpr int influenceSize = SkinInfluenceSize(Bones);
        constexpr int recordSize = VertexKernelRecordSize(Channels);
        const uint8_t* src = static_cast<const uint8_t*>(in);
        const uint8_t* end = static_cast<const uint8_t*>(inEnd);
        const uint8_t* influence = static_cast<const uint8_t*>(influences);
        uint8_t* dst = static_cast<uint8_t*>(out);
        // Each vertex blends its own matrix, then uses it for all of its fields. Input and output
        // records have the same layout and size, so both cursors advance by recordSize while
        // influences advance by their own size.
        while (src < end)
        {
            float b[16];
            BlendBones<Bones>(boneMatrices, influence, b);
            Float3 p = Load3(src);
            TransformPoint(b, p.v, dst);
            if constexpr (Channels >= kVertexKernelPositionNormal)
            {
                Float3 n = Load3(src + 12);
                TransformDirection(b, n.v, dst + 12);
            }
            if constexpr (Channels == kVertexKernelPositionNormalTangent)
            {
                float t[4];
                std::memcpy(t, src + 24, 16);
                TransformDirection(b, t, dst + 24);
                std::memcpy(dst + 36, &t[3], 4);
            }
            src += recordSize;
            dst += recordSize;
            influence += influenceSize;
        }
    }
};
} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep its
// address and compare it.
const VectorKernelSet& GetScalarVectorKernels()
{
    static const VectorKernelSet s_Set = BuildVectorKernelSet<ScalarKernels>("scalar");
    return s_Set;
}

// Renderers: the vertex writers of dynamic batching. The common layouts run through loops
// specialised on the number of copied words, the rest through the general loop; both compute
// the same values.
#include "Runtime/Filters/Renderer/TransformVertices.h"

#include <cstring>


namespace
{
// Affine transform with column-major indices: m[12] to m[14] are added as the translation, and the
// bottom row is never read, so there is no divide by w.
inline void Point(const Matrix4x4f& m, const float* in, float* out)
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// n is a column-major 3x3.
inline void Direction(const float* n, const float* in, float* out)
{
    // No translation is added and the result is not renormalised, so a matrix with scale changes
    // the length of what it writes.
    const float x = in[0], y = in[1], z = in[2];
    out[0] = n[0] * x + n[3] * y + n[6] * z;
    out[1] = n[1] * x + n[4] * y + n[7] * z;
    out[2] = n[2] * x + n[5] * y + n[8] * z;
}

// Packs element (r, c) at c * 3 + r, the order Direction and InverseTranspose read.
void UpperLeft(const Matrix4x4f& m, float* out)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 3 + r] = m.Get(r, c);
}

// Inverse transpose of a column-major 3x3; the plain block when it is singular.
void InverseTranspose(const float* a, float* out)
{
    // cofactor matrix divided by the determinant is the inverse transpose.
    const float c00 = a[4] * a[8] - a[7] * a[5], c01 = -(a[1] * a[8] - a[7] * a[2]), c02 = a[1] * a[5] - a[4] * a[2];
    const float c10 = -(a[3] * a[8] - a[6] * a[5]), c11 = a[0] * a[8] - a[6] * a[2], c12 = -(a[0] * a[5] - a[3] * a[2]);
    const float c20 = a[3] * a[7] - a[6] * a[4], c21 = -(a[0] * a[7] - a[6] * a[1]), c22 = a[0] * a[4] - a[3] * a[1];
    // Expansion along the first row, reusing the three cofactors computed for it.
    const float det = a[0] * c00 + a[3] * c01 + a[6] * c02;
    // Only an exact zero is caught here, which keeps the division below from producing infinities.
    if (det == 0.0f)
    {
        memcpy(out, a, 9 * sizeof(float));
        return;
    }
    // For a scale of (2, 1, 4), det is 8 and c22 is 2, so out[8] becomes 2 / 8 = 0.25.
    const float inv = 1.0f / det;
    // cRC is cofactor (row R, column C); out is column-major like a.
    out[0] = c00 * inv, out[1] = c10 * inv, out[2] = c20 * inv;
    out[3] = c01 * inv, out[4] = c11 * inv, out[5] = c21 * inv;
    out[6] = c02 * inv, out[7] = c12 * inv, out[8] = c22 * inv;
}

// Fast layouts: normal right after the position, extra block in the same stream.
template<int Words, bool Normal, bool Tangent>
void TransformFast(uint8_t* dst, const Matrix4x4f& m, const float* n, uint32_t count, const uint8_t* src,
                   uint32_t stride, const uint8_t* extra, int tangentOffset)
{
    // Output is packed with no padding: out moves on by exactly the floats written, while src
    // moves by its own stride.
    float* out = reinterpret_cast<float*>(dst);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Four floats, because the tangent below loads xyzw; the position and normal use the first
        // three.
        float in[4];
        memcpy(in, src, 12);
        Point(m, in, out);
        out += 3;
        if (Normal)
        {
            memcpy(in, src + 12, 12);
            Direction(n, in, out);
            out += 3;
        }
        // With a null extra no gap is left for the words, so the tangent follows directly.
        if (Words > 0 && extra)
        {
            memcpy(out, extra, Words * 4);
            out += Words;
            // Stepping by the vertex stride is right only because TransformVertices picks this
            // path when extraStride equals sourceStride.
            extra += stride;
        }
        if (Tangent)
        {
            memcpy(in, src + tangentOffset, 16);
            Direction(n, in, out);
            // w is carried over unchanged; only xyz is a direction.
            out[3] = in[3];
            out += 4;
        }
        src += stride;
    }
}

typedef void (*FastKernel)(uint8_t*, const Matrix4x4f&, const float*, uint32_t, const uint8_t*, uint32_t,
                           const uint8_t*, int);
// Row 0 is position only, row 1 adds the normal, row 2 normal and tangent; the column is the
// number of extra words, 0 to 5. A tangent without a normal has no row.
const FastKernel kFastKernels[3][6] = {
    {TransformFast<0, false, false>, TransformFast<1, false, false>, TransformFast<2, false, false>,
     TransformFast<3, false, false>, TransformFast<4, false, false>, TransformFast<5, false, false>},
    {TransformFast<0, true, false>, TransformFast<1, true, false>, TransformFast<2, true, false>,
     TransformFast<3, true, false>, TransformFast<4, true, false>, TransformFast<5, true, false>},
    {TransformFast<0, true, true>, TransformFast<1, true, true>, TransformFast<2, true, true>,
     TransformFast<3, true, true>, TransformFast<4, true, true>, TransformFast<5, true, true>},
};
} // namespace

// A negative normalOffset or tangentOffset means the attribute is absent, and a null extra means
// no extra words. The destination needs room for vertexCount packed vertices: 12 bytes of
// position, 12 for a normal, the whole extra words and 16 for a tangent.
void TransformVertices(uint8_t* destination, const Matrix4x4f& m, uint32_t vertexCount, const uint8_t* source,
                       int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* extra,
                       uint32_t extraStride, uint32_t extraBytes, uint32_t flags)
{
    float block[9];
    UpperLeft(m, block);
    const bool hasNormal = normalOffset >= 0, hasTangent = tangentOffset >= 0;
    // Each condition matches an assumption of TransformFast: 23 / 4 = 5 is the last table column,
    // one stride serves both streams, and the normal is read at byte 12. Any flag bit, even one
    // with no other meaning here, selects the general loop.
    const bool fast = extraBytes <= 23 && (!extra || extraStride == sourceStride) && flags == 0 &&
                      (!hasTangent || hasNormal) && (!hasNormal || normalOffset == 12);
    if (fast)
    {
        const int table = hasTangent ? 2 : hasNormal ? 1 : 0;
        kFastKernels[table][extraBytes / 4](destination, m, block, vertexCount, source, sourceStride, extra,
                                            tangentOffset);
        return;
    }
    // Used for normals alone; tangents below go through the plain block whatever the flags.
    float normalMatrix[9];
    if (flags & kTransformVerticesInverseTransposeNormals)
        InverseTranspose(block, normalMatrix);
    else
        memcpy(normalMatrix, block, sizeof(block));
    // Bytes past the last whole word are dropped, as in the table lookup above: 23 bytes copy 5
    // words, 20 bytes.
    const uint32_t words = extraBytes / 4;
    float* out = reinterpret_cast<float*>(destination);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        float in[4];
        memcpy(in, source, 12);
        Point(m, in, out);
        out += 3;
        if (hasNormal)
        {
            memcpy(in, source + normalOffset, 12);
            Direction(normalMatrix, in, out);
            out += 3;
        }
        if (extra && words)
        {
            memcpy(out, extra, words * 4);
            out += words;
            extra += extraStride;
        }
        if (hasTangent)
        {
            memcpy(in, source + tangentOffset, 16);
            Direction(block, in, out);
            out[3] = in[3];
            out += 4;
        }
        source += sourceStride;
    }
}

namespace
{
template<bool Normal, bool Tangent>
void SpriteKernel(uint8_t* dst, const Matrix4x4f& m, size_t bytes, const uint8_t* src, uint32_t color)
{
    // A local copy of the matrix: the writes below could alias it otherwise.
    const Matrix4x4f local = m;
    // Sprites carry no normal or tangent, so both come from the matrix and are the same for every
    // vertex: the negated third column and the first column, with w fixed at -1. Neither is
    // normalised, so scale shows in them.
    const float normal[3] = {-local[8], -local[9], -local[10]};
    const float tangent[4] = {local[0], local[1], local[2], -1.0f};
    // Rounds down to whole 20-byte vertices: 50 bytes give an end at 40, and the last 10 are not
    // read.
    const uint8_t* end = src + bytes / 20 * 20;
    for (; src < end; src += 20)
    {
        // Position and uv straight from the source: a 20-byte staging copy stalls the 8-byte
        // uv load behind its stores.
        float in[3], pos[3];
        memcpy(in, src, 12);
        Point(local, in, pos);
        memcpy(dst, pos, 12);
        uint8_t* p = dst + 12;
        if (Normal)
        {
            memcpy(p, normal, 12);
            p += 12;
        }
        memcpy(p, &color, 4);
        memcpy(p + 4, src + 12, 8);
        p += 12;
        if (Tangent)
        {
            memcpy(p, tangent, 16);
            p += 16;
        }
        // p has moved 24, 36 or 52 bytes past the old dst, the same sizes SpriteVertexStride
        // reports.
        dst = p;
    }
}
} // namespace

// A tangent is written only together with a normal; asking for it alone gives the 24-byte layout,
// in agreement with SpriteVertexStride.
void TransformSpriteVertices(uint8_t* destination, const Matrix4x4f& m, size_t sourceBytes, const uint8_t* source,
                             uint32_t color, bool wantNormal, bool wantTangent)
{
    if (wantNormal && wantTangent)
        SpriteKernel<true, true>(destination, m, sourceBytes, source, color);
    else if (wantNormal)
        SpriteKernel<true, false>(destination, m, sourceBytes, source, color);
    else
        SpriteKernel<false, false>(destination, m, sourceBytes, source, color);
}

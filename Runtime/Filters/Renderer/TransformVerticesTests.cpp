// Tests of the dynamic-batching vertex writers: the fast layouts agree with the general loop,
// inverse-transpose normals, tangents without normals, and sprite vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Filters/Renderer/TransformVertices.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"

namespace
{
// Position, normal, colour, uv (36 bytes) per vertex; tangent after it when asked (52).
std::vector<uint8_t> MakeVertices(int count, bool tangent)
{
    // The tangent goes last, so the offsets of normal (12), colour (24) and uv (28) hold for both
    // strides.
    const uint32_t stride = tangent ? 52 : 36;
    std::vector<uint8_t> bytes(size_t(count) * stride);
    for (int i = 0; i < count; ++i)
    {
        // Position, colour and uv vary with i, so a writer that steps a stream wrongly gives
        // visibly different bytes.
        const float p[3] = {float(i), 2.0f * i, 1.0f}, n[3] = {0, 0, 1}, uv[2] = {0.5f, float(i)};
        const uint32_t color = 0x11223344u + uint32_t(i);
        uint8_t* v = bytes.data() + size_t(i) * stride;
        memcpy(v, p, 12);
        memcpy(v + 12, n, 12);
        memcpy(v + 24, &color, 4);
        memcpy(v + 28, uv, 8);
        if (tangent)
        {
            const float t[4] = {1, 0, 0, -1};
            memcpy(v + 36, t, 16);
        }
    }
    return bytes;
}

// Scale (2, 1, 1), then translation (1, 2, 3), with no rotation, so expected values can be worked
// out by hand.
Matrix4x4f TestMatrix()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(2, 1, 1));
    return m;
}

TEST(TransformVertices, FastLayoutMatchesTheGeneralLoop)
{
    const std::vector<uint8_t> src = MakeVertices(5, true);
    const Matrix4x4f m = TestMatrix();
    // position, normal, 3 words of colour and uv, tangent: 52 bytes out.
    std::vector<uint8_t> fast(5 * 52), general(5 * 52);
    // Meets every fast condition: normal at 12, equal strides, 12 extra bytes and no flags. It
    // runs the kernel for normal, tangent and three words.
    TransformVertices(fast.data(), m, 5, src.data(), 12, 36, 52, src.data() + 24, 52, 12, 0);
    // Flag bit 0 only disables the fast path.
    TransformVertices(general.data(), m, 5, src.data(), 12, 36, 52, src.data() + 24, 52, 12, 1);
    EXPECT_EQ(fast, general);
    // Vertex 4 starts as (4, 8, 1): x is 4 * 2 + 1 = 9, y is 8 + 2 = 10, z is 1 + 3 = 4.
    float p[3];
    memcpy(p, fast.data() + 52 * 4, 12);
    EXPECT_EQ(Vector3f(p[0], p[1], p[2]), Vector3f(9, 10, 4));
    // The extra words follow position and normal, at byte 24; 0x11223344 + 4 ends in 48.
    uint32_t color;
    memcpy(&color, fast.data() + 52 * 4 + 24, 4);
    EXPECT_EQ(color, 0x11223348u);
    // The tangent sits at 12 + 12 + 12 = 36. Its x is doubled by the scale, translation does not
    // touch it, and w stays -1.
    float t[4];
    memcpy(t, fast.data() + 52 * 4 + 36, 16);
    EXPECT_EQ(Vector4f(t[0], t[1], t[2], t[3]), Vector4f(2, 0, 0, -1));
}

TEST(TransformVertices, InverseTransposeNormalsAndTangentWithoutNormal)
{
    const std::vector<uint8_t> src = MakeVertices(2, true);
    Matrix4x4f m;
    // Unequal scale separates the two normal modes: z becomes 1 / 4 with the inverse transpose and
    // 1 * 4 without it.
    m.SetScale(Vector3f(2, 1, 4));
    std::vector<uint8_t> out(2 * 36);
    TransformVertices(out.data(), m, 2, src.data(), 12, -1, 52, src.data() + 24, 52, 12, 0x10);
    float n[3];
    memcpy(n, out.data() + 12, 12);
    EXPECT_FLOAT_EQ(n[2], 0.25f) << "scale 4 on z divides the normal";
    TransformVertices(out.data(), m, 2, src.data(), 12, -1, 52, src.data() + 24, 52, 12, 0);
    memcpy(n, out.data() + 12, 12);
    EXPECT_FLOAT_EQ(n[2], 4.0f);

    // A tangent but no normal: position, extra words, tangent.
    std::vector<uint8_t> noNormal(2 * 40);
    // No kernel exists for this combination, so it takes the general loop even with flags 0. Each
    // vertex is 12 + 12 + 16 = 40 bytes, with the tangent at 24.
    TransformVertices(noNormal.data(), m, 2, src.data(), -1, 36, 52, src.data() + 24, 52, 12, 0);
    float t[4];
    memcpy(t, noNormal.data() + 40 + 24, 16);
    EXPECT_EQ(Vector4f(t[0], t[1], t[2], t[3]), Vector4f(2, 0, 0, -1));

    // Six extra words always take the general loop and copy all of them.
    std::vector<uint8_t> wide(2 * (12 + 24));
    // 24 bytes is just past the limit of 23. The block read from byte 24 covers colour, uv and the
    // first three tangent floats, ending at 48 within the 52-byte vertex.
    TransformVertices(wide.data(), m, 2, src.data(), -1, -1, 52, src.data() + 24, 52, 24, 0);
    EXPECT_EQ(memcmp(wide.data() + 36 + 12, src.data() + 52 + 24, 24), 0);
}

TEST(TransformSpriteVertices, LayoutsAndSynthesisedNormalAndTangent)
{
    const float src[2][5] = {{1, 2, 3, 0.25f, 0.75f}, {4, 5, 6, 1, 0}};
    const uint32_t color = 0xAABBCCDDu;
    Matrix4x4f identity;
    // Sized for the largest layout, two vertices of 52 bytes, and reused by both calls.
    uint8_t out[2 * 52];
    TransformSpriteVertices(out, identity, sizeof(src), reinterpret_cast<const uint8_t*>(src), color, false, false);
    // Without a normal the second vertex starts at byte 24; colour is at 12 and uv at 16 in the
    // first.
    float v[3];
    memcpy(v, out + 24, 12);
    EXPECT_EQ(Vector3f(v[0], v[1], v[2]), Vector3f(4, 5, 6));
    uint32_t c;
    memcpy(&c, out + 12, 4);
    EXPECT_EQ(c, color);
    float uv[2];
    memcpy(uv, out + 16, 8);
    EXPECT_EQ(Vector2f(uv[0], uv[1]), Vector2f(0.25f, 0.75f));

    // 90 degrees about y: column 0 = (0, 0, -1), column 2 = (1, 0, 0).
    Matrix4x4f rot;
    rot.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    TransformSpriteVertices(out, rot, sizeof(src), reinterpret_cast<const uint8_t*>(src), color, true, true);
    // The normal is minus column 2, (-1, 0, 0), at byte 12; the tangent is column 0, (0, 0, -1),
    // at byte 36 after colour and uv.
    float n[3], t[4];
    memcpy(n, out + 12, 12);
    memcpy(t, out + 36, 16);
    EXPECT_NEAR(n[0], -1.0f, 1e-6f);
    EXPECT_NEAR(n[2], 0.0f, 1e-6f);
    EXPECT_NEAR(t[2], -1.0f, 1e-6f);
    EXPECT_EQ(t[3], -1.0f);
    EXPECT_EQ(SpriteVertexStride(true, false), 36u);
    // A tangent without a normal is not written, so the stride stays at the smallest layout.
    EXPECT_EQ(SpriteVertexStride(false, true), 24u);
}
} // namespace

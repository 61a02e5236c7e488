// Tests of bit packing and mesh compression.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
uint32_t Code(const PackedBitVector& v, int i)
{
    // UnpackInts writes m_NumItems entries with no bound of its own, so v may hold at most eight
    // items. The range and start are not copied because integer decoding never reads them.
    uint32_t out[8] = {};
    PackedIntVector copy;
    copy.m_NumItems = v.m_NumItems;
    copy.m_BitSize = v.m_BitSize;
    copy.m_Data = v.m_Data;
    copy.UnpackInts(out);
    return out[i];
}

TEST(PackedBitVector, FloatsInTwoBits)
{
    // Two bits give the codes 0 to 3. The value 0.5 falls at 1.5 on that scale, is expected as
    // code 2 and so comes back as 2/3, while both ends of the range are exact. Three items take 6
    // bits, hence one byte.
    const float values[3] = {0.0f, 0.5f, 1.0f};
    PackedFloatVector v;
    v.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(v.m_BitSize, 2);
    EXPECT_EQ(v.m_Data.size(), 1u);
    EXPECT_EQ(Code(v, 0), 0u);
    EXPECT_EQ(Code(v, 1), 2u);
    EXPECT_EQ(Code(v, 2), 3u);
    float out[3];
    v.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.6666667f);
    EXPECT_EQ(out[2], 1.0f);
}

TEST(PackedBitVector, EqualValuesTakeNoBits)
{
    // The range is zero, so the 16 bits asked for shrink to none and no bytes are stored. The
    // value can then only come back from the float fields kept beside the data.
    const float values[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    PackedFloatVector v;
    v.PackFloats(values, 2, 8, 2, 16, false);
    EXPECT_EQ(v.m_BitSize, 0);
    EXPECT_TRUE(v.m_Data.empty());
    float out[4] = {};
    v.UnpackFloats(out, 2, 8, 0, -1);
    EXPECT_EQ(out[3], 2.5f);
}

TEST(PackedBitVector, TextureCoordinateBitsFollowTheRange)
{
    // With adjust set, the width follows the range so that the step stays about the same: 0.25 /
    // 255 and 3 / 4095 are both just under 0.001. A tiny range still keeps one bit, unlike a range
    // of exactly zero.
    const float small[2] = {0.0f, 0.25f};
    const float large[2] = {0.0f, 3.0f};
    const float tiny[2] = {0.0f, 1.0f / 1048576.0f};
    PackedFloatVector a, b, c;
    a.PackFloats(small, 2, 0, 1, GetMeshCompressionBits(2).uvs, true);
    b.PackFloats(large, 2, 0, 1, GetMeshCompressionBits(2).uvs, true);
    c.PackFloats(tiny, 2, 0, 1, GetMeshCompressionBits(2).uvs, true);
    EXPECT_EQ(a.m_BitSize, 8);
    EXPECT_EQ(b.m_BitSize, 12);
    EXPECT_EQ(c.m_BitSize, 1);
}

TEST(PackedBitVector, IntegerBitLengths)
{
    struct Case { std::vector<uint32_t> values; int bits; };
    // The largest value sets the width for the whole array, so the 3 beside 65535 also takes 16
    // bits. All zeros need no bits, and UnpackInts then writes zeros without reading the data.
    const Case cases[] = {{{0, 0}, 0}, {{1}, 1}, {{31}, 5}, {{65535, 3}, 16}};
    for (const Case& c : cases)
    {
        PackedIntVector v;
        v.PackInts(c.values.data(), int(c.values.size()));
        EXPECT_EQ(v.m_BitSize, c.bits);
        std::vector<uint32_t> out(c.values.size());
        v.UnpackInts(out.data());
        EXPECT_EQ(out, c.values);
    }
}

TEST(PackedBitVector, QuaternionsInThirtyTwoBits)
{
    const Quaternionf identity(0, 0, 0, 1);
    PackedQuatVector v;
    v.PackQuaternions(&identity, 1);
    ASSERT_EQ(v.m_Data.size(), 4u);
    uint32_t word = 0;
    // The stream puts the least significant bit first, so on a little-endian machine the four
    // bytes copy straight into the word whose fields are checked below.
    memcpy(&word, v.m_Data.data(), 4);
    // The fields are 3, 9, 10 and 10 bits wide. The low one holds 3, the index of w, the only
    // non-zero component here; the zeros land at the middle of their scales, 255 of 511 and 511 of
    // 1023.
    EXPECT_EQ(word & 7, 3u);
    EXPECT_EQ((word >> 3) & 0x1FF, 255u);
    EXPECT_EQ((word >> 12) & 0x3FF, 511u);
    EXPECT_EQ((word >> 22) & 0x3FF, 511u);

    // All four components tie in size and w is negative. Comparing them directly demands that the
    // overall sign survives too, although q and -q are the same rotation.
    const Quaternionf q(-0.5f, 0.5f, -0.5f, -0.5f);
    PackedQuatVector w;
    w.PackQuaternions(&q, 1);
    Quaternionf back;
    w.UnpackQuaternions(&back);
    EXPECT_NEAR(back.x, q.x, 0.01f);
    EXPECT_NEAR(back.y, q.y, 0.01f);
    EXPECT_NEAR(back.w, q.w, 0.01f);
}

class CompressedMeshTest : public MeshTestFixture
{
protected:
    Mesh& SkinnedQuad(const BoneInfluence* skin)
    {
        Mesh& m = MakeQuad();
        m.SetSkin(skin, 4);
        return m;
    }
};

TEST_F(CompressedMeshTest, SkinWeightsIn31sts)
{
    BoneInfluence skin[4] = {{{1, 0, 0, 0}, {5, 0, 0, 0}},
                             {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
                             {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}},
                             {{0.25f, 0.25f, 0.5f, 0}, {7, 6, 5, 0}}};
    Mesh& m = SkinnedQuad(skin);
    CompressedMesh c;
    c.Compress(m, GetMeshCompressionBits(2));
    std::vector<uint32_t> weights(c.m_Weights.m_NumItems), bones(c.m_BoneIndices.m_NumItems);
    c.m_Weights.UnpackInts(weights.data());
    c.m_BoneIndices.UnpackInts(bones.data());
    // Weights are cut down to 31sts, and a vertex ends once its sum reaches 31. The last influence
    // takes the remainder, so 0.25, 0.25, 0.5 becomes 7, 7, 17. The third vertex stores only 12,
    // 9, 6; its fourth weight is implied, which leaves nine weights against ten bone indices.
    EXPECT_EQ(weights, (std::vector<uint32_t>{31, 15, 16, 12, 9, 6, 7, 7, 17}));
    EXPECT_EQ(bones, (std::vector<uint32_t>{5, 1, 2, 1, 2, 3, 4, 7, 6, 5}));

    Mesh& back = NewMesh();
    ASSERT_TRUE(c.Decompress(back));
    const dynamic_array<BoneInfluence>& s = back.GetSkin();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].weight[0], 1.0f);
    EXPECT_EQ(s[0].weight[1], 0.0f);
    EXPECT_EQ(s[2].boneIndex[3], 4);
    // The implied weight is 31 - 12 - 9 - 6 = 4, so the original 0.1 returns as about 0.129.
    EXPECT_FLOAT_EQ(s[2].weight[3], 4.0f / 31.0f);
    EXPECT_EQ(s[3].boneIndex[2], 5);
}

TEST_F(CompressedMeshTest, RoundTripWithinThePackingPrecision)
{
    Mesh& m = MakeQuad();
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    m.SetUv(0, uv, 2, 4);
    // Only x and y of a normal are packed and z is rebuilt from unit length, so the second normal
    // is here to show that a negative z keeps its sign.
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.6f, 0, 0.8f), Vector3f(0, 1, 0)};
    m.SetNormals(normals, 4);
    const Vector4f tangents[4] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, -1), Vector4f(1, 0, 0, 1),
                                  Vector4f(0, 0, 1, 1)};
    m.SetTangents(tangents, 4);
    const int32_t tris[6] = {0, 1, 2, 0, 2, 3};
    m.SetTriangles(tris, 6, 0, kPrimitiveTriangles);
    m.SetChannelFormat(kShaderChannelColor, kChannelFormatColor, 4);

    CompressedMesh c;
    c.Compress(m, GetMeshCompressionBits(3));
    Mesh& back = NewMesh();
    ASSERT_TRUE(c.Decompress(back));
    ASSERT_EQ(back.GetVertexCount(), 4u);
    EXPECT_EQ(back.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);
    Vector3f p[4], n[4];
    back.GetVertices(p);
    back.GetNormals(n);
    float uvBack[8];
    back.GetUv(0, uvBack, 2);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(p[v].x, kQuad[v].x, 1.0f / 1023);
        EXPECT_NEAR(p[v].y, kQuad[v].y, 1.0f / 1023);
        EXPECT_NEAR(n[v].x, normals[v].x, 2.0f / 63);
        // The bound on z is loose because the square root magnifies small errors near the plane: a
        // y of 0.98 instead of 1 already gives a z of about 0.2.
        EXPECT_NEAR(n[v].z, normals[v].z, 0.2f);
        EXPECT_NEAR(uvBack[2 * v], uv[2 * v], 1.0f / 255);
    }
    EXPECT_LT(n[1].z, 0.0f);
    // Sub-meshes travel with the mesh record, not in the packed form.
    EXPECT_EQ(back.GetIndexBufferBytes().size(), 12u);
}

TEST_F(CompressedMeshTest, ColoursAboveOneStayFloats)
{
    Mesh& m = MakeQuad();
    // A red of 2 does not fit a byte channel covering 0 to 1, so the colours must return as
    // floats, unlike the colour channel in the round-trip test.
    const ColorRGBA colors[4] = {ColorRGBA(0, 0, 0, 1), ColorRGBA(2, 0, 0, 1), ColorRGBA(), ColorRGBA()};
    m.SetColors(colors, 4);
    CompressedMesh c;
    c.Compress(m, GetMeshCompressionBits(1));
    Mesh& back = NewMesh();
    ASSERT_TRUE(c.Decompress(back));
    EXPECT_EQ(back.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
}

TEST_F(CompressedMeshTest, NormalsPastTheUnitCircleLandInThePlane)
{
    CompressedMesh c;
    const Vector3f one(0, 0, 0);
    c.m_Vertices.PackFloats(&one.x, 3, 12, 1, 10, false);
    // Both components are equal, so they are stored exactly and the tight bound below holds. Their
    // squares add up to 1.28, which leaves no real z; the pair is scaled back to length 1 and z
    // becomes 0.
    const float xy[2] = {0.8f, 0.8f};
    c.m_Normals.PackFloats(xy, 2, 8, 1, 8, false);
    const uint32_t sign = 1;
    c.m_NormalSigns.PackInts(&sign, 1);
    Mesh& back = NewMesh();
    ASSERT_TRUE(c.Decompress(back));
    Vector3f n;
    back.GetNormals(&n);
    EXPECT_NEAR(n.x, 0.70710677f, 1e-6f);
    EXPECT_EQ(n.z, 0.0f);
}

TEST_F(CompressedMeshTest, InconsistentCountsAreRefused)
{
    Mesh& m = MakeQuad();
    CompressedMesh c;
    c.Compress(m, GetMeshCompressionBits(2));
    TestConsoleCapture console;
    CompressedMesh bad = c;
    // Eleven floats do not divide into positions of three.
    bad.m_Vertices.m_NumItems = 11;
    EXPECT_FALSE(bad.Decompress(m));
    // Counts that agree but bytes that cannot hold them.
    CompressedMesh shortData = c;
    // 300 floats would make 100 whole vertices, but the bytes were packed for 12 floats.
    shortData.m_Vertices.m_NumItems = 300;
    EXPECT_FALSE(shortData.Decompress(m));
    CompressedMesh uvPromise = c;
    // The packed vectors are untouched, so this refusal can come only from m_UVInfo.
    uvPromise.m_UVInfo = 4;
    EXPECT_FALSE(uvPromise.Decompress(m));
    // Without set bits the texture vector is read as a 2D set: one float a vertex is too short.
    Mesh& oneD = MakeQuad();
    const float u[4] = {0, 1, 1, 0};
    oneD.SetUv(0, u, 1, 4);
    CompressedMesh older;
    older.Compress(oneD, GetMeshCompressionBits(2));
    // Clearing this loses the record that the set has one dimension. Four vertices would then need
    // eight floats, and only four are stored.
    older.m_UVInfo = 0;
    EXPECT_FALSE(older.Decompress(m));
    EXPECT_EQ(console.CountContaining("Corrupt compressed mesh"), 4);
    // Each refused call was given this same mesh, which must still have its four vertices.
    EXPECT_EQ(m.GetVertexCount(), 4u);
}
} // namespace

namespace
{
TEST(CompressedAnimationCurve, QuaternionCurveRoundTripsAndStartsAtZero)
{
    AnimationCurveQuaternion curve;
    auto& keys = curve.GetKeys();
    // Times are stored as differences, so the negative start is lost and the curve moves to begin
    // at 0. The second key then falls at 1.25 + 0.5 = 1.75.
    KeyframeTpl<Quaternionf> a(-0.5f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> b(1.25f, Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    b.inSlope = Quaternionf(0.5f, 0, 0, 0);
    b.outSlope = Quaternionf(-0.5f, 0, 0, 0);
    keys.push_back(a);
    keys.push_back(b);
    curve.SetPostInfinity(2);
    CompressedAnimationCurve packed;
    packed.CompressQuaternionCurve(curve);
    // In and out slopes differ on the second key, so both sets are stored: 2 keys x 4 components x
    // 2.
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 16u);
    AnimationCurveQuaternion back;
    ASSERT_TRUE(packed.DecompressQuaternionCurve(back));
    ASSERT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetKeys()[0].time, 0.0f);
    EXPECT_FLOAT_EQ(back.GetKeys()[1].time, 1.75f);
    EXPECT_NEAR(back.GetKeys()[1].value.y, 0.70710677f, 0.002f);
    // Six bits over a slope range of -0.5 to 0.5 give steps of 1/63, about 0.016.
    EXPECT_NEAR(back.GetKeys()[1].outSlope.x, -0.5f, 0.02f);
    EXPECT_EQ(back.GetPostInfinity(), 2);

    // Slopes that agree are stored once.
    keys[1].outSlope = keys[1].inSlope;
    // keys refers into the curve, so the edit is seen here. Packing into the used object must
    // replace its old contents, not add to them.
    packed.CompressQuaternionCurve(curve);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);
    // One value cannot serve two keys. The curve passed in still holds two keys from the earlier
    // call, so the final check shows that a failure empties it.
    packed.m_Values.m_NumItems = 1;
    TestConsoleCapture console;
    EXPECT_FALSE(packed.DecompressQuaternionCurve(back));
    EXPECT_EQ(back.GetKeyCount(), 0);
}
} // namespace

// Tests of mesh device buffers and skin data against the recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// Builds small meshes, makes them upload through a draw request, an explicit upload or Awake, and
// checks what reached the device. The recording buffers keep the bytes written to them, so the
// tests compare contents, strides and byte offsets directly, and count device calls where an
// upload must not happen again. The skin test follows one set of influences through its
// per-bone-count forms, the index check and the bone boxes. The last two tests cover how vertex
// formats are shared by layout and how absent channels are resolved.
class MeshBuffersTest : public MeshTestFixture
{
protected:
    std::vector<uint16_t> UploadedIndices(Mesh& m)
    {
        // The cast holds because the device under test hands out recording buffers.
        const RecordingBuffer& b = static_cast<RecordingIndexBuffer*>(m.GetIndexBuffer())->data;
        // Indices are stored as 16 bits, so a 44-byte buffer gives 22 of them.
        std::vector<uint16_t> out(b.bytes.size() / 2);
        memcpy(out.data(), b.bytes.data(), b.bytes.size());
        return out;
    }
};

TEST_F(MeshBuffersTest, VerticesWithoutIndicesStillDraw)
{
    Mesh& m = MakeQuad();
    MeshDrawBuffers buffers;
    EXPECT_TRUE(m.GetDrawBuffers(buffers, kChannelMaskVertex, nullptr, 0));
    EXPECT_EQ(buffers.indexBuffer, nullptr);
    ASSERT_EQ(buffers.streamCount, 1);
    // Position alone is three floats, 12 bytes a vertex, so the four vertices below make 48 bytes.
    EXPECT_EQ(buffers.streams[0].stride, 12u);
    const RecordingBuffer& vb = static_cast<RecordingVertexBuffer*>(buffers.streams[0].buffer)->data;
    ASSERT_EQ(vb.bytes.size(), 48u);
    EXPECT_EQ(memcmp(vb.bytes.data(), kQuad, 48), 0);
    // Asking for draw buffers performs the pending upload, which clears the dirty flag.
    EXPECT_FALSE(m.AreVerticesDirty());
}

TEST_F(MeshBuffersTest, QuadAndStripSubMeshesUploadTheirTriangleForms)
{
    Mesh& m = MakeQuad();
    // The strip names index 4, and SetTriangles refuses an index without a vertex, so a fifth
    // position is needed.
    const Vector3f five[5] = {kQuad[0], kQuad[1], kQuad[2], kQuad[3], Vector3f(2, 2, 0)};
    m.SetVertices(five, 5);
    m.SetSubMeshCount(2, false);
    const int32_t quad[4] = {0, 1, 2, 3};
    const int32_t strip[6] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(m.SetTriangles(quad, 4, 0, kPrimitiveQuads));
    ASSERT_TRUE(m.SetTriangles(strip, 6, 1, kPrimitiveTriangleStrip));
    m.UploadToGfxDevice();
    // The ten stored indices come first, then the triangle forms. The quad becomes 0 1 2 and 0 2
    // 3. The strip's windows are 0 1 2, 1 2 2, 2 2 3 and 2 3 4: the two with a repeated index drop
    // out, and the last, at an odd place, is turned to 3 2 4 to keep its winding.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 0, 1, 2, 2, 3, 4, 0, 1, 2, 0, 2, 3, 0, 1, 2, 3, 2, 4};
    EXPECT_EQ(UploadedIndices(m), expected);
    // Ten stored indices of two bytes put the first triangle form at byte 20, and its six indices
    // put the next at 32.
    EXPECT_EQ(m.GetSubMeshFull(0).triangulatedFirstByte, 20u);
    EXPECT_EQ(m.GetSubMeshFull(0).triangulatedIndexCount, 6u);
    EXPECT_EQ(m.GetSubMeshFull(1).triangulatedFirstByte, 32u);
    EXPECT_EQ(m.GetSubMeshFull(1).triangulatedIndexCount, 6u);
    // Ordinary draws take quads through the triangle form and strips as they are.
    const SubMesh q = m.GetSubMesh(0, false);
    EXPECT_EQ(q.topology, kPrimitiveTriangles);
    EXPECT_EQ(q.firstByte, 20u);
    EXPECT_EQ(m.GetSubMesh(1, false).topology, kPrimitiveTriangleStrip);
}

TEST_F(MeshBuffersTest, NonReadableMeshKeepsItsBuffersAfterDroppingTheCpuCopy)
{
    Mesh& m = MakeQuad();
    const int32_t tri[3] = {0, 1, 2};
    m.SetTriangles(tri, 3, 0, kPrimitiveTriangles);
    // This has to be set before Awake, which uploads the mesh and then lets go of the CPU copy.
    m.SetIsReadable(false);
    m.Awake(kDidLoadFromDisk);
    EXPECT_EQ(m.GetVertexData().GetDataPtr(), nullptr);
    EXPECT_TRUE(m.GetIndexBufferBytes().empty());
    EXPECT_EQ(m.GetVertexCount(), 4u);
    EXPECT_NE(m.GetMeshHandle(), 0u);
    // Taken after Awake, so only an upload caused by the draw request could change the count.
    const int uploads = Device().CountCalls("UpdateVertexBuffer");
    MeshDrawBuffers buffers;
    EXPECT_TRUE(m.GetDrawBuffers(buffers, kChannelMaskVertex, nullptr, 0));
    EXPECT_NE(buffers.indexBuffer, nullptr);
    EXPECT_EQ(Device().CountCalls("UpdateVertexBuffer"), uploads);
}

TEST_F(MeshBuffersTest, KeepIndicesKeepsTheIndexBufferOfANonReadableMesh)
{
    Mesh& m = MakeQuad();
    const int32_t tri[3] = {0, 1, 2};
    m.SetTriangles(tri, 3, 0, kPrimitiveTriangles);
    m.SetIsReadable(false);
    m.SetKeepIndices(true);
    m.Awake(kDidLoadFromDisk);
    // Three 16-bit indices stay, while the vertex data is still dropped.
    EXPECT_EQ(m.GetIndexBufferBytes().size(), 6u);
    EXPECT_EQ(m.GetVertexData().GetDataPtr(), nullptr);
}

TEST_F(MeshBuffersTest, MissingColourComesFromTheDefaultStream)
{
    Mesh& m = MakeQuad();
    MeshDrawBuffers buffers;
    ASSERT_TRUE(m.GetDrawBuffers(buffers, kChannelMaskVertex | kChannelMaskColor, nullptr, 0));
    ASSERT_EQ(buffers.streamCount, 2);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    const RecordingBuffer& b = static_cast<RecordingVertexBuffer*>(buffers.streams[1].buffer)->data;
    uint32_t words[2];
    memcpy(words, b.bytes.data(), 8);
    // The colour sits at byte 4 of the default stream; all bits set is opaque white.
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
}

TEST_F(MeshBuffersTest, SkinFormsAndBoneChecks)
{
    Mesh& m = MakeQuad();
    const int32_t tri[3] = {0, 1, 2};
    m.SetTriangles(tri, 3, 0, kPrimitiveTriangles);
    // Vertices 0 and 2 lean on bone 0, vertices 1 and 3 on bone 1, and the second influence is
    // bone 1 throughout.
    BoneInfluence skin[4] = {};
    for (int v = 0; v < 4; ++v)
    {
        skin[v].weight[0] = 0.75f;
        skin[v].weight[1] = 0.25f;
        skin[v].boneIndex[0] = v & 1;
        skin[v].boneIndex[1] = 1;
    }
    // Vertex 3 has no weight at all, which the two-bone form and the bone boxes must each handle.
    skin[3].weight[0] = skin[3].weight[1] = 0.0f;
    m.SetSkin(skin, 4);
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    m.SetBindPoses(poses, 2);

    // There is no form with three bones a vertex, so both calls give null.
    EXPECT_EQ(m.GetSkinInfluences(3), nullptr);
    EXPECT_EQ(m.GetSkinInfluenceBuffer(3), nullptr);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(m.GetSkinInfluences(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two[0].weight[0], 0.75f);
    // Weights that sum to zero come out as full weight on the first bone.
    EXPECT_EQ(two[3].weight[0], 1.0f);
    // The one-bone form is a bare bone index per vertex, without weights.
    EXPECT_EQ(static_cast<const int32_t*>(m.GetSkinInfluences(1))[1], 1);
    VertexBuffer* buffer = m.GetSkinInfluenceBuffer(2);
    ASSERT_NE(buffer, nullptr);
    // Two weights and two indices take 16 bytes, times four vertices.
    EXPECT_EQ(buffer->size, 64u);
    EXPECT_EQ(m.GetSkinInfluenceBuffer(2), buffer);

    // The skin uses bones 0 and 1, so two bones are enough and one is not.
    EXPECT_TRUE(m.ValidateBoneIndices(2));
    EXPECT_FALSE(m.ValidateBoneIndices(1));
    const dynamic_array<MinMaxAABB>& boxes = m.GetCachedBoneBounds();
    ASSERT_EQ(boxes.size(), 2u);
    // Bone 0 is used by vertices 0 and 2 only; weight 0 of vertex 3 does not grow bone 1.
    EXPECT_EQ(boxes[0].GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(boxes[0].GetMax(), Vector3f(1, 1, 0));
    // Bone boxes are in bone space: the bind pose moves x from 0..1 to 10..11.
    EXPECT_EQ(boxes[1].GetMin(), Vector3f(10, 0, 0));
    EXPECT_EQ(boxes[1].GetMax(), Vector3f(11, 1, 0));

    // This slot has zero weight, yet its index is still checked. The failure is not remembered
    // either, so each of the two calls below reports it.
    skin[2].boneIndex[3] = -1;
    m.SetSkin(skin, 4);
    TestConsoleCapture console;
    EXPECT_TRUE(m.GetCachedBoneBounds().empty());
    EXPECT_TRUE(m.GetCachedBoneBounds().empty());
    EXPECT_EQ(console.CountContaining("Bone influences index is not within the number of bones."), 2);
}

TEST_F(MeshBuffersTest, VertexFormatsAreSharedByLayout)
{
    Mesh& a = MakeQuad();
    Mesh& b = NewMesh();
    // Only the vertex count differs from the quad, and the count is no part of a format's
    // identity.
    const Vector3f eight[8] = {};
    b.SetVertices(eight, 8);
    a.UploadToGfxDevice();
    b.UploadToGfxDevice();
    ASSERT_NE(a.GetMeshVertexFormat(), nullptr);
    EXPECT_EQ(a.GetMeshVertexFormat(), b.GetMeshVertexFormat());
    EXPECT_EQ(VertexFormatHandle::Get(kChannelMaskVertex), a.GetMeshVertexFormat());
}

TEST(MeshVertexFormat, DeviceChannelsAliasTexCoordsAndNumberDefaultStreams)
{
    // A dimension of 0 marks a channel as absent.
    ChannelInfo channels[8] = {};
    channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    channels[kShaderChannelTexCoord0] = {1, 0, kChannelFormatFloat, 2};
    MeshVertexFormat format(99, channels, false);
    ChannelInfo out[8];
    format.BuildDeviceChannels(kChannelMaskVertex | kChannelMaskColor | ChannelBit(kShaderChannelTexCoord2), nullptr,
                               out);
    // The absent third texture coordinate reads the first one's data, in stream 1. The absent
    // colour takes the next stream after the mesh's own 0 and 1.
    EXPECT_EQ(out[kShaderChannelTexCoord2].stream, 1);
    EXPECT_EQ(out[kShaderChannelTexCoord2].dimension, 2);
    EXPECT_EQ(out[kShaderChannelColor].stream, 2);
    EXPECT_EQ(out[kShaderChannelColor].offset, 4);
    EXPECT_EQ(out[kShaderChannelColor].format, kChannelFormatColor);

    // Without the channel in the device's default mask, a missing normal stays missing.
    format.BuildDeviceChannels(kChannelMaskNormal, nullptr, out);
    EXPECT_EQ(out[kShaderChannelNormal].dimension, 0);

    ChannelInfo noUv[8] = {};
    noUv[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    MeshVertexFormat plain(100, noUv, false);
    // With no first texture coordinate there is nothing to alias, so the channel stays absent.
    plain.BuildDeviceChannels(ChannelBit(kShaderChannelTexCoord1), nullptr, out);
    EXPECT_EQ(out[kShaderChannelTexCoord1].dimension, 0);

    // Declarations are cached per mask and second format, so the third call finds the first one's
    // entry.
    format.GetVertexDeclaration(kChannelMaskVertex, nullptr);
    format.GetVertexDeclaration(kChannelMaskVertex, &plain);
    format.GetVertexDeclaration(kChannelMaskVertex, nullptr);
    EXPECT_EQ(format.GetCachedDeclarationCount(), 2u);
}
} // namespace

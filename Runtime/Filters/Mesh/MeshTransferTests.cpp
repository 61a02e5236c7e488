// Tests of the stored mesh: both geometry forms, cloning, the converting read and checks of
// what a read brings in.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// StoredMesh wraps the mesh by pointer, so the transfer works on the caller's object and not on a
// copy.
Bytes Write(Mesh& m, uint32_t flags = 0)
{
    StoredMesh root{&m};
    return WriteToBytes(root, flags);
}

// The flags must match those given to Write, since they help decide which geometry form
// Mesh::Transfer expects.
void Read(const Bytes& bytes, Mesh& m, uint32_t flags = 0)
{
    StoredMesh root{&m};
    ReadFromBytes<StreamRead>(bytes, root, flags);
}

// A version-5 mesh record: separate vertex arrays and version-1 sub-meshes.
struct OlderSubMesh
{
    uint32_t firstByte = 0, indexCount = 0;
    int32_t topology = 0;
    uint32_t firstVertex = 0, vertexCount = 0;
    AABB localAABB = AABB::zero;
    // Placed last, as in the version 1 branch of SubMesh::Transfer.
    uint32_t isTriStrip = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This version number, recorded in the generated tree, is what makes IsOldVersion(1) true
        // on the converting read.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// Stands in for Mesh when the older tree and bytes are produced. It has no second UV set, tangents
// or skin, so the converting read also meets fields that are absent.
struct OlderMesh
{
    EngineString m_Name;
    dynamic_array<OlderSubMesh> m_SubMeshes;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<Vector3f> m_Vertices, m_Normals;
    dynamic_array<Vector2f> m_UV;
    dynamic_array<Color32> m_Colors;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 5 is the newest one that TransferGeometry still sends to
        // TransferOlderVertexArrays.
        transfer.SetVersion(5);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_SubMeshes, "m_SubMeshes");
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

class MeshTransferTest : public MeshTestFixture
{
protected:
    // Builds a mesh with each main part filled: four vertices with UVs, two triangles (six
    // indices), one bind pose and a skin that puts full weight on the first influence.
    Mesh& FullQuad()
    {
        Mesh& m = MakeQuad();
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        m.SetUv(0, uv, 2, 4);
        const int32_t tris[6] = {0, 1, 2, 0, 2, 3};
        m.SetTriangles(tris, 6, 0, kPrimitiveTriangles);
        Matrix4x4f pose;
        // Sixteen distinct values make any mix-up of rows and columns visible.
        for (int i = 0; i < 16; ++i)
            pose.m_Data[i] = float(i);
        m.SetBindPoses(&pose, 1);
        BoneInfluence skin[4] = {};
        for (BoneInfluence& b : skin)
            b.weight[0] = 1.0f;
        m.SetSkin(skin, 4);
        return m;
    }
};

TEST_F(MeshTransferTest, UncompressedRoundTrip)
{
    Mesh& m = FullQuad();
    Bytes bytes = Write(m);
    Mesh& back = NewMesh();
    Read(bytes, back);
    ASSERT_EQ(back.GetVertexCount(), 4u);
    Vector3f p[4];
    back.GetVertices(p);
    EXPECT_EQ(p[2], kQuad[2]);
    dynamic_array<int32_t> tris;
    back.GetTriangles(tris);
    EXPECT_EQ(std::vector<int32_t>(tris.begin(), tris.end()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(back.GetSkin().size(), 4u);
    // Element 7 sits in slot 13 of the stored row-by-row matrix, so this value is right only if
    // the read undoes the reordering done by the write.
    EXPECT_EQ(back.GetBindPoses()[0].m_Data[7], 7.0f);
    EXPECT_EQ(back.GetBounds(), m.GetBounds());
    EXPECT_TRUE(back.AreVerticesDirty());
}

TEST_F(MeshTransferTest, BindPosesAreStoredRowByRow)
{
    Mesh& m = NewMesh();
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose.m_Data[i] = float(i);
    m.SetBindPoses(&pose, 1);
    Bytes bytes = Write(m);
    // The matrix holds m_Data[i] = i, and its stored form takes every fourth element: 0, 4, 8, 12,
    // then 1, 5, 9, 13.
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    bool found = false;
    // The position of the matrix in the record is not fixed here, so the test scans for it in
    // steps of one float. The bound keeps the 64-byte comparison (16 floats) inside the buffer.
    for (uint64_t at = 0; at + 64 <= bytes.size() && !found; at += 4)
        found = memcmp(bytes.data() + at, expected, 64) == 0;
    EXPECT_TRUE(found);
}

TEST_F(MeshTransferTest, ByteSwappedReadRestoresIndicesAndFloatComponents)
{
    Mesh& m = FullQuad();
    // FullQuad sets no colours, so the channel has to exist before an iterator can write to it.
    m.SetChannelFormat(kShaderChannelColor, kChannelFormatColor, 4);
    ChannelIterator colors = m.GetVertexData().MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
    for (uint32_t v = 0; v < 4; ++v)
        colors.At<Color32>(v) = Color32(10, 20, 30, 40);
    // A big-endian writer stores the indices and the float components reversed; the tree-driven
    // swap below reverses the scalars only.
    Mesh& bigEndian = NewMesh();
    // Going through a write and a read yields a separate mesh, so the reversal below leaves the
    // source mesh as it was.
    Read(Write(m), bigEndian);
    bigEndian.SwapIndexBytes();
    const_cast<VertexData&>(bigEndian.GetVertexData()).SwapEndian();
    StoredMesh root{&bigEndian};
    TypeTree tree;
    GenerateTree(root, tree);
    // The tree tells SwappedCopy where each scalar lies and how wide it is. Raw index and vertex
    // bytes are not scalars to it, hence the manual reversal just above.
    const Bytes swapped = SwappedCopy(tree, Write(bigEndian));

    Mesh& back = NewMesh();
    StoredMesh target{&back};
    ReadFromBytes<StreamReadSwapped>(swapped, target);
    Vector3f p[4];
    back.GetVertices(p);
    EXPECT_EQ(p[2], kQuad[2]);
    dynamic_array<int32_t> tris;
    back.GetTriangles(tris);
    EXPECT_EQ(std::vector<int32_t>(tris.begin(), tris.end()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    ColorRGBA c[4];
    back.GetColors(c);
    // The colour is 10, 20, 30, 40. Had its bytes been reversed along with the floats, green would
    // be 30/255 and not 20/255.
    EXPECT_FLOAT_EQ(c[3].g, 20.0f / 255.0f);
    EXPECT_EQ(back.GetBindPoses()[0].m_Data[7], 7.0f);
}

TEST_F(MeshTransferTest, CompressedFormCarriesThePackedGeometryAndCloningTheFullOne)
{
    Mesh& m = FullQuad();
    m.SetMeshCompression(2);
    Bytes packed = Write(m);
    // The cloning flag selects the full form although compression is set to 2.
    Bytes full = Write(m, kTransferSkipsHierarchyReferences);
    EXPECT_LT(packed.size(), full.size());

    Mesh& back = NewMesh();
    Read(packed, back);
    ASSERT_EQ(back.GetVertexCount(), 4u);
    EXPECT_EQ(back.GetMeshCompression(), 2);
    Vector3f p[4];
    back.GetVertices(p);
    // Packed positions are compared with a tolerance, while the clone further down has to match
    // exactly.
    EXPECT_NEAR(p[2].x, 1.0f, 1.0f / 65535);
    // Six 16-bit indices take 12 bytes.
    EXPECT_EQ(back.GetIndexBufferBytes().size(), 12u);
    EXPECT_EQ(back.GetSkin().size(), 4u);
    EXPECT_EQ(back.GetSkin()[1].weight[0], 1.0f);

    Mesh& clone = NewMesh();
    // These bytes also store compression 2. Read without the flag, they would take the compressed
    // branch, and the full buffers would land in temporaries and be lost.
    Read(full, clone, kTransferSkipsHierarchyReferences);
    clone.GetVertices(p);
    EXPECT_EQ(p[2], kQuad[2]);
    float uv[8];
    clone.GetUv(0, uv, 2);
    EXPECT_EQ(uv[5], 1.0f);
}

TEST_F(MeshTransferTest, ConvertingReadOverTheOwnTypeTree)
{
    Mesh& m = FullQuad();
    TypeTree tree;
    StoredMesh root{&m};
    // The tree has the current version, so this read passes through the converting code but not
    // through its branches for older layouts.
    GenerateTree(root, tree);
    Bytes bytes = Write(m);
    Mesh& back = NewMesh();
    StoredMesh target{&back};
    ConvertFromBytes(tree, bytes, target);
    ASSERT_EQ(back.GetVertexCount(), 4u);
    EXPECT_EQ(back.GetIndexBufferBytes().size(), 12u);
    EXPECT_EQ(back.GetSubMeshFull(0).topology, kPrimitiveTriangles);
    EXPECT_EQ(back.GetBounds(), m.GetBounds());
}

TEST_F(MeshTransferTest, VersionFiveArraysAndVersionOneSubMeshesConvert)
{
    OlderMesh older;
    for (int i = 0; i < 4; ++i)
    {
        older.m_Vertices.push_back(kQuad[i]);
        older.m_Normals.push_back(Vector3f(0, 0, 1));
    }
    // Two UVs for four vertices exercise an array shorter than the vertex count.
    older.m_UV.push_back(Vector2f(0.25f, 0.5f));
    older.m_UV.push_back(Vector2f(0.75f, 1.0f));
    const uint16_t strip[4] = {0, 1, 3, 2};
    for (int i = 0; i < 8; ++i)
        older.m_IndexBuffer.push_back(reinterpret_cast<const uint8_t*>(strip)[i]);
    OlderSubMesh first;
    first.indexCount = 4;
    // A value other than 1 checks that every nonzero flag counts as a strip.
    first.isTriStrip = 7;
    older.m_SubMeshes.push_back(first);
    OlderSubMesh second;
    // Starts right behind the first sub-mesh, whose four 16-bit indices fill bytes 0 to 7.
    second.firstByte = 8;
    older.m_SubMeshes.push_back(second);
    TypeTree tree;
    GenerateTree(older, tree);
    Bytes bytes = WriteToBytes(older);

    Mesh& back = NewMesh();
    StoredMesh target{&back};
    ConvertFromBytes(tree, bytes, target);
    ASSERT_EQ(back.GetVertexCount(), 4u);
    // The stored positions, normals and first UV set give three channel bits, 1 + 2 + 8 = 11; the
    // empty colour array adds none.
    EXPECT_EQ(back.GetAvailableChannels(), 11u);
    float uv[8];
    back.GetUv(0, uv, 2);
    EXPECT_EQ(uv[2], 0.75f);
    // Entry 4 is the u of vertex 2, the first vertex without a stored UV.
    EXPECT_EQ(uv[4], 0.0f);
    EXPECT_EQ(back.GetSubMeshFull(0).topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(back.GetSubMeshFull(1).topology, kPrimitiveTriangles);
    dynamic_array<int32_t> tris;
    back.GetSubMeshTriangles(tris, 0);
    // Strip 0, 1, 3, 2 gives triangle 0, 1, 3 and then 1, 3, 2, whose first two corners are
    // swapped to 3, 1, 2 to keep the winding.
    EXPECT_EQ(std::vector<int32_t>(tris.begin(), tris.end()), (std::vector<int32_t>{0, 1, 3, 3, 1, 2}));
}

TEST_F(MeshTransferTest, StoredIndicesPastTheVerticesAreDropped)
{
    Mesh& m = FullQuad();
    // The buffer is addressed in bytes: byte 2 is the low half of the second index on a
    // little-endian machine, so index 1 becomes 9 while the vertices end at 3.
    m.GetSharedMeshData().m_IndexBuffer[2] = 9;
    Bytes bytes = Write(m);
    Mesh& back = NewMesh();
    TestConsoleCapture console;
    Read(bytes, back);
    EXPECT_TRUE(console.Contains("outside its 4 vertices"));
    // One bad index empties the whole buffer and the sub-mesh count with it; the triangles that
    // were still valid are not kept.
    EXPECT_TRUE(back.GetIndexBufferBytes().empty());
    EXPECT_EQ(back.GetSubMeshFull(0).indexCount, 0u);
    // Nothing of the bad range reaches the device.
    back.UploadToGfxDevice();
    EXPECT_EQ(back.GetIndexBuffer(), nullptr);
}

TEST_F(MeshTransferTest, SubMeshRangesPastTheIndexBufferAreDropped)
{
    Mesh& m = FullQuad();
    m.SetSubMeshCount(2, false);
    Bytes bytes = Write(m);
    // Sub-mesh 1 claims indices it does not have: patch its stored count.
    Mesh& probe = NewMesh();
    // The bad count is set after loading, because validation runs on reads only. Writing the probe
    // then stores 1000 unchanged, though the buffer holds six indices.
    Read(bytes, probe);
    SubMesh& second = const_cast<SubMesh&>(probe.GetSubMeshFull(1));
    second.indexCount = 1000;
    Bytes patched = Write(probe);
    Mesh& back = NewMesh();
    TestConsoleCapture console;
    Read(patched, back);
    EXPECT_TRUE(console.Contains("holds sub-meshes or indices outside"));
    dynamic_array<int32_t> tris;
    back.GetSubMeshTriangles(tris, 1);
    EXPECT_TRUE(tris.empty());
}

TEST_F(MeshTransferTest, TruncatedDataReadsWithoutCrashing)
{
    Mesh& m = FullQuad();
    m.SetMeshCompression(1);
    const Bytes bytes = Write(m);
    TestConsoleCapture console;
    // Steps of 7 move the cut through all offsets within a four-byte field, and the first cut
    // leaves no data at all.
    for (uint64_t cut = 0; cut < bytes.size(); cut += 7)
    {
        Bytes part(MemoryLabel::TempAlloc);
        part.assign(bytes.data(), bytes.data() + cut);
        // A new mesh for each cut ensures that no geometry from an earlier, longer or shorter read
        // hides a failure.
        Mesh& back = NewMesh();
        Read(part, back);
        dynamic_array<int32_t> tris;
        back.GetTriangles(tris);
        // The test does not ask how much survives a cut, only that any triangle left refers to
        // existing vertices.
        for (int32_t i : tris)
            EXPECT_LT(uint32_t(i), back.GetVertexCount());
    }
}
} // namespace

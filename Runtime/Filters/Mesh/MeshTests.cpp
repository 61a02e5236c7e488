// Tests of the mesh: channel editing, copy on write, sub-meshes, triangles, bounds and normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// Adds nothing to the fixture; it gives these tests their own suite name. GoogleTest builds a new
// fixture object for each test, so each starts with its own device and an empty list of meshes.
class MeshTest : public MeshTestFixture
{
};

// A fresh mesh already has sub-mesh 0, but its topology of -1 names no primitive type. Asking for
// its triangles gives an empty array and a console message that speaks of lines or points.
TEST_F(MeshTest, NewMeshHasOneSubMeshWithoutTopology)
{
    Mesh& m = NewMesh();
    ASSERT_EQ(m.GetSubMeshCount(), 1);
    EXPECT_EQ(m.GetSubMeshFull(0).topology, -1);
    TestConsoleCapture console;
    dynamic_array<int32_t> triangles;
    m.GetTriangles(triangles);
    EXPECT_TRUE(triangles.empty());
    EXPECT_TRUE(console.Contains("Failed getting triangles. Submesh topology is lines or points."));
}

TEST_F(MeshTest, VertexCountLimitNamesSixtyFiveThousand)
{
    Mesh& m = NewMesh();
    dynamic_array<Vector3f> many;
    // The array holds 65536 elements so that both calls below stay inside it. 65535 vertices are
    // accepted and one more is refused, although the message text says 65000.
    many.resize_initialized(65536, Vector3f(1, 2, 3));
    TestConsoleCapture console;
    EXPECT_TRUE(m.SetVertices(many.data(), 65535));
    EXPECT_EQ(m.GetVertexCount(), 65535u);
    EXPECT_FALSE(m.SetVertices(many.data(), 65536));
    EXPECT_TRUE(console.Contains("may not have more than 65000 vertices"));
    // The refused call leaves the earlier count in place.
    EXPECT_EQ(m.GetVertexCount(), 65535u);
}

TEST_F(MeshTest, ShrinkingBelowAnIndexIsRefused)
{
    Mesh& m = MakeQuad();
    m.SetSubMeshCount(2, false);
    // The index of the last vertex, 3, sits in sub-mesh 1 while sub-mesh 0 stays empty, so the
    // size check has to look past the first sub-mesh.
    const int32_t tri[3] = {0, 1, 3};
    ASSERT_TRUE(m.SetTriangles(tri, 3, 1, kPrimitiveTriangles));
    TestConsoleCapture console;
    // With three vertices the valid indices would end at 2, leaving index 3 dangling. Emptying the
    // mesh is refused for the same reason.
    EXPECT_FALSE(m.SetVertices(kQuad, 3));
    EXPECT_FALSE(m.SetVertices(nullptr, 0));
    EXPECT_TRUE(console.Contains("Mesh.vertices is too small."));
    EXPECT_EQ(m.GetVertexCount(), 4u);
}

// Setting positions must refresh the bounds even when the vertex count stays at 4 and no storage
// has to grow. Scaling the unit quad by 4 spans 0 to 4, so centre and extent both become 2.
TEST_F(MeshTest, NewPositionsRecomputeBoundsEvenAtTheSameCount)
{
    Mesh& m = MakeQuad();
    EXPECT_EQ(m.GetBounds().GetExtent(), Vector3f(0.5f, 0.5f, 0));
    Vector3f moved[4];
    for (int i = 0; i < 4; ++i)
        moved[i] = kQuad[i] * 4.0f;
    m.SetVertices(moved, 4);
    EXPECT_EQ(m.GetBounds().GetExtent(), Vector3f(2, 2, 0));
    EXPECT_EQ(m.GetBounds().GetCenter(), Vector3f(2, 2, 0));
}

// Two vertices grow to four after the uv and byte colour channels exist. Vertices 2 and 3 then
// have no source data of their own: colour reads back as 1 in each component, which is opaque
// white, and uv as 0.
TEST_F(MeshTest, GrowingFillsColourBytesWhiteAndOtherChannelsZero)
{
    Mesh& m = NewMesh();
    m.SetVertices(kQuad, 2);
    const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    m.SetUv(0, uv, 2, 2);
    m.SetChannelFormat(kShaderChannelColor, kChannelFormatColor, 4);
    m.SetVertices(kQuad, 4);
    ColorRGBA colors[4];
    m.GetColors(colors);
    EXPECT_EQ(colors[3].r, 1.0f);
    EXPECT_EQ(colors[3].a, 1.0f);
    float uvs[8];
    m.GetUv(0, uvs, 2);
    EXPECT_EQ(uvs[1], 0.5f);
    // Two floats per vertex, so element 6 is the first coordinate of vertex 3, one of the added
    // vertices; element 1 above is the second coordinate of vertex 0 and must survive the growth.
    EXPECT_EQ(uvs[6], 0.0f);
}

TEST_F(MeshTest, ArraysOfTheWrongSizeNameTheirChannel)
{
    Mesh& m = MakeQuad();
    const float uv[6] = {};
    struct Case { int set; const char* name; };
    // Set 1 is reported as uv2, while sets 0 and 2 are both reported as uv.
    const Case cases[] = {{2, "Mesh.uv is out of bounds"}, {1, "Mesh.uv2 is out of bounds"}, {0, "Mesh.uv is out"}};
    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        // Three uv pairs against four vertices: the count must match the mesh, so the call fails
        // and names the channel.
        EXPECT_FALSE(m.SetUv(c.set, uv, 2, 3));
        EXPECT_TRUE(console.Contains(c.name)) << c.set;
    }
    TestConsoleCapture console;
    const Vector3f normals[2] = {};
    EXPECT_FALSE(m.SetNormals(normals, 2));
    EXPECT_TRUE(console.Contains("Mesh.normals is out of bounds"));
    const ColorRGBA colors[2];
    EXPECT_FALSE(m.SetColors(colors, 2));
    EXPECT_TRUE(console.Contains("Mesh.colors is out of bounds"));
    // A refused array must not leave an empty channel behind in the layout.
    EXPECT_FALSE(m.GetVertexData().HasChannel(kShaderChannelNormal));
}

TEST_F(MeshTest, ColoursStoredAsBytesReadBackOverTwoFiftyFiveAndSetAsFloats)
{
    Mesh& m = MakeQuad();
    m.SetChannelFormat(kShaderChannelColor, kChannelFormatColor, 4);
    ChannelIterator bytes = m.GetVertexData().MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
    // The test writes through this pointer next, so a null one has to stop it here.
    ASSERT_NE(bytes.pointer, nullptr);
    // Written straight into the vertex block, past SetColors, so the channel stays in byte format.
    // Reading divides by 255: 51 gives 0.2 and 102 gives 0.4.
    bytes.At<Color32>(0) = Color32(51, 102, 0, 255);
    ColorRGBA out[4];
    m.GetColors(out);
    EXPECT_FLOAT_EQ(out[0].r, 0.2f);
    EXPECT_FLOAT_EQ(out[0].g, 0.4f);
    // A red of 2 cannot be held in a byte that reads back over 255. SetColors therefore switches
    // the channel to floats, and the 2 comes back unclamped.
    const ColorRGBA set[4] = {ColorRGBA(2, 0, 0, 1), ColorRGBA(), ColorRGBA(), ColorRGBA()};
    EXPECT_TRUE(m.SetColors(set, 4));
    EXPECT_EQ(m.GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    m.GetColors(out);
    EXPECT_EQ(out[0].r, 2.0f);
}

TEST_F(MeshTest, EditingWhileTheGeometryIsHeldWorksOnACopy)
{
    Mesh& m = MakeQuad();
    // Takes a second reference to the geometry record. While it is held, an edit of the mesh has
    // to go to a new record, which is why the addresses differ after SetVertices.
    SharedMeshData* held = m.AcquireSharedMeshData();
    Vector3f moved[4];
    for (int i = 0; i < 4; ++i)
        moved[i] = kQuad[i] + Vector3f(10, 0, 0);
    m.SetVertices(moved, 4);
    EXPECT_NE(&m.GetSharedMeshData(), held);
    ChannelIterator old = held->m_VertexData.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    EXPECT_EQ(old.At<Vector3f>(1), kQuad[1]);
    // The mesh gave up its own reference when it moved to the copy, so this holder is the last one
    // and its release frees the record. The pointer must not be used afterwards.
    EXPECT_EQ(held->GetRefCount(), 1);
    ReleaseSharedMeshData(held);

    // With nobody else holding it, the record stays in place.
    SharedMeshData* before = &m.GetSharedMeshData();
    m.UnshareMeshData();
    EXPECT_EQ(&m.GetSharedMeshData(), before);
}

TEST_F(MeshTest, TheLastHolderReleasesOnItsOwnThread)
{
    Mesh& m = MakeQuad();
    SharedMeshData* held = m.AcquireSharedMeshData();
    m.SetVertices(kQuad, 3); // the mesh moves on to a copy
    ASSERT_NE(&m.GetSharedMeshData(), held);
    // The old record's block is still readable by the holder, then freed by it on another thread.
    std::thread renderThread([held] {
        // The held record still has all four vertices, so index 3 is readable here even though the
        // mesh itself has shrunk to three.
        ChannelIterator p = held->m_VertexData.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
        EXPECT_EQ(p.At<Vector3f>(3), kQuad[3]);
        ReleaseSharedMeshData(held);
    });
    // Joined before the test goes on, so the record is released before TearDown deletes the meshes
    // and the device.
    renderThread.join();
    EXPECT_EQ(m.GetVertexCount(), 3u);
}

TEST_F(MeshTest, ClearKeepsBindPosesAndBoundsAndOptionallyTheLayout)
{
    Mesh& m = MakeQuad();
    Matrix4x4f pose;
    pose.SetIdentity();
    m.SetBindPoses(&pose, 1);
    const AABB bounds = m.GetBounds();
    // With true the vertices and triangles go but the channel layout stays: the position channel
    // is still listed at a vertex count of 0. With false, further down, the channel mask drops to
    // 0 as well.
    m.Clear(true);
    EXPECT_EQ(m.GetVertexCount(), 0u);
    EXPECT_EQ(m.GetBindPoses().size(), 1u);
    EXPECT_EQ(m.GetBounds(), bounds);
    EXPECT_EQ(m.GetAvailableChannels(), kChannelMaskVertex);
    EXPECT_EQ(m.GetSubMeshFull(0).topology, -1);
    MakeQuadIn(m);
    m.Clear(false);
    EXPECT_EQ(m.GetAvailableChannels(), 0u);
}

TEST_F(MeshTest, SetTrianglesChecksIndicesAndCounts)
{
    Mesh& m = MakeQuad();
    TestConsoleCapture console;
    // Index 4 equals the vertex count and is thus the first invalid one; the last valid index is
    // 3.
    const int32_t equal[3] = {0, 1, 4};
    EXPECT_FALSE(m.SetTriangles(equal, 3, 0, kPrimitiveTriangles));
    EXPECT_TRUE(console.Contains("IndexCount: 3, VertexCount: 4"));
    const int32_t negative[3] = {0, -1, 2};
    EXPECT_FALSE(m.SetTriangles(negative, 3, 0, kPrimitiveTriangles));
    // The same four indices fail as triangles and pass as one quad, so the multiple-of-3 rule
    // depends on the topology.
    const int32_t four[4] = {0, 1, 2, 3};
    EXPECT_FALSE(m.SetTriangles(four, 4, 0, kPrimitiveTriangles));
    EXPECT_TRUE(console.Contains("must be a multiple of 3"));
    EXPECT_TRUE(m.SetTriangles(four, 4, 0, kPrimitiveQuads));
    EXPECT_FALSE(m.SetTriangles(four, 4, 1, kPrimitiveQuads));
    EXPECT_TRUE(console.Contains("Submesh index is out of bounds."));
    EXPECT_FALSE(m.SetTriangles(nullptr, 3, 0, kPrimitiveTriangles));
    EXPECT_TRUE(console.Contains("failed setting triangles. triangles is NULL"));
    // Six indices: the first four are checked four at a time, the rest one by one.
    const int32_t negativeAmongFour[6] = {0, 1, -1, 1, 2, 3};
    EXPECT_FALSE(m.SetTriangles(negativeAmongFour, 6, 0, kPrimitiveTriangles));
    const int32_t pastInTail[6] = {0, 1, 2, 1, 2, 4};
    EXPECT_FALSE(m.SetTriangles(pastInTail, 6, 0, kPrimitiveTriangles));
    // The lowest index is 1 and the highest 3, so the sub-mesh records first vertex 1 and a count
    // of 3 - 1 + 1 = 3. Vertex 0 lies outside that range.
    const int32_t inner[6] = {3, 2, 3, 2, 1, 2};
    ASSERT_TRUE(m.SetTriangles(inner, 6, 0, kPrimitiveTriangles));
    EXPECT_EQ(m.GetSubMeshFull(0).firstVertex, 1u);
    EXPECT_EQ(m.GetSubMeshFull(0).vertexCount, 3u);
}

// The bounds skip NaN coordinates and match one walk over the positions in order, whether found
// while the positions are copied (in slices), recalculated, or gathered through a sub-mesh.
TEST_F(MeshTest, BoundsSkipNaNsAndMatchAWalkInOrder)
{
    const uint32_t n = 5000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vector3f> positions(n);
    // The first 2048 positions are entirely NaN, so no bound can be seeded from the first vertex.
    // Vertex 4000 has a NaN in y alone, so its x and z must still count. Zeros of both signs are
    // mixed in z.
    for (uint32_t i = 0; i < n; ++i)
        positions[i] = i < 2048 ? Vector3f(nan, nan, nan)
                                : Vector3f(float(i % 13) - 6, i == 4000 ? nan : -float(i), i % 3 ? 0.0f : -0.0f);
    // The reference result: one plain pass from infinite bounds, returned as centre and half size.
    // Over all vertices y runs from -4999 to -2048, giving centre -3523.5 and extent 1475.5.
    auto walk = [&](const std::vector<uint32_t>& which) {
        const float inf = std::numeric_limits<float>::infinity();
        Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
        // A NaN compares false both ways, so it moves neither bound.
        auto fold = [](float q, float& low, float& high) {
            low = q < low ? q : low;
            high = q > high ? q : high;
        };
        for (uint32_t i : which)
        {
            fold(positions[i].x, lo.x, hi.x);
            fold(positions[i].y, lo.y, hi.y);
            fold(positions[i].z, lo.z, hi.z);
        }
        return AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f);
    };
    std::vector<uint32_t> all(n);
    for (uint32_t i = 0; i < n; ++i)
        all[i] = i;
    const AABB want = walk(all);
    Mesh& m = NewMesh();
    m.SetVertices(positions.data(), n);
    EXPECT_EQ(m.GetBounds().GetCenter(), want.GetCenter());
    EXPECT_EQ(m.GetBounds().GetExtent(), want.GetExtent());
    m.RecalculateBounds();
    EXPECT_EQ(m.GetBounds().GetCenter(), want.GetCenter());
    EXPECT_EQ(m.GetBounds().GetExtent(), want.GetExtent());

    // Three triangles, the first made only of NaN vertices. Of the rest, x runs from 1 (vertices
    // 2048 and 4999) to 5 (vertex 3001), so the sub-mesh box has centre 3 and extent 2 in x,
    // tighter than the whole mesh.
    const int32_t picked[9] = {0, 1, 2, 2047, 2048, 2049, 4999, 4000, 3001};
    ASSERT_TRUE(m.SetTriangles(picked, 9, 0, kPrimitiveTriangles));
    const AABB sub = walk(std::vector<uint32_t>(picked, picked + 9));
    EXPECT_EQ(m.GetSubMeshFull(0).localAABB.GetCenter(), sub.GetCenter());
    EXPECT_EQ(m.GetSubMeshFull(0).localAABB.GetExtent(), sub.GetExtent());
}

// Channels added one by one re-lay the vertices, inside a reused block when it is large enough:
// every order, over a block left full of another mesh's bytes, gives the same vertices.
TEST_F(MeshTest, ChannelsSetInAnyOrderGiveTheSameMesh)
{
    // No block of an earlier test decides which path a layout takes.
    VertexData::ReleaseSpareBlocks();
    const uint32_t n = 6000;
    std::vector<Vector3f> positions(n), normals(n);
    std::vector<float> uv(2 * n), uv2(2 * n);
    for (uint32_t i = 0; i < n; ++i)
    {
        positions[i] = Vector3f(float(i % 77), -float(i) * 0.5f, float(i % 5));
        normals[i] = Vector3f(0, float(i & 1), 1);
        uv[2 * i] = float(i) / n;
        uv[2 * i + 1] = 1 - float(i) / n;
        uv2[2 * i] = float(i % 3);
        uv2[2 * i + 1] = float(i % 7);
    }
    // In the order array 0 stands for normals, 1 for uv set 0 and 2 for uv set 1. Positions always
    // go in first, since they fix the vertex count that the other arrays must match.
    auto build = [&](Mesh& m, const int* order) {
        m.SetVertices(positions.data(), n);
        for (int k = 0; k < 3; ++k)
        {
            if (order[k] == 0)
                m.SetNormals(normals.data(), n);
            else
                m.SetUv(order[k] - 1, (order[k] == 1 ? uv : uv2).data(), 2, n);
        }
    };
    // Builds and deletes a mesh with the same count and the same four channels, so a spare block
    // of matching size is full of odd values. Each uv call reads 12000 floats of the 18000 in the
    // array.
    auto junk = [&] {
        Mesh* old = Object::Produce<Mesh>();
        std::vector<Vector3f> bytes(n, Vector3f(-7e7f, 3e9f, -1));
        old->SetVertices(bytes.data(), n);
        old->SetNormals(bytes.data(), n);
        old->SetUv(0, &bytes[0].x, 2, n);
        old->SetUv(1, &bytes[0].x, 2, n);
        DeleteObject(old);
    };
    const int canonical[3] = {0, 1, 2};
    Mesh& reference = NewMesh();
    build(reference, canonical);
    // Refers to the reference mesh's own data, so that mesh must not be edited while the loop
    // compares against it. Later NewMesh calls do not disturb it, as the fixture's list holds
    // pointers.
    const VertexData& want = reference.GetVertexData();
    std::vector<Vector3f> readPositions(n), readNormals(n);
    std::vector<float> readUv(2 * n), readUv2(2 * n);
    reference.GetVertices(readPositions.data());
    reference.GetNormals(readNormals.data());
    reference.GetUv(0, readUv.data(), 2);
    reference.GetUv(1, readUv2.data(), 2);
    // The reference is checked against the input first; otherwise the byte comparisons below could
    // agree on equally wrong data.
    ASSERT_EQ(readPositions, positions);
    ASSERT_EQ(readNormals, normals);
    ASSERT_EQ(readUv, uv);
    ASSERT_EQ(readUv2, uv2);

    // Must start sorted: next_permutation returns false once it wraps round to the sorted order,
    // so the loop body runs for all six orders.
    int order[3] = {0, 1, 2};
    do
    {
        junk();
        Mesh& m = NewMesh();
        build(m, order);
        const VertexData& got = m.GetVertexData();
        const std::string label = "order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        // Stops the test on a size mismatch, because the data comparison below reads this many
        // bytes from both blocks.
        ASSERT_EQ(got.GetDataSize(), want.GetDataSize()) << label;
        EXPECT_EQ(memcmp(got.GetChannels(), want.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount), 0) << label;
        // Compares raw bytes rather than values, so anything left over from the junk mesh inside
        // the data size would show up too.
        EXPECT_EQ(memcmp(got.GetDataPtr(), want.GetDataPtr(), want.GetDataSize()), 0) << label;
        EXPECT_EQ(m.GetBounds().GetCenter(), reference.GetBounds().GetCenter()) << label;
        EXPECT_EQ(m.GetBounds().GetExtent(), reference.GetBounds().GetExtent()) << label;
    } while (std::next_permutation(order, order + 3));

    // Dropping a channel narrows the layout; the others keep their values.
    Mesh& dropped = NewMesh();
    build(dropped, canonical);
    // A null array with a count of 0 removes the channel instead of failing the size check.
    dropped.SetUv(0, nullptr, 2, 0);
    dropped.GetVertices(readPositions.data());
    dropped.GetNormals(readNormals.data());
    dropped.GetUv(1, readUv2.data(), 2);
    EXPECT_EQ(readPositions, positions);
    EXPECT_EQ(readNormals, normals);
    EXPECT_EQ(readUv2, uv2);
    EXPECT_FALSE(dropped.GetVertexData().HasChannel(kShaderChannelTexCoord0));
}

TEST_F(MeshTest, SubMeshesFollowEachOtherInTheIndexBuffer)
{
    Mesh& m = MakeQuad();
    const int32_t six[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(m.SetTriangles(six, 6, 0, kPrimitiveTriangles));
    m.SetSubMeshCount(3, true);
    // Indices take two bytes each, so six of them end at byte 12. Both new sub-meshes are empty
    // and start at that same offset.
    EXPECT_EQ(m.GetSubMeshFull(1).firstByte, 12u);
    EXPECT_EQ(m.GetSubMeshFull(2).firstByte, 12u);
    const int32_t three[3] = {1, 2, 3};
    ASSERT_TRUE(m.SetTriangles(three, 3, 1, kPrimitiveTriangles));
    // Sub-mesh 1 now holds three indices, or 6 bytes, which pushes sub-mesh 2 from 12 to 18
    // although it is still empty.
    EXPECT_EQ(m.GetSubMeshFull(2).firstByte, 18u);
    EXPECT_EQ(m.GetSubMeshFull(1).firstVertex, 1u);
    EXPECT_EQ(m.GetSubMeshFull(1).vertexCount, 3u);
    // Shrinking the first sub-mesh moves the later ones down.
    ASSERT_TRUE(m.SetTriangles(three, 3, 0, kPrimitiveTriangles));
    EXPECT_EQ(m.GetSubMeshFull(1).firstByte, 6u);
    dynamic_array<int32_t> all;
    m.GetTriangles(all);
    ASSERT_EQ(all.size(), 6u);
    // GetTriangles without a sub-mesh joins them all in order. Element 3 is therefore the first
    // index of sub-mesh 1, with its value unchanged by the move.
    EXPECT_EQ(all[3], 1);
    // The script property drops the later sub-meshes first.
    m.SetSubMeshCount(1, true);
    EXPECT_EQ(m.GetIndexBufferBytes().size(), 6u);
}

// One round trip: the indices are stored under the topology, and GetTriangles must return the
// expected plain triangle list.
struct TriangleCase
{
    MeshTopology topology;
    std::vector<int32_t> indices;
    std::vector<int32_t> expected;
};

TEST_F(MeshTest, TrianglesOfEachTopology)
{
    // A quad 0 1 2 3 splits along 0-2, and the two indices left over give no triangle. In a strip
    // every second triangle swaps its first two corners to keep the winding, so 1 2 3 becomes 2 1
    // 3. A triangle with a repeated corner is dropped but still counts for that alternation: after
    // 0 0 1, the next one comes out as 1 0 2.
    const TriangleCase cases[] = {
        {kPrimitiveQuads, {0, 1, 2, 3, 0, 1}, {0, 1, 2, 0, 2, 3}},
        {kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {kPrimitiveTriangleStrip, {0, 0, 1, 2}, {1, 0, 2}},
    };
    for (const TriangleCase& c : cases)
    {
        Mesh& m = MakeQuad();
        ASSERT_TRUE(m.SetTriangles(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology));
        dynamic_array<int32_t> out;
        m.GetTriangles(out);
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.end()), c.expected);
    }
}

TEST_F(MeshTest, BoundsOfSubMeshesAndBlendShapes)
{
    Mesh& m = MakeQuad();
    const int32_t tri[3] = {0, 1, 2};
    ASSERT_TRUE(m.SetTriangles(tri, 3, 0, kPrimitiveTriangles));
    const AABB whole = m.GetBounds();
    EXPECT_EQ(m.GetSubMeshFull(0).localAABB.GetCenter(), Vector3f(0.5f, 0.5f, 0));
    EXPECT_EQ(m.GetBounds(), whole);
    // Moves vertex 3 by 6 in z. The box must cover both the rest pose at 0 and the moved position,
    // so the z extent is 6 / 2 = 3.
    BlendShapeVertex moved = {Vector3f(0, 0, 6), Vector3f::zero, Vector3f::zero, 3};
    m.GetBlendShapeData().vertices.push_back(moved);
    // The shape vertex was pushed straight into the container, so the bounds are recalculated
    // explicitly.
    m.RecalculateBoundsInternal();
    EXPECT_EQ(m.GetBounds().GetExtent().z, 3.0f);
}

TEST_F(MeshTest, NormalsFromTriangles)
{
    Mesh& m = NewMesh();
    // Points 1 and 3 coincide, which gives the second triangle no area, and no triangle uses point
    // 4.
    const Vector3f p[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0),
                           Vector3f(7, 7, 7)};
    m.SetVertices(p, 5);
    const int32_t tris[6] = {0, 1, 2, 0, 1, 3};
    ASSERT_TRUE(m.SetTriangles(tris, 6, 0, kPrimitiveTriangles));
    m.RecalculateNormals();
    Vector3f n[5];
    m.GetNormals(n);
    // The flat triangle adds nothing to the vertices it shares, so vertex 0 keeps the unit normal
    // of the first one. The unused vertex 4 gets a zero normal, not NaN from normalising a zero
    // length.
    EXPECT_EQ(n[0], Vector3f(0, 0, 1));
    EXPECT_EQ(n[2], Vector3f(0, 0, 1));
    EXPECT_EQ(n[4], Vector3f(0, 0, 0));
}

TEST_F(MeshTest, PrimitiveCountsPerTopology)
{
    Mesh& m = MakeQuad();
    const int32_t i[6] = {0, 1, 2, 3, 0, 1};
    m.SetSubMeshCount(3, false);
    m.SetTriangles(i, 6, 0, kPrimitiveTriangles);
    m.SetTriangles(i, 6, 1, kPrimitiveTriangleStrip);
    m.SetTriangles(i, 1, 2, kPrimitiveTriangleStrip);
    // Six indices make 6 / 3 = 2 triangles as a list and 6 - 2 = 4 as a strip. A strip of one
    // index must count as 0 and not go below zero.
    EXPECT_EQ(m.GetPrimitiveCount(), 2 + 4 + 0);
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndKeepsUnitNormals)
{
    Mesh& source = MakeQuad();
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    source.SetNormals(normals, 4);
    Matrix4x4f scale;
    // A uniform scale of 2 moves corner (1, 1, 0) to (2, 2, 0) but would also change the length of
    // normals, so they have to come back at unit length.
    scale.SetScale(Vector3f(2, 2, 2));
    Mesh& copy = NewMesh();
    copy.CopyTransformed(source, scale);
    Vector3f p[4], n[4];
    copy.GetVertices(p);
    copy.GetNormals(n);
    EXPECT_EQ(p[2], Vector3f(2, 2, 0));
    EXPECT_EQ(n[1], Vector3f(0, 0, 1));
    // The copy's bounds follow the transformed positions: 0 to 2 on x and y gives an extent of 1,
    // where the source has 0.5.
    EXPECT_EQ(copy.GetBounds().GetExtent(), Vector3f(1, 1, 0));
}
} // namespace

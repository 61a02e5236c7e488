// Tests of mesh renderers and mesh batching: the mesh filter hand-over, bounds of static
// batches, and the dynamic-batching limits.
#include "Runtime/Filters/Renderer/MeshBatchRendering.h"
#include "Runtime/Filters/Renderer/RendererTestSupport.h"

namespace
{
class MeshBatchTest : public RendererFixture
{
protected:
    ShaderChannelBindings Bindings(uint32_t mask = 1)
    {
        ShaderChannelBindings b;
        b.Init();
        b.sourceMask = mask;
        return b;
    }
    RenderNode Node(Mesh& mesh)
    {
        MeshRenderer& r = MakeRenderer<MeshRenderer>();
        r.SetSharedMesh(&mesh);
        RenderNode node;
        node.renderer = &r;
        return node;
    }
};

TEST_F(MeshBatchTest, TheMeshFilterHandsItsMeshToTheRenderer)
{
    Mesh& mesh = MakeMesh(6);
    GameObject& go = CreateGameObjectWithComponents("filtered", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_GameObjects.push_back(go.GetInstanceID());
    go.QueryComponent<MeshFilter>()->SetSharedMesh(&mesh);
    MeshRenderer& r = *go.QueryComponent<MeshRenderer>();
    EXPECT_EQ(r.GetCachedMesh(), &mesh);
    EXPECT_EQ(r.GetWorldAABB().GetExtent(), mesh.GetBounds().GetExtent());
    // The mesh's delete notification leaves the renderer drawing nothing.
    DeleteObject(&mesh);
    EXPECT_EQ(r.GetCachedMesh(), nullptr);
    r.Render(0, Bindings());
    EXPECT_TRUE(m_Device.draws.empty());
}

TEST_F(MeshBatchTest, StaticBatchBoundsAreTheUnionOfItsSubMeshes)
{
    Mesh& mesh = MakeMesh(6);
    mesh.SetSubMeshCount(2, false);
    const int32_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5};
    mesh.SetTriangles(a, 3, 0, kPrimitiveTriangles);
    mesh.SetTriangles(b, 3, 1, kPrimitiveTriangles);
    MeshRenderer& r = MakeRenderer<MeshRenderer>();
    r.SetSharedMesh(&mesh);
    r.SetMaterialCount(2);
    r.SetSubsetIndex(0, 0);
    r.SetSubsetIndex(1, 1);
    const AABB s0 = mesh.GetSubMeshFull(0).localAABB, s1 = mesh.GetSubMeshFull(1).localAABB;
    const Vector3f lo = Min(s0.GetMin(), s1.GetMin()), hi = Max(s0.GetMax(), s1.GetMax());
    r.UpdateLocalAABB();
    EXPECT_EQ(r.GetTransformInfo().localAABB.GetCenter(), (lo + hi) * 0.5f);
    // Setting the same mesh again keeps the batch; another mesh drops it.
    r.SetSharedMesh(&mesh);
    EXPECT_EQ(r.GetSubsetIndices().size(), 2u);
    r.SetSharedMesh(&MakeMesh(3));
    EXPECT_TRUE(r.GetSubsetIndices().empty());
}

TEST_F(MeshBatchTest, SmallMeshesBatchDynamicallyWithinTheLimits)
{
    EXPECT_TRUE(CanDynamicBatchMesh(MakeMesh(300), 1, 300));
    EXPECT_FALSE(CanDynamicBatchMesh(MakeMesh(301), 1, 301));
    EXPECT_TRUE(CanDynamicBatchMesh(MakeMesh(300), 0x7, 300));
    EXPECT_FALSE(CanDynamicBatchMesh(MakeMesh(300), 0xF, 300)) << "1200 attributes";

    std::vector<RenderNode> two = {Node(MakeMesh(6)), Node(MakeMesh(6))};
    RenderMeshesBatched(two.data(), 2, true, Bindings());
    EXPECT_EQ(GetLastMeshBatchCounters().dynamicBatches, 1);
    EXPECT_EQ(GetLastMeshBatchCounters().singleDraws, 0);

    std::vector<RenderNode> big = {Node(MakeMesh(6)), Node(MakeMesh(303))};
    RenderMeshesBatched(big.data(), 2, true, Bindings());
    EXPECT_EQ(GetLastMeshBatchCounters().dynamicBatches, 0);
    EXPECT_EQ(GetLastMeshBatchCounters().singleDraws, 2);

    // A run of one, a forbidding flag, and batching switched off all draw singly.
    RenderMeshesBatched(two.data(), 1, true, Bindings());
    EXPECT_EQ(GetLastMeshBatchCounters().singleDraws, 1);
    two[1].flags = kRenderNodeNoBatching;
    RenderMeshesBatched(two.data(), 2, true, Bindings());
    EXPECT_EQ(GetLastMeshBatchCounters().singleDraws, 2);
    two[1].flags = 0;
    RenderMeshesBatched(two.data(), 2, false, Bindings());
    EXPECT_EQ(GetLastMeshBatchCounters().singleDraws, 2);
}
// Meshes that agree on the shader's channels but not on their vertex layout (here one carries
// tangents the shader does not read) never share a batch: the batch holds vertices of the first
// mesh's size, and the second would write its tangents past them.
TEST_F(MeshBatchTest, OnlyMeshesOfOneVertexLayoutShareADynamicBatch)
{
    auto withNormals = [this](bool tangents) -> Mesh& {
        Mesh& mesh = MakeMesh(6);
        const std::vector<Vector3f> normals(6, Vector3f(0, 0, 1));
        mesh.SetNormals(normals.data(), 6);
        if (tangents)
        {
            const std::vector<Vector4f> t(6, Vector4f(1, 0, 0, 1));
            mesh.SetTangents(t.data(), 6);
        }
        return mesh;
    };
    const uint32_t positionsAndNormals = 0x3;
    std::vector<RenderNode> mixed = {Node(withNormals(false)), Node(withNormals(true))};
    RenderMeshesBatched(mixed.data(), 2, true, Bindings(positionsAndNormals));
    EXPECT_EQ(GetLastMeshBatchCounters().dynamicBatches, 0);
    EXPECT_EQ(GetLastMeshBatchCounters().singleDraws, 2);

    Mesh& tangents = withNormals(true);
    std::vector<RenderNode> same = {Node(tangents), Node(withNormals(true))};
    RenderMeshesBatched(same.data(), 2, true, Bindings(positionsAndNormals));
    EXPECT_EQ(GetLastMeshBatchCounters().dynamicBatches, 1);
    EXPECT_EQ(m_Device.GetRecordingVBO()->vertices.size(), size_t(12) * tangents.GetVertexData().GetStream(0).stride);
}

// The device itself refuses a source vertex whose normals or tangents lie past the batch's vertex.
TEST_F(MeshBatchTest, TheDeviceRefusesAVertexLargerThanTheBatchs)
{
    ShaderChannelBindings channels = Bindings(0x3);
    m_Device.BeginDynamicBatching(channels, 0x3, 24, nullptr, 3, 3, kPrimitiveTriangles);
    std::vector<float> source(3 * 10, 0.0f);
    BatchVertexData vd;
    vd.data = reinterpret_cast<const uint8_t*>(source.data());
    vd.stride = 40;
    vd.channelMask = 0x3;
    vd.normalOffset = 12;
    vd.tangentOffset = 24;
    const uint16_t indices[3] = {0, 1, 2};
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, vd, 0, 3, indices, 3, 0);
    m_Device.EndDynamicBatching(0);
    ASSERT_FALSE(m_Device.GetRecordingVBO()->releasedVertices.empty());
    EXPECT_EQ(m_Device.GetRecordingVBO()->releasedVertices.back(), 0u);
}
} // namespace

// Tests of tree billboard batching: batch forming and its limits, outline meshes, the camera
// properties and the device's billboard vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Filters/Renderer/BillboardBatchManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Drives a BillboardBatchManager directly and inspects the entries, batches, meshes and camera
// properties it leaves behind. Tree() builds a source that the fixture keeps, AddEntry hands the
// manager a pointer to it, and Update forms the batches. The entries point at sources and the
// sources at materials, so the manager has to go before either. The last test leaves the manager
// out and calls WriteBillboardInstances on plain arrays.
class BillboardTest : public MeshTestFixture
{
protected:
    void SetUp() override
    {
        MeshTestFixture::SetUp();
        m_Material = Object::Produce<Velto::Material>();
        m_Other = Object::Produce<Velto::Material>();
        // The material key depends on _Color, so trees of m_Other cannot join a batch of
        // m_Material.
        m_Other->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 0, 0, 1));
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, which would free m_Sources before m_Manager.
        // Resetting here ends the manager while the sources and materials it points to still
        // exist.
        m_Manager.reset();
        DeleteObject(m_Material);
        DeleteObject(m_Other);
        MeshTestFixture::TearDown();
    }
    // The returned reference stays valid while more trees are added, because m_Sources holds
    // pointers and growing the vector moves only those. A null material means m_Material, so a
    // tree without one has to have the field cleared afterwards.
    BillboardSourceData& Tree(const char* name, int images, Velto::Material* material = nullptr)
    {
        auto s = std::make_unique<BillboardSourceData>();
        s->name = name;
        s->material = material ? material : m_Material;
        for (int i = 0; i < images; ++i)
            s->imageTexCoords.push_back(Vector4f(float(i), 0, 0.1f, 0.1f));
        const Vector2f quad[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        for (const Vector2f& v : quad)
            s->vertices.push_back(v);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        for (uint16_t i : idx)
            s->indices.push_back(i);
        m_Sources.push_back(std::move(s));
        return *m_Sources.back();
    }
    std::vector<int> BatchSizes() const
    {
        std::vector<int> sizes;
        for (BillboardBatch* b : m_Manager->GetBatches())
            sizes.push_back(b->GetMemberCount());
        // The batch set is ordered by address, which differs from run to run; sorting gives the
        // sizes a fixed order to compare.
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    }
    std::unique_ptr<BillboardBatchManager> m_Manager = std::make_unique<BillboardBatchManager>();
    std::vector<std::unique_ptr<BillboardSourceData>> m_Sources;
    Velto::Material* m_Material = nullptr;
    Velto::Material* m_Other = nullptr;
};

TEST_F(BillboardTest, TooManyImagesIsRefusedWithTheTreesName)
{
    // 33 images is one more than kMaxBillboardImages, so this tree could not fit even an empty
    // batch.
    BillboardEntry* entry = m_Manager->AddEntry(&Tree("Oak", 33));
    // Capturing starts after AddEntry, so the message has to come from Update.
    TestConsoleCapture console;
    m_Manager->Update(false);
    EXPECT_EQ(entry->batch, nullptr);
    EXPECT_TRUE(m_Manager->GetBatches().empty());
    EXPECT_TRUE(console.Contains("Tree 'Oak' have too many billboard images (max 32)."));

    // No images or no material: not batched, silently.
    BillboardSourceData& bare = Tree("Bare", 0);
    BillboardSourceData& loose = Tree("Loose", 2);
    // Tree() swaps a null argument for m_Material, hence the null is set on the source itself.
    loose.material = nullptr;
    EXPECT_FALSE(m_Manager->AddToBatch(*m_Manager->AddEntry(&bare)));
    EXPECT_FALSE(m_Manager->AddToBatch(*m_Manager->AddEntry(&loose)));
}

TEST_F(BillboardTest, BatchesHoldFourTreesOfOneMaterialAndThirtyTwoImages)
{
    struct Case
    {
        int trees;
        int images;
        // Expected member counts in ascending order, as BatchSizes returns them.
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {5, 4, {1, 4}},      // four per batch
        {2, 20, {1, 1}},     // 40 images do not fit in one batch
        {4, 8, {4}},         // exactly 32
        {3, 16, {1, 2}},     // 16 + 16, then the third on its own
    };
    for (const Case& c : cases)
    {
        // A new manager for each case keeps the batches of the previous case out of the count. The
        // old sources stay in m_Sources, unused.
        m_Manager = std::make_unique<BillboardBatchManager>();
        for (int i = 0; i < c.trees; ++i)
            m_Manager->AddEntry(&Tree("Pine", c.images));
        m_Manager->Update(false);
        EXPECT_EQ(BatchSizes(), c.sizes) << c.trees << " trees of " << c.images;
    }
    // Different materials never share.
    m_Manager = std::make_unique<BillboardBatchManager>();
    m_Manager->AddEntry(&Tree("A", 2));
    m_Manager->AddEntry(&Tree("B", 2, m_Other));
    m_Manager->Update(false);
    EXPECT_EQ(BatchSizes(), std::vector<int>({1, 1}));
}

TEST_F(BillboardTest, PerTreePropertiesDoNotChangeTheMaterialKey)
{
    // The key is taken before the per-tree properties are set. If they counted towards it, trees
    // that differ only in these values would stop sharing a batch.
    const int32_t key = BillboardMaterialKey(*m_Material);
    m_Material->SetColor(FastPropertyName("_TreeInfo2"), ColorRGBA(1, 2, 3, 4));
    m_Material->SetColor(FastPropertyName("_ImageTexCoords31"), ColorRGBA(1, 2, 3, 4));
    EXPECT_EQ(BillboardMaterialKey(*m_Material), key);
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBA(0, 1, 0, 1));
    EXPECT_NE(BillboardMaterialKey(*m_Material), key);
}

TEST_F(BillboardTest, RemovingMembersKeepsOrDestroysTheBatchAndSlotsAreReused)
{
    BillboardEntry* a = m_Manager->AddEntry(&Tree("A", 2));
    BillboardEntry* b = m_Manager->AddEntry(&Tree("B", 2));
    m_Manager->Update(false);
    ASSERT_EQ(m_Manager->GetBatches().size(), 1u);
    // This pointer is good only while the batch has a member; the last removal below destroys the
    // batch.
    BillboardBatch* batch = a->batch;
    ASSERT_EQ(batch, b->batch);
    EXPECT_EQ(batch->GetSlot(b), 1);
    // The outline mesh carries the slot in its colour alpha and the outline in its first UVs.
    ASSERT_NE(b->mesh, nullptr);
    // 29 is binary 11101: channel bits 0, 2, 3 and 4 are set and bit 1 is not.
    EXPECT_EQ(b->mesh->GetAvailableChannels(), 29u);
    std::vector<ColorRGBA> colors(4);
    b->mesh->GetColors(colors.data());
    // Entry b sits in slot 1, so its alpha is 1; a tree in slot 0 would carry 0.
    EXPECT_FLOAT_EQ(colors[3].a, 1.0f);
    EXPECT_FLOAT_EQ(colors[3].r, 0.0f);
    dynamic_array<int32_t> triangles;
    b->mesh->GetTriangles(triangles);
    EXPECT_EQ(triangles.size(), 6u);

    // A new batch starts with both flags set. Clearing them by hand makes the later check prove
    // that the removal set them again.
    batch->dirty[0] = batch->dirty[1] = false;
    m_Manager->RemoveEntry(a);
    m_Manager->Update(false); // no purge without a camera: the entry stays
    EXPECT_EQ(m_Manager->GetEntryCount(), 2u);
    m_Manager->Purge();
    EXPECT_EQ(m_Manager->GetEntryCount(), 1u);
    ASSERT_EQ(m_Manager->GetBatches().size(), 1u);
    EXPECT_TRUE(batch->dirty[0] && batch->dirty[1]);
    // The slot is emptied, not closed up. Moving b down to slot 0 would contradict the slot number
    // already stored in its mesh colours.
    EXPECT_EQ(batch->members[0], nullptr);

    BillboardEntry* c = m_Manager->AddEntry(&Tree("C", 2));
    m_Manager->Update(false);
    EXPECT_EQ(c->batch, batch);
    EXPECT_EQ(batch->GetSlot(c), 0); // the freed slot

    m_Manager->RemoveFromBatch(*b);
    m_Manager->RemoveFromBatch(*c);
    // With c gone the batch has no members left and is destroyed, so the batch pointer must not be
    // read from here on.
    EXPECT_TRUE(m_Manager->GetBatches().empty());
    EXPECT_EQ(c->mesh, nullptr);
}

TEST_F(BillboardTest, ChangedSourcesRefreshTheirBatchAndMesh)
{
    BillboardSourceData& source = Tree("A", 2);
    BillboardEntry* entry = m_Manager->AddEntry(&source);
    m_Manager->Update(false);
    BillboardBatch* batch = entry->batch;
    batch->dirty[0] = batch->dirty[1] = false;
    const uint32_t geometry = entry->geometryCrc;
    // Only image data changes here: the batch turns dirty and the entry's copy is refreshed, while
    // the geometry checksum keeps its value.
    source.imageTexCoords[0].x = 9.0f;
    m_Manager->Update(false);
    EXPECT_TRUE(batch->dirty[0]);
    EXPECT_FLOAT_EQ(entry->imageTexCoords[0].x, 9.0f);
    EXPECT_EQ(entry->geometryCrc, geometry);

    // The new vertex has index 4 and forms the triangle 2, 4, 3 on the quad's top edge, so the
    // rebuilt mesh has 5 vertices instead of 4.
    source.vertices.push_back(Vector2f(0.5f, 2.0f));
    source.indices.push_back(2);
    source.indices.push_back(4);
    source.indices.push_back(3);
    m_Manager->Update(false);
    EXPECT_NE(entry->geometryCrc, geometry);
    EXPECT_EQ(entry->mesh->GetVertexCount(), 5u);

    // The source goes: the entry leaves its batch.
    entry->source = nullptr;
    // The entry is still alive and Purge is not called, so this shows Update itself taking an
    // entry without a source out of its batch. It was the sole member, so the batch goes too.
    m_Manager->Update(false);
    EXPECT_EQ(entry->batch, nullptr);
    EXPECT_TRUE(m_Manager->GetBatches().empty());
}

TEST_F(BillboardTest, CameraPropertiesFollowTheCameraAndLayer31SkipsTheUpdate)
{
    FastPropertyName tangent("_BillboardTangent"), normal("_BillboardNormal"), angle("_CameraXZAngle");
    BillboardEntry* entry = m_Manager->AddEntry(&Tree("A", 2));
    struct Case
    {
        Vector3f right, up, forward;
        Vector3f tangent;
    };
    // In the first two cases the tangent is the cross product of forward and world up: (0,0,1) x
    // (0,1,0) = (-1,0,0). Looking straight down makes that product zero, so the third case needs
    // another axis.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0)},
        {Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        // Looking straight down: the right axis.
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.SetColumn(0, Vector4f(c.right, 0));
        m.SetColumn(1, Vector4f(c.up, 0));
        m.SetColumn(2, Vector4f(c.forward, 0));
        // The mask has only bit 31 set. The camera properties must still be published, while the
        // entry stays unbatched through all three cases.
        m_Manager->OnBeforeCameraRender(0x80000000u, m, false);
        EXPECT_EQ(entry->batch, nullptr) << "layer 31 only: no batch update";
        const float* t = m_Manager->GetCameraProperties().FindVector(tangent);
        const float* n = m_Manager->GetCameraProperties().FindVector(normal);
        const float* a = m_Manager->GetCameraProperties().FindFloat(angle);
        // A missing property comes back as null; stopping here keeps the reads below from
        // dereferencing it.
        ASSERT_TRUE(t && n && a);
        EXPECT_NEAR(t[0], c.tangent.x, 1e-5f);
        EXPECT_NEAR(t[2], c.tangent.z, 1e-5f);
        EXPECT_NEAR(n[0], c.tangent.z, 1e-5f);
        EXPECT_NEAR(n[2], -c.tangent.x, 1e-5f);
        // The angle is that of the normal (t.z, -t.x) in the XZ plane, moved into 0 to 2 pi. For
        // the third case atan2(-1, 0) is -1.571, and adding 6.283 gives 4.712.
        float expected = std::atan2(-c.tangent.x, c.tangent.z);
        if (expected < 0)
            expected += 6.2831853f;
        EXPECT_NEAR(a[0], expected, 1e-5f);
        EXPECT_GE(a[0], 0.0f);
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    // Mask 1 includes a layer other than 31, so the same entry is now batched.
    m_Manager->OnBeforeCameraRender(1u, identity, false);
    EXPECT_NE(entry->batch, nullptr);
}

TEST_F(BillboardTest, InstancesWriteOffsetIndicesAndFortyByteVertices)
{
    BillboardSourceData& quad = Tree("Quad", 1);
    BillboardSourceData tri;
    tri.vertices.push_back(Vector2f(0, 0));
    tri.vertices.push_back(Vector2f(1, 0));
    tri.vertices.push_back(Vector2f(0, 1));
    const uint16_t idx[3] = {0, 1, 2};
    for (uint16_t i : idx)
        tri.indices.push_back(i);
    const BillboardSourceData* table[2] = {&quad, &tri};
    // The top byte indexes the table: 0x01000009 picks the triangle, the other two the quad. The
    // lower 24 bits do not affect the choice, and the whole word is copied to the vertices.
    BillboardInstance instances[3] = {
        {{1, 2, 3}, 0x00000007u, {0.1f, 0.2f, 0.3f, 0.4f}},
        {{4, 5, 6}, 0x01000009u, {1, 1, 1, 1}},
        {{7, 8, 9}, 0x00ABCDEFu, {2, 2, 2, 2}},
    };
    static_assert(sizeof(BillboardInstance) == 32 && sizeof(BillboardInstanceVertex) == 40, "device layouts");
    BillboardInstanceVertex vertices[16];
    uint16_t indices[32] = {};
    uint32_t vertexCount = 0, indexCount = 0;
    // The size is given in words, 8 for each of the 3 instances. Vertices add up to 4 + 3 + 4 =
    // 11, and the instances start at 10, 10 + 4 = 14 and 14 + 3 = 17.
    WriteBillboardInstances(vertices, indices, 10, table, instances, 3 * 8, vertexCount, indexCount);
    EXPECT_EQ(vertexCount, 11u);
    // Quad: 6 indices at base 10; the triangle (fewer than four) one word at base 14; quad at 17.
    const uint16_t expected[] = {10, 11, 12, 10, 12, 13, 14, 15, 17, 18, 19, 17, 19, 20};
    ASSERT_EQ(indexCount, 14u);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(vertices[0].position[2], 3.0f);
    EXPECT_EQ(vertices[0].packed, 7u);
    EXPECT_FLOAT_EQ(vertices[2].outline[0], 1.0f);
    EXPECT_FLOAT_EQ(vertices[2].outline[1], 1.0f);
    EXPECT_FLOAT_EQ(vertices[3].data[3], 0.4f);
    EXPECT_EQ(vertices[4].packed, 0x01000009u);
    // Vertex 6 is the triangle's third, after the quad's four; vertex 10 is the last one of the
    // third instance, which starts at 7.
    EXPECT_FLOAT_EQ(vertices[6].outline[1], 1.0f);
    EXPECT_FLOAT_EQ(vertices[10].position[0], 7.0f);

    // An odd last index of a longer list keeps a word of its own.
    BillboardSourceData odd;
    for (int i = 0; i < 3; ++i)
        odd.vertices.push_back(Vector2f(float(i), 0));
    const uint16_t five[5] = {0, 1, 2, 2, 1};
    for (uint16_t i : five)
        odd.indices.push_back(i);
    const BillboardSourceData* oddTable[1] = {&odd};
    BillboardInstance one = {{0, 0, 0}, 0u, {0, 0, 0, 0}};
    // Five indices fill two words and half of a third, so six are written. With base 4 the fifth
    // becomes 1 + 4 = 5 and the zero padding 0 + 4 = 4.
    WriteBillboardInstances(vertices, indices, 4, oddTable, &one, 8, vertexCount, indexCount);
    ASSERT_EQ(indexCount, 6u);
    EXPECT_EQ(indices[4], 5);
    EXPECT_EQ(indices[5], 4); // the padding half, offset like the rest
}
} // namespace

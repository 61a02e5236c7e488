// Canvas batching over hand-made records: depth by overlap, batch runs, the 65535-vertex split,
// canvas alpha, linear colour space and normal transformation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"

using namespace UI;

namespace
{
// Clamps to 0..1 before scaling and adds a half before the cast truncates, so the result is
// rounded to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. A NaN comes out as 0, since fmax
// answers its other argument.
uint8_t ToByteForTest(float v)
{
    return uint8_t(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f);
}

// Quads of one record: n quads of the given rectangle.
struct QuadRecord
{
    // Backing storage for record.vertices. Clearing, resizing or swapping it changes neither
    // record.vertices nor record.vertexCount; Build renews the pointer, but the count is the
    // test's to set.
    std::vector<UIVertex> vertices;
    CanvasRendererRecord record;

    // Every quad repeats the same four corners, going from the minimum corner up the left side and
    // round to the lower right, so 3 quads give 12 vertices at 4 places. A material of 0 makes a
    // record that has vertices and is still not drawn.
    QuadRecord(int material, Rectf rect, int quads = 1, int texture = 0)
    {
        for (int q = 0; q < quads; ++q)
            for (Vector2f corner : {Vector2f(rect.x, rect.y), Vector2f(rect.x, rect.y + rect.height),
                                    Vector2f(rect.x + rect.width, rect.y + rect.height), Vector2f(rect.x + rect.width, rect.y)})
            {
                UIVertex v;
                v.position = Vector3f(corner.x, corner.y, 0.0f);
                vertices.push_back(v);
            }
        record.material = material;
        record.texture = texture;
        // Taken only after the loop, because push_back may move the vector's storage while it
        // grows.
        record.vertices = vertices.data();
        record.vertexCount = int(vertices.size());
        record.localBoundsMin = Vector3f(rect.x, rect.y, 0.0f);
        record.localBoundsMax = Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f);
        // The record's transform starts as identity, so the local rectangle is also the canvas
        // one. A test that changes the transform keeps this rectangle, which matters only when a
        // second record could overlap it.
        record.canvasRect = rect;
    }
};

class CanvasBatchingTest : public testing::Test
{
protected:
    void TearDown() override
    {
        ClearBatchedMeshes(m_Meshes);
        // The provider outlives a test, so it is reset here; otherwise the linear-space test would
        // change the colours expected by those that run after it.
        SetActiveColorSpaceProvider(nullptr);
    }
    // Lists the records in argument order and batches them into m_Meshes. The meshes are not
    // cleared first, so a second call within one test is a rebuild over the earlier result.
    void Build(std::vector<QuadRecord*> quads, float alpha = 1.0f)
    {
        m_Records.clear();
        for (size_t i = 0; i < quads.size(); ++i)
        {
            // The order index follows the argument position, replacing whatever the test or an
            // earlier Build left there.
            quads[i]->record.orderIndex = int(i);
            // Renewed because tests edit the vector after construction. The count is deliberately
            // not renewed: one test needs a record that claims 4 vertices and has a null pointer.
            quads[i]->record.vertices = quads[i]->vertices.data();
            m_Records.push_back(quads[i]->record);
        }
        BuildBatches(m_Records.data(), int(m_Records.size()), m_Meshes, alpha);
    }
    // Reads a colour back as stored in the mesh, after tinting. The mesh index must name a mesh
    // that was built: operator[] adds an entry for an unknown index, and that entry's mesh is
    // null.
    ColorRGBA32 Color(uint32_t mesh, uint32_t vertex)
    {
        const ChannelIterator c =
            m_Meshes[mesh].mesh->GetVertexData().MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
        return c.At<ColorRGBA32>(vertex);
    }

    std::vector<CanvasRendererRecord> m_Records;
    CanvasBatchedMeshMap m_Meshes;
};

TEST_F(CanvasBatchingTest, EmptyCanvasStillHasMeshZero)
{
    Build({});
    // Checked before the first m_Meshes[0], which would itself add the entry if the build had not.
    ASSERT_EQ(1u, m_Meshes.size());
    ASSERT_NE(nullptr, m_Meshes[0].mesh);
    EXPECT_STREQ("BatchedMesh", m_Meshes[0].mesh->GetName());
    EXPECT_EQ(0, m_Meshes[0].GetBatchCount());
}

TEST_F(CanvasBatchingTest, DepthFollowsOverlapAndMaterials)
{
    struct Case
    {
        const char* name;
        int materialB;
        Rectf rectB;
        std::vector<int> batchMaterials;
        std::vector<int> depths;
    };
    const Rectf a(0, 0, 10, 10);
    // Both records start at depth 0; the second rises to 1 only where it overlaps the first with
    // another material. Apart, both stay at 0 and material decides, so 3 is drawn before 5
    // although it was listed later. In the last case the first rectangle ends at x = 10 where the
    // second begins, and 10 < 10 is false, so they overlap.
    const Case cases[] = {
        {"overlapping, one material: one batch", 5, Rectf(5, 5, 10, 10), {5}, {0, 0}},
        {"overlapping, two materials: the later on top", 3, Rectf(5, 5, 10, 10), {5, 3}, {0, 1}},
        {"apart, two materials: by material", 3, Rectf(20, 0, 10, 10), {3, 5}, {0, 0}},
        {"touching edges overlap", 3, Rectf(10, 0, 10, 10), {5, 3}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuadRecord first(5, a), second(c.materialB, c.rectB);
        // Set by hand because the depths are computed here directly, before Build assigns the
        // order.
        first.record.orderIndex = 0;
        second.record.orderIndex = 1;
        CanvasRendererRecord records[] = {first.record, second.record};
        CanvasSortItem items[2];
        ComputeBatchDepths(records, 2, items);
        // The items are read in record order, not draw order: items[i] holds the depth of
        // records[i].
        EXPECT_EQ(c.depths, (std::vector<int>{items[0].depth, items[1].depth}));
        Build({&first, &second});
        std::vector<int> materials(m_Meshes[0].materials.begin(), m_Meshes[0].materials.end());
        EXPECT_EQ(c.batchMaterials, materials);
    }
}

// Across many overlap groups, with touching rectangles, drawn records among undrawn ones and a
// group whose records are all undrawn: each depth is the one a scan of every earlier drawn
// record gives.
TEST(CanvasDepthTest, DepthsOverManyGroupsMatchAScanOfEveryEarlierRecord)
{
    std::vector<CanvasRendererRecord> records(70);
    for (int i = 0; i < 70; ++i)
    {
        CanvasRendererRecord& r = records[size_t(i)];
        // Materials cycle through 1, 2 and 3, so neighbours in the list differ, while overlapping
        // records can still share one.
        r.material = 1 + (i * 7) % 3;
        r.vertexCount = 4;
        r.orderIndex = i;
        // Columns of 10-wide cells 10 apart touch; every fifth record sits across two columns.
        const float x = float((i * 13) % 9) * 10.0f + (i % 5 == 0 ? 5.0f : 0.0f);
        r.canvasRect = Rectf(x, float((i * 5) % 4) * 10.0f, 10.0f, 10.0f);
        // Material 0 with no nested canvas makes a record undrawn despite its 4 vertices. This
        // gives one unbroken stretch, 32 to 47, and scattered single ones such as 3, 14 and the
        // last record, 69.
        if ((i >= 32 && i < 48) || i % 11 == 3)
            r.material = 0;
    }
    std::vector<CanvasSortItem> items(records.size());
    ComputeBatchDepths(records.data(), int(records.size()), items.data());
    for (size_t i = 0; i < records.size(); ++i)
    {
        // An undrawn record is expected at -1, and the loop below then does not run for it.
        int expected = records[i].material == 0 ? -1 : 0;
        // The plain quadratic rule: the highest depth among earlier overlapping drawn records,
        // plus one where the material differs. Record 12 (x 30, y 0, material 1) touches record 5
        // (x 25, y 10, material 3, depth 0), so it expects 1. Using items[k] is sound because each
        // earlier depth was itself compared in a previous round.
        for (size_t k = 0; k < i && expected != -1; ++k)
            if (records[k].material != 0 && CanvasRectsOverlap(records[k].canvasRect, records[i].canvasRect))
                expected = std::max(expected, items[k].depth + (records[k].material == records[i].material ? 0 : 1));
        EXPECT_EQ(expected, items[i].depth) << i;
    }
}

// Sorting spans several overlap groups, negative material, texture and order values (runtime
// objects have negative ids), undrawn records between drawn ones, and two records with every key
// equal (a mask's unmask record shares its renderer's order): each drawn record comes out once,
// in order of depth, material, texture and order.
TEST(CanvasSortTest, DrawnRecordsComeOutOnceInKeyOrder)
{
    std::vector<QuadRecord> quads;
    for (int i = 0; i < 40; ++i)
    {
        // Rectangles 8 wide on a grid of step 6 overlap their neighbours, which gives the sort
        // several depths to order.
        const float x = float((i * 7) % 5) * 6.0f, y = float((i * 3) % 4) * 6.0f;
        quads.emplace_back(i % 3 == 0 ? -2000 : (i % 3 == 1 ? -5 : 9), Rectf(x, y, 8.0f, 8.0f), 1, (i % 2) ? -3 : 7);
        // Order values mostly fall as the list goes on (39 for record 1, 38 for record 2), so
        // output left in list order would not pass. Every ninth record shares -1.
        quads.back().record.orderIndex = i % 9 == 0 ? -1 : 40 - i;
    }
    // The two ways of being undrawn: no material here, no vertices on the next line.
    quads[5].record.material = 0;
    quads[23].record.vertexCount = 0;
    // The whole record is copied, vertex pointer included, so the twins agree in rectangle and in
    // every sort key. They also get the same depth: record 31 overlaps what record 30 does, and
    // its twin has the same material and adds nothing.
    quads[31].record = quads[30].record;
    std::vector<CanvasRendererRecord> records;
    for (QuadRecord& q : quads)
        records.push_back(q.record);
    std::vector<CanvasSortItem> items(records.size());
    ComputeBatchDepths(records.data(), int(records.size()), items.data());
    std::vector<CanvasRendererRecord> sorted(records.size());
    const int drawn = SortCanvasRenderers(records.data(), int(records.size()), sorted.data());
    // 40 records less the two made undrawn.
    ASSERT_EQ(38, drawn);

    // Sorted records carry no depth, so it is looked up through the vertex pointer and order
    // index. For the twins the first match answers for both, which is right because their depths
    // are equal.
    auto depthOf = [&](const CanvasRendererRecord& r) {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].vertices == r.vertices && records[i].orderIndex == r.orderIndex)
                return items[i].depth;
        // Differs from the -1 of an undrawn record; the check for at least 0 below rejects both.
        return -2;
    };
    auto keys = [&](const CanvasRendererRecord& r) {
        return std::make_tuple(depthOf(r), r.material, r.texture, r.orderIndex);
    };
    // A multiset, since the twins' shared pointer has to be counted twice.
    std::multiset<const UIVertex*> seen;
    for (int i = 0; i < drawn; ++i)
    {
        EXPECT_GE(depthOf(sorted[size_t(i)]), 0);
        seen.insert(sorted[size_t(i)].vertices);
        if (i > 0)
        {
            // Not strictly less, because the twins compare equal. Tuples compare from the left, so
            // texture counts only when depth and material tie.
            EXPECT_LE(keys(sorted[size_t(i - 1)]), keys(sorted[size_t(i)])) << "at " << i;
        }
    }
    EXPECT_EQ(2u, seen.count(quads[30].vertices.data()));
    EXPECT_EQ(0u, seen.count(quads[5].vertices.data()));
    EXPECT_EQ(0u, seen.count(quads[23].vertices.data()));
}

TEST_F(CanvasBatchingTest, UndrawableRecordsAreLeftOut)
{
    QuadRecord noMaterial(0, Rectf(0, 0, 10, 10)), drawn(4, Rectf(0, 0, 10, 10)), noVertices(4, Rectf(0, 0, 1, 1));
    noVertices.vertices.clear();
    noVertices.record.vertexCount = 0;
    Build({&noMaterial, &drawn, &noVertices});
    ASSERT_EQ(1, m_Meshes[0].GetBatchCount());
    // Only the drawn quad's vertices: the record without material has 4 of its own, which would
    // make 8.
    EXPECT_EQ(4u, m_Meshes[0].mesh->GetVertexCount());
}

// Sub-mesh bounds and vertex ranges are what reading the positions back through the indices
// gives, for whole quads (signed zeros and a NaN among them), for a record of three vertices
// that shifts later quads off their boundary, and for a record naming vertices it does not
// bring, whose vertices keep the defaults of new vertices.
TEST_F(CanvasBatchingTest, SubMeshBoundsAndRangesMatchTheIndexedPositions)
{
    QuadRecord zeros(1, Rectf(0, 0, 2, 2), 2), apart(2, Rectf(5, 5, 1, 1)), odd(3, Rectf(1, 1, 1, 1)),
        after(1, Rectf(30, 0, 1, 1)), missing(2, Rectf(40, 0, 1, 1));
    // Negative zeros equal positive ones under ==, so only the byte comparison below can tell
    // whether the sign survived.
    zeros.vertices[0].position = Vector3f(-0.0f, 0.0f, -0.0f);
    zeros.vertices[1].position.z = 0.0f;
    zeros.vertices[5].position.y = NAN;
    odd.vertices.resize(3);
    odd.record.vertexCount = 3;
    const auto check = [&](const char* name) {
        SCOPED_TRACE(name);
        Mesh& mesh = *m_Meshes[0].mesh;
        for (int k = 0; k < mesh.GetSubMeshCount(); ++k)
        {
            // Copied by value, because the two recalculations below overwrite the sub-mesh in
            // place.
            const SubMesh built = mesh.GetSubMeshFull(k);
            mesh.RecalculateSubMeshVertexRange(k);
            mesh.RecalculateSubMeshBounds(k);
            const SubMesh& read = mesh.GetSubMeshFull(k);
            EXPECT_EQ(read.firstVertex, built.firstVertex) << k;
            EXPECT_EQ(read.vertexCount, built.vertexCount) << k;
            // Compares bytes, so a zero of the other sign counts as a difference.
            EXPECT_EQ(0, memcmp(&read.localAABB, &built.localAABB, sizeof(AABB))) << k;
        }
    };
    Build({&zeros, &apart});
    check("whole quads");
    Build({&zeros, &odd, &after, &apart});
    check("a three-vertex record");
    std::vector<UIVertex>().swap(missing.vertices); // a null vertex pointer with a count of 4
    Build({&zeros, &missing, &apart});
    check("a record without its vertices");
    // Its place is taken by the next record's vertices, and the last four keep the defaults.
    const VertexData& data = m_Meshes[0].mesh->GetVertexData();
    const ChannelIterator positions = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    // 8 + 4 + 4: the record without vertices still counts with the 4 it claims.
    ASSERT_EQ(16u, data.GetVertexCount());
    EXPECT_EQ(apart.vertices[0].position, positions.At<Vector3f>(8));
    for (uint32_t v = 12; v < 16; ++v)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), positions.At<Vector3f>(v)) << v;
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), Color(0, v)) << v;
    }
}

TEST_F(CanvasBatchingTest, CanvasAlphaScalesVertexAlphaAndZeroBatchesNothing)
{
    QuadRecord quad(1, Rectf(0, 0, 10, 10));
    Build({&quad}, 0.5f);
    EXPECT_EQ(128, Color(0, 0).a) << "255 x 128/255";
    EXPECT_EQ(255, Color(0, 0).r);
    // BuildBatches is called directly to pass a count of 0 while m_Meshes still holds the batch
    // built above, so this also shows that the old batch goes.
    m_Records = {quad.record};
    BuildBatches(m_Records.data(), 0, m_Meshes, 0.0f);
    EXPECT_EQ(0, m_Meshes[0].GetBatchCount());
}

TEST_F(CanvasBatchingTest, LinearSpaceConvertsColourButNotAlpha)
{
    SetActiveColorSpaceProvider([] { return int(kLinearColorSpace); });
    QuadRecord quad(1, Rectf(0, 0, 10, 10));
    // Red and alpha both start at 10 to show the difference: red takes the linear part of the
    // curve and ends at 1, alpha stays 10. Green at 200 takes the power part and ends at 147.
    for (UIVertex& v : quad.vertices)
        v.color = ColorRGBA32(10, 200, 255, 10);
    quad.record.color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    Build({&quad});
    const ColorRGBA32 c = Color(0, 0);
    EXPECT_EQ(ToByteForTest(10.0f / 255.0f / 12.92f), c.r);
    EXPECT_EQ(ToByteForTest(std::pow((200.0f / 255.0f + 0.055f) / 1.055f, 2.4f)), c.g);
    EXPECT_EQ(255, c.b);
    EXPECT_EQ(10, c.a);
}

TEST_F(CanvasBatchingTest, MeshesSplitBetweenBatchesAndAnOversizedRunIsRefused)
{
    // Four runs of 17,500 vertices (70,000): alternating materials over one spot.
    std::vector<QuadRecord> runs;
    // Each run lies over the previous one with the other material, so the depths are 0, 1, 2 and 3
    // and equal materials cannot merge into one batch.
    for (int i = 0; i < 4; ++i)
        runs.emplace_back(1 + (i % 2), Rectf(0, 0, 10, 10), 17500 / 4);
    Build({&runs[0], &runs[1], &runs[2], &runs[3]});
    ASSERT_NE(nullptr, m_Meshes[1].mesh);
    // Three runs make 52,500 vertices; a fourth would make 70,000 and pass 65,535, so it opens
    // mesh 1.
    EXPECT_EQ(3, m_Meshes[0].GetBatchCount());
    EXPECT_EQ(52500u, m_Meshes[0].mesh->GetVertexCount());
    EXPECT_EQ(1, m_Meshes[1].GetBatchCount());
    EXPECT_EQ(17500u, m_Meshes[1].mesh->GetVertexCount());

    TestConsoleCapture console;
    // 17,500 quads in a single record, hence one batch of 70,000 vertices; splitting happens only
    // between batches.
    QuadRecord huge(1, Rectf(0, 0, 10, 10), 70000 / 4);
    Build({&huge});
    EXPECT_TRUE(console.Contains("Canvas element contains more than 65535 vertices. This is not supported"));
    EXPECT_EQ(0, m_Meshes[0].GetBatchCount()) << "the lone oversized batch is the first: mesh 0 gets none";
    EXPECT_TRUE(m_Meshes[1].refused);
    EXPECT_EQ(1, m_Meshes[1].GetBatchCount()) << "its lists stay sized";
    EXPECT_EQ(0u, m_Meshes[1].mesh->GetVertexCount());
}

// A rebuild refills the meshes it keeps: nothing of the earlier build shows through (a nested
// canvas's batch stays without indices), and a mesh past the last one built goes.
TEST_F(CanvasBatchingTest, RebuildRefillsKeptMeshesAndDropsTheRest)
{
    std::vector<QuadRecord> runs;
    for (int i = 0; i < 4; ++i)
        runs.emplace_back(1 + (i % 2), Rectf(0, 0, 10, 10), 17500 / 4);
    Build({&runs[0], &runs[1], &runs[2], &runs[3]});
    ASSERT_NE(nullptr, m_Meshes[1].mesh);
    // Kept to show that the rebuild reuses the same Mesh object rather than making a new one.
    Mesh* first = m_Meshes[0].mesh;

    // The nested record has neither material nor vertices and is drawn only through its
    // nestedCanvas flag. The quad overlaps it with another material and so comes after it, which
    // makes the nested batch number 0.
    QuadRecord nested(0, Rectf(0, 0, 10, 10)), quad(2, Rectf(0, 0, 10, 10));
    nested.vertices.clear();
    nested.record.vertexCount = 0;
    nested.record.nestedCanvas = true;
    Build({&nested, &quad});
    EXPECT_EQ(first, m_Meshes[0].mesh);
    // Holds whether the rebuild erased the entry or only emptied it, since operator[] adds a fresh
    // one with a null mesh.
    EXPECT_EQ(nullptr, m_Meshes[1].mesh);
    ASSERT_EQ(2, m_Meshes[0].GetBatchCount());
    EXPECT_EQ(1, m_Meshes[0].nestedFlags[0]);
    EXPECT_EQ(4u, first->GetVertexCount());
    ASSERT_EQ(2, first->GetSubMeshCount());
    EXPECT_EQ(0u, first->GetSubMeshFull(0).indexCount);
    // Two triangles for the one quad.
    EXPECT_EQ(6u, first->GetSubMeshFull(1).indexCount);
    EXPECT_EQ(255, Color(0, 3).r);
}

TEST_F(CanvasBatchingTest, NormalsAreRescaledByTheFirstColumn)
{
    QuadRecord scaled(1, Rectf(0, 0, 1, 1)), flat(1, Rectf(0, 0, 1, 1));
    scaled.record.transform.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    // The first column has no length to divide by. The expected -3 is the default normal's z of -1
    // times the scale of 3, so no rescaling takes place; with a uniform scale of 2, the factor 1/2
    // brings -2 back to -1.
    flat.record.transform.SetScale(Vector3f(0.0f, 3.0f, 3.0f));
    for (auto* q : {&scaled, &flat})
    {
        Build({q});
        const ChannelIterator n =
            m_Meshes[0].mesh->GetVertexData().MakeChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
        const Vector3f normal = n.At<Vector3f>(0);
        EXPECT_FLOAT_EQ(q == &scaled ? -1.0f : -3.0f, normal.z);
    }
}
// Every channel of a record under a skewed, translated matrix, with colours changing from vertex
// to vertex, against the plain per-vertex arithmetic; the mesh bounds are the positions' box.
TEST_F(CanvasBatchingTest, VerticesMatchThePlainTransformAndTint)
{
    QuadRecord q(1, Rectf(-2, 1, 3, 5), 2);
    Matrix4x4f& m = q.record.transform;
    // Laid out column by column: elements 0 to 2 are the first column, and 12 to 14 the
    // translation.
    const float columns[16] = {0.8f, 0.3f, -0.2f, 0, -0.5f, 1.7f, 0.1f, 0, 0.25f, -0.4f, 1.1f, 0, 7.5f, -3.25f, 0.5f, 1};
    for (int k = 0; k < 16; ++k)
        m.GetPtr()[k] = columns[k];
    q.record.color = ColorRGBA(0.9f, 0.6f, 0.3f, 0.8f);
    const ColorRGBA32 shades[3] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(10, 128, 200, 77),
                                   ColorRGBA32(0, 1, 254, 255)};
    for (size_t v = 0; v < q.vertices.size(); ++v)
    {
        UIVertex& in = q.vertices[v];
        in.position.z = float(v) * 0.75f - 2.0f;
        // Runs of one normal and of one tangent, and changes, the tangent's w alone among them.
        in.normal = Vector3f(0.1f * float(v / 2), -1.0f, 0.5f);
        // From vertex 4 to vertex 5 only w changes, because v / 3 is 1 for both while v / 5 goes
        // from 0 to 1. A tangent reused on the strength of x, y and z alone would fail there.
        in.tangent = Vector4f(1.0f, 0.2f * float(v / 3), -0.3f, (v / 5) % 2 ? 1.0f : -1.0f);
        in.uv0 = Vector2f(float(v), 0.5f);
        in.uv1 = Vector2f(-1.0f, float(v) * 0.25f);
        // The shades run 0, 2, 1, 1, 0, 2, 2, 1 over the eight vertices.
        in.color = shades[(v * 7 / 3) % 3]; // runs of one colour and changes
    }
    Build({&q});
    const VertexData& data = m_Meshes[0].mesh->GetVertexData();
    const auto channel = [&](int c, int format, int dimension) { return data.MakeChannelIterator(c, format, dimension); };
    const ChannelIterator positions = channel(kShaderChannelVertex, kChannelFormatFloat, 3);
    const ChannelIterator normals = channel(kShaderChannelNormal, kChannelFormatFloat, 3);
    const ChannelIterator tangents = channel(kShaderChannelTangent, kChannelFormatFloat, 4);
    const ChannelIterator uv0 = channel(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    const ChannelIterator uv1 = channel(kShaderChannelTexCoord1, kChannelFormatFloat, 2);
    // One over the length of the matrix's first column, the factor applied to normals and tangents
    // alike.
    const float scale = 1.0f / std::sqrt(0.8f * 0.8f + 0.3f * 0.3f + 0.2f * 0.2f);
    // Turns a direction, leaving the translation out. Each matrix element is multiplied by the
    // scale before the component, and that order matters: the results are compared exactly, and
    // another grouping could round differently.
    const auto direction = [&](const Vector3f& d) {
        const float* c = columns;
        return Vector3f(c[0] * scale * d.x + c[4] * scale * d.y + c[8] * scale * d.z,
                        c[1] * scale * d.x + c[5] * scale * d.y + c[9] * scale * d.z,
                        c[2] * scale * d.x + c[6] * scale * d.y + c[10] * scale * d.z);
    };
    MinMaxAABB box;
    ASSERT_EQ(data.GetVertexCount(), q.vertices.size());
    for (uint32_t v = 0; v < q.vertices.size(); ++v)
    {
        const UIVertex& in = q.vertices[v];
        const Vector3f p = m.MultiplyPoint3(in.position);
        box.Encapsulate(p);
        const Vector3f n = direction(in.normal);
        const Vector3f t = direction(Vector3f(in.tangent.x, in.tangent.y, in.tangent.z));
        const Vector3f& gotP = positions.At<Vector3f>(v);
        const Vector3f& gotN = normals.At<Vector3f>(v);
        const Vector4f& gotT = tangents.At<Vector4f>(v);
        EXPECT_EQ(std::make_tuple(p.x, p.y, p.z), std::make_tuple(gotP.x, gotP.y, gotP.z)) << v;
        EXPECT_EQ(std::make_tuple(n.x, n.y, n.z), std::make_tuple(gotN.x, gotN.y, gotN.z)) << v;
        // The tangent's w is expected unchanged; only x, y and z are turned.
        EXPECT_EQ(std::make_tuple(t.x, t.y, t.z, in.tangent.w), std::make_tuple(gotT.x, gotT.y, gotT.z, gotT.w)) << v;
        EXPECT_EQ(in.uv0, uv0.At<Vector2f>(v));
        EXPECT_EQ(in.uv1, uv1.At<Vector2f>(v));
        // Only the record's tint applies, as canvas and group alpha are both 1. A green of 128
        // under 0.6 gives 76.8 and so 77.
        const ColorRGBA32 expected(ToByteForTest(float(in.color.r) / 255.0f * 0.9f),
                                   ToByteForTest(float(in.color.g) / 255.0f * 0.6f),
                                   ToByteForTest(float(in.color.b) / 255.0f * 0.3f),
                                   ToByteForTest(float(in.color.a) / 255.0f * 0.8f));
        EXPECT_EQ(expected, Color(0, v)) << v;
    }
    const AABB bounds = m_Meshes[0].mesh->GetBounds();
    // The expected box goes through the same conversion to centre and extent, so the exact
    // comparison does not meet a rounding difference of its own.
    EXPECT_EQ(AABB(box).m_Center, bounds.m_Center);
    EXPECT_EQ(AABB(box).m_Extent, bounds.m_Extent);
}
} // namespace

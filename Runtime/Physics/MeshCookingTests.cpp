/*
 * Tests the path from engine mesh to kit mesh one stage at a time: the memory stream, the
 * extraction of triangles, the cooking, and the reading back of cooked bytes. Later tests put the
 * finished meshes and a height field into the scene as hand-made static actors and cast rays at
 * them through the manager. Those actors' shapes carry a test collider in userData, so that a hit
 * can be traced to a component. Bad input is expected to give null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
class MeshCookingTest : public PhysicsTest
{
protected:
    // An empty list leaves the mesh without vertices, the case that extraction passes over
    // silently.
    Mesh& MakeMesh(const std::vector<Vector3f>& vertices)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        mesh->SetName("probe");
        if (!vertices.empty())
            mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
        return *mesh;
    }
    // Each pair is a topology and its indices. A failed ASSERT in here leaves only this helper,
    // not the test that called it.
    void SetSubMeshes(Mesh& mesh, const std::vector<std::pair<int, std::vector<uint16_t>>>& subMeshes)
    {
        mesh.SetSubMeshCount(int(subMeshes.size()), false);
        for (size_t i = 0; i < subMeshes.size(); ++i)
            ASSERT_TRUE(mesh.SetTrianglesU16(subMeshes[i].second.data(), uint32_t(subMeshes[i].second.size()), int(i),
                                             subMeshes[i].first));
    }
    static Matrix4x4f Identity()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
};

// The three low bits of i choose the signs of x, y and z: i = 5 is binary 101 and gives (1, -1,
// 1).
std::vector<Vector3f> CubeCorners()
{
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    return corners;
}

// A cube with its corners repeated per face: 24 vertices, 12 triangles.
void MakeFaceCube(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices)
{
    const std::vector<Vector3f> c = CubeCorners();
    // Each row walks round the edge of one face, so corners 0, 1, 2 and 0, 2, 3 split it into two
    // triangles.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& face : faces)
    {
        // Taken before the face's corners are added: the second face starts at 4 and gets the
        // indices 4, 5, 6, 4, 6, 7.
        const uint16_t base = uint16_t(vertices.size());
        for (int corner : face)
            vertices.push_back(c[size_t(corner)]);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(base + i));
    }
}
} // namespace

TEST_F(MeshCookingTest, StreamGrowsByTheWriteRuleAndReadsOnlyWhatItHolds)
{
    MemoryStream stream;
    std::vector<uint8_t> bytes(5000, 7);
    // The first write of 5000 bytes leaves twice that as capacity, while the size counts only what
    // was written.
    EXPECT_EQ(5000u, stream.write(bytes.data(), 5000));
    EXPECT_EQ(10000u, stream.GetCapacity());
    EXPECT_EQ(5000u, stream.GetSize());
    // 5100 bytes still fit in 10000, so the buffer does not grow.
    stream.write(bytes.data(), 100);
    EXPECT_EQ(10000u, stream.GetCapacity());
    std::vector<uint8_t> back(20000);
    // A read asking for too much gets what is there, 5000 + 100 bytes, and the next one gets 0.
    EXPECT_EQ(5100u, stream.read(back.data(), 20000));
    EXPECT_EQ(0u, stream.read(back.data(), 1));

    uint8_t wrapped[3] = {1, 2, 3};
    // A wrapped buffer follows the same rule: 8 bytes are asked for and 3 delivered.
    MemoryStream reader(wrapped, 3);
    uint8_t out[8] = {};
    EXPECT_EQ(3u, reader.read(out, 8));
    EXPECT_EQ(3, out[2]);
}

TEST_F(MeshCookingTest, ExtractionJoinsSubMeshesWeldsAndRefusesOtherTopologies)
{
    LogRecorder log;
    CollisionMeshData data;
    // No vertices: nothing, and no message.
    EXPECT_FALSE(ExtractCollisionData(MakeMesh({}), data));
    EXPECT_EQ(nullptr, CreateCollisionMesh(MakeMesh({}), false, Identity(), 0));
    EXPECT_TRUE(LogRecorder::Entries().empty());

    std::vector<Vector3f> points;
    // Points along a parabola, no two of them equal, so welding merges nothing and the indices can
    // be compared directly.
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f(float(i), float(i * i), 0.0f));
    Mesh& mixed = MakeMesh(points);
    // The strip of four gives two triangles, the strip of three gives one, and the list's triangle
    // is copied as it is: twelve indices in all.
    SetSubMeshes(mixed, {{kPrimitiveTriangleStrip, {0, 1, 2, 3}}, {kPrimitiveTriangleStrip, {4, 5, 6}},
                         {kPrimitiveTriangles, {7, 6, 5}}});
    ASSERT_TRUE(ExtractCollisionData(mixed, data));
    // Strips become lists with their winding kept, in sub-mesh order.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 7, 6, 5}), data.indices);

    Mesh& quads = MakeMesh(points);
    // The first sub-mesh is fine, but the second fails the whole mesh and is the one named in the
    // message.
    SetSubMeshes(quads, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveQuads, {0, 1, 2, 3}}});
    EXPECT_EQ(nullptr, CreateCollisionMesh(quads, false, Identity(), 0));
    const LogRecorder::Entry* entry = log.Find("unsupported primitive type");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Quads\". Please use "
              "either \"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your "
              "model's Import Settings. Mesh asset path \"\" Mesh name \"probe\"",
              entry->message);
    EXPECT_EQ(uint32_t(kLogModeError), entry->mode);

    std::vector<Vector3f> cube;
    std::vector<uint16_t> indices;
    MakeFaceCube(cube, indices);
    Mesh& faces = MakeMesh(cube);
    SetSubMeshes(faces, {{kPrimitiveTriangles, indices}});
    // data still holds the previous mesh's result, so this also shows that extraction starts
    // afresh.
    ASSERT_TRUE(ExtractCollisionData(faces, data));
    // The three copies of each corner, one per adjoining face, weld into one: 24 / 3 = 8.
    EXPECT_EQ(8u, data.vertices.size());
    // The indices must have been rewritten to the welded vertices, since the originals ran up to
    // 23.
    for (uint16_t index : data.indices)
        EXPECT_LT(index, 8);
    // The remap has one entry for each vertex before welding, not after.
    EXPECT_EQ(24u, data.remap.size());
}

TEST_F(MeshCookingTest, CookedMeshesRoundTripAndRayHitsNameTheSourceTriangle)
{
    // Triangle 1 has no area: it is not cooked, and triangle 2 keeps its source index.
    Mesh& floor = MakeMesh({Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 0, 1), Vector3f(-1, 0, 1),
                            Vector3f(5, 0, 5)});
    SetSubMeshes(floor, {{kPrimitiveTriangles, {0, 1, 2, 4, 4, 4, 0, 2, 3}}});
    IPhysics* module = GetIPhysics();
    ASSERT_NE(nullptr, module);
    dynamic_array<uint8_t> cooked;
    module->CookCollisionMeshData(floor, false, 3, cooked);
    ASSERT_FALSE(cooked.empty());
    EXPECT_EQ(0u, GetPhysicsCooking()->getParams().targetPlatform);
    auto* mesh = static_cast<PhysicsKit::TriangleMesh*>(
        module->CreateMeshFromCookedData(false, cooked.data(), int32_t(cooked.size())));
    ASSERT_NE(nullptr, mesh);
    // Three source triangles less the one without area.
    EXPECT_EQ(2u, mesh->getNbTriangles());
    // Vertex 4 stays, although the only triangle using it was dropped.
    EXPECT_EQ(5u, mesh->getNbVertices());

    // The collider only names the kit shape here; its own box sits far away.
    GameObject& ground = Make("ground", nullptr, Vector3f(100, 0, 0));
    PhysicsKit::RigidStatic* actor = GetPhysicsSDK()->createRigidStatic(PhysicsKit::Pose());
    PhysicsKit::Shape* shape =
        actor->createShape(PhysicsKit::Geometry::Mesh(*mesh, PhysicsKit::Vec3(1, 1, 1)), *GetDefaultKitMaterial());
    TTestCollider& collider = Add<TTestCollider>(ground);
    // The manager's ray goes through this pointer to reach a component, so it must be set before
    // the cast.
    shape->userData = &collider;
    GetPhysicsScene()->addActor(*actor);
    RaycastHit hit;
    // At x = -0.5, z = 0.5 the ray lands on the side of the diagonal where z is greater than x,
    // which is triangle 0, 2, 3. It is the second cooked triangle, but the hit gives its source
    // index 2.
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(-0.5f, 1, 0.5f), Vector3f(0, -1, 0)), hit, -1, 10.0f));
    EXPECT_EQ(2, hit.faceIndex);
    // The actor goes before the mesh that its shape uses.
    actor->release();
    module->ReleaseTriangleMesh(mesh);

    // A convex hull of a cube's 24 face vertices: its 8 corners.
    std::vector<Vector3f> cube;
    std::vector<uint16_t> indices;
    MakeFaceCube(cube, indices);
    Mesh& box = MakeMesh(cube);
    SetSubMeshes(box, {{kPrimitiveTriangles, indices}});
    // Extraction has already welded the 24 vertices to 8, and each of those is a corner of the
    // hull.
    auto* hull = static_cast<PhysicsKit::ConvexMesh*>(CreateCollisionMesh(box, true, Identity(), 0));
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(8u, hull->getNbVertices());
    module->ReleaseConvexMesh(hull);
}

TEST_F(MeshCookingTest, BadMeshDataAndDamagedCookedBytesGiveNull)
{
    LogRecorder log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<Vector3f> vertices;
        std::vector<uint16_t> indices;
    };
    // A coordinate that is not a number, one far too large, and three points on a line, whose
    // triangle has no area. Each is tried both as triangles and as a hull.
    for (const Case& c : {Case{{Vector3f(0, 0, 0), Vector3f(nan, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2}},
                          Case{{Vector3f(0, 0, 0), Vector3f(1e30f, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2}},
                          Case{{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, {0, 1, 2}}})
    {
        Mesh& mesh = MakeMesh(c.vertices);
        SetSubMeshes(mesh, {{kPrimitiveTriangles, c.indices}});
        EXPECT_EQ(nullptr, CreateCollisionMesh(mesh, false, Identity(), 0));
        EXPECT_EQ(nullptr, CreateCollisionMesh(mesh, true, Identity(), 0));
    }

    // Cooked bytes: empty, foreign, cut short, or with counts their bytes do not hold.
    Mesh& quad = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1)});
    SetSubMeshes(quad, {{kPrimitiveTriangles, {0, 1, 2}}});
    MemoryStream stream;
    ASSERT_TRUE(CookMeshToStream(quad, false, Identity(), 0, stream));
    // A separate copy, so that each damaged version below starts from intact bytes and differs in
    // one respect only.
    std::vector<uint8_t> good(stream.GetData(), stream.GetData() + stream.GetSize());
    EXPECT_EQ(nullptr, CreateMeshFromCookedData(false, good.data(), 0));
    // Triangle bytes are complete here, but they are asked for as a hull.
    EXPECT_EQ(nullptr, CreateMeshFromCookedData(true, good.data(), int32_t(good.size())));
    // A single missing byte is enough to be refused.
    EXPECT_EQ(nullptr, CreateMeshFromCookedData(false, good.data(), int32_t(good.size()) - 1));
    std::vector<uint8_t> bigCount = good;
    bigCount[12] = 0xFF;
    bigCount[13] = 0xFF;
    bigCount[14] = 0xFF;
    EXPECT_EQ(nullptr, CreateMeshFromCookedData(false, bigCount.data(), int32_t(bigCount.size())));
    std::vector<uint8_t> badIndex = good;
    // The 36 bytes stepped over are three vertices of 12 bytes each. An index of 9 names none of
    // the vertices 0 to 2.
    badIndex[20 + 36] = 9;
    EXPECT_EQ(nullptr, CreateMeshFromCookedData(false, badIndex.data(), int32_t(badIndex.size())));
    // The untouched bytes still load, so the refusals above come from the damage.
    auto* mesh = static_cast<PhysicsKit::TriangleMesh*>(CreateMeshFromCookedData(false, good.data(), int32_t(good.size())));
    ASSERT_NE(nullptr, mesh);
    mesh->release();
}

TEST_F(MeshCookingTest, TheModuleMakesHeightFieldsThatTheManagersRaysHit)
{
    IPhysics* module = GetIPhysics();
    ASSERT_NE(nullptr, module);
    // A 4 x 3 ramp rising 10 samples a row.
    std::vector<PhysicsKit::HeightFieldSample> samples(12);
    // Samples are stored row by row, three to a row, so i / 3 is the row and the heights run 0,
    // 10, 20, 30.
    for (uint32_t i = 0; i < 12; ++i)
        samples[i].height = int16_t(10 * (i / 3));
    PhysicsKit::HeightFieldDesc desc;
    desc.nbRows = 4;
    desc.nbColumns = 3;
    desc.samples = samples.data();
    // One short of 4 x 3 = 12, so the descriptor contradicts itself.
    desc.sampleCount = 11;
    {
        // The recorder lives only in this block and watches just the two refused calls.
        LogRecorder log;
        EXPECT_EQ(nullptr, module->CreateHeightField(&desc));
        // A null descriptor is reported with a message of its own.
        EXPECT_EQ(nullptr, module->CreateHeightField(nullptr));
        const LogRecorder::Entry* refused = log.Find("createHeightField: the sample count is not rows x columns");
        ASSERT_NE(nullptr, refused);
        EXPECT_EQ(uint32_t(kLogModeError), refused->mode);
        EXPECT_EQ(1, log.Count("no height-field descriptor given"));
    }
    desc.sampleCount = 12;
    auto* field = static_cast<PhysicsKit::HeightField*>(module->CreateHeightField(&desc));
    ASSERT_NE(nullptr, field);

    // Placed at x = 100, so that the test collider's own shape stays out of the ray's way.
    GameObject& ground = Make("terrain", nullptr, Vector3f(100, 0, 0));
    PhysicsKit::RigidStatic* actor = GetPhysicsSDK()->createRigidStatic(PhysicsKit::Pose(PhysicsKit::Vec3(0, 1, 0), {}));
    // The factors scale the height by 0.1, the row spacing by 2 and the column spacing by 1.
    PhysicsKit::Shape* shape = actor->createShape(PhysicsKit::Geometry::HeightFieldGeometry(*field, 0.1f, 2.0f, 1.0f),
                                                  *GetDefaultKitMaterial());
    ASSERT_NE(nullptr, shape);
    TTestCollider& collider = Add<TTestCollider>(ground);
    shape->userData = &collider;
    GetPhysicsScene()->addActor(*actor);
    // Row 1.5 of the ramp lies at x = 3, 1.5 samples x 10 x 0.1 above the actor.
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(3, 10, 1), Vector3f(0, -1, 0)), hit, -1, 20.0f));
    // The actor's y of 1 plus the ramp's 1.5.
    EXPECT_NEAR(2.5f, hit.point.y, 1e-3f);
    EXPECT_EQ(&collider, hit.collider);
    // A height field has no source mesh triangle to name, so the hit reports -1.
    EXPECT_EQ(-1, hit.faceIndex);
    // The ramp rises 1 over 2 along x: its normal leans back along -x.
    EXPECT_NEAR(-0.4472f, hit.normal.x, 1e-3f);
    // The slope gives the direction (-1, 2); divided by its length, the root of 5, that is -0.4472
    // and 0.8944.
    EXPECT_NEAR(0.8944f, hit.normal.y, 1e-3f);
    // As with the mesh, the actor is released before the field its shape uses.
    actor->release();
    field->release();
}

// Fuzz target of the kit's cooked-mesh reader and of cooking. Input: byte 0 picks the path
// (byte % 4): 0 a whole cooked triangle block, 1 a whole cooked convex block, 2 and 3 a vertex
// count (bytes 1-2), then that many vertices (12 bytes each) and 16-bit indices to the end, cooked
// as a triangle mesh (2) or a hull (3) and read back. A mesh that comes out is put in a shape and
// ray-tested, then released.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/PhysicsKit/fuzz/CookedMeshKit.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

using namespace CookedMeshFuzz;

namespace
{
// Takes over whichever mesh it is given and releases it at the end. A caller passes one mesh and
// null for the other, so a block the kit refused arrives as two nulls and returns at once.
void Exercise(Kit& kit, PhysicsKit::TriangleMesh* triangles, PhysicsKit::ConvexMesh* convex)
{
    if (triangles == nullptr && convex == nullptr)
        return;
    PhysicsKit::Material* material = kit.physics->createMaterial(0.5f, 0.5f, 0.0f);
    PhysicsKit::RigidStatic* actor = kit.physics->createRigidStatic(PhysicsKit::Pose());
    const PhysicsKit::Geometry geometry = triangles
                                              ? PhysicsKit::Geometry::Mesh(*triangles, PhysicsKit::Vec3(1, 1, 1))
                                              : PhysicsKit::Geometry::Convex(*convex, PhysicsKit::Vec3(1, 1, 1));
    if (PhysicsKit::Shape* shape = actor->createShape(geometry, *material))
    {
        PhysicsKit::QueryHit hit;
        PhysicsKit::GeometryQuery::raycast(PhysicsKit::Vec3(0, 10, 0), PhysicsKit::Vec3(0, -1, 0), *shape,
                                           PhysicsKit::Pose(), 100.0f, hit);
        // A ray that misses leaves no shape in the hit, so only a real hit is held to naming a
        // face. Hulls are left out of this check.
        if (triangles && hit.shape)
            VELTO_FUZZ_CHECK(hit.faceIndex >= 0, "a mesh hit names no triangle");
    }
    // The actor goes first because its shape was built from the material and the mesh, which are
    // let go after it.
    actor->release();
    material->release();
    if (triangles)
        triangles->release();
    if (convex)
        convex->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Kit& kit = GetKit();
    VELTO_FUZZ_CHECK(kit.physics != nullptr && kit.cooking != nullptr, "the kit did not start");
    const int path = data[0] % 4;
    const GuardedBuffer body(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    const uint8_t* bytes = static_cast<const uint8_t*>(body.Data());
    const size_t length = size - 1;
    if (path < 2)
    {
        ByteSource source(bytes, length);
        if (path == 0)
            Exercise(kit, kit.physics->createTriangleMesh(source), nullptr);
        else
            Exercise(kit, nullptr, kit.physics->createConvexMesh(source));
        return 0;
    }
    if (length < 2)
        return 0;
    // The count is stored low byte first, so bytes 08 00 mean 8 vertices and the largest count is
    // 65535.
    uint32_t vertexCount = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8);
    // A count larger than the input can fill is cut down instead of refused: with length 26 and a
    // stored count of 5, (26 - 2) / 12 leaves 2 vertices.
    if (size_t(vertexCount) * 12 > length - 2)
        vertexCount = uint32_t((length - 2) / 12);
    std::vector<PhysicsKit::Vec3> points(vertexCount);
    if (vertexCount > 0)
        std::memcpy(points.data(), bytes + 2, size_t(vertexCount) * 12);
    const size_t rest = length - 2 - size_t(vertexCount) * 12;
    // An odd last byte is dropped. The copy goes through memcpy because the indices can start at
    // an unaligned address.
    std::vector<uint16_t> indices(rest / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), bytes + 2 + size_t(vertexCount) * 12, indices.size() * 2);
    ByteSink sink;
    if (path == 2)
    {
        PhysicsKit::TriangleMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = vertexCount;
        desc.triangles = indices.data();
        // One or two indices left over after the last full triangle are not handed to the cooking.
        desc.triangleCount = uint32_t(indices.size() / 3);
        // This shares the top bit of the vertex count's high byte, so it is set when the stored
        // count is 32768 or more, even if the count was cut down above.
        desc.flipNormals = (bytes[1] & 0x80) != 0;
        // Refusing arbitrary points or indices is a valid outcome; only data that did cook must
        // read back.
        if (!kit.cooking->cookTriangleMesh(desc, sink))
            return 0;
        ByteSource source(sink.data.data(), sink.data.size());
        PhysicsKit::TriangleMesh* mesh = kit.physics->createTriangleMesh(source);
        // What the kit cooked, it reads back.
        VELTO_FUZZ_CHECK(mesh != nullptr, "a cooked triangle mesh does not read back");
        Exercise(kit, mesh, nullptr);
        return 0;
    }
    // Path 3 ends up here. A hull is built from the points alone, so the indices are ignored.
    PhysicsKit::ConvexMeshDesc desc;
    desc.points = points.data();
    desc.pointCount = vertexCount;
    if (!kit.cooking->cookConvexMesh(desc, sink))
        return 0;
    ByteSource source(sink.data.data(), sink.data.size());
    PhysicsKit::ConvexMesh* mesh = kit.physics->createConvexMesh(source);
    VELTO_FUZZ_CHECK(mesh != nullptr, "a cooked hull does not read back");
    VELTO_FUZZ_CHECK(mesh->getNbVertices() <= 256, "a hull has more than 256 vertices");
    Exercise(kit, nullptr, mesh);
    return 0;
}

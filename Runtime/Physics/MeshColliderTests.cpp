/*
 * Drives MeshCollider through its setters and through transform changes, using small meshes built
 * in code. The results are read from the kit shape's geometry, the kit meshes' reference counts
 * and the recorded log. Refusals for concave shapes on moving bodies are queued, so that test has
 * to step the simulation before it looks for the message. The last test lets a convex body fall
 * onto a concave floor.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
class MeshColliderTest : public PhysicsTest
{
protected:
    // A closed tetrahedron, so the same mesh serves as a hull and as triangles.
    Mesh& MakeTetrahedron()
    {
        Mesh* mesh = Object::Produce<Mesh>();
        // Kept by ID and not by pointer, since a test may delete the mesh itself.
        m_Assets.push_back(mesh->GetInstanceID());
        mesh->SetName("tetra");
        const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        mesh->SetVertices(points, 4);
        // Neighbouring faces run along their shared edge in opposite directions, so the winding is
        // consistent and the normals point outwards: 0, 2, 1 faces down -z.
        const uint16_t indices[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
        mesh->SetSubMeshCount(1, false);
        mesh->SetTrianglesU16(indices, 12, 0, kPrimitiveTriangles);
        return *mesh;
    }
    MeshCollider& AddMeshCollider(GameObject& gameObject, Mesh& mesh, bool convex = false)
    {
        MeshCollider& collider = Add<MeshCollider>(gameObject);
        // Set before the mesh, when there is nothing to build yet. The other order would first try
        // a triangle mesh, which a non-kinematic body refuses.
        if (convex)
            collider.SetConvex(true);
        collider.SetSharedMesh(&mesh);
        return collider;
    }
};
} // namespace

TEST_F(MeshColliderTest, ScaleUsesTheSharedMeshUnlessItMirrorsOrSkews)
{
    Mesh& mesh = MakeTetrahedron();
    GameObject& rock = Make("rock");
    // A uniform scale is carried by the shape, so the cached mesh serves as it is.
    rock.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider& collider = AddMeshCollider(rock, mesh);
    ASSERT_NE(nullptr, collider.GetShape());
    const PhysicsKit::Geometry& shared = collider.GetShape()->getGeometry();
    EXPECT_TRUE(collider.UsesSharedPhysicsMesh());
    EXPECT_EQ(mesh.GetCollisionCache().triangleMesh, shared.triangleMesh);
    EXPECT_FLOAT_EQ(2.0f, shared.scale.y);

    // The transform change rebuilds the shape, so the reference named shared is not read after
    // this. The -1 on the diagonal forces a baked copy, and the shape's own scale returns to 1.
    rock.GetTransform().SetLocalScale(Vector3f(1, -1, 1));
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_FALSE(collider.UsesSharedPhysicsMesh());
    PhysicsKit::TriangleMesh* owned = collider.GetShape()->getGeometry().triangleMesh;
    EXPECT_NE(mesh.GetCollisionCache().triangleMesh, owned);
    EXPECT_FLOAT_EQ(1.0f, collider.GetShape()->getGeometry().scale.y);
    // The collider's reference and the shape's.
    EXPECT_EQ(2u, owned->getReferenceCount());

    // Back to a positive scale: the shared mesh again, held by the cache and the shape; the owned
    // one was released, never the shared one.
    auto* cached = static_cast<PhysicsKit::TriangleMesh*>(mesh.GetCollisionCache().triangleMesh);
    // Only the cache's reference is left, because the first shape gave up its own when it was
    // replaced.
    EXPECT_EQ(1u, cached->getReferenceCount());
    // Uneven but positive, so no baking is needed and the factor 3 shows up in the shape.
    rock.GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_TRUE(collider.UsesSharedPhysicsMesh());
    EXPECT_FLOAT_EQ(3.0f, collider.GetShape()->getGeometry().scale.y);
    EXPECT_EQ(2u, cached->getReferenceCount());
}

TEST_F(MeshColliderTest, ConcaveMeshesRefuseTriggersAndDynamicBodies)
{
    Mesh& mesh = MakeTetrahedron();
    LogRecorder log;
    GameObject& crate = Make("crate");
    Rigidbody& body = Add<Rigidbody>(crate);
    MeshCollider& collider = AddMeshCollider(crate, mesh);
    // The refusal leaves no shape and, so far, no log entry: the message is only queued.
    EXPECT_EQ(nullptr, collider.GetShape());
    EXPECT_EQ(0, log.Count("Non-convex MeshCollider with non-kinematic Rigidbody"));
    // The step writes out the queued message, with the object's path and the mesh's name added.
    m_Manager->Simulate();
    const LogRecorder::Entry* entry = log.Find("Non-convex MeshCollider with non-kinematic Rigidbody");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Velto 5.\nIf you want "
              "to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component. Scene "
              "hierarchy path \"crate\", Mesh asset path \"\" Mesh name \"tetra\"",
              entry->message);
    // A kinematic body may carry a concave mesh, so the rebuild now succeeds.
    body.SetIsKinematic(true);
    collider.ReCreate();
    EXPECT_NE(nullptr, collider.GetShape());

    // Unlike the body refusal this one is logged at once, and the flag stays false.
    collider.SetIsTrigger(true);
    EXPECT_FALSE(collider.GetIsTrigger());
    EXPECT_EQ(1, log.Count("Triggers on concave MeshColliders are not supported"));
    // Convex has to come first; the same trigger request is then accepted.
    collider.SetConvex(true);
    collider.SetIsTrigger(true);
    EXPECT_TRUE(collider.GetIsTrigger());
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(PhysicsKit::kGeometryConvexMesh, collider.GetShape()->getGeometryType());
    // Refused while the collider is a trigger, which adds the second message and leaves it convex.
    collider.SetConvex(false);
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_EQ(2, log.Count("Triggers on concave MeshColliders are not supported"));
}

TEST_F(MeshColliderTest, TheSameMeshKeepsTheShapeAndADestroyedMeshTakesIt)
{
    Mesh& mesh = MakeTetrahedron();
    Mesh& other = MakeTetrahedron();
    GameObject& rock = Make("rock");
    MeshCollider& collider = AddMeshCollider(rock, mesh);
    PhysicsKit::Shape* shape = collider.GetShape();
    ASSERT_NE(nullptr, shape);
    // The ID equals the one the shape was built from, so the call returns early and the shape
    // pointer stays the same.
    collider.SetSharedMesh(&mesh);
    EXPECT_EQ(shape, collider.GetShape());
    // A different mesh rebuilds even while disabled.
    collider.SetEnabled(false);
    collider.SetSharedMesh(&other);
    EXPECT_EQ(other.GetInstanceID(), collider.GetSharedMesh());
    collider.SetEnabled(true);
    ASSERT_NE(nullptr, collider.GetShape());

    // Read beforehand, because the reference is dead after the deletion.
    const int32_t id = other.GetInstanceID();
    DeleteObject(&other);
    EXPECT_EQ(nullptr, collider.GetShape());
    // Losing the shape does not clear the reference.
    EXPECT_EQ(id, collider.GetSharedMesh());
}

TEST_F(MeshColliderTest, ConvexBodiesFallOntoAMeshFloor)
{
    Mesh* floorMesh = Object::Produce<Mesh>();
    m_Assets.push_back(floorMesh->GetInstanceID());
    const Vector3f corners[4] = {Vector3f(-10, 0, -10), Vector3f(10, 0, -10), Vector3f(10, 0, 10),
                                 Vector3f(-10, 0, 10)};
    floorMesh->SetVertices(corners, 4);
    const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};
    floorMesh->SetSubMeshCount(1, false);
    floorMesh->SetTrianglesU16(quad, 6, 0, kPrimitiveTriangles);
    GameObject& floor = Make("floor");
    // The floor has no Rigidbody, so a concave mesh is allowed.
    AddMeshCollider(floor, *floorMesh);
    ASSERT_NE(nullptr, floor.QueryComponent<Collider>()->GetShape());

    Mesh& rockMesh = MakeTetrahedron();
    GameObject& rock = Make("rock", nullptr, Vector3f(0, 3, 0));
    Rigidbody& body = Add<Rigidbody>(rock);
    // The rock's body is not kinematic, so it needs the hull.
    AddMeshCollider(rock, rockMesh, true);
    ASSERT_NE(nullptr, rock.QueryComponent<Collider>()->GetShape());
    // 150 steps of 0.02 make 3 seconds, time enough to drop 3 units and settle. The clock is moved
    // by hand before each step.
    for (int i = 0; i < 150; ++i)
    {
        m_Time->fixedTime.currentTime += 0.02;
        m_Manager->Simulate();
    }
    // The tetrahedron's lowest points lie at its local y = 0, so resting on its base puts the
    // origin near the floor's height.
    EXPECT_NEAR(0.0f, rock.GetTransform().GetPosition().y, 0.2f);
    // Either state will do, as the body may not have fallen asleep by the last step.
    EXPECT_TRUE(body.IsSleeping() || std::fabs(body.GetVelocity().y) < 0.05f);
}

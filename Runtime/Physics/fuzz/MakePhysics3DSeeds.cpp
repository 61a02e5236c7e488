// Writes the seed corpus of the stored 3D physics fuzz target: each class through the engine's own
// writer, behind the byte that picks the class and the read.
#include <cstdio>
#include <string>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/fuzz/FuzzPhysicsClasses.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

// Starts the classes and the kit, then fills one object per class with chosen values and writes it
// into the folder given. The number passed to FuzzWriteSelectedSeeds stays the same for variants
// of one class. The settings and the mesh collider are changed after their first write and written
// again, so the order of the statements decides what each seed holds.
VELTO_IMPLEMENT_CLASS(TFuzzBoxCollider)


int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    StartFuzzPhysics();
    const std::string folder = argv[1];
    PhysicsManager* settings = Object::Produce<PhysicsManager>();
    settings->Reset();
    settings->m_Gravity = Vector3f(0.5f, -20.0f, 0.0f);
    // Clears bit 9 of row 3 and leaves the row's other bits as Reset set them.
    settings->m_LayerCollisionMatrix[3] &= ~(1u << 9);
    settings->m_SolverIterationCount = 12;
    FuzzWriteSelectedSeeds(folder, "settings", 0, *settings);
    // The matrix now ends after row 7, so this seed stores a short array. The changed row 3 is
    // still in it.
    settings->m_LayerCollisionMatrix.resize_uninitialized(8);
    FuzzWriteSelectedSeeds(folder, "settings-short", 0, *settings);
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->SetName("Bouncy");
    material->bounciness = 0.8f;
    material->frictionCombine = 2;
    FuzzWriteSelectedSeeds(folder, "material", 1, *material);
    Rigidbody* rigidbody = Object::Produce<Rigidbody>();
    rigidbody->Reset();
    rigidbody->SetMass(2.0f);
    rigidbody->SetInterpolation(1);
    rigidbody->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotation);
    rigidbody->SetCollisionDetectionMode(1);
    FuzzWriteSelectedSeeds(folder, "rigidbody", 2, *rigidbody);
    TFuzzBoxCollider* collider = Object::Produce<TFuzzBoxCollider>();
    collider->Reset();
    collider->SetIsTrigger(true);
    collider->SetMaterial(material);
    FuzzWriteSelectedSeeds(folder, "collider", 3, *collider);
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    mesh->SetVertices(points, 4);
    // Four triangles over the four points, which close a tetrahedron.
    const uint16_t indices[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    mesh->SetSubMeshCount(1, false);
    mesh->SetTrianglesU16(indices, 12, 0, kPrimitiveTriangles);
    MeshCollider* meshCollider = Object::Produce<MeshCollider>();
    meshCollider->Reset();
    meshCollider->SetConvex(true);
    meshCollider->SetSharedMesh(mesh);
    meshCollider->SetMaterial(material);
    FuzzWriteSelectedSeeds(folder, "meshcollider", 4, *meshCollider);
    // The same object again, now concave and with an empty mesh reference; the material stays set.
    meshCollider->SetConvex(false);
    meshCollider->SetSharedMesh(PPtr<Mesh>());
    FuzzWriteSelectedSeeds(folder, "meshcollider-concave", 4, *meshCollider);
    return 0;
}

// Writes the whole-file seeds of 3D physics for the scene-file fuzz target: a bundle whose
// "mainData" holds the global managers with a PhysicsManager (its default material set) and a
// level of a camera, a floor and two bodies, with two physic materials; with "meshes" the level
// also holds two meshes and mesh colliders over them (a concave floor and a convex body). The
// program writes the bundle into a scratch folder and copies "mainData" to the path given.
//
//   fuzz_physics3d_scene_seeds OUTPUT_FILE [meshes]
#include <string>
#include <vector>
#include <unistd.h>

#include "Classes/LinkedRegistrations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/DataFolder/DataFolderWriter.h"
#include "Tools/DataFolder/SceneSeedWriter.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Builds a small physics level in memory and has it written out as a seed. main reads the
// arguments and hands AddPhysicsLevel to WriteSceneSeed as a callback; this flag carries the mesh
// option across, as the callback has no parameter for it. The callback makes the materials,
// adjusts the physics manager, then builds the game objects and, if asked, the meshes with their
// colliders. What goes into the scene is also appended to the made list.
bool g_WithMeshes = false;

// The local counter is taken by reference and moves on with each asset added; AddGameObjects then
// receives the same counter, so numbering carries on from the assets. No failure is reported from
// here: the error string is unnamed and the result is true.
bool AddPhysicsLevel(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t,
                     const std::vector<Object*>& managers, std::vector<Object*>& made, std::string&)
{
    AddEmptyPreloadList(shared, made);

    // Ice sets the friction fields and rubber the bounce fields, so the two store different
    // values. Ice becomes the manager's default below; rubber is assigned to the rock, so without
    // meshes it is written but no collider here uses it.
    PhysicMaterial* ice = Object::Produce<PhysicMaterial>();
    ice->Reset();
    ice->SetName("Ice");
    ice->dynamicFriction = 0.02f;
    ice->staticFriction = 0.05f;
    ice->frictionCombine = 1;
    PhysicMaterial* rubber = Object::Produce<PhysicMaterial>();
    rubber->Reset();
    rubber->SetName("Rubber");
    rubber->bounciness = 0.9f;
    rubber->bounceCombine = 3;
    for (PhysicMaterial* material : {ice, rubber})
    {
        made.push_back(material);
        scene.AddObject(local++, *material);
    }
    // The manager is found by type, not by position in the list. If none derives from
    // PhysicsManager, the loop changes nothing.
    for (Object* manager : managers)
        if (manager->IsDerivedFrom<PhysicsManager>())
        {
            PhysicsManager& settings = *static_cast<PhysicsManager*>(manager);
            settings.m_DefaultMaterial = ice;
            settings.m_Gravity = Vector3f(0.0f, -12.0f, 0.0f);
            // Clears bit 8 in row 8 and keeps the other bits: the pair of layer 8 with itself is
            // switched off. The crate below is put on that layer.
            settings.m_LayerCollisionMatrix[8] &= ~(1u << 8);
        }

    // The component names are a variable argument list, so the closing nullptr is what ends it.
    GameObject& cameraObject = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 2, -10));
    GameObject& ball = CreateGameObjectWithComponents("Ball", "Transform", "Rigidbody", nullptr);
    ball.FindTransform()->SetLocalPosition(Vector3f(0, 3, 0));
    Rigidbody& ballBody = *ball.QueryComponent<Rigidbody>();
    ballBody.SetMass(2.0f);
    ballBody.SetInterpolation(1);
    ballBody.SetCollisionDetectionMode(2);
    GameObject& crate = CreateGameObjectWithComponents("Crate", "Transform", "Rigidbody", nullptr);
    crate.FindTransform()->SetLocalPosition(Vector3f(1.5f, 1, 0));
    crate.SetLayer(8);
    Rigidbody& crateBody = *crate.QueryComponent<Rigidbody>();
    crateBody.SetConstraints(Rigidbody::kFreezeRotation | Rigidbody::kFreezePositionZ);
    crateBody.SetIsKinematic(true);
    // A body nested under the crate's body. Its position is set after the parent, so it is local:
    // with the crate at (1.5, 1, 0), the handle sits at (1.5, 1.5, 0).
    GameObject& child = CreateGameObjectWithComponents("Handle", "Transform", "Rigidbody", nullptr);
    child.FindTransform()->SetParent(crate.FindTransform());
    child.FindTransform()->SetLocalPosition(Vector3f(0, 0.5f, 0));
    std::vector<GameObject*> objects = {&cameraObject, &ball, &crate, &child};
    if (g_WithMeshes)
    {
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        // A flat grid of 5 x 5 points, 2 apart and centred on the origin: x = 0 gives -4 and x = 4
        // gives 4.
        for (int z = 0; z < 5; ++z)
            for (int x = 0; x < 5; ++x)
                points.emplace_back(float(x * 2 - 4), 0.0f, float(z * 2 - 4));
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x)
            {
                // The corners of one grid cell, with 5 points to a row. For z = 1, x = 1 they are
                // 6, 7, 11 and 12, giving triangles 6, 11, 7 and 7, 11, 12. The 16 cells make 32
                // triangles.
                const uint16_t a = uint16_t(z * 5 + x), b = uint16_t(a + 1), c = uint16_t(a + 5), d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        Mesh* floorMesh = MakeTriangleMesh("Floor", points, indices);
        // A tetrahedron: four corners and four faces of three indices each.
        Mesh* rockMesh =
            MakeTriangleMesh("Rock", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)},
                             {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
        for (Mesh* mesh : {floorMesh, rockMesh})
        {
            made.push_back(mesh);
            scene.AddObject(local++, *mesh);
        }
        // The floor has a collider but no Rigidbody, and convex is not set on it; the rock gets
        // both a body and a convex collider.
        GameObject& floor = CreateGameObjectWithComponents("Floor", "Transform", "MeshCollider", nullptr);
        floor.QueryComponent<MeshCollider>()->SetSharedMesh(floorMesh);
        GameObject& rock = CreateGameObjectWithComponents("Rock", "Transform", "Rigidbody", "MeshCollider", nullptr);
        rock.FindTransform()->SetLocalPosition(Vector3f(-1.5f, 2, 0));
        rock.QueryComponent<MeshCollider>()->SetConvex(true);
        rock.QueryComponent<MeshCollider>()->SetSharedMesh(rockMesh);
        rock.QueryComponent<MeshCollider>()->SetMaterial(rubber);
        objects.push_back(&floor);
        objects.push_back(&rock);
    }
    AddGameObjects(scene, local, objects);
    made.insert(made.end(), objects.begin(), objects.end());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a missing output path, 1 for a failed write, 0 for success.
    if (argc < 2)
        return 2;
    // Any other second argument is ignored and gives the level without meshes.
    g_WithMeshes = argc > 2 && std::string(argv[2]) == "meshes";
    ReferenceLinkedRegistrations();
    const bool written = WriteSceneSeed("fuzz_physics3d_scene_seeds", "Levels/Physics3D.scene", &AddPhysicsLevel, argv[1]);
    // Objects were made and never woken: the process ends without the class teardown.
    _exit(written ? 0 : 1);
}

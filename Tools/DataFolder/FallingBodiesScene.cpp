/*
 * Builds the level in memory from the engine's own classes and adds it to the level file. The
 * script is made first, since the cubes' behaviours refer to it, and the builder stops there with
 * false if that fails. The two meshes follow, then the game objects whose colliders use them, with
 * one local identifier counter running through all the steps. Everything made ends up in the made
 * list, which the caller deletes once the files are written.
 */
#include "Tools/DataFolder/FallingBodiesScene.h"

#include <vector>

#include "Classes/FallingBodySample.h"
#include "Classes/GUIWindowSample.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
bool AddFallingBodiesScene(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t,
                           const std::vector<Object*>&, std::vector<Object*>& made, std::string& error)
{
    MonoScript* script = AddSampleScript(scene, local, kFallingBodySampleClass, "falling bodies'", made, error);
    if (!script)
        return false;
    AddEmptyPreloadList(shared, made);

    // A 20 m floor of 2 m cells at height 0, and a unit cube.
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
    // Eleven points a side bound ten cells: x = 0 gives -10 and x = 10 gives 10. Points are stored
    // row by row, so the one at (x, z) has index z * 11 + x, which the cell loop relies on.
    for (int z = 0; z <= 10; ++z)
        for (int x = 0; x <= 10; ++x)
            points.emplace_back(float(x * 2 - 10), 0.0f, float(z * 2 - 10));
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x)
        {
            // The first cell has a = 0, b = 1, c = 11, d = 12 and gives triangles 0, 11, 1 and 1,
            // 11, 12, wound so that the floor faces up. The highest index is 120, well within 16
            // bits.
            const uint16_t a = uint16_t(z * 11 + x), b = uint16_t(a + 1), c = uint16_t(a + 11), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    Mesh* floorMesh = MakeTriangleMesh("Floor", points, indices);
    const std::vector<Vector3f> cube = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, -0.5f),
                                        Vector3f(-0.5f, 0.5f, -0.5f), Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0.5f, -0.5f, 0.5f),
                                        Vector3f(0.5f, 0.5f, 0.5f),   Vector3f(-0.5f, 0.5f, 0.5f)};
    // Two triangles for each of the six faces over eight shared corners, wound to face outwards; a
    // reordered corner list needs new indices.
    Mesh* cubeMesh = MakeTriangleMesh("Cube", cube, {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                     2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3});
    for (Mesh* mesh : {floorMesh, cubeMesh})
    {
        // The meshes are stored in the level file itself, not in the shared-assets file.
        made.push_back(mesh);
        scene.AddObject(local++, *mesh);
    }

    GameObject& cameraObject = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 2, -12));
    cameraObject.SetTag(5);  // "MainCamera"
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.20f, 0.25f, 0.30f, 1.0f));

    GameObject& floor = CreateGameObjectWithComponents("Floor", "Transform", "MeshCollider", nullptr);
    floor.QueryComponent<MeshCollider>()->SetSharedMesh(floorMesh);
    std::vector<GameObject*> objects = {&cameraObject, &floor};
    const float heights[3] = {2.0f, 3.5f, 5.0f};
    const char* names[3] = {"Cube 1", "Cube 2", "Cube 3"};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& body = CreateGameObjectWithComponents(names[i], "Transform", "Rigidbody", "MeshCollider", nullptr);
        // The cubes stand at x = -3, 0 and 3; being one unit wide, they start with gaps of two
        // units between them.
        body.FindTransform()->SetLocalPosition(Vector3f(float(i - 1) * 3.0f, heights[i], 0.0f));
        MeshCollider& collider = *body.QueryComponent<MeshCollider>();
        // A mesh collider on a moving body has to be convex, so the flag is in place before the
        // mesh is assigned.
        collider.SetConvex(true);
        collider.SetSharedMesh(cubeMesh);
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        body.AppendComponentNoMessages(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        objects.push_back(&body);
    }
    AddGameObjects(scene, local, objects);
    made.insert(made.end(), objects.begin(), objects.end());
    return true;
}
} // namespace

DataFolderOptions FallingBodiesDataFolderOptions()
{
    return SampleLevelDataFolderOptions("com.velto.fallingbodies", "Levels/FallingBodies.scene", &AddFallingBodiesScene);
}

/*
 * Puts a level built in memory into a scene file and a shared file, and makes the camera, mesh,
 * script and options that sample levels have in common. Objects are produced first and gathered in
 * a LevelContent; AddLevel then gives the assets their places in the shared file before it writes
 * the scene objects that may refer to them. Scene ids come from one counter passed by reference,
 * so the helpers can run one after another without clashes. Id 1 of the shared file belongs to the
 * preload list.
 */
#include "Tools/DataFolder/LevelContent.h"

#include "Classes/GUIWindowSample.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

void AddLevel(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, LevelContent& made,
              std::vector<Object*>& owned)
{
    PreloadData* preload = Object::Produce<PreloadData>();
    preload->SetName("");
    // Assets are numbered from 2 in the order they were made: three of them take 2, 3 and 4.
    int64_t assetLocal = 2;
    for (Object* asset : made.assets)
    {
        preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
        // The mapping and the AddObject below must use the same id, so the increment waits for the
        // later of the two.
        scene.MapReference(asset->GetInstanceID(), 2, assetLocal);
        shared.AddObject(assetLocal++, *asset);
    }
    shared.AddObject(1, *preload);
    for (Object* object : made.sceneObjects)
        scene.AddObject(local++, *object);
    AddGameObjects(scene, local, made.gameObjects);
    owned.push_back(preload);
    owned.insert(owned.end(), made.assets.begin(), made.assets.end());
    owned.insert(owned.end(), made.sceneObjects.begin(), made.sceneObjects.end());
    owned.insert(owned.end(), made.gameObjects.begin(), made.gameObjects.end());
}

Camera& SetUpPictureCamera(GameObject& cameraObject, float z, float orthographicSize)
{
    // The game object must already have a Transform and a Camera, since both lookups are used
    // straight away.
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 0, z));
    cameraObject.SetTag(5); // "MainCamera"
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(orthographicSize);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetNear(0.3f);
    camera.SetFar(40.0f);
    return camera;
}

Mesh* MakeTriangleMesh(const char* name, const std::vector<Vector3f>& points, const std::vector<uint16_t>& indices)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(points.data(), int(points.size()));
    mesh->SetSubMeshCount(1, false);
    mesh->SetTrianglesU16(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
    // The bounds come from the vertices, so they are computed after those are set. The mesh goes
    // into no list here; the caller has to keep it.
    mesh->RecalculateBounds();
    return mesh;
}

void AddEmptyPreloadList(SerializedFileWriter& shared, std::vector<Object*>& made)
{
    PreloadData* preload = Object::Produce<PreloadData>();
    preload->SetName("");
    made.push_back(preload);
    shared.AddObject(1, *preload);
}

MonoScript* AddSampleScript(SerializedFileWriter& scene, int64_t& local, const char* className, const char* owner,
                            std::vector<Object*>& made, std::string& error)
{
    ScriptingClassPtr sampleClass = FindScriptingClass(kSampleScriptImage, "", className);
    // A class that is not found and a script that cannot be made end in the same error, with local
    // and made unchanged.
    MonoScript* script = sampleClass ? CreateMonoScriptForClass(sampleClass) : nullptr;
    if (!script)
    {
        error = std::string("the ") + owner + " script class is not registered in " + kSampleScriptImage;
        return nullptr;
    }
    made.push_back(script);
    scene.AddObject(local++, *script);
    return script;
}

void AddGameObjects(SerializedFileWriter& scene, int64_t& local, const std::vector<GameObject*>& objects)
{
    for (GameObject* go : objects)
    {
        scene.AddObject(local++, *go);
        // With local at 10, an object with two components takes 10, 11 and 12.
        for (int i = 0; i < go->GetComponentCount(); ++i)
            scene.AddObject(local++, go->GetComponentAtIndex(i));
    }
}

DataFolderOptions SampleLevelDataFolderOptions(const char* bundleIdentifier, const char* scene,
                                               bool (*addScene)(SerializedFileWriter&, int64_t&, SerializedFileWriter&, int32_t,
                                                                const std::vector<Object*>&, std::vector<Object*>&, std::string&))
{
    DataFolderOptions options;
    options.bundleIdentifier = bundleIdentifier;
    options.scriptImages = {kSampleScriptImage};
    options.scenes = {scene};
    GameManager* scripting = GetManagerByIndexPtr(kMonoManagerSlot);
    options.sceneWriter = [scripting, addScene](SerializedFileWriter& file, int64_t& local, SerializedFileWriter& shared,
                                                int32_t spriteMaterialID, const std::vector<Object*>& managers,
                                                std::vector<Object*>& made, std::string& error) {
        // Put back before addScene runs, so that the scripts it makes use the manager captured
        // above.
        SetManagerPtrByIndex(kMonoManagerSlot, scripting);
        return addScene(file, local, shared, spriteMaterialID, managers, made, error);
    };
    return options;
}

/*
 * Builds a level of two game objects, a camera and one that carries a script, and adds them to the
 * level file. The script asset comes first because the behaviour refers to it; without it the
 * builder returns false and adds no game object. What it makes is left in the made list for the
 * caller to delete.
 */
#include "Tools/DataFolder/GUISampleScene.h"

#include "Classes/GUIWindowSample.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
bool AddGUISampleScene(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t,
                       const std::vector<Object*>&, std::vector<Object*>& made, std::string& error)
{
    MonoScript* script = AddSampleScript(scene, local, kGUIWindowSampleClass, "GUI sample's", made, error);
    if (!script)
        return false;
    AddEmptyPreloadList(shared, made);

    GameObject& cameraObject = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 0, -10));
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.42f, 0.55f, 0.62f, 1.0f));

    GameObject& sampleObject = CreateGameObjectWithComponents("GUI Sample", "Transform", nullptr);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    sampleObject.AppendComponentNoMessages(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    // The instance is asked for after SetScript, which ties the behaviour to its class, and the
    // name is set before AddGameObjects so that it is written with the level. Without an instance
    // the level is still written, with no name set here.
    if (GUIWindowSample* sample = static_cast<GUIWindowSample*>(behaviour->GetInstance()))
        sample->playerName = ManagedStringNew("Player");

    const std::vector<GameObject*> objects = {&cameraObject, &sampleObject};
    AddGameObjects(scene, local, objects);
    made.insert(made.end(), objects.begin(), objects.end());
    return true;
}
} // namespace

DataFolderOptions GUISampleDataFolderOptions()
{
    return SampleLevelDataFolderOptions("com.velto.guisample", "Levels/GUISample.scene", &AddGUISampleScene);
}

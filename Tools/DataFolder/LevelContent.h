// What a written level holds, and how it goes into its files: the objects written into the scene
// before its game objects (level managers, scripts), the game objects with their components, and
// the assets kept in the shared file behind a preload list that names them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Tools/DataFolder/DataFolderWriter.h"

class Camera;
class GameObject;
class Mesh;
class MonoScript;
class Object;
class SerializedFileWriter;

struct LevelContent
{
    std::vector<Object*> sceneObjects;
    std::vector<GameObject*> gameObjects;
    std::vector<Object*> assets;
};

// Writes the level; owned gets what the writer deletes after the files are written, in reverse:
// game objects first, then the scene objects, the assets and the preload list.
void AddLevel(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, LevelContent& made,
              std::vector<Object*>& owned);

// Each game object and then its components into the scene, in that order.
void AddGameObjects(SerializedFileWriter& scene, int64_t& local, const std::vector<GameObject*>& objects);

// The camera of the scenes whose pictures the tests compare: at (0, 0, z), tagged "MainCamera",
// orthographic over black, near 0.3 and far 40.
Camera& SetUpPictureCamera(GameObject& cameraObject, float z, float orthographicSize);

// A mesh of one triangle submesh over the points, its bounds computed.
Mesh* MakeTriangleMesh(const char* name, const std::vector<Vector3f>& points, const std::vector<uint16_t>& indices);

// The shared file of a level whose scene holds all its objects: only the (empty) preload list.
void AddEmptyPreloadList(SerializedFileWriter& shared, std::vector<Object*>& made);

// The script of a sample level's behaviour, from the sample script image, written into the scene.
// Null, with an error naming the owner ("the <owner> script class ..."), when it is not registered.
MonoScript* AddSampleScript(SerializedFileWriter& scene, int64_t& local, const char* className, const char* owner,
                            std::vector<Object*>& made, std::string& error);

// A bundle of one sample level whose scripts live in the sample script image. Producing the
// managers to write makes a new scripting manager the current one; the level's scripts are made
// over the one awake when the options are taken.
DataFolderOptions SampleLevelDataFolderOptions(const char* bundleIdentifier, const char* scene,
                                               bool (*addScene)(SerializedFileWriter&, int64_t&, SerializedFileWriter&, int32_t,
                                                                const std::vector<Object*>&, std::vector<Object*>&, std::string&));

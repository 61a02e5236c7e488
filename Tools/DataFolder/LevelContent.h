// What a written level holds, and how it goes into its files: the objects written into the scene
// before its game objects (level managers, scripts), the game objects with their components, and
// the assets kept in the shared file behind a preload list that names them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataFolder/DataFolderWriter.h"

class GameObject;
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

// A bundle of one sample level whose scripts live in the sample script image. Producing the
// managers to write makes a new scripting manager the current one; the level's scripts are made
// over the one awake when the options are taken.
DataFolderOptions SampleLevelDataFolderOptions(const char* bundleIdentifier, const char* scene,
                                               bool (*addScene)(SerializedFileWriter&, int64_t&, SerializedFileWriter&, int32_t,
                                                                const std::vector<Object*>&, std::vector<Object*>&, std::string&));

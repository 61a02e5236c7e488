// What a written level holds, and how it goes into its files: the objects written into the scene
// before its game objects (level managers, scripts), the game objects with their components, and
// the assets kept in the shared file behind a preload list that names them.
#pragma once

#include <cstdint>
#include <vector>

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

// Builds the first scene of FirstScene.h in the registry and adds its objects to a writer.
#pragma once

#include <cstdint>
#include <vector>

class Object;
class GameObject;
class SerializedFileWriter;

struct FirstSceneObjects
{
    std::vector<GameObject*> gameObjects; // destroyed with their components
    std::vector<Object*> assets;          // deleted after the game objects
};

// Adds every object under consecutive local identifiers from local (advanced past them). Sprite
// renderers use the material of instance spriteMaterialID, which the writer must map to where the
// default sprite material is stored.
void AddFirstScene(SerializedFileWriter& writer, int64_t& local, int32_t spriteMaterialID, FirstSceneObjects& made);
void DestroyFirstScene(FirstSceneObjects& made);

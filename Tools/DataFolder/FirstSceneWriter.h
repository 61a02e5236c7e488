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

// Adds the scene's game objects and components to scene under consecutive local identifiers from
// local (advanced past them), and its assets (textures, sprites, meshes, the shader and materials)
// to shared, the level's shared-assets file, behind the preload list that names them all (local
// identifier 1). scene must have shared as its external file sharedFileIndex. Sprite renderers use
// the material of instance spriteMaterialID, which the writer must map to where the default sprite
// material is stored.
void AddFirstScene(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t sharedFileIndex,
                   int32_t spriteMaterialID, FirstSceneObjects& made);
void DestroyFirstScene(FirstSceneObjects& made);

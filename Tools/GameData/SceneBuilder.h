// SceneBuilder: makes one level of the golf bundle out of unwoken objects (no component's Awake
// runs in the writer, scripts included) and stores them: game objects with their components and
// script components in the level's file, textures, sprites and other assets in its shared-assets
// file behind the preload list. Script components reference each other and the engine objects
// through their fields, which the transfer stores as references.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"

class BoxCollider2D;
class MonoScript;
class SerializedFileWriter;
class Sprite;
class SpriteRenderer;
class Texture2D;
class TagManager;
namespace Velto
{
class Material;
}

struct Colour8
{
    uint8_t r, g, b;
};

// The contact tags of the game's scenes, numbered from the first user tag.
int GameTagOf(const char* tag);
void RegisterGameTags(TagManager& tags);

class SceneBuilder
{
public:
    // scene is the level's file: sprite renderers draw with the material of spriteMaterialID,
    // which the data-folder writer maps to the built-in resource file. Every object made is
    // remembered in made, to be deleted once the files are written.
    SceneBuilder(SerializedFileWriter& scene, int32_t spriteMaterialID, const std::vector<Object*>& managers,
                 std::vector<Object*>& made);

    std::vector<GameObject*> objects;
    std::vector<Object*> assets;
    // Stored in the scene's file ahead of its objects, so each script component finds its script
    // read when its fields are.
    std::vector<Object*> scripts;
    // The global managers written in "mainData".
    const std::vector<Object*>& managers;

    // An active game object with a transform at (x, y, 0), under parent when there is one.
    GameObject& Make(const char* name, float x, float y, GameObject* parent = nullptr);
    template<class T>
    T& Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        component->Reset();
        go.AppendComponentNoMessages(component);
        return *component;
    }
    // A script component of class T, its instance answered.
    template<class T>
    Ref<T> Script(GameObject& go)
    {
        return Ref<T>(static_cast<T*>(ScriptOfClass(go, ManagedClassOf<T>()).GetInstance()));
    }
    MonoBehaviour& ScriptOfClass(GameObject& go, ManagedClass* klass);
    // The script's execution order: lower orders wake (and update) first. The class must have a
    // script component in the scene already.
    template<class T>
    void SetExecutionOrder(int order)
    {
        SetExecutionOrderOfClass(ManagedClassOf<T>(), order);
    }
    void SetExecutionOrderOfClass(ManagedClass* klass, int order);
    // A script object of class T on no game object (a controller's state behaviour), stored with
    // the assets after a script of its own.
    template<class T>
    MonoBehaviour& AssetScript()
    {
        return AssetScriptOfClass(ManagedClassOf<T>());
    }
    MonoBehaviour& AssetScriptOfClass(ManagedClass* klass);
    // An object made elsewhere, stored with the scene's objects.
    void Adopt(GameObject& go);
    // The script object of an engine object.
    template<class T>
    static Ref<T> Wrap(Object& object)
    {
        return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
    }
    // An asset stored in the shared-assets file.
    void AddAsset(Object& asset);
    // Another object to delete once the files are written (one the scene file does not store).
    void Remember(Object& object);
    // References to instanceID are stored as (fileIndex, local) in the scene's file: file 1 is the
    // built-in resource file.
    void MapReference(int32_t instanceID, int32_t fileIndex, int64_t local);
    // References to instanceID from the scene's file and from its assets are stored as the object
    // of the built-in resource file at local (a built-in shader an asset material draws with).
    void MapBuiltinReference(int32_t instanceID, int64_t local);

    // A sprite of one colour: a square, or a disc on transparent, one unit a side.
    Sprite& MakeSprite(const char* name, Colour8 colour, bool disc);
    // The sprite of that name made once, for parts drawn many times.
    Sprite& SharedSprite(const char* name, Colour8 colour, bool disc);
    // A square sprite of size pixels a side, one unit a side, each pixel's RGBA written by pixel
    // (rows from the bottom).
    Sprite& MakePictureSprite(const char* name, int size, const std::function<void(int x, int y, uint8_t* rgba)>& pixel);
    // The texture of such a sprite alone, stored with the assets.
    Texture2D& MakePictureTexture(const char* name, int size, const std::function<void(int x, int y, uint8_t* rgba)>& pixel);
    // The object of that name that make made the first time it was asked for (an asset several
    // parts of the scene share).
    template<class T>
    T& Shared(const std::string& name, const std::function<T&()>& make)
    {
        Object*& made = m_Shared[name];
        if (!made)
            made = &make();
        return *static_cast<T*>(made);
    }
    SpriteRenderer& Draw(GameObject& go, Sprite& sprite, float width, float height, int order);
    // A material of the sprites' built-in shader (its tint multiplies the sprite's colours), stored
    // with the assets.
    Velto::Material& SpriteMaterial(const char* name);
    // A trigger box of the tag.
    BoxCollider2D& Area(GameObject& go, const char* tag, float width, float height);

    // Stores what was made: the preload list (local 1) and the assets in shared, the scripts and
    // then each game object followed by its components in the scene's file from local on.
    void Write(SerializedFileWriter& shared, int64_t& local);

private:
    SerializedFileWriter& m_Scene;
    int32_t m_Material;
    std::vector<Object*>& m_Made;
    std::map<ManagedClass*, MonoScript*> m_Scripts;
    std::map<std::string, Sprite*> m_SharedSprites;
    std::map<std::string, Object*> m_Shared;
    std::vector<std::pair<int32_t, int64_t>> m_BuiltinReferences;
    std::map<ManagedClass*, MonoScript*> m_AssetScripts;
};

// A script object of class T on a game object of its own.
template<class T>
Ref<T> Manager(SceneBuilder& b, const char* name)
{
    return b.Script<T>(b.Make(name, 0, 0));
}

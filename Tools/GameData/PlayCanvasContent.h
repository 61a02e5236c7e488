// The play scene's UI canvas in the bundle: the tree of Golf::PlayCanvas made of unwoken objects
// that the scene file stores, with the event system and its touch module so taps reach the buttons.
#pragma once

#include <cstdint>
#include <functional>

#include "Game/Screens/UIManager.h"

class GameObject;
class MonoBehaviour;
class Object;
class Sprite;
struct ManagedClass;

// What the scene writer lends the canvas content.
struct CanvasSceneHooks
{
    // Stores a made object (with its components) in the scene.
    std::function<void(GameObject&)> adoptObject;
    // Adds a script component of the class to the object.
    std::function<MonoBehaviour&(GameObject&, ManagedClass*)> addScript;
    // A square sprite of one colour, stored with the scene's assets.
    std::function<Sprite&(const char* name, uint8_t r, uint8_t g, uint8_t b)> makeSprite;
    // Remembers an object to delete once the files are written.
    std::function<void(Object&)> made;
    // Stores references to the object as (file index, local identifier).
    std::function<void(int32_t instanceID, int32_t fileIndex, int64_t local)> mapReference;
    // Stores an asset (an animator controller) in the shared-assets file.
    std::function<void(Object&)> addAsset;
};

// Builds the canvas and the event system and wires ui's fields; the built-in font is referenced
// from the built-in resource file (file index 1). Answers the canvas's shutter image.
Ref<VeltoEngine::UI::Image> AddPlayCanvas(CanvasSceneHooks& hooks, const Ref<Golf::UIManager>& ui);

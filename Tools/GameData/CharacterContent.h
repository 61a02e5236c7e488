// The play scene's camera scripts and characters in the bundle: the screen-fitted camera size, the
// camera movement's camera and ball, the figure's animator, and the dwarfs with their shout picture;
// the figure's and the dwarfs' controllers have a state per trigger, reached from any state.
#pragma once

#include <functional>

#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/StageManager.h"

class GameObject;
class Object;

struct CharacterContentKit
{
    // Makes a game object at (x, y) under parent (none for a root).
    std::function<GameObject&(const char* name, float x, float y, GameObject* parent)> make;
    // Adds the camera-size script to the camera's object.
    std::function<void(GameObject& go)> addCameraSize;
    // Stores an asset with the scene's shared assets.
    std::function<void(Object& asset)> addAsset;
};

struct CharacterScripts
{
    GameObject* cameraObject;
    GameObject* figure;
    GameObject* ball;
    Ref<Golf::CameraMovementManager> cameraMovement;
    Ref<Golf::PlayerManager> player;
    Ref<Golf::DwarfManager> dwarf;
    Ref<Golf::StageManager> stage;
};

void AddCharacterContent(const CharacterContentKit& kit, const CharacterScripts& scripts);

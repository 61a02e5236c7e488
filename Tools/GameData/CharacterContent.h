// The play scene's camera scripts and characters in the bundle: the screen-fitted camera size, the
// camera movement's camera and ball, the figure with its animator, and the dwarfs with their shout
// picture (Tools/GameData/CharacterRig.h: their parts, clips and controllers, a state per trigger
// reached from any state); an event relay beside the figure's and the shout's animators passes
// their clips' events to the screen controller.
#pragma once

#include <functional>

#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/UIManager.h"
#include "Tools/GameData/CharacterRig.h"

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
    // A sprite of one colour (a square or a disc) and its drawing on an object, width x height
    // units, in a sorting order.
    std::function<Sprite&(const char* name, characterrig::Colour colour, bool disc)> sprite;
    std::function<void(GameObject& go, Sprite& sprite, float width, float height, int order)> draw;
    // The event relay on an object.
    std::function<Ref<Golf::EventChecker>(GameObject& go)> addEventChecker;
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
    Ref<Golf::UIManager> ui;
};

void AddCharacterContent(const CharacterContentKit& kit, const CharacterScripts& scripts);

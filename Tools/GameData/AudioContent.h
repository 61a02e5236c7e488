// The game's sounds in the bundle's "Data/Sounds" folder: 39 effect clips, a loop and the
// waterfall synthesised at build time (sox and oggenc, see CMakeLists.txt) and copied there, the 4
// music tracks written there from their scores (MusicTracks.h), and the sound manager's object with
// its four audio sources and the clips wired to it.
#pragma once

#include <functional>
#include <string>

#include "Game/Screens/SoundManager.h"

class GameObject;
class Object;

struct AudioContentKit
{
    // Makes a game object at (x, y) under parent (none for a root).
    std::function<GameObject&(const char* name, float x, float y, GameObject* parent)> make;
    // Adds the sound manager's script to the object.
    std::function<Ref<Golf::SoundManager>(GameObject& go)> addSoundManager;
    // Stores an asset with the scene's shared assets.
    std::function<void(Object& asset)> addAsset;
};

// The bundle being written; its sounds go to "<bundle>/Data/Sounds".
void SetAudioBundleFolder(const std::string& bundleFolder);
// False, with the reason in error, when a sound is missing or cannot be copied.
bool AddAudioContent(const AudioContentKit& kit, std::string& error);

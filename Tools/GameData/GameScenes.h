// The golf bundle's scenes, one content function each: each builds its scene's objects and assets
// through the builder and answers false, with the reason in error, when it cannot. The writer's
// level table (GameDataWriter.cpp) lists the scenes in build order; a scene joins it once its
// content function is written.
#pragma once

#include <string>

class SceneBuilder;

// The first scene of every launch (Game/Screens/TitleScene.h).
bool AddTitleSceneContent(SceneBuilder& b, std::string& error);
// The round: title, play and result states in one scene.
bool AddPlaySceneContent(SceneBuilder& b, std::string& error);
// The first launch's lesson on three fixed grounds.
bool AddTutorialSceneContent(SceneBuilder& b, std::string& error);
// The prize machine, entered from the play scene.
bool AddPrizeMachineSceneContent(SceneBuilder& b, std::string& error);
// The map test scene, which no other scene loads.
bool AddMapSceneContent(SceneBuilder& b, std::string& error);

// The gameplay class that the round calls and later work fills in: the wind tutorial. (The weather,
// the effect scripts, the camera and the characters stand in their own headers, included here.)
// Each operation has an empty body that writes a line to the game's call log; the fields are the
// ones the built Parts read and write.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/Effects.h"

namespace Golf
{
struct WindTutorialManager : VeltoEngine::MonoBehaviour
{
    void StartWindTutorial();
};
} // namespace Golf

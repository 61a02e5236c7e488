// The gameplay classes that the round calls and later work fills in: camera movement, the figures
// and the wind tutorial. (The weather and the effect scripts stand in Weather.h and Effects.h.)
// Each operation has an empty body that writes a line to the game's call log; the fields are the
// ones the built Parts read and write.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/Effects.h"

namespace Golf
{
struct CameraMovementManager : VeltoEngine::MonoBehaviour
{
    bool shaken = false;
    bool following = false;
    bool shotFired = false;
    bool aimFollow = false;
    float aimFollowSpeed = 3.0f;
    void FollowTarget(Ref<VeltoEngine::Transform> target, float speed);
    ManagedCoroutine CoCheckBallHeight();
};

struct PlayerManager : VeltoEngine::MonoBehaviour
{
    void SetAnimTrigger(int32_t trigger);
};

struct DwarfManager : VeltoEngine::MonoBehaviour
{
    ManagedCoroutine CoSetDwarfShout();
    ManagedCoroutine CoSlowZoomCheck();
};

struct WindTutorialManager : VeltoEngine::MonoBehaviour
{
    void StartWindTutorial();
};
} // namespace Golf

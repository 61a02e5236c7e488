// The gameplay classes that the round calls and later work fills in: clouds, camera movement, the
// figures, background particles, splatter, the trail and the effect scripts, the wind tutorial.
// Each operation has an empty body that writes a line to the game's call log; the fields are the
// ones the built Parts read and write.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Math/Vector.h"

namespace Golf
{
struct CloudManager : VeltoEngine::MonoBehaviour
{
    void PlaceClouds();
    void SetCloudMode(int32_t level, int32_t direction);
    void RestoreClouds();
};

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

struct ParticleManager : VeltoEngine::MonoBehaviour
{
    void PlayHitEffect(float x, float y);
    void SetWeather(int32_t direction, int32_t level);
    void PlayEffect(int32_t kind);
};

struct SplatterManager : VeltoEngine::MonoBehaviour
{
    void Splat(int32_t kind, VeltoEngine::Vector3 position);
};

struct Ball_Lenth : VeltoEngine::MonoBehaviour
{
    void StartTrail();
    void StopTrail();
};

struct fx_Effect : VeltoEngine::MonoBehaviour
{
    void StartEffect(VeltoEngine::Vector3 position);
};

struct fx_CoinSet : VeltoEngine::MonoBehaviour
{
    void Place(int32_t count, float x, float y);
};

struct WindTutorialManager : VeltoEngine::MonoBehaviour
{
    void StartWindTutorial();
};
} // namespace Golf

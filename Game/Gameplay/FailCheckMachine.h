// The failure watcher: samples the ball after a shot and reports a failure when it keeps moving
// away from the start point, creeps away without speed, or lies still.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
struct GameManager;
struct StageManager;
struct BallManager;

struct FailCheckMachine : VeltoEngine::MonoBehaviour
{
    Ref<GameManager> gameManager;
    Ref<StageManager> stageManager;
    Ref<BallManager> ballManager;
    Ref<VeltoEngine::Transform> ballTransform;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    bool checking = false;
    VeltoEngine::Vector3 referencePoint = VeltoEngine::Vector3(0, 0, 0);
    bool debugLog = false;
    float checkInterval = 0.5f;
    int32_t awayLimit = 4;
    int32_t stillLimit = 3;
    int32_t stuckLimit = 3;
    float lastDistance = 0.0f;
    int32_t awayCount = 0;
    int32_t stillCount = 0;
    VeltoEngine::Vector3 lastPosition = VeltoEngine::Vector3(0, 0, 0);
    int32_t stuckCount = 0;

    void StartCheck();
    void StopCheck();
    void ResetCounters();
    bool IsFailed();
    ManagedCoroutine CoMachineCheck(float interval);
    void DebugLog(Ref<ManagedString> text);
};
} // namespace Golf

// The failure watcher: samples the ball after a shot and reports a failure when it keeps moving
// away from the start point, creeps away without speed, or lies still.
#pragma once

#include "Game/Gameplay/RoundRules.h"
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

// The watch's steps that the play field's and the tutorial's failure watchers take alike.
namespace FailCheck
{
// Which counters the last sample raised.
struct Rise
{
    bool away;
    bool still;
    bool stuck;
};

// Samples the ball against the reference point into the watcher's counters.
template<typename Machine>
Rise TakeSample(Machine& machine)
{
    const VeltoEngine::Vector3 position = machine.ballTransform->get_position();
    const VeltoEngine::Vector2 velocity = machine.ballBody->get_velocity();
    RoundRules::FailCounters counters;
    counters.lastDistance = machine.lastDistance;
    counters.lastX = machine.lastPosition.x;
    counters.lastY = machine.lastPosition.y;
    counters.lastZ = machine.lastPosition.z;
    counters.awayCount = machine.awayCount;
    counters.stillCount = machine.stillCount;
    counters.stuckCount = machine.stuckCount;
    RoundRules::FailSample(counters, VeltoEngine::Vector3::Distance(position, machine.referencePoint), position.x, position.y,
                           position.z, velocity.x, velocity.y);
    const Rise rise = {counters.awayCount > machine.awayCount, counters.stillCount > machine.stillCount,
                       counters.stuckCount > machine.stuckCount};
    machine.lastDistance = counters.lastDistance;
    machine.lastPosition = VeltoEngine::Vector3(counters.lastX, counters.lastY, counters.lastZ);
    machine.awayCount = counters.awayCount;
    machine.stillCount = counters.stillCount;
    machine.stuckCount = counters.stuckCount;
    return rise;
}

// The counters back to zero, measured from where the ball lies now.
template<typename Machine>
void ResetCounters(Machine& machine)
{
    machine.lastPosition = machine.ballTransform->get_position();
    machine.lastDistance = VeltoEngine::Vector3::Distance(machine.lastPosition, machine.referencePoint);
    machine.awayCount = machine.stillCount = machine.stuckCount = 0;
}

// The log lines of the counters a sample raised, away first.
template<typename Log>
void LogRise(const Rise& rise, Log log)
{
    if (rise.away)
        log("Fail check: away");
    if (rise.still)
        log("Fail check: still");
    if (rise.stuck)
        log("Fail check: stuck");
}

// The log line of the first limit reached, null while none is.
template<typename Machine>
const char* LimitReached(const Machine& machine)
{
    return machine.awayCount >= machine.awayLimit     ? "Fail check: away limit"
           : machine.stillCount >= machine.stillLimit ? "Fail check: still limit"
           : machine.stuckCount >= machine.stuckLimit ? "Fail check: stuck limit"
                                                      : nullptr;
}
} // namespace FailCheck
} // namespace Golf

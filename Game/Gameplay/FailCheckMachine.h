// The failure watcher: samples the ball after a shot and reports a failure when it keeps moving
// away from the start point, creeps away without speed, or lies still.
#pragma once

#include "Game/GameScript.h"
#include "Game/Gameplay/FailCheckFields.h"
#include "Game/Gameplay/RoundRules.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
struct GameManager;
struct StageManager;
struct BallManager;

// The play field's own stored fields before the shared watch.
struct FailCheckLinks
{
    Ref<GameManager> gameManager;
    Ref<StageManager> stageManager;
    Ref<BallManager> ballManager;
};

struct FailCheckMachine : VeltoEngine::MonoBehaviour, FailCheckLinks, FailCheck::Watch
{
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

// The watch from the stage's start point, its counters from zero.
template<typename Machine, typename Log>
void Start(Machine& machine, Log log)
{
    log("Fail check: start");
    machine.checking = true;
    machine.referencePoint = machine.stageManager->GetStartPosition();
    ResetCounters(machine);
    StartOn(&machine, machine.CoMachineCheck(machine.checkInterval));
}

template<typename Machine, typename Log>
void Stop(Machine& machine, Log log)
{
    log("Fail check: stop");
    machine.checking = false;
}

// A sample every interval while the watch is on; `failed` runs when a limit is reached, which
// ends the watch.
template<typename Machine, typename Log, typename Failed>
ManagedCoroutine Check(Machine* machine, float interval, Log log, Failed failed)
{
    if (!machine->checking)
        co_return;
    co_yield Wait(interval);
    if (!machine->checking)
        co_return;
    LogRise(TakeSample(*machine), log);
    if (const char* reached = LimitReached(*machine))
    {
        log(reached);
        failed();
        co_return;
    }
    log("Fail check: continue");
    StartOn(machine, machine->CoMachineCheck(machine->checkInterval));
}
} // namespace FailCheck
} // namespace Golf

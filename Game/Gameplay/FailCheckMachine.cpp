/*
 * Binds the shared FailCheck steps to the play field's script and decides what a failed shot leads
 * to. StartCheck sets the reference point, clears the counters and starts CoMachineCheck, which
 * waits, takes one sample and then either reports a failure or starts itself again for the next
 * interval. The counters and the checking flag live in the inherited Watch fields, which those
 * templates read and write directly.
 */
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageManager.h"
#include "ScriptApi/Application/Application.h"

using namespace Golf;

void FailCheckMachine::DebugLog(Ref<ManagedString> text)
{
    if (debugLog)
        VeltoEngine::Debug::Log(Ref<ManagedObject>(text.Get()));
}

namespace
{
// The play field's log takes managed strings (DebugLog is a script method).
auto LogTo(FailCheckMachine* machine)
{
    // The managed string is built for every line, even when debugLog is off, because DebugLog
    // tests the flag only afterwards.
    return [machine](const char* line) { machine->DebugLog(S(line)); };
}
} // namespace

void FailCheckMachine::StartCheck() { FailCheck::Start(*this, LogTo(this)); }

// Only clears the checking flag; a check that is still waiting sees it after the wait and ends
// without taking a sample.
void FailCheckMachine::StopCheck() { FailCheck::Stop(*this, LogTo(this)); }

void FailCheckMachine::ResetCounters()
{
    FailCheck::ResetCounters(*this);
}

// Takes no new sample: it compares the counters as the last sample or reset left them, and logs
// the limit that was reached.
bool FailCheckMachine::IsFailed()
{
    const char* reached = FailCheck::LimitReached(*this);
    if (reached)
        DebugLog(S(reached));
    return reached != nullptr;
}

ManagedCoroutine FailCheckMachine::CoMachineCheck(float interval)
{
    // A failed shot is judged by the practice or ends in the game-over check.
    return FailCheck::Check(this, interval, LogTo(this), [this] {
        // The mode is read when the failure happens, not when the watch starts. Both follow-ups
        // are started on the manager that owns them, not on this watcher.
        if (stageManager->practiceMode)
            StartOn(ballManager, ballManager->PracticeJudge(false, Ref<VeltoEngine::Collider2D>()));
        else
            StartOn(gameManager, gameManager->CoGameOverCheck());
    });
}

namespace
{
// The links and the Watch fields come from plain C++ bases, so they are all registered here, links
// first and then in Watch's declared order. A field added to Watch needs its entry at the same
// position.
ManagedClassRegistration<FailCheckMachine, VeltoEngine::MonoBehaviour> s_FailCheckMachine(
    GameLiterals::kGameImage, "", "FailCheckMachine", [](ManagedClassBuilder<FailCheckMachine>& c) {
        c.Field("gameManager", &FailCheckMachine::gameManager)
            .Field("stageManager", &FailCheckMachine::stageManager)
            .Field("ballManager", &FailCheckMachine::ballManager)
            .Field("ballTransform", &FailCheckMachine::ballTransform)
            .Field("ballBody", &FailCheckMachine::ballBody)
            .Field("checking", &FailCheckMachine::checking)
            .Field("referencePoint", &FailCheckMachine::referencePoint)
            .Field("debugLog", &FailCheckMachine::debugLog)
            .Field("checkInterval", &FailCheckMachine::checkInterval)
            .Field("awayLimit", &FailCheckMachine::awayLimit)
            .Field("stillLimit", &FailCheckMachine::stillLimit)
            .Field("stuckLimit", &FailCheckMachine::stuckLimit)
            .Field("lastDistance", &FailCheckMachine::lastDistance)
            .Field("awayCount", &FailCheckMachine::awayCount)
            .Field("stillCount", &FailCheckMachine::stillCount)
            .Field("lastPosition", &FailCheckMachine::lastPosition)
            .Field("stuckCount", &FailCheckMachine::stuckCount)
            .Method("StartCheck", &FailCheckMachine::StartCheck)
            .Method("StopCheck", &FailCheckMachine::StopCheck)
            .Method("ResetCounters", &FailCheckMachine::ResetCounters)
            .Method("IsFailed", &FailCheckMachine::IsFailed)
            .Method("CoMachineCheck", &FailCheckMachine::CoMachineCheck)
            .Method("DebugLog", &FailCheckMachine::DebugLog);
    });
} // namespace

VELTO_GAME_UNIT(FailCheckMachine)

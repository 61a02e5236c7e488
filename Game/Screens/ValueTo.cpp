/*
 * Runs each value tween as a coroutine on a runner component of the host. ValueTo reuses the
 * host's runner or adds one, then starts a separate CoRun there, so tweens on one host can
 * overlap.
 */
#include "Game/Screens/ValueTo.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "ScriptApi/Application/Application.h"

using namespace Golf;

ManagedCoroutine ValueTweenHost::CoRun(float from, float to, float time, int32_t ease, TweenUpdate onUpdate, TweenComplete onComplete)
{
    ValueTween::Tween tween(from, to, time, (ValueTween::EaseType)ease, onUpdate, onComplete);
    // Yielding before the first Advance keeps the starting frame's delta out of the tween; the
    // loop ends once Advance returns false.
    do
        co_yield nullptr;
    while (tween.Advance(VeltoEngine::Time::get_deltaTime()));
}

void Golf::ValueTo(Ref<VeltoEngine::GameObject> host, float from, float to, float time, ValueTween::EaseType ease,
                   TweenUpdate onUpdate, TweenComplete onComplete)
{
    Ref<ValueTweenHost> runner = host->GetComponent<ValueTweenHost>();
    if (!runner)
        runner = host->AddComponent<ValueTweenHost>();
    StartOn(runner, runner->CoRun(from, to, time, (int32_t)ease, onUpdate, onComplete));
}

namespace
{
ManagedClassRegistration<ValueTweenHost, VeltoEngine::MonoBehaviour> s_TweenHost(GameLiterals::kGameImage, "", "ValueTweenHost", nullptr);
}

VELTO_GAME_UNIT(ValueTo)

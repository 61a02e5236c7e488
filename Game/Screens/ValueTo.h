// The game's value tweens on a host object: ValueTo adds a ValueTweenHost component to the host
// (once) and steps the tween there every frame by the frame's scaled time, so the tween stops when
// its host is destroyed or deactivated. The callbacks are plain functions, made once.
#pragma once

#include "Platform/Services/ValueTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace Golf
{
using TweenUpdate = void (*)(float value);
using TweenComplete = void (*)();

struct ValueTweenHost : VeltoEngine::MonoBehaviour
{
    ManagedCoroutine CoRun(float from, float to, float time, int32_t ease, TweenUpdate onUpdate, TweenComplete onComplete);
};

// Starts a tween of a value from `from` to `to` over `time` seconds on `host` (a missing host
// raises System.NullReferenceException). The first value is reported one frame later.
void ValueTo(Ref<VeltoEngine::GameObject> host, float from, float to, float time, ValueTween::EaseType ease,
             TweenUpdate onUpdate, TweenComplete onComplete);
} // namespace Golf

// Two trigger areas that turn a 2D contact into a call: the store's centre reports the costume
// slot that entered it, and a cloud's checker bursts the cloud when the ball flies into it.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
struct CloudInfo;

struct CenterArea : VeltoEngine::MonoBehaviour
{
    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
};

struct CloudChecker : VeltoEngine::MonoBehaviour
{
    Ref<CloudInfo> cloud;

    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
};
} // namespace Golf

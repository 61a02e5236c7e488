// The stored fields that the play field's and the tutorial's failure watchers share: the ball they
// sample and the counters they keep. Each watcher inherits them after its own links, in the order
// it registers its fields (the bundle stores a script's fields in that order).
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf::FailCheck
{
struct Watch
{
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
};
} // namespace Golf::FailCheck

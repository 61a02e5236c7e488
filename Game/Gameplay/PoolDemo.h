// Three small components that show the object pool at work: a turret that follows the pointer on
// the ground plane and fires pooled bullets, bullets that fly a range and leave a pooled
// explosion, and explosions that shrink and give themselves back.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace Golf
{
struct Explosion : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::AnimationCurve> scaleCurve;
    float duration = 1.0f;

    void OnEnable();
    ManagedCoroutine Shrink();
};

struct Bullet : VeltoEngine::MonoBehaviour
{
    Ref<Explosion> explosionPrefab;
    float range = 10.0f;
    float speed = 10.0f;

    void OnEnable();
    void OnDisable();
    ManagedCoroutine Shoot();
};

struct Turret : VeltoEngine::MonoBehaviour
{
    Ref<Bullet> bulletPrefab;
    Ref<VeltoEngine::Transform> gun;

    void Update();
};
} // namespace Golf

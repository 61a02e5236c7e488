// The small effect scripts of the game's scenes: the ball's trail, the coins of a collected hole,
// the fireworks of a hole-in, a timed self-hide and a key-driven effect tester.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Particles/ParticleSystem.h"

namespace VeltoEngine
{
struct Rigidbody2D;
}
namespace Golf
{
struct Ball_Lenth : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Component> ball;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<VeltoEngine::ParticleSystem> trail;
    // Zero until Start has run, so an earlier StartTrail would set a rate of zero.
    float trailRate = 0.0f;

    void Start();
    void StartTrail();
    void StopTrail();
    // The trail's start speed for a ball velocity: (vx + |vy|) / 1000, 0.25 at most, 0 above 0.7.
    static float TrailSpeed(float vx, float vy);
};

struct fx_EffectBase : VeltoEngine::MonoBehaviour
{
    float endDelay = 1.0f;

    void OnEnable() { EndEffect(); }
    void EndEffect();
    ManagedCoroutine CoEndEffect();
};

struct fx_Coin : fx_EffectBase
{
    // The sign gives the side and the size the strength; fx_CoinSet::Place overwrites it with a
    // random value before switching the coin on.
    float force = 10.0f;
    bool straightUp = false;

    // Takes the place of the base OnEnable without calling it, so it must call EndEffect itself to
    // keep the timed hide.
    void OnEnable();
    void SetStraightUp(bool value) { straightUp = value; }
};

struct fx_CoinSet : VeltoEngine::MonoBehaviour
{
    float minForce = 0.0f;
    float maxForce = 0.0f;
    Ref<System::Array<Ref<VeltoEngine::GameObject>>> coins;
    Ref<VeltoEngine::Transform> anchor;

    void Place(int32_t count, float x, float y);
};

struct fx_Effect : VeltoEngine::MonoBehaviour
{
    // Each object in this list needs an fx_FireWork, since Launch calls its Play.
    Ref<System::Array<Ref<VeltoEngine::GameObject>>> fireworks;
    Ref<VeltoEngine::ParticleSystem> particles;

    void StartEffect(float x, float y, float z);
    void StartEffect(VeltoEngine::Vector3 p) { StartEffect(p.x, p.y, p.z); }
    void StartEffectForCancel(float x, float y, float z);
    ManagedCoroutine CoStartEffect(float x, float y, float z);
    ManagedCoroutine CoStartEffectForCancel(float x, float y, float z);

private:
    void Launch(float x, float y);
};

struct fx_FireWork : fx_Effect
{
    Ref<VeltoEngine::Transform> myTransform;
    Ref<System::Array<Ref<VeltoEngine::Transform>>> sparks;
    // The original scales, index for index with sparks; Play restores from them and shrinking is
    // measured against them.
    Ref<System::Array<VeltoEngine::Vector3>> sparkScales;
    float lifetime = 1.0f;
    float shrinkDelay = 0.5f;
    // The share of the original height lost per step of 0.03 seconds, so 0.1 takes about ten
    // steps.
    float shrinkRate = 0.1f;
    float sparkSpeed = 5.0f;
    bool playing = false;

    void Awake();
    // If disabling cuts a burst short, the coroutine never reaches the line that clears the flag,
    // and Play would then refuse every later burst.
    void OnDisable() { playing = false; }
    void Play();
    ManagedCoroutine IE_move_childs();
};

struct EffectTset_OnOff : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> target;
    Ref<VeltoEngine::Transform> myTransform;

    void Start();
    void Update();
};
} // namespace Golf

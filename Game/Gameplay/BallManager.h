// The golf ball: its 2D contacts decide hole, out, water, the surface zones, wind and the perfect
// shot, and report to the round.
#pragma once

#include "Game/Gameplay/BallTagCache.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"

namespace Golf
{
// The names alone are enough here, since the class below holds these types as Ref; code that calls
// through such a Ref includes that type's own header.
struct GameManager;
struct StageManager;
struct UIManager;
struct SplatterManager;
struct DwarfManager;
struct ParticleManager;
struct FailCheckMachine;
struct Ball_Lenth;
struct fx_Effect;
struct fx_CoinSet;

struct BallManager : VeltoEngine::MonoBehaviour
{
    Ref<GameManager> gameManager;
    Ref<StageManager> stageManager;
    Ref<UIManager> uiManager;
    // BallSteps reaches this by name: SplatLanding asks it for Splat kind 0 and SplashOnce for
    // kind 1, both at the ball's position.
    Ref<SplatterManager> splatterManager;
    Ref<DwarfManager> dwarfManager;
    Ref<ParticleManager> particleManager;
    Ref<FailCheckMachine> failCheckMachine;
    Ref<Ball_Lenth> ballTrail;
    Ref<VeltoEngine::SpriteRenderer> ballSprite;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    // BallSteps::PutOnSpot switches this off by name before it moves the ball and on again
    // afterwards, so a rename has to reach that template too.
    Ref<VeltoEngine::Collider2D> ballCollider;
    Ref<VeltoEngine::PhysicsMaterial2D> ballMaterial;
    Ref<fx_Effect> holeEffect;
    Ref<fx_Effect> perfectEffect;
    Ref<fx_CoinSet> coinSet;
    bool inZoneA = false;
    bool inZoneB = false;
    int32_t perfectStreak = 0;
    int32_t splatCount = 0;
    int32_t waterSplashCount = 0;
    // BallSteps::FirstContact starts CoPerfectCheck only while the flag it is handed is false,
    // then leaves it true, so further contacts start no second count.
    bool contactSeen = false;
    Ref<VeltoEngine::ParticleSystem> ballParticles;
    float ballParticleRate = 10.0f;

    void OnCollisionEnter2D(Ref<VeltoEngine::Collision2D> collision);
    void OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision);
    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
    void OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other);
    void OnTriggerExit2D(Ref<VeltoEngine::Collider2D> other);
    ManagedCoroutine CoPerfectCheck();
    ManagedCoroutine PracticeJudge(bool success, Ref<VeltoEngine::Collider2D> area);
    // Zeroes two counts and nothing else: contactSeen, the zone flags and perfectStreak keep their
    // values. BallSteps::SplashOnce splashes again once its count is back at 0.
    void ResetShotCounters()
    {
        splatCount = 0;
        waterSplashCount = 0;
    }

    BallTagCache tagCache;

private:
    // The steps of a trigger entered, by its tag.
    void EnterHole(Ref<VeltoEngine::Collider2D> hole);
    void PerfectHoleIn(VeltoEngine::Vector3 holePosition);
    void PlainHoleIn(VeltoEngine::Vector3 holePosition);
    void EnterOutArea(Ref<VeltoEngine::Collider2D> area, bool second);
    void EnterWater(Ref<VeltoEngine::Collider2D> water);
    void EnterSurfaceZone(bool zoneA);
    void EnterBonusArea();
};
} // namespace Golf

// The golf ball: its 2D contacts decide hole, out, water, the surface zones, wind and the perfect
// shot, and report to the round.
#pragma once

#include <unordered_map>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"

namespace Golf
{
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
    Ref<SplatterManager> splatterManager;
    Ref<DwarfManager> dwarfManager;
    Ref<ParticleManager> particleManager;
    Ref<FailCheckMachine> failCheckMachine;
    Ref<Ball_Lenth> ballTrail;
    Ref<VeltoEngine::SpriteRenderer> ballSprite;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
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
    void ResetShotCounters()
    {
        splatCount = 0;
        waterSplashCount = 0;
    }
};

// The contact tags, looked up once per object: the case number of an object's tag in one of the
// ball's maps (-1 when the tag is not in it). The object's tag is read as text the first time the
// object is met only; the game never changes a tag at run time.
enum class TagMap : int32_t
{
    CollisionEnter = 0,
    TriggerEnter = 1,
    TriggerStay = 2,
    TriggerExit = 3,
};
int32_t BallTagCase(TagMap map, Ref<VeltoEngine::GameObject> object);
// The case of a tag text in a map, -1 when it is not in it.
int32_t BallTagCaseOfText(TagMap map, const char* tag);
// Forgets the objects met (a new scene's instance ids).
void ClearBallTagCache();
} // namespace Golf

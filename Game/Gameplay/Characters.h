// The play scene's characters and shared objects: the player figure (eight numbered triggers and a
// fade-in), the dwarfs (a zoom on a slow ball near the start, the cheer at a perfect hole-in), and
// the animation-event relay, and the persistent root that survives scene loads and seeds the random generator.
#pragma once

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/PlayerTriggers.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Color.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
struct StageManager;
struct GroundInfo;
struct CameraMovementManager;
struct ImageContainerManager;
struct UIManager;
struct TUIManager;

struct PlayerManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Animator> playerAnimator;
    Ref<VeltoEngine::Material> playerMaterial;
    VeltoEngine::Color hiddenColor = VeltoEngine::Color(1, 1, 1, 0);
    VeltoEngine::Color opaqueColor = VeltoEngine::Color(1, 1, 1, 1);
    VeltoEngine::Color fadeColor = VeltoEngine::Color(0, 0, 0, 0);

    // Fires trigger 0-7; any other id fires nothing.
    void SetAnimTrigger(int32_t trigger);
    void SetAnimTrigger(PlayerTrigger trigger) { SetAnimTrigger(static_cast<int32_t>(trigger)); }
    ManagedCoroutine CoSetVisiblePlayer();
    void ApplyColor();
};

struct DwarfManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Camera> mainCamera;
    Ref<StageManager> stageManager;
    Ref<CameraMovementManager> cameraMovementManager;
    Ref<VeltoEngine::Transform> ballTransform;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<VeltoEngine::GameObject> shoutObject;
    Ref<VeltoEngine::Animator> shoutAnimator;
    Ref<System::Array<Ref<VeltoEngine::Animator>>> dwarfAnimators;
    float defaultSize = 0.0f;
    float zoomSize = 1.0f;

    void Start();
    ManagedCoroutine CoSlowZoomCheck();
    ManagedCoroutine CoSetDwarfShout();
    void Shout();
    void StartSlowZoomCheck();
    // Puts each dwarf on the ground's turf, which may be raised or sunk where it stands.
    void StandOn(GroundInfo& ground);
};

// Receives the animation events placed on clips and relays each to the scene's screen controller
// (the tutorial's when it is set, else the play scene's) or plays a sound.
struct EventChecker : VeltoEngine::MonoBehaviour
{
    Ref<UIManager> uiManager;
    Ref<TUIManager> tuiManager;

    void ScoreTextEvent();
    void GiftObjectEvent();
    void CoinAnimEvent();
    void FreeCoinEffectEvent();
    void FreeCoinStopEvent();
    void UseTicketEvent();
    void Sound13Event();
    void Sound31Event();
    void Sound33Event();
    void Sound32Event();
    void Sound34Event();
};

struct DontDestroyManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<DontDestroyManager> instance;
    Ref<ImageContainerManager> imageContainer;
    // The prize machine's weights (its class comes with the prize machine).
    Ref<VeltoEngine::MonoBehaviour> gotchaProbability;

    static Ref<DontDestroyManager> get_Instance() { return instance; }
    void Awake();
    void Start();
    void OnDestroy();
};

// The dwarfs' steps that the play field's and the tutorial's dwarfs take alike.
namespace DwarfSteps
{
// Whether the ball is still 3 units or more from the ground's start point.
inline bool BallAwayFromStart(VeltoEngine::Vector3 ball, VeltoEngine::Vector3 start)
{
    return VeltoEngine::Vector2::Distance(VeltoEngine::Vector2(ball.x, ball.y), VeltoEngine::Vector2(start.x, start.y)) >= 3.0f;
}

// Only a slow ball gets the zoom.
template<typename Dwarfs>
void ZoomOnSlowBall(Dwarfs& dwarfs)
{
    const VeltoEngine::Vector2 velocity = dwarfs.ballBody->get_velocity();
    if (velocity.x < 2.0f && velocity.y < 2.0f)
        dwarfs.cameraMovementManager->FollowTarget(dwarfs.ballTransform, dwarfs.zoomSize);
}

// The shout at the wind point, and the four dwarfs' cheers.
template<typename Dwarfs>
void Shout(Dwarfs& dwarfs, const Ref<VeltoEngine::Transform>& windPoint)
{
    Ref<VeltoEngine::Transform> shout = dwarfs.shoutObject->get_transform();
    shout->set_eulerAngles(windPoint->get_eulerAngles());
    shout->set_position(windPoint->get_position());
    dwarfs.shoutObject->SetActive(true);
    dwarfs.shoutAnimator->SetTrigger(S(GameLiterals::kDwarfShout));
    for (int32_t i = 0; i < 4; ++i)
        (*dwarfs.dwarfAnimators)[i]->SetTrigger(S(i % 2 == 0 ? GameLiterals::kDwarfCheerA : GameLiterals::kDwarfCheerB));
}
} // namespace DwarfSteps
} // namespace Golf

// The tutorial scene's gameplay: reduced versions of the play scene's ball, aiming, shot, failure
// watcher, camera and dwarfs that reach no round state (a failed shot is a retry of the step), the
// three fixed grounds side by side, and the drifting clouds. The aiming and the failure watcher
// share the play scene's stored fields (AimFields.h, FailCheckFields.h) and steps.
#pragma once

#include "Game/Gameplay/BallTagCache.h"
#include "Game/Gameplay/AimFields.h"
#include "Game/Gameplay/FailCheckFields.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"
#include "UI/Core/Graphic.h"

namespace Golf
{
// The managers refer to each other in a ring (ball to aiming, aiming to shot, shot to ball), so
// they have to be declared before any of them is defined. A source file that calls into one of the
// types defined elsewhere includes that type's own header.
struct Ball_Lenth;
struct SplatterManager;
struct fx_Effect;
struct PointInfo;
struct GroundInfo;
struct PlayerManager;
struct TUIManager;
struct TTrajectoryManager;
struct TFailCheckMachine;
struct TDwarfManager;
struct TStageManager;
struct TCameraMovementManager;
struct TPuttingManager;

// Decides how a shot ends. Hole, out area and water arrive as triggers, ground as a collision; the
// failure watcher has a link back to the ball through TFailCheckLinks.
struct TBallManager : VeltoEngine::MonoBehaviour
{
    Ref<Ball_Lenth> trail;
    Ref<TTrajectoryManager> trajectoryManager;
    Ref<SplatterManager> splatterManager;
    Ref<TFailCheckMachine> failCheckMachine;
    Ref<TDwarfManager> dwarfManager;
    Ref<TStageManager> stageManager;
    Ref<TCameraMovementManager> cameraMovementManager;
    Ref<TUIManager> tuiManager;
    Ref<VeltoEngine::Transform> shakeTarget;
    Ref<VeltoEngine::Rigidbody2D> body;
    Ref<VeltoEngine::Collider2D> ballCollider;
    Ref<fx_Effect> perfectEffect;
    Ref<fx_Effect> holeEffect;
    Ref<VeltoEngine::SpriteRenderer> ballSprite;
    Ref<VeltoEngine::UI::Graphic> shutterGraphic;
    // While true, a hole counts as perfect. CoPerfectCheck only clears it, half a second after
    // being started, so the flag has to be set when that coroutine is started.
    bool perfectWindow = false;
    bool collidedOnce = false;
    // Passed to the splat step and compared with 2 before each splat, so it limits the splats.
    int32_t splatCount = 0;
    // Passed to the splash step; any value but 0 also keeps the ball from leaving ground splats.
    int32_t waterCount = 0;
    VeltoEngine::Vector2 slowedVelocity = VeltoEngine::Vector2(0, 0);

    void OnCollisionEnter2D(Ref<VeltoEngine::Collision2D> collision);
    void OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision);
    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
    void OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other);
    ManagedCoroutine CoPerfectCheck();
    // The delay is in seconds and comes before the camera shake and the shutter, not after them.
    ManagedCoroutine CoRetry(float delay);
    ManagedCoroutine CoCameraShake();
    ManagedCoroutine CoShutter();

    // Keeps tag lookups for the contact callbacks, which can run on every physics step. It is
    // plain C++ state and is not among the registered fields.
    BallTagCache tagCache;
};

// The tutorial's own stored fields between the shared groups.
struct TTrajectoryLinks
{
    Ref<TPuttingManager> puttingManager;
    Ref<TCameraMovementManager> cameraMovementManager;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
};

// The links are a base of their own because a class's own members are laid out after those of its
// bases; this is how they come between DotSets and CancelAnchor, in the order in which the fields
// are registered. The three flags below therefore come last.
struct TTrajectoryManager : VeltoEngine::MonoBehaviour,
                            AimFields::DotSets,
                            TTrajectoryLinks,
                            AimFields::CancelAnchor,
                            AimFields::Drag,
                            AimFields::DotToggle,
                            AimFields::Watch
{
    // Starts false, so the title step takes no aim. CoTutorial sets it 1.5 s after a shot step
    // begins, and a strike clears it.
    bool aimEnabled = false;
    // Cleared by a scored hole and by a retry; the ball leaves splats only while it is true.
    bool shotInFlight = false;
    // True from the first failure report until the next press, which makes later reports of the
    // same shot do nothing.
    bool retryPending = false;

    void Update();
    void SwapDotSet();
    void ResetGuides();
    void StartTiltWatch();
    void ArmZoneA();
    void ArmZoneB();
    void DisarmZoneA();
    void DisarmZoneB();
    void DrawTrajectory(VeltoEngine::Vector3 origin, VeltoEngine::Vector2 v);
    ManagedCoroutine CoEarlyIgnore();
    ManagedCoroutine CoCancelCheck();
    ManagedCoroutine CoShakeCheck();

private:
    // Private, yet passed on to the shared pointer step: Update wraps both in lambdas, which have
    // the access rights of the method that makes them.
    void Press();
    void Release();
};

struct TPuttingManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<TStageManager> stageManager;
    Ref<TBallManager> ballManager;
    Ref<TTrajectoryManager> trajectoryManager;
    Ref<PlayerManager> playerManager;
    Ref<TDwarfManager> dwarfManager;
    Ref<TCameraMovementManager> cameraMovementManager;
    Ref<TFailCheckMachine> failCheckMachine;
    Ref<Ball_Lenth> ballTrail;
    Ref<VeltoEngine::GameObject> splatterSmall;
    Ref<VeltoEngine::GameObject> splatterMedium;
    Ref<VeltoEngine::GameObject> splatterLarge;

    // Takes the x and y of the force vector that TTrajectoryManager::Release computes, with aiming
    // already switched off.
    void StartPutting(float fx, float fy);
    ManagedCoroutine CoPutting(float fx, float fy);
    ManagedCoroutine CoSplatterEffect(float fx, float fy);
};

// The tutorial's own stored fields before the shared watch.
struct TFailCheckLinks
{
    Ref<TStageManager> stageManager;
    Ref<TBallManager> ballManager;
};

// The links form a base placed before the shared Watch, for the same reason of field order as in
// TTrajectoryManager.
struct TFailCheckMachine : VeltoEngine::MonoBehaviour, TFailCheckLinks, FailCheck::Watch
{
    void StartCheck();
    // The ball calls this as soon as it reaches a hole or an out area, so that the watcher does
    // not judge a shot that has already ended.
    void StopCheck();
    ManagedCoroutine CoMachineCheck(float interval);

private:
    void DebugLog(const char* text);
};

struct TCameraMovementManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Camera> mainCamera;
    Ref<VeltoEngine::Transform> ballTransform;
    Ref<TTrajectoryManager> trajectoryManager;
    float followSpeed = 1.0f;
    float returnSpeed = 3.5f;
    float defaultSize = 0.0f;
    Ref<VeltoEngine::Transform> cameraTransform;
    // Cleared by a strike, by a release on a cancel zone and at the start of a retry.
    bool following = false;
    bool highBallView = false;
    bool aimView = false;
    VeltoEngine::Vector3 targetPosition = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 newPosition = VeltoEngine::Vector3(0, 0, 0);
    Ref<VeltoEngine::Transform> followTarget;
    float targetSize = 0.0f;

    void Start();
    void FollowTarget(Ref<VeltoEngine::Transform> target, float size);
    ManagedCoroutine CoCheckBallHeight();
    ManagedCoroutine CoCameraMovement();
    ManagedCoroutine CoSetDefaultCamera();
};

struct TDwarfManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Camera> mainCamera;
    Ref<TStageManager> stageManager;
    Ref<TCameraMovementManager> cameraMovementManager;
    Ref<TTrajectoryManager> trajectoryManager;
    Ref<VeltoEngine::Transform> ballTransform;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<VeltoEngine::GameObject> shoutObject;
    Ref<VeltoEngine::Animator> shoutAnimator;
    Ref<System::Array<Ref<VeltoEngine::Animator>>> dwarfAnimators;
    float defaultSize = 0.0f;
    float zoomSize = 1.0f;

    void Start();
    ManagedCoroutine CoSlowZoomCheck();
    // Started by the ball for a perfect hole only.
    ManagedCoroutine CoSetDwarfShout();
};

struct TStageManager : VeltoEngine::MonoBehaviour
{
    Ref<PlayerManager> playerManager;
    Ref<TBallManager> ballManager;
    Ref<TTrajectoryManager> trajectoryManager;
    Ref<TCameraMovementManager> cameraMovementManager;
    Ref<System::Array<Ref<GroundInfo>>> grounds;
    Ref<VeltoEngine::GameObject> fieldRoot;
    int32_t currentGround = 0;
    float nextFieldDelay = 0.7f;
    VeltoEngine::Vector3 ballSpot = VeltoEngine::Vector3(0, 0, 0);
    float ballGravityScale = 0.99f;

    // Called from TutorialManager::Awake, before the tutorial's first step is started.
    void Init();
    // Called at the start of each shot step, and so again on each retry, before the hint is shown
    // and aiming is allowed.
    void ResetBall();
    VeltoEngine::Vector3 GetStartPosition();
    ManagedCoroutine CoNextField();
    Ref<GroundInfo> CurrentGround();

private:
    // Ball and figure on the ground's tee, and the spot the ball is reset to.
    void PlaceAtTee(bool moveBall);
};

struct TCloudManager : VeltoEngine::MonoBehaviour
{
    Ref<System::Array<Ref<VeltoEngine::Transform>>> upperClouds;
    Ref<System::Array<Ref<VeltoEngine::Transform>>> lowerClouds;

    // Called once from TutorialManager::Awake, as its last action.
    void StartClouds();
    ManagedCoroutine CoCloudMove();
};
} // namespace Golf

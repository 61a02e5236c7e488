// Aiming: a press, drag and release become a shot, shown as a dotted ballistic path; a quick tap,
// a release over a cancel zone or three shakes of the device give the aim up.
#pragma once

#include "Game/Gameplay/DottedPath.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"

namespace Golf
{
struct PointInfo;
struct GameManager;
struct PuttingManager;
struct StageManager;
struct CameraMovementManager;
struct UIManager;

struct TrajectoryManager : VeltoEngine::MonoBehaviour
{
    typedef System::Array<Ref<PointInfo>> DotSet;

    static inline Ref<TrajectoryManager> instance;
    Ref<DotSet> currentDots;
    Ref<DotSet> dotsA;
    Ref<DotSet> dotsB;
    Ref<VeltoEngine::Camera> aimCamera;
    Ref<GameManager> gameManager;
    Ref<PuttingManager> puttingManager;
    Ref<StageManager> stageManager;
    Ref<CameraMovementManager> cameraMovementManager;
    Ref<UIManager> uiManager;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<VeltoEngine::Transform> cancelAnchor;
    Ref<VeltoEngine::SpriteRenderer> flagGuide;
    Ref<VeltoEngine::Animator> zoneAnimatorA;
    Ref<VeltoEngine::Animator> zoneAnimatorB;
    Ref<VeltoEngine::GameObject> aimObjectA;
    Ref<VeltoEngine::GameObject> aimObjectB;
    Ref<VeltoEngine::GameObject> cancelEffect;
    VeltoEngine::Vector3 anchorWorld = VeltoEngine::Vector3(0, 0, 0);
    bool isAiming = false;
    float power = 1.7f;
    VeltoEngine::Vector3 lastPointer = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 currentPointer = VeltoEngine::Vector3(0, 0, 0);
    bool stopDrawing = false;
    VeltoEngine::Color shotDotColor = VeltoEngine::Color(1, 1, 1, 0.5f);
    bool cancelled = false;
    VeltoEngine::Vector3 cancelEffectPos = VeltoEngine::Vector3(0, 0, 0);
    bool pushAim = true;
    bool cutNearStart = false;
    int32_t dotSetToggle = 1;
    VeltoEngine::Vector3 anchorScreen = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 fingerPoint = VeltoEngine::Vector3(0, 0, 0);
    bool zoneArmedA = false;
    bool zoneArmedB = false;
    float tiltRate = 0.5f;
    float smoothedTilt = 0.0f;
    int32_t shakeCount = 0;
    float shakeSample = 0.0f;
    int32_t shakeDirection = 0;
    float shakeTime = 0.0f;
    bool quickTap = false;
    float pressTime = 0.0f;
    VeltoEngine::Vector3 startPosition = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 flagGuidePos = VeltoEngine::Vector3(0, 0, 0);
    int32_t practiceClearSet = 1;
    DottedPath dottedPath;

    void Awake() { instance = this; }
    void OnDestroy();
    void Update();
    void SwapDotSet();
    void ResetGuides();
    void ArmZoneA();
    void ArmZoneB();
    void DisarmZoneA();
    void DisarmZoneB();
    void DrawTrajectory(VeltoEngine::Vector3 origin, VeltoEngine::Vector2 v);
    VeltoEngine::Vector2 AimVector(VeltoEngine::Vector3 from, VeltoEngine::Vector3 to);
    VeltoEngine::Vector2 ShotVector(VeltoEngine::Vector3 from, VeltoEngine::Vector3 to);
    ManagedCoroutine CoFingerHelpMachine();
    ManagedCoroutine CoEarlyIgnore();
    ManagedCoroutine CoFlagGuide();
    ManagedCoroutine CoCancelCheck();
    ManagedCoroutine CoShakeCheck();

    // Whether the event system has the pointer that pressed mouse button 0 this frame over a UI
    // element: the mouse's record, or the record of a touch that began this frame.
    static bool PressOverUi();

private:
    void Press();
    void Release();

    // The current press began over a UI element that takes pointer events: it belongs to that
    // element, so neither it nor its release aims.
    bool pressOnUi = false;
};
} // namespace Golf

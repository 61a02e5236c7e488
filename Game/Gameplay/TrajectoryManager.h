// Aiming: a press, drag and release become a shot, shown as a dotted ballistic path; a quick tap,
// a release over a cancel zone or three shakes of the device give the aim up.
#pragma once

#include "Game/Gameplay/AimFields.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"

namespace Golf
{
struct GameManager;
struct PuttingManager;
struct StageManager;
struct CameraMovementManager;
struct UIManager;

// This scene's own stored fields between the shared groups.
namespace TrajectoryFields
{
struct Links
{
    Ref<GameManager> gameManager;
    Ref<PuttingManager> puttingManager;
    Ref<StageManager> stageManager;
    Ref<CameraMovementManager> cameraMovementManager;
    Ref<UIManager> uiManager;
    Ref<VeltoEngine::Rigidbody2D> ballBody;
};
struct FlagGuide
{
    Ref<VeltoEngine::SpriteRenderer> flagGuide;
};
struct ShotShape
{
    bool pushAim = true;
    bool cutNearStart = false;
};
struct Finger
{
    VeltoEngine::Vector3 fingerPoint = VeltoEngine::Vector3(0, 0, 0);
};
} // namespace TrajectoryFields

struct TrajectoryManager : VeltoEngine::MonoBehaviour,
                           AimFields::DotSets,
                           TrajectoryFields::Links,
                           AimFields::CancelAnchor,
                           TrajectoryFields::FlagGuide,
                           AimFields::Drag,
                           TrajectoryFields::ShotShape,
                           AimFields::DotToggle,
                           TrajectoryFields::Finger,
                           AimFields::Watch
{
    static inline Ref<TrajectoryManager> instance;
    VeltoEngine::Vector3 startPosition = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 flagGuidePos = VeltoEngine::Vector3(0, 0, 0);
    int32_t practiceClearSet = 1;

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
};
} // namespace Golf

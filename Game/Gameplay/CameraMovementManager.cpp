/*
 * Drives the play camera as a chain of short coroutines, each handling one frame or wait and then
 * starting its successor. FollowTarget sets following and starts CoCameraMovement, which repeats
 * until that flag is cleared; then CoSetDefaultCamera steps the camera home until it arrives or a
 * new follow begins. CoCheckBallHeight is a separate poll that can start a follow by itself. Start
 * has to run first, because it records the default size and the camera transform that the steps in
 * CameraSteps use.
 */
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/GameUnit.h"

#include <cmath>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/CameraSteps.h"
#include "Game/Gameplay/GameManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Screen/Screen.h"

using namespace Golf;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

void CameraSize::Awake()
{
    // The orthographic size is half the visible height, so it grows with a taller screen: 750 by
    // 1334 gives 8.88905 * 1334 / 750, about 15.81.
    const float size = SizeFor(VeltoEngine::Screen::get_width(), VeltoEngine::Screen::get_height());
    VeltoEngine::Camera::get_main()->set_orthographicSize(size);
    Ref<VeltoEngine::Camera> own = get_gameObject()->GetComponent<VeltoEngine::Camera>();
    if (own)
        own->set_orthographicSize(size);
}

void CameraMovementManager::Start() { CameraSteps::TakeCamera(*this); }

void CameraMovementManager::FollowTarget(Ref<VeltoEngine::Transform> target, float size)
{
    CameraSteps::FollowTarget(*this, target, size);
}

void CameraMovementManager::StartHeightCheck() { StartOn(this, CoCheckBallHeight()); }

ManagedCoroutine CameraMovementManager::CoCheckBallHeight()
{
    co_yield nullptr;
    if (!GameManager::instance->ballInPlay)
        co_return;
    co_yield Wait(0.1f);
    // While the ball stays low the poll starts afresh, one frame plus 0.1 seconds apart, until the
    // ball leaves play or a follow begins.
    if (!CameraSteps::FollowHighBall(*this))
        StartOn(this, CoCheckBallHeight());
}

ManagedCoroutine CameraMovementManager::CoCameraMovement()
{
    co_yield nullptr;
    CameraSteps::MoveTowardTarget(*this);
    // The move above has already run, so the frame that finds following cleared still moves once
    // toward the old target.
    if (following)
    {
        StartOn(this, CoCameraMovement());
        co_return;
    }
    // At 60 frames a second, 60.0f makes a lerp factor of 1, a jump home in one step; 3.5f makes
    // about 0.058, a glide. The flags are read here before the next line clears them.
    returnSpeed = (aimView || shotFired || shaken) ? 3.5f : 60.0f;
    highBallView = aimView = shotFired = shaken = false;
    StartOn(this, CoSetDefaultCamera());
}

ManagedCoroutine CameraMovementManager::CoSetDefaultCamera()
{
    co_yield nullptr;
    // A follow begun in the meantime owns the camera, so the way home stops without another step.
    if (following)
        co_return;
    if (!CameraSteps::StepHome(*this))
        StartOn(this, CoSetDefaultCamera());
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<CameraSize, MonoBehaviour> s_CameraSize(kGameImage, "", "CameraSize", [](ManagedClassBuilder<CameraSize>& c) {
    c.Method("Awake", &CameraSize::Awake);
});
ManagedClassRegistration<CameraMovementManager, MonoBehaviour> s_Camera(
    kGameImage, "", "CameraMovementManager", [](ManagedClassBuilder<CameraMovementManager>& c) {
        c.Field("mainCamera", &CameraMovementManager::mainCamera)
            .Field("ballTransform", &CameraMovementManager::ballTransform)
            .Field("followSpeed", &CameraMovementManager::followSpeed)
            .Field("returnSpeed", &CameraMovementManager::returnSpeed)
            .Field("defaultSize", &CameraMovementManager::defaultSize)
            .Field("cameraTransform", &CameraMovementManager::cameraTransform)
            .Field("following", &CameraMovementManager::following)
            .Field("highBallView", &CameraMovementManager::highBallView)
            .Field("aimView", &CameraMovementManager::aimView)
            .Field("shotFired", &CameraMovementManager::shotFired)
            .Field("shaken", &CameraMovementManager::shaken)
            .Field("targetPosition", &CameraMovementManager::targetPosition)
            .Field("newPosition", &CameraMovementManager::newPosition)
            .Field("followTarget", &CameraMovementManager::followTarget)
            .Field("targetSize", &CameraMovementManager::targetSize)
            .Method("Start", &CameraMovementManager::Start)
            .Method("FollowTarget", &CameraMovementManager::FollowTarget)
            .Method("CoCheckBallHeight", &CameraMovementManager::CoCheckBallHeight)
            .Method("CoCameraMovement", &CameraMovementManager::CoCameraMovement)
            .Method("CoSetDefaultCamera", &CameraMovementManager::CoSetDefaultCamera)
            .Method("StartHeightCheck", &CameraMovementManager::StartHeightCheck);
    });
} // namespace

VELTO_GAME_UNIT(CameraMovementManager)

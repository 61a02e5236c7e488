/*
 * Turns a press, drag and release into a tutorial shot, using the shared AimSteps functions on
 * this object's own fields. Update passes the pointer to Press and Release while aiming is enabled
 * and input is not locked. Press hides the step hint and starts the aim and its watches; Release
 * either gives the aim up and shows the hint again, or strikes through puttingManager. After a
 * strike aimEnabled stays false until TutorialManager::CoTutorial has reset the ball and turns it
 * on again.
 */
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/AimSteps.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// The tutorial aims one way only: the anchor sits below and left of the press.
const Vector3 kAnchorOffset(-4, -6, 0);
} // namespace

void TTrajectoryManager::SwapDotSet() { AimSteps::SwapDotSet(*this); }

void TTrajectoryManager::ResetGuides() { AimSteps::ResetGuides(*this, false); }

// Each zone has its own animator and armed flag. The four methods take no argument, so each can be
// registered under its own name and stand for one zone and one action.
void TTrajectoryManager::ArmZoneA() { AimSteps::ArmZone(*this, zoneAnimatorA, zoneArmedA); }
void TTrajectoryManager::ArmZoneB() { AimSteps::ArmZone(*this, zoneAnimatorB, zoneArmedB); }
void TTrajectoryManager::DisarmZoneA() { AimSteps::DisarmZone(*this, zoneAnimatorA, zoneArmedA); }
void TTrajectoryManager::DisarmZoneB() { AimSteps::DisarmZone(*this, zoneAnimatorB, zoneArmedB); }

void TTrajectoryManager::Update()
{
    // While either gate is closed FollowPointer is not called, so neither Press nor Release runs.
    // aimEnabled follows the step and the shot; inputLocked belongs to the tutorial as a whole.
    if (!aimEnabled || TutorialManager::instance->inputLocked)
        return;
    // As on the play field, a press on a button (the pop-ups' OK, YES and NO) belongs to it.
    AimSteps::FollowPointer(*this, TrajectoryManager::PressOverUi, [this] { Press(); }, [this] { Release(); });
}

void TTrajectoryManager::StartTiltWatch() { AimSteps::StartTiltWatch(*this); }

void TTrajectoryManager::Press()
{
    // The hint gives way to the aim. Each path in Release that gives up a started aim calls
    // ShowStepHint, which brings back the hint of the same step because the step has not changed.
    TutorialManager::instance->HideStepHints();
    // A new press opens a new shot, so the next failure may start a retry again. Without this,
    // TBallManager::CoRetry would leave at its first test from the second failure on.
    retryPending = false;
    AimSteps::BeginAim(*this, kAnchorOffset);
    StartTiltWatch();
    AimSteps::StartTapWatch(*this);
}

void TTrajectoryManager::Release()
{
    // Asked before isAiming is looked at, so a quick tap is settled here and never gets as far as
    // the strike.
    if (AimSteps::ReleaseTap(*this))
    {
        TutorialManager::instance->ShowStepHint();
        return;
    }
    // Without an aim in progress the release has nothing to end, and no hint is touched.
    if (!isAiming)
        return;
    isAiming = false;
    // The aim was already given up while the finger was down. The flag is used up here, so it does
    // not cancel the next aim as well.
    if (cancelled)
    {
        cancelled = false;
        TutorialManager::instance->ShowStepHint();
        return;
    }
    // Last way out before the strike: from here on the release counts as a shot.
    if (AimSteps::ReleaseOnZone(*this))
    {
        cameraMovementManager->following = false;
        TutorialManager::instance->ShowStepHint();
        return;
    }
    // Strike, toward where the finger left the screen (as on the play field).
    aimEnabled = false;
    AimSteps::StrikeDots(*this, dotSetToggle);
    cameraMovementManager->following = false;
    // The anchor is kept in screen coordinates and turned into a world point only now, as the
    // release point is, so both ends of the force vector belong to the camera view at the moment
    // of release.
    const Vector3 released = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(AimSteps::ReleasePoint());
    const Vector2 force = AimVector(aimCamera->ScreenToWorldPoint(anchorScreen), released);
    puttingManager->StartPutting(force.x, force.y);
    // Hidden only on a strike; the paths above that give the aim up return before this.
    aimObjectA->SetActive(false);
    aimObjectB->SetActive(false);
}

void TTrajectoryManager::DrawTrajectory(Vector3 origin, Vector2 v)
{
    // The tutorial always pushes, never cuts the path and does not stop at stopDrawing.
    dottedPath.Draw(currentDots, origin, v, true, cameraMovementManager, nullptr, [](Vector3) { return false; });
}

ManagedCoroutine TTrajectoryManager::CoEarlyIgnore()
{
    // These three methods hand back the coroutine made by the shared step and are not coroutines
    // themselves. Adding a co_yield to one would make it a coroutine, and its plain return would
    // no longer compile. The empty function means that the tutorial adds no action of its own
    // here.
    return AimSteps::EarlyIgnore(this, [] {});
}

ManagedCoroutine TTrajectoryManager::CoCancelCheck() { return AimSteps::CancelCheck(this); }

ManagedCoroutine TTrajectoryManager::CoShakeCheck()
{
    return AimSteps::ShakeCheck(this, [] {});
}

namespace
{
// DrawTrajectory, Press and Release have no entry, nor has dottedPath, so they are used from C++
// and are not reachable by name. A new field or method that has to be found by name needs its own
// line here.
ManagedClassRegistration<TTrajectoryManager, VeltoEngine::MonoBehaviour> s_TTrajectory(
    GameLiterals::kGameImage, "", "TTrajectoryManager", [](ManagedClassBuilder<TTrajectoryManager>& c) {
        c.Field("currentDots", &TTrajectoryManager::currentDots)
            .Field("dotsA", &TTrajectoryManager::dotsA)
            .Field("dotsB", &TTrajectoryManager::dotsB)
            .Field("aimCamera", &TTrajectoryManager::aimCamera)
            .Field("puttingManager", &TTrajectoryManager::puttingManager)
            .Field("cameraMovementManager", &TTrajectoryManager::cameraMovementManager)
            .Field("ballBody", &TTrajectoryManager::ballBody)
            .Field("cancelAnchor", &TTrajectoryManager::cancelAnchor)
            .Field("zoneAnimatorA", &TTrajectoryManager::zoneAnimatorA)
            .Field("zoneAnimatorB", &TTrajectoryManager::zoneAnimatorB)
            .Field("aimObjectA", &TTrajectoryManager::aimObjectA)
            .Field("aimObjectB", &TTrajectoryManager::aimObjectB)
            .Field("cancelEffect", &TTrajectoryManager::cancelEffect)
            .Field("anchorWorld", &TTrajectoryManager::anchorWorld)
            .Field("isAiming", &TTrajectoryManager::isAiming)
            .Field("power", &TTrajectoryManager::power)
            .Field("lastPointer", &TTrajectoryManager::lastPointer)
            .Field("currentPointer", &TTrajectoryManager::currentPointer)
            .Field("stopDrawing", &TTrajectoryManager::stopDrawing)
            .Field("shotDotColor", &TTrajectoryManager::shotDotColor)
            .Field("cancelled", &TTrajectoryManager::cancelled)
            .Field("cancelEffectPos", &TTrajectoryManager::cancelEffectPos)
            .Field("dotSetToggle", &TTrajectoryManager::dotSetToggle)
            .Field("anchorScreen", &TTrajectoryManager::anchorScreen)
            .Field("zoneArmedA", &TTrajectoryManager::zoneArmedA)
            .Field("zoneArmedB", &TTrajectoryManager::zoneArmedB)
            .Field("tiltRate", &TTrajectoryManager::tiltRate)
            .Field("smoothedTilt", &TTrajectoryManager::smoothedTilt)
            .Field("shakeCount", &TTrajectoryManager::shakeCount)
            .Field("shakeSample", &TTrajectoryManager::shakeSample)
            .Field("shakeDirection", &TTrajectoryManager::shakeDirection)
            .Field("shakeTime", &TTrajectoryManager::shakeTime)
            .Field("quickTap", &TTrajectoryManager::quickTap)
            .Field("pressTime", &TTrajectoryManager::pressTime)
            .Field("aimEnabled", &TTrajectoryManager::aimEnabled)
            .Field("shotInFlight", &TTrajectoryManager::shotInFlight)
            .Field("retryPending", &TTrajectoryManager::retryPending)
            .Method("Update", &TTrajectoryManager::Update)
            .Method("SwapDotSet", &TTrajectoryManager::SwapDotSet)
            .Method("ResetGuides", &TTrajectoryManager::ResetGuides)
            .Method("StartTiltWatch", &TTrajectoryManager::StartTiltWatch)
            .Method("ArmZoneA", &TTrajectoryManager::ArmZoneA)
            .Method("ArmZoneB", &TTrajectoryManager::ArmZoneB)
            .Method("DisarmZoneA", &TTrajectoryManager::DisarmZoneA)
            .Method("DisarmZoneB", &TTrajectoryManager::DisarmZoneB)
            .Method("CoEarlyIgnore", &TTrajectoryManager::CoEarlyIgnore)
            .Method("CoCancelCheck", &TTrajectoryManager::CoCancelCheck)
            .Method("CoShakeCheck", &TTrajectoryManager::CoShakeCheck);
    });
} // namespace

VELTO_GAME_UNIT(TTrajectoryManager)

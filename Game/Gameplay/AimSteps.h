// The aiming steps that the play field's and the tutorial's trajectory managers take alike: the
// two dot sets, the cancel zones and their effect, the press, the drag, and the watches for a quick
// tap and for three shakes of the device. Each step reads and writes the stored fields the
// managers share (AimFields.h) and calls back into the manager for its own coroutines.
#pragma once

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/RoundRules.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace Golf::AimSteps
{
inline VeltoEngine::Vector3 MouseWorld(const Ref<VeltoEngine::Camera>& camera)
{
    return camera->ScreenToWorldPoint(VeltoEngine::Input::get_mousePosition());
}

// Where the press and the release happened on the screen (pixels, y up): the finger's own points
// as it began and as it ended, which a slow frame that took several of its moves at once does not
// shift, so the same drag gives the same shot at any frame rate. The pointer where no touch tells.
inline VeltoEngine::Vector3 TouchPoint(bool press)
{
    using VeltoEngine::Input;
    using VeltoEngine::TouchPhase;
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const VeltoEngine::Touch touch = Input::GetTouch(i);
        const TouchPhase phase = touch.get_phase();
        if (press ? phase != TouchPhase::Began : phase != TouchPhase::Ended && phase != TouchPhase::Canceled)
            continue;
        const VeltoEngine::Vector2 p = press ? touch.get_position() - touch.get_deltaPosition() : touch.get_position();
        return VeltoEngine::Vector3(p.x, p.y, 0);
    }
    return Input::get_mousePosition();
}
inline VeltoEngine::Vector3 PressPoint() { return TouchPoint(true); }
inline VeltoEngine::Vector3 ReleasePoint() { return TouchPoint(false); }

inline bool ZoneArmed(const Ref<VeltoEngine::Animator>& zone)
{
    return zone->GetCurrentAnimatorStateInfo(0).IsName(S(GameLiterals::kZoneArmed));
}

// The aim draws into the two dot sets in turn (toggle 0: A, 1: B).
template<typename Aim>
void SwapDotSet(Aim& aim)
{
    if (aim.dotSetToggle == 1)
    {
        aim.currentDots = aim.dotsA;
        aim.dotSetToggle = 0;
    }
    else if (aim.dotSetToggle == 0)
    {
        aim.currentDots = aim.dotsB;
        aim.dotSetToggle = 1;
    }
}

// Every dot of both sets white and hidden. The play field hides them pair by pair, the tutorial
// set by set: the order they leave the scene's renderer list reorders that list, and with it how
// sprites of equal order draw, so each scene keeps its own.
template<typename Aim>
void ResetGuides(Aim& aim, bool pairwise)
{
    auto reset = [](const auto& dot) {
        dot->sprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
        dot->get_gameObject()->SetActive(false);
    };
    if (pairwise)
    {
        for (int32_t i = 0; i < aim.dotsA->get_Length(); ++i)
            for (const auto& set : {aim.dotsA, aim.dotsB})
                reset((*set)[i]);
        return;
    }
    for (const auto& set : {aim.dotsA, aim.dotsB})
        for (int32_t i = 0; i < set->get_Length(); ++i)
            reset((*set)[i]);
}

template<typename Aim>
void ArmZone(Aim& aim, const Ref<VeltoEngine::Animator>& zone, bool& armed)
{
    if (!aim.isAiming || aim.pressTime <= 0.3f)
        return;
    if (!ZoneArmed(zone))
    {
        zone->Play(S(GameLiterals::kZoneArmed), -1, 0.0f);
        armed = true;
    }
}

template<typename Aim>
void DisarmZone(Aim& aim, const Ref<VeltoEngine::Animator>& zone, bool& armed)
{
    if (!aim.isAiming)
        return;
    if (ZoneArmed(zone))
    {
        zone->Play(S(GameLiterals::kZoneIdle), -1, 0.0f);
        armed = false;
    }
}

template<typename Aim>
void HideCurrentDots(Aim& aim)
{
    for (int32_t i = 0; i < aim.currentDots->get_Length(); ++i)
        (*aim.currentDots)[i]->get_gameObject()->SetActive(false);
}

template<typename Aim>
void CancelEffect(Aim& aim)
{
    aim.cancelEffectPos = aim.cancelAnchor->get_position() + VeltoEngine::Vector3(0, 1.7f, 0);
    aim.cancelEffect->get_transform()->set_position(aim.cancelEffectPos);
    aim.cancelEffect->SetActive(false);
    aim.cancelEffect->SetActive(true);
}

// A release within 0.3 s of the press is a tap: it gives the aim up. Whether it was one.
template<typename Aim>
bool ReleaseTap(Aim& aim)
{
    if (aim.pressTime <= 0.3f)
    {
        HideCurrentDots(aim);
        aim.cancelled = false;
        aim.quickTap = true;
        aim.isAiming = false;
        aim.zoneArmedA = aim.zoneArmedB = false;
        return true;
    }
    return false;
}

// A release over an armed cancel zone gives the aim up and sets both zones back to idle.
// Whether the release was over one.
template<typename Aim>
bool ReleaseOnZone(Aim& aim)
{
    const bool armedA = ZoneArmed(aim.zoneAnimatorA);
    if (!armedA && !ZoneArmed(aim.zoneAnimatorB))
        return false;
    Ref<VeltoEngine::Animator> zone = armedA ? aim.zoneAnimatorA : aim.zoneAnimatorB;
    (armedA ? aim.zoneArmedA : aim.zoneArmedB) = false;
    HideCurrentDots(aim);
    CancelEffect(aim);
    zone->Play(S(GameLiterals::kZoneIdle), -1, 0.0f);
    if (armedA && ZoneArmed(aim.zoneAnimatorB))
    {
        aim.zoneAnimatorB->Play(S(GameLiterals::kZoneIdle), -1, 0.0f);
        aim.zoneArmedB = false;
    }
    return true;
}

// At the strike the current dots take the shot's colour, and the set `shown` does not name (0: A,
// 1: B) is hidden, whitened and gathered.
template<typename Aim>
void StrikeDots(Aim& aim, int32_t shown)
{
    for (int32_t i = 0; i < aim.currentDots->get_Length(); ++i)
        (*aim.currentDots)[i]->sprite->set_color(aim.shotDotColor);
    if (shown != 0 && shown != 1)
        return;
    auto other = shown == 0 ? aim.dotsB : aim.dotsA;
    for (int32_t i = 0; i < other->get_Length(); ++i)
    {
        auto dot = (*other)[i];
        dot->get_gameObject()->SetActive(false);
        dot->sprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
        dot->get_transform()->set_position(VeltoEngine::Vector3(0, 0, 0));
    }
}

// The press: the anchor at `offset` from the pressed point, the aim on with both zones unarmed,
// and the aim marks shown.
template<typename Aim>
void BeginAim(Aim& aim, VeltoEngine::Vector3 offset)
{
    aim.anchorWorld = aim.aimCamera->ScreenToWorldPoint(PressPoint()) + offset;
    aim.anchorScreen = aim.aimCamera->WorldToScreenPoint(aim.anchorWorld);
    aim.lastPointer = aim.anchorWorld;
    aim.isAiming = true;
    aim.zoneArmedA = aim.zoneArmedB = false;
    aim.aimObjectA->SetActive(true);
    aim.aimObjectB->SetActive(true);
}

// The tilt watch from the device's present tilt.
template<typename Aim>
void StartTiltWatch(Aim& aim)
{
    aim.smoothedTilt = VeltoEngine::Input::get_acceleration().y;
    StartOn(&aim, aim.CoCancelCheck());
}

// The quick-tap watch from the press.
template<typename Aim>
void StartTapWatch(Aim& aim)
{
    aim.pressTime = 0.0f;
    aim.quickTap = false;
    StartOn(&aim, aim.CoEarlyIgnore());
}

// Turns the aim toward the pointer and draws the path again, once the pointer has moved.
template<typename Aim>
void Drag(Aim& aim)
{
    using VeltoEngine::Vector3;
    aim.currentPointer = MouseWorld(VeltoEngine::Camera::get_main());
    if (Vector3::Distance(aim.currentPointer, aim.lastPointer) < 0.01f)
        return;
    aim.lastPointer = aim.currentPointer;
    const Vector3 a = aim.aimCamera->ScreenToWorldPoint(aim.anchorScreen);
    const VeltoEngine::Vector2 v = aim.AimVector(a, aim.currentPointer);
    aim.get_transform()->set_eulerAngles(Vector3(0, 0, VeltoEngine::Mathf::Atan2(v.y, v.x) * 57.29578f));
    aim.stopDrawing = false;
    if (aim.cancelled)
        return;
    aim.DrawTrajectory(aim.ballBody->get_transform()->get_position(), v / aim.ballBody->get_mass());
}

// One frame of the pointer: a press of mouse button 0 (a touch) aims and its release shoots, unless
// the press began over a UI element, whose press and release are its own; a held aim follows the
// pointer.
template<typename Aim, typename Press, typename Release>
void FollowPointer(Aim& aim, bool (*pressOverUi)(), Press press, Release release)
{
    using VeltoEngine::Input;
    if (Input::GetMouseButtonDown(0))
    {
        aim.pressOnUi = pressOverUi();
        if (!aim.pressOnUi)
            press();
    }
    else if (Input::GetMouseButtonUp(0))
    {
        if (aim.pressOnUi)
            aim.pressOnUi = false;
        else
            release();
    }
    if (aim.isAiming)
        Drag(aim);
}

// One frame of the tilt watch: whether the device turned, in which case the shake watch is set up.
template<typename Aim>
bool TiltTurned(Aim& aim)
{
    const float y = VeltoEngine::Input::get_acceleration().y;
    aim.smoothedTilt = VeltoEngine::Mathf::Lerp(aim.smoothedTilt, y, aim.tiltRate * VeltoEngine::Time::get_deltaTime());
    if (VeltoEngine::Mathf::Abs(aim.smoothedTilt - y) > 0.1f)
    {
        aim.shakeDirection = y >= aim.smoothedTilt ? 1 : 0;
        aim.shakeCount = 0;
        aim.shakeTime = 0.0f;
        aim.shakeSample = y;
        return true;
    }
    return false;
}

enum class Shake
{
    Watching, // within the half second: watch on
    Settled,  // the half second passed with fewer than three turns: back to the tilt watch
    Cancelled // the third turn: the aim is given up
};

// One frame of the shake watch.
template<typename Aim>
Shake WatchShake(Aim& aim)
{
    aim.shakeTime += VeltoEngine::Time::get_deltaTime();
    const float y = VeltoEngine::Input::get_acceleration().y;
    RoundRules::ShakeTurn(aim.shakeDirection, aim.shakeSample, aim.shakeTime, aim.shakeCount, y);
    if (aim.shakeCount >= 3)
    {
        aim.cancelled = true;
        HideCurrentDots(aim);
        aim.cameraMovementManager->following = false;
        CancelEffect(aim);
        return Shake::Cancelled;
    }
    if (aim.shakeTime < 0.5f)
        return Shake::Watching;
    aim.smoothedTilt = y;
    return Shake::Settled;
}
// The quick-tap watch, a frame at a time: a release gives it up, and a press held past 0.3 s calls
// `held` and ends it.
template<typename Aim, typename Held>
ManagedCoroutine EarlyIgnore(Aim* aim, Held held)
{
    co_yield nullptr;
    if (aim->quickTap)
    {
        aim->quickTap = false;
        co_return;
    }
    aim->pressTime += VeltoEngine::Time::get_deltaTime();
    if (aim->pressTime <= 0.3f)
        StartOn(aim, aim->CoEarlyIgnore());
    else
    {
        held();
        aim->quickTap = false;
    }
}

// The tilt watch while the aim is held: a turn of the device hands over to the shake watch.
template<typename Aim>
ManagedCoroutine CancelCheck(Aim* aim)
{
    if (!aim->isAiming)
        co_return;
    co_yield nullptr;
    if (TiltTurned(*aim))
        StartOn(aim, aim->CoShakeCheck());
    else
        StartOn(aim, aim->CoCancelCheck());
}

// The shake watch while the aim is held; `cancelled` runs when the third turn gives the aim up.
template<typename Aim, typename Cancelled>
ManagedCoroutine ShakeCheck(Aim* aim, Cancelled cancelled)
{
    if (!aim->isAiming)
        co_return;
    co_yield nullptr;
    switch (WatchShake(*aim))
    {
        case Shake::Cancelled:
            cancelled();
            break;
        case Shake::Watching:
            StartOn(aim, aim->CoShakeCheck());
            break;
        case Shake::Settled:
            StartOn(aim, aim->CoCancelCheck());
            break;
    }
}
} // namespace Golf::AimSteps

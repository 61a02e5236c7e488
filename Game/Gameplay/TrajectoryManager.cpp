#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/LaterGameplay.h"
#include "Game/Gameplay/PuttingManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/LaterScreens.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "UI/EventSystem/EventSystem.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::Input;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

Vector3 MouseWorld(const Ref<VeltoEngine::Camera>& camera) { return camera->ScreenToWorldPoint(Input::get_mousePosition()); }
} // namespace

void TrajectoryManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}

void TrajectoryManager::SwapDotSet()
{
    if (dotSetToggle == 1)
    {
        currentDots = dotsA;
        dotSetToggle = 0;
    }
    else if (dotSetToggle == 0)
    {
        currentDots = dotsB;
        dotSetToggle = 1;
    }
}

void TrajectoryManager::ResetGuides()
{
    for (int32_t i = 0; i < dotsA->get_Length(); ++i)
        for (Ref<DotSet> set : {dotsA, dotsB})
        {
            Ref<PointInfo> dot = (*set)[i];
            dot->sprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
            dot->get_gameObject()->SetActive(false);
        }
}

bool TrajectoryManager::ZoneArmed(Ref<VeltoEngine::Animator> zone)
{
    return zone->GetCurrentAnimatorStateInfo(0).IsName(S(kZoneArmed));
}

void TrajectoryManager::ArmZone(Ref<VeltoEngine::Animator> zone, bool& armed)
{
    if (!isAiming || pressTime <= 0.3f)
        return;
    if (!ZoneArmed(zone))
    {
        zone->Play(S(kZoneArmed), -1, 0.0f);
        armed = true;
    }
}

void TrajectoryManager::DisarmZone(Ref<VeltoEngine::Animator> zone, bool& armed)
{
    if (!isAiming)
        return;
    if (ZoneArmed(zone))
    {
        zone->Play(S(kZoneIdle), -1, 0.0f);
        armed = false;
    }
}

void TrajectoryManager::Update()
{
    if (!gameManager->ballReady || GameManager::firstRun || gameManager->popupActive || gameManager->windTutorialOpen)
        return;
    const bool down = Input::GetMouseButtonDown(0);
    if (down)
    {
        // A press on a button belongs to the button: aiming from it would fire a shot, and cost a
        // life, at its release.
        pressOnUi = PressOverUi();
        if (!pressOnUi)
            Press();
    }
    else if (Input::GetMouseButtonUp(0))
    {
        if (pressOnUi)
            pressOnUi = false;
        else
            Release();
    }
    if (isAiming)
        Drag();
}

bool TrajectoryManager::PressOverUi()
{
    using VeltoEngine::EventSystems::EventSystem;
    Ref<EventSystem> events = EventSystem::get_current();
    if (!VeltoEngine::Object::op_Implicit(Ref<VeltoEngine::Object>(events.Get())))
        return false;
    if (events->IsPointerOverGameObject(-1))
        return true;
    // Touch records carry the finger's id and last only while the finger is down.
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const VeltoEngine::Touch touch = Input::GetTouch(i);
        if (touch.get_phase() == VeltoEngine::TouchPhase::Began && events->IsPointerOverGameObject(touch.get_fingerId()))
            return true;
    }
    return false;
}

void TrajectoryManager::Press()
{
    gameManager->gameOverChecking = false;
    const Vector3 p = MouseWorld(aimCamera);
    anchorWorld = p + (pushAim ? Vector3(-4, -6, 0) : Vector3(4, 6, 0));
    anchorScreen = aimCamera->WorldToScreenPoint(anchorWorld);
    lastPointer = anchorWorld;
    isAiming = true;
    zoneArmedA = zoneArmedB = false;
    aimObjectA->SetActive(true);
    aimObjectB->SetActive(true);
    zoneAnimatorA->Play(S(kZoneIdle), -1, 1.0f);
    zoneAnimatorB->Play(S(kZoneIdle), -1, 1.0f);
    smoothedTilt = Input::get_acceleration().y;
    StartOn(this, CoCancelCheck());
    StartOn(this, CoFingerHelpMachine());
    startPosition = stageManager->GetStartPosition();
    StartOn(this, CoFlagGuide());
    pressTime = 0.0f;
    quickTap = false;
    StartOn(this, CoEarlyIgnore());
}

void TrajectoryManager::HideCurrentDots()
{
    for (int32_t i = 0; i < currentDots->get_Length(); ++i)
        (*currentDots)[i]->get_gameObject()->SetActive(false);
}

void TrajectoryManager::CancelEffect()
{
    cancelEffectPos = cancelAnchor->get_position() + Vector3(0, 1.7f, 0);
    cancelEffect->get_transform()->set_position(cancelEffectPos);
    cancelEffect->SetActive(false);
    cancelEffect->SetActive(true);
}

void TrajectoryManager::Release()
{
    if (pressTime <= 0.3f)
    {
        HideCurrentDots();
        cancelled = false;
        quickTap = true;
        isAiming = false;
        zoneArmedA = zoneArmedB = false;
        return;
    }
    if (!isAiming)
        return;
    isAiming = false;
    if (cancelled)
    {
        cancelled = false;
        return;
    }
    const bool armedA = ZoneArmed(zoneAnimatorA);
    if (armedA || ZoneArmed(zoneAnimatorB))
    {
        Ref<VeltoEngine::Animator> zone = armedA ? zoneAnimatorA : zoneAnimatorB;
        (armedA ? zoneArmedA : zoneArmedB) = false;
        HideCurrentDots();
        CancelEffect();
        zone->Play(S(kZoneIdle), -1, 0.0f);
        if (armedA && ZoneArmed(zoneAnimatorB))
        {
            zoneAnimatorB->Play(S(kZoneIdle), -1, 0.0f);
            zoneArmedB = false;
        }
        stageManager->ExtraLifeOfferCheck();
        cameraMovementManager->following = false;
        return;
    }
    // Strike.
    gameManager->ballReady = false;
    for (int32_t i = 0; i < currentDots->get_Length(); ++i)
        (*currentDots)[i]->sprite->set_color(shotDotColor);
    const int32_t clear = stageManager->practiceMode ? practiceClearSet : dotSetToggle;
    if (clear == 0 || clear == 1)
    {
        Ref<DotSet> other = clear == 0 ? dotsB : dotsA;
        for (int32_t i = 0; i < other->get_Length(); ++i)
        {
            Ref<PointInfo> dot = (*other)[i];
            dot->get_gameObject()->SetActive(false);
            dot->sprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
            dot->get_transform()->set_position(Vector3(0, 0, 0));
        }
    }
    const Vector3 a = aimCamera->ScreenToWorldPoint(anchorScreen);
    DrawTrajectory(ballBody->get_transform()->get_position(), AimVector(a, fingerPoint) / ballBody->get_mass());
    const Vector2 shot = ShotVector(a, fingerPoint);
    StartOn(puttingManager, puttingManager->CoPutting(shot.x, shot.y));
    aimObjectA->SetActive(false);
    aimObjectB->SetActive(false);
}

void TrajectoryManager::Drag()
{
    currentPointer = MouseWorld(VeltoEngine::Camera::get_main());
    if (Vector3::Distance(currentPointer, lastPointer) < 0.01f)
        return;
    lastPointer = currentPointer;
    const Vector3 a = aimCamera->ScreenToWorldPoint(anchorScreen);
    const Vector2 v = AimVector(a, currentPointer);
    get_transform()->set_eulerAngles(Vector3(0, 0, VeltoEngine::Mathf::Atan2(v.y, v.x) * 57.29578f));
    stopDrawing = false;
    if (cancelled)
        return;
    DrawTrajectory(ballBody->get_transform()->get_position(), v / ballBody->get_mass());
}

Vector2 TrajectoryManager::AimVector(Vector3 from, Vector3 to) { return Vector2(to.x - from.x, to.y - from.y) * power; }

Vector2 TrajectoryManager::ShotVector(Vector3 from, Vector3 to)
{
    const Vector2 v = AimVector(from, to);
    return pushAim ? v : -v;
}

void TrajectoryManager::DrawTrajectory(Vector3 origin, Vector2 v)
{
    // A path cut near the start stays cut until the next drag move clears stopDrawing.
    dottedPath.Draw(currentDots, origin, v, pushAim, cameraMovementManager, &stopDrawing,
                    [this](Vector3 position) { return cutNearStart && !stageManager->IsAwayFromStart(position); });
}

ManagedCoroutine TrajectoryManager::CoFingerHelpMachine()
{
    co_yield Wait(0.1f);
    if (cancelled || gameManager->ballInPlay)
        co_return;
    fingerPoint = MouseWorld(VeltoEngine::Camera::get_main());
    StartOn(this, CoFingerHelpMachine());
}

ManagedCoroutine TrajectoryManager::CoEarlyIgnore()
{
    co_yield nullptr;
    if (quickTap)
    {
        quickTap = false;
        co_return;
    }
    pressTime += VeltoEngine::Time::get_deltaTime();
    if (pressTime <= 0.3f)
        StartOn(this, CoEarlyIgnore());
    else
    {
        uiManager->SetUIActive(UITYPE::EXTRA_LIFE_BUTTON, false);
        quickTap = false;
    }
}

ManagedCoroutine TrajectoryManager::CoFlagGuide()
{
    co_yield nullptr;
    if (!isAiming)
    {
        flagGuide->set_color(VeltoEngine::Color(0, 0, 0, 0));
        co_return;
    }
    const bool high = aimCamera->get_transform()->get_position().y > startPosition.y + 6.0f;
    flagGuide->set_color(high ? VeltoEngine::Color(1, 1, 1, 1) : VeltoEngine::Color(0, 0, 0, 0));
    flagGuidePos = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Vector3(0, 15, 5));
    flagGuidePos.x = startPosition.x;
    flagGuide->get_transform()->set_position(flagGuidePos);
    StartOn(this, CoFlagGuide());
}

ManagedCoroutine TrajectoryManager::CoCancelCheck()
{
    if (!isAiming)
        co_return;
    co_yield nullptr;
    const float y = Input::get_acceleration().y;
    smoothedTilt = VeltoEngine::Mathf::Lerp(smoothedTilt, y, tiltRate * VeltoEngine::Time::get_deltaTime());
    if (VeltoEngine::Mathf::Abs(smoothedTilt - y) > 0.1f)
    {
        shakeDirection = y >= smoothedTilt ? 1 : 0;
        shakeCount = 0;
        shakeTime = 0.0f;
        shakeSample = y;
        StartOn(this, CoShakeCheck());
    }
    else
        StartOn(this, CoCancelCheck());
}

ManagedCoroutine TrajectoryManager::CoShakeCheck()
{
    if (!isAiming)
        co_return;
    co_yield nullptr;
    shakeTime += VeltoEngine::Time::get_deltaTime();
    const float y = Input::get_acceleration().y;
    RoundRules::ShakeTurn(shakeDirection, shakeSample, shakeTime, shakeCount, y);
    if (shakeCount >= 3)
    {
        cancelled = true;
        HideCurrentDots();
        cameraMovementManager->following = false;
        CancelEffect();
        stageManager->ExtraLifeOfferCheck();
        co_return;
    }
    if (shakeTime < 0.5f)
        StartOn(this, CoShakeCheck());
    else
    {
        smoothedTilt = y;
        StartOn(this, CoCancelCheck());
    }
}

namespace
{
ManagedClassRegistration<TrajectoryManager, VeltoEngine::MonoBehaviour> s_TrajectoryManager(
    GameLiterals::kGameImage, "", "TrajectoryManager", [](ManagedClassBuilder<TrajectoryManager>& c) {
        c.StaticField("instance", &TrajectoryManager::instance)
            .Field("currentDots", &TrajectoryManager::currentDots)
            .Field("dotsA", &TrajectoryManager::dotsA)
            .Field("dotsB", &TrajectoryManager::dotsB)
            .Field("aimCamera", &TrajectoryManager::aimCamera)
            .Field("gameManager", &TrajectoryManager::gameManager)
            .Field("puttingManager", &TrajectoryManager::puttingManager)
            .Field("stageManager", &TrajectoryManager::stageManager)
            .Field("cameraMovementManager", &TrajectoryManager::cameraMovementManager)
            .Field("uiManager", &TrajectoryManager::uiManager)
            .Field("ballBody", &TrajectoryManager::ballBody)
            .Field("cancelAnchor", &TrajectoryManager::cancelAnchor)
            .Field("flagGuide", &TrajectoryManager::flagGuide)
            .Field("zoneAnimatorA", &TrajectoryManager::zoneAnimatorA)
            .Field("zoneAnimatorB", &TrajectoryManager::zoneAnimatorB)
            .Field("aimObjectA", &TrajectoryManager::aimObjectA)
            .Field("aimObjectB", &TrajectoryManager::aimObjectB)
            .Field("cancelEffect", &TrajectoryManager::cancelEffect)
            .Field("anchorWorld", &TrajectoryManager::anchorWorld)
            .Field("isAiming", &TrajectoryManager::isAiming)
            .Field("power", &TrajectoryManager::power)
            .Field("lastPointer", &TrajectoryManager::lastPointer)
            .Field("currentPointer", &TrajectoryManager::currentPointer)
            .Field("stopDrawing", &TrajectoryManager::stopDrawing)
            .Field("shotDotColor", &TrajectoryManager::shotDotColor)
            .Field("cancelled", &TrajectoryManager::cancelled)
            .Field("cancelEffectPos", &TrajectoryManager::cancelEffectPos)
            .Field("pushAim", &TrajectoryManager::pushAim)
            .Field("cutNearStart", &TrajectoryManager::cutNearStart)
            .Field("dotSetToggle", &TrajectoryManager::dotSetToggle)
            .Field("anchorScreen", &TrajectoryManager::anchorScreen)
            .Field("fingerPoint", &TrajectoryManager::fingerPoint)
            .Field("zoneArmedA", &TrajectoryManager::zoneArmedA)
            .Field("zoneArmedB", &TrajectoryManager::zoneArmedB)
            .Field("tiltRate", &TrajectoryManager::tiltRate)
            .Field("smoothedTilt", &TrajectoryManager::smoothedTilt)
            .Field("shakeCount", &TrajectoryManager::shakeCount)
            .Field("shakeSample", &TrajectoryManager::shakeSample)
            .Field("shakeDirection", &TrajectoryManager::shakeDirection)
            .Field("shakeTime", &TrajectoryManager::shakeTime)
            .Field("quickTap", &TrajectoryManager::quickTap)
            .Field("pressTime", &TrajectoryManager::pressTime)
            .Field("startPosition", &TrajectoryManager::startPosition)
            .Field("flagGuidePos", &TrajectoryManager::flagGuidePos)
            .Field("practiceClearSet", &TrajectoryManager::practiceClearSet)
            .Method("Awake", &TrajectoryManager::Awake)
            .Method("OnDestroy", &TrajectoryManager::OnDestroy)
            .Method("Update", &TrajectoryManager::Update)
            .Method("SwapDotSet", &TrajectoryManager::SwapDotSet)
            .Method("ResetGuides", &TrajectoryManager::ResetGuides)
            .Method("ArmZoneA", &TrajectoryManager::ArmZoneA)
            .Method("ArmZoneB", &TrajectoryManager::ArmZoneB)
            .Method("DisarmZoneA", &TrajectoryManager::DisarmZoneA)
            .Method("DisarmZoneB", &TrajectoryManager::DisarmZoneB);
    });
} // namespace

VELTO_GAME_UNIT(TrajectoryManager)

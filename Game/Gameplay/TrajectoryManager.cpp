/*
 * Carries an aim from the press to the strike. Update hands the pointer to AimSteps, which calls
 * back into Press and Release; Press starts the aim and the coroutines that sample the finger and
 * place the flag guide, and Release ends it as a cancel, a drop on a zone or a shot. The flags
 * isAiming and cancelled link these steps: Release clears them, and the coroutines read them to
 * know when to stop. A shot clears ballReady, which shuts Update out, and passes the force to the
 * putting manager.
 */
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/Gameplay/AimSteps.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/PuttingManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Gameplay/CameraMovementManager.h"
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

using AimSteps::MouseWorld;
} // namespace

void TrajectoryManager::OnDestroy()
{
    // Only the current holder clears the pointer, so an old manager destroyed after a new one has
    // registered does not wipe the new one.
    if (instance.Get() == this)
        instance = nullptr;
}

void TrajectoryManager::SwapDotSet() { AimSteps::SwapDotSet(*this); }

void TrajectoryManager::ResetGuides() { AimSteps::ResetGuides(*this, true); }

// The four zone wrappers share their step code, so each must pass the animator and the flag of the
// same zone; a mixed pair would animate one zone and arm the other.
void TrajectoryManager::ArmZoneA() { AimSteps::ArmZone(*this, zoneAnimatorA, zoneArmedA); }
void TrajectoryManager::ArmZoneB() { AimSteps::ArmZone(*this, zoneAnimatorB, zoneArmedB); }
void TrajectoryManager::DisarmZoneA() { AimSteps::DisarmZone(*this, zoneAnimatorA, zoneArmedA); }
void TrajectoryManager::DisarmZoneB() { AimSteps::DisarmZone(*this, zoneAnimatorB, zoneArmedB); }

void TrajectoryManager::Update()
{
    // All four conditions hold back releases as well as presses. Release clears ballReady on a
    // shot, so no new aim begins until it is set again.
    if (!gameManager->ballReady || GameManager::firstRun || gameManager->popupActive || gameManager->windTutorialOpen)
        return;
    // A press on a button belongs to the button: aiming from it would fire a shot, and cost a life,
    // at its release.
    AimSteps::FollowPointer(*this, PressOverUi, [this] { Press(); }, [this] { Release(); });
}

// Asks in three stages: the mouse pointer, the touches that began this frame, then four points
// around the press. A true result keeps the press from becoming an aim.
bool TrajectoryManager::PressOverUi()
{
    using VeltoEngine::EventSystems::EventSystem;
    Ref<EventSystem> events = EventSystem::get_current();
    // Without an event system there is no UI to hit, and the press counts as an aim.
    if (!Golf::Alive(events))
        return false;
    // The id -1 stands for the left mouse button's pointer; fingers have their own ids and are
    // asked for below.
    if (events->IsPointerOverGameObject(-1))
        return true;
    // Touch records carry the finger's id and last only while the finger is down.
    for (int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const VeltoEngine::Touch touch = Input::GetTouch(i);
        // Only a finger that has just landed counts, so another one already resting on a button
        // does not block a new press.
        if (touch.get_phase() == VeltoEngine::TouchPhase::Began && events->IsPointerOverGameObject(touch.get_fingerId()))
            return true;
    }
    // A press whose pixel only touches a button's edge (a screen pixel around the point) is no
    // aim either: a near miss of a button would otherwise fire a shot.
    const Vector3 p = AimSteps::PressPoint();
    Ref<VeltoEngine::EventSystems::PointerEventData> probe = ManagedNew<VeltoEngine::EventSystems::PointerEventData>(events);
    Ref<EventSystem::ResultList> hits = ManagedNew<EventSystem::ResultList>();
    // A press at (100, 200) is probed at (99, 199), (101, 199), (99, 201) and (101, 201). Anything
    // the raycast reports counts, not just buttons.
    for (const Vector2 corner : {Vector2(-1, -1), Vector2(1, -1), Vector2(-1, 1), Vector2(1, 1)})
    {
        probe->position = Vector2(p.x + corner.x, p.y + corner.y);
        // One list serves all corners: the loop goes on only while it is empty, so no hit carries
        // over to the next corner.
        events->RaycastAll(probe, hits);
        if (hits->get_Count() > 0)
            return true;
    }
    return false;
}

void TrajectoryManager::Press()
{
    gameManager->gameOverChecking = false;
    // The vector changes sign with pushAim, just as ShotVector turns the shot.
    AimSteps::BeginAim(*this, pushAim ? Vector3(-4, -6, 0) : Vector3(4, 6, 0));
    // A normalized time of 1 is the end of the clip, so both zones stand in their finished idle
    // pose at once instead of playing into it.
    zoneAnimatorA->Play(S(kZoneIdle), -1, 1.0f);
    zoneAnimatorB->Play(S(kZoneIdle), -1, 1.0f);
    AimSteps::StartTiltWatch(*this);
    StartOn(this, CoFingerHelpMachine());
    // CoFlagGuide reads startPosition, so it is refreshed before that coroutine is started.
    startPosition = stageManager->GetStartPosition();
    StartOn(this, CoFlagGuide());
    AimSteps::StartTapWatch(*this);
}

void TrajectoryManager::Release()
{
    // A release taken as a tap ends here, before the aiming flags are looked at.
    if (AimSteps::ReleaseTap(*this))
        return;
    if (!isAiming)
        return;
    // Cleared ahead of the cancel and zone exits, so that every way out below also makes
    // CoFlagGuide hide the guide and stop.
    isAiming = false;
    if (cancelled)
    {
        // The cancel is used up by this release; left set, it would swallow the next shot too.
        // ballReady is untouched, so the player can aim again.
        cancelled = false;
        return;
    }
    // Letting go on a zone gives up the shot: nothing is struck, the extra-life offer is checked
    // and the camera stops following.
    if (AimSteps::ReleaseOnZone(*this))
    {
        stageManager->ExtraLifeOfferCheck();
        cameraMovementManager->following = false;
        return;
    }
    // Strike, toward where the finger left the screen: the tenth-of-a-second sample lags a drag
    // still moving and falls on different points of it at different frame rates.
    fingerPoint = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(AimSteps::ReleasePoint());
    // From here Update ignores the pointer, so a second press cannot start another shot while this
    // one runs.
    gameManager->ballReady = false;
    AimSteps::StrikeDots(*this, stageManager->practiceMode ? practiceClearSet : dotSetToggle);
    // The anchor is kept in screen space and turned into a world point only now, with the camera
    // where it stands at the release.
    const Vector3 a = aimCamera->ScreenToWorldPoint(anchorScreen);
    // The path is drawn from a velocity, so the aim is divided by the mass: (6, 8) on a mass of 2
    // is drawn as (3, 4), speed 5. CoPutting gets the undivided vector.
    DrawTrajectory(ballBody->get_transform()->get_position(), AimVector(a, fingerPoint) / ballBody->get_mass());
    const Vector2 shot = ShotVector(a, fingerPoint);
    // The coroutine is started on puttingManager, so it belongs to that component and not to this
    // one.
    StartOn(puttingManager, puttingManager->CoPutting(shot.x, shot.y));
    aimObjectA->SetActive(false);
    aimObjectB->SetActive(false);
}

// An aim of (3, -2) is shot as it is when pushAim is set, and as (-3, 2) otherwise, like a
// slingshot pulled back. DrawTrajectory takes the unturned aim and gets pushAim separately, so
// turning the vector before drawing would apply the direction twice.
Vector2 TrajectoryManager::ShotVector(Vector3 from, Vector3 to)
{
    const Vector2 v = AimVector(from, to);
    return pushAim ? v : -v;
}

// The callback marks a position as cut only when cutNearStart is on and the point is not away from
// the start. stopDrawing goes in by address, so a cut outlives this call.
void TrajectoryManager::DrawTrajectory(Vector3 origin, Vector2 v)
{
    // A path cut near the start stays cut until the next drag move clears stopDrawing.
    dottedPath.Draw(currentDots, origin, v, pushAim, cameraMovementManager, &stopDrawing,
                    [this](Vector3 position) { return cutNearStart && !stageManager->IsAwayFromStart(position); });
}

// Samples the finger every tenth of a second by starting itself again after each sample. Release
// replaces the last sample with the exact release point.
ManagedCoroutine TrajectoryManager::CoFingerHelpMachine()
{
    co_yield Wait(0.1f);
    // Checked after the wait, so a cancel during that tenth of a second leaves fingerPoint at its
    // earlier value.
    if (cancelled || gameManager->ballInPlay)
        co_return;
    fingerPoint = MouseWorld(VeltoEngine::Camera::get_main());
    StartOn(this, CoFingerHelpMachine());
}

ManagedCoroutine TrajectoryManager::CoEarlyIgnore()
{
    // A held press hides the extra-life button.
    return AimSteps::EarlyIgnore(this, [this] { ShowElement(uiManager.Get(), UITYPE::EXTRA_LIFE_BUTTON, false); });
}

// Runs once per frame while aiming. The yield at the top comes before any work, so the restart at
// the end cannot recurse within one frame.
ManagedCoroutine TrajectoryManager::CoFlagGuide()
{
    co_yield nullptr;
    if (!isAiming)
    {
        // Zero alpha hides the guide while its object stays active; the next press brings the
        // coroutine back.
        flagGuide->set_color(VeltoEngine::Color(0, 0, 0, 0));
        co_return;
    }
    // The guide shows once the camera is more than 6 units above the start: with a start at y = -3
    // it appears above y = 3 and is still hidden at exactly 3.
    const bool high = aimCamera->get_transform()->get_position().y > startPosition.y + 6.0f;
    flagGuide->set_color(high ? VeltoEngine::Color(1, 1, 1, 1) : VeltoEngine::Color(0, 0, 0, 0));
    // Takes the height 15 pixels above the bottom edge of the screen; x is then replaced by the
    // start's, so the guide stays in the start's column while the camera moves.
    flagGuidePos = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Vector3(0, 15, 5));
    flagGuidePos.x = startPosition.x;
    flagGuide->get_transform()->set_position(flagGuidePos);
    StartOn(this, CoFlagGuide());
}

ManagedCoroutine TrajectoryManager::CoCancelCheck() { return AimSteps::CancelCheck(this); }

ManagedCoroutine TrajectoryManager::CoShakeCheck()
{
    // The callback makes the same extra-life check as a release on a zone.
    return AimSteps::ShakeCheck(this, [this] { stageManager->ExtraLifeOfferCheck(); });
}

namespace
{
// Binds the strings to the members. Press, Release and the coroutines have no entry, so they
// cannot be reached by name and are called from C++ directly.
ManagedClassRegistration<TrajectoryManager, VeltoEngine::MonoBehaviour> s_TrajectoryManager(
    GameLiterals::kGameImage, "", "TrajectoryManager", [](ManagedClassBuilder<TrajectoryManager>& c) {
        // The instance pointer is registered as static: one value for the class, which OnDestroy
        // clears.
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

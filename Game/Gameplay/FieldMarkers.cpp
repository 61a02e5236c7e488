/*
 * Drives the objects placed on the field: trajectory points and fish that react to the ball's
 * trigger contact, cloud bursts, popup labels and the slingshot that aims a shot. The slingshot is
 * a small state machine run by Update: a press starts a pull, holding recomputes the force and
 * redraws the predicted path, and letting go hides the line and calls the Released handlers. The
 * other scripts act on a single event and leave any timed part to a coroutine.
 */
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Physics/Physics.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

bool IsBall(const Ref<VeltoEngine::Collider2D>& other) { return other->get_gameObject()->CompareTag(S(kTagBall)); }
} // namespace

void PointInfo::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    if (IsBall(other))
        StartOn(this, CoSetTrajectory());
}

// Fades the point in from clear to about half opacity in roughly ten steps of 0.05, about one
// second in all. Alpha is reset first because the field keeps its last value, and a second touch
// would otherwise find the loop already finished.
ManagedCoroutine PointInfo::CoSetTrajectory()
{
    baseColor.a = 0.0f;
    while (baseColor.a < 0.5f)
    {
        baseColor.a += 0.05f;
        sprite->set_color(baseColor);
        co_yield Wait(0.1f);
    }
}

void CloudInfo::Burst()
{
    // The effect is moved while it may still be off, so it appears at the anchor and not where it
    // was last shown.
    effect->get_transform()->set_position(anchor->get_position());
    effect->get_gameObject()->SetActive(true);
    Sound(Sfx::Pop);
    StartOn(this, AutoSetActiveFalse());
}

// Runs on the cloud's script and hides only the effect object; the cloud itself stays active.
ManagedCoroutine CloudInfo::AutoSetActiveFalse()
{
    co_yield Wait(1.5f);
    effect->get_gameObject()->SetActive(false);
}

// Goes straight to the start of the rest state, whereas FireRestTrigger sets a trigger of the same
// name and leaves the change to the animator's transitions.
void FishInfo::ResetPose() { animator->Play(S(kFishRest), -1, 0.0f); }
void FishInfo::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    if (IsBall(other))
        animator->SetTrigger(S(kFishJump));
}
void FishInfo::FireRestTrigger() { animator->SetTrigger(S(kFishRest)); }

void LabelInfo::OnDestroy()
{
    // Clears the shared link only if it still points here, so a LabelInfo that has since taken it
    // over is not lost.
    if (instance.Get() == this)
        instance = nullptr;
}

void LabelInfo::HideAll()
{
    // The list holds pointers to the link fields, so one loop serves all eight. A new label must
    // be added here to be hidden with the others.
    for (Ref<VeltoEngine::Transform>* label : {&giftReadyLabel, &giftTimerLabel, &adReadyLabel, &adRewardLabel, &gachaLabel,
                                               &rateLabel, &rateThanksLabel, &coinsNeededLabel})
        (*label)->get_gameObject()->SetActive(false);
}

Vector2 VXSlingShot::PullForce(Vector2 pull, float minPull, float maxPull, float forceScale)
{
    // minPull is added to the drag length before the clamp, so a short drag already has some
    // strength. With limits 1 and 5 and scale 2, a pull of (3, 4) has length 5 + 1 = 6, cut to 5,
    // and the force is (0.6, 0.8) * 5 * 2 = (6, 8).
    const float length = VeltoEngine::Mathf::Clamp(pull.get_magnitude() + minPull, minPull, maxPull);
    return pull.get_normalized() * length * forceScale;
}

void VXSlingShot::Start()
{
    line->set_sortingLayerName(S(kSlingshotSortingLayer));
    state = SlingshotState::Idle;
}

void VXSlingShot::Update()
{
    // While the ball is not ready no input is read and the state stays as it is.
    if (!gameManager->ballReady)
        return;
    using VeltoEngine::Input;
    if (state == SlingshotState::Idle)
    {
        if (Input::GetMouseButtonDown(0))
        {
            state = SlingshotState::Pulling;
            // The start is kept in world units, like the later points it is compared with. The
            // press frame only records it; force and line follow from the next update.
            touchStart = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Input::get_mousePosition());
            touchStart.z = 0.0f;
        }
        return;
    }
    if (state != SlingshotState::Pulling)
        return;
    if (Input::GetMouseButton(0))
    {
        const Vector3 p = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Input::get_mousePosition());
        // Start minus current point makes the force point against the drag: from (2, 1) to (0, 0)
        // the pull is (2, 1), up and to the right.
        force = PullForce(Vector2(touchStart.x - p.x, touchStart.y - p.y), minPull, maxPull, forceScale);
        DrawLine();
    }
    else if (Input::GetMouseButtonUp(0))
    {
        line->set_enabled(false);
        // The state goes back to idle before the handlers run, so a state set by a handler is not
        // overwritten. Handlers get this script as the sender and can read the last force from it.
        state = SlingshotState::Idle;
        if (Released)
            ManagedDelegateCall(Ref<System::Delegate>(Released.Get()), Ref<ManagedObject>(this), Ref<ManagedObject>());
    }
}

void VXSlingShot::DrawLine()
{
    line->set_enabled(true);
    const Vector3 o = origin->get_transform()->get_position();
    const Vector2 start(o.x, o.y);
    const Vector2 gravity = VeltoEngine::Physics2D::get_gravity();
    // One point for every five physics steps; at a fixed step of 0.02 seconds the points lie 0.1
    // seconds apart.
    const float step = VeltoEngine::Time::get_fixedDeltaTime() * 5.0f;
    line->SetVertexCount(pointCount);
    for (int32_t i = 0; i < pointCount; ++i)
    {
        const float t = (float)i * step;
        // Ballistic path with the force taken as the starting velocity. For force (4, 6), gravity
        // (0, -10) and t = 0.2, the point lies 0.8 to the right of the origin and 1.2 - 0.2 = 1.0
        // above it.
        const Vector2 p = start + force * t + gravity * 0.5f * t * t;
        line->SetPosition(i, Vector3(p.x, p.y, 0));
    }
}

void VXSlingShot::AddReleased(Ref<ReleasedHandler> handler)
{
    // Combining yields the delegate to use from now on, so the result must be stored back; the
    // same holds for removal.
    Released = static_cast<ReleasedHandler*>(ManagedDelegateCombine(Released.Get(), handler.Get()));
}
void VXSlingShot::RemoveReleased(Ref<ReleasedHandler> handler)
{
    Released = static_cast<ReleasedHandler*>(ManagedDelegateRemove(Released.Get(), handler.Get()));
}
// Removing first keeps a handler from being called twice per release when it is set again; other
// handlers stay attached.
void VXSlingShot::SetReleasedHandler(Ref<ReleasedHandler> handler)
{
    RemoveReleased(handler);
    AddReleased(handler);
}

namespace
{
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<GroundInfo, MonoBehaviour> s_GroundInfo(kGameImage, "", "GroundInfo", [](ManagedClassBuilder<GroundInfo>& c) {
    c.Field("index", &GroundInfo::index)
        .Field("teePoint", &GroundInfo::teePoint)
        .Field("startPoint", &GroundInfo::startPoint)
        .Field("windPoint", &GroundInfo::windPoint)
        .Field("dwarfHeights", &GroundInfo::dwarfHeights);
});
ManagedClassRegistration<PointInfo, MonoBehaviour> s_PointInfo(kGameImage, "", "PointInfo", [](ManagedClassBuilder<PointInfo>& c) {
    c.Field("sprite", &PointInfo::sprite)
        .Field("baseColor", &PointInfo::baseColor)
        .Method("OnTriggerEnter2D", &PointInfo::OnTriggerEnter2D)
        .Method("CoSetTrajectory", &PointInfo::CoSetTrajectory);
});
ManagedClassRegistration<CloudInfo, MonoBehaviour> s_CloudInfo(kGameImage, "", "CloudInfo", [](ManagedClassBuilder<CloudInfo>& c) {
    c.Field("anchor", &CloudInfo::anchor).Field("effect", &CloudInfo::effect).Method("Burst", &CloudInfo::Burst);
});
ManagedClassRegistration<FishInfo, MonoBehaviour> s_FishInfo(kGameImage, "", "FishInfo", [](ManagedClassBuilder<FishInfo>& c) {
    c.Field("animator", &FishInfo::animator)
        .Method("ResetPose", &FishInfo::ResetPose)
        .Method("OnTriggerEnter2D", &FishInfo::OnTriggerEnter2D)
        .Method("FireRestTrigger", &FishInfo::FireRestTrigger);
});
// The instance link is static, shared by the class. HideAll covers the eight label links, while
// the three text links are left alone.
ManagedClassRegistration<LabelInfo, MonoBehaviour> s_LabelInfo(kGameImage, "", "LabelInfo", [](ManagedClassBuilder<LabelInfo>& c) {
    c.StaticField("instance", &LabelInfo::instance)
        .Field("giftReadyLabel", &LabelInfo::giftReadyLabel)
        .Field("giftTimerLabel", &LabelInfo::giftTimerLabel)
        .Field("adReadyLabel", &LabelInfo::adReadyLabel)
        .Field("adRewardLabel", &LabelInfo::adRewardLabel)
        .Field("gachaLabel", &LabelInfo::gachaLabel)
        .Field("rateLabel", &LabelInfo::rateLabel)
        .Field("rateThanksLabel", &LabelInfo::rateThanksLabel)
        .Field("coinsNeededLabel", &LabelInfo::coinsNeededLabel)
        .Field("giftTimerText", &LabelInfo::giftTimerText)
        .Field("adRewardText", &LabelInfo::adRewardText)
        .Field("coinsNeededText", &LabelInfo::coinsNeededText)
        .Method("Awake", &LabelInfo::Awake)
        .Method("OnDestroy", &LabelInfo::OnDestroy)
        .Method("HideAll", &LabelInfo::HideAll);
});
ManagedEnumRegistration<VXSlingShot::SlingshotState> s_SlingshotState(kGameImage, "", "SlingshotState");
// The multicast parent is what lets the single Released field hold several handlers.
ManagedClassRegistration<VXSlingShot::ReleasedHandler, System::MulticastDelegate> s_ReleasedHandler(
    kGameImage, "", "VXSlingShotReleased", nullptr);
ManagedClassRegistration<VXSlingShot, MonoBehaviour> s_SlingShot(kGameImage, "", "VXSlingShot", [](ManagedClassBuilder<VXSlingShot>& c) {
    c.Field("gameManager", &VXSlingShot::gameManager)
        .Field("state", &VXSlingShot::state)
        .Field("force", &VXSlingShot::force)
        .Field("line", &VXSlingShot::line)
        .Field("pointCount", &VXSlingShot::pointCount)
        .Field("origin", &VXSlingShot::origin)
        .Field("forceScale", &VXSlingShot::forceScale)
        .Field("maxPull", &VXSlingShot::maxPull)
        .Field("minPull", &VXSlingShot::minPull)
        .Field("touchStart", &VXSlingShot::touchStart)
        .Field("Released", &VXSlingShot::Released)
        .Method("Start", &VXSlingShot::Start)
        .Method("Update", &VXSlingShot::Update)
        .Method("ResetState", &VXSlingShot::ResetState)
        .Method("GetForce", &VXSlingShot::GetForce)
        .Method("AddReleased", &VXSlingShot::AddReleased)
        .Method("RemoveReleased", &VXSlingShot::RemoveReleased)
        .Method("SetReleasedHandler", &VXSlingShot::SetReleasedHandler);
});
ManagedClassRegistration<E> s_E(kGameImage, "", "E", nullptr);
} // namespace

VELTO_GAME_UNIT(FieldMarkers)

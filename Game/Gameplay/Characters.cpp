/*
 * Drives the player figure's animation and fade, the dwarfs' camera work and shout, the relay of
 * clip events, and the one root object kept across scene loads. Timed work runs as coroutines:
 * Shout and StartSlowZoomCheck only start them with StartOn, and the steps shared with other
 * dwarfs come from DwarfSteps in the header. The ground in use is asked from stageManager, and
 * camera moves go through cameraMovementManager. The registrations at the end bind members to
 * their names, so a renamed member needs its entry changed too.
 */
#include "Game/Gameplay/Characters.h"
#include "Game/GameUnit.h"

#include <algorithm>
#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
} // namespace

void PlayerManager::SetAnimTrigger(int32_t trigger)
{
    // Other scripts' tests read the figure's triggers from the call log.
    GameCallLog::Record("PlayerManager.SetAnimTrigger(" + std::to_string(trigger) + ")");
    // The id indexes kPlayerTriggers, so the range check must come before the lookup. The call is
    // recorded above it, so an id such as 8 still shows in the log though it fires nothing.
    if (trigger < 0 || trigger > 7)
        return;
    playerAnimator->SetTrigger(S(kPlayerTriggers[trigger]));
}

// Raises the alpha by 0.1 every 0.1 seconds, starting from hiddenColor. With the default alpha of
// 0 that makes ten steps, about one second.
ManagedCoroutine PlayerManager::CoSetVisiblePlayer()
{
    fadeColor = hiddenColor;
    while (fadeColor.a < 1.0f)
    {
        fadeColor.a += 0.1f;
        playerMaterial->set_color(fadeColor);
        co_yield Wait(0.1f);
    }
    // Repeated float additions of 0.1 need not land exactly on 1, so the fade ends by setting
    // opaqueColor itself.
    playerMaterial->set_color(opaqueColor);
}

// Puts back the colour the fade starts from. It does not stop a running fade, whose next step
// would overwrite it.
void PlayerManager::ApplyColor() { playerMaterial->set_color(hiddenColor); }

void DwarfManager::Start() { defaultSize = mainCamera->get_orthographicSize(); }

void DwarfManager::Shout() { StartOn(this, CoSetDwarfShout()); }
void DwarfManager::StartSlowZoomCheck() { StartOn(this, CoSlowZoomCheck()); }

// The heights are offsets from the ground's own y: a ground at -2 with a height of 0.5 puts the
// dwarf at -1.5. Its x and z stay as they were.
void DwarfManager::StandOn(GroundInfo& ground)
{
    if (!ground.dwarfHeights || !dwarfAnimators)
        return;
    const float base = ground.get_transform()->get_position().y;
    // The shorter array sets the count, so a dwarf without a height keeps its place.
    const int32_t count = std::min(ground.dwarfHeights->get_Length(), dwarfAnimators->get_Length());
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<VeltoEngine::Transform> dwarf = (*dwarfAnimators)[i]->get_transform();
        Vector3 p = dwarf->get_position();
        p.y = base + (*ground.dwarfHeights)[i];
        dwarf->set_position(p);
    }
}

// Polls by starting a fresh copy of itself every 0.1 seconds and ending the old one. Each copy
// tests ballInPlay again, so the chain also ends once the ball is out of play.
ManagedCoroutine DwarfManager::CoSlowZoomCheck()
{
    if (!GameManager::instance->ballInPlay)
        co_return;
    const Vector3 ball = ballTransform->get_position();
    // Distance is measured in x and y only. A ball at (5, 0) with the start at (1, 0) is 4 away
    // and is checked again; at (3, 0) it is 2 away and goes on to the speed test.
    if (DwarfSteps::BallAwayFromStart(ball, stageManager->CurrentGroundInfo()->startPoint->get_position()))
    {
        co_yield Wait(0.1f);
        StartOn(this, CoSlowZoomCheck());
        co_return;
    }
    // Within 3 units the check ends for this shot.
    DwarfSteps::ZoomOnSlowBall(*this);
}

ManagedCoroutine DwarfManager::CoSetDwarfShout()
{
    // Taken once before the waits, so the camera and the shout use the same point even if the
    // current ground changes meanwhile.
    Ref<VeltoEngine::Transform> windPoint = stageManager->CurrentGroundInfo()->windPoint;
    cameraMovementManager->FollowTarget(windPoint, zoomSize);
    co_yield Wait(0.5f);
    // The camera gets half a second to move before this shows the shout object. The shared step
    // indexes four dwarf animators, so dwarfAnimators must hold at least four.
    DwarfSteps::Shout(*this, windPoint);
    co_yield Wait(3.0f);
    shoutObject->SetActive(false);
    co_yield nullptr;
}

namespace
{
void Cue(EventChecker& events, CharacterCue cue) { RaiseOn(events.uiManager.Get(), RoundEvent::CharacterCue, static_cast<int32_t>(cue)); }
} // namespace

// The tutorial's screens stand in gameplay; the play scene's are told by a round event.
void EventChecker::ScoreTextEvent() { tuiManager ? tuiManager->SetScoreText() : Cue(*this, CharacterCue::ScoreText); }
void EventChecker::GiftObjectEvent() { tuiManager ? tuiManager->freeCoinButton->SetActive(true) : Cue(*this, CharacterCue::GiftObject); }
void EventChecker::CoinAnimEvent() { tuiManager ? tuiManager->TriggerCoinAnim() : Cue(*this, CharacterCue::CoinAnim); }
void EventChecker::FreeCoinEffectEvent() { tuiManager ? tuiManager->PlayFreeCoinEffect() : Cue(*this, CharacterCue::FreeCoinEffect); }
// Both arms of the conditional must have the same type, so the assignment is cast to void to match
// Cue.
void EventChecker::FreeCoinStopEvent() { tuiManager ? void(tuiManager->coinRollStop = true) : Cue(*this, CharacterCue::FreeCoinStop); }
// Has no tutorial branch: the cue goes to uiManager even when tuiManager is set.
void EventChecker::UseTicketEvent() { Cue(*this, CharacterCue::UseTicket); }
void EventChecker::Sound13Event() { Sound(Sfx::Footstep); }
void EventChecker::Sound31Event() { Sound(Sfx::Cheer); }
void EventChecker::Sound33Event() { Sound(Sfx::SwingImpact); }
void EventChecker::Sound32Event() { Sound(Sfx::DwarfShout); }
void EventChecker::Sound34Event() { Sound(Sfx::Sigh); }

void DontDestroyManager::Awake()
{
    if (!instance)
    {
        instance = this;
        // The whole game object is kept, so the other components on it survive a scene load as
        // well.
        VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    // A scene loaded again brings a second copy, which removes itself.
    VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void DontDestroyManager::Start()
{
    // The cast through unsigned types keeps the low 32 bits of the tick count, the part that
    // changes fastest, so starts close together still get different seeds.
    VeltoEngine::Random::set_seed((int32_t)(uint32_t)(uint64_t)System::DateTime::get_Now().get_Ticks());
}

void DontDestroyManager::OnDestroy()
{
    // A second copy being destroyed also gets here, and must not clear the reference to the first.
    if (instance.Get() == this)
        instance = Ref<DontDestroyManager>();
}

namespace
{
using VeltoEngine::MonoBehaviour;
// SetAnimTrigger is overloaded in the header, so the static_cast picks the int32_t version; a bare
// address would be ambiguous.
ManagedClassRegistration<PlayerManager, MonoBehaviour> s_Player(kGameImage, "", "PlayerManager", [](ManagedClassBuilder<PlayerManager>& c) {
    c.Field("playerAnimator", &PlayerManager::playerAnimator)
        .Field("playerMaterial", &PlayerManager::playerMaterial)
        .Field("hiddenColor", &PlayerManager::hiddenColor)
        .Field("opaqueColor", &PlayerManager::opaqueColor)
        .Field("fadeColor", &PlayerManager::fadeColor)
        .Method("SetAnimTrigger", static_cast<void (PlayerManager::*)(int32_t)>(&PlayerManager::SetAnimTrigger))
        .Method("CoSetVisiblePlayer", &PlayerManager::CoSetVisiblePlayer)
        .Method("ApplyColor", &PlayerManager::ApplyColor);
});
ManagedClassRegistration<DwarfManager, MonoBehaviour> s_Dwarf(kGameImage, "", "DwarfManager", [](ManagedClassBuilder<DwarfManager>& c) {
    c.Field("mainCamera", &DwarfManager::mainCamera)
        .Field("stageManager", &DwarfManager::stageManager)
        .Field("cameraMovementManager", &DwarfManager::cameraMovementManager)
        .Field("ballTransform", &DwarfManager::ballTransform)
        .Field("ballBody", &DwarfManager::ballBody)
        .Field("shoutObject", &DwarfManager::shoutObject)
        .Field("shoutAnimator", &DwarfManager::shoutAnimator)
        .Field("dwarfAnimators", &DwarfManager::dwarfAnimators)
        .Field("defaultSize", &DwarfManager::defaultSize)
        .Field("zoomSize", &DwarfManager::zoomSize)
        .Method("Start", &DwarfManager::Start)
        .Method("CoSlowZoomCheck", &DwarfManager::CoSlowZoomCheck)
        .Method("CoSetDwarfShout", &DwarfManager::CoSetDwarfShout)
        .Method("Shout", &DwarfManager::Shout)
        .Method("StartSlowZoomCheck", &DwarfManager::StartSlowZoomCheck);
});
ManagedClassRegistration<EventChecker, MonoBehaviour> s_Events(kGameImage, "", "EventChecker", [](ManagedClassBuilder<EventChecker>& c) {
    c.Field("uiManager", &EventChecker::uiManager)
        .Field("tuiManager", &EventChecker::tuiManager)
        .Method("ScoreTextEvent", &EventChecker::ScoreTextEvent)
        .Method("GiftObjectEvent", &EventChecker::GiftObjectEvent)
        .Method("CoinAnimEvent", &EventChecker::CoinAnimEvent)
        .Method("FreeCoinEffectEvent", &EventChecker::FreeCoinEffectEvent)
        .Method("FreeCoinStopEvent", &EventChecker::FreeCoinStopEvent)
        .Method("UseTicketEvent", &EventChecker::UseTicketEvent)
        .Method("Sound13Event", &EventChecker::Sound13Event)
        .Method("Sound31Event", &EventChecker::Sound31Event)
        .Method("Sound33Event", &EventChecker::Sound33Event)
        .Method("Sound32Event", &EventChecker::Sound32Event)
        .Method("Sound34Event", &EventChecker::Sound34Event);
});
// The instance belongs to the class and not to an object, hence StaticField.
ManagedClassRegistration<DontDestroyManager, MonoBehaviour> s_Root(
    kGameImage, "", "DontDestroyManager", [](ManagedClassBuilder<DontDestroyManager>& c) {
        c.StaticField("instance", &DontDestroyManager::instance)
            .Field("imageContainer", &DontDestroyManager::imageContainer)
            .Field("gotchaProbability", &DontDestroyManager::gotchaProbability)
            .Method("get_Instance", &DontDestroyManager::get_Instance)
            .Method("Awake", &DontDestroyManager::Awake)
            .Method("Start", &DontDestroyManager::Start)
            .Method("OnDestroy", &DontDestroyManager::OnDestroy);
    });
} // namespace

VELTO_GAME_UNIT(Characters)

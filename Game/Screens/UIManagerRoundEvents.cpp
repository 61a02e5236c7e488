// The play screens' part of the round events: each event does what the screens show for it, on
// the screens the raiser is wired to.
#include "Game/Screens/UIManager.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Screens/ScreenCalls.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;

// The cue arrives as a plain integer cast in OnRoundEvent; a value that names no cue matches no
// case, and the function ends with nothing changed.
void CharacterCueOn(UIManager& ui, CharacterCue cue)
{
    switch (cue)
    {
        case CharacterCue::ScoreText: ui.SetScoreText(); return;
        // The coin panel's entry offers the gift only once its time has come.
        case CharacterCue::GiftObject: ui.giftObject->SetActive(ScreenCalls::GiftReady()); return;
        case CharacterCue::CoinAnim: ui.TriggerCoinAnim(); return;
        case CharacterCue::FreeCoinEffect: ui.PlayFreeCoinEffect(); return;
        case CharacterCue::FreeCoinStop: ui.freeCoinStop = true; return;
        case CharacterCue::UseTicket: ui.UseTicket(); return;
    }
}

// Runs when PracticeBanner arrives with its flag false. It undoes more than the true case sets:
// that one only shows the banner, while this also hides seven numbered elements and two animated
// objects.
void LeavePractice(UIManager& ui)
{
    ui.practiceBanner->SetActive(false);
    for (int element : {9, 10, 12, 18, 21, 7, 6})
        ui.SetUIActive(element, false);
    ui.practiceLeaveAnimatorA->get_gameObject()->SetActive(false);
    ui.practiceLeaveAnimatorB->get_gameObject()->SetActive(false);
}

// The events that only the screens take; the rest pass by.
bool IsScreenEvent(RoundEvent event)
{
    // This list and the switch in OnRoundEvent must name the same events. One handled there but
    // missing here is dropped before its case is reached; one listed only here needs wired screens
    // and then does nothing. Since unlisted events stop here, they can be raised with no screens
    // at all.
    switch (event)
    {
        case RoundEvent::Holed: case RoundEvent::LifeWon: case RoundEvent::BallOut: case RoundEvent::RoundOver:
        case RoundEvent::NewBestShown: case RoundEvent::ScoreShown: case RoundEvent::BestShown:
        case RoundEvent::CoinsShown: case RoundEvent::GiftCountShown: case RoundEvent::ElementShown:
        case RoundEvent::PopupOpened: case RoundEvent::PopupsHeld: case RoundEvent::PlayModeShown:
        case RoundEvent::TitleFaded: case RoundEvent::AdGodLeaves: case RoundEvent::HudEntered:
        case RoundEvent::BackgroundTinted: case RoundEvent::WindHinted: case RoundEvent::PracticeBanner:
        case RoundEvent::BadgeAttached: case RoundEvent::CharacterCue:
            return true;
        default:
            return false;
    }
}

// The fields of args change meaning with the event: value is the coin figure for Holed, the
// element for ElementShown, the pop-up for PopupOpened and the cue for CharacterCue. A raiser must
// fill the fields its event's case reads.
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    if (!IsScreenEvent(event))
        return;
    // Screens the raiser is not wired to raise System.NullReferenceException, as a call would.
    Ref<UIManager> screens(args.screens);
    UIManager& ui = *screens;
    switch (event)
    {
        case RoundEvent::Holed: ui.SetCoinText(args.value); return;
        case RoundEvent::LifeWon: StartOn(screens, ui.CoGetLife()); return;
        case RoundEvent::BallOut: ui.RefreshLifeIcons(); return;
        case RoundEvent::RoundOver: ui.ShowResult(); return;
        case RoundEvent::NewBestShown: StartOn(screens, ui.CoPlayPerfectDwarf()); return;
        case RoundEvent::ScoreShown: ui.SetScoreText(); return;
        case RoundEvent::BestShown: ui.SetBestScoreText(); return;
        case RoundEvent::CoinsShown: ui.SetCoinText(args.value); return;
        case RoundEvent::GiftCountShown: ui.SetGiftCountText(args.value); return;
        case RoundEvent::ElementShown: ui.SetUIActive(args.value, args.flag); return;
        case RoundEvent::PopupOpened: ui.OpenPopup(args.value); return;
        case RoundEvent::PopupsHeld: ui.popupBusy = args.flag; return;
        case RoundEvent::PlayModeShown: ui.SetPlayModeUI(args.value); return;
        case RoundEvent::TitleFaded:
            // A true flag makes the title background fully transparent at once; a false one leaves
            // the change to a coroutine started on the screens.
            if (args.flag)
                ui.SetTitleBackgroundColor(VeltoEngine::Color(0, 0, 0, 0));
            else
                StartOn(screens, ui.CoTitleBgAlphaOff());
            return;
        case RoundEvent::AdGodLeaves:
            // With the flag set the panel just disappears. Otherwise popupBusy is released first
            // and the leave animation plays, with the panel itself left active here.
            if (args.flag)
                ui.adGodPanel->SetActive(false);
            else
            {
                ui.popupBusy = false;
                ui.adGodAnimator->Play(S(kLeave), -1, 0.0f);
            }
            return;
        case RoundEvent::HudEntered: ui.hudAnimatorC->SetTrigger(S(kHudIn)); return;
        case RoundEvent::BackgroundTinted: ui.SetBackgroundColor(args.color); return;
        case RoundEvent::WindHinted: ui.TriggerWindHint(); return;
        case RoundEvent::PracticeBanner:
            if (args.flag)
                ui.practiceBanner->SetActive(true);
            else
                LeavePractice(ui);
            return;
        case RoundEvent::BadgeAttached: ui.AttachBadge(args.object, args.position.x, args.position.y, args.position.z); return;
        case RoundEvent::CharacterCue: CharacterCueOn(ui, static_cast<CharacterCue>(args.value)); return;
        default: return;
    }
}

// The comma expression subscribes the listener while statics are initialised and then yields true,
// so the constant exists only to make the call happen before any round event needs it.
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Screens, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(UIManagerRoundEvents)

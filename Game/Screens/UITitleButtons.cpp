// The title screen's buttons: play, the store, coins, the bonus video, the prize machine, the
// review page, the gift and practice.
#include "Game/Screens/UIButtonGroups.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;

// Play starts the auto recording first when it is on; the first play's button also takes its badge.
void StartRound(UIManager& ui, Button button)
{
    if (button == Button::Play && PrefEquals(kPrefAutoRecord, kOnMarker, kOffMarker))
    {
        KUtility::ClipshareHelper::StartRecording(PrefEquals(kPrefFaceCam, kOnMarker, kOffMarker));
        ui.SetUIActive(UITYPE::RECORDING_MARK, true);
    }
    if (button == Button::FirstPlay)
    {
        ui.HideBadge(false);
        ui.firstPlayButtonAnimator->SetTrigger(S(kPlayerNormalState));
    }
    ui.RefreshLifeIcons();
    ui.SetPlayModeUI(UI_ANIM_TYPE::PLAY);
    StartOn(&ui, ui.CoFirstStart());
    OPAnalytics::ResetSession();
    ui.gameManager->gameActive = true;
    Sound(Sfx::Tap);
    if (button == Button::Play)
        ui.CollapseMenu();
}

// The store and the coins pop-up.
void OpenShop(UIManager& ui, Button button)
{
    if (button == Button::Store)
    {
        PlayerPrefs::SetString(S(kPrefNewCostumeBadge), S(kOffMarker));
        ui.storeButtonAnimator->SetTrigger(S(kPlayerNormalState));
        ui.OpenPopup(POPUP_TYPE::STORE);
        Sound(Sfx::Tap);
        ui.CollapseMenu();
        return;
    }
    ui.coinButtonAnimator->SetTrigger(S(kPlayerNormalState));
    ui.HideBadge(true);
    ui.OpenPopup(POPUP_TYPE::COINS);
    ui.CollapseMenu();
    Sound(Sfx::Tap);
}

// The buttons that leave for a service: the bonus coin video, the prize machine, the review page.
void OpenService(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::BonusCoinVideo:
        ui.bonusCoinButtonAnimator->SetTrigger(S(kPlayerNormalState));
        ui.HideBadge(true);
        OPAnalytics::SendPlayCount();
        ScreenCalls::ShowAd();
        break;
    case Button::PrizeMachine:
        ui.prizeButtonAnimator->SetTrigger(S(kPlayerNormalState));
        ScreenCalls::GoToGacha();
        break;
    default:
        ui.reviewButtonAnimator->SetTrigger(S(kPlayerNormalState));
        ScreenCalls::OpenReviewPage();
        break;
    }
    Sound(Sfx::Tap);
}

void ClaimGift(UIManager& ui)
{
    ui.giftObject->SetActive(false);
    ui.ClaimGift();
    Sound(Sfx::Tap);
    Sound(Sfx::GiftClaimed);
}

// Practice costs a ticket; it plays a video first, after its info pop-up has been seen once.
void StartPractice(UIManager& ui)
{
    ui.HideBadge(false);
    if (ButtonGroups::Tickets() < 1)
    {
        Sound(Sfx::Refused);
        return;
    }
    Sound(Sfx::Tap);
    if (PlayerPrefs::GetInt(S(kPrefPracticeInfo), 0) != 0)
        ButtonGroups::ShowVideo(ui, "OnPracticeVideoSucceeded");
    else
    {
        ui.OpenPopup(POPUP_TYPE::PRACTICE_INFO);
        ui.CollapseMenu();
    }
}
} // namespace

bool TitleButtons::Release(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::Play: case Button::FirstPlay: StartRound(ui, button); return true;
    case Button::Store: case Button::Coins: OpenShop(ui, button); return true;
    case Button::BonusCoinVideo: case Button::PrizeMachine: case Button::Review: OpenService(ui, button); return true;
    case Button::ClaimGift: ClaimGift(ui); return true;
    case Button::Practice: StartPractice(ui); return true;
    default: return false;
    }
}

VELTO_GAME_UNIT(UITitleButtons)

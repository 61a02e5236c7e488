// The pop-ups' buttons: the pause panel's home and resume, the close buttons, practice info,
// quitting and the continue video.
#include "Game/Screens/UIButtonGroups.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;

// Home from the pause panel: time runs again and a recording stops.
void LeaveFromPause(UIManager& ui)
{
    VeltoEngine::Time::set_timeScale(1.0f);
    if (ui.stageManager->practiceMode)
        OPAnalytics::SendPractice(ui.stageManager->stageNumber);
    if (ClipshareSDK::IsRecording())
        ClipshareSDK::StopRecording();
    ui.RestartFromPause();
    Sound(Sfx::Tap);
}

void ConfirmPracticeInfo(UIManager& ui)
{
    Sound(Sfx::Tap);
    PlayerPrefs::SetInt(S(kPrefPracticeInfo), 1);
    if (ButtonGroups::Tickets() < 1)
        return;
    ui.practiceInfoPanel->SetActive(false);
    ButtonGroups::ShowVideo(ui, "OnPracticeVideoSucceeded");
}
} // namespace

bool PopupButtons::Release(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::HomePause:
        LeaveFromPause(ui);
        return true;
    case Button::Resume: case Button::CoinsClose: case Button::QuitNo: case Button::FirstGameClose:
    case Button::PracticeInfoClose: case Button::AdFailedClose: case Button::AdGodClose:
        ui.ClosePopup();
        return true;
    case Button::FreeCoinClose:
        ui.ClosePopup();
        ui.freeCoinObject->SetActive(false);
        ui.coinAnimator->get_transform()->set_localScale(VeltoEngine::Vector3(0, 0, 1));
        // The counter's pop brings its icon back, or its rest state does once the top bar shows.
        ui.TriggerCoinAnim();
        return true;
    case Button::PracticeInfoOk:
        ConfirmPracticeInfo(ui);
        return true;
    case Button::QuitYes:
        Sound(Sfx::Tap);
        UIManager::QuitGame();
        return true;
    case Button::ContinueVideo:
        ui.adGodButtonAnimator->SetTrigger(S(kPlayerNormalState));
        Sound(Sfx::Tap);
        ButtonGroups::ShowVideo(ui, "OnContinueVideoSucceeded");
        return true;
    default:
        return false;
    }
}

VELTO_GAME_UNIT(UIPopupButtons)

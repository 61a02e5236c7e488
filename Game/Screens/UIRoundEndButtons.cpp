// The result screen's buttons: home and the extra-life video.
#include "Game/Screens/UIButtonGroups.h"
#include "Game/GameUnit.h"

#include "Game/GameScript.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/GameServices.h"

using namespace Golf;

bool RoundEndButtons::Release(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::HomeResult:
        ui.RestartFromResult();
        Sound(Sfx::Tap);
        return true;
    case Button::ExtraLife:
        Sound(Sfx::Tap);
        AdSwitcherManager::ShowVideoAd(ButtonGroups::Answer(ui, "OnExtraLifeVideoSucceeded"),
                                       ButtonGroups::Answer(ui, "OnVideoFailed"), -1);
        return true;
    default:
        return false;
    }
}

VELTO_GAME_UNIT(UIRoundEndButtons)

// The result screen's buttons: home and the extra-life video.
#include "Game/Screens/UIButtonGroups.h"
#include "Game/GameUnit.h"

#include "Game/GameScript.h"
#include "Game/Screens/UIManager.h"

using namespace Golf;

// True means the button was one of these two and has been handled; false leaves it untouched.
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
        // The success handler is given by name as text, so the compiler does not catch a mismatch.
        ButtonGroups::ShowVideo(ui, "OnExtraLifeVideoSucceeded");
        return true;
    default:
        return false;
    }
}

VELTO_GAME_UNIT(UIRoundEndButtons)

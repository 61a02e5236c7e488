// The side menus' item buttons: settings, sound, the web link and the network's achievements and
// leaderboard (which ask for a sign-in first).
#include "Game/Screens/UIButtonGroups.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/Application/Application.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;

const char* const kWebLink = "https://example.com/golf";
} // namespace

// The result tells whether the button belongs to this group: true once it has been handled, false
// with nothing done for any other.
bool MenuButtons::Release(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::Settings:
        ui.OpenPopup(POPUP_TYPE::SETTINGS);
        return true;
    case Button::Sound:
        ScreenCalls::SoundToggle();
        // The icon is chosen from the preference after SoundToggle has run; read before it, the
        // icon could show the old state.
        ui.SetSwitchIcon(SwitchSlot::Sound, PrefEquals(kPrefSound, kOnMarker, kOnMarker));
        Sound(Sfx::Tap);
        return true;
    case Button::WebLink:
        Sound(Sfx::Tap);
        VeltoEngine::Application::OpenURL(S(kWebLink));
        return true;
    // Both buttons act alike. When signed out, the press only starts the sign-in and does not go
    // on to the achievements here, so they take another press.
    case Button::Achievements3: case Button::Achievements4:
        Sound(Sfx::Tap);
        if (GameNetworkManager::IsAuthenticated())
            GameNetworkManager::ShowAchievements();
        else
            GameNetworkManager::SignIn(nullptr);
        return true;
    case Button::Leaderboard3: case Button::Leaderboard4:
        Sound(Sfx::Tap);
        // The leaderboard id is asked for only on the signed-in path, at each press.
        if (GameNetworkManager::IsAuthenticated())
            GameNetworkManager::ShowLeaderboard(GameNetworkManager::GetLeaderboardId());
        else
            GameNetworkManager::SignIn(nullptr);
        return true;
    default:
        return false;
    }
}

VELTO_GAME_UNIT(UIMenuButtons)

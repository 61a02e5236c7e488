// The buttons: a press gives feedback (and acts for the menus and switches), the release of the
// same button acts. One button is held at a time; the names are the buttons' fixed names.
#include "Game/GameScript.h"
#include "Game/Screens/UIManager.h"
#include "Game/GameUnit.h"

#include <string>
#include <unordered_map>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/UIButtonGroups.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/UIButtonNames.h"
#include "Game/Services/GameServices.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Color;

// How a button answers a press. Only Colour and Inverted have feedback that PointerUp has to take
// back.
enum class Press
{
    Colour,
    Inverted,
    Trigger,
    Menu,
    Switch,
    PrefSwitch,
    None
};
Press PressKind(Button button)
{
    switch (button)
    {
    case Button::FirstPlay: case Button::Store: case Button::Coins: case Button::BonusCoinVideo:
    case Button::PrizeMachine: case Button::Review: case Button::ContinueVideo: return Press::Trigger;
    case Button::Resume: return Press::Inverted;
    case Button::Menu0: case Button::Menu1: case Button::Menu2: case Button::Menu3: case Button::Menu4: return Press::Menu;
    case Button::SessionFaceCam: case Button::SessionRecord: return Press::Switch;
    case Button::AutoRecord: case Button::FaceCam: return Press::PrefSwitch;
    case Button::ExtraLife: return Press::None;
    // A button not listed above is treated as Colour, so a new one needs both a background and an
    // icon in its row of the image arrays.
    default: return Press::Colour;
    }
}

// Built on first use and kept: name to button (the press table leaves out the extra-life
// button, which has no press action).
const std::unordered_map<std::string, Button>& ButtonTable(bool release)
{
    // Index 0 holds the press table and index 1 the release table. The maps are allocated once and
    // never deleted, so the returned reference stays valid for the whole run.
    static std::unordered_map<std::string, Button>* tables[2] = {nullptr, nullptr};
    std::unordered_map<std::string, Button>*& table = tables[release ? 1 : 0];
    if (!table)
    {
        table = new std::unordered_map<std::string, Button>();
        // Rows count from 1 while the names count from 0, so row 1 takes kButtonNames[0]. The
        // order of the names must match the values of Button.
        for (int32_t row = 1; row <= kButtonCount; ++row)
            if (release || row != static_cast<int32_t>(Button::ExtraLife))
                (*table)[kButtonNames[row - 1]] = static_cast<Button>(row);
    }
    return *table;
}

} // namespace

// A player with nothing stored yet has 5 tickets.
int32_t ButtonGroups::Tickets() { return PlayerPrefs::GetInt(S(kPrefTickets), 5); }

namespace
{
// Looks the method up by its name at run time and binds it to this UIManager. The text must match
// a method without parameters; renaming the method without changing the text is not noticed by the
// compiler.
Ref<System::Delegate> Answer(UIManager& ui, const char* method)
{
    return Ref<System::Delegate>(ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Events::VeltoAction>(), &ui,
                                                       ManagedClassFindMethod(ui.m_Class, method, 0)));
}
} // namespace

// The caller names only the success method, such as OnPracticeVideoSucceeded. A failure goes to
// OnVideoFailed whichever button asked.
void ButtonGroups::ShowVideo(UIManager& ui, const char* succeeded)
{
    AdSwitcherManager::ShowVideoAd(Answer(ui, succeeded), Answer(ui, "OnVideoFailed"), -1);
}

namespace
{
// The colour feedback of button rows: on press background white and icon theme; on release the
// other way round. Rows without graphics are left alone.
void Feedback(UIManager& ui, Button button, bool pressed)
{
    // Button values start at 1 and the image arrays at 0, so button 7 uses index 6.
    const int32_t row = static_cast<int32_t>(button);
    Ref<UIManager::Image> background = (*ui.buttonBackgrounds)[row - 1];
    Ref<UIManager::Image> icon = (*ui.buttonIcons)[row - 1];
    const Color theme(ui.themeColour), white(1, 1, 1, 1);
    background->set_color(pressed ? white : theme);
    icon->set_color(pressed ? theme : white);
}

Ref<VeltoEngine::Animator> ButtonAnimator(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::FirstPlay: return ui.firstPlayButtonAnimator;
    case Button::Store: return ui.storeButtonAnimator;
    case Button::Coins: return ui.coinButtonAnimator;
    case Button::BonusCoinVideo: return ui.bonusCoinButtonAnimator;
    case Button::PrizeMachine: return ui.prizeButtonAnimator;
    case Button::Review: return ui.reviewButtonAnimator;
    // Reached by ContinueVideo, the one Trigger button without a case of its own, since
    // PointerDown asks for an animator only for that kind.
    default: return ui.adGodButtonAnimator;
    }
}

int32_t MenuOfButton(Button button)
{
    switch (button)
    {
    case Button::Menu0: return EXPAND_MENU_TYPE::MENU_0;
    case Button::Menu1: return EXPAND_MENU_TYPE::MENU_1;
    case Button::Menu2: return EXPAND_MENU_TYPE::MENU_2;
    case Button::Menu3: return EXPAND_MENU_TYPE::MENU_3;
    // Stands for Menu4, as only the five menu buttons get here.
    default: return EXPAND_MENU_TYPE::MENU_4;
    }
}
} // namespace

void UIManager::PointerDown(Ref<ManagedString> name)
{
    // Null and the empty string both mean that no button is held. While one is held, a press of
    // another is dropped, so two buttons cannot act at once.
    if (pressedButton && pressedButton->m_Length != 0)
        return;
    // The name is kept before the lookup on purpose of order: the extra-life button is not in the
    // press table, yet its release must find its name here or PointerUp would ignore it.
    pressedButton = name;
    const auto& table = ButtonTable(false);
    auto found = table.find(Cpp(name));
    if (found == table.end())
        return;
    const Button button = found->second;
    switch (PressKind(button))
    {
    case Press::Colour: Feedback(*this, button, true); return;
    case Press::Inverted: Feedback(*this, button, false); return;
    case Press::Trigger: ButtonAnimator(*this, button)->SetTrigger(S(kPressTrigger)); return;
    case Press::Menu: PressMenu(button); return;
    case Press::Switch: PressSessionSwitch(button); return;
    case Press::PrefSwitch: PressPrefSwitch(button); return;
    case Press::None: return;
    }
}

// A side menu's button opens its menu, closes it, or swaps it for the open one; the network's
// menus ask for a sign-in first.
void UIManager::PressMenu(Button button)
{
    // A press during a slide is ignored, but the button still counts as held until its release.
    if (IsAnyMenuAnimating())
        return;
    const int32_t menu = MenuOfButton(button);
    if ((menu == EXPAND_MENU_TYPE::MENU_3 || menu == EXPAND_MENU_TYPE::MENU_4) && !GameNetworkManager::IsAuthenticated())
    {
        // The press is given up here because a pop-up is about to open. The later release then
        // matches nothing and does nothing, and the next press is accepted without waiting for it.
        pressedButton = ManagedStringNew("");
        GameNetworkManager::SignIn(nullptr);
        OpenPopup(POPUP_TYPE::SIGNING_IN);
        return;
    }
    Sound(Sfx::MenuSlide);
    // MENU_2 is independent of the others. With MENU_0 open, pressing MENU_1 collapses MENU_0
    // first, while pressing MENU_2 leaves it open and expandedMenu stays at MENU_0. Pressing
    // MENU_0 again skips the collapse and sets expandedMenu to NONE.
    if (menu != EXPAND_MENU_TYPE::MENU_2 && expandedMenu != EXPAND_MENU_TYPE::NONE && expandedMenu != menu)
        CollapseMenu();
    if (expandedMenu == menu)
        expandedMenu = EXPAND_MENU_TYPE::NONE;
    else if (expandedMenu == EXPAND_MENU_TYPE::NONE)
        expandedMenu = menu;
    StartMenuSlide(menu);
    SwapMenuColours(menu);
    RefreshMenuSwitchIcons(menu);
    if (menu == EXPAND_MENU_TYPE::MENU_2)
    {
        // These two states live in this object and not in the stored preferences, so their icons
        // are set from the fields.
        SetSwitchIcon(SwitchSlot::SessionFaceCamera, sessionFaceCam);
        SetSwitchIcon(SwitchSlot::SessionRecord, sessionRecord);
    }
    MenuGuard(menu) = true;
}

// This session's face camera and recording switches.
void UIManager::PressSessionSwitch(Button button)
{
    Sound(Sfx::Tap);
    if (button == Button::SessionFaceCam)
    {
        sessionFaceCam = !sessionFaceCam;
        SetSwitchIcon(SwitchSlot::SessionFaceCamera, sessionFaceCam);
        if (sessionFaceCam)
            KUtility::ClipshareHelper::FaceCamStartSession(nullptr);
        else
            ScreenCalls::RecorderStopFaceCamSession();
        return;
    }
    sessionRecord = !sessionRecord;
    SetSwitchIcon(SwitchSlot::SessionRecord, sessionRecord);
    if (sessionRecord)
    {
        // The recording takes the face camera choice as it is at this moment.
        KUtility::ClipshareHelper::StartRecording(sessionFaceCam);
        SetUIActive(UITYPE::RECORDING_MARK, true);
    }
    else if (ClipshareSDK::IsRecording())
    {
        ClipshareSDK::StopRecording();
        SetUIActive(UITYPE::RECORDING_MARK, false);
    }
}

// The stored auto-record and face camera switches: a value other than on or off is left as it is.
void UIManager::PressPrefSwitch(Button button)
{
    Sound(Sfx::Tap);
    // Both switches store their new value, but only the face camera also acts at once by starting
    // or stopping its session. Auto-record changes nothing but the preference and the icon.
    const bool autoRecord = button == Button::AutoRecord;
    const char* key = autoRecord ? kPrefAutoRecord : kPrefFaceCam;
    const int32_t slot = autoRecord ? SwitchSlot::AutoRecord : SwitchSlot::FaceCamera;
    // A missing key reads as off, so the first press on a new install turns the switch on.
    const std::string value = Cpp(PlayerPrefs::GetString(S(key), S(kOffMarker)));
    if (value == kOffMarker)
    {
        PlayerPrefs::SetString(S(key), S(kOnMarker));
        SetSwitchIcon(slot, true);
        if (!autoRecord)
            KUtility::ClipshareHelper::FaceCamStartSession(nullptr);
    }
    else if (value == kOnMarker)
    {
        PlayerPrefs::SetString(S(key), S(kOffMarker));
        SetSwitchIcon(slot, false);
        if (!autoRecord)
            ScreenCalls::RecorderStopFaceCamSession();
    }
}

void UIManager::PointerUp(Ref<ManagedString> name)
{
    const std::string released = Cpp(name);
    const std::string held = Cpp(pressedButton);
    // Names are compared by content. If one button is held and another is released, nothing
    // happens and the first stays held until its own release.
    if (released != held)
        return;
    // Cleared before the button acts and before the lookup, so an unknown name or a handler that
    // opens another screen cannot leave the button held.
    pressedButton = ManagedStringNew("");
    const auto& table = ButtonTable(true);
    auto found = table.find(released);
    if (found == table.end())
        return;
    const Button button = found->second;
    const Press kind = PressKind(button);
    // Undoes the press colours, with the flag reversed for Inverted. The other kinds changed no
    // colours on press.
    if (kind == Press::Colour)
        Feedback(*this, button, false);
    else if (kind == Press::Inverted)
        Feedback(*this, button, true);
    // Each group answers whether the button is its own; a button is in one group only.
    TitleButtons::Release(*this, button) || PopupButtons::Release(*this, button) || ShareButtons::Release(*this, button) ||
        MenuButtons::Release(*this, button) || RoundEndButtons::Release(*this, button);
}

// Passing true tells the game manager's coroutine that the player continues; the panel's plain
// exit in CoAdGodOut passes false.
void UIManager::OnContinueVideoSucceeded()
{
    StartOn(gameManager, gameManager->CoAdGodAppear(true));
    AddLifeIcon();
}

void UIManager::OnExtraLifeVideoSucceeded()
{
    SetUIActive(UITYPE::EXTRA_LIFE_BUTTON, false);
    gameManager->lifeAdUsed = true;
    // Must be raised before CoGetLife starts its work, which picks the icon from the new total.
    gameManager->lives += 1;
    StartOn(this, CoGetLife());
}

void UIManager::OnPracticeVideoSucceeded()
{
    // Runs on the stage manager, so the setup belongs to that object and not to the screens.
    StartOn(stageManager, stageManager->CoInitPracticeMode());
    OPAnalytics::MarkPlayStart();
    ScreenCalls::SnapshotHide(snapshot);
    CollapseMenu();
}

void UIManager::OnVideoFailed() { OpenPopup(POPUP_TYPE::AD_FAILED); }

void UIManager::OnRecordingViewClosed()
{
    ScreenCalls::RecorderRemoveViewClosed();
    // Recording starts again only if the session switch is still on, with the current face camera
    // choice.
    if (sessionRecord)
        KUtility::ClipshareHelper::StartRecording(sessionFaceCam);
}

VELTO_GAME_UNIT(UIManagerButtons)

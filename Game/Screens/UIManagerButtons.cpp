// The buttons: a press gives feedback (and acts for the menus and switches), the release of the
// same button acts. One button is held at a time; the names are the buttons' fixed names.
#include "Game/Screens/UIManager.h"
#include "Game/GameUnit.h"

#include <string>
#include <unordered_map>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/LaterGameplay.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/LaterScreens.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/UIButtonNames.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Color;

Ref<ManagedString> S(const std::string& text) { return ManagedStringNew(text.c_str()); }
std::string Cpp(const Ref<ManagedString>& text) { return text ? std::string(ManagedStringToCpp(text.Get()).c_str()) : std::string(); }
void Sound(Sfx id) { SoundManager::PlaySfx(id); }

const char* const kShareFirstText = "Golf";
const char* const kWebLink = "https://example.com/golf";
const int32_t kShareEventValue = 1;
const char* const kNoWindText = "No wind";
const char* const kWindDirectionTexts[2] = {"Left", "Right"};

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
Press PressKind(int32_t row)
{
    switch (row)
    {
    case 2: case 4: case 5: case 6: case 7: case 8: case 43: return Press::Trigger;
    case 10: return Press::Inverted;
    case 20: case 22: case 23: case 27: case 28: return Press::Menu;
    case 24: case 25: return Press::Switch;
    case 32: case 33: return Press::PrefSwitch;
    case 45: return Press::None;
    default: return Press::Colour;
    }
}

// Built on first use and kept: name to button row (the press table leaves out the extra-life
// button, which has no press action).
const std::unordered_map<std::string, int32_t>& ButtonTable(bool release)
{
    static std::unordered_map<std::string, int32_t>* tables[2] = {nullptr, nullptr};
    std::unordered_map<std::string, int32_t>*& table = tables[release ? 1 : 0];
    if (!table)
    {
        table = new std::unordered_map<std::string, int32_t>();
        for (int32_t row = 1; row <= kButtonCount; ++row)
            if (release || row != 45)
                (*table)[kButtonNames[row - 1]] = row;
    }
    return *table;
}

int32_t Tickets() { return PlayerPrefs::GetInt(S(kPrefTickets), 5); }

Ref<System::Delegate> Answer(UIManager* ui, const char* method)
{
    return Ref<System::Delegate>(ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Events::VeltoAction>(), ui,
                                                       ManagedClassFindMethod(ui->m_Class, method, 0)));
}

std::string WindText(const Ref<StageManager>& stage)
{
    if (stage->windForce == 0.0f)
        return kNoWindText;
    return stage->windDirection == 1 ? kWindDirectionTexts[1] : stage->windDirection == 0 ? kWindDirectionTexts[0] : "";
}
int32_t WindLevel(float force)
{
    return force == 50.0f ? 1 : force == 75.0f ? 2 : force == 100.0f ? 3 : 0;
}
} // namespace

namespace
{
// The colour feedback of button rows: on press background white and icon theme; on release the
// other way round. Rows without graphics are left alone.
void Feedback(UIManager& ui, int32_t row, bool pressed)
{
    Ref<UIManager::Image> background = (*ui.buttonBackgrounds)[row - 1];
    Ref<UIManager::Image> icon = (*ui.buttonIcons)[row - 1];
    const Color theme(ui.themeColour), white(1, 1, 1, 1);
    background->set_color(pressed ? white : theme);
    icon->set_color(pressed ? theme : white);
}

Ref<VeltoEngine::Animator> ButtonAnimator(UIManager& ui, int32_t row)
{
    switch (row)
    {
    case 2: return ui.firstPlayButtonAnimator;
    case 4: return ui.storeButtonAnimator;
    case 5: return ui.coinButtonAnimator;
    case 6: return ui.bonusCoinButtonAnimator;
    case 7: return ui.prizeButtonAnimator;
    case 8: return ui.reviewButtonAnimator;
    default: return ui.adGodButtonAnimator;
    }
}

int32_t MenuOfRow(int32_t row)
{
    switch (row)
    {
    case 20: return EXPAND_MENU_TYPE::MENU_0;
    case 22: return EXPAND_MENU_TYPE::MENU_1;
    case 23: return EXPAND_MENU_TYPE::MENU_2;
    case 27: return EXPAND_MENU_TYPE::MENU_3;
    default: return EXPAND_MENU_TYPE::MENU_4;
    }
}
} // namespace

void UIManager::PointerDown(Ref<ManagedString> name)
{
    if (pressedButton && pressedButton->m_Length != 0)
        return;
    pressedButton = name;
    const auto& table = ButtonTable(false);
    auto found = table.find(Cpp(name));
    if (found == table.end())
        return;
    const int32_t row = found->second;
    switch (PressKind(row))
    {
    case Press::Colour:
        Feedback(*this, row, true);
        break;
    case Press::Inverted:
        Feedback(*this, row, false);
        break;
    case Press::Trigger:
        ButtonAnimator(*this, row)->SetTrigger(S(kPressTrigger));
        break;
    case Press::Menu:
    {
        if (IsAnyMenuAnimating())
            return;
        const int32_t menu = MenuOfRow(row);
        if ((menu == EXPAND_MENU_TYPE::MENU_3 || menu == EXPAND_MENU_TYPE::MENU_4) && !GameNetworkManager::IsAuthenticated())
        {
            pressedButton = ManagedStringNew("");
            GameNetworkManager::SignIn(nullptr);
            OpenPopup(POPUP_TYPE::SIGNING_IN);
            return;
        }
        Sound(Sfx::MenuSlide);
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
            SetSwitchIcon(SwitchSlot::SessionFaceCamera, sessionFaceCam);
            SetSwitchIcon(SwitchSlot::SessionRecord, sessionRecord);
        }
        MenuGuard(menu) = true;
        break;
    }
    case Press::Switch:
        Sound(Sfx::Tap);
        if (row == 24)
        {
            sessionFaceCam = !sessionFaceCam;
            SetSwitchIcon(SwitchSlot::SessionFaceCamera, sessionFaceCam);
            if (sessionFaceCam)
                KUtility::ClipshareHelper::FaceCamStartSession(nullptr);
            else
                ScreenCalls::RecorderStopFaceCamSession();
        }
        else
        {
            sessionRecord = !sessionRecord;
            SetSwitchIcon(SwitchSlot::SessionRecord, sessionRecord);
            if (sessionRecord)
            {
                KUtility::ClipshareHelper::StartRecording(sessionFaceCam);
                SetUIActive(UITYPE::RECORDING_MARK, true);
            }
            else if (ClipshareSDK::IsRecording())
            {
                ClipshareSDK::StopRecording();
                SetUIActive(UITYPE::RECORDING_MARK, false);
            }
        }
        break;
    case Press::PrefSwitch:
    {
        Sound(Sfx::Tap);
        const char* key = row == 32 ? kPrefAutoRecord : kPrefFaceCam;
        const int32_t slot = row == 32 ? SwitchSlot::AutoRecord : SwitchSlot::FaceCamera;
        Ref<ManagedString> stored = PlayerPrefs::GetString(S(key), S(kOffMarker));
        const std::string value = Cpp(stored);
        if (value == kOffMarker)
        {
            PlayerPrefs::SetString(S(key), S(kOnMarker));
            SetSwitchIcon(slot, true);
            if (row == 33)
                KUtility::ClipshareHelper::FaceCamStartSession(nullptr);
        }
        else if (value == kOnMarker)
        {
            PlayerPrefs::SetString(S(key), S(kOffMarker));
            SetSwitchIcon(slot, false);
            if (row == 33)
                ScreenCalls::RecorderStopFaceCamSession();
        }
        break;
    }
    case Press::None:
        break;
    }
}

void UIManager::PointerUp(Ref<ManagedString> name)
{
    const std::string released = Cpp(name);
    const std::string held = Cpp(pressedButton);
    if (released != held)
        return;
    pressedButton = ManagedStringNew("");
    const auto& table = ButtonTable(true);
    auto found = table.find(released);
    if (found == table.end())
        return;
    const int32_t row = found->second;
    const Press kind = PressKind(row);
    if (kind == Press::Colour)
        Feedback(*this, row, false);
    else if (kind == Press::Inverted)
        Feedback(*this, row, true);
    using namespace POPUP_TYPE;
    switch (row)
    {
    case 1:
        if (PrefEquals(kPrefAutoRecord, kOnMarker, kOffMarker))
        {
            KUtility::ClipshareHelper::StartRecording(PrefEquals(kPrefFaceCam, kOnMarker, kOffMarker));
            SetUIActive(UITYPE::RECORDING_MARK, true);
        }
        [[fallthrough]];
    case 2:
        if (row == 2)
        {
            HideBadge(false);
            firstPlayButtonAnimator->SetTrigger(S(kPlayerNormalState));
        }
        RefreshLifeIcons();
        SetPlayModeUI(UI_ANIM_TYPE::PLAY);
        StartOn(this, CoFirstStart());
        OPAnalytics::ResetSession();
        gameManager->gameActive = true;
        Sound(Sfx::Tap);
        if (row == 1)
            CollapseMenu();
        break;
    case 3:
        RestartFromResult();
        Sound(Sfx::Tap);
        break;
    case 4:
        PlayerPrefs::SetString(S(kPrefNewCostumeBadge), S(kOffMarker));
        storeButtonAnimator->SetTrigger(S(kPlayerNormalState));
        OpenPopup(STORE);
        Sound(Sfx::Tap);
        CollapseMenu();
        break;
    case 5:
        coinButtonAnimator->SetTrigger(S(kPlayerNormalState));
        HideBadge(true);
        OpenPopup(COINS);
        CollapseMenu();
        Sound(Sfx::Tap);
        break;
    case 6:
        bonusCoinButtonAnimator->SetTrigger(S(kPlayerNormalState));
        HideBadge(true);
        OPAnalytics::SendPlayCount();
        ScreenCalls::ShowAd();
        Sound(Sfx::Tap);
        break;
    case 7:
        prizeButtonAnimator->SetTrigger(S(kPlayerNormalState));
        ScreenCalls::GoToGacha();
        Sound(Sfx::Tap);
        break;
    case 8:
        reviewButtonAnimator->SetTrigger(S(kPlayerNormalState));
        ScreenCalls::OpenReviewPage();
        Sound(Sfx::Tap);
        break;
    case 9:
        VeltoEngine::Time::set_timeScale(1.0f);
        if (stageManager->practiceMode)
            OPAnalytics::SendPractice(stageManager->stageNumber);
        if (ClipshareSDK::IsRecording())
            ClipshareSDK::StopRecording();
        RestartFromPause();
        Sound(Sfx::Tap);
        break;
    case 10: case 16: case 18: case 19: case 41: case 42: case 44:
        ClosePopup();
        break;
    case 11:
        ClosePopup();
        freeCoinObject->SetActive(false);
        coinAnimator->get_transform()->set_localScale(VeltoEngine::Vector3(0, 0, 1));
        break;
    case 12:
        giftObject->SetActive(false);
        ClaimGift();
        Sound(Sfx::Tap);
        Sound(Sfx::GiftClaimed);
        break;
    case 13:
        ShareManager::ShowNativeSharePopupWithImage(S(kShareFirstText),
                                                    S("I scored " + std::to_string(gameManager->score) + " holes in golf!"));
        OPAnalytics::SendEvent(kShareEventValue);
        Sound(Sfx::Tap);
        break;
    case 14:
        HideBadge(false);
        if (Tickets() < 1)
        {
            Sound(Sfx::Refused);
            break;
        }
        Sound(Sfx::Tap);
        if (PlayerPrefs::GetInt(S(kPrefPracticeInfo), 0) != 0)
            AdSwitcherManager::ShowVideoAd(Answer(this, "OnPracticeVideoSucceeded"), Answer(this, "OnVideoFailed"), -1);
        else
        {
            OpenPopup(PRACTICE_INFO);
            CollapseMenu();
        }
        break;
    case 15:
        Sound(Sfx::Tap);
        PlayerPrefs::SetInt(S(kPrefPracticeInfo), 1);
        if (Tickets() < 1)
            break;
        practiceInfoPanel->SetActive(false);
        AdSwitcherManager::ShowVideoAd(Answer(this, "OnPracticeVideoSucceeded"), Answer(this, "OnVideoFailed"), -1);
        break;
    case 17:
        Sound(Sfx::Tap);
        QuitGame();
        break;
    case 21:
        OpenPopup(SETTINGS);
        break;
    case 26:
        Sound(Sfx::Tap);
        // A one-shot handler: it takes itself off when the view closes.
        ScreenCalls::RecorderAddViewClosed();
        if (!ClipshareSDK::IsRecording())
        {
            ScreenCalls::RecorderShowMainView();
            break;
        }
        ClipshareSDK::StopRecording();
        ScreenCalls::RecorderSetMetadata("stage", std::to_string(stageManager->stageNumber));
        ScreenCalls::RecorderSetMetadata("wind", WindText(stageManager));
        ScreenCalls::RecorderSetMetadata("windLevel", std::to_string(WindLevel(stageManager->windForce)));
        ScreenCalls::RecorderSetMetadata("game", "practice");
        ScreenCalls::RecorderShowSharingView();
        break;
    case 29:
        ScreenCalls::SoundToggle();
        SetSwitchIcon(SwitchSlot::Sound, PrefEquals(kPrefSound, kOnMarker, kOnMarker));
        Sound(Sfx::Tap);
        break;
    case 30:
        Sound(Sfx::Tap);
        VeltoEngine::Application::OpenURL(S(kWebLink));
        break;
    case 31: case 35:
        Sound(Sfx::Tap);
        ScreenCalls::RecorderShowMainView();
        break;
    case 34:
    {
        Sound(Sfx::Tap);
        ScreenCalls::RecorderSetMetadata("score", std::to_string(gameManager->score));
        ScreenCalls::RecorderSetMetadata("best", std::to_string(gameManager->bestScore));
        ScreenCalls::RecorderSetMetadata("game", "round");
        const std::string costume = WBManager::UserValue(UserRow::CostumeId);
        std::string costumeName;
        for (const TableRow& entry : WBManager::costumeTable)
        {
            const std::string* id = entry.Find(kCostumeIdColumn);
            const std::string* costumeNameCell = entry.Find("Name");
            if (id && *id == costume && costumeNameCell)
                costumeName = *costumeNameCell;
        }
        ScreenCalls::RecorderSetMetadata("costume", costumeName);
        ScreenCalls::RecorderShowSharingView();
        // Added once: added on every press, one upload would run it as many times.
        if (!uploadHandlerAdded)
        {
            uploadHandlerAdded = true;
            ScreenCalls::RecorderAddUploadComplete();
        }
        break;
    }
    case 36: case 38:
        Sound(Sfx::Tap);
        if (GameNetworkManager::IsAuthenticated())
            GameNetworkManager::ShowAchievements();
        else
            GameNetworkManager::SignIn(nullptr);
        break;
    case 37: case 39:
        Sound(Sfx::Tap);
        if (GameNetworkManager::IsAuthenticated())
            GameNetworkManager::ShowLeaderboard(GameNetworkManager::GetLeaderboardId());
        else
            GameNetworkManager::SignIn(nullptr);
        break;
    case 40:
        Sound(Sfx::Tap);
        ScreenCalls::SnapshotFinal(snapshot);
        break;
    case 43:
        adGodButtonAnimator->SetTrigger(S(kPlayerNormalState));
        Sound(Sfx::Tap);
        AdSwitcherManager::ShowVideoAd(Answer(this, "OnContinueVideoSucceeded"), Answer(this, "OnVideoFailed"), -1);
        break;
    case 45:
        Sound(Sfx::Tap);
        AdSwitcherManager::ShowVideoAd(Answer(this, "OnExtraLifeVideoSucceeded"), Answer(this, "OnVideoFailed"), -1);
        break;
    default:
        break;
    }
}

void UIManager::OnContinueVideoSucceeded()
{
    StartOn(gameManager, gameManager->CoAdGodAppear(true));
    AddLifeIcon();
}

void UIManager::OnExtraLifeVideoSucceeded()
{
    SetUIActive(UITYPE::EXTRA_LIFE_BUTTON, false);
    gameManager->lifeAdUsed = true;
    gameManager->lives += 1;
    StartOn(this, CoGetLife());
}

void UIManager::OnPracticeVideoSucceeded()
{
    StartOn(stageManager, stageManager->CoInitPracticeMode());
    OPAnalytics::MarkPlayStart();
    ScreenCalls::SnapshotHide(snapshot);
    CollapseMenu();
}

void UIManager::OnVideoFailed() { OpenPopup(POPUP_TYPE::AD_FAILED); }

void UIManager::OnRecordingViewClosed()
{
    ScreenCalls::RecorderRemoveViewClosed();
    if (sessionRecord)
        KUtility::ClipshareHelper::StartRecording(sessionFaceCam);
}

VELTO_GAME_UNIT(UIManagerButtons)

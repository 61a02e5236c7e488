/*
 * Drives the play scene's screen state: it shows elements, opens and closes pop-ups, slides the
 * expanding menus and writes labels from the game manager's numbers. A few shared fields hold it
 * together: popupBusy makes OpenPopup and ClosePopup refuse work during a transition,
 * previousPopup remembers the pop-up beneath the current one, and expandedMenu names the open
 * menu. Update sends a key press to whichever of these applies. Transitions that set popupBusy
 * here count on the code they start to clear it again.
 */
#include "Game/Screens/UIManager.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Color;

void Show(const Ref<VeltoEngine::GameObject>& object, bool shown) { object->SetActive(shown); }
void Write(const Ref<VeltoEngine::UI::Text>& label, const std::string& text) { label->set_text(S(text)); }
void Trigger(const Ref<VeltoEngine::Animator>& animator, const char* name) { animator->SetTrigger(S(name)); }

// SetBalloonText draws from these arrays with the literal bounds 7, 6 and 4, so a change of an
// array's length has to be made there as well.
const char* const kLowScoreMessages[7] = {"Keep swinging!", "Every hole counts.", "Find the wind.",
                                          "Aim a little higher.", "Easy does it.", "Try a softer shot.",
                                          "Practice makes perfect."};
const char* const kNearBestMessages[6] = {"So close to your best!", "One more hole!", "You can beat it!",
                                          "Almost there!", "Steady hands!", "Your best is in reach!"};
// Shown when the round is lost (no ball left) after a new best: the round is over, the best stays.
const char* const kLastLifeMessages[4] = {"Out of balls, but a new best!", "Game over with a new best!",
                                          "A new best, even on the last ball!", "No balls left, a new best kept!"};
const char* const kNewBestMessage = "New best score!";
const char* const kShareText = "My golf shot";
} // namespace

std::string ScreenTexts::Score(int32_t value) { return std::to_string(value); }
std::string ScreenTexts::BestScore(int32_t value) { return "BEST " + std::to_string(value); }

void UIManager::OnDestroy()
{
    // Another controller may already have registered itself by the time this one is destroyed; its
    // registration must stay.
    if (instance.Get() == this)
        instance = nullptr;
}

void UIManager::Start()
{
    using namespace EXPAND_MENU_TYPE;
    for (int32_t menu : {MENU_3, MENU_4})
    {
        Ref<Image> icon = (*menuIcons)[menu];
        // The sprite goes in first because SetNativeSize takes the size from the sprite currently
        // set.
        icon->set_sprite(networkMenuSprite);
        icon->SetNativeSize();
    }
    // Achievements and leaderboard buttons of menus 3 and 4 are rows 36-39.
    for (int32_t row : {36, 38})
    {
        // Rows count from 1 as in Button, the array from 0: row 36 is buttonIcons[35].
        Ref<Image> icon = (*buttonIcons)[row - 1];
        icon->set_sprite(achievementsSprite);
        icon->SetNativeSize();
    }
    for (int32_t row : {37, 39})
    {
        Ref<Image> icon = (*buttonIcons)[row - 1];
        icon->set_sprite(leaderboardSprite);
        icon->SetNativeSize();
    }
}

// Does no range check of its own: SetUIActive checks the index first, and the other call here
// passes a constant.
Ref<VeltoEngine::GameObject> UIManager::Element(int32_t element) { return (*elementObjects)[element]; }

// Prepares what the element displays, then switches its object on or off. Elements without a case
// of their own are simply switched.
void UIManager::SetUIActive(int32_t element, bool active)
{
    if (element < 0 || element >= UITYPE::COUNT)
        return;
    switch (element)
    {
    case UITYPE::FIRST_PLAY:
        AttachBadge(Element(element), 0.0f, -26.0f, 0.01f);
        break;
    case UITYPE::BEST_SCORE:
        Write(bestScoreText, ScreenTexts::BestScore(gameManager->bestScore));
        break;
    case UITYPE::STORE_BUTTON:
        if (active)
        {
            // The badge state is chosen while the new-costume marker is on, and also when the
            // stored play count is exactly 2.
            const bool badgeOn = PrefEquals(kPrefNewCostumeBadge, kOnMarker) || PlayerPrefs::GetInt(S(kPrefPlayCount), 0) == 2;
            storeButtonAnimator->Play(S(badgeOn ? kStoreBadgeState : kStorePlainState), -1, 0.0f);
        }
        break;
    case UITYPE::RESULT_HEADER:
        // Without a new best the background keeps the colour it has.
        if (gameManager->isNewBest)
            uiBackground->set_color(VeltoEngine::Color32(253, 246, 188, 230));
        break;
    case UITYPE::MESSAGE_BALLOON:
        SetBalloonText();
        break;
    default:
        break;
    }
    Show(Element(element), active);
}

// Hides the badge and, with remember set, leaves a note for ClosePopup to show it again.
void UIManager::HideBadge(bool remember)
{
    // Returning before the note is made matters: a badge that was not showing would otherwise
    // appear when the pop-up closes.
    if (!badge->get_activeSelf())
        return;
    if (remember)
        badgeHiddenByPopup = true;
    badge->SetActive(false);
}

// Opens a pop-up on top of whatever is open; the earlier one is not hidden. Requests during a
// transition are dropped, not queued.
void UIManager::OpenPopup(int32_t popup)
{
    using namespace POPUP_TYPE;
    if (popupBusy)
        return;
    // With the settings (13) open, opening the credits (14) sets previousPopup to 13 and then
    // currentPopup to 14; closing the credits makes 13 current again. There is room for one
    // remembered pop-up.
    if (popupOpen)
        previousPopup = currentPopup;
    popupOpen = true;
    switch (popup)
    {
    case PAUSE:
        Sound(Sfx::Tap);
        gameManager->popupActive = true;
        Show(pausePanel, true);
        // Scaled time stands still from here. PAUSE, QUIT and AD_FAILED stop it, and their cases
        // in ClosePopup set it back to 1.
        VeltoEngine::Time::set_timeScale(0.0f);
        break;
    case COINS:
        Write(coinCountText, std::to_string(gameManager->coins));
        Show(coinPanel, true);
        break;
    case QUIT:
        Sound(Sfx::Tap);
        HideBadge(true);
        Show(quitPanel, true);
        VeltoEngine::Time::set_timeScale(0.0f);
        break;
    case FIRST_GAME:
        Show(firstGamePanel, true);
        break;
    case PRACTICE_INFO:
        Show(practiceInfoPanel, true);
        break;
    case WIND_TUTORIAL:
        Show(windTutorialPanel, true);
        break;
    case SNAPSHOT:
        HideBadge(true);
        // Set after the guard at the top has passed; until it is cleared, ClosePopup returns
        // without doing anything.
        popupBusy = true;
        Sound(Sfx::Shutter);
        ScreenCalls::SnapshotOpen(snapshot);
        break;
    case AD_FAILED:
        Sound(Sfx::Tap);
        Show(adFailedPanel, true);
        VeltoEngine::Time::set_timeScale(0.0f);
        break;
    case STORE:
        ScreenCalls::StoreSetVisible(true);
        break;
    case COSTUME_GET:
        ScreenCalls::CostumeGetShow();
        gameManager->popupActive = true;
        break;
    case AD_GOD:
        popupBusy = true;
        Show(adGodPanel, true);
        StartOn(this, CoAdGodIn());
        break;
    case SETTINGS:
        popupBusy = true;
        ScreenCalls::ShowSettings();
        break;
    case CREDITS:
        popupBusy = true;
        ScreenCalls::ShowCredits();
        break;
    case SIGNING_IN:
        Show(signingInPanel, true);
        break;
    default:
        return;
    }
    // Comes last because the old value had to be saved as previousPopup first.
    currentPopup = popup;
}

// Closes the current pop-up and returns to the one beneath it, if any. The pop-ups with a
// transition only start it here and set popupBusy, so their panels may still be visible when this
// returns.
void UIManager::ClosePopup()
{
    using namespace POPUP_TYPE;
    if (popupBusy)
        return;
    // With a remembered pop-up popupOpen stays true, and the block at the end relies on that to
    // make it current.
    if (previousPopup == NONE)
        popupOpen = false;
    // Brings back the badge only if HideBadge took it away for a pop-up.
    if (badgeHiddenByPopup)
    {
        badgeHiddenByPopup = false;
        badge->SetActive(true);
    }
    // Handled apart from the others because it plays the shutter sound where they play the tap.
    if (currentPopup == SNAPSHOT)
    {
        Sound(Sfx::Shutter);
        popupBusy = true;
        ScreenCalls::SnapshotClose(snapshot);
    }
    else
    {
        Sound(Sfx::Tap);
        switch (currentPopup)
        {
        case PAUSE:
            Show(pausePanel, false);
            // Time runs again before CoDelay starts; a wait in scaled time would not advance at a
            // scale of 0.
            VeltoEngine::Time::set_timeScale(1.0f);
            StartOn(this, CoDelay());
            break;
        case COINS:
            Show(coinPanel, false);
            break;
        case QUIT:
            Show(quitPanel, false);
            VeltoEngine::Time::set_timeScale(1.0f);
            break;
        case FIRST_GAME:
            Show(firstGamePanel, false);
            GameManager::firstRun = false;
            break;
        case PRACTICE_INFO:
            Show(practiceInfoPanel, false);
            break;
        case WIND_TUTORIAL:
            // Stored on closing rather than on opening, so leaving the game while the tutorial is
            // up does not store the marker.
            PlayerPrefs::SetString(S(kPrefWindTutorial), S(kOnMarker));
            Show(windTutorialPanel, false);
            StartOn(this, CoDelay());
            break;
        case AD_FAILED:
            Show(adFailedPanel, false);
            VeltoEngine::Time::set_timeScale(1.0f);
            StartOn(this, CoDelay());
            break;
        case STORE:
            ScreenCalls::StoreSetVisible(false);
            break;
        case COSTUME_GET:
            ScreenCalls::CostumeGetHide();
            StartOn(this, CoDelay());
            break;
        case AD_GOD:
            popupBusy = true;
            StartOn(this, CoAdGodOut());
            break;
        case SETTINGS:
            popupBusy = true;
            ScreenCalls::HideSettings();
            break;
        case CREDITS:
            popupBusy = true;
            ScreenCalls::HideCredits();
            break;
        case SIGNING_IN:
            Show(signingInPanel, false);
            break;
        default:
            break;
        }
    }
    // Clearing previousPopup lets the next close see that nothing is beneath, and popupOpen then
    // goes false.
    if (popupOpen)
    {
        currentPopup = previousPopup;
        previousPopup = NONE;
    }
}

// SCENE_START and LABEL fire their animator triggers at once; PLAY and PRACTICE hand over to
// coroutines. Other values change nothing.
void UIManager::SetPlayModeUI(int32_t mode)
{
    switch (mode)
    {
    case UI_ANIM_TYPE::SCENE_START:
        Trigger(hudAnimator, kHudOut);
        break;
    case UI_ANIM_TYPE::PLAY:
        StartOn(this, CoSetUIPlayMode());
        break;
    case UI_ANIM_TYPE::LABEL:
        Trigger(hudAnimatorA, kHudOut);
        Trigger(hudAnimatorB, kHudIn);
        SetUIActive(UITYPE::STAGE_INFO, false);
        break;
    case UI_ANIM_TYPE::PRACTICE:
        StartOn(this, CoSetUIPracticeMode());
        break;
    default:
        break;
    }
}

void UIManager::TriggerWindHint() { Trigger(hintAnimator, kHintTrigger); }
void UIManager::SetScoreText() { Write(scoreText, ScreenTexts::Score(gameManager->score)); }
void UIManager::SetCoinText(int32_t coins) { Write(coinText, ScreenTexts::Score(coins)); }
void UIManager::SetBestScoreText() { Write(bestScoreLabelText, ScreenTexts::BestScore(gameManager->bestScore)); }
void UIManager::SetGiftCountText(int32_t count) { Write(giftCountText, std::to_string(count)); }

// Shows one normal icon more than the value of lives, so -1 means that none is left. Values
// outside -1 to 2 leave the icons as they are.
void UIManager::RefreshLifeIcons()
{
    int normal;
    switch (gameManager->lives)
    {
    case 2: normal = 3; break;
    case 1: normal = 2; break;
    case 0: normal = 1; break;
    case -1: normal = 0; break;
    default: return;
    }
    // With lives at 0, normal is 1: icon 0 plays the normal state, icons 1 and 2 the empty one.
    for (int i = 0; i < 3; ++i)
        (*lifeIconAnimators)[i]->Play(S(i < normal ? kPlayerNormalState : kLifeEmptyState), -1, 0.0f);
}

// Going from -1 to 0 lives turns the first icon normal, which is the picture RefreshLifeIcons
// gives for 0.
void UIManager::AddLifeIcon()
{
    gameManager->lives += 1;
    (*lifeIconAnimators)[0]->Play(S(kPlayerNormalState), -1, 0.0f);
}

void UIManager::ShowWindSign(bool shown)
{
    Ref<CloudManager> clouds = gameManager->cloudManager;
    if (!Alive(clouds) || !Alive(clouds->windSign))
        return;
    // A wind level of 0 keeps the sign hidden even when the caller asks for it.
    clouds->windSign->get_gameObject()->SetActive(shown && clouds->windLevel != 0);
}

void UIManager::ShowResult()
{
    // From here on the key handled in Update opens the quit pop-up instead of the pause.
    gameManager->gameActive = false;
    // The result shows its own elements over the field: the play bar, the last shot's aim arc and
    // the wind sign go while it is up (practice brings the sign back).
    if (expandedMenu == EXPAND_MENU_TYPE::MENU_2)
        CollapseMenu();
    SetUIActive(UITYPE::PLAY_HUD, false);
    if (Alive(TrajectoryManager::instance))
        TrajectoryManager::instance->ResetGuides();
    ShowWindSign(false);
    ScreenCalls::ShowResultLabels();
    Write(ticketText, std::to_string(PlayerPrefs::GetInt(S(kPrefTickets), 5)));
    scoreText->set_color(VeltoEngine::Color32(48, 72, 99, 255));
    SetUIActive(UITYPE::RESULT_HEADER, true);
    Trigger(scorePanelAnimator, kHudOut);
    SetUIActive(UITYPE::SCORE_PANEL, true);
    if (gameManager->isNewBest)
    {
        // The top bar's best was written when the scene started; the result shows the new one.
        SetBestScoreText();
        SetUIActive(UITYPE::NEW_BEST, true);
        particleManager->PlayEffect(1);
        Sound(Sfx::NewBest);
    }
    else
        SetUIActive(UITYPE::BEST_SCORE, true);
    SetUIActive(UITYPE::RESULT_A, true);
    SetUIActive(UITYPE::RESULT_FEATURE, true);
    SetUIActive(UITYPE::RESULT_B, true);
    SetUIActive(ClipshareSDK::IsRecording() ? UITYPE::SHARE_REPLAY : UITYPE::RESULT_NO_REPLAY, true);
    // The number of plays trims what was switched on above. Play 1 hides the replay elements,
    // RESULT_B and the feature; plays 2 to 4 hide the feature only; play 5 keeps it and hangs the
    // badge on it; later plays change nothing.
    const int32_t plays = PlayerPrefs::GetInt(S(kPrefPlayCount), 1);
    if (plays == 1)
    {
        for (int32_t element : {UITYPE::SHARE_REPLAY, UITYPE::RESULT_NO_REPLAY, UITYPE::RESULT_B, UITYPE::RESULT_FEATURE})
            SetUIActive(element, false);
    }
    else if (plays >= 2 && plays <= 4)
        SetUIActive(UITYPE::RESULT_FEATURE, false);
    else if (plays == 5)
        AttachBadge(Element(UITYPE::RESULT_FEATURE), 12.2f, -94.0f, 0.01f);
}

// There is a single badge object, so attaching it to a new parent takes it away from the last one.
// Position and scale are set afresh each time, and the badge is shown whatever its state was.
void UIManager::AttachBadge(Ref<VeltoEngine::GameObject> parent, float x, float y, float z)
{
    Ref<VeltoEngine::Transform> transform = badge->get_transform();
    transform->SetParent(parent->get_transform(), false);
    transform->set_localPosition(VeltoEngine::Vector3(x, y, z));
    transform->set_localScale(VeltoEngine::Vector3(100, 100, 100));
    badge->SetActive(true);
}

// Picks the message by result. With a best of 20 and no new best, a score of 17 is below 18 and
// gets a low-score message, while 18 gets a near-best one. Lives of -1 with a new best select the
// last-life messages. The upper bound of the integer Range is exclusive, so Range(0, 4) gives 0 to
// 3.
void UIManager::SetBalloonText()
{
    using VeltoEngine::Random;
    std::string message;
    if (gameManager->isNewBest)
        message = gameManager->lives != -1 ? kNewBestMessage : kLastLifeMessages[Random::Range(0, 4)];
    else if (gameManager->score < gameManager->bestScore - 2)
        message = kLowScoreMessages[Random::Range(0, 7)];
    else
        message = kNearBestMessages[Random::Range(0, 6)];
    Write(balloonText, message);
}

void UIManager::TriggerCoinAnim() { Trigger(coinAnimator, kCoinTrigger); }
void UIManager::PlayFreeCoinEffect() { StartOn(this, CoFreeCoinGetEffect(0.8f)); }

void UIManager::UseTicket()
{
    // A count that was never stored reads as 5, as in ShowResult, so the first use writes 4.
    const int32_t left = PlayerPrefs::GetInt(S(kPrefTickets), 5) - 1;
    Write(ticketText, std::to_string(left));
    PlayerPrefs::SetInt(S(kPrefTickets), left);
}

void UIManager::ClaimGift()
{
    // Keeps pop-ups from opening or closing while the gift is being claimed.
    popupBusy = true;
    Trigger(giftAnimator, kGiftTrigger);
    ScreenCalls::ClaimGift();
}

void UIManager::QuitGame()
{
    ScreenCalls::SoundApplicationPause(true);
    // User data is saved before Quit is requested, while the game is still certain to be running.
    WBManager::SaveUserData();
    VeltoEngine::Application::Quit();
}

// Returns a reference so that a caller can set the flag as well as read it. The numbers do not run
// in step: MENU_3 uses menuAnimating2, MENU_4 uses menuAnimating3, and MENU_2 falls to the
// default, menuAnimating4.
bool& UIManager::MenuGuard(int32_t menu)
{
    switch (menu)
    {
    case EXPAND_MENU_TYPE::MENU_0: return menuAnimating0;
    case EXPAND_MENU_TYPE::MENU_1: return menuAnimating1;
    case EXPAND_MENU_TYPE::MENU_3: return menuAnimating2;
    case EXPAND_MENU_TYPE::MENU_4: return menuAnimating3;
    default: return menuAnimating4;
    }
}

bool UIManager::IsAnyMenuAnimating() const
{
    return menuAnimating0 || menuAnimating1 || menuAnimating2 || menuAnimating3 || menuAnimating4;
}

// The comparison tells a menu's state by its colour, so SwapMenuColours has to set exactly the
// theme colour for it to hold.
bool UIManager::ThemeColoured(const Ref<Image>& graphic) const
{
    const Color colour = graphic->get_color();
    return colour == Color(themeColour);
}

// Serves both directions: a theme-coloured background gives an offset of 90, another colour -90.
// It must therefore run before SwapMenuColours, which flips the colour it reads.
void UIManager::StartMenuSlide(int32_t menu)
{
    using namespace EXPAND_MENU_TYPE;
    const float offset = ThemeColoured((*menuBackgrounds)[menu]) ? 90.0f : -90.0f;
    switch (menu)
    {
    case MENU_0: StartOn(this, CoExpandMenu(menuItems0, offset, 0.001f)); break;
    case MENU_1: StartOn(this, CoExpandMenu2(menuItems1, offset, 0.001f)); break;
    case MENU_2: StartOn(this, CoExpandMenu5(menuItems2, offset, 0.001f)); break;
    case MENU_3: StartOn(this, CoExpandMenu3(menuItems3, offset, 0.001f)); break;
    case MENU_4: StartOn(this, CoExpandMenu4(menuItems4, offset, 0.001f)); break;
    default: break;
    }
}

void UIManager::SwapMenuColours(int32_t menu)
{
    const Color theme(themeColour), white(1, 1, 1, 1);
    Ref<Image> background = (*menuBackgrounds)[menu];
    Ref<Image> icon = (*menuIcons)[menu];
    // Background and icon trade places between theme and white, so a second call undoes the first.
    // A background in some third colour becomes theme, an icon in some third colour white.
    background->set_color(background->get_color() == theme ? white : theme);
    icon->set_color(icon->get_color() == white ? theme : white);
}

void UIManager::SetSwitchIcon(int32_t slot, bool on)
{
    (*switchIcons)[slot]->set_sprite(on ? (*switchOnSprites)[slot] : (*switchOffSprites)[slot]);
}

void UIManager::RefreshMenuSwitchIcons(int32_t menu)
{
    using namespace EXPAND_MENU_TYPE;
    // Only menus 0 and 1 have switch icons to refresh; other menus pass through untouched.
    if (menu == MENU_0)
        SetSwitchIcon(SwitchSlot::Sound, PrefEquals(kPrefSound, kOnMarker, kOnMarker));
    else if (menu == MENU_1)
    {
        SetSwitchIcon(SwitchSlot::FaceCamera, PrefEquals(kPrefFaceCam, kOnMarker, kOffMarker));
        SetSwitchIcon(SwitchSlot::AutoRecord, PrefEquals(kPrefAutoRecord, kOnMarker, kOffMarker));
    }
}

// Does nothing visible when no menu is open, so callers need not check first.
void UIManager::CollapseMenu()
{
    if (expandedMenu != EXPAND_MENU_TYPE::NONE)
    {
        // The slide comes before the colour swap; the other way round, its offset would get the
        // opposite sign.
        StartMenuSlide(expandedMenu);
        SwapMenuColours(expandedMenu);
        RefreshMenuSwitchIcons(expandedMenu);
    }
    expandedMenu = EXPAND_MENU_TYPE::NONE;
}

void UIManager::RestartFromResult()
{
    // The flag is static, so it outlives the scene; it is set before the reload for the new scene
    // to find.
    GameManager::firstRun = true;
    gameManager->ReloadGameScene();
}
void UIManager::RestartFromPause() { RestartFromResult(); }

void UIManager::OnReplayUploaded(int32_t)
{
    CollapseMenu();
    // The two elements stand in for each other: ShowResult switches on one of them, and after the
    // upload the other takes its place.
    SetUIActive(UITYPE::SHARE_REPLAY, false);
    SetUIActive(UITYPE::RESULT_NO_REPLAY, true);
}

void UIManager::OpenSnapshotIfIdle()
{
    if (currentPopup == POPUP_TYPE::SNAPSHOT || popupBusy)
        return;
    // A null or empty name means that no button is held, so a touch on a button does not open the
    // snapshot as well.
    if (!pressedButton || pressedButton->m_Length == 0)
    {
        OpenPopup(POPUP_TYPE::SNAPSHOT);
        CollapseMenu();
    }
}

void UIManager::ClosePopupIfIdle()
{
    // The same test as in OpenSnapshotIfIdle: while a button is held, the press belongs to that
    // button.
    if (!pressedButton || pressedButton->m_Length == 0)
        ClosePopup();
}

// Hides the panel alone; popupOpen, currentPopup and the time scale stay as they are, unlike with
// ClosePopup.
void UIManager::HidePausePanel() { Show(pausePanel, false); }

void UIManager::ShareScreenshot(Ref<VeltoEngine::Texture2D> picture) { ShareManager::NativeShare(S(kShareText), picture); }

void UIManager::SetTitleBackgroundColor(Color color) { titleBackground->set_color(color); }
void UIManager::SetBackgroundColor(Color color) { uiBackground->set_color(color); }

// The first key acts on the topmost thing: an open pop-up is closed first, then an expanded menu
// is collapsed, and only with neither does it open the pause during a game or the quit question
// otherwise.
void UIManager::Update()
{
    using VeltoEngine::Input;
    using VeltoEngine::KeyCode;
    if (Input::GetKeyDown(KeyCode(27)))
    {
        // Leaves the whole method, so the second key is not looked at in that frame either.
        if (popupBusy)
            return;
        if (popupOpen)
            ClosePopup();
        else if (expandedMenu == EXPAND_MENU_TYPE::NONE)
            OpenPopup(gameManager->gameActive ? POPUP_TYPE::PAUSE : POPUP_TYPE::QUIT);
        else
            CollapseMenu();
    }
    if (Input::GetKeyDown(KeyCode(116)))
        OpenPopup(POPUP_TYPE::AD_GOD);
}

void UIManager::OnApplicationPause(bool) { OpenPopup(POPUP_TYPE::PAUSE); }

VELTO_GAME_UNIT(UIManager)

// The play scene's screen controller: the 26 numbered elements of the title, play and result
// states, the pop-ups with their one-level stack, the number texts, the life icons, the badge, the
// five side menus, the back key, the 45 buttons' press and release handlers and the screens'
// coroutines. Gameplay drives it by element id (UITYPE); every button calls PointerDown and
// PointerUp with its name (UIButtonRelay).
#pragma once

#include "Game/Gameplay/ScreenIds.h"
#include "Game/Gameplay/ScreenRefs.h"
#include "Game/Screens/UIButtonNames.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Color.h"
#include "ScriptApi/Sprite/Sprite.h"
#include "UI/Core/Image.h"
#include "UI/Core/Text.h"

namespace VeltoEngine
{
struct Texture2D;
}

namespace Golf
{
struct GameManager;
struct ParticleManager;
struct PlayerManager;
struct StageManager;
struct Snapshot;

// Switch icons, by slot of UIManager::switchIcons.
namespace SwitchSlot
{
enum : int32_t { Sound = 0, AutoRecord, FaceCamera, SessionFaceCamera, SessionRecord, Count };
}

struct UIManager : VeltoEngine::MonoBehaviour
{
    using GameObject = VeltoEngine::GameObject;
    using Animator = VeltoEngine::Animator;
    using Graphic = VeltoEngine::UI::Graphic;
    using Image = VeltoEngine::UI::Image;
    using Text = VeltoEngine::UI::Text;
    using RectTransform = VeltoEngine::RectTransform;
    template<class T>
    using Array = System::Array<T>;

    static inline Ref<UIManager> instance;

    Ref<GameManager> gameManager;
    Ref<ParticleManager> particleManager;
    Ref<PlayerManager> playerManager;
    Ref<StageManager> stageManager;
    Ref<Snapshot> snapshot;
    // The 26 elements, by UITYPE id.
    Ref<Array<Ref<GameObject>>> elementObjects;
    Ref<GameObject> pausePanel;
    Ref<GameObject> coinPanel;
    Ref<GameObject> practiceInfoPanel;
    Ref<GameObject> quitPanel;
    Ref<GameObject> windTutorialPanel;
    Ref<GameObject> badge;
    Ref<GameObject> adFailedPanel;
    Ref<GameObject> firstGamePanel;
    Ref<GameObject> adGodPanel;
    Ref<GameObject> signingInPanel;
    Ref<Animator> hudAnimator;
    Ref<Animator> scorePanelAnimator;
    Ref<Animator> hudAnimatorA;
    Ref<Animator> hudAnimatorB;
    Ref<Animator> hintAnimator;
    // Life icons 1, 2 and 3.
    Ref<Array<Ref<Animator>>> lifeIconAnimators;
    Ref<Animator> playButtonAnimator;
    Ref<Animator> firstPlayButtonAnimator;
    Ref<Animator> adGodButtonAnimator;
    Ref<Text> scoreText;
    Ref<Text> bestScoreText;
    Ref<Text> coinText;
    Ref<Text> ticketText;
    Ref<Text> bestScoreLabelText;
    Ref<Text> balloonText;
    Ref<Graphic> uiBackground;
    // Background and icon of each colour button, by button row - 1 (null for the other kinds).
    Ref<Array<Ref<Image>>> buttonBackgrounds;
    Ref<Array<Ref<Image>>> buttonIcons;
    // Each menu's button background and icon, by EXPAND_MENU_TYPE, and its sliding items.
    Ref<Array<Ref<Image>>> menuBackgrounds;
    Ref<Array<Ref<Image>>> menuIcons;
    Ref<Array<Ref<RectTransform>>> menuItems0;
    Ref<Array<Ref<RectTransform>>> menuItems1;
    Ref<Array<Ref<RectTransform>>> menuItems2;
    Ref<Array<Ref<RectTransform>>> menuItems3;
    Ref<Array<Ref<RectTransform>>> menuItems4;
    // The switch icons with their on and off sprites, by SwitchSlot.
    Ref<Array<Ref<Image>>> switchIcons;
    Ref<Array<Ref<VeltoEngine::Sprite>>> switchOnSprites;
    Ref<Array<Ref<VeltoEngine::Sprite>>> switchOffSprites;
    Ref<Animator> storeButtonAnimator;
    Ref<Animator> coinButtonAnimator;
    Ref<Animator> bonusCoinButtonAnimator;
    Ref<Animator> prizeButtonAnimator;
    Ref<Animator> reviewButtonAnimator;
    bool popupBusy = false;
    Ref<Animator> giftAnimator;
    Ref<Text> giftCountText;
    Ref<Text> coinCountText;
    Ref<Animator> coinAnimator;
    Ref<GameObject> freeCoinObject;
    Ref<GameObject> giftObject;
    Ref<VeltoEngine::Sprite> networkMenuSprite;
    Ref<VeltoEngine::Sprite> achievementsSprite;
    Ref<VeltoEngine::Sprite> leaderboardSprite;
    VeltoEngine::Color32 themeColour = VeltoEngine::Color32(26, 188, 156, 255);
    Ref<ManagedString> pressedButton;
    bool sessionFaceCam = false;
    bool sessionRecord = false;
    int32_t currentPopup = POPUP_TYPE::NONE;
    int32_t expandedMenu = EXPAND_MENU_TYPE::NONE;
    int32_t previousPopup = POPUP_TYPE::NONE;
    bool popupOpen = false;
    bool badgeHiddenByPopup = false;
    // The slides' guards: menu 0, menu 1, menu 3, menu 4, menu 2, in this order.
    bool menuAnimating0 = false;
    bool menuAnimating1 = false;
    bool menuAnimating2 = false;
    bool menuAnimating3 = false;
    bool menuAnimating4 = false;

    // Only the coroutines use these.
    Ref<GameObject> perfectOverlay;
    Ref<Animator> hudAnimatorC;
    Ref<Animator> practiceLeaveAnimatorA;
    Ref<Animator> practiceLeaveAnimatorB;
    // The banner practice opens with.
    Ref<GameObject> practiceBanner;
    Ref<Animator> adGodAnimator;
    Ref<Animator> hudAnimatorD;
    Ref<Text> practiceLabel;
    Ref<Text> practiceWindLabel;
    Ref<Graphic> titleBackground;
    Ref<Graphic> lifeMask;
    Ref<VeltoEngine::Transform> lifeGainIcon2;
    Ref<VeltoEngine::Transform> lifeGainIcon3;
    // The gained-life heart's first scale; it shrinks from there to 1 over its life icon.
    static constexpr float kLifeGainStartScale = 4.4f;
    bool freeCoinStop = false;
    Ref<Animator> freeCoinAnimator;
    VeltoEngine::Vector3 perfectEffectPosition = VeltoEngine::Vector3(0, 0, 0);

    void Awake() { instance = this; }
    void Start();
    void Update();
    void OnDestroy();
    void OnApplicationPause(bool paused);

    // Elements, pop-ups and play modes.
    void SetUIActive(int32_t element, bool active);
    void OpenPopup(int32_t popup);
    void ClosePopup();
    void SetPlayModeUI(int32_t mode);
    void TriggerWindHint();
    void SetScoreText();
    void SetCoinText(int32_t coins);
    void SetBestScoreText();
    void SetGiftCountText(int32_t count);
    void RefreshLifeIcons();
    void AddLifeIcon();
    void ShowResult();
    void AttachBadge(Ref<GameObject> parent, float x, float y, float z);
    void SetBalloonText();
    void TriggerCoinAnim();
    void PlayFreeCoinEffect();
    void UseTicket();
    void ClaimGift();
    static void QuitGame();
    void CollapseMenu();
    bool IsAnyMenuAnimating() const;
    void RestartFromResult();
    void RestartFromPause();
    void OnReplayUploaded(int32_t videoId);
    void OpenSnapshotIfIdle();
    void ClosePopupIfIdle();
    void HidePausePanel();
    static void ShareScreenshot(Ref<VeltoEngine::Texture2D> picture);
    // The title background's and the play background's colours, set by the round.
    void SetTitleBackgroundColor(VeltoEngine::Color color);
    void SetBackgroundColor(VeltoEngine::Color color);

    // Buttons (a release is handed to its group of buttons, UIButtonGroups.h).
    void PointerDown(Ref<ManagedString> name);
    void PointerUp(Ref<ManagedString> name);
    // The video answers of the buttons (delegates bound to these).
    void OnContinueVideoSucceeded();
    void OnExtraLifeVideoSucceeded();
    void OnPracticeVideoSucceeded();
    void OnVideoFailed();
    void OnRecordingViewClosed();

    // Screen animations.
    ManagedCoroutine CoTitleBgAlphaOff();
    ManagedCoroutine CoFirstStart();
    ManagedCoroutine CoDelay();
    ManagedCoroutine CoGetLife();
    ManagedCoroutine CoLifeMask();
    ManagedCoroutine CoLifeScale(Ref<VeltoEngine::Transform> heart);
    ManagedCoroutine CoFreeCoinGetEffect(float delay);
    ManagedCoroutine CoSetUIPlayMode();
    ManagedCoroutine CoSetUIPracticeMode();
    ManagedCoroutine CoSetScoreTextAlpha();
    ManagedCoroutine CoSetUIBackgroundAlpha();
    ManagedCoroutine CoPlayPerfectDwarf();
    ManagedCoroutine CoAdGodIn();
    ManagedCoroutine CoAdGodOut();
    ManagedCoroutine CoExpandMenu(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait);
    ManagedCoroutine CoExpandMenu2(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait);
    ManagedCoroutine CoExpandMenu3(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait);
    ManagedCoroutine CoExpandMenu4(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait);
    ManagedCoroutine CoExpandMenu5(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait);

    // Helpers shared by the three source files.
    Ref<GameObject> Element(int32_t element);
    void StartMenuSlide(int32_t menu);
    void SwapMenuColours(int32_t menu);
    void RefreshMenuSwitchIcons(int32_t menu);
    void SetSwitchIcon(int32_t slot, bool on);
    void HideBadge(bool remember);
    bool& MenuGuard(int32_t menu);
    // The field's wind sign, shown again only on a windy ground.
    void ShowWindSign(bool shown);
    bool ThemeColoured(const Ref<Image>& graphic) const;

    // Whether the replay-upload handler is on the recording service's event (it is added once).
    static inline bool uploadHandlerAdded = false;

private:
    // PointerDown's steps for the side menus, the session switches and the stored switches.
    void PressMenu(Button button);
    void PressSessionSwitch(Button button);
    void PressPrefSwitch(Button button);
    ManagedCoroutine ExpandMenu(int32_t menu, Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait);
};

// The texts the screens show (the formats, the balloon messages, the share texts), for tests.
namespace ScreenTexts
{
std::string Score(int32_t value);
std::string BestScore(int32_t value);
}
} // namespace Golf

// The tutorial scene's conductor and its screen controller. TutorialManager runs one timeline per
// step (0: the title card, 1-3: one shot on each ground, 4: the closing sequence); TUIManager owns
// the title card, the six named buttons, the quit and step pop-ups, the score label, the free-coin
// roll and the loading screen that hands over to the play scene. Nothing here is saved.
#pragma once

#include "Game/Gameplay/TutorialNumbers.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Color.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/ExecuteEvents.h"

namespace Golf
{
struct PlayerManager;
struct TUIManager;
struct TStageManager;
struct TTrajectoryManager;
struct TCloudManager;

struct TutorialManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<TutorialManager> instance;
    Ref<TUIManager> tuiManager;
    Ref<TStageManager> stageManager;
    Ref<PlayerManager> playerManager;
    Ref<TTrajectoryManager> trajectoryManager;
    Ref<TCloudManager> cloudManager;
    Ref<VeltoEngine::GameObject> stepHint1;
    Ref<VeltoEngine::GameObject> stepHint2;
    Ref<VeltoEngine::GameObject> stepHint3;
    Ref<VeltoEngine::GameObject> persistentRootPrefab;
    Ref<VeltoEngine::Animator> finishAnimator;
    bool inputLocked = false;
    int32_t score = 0;
    int32_t step = 0;

    void Awake();
    void Start();
    void OnDestroy();
    void NextStep();
    void RetryStep();
    ManagedCoroutine CoTutorial();
    // The hints of the shooting steps: all hidden, or the current step's shown (none outside 1-3).
    void HideStepHints();
    void ShowStepHint();
};

struct TUIManager : VeltoEngine::MonoBehaviour
{
    Ref<PlayerManager> playerManager;
    Ref<VeltoEngine::UI::Graphic> titleGraphic;
    Ref<VeltoEngine::UI::Graphic> titleBackground;
    Ref<VeltoEngine::UI::Graphic> buttonBackground1;
    Ref<VeltoEngine::UI::Graphic> buttonLabel1;
    Ref<VeltoEngine::UI::Graphic> buttonBackground2;
    Ref<VeltoEngine::UI::Graphic> buttonLabel2;
    Ref<VeltoEngine::UI::Graphic> buttonBackground3;
    Ref<VeltoEngine::UI::Graphic> buttonLabel3;
    Ref<VeltoEngine::UI::Graphic> buttonBackground4;
    Ref<VeltoEngine::UI::Graphic> buttonLabel4;
    Ref<VeltoEngine::UI::Graphic> buttonBackground5;
    Ref<VeltoEngine::UI::Graphic> buttonLabel5;
    Ref<VeltoEngine::Animator> titleAnimator;
    Ref<VeltoEngine::Animator> freeCoinPanelAnimator;
    Ref<VeltoEngine::Animator> coinAnimator;
    Ref<VeltoEngine::Animator> freeCoinRollAnimator;
    Ref<VeltoEngine::Animator> titleUpAnimator;
    Ref<VeltoEngine::Animator> startButtonAnimator;
    Ref<VeltoEngine::UI::Text> scoreText;
    Ref<VeltoEngine::UI::Text> freeCoinText;
    Ref<VeltoEngine::Animation> scoreAnimation;
    Ref<VeltoEngine::GameObject> stepPopup;
    Ref<VeltoEngine::GameObject> finishEffect;
    Ref<VeltoEngine::GameObject> finishBanner;
    Ref<VeltoEngine::GameObject> endPanel;
    Ref<VeltoEngine::GameObject> quitPopup;
    Ref<VeltoEngine::GameObject> freeCoinButton;
    Ref<VeltoEngine::GameObject> coinResultPanel;
    Ref<VeltoEngine::GameObject> titleCard;
    Ref<VeltoEngine::GameObject> loadingScreen;
    bool coinRollStop = false;
    bool tutorialFinished = false;
    VeltoEngine::Color titleColour = VeltoEngine::Color(1, 1, 1, 0);
    VeltoEngine::Color32 accentColour = VeltoEngine::Color32(26, 188, 156, 255);
    bool startReady = false;
    int32_t openPopupKind = 0;
    bool popupOpen = false;

    void PointerDown(Ref<ManagedString> name);
    void PointerUp(Ref<ManagedString> name);
    void Update();
    void OpenPopup(int32_t kind);
    void ClosePopup();
    void TriggerFreeCoinPanel();
    void TriggerCoinAnim();
    void PlayFreeCoinEffect();
    void AddScore();
    void SetScoreText();
    void QuitGame();
    ManagedCoroutine CoTitleAndButtonOn();
    ManagedCoroutine CoTitleAndButtonOff();
    ManagedCoroutine CoTitleUp();
    ManagedCoroutine CoTitleBgAlphaOff();
    ManagedCoroutine CoTitleAlphaOn();
    ManagedCoroutine CoSetLoadingScreen();
    ManagedCoroutine CoFreeCoinGetEffect(float delay);

    // The button number of a name (0 the start button, 1-5 the others), -1 for any other name.
    static int32_t ButtonNumber(Ref<ManagedString> name);

private:
    void Trigger(const Ref<VeltoEngine::Animator>& animator, const char* name);
    void ButtonColours(int32_t button, bool pressed);
};

// The event hook on each tutorial button: press and release reach TUIManager with the button's name.
struct TUIButtonRelay : VeltoEngine::MonoBehaviour
{
    Ref<TUIManager> tuiManager;
    Ref<ManagedString> buttonName;

    void OnPointerDown(Ref<VeltoEngine::EventSystems::PointerEventData> eventData);
    void OnPointerUp(Ref<VeltoEngine::EventSystems::PointerEventData> eventData);
};
} // namespace Golf

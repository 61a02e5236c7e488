/*
 * Drives the tutorial as a sequence of numbered steps: title, three shots, finish. TutorialManager
 * holds the step and the score, and CoTutorial plays whatever the current step needs; NextStep
 * moves on and RetryStep plays the same step again. TUIManager turns button names and the back key
 * into actions, and leads back to NextStep when the title has left or the step pop-up closes. The
 * two pop-ups share one open flag and one kind, and the quit pop-up also stops game time.
 * TUIButtonRelay sits on a button and passes its name on.
 */
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"
#include "Game/Gameplay/Tutorial/TutorialLiterals.h"
#include "Game/Gameplay/RoundEvents.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Input/Input.h"

using namespace Golf;

namespace
{
using VeltoEngine::Color;
void Show(const Ref<VeltoEngine::GameObject>& object, bool shown) { object->SetActive(shown); }
// The second colour of every button: background while pressed, label while released.
const Color kWhite(1, 1, 1, 1);
// The back key opens and closes the quit pop-up: Escape, or B.
constexpr VeltoEngine::KeyCode kBackKey = VeltoEngine::KeyCode(27);
constexpr VeltoEngine::KeyCode kBackKeyB = VeltoEngine::KeyCode(98);
} // namespace

// ---- TutorialManager ----

void TutorialManager::Awake()
{
    // Set first, because the aiming, the ball and TUIManager reach the tutorial through this
    // static without testing it.
    instance = this;
    stageManager->Init();
    // With a root already there, neither a second copy is made nor the music started again.
    if (!VeltoEngine::GameObject::Find(S(GameLiterals::kPersistentRootName)))
    {
        // Started without the title scene before it: the root and the music come from here.
        Ref<VeltoEngine::Transform> self = get_transform();
        VeltoEngine::Object::Instantiate(Ref<VeltoEngine::Object>(persistentRootPrefab.Get()), self->get_position(),
                                         self->get_rotation());
        RaiseRoundEvent(RoundEvent::MusicStarted);
    }
    // Raised on both paths, after the root has been created where it was absent.
    RaiseRoundEvent(RoundEvent::WaterfallMuted);
    cloudManager->StartClouds();
}

void TutorialManager::Start() { StartOn(this, CoTutorial()); }

void TutorialManager::OnDestroy()
{
    // Cleared only if it still points to this object. If another TutorialManager has already put
    // itself there in its Awake, destroying the old one must not wipe it out.
    if (instance.Get() == this)
        instance = nullptr;
}

void TutorialManager::NextStep()
{
    // Raised before the coroutine starts, since CoTutorial picks its branch from step on entry.
    // Closing the pop-up after FirstShot, for example, makes the next run play SecondShot.
    step += 1;
    StartOn(this, CoTutorial());
}

// Leaves step and score as they are, so a failed shot costs nothing but the repeat.
void TutorialManager::RetryStep() { StartOn(this, CoTutorial()); }

void TutorialManager::HideStepHints()
{
    // Hides all three without looking at step, so it also works when no hint is shown.
    for (const Ref<VeltoEngine::GameObject>& hint : {stepHint1, stepHint2, stepHint3})
        hint->SetActive(false);
}

void TutorialManager::ShowStepHint()
{
    // A step that is not one of the three shots shows nothing.
    if (step == TutorialStep::FirstShot)
        stepHint1->SetActive(true);
    else if (step == TutorialStep::SecondShot)
        stepHint2->SetActive(true);
    else if (step == TutorialStep::LastShot)
        stepHint3->SetActive(true);
}

ManagedCoroutine TutorialManager::CoTutorial()
{
    // Read once, before any wait, so a later change of step does not affect a run that is already
    // under way.
    const int32_t current = step;
    if (current == TutorialStep::Title)
    {
        // Runs beside this coroutine. From full alpha it takes about 20 steps of 0.05 with 0.025 s
        // between them, roughly 0.5 s, so the background is gone well before the 1.5 s below are
        // over.
        StartOn(tuiManager, tuiManager->CoTitleBgAlphaOff());
        playerManager->ApplyColor();
        co_yield Wait(1.5f);
        StartOn(playerManager, playerManager->CoSetVisiblePlayer());
        playerManager->SetAnimTrigger(PlayerTrigger::Walk);
        // This coroutine and the one below both wait 1 s, so the figure stops walking at about the
        // moment the start button begins to work.
        StartOn(tuiManager, tuiManager->CoTitleAndButtonOn());
        co_yield Wait(1.0f);
        playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    }
    else if (current >= TutorialStep::FirstShot && current <= TutorialStep::LastShot)
    {
        // Serves first tries and retries alike. The test above relies on the shot steps having
        // consecutive numbers from FirstShot to LastShot.
        stageManager->ResetBall();
        playerManager->SetAnimTrigger(PlayerTrigger::Normal);
        ShowStepHint();
        co_yield Wait(1.5f);
        // Last in the branch, so no aim can begin until 1.5 s after the reset. On a retry the
        // shutter, which nominally has about 0.2 s left at this point of the sequence, is gone
        // long before that.
        trajectoryManager->aimEnabled = true;
    }
    else if (current == TutorialStep::Finish)
    {
        // Set before the first wait, so from here on the back key can no longer open the quit
        // pop-up over the ending.
        tuiManager->tutorialFinished = true;
        Show(tuiManager->finishBanner, true);
        Show(tuiManager->finishEffect, true);
        co_yield Wait(0.3f);
        finishAnimator->Play(S(TutorialLiterals::kFinishState), -1, 0.0f);
        co_yield Wait(2.5f);
        // Comes 2.8 s after the banner: 0.3 s before the closing animation and 2.5 s for it.
        Show(tuiManager->endPanel, true);
    }
    co_yield nullptr;
}

// ---- TUIManager ----

int32_t TUIManager::ButtonNumber(Ref<ManagedString> name)
{
    // A button without a name is treated like one with an unknown name, and the callers then do
    // nothing.
    if (!name)
        return TutorialButton::None;
    const std::string text = ManagedStringToCpp(name.Get()).c_str();
    // The position in kButtonNames is the button's number, so that table and the TutorialButton
    // constants must keep the same order: "FreeCoin" is found at index 2. The comparison is exact,
    // including case. None has to be lower than Start, because callers test for "greater than
    // Start" before using the number as an index.
    for (int32_t i = 0; i < TutorialButton::Count; ++i)
        if (text == TutorialLiterals::kButtonNames[i])
            return i;
    return TutorialButton::None;
}

void TUIManager::Trigger(const Ref<VeltoEngine::Animator>& animator, const char* name)
{
    // The tests read the scene's animator triggers from the call log.
    GameCallLog::Record(std::string("TUIManager.Trigger(") + name + ")");
    animator->SetTrigger(S(name));
}

void TUIManager::ButtonColours(int32_t button, bool pressed)
{
    // Valid for buttons 1 to 5 only, with button - 1 as the index: button 5 uses entry 4. The
    // start button, number 0, has no entry here and is animated instead, so callers must sort it
    // out first.
    const Ref<VeltoEngine::UI::Graphic> backgrounds[5] = {buttonBackground1, buttonBackground2, buttonBackground3,
                                                          buttonBackground4, buttonBackground5};
    const Ref<VeltoEngine::UI::Graphic> labels[5] = {buttonLabel1, buttonLabel2, buttonLabel3, buttonLabel4, buttonLabel5};
    const Color accent = accentColour;
    // Background and label swap their colours, so the text stays readable in both states.
    backgrounds[button - 1]->set_color(pressed ? kWhite : accent);
    labels[button - 1]->set_color(pressed ? accent : kWhite);
}

void TUIManager::PointerDown(Ref<ManagedString> name)
{
    // A press only changes the look; the action follows in PointerUp.
    const int32_t button = ButtonNumber(name);
    if (button == TutorialButton::Start)
        Trigger(startButtonAnimator, TutorialLiterals::kStartPress);
    else if (button > TutorialButton::Start)
        ButtonColours(button, true);
}

void TUIManager::PointerUp(Ref<ManagedString> name)
{
    const int32_t button = ButtonNumber(name);
    if (button == TutorialButton::QuitYes)
        Sound(Sfx::Tap);
    // Done before the switch, so a pop-up that is closed by its own button already has that button
    // back in its normal colours when it opens again.
    if (button > TutorialButton::Start)
        ButtonColours(button, false);
    switch (button)
    {
        case TutorialButton::Start:
            // Sent even when the button is not ready yet, since PointerDown has put it into its
            // pressed state in any case.
            Trigger(startButtonAnimator, TutorialLiterals::kIdle);
            if (startReady)
            {
                Sound(Sfx::Tap);
                // Cleared before the coroutine starts, so a second tap during the 1.5 s exit
                // cannot run it again and advance the step twice.
                startReady = false;
                StartOn(this, CoTitleAndButtonOff());
            }
            return;
        // Both buttons share one call, because ClosePopup goes by openPopupKind and not by the
        // button that was used.
        case TutorialButton::StepClose:
        case TutorialButton::QuitNo:
            ClosePopup();
            return;
        case TutorialButton::FreeCoin:
            // Hidden at once, so the coin cannot be claimed a second time.
            Show(freeCoinButton, false);
            TriggerFreeCoinPanel();
            Sound(Sfx::Tap);
            Sound(Sfx::GiftClaimed);
            return;
        case TutorialButton::StartGame:
            StartOn(this, CoSetLoadingScreen());
            Sound(Sfx::Tap);
            return;
        case TutorialButton::QuitYes:
            QuitGame();
            return;
        default:
            return;
    }
}

void TUIManager::Update()
{
    using VeltoEngine::Input;
    // Either key is enough, and only in the frame in which it goes down, so holding it does not
    // make the pop-up flicker.
    if (!Input::GetKeyDown(kBackKey) && !Input::GetKeyDown(kBackKeyB))
        return;
    if (tutorialFinished)
        return;
    // This applies to whichever pop-up is open. With the step pop-up showing, the back key closes
    // it and so moves the tutorial on, just as its button does.
    if (popupOpen)
        ClosePopup();
    else
        OpenPopup(TutorialPopup::Quit);
}

void TUIManager::OpenPopup(int32_t kind)
{
    popupOpen = true;
    if (kind == TutorialPopup::Step)
    {
        openPopupKind = TutorialPopup::Step;
        // Game time keeps running behind this pop-up, unlike the quit pop-up below.
        Show(stepPopup, true);
    }
    else if (kind == TutorialPopup::Quit)
    {
        Sound(Sfx::Tap);
        openPopupKind = TutorialPopup::Quit;
        Show(quitPopup, true);
        // Stops scaled game time, so the ball and the timed effects stand still until ClosePopup
        // sets the scale back to 1.
        VeltoEngine::Time::set_timeScale(0.0f);
    }
}

void TUIManager::ClosePopup()
{
    popupOpen = false;
    Sound(Sfx::Tap);
    // openPopupKind is read here but not reset; whether a pop-up is showing is told by popupOpen
    // alone.
    if (openPopupKind == TutorialPopup::Step)
    {
        Show(stepPopup, false);
        // The step pop-up is the gate between steps: the next one starts when it is closed, not
        // when the ball drops.
        TutorialManager::instance->NextStep();
    }
    else if (openPopupKind == TutorialPopup::Quit)
    {
        Show(quitPopup, false);
        // Undoes the stop made in OpenPopup. Any new way of closing the quit pop-up has to do the
        // same, or the game stays frozen.
        VeltoEngine::Time::set_timeScale(1.0f);
    }
}

void TUIManager::TriggerFreeCoinPanel() { Trigger(freeCoinPanelAnimator, TutorialLiterals::kFreeCoinPanelOpen); }
void TUIManager::TriggerCoinAnim() { Trigger(coinAnimator, TutorialLiterals::kCoinTrigger); }
void TUIManager::PlayFreeCoinEffect() { StartOn(this, CoFreeCoinGetEffect(0.8f)); }

void TUIManager::AddScore()
{
    // Only the stored number changes here. The text on screen follows when SetScoreText is called,
    // so the two can differ while the animation plays.
    TutorialManager::instance->score += 1;
    scoreAnimation->Play();
}

void TUIManager::SetScoreText() { scoreText->set_text(S(std::to_string(TutorialManager::instance->score))); }

void TUIManager::QuitGame() { VeltoEngine::Application::Quit(); }

ManagedCoroutine TUIManager::CoTitleAndButtonOn()
{
    Trigger(titleAnimator, TutorialLiterals::kTitleIn);
    co_yield Wait(1.0f);
    // Until this point a tap on the start button is animated but has no effect.
    startReady = true;
}

ManagedCoroutine TUIManager::CoTitleAndButtonOff()
{
    playerManager->SetAnimTrigger(PlayerTrigger::Enter);
    // Runs alongside and ends after 1 s, before the title card is hidden at 1.5 s (0.4 + 1.1).
    StartOn(this, CoTitleUp());
    Trigger(titleAnimator, TutorialLiterals::kTitleOut);
    Sound(Sfx::Whoosh);
    co_yield Wait(0.4f);
    scoreText->get_gameObject()->SetActive(true);
    co_yield Wait(1.1f);
    Show(titleCard, false);
    // Leads to the first shot step, which waits another 1.5 s, so aiming opens about 3 s after the
    // tap.
    TutorialManager::instance->NextStep();
}

ManagedCoroutine TUIManager::CoTitleUp()
{
    Trigger(titleUpAnimator, TutorialLiterals::kTitleUp);
    co_yield Wait(1.0f);
    titleUpAnimator->get_gameObject()->SetActive(false);
}

ManagedCoroutine TUIManager::CoTitleBgAlphaOff()
{
    Color colour = titleBackground->get_color();
    while (colour.a > 0.0f)
    {
        colour.a -= 0.05f;
        titleBackground->set_color(colour);
        co_yield Wait(0.025f);
    }
    // Repeated subtraction of 0.05 rarely lands on exactly 0 and may end slightly below it, so the
    // final value is set outright.
    colour.a = 0.0f;
    titleBackground->set_color(colour);
}

ManagedCoroutine TUIManager::CoTitleAlphaOn()
{
    // Counts in the titleColour member and not in a local copy, so the alpha reached is kept: a
    // second run would skip the loop and only set full alpha.
    while (titleColour.a < 1.0f)
    {
        titleColour.a += 0.05f;
        titleGraphic->set_color(titleColour);
        co_yield Wait(0.025f);
    }
    titleColour.a = 1.0f;
    titleGraphic->set_color(titleColour);
}

ManagedCoroutine TUIManager::CoSetLoadingScreen()
{
    Show(loadingScreen, true);
    // Gives the loading screen time to appear before the load begins.
    co_yield Wait(1.0f);
    VeltoEngine::Application::LoadLevelAsync(S(GameLiterals::kPlayScene));
}

ManagedCoroutine TUIManager::CoFreeCoinGetEffect(float delay)
{
    // A positive delay marks the first call of a roll: it waits and starts the roll animation. A
    // delay of 0 marks a follow-up call, which waits a frame and does not trigger the animation
    // again.
    if (delay > 0.0f)
    {
        co_yield Wait(delay);
        Trigger(freeCoinRollAnimator, TutorialLiterals::kRollTrigger);
    }
    else
        co_yield nullptr;
    // Each call shows one number and hands over to a new call. PlayFreeCoinEffect starts with 0.8,
    // which shows a number after 0.8 s; then calls with 0 replace it frame by frame until
    // coinRollStop is found set.
    if (!coinRollStop)
    {
        // Shown only: the tutorial adds no coins.
        freeCoinText->set_text(S(std::to_string(VeltoEngine::Random::RandomRangeInt(100, 301))));
        StartOn(this, CoFreeCoinGetEffect(0.0f));
        co_return;
    }
    // Reset here, so a later roll does not stop at its first number.
    coinRollStop = false;
    // The closing text is fixed and does not depend on the last number rolled.
    freeCoinText->set_text(S(TutorialLiterals::kFreeCoinResult));
    Trigger(freeCoinRollAnimator, TutorialLiterals::kIdle);
    Show(coinResultPanel, true);
}

// The event data is not used; the name stored on the relay is all that tells the buttons apart, so
// it must match an entry of kButtonNames.
void TUIButtonRelay::OnPointerDown(Ref<VeltoEngine::EventSystems::PointerEventData>) { tuiManager->PointerDown(buttonName); }
void TUIButtonRelay::OnPointerUp(Ref<VeltoEngine::EventSystems::PointerEventData>) { tuiManager->PointerUp(buttonName); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// HideStepHints and ShowStepHint have no entry, as they are called from C++ directly. Fields set
// by name need a line here as well as their declaration.
ManagedClassRegistration<TutorialManager, MonoBehaviour> s_Tutorial(
    kGameImage, "", "TutorialManager", [](ManagedClassBuilder<TutorialManager>& c) {
        c.StaticField("instance", &TutorialManager::instance)
            .Field("tuiManager", &TutorialManager::tuiManager)
            .Field("stageManager", &TutorialManager::stageManager)
            .Field("playerManager", &TutorialManager::playerManager)
            .Field("trajectoryManager", &TutorialManager::trajectoryManager)
            .Field("cloudManager", &TutorialManager::cloudManager)
            .Field("stepHint1", &TutorialManager::stepHint1)
            .Field("stepHint2", &TutorialManager::stepHint2)
            .Field("stepHint3", &TutorialManager::stepHint3)
            .Field("persistentRootPrefab", &TutorialManager::persistentRootPrefab)
            .Field("finishAnimator", &TutorialManager::finishAnimator)
            .Field("inputLocked", &TutorialManager::inputLocked)
            .Field("score", &TutorialManager::score)
            .Field("step", &TutorialManager::step)
            .Method("Awake", &TutorialManager::Awake)
            .Method("Start", &TutorialManager::Start)
            .Method("OnDestroy", &TutorialManager::OnDestroy)
            .Method("NextStep", &TutorialManager::NextStep)
            .Method("RetryStep", &TutorialManager::RetryStep)
            .Method("CoTutorial", &TutorialManager::CoTutorial);
    });
// The helpers ButtonNumber, Trigger and ButtonColours are left out; the methods listed can also be
// called by name, SetScoreText and PlayFreeCoinEffect among them.
ManagedClassRegistration<TUIManager, MonoBehaviour> s_TUI(kGameImage, "", "TUIManager", [](ManagedClassBuilder<TUIManager>& c) {
    c.Field("playerManager", &TUIManager::playerManager)
        .Field("titleGraphic", &TUIManager::titleGraphic)
        .Field("titleBackground", &TUIManager::titleBackground)
        .Field("buttonBackground1", &TUIManager::buttonBackground1)
        .Field("buttonLabel1", &TUIManager::buttonLabel1)
        .Field("buttonBackground2", &TUIManager::buttonBackground2)
        .Field("buttonLabel2", &TUIManager::buttonLabel2)
        .Field("buttonBackground3", &TUIManager::buttonBackground3)
        .Field("buttonLabel3", &TUIManager::buttonLabel3)
        .Field("buttonBackground4", &TUIManager::buttonBackground4)
        .Field("buttonLabel4", &TUIManager::buttonLabel4)
        .Field("buttonBackground5", &TUIManager::buttonBackground5)
        .Field("buttonLabel5", &TUIManager::buttonLabel5)
        .Field("titleAnimator", &TUIManager::titleAnimator)
        .Field("freeCoinPanelAnimator", &TUIManager::freeCoinPanelAnimator)
        .Field("coinAnimator", &TUIManager::coinAnimator)
        .Field("freeCoinRollAnimator", &TUIManager::freeCoinRollAnimator)
        .Field("titleUpAnimator", &TUIManager::titleUpAnimator)
        .Field("startButtonAnimator", &TUIManager::startButtonAnimator)
        .Field("scoreText", &TUIManager::scoreText)
        .Field("freeCoinText", &TUIManager::freeCoinText)
        .Field("scoreAnimation", &TUIManager::scoreAnimation)
        .Field("stepPopup", &TUIManager::stepPopup)
        .Field("finishEffect", &TUIManager::finishEffect)
        .Field("finishBanner", &TUIManager::finishBanner)
        .Field("endPanel", &TUIManager::endPanel)
        .Field("quitPopup", &TUIManager::quitPopup)
        .Field("freeCoinButton", &TUIManager::freeCoinButton)
        .Field("coinResultPanel", &TUIManager::coinResultPanel)
        .Field("titleCard", &TUIManager::titleCard)
        .Field("loadingScreen", &TUIManager::loadingScreen)
        .Field("coinRollStop", &TUIManager::coinRollStop)
        .Field("tutorialFinished", &TUIManager::tutorialFinished)
        .Field("titleColour", &TUIManager::titleColour)
        .Field("accentColour", &TUIManager::accentColour)
        .Field("startReady", &TUIManager::startReady)
        .Field("openPopupKind", &TUIManager::openPopupKind)
        .Field("popupOpen", &TUIManager::popupOpen)
        .Method("PointerDown", &TUIManager::PointerDown)
        .Method("PointerUp", &TUIManager::PointerUp)
        .Method("Update", &TUIManager::Update)
        .Method("OpenPopup", &TUIManager::OpenPopup)
        .Method("ClosePopup", &TUIManager::ClosePopup)
        .Method("TriggerFreeCoinPanel", &TUIManager::TriggerFreeCoinPanel)
        .Method("TriggerCoinAnim", &TUIManager::TriggerCoinAnim)
        .Method("PlayFreeCoinEffect", &TUIManager::PlayFreeCoinEffect)
        .Method("AddScore", &TUIManager::AddScore)
        .Method("SetScoreText", &TUIManager::SetScoreText)
        .Method("QuitGame", &TUIManager::QuitGame)
        .Method("CoTitleAndButtonOn", &TUIManager::CoTitleAndButtonOn)
        .Method("CoTitleAndButtonOff", &TUIManager::CoTitleAndButtonOff)
        .Method("CoTitleUp", &TUIManager::CoTitleUp)
        .Method("CoTitleBgAlphaOff", &TUIManager::CoTitleBgAlphaOff)
        .Method("CoTitleAlphaOn", &TUIManager::CoTitleAlphaOn)
        .Method("CoSetLoadingScreen", &TUIManager::CoSetLoadingScreen)
        .Method("CoFreeCoinGetEffect", &TUIManager::CoFreeCoinGetEffect);
});
ManagedClassRegistration<TUIButtonRelay, MonoBehaviour> s_Relay(kGameImage, "", "TUIButtonRelay",
    [](ManagedClassBuilder<TUIButtonRelay>& c) {
        // Both interfaces are declared so that the event system recognises the relay as a handler
        // for press and for release; registering the two methods alone would only make them
        // callable by name.
        c.Implements<VeltoEngine::EventSystems::IPointerDownHandler>()
            .Implements<VeltoEngine::EventSystems::IPointerUpHandler>()
            .Field("tuiManager", &TUIButtonRelay::tuiManager)
            .Field("buttonName", &TUIButtonRelay::buttonName)
            .Method("OnPointerDown", &TUIButtonRelay::OnPointerDown)
            .Method("OnPointerUp", &TUIButtonRelay::OnPointerUp);
    });
} // namespace

VELTO_GAME_UNIT(TutorialManager)

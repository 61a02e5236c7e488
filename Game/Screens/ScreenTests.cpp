// The screen controller on the play canvas as the scene wires it: elements, the pop-up stack, the
// back key, the result screen, life icons and tickets; the buttons' press and release rules; the
// screens' timelines stepped frame by frame.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Screens/GameClock.h"
#include "Game/Screens/LabelManager.h"
#include "Platform/Services/RecordingKitFake.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Application/Application.h"

#include <algorithm>
#include <set>

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Color;
using VeltoEngine::Vector2;

namespace
{
std::string Shown(const Ref<VeltoEngine::UI::Text>& text) { return ManagedStringToCpp(text->get_text().Get()).c_str(); }
Ref<ManagedString> Name(int32_t row) { return ManagedStringNew(kButtonNames[row - 1]); }
Ref<ManagedString> Name(Button button) { return Name(static_cast<int32_t>(button)); }

class ScreenTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        m_Time = ::Object::Produce<TimeManager>();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        m_Input = ::Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        for (Ref<VeltoEngine::GameObject>* effect : {&particles->firstEffect, &particles->perfectEffect,
                                                     &particles->lifeGainEffect2, &particles->lifeGainEffect3})
            if (!*effect)
                *effect = MakeObject("Effect");
        UIManager::uploadHandlerAdded = false;
    }
    void TearDown() override
    {
        LabelManager::instance = nullptr;
        GameClock::SetNowForTests(nullptr);
        PlaySceneTest::TearDown();
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Time);
        DeleteObject(m_Input);
    }
    // One frame in which the key went down, as the engine sees it when it calls Update.
    void Key(int32_t key)
    {
        m_Input->SetKeyState(key, true);
        ui->Update();
        m_Input->NewInputFrame();
        m_Input->SetKeyState(key, false);
        m_Input->NewInputFrame();
    }
    void Tap(int32_t row)
    {
        ui->PointerDown(Name(row));
        ui->PointerUp(Name(row));
    }
    bool Visible(int32_t element) { return (*ui->elementObjects)[element]->get_activeSelf(); }
    // A played save's home screen, as the scene's title state shows it (the canvas is built with
    // no screen shown).
    void ShowHome()
    {
        for (int32_t element : {UITYPE::TITLE_MENU, UITYPE::TITLE_COMMON, UITYPE::TITLE_A, UITYPE::TITLE_C, UITYPE::STORE_BUTTON, UITYPE::TITLE_B})
            ui->SetUIActive(element, true);
    }
    float TimeScale() { return VeltoEngine::Time::get_timeScale(); }
    Color Background(int32_t row) { return (*ui->buttonBackgrounds)[row - 1]->get_color(); }
    Color Icon(int32_t row) { return (*ui->buttonIcons)[row - 1]->get_color(); }
    float ItemY(const Ref<System::Array<Ref<VeltoEngine::RectTransform>>>& items, int i) { return (*items)[i]->get_anchoredPosition().y; }
    // Frames that also run the animators, as the player's loop does.
    void AnimatedFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            GetAnimatorManager()->UpdatePrepare(1 / 60.0f, 1.0f, 1 / 60.0f);
            GetAnimatorManager()->UpdateEvaluate(1 / 60.0f, 1.0f, 1 / 60.0f);
        }
    }
    // The child at path below an animator's object.
    static Transform& Part(const Ref<VeltoEngine::Animator>& animator, const char* path)
    {
        return *static_cast<::Animator*>(animator->m_CachedPtr)->GetGameObject().GetTransform().FindChildByPath(path, false);
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    const Color kWhite = Color(1, 1, 1, 1);
    const Color kTheme = PlayCanvas::Theme();
};
} // namespace

TEST_F(ScreenTest, BackKeyPausesPlayThenResumesAndUnblocksAimingATenthOfASecondLater)
{
    game->gameActive = true;
    Key(27);
    EXPECT_EQ(ui->currentPopup, 0);
    EXPECT_TRUE(ui->pausePanel->get_activeSelf());
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(game->popupActive);
    Key(27);
    EXPECT_FALSE(ui->popupOpen);
    EXPECT_FALSE(ui->pausePanel->get_activeSelf());
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(game->popupActive);
    Seconds(0.12f);
    EXPECT_FALSE(game->popupActive);
}

TEST_F(ScreenTest, BackKeyOutsidePlayAsksToQuitCollapsesAMenuAndDoesNothingWhileBusy)
{
    game->gameActive = false;
    Key(27);
    EXPECT_EQ(ui->currentPopup, 3);
    EXPECT_TRUE(ui->quitPanel->get_activeSelf());
    Key(27);
    EXPECT_FALSE(ui->quitPanel->get_activeSelf());

    // With a menu open the key only collapses it.
    ui->PointerDown(Name(Button::Menu0));
    ui->PointerUp(Name(Button::Menu0));
    Frames(8);
    ASSERT_EQ(ui->expandedMenu, 0);
    Key(27);
    EXPECT_EQ(ui->expandedMenu, 5);
    EXPECT_FALSE(ui->popupOpen);
    Frames(8);

    // Busy: the back key and key 116 change nothing, nor do the pop-up operations.
    ui->popupBusy = true;
    Key(27);
    Key(116);
    ui->OpenPopup(POPUP_TYPE::PAUSE);
    EXPECT_FALSE(ui->popupOpen);
    EXPECT_FALSE(ui->adGodPanel->get_activeSelf());
    ui->popupBusy = false;
    ui->OpenPopup(POPUP_TYPE::PRACTICE_INFO);
    ui->popupBusy = true;
    ui->ClosePopup();
    EXPECT_TRUE(ui->practiceInfoPanel->get_activeSelf());
}

TEST_F(ScreenTest, APopupOverAnotherLeavesTheLowerCurrentWhenItCloses)
{
    ui->OpenPopup(POPUP_TYPE::PRACTICE_INFO);
    ui->OpenPopup(POPUP_TYPE::AD_FAILED);
    EXPECT_EQ(ui->currentPopup, 9);
    EXPECT_EQ(ui->previousPopup, 5);
    EXPECT_EQ(TimeScale(), 0.0f);
    ui->ClosePopup();
    EXPECT_EQ(ui->currentPopup, 5);
    EXPECT_TRUE(ui->popupOpen);
    EXPECT_TRUE(ui->practiceInfoPanel->get_activeSelf());
    EXPECT_FALSE(ui->adFailedPanel->get_activeSelf());
    EXPECT_EQ(TimeScale(), 1.0f);
    ui->ClosePopup();
    EXPECT_FALSE(ui->popupOpen);
    EXPECT_FALSE(ui->practiceInfoPanel->get_activeSelf());
    // An id without an action still marks a pop-up open.
    ui->OpenPopup(2);
    EXPECT_TRUE(ui->popupOpen);
}

TEST_F(ScreenTest, TheResultScreenFollowsThePlayCount)
{
    struct Case
    {
        int32_t plays;
        bool feature, resultB, replayShown;
    };
    const Case cases[] = {{1, false, false, false}, {3, false, true, true}, {5, true, true, true}, {9, true, true, true}};
    for (const Case& c : cases)
    {
        SetPref(kPrefPlayCount, c.plays);
        for (int32_t element = 0; element < UITYPE::COUNT; ++element)
            (*ui->elementObjects)[element]->SetActive(false);
        ui->badge->SetActive(false);
        game->gameActive = true;
        ui->ShowResult();
        EXPECT_FALSE(game->gameActive);
        EXPECT_EQ(Visible(UITYPE::RESULT_FEATURE), c.feature) << c.plays;
        EXPECT_EQ(Visible(UITYPE::RESULT_B), c.resultB) << c.plays;
        EXPECT_EQ(Visible(UITYPE::SHARE_REPLAY) || Visible(UITYPE::RESULT_NO_REPLAY), c.replayShown) << c.plays;
        EXPECT_TRUE(Visible(UITYPE::SCORE_PANEL) && Visible(UITYPE::RESULT_HEADER) && Visible(UITYPE::BEST_SCORE));
        EXPECT_EQ(ui->badge->get_activeSelf(), c.plays == 5) << c.plays;
    }
    // After the fifth game the badge sits under element 10.
    Ref<VeltoEngine::Transform> badge = ui->badge->get_transform();
    EXPECT_EQ(badge->get_parent().Get(), (*ui->elementObjects)[UITYPE::RESULT_FEATURE]->get_transform().Get());
    const VeltoEngine::Vector3 at = badge->get_localPosition();
    EXPECT_FLOAT_EQ(at.x, 12.2f);
    EXPECT_FLOAT_EQ(at.y, -94.0f);
    EXPECT_FLOAT_EQ(at.z, 0.01f);
    EXPECT_EQ(Shown(ui->ticketText), "5");
}

// The top bar's best is written as the scene starts; a game that beat it shows the new best there
// once its result comes up, and one that did not leaves it.
TEST_F(ScreenTest, TheResultScreenShowsANewBestInTheTopBar)
{
    for (const bool beaten : {false, true})
    {
        game->bestScore = 3;
        ui->SetBestScoreText();
        game->score = beaten ? 5 : 2;
        game->isNewBest = beaten;
        if (beaten)
            game->bestScore = 5;
        ui->ShowResult();
        EXPECT_EQ(Shown(ui->bestScoreLabelText), beaten ? "BEST 5" : "BEST 3") << beaten;
        EXPECT_EQ(Visible(UITYPE::NEW_BEST), beaten);
    }
}

TEST_F(ScreenTest, TicketsBalloonMessagesAndNumberTexts)
{
    // Tickets: an unset preference is 5, so one use stores and shows 4.
    ui->UseTicket();
    EXPECT_EQ(Pref(kPrefTickets), 4);
    EXPECT_EQ(Shown(ui->ticketText), "4");

    // The balloon: score 7 of best 10 is low, 8 is near.
    game->isNewBest = false;
    game->bestScore = 10;
    game->score = 7;
    ui->SetUIActive(UITYPE::MESSAGE_BALLOON, true);
    const std::string low = Shown(ui->balloonText);
    game->score = 8;
    ui->SetBalloonText();
    const std::string near = Shown(ui->balloonText);
    EXPECT_NE(low, near);
    EXPECT_NE(low.find_first_not_of(' '), std::string::npos);
    game->isNewBest = true;
    game->lives = 1;
    ui->SetBalloonText();
    EXPECT_EQ(Shown(ui->balloonText), "New best score!");
    // A round lost after a new best (no ball left): every pick says the round is over and the
    // best is new, none cheers a finish the round did not have.
    game->lives = -1;
    for (int seed = 0; seed < 40; ++seed)
    {
        VeltoEngine::Random::set_seed(seed);
        ui->SetBalloonText();
        const std::string lost = Shown(ui->balloonText);
        EXPECT_NE(lost.find("new best"), std::string::npos) << lost;
        EXPECT_TRUE(lost.find("Out of balls") != std::string::npos || lost.find("Game over") != std::string::npos ||
                    lost.find("last ball") != std::string::npos || lost.find("No balls left") != std::string::npos)
            << lost;
    }

    // Number texts.
    game->score = 12;
    ui->SetScoreText();
    EXPECT_EQ(Shown(ui->scoreText), "12");
    game->bestScore = 30;
    ui->SetUIActive(UITYPE::BEST_SCORE, true);
    EXPECT_EQ(Shown(ui->bestScoreText), "BEST 30");
}

TEST_F(ScreenTest, OnlyTheFirstHeldButtonGivesFeedbackAndActs)
{
    // Press A (home of the result), press B (share score), release B, release A.
    ui->PointerDown(Name(Button::HomeResult));
    EXPECT_EQ(Background(3), kWhite);
    EXPECT_EQ(Icon(3), kTheme);
    ui->PointerDown(Name(Button::ShareScore));
    EXPECT_EQ(Background(13), kTheme);
    ui->PointerUp(Name(Button::ShareScore));
    EXPECT_FALSE(Golf::GameManager::firstRun);
    ui->PointerUp(Name(Button::HomeResult));
    EXPECT_EQ(Background(3), kTheme);
    EXPECT_EQ(Icon(3), kWhite);
    EXPECT_TRUE(Golf::GameManager::firstRun);

    // A name in neither table holds the press until its own release.
    ui->PointerDown(ManagedStringNew("Nothing"));
    ui->PointerDown(Name(Button::HomeResult));
    EXPECT_EQ(Background(3), kTheme);
    ui->PointerUp(ManagedStringNew("Nothing"));
    EXPECT_EQ(ManagedStringToCpp(ui->pressedButton.Get()), "");

    // The inverted close of the pause pop-up.
    ui->OpenPopup(POPUP_TYPE::PAUSE);
    ui->PointerDown(Name(Button::Resume));
    EXPECT_EQ(Background(10), kTheme);
    EXPECT_EQ(Icon(10), kWhite);
    ui->PointerUp(Name(Button::Resume));
    EXPECT_EQ(Background(10), kWhite);
    EXPECT_FALSE(ui->popupOpen);
}

TEST_F(ScreenTest, MenuSlidesMoveItemsInSixStepsAndOneMenuReplacesAnother)
{
    // Menu 1 open, then menu 0 pressed: 1 collapses and 0 opens in the same press.
    Tap(22);
    EXPECT_EQ(ui->expandedMenu, 1);
    EXPECT_TRUE(ui->popupBusy);
    Frames(8);
    EXPECT_FALSE(ui->popupBusy);
    EXPECT_FALSE(ui->IsAnyMenuAnimating());
    const float closedY = ItemY(ui->menuItems0, 0);
    ui->PointerDown(Name(Button::Menu0));
    EXPECT_EQ(ui->expandedMenu, 0);
    EXPECT_TRUE(ui->menuAnimating0 && ui->menuAnimating1);
    // A menu press while one slides does nothing.
    ui->PointerUp(Name(Button::Menu0));
    Tap(23);
    EXPECT_EQ(ui->expandedMenu, 0);
    // The slide: the first step ran at the press; closed -> open is -90 (white background).
    std::vector<float> ys = {ItemY(ui->menuItems0, 0)};
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        ys.push_back(ItemY(ui->menuItems0, 0));
    }
    const float expected[] = {0, -18, -36, -54, -72, -90, -90};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(ys[i] - closedY, expected[i], 1e-4f) << i;
    EXPECT_EQ(ys[5] - closedY, -90.0f);
    EXPECT_FALSE(ui->menuAnimating0);
    EXPECT_FALSE(ui->popupBusy);
    EXPECT_EQ((*ui->menuBackgrounds)[0]->get_color(), kTheme);
    // The caption stays readable on the icon, which turned white.
    {
        Ref<VeltoEngine::Transform> icon = (*ui->menuIcons)[0]->get_transform();
        Ref<VeltoEngine::GameObject> caption = icon->get_parent()->Find(ManagedStringNew("Caption"))->get_gameObject();
        EXPECT_NE(caption->GetComponent<VeltoEngine::UI::Text>()->get_color(), (*ui->menuIcons)[0]->get_color());
    }

    // Menu 2 over menu 0 opens without closing it, and expandedMenu stays menu 0.
    Tap(23);
    EXPECT_EQ(ui->expandedMenu, 0);
    EXPECT_TRUE(ui->menuAnimating4);
    Frames(8);

    // Two starts of one slide in the same frame move the items once.
    const float before = ItemY(ui->menuItems3, 0);
    ui->StartCoroutine(Ref<ManagedObject>(ui->CoExpandMenu3(ui->menuItems3, 90.0f, 0.001f).Get()));
    ui->StartCoroutine(Ref<ManagedObject>(ui->CoExpandMenu3(ui->menuItems3, 90.0f, 0.001f).Get()));
    Frames(8);
    EXPECT_EQ(ItemY(ui->menuItems3, 0), before + 90.0f);
}

TEST_F(ScreenTest, SignedOutNetworkMenuSignsInAndItsReleaseIsIgnored)
{
    ui->PointerDown(Name(Button::Menu3));
    EXPECT_EQ(ui->currentPopup, 15);
    EXPECT_TRUE(ui->signingInPanel->get_activeSelf());
    EXPECT_EQ(ManagedStringToCpp(ui->pressedButton.Get()), "");
    EXPECT_EQ(ui->expandedMenu, 5);
    ui->PointerUp(Name(Button::Menu3));
    EXPECT_EQ(ui->expandedMenu, 5);
    EXPECT_FALSE(ui->IsAnyMenuAnimating());
}

TEST_F(ScreenTest, PracticeButtonNeedsATicketAndTheNoticeFirst)
{
    ui->badge->SetActive(true);
    SetPref(kPrefTickets, 0);
    ui->PointerDown(Name(Button::Practice));
    EXPECT_EQ(Background(14), kWhite);
    ui->PointerUp(Name(Button::Practice));
    EXPECT_EQ(Background(14), kTheme);
    EXPECT_FALSE(ui->badge->get_activeSelf());
    EXPECT_FALSE(ui->popupOpen);
    EXPECT_FALSE(ui->badgeHiddenByPopup);

    SetPref(kPrefTickets, 2);
    Tap(14);
    EXPECT_EQ(ui->currentPopup, 5);
    EXPECT_TRUE(ui->practiceInfoPanel->get_activeSelf());
    // OK marks the notice seen and asks for the video; pop-up 5 stays current.
    Tap(15);
    EXPECT_EQ(Pref(kPrefPracticeInfo), 1);
    EXPECT_FALSE(ui->practiceInfoPanel->get_activeSelf());
    EXPECT_EQ(ui->currentPopup, 5);
}

TEST_F(ScreenTest, ExtraLifeHasNoPressFeedbackAndItsVideoGivesALife)
{
    EXPECT_FALSE((*ui->buttonBackgrounds)[44]);
    ui->PointerDown(Name(Button::ExtraLife));
    EXPECT_EQ(ManagedStringToCpp(ui->pressedButton.Get()), "ExtraLife");
    ui->PointerUp(Name(Button::ExtraLife));
    EXPECT_EQ(ManagedStringToCpp(ui->pressedButton.Get()), "");
    // The video's success: the button goes, the life is counted and animated.
    game->lives = 0;
    (*ui->elementObjects)[UITYPE::EXTRA_LIFE_BUTTON]->SetActive(true);
    ui->OnExtraLifeVideoSucceeded();
    EXPECT_EQ(game->lives, 1);
    EXPECT_TRUE(game->lifeAdUsed);
    EXPECT_FALSE(Visible(UITYPE::EXTRA_LIFE_BUTTON));
    Seconds(1.8f);
    EXPECT_TRUE(particles->lifeGainEffect2->get_activeSelf());
    // A failed video opens pop-up 9.
    ui->OnVideoFailed();
    EXPECT_EQ(ui->currentPopup, 9);
}

TEST_F(ScreenTest, SwitchesFollowTheirStoredMarkers)
{
    // A stored auto-record string other than the two markers changes nothing.
    VeltoEngine::PlayerPrefs::SetString(ManagedStringNew(kPrefAutoRecord), ManagedStringNew("maybe"));
    Tap(32);
    EXPECT_EQ(ManagedStringToCpp(VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefAutoRecord), nullptr).Get()), "maybe");
    VeltoEngine::PlayerPrefs::SetString(ManagedStringNew(kPrefAutoRecord), ManagedStringNew(kOffMarker));
    Tap(32);
    EXPECT_EQ(ManagedStringToCpp(VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefAutoRecord), nullptr).Get()), kOnMarker);
    Tap(32);
    EXPECT_EQ(ManagedStringToCpp(VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefAutoRecord), nullptr).Get()), kOffMarker);
    // The session's record switch shows the recording mark.
    Tap(25);
    EXPECT_TRUE(ui->sessionRecord);
    EXPECT_TRUE(Visible(UITYPE::RECORDING_MARK));
}

TEST_F(ScreenTest, TheReplayUploadHandlerIsAddedOnce)
{
    Tap(34);
    Tap(34);
    Tap(34);
    EXPECT_EQ(RecordingKitFake::UploadComplete().Count(), 1);
    EXPECT_EQ(CountServiceCalls("Recording.ShowSharingView()"), 3);
    EXPECT_EQ(CountServiceCalls("Recording.SetMetadata(game, round)"), 3);
    // The kit's upload reaches the screen controller: the no-replay element in place of the share.
    (*ui->elementObjects)[UITYPE::SHARE_REPLAY]->SetActive(true);
    RecordingKitFake::UploadComplete().Fire(7);
    EXPECT_FALSE(Visible(UITYPE::SHARE_REPLAY));
    EXPECT_TRUE(Visible(UITYPE::RESULT_NO_REPLAY));
}

TEST_F(ScreenTest, TheRecordingViewsCloseHandlerRunsOnceAndTakesItselfOff)
{
    // Not recording: the kit's main view opens, with a handler for its closing.
    Tap(26);
    EXPECT_EQ(CountServiceCalls("Recording.ShowMainView()"), 1);
    EXPECT_EQ(RecordingKitFake::ViewClosed().Count(), 1);
    RecordingKitFake::ViewClosed().Fire();
    EXPECT_EQ(RecordingKitFake::ViewClosed().Count(), 0);
}

TEST_F(ScreenTest, TitleBackgroundFadesInTwentyOneSteps)
{
    ui->titleBackground->set_color(Color(0.1f, 0.7f, 0.6f, 1.0f));
    ui->StartCoroutine(Ref<ManagedObject>(ui->CoTitleBgAlphaOff().Get()));
    // Each write, frame by frame (a step of 0.025 s lasts two frames at 60 fps).
    std::vector<float> alphas = {ui->titleBackground->get_color().a};
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        if (ui->titleBackground->get_color().a != alphas.back())
            alphas.push_back(ui->titleBackground->get_color().a);
    }
    ASSERT_EQ(alphas.size(), 21u);
    EXPECT_FLOAT_EQ(alphas[0], 0.95f);
    // The 20th write is just below 0 (the float sum), the 21st exactly 0.
    EXPECT_LT(alphas[19], 0.0f);
    EXPECT_GT(alphas[19], -1e-6f);
    EXPECT_EQ(alphas[20], 0.0f);
    EXPECT_FLOAT_EQ(ui->titleBackground->get_color().g, 0.7f);
    // An already transparent score text turns clear at once.
    ui->scoreText->set_color(Color(1, 1, 1, 0));
    ui->StartCoroutine(Ref<ManagedObject>(ui->CoSetScoreTextAlpha().Get()));
    EXPECT_EQ(ui->scoreText->get_color(), Color(0, 0, 0, 0));
}

TEST_F(ScreenTest, FirstStartOpensTheFirstGamePopupUntilAGameWasPlayed)
{
    Golf::GameManager::firstRun = true;
    ui->StartCoroutine(Ref<ManagedObject>(ui->CoFirstStart().Get()));
    Seconds(2.1f);
    EXPECT_EQ(ui->currentPopup, 4);
    EXPECT_TRUE(ui->firstGamePanel->get_activeSelf());
    EXPECT_TRUE(Golf::GameManager::firstRun);
    ui->ClosePopup();
    EXPECT_FALSE(Golf::GameManager::firstRun);

    Golf::GameManager::firstRun = true;
    SetPref(kPrefPlayCount, 1);
    ui->StartCoroutine(Ref<ManagedObject>(ui->CoFirstStart().Get()));
    Seconds(2.1f);
    EXPECT_FALSE(Golf::GameManager::firstRun);
    EXPECT_FALSE(ui->popupOpen);
}

TEST_F(ScreenTest, FreeCoinRollShowsANewNumberEachFrameUntilStopped)
{
    game->coins = 640;
    ui->popupBusy = true;
    ui->PlayFreeCoinEffect();
    Seconds(0.8f);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i)
    {
        Frame();
        const std::string text = Shown(ui->coinCountText);
        const int value = std::stoi(text);
        EXPECT_GE(value, 100);
        EXPECT_LE(value, 200);
        seen.insert(text);
    }
    EXPECT_GT(seen.size(), 20u);
    ui->freeCoinStop = true;
    Frames(2);
    EXPECT_EQ(Shown(ui->coinCountText), "640");
    EXPECT_FALSE(ui->popupBusy);
    EXPECT_FALSE(ui->freeCoinStop);
    EXPECT_TRUE(ui->freeCoinObject->get_activeSelf());
}

TEST_F(ScreenTest, PracticeModeShowsTheWindOnlyForTheThreeForces)
{
    struct Case
    {
        float force;
        int32_t direction;
        const char* wind;
    };
    for (const Case& c : {Case{62.5f, 1, nullptr}, Case{75.0f, 1, "PRACTICE 3  WIND 2 Right"}, Case{50.0f, 0, "PRACTICE 3  WIND 1 Left"}})
    {
        ui->practiceWindLabel->get_gameObject()->SetActive(false);
        stage->windForce = c.force;
        stage->windDirection = c.direction;
        stage->currentGround = 3;
        ui->SetPlayModeUI(UI_ANIM_TYPE::PRACTICE);
        Seconds(0.7f);
        EXPECT_EQ(Shown(ui->practiceLabel), "PRACTICE 3");
        EXPECT_TRUE(ui->practiceLabel->get_gameObject()->get_activeSelf());
        EXPECT_EQ(ui->practiceWindLabel->get_gameObject()->get_activeSelf(), c.wind != nullptr) << c.force;
        if (c.wind)
            EXPECT_EQ(Shown(ui->practiceWindLabel), c.wind);
        else
            EXPECT_EQ(Shown(ui->practiceWindLabel), "PRACTICE 3  WIND 0 No wind");
    }
    EXPECT_FALSE(particles->firstEffect->get_activeSelf());
}

TEST_F(ScreenTest, GainedLifeAnimatesTheIconOfTheNewLife)
{
    struct Case
    {
        int32_t lives;
        bool second, third;
    };
    for (const Case& c : {Case{2, false, true}, Case{1, true, false}, Case{0, false, false}})
    {
        particles->lifeGainEffect2->SetActive(false);
        particles->lifeGainEffect3->SetActive(false);
        game->lives = c.lives;
        ui->StartCoroutine(Ref<ManagedObject>(ui->CoGetLife().Get()));
        Seconds(1.6f);
        Frames(2);
        EXPECT_TRUE(ui->lifeMask->get_gameObject()->get_activeSelf()) << c.lives;
        Seconds(0.12f);
        EXPECT_EQ(particles->lifeGainEffect2->get_activeSelf(), c.second) << c.lives;
        EXPECT_EQ(particles->lifeGainEffect3->get_activeSelf(), c.third) << c.lives;
        EXPECT_EQ(ui->lifeGainIcon2->get_gameObject()->get_activeSelf(), c.second) << c.lives;
        EXPECT_EQ(ui->lifeGainIcon3->get_gameObject()->get_activeSelf(), c.third) << c.lives;
        // The heart shrinks from 4.4 to 1 in 17 steps, the mask flashes 12 up and 13 down.
        Frames(60);
        EXPECT_FALSE(ui->lifeGainIcon2->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(ui->lifeGainIcon3->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(ui->lifeMask->get_gameObject()->get_activeSelf());
    }
}

TEST_F(ScreenTest, LifeIconsPlayTheirStatesForTheLivesLeft)
{
    // The icons' animators hold the controller the bundle stores; their states are read back from
    // the animators after a frame of the animator manager.
    ui->SetUIActive(UITYPE::PLAY_HUD_TOP, true);
    struct Case
    {
        int32_t lives;
        const char* states[3];
    };
    const Case cases[] = {{2, {kPlayerNormalState, kPlayerNormalState, kPlayerNormalState}},
                          {1, {kPlayerNormalState, kPlayerNormalState, kLifeEmptyState}},
                          {0, {kPlayerNormalState, kLifeEmptyState, kLifeEmptyState}},
                          {-1, {kLifeEmptyState, kLifeEmptyState, kLifeEmptyState}}};
    for (const Case& c : cases)
    {
        game->lives = c.lives;
        ui->RefreshLifeIcons();
        // A Play starts a transition of no length: the new state is current after the first frame
        // and its clip's values are written on the second.
        for (int frame = 0; frame < 2; ++frame)
        {
            GetAnimatorManager()->UpdatePrepare(1 / 60.0f, 1.0f, 1 / 60.0f);
            GetAnimatorManager()->UpdateEvaluate(1 / 60.0f, 1.0f, 1 / 60.0f);
        }
        for (int i = 0; i < 3; ++i)
        {
            VeltoEngine::AnimatorStateInfo info = (*ui->lifeIconAnimators)[i]->GetCurrentAnimatorStateInfo(0);
            EXPECT_TRUE(info.IsName(ManagedStringNew(c.states[i]))) << "lives " << c.lives << ", icon " << i;
            EXPECT_FALSE(info.IsName(ManagedStringNew(c.states[i] == kLifeEmptyState ? kPlayerNormalState : kLifeEmptyState)));
            // The state's clip shows or hides the icon's red fill.
            Transform* fill = static_cast<::Animator*>((*ui->lifeIconAnimators)[i]->m_CachedPtr)
                                  ->GetGameObject().GetTransform().FindChildByPath("Fill", false);
            ASSERT_NE(fill, nullptr);
            EXPECT_EQ(fill->GetGameObject().IsSelfActive(), c.states[i] == kPlayerNormalState) << "lives " << c.lives << ", icon " << i;
        }
    }
    // Lives out of the table leave the icons as they were.
    game->lives = 3;
    ui->RefreshLifeIcons();
    GetAnimatorManager()->UpdatePrepare(1 / 60.0f, 1.0f, 1 / 60.0f);
    GetAnimatorManager()->UpdateEvaluate(1 / 60.0f, 1.0f, 1 / 60.0f);
    EXPECT_TRUE((*ui->lifeIconAnimators)[0]->GetCurrentAnimatorStateInfo(0).IsName(ManagedStringNew(kLifeEmptyState)));
}

TEST_F(ScreenTest, ContinuePanelHoldsBusyWhileItComesInAndGoesOut)
{
    ui->OpenPopup(POPUP_TYPE::AD_GOD);
    EXPECT_TRUE(ui->adGodPanel->get_activeSelf());
    EXPECT_TRUE(ui->popupBusy);
    ui->OpenPopup(POPUP_TYPE::PAUSE);
    EXPECT_EQ(ui->currentPopup, 12);
    Seconds(0.8f);
    EXPECT_FALSE(ui->popupBusy);
    ui->ClosePopup();
    EXPECT_TRUE(ui->popupBusy);
    Seconds(0.65f);
    EXPECT_FALSE(ui->adGodPanel->get_activeSelf());
    EXPECT_FALSE(ui->popupBusy);
}

TEST_F(ScreenTest, PlayButtonStartsPlayModeAndSwitchesTheTitleAway)
{
    Golf::GameManager::firstRun = true;
    SetPref(kPrefPlayCount, 2);
    ShowHome();
    Tap(1);
    EXPECT_TRUE(game->gameActive);
    EXPECT_TRUE(Visible(UITYPE::PLAY_HUD_TOP) && Visible(UITYPE::STAGE_INFO) && Visible(UITYPE::SCORE_PANEL));
    EXPECT_TRUE(Visible(UITYPE::TITLE_A));
    Seconds(1.55f);
    EXPECT_FALSE(Visible(UITYPE::TITLE_A));
    EXPECT_FALSE(Visible(UITYPE::TITLE_MENU));
    EXPECT_TRUE(Visible(UITYPE::PLAY_HUD));
    Seconds(0.5f);
    EXPECT_FALSE(Golf::GameManager::firstRun);
}

// The canvas's animators hold the controllers and clips the bundle stores; the screens fire their
// triggers and the clips' events come back through the relays beside them.
TEST_F(ScreenTest, AClaimedGiftOpensIntoTheFreeCoinRollWhichItsClipStops)
{
    game->coins = 640;
    // The coin panel's entry shows the gift, also after a claim hid it.
    ui->giftObject->SetActive(false);
    ui->OpenPopup(POPUP_TYPE::COINS);
    AnimatedFrames(30);
    EXPECT_TRUE(ui->giftObject->get_activeSelf());

    Transform& box = Part(ui->giftAnimator, "Box");
    Transform& coin = Part(ui->freeCoinAnimator, "RollCoin");
    EXPECT_FALSE(box.GetGameObject().IsSelfActive());
    Tap(12);
    EXPECT_FALSE(ui->giftObject->get_activeSelf());
    EXPECT_TRUE(ui->popupBusy);
    // The box pops up and opens 0.7 s in; the roll's trigger comes 0.8 s later.
    AnimatedFrames(20);
    EXPECT_TRUE(box.GetGameObject().IsSelfActive());
    EXPECT_GT(box.GetLocalScale().x, 0.5f);
    AnimatedFrames(50);
    EXPECT_EQ(Shown(ui->coinCountText), "640") << "no roll before the box opens";
    AnimatedFrames(60);
    EXPECT_FALSE(box.GetGameObject().IsSelfActive()) << "the box is gone once open";
    EXPECT_TRUE(coin.GetGameObject().IsSelfActive()) << "the roll's coin spins";
    const int rolled = std::stoi(Shown(ui->coinCountText));
    EXPECT_GE(rolled, 100);
    EXPECT_LE(rolled, 200);
    EXPECT_TRUE(ui->popupBusy);
    // The roll's clip ends 1.5 s after its trigger with the stop event: the coin total shows, the
    // OK button comes, the panel is free and the roll's coin goes.
    AnimatedFrames(80);
    EXPECT_EQ(Shown(ui->coinCountText), "640");
    EXPECT_FALSE(ui->popupBusy);
    EXPECT_TRUE(ui->freeCoinObject->get_activeSelf());
    AnimatedFrames(10);
    EXPECT_FALSE(coin.GetGameObject().IsSelfActive());
}

// The free-coin close shrinks the top bar's coin counter; it comes back without waiting for a
// coin: at once with the counter's pop when the bar shows, else when the bar comes in.
TEST_F(ScreenTest, TheCoinCounterTheFreeCoinCloseShrankComesBackWithoutANewCoin)
{
    Transform& counter = static_cast<::Animator*>(ui->coinAnimator->m_CachedPtr)->GetGameObject().GetTransform();
    Transform& icon = Part(ui->coinAnimator, "CoinIcon");
    // On the home screen the top bar is hidden.
    ui->freeCoinObject->SetActive(true);
    Tap(11);
    EXPECT_FALSE(ui->freeCoinObject->get_activeSelf());
    EXPECT_EQ(counter.GetLocalScale().x, 0.0f);
    ui->SetUIActive(UITYPE::PLAY_HUD_TOP, true);
    AnimatedFrames(2);
    EXPECT_NEAR(counter.GetLocalScale().x, 1.0f, 0.01f) << "whole when the bar comes in";

    // With the bar shown the counter pops back: the icon swells and settles.
    ui->freeCoinObject->SetActive(true);
    Tap(11);
    EXPECT_EQ(counter.GetLocalScale().x, 0.0f);
    float peak = 0;
    for (int i = 0; i < 40; ++i)
    {
        AnimatedFrames(1);
        peak = std::max(peak, icon.GetLocalScale().x);
    }
    EXPECT_GT(peak, 1.4f) << "the icon swells";
    EXPECT_NEAR(icon.GetLocalScale().x, 1.0f, 0.01f) << "and settles";
    EXPECT_NEAR(counter.GetLocalScale().x, 1.0f, 0.01f);
    EXPECT_TRUE(ui->coinAnimator->GetCurrentAnimatorStateInfo(0).IsName(ManagedStringNew(kPlayerNormalState)));
    // A coin pops it again.
    ui->TriggerCoinAnim();
    peak = 0;
    for (int i = 0; i < 40; ++i)
    {
        AnimatedFrames(1);
        peak = std::max(peak, icon.GetLocalScale().x);
    }
    EXPECT_GT(peak, 1.4f);
}

// The coin panel offers the gift only once the gift clock has reached the saved gift time.
TEST_F(ScreenTest, TheCoinPanelOffersTheGiftOnlyOnceItsTimeHasCome)
{
    System::DateTime now;
    ASSERT_TRUE(GameClock::MakeLocal(2026, 3, 10, 12, 0, 0, now));
    GameClock::SetNowForTests(&now);
    Ref<LabelManager> labels = Make<LabelManager>("LabelManager");
    LabelManager::instance = labels;
    labels->initialised = true;
    EXPECT_FALSE(ui->giftObject->get_activeSelf()) << "hidden until the panel's entry";
    struct Case
    {
        int32_t second;
        bool offered;
    } cases[] = {{1, false}, {0, true}, {-3600, true}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(GameClock::MakeLocal(2026, 3, 10, 12, 0, 0, labels->giftReadyTime));
        labels->giftReadyTime = labels->giftReadyTime.AddTicks(int64_t(c.second) * System::DateTime::kTicksPerSecond);
        ui->giftObject->SetActive(!c.offered);
        ui->OpenPopup(POPUP_TYPE::COINS);
        AnimatedFrames(30);
        EXPECT_EQ(ui->giftObject->get_activeSelf(), c.offered) << c.second << " s to go";
        ui->ClosePopup();
    }
    // A clock that has not read the save yet offers nothing.
    labels->initialised = false;
    ui->OpenPopup(POPUP_TYPE::COINS);
    AnimatedFrames(30);
    EXPECT_FALSE(ui->giftObject->get_activeSelf());
    ui->ClosePopup();
}

TEST_F(ScreenTest, PracticeStartUsesOneTicketAsTheTicketLeaves)
{
    ui->SetUIActive(UITYPE::RESULT_FEATURE, true);
    Transform& ticket = Part(ui->practiceLeaveAnimatorA, "Ticket");
    AnimatedFrames(2);
    EXPECT_FALSE(ticket.GetGameObject().IsSelfActive());
    stage->windForce = 0;
    ui->SetPlayModeUI(UI_ANIM_TYPE::PRACTICE);
    AnimatedFrames(3);
    EXPECT_TRUE(ticket.GetGameObject().IsSelfActive());
    EXPECT_EQ(Pref(kPrefTickets), 0) << "not before the event";
    AnimatedFrames(60);
    EXPECT_EQ(Pref(kPrefTickets), 4);
    EXPECT_EQ(Shown(ui->ticketText), "4");
    EXPECT_GT(ticket.GetLocalPosition().y, 100.0f) << "the ticket flew up";
    AnimatedFrames(60);
    EXPECT_EQ(Pref(kPrefTickets), 4) << "one ticket per start";
}

namespace
{
// The captions of the buttons a screen shows, and whether one is missing or met twice.
std::vector<std::string> ShownCaptions(const Ref<UIManager>& ui)
{
    std::vector<std::string> captions;
    Ref<VeltoEngine::GameObject> canvas = ui->pausePanel->get_transform()->get_parent()->get_gameObject();
    Ref<System::Array<Ref<UIButtonRelay>>> relays = canvas->GetComponentsInChildren<UIButtonRelay>(false);
    for (int32_t i = 0; i < relays->get_Length(); ++i)
    {
        Ref<VeltoEngine::Transform> caption = (*relays)[i]->get_transform()->Find(ManagedStringNew("Caption"));
        captions.push_back(caption ? Shown(caption->GetComponent<VeltoEngine::UI::Text>()) : std::string());
    }
    return captions;
}

void ExpectDistinctCaptions(const std::vector<std::string>& captions, const char* screen)
{
    std::set<std::string> seen;
    for (const std::string& caption : captions)
    {
        EXPECT_FALSE(caption.empty()) << screen << ": a button without a caption";
        EXPECT_TRUE(seen.insert(caption).second) << screen << ": two buttons say " << caption;
    }
}
} // namespace

// Each screen shows its own buttons, each saying what it does (a menu by what it holds), and the
// badge beside a button says what it marks. The result leaves the play bar, the last shot's aim
// arc and the wind sign out, in a windy round or not; practice brings the sign back.
TEST_F(ScreenTest, EachScreenShowsItsOwnButtonsEachLabelledByWhatItDoes)
{
    // The canvas as built shows no screen; a played save's title state shows the home screen.
    EXPECT_TRUE(ShownCaptions(ui).empty());
    ShowHome();
    const std::vector<std::string> home = ShownCaptions(ui);
    EXPECT_GE(home.size(), 15u);
    ExpectDistinctCaptions(home, "home");
    EXPECT_EQ(std::count(home.begin(), home.end(), "MENU"), 0);
    for (const char* menu : {"OPTIONS", "VIDEO", "ONLINE"})
        EXPECT_EQ(std::count(home.begin(), home.end(), menu), 1) << menu;

    // A first launch's START carries the badge, which says NEW.
    for (auto [element, shown] : std::initializer_list<std::pair<int32_t, bool>>{
             {11, false}, {15, false}, {14, false}, {0, false}, {1, true}, {20, false}, {13, false}})
        ui->SetUIActive(element, shown);
    ExpectDistinctCaptions(ShownCaptions(ui), "first launch");
    ASSERT_TRUE(ui->badge->get_activeSelf());
    Ref<VeltoEngine::Transform> badgeCaption = ui->badge->get_transform()->Find(ManagedStringNew("Caption"));
    ASSERT_TRUE(badgeCaption);
    EXPECT_EQ(Shown(badgeCaption->GetComponent<VeltoEngine::UI::Text>()), "NEW");
    EXPECT_TRUE(badgeCaption->get_gameObject()->get_activeInHierarchy());

    // Play, with an aim arc drawn and the wind sign up.
    Golf::GameManager::firstRun = true;
    SetPref(kPrefPlayCount, 5);
    for (int32_t element : {1, 11, 13, 14, 15, 20, 0})
        ui->SetUIActive(element, element != 1);
    Tap(1);
    Seconds(1.6f);
    const std::vector<std::string> play = ShownCaptions(ui);
    ExpectDistinctCaptions(play, "play");
    EXPECT_TRUE(std::count(play.begin(), play.end(), "VIDEO") == 1 && std::count(play.begin(), play.end(), "CAM") == 1);
    aim->dotsA = System::Array<Ref<PointInfo>>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        Ref<PointInfo> dot = Make<PointInfo>("Dot");
        dot->sprite = dot->get_gameObject()->AddComponent<VeltoEngine::SpriteRenderer>();
        (*aim->dotsA)[i] = dot;
    }
    aim->dotsB = aim->dotsA;
    clouds->windLevel = 2;
    clouds->windSign->get_gameObject()->SetActive(true);

    ui->ShowResult();
    const std::vector<std::string> result = ShownCaptions(ui);
    ExpectDistinctCaptions(result, "result");
    EXPECT_FALSE(Visible(UITYPE::PLAY_HUD));
    for (const char* gone : {"VIDEO", "CAM", "REC"})
        EXPECT_EQ(std::count(result.begin(), result.end(), gone), 0) << gone;
    for (const char* shown : {"HOME", "PRACTICE", "SHARE", "ONLINE"})
        EXPECT_EQ(std::count(result.begin(), result.end(), shown), 1) << shown;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE((*aim->dotsA)[i]->get_gameObject()->get_activeSelf()) << "dot " << i;
    EXPECT_FALSE(clouds->windSign->get_gameObject()->get_activeSelf());
    // The fifth game's badge marks PRACTICE, on its corner and clear of the buttons beside it.
    ASSERT_TRUE(ui->badge->get_activeSelf());
    Ref<VeltoEngine::Transform> practice = ui->Element(UITYPE::RESULT_FEATURE)->get_transform()->Find(ManagedStringNew(kButtonNames[13]));
    ASSERT_TRUE(practice);
    const VeltoEngine::Vector3 badgeAt = ui->badge->get_transform()->get_position();
    const VeltoEngine::Vector3 practiceAt = practice->get_position();
    EXPECT_NEAR(badgeAt.x - practiceAt.x, -60.0f, 1.0f);
    EXPECT_NEAR(badgeAt.y - practiceAt.y, 35.0f, 1.0f);

    ui->SetPlayModeUI(3);
    Seconds(0.7f);
    EXPECT_TRUE(clouds->windSign->get_gameObject()->get_activeSelf()) << "practice on a windy ground shows its sign";
    // A windless round keeps it hidden through the result and practice.
    clouds->windLevel = 0;
    clouds->windSign->get_gameObject()->SetActive(false);
    ui->ShowResult();
    ui->SetPlayModeUI(3);
    Seconds(0.7f);
    EXPECT_FALSE(clouds->windSign->get_gameObject()->get_activeSelf());
}

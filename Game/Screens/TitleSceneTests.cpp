// The title sequence (launch counter, daily tickets, the logo fade) and the settings and credits
// pop-ups faded by value tweens, driven frame by frame as the engine drives them.
#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Screens/GameClock.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/TitleScene.h"
#include "Game/Screens/UIManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "UI/Core/Image.h"

using namespace GameTesting;
using namespace GameLiterals;
using namespace Golf;
using VeltoEngine::PlayerPrefs;

namespace
{
// The fallback of -100 is a value that no test expects, so a key that was never stored fails a
// comparison instead of passing for a stored 0 or -1.
int Pref(const char* key, int fallback = -100) { return PlayerPrefs::GetInt(S(key), fallback); }

// Runs the title and the pop-ups against a fixed clock and a fixed frame length, so that waits and
// fades can be checked by counting frames. Tests build their objects through the helpers, then
// advance time with Frame, Frames or Seconds.
class TitleTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager, &RegisterClass_CanvasGroup});
        TimeManager* time = Object::Produce<TimeManager>();
        time->Reset();
        // At 1/60 s a frame, 21 frames are 0.35 s and 42 frames are 0.7 s, which is how the fade
        // tests count.
        time->activeTime.deltaTime = 1.0f / 60.0f;
        SetManagerPtrByIndex(kTimeManagerSlot, time);
        // The static instance outlives a single test; one left behind would make the next pop-up
        // count as the second one.
        ConfigPopup::instance = Ref<ConfigPopup>();
        SetToday(2026, 3, 14);
    }
    void TearDown() override
    {
        // The clock was given the address of m_Now, which dies with the fixture, so the override
        // is withdrawn first.
        GameClock::SetNowForTests(nullptr);
        ConfigPopup::instance = Ref<ConfigPopup>();
        UIManager::instance = Ref<UIManager>();
        GameTest::TearDown();
    }
    void SetToday(int year, int month, int day)
    {
        // A failed ASSERT leaves this helper only, not the calling test, and the clock then keeps
        // its former setting.
        ASSERT_TRUE(GameClock::MakeLocal(year, month, day, 10, 0, 0, m_Now));
        GameClock::SetNowForTests(&m_Now);
    }
    Ref<VeltoEngine::CanvasGroup> Group(const char* name)
    {
        ::GameObject& object = CreateGameObjectWithComponents(name, "Transform", "CanvasGroup", nullptr);
        Track(object);
        return Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)))
            ->GetComponent<VeltoEngine::CanvasGroup>();
    }
    // Reads the native component behind the script object, so the checks see the alpha that the
    // fade really delivered there.
    float Alpha(const Ref<VeltoEngine::CanvasGroup>& group) { return static_cast<::UI::CanvasGroup*>(group->m_CachedPtr)->GetAlpha(); }
    Ref<ConfigPopup> MakePopup()
    {
        ui = Make<UIManager>("UI");
        UIManager::instance = ui;
        Ref<ConfigPopup> popup = Make<ConfigPopup>("Config");
        popup->settingsGroup = Group("Settings");
        popup->settingsPanel = popup->settingsGroup->get_gameObject();
        popup->creditsGroup = Group("Credits");
        popup->creditsPanel = popup->creditsGroup->get_gameObject();
        popup->startHiddenObject = MakeObject("Hidden");
        // Awake and Start are called by hand, after the fields they may need have been filled in.
        popup->Awake();
        popup->Start();
        return popup;
    }
    // A title run to its end (3 + 1 + 2 + 1 s and a little).
    Ref<TitleSceneManager> RunTitle()
    {
        Ref<TitleSceneManager> title = Make<TitleSceneManager>("Title");
        title->afterLogoObject = MakeObject("AfterLogo");
        // Starts inactive, so finding it active later proves that the title sequence switched it
        // on.
        title->afterLogoObject->SetActive(false);
        ::GameObject& logo = CreateGameObjectWithComponents("Logo", "RectTransform", "CanvasRenderer", nullptr);
        Track(logo);
        title->logoGraphic = Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&logo)))
                                 ->AddComponent<VeltoEngine::UI::Image>();
        // The coroutine runs up to its first wait inside this call, which is why the launch count
        // can be checked right after RunTitle. The rest needs the caller to advance time.
        title->StartCoroutine(Ref<ManagedObject>(title->Start().Get()));
        return title;
    }

    System::DateTime m_Now{};
    Ref<UIManager> ui;
};

TEST_F(TitleTest, TheVeryFirstLaunchCountsHandsOutTicketsAndStoresTheDay)
{
    Ref<TitleSceneManager> title = RunTitle();
    EXPECT_EQ(Pref(kPrefLaunchCount), 1);
    // Stops just short of the 3 s opening wait, when the logo must still be fully transparent.
    Seconds(2.9f);
    EXPECT_EQ(title->logoColour.a, 0.0f);
    // The logo: 20 steps of 0.05, one per wait; the float sum ends just above 1, which stops the fade.
    float sum = 0.0f;
    int steps = 0;
    // The limit of 120 frames, or 2 s, ends the loop even if the fade never gets to 1.
    for (int frame = 0; frame < 120 && title->logoColour.a < 1.0f; ++frame)
    {
        const float before = title->logoColour.a;
        Frame();
        // One wait of the fade spans several frames, so only a frame that changes the alpha counts
        // as a step.
        if (title->logoColour.a != before)
        {
            ++steps;
            sum += 0.05f;
            EXPECT_EQ(title->logoColour.a, sum) << steps;
        }
    }
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(sum, 1.0000001f);
    EXPECT_EQ(title->logoGraphic->get_color().a, sum);
    EXPECT_FALSE(title->afterLogoObject->get_activeSelf());
    // Slightly more than the 2 s wait after the fade; the 1.1 s below does the same for the last
    // wait of 1 s.
    Seconds(2.1f);
    EXPECT_TRUE(title->afterLogoObject->get_activeSelf());
    Seconds(1.1f);
    EXPECT_EQ(Pref(kPrefLaunchStart), 1);
    EXPECT_EQ(Pref(kPrefTickets), 5);
    EXPECT_EQ(Pref(kPrefSavedDay), 14);
    EXPECT_EQ(Pref(kPrefSavedDate), 20260314);
    EXPECT_EQ(Pref(kPrefTitleFaded), 0);
}

TEST_F(TitleTest, TicketsResetOnANewDayOnly)
{
    struct Case
    {
        const char* name;
        int savedDay, savedDate; // -1: not stored
        int month;               // today is the 14th of this month
        bool reset;
    };
    const Case cases[] = {
        {"same day", 14, 20260314, 3, false},
        {"next day", 13, 20260313, 3, true},
        // The day number alone would keep last month's tickets.
        {"same day number a month later", 14, 20260214, 3, true},
        {"only the day stored, same day", 14, -1, 3, false},
        {"only the day stored, other day", 2, -1, 3, true},
        {"day out of range", 99, -1, 3, true},
    };
    for (const Case& c : cases)
    {
        // With this key at 1 the run ends with kPrefLaunchStart at 0; the first-launch test, which
        // does not set it, ends with 1.
        PlayerPrefs::SetInt(S(kPrefFirstPlay), 1);
        PlayerPrefs::SetInt(S(kPrefTickets), 2);
        PlayerPrefs::SetInt(S(kPrefSavedDay), c.savedDay);
        // The cases share one set of preferences, so a date left by the case before has to be
        // deleted or it would be read in place of the day alone.
        if (c.savedDate >= 0)
            PlayerPrefs::SetInt(S(kPrefSavedDate), c.savedDate);
        else
            PlayerPrefs::DeleteKey(S(kPrefSavedDate));
        SetToday(2026, c.month, 14);
        RunTitle();
        Seconds(7.5f);
        // Starting from 2 tickets keeps the two outcomes apart: a reset gives 5, no reset leaves
        // 2.
        EXPECT_EQ(Pref(kPrefTickets), c.reset ? 5 : 2) << c.name;
        EXPECT_EQ(Pref(kPrefLaunchStart), 0) << c.name;
    }
}

TEST_F(TitleTest, DamagedPreferencesReadAsTheirDefaults)
{
    PlayerPrefs::SetString(S(kPrefLaunchCount), S("seven"));
    EXPECT_EQ(TitleSceneManager::ReadLaunchCount(), 0);
    PlayerPrefs::SetInt(S(kPrefLaunchCount), -3);
    EXPECT_EQ(TitleSceneManager::ReadLaunchCount(), 0);
    // A count of INT_MAX could not be raised by one without overflowing.
    PlayerPrefs::SetInt(S(kPrefLaunchCount), INT_MAX);
    EXPECT_EQ(TitleSceneManager::ReadLaunchCount(), 0);
    PlayerPrefs::SetString(S(kPrefSavedDay), S("14"));
    EXPECT_EQ(TitleSceneManager::ReadSavedDay(), -1);
    // Dates are stored as year, month and day digits: 20261301 has a month 13, 20260230 is 30
    // February, and 0 and 123 hold no full date.
    for (int date : {20261301, 20260230, 0, 123})
    {
        PlayerPrefs::SetInt(S(kPrefSavedDate), date);
        EXPECT_EQ(TitleSceneManager::ReadSavedDate(), -1) << date;
    }
}

TEST_F(TitleTest, TheSettingsFadeInOverAboutAThirdOfASecondPerHalf)
{
    Ref<ConfigPopup> popup = MakePopup();
    EXPECT_FALSE(popup->startHiddenObject->get_activeSelf());
    // ShowSettings is called directly here, so the test sets the flag that OpenPopup would have
    // set; the end of the fade must clear it.
    ui->popupBusy = true;
    popup->settingsPanel->SetActive(false);
    popup->ShowSettings();
    EXPECT_TRUE(popup->settingsPanel->get_activeSelf());
    Frames(21); // 0.35 s: half the fade
    // A linear fade would be at 0.5 by now; this one rises quickly and slows towards the end.
    EXPECT_NEAR(Alpha(popup->settingsGroup), 0.866f, 0.001f);
    EXPECT_TRUE(ui->popupBusy);
    Frames(21);
    EXPECT_EQ(Alpha(popup->settingsGroup), 1.0f);
    EXPECT_FALSE(ui->popupBusy);

    ui->popupBusy = true;
    popup->HideSettings();
    Frames(42);
    EXPECT_EQ(Alpha(popup->settingsGroup), 0.0f);
    EXPECT_FALSE(popup->settingsPanel->get_activeSelf());
    EXPECT_FALSE(ui->popupBusy);
}

TEST_F(TitleTest, TheScreenControllersSettingsCallsReachThePopupAndGoOnWithoutOne)
{
    Ref<ConfigPopup> popup = MakePopup();
    popup->settingsPanel->SetActive(false);
    ui->popupBusy = true;
    ScreenCalls::ShowSettings();
    EXPECT_TRUE(popup->settingsPanel->get_activeSelf());
    Frames(42);
    EXPECT_FALSE(ui->popupBusy);

    // Without the pop-up nothing holds the busy flag, so it is cleared at once.
    ConfigPopup::instance = Ref<ConfigPopup>();
    for (void (*call)() : {&ScreenCalls::HideSettings, &ScreenCalls::ShowCredits})
    {
        ui->popupBusy = true;
        call();
        EXPECT_FALSE(ui->popupBusy);
    }
}

TEST_F(TitleTest, TheCreditsScrollFromTheTopAndCloseAboutThirtyFiveSecondsLater)
{
    Ref<ConfigPopup> popup = MakePopup();
    // The state OpenPopup would leave behind for the credits, so that the close at the end of the
    // scroll has a pop-up to close.
    ui->currentPopup = 14;
    ui->popupOpen = true;
    popup->ShowCredits();
    EXPECT_EQ(popup->GetCreditsPosition(), 1.0f);
    Seconds(10.0f);
    const float scrolled = popup->GetCreditsPosition();
    EXPECT_LT(scrolled, 0.75f);
    // Opened again while scrolling: back to the top, one scroller.
    popup->StartCredit(1.0f);
    EXPECT_EQ(popup->GetCreditsPosition(), 1.0f);
    // The 35 s count from the restart. A first scroller still running would finish some 25 s from
    // here and fail the next checks.
    Seconds(34.0f);
    EXPECT_TRUE(ui->popupOpen);
    EXPECT_TRUE(popup->creditsRoutine);
    Seconds(2.0f);
    EXPECT_EQ(popup->GetCreditsPosition(), 0.0f);
    EXPECT_FALSE(popup->creditsRoutine);
    // The close ran: the credits were the only pop-up open.
    EXPECT_FALSE(ui->popupOpen);
}

TEST_F(TitleTest, ASecondConfigPopupRemovesItself)
{
    Ref<ConfigPopup> first = MakePopup();
    Ref<ConfigPopup> second = Make<ConfigPopup>("Config2");
    second->Awake();
    // The first pop-up keeps the instance even though the second one's Awake ran later.
    EXPECT_EQ(ConfigPopup::instance.Get(), first.Get());
}

TEST_F(TitleTest, PictureIdsComeFromTheNameBeforeTheUnderscore)
{
    struct Case
    {
        const char* name;
        bool ok;
        int id;
    };
    const Case cases[] = {{"12_hat", true, 12}, {"3", true, 3}, {"_plain", true, 0}, {"", true, 0}, {"cap_1", false, 0}};
    for (const Case& c : cases)
    {
        // Starts at -1 so that an expected 0 must have been written by the call.
        int32_t id = -1;
        EXPECT_EQ(ImageContainerManager::PictureId(c.name, id), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
}
} // namespace

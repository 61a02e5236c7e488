// The result labels and the reward clocks: the countdown's rounding, the gift draws, the saved
// gift time, the slots by play count, and the labels an ad reward or a gift swaps.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Screens/GameClock.h"
#include "Game/Screens/LabelManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Vector3;

namespace
{
class LabelTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        ASSERT_TRUE(GameClock::MakeLocal(2026, 3, 10, 12, 0, 0, m_Now));
        GameClock::SetNowForTests(&m_Now);
        WBManager::CreateDefaultUserData();
        // Rows by position: make rows 0..20 with row n waiting 100 n seconds.
        std::string gifts = "Gift\tWait";
        for (int n = 0; n <= 20; ++n)
            gifts += "\n" + std::to_string(n) + "\t" + std::to_string(100 * n);
        WBManager::ParseTable(gifts, WBManager::giftTable, kGiftKeyColumn);

        TestCanvasMaker maker(m_Objects);
        TestCanvasMaker::GO root = maker.Root();
        info = Make<LabelInfo>("Labels");
        for (Ref<VeltoEngine::Transform>* label : {&info->giftReadyLabel, &info->giftTimerLabel, &info->adReadyLabel, &info->adRewardLabel,
                                                   &info->gachaLabel, &info->rateLabel, &info->rateThanksLabel, &info->coinsNeededLabel})
            *label = maker.Node("Label", root, 0, 0, 100, 30)->get_transform();
        for (Ref<VeltoEngine::UI::Text>* text : {&info->giftTimerText, &info->adRewardText, &info->coinsNeededText})
            *text = maker.AddText(maker.Node("Text", root, 0, 0, 100, 30), "", 20, VeltoEngine::Color(0, 0, 0, 1));
        LabelInfo::instance = info;
        labels = Make<LabelManager>("LabelManager");
        if (!LabelManager::instance)
            labels->Awake();
    }
    void TearDown() override
    {
        GameClock::SetNowForTests(nullptr);
        LabelManager::instance = nullptr;
        LabelInfo::instance = nullptr;
        WBManager::giftTable.clear();
        PlaySceneTest::TearDown();
    }
    bool Shown(const Ref<VeltoEngine::Transform>& label) { return label->get_gameObject()->get_activeSelf(); }
    std::string TextOf(const Ref<VeltoEngine::UI::Text>& text) { return ManagedStringToCpp(text->get_text().Get()).c_str(); }
    double RemainingGift() { return double(labels->giftRemaining.get_Ticks()) / System::DateTime::kTicksPerSecond; }

    System::DateTime m_Now;
    Ref<LabelInfo> info;
    Ref<LabelManager> labels;
};
} // namespace

TEST_F(LabelTest, TheCountdownRoundsMinutesUpAndTheGiftDrawsTheirRange)
{
    struct Countdown
    {
        double seconds;
        int hours, minutes;
    };
    for (const Countdown& c : {Countdown{30, 0, 1}, Countdown{7150, 2, 0}, Countdown{3599, 1, 0}, Countdown{0, 0, 1}, Countdown{3600, 1, 1}})
    {
        int32_t h = -1, m = -1;
        LabelManager::Countdown(c.seconds, h, m);
        EXPECT_EQ(h, c.hours) << c.seconds;
        EXPECT_EQ(m, c.minutes) << c.seconds;
    }
    struct Gift
    {
        int r, low, high;
    };
    for (const Gift& g : {Gift{1, 200, 350}, Gift{32, 200, 350}, Gift{33, 350, 500}, Gift{94, 350, 500}, Gift{95, 500, 700},
                          Gift{99, 500, 700}, Gift{100, 700, 801}})
    {
        int32_t low = 0, high = 0;
        LabelManager::GiftRange(g.r, low, high);
        EXPECT_EQ(low, g.low) << g.r;
        EXPECT_EQ(high, g.high) << g.r;
    }
}

TEST_F(LabelTest, ADamagedGiftTimeReadsAsReadyAndAClaimAtTwentyUsesRowTwentyAgain)
{
    for (const char* row : {"2026:2:30:0:0:0", "2026:3:x:1:0:0", "", "2026:3:10"})
    {
        labels->initialised = false;
        WBManager::SetUserValue(UserRow::GiftReadyTime, row);
        labels->Init();
        EXPECT_LE(RemainingGift(), 0.0) << row;
        EXPECT_FALSE(labels->giftTimer) << row;
    }
    labels->initialised = false;
    WBManager::SetUserValue(UserRow::GiftReadyTime, "2026:3:10:12:30:0");
    WBManager::SetUserValue(UserRow::GiftCount, "20");
    labels->Init();
    EXPECT_DOUBLE_EQ(RemainingGift(), 1800.0);
    EXPECT_TRUE(labels->giftTimer);
    EXPECT_EQ(TextOf(info->giftTimerText), "0 h 31 min");
    EXPECT_EQ(labels->giftCount, 20);
    labels->Init();
    EXPECT_EQ(labels->giftCount, 20) << "init acts once";

    game->coins = 10;
    info->giftReadyLabel->get_gameObject()->SetActive(true);
    labels->ClaimGift();
    EXPECT_EQ(labels->giftCount, 20);
    EXPECT_GE(game->coins, 210);
    EXPECT_LE(game->coins, 810);
    EXPECT_DOUBLE_EQ(RemainingGift(), 2000.0) << "row 20 waits 2000 s";
    EXPECT_EQ(WBManager::UserValue(UserRow::GiftReadyTime), "2026:3:10:12:33:20");
    EXPECT_FALSE(Shown(info->giftReadyLabel));
    EXPECT_TRUE(Shown(info->giftTimerLabel));
    // A second claim replaces the running tick instead of adding a chain beside it; made from the
    // coin panel (the result's labels hidden), it shows no countdown label.
    Ref<VeltoEngine::Coroutine> first = labels->giftTimer;
    info->giftTimerLabel->get_gameObject()->SetActive(false);
    labels->ClaimGift();
    EXPECT_NE(labels->giftTimer.Get(), first.Get());
    EXPECT_FALSE(Shown(info->giftTimerLabel));
    EXPECT_FALSE(Shown(info->giftReadyLabel));
}

// No claim sets the gift further ahead than the gift table's longest wait (2000 s here): a saved
// time beyond it (a clock moved back, a fresh save's fixed date) counts down from that wait, and is
// saved so; a time within it is kept.
TEST_F(LabelTest, ASavedGiftTimeBeyondTheLongestWaitCountsDownFromThatWait)
{
    const struct
    {
        const char* row;
        double remaining;
        const char* text;
        const char* saved;
    } cases[] = {
        {"2026:10:1:0:0:0", 2000.0, "0 h 34 min", "2026:3:10:12:33:20"},
        {"2026:3:10:12:33:21", 2000.0, "0 h 34 min", "2026:3:10:12:33:20"},
        {"2026:3:10:12:33:20", 2000.0, "0 h 34 min", "2026:3:10:12:33:20"},
        {"2026:3:10:12:10:0", 600.0, "0 h 11 min", "2026:3:10:12:10:0"},
    };
    for (const auto& c : cases)
    {
        labels->initialised = false;
        WBManager::SetUserValue(UserRow::GiftReadyTime, c.row);
        labels->Init();
        EXPECT_DOUBLE_EQ(RemainingGift(), c.remaining) << c.row;
        EXPECT_EQ(TextOf(info->giftTimerText), c.text) << c.row;
        EXPECT_EQ(ManagedStringToCpp(labels->giftReadyText.Get()).c_str(), std::string(c.saved)) << c.row;
    }
    // Without a wait to go by, the saved time stands.
    WBManager::giftTable.clear();
    labels->initialised = false;
    WBManager::SetUserValue(UserRow::GiftReadyTime, "2026:3:11:12:0:0");
    labels->Init();
    EXPECT_DOUBLE_EQ(RemainingGift(), 86400.0);
}

TEST_F(LabelTest, TheSlotsFollowThePlayCountAndTheRateLabelComesAfterSevenGames)
{
    labels->initialised = false;
    WBManager::SetUserValue(UserRow::GiftReadyTime, "2026:3:10:13:0:0");
    labels->Init();
    labels->ratingState = ManagedStringNew(kNotRated);
    game->coins = 100;
    struct Case
    {
        int plays;
        bool first, second;
        Vector3 firstAt, secondAt;
    };
    const Vector3 middle(0, -105, 0), upper(0, -66.4f, 0), lower(0, -164, 0), none(0, 0, 0);
    for (const Case& c : {Case{1, true, false, middle, none}, Case{2, false, true, none, middle}, Case{3, true, true, upper, lower},
                          Case{9, true, true, upper, lower}})
    {
        SetPref(kPrefPlayCount, c.plays);
        labels->ShowResultLabels();
        // The first launch's ad time lies in the past: the first slot offers the ad.
        EXPECT_EQ(labels->firstLabelKind, 2);
        EXPECT_EQ(labels->secondLabelKind, 5);
        EXPECT_EQ(Shown(info->adReadyLabel), c.first) << c.plays;
        EXPECT_EQ(Shown(info->coinsNeededLabel), c.second) << c.plays;
        if (c.first)
        {
            EXPECT_NEAR(info->adReadyLabel->get_localPosition().y, c.firstAt.y, 1e-4) << c.plays;
        }
        if (c.second)
        {
            EXPECT_NEAR(info->coinsNeededLabel->get_localPosition().y, c.secondAt.y, 1e-4) << c.plays;
        }
    }
    EXPECT_EQ(TextOf(info->coinsNeededText), "400 coins to the prize machine");
    labels->gamesSinceRatePrompt = 7;
    labels->ShowResultLabels();
    EXPECT_EQ(labels->secondLabelKind, 4);
    EXPECT_EQ(labels->gamesSinceRatePrompt, 0);
    EXPECT_TRUE(Shown(info->rateLabel));
    game->coins = 500;
    labels->ShowResultLabels();
    EXPECT_EQ(labels->secondLabelKind, 3);
}

TEST_F(LabelTest, AnAdRewardKeepsTheCoinsNeededLabelBelowFiveHundredAndEntersNoPrizeMachineBelowIt)
{
    for (int before : {300, 301})
    {
        game->coins = before;
        info->coinsNeededLabel->get_gameObject()->SetActive(true);
        info->gachaLabel->get_gameObject()->SetActive(false);
        labels->GiveAdReward(199);
        const bool enough = before + 199 >= 500;
        EXPECT_EQ(Shown(info->coinsNeededLabel), !enough) << before;
        EXPECT_EQ(Shown(info->gachaLabel), enough) << before;
        if (!enough)
        {
            EXPECT_EQ(TextOf(info->coinsNeededText), "1 coins to the prize machine");
        }
        EXPECT_EQ(TextOf(info->adRewardText), "+199");
        EXPECT_TRUE(labels->adTimer);
    }
    Ref<VeltoEngine::Coroutine> ad = labels->adTimer;
    labels->GiveAdReward(0);
    EXPECT_NE(labels->adTimer.Get(), ad.Get());
    // The prize machine is not entered below its price: the label turns back to the coins needed.
    game->coins = 499;
    info->gachaLabel->get_gameObject()->SetActive(true);
    info->coinsNeededLabel->get_gameObject()->SetActive(false);
    labels->GoToGacha();
    EXPECT_FALSE(Shown(info->gachaLabel));
    EXPECT_TRUE(Shown(info->coinsNeededLabel));
    EXPECT_EQ(game->coins, 499);
}

namespace
{
// The clocks' real seconds pass with the test's frames.
class LabelClockTest : public LabelTest
{
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        m_Time = ::Object::Produce<TimeManager>();
        m_Time->Reset();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        SetRealtimeClock(&FrameTime);
    }
    void TearDown() override
    {
        SetRealtimeClock(nullptr);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        LabelTest::TearDown();
    }
    TimeManager* m_Time = nullptr;
};
} // namespace

// Each clock ticks once a real second (the wait is a coroutine the tick waits for), not each frame.
TEST_F(LabelClockTest, TheGiftAndAdClocksTickOnceASecond)
{
    labels->initialised = false;
    WBManager::SetUserValue(UserRow::GiftReadyTime, "2026:3:10:13:30:0");
    labels->Init();
    labels->GiveAdReward(150);
    const Ref<VeltoEngine::Coroutine> gift = labels->giftTimer, ad = labels->adTimer;
    ASSERT_TRUE(gift);
    ASSERT_TRUE(ad);
    Frames(50);
    EXPECT_EQ(labels->giftTimer.Get(), gift.Get()) << "no tick before a second passed";
    EXPECT_EQ(labels->adTimer.Get(), ad.Get());
    Frames(20);
    const Ref<VeltoEngine::Coroutine> second = labels->giftTimer;
    EXPECT_NE(second.Get(), gift.Get()) << "the next tick after a second";
    EXPECT_NE(labels->adTimer.Get(), ad.Get());
    Frames(40);
    EXPECT_EQ(labels->giftTimer.Get(), second.Get());
}

// Where the labels' scene is gone (the prize machine's, the title's) the gift clock ticks on in
// silence; labels that are there but whose countdown cannot be written are logged once, and again
// only after a tick wrote it.
TEST_F(LabelClockTest, TheCountdownTicksInSilenceWithoutItsLabelsAndAnUnwritableOneIsLoggedOnce)
{
    const char* const failed = "The gift countdown could not be shown";
    TestConsoleCapture console;
    labels->initialised = false;
    WBManager::SetUserValue(UserRow::GiftReadyTime, "2026:3:10:12:20:0");
    LabelInfo::instance = nullptr;
    labels->Init();
    const Ref<VeltoEngine::Coroutine> first = labels->giftTimer;
    Seconds(5.2f);
    EXPECT_NE(labels->giftTimer.Get(), first.Get()) << "the clock ticks on";
    EXPECT_EQ(console.CountContaining(failed), 0);

    LabelInfo::instance = info;
    const Ref<VeltoEngine::UI::Text> text = info->giftTimerText;
    info->giftTimerText = nullptr;
    Seconds(5.0f);
    EXPECT_EQ(console.CountContaining(failed), 1);
    info->giftTimerText = text;
    Seconds(1.0f);
    EXPECT_EQ(TextOf(text), "0 h 21 min");
    info->giftTimerText = nullptr;
    Seconds(3.0f);
    EXPECT_EQ(console.CountContaining(failed), 2);
}

// Sign-in, scores and the platform views over the game network's stand-in, the achievement
// tracker's counters and tiers, local notifications and the busy indicator.
#include <chrono>
#include <fstream>
#include <limits>

#include "Game/GameScript.h"
#include "Game/Services/AchievementManager.h"
#include "Game/Services/LocalNotification.h"
#include "Game/Services/ServicesTestSupport.h"
#include "Platform/Services/NativeGameNetwork.h"
#include "Platform/Services/NativeNotifications.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace Golf;
using namespace ServiceTesting;
using GameServiceFakes::Timing;

namespace
{
// Gives each test one woken manager with a known leaderboard, still signed out. Tests that need
// the network call SignInNow themselves.
class GameNetworkTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // Instance is static and outlives a test. A manager left there would make Awake treat the
        // new one as a second and destroy its object.
        GameNetworkManager::Instance = nullptr;
        manager = Make<GameNetworkManager>("GameNetwork");
        manager->leaderboardId = S("golf.best");
        manager->Awake();
    }
    void TearDown() override
    {
        GameNetworkManager::Instance = nullptr;
        manager = nullptr;
        ServiceTest::TearDown();
    }
    void SignInNow()
    {
        GameNetworkManager::SignIn(nullptr);
        GameServiceFakes::RunPendingAnswers();
        ASSERT_TRUE(GameNetworkManager::IsAuthenticated());
    }
    std::string StorePath() const { return m_Folder + "/share/velto3d/ServiceFakes.txt"; }
    // Matches the whole argument list, so submissions of other achievements are not counted.
    int Submissions(int index) const
    {
        return CountLoggedWith("GameNetwork.SubmitAchievement(" + std::string(AchievementManager::Id(index)) + ", 100.0, true)");
    }
    // The preference stored under the achievement's own id holds the marker once it is earned,
    // whether or not it has been submitted.
    static bool Earned(int index) { return PrefString(AchievementManager::Id(index), "") == AchievementManager::kEarnedMarker; }
    static void Report(int type, int times)
    {
        for (int i = 0; i < times; ++i)
            AchievementManager::ReportEvent(type);
    }

    Ref<GameNetworkManager> manager;
};
} // namespace

TEST_F(GameNetworkTest, SignInStartsOnceAndItsCallbackGetsThePlugInsResult)
{
    // A failed authentication leaves the plug-in initialised: later sign-ins start nothing and
    // every signed-in operation stays off.
    NativeGameNetwork::SetAuthenticationResult(false, "cancelled");
    GameNetworkManager::SignIn(Callback("SignedIn"));
    // This second callback is dropped, not queued, which is why Heard has one line after the
    // answers run.
    GameNetworkManager::SignIn(Callback("SignedIn")); // still running: nothing
    EXPECT_EQ(CountLoggedWith("GameNetwork.Init()"), 1);
    EXPECT_TRUE(Heard().empty());
    GameServiceFakes::RunPendingAnswers();
    EXPECT_EQ(Heard(), std::vector<std::string>({"signed in false cancelled"}));
    GameNetworkManager::SignIn(Callback("SignedIn"));
    GameNetworkManager::ReportScore(12);
    GameNetworkManager::ShowAchievements();
    GameNetworkManager::ShowLeaderboard(S("golf.best"));
    GameServiceFakes::RunPendingAnswers();
    // The score and the two views left no record, so Init is still the only call.
    EXPECT_EQ(GameServiceFakes::Calls(), std::vector<std::string>({"GameNetwork.Init()"}));
    EXPECT_EQ(Heard().size(), 1u);
    GameNetworkManager::ShowLeaderboards(); // needs only the initialised plug-in
    EXPECT_TRUE(Logged("GameNetwork.ShowLeaderboards()"));
    // Zero also covers the handler that waits to send stored achievements: it removes itself on a
    // failed answer too.
    EXPECT_EQ(NativeGameNetwork::AuthenticationFinishedSubscriberCount(), 0);

    // Signed in (an answer given at once this time), a callback is not called again.
    GameServiceFakes::Reset();
    ServiceProbe::heard.clear();
    // The answer now arrives inside Init, so the callback is heard only if SignIn subscribed it
    // beforehand.
    NativeGameNetwork::SetAnswerTiming(Timing::Now);
    GameNetworkManager::SignIn(Callback("SignedIn"));
    // The line ends in a space because the error text of a successful sign-in is empty.
    EXPECT_EQ(Heard(), std::vector<std::string>({"signed in true "}));
    GameNetworkManager::SignIn(Callback("SignedIn"));
    EXPECT_EQ(Heard().size(), 1u);
    EXPECT_EQ(NativeGameNetwork::AuthenticationFinishedSubscriberCount(), 0);
}

TEST_F(GameNetworkTest, ScoresBeforeSignInAreNotSentNorRememberedAndTheFileKeepsWhatTheNetworkGot)
{
    GameNetworkManager::ReportScore(30);
    EXPECT_TRUE(GameServiceFakes::Calls().empty());
    SignInNow();
    // The largest int32_t must reach the plug-in unchanged after the widening to 64 bits.
    GameNetworkManager::ReportScore(std::numeric_limits<int32_t>::max());
    // A lower score after the best one is still sent; the check on bestScores below shows that it
    // does not replace the maximum.
    GameNetworkManager::ReportScore(5);
    EXPECT_TRUE(Logged("GameNetwork.ReportScore(2147483647, golf.best)"));
    EXPECT_FALSE(Logged("GameNetwork.ReportScore(30, golf.best)"));
    GameNetworkManager::SubmitAchievement(S("golf.achievement.03"));
    GameNetworkManager::ShowAchievements();
    GameNetworkManager::ShowLeaderboard(S("golf.best"));
    EXPECT_TRUE(Logged("GameNetwork.ShowAchievements()"));
    EXPECT_TRUE(Logged("GameNetwork.ShowLeaderboard(golf.best)"));

    // The next run's stand-in reads the same file.
    GameServiceFakes::Reset();
    const GameServiceFakes::StoredServices& stored = NativeGameNetwork::Stored();
    EXPECT_TRUE(stored.signedIn);
    EXPECT_EQ(stored.bestScores.at("golf.best"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(stored.achievements.at("golf.achievement.03"), 100.0);
    EXPECT_FALSE(NativeGameNetwork::IsPlayerAuthenticated()); // a new run signs in again

    // A damaged file is logged and read as empty.
    {
        std::ofstream(StorePath(), std::ios::trunc) << "VeltoServiceFakes\t1\nscore\tgolf.best\tlots\n";
    }
    // Capturing starts before Reset and Stored, so the message is caught whichever of them reads
    // the file.
    TestConsoleCapture console;
    GameServiceFakes::Reset();
    EXPECT_TRUE(NativeGameNetwork::Stored().bestScores.empty());
    EXPECT_TRUE(console.Contains("is damaged"));
}

TEST_F(GameNetworkTest, StartRegistersEveryAchievementIdInOrderThenSignsIn)
{
    manager->Start();
    std::vector<std::string> expected;
    for (int i = 0; i < AchievementManager::kAchievementCount; ++i)
        expected.push_back("GameNetwork.RegisterAchievement(" + std::string(AchievementManager::Id(i)) + ")");
    expected.push_back("GameNetwork.Init()");
    // Comparing the complete call list checks the order and also that nothing else was called.
    EXPECT_EQ(GameServiceFakes::Calls(), expected);
    // The list is split at every comma, an empty piece included.
    GameServiceFakes::Reset();
    GameNetworkManager::achievementIdList = "a,,b";
    GameNetworkManager::RegisterAchievements();
    // The list is static, so it is put back for the tests that follow.
    GameNetworkManager::achievementIdList = AchievementManager::IdList();
    EXPECT_EQ(GameServiceFakes::Calls(), std::vector<std::string>({"GameNetwork.RegisterAchievement(a)", "GameNetwork.RegisterAchievement()",
                                                                   "GameNetwork.RegisterAchievement(b)"}));
    // A second manager destroys its own object.
    Ref<GameNetworkManager> second = Make<GameNetworkManager>("GameNetwork2");
    // The first manager must stay in Instance; the static calls read their leaderboard id through
    // it.
    second->Awake();
    EXPECT_EQ(GameNetworkManager::Instance.Get(), manager.Get());
}

// Type 9 counts towards achievements 9 and 10, at 100 and 500 reports. The running totals here are
// 99, 100, 101, 499 and 500, so each threshold is tested just below and exactly on it.
TEST_F(GameNetworkTest, CountingTypesEarnOneTierPerReportAtTheirThresholds)
{
    // Signed in first, so that an earned achievement shows up at once as a submission.
    SignInNow();
    Report(9, 99);
    EXPECT_EQ(Submissions(9), 0);
    Report(9, 1);
    EXPECT_EQ(Submissions(9), 1);
    EXPECT_TRUE(Earned(9));
    Report(9, 1);
    EXPECT_EQ(CountLoggedWith("SubmitAchievement"), 1); // the 101st earns nothing
    Report(9, 398);
    EXPECT_EQ(Submissions(10), 0);
    Report(9, 1);
    EXPECT_EQ(Submissions(10), 1); // the 500th
    // Both tiers share the one counter of type 9; earning the first does not restart it.
    EXPECT_EQ(PrefInt(AchievementManager::CounterKey(9)), 500);

    // A counter raised from outside past two thresholds earns the lower tier, then the higher.
    VeltoEngine::PlayerPrefs::SetInt(S(AchievementManager::CounterKey(24)), 25);
    // The count goes from 25 to 26, which is enough for 24 and 25, but one report earns only the
    // lowest tier still open. The next report earns 25, and 26 stays out of reach at 27.
    Report(24, 1);
    EXPECT_TRUE(Earned(24));
    EXPECT_FALSE(Earned(25));
    Report(24, 1);
    EXPECT_TRUE(Earned(25));
    EXPECT_FALSE(Earned(26));

    // One-shot types submit once however often they come.
    Report(17, 2);
    EXPECT_EQ(Submissions(17), 1);
}

TEST_F(GameNetworkTest, IgnoredTypesChangeNoPreference)
{
    // Some of these are upper tiers, such as 10 and 25: they are earned by reports of 9 and 24 and
    // do nothing when reported themselves. The negative and extreme values must be ignored as
    // well, without indexing a table.
    for (int type : {4, 5, 10, 11, 12, 13, 14, 15, 21, 22, 23, 25, 26, 28, 31, 33, -1, std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::max()})
        AchievementManager::ReportEvent(type);
    for (int i = 0; i < AchievementManager::kAchievementCount; ++i)
        EXPECT_FALSE(VeltoEngine::PlayerPrefs::HasKey(S(AchievementManager::Id(i)))) << i;
    for (int type = 0; type <= 32; ++type)
        EXPECT_TRUE(!*AchievementManager::CounterKey(type) || !VeltoEngine::PlayerPrefs::HasKey(S(AchievementManager::CounterKey(type))))
            << type;
    EXPECT_TRUE(GameServiceFakes::Calls().empty());
}

TEST_F(GameNetworkTest, StoredCountersAreReadAsTheyAreAndTheMaximumDoesNotWrap)
{
    struct Case
    {
        int32_t stored;
        int32_t after;
        int earned; // the achievement index earned by the report, -1 none
    };
    const int32_t max = std::numeric_limits<int32_t>::max();
    // Negative counts rise by one like any other, and 9 becomes 10, which earns achievement 29.
    // The maximum stays where it is, since adding one would overflow.
    const Case cases[] = {{-5, -4, -1}, {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1, -1},
                          {9, 10, 29}, {max - 1, max, -1}, {max, max, -1}};
    const std::string key = AchievementManager::CounterKey(29);
    for (const Case& c : cases)
    {
        // Removes the mark left by an earlier case, so that each case starts unearned.
        VeltoEngine::PlayerPrefs::DeleteKey(S(AchievementManager::Id(29)));
        VeltoEngine::PlayerPrefs::SetInt(S(key), c.stored);
        // Counts this high are far past the threshold of 10 and would earn 29 on the next report.
        // Marking it as earned beforehand leaves only the counter to be tested.
        if (c.stored >= max - 1)
            VeltoEngine::PlayerPrefs::SetString(S(AchievementManager::Id(29)), S(AchievementManager::kEarnedMarker));
        AchievementManager::ReportEvent(AchievementEvent::SecondOutArea);
        EXPECT_EQ(PrefInt(key), c.after) << c.stored;
        // The mark is expected if this report earned it or if it was set beforehand for the two
        // highest counts.
        EXPECT_EQ(Earned(29), c.earned == 29 || c.stored >= max - 1) << c.stored;
    }
    // A huge stored count passes every tier: one is earned per report, lowest first.
    VeltoEngine::PlayerPrefs::SetInt(S(AchievementManager::CounterKey(20)), 1000000);
    // The four reports earn 20, 21, 22 and 23 in turn, although the first count already passes
    // them all.
    for (int index = 20; index <= 23; ++index)
    {
        AchievementManager::ReportEvent(AchievementEvent::HoleIn);
        EXPECT_TRUE(Earned(index));
        // The test on index stops the look ahead at 23, the last tier checked here.
        EXPECT_FALSE(index < 23 && Earned(index + 1)) << index;
    }
}

TEST_F(GameNetworkTest, AchievementsEarnedWhileSignedOutAreSubmittedAfterTheNextSignIn)
{
    Report(0, 1);
    // Ten reports reach the threshold of achievement 30. Signed out, this only sets its stored
    // mark.
    Report(30, 10);
    EXPECT_TRUE(Earned(0));
    EXPECT_TRUE(Earned(30));
    EXPECT_EQ(CountLoggedWith("SubmitAchievement"), 0);
    // The one-shot handler that SignIn attaches sends both marks when the answer arrives.
    SignInNow();
    EXPECT_EQ(Submissions(0), 1);
    EXPECT_EQ(Submissions(30), 1);
    EXPECT_EQ(CountLoggedWith("SubmitAchievement"), 2);
    EXPECT_EQ(NativeGameNetwork::Stored().achievements.count(AchievementManager::Id(30)), 1u);
    // Once submitted, a later sign-in (the next run) sends them no more.
    GameServiceFakes::Reset();
    // Reset starts the call record afresh, but the preferences stay, and they remember what was
    // submitted.
    SignInNow();
    EXPECT_EQ(CountLoggedWith("SubmitAchievement"), 0);
    // The empty id outside the list.
    AchievementManager::Unlock(35);
    EXPECT_TRUE(Logged("GameNetwork.SubmitAchievement(, 100.0, true)"));
}

TEST_F(GameNetworkTest, NotificationsGetFreshIdsTheMessageAndAFireDateSecondsFromNow)
{
    using std::chrono::system_clock;
    // Schedule reads the clock itself, somewhere between these two readings. The fire date can
    // therefore only be held between both readings plus 3600 seconds, not compared with one exact
    // time.
    const system_clock::time_point before = system_clock::now();
    const int32_t first = KUtility::LocalNotification::Schedule(S("Title"), S("Your gift is ready"), 3600);
    const int32_t second = KUtility::LocalNotification::Schedule(S("Title"), S("Come back"), -5);
    const system_clock::time_point after = system_clock::now();
    EXPECT_NE(first, second);
    const std::vector<NativeNotifications::Notification>& all = NativeNotifications::Scheduled();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, first);
    EXPECT_EQ(all[0].message, "Your gift is ready");
    EXPECT_TRUE(all[0].sound);
    EXPECT_GE(all[0].fireDate, before + std::chrono::seconds(3600));
    EXPECT_LE(all[0].fireDate, after + std::chrono::seconds(3600));
    EXPECT_LE(all[1].fireDate, after); // in the past, as the platform takes it
    // The title is accepted by Schedule but must not appear in any recorded call.
    for (const std::string& line : GameServiceFakes::Calls())
        EXPECT_EQ(line.find("Title"), std::string::npos) << line;
    KUtility::LocalNotification::Cancel(first);
    // Cancelling an id that was never given out leaves the other notification in place.
    KUtility::LocalNotification::Cancel(12345);
    ASSERT_EQ(NativeNotifications::Scheduled().size(), 1u);
    EXPECT_EQ(NativeNotifications::Scheduled()[0].id, second);
    KUtility::LocalNotification::CancelAll();
    EXPECT_TRUE(NativeNotifications::Scheduled().empty());

    KUtility::Preloader::Show(S("Loading"), S("Please wait"));
    EXPECT_TRUE(NativeNotifications::IsSpinnerShown());
    KUtility::Preloader::Hide();
    EXPECT_FALSE(NativeNotifications::IsSpinnerShown());
}

// The play's analytics events as the engine's analytics client queues them: the seconds value
// of a play's time, the play count across resets, and the counts a reset clears.
#include "Game/GameTestSupport.h"
#include "Game/Services/GameServices.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "ScriptApi/Analytics/AnalyticsSession.h"

using namespace Golf;
namespace VA = VeltoEngine::Analytics;

namespace
{
// The tests' clock in ticks of 100 nanoseconds; OPAnalytics reads it through s_Now, and it moves
// only through Advance.
int64_t s_Ticks = 0;
// The JSON text of each queued event, oldest first.
std::vector<std::string> s_Events;

std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }

class PlayAnalyticsTest : public GameTesting::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Set before the session starts, so that the cloud service stores its files in this test's
        // own folder.
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride = m_Folder + "/store";
        std::filesystem::create_directories(m_Folder + "/store");
        s_Ticks = 638000000000000000;
        OPAnalytics::s_Now = [] { return System::DateTime{uint64_t(s_Ticks)}; };
        s_Events.clear();
        VA::AnalyticsCloudService::s_OnQueued = [](const Ref<ManagedString>& json, int32_t) { s_Events.push_back(Cpp(json)); };
        Ref<VA::SessionImpl> session = ManagedNew<VA::SessionImpl>(VA::PlatformWrapper::GetPlatformWrapper());
        ASSERT_EQ(session->StartSession(ManagedStringNew("golf"), ManagedNew<VA::AnalyticsCloudService>()), VA::AnalyticsResult::Ok);
        VA::Analytics::s_Session = session;
        // Starting the session may queue events of its own. Clearing again makes index 0 the first
        // event the test itself sends.
        s_Events.clear();
    }
    void TearDown() override
    {
        // The session is told to quit while it is still installed and the clock and path overrides
        // are still in place; these are withdrawn afterwards.
        if (VA::Analytics::s_Session)
            static_cast<VA::SessionImpl*>(VA::Analytics::s_Session.Get())->OnAppQuit();
        VA::Analytics::s_Session = nullptr;
        VA::AnalyticsCloudService::s_OnQueued = nullptr;
        OPAnalytics::s_Now = nullptr;
        // One handler for the player's life: the next test starts it again in its own folder.
        VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1)->Shutdown();
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride.clear();
        GameTest::TearDown();
    }
    // One second is 10,000,000 ticks.
    static void Advance(int64_t seconds) { s_Ticks += seconds * 10000000; }
};

TEST_F(PlayAnalyticsTest, ThePracticeSecondsAreThePlaysTimeWithinItsMinute)
{
    // The value sent is the seconds part of the time and not the total: 75 is 1 minute 15, 3725 is
    // 1 hour 2 minutes 5, and a full hour gives 0.
    const std::pair<int64_t, const char*> cases[] = {{75, "15"}, {3725, "5"}, {59, "59"}, {3600, "0"}};
    for (const auto& [seconds, value] : cases)
    {
        // The clock runs on from case to case, so the start is marked each time. Without it the
        // second case would measure 75 + 3725 = 3800 seconds and send 20 in place of 5.
        OPAnalytics::MarkPlayStart();
        Advance(seconds);
        OPAnalytics::SendPractice(4);
        ASSERT_FALSE(s_Events.empty());
        EXPECT_NE(s_Events.back().find("\"name\":\"Practice\",\"custom_params\":{\"stage\":\"Stage 4\",\"seconds\":" + std::string(value) + "}"),
                  std::string::npos)
            << s_Events.back();
    }
}

TEST_F(PlayAnalyticsTest, ThePlayCountGrowsAcrossResetsWhichClearTheHoleAndCoinCounts)
{
    // The count is static and may already have grown in an earlier test, so the expectations below
    // are relative to its present value.
    const int32_t plays = OPAnalytics::playCount;
    OPAnalytics::coinCount = 7;
    OPAnalytics::holeCount = 2;
    OPAnalytics::SendPlayCount();
    OPAnalytics::ResetSession();
    EXPECT_EQ(OPAnalytics::coinCount, 0);
    EXPECT_EQ(OPAnalytics::holeCount, 0);
    OPAnalytics::SendPlayCount();
    // Exactly two events: ResetSession queues none itself. The second must show the play count
    // still growing while the coins are back at 0.
    ASSERT_EQ(s_Events.size(), 2u);
    EXPECT_NE(s_Events[0].find("{\"plays\":\"Play " + std::to_string(plays + 1) + "\",\"coins\":7}"), std::string::npos) << s_Events[0];
    EXPECT_NE(s_Events[1].find("{\"plays\":\"Play " + std::to_string(plays + 2) + "\",\"coins\":0}"), std::string::npos) << s_Events[1];

    OPAnalytics::ResetSession();
    OPAnalytics::holeCount = 3;
    // 125 seconds are 2 minutes 5 seconds, so the event carries 5. The costume's 5 is unrelated:
    // it is the third argument of SendGameOver, after the stage and the count.
    Advance(125);
    OPAnalytics::SendGameOver(2, 9, 5);
    OPAnalytics::SendEvent(11);
    ASSERT_EQ(s_Events.size(), 4u);
    EXPECT_NE(s_Events[2].find("\"name\":\"GameOver\",\"custom_params\":{\"stage\":\"Stage 2\",\"holes\":3,\"coins\":0,"
                               "\"count\":\"Count 9\",\"seconds\":5,\"costume\":\"Costume 5\"}"),
              std::string::npos)
        << s_Events[2];
    EXPECT_NE(s_Events[3].find("\"name\":\"Event\",\"custom_params\":{\"value\":\"11\"}"), std::string::npos) << s_Events[3];
}
}

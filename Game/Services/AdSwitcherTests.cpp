// The video advert switcher over the two network stand-ins: throttling, the network by turns,
// muting, fallbacks, at most one action per request, and the finished subscription gone after
// every outcome.
#include "Game/GameScript.h"
#include "Game/Services/AdSwitcherManager.h"
#include "Game/Services/ServicesTestSupport.h"
#include "Platform/Services/SecondVideoNetwork.h"
#include "Platform/Services/VideoAdsKit.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "ScriptApi/Audio/Audio.h"

using namespace Golf;
using namespace ServiceTesting;
using VeltoEngine::AudioListener;

namespace
{
// The probe's class, for the service tests of this program.
ManagedClassRegistration<ServiceProbe> s_ServiceProbe(GameLiterals::kGameImage, "", "ServiceProbe", [](auto& c) {
    // The registered names are the ones the tests pass to Callback, such as "Finished" and
    // "Failed", so a renamed method needs its text changed in both places.
    c.Method("Finished", &ServiceProbe::Finished)
        .Method("Failed", &ServiceProbe::Failed)
        .Method("Result", &ServiceProbe::Result)
        .Method("SignedIn", &ServiceProbe::SignedIn);
});

// Each test starts with one second-network manager holding two zones, a player volume of 0.4 and
// the game clock at 20 s. Requests go through the switcher's public entry, and Settle then plays
// out the answers that the networks deliver later.
class AdSwitcherTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The switcher's state is static and outlives a test. A left-over counter would change
        // which network an automatic request picks, and a left-over request time could get the
        // first request refused.
        AdSwitcherManager::requestCounter = 0;
        AdSwitcherManager::lastRequestTime = 0.0f;
        AdSwitcherManager::savedVolume = 1.0f;
        AdSwitcherManager::Instance = nullptr;
        VideoNetworkManager::Instance = nullptr;
        network = Make<VideoNetworkManager>("SecondNetwork");
        // Awake runs by hand and after Instance was cleared, so this object becomes the instance
        // through which the static Show finds its zones.
        network->Awake();
        network->appVersion = S("1.0");
        network->appId = S("app-1");
        network->zoneIds = System::Array<Ref<ZoneId>>::New(2);
        // The zone the switcher plays is the second one, so a lookup that simply took the first
        // zone would ask for zone-other and be noticed.
        const char* zones[2][2] = {{"Other", "zone-other"}, {"RewardedVideo", "zone-reward"}};
        for (int i = 0; i < 2; ++i)
        {
            Ref<ZoneId> zone = ManagedNew<ZoneId>();
            zone->key = S(zones[i][0]);
            zone->zoneId = S(zones[i][1]);
            (*network->zoneIds)[i] = zone;
        }
        // 0.4 differs from the muted 0 and from the 1.0 that savedVolume was reset to, so the
        // checks can tell a restored player volume from both.
        AudioListener::set_volume(0.4f);
        // With the last request time at 0, a request at 20 s is 20 s after it and passes the
        // ten-second throttle. At the clock's start it would be ignored.
        SetGameTime(20.0);
    }
    void TearDown() override
    {
        // The static reference is dropped before the base class tears down, so no manager of this
        // test is left as the instance for the next one.
        VideoNetworkManager::Instance = nullptr;
        network = nullptr;
        ServiceTest::TearDown();
    }
    void Request(int32_t networkChoice) { AdSwitcherManager::ShowVideoAd(Callback("Finished"), Callback("Failed"), networkChoice); }
    // Runs the networks' later answers and the second network's retry waits.
    void Settle()
    {
        // An unready zone needs checks at 0, 1 and 2 s, and a fallback may come before or after
        // them. Five rounds of answers and one-second waits cover the longest chain in these
        // tests.
        for (int i = 0; i < 5; ++i)
        {
            GameServiceFakes::RunPendingAnswers();
            Seconds(1.0f);
        }
        // The last wait may itself queue an answer, for example from a video that began during it,
        // so the answers are run once more.
        GameServiceFakes::RunPendingAnswers();
    }

    Ref<VideoNetworkManager> network;
};
} // namespace

TEST_F(AdSwitcherTest, RequestsWithinTenSecondsOfTheLastAcceptedOneOrOfTheStartAreIgnored)
{
    struct Step
    {
        double time;
        bool accepted;
    };
    // The last request time starts at 0, so the first ten seconds of game time are ignored too.
    const Step steps[] = {{5.0, false}, {10.0, true}, {19.9, false}, {20.0, true}, {25.0, false}};
    int shows = 0;
    for (const Step& step : steps)
    {
        SetGameTime(step.time);
        Request(0);
        // The bool adds 0 or 1, so `shows` is the number of kit shows expected up to this step.
        shows += step.accepted;
        EXPECT_EQ(CountLoggedWith("VideoAds.Show("), shows) << step.time;
    }
    Settle();
    // Two accepted requests give two actions. An ignored request runs neither its finished nor its
    // failed action.
    EXPECT_EQ(Heard(), std::vector<std::string>({"finished", "finished"}));
}

// The counter starts at 0, which is even and picks the video kit. The completed attempt makes it
// 1, which is odd and picks the second network for the next automatic request.
TEST_F(AdSwitcherTest, AutomaticRequestsTakeTheVideoKitFirstThenTheSecondNetworkMutedWhileItPlays)
{
    TestConsoleCapture capture;
    Request(-1);
    EXPECT_TRUE(Logged("VideoAds.Show(rewardedVideo, options)"));
    // The log names the network asked, not the automatic choice.
    EXPECT_TRUE(capture.Contains("Video advert requested from the video-ads kit (network 0)")) << capture.Text();
    EXPECT_FALSE(capture.Contains("network -1"));
    EXPECT_FLOAT_EQ(AudioListener::get_volume(), 0.4f); // the video kit plays at the player's volume
    Settle();
    EXPECT_EQ(Heard(), std::vector<std::string>({"finished"}));
    EXPECT_EQ(AdSwitcherManager::requestCounter, 1);

    // This empties the recorded calls, so the exact list below holds only the second request's
    // calls. The actions heard so far are kept, which is why two of them are expected at the end.
    GameServiceFakes::Reset();
    SetGameTime(40.0);
    Request(-1);
    // The volume is already 0 before any answer has been run, so the muting belongs to the request
    // itself and not to a later callback.
    EXPECT_FLOAT_EQ(AudioListener::get_volume(), 0.0f);
    EXPECT_EQ(GameServiceFakes::Calls(), std::vector<std::string>({"SecondVideo.IsZoneReady(zone-reward)", "SecondVideo.PlayVideo(zone-reward)"}));
    EXPECT_TRUE(capture.Contains("Video advert requested from the second video network (network 1)")) << capture.Text();
    Settle();
    EXPECT_FLOAT_EQ(AudioListener::get_volume(), 0.4f);
    EXPECT_EQ(Heard(), std::vector<std::string>({"finished", "finished"}));
    EXPECT_EQ(AdSwitcherManager::requestCounter, 2);
    EXPECT_EQ(SecondVideoNetwork::FinishedSubscriberCount(), 0);
}

// Each row sets up both networks, makes one request and lets it play out. Together the rows fix
// which outcomes fall back to the other network, which ones count as a completed attempt, and that
// at most one action runs.
TEST_F(AdSwitcherTest, OutcomesActionsAndTheCounter)
{
    struct Case
    {
        const char* name;
        int32_t counter;   // before the request; its parity picks the automatic network
        int32_t network;
        bool kitReady;
        int kitResult;
        int secondReadyAfter; // -1: never ready
        bool secondShown;
        const char* heard;    // "" for no action
        int32_t counterAfter;
        int secondPlays;
    };
    // In the automatic fallback from the kit, counter 0 picks the kit, its failure moves on to the
    // second network, and the counter ends at 1, not 2: a fallback belongs to the same attempt. A
    // skipped video leaves the counter at 0, so the next automatic request would pick the kit
    // again. A kit that is not ready falls back even for an explicit 0, while a kit failure after
    // an explicit 0 runs the failed action.
    const Case cases[] = {
        {"kit finished", 0, 0, true, VideoAdsKit::kFinished, 0, true, "finished", 1, 0},
        {"kit skipped runs nothing", 0, 0, true, VideoAdsKit::kSkipped, 0, true, "", 0, 0},
        {"kit failed, explicit", 0, 0, true, VideoAdsKit::kFailed, 0, true, "failed", 1, 0},
        {"kit failed, automatic falls back", 0, -1, true, VideoAdsKit::kFailed, 0, true, "finished", 1, 1},
        {"kit failed, fallback fails too", 0, -1, true, VideoAdsKit::kFailed, -1, true, "failed", 1, 0},
        {"kit not ready, even explicit 0", 0, 0, false, VideoAdsKit::kFinished, 1, true, "finished", 1, 1},
        {"second not shown fails", 1, 1, true, VideoAdsKit::kFinished, 0, false, "failed", 2, 1},
        {"second never ready, explicit", 1, 1, true, VideoAdsKit::kFinished, -1, true, "failed", 2, 0},
        {"second never ready, automatic falls back", 1, -1, true, VideoAdsKit::kFinished, -1, true, "finished", 2, 0},
        {"unknown network", 0, 7, true, VideoAdsKit::kFinished, 0, true, "", 0, 0},
    };
    double time = 20.0;
    for (const Case& c : cases)
    {
        GameServiceFakes::Reset();
        // Resetting the fakes does not clear the actions heard, so a row would otherwise see those
        // of the row before it.
        ServiceProbe::heard.clear();
        // Writing the counter for each row keeps its parity, and so the automatic choice,
        // independent of what earlier rows did.
        AdSwitcherManager::requestCounter = c.counter;
        VideoAdsKit::SetReady(c.kitReady);
        VideoAdsKit::SetShowResult(c.kitResult);
        SecondVideoNetwork::SetReadyAfterChecks(c.secondReadyAfter);
        SecondVideoNetwork::SetShown(c.secondShown);
        AudioListener::set_volume(0.4f);
        // The time goes up before it is used, giving 40, 60, 80 and so on. Requests 20 s apart are
        // not throttled, so a row without an action owes that to its outcome.
        SetGameTime(time += 20.0);
        Request(c.network);
        Settle();
        // A row without an action must give an empty list, not a list with one empty text in it.
        const std::vector<std::string> expected = *c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{};
        EXPECT_EQ(Heard(), expected) << c.name;
        EXPECT_EQ(AdSwitcherManager::requestCounter, c.counterAfter) << c.name;
        EXPECT_EQ(CountLoggedWith("SecondVideo.PlayVideo("), c.secondPlays) << c.name;
        // Every outcome gives the player's own volume back and leaves no finished subscription.
        EXPECT_FLOAT_EQ(AudioListener::get_volume(), 0.4f) << c.name;
        EXPECT_EQ(SecondVideoNetwork::FinishedSubscriberCount(), 0) << c.name;
    }
}

// The action is checked without Settle, so it has to run within the request. The empty call list
// shows that neither network was asked, although an automatic request may otherwise fall back.
TEST_F(AdSwitcherTest, OfflineFailsAtOnceAtThePlayersVolumeWithoutCountingAnAttempt)
{
    // One key is changed in a copy of the settings and the whole copy is put back, so the other
    // settings keep their values.
    ShellSettings info = ShellBundle::Main().GetInfo();
    info.Set("InternetReachabilityFlags", "0");
    ShellBundle::Main().SetInfoForTests(info);
    Request(-1);
    EXPECT_EQ(Heard(), std::vector<std::string>({"failed"}));
    EXPECT_FLOAT_EQ(AudioListener::get_volume(), 0.4f);
    EXPECT_EQ(AdSwitcherManager::requestCounter, 0);
    EXPECT_TRUE(GameServiceFakes::Calls().empty());
}

TEST_F(AdSwitcherTest, AZoneThatNeverBecomesReadyFailsTwoSecondsAfterTheRequestAndALaterVideoRunsNothingOfIt)
{
    SecondVideoNetwork::SetReadyAfterChecks(-1);
    // Network 1 is asked for explicitly, so the unready zone ends in the failed action. An
    // automatic request would go on to the video kit.
    Request(1);
    EXPECT_EQ(CountLoggedWith("SecondVideo.IsZoneReady(zone-reward)"), 1);
    Seconds(1.0f);
    // This makes 1.9 s since the request: the checks at 0 and 1 s are done and the third is still
    // due. The 0.1 s further down reaches 2 s, where the third check fails and the failed action
    // runs at once.
    Seconds(0.9f);
    EXPECT_EQ(CountLoggedWith("SecondVideo.IsZoneReady(zone-reward)"), 2);
    EXPECT_TRUE(Heard().empty());
    Seconds(0.1f);
    EXPECT_EQ(CountLoggedWith("SecondVideo.IsZoneReady(zone-reward)"), 3);
    EXPECT_EQ(Heard(), std::vector<std::string>({"failed"}));
    // The failed attempt's subscription is gone: a finished notification of a later video does
    // not run this request's actions a second time.
    SecondVideoNetwork::FireVideoFinishedWithInfo({true, "zone-reward"});
    // The wait gives a coroutine or handler left over from the request the time to show itself.
    Seconds(2.0f);
    EXPECT_EQ(Heard(), std::vector<std::string>({"failed"}));
    EXPECT_EQ(AdSwitcherManager::requestCounter, 1);
}

TEST_F(AdSwitcherTest, ZoneIdsAndStartUpConfiguration)
{
    EXPECT_EQ(Cpp(network->GetZoneId(S("RewardedVideo"))), "zone-reward");
    EXPECT_EQ(Cpp(network->GetZoneId(S("rewardedvideo"))), ""); // ordinal equality
    EXPECT_EQ(Cpp(network->GetZoneId(S("Missing"))), "");
    network->Start();
    // The ids are passed in the order of the zone array, so zone-other comes before zone-reward.
    EXPECT_TRUE(Logged("SecondVideo.Configure(1.0, app-1, [zone-other,zone-reward])"));
    // A second manager destroys its own object; the first stays the instance.
    Ref<VideoNetworkManager> second = Make<VideoNetworkManager>("SecondNetwork2");
    second->Awake();
    EXPECT_EQ(VideoNetworkManager::Instance.Get(), network.Get());
}

TEST_F(AdSwitcherTest, TheVideoKitManagerInitialisesOnlyWhereSupported)
{
    for (bool supported : {true, false})
    {
        GameServiceFakes::Reset();
        // Each pass creates its own manager, so the one from the pass before must not still be the
        // instance.
        VeltoAdsManager::Instance = nullptr;
        VideoAdsKit::SetSupported(supported);
        Ref<VeltoAdsManager> ads = Make<VeltoAdsManager>("VideoAds");
        ads->gameId = S("game-7");
        ads->testMode = true;
        ads->Awake();
        EXPECT_EQ(Logged("VideoAds.Initialize(game-7, true)"), supported);
        // Without a callback the kit gets no show options.
        EXPECT_EQ(VeltoAdsManager::Show(std::function<void(int)>()), supported);
        // The text has no ", options" part, unlike the show made by the switcher, which passes a
        // callback. Where the kit is unsupported, Show answers false and no such call is recorded.
        EXPECT_EQ(Logged("VideoAds.Show(rewardedVideo)"), supported);
    }
    VeltoAdsManager::Instance = nullptr;
}

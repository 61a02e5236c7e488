// The analytics client in the player: started from the engine's start-up list after the first
// level, it reads the service's addresses from the bundle's settings. Pointed at a local server,
// a round to its result posts the session start, the level loads and the game's game-over event,
// each in order; without the addresses nothing is requested at all.
#include <gtest/gtest.h>

#include "Classes/LocalHTTPServerTestSupport.h"
#include "Tools/GameData/PlayerRunSupport.h"

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace playerrun;

// The service folder of the bundle's project under the save's data folder.
constexpr const char* kServiceFolder = "/data/velto3d/Velto/velto-golf/Analytics";
// One event a block and a request, so that each is posted as it is queued.
constexpr const char* kConfig = R"({"config":{"session":{"upload":{"events_per_block":1,"events_per_request":1}}}})";

class AnalyticsRunTest : public BundleRunTest
{
protected:
    AnalyticsRunTest() : BundleRunTest("analytics-run") {}
    void SetUp() override
    {
        BundleRunTest::SetUp();
        FirstPlay();
    }
    void NameTheService()
    {
        std::ofstream(m_Work + "/bundle/Info.settings", std::ios::app)
            << "VeltoAnalyticsConfigURL = " << m_Server.Url("/files/") << "\nVeltoAnalyticsEventsURL = " << m_Server.Url("/ok") << "\n";
    }
    ProcessRun Play(const char* script, int frames)
    {
        return PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, frames, 1000,
                            (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / script).string());
    }
    LocalHTTPServer m_Server;
};

struct Posted
{
    std::string header;
    std::vector<std::string> types;   // "type" of each event, or "custom:<name>"
    std::vector<std::string> bodies;  // each event's whole text
};

Posted ReadPosts(const std::vector<LocalHTTPRequest>& requests)
{
    Posted posted;
    for (const LocalHTTPRequest& request : requests)
    {
        if (request.method != "POST")
            continue;
        rapidjson::Document body;
        body.Parse(request.body.c_str());
        EXPECT_TRUE(body.IsObject() && body.HasMember("events") && body["events"].IsArray()) << request.body;
        if (!body.IsObject() || !body.HasMember("events") || !body["events"].IsArray())
            continue;
        if (posted.header.empty() && body.HasMember("header") && body["header"].IsObject())
            posted.header = request.body;
        for (const auto& event : body["events"].GetArray())
        {
            std::string type = event.HasMember("type") && event["type"].IsString() ? event["type"].GetString() : "?";
            if (type == "custom" && event.HasMember("name") && event["name"].IsString())
                type += std::string(":") + event["name"].GetString();
            posted.types.push_back(type);
            posted.bodies.push_back(request.body);
        }
    }
    return posted;
}
} // namespace

TEST_F(AnalyticsRunTest, ARoundToItsResultPostsTheSessionStartAndTheGameOverToTheConfiguredService)
{
    NameTheService();
    m_Server.ServeFile("velto-golf/config.json", kConfig);
    // A configuration kept from an earlier run: the block sizes apply from the session's start.
    std::filesystem::create_directories(m_Work + kServiceFolder);
    std::ofstream(m_Work + kServiceFolder + "/config") << kConfig;

    const ProcessRun run = Play("RoundToResult.input", 2600);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("no analytics are sent"), std::string::npos);

    const std::vector<LocalHTTPRequest> requests = m_Server.Requests();
    ASSERT_FALSE(requests.empty());
    // The configuration is asked for first, with the session's facts as headers.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/files/velto-golf/config.json");
    EXPECT_EQ(requests[0].headers.count("x-user-id"), 1u);
    EXPECT_EQ(requests[0].headers.count("x-platform"), 1u);

    const Posted posted = ReadPosts(requests);
    std::string seen;
    for (const std::string& type : posted.types)
        seen += type + " ";
    ASSERT_GE(posted.types.size(), 5u) << seen;
    EXPECT_EQ(posted.types[0], "appStart") << seen;
    EXPECT_NE(posted.header.find("\"appid\":\"velto-golf\""), std::string::npos) << posted.header;
    EXPECT_NE(posted.header.find("\"userid\":\""), std::string::npos) << posted.header;
    // In the order played: the title's and the play scene's loads, then the round's end.
    auto at = [&](const std::string& type, size_t from) {
        for (size_t i = from; i < posted.types.size(); ++i)
            if (posted.types[i] == type)
                return i;
        return posted.types.size();
    };
    const size_t title = at("custom:levelLoaded", 0);
    const size_t play = at("custom:levelLoaded", title + 1);
    const size_t gameOver = at("custom:GameOver", play + 1);
    ASSERT_LT(gameOver, posted.types.size()) << seen;
    EXPECT_NE(posted.bodies[title].find("\"level_name\":\"Title\""), std::string::npos) << posted.bodies[title];
    EXPECT_NE(posted.bodies[play].find("\"level_name\":\"Play\""), std::string::npos) << posted.bodies[play];
    // Three holes, 3 coins each, before the three failed shots on the fourth ground.
    for (const char* member : {"\"stage\":\"Stage 3\"", "\"holes\":3", "\"coins\":9"})
        EXPECT_NE(posted.bodies[gameOver].find(member), std::string::npos) << member << " in " << posted.bodies[gameOver];
    // The user id stays in the values file for the next run.
    EXPECT_NE(ReadText(m_Work + kServiceFolder + "/values").find("\"userid\""), std::string::npos);
}

TEST_F(AnalyticsRunTest, WithoutTheAddressesNothingIsRequestedAndTheRoundPlaysOn)
{
    const ProcessRun run = Play("RecordedRound.input", 300);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Analytics: the bundle's settings name no events address; no analytics are sent"), std::string::npos)
        << run.output;
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(m_Work + "/data/velto3d/Velto"));
}

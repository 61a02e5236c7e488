// The cloud service over the player's real transport, against the local HTTP server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "Classes/LocalHTTPServerTestSupport.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/Shell/ShellURLConnection.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Cloud/CloudServiceHandler.h"

namespace
{
using namespace VeltoEngine::CloudWebService;

// Gives each test the platform's web requests, a local server and a persistent folder of its own.
// The services table and the WWW creator are global, so they are saved before the installation and
// put back afterwards; without that, later tests in the process would run with this transport.
class CloudTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetWebServices();
        m_SavedCreator = WWW::GetCreator();
        InstallPlatformWebRequests();
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array and not a literal pointer.
        char pattern[] = "/tmp/cloud-transport-XXXXXX";
        m_Folder = mkdtemp(pattern);
        CloudServiceHandler::s_PersistentPathOverride = m_Folder;
    }
    void TearDown() override
    {
        CloudServiceHandler::s_PersistentPathOverride.clear();
        WWW::SetCreator(m_SavedCreator);
        GetWebServices() = m_Saved;
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not break the teardown.
        std::filesystem::remove_all(m_Folder, error);
    }
    // Replaces the runner's sleep with one millisecond whatever delay is asked for, so retry waits
    // do not slow the test, and fixes the reachability answer so that the machine's network plays
    // no part. The tests call it before Initialize.
    static void Prepare(CloudServiceHandler& handler)
    {
        RunnerServices services;
        services.sleep = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        services.reachability = [] { return 2; };
        handler.GetRunner().SetServices(services);
    }
    // The player's frames: the handler's update and the transport's pump, until the condition.
    static bool Frames(CloudServiceHandler& handler, const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is checked before the first update, so one that already holds costs no
        // frame. A condition that never comes true ends in false after 20 seconds instead of
        // hanging the test.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            handler.Update();
            PumpURLConnections(2);
        }
        return true;
    }

    LocalHTTPServer m_Server;
    WebServices m_Saved;
    WWW::Creator* m_SavedCreator = nullptr;
    std::string m_Folder;
};
} // namespace

TEST_F(CloudTransportTest, BlocksArchivedByOneRunArePostedByTheNextEachEventOnce)
{
    {
        // The inner scope destroys the first handler before the second one opens the same archive.
        CloudServiceHandler first(1);
        Prepare(first);
        ASSERT_TRUE(first.Initialize("P"));
        ASSERT_TRUE(first.StartEventHandler("{\"session\":1}", 30, 300));
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(first.QueueEvent("{\"n\":" + std::to_string(i) + "}", 0));
        // The run ends before any upload: its blocks wait on disk.
        ASSERT_TRUE(first.Shutdown());
    }
    EXPECT_TRUE(m_Server.Requests().empty()) << "nothing is sent without a dispatcher";

    // Built and initialised with the same values as the first handler, so that it finds the blocks
    // left on disk.
    CloudServiceHandler second(1);
    Prepare(second);
    ASSERT_TRUE(second.Initialize("P"));
    ServiceConfiguration configuration;
    configuration.maxEventsPerRequest = 30;
    configuration.uploadUrl = m_Server.Url("/echo");
    configuration.retrySchedule = {1};
    ASSERT_TRUE(second.StartEventDispatcher(configuration, {"X-Game", "golf"}));
    // Each waiting block is a folder in the archive, so counting the folders tells how many are
    // still to be sent; the wait below ends when none is left.
    auto archived = [&] {
        size_t blocks = 0;
        for (const auto& entry : std::filesystem::directory_iterator(second.GetArchiveFolder()))
            blocks += entry.is_directory();
        return blocks;
    };
    ASSERT_TRUE(Frames(second, [&] { return archived() == 0; }));
    // A multiset keeps repeats: an event posted twice would count 2 and a lost one 0, where a
    // plain set would hide the repeat.
    std::multiset<int> numbers;
    for (const LocalHTTPRequest& request : m_Server.Requests())
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/echo");
        EXPECT_EQ(request.headers.at("accept"), "*/*");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        EXPECT_EQ(request.headers.at("x-game"), "golf");
        // The identifier is computed again from the received body, so a body that changed on its
        // way would no longer match its header.
        EXPECT_EQ(request.headers.at("data_block_id"), DataBlockId(request.body));
        EXPECT_EQ(request.body.compare(0, 32, "{\"header\":{\"session\":1},\"events\""), 0) << request.body;
        // The marker is 5 characters long, so the number starts at at + 5, and stoi stops at the
        // closing brace: {"n":42} gives 42. Searching on from at + 1 finds the next event in the
        // same body.
        for (size_t at = request.body.find("{\"n\":"); at != std::string::npos; at = request.body.find("{\"n\":", at + 1))
            numbers.insert(std::stoi(request.body.substr(at + 5)));
    }
    ASSERT_EQ(numbers.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(numbers.count(i), 1u) << i;
    EXPECT_TRUE(second.Shutdown());
}

TEST_F(CloudTransportTest, DownloadsAskWithTheEntityTagAndKeepACurrentFile)
{
    CloudServiceHandler handler(1);
    Prepare(handler);
    ASSERT_TRUE(handler.Initialize("P"));
    struct Delivery
    {
        bool saved = false;
        int status = -1, calls = 0;
        std::string tag;
    } fresh, current, missing;
    // The callback writes into the caller's Delivery by reference, so that object must still exist
    // when the answer arrives. The old call count is read before the assignment replaces the whole
    // record, which lets calls keep counting.
    auto into = [](Delivery& d) {
        return [&d](const std::string&, const std::string& tag, bool saved, int status) { d = {saved, status, d.calls + 1, tag}; };
    };
    // The tag sent, v0, differs from the server's v1, so the whole body comes back with status 200
    // and is saved. The next request sends v1 itself and gets a 304 without a new file.
    ASSERT_TRUE(handler.SaveFileFromServer("config", m_Server.Url("/etag/v1"), {"If-None-Match", "v0"}, into(fresh)));
    ASSERT_TRUE(Frames(handler, [&] { return fresh.calls > 0; }));
    EXPECT_TRUE(fresh.saved);
    EXPECT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.tag, "v1");
    std::string text;
    ASSERT_TRUE(handler.RestoreFile("config", text));
    EXPECT_EQ(text, "body of v1");

    ASSERT_TRUE(handler.SaveFileFromServer("config", m_Server.Url("/etag/v1"), {"If-None-Match", "v1"}, into(current)));
    ASSERT_TRUE(Frames(handler, [&] { return current.calls > 0; }));
    EXPECT_FALSE(current.saved);
    EXPECT_EQ(current.status, 304);
    ASSERT_TRUE(handler.SaveFileFromServer("config", m_Server.Url("/status/500"), {}, into(missing)));
    ASSERT_TRUE(Frames(handler, [&] { return missing.calls > 0; }));
    EXPECT_FALSE(missing.saved);
    EXPECT_EQ(missing.status, 500);
    ASSERT_TRUE(handler.RestoreFile("config", text));
    EXPECT_EQ(text, "body of v1") << "neither the 304 nor the error page replaced it";
    // Requests are kept in order of arrival, so index 1 is the second download, the one that sent
    // the current tag.
    EXPECT_EQ(m_Server.Requests().at(1).headers.at("if-none-match"), "v1");
    EXPECT_TRUE(handler.Shutdown());
    EXPECT_EQ(GetURLConnectionCount(), 0);
}

// The web queue's wait ends with the main thread's harvest, not with a poll of the runner's.
TEST_F(CloudTransportTest, TheRunnerWaitsForTheHarvestWithoutPolling)
{
    RestService idle;
    EXPECT_FALSE(idle.WaitUntilDone(0.0)) << "no request, nothing to wait for";

    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    RestService rest;
    WebRequestRunner runner;
    std::atomic<int> sleeps{0};
    RunnerServices services;
    // Counts calls instead of sleeping. A runner that polled for its result would raise the
    // counter, which has to be 0 at the end.
    services.sleep = [&](double) { ++sleeps; };
    services.reachability = [] { return 2; };
    runner.SetServices(services);
    ASSERT_TRUE(runner.Init(&rest, &scheduler));
    struct Done : IWebRequestJobListener
    {
        // 0 stands for not finished, -1 for a failed job, and any other value is the HTTP status.
        // It is atomic so that the loop below can read it while another thread stores it.
        std::atomic<int> status{0};
        void OnJobCompleted(WebRequestJob& job) override { status = job.failed ? -1 : job.status; }
    } done;
    // The job keeps plain pointers to the schedule, the body, the listener and the runner, so all
    // of them must outlive it.
    const std::vector<int32_t> schedule = {0};
    const std::string body = "{\"n\":1}";
    WebRequestJob job;
    job.listener = &done;
    job.runner = &runner;
    job.url = m_Server.Url("/echo");
    job.body = body.data();
    job.bodyLength = body.size();
    job.retrySchedule = &schedule;
    ASSERT_TRUE(runner.Run(job));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // This thread takes the main thread's part: it has to keep pumping, since the request's
    // completion depends on it. The deadline keeps a lost answer from blocking the test.
    while (done.status == 0 && std::chrono::steady_clock::now() < until)
    {
        PumpWWWExchanges();
        PumpURLConnections(2);
    }
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(sleeps.load(), 0);
    // The runner stops before the scheduler it was initialised with.
    runner.Stop();
    scheduler.Stop();
}

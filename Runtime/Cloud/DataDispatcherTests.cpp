/*
 * Runs a real scheduler, request runner, event handler and dispatcher against a fake web layer and
 * a scratch folder, and judges them by the requests recorded and the block folders left on disk.
 * Queued events collect in a block, the handler tells the dispatcher when that block is ready, and
 * the dispatcher posts it in chunks and then deletes its folder. This happens on the scheduler's
 * queues, so a test has to wait for both the request count and the idle flag before it reads any
 * result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "Runtime/Cloud/CloudTestSupport.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace CloudTests;

namespace
{
// Handler and dispatcher are given the same archive path, which is how a block saved by the one is
// found by the other.
class DataDispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start());
        runner.SetServices(InstantServices());
        ASSERT_TRUE(runner.Init(&rest, &scheduler));
        ASSERT_TRUE(handler.Init(scratch.path, &scheduler));
        ASSERT_TRUE(dispatcher.Init(scratch.path, &runner, buffer, sizeof(buffer), &scheduler));
        // Through this link the dispatcher learns the name of the block being filled and when a
        // block is ready to send.
        handler.SetListener(&dispatcher);
        configuration.uploadUrl = "http://127.0.0.1:1/collect";
        configuration.retrySchedule = {0};
    }
    void TearDown() override
    {
        // The runner stops first, while the dispatcher and scheduler that a failed job reports to
        // still exist. The scheduler goes last because the other three were given its address.
        runner.Stop();
        dispatcher.Shutdown();
        handler.Shutdown();
        scheduler.Stop();
    }
    // The numbers run on through the whole test, so a second Queue(5) makes events 5 to 9, and a
    // lost, repeated or reordered event shows up in SentNumbers.
    void Queue(int count, uint32_t flags = 0)
    {
        for (int i = 0; i < count; ++i)
        {
            CloudEvent* event = new CloudEvent("{\"n\":" + std::to_string(next++) + "}", flags);
            handler.QueueEvent(event);
            // Gives up the reference held since new; a block that takes the event holds its own
            // through AddEvent.
            event->Release();
        }
    }
    size_t ArchiveEntries()
    {
        size_t entries = 0;
        for (auto& entry : std::filesystem::directory_iterator(scratch.path))
            entries += entry.is_directory();
        return entries;
    }
    bool SettleSent(size_t requests)
    {
        // Neither condition is enough alone: the dispatcher is idle before anything is sent, and a
        // request is counted before its answer has been taken and the block removed.
        return SettleUntil(scheduler, [&] { return rest.SentCount() >= requests && dispatcher.IsIdle(); });
    }
    // Every event number of every request, in order.
    std::vector<int> SentNumbers()
    {
        std::vector<int> numbers;
        for (const SentRequest& request : rest.Sent())
            for (size_t at = request.body.find("{\"n\":"); at != std::string::npos; at = request.body.find("{\"n\":", at + 1))
                numbers.push_back(std::stoi(request.body.substr(at + 5)));
        return numbers;
    }

    ScratchFolder scratch;
    CloudJobScheduler scheduler;
    FakeRest rest;
    WebRequestRunner runner;
    SessionEventHandler handler;
    DataDispatcher dispatcher;
    ServiceConfiguration configuration;
    // The dispatcher keeps this pointer and reads archived blocks into it on the file queue, so it
    // must live until the scheduler has stopped.
    char buffer[2048];
    int next = 0;
};
} // namespace

TEST_F(DataDispatcherTest, ABlockGoesOutInRequestsOfTheConfiguredSizeThenItsFolderGoes)
{
    configuration.maxEventsPerRequest = 30;
    // The Accept given here must lose: Start copies the extra headers first and then sets its own
    // Accept and Content-Type over them.
    ASSERT_TRUE(dispatcher.Start(configuration, {{"Accept", "text/plain"}, {"X-Game", "golf"}}));
    ASSERT_TRUE(handler.Start("{\"s\":1}", 70, 300));
    Queue(70);
    ASSERT_TRUE(SettleSent(3));
    const std::vector<SentRequest> sent = rest.Sent();
    ASSERT_EQ(sent.size(), 3u);
    const size_t sizes[] = {30, 30, 10};
    std::set<std::string> ids;
    for (size_t i = 0; i < 3; ++i)
    {
        const SentRequest& request = sent[i];
        EXPECT_EQ(request.url, configuration.uploadUrl);
        EXPECT_EQ(request.headers.at("Accept"), "*/*");
        EXPECT_EQ(request.headers.at("Content-Type"), "application/json");
        EXPECT_EQ(request.headers.at("X-Game"), "golf");
        EXPECT_EQ(request.headers.at("data_block_id"), DataBlockId(request.body));
        EXPECT_EQ(request.headers.at("data_block_id").size(), 32u);
        ids.insert(request.headers.at("data_block_id"));
        // Request i starts at event i * 30, so the third one holds events 60 to 69. The whole body
        // is compared, which also fixes the order of the members and the commas.
        std::string expected = "{\"header\":{\"s\":1},\"events\":[";
        for (size_t n = 0; n < sizes[i]; ++n)
            expected += (n ? "," : "") + std::string("{\"n\":") + std::to_string(i * 30 + n) + "}";
        EXPECT_EQ(request.body, expected + "]}");
    }
    // The id is a hash of the body, so three different chunks must give three ids.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ArchiveEntries(), 0u) << "the sent block's folder is deleted";
    EXPECT_EQ(DataBlockId("{\"a\":1}"), DataBlockId("{\"a\":1}"));
    EXPECT_NE(DataBlockId("{\"a\":1}"), DataBlockId("{\"a\":2}"));
}

TEST_F(DataDispatcherTest, WithTheDefaultMaximumEachEventIsARequest)
{
    // A default configuration allows one event per request, so three events need three requests.
    ASSERT_TRUE(dispatcher.Start(ServiceConfiguration(), {}));
    ASSERT_TRUE(handler.Start("{}", 3, 300));
    Queue(3);
    ASSERT_TRUE(SettleSent(3));
    EXPECT_EQ(SentNumbers(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DataDispatcherTest, ArchivedBlocksOfAnEarlierRunAreSentAndDamagedOnesDeleted)
{
    // An earlier run's blocks: one without its events file, one whole.
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue(2);
    ASSERT_TRUE(handler.Stop());
    DrainQueue(scheduler, kFileSystemQueue);
    ASSERT_EQ(ArchiveEntries(), 1u);
    // The name has the form of a block folder, so the dispatcher tries to load it. It sorts before
    // the real block, whose id does not start with 0, so the test also shows that the search goes
    // on after a damaged block.
    std::filesystem::create_directory(scratch.path + "/0.00000000");
    std::ofstream(scratch.path + "/0.00000000/s") << "{}";

    configuration.maxEventsPerRequest = 30;
    {
        // Capturing starts before the dispatcher does, because the error is logged from the file
        // queue.
        TestConsoleCapture capture;
        ASSERT_TRUE(dispatcher.Start(configuration, {}));
        ASSERT_TRUE(SettleSent(1));
        EXPECT_TRUE(capture.Contains("cannot be read and is deleted"));
    }
    EXPECT_EQ(SentNumbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(ArchiveEntries(), 0u);
}

TEST_F(DataDispatcherTest, TheBlockBeingFilledWaitsUntilItIsReady)
{
    configuration.maxEventsPerRequest = 30;
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    // The save flag puts the block on disk while it is still being filled, so the archive search
    // will meet its folder.
    Queue(1, kCloudEventSave);
    DrainQueue(scheduler, kFileSystemQueue);
    ASSERT_EQ(ArchiveEntries(), 1u);
    ASSERT_TRUE(dispatcher.Start(configuration, {}));
    // The file queue is drained first, since the start's search runs there and could only then put
    // a request on the web queue.
    DrainQueue(scheduler, kFileSystemQueue);
    DrainQueue(scheduler, kWWWQueue);
    EXPECT_EQ(rest.SentCount(), 0u) << "its name was announced as being filled";
    Queue(1, kCloudEventFlush);
    ASSERT_TRUE(SettleSent(1));
    EXPECT_EQ(SentNumbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(ArchiveEntries(), 0u);
}

// A start is running for the caller before its configuration reaches the file queue: a block
// made ready in between waits for that configuration instead of going out without it.
TEST_F(DataDispatcherTest, ABlockReadyBeforeTheStartReachesTheFileQueueGoesOutWithThatStart)
{
    configuration.maxEventsPerRequest = 30;
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the file queue, so the work scheduled behind it keeps its order: the events and the
    // flush come before the configuration that Start queues.
    ScheduleCall(scheduler, kFileSystemQueue, [released] { released.wait(); });
    Queue(2);
    Queue(1, kCloudEventFlush);
    EXPECT_TRUE(dispatcher.Start(configuration, {{"X-Game", "golf"}}));
    release.set_value();
    ASSERT_TRUE(SettleSent(1));
    const std::vector<SentRequest> sent = rest.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The address comes from the start's configuration, so a block sent too early would not carry
    // it.
    EXPECT_EQ(sent[0].url, configuration.uploadUrl);
    EXPECT_EQ(sent[0].headers.count("X-Game"), 1u);
    EXPECT_EQ(SentNumbers(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DataDispatcherTest, RefusedUploadsStayArchivedAndAFailedOneFreesItsBlock)
{
    configuration.maxEventsPerRequest = 30;
    Answer refused;
    refused.headerText = "Status: HTTP/1.1 503 Service Unavailable\n";
    refused.errorText = "503: Service Unavailable";
    // Two refusals and then a success make one upload of three attempts; the events are removed
    // only after the last.
    rest.Queue(refused);
    rest.Queue(refused);
    rest.Queue(Answer());
    ASSERT_TRUE(dispatcher.Start(configuration, {}));
    ASSERT_TRUE(handler.Start("{}", 5, 300));
    Queue(5);
    ASSERT_TRUE(SettleSent(3));
    EXPECT_EQ(SentNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4}))
        << "the same events until a 2xx takes them";
    EXPECT_EQ(ArchiveEntries(), 0u);

    // A runner stopped mid-upload fails the job: the block goes back to the archive and its pool
    // slot is free for new events.
    Answer hang;
    hang.hang = true;
    rest.Queue(hang);
    Queue(5);
    // By now the dispatcher is no longer idle, since BeginSending clears the flag before it runs
    // the job, so the wait for idle below cannot pass too early.
    ASSERT_TRUE(WaitFor([&] { return rest.SentCount() == 4; }));
    runner.Stop();
    ASSERT_TRUE(SettleUntil(scheduler, [&] { return dispatcher.IsIdle(); }));
    EXPECT_EQ(ArchiveEntries(), 1u);
    for (int i = 0; i < SessionEventHandler::kBlockCount; ++i)
        EXPECT_FALSE(handler.GetBlock(i).inUse) << i;
}

TEST_F(DataDispatcherTest, ARunEndedMidUploadLeavesOnlyTheUnansweredChunkToPostAgainUnderItsOwnId)
{
    configuration.maxEventsPerRequest = 30;
    rest.Queue(Answer());
    Answer hang;
    hang.hang = true;
    rest.Queue(hang);
    ASSERT_TRUE(dispatcher.Start(configuration, {}));
    ASSERT_TRUE(handler.Start("{\"s\":1}", 70, 300));
    Queue(70);
    // The second request is proof that the first 30 events are gone from disk, because
    // ChunkSentJob saves the shortened block before it sends the next chunk. The folder now holds
    // events 30 to 69.
    ASSERT_TRUE(WaitFor([&] { return rest.SentCount() == 2; }));
    // The answer to the second chunk is never taken, as when the process ends.
    dispatcher.Shutdown();
    runner.Stop();
    handler.Shutdown();
    scheduler.Stop();
    const SentRequest unanswered = rest.Sent()[1];

    // A second set of objects on the same folder plays the next run of the program; it knows of
    // the earlier one only what the archive holds.
    CloudJobScheduler nextScheduler;
    FakeRest nextRest;
    WebRequestRunner nextRunner;
    DataDispatcher nextDispatcher;
    char nextBuffer[2048];
    ASSERT_TRUE(nextScheduler.Start());
    nextRunner.SetServices(InstantServices());
    ASSERT_TRUE(nextRunner.Init(&nextRest, &nextScheduler));
    ASSERT_TRUE(nextDispatcher.Init(scratch.path, &nextRunner, nextBuffer, sizeof(nextBuffer), &nextScheduler));
    ASSERT_TRUE(nextDispatcher.Start(configuration, {}));
    const bool settled = SettleUntil(nextScheduler, [&] { return nextRest.SentCount() >= 2 && nextDispatcher.IsIdle(); });
    const std::vector<SentRequest> sent = nextRest.Sent();
    // Everything is stopped before the result is checked, because a failed ASSERT leaves the test
    // at once and TearDown stops only the fixture's own objects.
    nextRunner.Stop();
    nextDispatcher.Shutdown();
    nextScheduler.Stop();
    ASSERT_TRUE(settled);

    ASSERT_EQ(sent.size(), 2u);
    // Equal bodies also show that header and events come back from disk byte for byte; otherwise
    // the id, a hash of the body, would change too.
    EXPECT_EQ(sent[0].body, unanswered.body) << "the answered first chunk is not posted again";
    EXPECT_EQ(sent[0].headers.at("data_block_id"), unanswered.headers.at("data_block_id"))
        << "the repeated chunk carries the id the server saw";
    EXPECT_NE(sent[0].body.find("{\"n\":30}"), std::string::npos);
    EXPECT_NE(sent[1].body.find("{\"n\":60}"), std::string::npos);
    // The bracket after event 69 shows that it closes the list.
    EXPECT_NE(sent[1].body.find("{\"n\":69}]"), std::string::npos);
    EXPECT_EQ(ArchiveEntries(), 0u);
}

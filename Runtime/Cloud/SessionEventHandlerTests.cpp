/*
 * Drives a session event handler through a real job scheduler and a scratch folder, with a clock
 * the tests set by hand and a listener that records the blocks it is given. Events are queued on
 * the test's thread but stored by jobs on the file system queue, so the tests call Settle before
 * they look at recorded blocks. Time only matters when a test changes the clock and calls Update.
 * A block leaves the handler through OnBlockReady, and whether the recorder claims it decides if
 * it can be filled again.
 */
#include <gtest/gtest.h>

#include <future>

#include "Runtime/Cloud/CloudTestSupport.h"
#include "Runtime/Cloud/SessionEventHandler.h"

using namespace CloudTests;

namespace
{
// Records the blocks handed over; claims none, so the handler resets each after the call.
struct Recorder : IDataProducerListener
{
    struct Ready
    {
        int index;
        size_t events;
        std::string name;
    };
    std::vector<Ready> ready;
    std::vector<std::string> started;
    // Set by tests that need blocks to stay taken. Nothing in the recorder clears a claim, so a
    // claimed block is held to the end of the test.
    bool claim = false;
    void OnBlockStarted(EventBlock& block) override { started.push_back(block.name); }
    void OnBlockReady(EventBlock& block) override
    {
        // Copies the values now, because an unclaimed block is reset once this call returns.
        ready.push_back({block.index, block.GetEventCount(), block.name});
        block.claimed = claim;
    }
};

class SessionEventHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start());
        ASSERT_TRUE(handler.Init(scratch.path, &scheduler));
        handler.SetListener(&recorder);
        handler.SetClock([this] { return now; });
    }
    // The recorder is declared after the handler and so destroyed before it, though the handler
    // holds its address; stopping the scheduler here comes before either goes.
    void TearDown() override { scheduler.Stop(); }
    bool Queue(uint32_t flags = 0, const std::string& data = "{\"e\":1}")
    {
        CloudEvent* event = new CloudEvent(data, flags);
        const bool queued = handler.QueueEvent(event);
        // The test gives up its own reference whether or not the event was taken, so a pending
        // event lives on by the handler's reference.
        event->Release();
        return queued;
    }
    void Settle() { DrainQueue(scheduler, kFileSystemQueue); }

    ScratchFolder scratch;
    CloudJobScheduler scheduler;
    SessionEventHandler handler;
    Recorder recorder;
    double now = 100.0;
};
} // namespace

TEST_F(SessionEventHandlerTest, AFullBlockFlushesAndTheNextEventOpensTheNextFreeBlock)
{
    EXPECT_FALSE(Queue()) << "not started";
    ASSERT_TRUE(handler.Start("{\"s\":1}", 300, 300));
    recorder.claim = true; // the first block stays taken, as while it is sent
    // The clock stands still in this test, so age plays no part: it is the 300th event that
    // reaches the limit.
    for (int i = 0; i < 300; ++i)
        Queue();
    Settle();
    ASSERT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(recorder.ready[0].events, 300u);
    EXPECT_EQ(recorder.ready[0].index, 0);
    EXPECT_FALSE(recorder.ready[0].name.empty()) << "saved before it was handed over";
    Queue();
    Settle();
    // Block 0 is still claimed, so event 301 goes to block 1, which gets the same session header.
    EXPECT_EQ(handler.GetCurrentBlock(), 1);
    EXPECT_EQ(handler.GetBlock(1).GetEventCount(), 1u);
    EXPECT_EQ(handler.GetBlock(1).header, "{\"s\":1}");
}

TEST_F(SessionEventHandlerTest, FlushAndSaveFlagsAndTheLossWhenEveryBlockIsHeld)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue(kCloudEventFlush);
    Settle();
    ASSERT_EQ(recorder.ready.size(), 1u) << "a flagged first event flushes at once";
    handler.Update();
    // 1000 is well past the age limit of 300, so the second Update comes late enough for any timer
    // still armed.
    now += 1000;
    handler.Update();
    Settle();
    EXPECT_EQ(recorder.ready.size(), 1u) << "and arms no timer";

    // A saving event writes the block and announces it as being filled.
    Queue(kCloudEventSave);
    Settle();
    // The block flushed earlier is not in this list: it was handed over without being announced as
    // started.
    ASSERT_EQ(recorder.started.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(scratch.path + "/" + recorder.started[0] + "/e"));

    // With all four blocks held by the listener, new events are lost.
    recorder.claim = true;
    // Joins the saved event in the open block and hands that block over; the loop fills and hands
    // over three more. With the one from the start, that makes 5.
    Queue(kCloudEventFlush);
    for (int i = 0; i < 3; ++i)
        Queue(kCloudEventFlush);
    Settle();
    EXPECT_EQ(recorder.ready.size(), 5u);
    Queue(kCloudEventFlush);
    Settle();
    EXPECT_EQ(recorder.ready.size(), 5u);
    // An index equal to the block count means that no block is open.
    EXPECT_EQ(handler.GetCurrentBlock(), SessionEventHandler::kBlockCount);
}

TEST_F(SessionEventHandlerTest, ATimedBlockFlushesOnceItsAgeHasPassedAndNeverWhilePaused)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue();
    Settle();
    handler.Update(); // the first frame that sees the timer starts its clock
    now += 299.9;
    handler.Update();
    Settle();
    EXPECT_TRUE(recorder.ready.empty());
    ASSERT_TRUE(handler.Pause(false));
    now += 1000;
    handler.Update();
    Settle();
    EXPECT_TRUE(recorder.ready.empty()) << "the age is not tested while paused";
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue();
    Settle();
    handler.Update();
    now += 300.0;
    handler.Update();
    Settle();
    ASSERT_EQ(recorder.ready.size(), 1u);
    // The pause left the block open, so the event from before it and the one after the restart are
    // counted together.
    EXPECT_EQ(recorder.ready[0].events, 2u);
}

TEST_F(SessionEventHandlerTest, StopWithEventsPendingLetsTheLastOneFlush)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    // Holds the file queue so both events are still pending at the stop.
    std::promise<void> gate;
    // Shared, because the job captures its own copy and a plain future cannot be copied.
    std::shared_future<void> open = gate.get_future().share();
    ScheduleCall(scheduler, kFileSystemQueue, [open] { open.wait(); });
    Queue();
    Queue();
    EXPECT_EQ(handler.GetPendingCount(), 2);
    // Has to return while the file queue is still blocked, since the gate opens only afterwards.
    // The flush is therefore left to the last pending event.
    ASSERT_TRUE(handler.Stop());
    EXPECT_FALSE(Queue()) << "refused once stopped";
    gate.set_value();
    Settle();
    ASSERT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(recorder.ready[0].events, 2u);
    EXPECT_EQ(handler.GetPendingCount(), 0);
    EXPECT_FALSE(handler.Stop());
    EXPECT_TRUE(handler.Shutdown());
    EXPECT_FALSE(handler.Start("{}", 1, 1));
}

TEST_F(SessionEventHandlerTest, PauseWithFlushHandsTheCurrentBlockOver)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue();
    Settle();
    ASSERT_TRUE(handler.Pause(true));
    EXPECT_FALSE(handler.Pause(true));
    Settle();
    ASSERT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(handler.GetCurrentBlock(), SessionEventHandler::kBlockCount);
}

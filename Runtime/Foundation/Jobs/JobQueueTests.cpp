// Tests of the job queue: for-each groups, waits that help, dependencies, handles, batches,
// fence lists, batch counts and ranges, on queues with and without workers.
#include "Runtime/Foundation/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobBatchScheduler.h"
#include "Runtime/Foundation/Jobs/JobFenceList.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
#if defined(VELTO_SANITIZER_BUILD)
// Sanitizer builds run a chain a fifth as long.
const int kChainLength = 20000;
#else
const int kChainLength = 100000;
#endif

struct ForEachRecord
{
    // One counter per index, so an index that ran twice cannot hide one that was skipped, as it
    // could in the total alone.
    std::vector<std::atomic<int>> calls;
    std::atomic<int> completions{0};
    // The total as the completion saw it. It equals the loop count only if the completion ran
    // after every index; -1 means that it never ran.
    std::atomic<int> callsAtCompletion{-1};
    std::atomic<int> total{0};
    std::atomic<int> onOtherThread{0};
    // The thread that builds the record, which is taken to be the one that later waits for the
    // group.
    ThreadID waiter = Thread::GetCurrentThreadID();

    explicit ForEachRecord(int count) : calls(count) {}
};

void RecordIndex(void* data, uint32_t index)
{
    ForEachRecord* record = (ForEachRecord*)data;
    record->calls[index].fetch_add(1);
    record->total.fetch_add(1);
    if (!Thread::EqualsCurrentThreadID(record->waiter))
        record->onOtherThread.fetch_add(1);
}

void RecordCompletion(void* data)
{
    ForEachRecord* record = (ForEachRecord*)data;
    // Takes the total before counting the completion, so a completion that came too early leaves a
    // number below the loop count.
    record->callsAtCompletion = record->total.load();
    record->completions.fetch_add(1);
    if (!Thread::EqualsCurrentThreadID(record->waiter))
        record->onOtherThread.fetch_add(1);
}

// A chain step that checks it runs strictly after the previous one; plain fields on purpose,
// so only the dependency orders them.
struct ChainState
{
    // The index of the step that should run next; it ends at the chain length when the last step
    // runs last.
    int next = 0;
    int outOfOrder = 0;
    uint64_t hash = 0;
};

struct ChainStep
{
    ChainState* state;
    int index;
};

void RunChainStep(void* data)
{
    ChainStep* step = (ChainStep*)data;
    // A step that finds the wrong index is counted and next is then set from its own index.
    // Running 0, 2, 1 counts two errors: step 2 finds 1, and step 1 finds 3.
    if (step->state->next != step->index)
        ++step->state->outOfOrder;
    step->state->next = step->index + 1;
    // The multiplication makes the hash depend on order as well as content: steps 0, 1, 2 give (0
    // * 31 + 1) * 31 + 2 = 33, while 0, 2, 1 give 63.
    step->state->hash = step->state->hash * 31 + (uint64_t)step->index;
}

// The same recurrence in a plain loop. Both sides are unsigned 64-bit, so they wrap alike on long
// chains.
uint64_t ExpectedChainHash(int count)
{
    uint64_t hash = 0;
    for (int i = 0; i < count; ++i)
        hash = hash * 31 + (uint64_t)i;
    return hash;
}

void SetFlag(void* data)
{
    ((std::atomic<int>*)data)->store(1);
}

struct OrderLog
{
    // Has no lock, so the steps that append must run on one thread or be ordered by dependencies.
    std::vector<std::string> entries;
};

struct OrderStep
{
    OrderLog* log;
    const char* name;
};

void AppendName(void* data)
{
    OrderStep* step = (OrderStep*)data;
    step->log->entries.push_back(step->name);
}

// Filled by CaptureWarnings while it is installed as the log hook; a test has to clear it first or
// it sees earlier messages.
std::vector<std::string> s_Warnings;
void CaptureWarnings(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t mode, int32_t)
{
    if (mode & kLogModeWarning)
        s_Warnings.push_back(message);
}
}

// The parameter is the queue's worker count.
class JobQueueWorkersTests : public ::testing::TestWithParam<int>
{
};

TEST(JobQueueTests, ForEachWithoutWorkersRunsEverythingOnTheWaiter)
{
    JobQueue queue(0);
    ForEachRecord record(10);
    JobGroupRef handle;
    queue.ScheduleJobForEach(handle, RecordIndex, &record, 10, RecordCompletion, JobGroupRef(), 0);
    ASSERT_FALSE(handle.IsNull());
    EXPECT_EQ(record.total.load(), 0); // nothing runs before the wait without workers
    // The wait clears only the handle it is given, so the copy keeps the group and tag needed to
    // ask about the group afterwards.
    JobGroupRef copy = handle;

    queue.WaitForGroup(handle);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record.calls[i].load(), 1) << i;
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_EQ(record.callsAtCompletion.load(), 10);
    EXPECT_EQ(record.onOtherThread.load(), 0);

    // The handle was cleared; a copy taken before sees the group finished.
    EXPECT_TRUE(handle.IsNull());
    EXPECT_TRUE(JobQueue::IsGroupFinished(copy));
    // Waiting on a null handle, and then on a handle to a finished group, must return without
    // running anything again; the unchanged totals below show it.
    queue.WaitForGroup(handle);
    queue.WaitForGroup(copy);
    EXPECT_EQ(record.total.load(), 10);
    EXPECT_EQ(record.completions.load(), 1);
}

TEST_P(JobQueueWorkersTests, ForEachCallsEveryIndexOnceThenCompletion)
{
    JobQueue queue(GetParam());
    // Counts around the range sizes a for-each group is cut into, and ones that leave a remainder.
    const int kCounts[] = {1, 2, 7, 63, 64, 65, 1000, 4099};
    for (int round = 0; round < 24; ++round)
    {
        const int count = kCounts[round % 8];
        ForEachRecord record(count);
        JobGroupRef handle;
        // Rounds 0 to 7 and 16 to 23 schedule without flags and rounds 8 to 15 start at once, so
        // every count is tried both ways.
        uint32_t flags = (round / 8) % 2 ? (uint32_t)kJobScheduleStartImmediately : 0u;
        queue.ScheduleJobForEach(handle, RecordIndex, &record, count, RecordCompletion, JobGroupRef(), flags);
        queue.WaitForGroup(handle);
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            wrong += record.calls[i].load() != 1;
        EXPECT_EQ(wrong, 0) << count;
        EXPECT_EQ(record.completions.load(), 1);
        EXPECT_EQ(record.callsAtCompletion.load(), count);
    }
}

// Runs of a range for-each: each run must be non-empty and inside the loop, and together they
// must cover every index once.
struct RangeRecord
{
    ForEachRecord indices;
    std::atomic<int> badRuns{0};
    explicit RangeRecord(int count) : indices(count) {}
};

void RecordRange(void* data, uint32_t begin, uint32_t end)
{
    RangeRecord* record = (RangeRecord*)data;
    // A bad run is counted and dropped before its indices are used, since an end beyond the loop
    // would index past the calls vector.
    if (begin >= end || end > record->indices.calls.size())
    {
        record->badRuns.fetch_add(1);
        return;
    }
    for (uint32_t i = begin; i < end; ++i)
        RecordIndex(&record->indices, i);
}

void RecordRangeCompletion(void* data)
{
    // The user data is the RangeRecord, so its inner record has to be picked out before the shared
    // completion can use it.
    RecordCompletion(&((RangeRecord*)data)->indices);
}

TEST_P(JobQueueWorkersTests, ForEachRangesCoverEveryIndexOnceThenCompletion)
{
    JobQueue queue(GetParam());
    const int kCounts[] = {1, 2, 5, 64, 1000, 100003};
    for (int count : kCounts)
    {
        RangeRecord record(count);
        JobGroupRef handle;
        queue.ScheduleJobForEachRange(handle, RecordRange, &record, count, RecordRangeCompletion, JobGroupRef(), 0);
        queue.WaitForGroup(handle);
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            wrong += record.indices.calls[i].load() != 1;
        EXPECT_EQ(wrong, 0) << count;
        EXPECT_EQ(record.badRuns.load(), 0) << count;
        EXPECT_EQ(record.indices.completions.load(), 1) << count;
        EXPECT_EQ(record.indices.callsAtCompletion.load(), count) << count;
    }
}

TEST_P(JobQueueWorkersTests, LongDependencyChainRunsInOrder)
{
    JobQueue queue(GetParam());
    ChainState state;
    // Sized once up front: the jobs hold pointers to the elements, and a vector that grew during
    // the loop would move them.
    std::vector<ChainStep> steps(kChainLength);
    JobGroupRef previous;
    for (int i = 0; i < kChainLength; ++i)
    {
        steps[i] = ChainStep{&state, i};
        JobGroupRef handle;
        // The first step has a null dependency; each later one depends on the step before it.
        queue.ScheduleJob(handle, RunChainStep, &steps[i], previous, 0);
        previous = handle;
    }
    // Only the last handle is waited for, so this wait has to bring every earlier step to its end.
    // With 0 workers the whole chain runs on this thread.
    queue.WaitForGroup(previous);
    EXPECT_EQ(state.next, kChainLength);
    EXPECT_EQ(state.outOfOrder, 0);
    EXPECT_EQ(state.hash, ExpectedChainHash(kChainLength));
}

TEST_P(JobQueueWorkersTests, ConcurrentSchedulersAndWaitersLoseNothing)
{
    JobQueue queue(GetParam());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; ++round)
            {
                // Gives 16 to 36 indices: thread 0 in round 0 uses 16, and thread 2 in round 4
                // uses 16 + 16 + 4 = 36.
                const int count = 16 + t * 8 + round % 5;
                // Lives for one round only, so the wait must not return while an index or the
                // completion can still touch it.
                ForEachRecord record(count);
                JobGroupRef handle;
                queue.ScheduleJobForEach(handle, RecordIndex, &record, count, RecordCompletion, JobGroupRef(),
                                         round % 3 == 0 ? (uint32_t)kJobScheduleStartImmediately : 0u);
                queue.WaitForGroup(handle);
                // Mismatches are only counted on these threads; the test checks the sum once after
                // joining them.
                if (record.total.load() != count || record.completions.load() != 1)
                    failures.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// With 0 workers the waiting thread does all the work, with 1 it shares it with a single worker,
// and with 3 the workers also compete with each other.
INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobQueueWorkersTests, ::testing::Values(0, 1, 3));

// The first index claimed stalls until every other index has run, as a descheduled thread
// would: the other threads must be free to take the rest of a loop of this size.
struct StallRecord
{
    // Indices that have finished. The stalled one adds itself last, so count - 1 is the most it
    // can see while it waits.
    std::atomic<int> done{0};
    std::atomic<int> stalled{0};
    std::atomic<bool> sawTheRest{false};
    int count;
};

void StallFirstClaimed(void* data, uint32_t)
{
    StallRecord* record = (StallRecord*)data;
    // fetch_add returns the old value, so exactly one call gets 0 and stalls, whichever thread
    // makes it.
    if (record->stalled.fetch_add(1) == 0)
    {
        // Bounded at 5000 sleeps of at least 1 ms, so indices held back by the queue end in a
        // failed expectation and not in a hang.
        for (int i = 0; i < 5000 && record->done.load() < record->count - 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        record->sawTheRest = record->done.load() == record->count - 1;
    }
    record->done.fetch_add(1);
}

void StallFirstClaimedRun(void* data, uint32_t begin, uint32_t end)
{
    // The stall also holds up the rest of its own run. With 8 indices and a first run of [0, 2),
    // index 1 cannot run until index 0 gives up, so done stops at 6 instead of 7. The test
    // therefore passes only if the stalled run holds a single index.
    for (uint32_t i = begin; i < end; ++i)
        StallFirstClaimed(data, i);
}

TEST(JobQueueTests, ForEachIndicesAreNotHeldByAStalledThread)
{
    JobQueue queue(3);
    // Also loops long enough that a thread's claims have grown before another one stalls.
    for (int count : {2, 8, 64, 20000})
        for (bool ranges : {false, true})
        {
            StallRecord record;
            record.count = count;
            JobGroupRef handle;
            if (ranges)
                queue.ScheduleJobForEachRange(handle, StallFirstClaimedRun, &record, count, nullptr, JobGroupRef(), 0);
            else
                queue.ScheduleJobForEach(handle, StallFirstClaimed, &record, count, nullptr, JobGroupRef(), 0);
            queue.WaitForGroup(handle);
            EXPECT_TRUE(record.sawTheRest.load()) << count << (ranges ? " in runs" : "");
            EXPECT_EQ(record.done.load(), count);
        }
}

TEST(JobQueueTests, UnstartedDependencyRunsBeforeTheJobThatNeedsIt)
{
    // Without workers this thread runs both jobs, so the unlocked log is enough.
    JobQueue queue(0);
    OrderLog log;
    OrderStep first{&log, "first"}, second{&log, "second"};
    JobGroupRef firstHandle, secondHandle;
    queue.ScheduleJob(firstHandle, AppendName, &first, JobGroupRef(), 0);
    queue.ScheduleJob(secondHandle, AppendName, &second, firstHandle, 0);
    // Only the second group is waited for; the first is reached through the dependency.
    queue.WaitForGroup(secondHandle);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"first", "second"}));
    // The first handle was never waited on, so it still names its group and can report it
    // finished.
    EXPECT_TRUE(JobQueue::IsGroupFinished(firstHandle));
}

TEST(JobQueueTests, ReusedHandleFinishesEarlierGroupBeforeScheduling)
{
    JobQueue queue(0);
    std::atomic<int> firstRan{0}, secondRan{0};
    JobGroupRef handle;
    queue.ScheduleJob(handle, SetFlag, &firstRan, JobGroupRef(), 0);
    EXPECT_EQ(firstRan.load(), 0);
    // The handle still names the first group, so scheduling into it has to finish that group
    // first. This happens inside the call, while the new job stays unrun until the wait.
    queue.ScheduleJob(handle, SetFlag, &secondRan, JobGroupRef(), 0);
    EXPECT_EQ(firstRan.load(), 1);
    EXPECT_EQ(secondRan.load(), 0);
    queue.WaitForGroup(handle);
    EXPECT_EQ(secondRan.load(), 1);
}

TEST(JobQueueTests, EmptySchedulesLeaveOrClearTheHandle)
{
    JobQueue queue(1);
    ForEachRecord record(1);
    JobGroupRef handle;
    queue.ScheduleJobForEach(handle, RecordIndex, &record, 1, nullptr, JobGroupRef(), 0);
    JobGroupRef before = handle;
    // An empty list returns with the group and tag unchanged, so the handle still refers to the
    // earlier for-each.
    queue.ScheduleJobList(handle, nullptr, 0, JobGroupRef(), 0);
    EXPECT_EQ(handle.group, before.group);
    EXPECT_EQ(handle.tag, before.tag);

    // An empty for-each behaves differently from an empty list: it finishes the group the handle
    // named, clears the handle and does not call the completion.
    queue.ScheduleJobForEach(handle, RecordIndex, &record, 0, RecordCompletion, JobGroupRef(), 0);
    EXPECT_TRUE(handle.IsNull());
    EXPECT_EQ(record.completions.load(), 0);
    EXPECT_EQ(record.total.load(), 1); // the earlier group was finished first
}

TEST(JobQueueTests, JobListRunsEveryEntry)
{
    JobQueue queue(2);
    std::atomic<int> flags[5] = {};
    JobListEntry entries[5];
    for (int i = 0; i < 5; ++i)
        entries[i] = JobListEntry{SetFlag, &flags[i]};
    JobGroupRef handle;
    queue.ScheduleJobList(handle, entries, 5, JobGroupRef(), 0);
    queue.WaitForGroup(handle);
    for (std::atomic<int>& flag : flags)
        EXPECT_EQ(flag.load(), 1);
}

TEST(JobQueueTests, StartImmediatelyRunsWithoutAWait)
{
    JobQueue queue(2);
    std::atomic<int> ran{0};
    JobGroupRef handle;
    queue.ScheduleJob(handle, SetFlag, &ran, JobGroupRef(), kJobScheduleStartImmediately);
    // This thread neither waits on the group nor helps it, so the loop ends only when a worker has
    // run the job.
    while (ran.load() == 0)
        std::this_thread::yield();
    // The flag is set inside the job, before its group has finished, so the wait is still needed;
    // it also clears the handle.
    queue.WaitForGroup(handle);
    EXPECT_TRUE(handle.IsNull());
}

TEST(JobQueueTests, ExecuteOneJobRunsQueuedWorkOnTheCaller)
{
    JobQueue queue(0);
    std::atomic<int> ran{0};
    JobGroupRef handle;
    queue.ScheduleJob(handle, SetFlag, &ran, JobGroupRef(), 0);
    // A single call both starts the scheduled group and runs its one job, and the next call finds
    // nothing left.
    EXPECT_TRUE(queue.ExecuteOneJob());
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(JobQueue::IsGroupFinished(handle));
    EXPECT_FALSE(queue.ExecuteOneJob());
}

TEST(JobQueueTests, ShutdownWithUnrunWorkWarns)
{
    s_Warnings.clear();
    // Installed before the inner scope, because the warning comes from the queue's destructor at
    // the end of that scope.
    SetLogPreprocessHook(CaptureWarnings);
    {
        // Declared first and so destroyed last: the job's flag is already gone by then, and the
        // destructor has to drop the job without running it.
        JobQueue queue(0);
        std::atomic<int> ran{0};
        JobGroupRef handle;
        queue.ScheduleJob(handle, SetFlag, &ran, JobGroupRef(), 0);
    }
    SetLogPreprocessHook(nullptr);
    // Compares the whole list, so a second warning or a different one also fails.
    EXPECT_EQ(s_Warnings, (std::vector<std::string>{"Job queue shut down with jobs that never ran"}));
}

TEST(JobBatchSchedulerTests, KickPublishesAChainOfDependentGroups)
{
    for (int workers : {0, 2})
    {
        JobQueue queue(workers);
        ChainState state;
        const int count = 200;
        std::vector<ChainStep> steps(count);
        JobGroupRef last;
        {
            // With these arguments the batch does not kick by itself: all 200 groups are still
            // pending when the loop ends.
            JobBatchScheduler batch(queue, 0, -1);
            for (int i = 0; i < count; ++i)
            {
                steps[i] = ChainStep{&state, i};
                JobGroupRef handle;
                batch.ScheduleJobAfter(handle, RunChainStep, &steps[i], last);
                // A handle is usable before its group is published, so later groups in the same
                // batch can depend on it.
                last = handle;
            }
            EXPECT_EQ(batch.GetPendingGroupCount(), count);
            batch.Kick();
            EXPECT_EQ(batch.GetPendingGroupCount(), 0);
        }
        // The batch is already destroyed here; the handle refers to the queue's group and does not
        // need it.
        queue.WaitForGroup(last);
        EXPECT_EQ(state.next, count) << workers;
        EXPECT_EQ(state.outOfOrder, 0) << workers;
    }
}

TEST(JobBatchSchedulerTests, ThresholdKicksByItselfAndDestructorKicksTheRest)
{
    JobQueue queue(3);
    std::atomic<int> ran[7] = {};
    JobGroupRef handles[7];
    {
        JobBatchScheduler batch(queue, kJobScheduleNoDefaultDependency, -2);
        for (int i = 0; i < 7; ++i)
        {
            batch.ScheduleJobAfter(handles[i], SetFlag, &ran[i]);
            // The pending count runs 1, 2, 0, 1, 2, 0, 1: every third group triggers a kick, and
            // the seventh is left for the destructor.
            EXPECT_EQ(batch.GetPendingGroupCount(), (i + 1) % 3);
        }
    }
    for (int i = 0; i < 7; ++i)
    {
        // Waits after the batch's scope has closed, as the last group is published only by its
        // destructor.
        queue.WaitForGroup(handles[i]);
        EXPECT_EQ(ran[i].load(), 1) << i;
    }
}

TEST(JobFenceListTests, FenceWaitsForEveryRecordedGroup)
{
    for (int workers : {0, 3})
    {
        JobQueue queue(workers);
        ForEachRecord a(100), b(50), c(7);
        JobFenceList list;
        // Room for 4 groups, of which 3 are used, so this test stays clear of the overflow path.
        JobFenceList::Begin(queue, list, 4);
        JobFenceList::ScheduleForEach(queue, list, RecordIndex, &a, 100, JobGroupRef(), RecordCompletion);
        JobFenceList::ScheduleForEach(queue, list, RecordIndex, &b, 50, JobGroupRef(), nullptr);
        JobFenceList::ScheduleForEach(queue, list, RecordIndex, &c, 7, JobGroupRef(), RecordCompletion);
        JobFenceList::End(queue, list);
        // End gives up the recording state; from here on the fence alone stands for all the
        // recorded groups.
        EXPECT_EQ(list.record, nullptr);
        queue.WaitForGroup(list.fence);
        // 100 + 50 + 7 = 157 indices, and two completions because b was scheduled without one.
        EXPECT_EQ(a.total.load() + b.total.load() + c.total.load(), 157) << workers;
        EXPECT_EQ(a.completions.load() + c.completions.load(), 2) << workers;
    }
}

TEST(JobFenceListTests, OverflowingTheCapacityFinishesTheGroupAndLogs)
{
    JobQueue queue(1);
    ForEachRecord a(10), b(10);
    JobFenceList list;
    // Room for one group, so the for-each over b is the one that overflows.
    JobFenceList::Begin(queue, list, 1);
    JobFenceList::ScheduleForEach(queue, list, RecordIndex, &a, 10, JobGroupRef(), nullptr);
    JobFenceList::ScheduleForEach(queue, list, RecordIndex, &b, 10, JobGroupRef(), nullptr);
    // Checked before End and before any wait: the group that did not fit has already been finished
    // inside the scheduling call.
    EXPECT_EQ(b.total.load(), 10);
    JobFenceList::End(queue, list);
    queue.WaitForGroup(list.fence);
    EXPECT_EQ(a.total.load(), 10);
}

TEST(JobRangesTests, BatchCounts)
{
    struct Case
    {
        int32_t elements, minimumBatch, workers, batches;
    };
    // With a minimum of 256, 1000 elements make 4 batches on 3 or 7 workers alike. With a minimum
    // of 1 the worker count sets the limit: 6 batches on 2 workers, 16 on 7, and a single one
    // without workers. A zero minimum or zero elements gives 0.
    const Case cases[] = {
        {1000, 256, 3, 4}, {1000, 256, 7, 4}, {100000, 1, 7, 16}, {100000, 1, 0, 1},
        {100000, 1, 2, 6}, {10, 0, 3, 0}, {0, 5, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobBatchCount(c.elements, c.minimumBatch, c.workers), c.batches)
            << c.elements << "/" << c.minimumBatch << " on " << c.workers;
}

TEST(JobRangesTests, SplitRangesCoverTheLoop)
{
    JobRange ranges[kMaxJobRanges];
    // Asserted, since the loop below reads four entries. Ten elements split into ranges of 3, 3, 3
    // and 1, the last taking what remains.
    ASSERT_EQ(SplitJobRangesForWorkers(ranges, 10, 1, 1), 4);
    const uint64_t starts[] = {0, 3, 6, 9}, counts[] = {3, 3, 3, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].start, starts[i]);
        EXPECT_EQ(ranges[i].count, counts[i]);
        // Every entry carries the total number of ranges, not just the first.
        EXPECT_EQ(ranges[i].rangeCount, 4u);
    }
    EXPECT_EQ(SplitJobRangesForWorkers(ranges, 0, 1, 3), 0);
    // A minimum batch size of 0 still yields one range over everything.
    ASSERT_EQ(SplitJobRangesForWorkers(ranges, 10, 0, 3), 1);
    // Differs from ComputeJobBatchCount, which answers 0 for the same 10 elements with a minimum
    // of 0.
    EXPECT_EQ(ranges[0].count, 10u);
    // 17 elements on 7 workers: 16 batches of 2 cover them in 9 ranges.
    ASSERT_EQ(SplitJobRangesForWorkers(ranges, 17, 1, 7), 9);
    // Eight ranges of 2 cover elements 0 to 15, which leaves element 16 alone in the ninth.
    EXPECT_EQ(ranges[8].start, 16u);
    EXPECT_EQ(ranges[8].count, 1u);
}

TEST(JobQueueGlobalTests, GlobalQueueRunsWorkAndShutsDown)
{
    // Needs a process without a global queue. A test that ran earlier and used a global scheduling
    // call would have created one, and CreateJobQueue would then keep it.
    ASSERT_FALSE(HasJobQueue());
    CreateJobQueue();
    EXPECT_EQ(GetJobWorkerCount(), std::min(ShellGetCPUCount() - 1, 128));
    ForEachRecord record(64);
    JobGroupRef handle;
    ScheduleJobForEach(handle, RecordIndex, &record, 64, RecordCompletion);
    WaitForJobGroup(handle);
    EXPECT_EQ(record.total.load(), 64);
    EXPECT_EQ(record.completions.load(), 1);
    // ParallelForEach returns once every index has run.
    std::vector<std::atomic<int>> bodies(5000);
    // The lambda and the vector are captured by address only, which holds because the call does
    // not return before the last index has run.
    ParallelForEach(int32_t(bodies.size()), [&](uint32_t index) { bodies[index].fetch_add(1); });
    int wrong = 0;
    for (std::atomic<int>& calls : bodies)
        wrong += calls.load() != 1;
    EXPECT_EQ(wrong, 0);
    DestroyJobQueue();
    EXPECT_FALSE(HasJobQueue());

    // A new queue can be made after the old one is destroyed, this time without workers, so that
    // nothing runs until this thread asks.
    CreateJobQueueWithWorkers(0);
    EXPECT_EQ(GetJobWorkerCount(), 0);
    EXPECT_EQ(GetJobBatchCount(100000, 1), 1);
    std::atomic<int> ran{0};
    // The handle was cleared by the earlier wait, so reusing it does not reach for a group of the
    // deleted queue.
    ScheduleJob(handle, SetFlag, &ran);
    EXPECT_TRUE(ExecuteOneJob());
    EXPECT_EQ(ran.load(), 1);
    DestroyJobQueue();
}

TEST(JobQueueTests, DestroyingOneQueueLeavesAnotherRunning)
{
    // The node pools are shared: tearing a queue down must not free nodes the other is using.
    JobQueue busy(2);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread user([&] {
        while (!stop.load())
        {
            // Created anew in each pass, so a lost or repeated index shows up in the pass where it
            // happened.
            ForEachRecord record(40);
            JobGroupRef handle;
            busy.ScheduleJobForEach(handle, RecordIndex, &record, 40, RecordCompletion, JobGroupRef(), 0);
            busy.WaitForGroup(handle);
            if (record.total.load() != 40 || record.completions.load() != 1)
                failures.fetch_add(1);
        }
    });
    for (int i = 0; i < 20; ++i)
    {
        // Built and destroyed in every pass, so its teardown runs 20 times while the other thread
        // keeps scheduling on the busy queue.
        JobQueue shortLived(1);
        ForEachRecord record(10);
        JobGroupRef handle;
        shortLived.ScheduleJobForEach(handle, RecordIndex, &record, 10, nullptr, JobGroupRef(), 0);
        shortLived.WaitForGroup(handle);
        EXPECT_EQ(record.total.load(), 10);
    }
    // The thread is stopped and joined before the test ends, because it uses the busy queue and
    // both atomics by reference.
    stop = true;
    user.join();
    EXPECT_EQ(failures.load(), 0);
}

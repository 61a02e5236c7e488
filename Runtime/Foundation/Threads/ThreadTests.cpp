// Tests of engine threads: running, naming, quitting, joining, priorities and sleeping.
#include "Runtime/Foundation/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/ThreadLocal.h"
#include "Runtime/Foundation/Threads/ThreadScheduler.h"

namespace
{
// Runs real engine threads on the small bodies below and checks what they leave behind: a filled
// probe, the thread's own flags, or messages in this list. The list is fed by a log hook that is
// set only while a LogCapture lives. A body gets its Thread or probe through the untyped data
// pointer, so that object has to outlive the run. One priority test installs a fake scheduler,
// which records each priority asked for.
std::vector<std::string> s_Logged;

void CaptureLog(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t, int32_t)
{
    s_Logged.push_back(message);
}

// Clearing first keeps messages of an earlier test out of the counts. The destructor takes the
// hook off even when a failed ASSERT leaves the test early.
struct LogCapture
{
    LogCapture()
    {
        s_Logged.clear();
        SetLogPreprocessHook(CaptureLog);
    }
    ~LogCapture() { SetLogPreprocessHook(nullptr); }
};

struct NameProbe
{
    // Longer than the 16 bytes Linux allows for a thread name, so a cut name comes from the naming
    // and not from this buffer.
    char name[32];
    bool isMainThread;
};

void* RecordName(void* data)
{
    NameProbe* probe = (NameProbe*)data;
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->isMainThread = Thread::CurrentThreadIsMainThread();
    return nullptr;
}

// Ends only once quit is signaled, so a join that gave no signal would wait forever.
void* LoopUntilQuit(void* data)
{
    Thread* thread = (Thread*)data;
    while (!thread->IsQuitSignaled())
        Thread::Sleep(0.001);
    return nullptr;
}

void* JoinSelf(void* data)
{
    ((Thread*)data)->WaitForExit(false);
    return nullptr;
}

// A scheduler with a range of priorities, as other platforms have.
class FakeScheduler : public ThreadScheduler
{
public:
    // Doubles as the priority a thread finds when it is created; SetParameters overwrites it, so a
    // later read gives the last value applied.
    int current = 40;
    std::vector<int> applied;

    bool GetParameters(pthread_t, int& policy, int& priority) override
    {
        policy = 1;
        priority = current;
        return true;
    }
    bool SetParameters(pthread_t, int, int priority) override
    {
        applied.push_back(priority);
        current = priority;
        return true;
    }
    int GetPriorityMinimum(int) override { return 15; }
    int GetPriorityMaximum(int) override { return 47; }
};
}

TEST(ThreadTests, RunsBodyWithNameCutToPlatformLimit)
{
    struct Case
    {
        const char* given;
        const char* seen;
    };
    // The second name has 16 characters and keeps 15, since the terminating null takes the last
    // byte.
    const Case cases[] = {{"VeltoWorker", "VeltoWorker"}, {"AsyncReadManager", "AsyncReadManage"}};
    for (const Case& c : cases)
    {
        NameProbe probe = {};
        // Preset to the wrong answer, so the check below passes only if the body really wrote the
        // field.
        probe.isMainThread = true;
        Thread thread;
        thread.SetName(c.given);
        thread.Run(RecordName, &probe);
        thread.WaitForExit();
        EXPECT_STREQ(probe.name, c.seen);
        EXPECT_FALSE(probe.isMainThread);
        EXPECT_FALSE(thread.IsRunning());
    }
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

TEST(ThreadTests, WaitForExitSignalsQuitToLoopingBody)
{
    Thread thread;
    thread.Run(LoopUntilQuit, &thread, 256 * 1024);
    // Not a race: the body cannot end before the signal given further down.
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
    // Waiting again has nothing to join.
    LogCapture capture;
    thread.WaitForExit(true);
    EXPECT_TRUE(s_Logged.empty());
}

TEST(ThreadTests, SelfJoinIsLoggedAndDoesNotWait)
{
    LogCapture capture;
    Thread thread;
    thread.SetName("Joiner");
    thread.Run(JoinSelf, &thread);
    // The body returns because its own join does not wait; the owner's join then succeeds quietly.
    while (thread.IsRunning())
        Thread::Sleep(0.001);
    // The joined thread wrote to the list without a lock, so the list is read only after this
    // join.
    thread.WaitForExit();
    // Both messages come from the join inside the body. ASSERT stops here on another count, before
    // the indexing below could run past the end.
    ASSERT_EQ(s_Logged.size(), 2u);
    EXPECT_EQ(s_Logged[0], "***Thread 'Joiner' tried to join itself!***");
    EXPECT_EQ(s_Logged[1].rfind("Error joining threads: ", 0), 0u);
}

TEST(ThreadTests, PriorityLevelsMapOntoSchedulerRange)
{
    struct Case
    {
        int32_t level;
        int32_t expected;
    };
    // Levels are not in order of strength: 4 gives the maximum, 2 the default of 40, 1 gives 27,
    // the whole part of (40 + 15) / 2, and 3 the minimum, as do 0 and -1.
    const Case cases[] = {{4, 47}, {2, 40}, {1, 27}, {3, 15}, {0, 15}, {-1, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(Thread::ComputeSchedulerPriority(c.level, 40, 15, 47), c.expected) << c.level;
}

TEST(ThreadTests, SetPriorityAppliesOnlyChangesOnRunningThread)
{
    FakeScheduler scheduler;
    SetThreadScheduler(&scheduler);
    Thread thread;
    thread.SetPriority(1); // not running: only stored
    thread.Run(LoopUntilQuit, &thread);
    // Still 40 although level 1 was stored before the start: the creation priority is the one
    // found before any level is applied.
    EXPECT_EQ(thread.GetCreationPriority(), 40);
    thread.SetPriority(3);
    thread.SetPriority(3);
    thread.SetPriority(2);
    thread.WaitForExit();
    // The scheduler is a local, so the global pointer is reset before it goes out of scope.
    SetThreadScheduler(nullptr);
    // 27 is the stored level 1, 15 the first call with level 3, whose repeat adds nothing, and 40
    // the return to level 2.
    EXPECT_EQ(scheduler.applied, (std::vector<int>{27, 15, 40}));
}

TEST(ThreadTests, SleepIntervalSplitsSeconds)
{
    struct Case
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    };
    // 0.0000015 s is 1500 ns but gives 1000: the fraction is cut to whole microseconds. Negative
    // time gives zero.
    const Case cases[] = {{1.5, 1, 500000000}, {0.0000015, 0, 1000}, {2.0, 2, 0}, {0.0, 0, 0}, {-1.0, 0, 0}};
    for (const Case& c : cases)
    {
        timespec interval = Thread::SleepInterval(c.seconds);
        EXPECT_EQ(interval.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(ThreadTests, ThreadLocalValueIsPerThread)
{
    ThreadLocalValue value;
    int mine = 1, theirs = 2;
    value.SetValue(&mine);
    // Starts non-null, so the null check below proves that the other thread read an unset value.
    void* seenBefore = &mine;
    void* seenAfter = nullptr;
    std::thread other([&] {
        seenBefore = value.GetValue();
        value.SetValue(&theirs);
        seenAfter = value.GetValue();
    });
    other.join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    EXPECT_EQ(value.GetValue(), &mine);
}

// Tests of the preload manager: the thread's order by priority, integration in queue order
// behind an operation that may not activate, forced completion, operations that must not
// overlap later loading, the budgets, and stopping with work still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadScheduler.h"
#include "Runtime/Player/Loading/PreloadManager.h"

namespace
{
// Perform entries come from the preload thread and integrate entries from the main thread, hence
// the lock. Get returns a copy so that a test can walk the entries while the thread still adds to
// them.
struct Journal
{
    std::mutex mutex;
    std::vector<std::string> entries;
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

// Writes its name to the journal when performed and when integrated, and lets a test choose its
// answers to the manager. The plain fields are set before Queue, whose mutex passes them on to the
// preload thread.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(Journal& journal, const char* name, int priority = 0) : m_Journal(journal), m_Name(name)
    {
        SetPriority(priority);
    }

    void Perform() override
    {
        m_Journal.Add(std::string("perform ") + m_Name);
        if (performDelaySeconds > 0.0)
            Thread::Sleep(performDelaySeconds);
        // Has to be read here, since the allocator belongs to the calling thread and Perform is
        // the part that runs on the preload thread.
        tempAllocatorOnThread = GetMemoryManager().GetThreadTempAllocator() != nullptr;
    }
    bool IntegrateTimeSliced(int budgetMs) override
    {
        lastBudget = budgetMs;
        return true;
    }
    void IntegrateMainThread() override { m_Journal.Add(std::string("integrate ") + m_Name); }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool AllowThreadToContinue() override { return allowContinue; }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }

    std::atomic<bool> allowActivation{true};
    bool allowContinue = true;
    bool mustComplete = false;
    double performDelaySeconds = 0.0;
    std::atomic<int> lastBudget{-1};
    std::atomic<bool> tempAllocatorOnThread{false};

private:
    Journal& m_Journal;
    const char* m_Name;
};

class PreloadManagerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Stopping first ends the thread and returns the manager's references, so the releases
        // below drop the last ones while m_Journal, which the operations refer to, still exists.
        m_Manager.Stop();
        for (RecordingOperation* operation : m_Operations)
            operation->Release();
    }

    RecordingOperation& Make(const char* name, int priority = 0)
    {
        RecordingOperation* operation = new RecordingOperation(m_Journal, name, priority);
        // The fixture keeps the reference the operation was created with, so a test can still
        // inspect it after the manager has let go.
        m_Operations.push_back(operation);
        return *operation;
    }

    // Frames until the condition holds, at most a few seconds.
    template<class Condition>
    bool StepUntil(Condition condition)
    {
        // 2000 frames of 2 ms sleep give a limit of about four seconds. UpdateStep is called
        // directly, so neither MustCompleteNextFrame nor the complete-next-frame setting plays a
        // part.
        for (int frame = 0; frame < 2000; ++frame)
        {
            if (condition())
                return true;
            m_Manager.UpdateStep(0);
            Thread::Sleep(0.002);
        }
        // Looks once more, because the last step may have fulfilled the condition.
        return condition();
    }

    PreloadManager m_Manager;
    Journal m_Journal;
    std::vector<RecordingOperation*> m_Operations;
};

TEST_F(PreloadManagerTest, HigherPriorityIsPerformedFirstAndEqualPrioritiesInQueueOrder)
{
    RecordingOperation& a = Make("a", 0);
    RecordingOperation& b = Make("b", 0);
    RecordingOperation& c = Make("c", 5);
    // Queue does not start the thread; the first step inside WaitForAll does. All three operations
    // are thus waiting when the thread first picks, and the order cannot depend on timing.
    m_Manager.Queue(&a);
    m_Manager.Queue(&b);
    m_Manager.Queue(&c);
    // One reference is the fixture's, the other the queue's.
    EXPECT_EQ(2, a.GetRefCount());
    m_Manager.WaitForAll();

    // Integrate entries may fall anywhere between the perform entries, depending on how fast the
    // thread is, so only the latter are compared.
    std::vector<std::string> performed;
    for (const std::string& entry : m_Journal.Get())
        if (entry.rfind("perform", 0) == 0)
            performed.push_back(entry);
    EXPECT_EQ((std::vector<std::string>{"perform c", "perform a", "perform b"}), performed);
    for (RecordingOperation* operation : {&a, &b, &c})
    {
        EXPECT_TRUE(operation->IsDone());
        // The queue's reference went back once integrated.
        EXPECT_EQ(1, operation->GetRefCount());
        // A waiting caller integrates with the 50 ms budget.
        EXPECT_EQ(50, operation->lastBudget.load());
    }
    // With nothing left to do the thread stays, blocked on the work semaphore.
    EXPECT_TRUE(m_Manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, BudgetsFollowTheThreadPriority)
{
    // Priorities 5 and 6 are beyond the table and fall back to 4.
    const int budgets[] = {2, 4, 10, 4, 50, 4, 4};
    for (int priority = 0; priority < 7; ++priority)
        EXPECT_EQ(budgets[priority], PreloadManager::BudgetForPriority(priority)) << priority;
    // The constructor sets the thread below normal, which gives 4 ms; the frame steps further down
    // must pass the same number to the operation.
    EXPECT_EQ(4, m_Manager.GetIntegrationBudgetMs());

    RecordingOperation& a = Make("a");
    m_Manager.Queue(&a);
    ASSERT_TRUE(StepUntil([&] { return a.IsDone(); }));
    EXPECT_EQ(4, a.lastBudget.load());
}

// A scheduler with priorities 0 to 40 that remembers what each thread was set to.
class RecordingScheduler : public ThreadScheduler
{
public:
    bool GetParameters(pthread_t thread, int& policy, int& priority) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        policy = 0;
        // A thread that was never set reports 20, the middle of the range.
        priority = m_Current.count(thread) ? m_Current[thread] : 20;
        return true;
    }
    bool SetParameters(pthread_t thread, int, int priority) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Current[thread] = priority;
        m_Applied.push_back(priority);
        return true;
    }
    int GetPriorityMinimum(int) override { return 0; }
    int GetPriorityMaximum(int) override { return 40; }
    std::vector<int> Applied()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Applied;
    }

private:
    std::mutex m_Mutex;
    std::map<pthread_t, int> m_Current;
    std::vector<int> m_Applied;
};

TEST_F(PreloadManagerTest, WaitingForAllRaisesTheThreadsSchedulingPriorityAndLowersItAfterwards)
{
    RecordingScheduler scheduler;
    // Installed before the first step starts the thread, so the thread's initial priority is
    // recorded as well.
    ThreadScheduler* previous = SetThreadScheduler(&scheduler);
    RecordingOperation& first = Make("first");
    m_Manager.Queue(&first);
    // Gets the thread running at its own priority first, so that WaitForAll changes the priority
    // of a live thread.
    ASSERT_TRUE(StepUntil([&] { return first.IsDone(); }));
    RecordingOperation& slow = Make("slow");
    slow.performDelaySeconds = 0.05;
    m_Manager.Queue(&slow);
    m_Manager.WaitForAll();
    EXPECT_TRUE(slow.IsDone());
    EXPECT_EQ(Thread::kBelowNormalPriority, m_Manager.GetThreadPriority());
    // The scheduler is a local object, so the thread has to end before the previous scheduler is
    // put back and this one goes away.
    m_Manager.Stop();
    SetThreadScheduler(previous);
    // Below normal while it loads on its own, the maximum while the main thread waits, then back.
    const std::vector<int> applied = scheduler.Applied();
    // At least three settings are expected: the initial one, the raise and the return. The check
    // also keeps the index size() - 2 in range.
    ASSERT_GE(applied.size(), 3u);
    EXPECT_EQ(40, applied[applied.size() - 2]);
    EXPECT_EQ(applied.front(), applied.back());
    EXPECT_LT(applied.back(), 40);
}

TEST_F(PreloadManagerTest, AnOperationThatMayNotActivateHoldsBackLaterIntegrationsUntilWaitForAll)
{
    RecordingOperation& held = Make("held");
    RecordingOperation& later = Make("later");
    held.allowActivation = false;
    m_Manager.Queue(&held);
    m_Manager.Queue(&later);
    // Holding back activation does not stop the thread, which goes on to perform the next
    // operation. From here on both are performed and only integration is blocked.
    ASSERT_TRUE(StepUntil([&] { return later.GetStatus() == PreloadManagerOperation::kPerformed; }));
    for (int frame = 0; frame < 5; ++frame)
        m_Manager.UpdateStep(0);
    EXPECT_EQ(PreloadManagerOperation::kPerformed, held.GetStatus());
    EXPECT_FALSE(held.IsDone());
    EXPECT_FALSE(later.IsDone());

    // Passes a non-zero flag to each step, which overrides the refused activation of the first
    // operation and so frees the second.
    m_Manager.WaitForAll();
    EXPECT_TRUE(held.IsDone());
    EXPECT_TRUE(later.IsDone());
    // Both performs come first because nothing could integrate before WaitForAll; the integrations
    // then keep the order in which the thread took the operations.
    EXPECT_EQ((std::vector<std::string>{"perform held", "perform later", "integrate held", "integrate later"}),
              m_Journal.Get());
}

TEST_F(PreloadManagerTest, AllowingActivationLetsTheFrameStepIntegrate)
{
    RecordingOperation& held = Make("held");
    held.allowActivation = false;
    m_Manager.Queue(&held);
    ASSERT_TRUE(StepUntil([&] { return held.GetStatus() == PreloadManagerOperation::kPerformed; }));
    m_Manager.UpdateStep(0);
    EXPECT_FALSE(held.IsDone());
    held.SetAllowSceneActivation(true);
    // One step is enough: the operation is already performed and its slices report finished, so
    // only the activation was missing.
    m_Manager.UpdateStep(0);
    EXPECT_TRUE(held.IsDone());
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameTurnsTheFrameIntoAWaitForAll)
{
    RecordingOperation& a = Make("a");
    RecordingOperation& urgent = Make("urgent");
    a.performDelaySeconds = 0.02;
    urgent.mustComplete = true;
    // The slow operation is queued ahead and asks for nothing itself. It completes in the same
    // call because the wait goes on until both queues are empty.
    m_Manager.Queue(&a);
    m_Manager.Queue(&urgent);
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(a.IsDone());
    EXPECT_TRUE(urgent.IsDone());
}

TEST_F(PreloadManagerTest, CompletingLoadsNextFrameWaitsForASlowLoadButNotForOneHeldBack)
{
    m_Manager.SetCompletesLoadsNextFrame(true);
    RecordingOperation& slow = Make("slow");
    slow.performDelaySeconds = 0.05;
    m_Manager.Queue(&slow);
    // A single call outlasts the 50 ms of Perform, where a plain step would have returned after
    // starting the thread.
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(slow.IsDone()) << "done in the frame after it was queued";

    // A script holding back the activation keeps it: the frame does not wait for it.
    RecordingOperation& held = Make("held");
    held.allowActivation = false;
    m_Manager.Queue(&held);
    // The refused activation makes this a plain step, which returns with the operation unfinished
    // instead of waiting for it.
    m_Manager.UpdatePreloading();
    EXPECT_FALSE(held.IsDone());
    held.SetAllowSceneActivation(true);
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(held.IsDone());
}

TEST_F(PreloadManagerTest, AnOperationThatMustNotOverlapMakesTheThreadWaitForItsIntegration)
{
    RecordingOperation& collect = Make("collect");
    RecordingOperation& next = Make("next");
    collect.allowContinue = false;
    // Still performing when the first step looks at it, so that step cannot integrate it.
    collect.performDelaySeconds = 0.05;
    m_Manager.Queue(&collect);
    m_Manager.Queue(&next);
    // Starts the thread; nothing is performed yet, so nothing integrates.
    m_Manager.UpdateStep(0);
    // Polls the status without stepping the manager, so the operation is performed but cannot be
    // integrated meanwhile.
    for (int i = 0; i < 2000 && collect.GetStatus() == PreloadManagerOperation::kQueued; ++i)
        Thread::Sleep(0.001);
    ASSERT_EQ(PreloadManagerOperation::kPerformed, collect.GetStatus());
    // Enough time for a free thread to perform the second operation, which has no delay. That it
    // is still kQueued shows the thread waiting for the integration.
    Thread::Sleep(0.03);
    EXPECT_EQ(PreloadManagerOperation::kQueued, next.GetStatus());
    ASSERT_TRUE(StepUntil([&] { return next.IsDone(); }));
    // The first integration precedes the second perform, unlike the journal of the held-back
    // operation, where both performs come first.
    EXPECT_EQ((std::vector<std::string>{"perform collect", "integrate collect", "perform next", "integrate next"}),
              m_Journal.Get());
    // The allocator is expected on the preload thread only if the memory manager is initialized in
    // this test run.
    EXPECT_TRUE(collect.tempAllocatorOnThread.load() || !GetMemoryManager().IsInitialized());
}

// Counters are global because the callbacks are plain functions; the test using them sets both to
// zero first.
int g_Cleanups = 0;
int g_Completions = 0;
void CountCompletion(Object*, void*)
{
    ++g_Completions;
}
void CountCleanup(void*)
{
    ++g_Cleanups;
}

TEST_F(PreloadManagerTest, StoppingReleasesQueuedOperationsWithoutCompletingThem)
{
    g_Cleanups = 0;
    g_Completions = 0;
    RecordingOperation& running = Make("running");
    RecordingOperation& queuedA = Make("queuedA");
    RecordingOperation& queuedB = Make("queuedB");
    running.performDelaySeconds = 0.05;
    m_Manager.Queue(&running);
    m_Manager.Queue(&queuedA);
    m_Manager.Queue(&queuedB);
    m_Manager.UpdateStep(0);
    // Waits up to about a second for the perform entry. The thread is then inside the 50 ms delay
    // when Stop is called, with the other two operations still queued.
    for (int i = 0; i < 1000 && m_Journal.Get().empty(); ++i)
        Thread::Sleep(0.001);
    // Only this operation gets callbacks. Cancelling it must run the cleanup once and never the
    // completion.
    queuedA.SetCoroutineCallback(&CountCompletion, nullptr, nullptr, &CountCleanup);
    m_Manager.Stop();

    EXPECT_FALSE(m_Manager.IsThreadRunning());
    // The operation already taken by the thread is finished and integrated during the stop; only
    // those never taken are dropped.
    EXPECT_TRUE(running.IsDone());
    EXPECT_FALSE(queuedA.IsDone());
    EXPECT_FALSE(queuedB.IsDone());
    EXPECT_EQ(1, queuedA.GetRefCount());
    EXPECT_EQ(1, queuedB.GetRefCount());
    EXPECT_EQ(1, g_Cleanups);
    EXPECT_EQ(0, g_Completions);
    EXPECT_FALSE(m_Manager.HasPendingOperations());
    // A stopping step never restarts the thread.
    m_Manager.Queue(&queuedB);
    // There is queued work and no thread, so the flag is all that prevents a start. The Stop in
    // TearDown returns the queue's new reference.
    m_Manager.UpdateStep(PreloadManager::kStopping);
    EXPECT_FALSE(m_Manager.IsThreadRunning());
}
} // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace
{
// Hands out a fixed number of tasks to whichever thread asks; each task records its thread.
struct CountingStage : GIKit::IStageWorker
{
    explicit CountingStage(int tasks) : remaining(tasks), ranOn(size_t(tasks), -1) {}
    int ExecuteNextTask(int threadIndex) override
    {
        const int task = remaining.fetch_sub(1) - 1;
        if (task < 0)
            return 0;
        ranOn[size_t(task)] = threadIndex;
        finished.fetch_add(1);
        return 1;
    }
    std::atomic<int> remaining;
    std::atomic<int> finished{0};
    std::vector<int> ranOn;
};

// Stops its thread after the first task.
struct StopAtOnce : GIKit::ICompletionProbe
{
    bool IsComplete() const override { return true; }
};

std::vector<GIKit::TaskProcessor> Processors(int count, GIKit::IStageWorker* worker, GIKit::ICompletionProbe* probe = nullptr)
{
    std::vector<GIKit::TaskProcessor> processors(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        processors[size_t(i)] = { worker, probe, i };
    return processors;
}
}  // namespace

TEST(HLRTThreadGroupTest, WorkerCountFromProcessorsAndUsage)
{
    struct Case
    {
        int processors, usage, expected;
    };
    for (Case c : {Case{4, 25, 1}, Case{6, 25, 1}, Case{8, 50, 4}, Case{2, 100, 2}, Case{8, 0, 1}, Case{8, -20, 1},
                   Case{8, 400, 8}, Case{1, 100, 1}, Case{12, 25, 3}})
        EXPECT_EQ(c.expected, ComputeGIWorkerCount(c.processors, c.usage)) << c.processors << " " << c.usage;
    EXPECT_EQ(2, ComputeGIWorkerCount(8, static_cast<const LightmapSettings*>(nullptr)));
}

TEST(HLRTThreadGroupTest, StageReturnsOnlyWhenEveryWorkerFinished)
{
    // No console capture here: the workers print as they start, and the capture is not for threads.
    HLRTThreadGroup* group = new HLRTThreadGroup(4);
    EXPECT_EQ(nullptr, group->GetThread(0));
    group->StopThreads();  // never started: nothing to do
    group->StartThreads();
    ASSERT_NE(nullptr, group->GetThread(3));
    EXPECT_STREQ("GIWorker", group->GetThread(3)->GetName());

    for (int round = 0; round < 20; ++round)
    {
        CountingStage stage(37);
        std::vector<GIKit::TaskProcessor> processors = Processors(4, &stage);
        group->ExecuteStage(processors.data(), "Solvers");
        // Read without waiting: the hand-over itself orders the workers' writes before this.
        ASSERT_EQ(37, stage.finished.load());
        for (int thread : stage.ranOn)
            ASSERT_TRUE(thread >= 0 && thread < 4);
    }
    // Workers that find no task still report, and a probe stops each after one task.
    CountingStage empty(0), few(10);
    StopAtOnce probe;
    std::vector<GIKit::TaskProcessor> none = Processors(4, &empty), once = Processors(4, &few, &probe);
    group->ExecuteStage(none.data(), "Input Lighting");
    group->ExecuteStage(once.data(), "Input Lighting");
    EXPECT_EQ(4, few.finished.load());
    group->Release();
}

TEST(HLRTThreadGroupTest, StartingAgainReplacesTheThreads)
{
    HLRTThreadGroup group(2);
    group.StartThreads();
    group.StartThreads();
    ASSERT_NE(nullptr, group.GetThread(1));
    EXPECT_TRUE(group.GetThread(0)->IsRunning());
    CountingStage stage(5);
    std::vector<GIKit::TaskProcessor> processors = Processors(2, &stage);
    group.ExecuteStage(processors.data(), "Solvers");
    EXPECT_EQ(5, stage.finished.load());
    group.StopThreads();
    EXPECT_EQ(nullptr, group.GetThread(0));
    group.StopThreads();
}

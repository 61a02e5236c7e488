/*
 * Measures the runner's timing in polls instead of seconds: the injected sleep returns at once and
 * only counts its calls. Jobs still run on a real scheduler's web queue, while the test's thread
 * waits for the listener's completion count. Network checks and request starts are noted with the
 * sleep count at that moment, which turns the retry schedule into exact numbers to compare.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Cloud/CloudTestSupport.h"

using namespace CloudTests;

namespace
{
struct Completions : IWebRequestJobListener
{
    std::atomic<int> count{0};
    std::atomic<bool> failed{false};
    std::atomic<int> status{0};
    std::string body;
    void OnJobCompleted(WebRequestJob& job) override
    {
        failed = job.failed;
        status = job.status;
        body.assign(reinterpret_cast<const char*>(job.responseData), job.responseLength);
        // Raised last, because the test's thread waits on this count and then reads the body,
        // which is a plain string.
        ++count;
    }
};

// Counts the polls between the runner's network checks and its requests.
class RunnerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start());
        RunnerServices services;
        services.sleep = [this](double seconds) {
            EXPECT_EQ(seconds, 0.25);
            ++sleeps;
            // The stop comes from inside a sleep, on the web queue's thread, so it falls at an
            // exact poll. Zero means the runner is never stopped this way.
            if (stopAfterSleeps && sleeps.load() == stopAfterSleeps)
                runner.Stop();
        };
        services.reachability = [this] {
            marks.push_back("net" + std::to_string(sleeps.load()));
            // Counts down, so the first reachableAfter checks answer 0 and the later ones 2. With
            // 3 there are four checks in all.
            return reachableAfter-- > 0 ? 0 : 2;
        };
        runner.SetServices(services);
        ASSERT_TRUE(runner.Init(&rest, &scheduler));
        job.listener = &listener;
        job.url = "http://127.0.0.1:1/collect";
    }
    void TearDown() override { scheduler.Stop(); }

    // Works once per test, as it waits for a completion count of exactly 1.
    void Run()
    {
        ASSERT_TRUE(runner.Run(job));
        ASSERT_TRUE(SettleUntil(scheduler, [&] { return listener.count.load() == 1; }));
    }

    CloudJobScheduler scheduler;
    WebRequestRunner runner;
    FakeRest rest;
    Completions listener;
    WebRequestJob job;
    std::vector<int32_t> schedule{5, 10};
    std::atomic<int> sleeps{0};
    int stopAfterSleeps = 0;
    int reachableAfter = 0;
    std::vector<std::string> marks;
};
} // namespace

TEST_F(RunnerTest, WithoutNetworkTheFirstWaitTakesTheSecondEntryThenPollsEveryQuarterSecond)
{
    reachableAfter = 3;
    job.retrySchedule = &schedule;
    Run();
    EXPECT_FALSE(listener.failed);
    // Waits run until more than the delay has passed: 10 s is 41 polls, 0 s one poll each.
    ASSERT_EQ(marks.size(), 4u);
    // The position goes to 1, then 2, and stays there, which gives delays of 10, 0 and 0 seconds:
    // 41 polls, then one and one more.
    EXPECT_EQ(marks[0], "net0");
    EXPECT_EQ(marks[1], "net41");
    EXPECT_EQ(marks[2], "net42");
    EXPECT_EQ(marks[3], "net43");
    // Reset once the network is there, so that retries of the request itself would begin at the
    // first entry.
    EXPECT_EQ(job.retryPosition, 0u);
    EXPECT_EQ(rest.SentCount(), 1u);
}

TEST_F(RunnerTest, UnreadableAnswersAreRetriedByTheScheduleThenEveryQuarterSecond)
{
    job.retrySchedule = &schedule;
    Answer unreadable;
    // With no header line there is nothing to parse, so the runner treats the answer as unreadable
    // and goes by the schedule.
    unreadable.headerText = "";
    unreadable.errorText = "Couldn't connect to server";
    for (int i = 0; i < 4; ++i)
        rest.Queue(unreadable);
    rest.Queue(Answer());
    std::vector<int> requestsAt;
    // Passes its calls on to the fake service and notes how many sleeps had gone by when each
    // request started.
    struct Recording : IRestService
    {
        FakeRest& inner;
        std::atomic<int>& sleeps;
        std::vector<int>& at;
        Recording(FakeRest& i, std::atomic<int>& s, std::vector<int>& a) : inner(i), sleeps(s), at(a) {}
        void Cancel() override { inner.Cancel(); }
        bool StartRequest(const std::string& u, const HeaderMap& h, const void* b, size_t l) override
        {
            at.push_back(sleeps.load());
            return inner.StartRequest(u, h, b, l);
        }
        bool IsDone() override { return inner.IsDone(); }
        const uint8_t* GetResponseData(size_t& l) override { return inner.GetResponseData(l); }
        bool GetResponseHeaders(HeaderMap& h, int& s) override { return inner.GetResponseHeaders(h, s); }
    } recording(rest, sleeps, requestsAt);
    // The fixture's runner is already bound to the plain fake, and Init refuses a runner that is
    // running, so the recording service needs a runner of its own.
    WebRequestRunner second;
    second.SetServices({[&](double) { ++sleeps; }, [] { return 2; }});
    ASSERT_TRUE(second.Init(&recording, &scheduler));
    ASSERT_TRUE(second.Run(job));
    ASSERT_TRUE(SettleUntil(scheduler, [&] { return listener.count.load() == 1; }));
    EXPECT_FALSE(listener.failed);
    EXPECT_EQ(listener.status, 200);
    // A little more than 5 s (21 polls), a little more than 10 s (41), then one poll each.
    EXPECT_EQ(requestsAt, (std::vector<int>{0, 21, 62, 63, 64}));
}

TEST_F(RunnerTest, AnswersWithHeadersCompleteWithTheirStatusUnlessAnUploadNeedsA2xx)
{
    Answer error;
    error.headerText = "HTTP/1.1 500 Internal Server Error\nX: y";
    error.errorText = "500: Internal Server Error";
    error.body = "oops";
    rest.Queue(error);
    // The job has no schedule here, which is what makes it a download.
    Run();
    EXPECT_FALSE(listener.failed) << "a download hears whatever status came";
    EXPECT_EQ(listener.status, 500);
    EXPECT_EQ(listener.body, "oops");

    // An upload keeps its schedule until the server takes it.
    FakeRest uploads;
    uploads.Queue(error);
    Answer ok;
    ok.body = "taken";
    uploads.Queue(ok);
    WebRequestRunner runner2;
    runner2.SetServices(InstantServices());
    ASSERT_TRUE(runner2.Init(&uploads, &scheduler));
    // A single entry of 0 costs one poll between the 500 and the 200.
    std::vector<int32_t> quick{0};
    job.retrySchedule = &quick;
    // The same job can run again because Run clears the results of the first exchange; the
    // listener's count goes on to 2.
    ASSERT_TRUE(runner2.Run(job));
    ASSERT_TRUE(SettleUntil(scheduler, [&] { return listener.count.load() == 2; }));
    EXPECT_FALSE(listener.failed);
    EXPECT_EQ(listener.status, 200);
    EXPECT_EQ(uploads.SentCount(), 2u);
}

TEST_F(RunnerTest, StopWhilePollingFailsTheJobWithinOnePollAndStillReports)
{
    Answer hang;
    hang.hang = true;
    rest.Queue(hang);
    // The polling loop tests IsRunning before it sleeps again, so a stop during the fifth sleep
    // allows no sixth.
    stopAfterSleeps = 5;
    Run();
    EXPECT_TRUE(listener.failed);
    EXPECT_EQ(sleeps.load(), 5) << "the stop is seen at the next poll";
    EXPECT_GE(rest.cancels, 1) << "the request is released after the listener";
    EXPECT_FALSE(runner.Run(job)) << "a stopped runner takes no job";
    EXPECT_FALSE(runner.Stop());
}

/*
 * Checks header parsing on literal texts, then the job scheduler on its two real threads. The
 * scheduler test goes through stop, start and restart before it queues work, and reads the
 * collected results after both queues are drained.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>

#include "Runtime/Cloud/CloudTestSupport.h"

using namespace CloudTests;

TEST(CloudRestService, ParsesStatusAndHeadersOfTheRawHeaderText)
{
    struct Case
    {
        const char* text;
        const char* error;
        int status;
        bool parsed;
    };
    // In the fourth row an error text without a number gives 0 although the status line says 200.
    // The last row shows that the result tells whether any line was read, not whether one was
    // understood.
    const Case cases[] = {
        {"HTTP/1.1 304 Not Modified\netag: abc", nullptr, 304, true},
        {"", nullptr, 200, false},
        {"HTTP/1.1 200 OK\nA: b", "404: Not Found", 404, true},
        {"HTTP/1.1 200 OK", "timed out", 0, true},
        // The player's transport writes its status line this way.
        {"Status: HTTP/1.1 201 Created\nX: y\n", nullptr, 201, true},
        {"garbage line\n", nullptr, 200, true},
    };
    for (const Case& c : cases)
    {
        HeaderMap headers;
        // Starts at a value no row expects, so a parse that leaves it alone fails.
        int status = -1;
        EXPECT_EQ(ParseResponseHeaders(c.text, c.error, headers, status), c.parsed) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
    }

    HeaderMap headers;
    int status = 0;
    ParseResponseHeaders("HTTP/1.1 304 Not Modified\netag: abc\nnocolon:value\nX-Two: a: b\n", nullptr, headers, status);
    EXPECT_EQ(headers["STATUS"], "HTTP/1.1 304 Not Modified");
    EXPECT_EQ(headers["ETAG"], "abc");
    EXPECT_EQ(headers.count("NOCOLON"), 0u) << "a colon without a blank is no header";
    EXPECT_EQ(headers["X-TWO"], "a: b");
    std::string value;
    // The map holds "ETAG", so this passes through the upper-cased second lookup.
    EXPECT_TRUE(FindHeader(headers, "ETag", value));
    EXPECT_EQ(value, "abc");
    EXPECT_FALSE(FindHeader(HeaderMap(), "ETag", value));
    EXPECT_FALSE(FindHeader(headers, "Missing", value));
    // The last two bytes are one accented small letter in UTF-8; they must stay, as just ASCII
    // letters change.
    EXPECT_EQ(ToUpper("ab-Z\xC3\xA9"), "AB-Z\xC3\xA9");
}

TEST(CloudJobScheduler, RunsEachQueueInOrderOnItsOwnThreadAndRestarts)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop());
    ASSERT_TRUE(scheduler.Start());
    EXPECT_FALSE(scheduler.Start());
    EXPECT_TRUE(scheduler.Stop()) << "a stop right after the start joins both threads";
    // The same object must run again after its threads were joined.
    ASSERT_TRUE(scheduler.Start());

    std::mutex mutex;
    std::vector<int> order[2];
    std::set<pthread_t> threads[2];
    std::string names[2];
    // Jobs alternate between the queues. The loop variables are captured by value because they
    // have moved on when a job runs; the results are captured by reference and must outlive the
    // jobs.
    for (int i = 0; i < 200; ++i)
        for (int queue = 0; queue < 2; ++queue)
            ScheduleCall(scheduler, queue, [&, i, queue] {
                std::lock_guard<std::mutex> lock(mutex);
                order[queue].push_back(i);
                threads[queue].insert(pthread_self());
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof(name));
                names[queue] = name;
            });
    // The checks below read the results without the mutex, so both queues must have finished
    // first.
    DrainQueue(scheduler, 0);
    DrainQueue(scheduler, 1);
    for (int queue = 0; queue < 2; ++queue)
    {
        ASSERT_EQ(order[queue].size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(order[queue][i], i);
        // One thread id per queue over 200 jobs, and a different one for the other queue, shows
        // that neither borrows the other's thread.
        EXPECT_EQ(threads[queue].size(), 1u);
    }
    EXPECT_NE(*threads[0].begin(), *threads[1].begin());
    // The OS keeps 15 characters; the engine's thread objects keep the whole names.
    EXPECT_EQ(names[0], std::string(kFileSystemQueueName).substr(0, 15));
    EXPECT_STREQ(kFileSystemQueueName, "CloudJobScheduler::FileSystemJobQueue");
    EXPECT_STREQ(kWWWQueueName, "CloudJobScheduler::WWWJobQueue");
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_FALSE(ScheduleCall(scheduler, 0, [] {})) << "a stopped scheduler takes no job";
}

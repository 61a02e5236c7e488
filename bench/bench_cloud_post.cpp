// A block of 300 events posted to a server on 127.0.0.1 through the cloud service's runner (on its
// web queue, the WWW made and pumped on the main thread) beside a bare libcurl POST of the same
// body and headers to the same server.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "BenchPaired.h"
#include "Classes/LocalHTTPServerTestSupport.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/Shell/ShellURLConnection.h"
#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/DataDispatcher.h"
#include "Runtime/Cloud/WebRequestRunner.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
using namespace VeltoEngine::CloudWebService;

// Compares the time of one POST sent through the cloud service's job runner with that of the same
// POST sent by libcurl directly. Server() sets up the process and a local server once, and
// BlockBody makes the payload that both sides share. The engine side waits on a Completion, which
// the runner's callback fills in, while the main thread pumps the connection. Afterwards both
// status codes and the requests recorded by the server are checked, so a fast failure can't pass
// as a good time.
constexpr int kEvents = 300;

// The static initialiser runs once and in order: memory manager, libcurl, platform web requests,
// then the server. The benchmark calls this first because curl_global_init has to come before
// other libcurl use. The server is allocated and not deleted, so no destructor runs for it at
// exit.
LocalHTTPServer& Server()
{
    static LocalHTTPServer* server = [] {
        GetMemoryManager().ThreadInitialize(0);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        InstallPlatformWebRequests();
        return new LocalHTTPServer();
    }();
    return *server;
}

// The body the dispatcher builds for one block: the header and 300 events of 200 bytes.
std::string BlockBody()
{
    // The finished body is 60,335 bytes: 34 for this opening, 300 events of 200, 299 commas and
    // the closing two characters.
    std::string body = "{\"header\":{\"session\":1},\"events\":[";
    for (int i = 0; i < kEvents; ++i)
    {
        std::string event = "{\"n\":" + std::to_string(i) + ",\"pad\":\"";
        // Pads each event to exactly 200 characters. The opening is at most 16 long, for indices
        // from 100 up, so the unsigned subtraction can't wrap.
        event += std::string(200 - event.size() - 2, 'x') + "\"}";
        body += (i ? "," : "") + event;
    }
    return body + "]}";
}

// Carries the result from the thread that completes the job to the one that waits. The status is
// stored before done is released, so a reader that sees done with acquire also sees the final
// status.
struct Completion : IWebRequestJobListener
{
    std::atomic<bool> done{false};
    std::atomic<int> status{0};
    void OnJobCompleted(WebRequestJob& job) override
    {
        // A failed job is recorded as -1, which can't be mistaken for the 200 that the benchmark
        // requires at the end.
        status.store(job.failed ? -1 : job.status);
        done.store(true, std::memory_order_release);
    }
};

// libcurl treats a smaller return value as a write error and aborts the transfer, so the full size
// is reported. With no callback set, it would write the reply to stdout.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_CloudPostBesideBareLibcurl(benchmark::State& state)
{
    const std::string url = Server().Url("/ok");
    const std::string body = BlockBody();
    // The id is computed once, outside the timing, so neither side is charged for hashing the
    // body.
    const std::string id = DataBlockId(body);

    CloudJobScheduler scheduler;
    scheduler.Start();
    RestService rest;
    WebRequestRunner runner;
    // The runner's 0.25 s poll would measure only the poll: a short sleep, as the transport tests use.
    RunnerServices services;
    services.sleep = [](double) { std::this_thread::sleep_for(std::chrono::microseconds(50)); };
    services.reachability = [] { return 2; };
    runner.SetServices(services);
    runner.Init(&rest, &scheduler);
    const std::vector<int32_t> schedule = {0};

    int engineStatus = 0;
    long bareStatus = 0;
    RunPaired(
        state, "engine/libcurl",
        [&] {
            // The job and its listener live on this stack frame while the runner uses pointers to
            // them, so the lambda must not return before done is set.
            Completion completion;
            WebRequestJob job;
            job.listener = &completion;
            job.runner = &runner;
            job.url = url;
            // The job gets a pointer and a length, so body has to stay unchanged until completion;
            // the same goes for the schedule passed by address below.
            job.body = body.data();
            job.bodyLength = body.size();
            job.requestHeaders = {{"Accept", "*/*"}, {"Content-Type", "application/json"}, {"data_block_id", id}};
            job.retrySchedule = &schedule;
            runner.Run(job);
            // The exchange moves forward through the pumping done on this thread, so a plain
            // blocking wait here would not finish.
            while (!completion.done.load(std::memory_order_acquire))
            {
                PumpWWWExchanges();
                PumpURLConnections(1);
            }
            engineStatus = completion.status.load();
        },
        [&] {
            // A new handle per post means a new connection per post, since cleanup closes the
            // connections that the handle kept.
            CURL* easy = curl_easy_init();
            curl_slist* headers = nullptr;
            headers = curl_slist_append(headers, "Accept: */*");
            headers = curl_slist_append(headers, "Content-Type: application/json");
            headers = curl_slist_append(headers, ("data_block_id: " + id).c_str());
            // A header name with nothing after the colon removes that header. Otherwise libcurl
            // may send "Expect: 100-continue" for a large body and pause for the server's answer,
            // which would add to the bare time.
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            // libcurl doesn't copy this data, so body must outlive the transfer. The explicit
            // length in the next option is passed as curl_off_t because the call is variadic and
            // does no conversion.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
            curl_easy_perform(easy);
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &bareStatus);
            // The list must stay alive until the transfer is over, since libcurl keeps just the
            // pointer to it.
            curl_slist_free_all(headers);
            curl_easy_cleanup(easy);
        });
    runner.Stop();
    scheduler.Stop();
    // Both variables hold the status of the last pass. A bare post that got no response leaves 0,
    // which fails here too.
    if (engineStatus != 200 || bareStatus != 200)
        state.SkipWithError("a post was not answered with 200");
    // The server's record holds posts from both sides, so this also confirms that they sent the
    // same body and both carried the id header.
    for (const LocalHTTPRequest& request : Server().Requests())
        if (request.body != body || request.headers.count("data_block_id") == 0)
        {
            state.SkipWithError("the server received another body or no block id");
            break;
        }
    // The byte rate counts one body per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_CloudPostBesideBareLibcurl)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
} // namespace

// Fuzz target: a whole server answer (header block, error text, body, cut at 0xFF bytes) read by
// the REST parse and completed by the runner, for a download (no schedule) and an upload
// (retried until a later 2xx). Checks the completion's promises.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Cloud/WebRequestRunner.h"
#include "Runtime/Cloud/fuzz/CloudFuzzSupport.h"

using namespace CloudFuzz;

namespace
{
// Aborts so that the fuzzer takes a broken promise for a crash and keeps the input.
void Fail(const char* what)
{
    fprintf(stderr, "cloudanswers: %s\n", what);
    abort();
}

struct Listener : IWebRequestJobListener
{
    int calls = 0;
    WebRequestJob* seen = nullptr;
    std::string body;
    void OnJobCompleted(WebRequestJob& job) override
    {
        ++calls;
        seen = &job;
        if (job.responseLength && !job.responseData)
            Fail("a length without data");
        // Copied here because the response data is only valid until this call returns.
        if (job.responseData)
            body.assign(reinterpret_cast<const char*>(job.responseData), job.responseLength);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // There is at least one piece even for empty input, so the header text can be read without a
    // check; the other two may be absent.
    std::vector<std::string> pieces = Pieces(data, size);
    MemoryAnswer answer;
    answer.headerText = pieces[0];
    // An empty second piece means no error text, which reaches the parse as a null pointer instead
    // of an empty string.
    answer.hasError = pieces.size() > 1 && !pieces[1].empty();
    answer.errorText = pieces.size() > 1 ? pieces[1] : "";
    answer.body = pieces.size() > 2 ? pieces[2] : "";

    HeaderMap headers;
    int status = -1;
    const bool parsed = ParseResponseHeaders(answer.headerText, answer.hasError ? answer.errorText.c_str() : nullptr,
                                             headers, status);
    // Whether the parse succeeds depends on the header text alone: any text at all counts as a
    // line, whatever the error text says.
    if (parsed != !answer.headerText.empty())
        Fail("parsed without a line");
    if (status < 0)
        Fail("a negative status");
    std::string tag;
    // The result is not checked; the call only runs the lookup over whatever headers came out.
    FindHeader(headers, "ETag", tag);
    for (const auto& header : headers)
        if (header.first != ToUpper(header.first))
            Fail("a key not upper-cased");

    for (int upload = 0; upload < 2; ++upload)
    {
        InlineScheduler scheduler;
        MemoryRest rest;
        // Only the first request gets the fuzzed answer; later ones get a plain 200. An upload
        // answered with 404 therefore retries once and completes on its second request.
        rest.answers = {answer};
        WebRequestRunner runner;
        RunnerServices services;
        services.sleep = [](double) {};
        services.reachability = [] { return 2; };
        runner.SetServices(services);
        runner.Init(&rest, &scheduler);
        std::vector<int32_t> schedule{0, 1};
        Listener listener;
        WebRequestJob job;
        job.listener = &listener;
        job.url = "http://127.0.0.1:1/x";
        job.retrySchedule = upload ? &schedule : nullptr;
        runner.Run(job);
        // Runs the job on this thread, so the listener has been called by the time this returns.
        scheduler.Drain();
        if (listener.calls != 1)
            Fail("the listener was not called once");
        if (upload && (job.failed || job.status < 200 || job.status >= 300))
            Fail("an upload completed without a 2xx");
        // A download may fail when its answer cannot be read, so status and body are compared only
        // for one that completed.
        if (!upload && !job.failed && job.status != status)
            Fail("a download completed with another status");
        if (!upload && !job.failed && listener.body != answer.body)
            Fail("the body was not handed over");
    }
    return 0;
}

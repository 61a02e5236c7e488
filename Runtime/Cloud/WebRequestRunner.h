// Runs the cloud service's HTTP exchanges on the web queue: waits for a network when none was
// seen yet, polls the request, retries by the job's schedule and reports to the job's listener.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Cloud/RestService.h"

namespace VeltoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;
class WebRequestRunner;
struct WebRequestJob;

class IWebRequestJobListener
{
public:
    // On the web queue's thread; the response data is valid until it returns.
    virtual void OnJobCompleted(WebRequestJob& job) = 0;
    virtual ~IWebRequestJobListener() {}
};

struct WebRequestJob
{
    virtual ~WebRequestJob() {}

    IWebRequestJobListener* listener = nullptr;
    std::string url;
    // Not owned; empty for a GET.
    const void* body = nullptr;
    size_t bodyLength = 0;
    HeaderMap requestHeaders;
    WebRequestRunner* runner = nullptr;
    // Seconds to wait before each retry; none: an answer that cannot be read fails the job.
    const std::vector<int32_t>* retrySchedule = nullptr;
    uint32_t retryPosition = 0;

    bool failed = false;
    int status = 0;
    HeaderMap responseHeaders;
    const uint8_t* responseData = nullptr;
    size_t responseLength = 0;
};

// Where the runner sleeps and asks for the network; tests make both instant.
struct RunnerServices
{
    std::function<void(double seconds)> sleep;
    // 0 not reachable, 1 through a carrier, 2 through a local network.
    std::function<int()> reachability;
};

class WebRequestRunner
{
public:
    static constexpr double kPollSeconds = 0.25;

    WebRequestRunner();
    void SetServices(RunnerServices services) { m_Services = std::move(services); }

    bool Init(IRestService* rest, ICloudJobScheduler* scheduler);
    // A job waiting or polling notices within one poll and ends as failed.
    bool Stop();
    // Queues the job on the web queue; false when stopped.
    bool Run(WebRequestJob& job);
    bool IsRunning() const { return m_State.load(std::memory_order_acquire) == 1; }

private:
    static void RunJob(void* job);
    void Execute(WebRequestJob& job);
    bool WaitForNetwork(WebRequestJob& job);
    void Sleep() { m_Services.sleep(kPollSeconds); }

    std::atomic<int32_t> m_State{0};
    ICloudJobScheduler* m_Scheduler = nullptr;
    std::atomic<int32_t> m_LastReachability{0};
    IRestService* m_Rest = nullptr;
    RunnerServices m_Services;
};
} // namespace CloudWebService
} // namespace VeltoEngine

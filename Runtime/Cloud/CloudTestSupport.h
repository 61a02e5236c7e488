// Test helpers of the cloud service: a scripted REST service, instant sleeps, waits on the
// scheduler's queues, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/RestService.h"
#include "Runtime/Cloud/WebRequestRunner.h"

namespace CloudTests
{
using namespace VeltoEngine::CloudWebService;

struct Answer
{
    std::string headerText = "HTTP/1.1 200 OK\nContent-Length: 0";
    std::string errorText;
    std::string body;
    // Never done: the runner polls until it stops.
    bool hang = false;
};

struct SentRequest
{
    std::string url;
    HeaderMap headers;
    std::string body;
};

// Answers in the order queued, the last one again once they run out (200 before any); records
// every request.
class FakeRest : public IRestService
{
public:
    void Queue(Answer answer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Answers.push_back(std::move(answer));
    }
    std::vector<SentRequest> Sent()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Sent;
    }
    size_t SentCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Sent.size();
    }
    int cancels = 0;

    void Cancel() override { ++cancels; }
    bool StartRequest(const std::string& url, const HeaderMap& headers, const void* body, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Sent.push_back({url, headers, std::string(static_cast<const char*>(body), length)});
        if (!m_Answers.empty())
        {
            m_Current = m_Answers.front();
            m_Answers.pop_front();
        }
        return true;
    }
    bool IsDone() override { return !m_Current.hang; }
    const uint8_t* GetResponseData(size_t& length) override
    {
        length = m_Current.body.size();
        return reinterpret_cast<const uint8_t*>(m_Current.body.data());
    }
    bool GetResponseHeaders(HeaderMap& headers, int& status) override
    {
        return ParseResponseHeaders(m_Current.headerText,
                                    m_Current.errorText.empty() ? nullptr : m_Current.errorText.c_str(), headers, status);
    }

private:
    std::mutex m_Mutex;
    std::deque<Answer> m_Answers;
    Answer m_Current;
    std::vector<SentRequest> m_Sent;
};

// Runs a job on the queue and waits for it: every job queued there before has run.
inline void DrainQueue(ICloudJobScheduler& scheduler, int index)
{
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    ScheduleCall(scheduler, index, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ran.wait(lock, [&] { return done; });
}

// Both queues, until a condition holds; each round hands work across once. Bounded.
inline bool SettleUntil(ICloudJobScheduler& scheduler, const std::function<bool()>& condition,
                        const std::function<void()>& mainThreadStep = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end)
    {
        if (mainThreadStep)
            mainThreadStep();
        DrainQueue(scheduler, kFileSystemQueue);
        DrainQueue(scheduler, kWWWQueue);
        if (condition())
            return true;
    }
    return false;
}

// Without touching the queues (one of them may be busy until the test acts). Bounded.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A fresh folder below the system's temporary one, removed with the fixture.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/cloud-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

inline RunnerServices InstantServices(int reachability = 2)
{
    RunnerServices services;
    services.sleep = [](double) { std::this_thread::yield(); };
    services.reachability = [reachability] { return reachability; };
    return services;
}
} // namespace CloudTests

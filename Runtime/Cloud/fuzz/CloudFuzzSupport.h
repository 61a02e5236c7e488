// A scheduler that runs its jobs on the calling thread when drained, and a REST service that
// answers from memory, so one fuzz input runs start to end without threads.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Cloud/RestService.h"

namespace CloudFuzz
{
using namespace VeltoEngine::CloudWebService;

class InlineScheduler : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(int, void (*function)(void*), void* argument) override
    {
        m_Jobs.emplace_back(function, argument);
        return true;
    }
    // Bounded: a fault that schedules forever ends the run instead of hanging it.
    void Drain(size_t limit = 100000)
    {
        while (!m_Jobs.empty() && limit-- > 0)
        {
            auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
        }
    }

private:
    std::deque<std::pair<void (*)(void*), void*>> m_Jobs;
};

struct MemoryAnswer
{
    std::string headerText, errorText, body;
    bool hasError = false;
};

// The answers in order, then 200 with no body.
class MemoryRest : public IRestService
{
public:
    std::vector<MemoryAnswer> answers;
    size_t requests = 0;
    std::vector<std::string> bodies;

    void Cancel() override {}
    bool StartRequest(const std::string&, const HeaderMap&, const void* body, size_t length) override
    {
        m_Current = requests < answers.size() ? answers[requests] : MemoryAnswer{"HTTP/1.1 200 OK\n", "", "", false};
        ++requests;
        bodies.emplace_back(static_cast<const char*>(body), length);
        return true;
    }
    bool IsDone() override { return true; }
    const uint8_t* GetResponseData(size_t& length) override
    {
        length = m_Current.body.size();
        return reinterpret_cast<const uint8_t*>(m_Current.body.data());
    }
    bool GetResponseHeaders(HeaderMap& headers, int& status) override
    {
        return ParseResponseHeaders(m_Current.headerText, m_Current.hasError ? m_Current.errorText.c_str() : nullptr,
                                    headers, status);
    }

private:
    MemoryAnswer m_Current;
};

// The input cut at 0xFF bytes.
inline std::vector<std::string> Pieces(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0xFF)
            pieces.emplace_back();
        else
            pieces.back().push_back(char(data[i]));
    }
    return pieces;
}
} // namespace CloudFuzz

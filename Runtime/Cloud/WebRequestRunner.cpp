/*
 * Run clears a job's results and queues it, and RunJob brings it back into Execute on the queue's
 * thread. Execute waits for a network if none was seen, then sends the request until an answer is
 * accepted, the job has no schedule to retry by, or the runner stops. Each way out of its loops
 * leads to the same end: set the failed flag, tell the listener, cancel the request. Stop only
 * clears m_State, which the waits test between polls.
 */
#include "Runtime/Cloud/WebRequestRunner.h"

#include "Platform/Shell/PlatformServices.h"
#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace VeltoEngine
{
namespace CloudWebService
{
WebRequestRunner::WebRequestRunner()
{
    m_Services.sleep = [](double seconds) { Thread::Sleep(seconds); };
    m_Services.reachability = [] { return GetInternetReachability(); };
}

bool WebRequestRunner::Init(IRestService* rest, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != 0)
        return false;
    m_Rest = rest;
    m_Scheduler = scheduler;
    // Stored last with release order, so a thread that reads 1 also sees the two pointers set
    // above.
    m_State.store(1, std::memory_order_release);
    return true;
}

bool WebRequestRunner::Stop()
{
    if (m_State.load() == 0)
        return false;
    m_State.store(0, std::memory_order_release);
    return true;
}

bool WebRequestRunner::Run(WebRequestJob& job)
{
    if (m_State.load(std::memory_order_acquire) == 0)
        return false;
    // The job is borrowed, not copied, and must outlive its completion call. retryPosition is not
    // reset here.
    job.runner = this;
    job.status = 0;
    job.responseHeaders.clear();
    job.responseData = nullptr;
    job.responseLength = 0;
    return m_Scheduler->ScheduleJob(kWWWQueue, &RunJob, &job);
}

void WebRequestRunner::RunJob(void* argument)
{
    WebRequestJob& job = *static_cast<WebRequestJob*>(argument);
    job.runner->Execute(job);
}

namespace
{
uint32_t ScheduleLength(const WebRequestJob& job) { return job.retrySchedule ? uint32_t(job.retrySchedule->size()) : 0; }
// Past the last entry, or without a schedule, the delay is 0, which the wait loops turn into a
// single poll.
double DelayAt(const WebRequestJob& job)
{
    return job.retryPosition < ScheduleLength(job) ? double((*job.retrySchedule)[job.retryPosition]) : 0.0;
}
// Stops one past the last entry, so a job that keeps failing is retried at every poll until the
// runner stops.
void Advance(WebRequestJob& job)
{
    if (job.retryPosition < ScheduleLength(job))
        ++job.retryPosition;
}
} // namespace

bool WebRequestRunner::WaitForNetwork(WebRequestJob& job)
{
    m_LastReachability.store(0);
    if (!IsRunning())
        return false;
    double delay = 0.0, elapsed = 0.0;
    for (;;)
    {
        const int reachability = m_Services.reachability();
        m_LastReachability.store(reachability);
        // A job without a schedule goes on even when nothing is reachable. The stored value then
        // stays 0, so the next job checks again.
        if (reachability != 0 || !job.retrySchedule)
        {
            job.retryPosition = 0;
            return IsRunning();
        }
        // The position moves on before the wait, so the first wait is the second entry.
        Advance(job);
        delay = DelayAt(job);
        elapsed = 0.0;
        while (elapsed <= delay)
        {
            if (!IsRunning())
                return false;
            Sleep();
            elapsed += kPollSeconds;
        }
    }
}

void WebRequestRunner::Execute(WebRequestJob& job)
{
    bool failed = true;
    // Once a network was seen, later jobs skip the check; a connection lost since then shows up as
    // a failed request instead.
    if (m_LastReachability.load() != 0 || WaitForNetwork(job))
    {
        while (IsRunning())
        {
            // A request that cannot be started ends the job as failed at once, with or without a
            // schedule.
            if (!m_Rest->StartRequest(job.url, job.requestHeaders, job.body, job.bodyLength))
                break;
            // A service that can wait is woken when its answer is in; the others are polled.
            bool stopped = false;
            while (!m_Rest->WaitUntilDone(kPollSeconds))
            {
                if (!IsRunning())
                {
                    stopped = true;
                    break;
                }
                if (!m_Rest->CanWait())
                    Sleep();
            }
            if (stopped)
                break;
            const bool parsed = m_Rest->GetResponseHeaders(job.responseHeaders, job.status);
            // An upload (a job with a schedule) is only taken by a 2xx answer; any other keeps
            // the job on its schedule. A download reports whatever status came.
            const bool accepted = !job.retrySchedule || (job.status >= 200 && job.status < 300);
            if ((parsed || job.status == 200) && accepted)
            {
                job.retryPosition = 0;
                job.responseData = m_Rest->GetResponseData(job.responseLength);
                failed = false;
                break;
            }
            if (!job.retrySchedule)
                break;
            const double delay = DelayAt(job);
            double elapsed = 0.0;
            // The test includes the delay itself, so 5 seconds take 21 polls: elapsed runs from 0
            // to 5.0 in steps of 0.25.
            while (elapsed <= delay && IsRunning())
            {
                Sleep();
                elapsed += kPollSeconds;
            }
            if (!IsRunning())
                break;
            // Moves on after the wait, so the first retry uses the first entry, unlike the wait
            // for a network.
            Advance(job);
            // Keeps the refused answer's status and headers from being taken for those of the next
            // one.
            job.status = 0;
            job.responseHeaders.clear();
        }
    }
    job.failed = failed;
    if (job.listener)
        job.listener->OnJobCompleted(job);
    // Comes after the listener, which reads response data that belongs to the REST service. The
    // job itself is no longer touched here.
    m_Rest->Cancel();
}
} // namespace CloudWebService
} // namespace VeltoEngine

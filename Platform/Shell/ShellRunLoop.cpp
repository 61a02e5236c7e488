/*
 * Drains a locked task queue and ticks repeating timers on one thread, against a clock the owner
 * passes in. Run alternates the pump, a turn and a wait; RunTurn empties the queue first and then
 * ticks the due timers. The lock guards the queue alone, so timer calls belong on the thread that
 * runs the loop.
 */
#include "Platform/Shell/ShellRunLoop.h"

#include <time.h>

#include <vector>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
} // namespace

RealClock::RealClock() : m_Start(MonotonicSeconds()) {}

double RealClock::Now()
{
    return MonotonicSeconds() - m_Start;
}

void RealClock::WaitUntil(double time)
{
    const double wait = time - Now();
    if (wait <= 0.0)
        return;
    // nanosleep takes seconds and nanoseconds apart: a wait of 1.25 becomes 1 and 250000000.
    timespec duration;
    duration.tv_sec = time_t(wait);
    duration.tv_nsec = long((wait - double(duration.tv_sec)) * 1e9);
    nanosleep(&duration, nullptr);
}

void ShellRunLoop::Post(Task task)
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Queue.push_back(std::move(task));
}

size_t ShellRunLoop::PendingTaskCount()
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    return m_Queue.size();
}

int ShellRunLoop::AddTimer(double interval, Task task)
{
    // The negated comparison also catches NaN. With an interval of zero the catch-up loop in
    // RunTurn would never end.
    if (!(interval > 0.0))
        interval = 1.0 / 60.0;
    const int id = m_NextTimer++;
    m_Timers[id] = Timer{interval, Now() + interval, false, std::move(task)};
    return id;
}

void ShellRunLoop::RemoveTimer(int timer)
{
    m_Timers.erase(timer);
}

void ShellRunLoop::SetTimerPaused(int timer, bool paused)
{
    auto found = m_Timers.find(timer);
    if (found != m_Timers.end())
        found->second.paused = paused;
}

bool ShellRunLoop::IsTimerPaused(int timer) const
{
    auto found = m_Timers.find(timer);
    return found == m_Timers.end() || found->second.paused;
}

bool ShellRunLoop::NextTimerTime(double& time) const
{
    bool any = false;
    for (const auto& entry : m_Timers)
        if (!entry.second.paused && (!any || entry.second.next < time))
        {
            time = entry.second.next;
            any = true;
        }
    return any;
}

int ShellRunLoop::RunTurn()
{
    std::deque<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        // Swapping under the lock lets the tasks run without it, so a task may call Post without a
        // deadlock.
        tasks.swap(m_Queue);
    }
    int ran = 0;
    for (Task& task : tasks)
    {
        task();
        ++ran;
    }
    const double now = Now();
    // A tick may add or remove timers, so the due ones are chosen first.
    std::vector<int> due;
    // Paused timers are moved ahead as well, so resuming one brings no stored-up ticks.
    for (auto& entry : m_Timers)
    {
        Timer& timer = entry.second;
        if (timer.next > now)
            continue;
        // Missed ticks are dropped: the next one is a whole number of intervals ahead.
        while (timer.next <= now)
            timer.next += timer.interval;
        if (!timer.paused)
            due.push_back(entry.first);
    }
    for (int id : due)
    {
        // An earlier tick of this turn may have removed or paused this timer.
        auto found = m_Timers.find(id);
        if (found == m_Timers.end() || found->second.paused)
            continue;
        // The copy keeps the callable alive while it runs, since a tick may erase its own timer.
        Task task = found->second.task;
        task();
        ++ran;
    }
    return ran;
}

void ShellRunLoop::Run()
{
    while (!m_Stopped)
    {
        if (m_Pump)
            m_Pump();
        if (m_Stopped)
            break;
        RunTurn();
        if (m_Stopped || PendingTaskCount() != 0)
            continue;
        double next = 0.0;
        if (NextTimerTime(next))
            m_Clock->WaitUntil(next);
        else if (m_Pump)
            m_Clock->WaitUntil(Now() + m_IdleWait);
        else
            break;
    }
}

// ShellRunLoop: the main thread's run loop: a queue of tasks that any thread may post, and timers
// (the display link among them) measured on the loop's clock. The headless clock steps by a fixed
// amount and never sleeps; the real clock follows the monotonic time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

class ShellClock
{
public:
    virtual ~ShellClock() {}
    // Seconds since the clock started.
    virtual double Now() = 0;
    // Returns once Now() is at least the given time (a fixed-step clock just moves there).
    virtual void WaitUntil(double time) = 0;
    // True for a FixedStepClock, which a caller may then static_cast to.
    virtual bool IsFixedStep() const { return false; }
};

// Starts at 0 and moves only when waited on.
class FixedStepClock : public ShellClock
{
public:
    double Now() override { return m_Now; }
    void WaitUntil(double time) override
    {
        if (time > m_Now)
            m_Now = time;
    }
    bool IsFixedStep() const override { return true; }

private:
    double m_Now = 0.0;
};

class RealClock : public ShellClock
{
public:
    RealClock();
    double Now() override;
    void WaitUntil(double time) override;

private:
    double m_Start;
};

class ShellRunLoop
{
public:
    typedef std::function<void()> Task;

    explicit ShellRunLoop(ShellClock& clock) : m_Clock(&clock) {}

    // Any thread: the task runs on a later turn, in posting order.
    void Post(Task task);
    size_t PendingTaskCount();

    // A repeating timer whose first tick is one interval from now. Ticks that fall due while the
    // timer is paused, or while an earlier tick is late, are dropped rather than run in a burst.
    int AddTimer(double interval, Task task);
    void RemoveTimer(int timer);
    void SetTimerPaused(int timer, bool paused);
    bool IsTimerPaused(int timer) const;
    bool HasTimer(int timer) const { return m_Timers.count(timer) != 0; }

    // Runs the tasks posted before the turn began, then every timer that is due. Answers how many
    // tasks and ticks ran.
    int RunTurn();
    // Turns until Stop(): between turns, waits for the next timer when no task is queued. With
    // nothing queued and no running timer, it returns (nothing could ever happen again), unless a
    // pump is installed, which is then called on every turn.
    void Run();
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }
    void Restart() { m_Stopped = false; }

    // Called at the start of every turn of Run (the back end's event pump).
    void SetPump(Task pump) { m_Pump = std::move(pump); }
    // The time Run waits for when nothing is queued and no timer runs, while a pump is installed.
    void SetIdleWait(double seconds) { m_IdleWait = seconds; }

    ShellClock& GetClock() { return *m_Clock; }
    double Now() { return m_Clock->Now(); }

private:
    struct Timer
    {
        double interval;
        double next;
        bool paused;
        Task task;
    };
    // The earliest due time of a running timer; false when none runs.
    bool NextTimerTime(double& time) const;

    ShellClock* m_Clock;
    std::mutex m_QueueLock;
    std::deque<Task> m_Queue;
    std::map<int, Timer> m_Timers;
    int m_NextTimer = 1;
    bool m_Stopped = false;
    double m_IdleWait = 0.01;
    Task m_Pump;
};

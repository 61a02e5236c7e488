// DisplayLink: the pause, dispatch and un-pause protocol over the shell's run loop, and the shell frame.
#include "Classes/DisplayLink.h"

#include "Classes/EngineBridge.h"
#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellRunLoop.h"

// Shared with the queued blocks, which keep it alive as the platform's block keeps the controller.
struct DisplayLink::State
{
    // Not owned: the run loop must outlive the link, whose destructor still calls it.
    ShellRunLoop* runLoop = nullptr;
    Frame frame;
    Condition skipFrame;
    // Zero means that no timer has been added.
    int timer = 0;
    int frameInterval = 1;
    bool paused = false;
    bool stopped = false;
    int droppedTicks = 0;

    void Pause(bool value)
    {
        // The flag is kept even without a timer, and Start applies it later. HasTimer guards the
        // call because a queued block can get here after the timer was removed.
        paused = value;
        if (timer != 0 && runLoop->HasTimer(timer))
            runLoop->SetTimerPaused(timer, value);
    }
};

DisplayLink::DisplayLink(ShellRunLoop& runLoop, Frame frame, Condition skipFrame) : m_State(std::make_shared<State>())
{
    m_State->runLoop = &runLoop;
    m_State->frame = std::move(frame);
    m_State->skipFrame = std::move(skipFrame);
}

DisplayLink::~DisplayLink()
{
    // A queued block may still hold the state after this. The mark stops it from calling the frame
    // once the link is gone.
    m_State->stopped = true;
    if (m_State->timer != 0)
        m_State->runLoop->RemoveTimer(m_State->timer);
}

void DisplayLink::Start(int frameInterval)
{
    // A second start changes nothing, not even the interval; SetFrameInterval is the way to change
    // that.
    if (m_State->timer != 0)
        return;
    m_State->frameInterval = frameInterval >= 1 ? frameInterval : 1;
    // The timer holds the state weakly, so it does not prolong its life. The raw pointer is used
    // only after the lock succeeds and stopped is still false.
    std::weak_ptr<State> weak = m_State;
    DisplayLink* self = this;
    m_State->timer = m_State->runLoop->AddTimer(double(m_State->frameInterval) / 60.0, [weak, self] {
        if (std::shared_ptr<State> state = weak.lock())
            if (!state->stopped)
                self->Tick();
    });
    if (m_State->paused)
        m_State->runLoop->SetTimerPaused(m_State->timer, true);
}

void DisplayLink::SetFrameInterval(int frameInterval)
{
    frameInterval = frameInterval >= 1 ? frameInterval : 1;
    if (frameInterval == m_State->frameInterval)
        return;
    m_State->frameInterval = frameInterval;
    if (m_State->timer == 0)
        return;
    // The run loop's timers have a fixed interval: replace this one.
    m_State->runLoop->RemoveTimer(m_State->timer);
    // Start returns at once while a timer number is set, so it must be cleared first. Start also
    // carries a current pause over to the new timer.
    m_State->timer = 0;
    Start(frameInterval);
}

int DisplayLink::GetFrameInterval() const
{
    return m_State->frameInterval;
}

void DisplayLink::Tick()
{
    State& state = *m_State;
    if (state.paused)
    {
        ++state.droppedTicks;
        return;
    }
    // Pausing comes before posting, so a tick that arrives before the block has finished is
    // counted as dropped and does not queue a second frame.
    state.Pause(true);
    std::shared_ptr<State> keep = m_State;
    state.runLoop->Post([keep] {
        if (keep->stopped)
            return;
        // A skipped frame still reaches the un-pause below; otherwise the link would stay paused
        // and drop every later tick.
        if (!(keep->skipFrame && keep->skipFrame()))
            keep->frame();
        keep->Pause(false);
    });
}

bool DisplayLink::IsPaused() const
{
    return m_State->paused;
}

void DisplayLink::SetPaused(bool paused)
{
    m_State->Pause(paused);
}

int DisplayLink::GetTimer() const
{
    return m_State->timer;
}

int DisplayLink::GetDroppedTicks() const
{
    return m_State->droppedTicks;
}

int DisplayLinkIntervalForTargetFrameRate(int targetFrameRate)
{
    // The cast cuts off the fraction: 30 gives 2, 45 gives 1, and 61 gives 0, which raises the
    // assertion. A rate of 0 is caught before the division.
    const int interval = targetFrameRate != 0 ? int(60.0 / double(targetFrameRate)) : 0;
    if (interval < 1)
    {
        ShellAssertionFailure("-[VeltoAppController createDisplayLink]", "Classes/DisplayLink.cpp", __LINE__,
                              "animationFrameInterval >= 1");
        return 1;
    }
    return interval;
}

int DisplayLinkIntervalForFramerateChange(int framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 1;
    // Integer division rounds down: 25 gives 2, and 100 gives 0, which becomes 1 without an
    // assertion.
    const int interval = 60 / framesPerSecond;
    return interval < 1 ? 1 : interval;
}

namespace
{
// Static storage starts as zeros, so every step is null, and skipped by Run, until a layer fills
// it.
ShellFrameSteps g_FrameSteps;

void Run(void (*step)())
{
    if (step != nullptr)
        step();
}
} // namespace

ShellFrameSteps& GetShellFrameSteps()
{
    return g_FrameSteps;
}

void ShellRepaint()
{
    Run(g_FrameSteps.checkOrientationRequest);
    Run(g_FrameSteps.recreateSurfaceIfNeeded);
    // This and the two steps before it run even while the player is paused; only the rendering
    // depends on the pause, which is read afterwards.
    EngineOnRepaint();
    if (!EngineIsPaused())
        ShellRenderFrame();
}

void ShellRenderFrame()
{
    EnginePollInputDevices();
    Run(g_FrameSteps.startFrameRendering);
    EngineRunFrame();
    Run(g_FrameSteps.endFrameRenderingOnDisplays);
    Run(g_FrameSteps.engineEndFrameRendering);
}

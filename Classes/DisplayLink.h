// DisplayLink: the frame driver. A run-loop timer at the display's 60 Hz divided by the frame
// interval stands for the platform's display link; each tick pauses the link and queues one
// frame on the main run loop, which un-pauses it, so ticks that arrive while a frame is queued
// are dropped. Headless runs and tests tick it by hand. Beside it, the shell frame each queued
// frame runs.
#pragma once

#include <functional>
#include <memory>

class ShellRunLoop;

class DisplayLink
{
public:
    typedef std::function<void()> Frame;
    typedef std::function<bool()> Condition;

    // frame runs one shell frame; skipFrame (may be empty) answers true while the application is
    // inactive: the queued block then renders nothing but still un-pauses the link.
    DisplayLink(ShellRunLoop& runLoop, Frame frame, Condition skipFrame);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Adds the timer to the run loop; the interval is 1 or more refreshes of 1/60 s.
    void Start(int frameInterval);
    void SetFrameInterval(int frameInterval);
    int GetFrameInterval() const;

    // One tick (the timer's target): pause, queue the frame, un-pause after it.
    void Tick();
    bool IsPaused() const;
    void SetPaused(bool paused);

    int GetTimer() const;
    // Ticks dropped because a frame was still queued.
    int GetDroppedTicks() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

// The display link's frame interval for the engine's target frame rate (already clamped to
// 30..60 by the engine): (int)(60 / rate). Below 1 raises the assertion "animationFrameInterval >= 1"
// and answers 1.
int DisplayLinkIntervalForTargetFrameRate(int targetFrameRate);
// The interval a frame-rate change asks for: (int)(60 / fps), or 1 when fps <= 0 or the
// quotient is below 1.
int DisplayLinkIntervalForFramerateChange(int framesPerSecond);

// The steps of one shell frame besides the engine's own; empty ones are skipped. Filled by the
// shell layers that own orientation, surfaces and displays.
struct ShellFrameSteps
{
    void (*checkOrientationRequest)();
    void (*recreateSurfaceIfNeeded)();
    void (*startFrameRendering)();
    void (*endFrameRenderingOnDisplays)();
    void (*engineEndFrameRendering)();
};
ShellFrameSteps& GetShellFrameSteps();

// The display link's frame: orientation, surface upkeep, EngineOnRepaint, then, unless the player
// is paused, ShellRenderFrame.
void ShellRepaint();
// Input, frame start, one player-loop step, frame end.
void ShellRenderFrame();

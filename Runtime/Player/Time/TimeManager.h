// TimeManager: the game's clocks: scaled frame time, the fixed-step clock, unscaled real time,
// the frame counters and the time scale.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"

// One clock. Time is 64-bit seconds; deltas are 32-bit.
struct TimeState
{
    double currentTime = 0.0;
    double lastTime = 0.0;
    float deltaTime = 0.0f;
    // Smoothed delta on the frame clock; the fixed clock keeps its timestep here.
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

// Seconds of a monotonic real clock. Tests put a clock of their own in place; null restores the
// platform clock.
typedef double (*RealtimeClock)();
void SetRealtimeClock(RealtimeClock clock);
double GetRealtimeClockNow();

class TimeManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(TimeManager, 5, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TimeManager(MemoryLabel label);

    void Awake(int awakeMode) override;
    void CheckConsistency() override;

    // Once per frame, before input and the fixed steps.
    virtual void Update();
    // One decision of the fixed-step loop: true while a fixed step is due.
    bool StepFixedTime();

    void ResetTime();
    // After a level has loaded: the next frame holds still, the one after is nominal.
    void ResetFrameTiming();
    // The next frame advances by the nominal step instead of the real time that passed.
    void MarkFirstFrame() { firstFrame = true; }

    // Refused with an error outside 0-100 (not-a-number included).
    void SetTimeScale(float scale);
    // Every frame advances by exactly 1 / rate scaled seconds while the rate is 1 or more.
    void SetCaptureFramerate(int32_t rate) { captureFramerate = rate; }

    // Real seconds since the last ResetTime.
    double GetRealtime() const;

    // Read directly by the rest of the engine; see the setters above for the checked writes.
    TimeState fixedTime;
    TimeState dynamicTime;
    // A copy of fixedTime while a fixed step runs, of dynamicTime otherwise.
    TimeState activeTime;
    bool firstFrameAfterReset;
    bool firstFrame;
    bool firstFixedFrame;
    int32_t frameCount;
    int32_t renderFrameCount;
    int32_t captureFramerate;
    double zeroTime;
    double realtimeStartup;
    double levelLoadOffset;
    double unscaledTime;
    double unscaledDeltaTime;
    bool inFixedTimeStep;
    float timeScale;
    float maximumDeltaTime;

private:
    // The fixed timestep to 0.0001-10, the maximum step at least the fixed one, the scale to 0-100.
    void ClampStoredValues();
    // Step 3 of Update: the new frame time, or false when the frame holds still.
    bool ChooseFrameTime(double now, double& frameTime);
};

// Slot 7 of the manager table.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

void RegisterClass_TimeManager();

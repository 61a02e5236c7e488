// TimeManager: the per-frame step, the fixed-step loop, the resets and the stored form (the fixed
// timestep, the maximum allowed timestep and the time scale).
#include "Runtime/Player/Time/TimeManager.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
const float kDefaultFixedTimestep = 0.02f;
const float kNominalFrameTime = 0.02f;
// Serves twice: as the shortest real frame that is accepted, and as the delta at or below which no
// inverse is computed.
const float kMinimumFrameTime = 1e-5f;
const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
const float kMaximumTimeScale = 100.0f;

double PlatformTimeSinceStartup()
{
    // Captured on the first call, so this clock counts from its first reading and not from process
    // start.
    static const uint64_t s_StartTicks = GetPlatformTicks();
    return double(TicksToNanoseconds(GetPlatformTicks() - s_StartTicks)) * 1e-9;
}

RealtimeClock g_RealtimeClock = &PlatformTimeSinceStartup;

// A delta of 0, as at time scale 0, answers 1 instead of dividing by zero.
float InverseOfDelta(float delta)
{
    return delta > kMinimumFrameTime ? 1.0f / delta : 1.0f;
}
} // namespace

void SetRealtimeClock(RealtimeClock clock)
{
    g_RealtimeClock = clock ? clock : &PlatformTimeSinceStartup;
}

double GetRealtimeClockNow()
{
    return g_RealtimeClock();
}

VELTO_IMPLEMENT_CLASS(TimeManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TimeManager)

TimeManager::TimeManager(MemoryLabel label)
    : GlobalGameManager(label),
      firstFrameAfterReset(true),
      firstFrame(true),
      firstFixedFrame(true),
      frameCount(0),
      renderFrameCount(0),
      captureFramerate(0),
      zeroTime(0.0),
      realtimeStartup(0.0),
      levelLoadOffset(0.0),
      unscaledTime(0.0),
      unscaledDeltaTime(0.0),
      inFixedTimeStep(false),
      timeScale(1.0f),
      maximumDeltaTime(1.0f / 3.0f)
{
    // Has to come before ResetTime, which divides by it: 1 / 0.02 gives 50.
    fixedTime.deltaTime = kDefaultFixedTimestep;
    ResetTime();
}

void TimeManager::ResetTime()
{
    dynamicTime.currentTime = dynamicTime.lastTime = 0.0;
    fixedTime.currentTime = fixedTime.lastTime = 0.0;
    dynamicTime.deltaTime = kNominalFrameTime;
    dynamicTime.inverseDeltaTime = 1.0f / kNominalFrameTime;
    dynamicTime.smoothDeltaTime = 0.0f;
    dynamicTime.smoothingWeight = 0.0f;
    fixedTime.inverseDeltaTime = 1.0f / fixedTime.deltaTime;
    activeTime = dynamicTime;
    firstFrameAfterReset = firstFrame = firstFixedFrame = true;
    frameCount = renderFrameCount = 0;
    // Game time and real time share one origin. The fixed timestep, the time scale and the maximum
    // step survive the reset.
    zeroTime = realtimeStartup = GetRealtimeClockNow();
    captureFramerate = 0;
    unscaledTime = unscaledDeltaTime = 0.0;
    levelLoadOffset = 0.0;
}

void TimeManager::ResetFrameTiming()
{
    // Game time carries on from its present value. firstFixedFrame is left alone, so a level load
    // grants no extra fixed step.
    levelLoadOffset = -dynamicTime.currentTime;
    firstFrameAfterReset = firstFrame = true;
}

void TimeManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Loading wakes without a consistency check, and a zero step would never let the fixed loop end.
    ClampStoredValues();
    // Derived after the clamp: a stored step of 0 has become 0.0001 here, giving 10000.
    fixedTime.inverseDeltaTime = 1.0f / fixedTime.deltaTime;
    fixedTime.smoothDeltaTime = fixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    ClampStoredValues();
}

void TimeManager::ClampStoredValues()
{
    // Written so that not-a-number falls to the limit.
    float& step = fixedTime.deltaTime;
    if (!(step >= kMinimumFixedTimestep))
        step = kMinimumFixedTimestep;
    else if (step > kMaximumFixedTimestep)
        step = kMaximumFixedTimestep;
    // Compared with the step already clamped above; a maximum of 0.01 with a step of 0.02 becomes
    // 0.02.
    if (!(maximumDeltaTime >= step))
        maximumDeltaTime = step;
    // A stored scale out of range would let one frame ask for an unbounded number of fixed steps.
    if (!(timeScale >= 0.0f && timeScale <= kMaximumTimeScale))
        timeScale = std::isnan(timeScale) ? 1.0f : timeScale < 0.0f ? 0.0f : kMaximumTimeScale;
}

bool TimeManager::ChooseFrameTime(double now, double& frameTime)
{
    const double d = dynamicTime.currentTime;
    // Capture is tested first, so it advances even the frame after a reset, and a pending hold
    // stays pending until capture ends.
    if (captureFramerate >= 1)
    {
        frameTime = d + double((1.0f / float(captureFramerate)) * timeScale);
        return true;
    }
    if (firstFrameAfterReset)
    {
        // firstFrame stays set, so the frame after the held one takes the nominal branch.
        firstFrameAfterReset = false;
        return false;
    }
    if (firstFrame)
    {
        frameTime = d + double(timeScale * kNominalFrameTime);
        return true;
    }
    // zeroTime is the clock reading at which game time would have been 0. With zeroTime 102.98, d
    // 0.02 and now 103.05, the elapsed real time is 0.05.
    const double elapsed = (now - zeroTime) - d;
    // Limits apply to real time before scaling: 2 seconds at scale 2 advance by 2/3. A clock that
    // ran backwards gets the minimum step. At scale 1 the 64-bit clock difference is used
    // directly, without rounding through float.
    if (elapsed > double(maximumDeltaTime))
        frameTime = d + double(maximumDeltaTime * timeScale);
    else if (elapsed < double(kMinimumFrameTime))
        frameTime = d + double(timeScale * kMinimumFrameTime);
    else if (std::fabs(timeScale - 1.0f) <= 1e-6f)
        frameTime = now - zeroTime;
    else
        frameTime = d + double(timeScale * float(elapsed));
    return true;
}

void TimeManager::Update()
{
    // Counted before the hold is decided, so held frames count too.
    ++frameCount;
    ++renderFrameCount;

    const double now = GetRealtimeClockNow();
    const double sinceStartup = now - realtimeStartup;
    // Needs the previous unscaledTime, hence the order. Neither the clamp nor the scale touches
    // these two.
    unscaledDeltaTime = sinceStartup - unscaledTime;
    unscaledTime = sinceStartup;

    double t = 0.0;
    // A held frame leaves dynamicTime, activeTime and zeroTime as they were.
    if (!ChooseFrameTime(now, t))
        return;

    const double d = dynamicTime.currentTime;
    dynamicTime.lastTime = d;
    dynamicTime.currentTime = t;
    const float delta = float(t - d);
    dynamicTime.deltaTime = delta;
    dynamicTime.inverseDeltaTime = InverseOfDelta(delta);

    // The weight restarts at 0 after a reset or a first frame, so the first smoothed value is that frame's delta.
    dynamicTime.smoothingWeight = dynamicTime.smoothingWeight * 0.8f + 0.2f;
    // Dividing by the accumulated weight keeps the starting 0 out of the average: weight 0.2 gives
    // k = 1, then 0.36 gives about 0.56, settling towards 0.2.
    const float k = 0.2f / dynamicTime.smoothingWeight;
    dynamicTime.smoothDeltaTime = (1.0f - k) * dynamicTime.smoothDeltaTime + k * delta;

    activeTime = dynamicTime;
    // Rebased on every advancing frame, so time cut off by the clamp or changed by the scale is
    // not caught up later.
    zeroTime = now - t;

    if (firstFrame)
    {
        firstFrame = false;
        // The next frame then has k = 1 and its real delta replaces the nominal one.
        dynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    // The first step runs at the current fixed time without advancing it, so one step happens even
    // while game time is still 0.
    if (firstFixedFrame)
    {
        fixedTime.lastTime = fixedTime.currentTime;
        firstFixedFrame = false;
        activeTime = fixedTime;
        inFixedTimeStep = true;
        return true;
    }
    // With a step of 0.02 and game time 0.05 the clock goes to 0.02 and 0.04, then stops; the
    // remaining 0.01 carries over to later frames.
    if (fixedTime.currentTime + double(fixedTime.deltaTime) <= dynamicTime.currentTime)
    {
        fixedTime.lastTime = fixedTime.currentTime;
        fixedTime.currentTime += double(fixedTime.deltaTime);
        activeTime = fixedTime;
        inFixedTimeStep = true;
        return true;
    }
    // The frame clock becomes active again only on this final false answer, so callers must loop
    // until they get it.
    activeTime = dynamicTime;
    inFixedTimeStep = false;
    return false;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        timeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

double TimeManager::GetRealtime() const
{
    // Reads the clock anew on each call, whereas unscaledTime keeps the reading of the last
    // Update.
    return GetRealtimeClockNow() - realtimeStartup;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.Transfer(fixedTime.deltaTime, "Fixed Timestep");
    // Converting reads match fields by these names, and a field absent from the stored data keeps
    // its current value.
    transfer.Transfer(maximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(timeScale, "m_TimeScale");
}

TimeManager& GetTimeManager()
{
    // The slot must be filled; GetTimeManagerPtr answers null when it is empty.
    return *GetTimeManagerPtr();
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerByIndex(kTimeManagerSlot));
}

void RegisterClass_TimeManager()
{
    Object::RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
}

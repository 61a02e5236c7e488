// Script API bindings of VeltoEngine.Time: reads of the time manager (0 without one) and the
// checked time-scale write.
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// T cannot be deduced from the arguments, so each getter names it, while Read is deduced from the
// lambda. The manager is fetched anew on every call, and the lambda runs only when there is one.
template<typename T, typename Read>
T ReadTime(Read read)
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? T(read(*time)) : T(0);
}

// Reads activeTime, whereas GetFixedDeltaTime reads fixedTime, so the two steps can differ within
// one frame.
float GetTime() { return ReadTime<float>([](const TimeManager& t) { return t.activeTime.currentTime; }); }
float GetDeltaTime() { return ReadTime<float>([](const TimeManager& t) { return t.activeTime.deltaTime; }); }
float GetUnscaledTime() { return ReadTime<float>([](const TimeManager& t) { return t.unscaledTime; }); }
float GetUnscaledDeltaTime() { return ReadTime<float>([](const TimeManager& t) { return t.unscaledDeltaTime; }); }
float GetFixedDeltaTime() { return ReadTime<float>([](const TimeManager& t) { return t.fixedTime.deltaTime; }); }
// A result of 0 can mean a scale of zero or no time manager; the caller cannot tell them apart.
float GetTimeScale() { return ReadTime<float>([](const TimeManager& t) { return t.timeScale; }); }
// Read as int32_t, because a float stops holding every whole number above 16777216.
int32_t GetFrameCount() { return ReadTime<int32_t>([](const TimeManager& t) { return t.frameCount; }); }
float GetRealtimeSinceStartup() { return ReadTime<float>([](const TimeManager& t) { return t.GetRealtime(); }); }

// Without a manager the write is dropped silently, and a following GetTimeScale still gives 0. No
// range test happens here; the value goes on unaltered to TimeManager::SetTimeScale.
void SetTimeScale(float scale)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(scale);
}
}

void RegisterBindings_Time()
{
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_time", &GetTime),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_deltaTime", &GetDeltaTime),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_unscaledTime", &GetUnscaledTime),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_unscaledDeltaTime", &GetUnscaledDeltaTime),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_fixedDeltaTime", &GetFixedDeltaTime),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_timeScale", &GetTimeScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::set_timeScale", &SetTimeScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_frameCount", &GetFrameCount),
        VELTO_INTERNAL_CALL("VeltoEngine.Time::get_realtimeSinceStartup", &GetRealtimeSinceStartup),
    };
    RegisterInternalCallList(calls);
}

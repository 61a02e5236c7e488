// AnimationState: time, wrap modes, fades, the final sample, curve arrays and the event walk of
// one legacy clip's playback.
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Zero counts as a direction of its own, so FireEvents can tell a pause from a reversal.
int SpeedSign(float speed)
{
    return speed > 0.0f ? 1 : (speed < 0.0f ? -1 : 0);
}

// A triangle wave between start and stop. For 0 to 1, t = 1.25 gives 1 - |1.25 - 1| = 0.75 on the
// way back, and t = 2.25 gives 0.25 on the way out again. The length is a divisor, so callers rule
// out an empty range first.
float PingPong(float start, float stop, float t)
{
    const float length = stop - start;
    const float x = t - start;
    return start + (length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length));
}
} // namespace

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    ReleaseCurves();
    // Leaves the clip's list of states, which would otherwise keep a link into freed memory.
    RemoveFromList();
    ReleaseScriptHandle();
}

void AnimationState::ReleaseScriptHandle()
{
    if (handle == 0)
        return;
    // The wrapper's first field after the object header is its pointer to this state. It is
    // cleared so that a script still holding the wrapper finds null. If the wrapper has already
    // been collected, there is just the handle to free.
    if (ScriptingObjectPtr wrapper = ScriptingGCHandleGetTarget(handle))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kManagedObjectHeaderSize) = nullptr;
    ScriptingGCHandleFree(handle);
    handle = 0;
}

// The range is half open, so t equal to stop goes through the switch. For 0 to 2 and t = 5, once
// and clamp give 2, loop gives 5 - 2 * 2 = 1, ping-pong gives 1, and the default mode returns 5
// unchanged. Rounding down also serves negative times: -0.5 loops to 1.5.
float AnimationState::WrapTime(float start, float stop, int mode, float t)
{
    if (start <= t && t < stop)
        return t;
    const float length = stop - start;
    switch (mode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return t < start ? start : stop;
    case kWrapLoop:
        // Written as a negated test so that a NaN length is caught along with a zero or negative
        // one, before the division.
        if (!(length > 0.0f))
            return start;
        return start + ((t - start) - length * std::floor((t - start) / length));
    case kWrapPingPong:
        if (!(length > 0.0f))
            return start;
        return PingPong(start, stop, t);
    default:
        return t;
    }
}

void AnimationState::Init(const EngineString& name, AnimationClip* clip, int wrapMode, double clock)
{
    m_Clip = clip;
    if (clip)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        // A state that is initialised again may still be in a clip's list, so it is unlinked
        // before it is added.
        RemoveFromList();
        clip->GetLegacyStates().PushBack(*this);
        SetFlag(kHasEvents, clip->HasEvents());
    }
    m_Name = name;
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_AutoFadeLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    // The first advance is measured from this clock.
    m_LastUpdate = clock;
    m_Layer = 0;
    m_Speed = 1.0f;
    SetFlag(kFading | kEnabled | kStopAtFadeEnd | kQueuedClone | kAutoFadeStarted | kMarkedForDestruction, false);
    SetCursorState(kCursorReseek);
    // Has to come after the clip range and the speed are set, since the stop time is worked out
    // from both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, 0.0f);
    m_DirtyMask = kRebindDirty | kSortDirty;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, mode, float(m_Time));
    // The stop time is the end that playback is heading for. With a range of 0 to 1, once stops at
    // 1 at speed 1 and at 0 at speed -1. The other modes get an infinity, a point that is not
    // reached.
    if (mode == kWrapDefault || mode == kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? m_ClipStop : m_ClipStart;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, float(t));
    // The event cursor belongs to the old time. A reseek places it from the new one, so events
    // jumped over do not fire.
    SetCursorState(kCursorReseek);
}

void AnimationState::SetEnabled(bool enable, double clock)
{
    // Stamped on the change from disabled to enabled alone. Stamping a running state would drop
    // the time since its last update.
    if (enable && !IsEnabled())
        m_LastUpdate = clock;
    SetFlag(kEnabled, enable);
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is cleared below. A queued clone is merely marked here, not
    // deleted, so callers can go on using the state after Stop.
    if (IsEnabled() && HasFlag(kQueuedClone))
        SetFlag(kMarkedForDestruction, true);
    SetFlag(kEnabled, false);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, 0.0f);
    SetFlag(kFading | kStopAtFadeEnd, false);
    SetCursorState(kCursorReseek);
}

// The rate is weight per second: from 0.2 to 1 in 0.4 s it is 2. Lengths up to 0.001 use a huge
// factor in place of a division by almost nothing. A running fade to the same target keeps its
// rate if that is faster, so repeated calls do not slow it down.
void AnimationState::Fade(float target, float length, bool stopAtEnd)
{
    const float rate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    const bool keepRunning =
        IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(m_FadeRate) > std::fabs(rate);
    if (!keepRunning)
        m_FadeRate = rate;
    // A weight already at its target gives a rate near zero, and FadeStep would not see it pass
    // the target. The large rate ends the fade at the next step that has any length, which also
    // carries out a requested stop.
    if (std::fabs(m_FadeRate) <= 0.0001f)
        m_FadeRate = 100000.0f;
    m_FadeTarget = target;
    SetFlag(kFading | kStopAtFadeEnd | kAutoFadeStarted, false);
    SetFlag(kStopAtFadeEnd, stopAtEnd);
    SetFlag(kFading, true);
}

void AnimationState::SetWeightImmediate(float weight)
{
    m_Weight = weight;
    SetFlag(kFading | kStopAtFadeEnd | kAutoFadeStarted, false);
}

// Returns true when the end of the fade stopped the state. The weight has to pass the target, not
// just meet it: 0.9 at rate 2 for 0.1 s gives 1.1, which is past 1 and is set back to 1.
bool AnimationState::FadeStep(float dt, bool force)
{
    m_Weight += m_FadeRate * dt;
    const bool ended = force || (m_FadeRate > 0.0f && m_Weight > m_FadeTarget) ||
                       (m_FadeRate <= 0.0f && m_Weight < m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading | kAutoFadeStarted, false);
    if (HasFlag(kStopAtFadeEnd))
    {
        // Stop resets the wrapped time, so the time of the last pose is kept first for
        // BeginFinalSample.
        m_StopSampleTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

bool AnimationState::UpdateTime(Component& component, double clock)
{
    // The subtraction is done in double and narrowed afterwards, so small steps stay exact when
    // the clock is large.
    const float dt = float(clock - m_LastUpdate);
    m_LastUpdate = clock;
    const float step = m_Speed * dt;
    // At speed zero, time and events stand still, but the fades below still advance by dt.
    if (step != 0.0f)
    {
        m_Time += step;
        const float oldWrapped = m_WrappedTime;
        const float moved = m_WrappedTime + step;
        float wrapped = moved;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            break;
        case kWrapOnce:
        case kWrapClampForever:
            wrapped = m_Time < double(m_ClipStart) ? m_ClipStart : (m_Time > double(m_ClipStop) ? m_ClipStop : float(m_Time));
            break;
        case kWrapLoop:
            // Inside the range the wrapped time is simply moved along. On leaving it, the value is
            // rebuilt from the full time: with 0 to 1, a time of 1.2 becomes 0.2.
            if (!(moved >= m_ClipStart && moved < m_ClipStop))
            {
                const double length = double(m_ClipStop) - double(m_ClipStart);
                const double x = m_Time - double(m_ClipStart);
                wrapped = length > 0.0 ? float(double(m_ClipStart) + (x - length * std::floor(x / length))) : m_ClipStart;
            }
            break;
        case kWrapPingPong:
            // Computed from the full time, because the wrapped time alone does not tell which way
            // a ping-pong is running.
            wrapped = m_ClipStop > m_ClipStart ? PingPong(m_ClipStart, m_ClipStop, float(m_Time)) : m_ClipStart;
            break;
        default:
            ErrorString("Unknown wrapMode");
            break;
        }
        // The events fire while m_WrappedTime still holds the old time, since a reseek in
        // FireEvents starts its search there.
        if (HasFlag(kHasEvents) && m_Clip)
            FireStepEvents(component, oldWrapped, wrapped);
        // An event handler may have set another time. The new value is stored only if the old one
        // is still in place.
        if (m_WrappedTime == oldWrapped)
            m_WrappedTime = wrapped;
    }

    bool result = false;
    if (!HasFlag(kAutoFadeStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time is past the start of the automatic fade-out. With stop time 1 and fade
        // length 0.25, a time of 0.9 is 0.15 past it. In reverse playback the fade starts that
        // length above the stop time.
        const double over = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_AutoFadeLength)
                                            : (double(m_StopTime) + m_AutoFadeLength) - m_Time;
        if (float(over) > 0.0f)
        {
            Fade(0.0f, m_AutoFadeLength, true);
            // Set after the call, because Fade clears this flag.
            SetFlag(kAutoFadeStarted, true);
            // The fade is moved on by the time already past its start. With no fade length it is
            // forced to end at once, which stops the state.
            result = FadeStep(float(over), m_AutoFadeLength == 0.0f);
        }
    }
    // If the step above stopped the state, the fading flag is clear, so a true result is not
    // overwritten here.
    if (IsFading())
        result = FadeStep(dt, false);
    return result;
}

// The walks of one advance: one in the playing direction, two when a loop wraps or a ping-pong
// turns, with the cursor reset to the new start between them.
void AnimationState::FireStepEvents(Component& component, float oldWrapped, float newWrapped)
{
    const int count = int(m_Clip->GetEvents().size());
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == kWrapLoop)
    {
        // A loop has wrapped when the clip time moved against the playing direction. Going from
        // 0.9 to 0.2 in a range of 0 to 1, the first walk fires an event at 0.95 and the second
        // one at 0.1.
        const bool wrapped = forward ? newWrapped < oldWrapped : newWrapped > oldWrapped;
        if (!wrapped)
        {
            FireEvents(forward, component, false, newWrapped, 0.0, 0.0);
            return;
        }
        // Zero means that a handler changed the playback, so the second walk would work from an
        // outdated plan.
        if (FireEvents(forward, component, false, forward ? m_ClipStop : m_ClipStart, 0.0, 0.0) == 0)
            return;
        m_EventCursor = forward ? 0 : count - 1;
        // Marked ready so that the second walk starts at the cursor just set and does not search
        // from the old wrapped time.
        SetCursorState(kCursorReady);
        FireEvents(forward, component, false, newWrapped, 0.0, 0.0);
        return;
    }
    if (m_WrapMode == kWrapPingPong && m_ClipStop > m_ClipStart)
    {
        // The phase before and after: even phases play forward in clip time, odd ones back.
        const double length = double(m_ClipStop) - double(m_ClipStart);
        // Rounding down keeps the parity right before the clip start as well: a time just below it
        // is in phase -1, which counts as odd.
        const double phase = std::floor((m_Time - double(m_ClipStart)) / length);
        const bool clipForwardNow = (int64_t(phase) % 2 == 0) == forward;
        const bool movingForward = newWrapped >= oldWrapped;
        // Example of a turn in a range of 0 to 1: from 0.9 a step of 0.15 gives time 1.05, phase 1
        // and wrapped time 0.95. Clip time rose although phase 1 runs backwards, so the first walk
        // goes forward to 1 and the second back to 0.95.
        if (movingForward == clipForwardNow || newWrapped == oldWrapped)
        {
            FireEvents(movingForward, component, !clipForwardNow, newWrapped, m_ClipStart, 0.0);
            return;
        }
        // A turn: out to the end the clip was heading for, then back.
        const bool outward = !clipForwardNow;
        if (FireEvents(outward, component, clipForwardNow, outward ? m_ClipStop : m_ClipStart, m_ClipStart, 0.0) == 0)
            return;
        m_EventCursor = clipForwardNow ? 0 : count - 1;
        SetCursorState(kCursorReady);
        FireEvents(clipForwardNow, component, !clipForwardNow, newWrapped, m_ClipStart, 0.0);
        return;
    }
    FireEvents(forward, component, false, newWrapped, 0.0, 0.0);
}

// Fires events from the cursor up to and including the time to. A result of 0 means that a handler
// moved, reversed or paused the playback and the caller must drop any further walk.
int AnimationState::FireEvents(bool forward, Component& component, bool mirror, float to, double baseTime,
                               double wholeTimeOffset)
{
    AnimationClip::Events& events = m_Clip->GetEvents();
    // The search includes the current time and relies on the events being sorted by time. With
    // events at 0.2, 0.5 and 0.8 and a wrapped time of 0.5, both directions start at index 1.
    if (GetCursorState() == kCursorReseek)
    {
        const int count = int(events.size());
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventCursor = found;
            SetCursorState(kCursorReady);
        }
        else
        {
            // Nothing lies ahead: the cursor leaves the list, so no event behind the new time fires.
            m_EventCursor = forward ? count : -1;
            SetCursorState(kCursorExhausted);
        }
    }
    if (m_EventCursor < 0)
        return 1;
    // Speed and time are noted before any handler runs, to tell afterwards what a handler changed.
    const int startSign = SpeedSign(m_Speed);
    const double startTime = m_Time;
    // The clip and the number of events are read again on each round, because a handler can change
    // both.
    while (m_Clip && m_EventCursor < int(m_Clip->GetEvents().size()))
    {
        const int index = m_EventCursor;
        AnimationEvent& event = m_Clip->GetEvents()[size_t(index)];
        if (forward ? event.time > to : event.time < to)
            return 1;
        // Copied before the call, since the reference into the event list may not outlive a
        // handler that edits the list.
        const float eventTime = event.time;
        FireAnimationEvent(event, component, this, nullptr, nullptr);
        if (m_Clip == nullptr)
            return 1;
        // The cursor was placed before the loop, so a reseek request seen here was made during the
        // handler.
        if (GetCursorState() == kCursorReseek)
        {
            // Either the direction is the same or the handler chose a time of its own. Its values
            // stay, and the next walk searches from them.
            if (SpeedSign(m_Speed) == startSign || m_Time != startTime)
                return 0;
            // The handler reversed or stopped playback and left the time: resume at this event.
            m_WrappedTime = eventTime;
            const double local = double(eventTime) - baseTime;
            // A mirrored walk gets a negative time: with base 0, an event at 0.4 gives -0.4, which
            // ping-pongs to 0.4 again but in a phase of the opposite direction.
            m_Time = (mirror ? -local : local) + wholeTimeOffset;
            if (m_Speed == 0.0f)
            {
                m_EventCursor = index;
                SetCursorState(kCursorPaused);
            }
            else
            {
                // After a reversal the cursor moves to the neighbour on the other side, so the
                // event that has just fired is not the first one met on the way back.
                m_EventCursor = forward ? index - 1 : index + 1;
                SetCursorState(kCursorReady);
            }
            return 0;
        }
        m_EventCursor += forward ? 1 : -1;
        if (m_EventCursor < 0)
            return 1;
    }
    return 1;
}

// Lets a state that stopped at the end of a fade be sampled once more at its last time. The swap
// is its own inverse, so each call needs one matching EndFinalSample, with no time change in
// between.
void AnimationState::BeginFinalSample()
{
    std::swap(m_WrappedTime, m_StopSampleTime);
    m_SavedWeight = m_Weight;
    // A fade-out has left the weight at zero by now; a tiny positive weight takes its place for
    // the sample.
    m_Weight = 0.0001001f;
    SetFlag(kEnabled, true);
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_StopSampleTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

void AnimationState::AllocateCurves(uint32_t count)
{
    ReleaseCurves();
    m_Curves = count ? static_cast<const void**>(VELTO_MALLOC(MemoryLabel::Animation, sizeof(void*) * count)) : nullptr;
    // Entries start as null, so an unbound curve can be told from a bound one. The loop also copes
    // with a null array, from a count of zero or a failed allocation.
    for (uint32_t i = 0; m_Curves && i < count; ++i)
        m_Curves[i] = nullptr;
    SetFlag(kOwnsCurves, true);
}

void AnimationState::ReleaseCurves()
{
    // A shared array is just forgotten here; freeing it is left to the state that allocated it.
    if (HasFlag(kOwnsCurves) && m_Curves)
        VELTO_FREE(MemoryLabel::Animation, m_Curves);
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::ShareCurves(AnimationState& other)
{
    ReleaseCurves();
    // The array still belongs to the other state, so this pointer is good only until that state
    // releases or reallocates its curves.
    m_Curves = other.m_Curves;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        SetFlag(kHasEvents, clip->HasEvents());
    }
    else
    {
        // Null means that the clip is going away. The last range is kept, so the time functions
        // still have bounds to work with.
        m_Clip = nullptr;
        SetFlag(kHasEvents, false);
    }
    // Curves bound to the old clip data no longer match in either case. The flag is added, so
    // other pending work is kept.
    m_DirtyMask |= kRebindDirty;
}

void UpdateLegacyStatesOfClip(AnimationClip* clip, ListHead& states)
{
    for (ListElement* e = states.First(); e != states.End(); e = e->GetNext())
        static_cast<AnimationState*>(e)->OnClipChanged(clip);
    // The states are unlinked after the walk, which needs their links to move on. Init put them in
    // the clip's own list, and they must not stay linked to it once the clip is gone.
    if (clip == nullptr)
        while (!states.empty())
            states.First()->RemoveFromList();
}

// AnimationState: the playback record of one legacy clip inside an Animation component: time,
// speed, weight, wrap mode, layer, fading, the walk over the clip's events and the per-property
// curves the component's binding gives it.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Mono/ScriptingWrappers.h"

class AnimationClip;
class Component;

// The handle holder comes first: a script AnimationState's first field is the state's address.
class AnimationState : public ScriptingHandleHolder, public ListElement
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x0001,
        kEnabled = 0x0002,
        kStopAtFadeEnd = 0x0004,
        kQueuedClone = 0x0008,
        kOwnsCurves = 0x0010,
        kAutoFadeStarted = 0x0020,
        kMarkedForDestruction = 0x0040,
        kHasEvents = 0x0080,
        kCursorStateMask = 0x0600,
    };
    // The event cursor's mark (bits 0x0600).
    enum CursorState
    {
        kCursorReady = 0,
        kCursorReseek = 1,
        kCursorExhausted = 2,
        kCursorPaused = 3,
    };
    enum WrapMode
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8,
    };
    enum DirtyBits
    {
        kRebindDirty = 1,
        kSortDirty = 2,
    };

    AnimationState() = default;
    ~AnimationState();
    // The script wrapper forgets the state and the handle goes; run where scripts run, since the
    // state's memory may go later on another thread.
    void ReleaseScriptHandle();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // The time mapped into [start, stop] by a wrap mode; any time inside the range is itself.
    static float WrapTime(float start, float stop, int mode, float t);

    void Init(const EngineString& name, AnimationClip* clip, int wrapMode, double clock);
    void SetWrapMode(int mode);
    void SetTime(double t);
    // Enabling a stopped state restarts its clock, so time spent disabled is not played.
    void SetEnabled(bool enable, double clock);
    void Stop();
    void Fade(float target, float length, bool stopAtEnd);
    void SetWeightImmediate(float weight);
    void SetAutoFadeLength(float length) { m_AutoFadeLength = length; }
    // Advances to the clock (enabled states only); true when a fade stopped the state.
    bool UpdateTime(Component& component, double clock);
    void BeginFinalSample();
    void EndFinalSample();

    void AllocateCurves(uint32_t count);
    void ReleaseCurves();
    void ShareCurves(AnimationState& other);

    // Walks the clip's events from the cursor up to `to`: 1 when the walk ended by itself, 0 when a
    // handler re-timed the state.
    int FireEvents(bool forward, Component& component, bool mirror, float to, double baseTime, double wholeTimeOffset);
    // The clip side: new range and event mark when the clip woke, or the clip gone (null).
    void OnClipChanged(AnimationClip* clip);

    // Accessors.
    const EngineString& GetName() const { return m_Name; }
    const EngineString& GetSourceName() const { return m_SourceName; }
    void SetSourceName(const EngineString& name) { m_SourceName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    int GetCursorState() const { return (m_Flags & kCursorStateMask) >> 9; }
    void SetCursorState(int state) { m_Flags = uint16_t((m_Flags & ~kCursorStateMask) | ((state & 3) << 9)); }
    int32_t GetEventCursor() const { return m_EventCursor; }
    void SetEventCursor(int32_t cursor) { m_EventCursor = cursor; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetStopTime() const { return m_StopTime; }
    float GetClipStart() const { return m_ClipStart; }
    float GetClipStop() const { return m_ClipStop; }
    double GetLastUpdate() const { return m_LastUpdate; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeRate() const { return m_FadeRate; }
    uint32_t TakeDirtyMask()
    {
        const uint32_t mask = m_DirtyMask;
        m_DirtyMask = 0;
        return mask;
    }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    const void* const* GetCurves() const { return m_Curves; }
    const void*& CurveAt(uint32_t index) { return m_Curves[index]; }

private:
    // The fade step: true when the fade ended and stopped the state.
    bool FadeStep(float dt, bool force);
    void FireStepEvents(Component& component, float oldWrapped, float newWrapped);

    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdate = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_StopTime = 0.0f;
    float m_AutoFadeLength = 0.0f;
    float m_FadeTarget = 0.0f;
    float m_FadeRate = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    uint32_t m_DirtyMask = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_StopSampleTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 1.0f;
    AnimationClip* m_Clip = nullptr;
    EngineString m_Name;
    EngineString m_SourceName;
};

// Tells a clip's legacy states that it woke (with the clip) or is being destroyed (with null).
void UpdateLegacyStatesOfClip(AnimationClip* clip, ListHead& states);

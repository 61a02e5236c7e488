// Animation events: dispatch of one event to the scripts of a game object, and the animator's walk
// over a clip's events between two clip times.
#include "Runtime/Animation/AnimationEvents.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Carries an animation event from a clip's timeline to script methods. The animator goes through
// the clip records of its last evaluation and asks the clip to walk its events between the
// previous and current time. Events passed on the way are dispatched to script components of the
// animated game object that have a method of the event's name, with one argument chosen by the
// parameter's class. Handlers are arbitrary script code that may change the event list, the
// components or the animator, so the loops read their state again after a call.
constexpr int kMonoBehaviourClassID = 114;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Sets the flag that disallows immediate destruction for the length of a scope. The old value is
// read by the member initializer, before the constructor body changes it, so a nested guard
// restores true and only the outermost one restores the original value.
struct ImmediateDestroyGuard
{
    bool previous = IsImmediateDestroyDisallowed();
    ImmediateDestroyGuard() { SetImmediateDestroyDisallowed(true); }
    ~ImmediateDestroyGuard() { SetImmediateDestroyDisallowed(previous); }
};

// Looks in the instance map only. ID 0, a missing map and an unknown ID give null.
Object* FindLoadedObject(int32_t instanceID)
{
    InstanceIDMap* map = instanceID ? GetInstanceIDMap() : nullptr;
    if (map == nullptr)
        return nullptr;
    InstanceIDMap::const_iterator found = map->find(instanceID);
    return found != map->end() ? found->second : nullptr;
}

ScriptingObjectPtr ScriptingObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // A script component already has its own script instance, so that is returned; other objects
    // go through the general wrapper lookup.
    if (object->GetClassIDVirtual() == kMonoBehaviourClassID)
        return static_cast<MonoBehaviour*>(object)->GetInstance();
    return GetScriptingObject(object);
}

// A method name as scripts can declare one; anything else names no method.
bool IsIdentifier(const EngineString& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 up count as letters, so names with non-ASCII characters in UTF-8 pass
        // without being decoded.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        // A digit is accepted anywhere but first: "Hit2" passes, "2Hit" does not, and "Not a name"
        // fails at its first space.
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// The argument for the method's parameter; false for a signature events cannot call.
bool AddEventArgument(ScriptingInvocation& invocation, const AnimationEvent& event, ScriptingMethodPtr method,
                      const CommonScriptingClasses& common)
{
    // A method without parameters is callable as it is, and nothing is added to the invocation.
    const int count = GetScriptingMethodParamCount(method);
    if (count == 0)
        return true;
    if (count != 1)
        return false;
    ScriptingClassPtr klass = GetScriptingClassFromType(GetScriptingMethodParamType(method, 0));
    if (klass == nullptr)
        return false;
    // The exact classes are compared first, then object subclasses, then enums. An enum has no
    // value of its own in the event and takes the int parameter.
    if (klass == common.systemSingle)
        invocation.arguments.AddFloat(event.floatParameter);
    else if (klass == common.systemInt32)
        invocation.arguments.AddInt(event.intParameter);
    else if (klass == common.systemString)
        invocation.arguments.AddString(event.data.c_str());
    else if (common.animationEvent && klass == common.animationEvent)
    {
        ScriptingObjectPtr object = ScriptingObjectNew(common.animationEvent);
        if (object == nullptr)
            return false;
        ScriptingAnimationEvent record;
        BuildScriptingAnimationEvent(event, record);
        // Copies 92 bytes, up to the end of the last field, rather than sizeof. With 8-byte
        // pointers the struct is padded to 96, and those 4 extra bytes would land beyond the
        // fields of the script object.
        memcpy(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize, &record, kScriptingAnimationEventSize);
        invocation.arguments.AddObject(object);
    }
    else if (common.object && (klass == common.object || ScriptingClassIsSubclassOf(klass, common.object)))
        invocation.arguments.AddObject(ScriptingObjectOf(DereferenceInstanceID(event.objectReferenceParameter.GetInstanceID())));
    else if (ScriptingClassIsEnum(klass))
        invocation.arguments.AddInt(event.intParameter);
    else
        return false;
    return true;
}
} // namespace

void BuildScriptingAnimationEvent(const AnimationEvent& event, ScriptingAnimationEvent& record)
{
    // Zeroes the record first, because the state and clip sections below are filled only when the
    // event carries them.
    memset(&record, 0, sizeof(record));
    record.time = event.time;
    record.functionName = ScriptingStringNew(event.functionName.c_str());
    record.data = ScriptingStringNew(event.data.c_str());
    record.objectReferenceParameter = ScriptingObjectOf(DereferenceInstanceID(event.objectReferenceParameter.GetInstanceID()));
    record.floatParameter = event.floatParameter;
    record.intParameter = event.intParameter;
    record.messageOptions = event.messageOptions;
    const AnimatorClipInfo* clipInfo = static_cast<const AnimatorClipInfo*>(event.animatorClipInfo);
    // A legacy state wins over clip info. Without either, the source is none.
    record.source = event.stateSender ? kAnimationEventSourceLegacy
                                      : (clipInfo ? kAnimationEventSourceAnimator : kAnimationEventSourceNone);
    if (AnimationState* state = static_cast<AnimationState*>(event.stateSender))
    {
        MonoManager* mono = GetMonoManager();
        record.animationState = mono ? GetOrCreateHandleWrapper(state, mono->GetCommonClasses().animationState) : nullptr;
    }
    if (const AnimatorStateInfo* info = static_cast<const AnimatorStateInfo*>(event.animatorStateInfo))
    {
        record.stateNameHash = info->m_NameID;
        record.statePathHash = info->m_PathID;
        record.stateFullPathHash = info->m_FullPathID;
        record.stateNormalizedTime = info->m_NormalizedTime;
        record.stateLength = info->m_Length;
        record.stateTagHash = info->m_TagID;
        record.stateLoop = info->m_Loop;
    }
    if (clipInfo)
    {
        // The ID is handed out only while the clip is still in the instance map, otherwise 0; the
        // weight is written in both cases.
        record.clipInstanceID = FindLoadedObject(clipInfo->clipInstanceID) ? clipInfo->clipInstanceID : 0;
        record.clipWeight = clipInfo->weight;
    }
}

// Calls the named method on the script components of the game object one after another. The sender
// pointers are parked in the event only around a call, because they may refer to locals of the
// caller. An error in one component does not keep the next from being tried.
int FireAnimationEvent(AnimationEvent& event, Component& component, AnimationState* stateSender,
                       const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return 0;
    MonoManager* mono = GetMonoManager();
    // Still returns 1: the event counts as handled although no method can be found for such a
    // name.
    if (mono == nullptr || !IsIdentifier(event.functionName))
        return 1;
    const CommonScriptingClasses& common = mono->GetCommonClasses();
    // Handlers may add components: the count is read again after every entry.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        // A component without the method is skipped silently, so a misspelled event name logs
        // nothing here.
        ScriptingMethodPtr method = behaviour->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;

        event.stateSender = stateSender;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.logContextInstanceID = behaviour->GetInstanceID();
        if (!AddEventArgument(invocation, event, method, common))
        {
            ErrorStringObject(
                FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                             "parameters and the parameter can only be: string, float, int, enum, Object and "
                             "AnimationEvent.",
                             event.functionName.c_str(), behaviour->GetScriptClassName().c_str()),
                behaviour->GetInstanceID());
        }
        else
        {
            ScriptingExceptionPtr exception = nullptr;
            ScriptingObjectPtr result;
            {
                // The inner scope ends the guard right after the call, before a coroutine is
                // started from the result.
                ImmediateDestroyGuard guard;
                result = invocation.Invoke(&exception);
            }
            // A result can be a coroutine to start. It is ignored if the handler threw or if the
            // script instance did not survive its own call.
            if (result && exception == nullptr && MonoBehaviour::IsInstanceAlive(behaviour->GetInstance()))
                behaviour->TryStartCoroutineFromResult(method, result);
        }
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
        // A handler may have destroyed the game object.
        if (component.GetGameObjectPtr() != gameObject)
            break;
    }
    return 1;
}

// Fires the events between two clip times in playing order. The early exits rely on events being
// sorted by ascending time. A target on the far side of the start, such as 0.9 to 0.1 when playing
// forward, is taken as a wrap around the clip's end.
void AnimationClip::FireAnimationEvents(Component& animator, const AnimatorStateInfo* stateInfo,
                                        const AnimatorClipInfo* clipInfo, bool inclusiveStart, bool reverse,
                                        float from, float to)
{
    // No time has passed, so nothing fires, even with inclusiveStart.
    if (from == to)
        return;
    // Taken once, so events a handler appends are not visited in this walk.
    const int n = int(m_Events.size());
    // The list is re-read after every call: a handler that shrinks it ends the walk early.
    auto fire = [&](int i) {
        if (i < int(m_Events.size()))
            FireAnimationEvent(m_Events[size_t(i)], animator, nullptr, stateInfo, clipInfo);
    };
    // An index past a shrunken list reads as infinity. The wrap loops test for that value, so a
    // missing event is not mistaken for a late one.
    auto timeAt = [&](int i) { return i < int(m_Events.size()) ? m_Events[size_t(i)].time : kInfinity; };
    if (!reverse)
    {
        if (from < to)
        {
            for (int i = 0; i < n && i < int(m_Events.size()); ++i)
            {
                const float t = timeAt(i);
                if (t > to)
                    break;
                // The range is open at the start and closed at the end, so an event on the
                // boundary of two consecutive walks fires once. From 0.2 to 0.5 fires 0.5; 0.2 is
                // added only with inclusiveStart.
                if (from < t || (inclusiveStart && from == t))
                    fire(i);
            }
        }
        else
        {
            // Wrapped forward: first the tail after from, then the head before to. From 0.9 to
            // 0.1, events at 0.95 and 0.05 fire in that order.
            for (int i = 0; i < n; ++i)
                if (timeAt(i) > from && timeAt(i) != kInfinity)
                    fire(i);
            for (int i = 0; i < n; ++i)
                if (timeAt(i) < to)
                    fire(i);
        }
        return;
    }
    if (to < from)
    {
        for (int i = n - 1; i >= 0; --i)
        {
            // Walking down from the old count, indexes beyond a shrunken list are passed over
            // until valid ones are reached.
            if (i >= int(m_Events.size()))
                continue;
            const float t = timeAt(i);
            // The mirror of the forward range, closed at to and open at from: 0.6 down to 0.2
            // fires 0.5 and then 0.2.
            if (to <= t && (t < from || (inclusiveStart && t == from)))
                fire(i);
            if (!(i < int(m_Events.size()) && m_Events[size_t(i)].time > to))
                break;
        }
    }
    else
    {
        // Wrapped in reverse: down to the clip's start first, then from its end back to to. From
        // 0.1 to 0.9, events at 0.05 and 0.95 fire in that order.
        for (int i = n - 1; i >= 0; --i)
            if (timeAt(i) < from)
                fire(i);
        for (int i = n - 1; i >= 0; --i)
            if (timeAt(i) > to && timeAt(i) != kInfinity)
                fire(i);
    }
}

void Animator::FireAnimationEvents()
{
    if (!IsInitialized())
        return;
    // Motions are collected on demand when the list is still empty.
    if (m_Motions.empty())
        CollectMotions();
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr)
        return;
    const dynamic_array<PPtr<AnimationClip>>& clips = controller->GetAnimationClips();
    const movarin::ControllerScratch* scratch =
        m_EvaluationSet.m_Workspace ? m_EvaluationSet.m_Workspace->m_ControllerScratch : nullptr;
    if (scratch == nullptr)
        return;
    AnimatorStateInfo info;
    for (uint32_t r = 0; r < scratch->m_ClipInfoCount && IsInitialized(); ++r)
    {
        const movarin::ClipInfoRecord record = scratch->m_ClipInfo[r];
        // A record may carry an index that names no clip, negative or past the list, and is then
        // skipped.
        if (record.m_ClipIndex < 0 || size_t(record.m_ClipIndex) >= clips.size())
            continue;
        AnimationClip* clip = clips[size_t(record.m_ClipIndex)];
        if (clip == nullptr || !clip->HasEvents())
            continue;
        FindStateInfoByHash(record.m_LayerIndex, record.m_StateHash, info);
        AnimatorClipInfo clipInfo;
        clipInfo.clipInstanceID = clip->GetInstanceID();
        clipInfo.weight = record.m_Weight;
        // The first evaluation includes its start time, so an event exactly there is not lost.
        // Direction comes from the sign bit, so a speed of -0.0 also counts as reverse.
        clip->FireAnimationEvents(*this, &info, &clipInfo, record.m_FirstEval != 0, std::signbit(record.m_Speed),
                                  record.m_PreviousTime, record.m_CurrentTime);
        // The scratch may be gone when a handler rebound the animator.
        if (!IsInitialized() || m_EvaluationSet.m_Workspace->m_ControllerScratch != scratch)
            break;
    }
}

// Script API: Keyframe and AnimationCurve's members, Animation with its enumerator and states, the
// event record and the animator records.
#include "ScriptApi/Animation/Animation.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "Platform/Managed/ManagedEngineClasses.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Ties a C++ function type to an engine function named by its managed signature. The compiler
// cannot check the type against the text, so the two must be changed together: System.Single is
// float, System.Int32 is int32_t, and objects pass as raw pointers.
ManagedInternalCall<void (*)(AnimationCurve*, ManagedArray*)> s_CurveInit(
    "VeltoEngine.AnimationCurve::Init(VeltoEngine.Keyframe[])");
ManagedInternalCall<float (*)(AnimationCurve*, float)> s_CurveEvaluate(
    "VeltoEngine.AnimationCurve::Evaluate(System.Single)");
// The result is an untyped array; get_keys casts it to an array of Keyframe, so the elements must
// have exactly that layout.
ManagedInternalCall<ManagedArray* (*)(AnimationCurve*)> s_CurveGetKeys("VeltoEngine.AnimationCurve::GetKeys()");
// The key comes back by value, so the size and field order of Keyframe are part of this call's
// contract with the engine.
ManagedInternalCall<Keyframe (*)(AnimationCurve*, int32_t)> s_CurveGetKey(
    "VeltoEngine.AnimationCurve::GetKey_Internal(System.Int32)");
ManagedInternalCall<int32_t (*)(AnimationCurve*)> s_CurveGetLength("VeltoEngine.AnimationCurve::get_length()");

ManagedInternalCall<void (*)(Animation*, Object*)> s_SetClip("VeltoEngine.Animation::set_clip(VeltoEngine.AnimationClip)");
// The Play calls return int32_t where the script methods return bool; the wrappers compare with 0,
// so any nonzero value counts as true.
ManagedInternalCall<int32_t (*)(Animation*, int32_t)> s_PlayDefault(
    "VeltoEngine.Animation::PlayDefaultAnimation(VeltoEngine.PlayMode)");
ManagedInternalCall<int32_t (*)(Animation*, ManagedString*, int32_t)> s_Play(
    "VeltoEngine.Animation::Play(System.String,VeltoEngine.PlayMode)");
// The count and the access by index are what the enumerator needs to walk the animation's states.
ManagedInternalCall<int32_t (*)(Animation*)> s_GetStateCount("VeltoEngine.Animation::GetStateCount()");
ManagedInternalCall<AnimationState* (*)(Animation*, int32_t)> s_GetStateAtIndex(
    "VeltoEngine.Animation::GetStateAtIndex(System.Int32)");

// The engine writes the event record right after the object header, at these places (the
// class has a single base and no virtual functions, so the offsets are well defined here).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AnimationEvent, m_Time) == kManagedObjectHeaderSize + 0, "event layout");
// The time takes 4 bytes at offset 0, and the reference after it starts at 8 because pointers are
// aligned to 8 bytes. The offsets are counted from the end of the object header.
static_assert(offsetof(AnimationEvent, m_FunctionName) == kManagedObjectHeaderSize + 8, "event layout");
// Between 8 and 24 there is room for two 8-byte references, the function name and the string
// parameter.
static_assert(offsetof(AnimationEvent, m_ObjectReferenceParameter) == kManagedObjectHeaderSize + 24, "event layout");
// The reference at 24 ends at 32, and three 4-byte values fill the space up to 44: the float, the
// int and the message options.
static_assert(offsetof(AnimationEvent, m_Source) == kManagedObjectHeaderSize + 44, "event layout");
static_assert(offsetof(AnimationEvent, m_StateSender) == kManagedObjectHeaderSize + 48, "event layout");
static_assert(offsetof(AnimationEvent, m_StateNameHash) == kManagedObjectHeaderSize + 56, "event layout");
// Seven 4-byte state values start at 56, and 56 + 7 * 4 = 84. Adding, removing or widening a field
// before this one moves it and stops the build here.
static_assert(offsetof(AnimationEvent, m_AnimatorClipInfo) == kManagedObjectHeaderSize + 84, "event layout");
#pragma GCC diagnostic pop

ManagedInternalCall<int32_t (*)(ManagedString*)> s_StringToHash("VeltoEngine.Animator::StringToHash(System.String)");

// Names and tags in this unit go through this one function, so a hash made from a script string
// can be compared with those the engine stores in its records. A null name reaches the engine as a
// null pointer.
int32_t HashOf(Ref<ManagedString> name)
{
    return s_StringToHash(name.Get());
}

// Logs an error and returns; it throws nothing. The getters that call it therefore go on and still
// hand out the stored data.
void LogWrongSource(const char* what)
{
    Debug::LogError(Ref<ManagedObject>(ManagedStringNew(what)));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// AnimationCurve

AnimationCurve::AnimationCurve(Ref<System::Array<Keyframe>> keys) : m_Ptr(nullptr)
{
    // m_Ptr is already null when Init runs, as the initializer list comes before the body. Null
    // keys are passed on as a null array, without a check here.
    s_CurveInit(this, reinterpret_cast<ManagedArray*>(keys.Get()));
}

float AnimationCurve::Evaluate(float time) { return s_CurveEvaluate(this, time); }

Ref<System::Array<Keyframe>> AnimationCurve::get_keys()
{
    // The reverse of the cast in the constructor: the engine's untyped array is taken as an array
    // of Keyframe, with no check of its element class.
    return reinterpret_cast<System::Array<Keyframe>*>(s_CurveGetKeys(this));
}

// The index goes to the engine as given; no range is checked on this side.
Keyframe AnimationCurve::get_Item(int32_t index) { return s_CurveGetKey(this, index); }
int32_t AnimationCurve::get_length() { return s_CurveGetLength(this); }

// ---------------------------------------------------------------------------------------------
// Animation

void Animation::set_clip(Ref<Object> clip) { s_SetClip(this, clip.Get()); }
bool Animation::PlayDefaultAnimation(PlayMode mode) { return s_PlayDefault(this, int32_t(mode)) != 0; }
bool Animation::Play(Ref<ManagedString> animation, PlayMode mode)
{
    return s_Play(this, animation.Get(), int32_t(mode)) != 0;
}
// Each call makes a new enumerator with its own position, so two loops over the same animation do
// not disturb each other.
Ref<ManagedObject> Animation::GetEnumerator() { return ManagedNew<Enumerator>(Ref<Animation>(this)); }
int32_t Animation::GetStateCount() { return s_GetStateCount(this); }
Ref<AnimationState> Animation::GetStateAtIndex(int32_t index) { return s_GetStateAtIndex(this, index); }

bool Animation::Enumerator::MoveNext()
{
    // The count is asked again at every step, so states added or removed during a loop change
    // where it ends.
    const int32_t count = m_Outer->GetStateCount();
    // The index is raised before the comparison, so it has to start at -1 for state 0 to be
    // visited. With two states it goes 0, 1 and then 2, where the result is false; it is raised on
    // that last call too.
    return ++m_CurrentIndex < count;
}

// The state is fetched by index on each read and not kept. Before the first MoveNext, or after one
// that returned false, the index names no state and is passed on unchecked.
Ref<ManagedObject> Animation::Enumerator::get_Current() { return m_Outer->GetStateAtIndex(m_CurrentIndex); }

// ---------------------------------------------------------------------------------------------
// The records

AnimationEvent::AnimationEvent() : m_FunctionName(ManagedStringNew("")), m_StringParameter(ManagedStringNew("")) {}

Ref<AnimationState> AnimationEvent::get_animationState()
{
    // A wrong source is reported but does not change the result: the caller gets whatever sender
    // the record holds.
    if (!get_isFiredByLegacy())
        LogWrongSource("AnimationEvent was not fired by Animation component, you shouldn't use "
                       "AnimationEvent.animationState");
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (!get_isFiredByAnimator())
        LogWrongSource("AnimationEvent was not fired by Animator component, you shouldn't use "
                       "AnimationEvent.animatorStateInfo");
    // The braces set every member to zero first. The hashes, times and loop value are then copied
    // from the event whatever its source; only the speeds depend on who fired it.
    AnimatorStateInfo info{};
    info.m_Name = m_StateNameHash;
    info.m_Path = m_StatePathHash;
    info.m_FullPath = m_StateFullPathHash;
    info.m_NormalizedTime = m_StateNormalizedTime;
    info.m_Length = m_StateLength;
    // The event record has no speed of its own, so both factors are set to 1, as
    // GetCurrentAnimatorStateInfo does too.
    info.m_Speed = 1.0f;
    info.m_SpeedMultiplier = 1.0f;
    info.m_Tag = m_StateTagHash;
    info.m_Loop = m_StateLoop;
    // For an event that no animator fired both speeds go back to 0, while the copied values stay
    // as the record has them.
    if (!get_isFiredByAnimator())
        info.m_Speed = info.m_SpeedMultiplier = 0.0f;
    return info;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    // As with the state getters, the error is only logged and the stored clip information is
    // returned in either case.
    if (!get_isFiredByAnimator())
        LogWrongSource("AnimationEvent was not fired by Animator component, you shouldn't use "
                       "AnimationEvent.animatorClipInfo");
    return m_AnimatorClipInfo;
}

int32_t AnimationEvent::GetHashCode()
{
    // An event without a function name counts as hash 0, so its result is just the bits of its
    // time: 1065353216 for a time of 1.0.
    int32_t hash = 0;
    if (m_FunctionName)
        hash = HashOf(m_FunctionName);
    uint32_t timeBits;
    // Copies the float's bit pattern rather than its value, and without a pointer cast, which the
    // aliasing rules forbid. Times that differ in a single bit therefore give different bits.
    memcpy(&timeBits, &m_Time, 4);
    // Computed unsigned because it is expected to wrap, and signed overflow would be undefined.
    // With a name hash of 2 and a time of 1.0: 2 * 33 + 1065353216 = 1065353282.
    return int32_t(uint32_t(hash) * 33u + timeBits);
}

// ---------------------------------------------------------------------------------------------
// Animator

namespace
{
// The state record as the engine fills it (28 bytes).
struct AnimatorStateRecord
{
    // The order of these seven fields is fixed by the engine: they are read as raw memory, and two
    // swapped fields of equal size would still compile.
    int32_t nameHash;
    int32_t pathHash;
    int32_t fullPathHash;
    float normalizedTime;
    float length;
    int32_t tagHash;
    // Kept as a 4-byte integer and not a bool, which would be narrower than what the engine fills
    // in.
    int32_t loop;
};
// Catches a field added, removed or widened, but not a changed order.
static_assert(sizeof(AnimatorStateRecord) == 28, "the engine's state record");

ManagedInternalCall<void (*)(Animator*, ManagedString*)> s_SetTrigger(
    "VeltoEngine.Animator::SetTriggerString(System.String)");
ManagedInternalCall<void (*)(Animator*, ManagedString*)> s_ResetTrigger(
    "VeltoEngine.Animator::ResetTriggerString(System.String)");
// Returns the 28-byte record by value. The public AnimatorStateInfo has speed members besides, so
// the engine's record cannot be returned as it is and is copied field by field.
ManagedInternalCall<AnimatorStateRecord (*)(Animator*, int32_t)> s_GetStateInfo(
    "VeltoEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)");
// Takes the state as a hash and not as a string, which is why Animator::Play hashes the name
// first.
ManagedInternalCall<void (*)(Animator*, int32_t, int32_t, float)> s_AnimatorPlay(
    "VeltoEngine.Animator::Play(System.Int32,System.Int32,System.Single)");
ManagedInternalCall<Object* (*)(Animator*)> s_GetController("VeltoEngine.Animator::get_runtimeAnimatorController()");
ManagedInternalCall<void (*)(Animator*)> s_Rebind("VeltoEngine.Animator::Rebind()");
} // namespace

// Gives scripts the same hash that IsName and IsTag use, so they can keep the number and compare
// it with a record's hashes themselves.
int32_t Animator::StringToHash(Ref<ManagedString> name) { return HashOf(name); }
void Animator::SetTrigger(Ref<ManagedString> name) { s_SetTrigger(this, name.Get()); }
void Animator::ResetTrigger(Ref<ManagedString> name) { s_ResetTrigger(this, name.Get()); }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    // The layer index is passed on without a range check.
    const AnimatorStateRecord record = s_GetStateInfo(this, layerIndex);
    AnimatorStateInfo info{};
    info.m_Name = record.nameHash;
    info.m_Path = record.pathHash;
    info.m_FullPath = record.fullPathHash;
    info.m_NormalizedTime = record.normalizedTime;
    info.m_Length = record.length;
    // The engine's record carries no speeds, so both get the neutral factor 1.
    info.m_Speed = 1.0f;
    info.m_SpeedMultiplier = 1.0f;
    info.m_Tag = record.tagHash;
    info.m_Loop = record.loop;
    return info;
}

void Animator::Play(Ref<ManagedString> stateName, int32_t layer, float normalizedTime)
{
    // The name is hashed on every call; the layer and the time go on unchanged.
    s_AnimatorPlay(this, StringToHash(stateName), layer, normalizedTime);
}

// Neither -1 nor minus infinity can be a real layer index or time, so they stand for arguments the
// caller did not give. They are handed to the engine as they are.
void Animator::Play(Ref<ManagedString> stateName) { Play(stateName, -1, -std::numeric_limits<float>::infinity()); }
Ref<Object> Animator::get_runtimeAnimatorController() { return s_GetController(this); }
void Animator::Rebind() { s_Rebind(this); }

// The name is hashed once and may match any of three stored hashes, so a script can use whichever
// form of a state's name the record covers. Only hashes are compared: two names with the same hash
// would both match.
bool AnimatorStateInfo::IsName(Ref<ManagedString> name)
{
    const int32_t hash = HashOf(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::IsTag(Ref<ManagedString> tag) { return HashOf(tag) == m_Tag; }

// Checks two hashes and leaves out the user name, which has its own test in IsUserName. A
// transition known by its user name alone is therefore not found here.
bool AnimatorTransitionInfo::IsName(Ref<ManagedString> name)
{
    const int32_t hash = HashOf(name);
    return hash == m_Name || hash == m_FullPath;
}

bool AnimatorTransitionInfo::IsUserName(Ref<ManagedString> name) { return HashOf(name) == m_UserName; }

namespace
{
// The objects from here on are static and do their registering when they are constructed. Image,
// namespace and class name together are how script code finds a type, so a changed string breaks
// the link without any compile error.
ManagedEnumRegistration<PlayMode> s_PlayMode(kManagedEngineImageName, "VeltoEngine", "PlayMode");
ManagedEnumRegistration<QueueMode> s_QueueMode(kManagedEngineImageName, "VeltoEngine", "QueueMode");

// A value type: scripts hold the key's bytes themselves, as the engine's calls do, so the
// registered fields describe real storage. Getters are registered but no setters.
ManagedValueTypeRegistration<Keyframe> s_Keyframe(
    kManagedEngineImageName, "VeltoEngine", "Keyframe", [](ManagedClassBuilder<Keyframe>& c) {
        c.Field("m_Time", &Keyframe::m_Time, kManagedFieldPrivate)
            .Field("m_Value", &Keyframe::m_Value, kManagedFieldPrivate)
            .Field("m_InTangent", &Keyframe::m_InTangent, kManagedFieldPrivate)
            .Field("m_OutTangent", &Keyframe::m_OutTangent, kManagedFieldPrivate)
            .Method("get_time", &Keyframe::get_time)
            .Method("get_value", &Keyframe::get_value)
            .Method("get_inTangent", &Keyframe::get_inTangent)
            .Method("get_outTangent", &Keyframe::get_outTangent);
    });

ManagedClassExtension<AnimationCurve> s_CurveMembers([](ManagedClassBuilder<AnimationCurve>& c) {
    // Only members are given here, with no image or class name. get_Item is the name C# compiles
    // an indexer read to, so curve[2] in a script arrives there.
    c.Method("Evaluate", &AnimationCurve::Evaluate)
        .Method("get_keys", &AnimationCurve::get_keys)
        .Method("get_Item", &AnimationCurve::get_Item)
        .Method("get_length", &AnimationCurve::get_length);
});

// Clips reach scripts as plain objects: an animation's clip, a script field that holds one.
struct AnimationClip : Object
{
};
// The null in place of a member list registers the class with its name and its base, Object, and
// nothing more.
ManagedClassRegistration<AnimationClip, Object> s_AnimationClip(kManagedEngineImageName, "VeltoEngine", "AnimationClip",
                                                                nullptr);

// Registered without members, but the class has to exist: GetStateAtIndex returns such objects and
// an event's m_StateSender holds one.
ManagedClassRegistration<AnimationState, TrackedReference> s_AnimationState(kManagedEngineImageName, "VeltoEngine",
                                                                             "AnimationState", nullptr);

// The slash marks a class nested in Animation.
ManagedClassRegistration<Animation::Enumerator> s_Enumerator(
    kManagedEngineImageName, "VeltoEngine", "Animation/Enumerator", [](ManagedClassBuilder<Animation::Enumerator>& c) {
        // With this interface a script can use foreach, which takes the enumerator from
        // GetEnumerator and calls MoveNext before each read of Current.
        c.Implements<System::Collections::IEnumerator>()
            .Field("m_Outer", &Animation::Enumerator::m_Outer, kManagedFieldPrivate)
            .Field("m_CurrentIndex", &Animation::Enumerator::m_CurrentIndex, kManagedFieldPrivate)
            .Method("MoveNext", &Animation::Enumerator::MoveNext)
            .Method("get_Current", &Animation::Enumerator::get_Current)
            .Method("Reset", &Animation::Enumerator::Reset);
    });

ManagedClassRegistration<Animation, Behaviour> s_Animation(
    kManagedEngineImageName, "VeltoEngine", "Animation", [](ManagedClassBuilder<Animation>& c) {
        // Play has four overloads under one name, so its bare address would be ambiguous; each
        // cast picks one by its parameters. The signature must match the declaration exactly.
        c.Method("set_clip", &Animation::set_clip)
            .Method("PlayDefaultAnimation", &Animation::PlayDefaultAnimation)
            .Method("Play", static_cast<bool (Animation::*)()>(&Animation::Play))
            .Method("Play", static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play))
            .Method("Play", static_cast<bool (Animation::*)(Ref<ManagedString>, PlayMode)>(&Animation::Play))
            .Method("Play", static_cast<bool (Animation::*)(Ref<ManagedString>)>(&Animation::Play))
            .Method("GetEnumerator", &Animation::GetEnumerator)
            .Method("GetStateCount", &Animation::GetStateCount)
            .Method("GetStateAtIndex", &Animation::GetStateAtIndex);
    });

ManagedClassExtension<Animator> s_AnimatorMembers([](ManagedClassBuilder<Animator>& c) {
    // The two Play overloads need casts for the same reason as in Animation. The trigger methods
    // are registered under their public names, while the engine calls behind them end in String.
    c.Method("StringToHash", &Animator::StringToHash)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
        .Method("Play", static_cast<void (Animator::*)(Ref<ManagedString>, int32_t, float)>(&Animator::Play))
        .Method("Play", static_cast<void (Animator::*)(Ref<ManagedString>)>(&Animator::Play))
        .Method("get_runtimeAnimatorController", &Animator::get_runtimeAnimatorController)
        .Method("Rebind", &Animator::Rebind);
});

ManagedClassExtension<AnimatorStateInfo> s_StateInfoMembers([](ManagedClassBuilder<AnimatorStateInfo>& c) {
    // The speed and its multiplier have no getters in this list, though both functions that fill
    // an AnimatorStateInfo set them.
    c.Method("get_nameHash", &AnimatorStateInfo::get_nameHash)
        .Method("get_pathHash", &AnimatorStateInfo::get_pathHash)
        .Method("get_fullPathHash", &AnimatorStateInfo::get_fullPathHash)
        .Method("get_normalizedTime", &AnimatorStateInfo::get_normalizedTime)
        .Method("get_length", &AnimatorStateInfo::get_length)
        .Method("get_tagHash", &AnimatorStateInfo::get_tagHash)
        .Method("get_loop", &AnimatorStateInfo::get_loop)
        .Method("IsName", &AnimatorStateInfo::IsName)
        .Method("IsTag", &AnimatorStateInfo::IsTag);
});

ManagedValueTypeRegistration<AnimatorClipInfo> s_ClipInfo(
    kManagedEngineImageName, "VeltoEngine", "AnimatorClipInfo", [](ManagedClassBuilder<AnimatorClipInfo>& c) {
        // The clip is stored as an instance ID and not as an object reference. The event record
        // ends its asserted layout with this struct, so its size matters there as well.
        c.Field("m_ClipInstanceID", &AnimatorClipInfo::m_ClipInstanceID, kManagedFieldPrivate)
            .Field("m_Weight", &AnimatorClipInfo::m_Weight, kManagedFieldPrivate)
            .Method("get_weight", &AnimatorClipInfo::get_weight);
    });

ManagedValueTypeRegistration<AnimatorTransitionInfo> s_TransitionInfo(
    kManagedEngineImageName, "VeltoEngine", "AnimatorTransitionInfo", [](ManagedClassBuilder<AnimatorTransitionInfo>& c) {
        // The three hashes are separate fields: IsName reads the full path and the name,
        // IsUserName the user name.
        c.Field("m_FullPath", &AnimatorTransitionInfo::m_FullPath, kManagedFieldPrivate)
            .Field("m_UserName", &AnimatorTransitionInfo::m_UserName, kManagedFieldPrivate)
            .Field("m_Name", &AnimatorTransitionInfo::m_Name, kManagedFieldPrivate)
            .Field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime, kManagedFieldPrivate)
            .Field("m_AnyState", &AnimatorTransitionInfo::m_AnyState, kManagedFieldPrivate)
            .Field("m_TransitionType", &AnimatorTransitionInfo::m_TransitionType, kManagedFieldPrivate)
            .Method("get_fullPathHash", &AnimatorTransitionInfo::get_fullPathHash)
            .Method("get_nameHash", &AnimatorTransitionInfo::get_nameHash)
            .Method("get_userNameHash", &AnimatorTransitionInfo::get_userNameHash)
            .Method("get_normalizedTime", &AnimatorTransitionInfo::get_normalizedTime)
            .Method("get_anyState", &AnimatorTransitionInfo::get_anyState)
            .Method("get_entry", &AnimatorTransitionInfo::get_entry)
            .Method("get_exit", &AnimatorTransitionInfo::get_exit)
            .Method("IsName", &AnimatorTransitionInfo::IsName)
            .Method("IsUserName", &AnimatorTransitionInfo::IsUserName);
    });

ManagedClassRegistration<AnimationEvent> s_AnimationEvent(
    kManagedEngineImageName, "VeltoEngine", "AnimationEvent", [](ManagedClassBuilder<AnimationEvent>& c) {
        // The fields stand in the order in which the engine writes them, the same order the offset
        // checks near the top follow. Each string is what script-side lookup sees; the place in
        // memory comes from the member pointer beside it.
        c.Field("m_Time", &AnimationEvent::m_Time, kManagedFieldPrivate)
            .Field("m_FunctionName", &AnimationEvent::m_FunctionName, kManagedFieldPrivate)
            .Field("m_StringParameter", &AnimationEvent::m_StringParameter, kManagedFieldPrivate)
            .Field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter, kManagedFieldPrivate)
            .Field("m_FloatParameter", &AnimationEvent::m_FloatParameter, kManagedFieldPrivate)
            .Field("m_IntParameter", &AnimationEvent::m_IntParameter, kManagedFieldPrivate)
            .Field("m_MessageOptions", &AnimationEvent::m_MessageOptions, kManagedFieldPrivate)
            .Field("m_Source", &AnimationEvent::m_Source, kManagedFieldPrivate)
            .Field("m_StateSender", &AnimationEvent::m_StateSender, kManagedFieldPrivate)
            .Field("m_StateNameHash", &AnimationEvent::m_StateNameHash, kManagedFieldPrivate)
            .Field("m_StatePathHash", &AnimationEvent::m_StatePathHash, kManagedFieldPrivate)
            .Field("m_StateFullPathHash", &AnimationEvent::m_StateFullPathHash, kManagedFieldPrivate)
            .Field("m_StateNormalizedTime", &AnimationEvent::m_StateNormalizedTime, kManagedFieldPrivate)
            .Field("m_StateLength", &AnimationEvent::m_StateLength, kManagedFieldPrivate)
            .Field("m_StateTagHash", &AnimationEvent::m_StateTagHash, kManagedFieldPrivate)
            .Field("m_StateLoop", &AnimationEvent::m_StateLoop, kManagedFieldPrivate)
            .Field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo, kManagedFieldPrivate)
            .Method("get_time", &AnimationEvent::get_time)
            .Method("set_time", &AnimationEvent::set_time)
            .Method("get_functionName", &AnimationEvent::get_functionName)
            .Method("set_functionName", &AnimationEvent::set_functionName)
            .Method("get_stringParameter", &AnimationEvent::get_stringParameter)
            .Method("set_stringParameter", &AnimationEvent::set_stringParameter)
            .Method("get_data", &AnimationEvent::get_data)
            .Method("set_data", &AnimationEvent::set_data)
            .Method("get_objectReferenceParameter", &AnimationEvent::get_objectReferenceParameter)
            .Method("set_objectReferenceParameter", &AnimationEvent::set_objectReferenceParameter)
            .Method("get_floatParameter", &AnimationEvent::get_floatParameter)
            .Method("set_floatParameter", &AnimationEvent::set_floatParameter)
            .Method("get_intParameter", &AnimationEvent::get_intParameter)
            .Method("set_intParameter", &AnimationEvent::set_intParameter)
            .Method("get_messageOptions", &AnimationEvent::get_messageOptions)
            .Method("set_messageOptions", &AnimationEvent::set_messageOptions)
            .Method("get_isFiredByLegacy", &AnimationEvent::get_isFiredByLegacy)
            .Method("get_isFiredByAnimator", &AnimationEvent::get_isFiredByAnimator)
            .Method("get_animationState", &AnimationEvent::get_animationState)
            .Method("get_animatorStateInfo", &AnimationEvent::get_animatorStateInfo)
            .Method("get_animatorClipInfo", &AnimationEvent::get_animatorClipInfo)
            .Method("GetHashCode", &AnimationEvent::GetHashCode);
    });

ManagedValueTypeRegistration<HumanLimit> s_HumanLimit(
    kManagedEngineImageName, "VeltoEngine", "HumanLimit", [](ManagedClassBuilder<HumanLimit>& c) {
        // All the fields are private and no accessors are registered with them.
        c.Field("m_Min", &HumanLimit::m_Min, kManagedFieldPrivate)
            .Field("m_Max", &HumanLimit::m_Max, kManagedFieldPrivate)
            .Field("m_Center", &HumanLimit::m_Center, kManagedFieldPrivate)
            .Field("m_AxisLength", &HumanLimit::m_AxisLength, kManagedFieldPrivate)
            .Field("m_UseDefaultValues", &HumanLimit::m_UseDefaultValues, kManagedFieldPrivate);
    });

// HumanBone holds a HumanLimit by value, and that type is registered just above; static objects in
// one source file are constructed in the order they are written.
ManagedValueTypeRegistration<HumanBone> s_HumanBone(
    kManagedEngineImageName, "VeltoEngine", "HumanBone", [](ManagedClassBuilder<HumanBone>& c) {
        // The names are private with a getter and a setter each, while limit is given without the
        // private flag, so scripts read and write it directly.
        c.Field("m_BoneName", &HumanBone::m_BoneName, kManagedFieldPrivate)
            .Field("m_HumanName", &HumanBone::m_HumanName, kManagedFieldPrivate)
            .Field("limit", &HumanBone::limit)
            .Method("get_boneName", &HumanBone::get_boneName)
            .Method("set_boneName", &HumanBone::set_boneName)
            .Method("get_humanName", &HumanBone::get_humanName)
            .Method("set_humanName", &HumanBone::set_humanName);
    });

ManagedValueTypeRegistration<SkeletonBone> s_SkeletonBone(
    kManagedEngineImageName, "VeltoEngine", "SkeletonBone", [](ManagedClassBuilder<SkeletonBone>& c) {
        // A plain record: the fields are public and no methods are registered, so the field names
        // here are the whole interface scripts see.
        c.Field("name", &SkeletonBone::name)
            .Field("position", &SkeletonBone::position)
            .Field("rotation", &SkeletonBone::rotation)
            .Field("scale", &SkeletonBone::scale)
            .Field("transformModified", &SkeletonBone::transformModified);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(Animation)

// Script API: the animation layer's script face: the legacy Animation component with its state
// enumerator and AnimationState, the records AnimationEvent, AnimatorTransitionInfo,
// AnimatorClipInfo, SkeletonBone and HumanBone. The curve's members extend AnimationCurve
// (Runtime/Mono/Serialization/ScriptBuiltinClasses.h), the animator's extend Animator and
// AnimatorStateInfo (Runtime/Mono/EngineScriptClasses.h).
#pragma once

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/ScriptMath/ValueTypes.h"
#include "ScriptApi/Object/Object.h"

namespace VeltoEngine
{
// Gives scripts the types to play legacy clips, walk a component's states and read animation
// records. The Play overloads without a clip name end in PlayDefaultAnimation, while the one
// taking just a name forwards to the named overload with StopSameLayer. An Enumerator holds its
// component and reads it by index. The records are plain fields whose getters turn stored integers
// into flags, so field order and integer widths matter more than the accessors around them.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

// The values are explicit and not consecutive (0 and 2), so a member must not be taken for its
// position in the list.
enum class QueueMode : int32_t
{
    CompleteOthers = 0,
    PlayNow = 2,
};

// A legacy state: its first field is the native state (cleared when the state goes).
struct AnimationState : TrackedReference {};

struct Animation : Behaviour
{
    // The walk over the component's states; the count is asked again on every step.
    struct Enumerator : ManagedObject
    {
        Ref<Animation> m_Outer;
        // -1 puts the walk before index 0, so a fresh enumerator has to be advanced before it has
        // a current state. Reset returns to this same point and keeps the component.
        int32_t m_CurrentIndex = -1;
        Enumerator() = default;
        explicit Enumerator(Ref<Animation> outer) : m_Outer(outer) {}
        bool MoveNext();
        Ref<ManagedObject> get_Current();
        void Reset() { m_CurrentIndex = -1; }
    };

    void set_clip(Ref<Object> clip);
    bool PlayDefaultAnimation(PlayMode mode);
    bool Play() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
    bool Play(Ref<ManagedString> animation, PlayMode mode);
    bool Play(Ref<ManagedString> animation) { return Play(animation, PlayMode::StopSameLayer); }
    Ref<ManagedObject> GetEnumerator();
    // Not in the engine's API: the calls the enumerator makes.
    int32_t GetStateCount();
    Ref<AnimationState> GetStateAtIndex(int32_t index);
};

// The clip is held as an instance id and not as a reference, so this record by itself does not
// keep a clip alive.
struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;
    float get_weight() { return m_Weight; }
};

struct AnimatorTransitionInfo
{
    // These three hashes share one type, so swapping two of them would still compile and each
    // getter would quietly return the wrong one.
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    int32_t m_AnyState;
    int32_t m_TransitionType;

    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_nameHash() { return m_Name; }
    int32_t get_userNameHash() { return m_UserName; }
    float get_normalizedTime() { return m_NormalizedTime; }
    bool get_anyState() { return m_AnyState != 0; }
    // The transition type is read as bits, not compared as a value: 2 gives entry, 4 gives exit, 6
    // gives both and 1 gives neither.
    bool get_entry() { return (m_TransitionType & 2) != 0; }
    bool get_exit() { return (m_TransitionType & 4) != 0; }
    bool IsName(Ref<ManagedString> name);
    bool IsUserName(Ref<ManagedString> name);
};

// The event record handed to event methods: its fields are laid out as the engine writes them.
struct AnimationEvent : ManagedObject
{
    float m_Time = 0.0f;
    Ref<ManagedString> m_FunctionName;
    Ref<ManagedString> m_StringParameter;
    Ref<Object> m_ObjectReferenceParameter;
    float m_FloatParameter = 0.0f;
    int32_t m_IntParameter = 0;
    int32_t m_MessageOptions = 0;
    // 1 marks the legacy component and 2 the animator. The initial 0 makes both isFiredBy getters
    // false, as for an event a script has built itself.
    int32_t m_Source = 0;
    Ref<AnimationState> m_StateSender;
    int32_t m_StateNameHash = 0;
    int32_t m_StatePathHash = 0;
    int32_t m_StateFullPathHash = 0;
    float m_StateNormalizedTime = 0.0f;
    float m_StateLength = 0.0f;
    int32_t m_StateTagHash = 0;
    int32_t m_StateLoop = 0;
    // AnimatorClipInfo has no initialisers of its own, so the braces are what zero its id and
    // weight.
    AnimatorClipInfo m_AnimatorClipInfo{};

    AnimationEvent();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    Ref<ManagedString> get_functionName() { return m_FunctionName; }
    void set_functionName(Ref<ManagedString> value) { m_FunctionName = value; }
    Ref<ManagedString> get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(Ref<ManagedString> value) { m_StringParameter = value; }
    // data is a second name for stringParameter: both pairs of accessors use one field, so setting
    // either changes what the other returns.
    Ref<ManagedString> get_data() { return m_StringParameter; }
    void set_data(Ref<ManagedString> value) { m_StringParameter = value; }
    Ref<Object> get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Ref<Object> value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
    bool get_isFiredByAnimator() { return m_Source == 2; }
    Ref<AnimationState> get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    int32_t GetHashCode();
};

struct HumanLimit
{
    Vector3 m_Min;
    Vector3 m_Max;
    Vector3 m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};
// Three vectors of 12 bytes make 36, and the float and the int32_t add 8. The check catches a
// change of size but not a swap of fields, since exchanging m_Min and m_Max would still give 44.
static_assert(sizeof(HumanLimit) == 44, "the limit record is 44 bytes");

// The limit is stored inline between the two string references and whatever follows in an array of
// bones, so resizing HumanLimit also moves every later element.
struct HumanBone
{
    Ref<ManagedString> m_BoneName;
    Ref<ManagedString> m_HumanName;
    HumanLimit limit;
    Ref<ManagedString> get_boneName() { return m_BoneName; }
    void set_boneName(Ref<ManagedString> value) { m_BoneName = value; }
    Ref<ManagedString> get_humanName() { return m_HumanName; }
    void set_humanName(Ref<ManagedString> value) { m_HumanName = value; }
};

struct SkeletonBone
{
    Ref<ManagedString> name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified;
};
} // namespace VeltoEngine

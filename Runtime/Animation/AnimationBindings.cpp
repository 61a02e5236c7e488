// Script API bindings of the animation module: AnimationCurve, Animation and Animator.
#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/WrapperHeldNatives.h"

// Turns script calls on curves, animations and animators into calls on the native objects behind
// them, converting arguments and results on the way. Scripts reach these functions through the
// registration at the end, which pairs them with script method names. A curve wrapper owns its
// native curve through a raw pointer stored in the script object, so Init and Cleanup must keep
// that pointer, the held-native record and the allocation in step. Animation and animator calls
// resolve an engine object instead and own nothing. Bad indexes become script exceptions, while
// trigger parameter problems become logged warnings.
static_assert(sizeof(AnimationCurve::Keyframe) == 16, "keys cross to scripts as four floats");
// Seven fields of four bytes make the 28. The struct is returned to scripts by value, so a field
// added or resized here has to be matched by the script struct.
static_assert(sizeof(AnimatorStateInfo) == 28, "the state info crosses to scripts as 28 bytes");

namespace
{
// The curve a script AnimationCurve holds in its first field; null object or curve: "GetRef".
AnimationCurve& CurveOf(ScriptingObjectPtr self)
{
    return ScriptingHandleToNative<AnimationCurve>(self);
}

// Returns a reference to the pointer itself, so callers can both read and overwrite it. It is the
// first field after the managed header, and self must not be null because nothing is checked here.
AnimationCurve*& CurveSlot(ScriptingObjectPtr self)
{
    return *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

ScriptingClassPtr KeyframeClass()
{
    MonoManager* mono = GetMonoManager();
    return mono ? mono->GetCommonClasses().keyframe : nullptr;
}

// Does nothing for a null object or an empty slot, which lets Init call it on a wrapper that has
// no curve yet.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr || CurveSlot(self) == nullptr)
        return;
    // The held-native entry is removed while the pointer still names a live curve, then the curve
    // is deleted.
    RemoveWrapperHeldNative(CurveSlot(self));
    delete CurveSlot(self);
    // Clearing the slot makes a second Cleanup a no-op instead of a second delete.
    CurveSlot(self) = nullptr;
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return CurveOf(self).Evaluate(time);
}

int32_t AnimationCurve_GetLength(ScriptingObjectPtr self)
{
    return CurveOf(self).GetKeyCount();
}

AnimationCurve::Keyframe AnimationCurve_GetKey(ScriptingObjectPtr self, int32_t index)
{
    // Checked before the curve is resolved, so a negative index raises the range exception even
    // when the wrapper holds no curve.
    if (index < 0)
        RaiseOutOfRangeException("%s", "GetKey");
    AnimationCurve& curve = CurveOf(self);
    // Valid indexes end at count - 1: with 3 keys, 2 is accepted and 3 raises.
    if (index >= curve.GetKeyCount())
        RaiseOutOfRangeException("%s", "GetKey");
    return curve.GetKey(index);
}

ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve& curve = CurveOf(self);
    // Builds the script array straight from the key storage with a 16-byte element size, which is
    // why the size of Keyframe is asserted above.
    return MakeScriptingValueArray(curve.GetKeys().data(), uint64_t(curve.GetKeyCount()),
                                   int32_t(sizeof(AnimationCurve::Keyframe)), KeyframeClass());
}

// Gives the wrapper a fresh curve, copies the script keys into it as raw bytes and sorts them by
// time. A null array leaves an empty curve, so the wrapper has a native curve either way.
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    if (self == nullptr)
        RaiseNullException("%s", "GetRef");
    // A curve made by the default constructor first is replaced, not leaked.
    AnimationCurve_Cleanup(self);
    AnimationCurve* curve = new AnimationCurve();
    AddWrapperHeldNative(curve);
    // Stored before the keys are looked at, so the early return for a null array still leaves the
    // wrapper owning the curve.
    CurveSlot(self) = curve;
    if (keys == nullptr)
        return;
    const uint64_t count = GetScriptingArrayLength(keys);
    AnimationCurve::KeyframeContainer& stored = curve->GetKeys();
    // The new elements hold garbage until the copy below fills them. With a count of 0 the copy is
    // skipped and no element address is asked of an empty array.
    stored.resize_uninitialized(size_t(count));
    if (count)
        memcpy(stored.data(), ScriptingArrayElementAddress(keys, 0, int32_t(sizeof(AnimationCurve::Keyframe))),
               size_t(count) * sizeof(AnimationCurve::Keyframe));
    curve->InvalidateCaches();
    // Scripts may pass keys in any order: times 1, 0, 0.5 are stored as 0, 0.5, 1. The sort is not
    // stable, so keys with equal times may end up in either order.
    std::sort(stored.begin(), stored.end(),
              [](const AnimationCurve::Keyframe& a, const AnimationCurve::Keyframe& b) { return a.time < b.time; });
    // Sorting moves keys directly in the container, so caches are dropped again once the final
    // order is in place.
    curve->InvalidateCaches();
}

void Animation_SetClip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    // A null clip is passed on as instance ID 0 rather than raising.
    Object* native = ScriptingObjectToNativeOrNull<Object>(clip);
    ScriptingObjectToNative<Animation>(self).SetClip(native ? native->GetInstanceID() : 0);
}

// Always true, also for a name no state has (the error is logged).
ScriptingBool Animation_Play(ScriptingObjectPtr self, ManagedStringArg name, int32_t mode)
{
    Animation& animation = ScriptingObjectToNative<Animation>(self);
    return animation.Play(name.AsString().c_str(), mode) ? 1 : 0;
}

ScriptingBool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    return ScriptingObjectToNative<Animation>(self).PlayDefaultAnimation(mode) ? 1 : 0;
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = ScriptingObjectToNative<Animation>(self);
    // The range is checked here, before the index reaches the native call, so a script sees an
    // exception for -1 or for an index equal to the count.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseEngineException("%s", "Animation State out of bounds!");
    MonoManager* mono = GetMonoManager();
    return mono ? GetOrCreateHandleWrapper(animation.GetStateAtIndex(index), mono->GetCommonClasses().animationState)
                : nullptr;
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<Animation>(self).GetStateCount();
}

AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer)
{
    // Value-initialized, so fields the call below does not write are still defined when the struct
    // goes back to scripts.
    AnimatorStateInfo info{};
    ScriptingObjectToNative<Animator>(self).GetCurrentAnimatorStateInfo(layer, info);
    return info;
}

void Animator_Play(ScriptingObjectPtr self, int32_t stateHash, int32_t layer, float normalizedTime)
{
    // The hash is signed on the script side and unsigned here; the cast keeps the bits, so -1
    // becomes 4294967295. The layer comes before the state in the native call, the reverse of the
    // script order.
    ScriptingObjectToNative<Animator>(self).GotoState(layer, uint32_t(stateHash), normalizedTime, 0.0f, 0.0f);
}

ScriptingObjectPtr Animator_GetRuntimeAnimatorController(ScriptingObjectPtr self)
{
    return GetScriptingObject(ScriptingObjectToNative<Animator>(self).GetRuntimeAnimatorController());
}

// Shared by the public hash function and the trigger setters, so a trigger name and a hash
// computed by a script agree. A null string gives 0.
uint32_t ScriptingStringToHash(ScriptingStringPtr string)
{
    if (string == nullptr)
        return 0;
    const std::string text = ScriptingStringToCpp(string);
    // Hashed up to the first zero byte, as a C string is.
    return movarin::StringToHash(text.c_str());
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    return int32_t(ScriptingStringToHash(name));
}

// Turns a failed parameter write into a warning tied to the animator's instance ID. A status
// outside these three logs nothing, so callers can pass the result on without testing it first.
void ReportParameterError(ParameterResult status, const std::string& name, int32_t instanceID)
{
    if (status == kParameterWrongType)
        WarningStringObject(FormatString("Parameter type '%s' does not match.", name.c_str()), instanceID);
    else if (status == kParameterNotFound)
        WarningStringObject(FormatString("Parameter '%s' does not exist.", name.c_str()), instanceID);
    else if (status == kParameterDrivenByCurve)
        WarningStringObject(FormatString("Parameter '%s' is controlled by a curve.", name.c_str()), instanceID);
}

void SetTrigger(ScriptingObjectPtr self, ManagedStringArg name, bool value)
{
    Animator& animator = ScriptingObjectToNative<Animator>(self);
    // The parameter is found by hash only; the text of the name is needed just for the warning.
    const ParameterResult status = animator.SetTriggerParameter(ScriptingStringToHash(name.GetScriptingString()), value);
    ReportParameterError(status, name.AsString(), animator.GetInstanceID());
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ManagedStringArg name)
{
    SetTrigger(self, name, true);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ManagedStringArg name)
{
    SetTrigger(self, name, false);
}

void Animator_Rebind(ScriptingObjectPtr self)
{
    ScriptingObjectToNative<Animator>(self).Rebind();
}
} // namespace

void RegisterBindings_Animation()
{
    // The left side is the name scripts bind to and may differ from the function name, as with
    // GetKey_Internal. The signature of a function here must stay in line with the script
    // declaration.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup),
        VELTO_INTERNAL_CALL("VeltoEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate),
        VELTO_INTERNAL_CALL("VeltoEngine.AnimationCurve::get_length", &AnimationCurve_GetLength),
        VELTO_INTERNAL_CALL("VeltoEngine.AnimationCurve::GetKey_Internal", &AnimationCurve_GetKey),
        VELTO_INTERNAL_CALL("VeltoEngine.AnimationCurve::GetKeys", &AnimationCurve_GetKeys),
        VELTO_INTERNAL_CALL("VeltoEngine.AnimationCurve::Init", &AnimationCurve_Init),
        VELTO_INTERNAL_CALL("VeltoEngine.Animation::set_clip", &Animation_SetClip),
        VELTO_INTERNAL_CALL("VeltoEngine.Animation::Play", &Animation_Play),
        VELTO_INTERNAL_CALL("VeltoEngine.Animation::PlayDefaultAnimation", &Animation_PlayDefaultAnimation),
        VELTO_INTERNAL_CALL("VeltoEngine.Animation::GetStateAtIndex", &Animation_GetStateAtIndex),
        VELTO_INTERNAL_CALL("VeltoEngine.Animation::GetStateCount", &Animation_GetStateCount),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::GetCurrentAnimatorStateInfo", &Animator_GetCurrentAnimatorStateInfo),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::Play", &Animator_Play),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::get_runtimeAnimatorController", &Animator_GetRuntimeAnimatorController),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::StringToHash", &Animator_StringToHash),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::SetTriggerString", &Animator_SetTriggerString),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString),
        VELTO_INTERNAL_CALL("VeltoEngine.Animator::Rebind", &Animator_Rebind),
    };
    RegisterInternalCallList(kCalls);
}

// Animation events: a clip's calls of named script methods on the animated game object, fired by
// the animator between two clip times and by legacy states as their time advances.
#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct AnimationEvent;
struct AnimatorStateInfo;
class AnimationState;
class Component;

// The clip and weight an animator hands to the events of one evaluated clip.
struct AnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};

// The field data of a script AnimationEvent, as written over the object right after its header.
struct ScriptingAnimationEvent
{
    float time;
    int32_t unused;
    ScriptingStringPtr functionName;
    ScriptingStringPtr data;
    ScriptingObjectPtr objectReferenceParameter;
    float floatParameter;
    int32_t intParameter;
    int32_t messageOptions;
    int32_t source; // 1 legacy state, 2 animator, 0 neither
    ScriptingObjectPtr animationState;
    uint32_t stateNameHash;
    uint32_t statePathHash;
    uint32_t stateFullPathHash;
    float stateNormalizedTime;
    float stateLength;
    uint32_t stateTagHash;
    int32_t stateLoop;
    int32_t clipInstanceID;
    float clipWeight;
};
constexpr uint32_t kScriptingAnimationEventSize = 92;
static_assert(__builtin_offsetof(ScriptingAnimationEvent, clipWeight) + 4 == kScriptingAnimationEventSize,
              "the script record is 92 bytes");

enum
{
    kAnimationEventSourceNone = 0,
    kAnimationEventSourceLegacy = 1,
    kAnimationEventSourceAnimator = 2,
};

// Sends one event to every script component of the component's game object (enabled or not).
// 0 when the game object is inactive (nothing sent), else 1.
int FireAnimationEvent(AnimationEvent& event, Component& component, AnimationState* stateSender,
                       const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);

// Builds the record of an event as a script AnimationEvent parameter receives it.
void BuildScriptingAnimationEvent(const AnimationEvent& event, ScriptingAnimationEvent& record);

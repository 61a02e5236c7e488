// A controller of one layer, made by code for the game's content and for the tests that build the
// same objects: state 0 is the default, and each trigger (a state's own name) from firstTriggered on
// leads to its state from any state. A state plays clips[i] where one is given, else no motion; a
// state marked in returning goes back to state 0 once its clip has played. The
// state names, bare and under "Base Layer.", are in the controller's name table, so a Play by name
// finds them. A trigger's change of state blends over blend seconds (0: at once). The caller
// stores or deletes the controller and its clips.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Tools/GameData/ClipMaker.h"

// A clip that holds the object at path (below the animated one) active or inactive: one constant
// m_IsActive value.
inline AnimationClip& MakeActiveClip(const char* name, const char* path, bool active)
{
    return MakeTrackClip(name, 1.0f, {ActiveTrack(path, active)});
}

inline AnimatorController& MakeTriggerController(const char* name, const std::vector<const char*>& states, size_t firstTriggered,
                                                 const std::vector<AnimationClip*>& clips = {},
                                                 const std::vector<bool>& returning = {}, float blend = 0.1f)
{
    using namespace movarin;
    AnimatorController& controller = *Object::Produce<AnimatorController>();
    controller.Reset();
    controller.SetName(name);
    controller.GetOrCreateControllerConstant(16384);
    animsamples::ControllerBuilder b(controller.GetAllocator());
    std::vector<StateConstant*> stateConstants;
    std::vector<TransitionConstant*> anyState;
    std::vector<const char*> triggers;
    for (size_t i = 0; i < states.size(); ++i)
    {
        const bool moves = i < clips.size() && clips[i];
        std::vector<TransitionConstant*> back;
        if (i < returning.size() && returning[i])
            back.push_back(b.Transition(0, {}, 0.1f, true, 1.0f));
        stateConstants.push_back(b.State({states[i], {moves ? b.Leaf(0) : nullptr}, back}, uint32_t(i)));
        if (i >= firstTriggered)
        {
            anyState.push_back(b.Transition(uint32_t(i), {b.Condition(kConditionBoolTrue, states[i])}, blend));
            triggers.push_back(states[i]);
        }
    }
    StateMachineConstant* machine = b.StateMachine(stateConstants, 1, anyState);
    machine->m_DefaultState = 0;
    ControllerConstant* built = b.Controller({b.Layer(0, 0, 1.0f)}, {machine});
    // The triggers, all unset at start.
    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    values->m_Count = uint32_t(triggers.size());
    values->m_ValueArray.Set(b.Array<ValueConstant>(values->m_Count));
    for (uint32_t i = 0; i < values->m_Count; ++i)
        values->m_ValueArray[i] = ValueConstant{StringToHash(triggers[i]), 0, kTriggerValue, i};
    ValueArray* defaults = b.New<ValueArray>();
    defaults->m_BoolCount = values->m_Count;
    defaults->m_BoolValues.Set(b.Array<bool>(values->m_Count));
    for (uint32_t i = 0; i < values->m_Count; ++i)
        defaults->m_BoolValues[i] = false;
    built->m_Values.Set(values);
    built->m_DefaultValues.Set(defaults);
    ControllerConstant& constant = *controller.GetControllerConstant();
    constant.m_LayerCount = built->m_LayerCount;
    constant.m_LayerArray.Set(built->m_LayerArray.Get());
    constant.m_StateMachineCount = built->m_StateMachineCount;
    constant.m_StateMachineArray.Set(built->m_StateMachineArray.Get());
    constant.m_Values.Set(built->m_Values.Get());
    constant.m_DefaultValues.Set(built->m_DefaultValues.Get());
    for (size_t i = 0; i < clips.size(); ++i)
        controller.GetAnimationClips().push_back(clips[i] ? PPtr<AnimationClip>(clips[i]) : PPtr<AnimationClip>());
    for (const char* state : states)
    {
        controller.GetTOS()[StringToHash(state)] = state;
        const std::string path = std::string("Base Layer.") + state;
        controller.GetTOS()[StringToHash(path.c_str())] = path.c_str();
    }
    return controller;
}

// A trigger controller whose states show the object at shownPath (below the animated one) in state 0
// and hide it in the others, one clip each; the clips are appended to made for the caller to store.
inline AnimatorController& MakeShowingTriggerController(const char* name, const std::vector<const char*>& states,
                                                        const char* shownPath, std::vector<AnimationClip*>& made,
                                                        float blend = 0.1f)
{
    std::vector<AnimationClip*> clips;
    for (size_t i = 0; i < states.size(); ++i)
    {
        clips.push_back(&MakeActiveClip((std::string(name) + "." + states[i]).c_str(), shownPath, i == 0));
        made.push_back(clips.back());
    }
    return MakeTriggerController(name, states, 0, clips, {}, blend);
}

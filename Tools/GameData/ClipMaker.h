// Clips an animator plays, made by code for the game's content: tracks of generic bindings on the
// objects below the animated one that go linearly through their keys (spaced evenly over the
// clip), constants held all through, and events at their times; and a state behaviour attached to
// one state of a controller. The caller stores or deletes what is made.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/Mono/MonoBehaviour.h"

// One binding's values: one key is a constant, more keys vary over the clip (every varying track
// of a clip has as many keys).
struct ClipTrack
{
    GenericBinding binding;
    std::vector<std::vector<float>> keys;
};

inline GenericBinding ClipBinding(const char* path, uint32_t classID, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = movarin::StringToHash(path);
    binding.attribute = attribute;
    binding.classID = classID;
    return binding;
}
// The local position and the local scale of the transform at path.
inline ClipTrack PositionTrack(const char* path, std::vector<std::vector<float>> keys) { return {ClipBinding(path, 4, 1), std::move(keys)}; }
inline ClipTrack ScaleTrack(const char* path, std::vector<std::vector<float>> keys) { return {ClipBinding(path, 4, 3), std::move(keys)}; }
// The object at path held active or inactive.
inline ClipTrack ActiveTrack(const char* path, bool active)
{
    return {ClipBinding(path, 1, movarin::StringToHash("m_IsActive")), {{active ? 1.0f : 0.0f}}};
}

struct ClipEvent
{
    float time;
    const char* function;
};

inline AnimationClip& MakeTrackClip(const char* name, float length, const std::vector<ClipTrack>& tracks,
                                    const std::vector<ClipEvent>& events = {})
{
    using namespace movarin;
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    clip.Reset();
    clip.SetName(name);
    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(16384);
    memory::ChainedAllocator& allocator = clip.GetAllocator();
    muscle.m_StopTime = length;
    Clip* data = NewBlobRecord<Clip>(allocator);
    std::vector<const ClipTrack*> varying, constant;
    uint32_t curves = 0, constants = 0, frames = 0;
    for (const ClipTrack& track : tracks)
    {
        const uint32_t width = uint32_t(track.keys[0].size());
        if (track.keys.size() > 1)
        {
            varying.push_back(&track);
            curves += width;
            frames = uint32_t(track.keys.size());
        }
        else
        {
            constant.push_back(&track);
            constants += width;
        }
    }
    // Frame-major samples: each frame holds every varying value in the bindings' order.
    if (curves)
    {
        data->m_DenseClip.m_FrameCount = int32_t(frames);
        data->m_DenseClip.m_CurveCount = curves;
        data->m_DenseClip.m_SampleRate = float(frames - 1) / length;
        data->m_DenseClip.m_SampleArraySize = curves * frames;
        data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, curves * frames));
        for (uint32_t f = 0; f < frames; ++f)
        {
            uint32_t at = f * curves;
            for (const ClipTrack* track : varying)
                for (float value : track->keys[f])
                    data->m_DenseClip.m_SampleArray[at++] = value;
        }
    }
    data->m_ConstantClip.dataSize = constants;
    if (constants)
    {
        data->m_ConstantClip.data.Set(NewBlobArray<float>(allocator, constants));
        uint32_t at = 0;
        for (const ClipTrack* track : constant)
            for (float value : track->keys[0])
                data->m_ConstantClip.data[at++] = value;
    }
    data->m_Binding.Set(NewBlobRecord<ValueArrayConstant>(allocator));
    muscle.m_Clip.Set(data);
    for (const ClipTrack* track : varying)
        clip.GetGenericBindings().push_back(track->binding);
    for (const ClipTrack* track : constant)
        clip.GetGenericBindings().push_back(track->binding);
    for (const ClipEvent& e : events)
    {
        AnimationEvent event;
        event.time = e.time;
        event.functionName = e.function;
        clip.GetEvents().push_back(event);
    }
    return clip;
}

// The behaviour (a script object on no game object) hears the state messages of the controller's
// state at stateIndex of its first layer; each animator gets its own copy.
inline void AttachStateBehaviour(AnimatorController& controller, uint32_t stateIndex, MonoBehaviour& behaviour)
{
    const uint32_t state = controller.GetControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray[stateIndex]->m_FullPathID;
    dynamic_array<PPtr<MonoBehaviour>>& behaviours = controller.GetStateMachineBehaviours();
    StateMachineBehaviourVectorDescription& lookup = controller.GetStateMachineBehaviourVectorDescription();
    lookup.m_StateMachineBehaviourRanges.push_back(
        {StateKey{state, 0}, StateRange{uint32_t(lookup.m_StateMachineBehaviourIndices.size()), 1}});
    std::sort(lookup.m_StateMachineBehaviourRanges.begin(), lookup.m_StateMachineBehaviourRanges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    lookup.m_StateMachineBehaviourIndices.push_back(uint32_t(behaviours.size()));
    behaviours.push_back(PPtr<MonoBehaviour>(&behaviour));
}

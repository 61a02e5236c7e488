// State machines: records, state evaluation, conditions and transitions, selectors, triggers and
// the frame.
#include "Runtime/Animation/Evaluation/StateMachine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Assets/ClipMuscleConstant.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

namespace movarin
{
namespace
{
// Duration of a state whose speed is 0. Code that multiplies an overshoot by a duration tests
// std::isfinite first, because 0 times infinity gives NaN.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Null means the id is not among the parameters. The result describes the parameter's type and its
// index in the value array of that type; the value itself is read from a ValueArray.
const ValueConstant* FindParameter(const ValueArrayConstant* parameters, uint32_t id)
{
    const int32_t index = FindValueIndex(parameters, id);
    return index < 0 ? nullptr : &parameters->m_ValueArray[uint32_t(index)];
}

// Triggers are read here too, since they share the bool storage. The fallback comes back for an
// unknown id, another type, no values, or an index beyond the bools the ValueArray holds.
bool GetBoolParameter(const ValueArrayConstant* parameters, const ValueArray* values, uint32_t id, bool fallback)
{
    const ValueConstant* entry = FindParameter(parameters, id);
    if (!entry || !values || (entry->m_Type != kBoolValue && entry->m_Type != kTriggerValue) ||
        entry->m_Index >= values->m_BoolCount)
        return fallback;
    return values->m_BoolValues[entry->m_Index];
}

// The five arrays run in parallel: entry i of each describes the same clip. If one allocation
// fails the capacity becomes 0, so EvaluateStateMotions adds nothing to the list, while the arrays
// that did succeed stay in it for DestroyClipList to release.
bool CreateClipList(MotionSetClipList& list, uint32_t capacity, memory::Allocator& allocator)
{
    list.m_Count = 0;
    list.m_ClipIndex = NewBlobArray<uint32_t>(allocator, capacity);
    list.m_Weight = NewBlobArray<float>(allocator, capacity);
    list.m_Speed = NewBlobArray<float>(allocator, capacity);
    list.m_Mirror = NewBlobArray<bool>(allocator, capacity);
    list.m_CycleOffset = NewBlobArray<float>(allocator, capacity);
    const bool complete =
        capacity == 0 || (list.m_ClipIndex && list.m_Weight && list.m_Speed && list.m_Mirror && list.m_CycleOffset);
    // EvaluateStateMotions compares m_Count with this before it writes, so it must not exceed the
    // length of the shortest array. A capacity of 0 counts as complete.
    list.m_Capacity = complete ? capacity : 0;
    return complete;
}

void DestroyClipList(MotionSetClipList& list, memory::Allocator& allocator)
{
    memory::DeallocateIfAny(allocator, list.m_ClipIndex);
    memory::DeallocateIfAny(allocator, list.m_Weight);
    memory::DeallocateIfAny(allocator, list.m_Speed);
    memory::DeallocateIfAny(allocator, list.m_Mirror);
    memory::DeallocateIfAny(allocator, list.m_CycleOffset);
}

// The result of CreateClipList is not passed on: a list that could not be built keeps capacity 0
// and stays empty. If the outer array fails, the motion set count is 0, which keeps the loops over
// it from touching a null pointer.
void CreateStateOutput(StateOutput& output, uint32_t motionSets, uint32_t maxBlendCount, memory::Allocator& allocator)
{
    output = StateOutput();
    output.m_MotionSetClipList = NewBlobArray<MotionSetClipList>(allocator, motionSets);
    output.m_MotionSetCount = output.m_MotionSetClipList ? motionSets : 0;
    for (uint32_t k = 0; k < output.m_MotionSetCount; ++k)
        CreateClipList(output.m_MotionSetClipList[k], maxBlendCount, allocator);
}

// The inner arrays go first, because their pointers live in the array released after them. The
// output ends with a null pointer and a count of 0, so a second call finds no lists to walk.
void DestroyStateOutput(StateOutput& output, memory::Allocator& allocator)
{
    for (uint32_t k = 0; k < output.m_MotionSetCount; ++k)
        DestroyClipList(output.m_MotionSetClipList[k], allocator);
    memory::DeallocateIfAny(allocator, output.m_MotionSetClipList);
    output.m_MotionSetClipList = nullptr;
    output.m_MotionSetCount = 0;
}

// One blend workspace per motion set serves all states in turn, so its size must suit the largest
// tree of the whole machine. With trees of 3, 7 and 5 nodes the result is 7; without trees it is
// 0.
uint32_t LargestTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
        {
            const uint32_t nodes = state.m_BlendTreeConstantArray[t]->m_NodeCount;
            largest = nodes > largest ? nodes : largest;
        }
    }
    return largest;
}

// An index past the output's motion sets counts as empty. The memory and the output hold separate
// counts, and either can be 0 after a failed allocation, so the auto weight loops may ask for an
// index the output lacks.
bool ListIsEmpty(const StateOutput& output, uint32_t k)
{
    return k >= output.m_MotionSetCount || output.m_MotionSetClipList[k].m_Count == 0;
}

// The list of a transition pass: the any-state list, or the list of a state by its index.
struct TransitionList
{
    const OffsetPtr<TransitionConstant>* transitions = nullptr;
    uint32_t count = 0;
    // State index the list belongs to, or -1 for the any-state list. It is stored in
    // m_TransitionSourceStateIndex, from which GetActiveTransition finds the list again.
    int32_t source = -1;
};

// An index out of range gives an empty list, so a next state index that names no state just adds a
// pass with nothing to test.
TransitionList StateTransitions(const StateMachineConstant& constant, uint32_t stateIndex)
{
    if (stateIndex >= constant.m_StateConstantCount)
        return TransitionList();
    const StateConstant& state = *constant.m_StateConstantArray[stateIndex];
    return TransitionList{state.m_TransitionConstantArray.Get(), state.m_TransitionConstantCount, int32_t(stateIndex)};
}

// Starts the first transition in list order that fires, and returns true for it; the transitions
// after it are not tested. The count can be smaller than the list when ordered interruption allows
// only its head. False also comes back when the sender becomes invalid while the destination is
// resolved, so the caller tests StateMachineShouldStop to tell the two apart.
bool EvaluateTransitionList(const TransitionList& list, uint32_t count, float currentTime, float previousTime,
                            TransitionTestResult& result, const ValueArrayConstant* parameters,
                            const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    for (uint32_t i = 0; i < count && i < list.count; ++i)
    {
        const TransitionConstant& transition = *list.transitions[i];
        EvaluateTransition(transition, currentTime, previousTime, result, parameters, input.m_Values);
        if (!result.m_Fired)
            continue;
        // Outside a transition, a move to the current state needs m_CanTransitionToSelf. The test
        // uses the raw destination, before selectors are followed. It must come before
        // ConsumeTriggers, or a skipped transition would use up its triggers.
        if (!transition.m_CanTransitionToSelf && !memory.m_InTransition &&
            transition.m_DestinationState == memory.m_CurrentStateIndex)
            continue;
        ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, parameters,
                        workspace);
        // Copies the old flag before the next line sets it, so it is true just when this
        // transition cuts into a running one.
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        // Assigned, not combined, to drop the bits of the previous transition. ResolveDestination
        // then adds a bit for each kind of selector it passes, so this must come first.
        memory.m_TransitionType = kTransitionBit;
        memory.m_NextStateIndex = ResolveDestination(constant, parameters, input.m_Values, transition.m_DestinationState,
                                                     input, memory, workspace);
        if (StateMachineShouldStop(input))
            return false;
        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = list.source;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionTime = 0.0f;
        // With an exit time, the start is that time itself and not the slightly later time of the
        // frame that noticed the crossing.
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : currentTime;
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition.m_HasFixedDuration;
        // Passes the start time to EvaluateState through the request: id 0 together with
        // m_ActiveGotoState makes the next state begin at this normalized time. The overshoot is a
        // fraction of the current state, so it is turned into seconds here: 0.05 of a 2 second
        // state gives 0.1. EvaluateState divides that by the length of the next state.
        if (GotoStateRequest* request = input.m_GotoState)
        {
            request->m_StateID = 0;
            request->m_NormalizedTime = transition.m_TransitionOffset;
            request->m_TimeOffset =
                std::isfinite(memory.m_CurrentStateDuration) ? result.m_Overshoot * memory.m_CurrentStateDuration : 0.0f;
        }
        if (memory.m_NextStateIndex < constant.m_StateConstantCount)
            output.m_NextState.m_FullPathID = constant.m_StateConstantArray[memory.m_NextStateIndex]->m_FullPathID;
        output.m_NextState.m_EventBits = kEnterEvents;
        return true;
    }
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Records

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    // Playback starts in the default state. If the auto weight array cannot be allocated the
    // memory is still returned, with a motion set count of 0, so the weight loops do nothing.
    StateMachineMemory* memory = NewBlobRecord<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_MotionSetAutoWeightArray = NewBlobArray<float>(allocator, constant.m_MotionSetCount);
    memory->m_MotionSetCount = memory->m_MotionSetAutoWeightArray ? constant.m_MotionSetCount : 0;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    memory::DeallocateIfAny(allocator, memory->m_MotionSetAutoWeightArray);
    memory::DeallocateIfAny(allocator, memory);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t maxBlendCount,
                                             memory::Allocator& allocator)
{
    // Both states get full-size lists, since during a transition they are evaluated in the same
    // frame and their clips must exist side by side. Null is returned just when the record itself
    // cannot be allocated.
    StateMachineOutput* output = NewBlobRecord<StateMachineOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    CreateStateOutput(output->m_CurrentState, constant.m_MotionSetCount, maxBlendCount, allocator);
    CreateStateOutput(output->m_NextState, constant.m_MotionSetCount, maxBlendCount, allocator);
    output->m_MotionSetCount = constant.m_MotionSetCount;
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyStateOutput(output->m_CurrentState, allocator);
    DestroyStateOutput(output->m_NextState, allocator);
    memory::DeallocateIfAny(allocator, output);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxBlendCount,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = NewBlobRecord<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    // The evaluation skips a motion set whose index is not below workspace.m_MotionSetCount, so a
    // count of 0 after a failure here leaves the states without clips but still lets their time
    // run.
    workspace->m_BlendWorkspaces = CreateMotionSetBlendWorkspaces(constant.m_MotionSetCount,
                                                                  LargestTreeNodeCount(constant), maxBlendCount, allocator);
    workspace->m_MotionSetCount = workspace->m_BlendWorkspaces ? constant.m_MotionSetCount : 0;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyMotionSetBlendWorkspaces(workspace->m_BlendWorkspaces, workspace->m_MotionSetCount, allocator);
    memory::DeallocateIfAny(allocator, workspace);
}

// A state plays at most one tree per motion set, so a clip list needs room for the largest single
// tree and not for a sum. With trees of 4 and 6 clips the result is 6, a fitting maxBlendCount for
// the output and the workspace.
uint32_t GetMaxBlendCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
        {
            const uint32_t count = GetMaxBlendCount(*state.m_BlendTreeConstantArray[t]);
            largest = count > largest ? count : largest;
        }
    }
    return largest;
}

void RegisterStateConstantRename()
{
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
}

// ---------------------------------------------------------------------------------------------
// States

float EvaluateStateMotions(const StateConstant& state, StateOutput& output, StateMachineWorkspace& workspace,
                           const ValueArrayConstant* parameters, const StateMachineInput& input,
                           const ClipMuscleList& clips, float weightFactor)
{
    // A parameter id of 0 means that no parameter drives the setting. The state's own value is
    // then used, and it is also the fallback when the parameter cannot be read.
    const bool mirror = state.m_MirrorParamID ? GetBoolParameter(parameters, input.m_Values, state.m_MirrorParamID,
                                                                 state.m_Mirror)
                                              : state.m_Mirror;
    float cycle = state.m_CycleOffsetParamID ? GetFloatParameter(parameters, input.m_Values, state.m_CycleOffsetParamID,
                                                                 state.m_CycleOffset)
                                             : state.m_CycleOffset;
    cycle = cycle < 0.0f ? 0.0f : cycle > 1.0f ? 1.0f : cycle;

    const uint32_t motionSets = state.m_MotionSetCount < output.m_MotionSetCount ? state.m_MotionSetCount
                                                                                 : output.m_MotionSetCount;
    float length = 0.0f;
    // Each motion set's share: its weight, times what the later motion sets with trees leave over.
    float later = 1.0f;
    // Runs from the last motion set to the first, because a later one takes its share before the
    // earlier ones. With weights 1 and 0.25 and durations of 2 and 1 seconds, set 1 adds 0.25 and
    // leaves 0.75, then set 0 adds 2 * 0.75 = 1.5, for a length of 1.75. The unsigned loop stops
    // after k = 0, since k-- > 0 tests before it decrements.
    for (uint32_t k = motionSets; k-- > 0;)
    {
        const int32_t treeIndex = state.m_BlendTreeConstantIndexArray[k];
        // A motion set without a tree is skipped before the share is updated, so it takes nothing
        // away from the earlier sets, whatever its weight.
        if (treeIndex < 0 || uint32_t(treeIndex) >= state.m_BlendTreeCount || k >= workspace.m_MotionSetCount)
            continue;
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[uint32_t(treeIndex)];
        const LeafInfoConstant& leafInfo = state.m_LeafInfoArray[k];
        MotionSetBlendWorkspace& blend = workspace.m_BlendWorkspaces[k];
        if (!blend.m_Input || !blend.m_Output || !blend.m_Workspace)
            continue;
        blend.m_Input->m_Constant = parameters;
        blend.m_Input->m_Values = input.m_Values;
        EvaluateBlendTree(tree, *blend.m_Input, *blend.m_Output, *blend.m_Workspace, clips, leafInfo.m_IndexOffset);

        MotionSetClipList& list = output.m_MotionSetClipList[k];
        // Search start in the leaf ids. The blend outputs are expected in the same order as the
        // leaf ids, so each search goes on from the last match. If a clip appears twice, the
        // second entry thus finds the second leaf and not the first one again.
        uint32_t searchFrom = 0;
        for (uint32_t e = 0; e < blend.m_Output->m_MaxBlendCount; ++e)
        {
            const BlendTreeClipOutput& entry = blend.m_Output->m_OutputBlendArray[e];
            // kNoClip ends the used part of the blend output, so entries after it are not read.
            if (entry.m_ClipID == kNoClip)
                break;
            uint32_t position = searchFrom;
            while (position < leafInfo.m_IDCount && leafInfo.m_IDArray[position] != entry.m_ClipID)
                ++position;
            if (position >= leafInfo.m_IDCount)
                break;
            searchFrom = position + 1;
            if (list.m_Count >= list.m_Capacity)
                break;
            const uint32_t at = list.m_Count++;
            // The index counts over the clips of the motion sets together: an offset of 10 and
            // position 2 give clip 12.
            list.m_ClipIndex[at] = leafInfo.m_IndexOffset + position;
            list.m_Weight[at] = entry.m_Weight * weightFactor;
            list.m_Speed[at] = state.m_Speed * entry.m_Speed;
            // Two mirrors cancel out: the clip is mirrored when just one of the state and the tree
            // entry asks for it.
            list.m_Mirror[at] = entry.m_Mirror != mirror;
            // A state mirror also shifts the clip by half a cycle. The sum is not wrapped, so it
            // can exceed 1: 0.75 with a mirrored state and no entry offset gives 1.25.
            list.m_CycleOffset[at] = cycle + entry.m_CycleOffset + (mirror ? 0.5f : 0.0f);
        }
        // Without given weights, motion set 0 counts fully and the others not at all, so the
        // length comes from set 0 alone.
        const float weight = input.m_MotionSetWeights ? input.m_MotionSetWeights[k] : (k == 0 ? 1.0f : 0.0f);
        length += blend.m_Output->m_Duration * weight * later;
        later *= 1.0f - weight;
    }
    return length;
}

// Fills the clip lists, works out the state's new normalized time and stores time and duration in
// the memory fields chosen by role. The duration returned is in seconds and infinite at speed 0.
// Time 1 is one full pass; it is not wrapped, so it goes on to 2, 3 and so forth.
float EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                    StateMachineMemory& memory, StateOutput& output, StateMachineWorkspace& workspace, StateRole role,
                    const ClipMuscleList& clips, bool restart)
{
    // EvaluateStateMotions only appends, so the lists must be emptied first or the clips of an
    // earlier evaluation would stay in them.
    for (uint32_t k = 0; k < state.m_MotionSetCount && k < output.m_MotionSetCount; ++k)
        output.m_MotionSetClipList[k].m_Count = 0;
    output.m_IKOnFeet = state.m_IKOnFeet;
    output.m_WriteDefaultValues = state.m_WriteDefaultValues;

    float m = EvaluateStateMotions(state, output, workspace, parameters, input, clips, 1.0f);
    // A state without clips, or with an unusable length, is treated as 1 second long. This keeps
    // the divisions by m below finite and lets its time and exit times still advance.
    if (m == 0.0f || !std::isfinite(m))
        m = 1.0f;
    const float p = state.m_SpeedParamID ? GetFloatParameter(parameters, input.m_Values, state.m_SpeedParamID, 1.0f) : 1.0f;
    // The sign of the state's own speed goes into the clip speeds, not into the time, so a state
    // of negative speed still moves forward. A negative speed parameter does run the time
    // backward. With p = 2, a state speed of -0.5 and a length of 2 seconds, the speed is 1, the
    // duration 2, and a frame of 0.1 seconds gives a delta of 0.05.
    const float speed = p * std::fabs(state.m_Speed);
    const float duration = speed == 0.0f ? kInfinity : m / std::fabs(speed);
    const float delta = speed * input.m_DeltaTime / m;

    GotoStateRequest* request = input.m_GotoState;
    float time, previous;
    // Id 0 names no other state, so the state being evaluated jumps to the requested time.
    // EvaluateTransitionList leaves such a request for the next state. The flag is cleared so that
    // the jump happens once.
    if (memory.m_ActiveGotoState && request && request->m_StateID == 0)
    {
        time = request->m_NormalizedTime + request->m_TimeOffset / m;
        // The previous time is set as though the state had been playing up to here, so that the
        // frame covers its usual delta and not the whole jump.
        previous = time - delta;
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0.0f;
    }
    else if (restart)
    {
        // StartGotoTransition has already stored the start time in this field, so no delta is
        // added to it. The offset is in seconds and is divided by the length to make it
        // normalized.
        time = memory.m_NextStatePreviousTime + (request ? request->m_TimeOffset / m : 0.0f);
        previous = time - delta;
        if (request)
            request->m_TimeOffset = 0.0f;
    }
    else
    {
        // Normal playback: the time saved by the last frame becomes the previous time, and the
        // frame's delta is added.
        previous = role == kCurrentStateRole ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        time = previous + delta;
    }
    if (role == kCurrentStateRole)
    {
        memory.m_CurrentStatePreviousTime = time;
        memory.m_CurrentStateDuration = duration;
    }
    else
    {
        memory.m_NextStatePreviousTime = time;
        memory.m_NextStateDuration = duration;
    }
    output.m_Time = time;
    output.m_PreviousTime = previous;
    output.m_FullPathID = state.m_FullPathID;
    output.m_SpeedMultiplier = p;
    // An event set earlier in the frame, such as the enter event of a started transition, is kept.
    // Only the kNoStateEvent marker is replaced, by enter on the first evaluation and by update
    // later.
    if (output.m_EventBits >= kNoStateEvent)
        output.m_EventBits = input.m_FirstEval == 1 ? kEnterEvents : kUpdateEvents;
    return duration;
}

// ---------------------------------------------------------------------------------------------
// Conditions, transitions, selectors and triggers

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray* values)
{
    // An unknown parameter, missing values, an index out of range or a mode that does not suit the
    // type makes the condition false, not an error.
    const ValueConstant* entry = FindParameter(parameters, condition.m_EventID);
    if (entry == nullptr || values == nullptr)
        return false;
    const uint32_t mode = condition.m_ConditionMode;
    const float threshold = condition.m_EventThreshold;
    switch (entry->m_Type)
    {
        case kBoolValue:
        case kTriggerValue:
        {
            if (entry->m_Index >= values->m_BoolCount)
                return false;
            const bool value = values->m_BoolValues[entry->m_Index];
            // Triggers are tested like bools and are not changed by the test; ConsumeTriggers
            // marks them once a transition is taken.
            return mode == kConditionBoolTrue ? value : mode == kConditionBoolFalse ? !value : false;
        }
        case kIntValue:
        {
            if (entry->m_Index >= values->m_IntCount)
                return false;
            // The threshold is a float for all types, so the int is converted and equality is
            // tested between floats.
            const float value = float(values->m_IntValues[entry->m_Index]);
            switch (mode)
            {
                case kConditionAboveThreshold: return value > threshold;
                case kConditionBelowThreshold: return value < threshold;
                case kConditionIntEqual: return value == threshold;
                case kConditionIntNotEqual: return value != threshold;
                default: return false;
            }
        }
        case kFloatValue:
        {
            if (entry->m_Index >= values->m_FloatCount)
                return false;
            const float value = values->m_FloatValues[entry->m_Index];
            // Floats have only the two threshold modes; the equality modes give false. Both
            // comparisons are strict, so a value equal to the threshold passes neither.
            return mode == kConditionAboveThreshold ? value > threshold
                                                     : mode == kConditionBelowThreshold ? value < threshold : false;
        }
        default:
            return false;
    }
}

// The exit time, if there is one, must be crossed in this frame, and all conditions must hold as
// well.
void EvaluateTransition(const TransitionConstant& transition, float currentTime, float previousTime,
                        TransitionTestResult& result, const ValueArrayConstant* parameters, const ValueArray* values)
{
    // With neither conditions nor an exit time a transition never fires. With an exit time alone,
    // the crossing is enough.
    result.m_Fired = transition.m_ConditionConstantCount > 0;
    result.m_Overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        result.m_Fired = false;
        const float e = transition.m_ExitTime;
        bool crossed = false;
        // An exit time up to 1 is tested in every loop, so only the fractions of the times matter.
        // A later one is compared with the full time and is crossed once in forward play: 2.5
        // means halfway through the third pass.
        if (e <= 1.0f)
        {
            const float fc = currentTime - std::trunc(currentTime);
            const float fp = previousTime - std::trunc(previousTime);
            float lo = fp, hi = fc;
            // The frame went past the end of a loop, so the interval is seen from both sides of
            // the seam. From 1.9 to 2.1, fp is 0.9 and fc 0.1, which gives -0.1 to 0.1 and 0.9 to
            // 1.1. An exit time of 0.05 falls in the first with overshoot 0.05, one of 0.95 in the
            // second with overshoot 0.15.
            if (fp > fc)
            {
                lo = fp - 1.0f;
                hi = fc + 1.0f;
            }
            // The interval is open at its start and closed at its end, so an exit time hit exactly
            // at the end of one frame does not fire again in the next.
            if (lo < e && e <= fc)
            {
                crossed = true;
                result.m_Overshoot = fc - e;
            }
            else if (fp < e && e <= hi)
            {
                crossed = true;
                result.m_Overshoot = hi - e;
            }
        }
        else if (previousTime < e && e <= currentTime)
        {
            crossed = true;
            result.m_Overshoot = currentTime - e;
        }
        if (!crossed)
            return;
        result.m_Fired = true;
    }
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        result.m_Fired = EvaluateCondition(*conditions[i], parameters, values);
        if (!result.m_Fired)
            return;
    }
}

// Unlike EvaluateTransition, an empty condition list holds here, so a selector transition without
// conditions serves as a default. Those listed after it are not reached.
bool SelectorConditionsHold(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters,
                            const ValueArray* values)
{
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
        if (!EvaluateCondition(*conditions[i], parameters, values))
            return false;
    return true;
}

// Follows selectors until a real state index is found. Numbers from kSelectorStateBase up mean
// selectors, smaller ones mean states, and kNoDestination is tested before that split. Without a
// usable destination the result is state 0. On the way it sends messages, sets transition type
// bits and consumes triggers, so it is not a plain lookup and should run only for a transition
// being taken.
uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                            const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Read constants have no selector cycles; the walk is bounded anyway.
    for (uint32_t steps = 0; steps <= constant.m_SelectorStateConstantCount; ++steps)
    {
        if (StateMachineShouldStop(input) || destination == kNoDestination)
            return 0;
        if (destination < kSelectorStateBase)
            return destination;
        const uint32_t selectorIndex = destination - kSelectorStateBase;
        if (selectorIndex >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[selectorIndex];
        memory.m_TransitionType |= selector.m_IsEntry ? kEntrySelectorBit : kExitSelectorBit;
        if (input.m_Sender)
        {
            input.m_Sender->SendStateMachineMessage(selector.m_FullPathID,
                                                    selector.m_IsEntry ? kStateMachineEnter : kStateMachineExit);
            // The receiver of the message may have made the sender invalid, so this is asked again
            // before going on.
            if (StateMachineShouldStop(input))
                return 0;
        }
        bool taken = false;
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount && !taken; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!SelectorConditionsHold(transition, parameters, values))
                continue;
            ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, parameters,
                            workspace);
            destination = transition.m_Destination;
            taken = true;
        }
        if (!taken)
            return 0;
    }
    return 0;
}

// Marks are written to the workspace and the parameter values stay as they are, so later tests in
// the same frame still read the trigger as set. Only conditions that need the trigger to be true
// consume it; one that tests for false has nothing to use up.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                     const ValueArrayConstant* parameters, StateMachineWorkspace& workspace)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (conditions[i]->m_ConditionMode != kConditionBoolTrue)
            continue;
        const ValueConstant* entry = FindParameter(parameters, conditions[i]->m_EventID);
        if (entry && entry->m_Type == kTriggerValue && entry->m_Index < workspace.m_ConsumedTriggerCount)
            workspace.m_ConsumedTriggers[entry->m_Index] = 1;
    }
}

// Accepts a full path, path or name id. The first state in index order that matches by one of the
// three wins, so when states share a name the lowest index is found.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return int32_t(s);
    }
    return -1;
}

// Null when no listed transition is running, which includes a dynamic one, since
// StartGotoTransition sets the index to -1. A source of -1 selects the any-state list.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex < 0)
        return index < constant.m_AnyStateTransitionConstantCount ? constant.m_AnyStateTransitionConstantArray[index].Get()
                                                                  : nullptr;
    const TransitionList list = StateTransitions(constant, uint32_t(memory.m_TransitionSourceStateIndex));
    return index < list.count ? list.transitions[index].Get() : nullptr;
}

// Without a sender nothing can ask for a stop. Sending a message can change the answer, so it has
// to be asked again after each one.
bool StateMachineShouldStop(const StateMachineInput& input)
{
    return input.m_Sender != nullptr && !input.m_Sender->IsValid();
}

// ---------------------------------------------------------------------------------------------
// The frame

namespace
{
// Empties the lists of both states for all motion sets. This matters for the next state, which is
// evaluated only during a transition and would otherwise still show its old clips afterwards.
void ResetOutput(StateMachineOutput& output)
{
    output.m_TransitionWeight = 0.0f;
    output.m_Interruption = false;
    for (StateOutput* state : {&output.m_CurrentState, &output.m_NextState})
        for (uint32_t k = 0; k < state->m_MotionSetCount; ++k)
            state->m_MotionSetClipList[k].m_Count = 0;
}

// A motion set plays at full weight where the current state has clips for it.
void SetAutoWeightsFromCurrentState(StateMachineMemory& memory, const StateMachineOutput& output)
{
    // Must run before CrossFadeAutoWeights, which changes only the sets where one state has clips
    // and the other has none. Sets that both states fill keep the 1 from here, and sets empty in
    // both keep the 0.
    for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
        memory.m_MotionSetAutoWeightArray[k] = ListIsEmpty(output.m_CurrentState, k) ? 0.0f : 1.0f;
}

// A goto request from script starts a dynamic transition; one naming no state stays pending.
bool StartGotoTransition(const StateMachineConstant& constant, const StateMachineInput& input,
                         StateMachineOutput& output, StateMachineMemory& memory, bool wasInTransition)
{
    GotoStateRequest* request = input.m_GotoState;
    if (!memory.m_ActiveGotoState || request == nullptr)
        return false;
    // On failure nothing has been changed yet, so the flag stays set and the request is tried
    // again in the next frame.
    const int32_t found = FindStateIndex(constant, request->m_StateID);
    if (found < 0)
        return false;
    memory.m_ActiveGotoState = false;
    memory.m_InTransition = true;
    memory.m_InDynamicTransition = true;
    memory.m_NextStateIndex = uint32_t(found);
    // No transition constant stands behind a goto, so GetActiveTransition returns null from here
    // on. The duration and the fixed flag therefore come from the memory.
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionDuration = request->m_TransitionDuration;
    memory.m_TransitionOffset = request->m_NormalizedTime;
    memory.m_TransitionTime = request->m_TransitionTime;
    memory.m_FixedTransition = request->m_Fixed;
    // EvaluateState takes this value as the start time when it is called with restart set, which
    // EvaluateStateMachine does when this function returns true.
    memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TransitionTime;
    memory.m_InInterruptedTransition = wasInTransition;
    output.m_Interruption = wasInTransition;
    // The request may carry a path or name id. EvaluateState replaces it with the state's full
    // path id when the next state is evaluated in the same frame.
    output.m_NextState.m_FullPathID = request->m_StateID;
    output.m_NextState.m_EventBits = kEnterEvents;
    return true;
}

// The transition lists tested this frame, in order: the any-state list, then the source's and the
// destination's as the running transition's interruption source allows.
int TransitionPasses(const StateMachineConstant& constant, const StateMachineMemory& memory,
                     const TransitionConstant* active, TransitionList (&passes)[3])
{
    const TransitionList any{constant.m_AnyStateTransitionConstantArray.Get(),
                             constant.m_AnyStateTransitionConstantCount, -1};
    const TransitionList current = StateTransitions(constant, memory.m_CurrentStateIndex);
    const TransitionList next = StateTransitions(constant, memory.m_NextStateIndex);
    int passCount = 0;
    // Without an active transition, the any-state list and the current state's list are tested. A
    // running transition whose interruption source matches none of the four cases gets no passes,
    // so it cannot be interrupted.
    const int32_t source = active ? active->m_InterruptionSource : -1;
    if (!active || source == kInterruptBySourceState)
        passes[passCount++] = any, passes[passCount++] = current;
    else if (source == kInterruptByDestinationState)
        passes[passCount++] = any, passes[passCount++] = next;
    else if (source == kInterruptBySourceThenDestination)
        passes[passCount++] = any, passes[passCount++] = current, passes[passCount++] = next;
    else if (source == kInterruptByDestinationThenSource)
        passes[passCount++] = any, passes[passCount++] = next, passes[passCount++] = current;
    return passCount;
}

// Ordered interruption: only the lists before the running transition's own, and in its own list the
// transitions ahead of it. A pass of -1 limits nothing.
struct InterruptionLimit
{
    int pass = -1;
    bool withinList = false;
};

// Works out how far the tests may go so that only transitions of higher priority can interrupt.
// The pass numbers follow the order built by TransitionPasses, so the two functions must change
// together.
InterruptionLimit OrderedInterruptionLimit(const StateMachineMemory& memory, const TransitionConstant* active,
                                           bool wasInTransition)
{
    InterruptionLimit limit;
    if (!wasInTransition || !active || !active->m_OrderedInterruption)
        return limit;
    const int32_t src = memory.m_TransitionSourceStateIndex;
    const int32_t cur = int32_t(memory.m_CurrentStateIndex);
    // The running transition came from the any-state list, which is pass 0, so only the entries
    // ahead of it there may interrupt.
    if (src == -1)
    {
        limit.pass = 0;
        limit.withinList = true;
        return limit;
    }
    const bool fromCurrent = src == cur;
    // Only the current state's list is cut at the running transition. If the transition came from
    // another state, its pass is tested in full.
    limit.withinList = fromCurrent;
    switch (active->m_InterruptionSource)
    {
        case kInterruptBySourceState: limit.pass = fromCurrent ? 1 : -1; break;
        case kInterruptByDestinationState: limit.pass = fromCurrent ? -1 : 1; break;
        // The passes here are any, current, next. A transition from the current state sits in pass
        // 1, and one from elsewhere is taken to be in pass 2. The next case swaps the last two
        // passes and so swaps the numbers.
        case kInterruptBySourceThenDestination: limit.pass = fromCurrent ? 1 : 2; break;
        case kInterruptByDestinationThenSource: limit.pass = fromCurrent ? 2 : 1; break;
        default: limit.pass = -1; break;
    }
    return limit;
}

enum class PassOutcome
{
    kNoneStarted,
    kStarted,
    kStopped, // the sender went away during a pass
};

// Tests the transition lists until one starts a transition.
PassOutcome RunTransitionPasses(const StateMachineConstant& constant, const StateMachineInput& input,
                                StateMachineOutput& output, StateMachineMemory& memory,
                                StateMachineWorkspace& workspace, const TransitionConstant* active,
                                bool wasInTransition, TransitionTestResult& result)
{
    const ValueArrayConstant* parameters = workspace.m_ValuesConstant;
    // The times are those of the current state for every list, including the next state's, so exit
    // times there are also measured against the current state.
    const float currentTime = output.m_CurrentState.m_Time;
    const float previousTime = output.m_CurrentState.m_PreviousTime;
    TransitionList passes[3];
    const int passCount = TransitionPasses(constant, memory, active, passes);
    const InterruptionLimit limit = OrderedInterruptionLimit(memory, active, wasInTransition);
    bool started = false;
    for (int pass = 0; pass < passCount && !started && !memory.m_InDynamicTransition; ++pass)
    {
        uint32_t count = passes[pass].count;
        // Lists after the limit are emptied. In the limiting list the index of the running
        // transition becomes the count: with index 3, entries 0 to 2 are tested and entry 3 itself
        // is not.
        if (limit.pass >= 0 && pass > limit.pass)
            count = 0;
        else if (limit.pass >= 0 && pass == limit.pass && limit.withinList && memory.m_TransitionIndex >= 0)
            count = uint32_t(memory.m_TransitionIndex) < count ? uint32_t(memory.m_TransitionIndex) : count;
        started = EvaluateTransitionList(passes[pass], count, currentTime, previousTime, result, parameters, constant,
                                         input, output, memory, workspace);
        // Asked after each pass, because EvaluateTransitionList returns false both when nothing
        // fired and when the sender became invalid.
        if (StateMachineShouldStop(input))
            return PassOutcome::kStopped;
        output.m_Interruption = started ? wasInTransition : false;
    }
    return started ? PassOutcome::kStarted : PassOutcome::kNoneStarted;
}

// Moves the running transition on by the frame (not for one started this frame) and by the overshoot
// of the exit time that started it.
void AdvanceTransition(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                       const TransitionConstant* active, float currentDuration, bool started,
                       const TransitionTestResult& result)
{
    bool fixed = memory.m_FixedTransition;
    if (!fixed && active)
        fixed = active->m_HasFixedDuration;
    // A fixed transition counts its duration in seconds, so the delta is used as it is. Otherwise
    // the duration is a fraction of the current state and the delta is divided by the state's
    // duration. For a transition duration of 0.25, a frame of 0.05 seconds gives a step of 0.2
    // when fixed, and of 0.025 / 0.25 = 0.1 with a state of 2 seconds.
    const float d = currentDuration == 0.0f || fixed ? 1.0f : currentDuration;
    const float advance = started ? 0.0f : input.m_DeltaTime / d;
    // A transition of zero duration keeps this step and is complete in one frame. A step that is
    // not finite is set to the same value.
    float step = 1.0f;
    if (memory.m_TransitionDuration != 0.0f)
    {
        // A state of speed 0 lasts forever: its overshoot adds nothing to a fixed transition.
        const float overshoot = fixed ? (std::isfinite(currentDuration) ? result.m_Overshoot * currentDuration : 0.0f)
                                      : result.m_Overshoot;
        step = (advance + overshoot) / memory.m_TransitionDuration;
        if (!std::isfinite(step))
            step = 1.0f;
    }
    memory.m_TransitionTime += step;
    // Only the output weight is clamped. The stored time may pass 1, which EvaluateStateMachine
    // takes as the sign to finish.
    const float weight = memory.m_TransitionTime;
    output.m_TransitionWeight = weight < 0.0f ? 0.0f : weight > 1.0f ? 1.0f : weight;
}

// A motion set only one of the two states has clips for fades with the transition.
void CrossFadeAutoWeights(StateMachineMemory& memory, const StateMachineOutput& output)
{
    for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
    {
        const bool currentEmpty = ListIsEmpty(output.m_CurrentState, k);
        const bool nextEmpty = ListIsEmpty(output.m_NextState, k);
        // With a transition weight of 0.3, a set that only the current state fills gets 0.7, and
        // one that only the next state fills gets 0.3.
        if (!currentEmpty && nextEmpty)
            memory.m_MotionSetAutoWeightArray[k] = 1.0f - output.m_TransitionWeight;
        else if (currentEmpty && !nextEmpty)
            memory.m_MotionSetAutoWeightArray[k] = output.m_TransitionWeight;
    }
}

// The finished transition's destination becomes the current state.
void FinishTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    // The exit fields must be saved before the current state's fields are overwritten below.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    output.m_CurrentState.m_EventBits = kExitEvents;
    memory.m_InTransition = false;
    memory.m_InInterruptedTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionOffset = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    // Only the memory moves on. The output still holds the old state as current and the new one as
    // next for this frame, which is why the weight is set to 1 below.
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    // The new current state goes on from the time it reached as the next state, so the following
    // frame just adds its delta.
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    output.m_TransitionWeight = 1.0f;
}
} // namespace

// Runs one frame. The current state is evaluated first, then a goto request or the transition
// lists may start a transition, and last the transition advances and the next state is evaluated.
// The order matters: the transition tests need the current state's times, and the auto weights
// need the clip lists of both states.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const ClipMuscleList& clips)
{
    const ValueArrayConstant* parameters = workspace.m_ValuesConstant;
    ResetOutput(output);
    // Nothing to play.
    if (constant.m_StateConstantCount == 0 || memory.m_CurrentStateIndex >= constant.m_StateConstantCount)
    {
        for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
            memory.m_MotionSetAutoWeightArray[k] = 0.0f;
        return;
    }
    // The current state; its times serve every transition test of the frame.
    output.m_CurrentState.m_EventBits = kNoStateEvent;
    output.m_NextState.m_EventBits = kNoStateEvent;
    const float currentDuration =
        EvaluateState(parameters, *constant.m_StateConstantArray[memory.m_CurrentStateIndex], input, memory,
                      output.m_CurrentState, workspace, kCurrentStateRole, clips, false);
    // Read before a goto or a pass can set the flag, as it decides whether a newly started
    // transition counts as an interruption.
    const bool wasInTransition = memory.m_InTransition;
    SetAutoWeightsFromCurrentState(memory, output);

    const bool gotoStarted = StartGotoTransition(constant, input, output, memory, wasInTransition);
    // The transition running as the frame began.
    const TransitionConstant* active = GetActiveTransition(constant, memory);
    TransitionTestResult result;
    bool started = false;
    // A dynamic transition is not tested against the lists, neither in the frame that starts it
    // nor while it runs. Another goto request can still replace it.
    if (!gotoStarted && !memory.m_InDynamicTransition)
    {
        const PassOutcome outcome =
            RunTransitionPasses(constant, input, output, memory, workspace, active, wasInTransition, result);
        // The sender is no longer valid, so the frame ends without advancing the transition or
        // evaluating the next state.
        if (outcome == PassOutcome::kStopped)
            return;
        started = outcome == PassOutcome::kStarted;
    }

    if (!memory.m_InTransition)
        return;
    AdvanceTransition(input, output, memory, active, currentDuration, started, result);
    // Comes after AdvanceTransition, so the clips of the next state and the transition weight
    // belong to the same frame. Passing gotoStarted as restart makes a state entered by a goto
    // begin at the requested time.
    if (memory.m_NextStateIndex < constant.m_StateConstantCount)
        EvaluateState(parameters, *constant.m_StateConstantArray[memory.m_NextStateIndex], input, memory,
                      output.m_NextState, workspace, kNextStateRole, clips, gotoStarted);
    CrossFadeAutoWeights(memory, output);
    if (memory.m_TransitionTime >= 1.0f)
        FinishTransition(output, memory);
}
} // namespace movarin

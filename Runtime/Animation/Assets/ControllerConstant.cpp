// The controller constant's completion after a converting read and its check of every index the
// evaluation library follows.
#include "Runtime/Animation/Assets/ControllerConstant.h"

#include <cmath>

#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace movarin
{
namespace
{
// Leaves an existing record untouched and creates one only for a null pointer. The second null
// test turns a failed allocation into a false result.
template<class T>
bool MakeIfNull(OffsetPtr<T>& pointer, memory::Allocator& allocator)
{
    if (pointer.IsNull())
        pointer.Set(NewBlobRecord<T>(allocator));
    return !pointer.IsNull();
}

// State and selector destinations share one number range: below kSelectorStateBase is a state
// index, from there up a selector index plus the base. With 4 states and 2 selectors, 3 passes and
// 4 fails, while base + 1 passes and base + 2 fails.
bool DestinationIsValid(uint32_t destination, uint32_t stateCount, uint32_t selectorCount)
{
    // Tested first, so the marker for no destination passes whatever the counts are.
    if (destination == kNoDestination)
        return true;
    if (destination < kSelectorStateBase)
        return destination < stateCount;
    // The subtraction cannot wrap, because smaller values have already returned above.
    return destination - kSelectorStateBase < selectorCount;
}

// Callers run this before they dereference elements. A count of zero returns true without reading
// the array, so an empty array may have a null pointer.
template<class T>
bool AllPresent(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count)
{
    const OffsetPtr<T>* elements = array.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (elements[i].IsNull())
            return false;
    return true;
}

// Every parameter's index lies inside the part of its type (bools and triggers share one part).
const char* ValidateValues(const ValueArrayConstant* values)
{
    // A controller without a value table has no parameter indices to check.
    if (values == nullptr)
        return nullptr;
    // The first pass counts the entries of each type and the second compares each index with its
    // type's total. Two passes are needed because an entry may precede others of its type: with
    // three floats, the first may hold index 2.
    uint64_t counts[11] = {};
    const ValueConstant* entries = values->m_ValueArray.Get();
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        // Triggers are counted as bools, so one bool and two triggers allow indices 0 to 2 for all
        // three entries. The second pass must apply the same mapping.
        const uint32_t type = entries[i].m_Type == kTriggerValue ? uint32_t(kBoolValue) : entries[i].m_Type;
        // Keeps an unexpected stored type from indexing past the counts array.
        if (type < 11)
            ++counts[type];
    }
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        const uint32_t type = entries[i].m_Type == kTriggerValue ? uint32_t(kBoolValue) : entries[i].m_Type;
        // Only these types have their index checked; entries of any other type pass.
        const bool typed = type == kFloatValue || type == kIntValue || type == kBoolValue || type == kPositionValue ||
                           type == kQuaternionValue || type == kScaleValue;
        if (typed && entries[i].m_Index >= counts[type])
            return "a parameter's index is past the values of its type";
    }
    return nullptr;
}

// Checks presence only; the contents of a condition are not examined.
const char* ValidateConditions(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count)
{
    return AllPresent(conditions, count) ? nullptr : "a condition is missing";
}

// Serves both a state's own transitions and the machine's any-state transitions, so the counts
// passed in are those of the whole state machine.
const char* ValidateTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions, uint32_t count,
                                uint32_t stateCount, uint32_t selectorCount)
{
    if (!AllPresent(transitions, count))
        return "a transition is missing";
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        if (!DestinationIsValid(transition.m_DestinationState, stateCount, selectorCount))
            return "a transition's destination is past its state machine";
        if (const char* fault = ValidateConditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount))
            return fault;
    }
    return nullptr;
}

// Checks one node against its position in the tree's array, then checks that the table its blend
// type uses has an entry for each child.
const char* ValidateBlendNode(const BlendTreeNodeConstant& node, uint32_t index, uint32_t nodeCount)
{
    const uint32_t* children = node.m_ChildIndices.Get();
    // Requiring children to have higher indices than their parent rules out cycles, so a walk down
    // the tree must end. In a tree of 5 nodes, node 2 may have only 3 and 4 as children.
    for (uint32_t c = 0; c < node.m_ChildCount; ++c)
        if (children[c] <= index || children[c] >= nodeCount)
            return "a blend tree child does not come after its node";
    // Widened to 64 bits for the n * n comparisons below. With 70000 children the product is 4.9
    // billion, which would wrap in 32 bits and let a table that is too small pass.
    const uint64_t n = node.m_ChildCount;
    // A leaf or a childless node blends nothing, so its blend data is not looked at.
    if (node.IsLeaf() || n == 0)
        return nullptr;
    switch (node.m_BlendType)
    {
        case kBlendOneDimensional:
        {
            const Blend1dDataConstant* data = node.m_Blend1dData.Get();
            if (data == nullptr || data->m_ChildCount < n)
                return "a 1D blend node has fewer thresholds than children";
            // Covers every stored threshold, including any beyond the node's children. NaN
            // compares false with everything, so it has no place in an ordered set of thresholds.
            for (uint32_t c = 0; c < data->m_ChildCount; ++c)
                if (std::isnan(data->m_ChildThresholdArray[c]))
                    return "a blend threshold is NaN";
            return nullptr;
        }
        case kBlendDirectionalSimple:
        case kBlendDirectionalFreeform:
        case kBlendCartesianFreeform:
        {
            const Blend2dDataConstant* data = node.m_Blend2dData.Get();
            if (data == nullptr || data->m_ChildPositionCount < n)
                return "a 2D blend node has fewer positions than children";
            // This type needs only the positions; the magnitude, pair and neighbour tables are
            // required of the freeform types.
            if (node.m_BlendType == kBlendDirectionalSimple)
                return nullptr;
            // Pair tables hold an entry for each ordered pair of children, so 4 children need 16.
            // Magnitudes are demanded only of the directional freeform type.
            if ((node.m_BlendType == kBlendDirectionalFreeform && data->m_ChildMagnitudeCount < n) ||
                data->m_ChildPairVectorCount < n * n || data->m_ChildPairAvgMagInvCount < n * n ||
                data->m_ChildNeighborListCount < n)
                return "a freeform blend node's tables do not cover its children";
            for (uint32_t c = 0; c < n; ++c)
            {
                // Reading the first n lists is covered by the neighbour list count checked just
                // above. Each neighbour is a position among this node's children, not a node index
                // in the tree.
                const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
                for (uint32_t k = 0; k < list.m_Count; ++k)
                    if (list.m_NeighborArray[k] >= n)
                        return "a blend neighbour is past the children";
            }
            return nullptr;
        }
        case kBlendDirectWeights:
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            if (data == nullptr || data->m_ChildBlendEventIDCount < n)
                return "a direct blend node has fewer parameters than children";
            return nullptr;
        }
        default:
            return nullptr;
    }
}

const char* ValidateBlendTree(const BlendTreeConstant& tree)
{
    if (!AllPresent(tree.m_NodeArray, tree.m_NodeCount))
        return "a blend tree node is missing";
    // Each node is passed its own index, because the rule for children depends on where the node
    // stands in the array.
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (const char* fault = ValidateBlendNode(*tree.m_NodeArray[i], i, tree.m_NodeCount))
            return fault;
    return nullptr;
}

const char* ValidateState(const StateConstant& state, uint32_t stateCount, uint32_t selectorCount,
                          uint32_t motionSetCount)
{
    if (const char* fault =
            ValidateTransitions(state.m_TransitionConstantArray, state.m_TransitionConstantCount, stateCount, selectorCount))
        return fault;
    // Motion sets are declared per state machine; a state may use fewer but not more.
    if (state.m_MotionSetCount > motionSetCount)
        return "a state has more motion sets than its state machine";
    for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
    {
        // One entry per motion set, where -1 means no tree. With 2 trees the accepted values are
        // -1, 0 and 1, and the sign is tested before the cast so that a negative value is not read
        // as a huge index.
        const int32_t tree = state.m_BlendTreeConstantIndexArray[m];
        if (tree < -1 || (tree >= 0 && uint32_t(tree) >= state.m_BlendTreeCount))
            return "a motion set names a blend tree past its state";
    }
    if (!AllPresent(state.m_BlendTreeConstantArray, state.m_BlendTreeCount))
        return "a blend tree is missing";
    for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
        if (const char* fault = ValidateBlendTree(*state.m_BlendTreeConstantArray[t]))
            return fault;
    return nullptr;
}

// Selectors that lead to selectors must end at a state: a cycle would never resolve.
bool SelectorsReachStates(const StateMachineConstant& machine)
{
    const uint32_t count = machine.m_SelectorStateConstantCount;
    // 0 unvisited, 1 on the walk, 2 done.
    dynamic_array<uint8_t> marks(MemoryLabel::TempAlloc);
    marks.resize_initialized(count, 0);
    struct Frame
    {
        // The selector being walked and the next of its transitions to follow, so the walk resumes
        // where it left off once a nested selector is done.
        uint32_t selector;
        uint32_t next;
    };
    dynamic_array<Frame> stack(MemoryLabel::TempAlloc);
    for (uint32_t start = 0; start < count; ++start)
    {
        if (marks[start] != 0)
            continue;
        stack.push_back(Frame{start, 0});
        marks[start] = 1;
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[frame.selector];
            if (frame.next == selector.m_TransitionConstantCount)
            {
                // All its transitions have been followed without meeting a cycle, so later paths
                // that arrive here need not walk it again.
                marks[frame.selector] = 2;
                stack.pop_back();
                continue;
            }
            // The position advances before any push. A push may move the stack's storage and
            // invalidate the frame reference, so frame must not be used after it.
            const uint32_t destination = selector.m_TransitionConstantArray[frame.next++]->m_Destination;
            // A state or no destination ends this path.
            if (destination == kNoDestination || destination < kSelectorStateBase)
                continue;
            const uint32_t target = destination - kSelectorStateBase;
            // The target is still on the current walk, so the path has come back to it. If
            // selector 0 leads to 1 and 1 leads back to 0, mark 0 is still 1 when it is met again.
            // A target marked 2 is merely shared by several paths and is fine.
            if (marks[target] == 1)
                return false;
            if (marks[target] == 0)
            {
                marks[target] = 1;
                stack.push_back(Frame{target, 0});
            }
        }
    }
    return true;
}

// The order matters: presence is checked before elements are dereferenced, and selector
// destinations before the cycle walk that indexes by them.
const char* ValidateStateMachine(const StateMachineConstant& machine)
{
    const uint32_t states = machine.m_StateConstantCount;
    const uint32_t selectors = machine.m_SelectorStateConstantCount;
    if (!AllPresent(machine.m_StateConstantArray, states) || !AllPresent(machine.m_SelectorStateConstantArray, selectors))
        return "a state or selector is missing";
    // A machine with no states has no default to check, so any stored value passes.
    if (states != 0 && machine.m_DefaultState >= states)
        return "the default state is past the states";
    for (uint32_t s = 0; s < states; ++s)
        if (const char* fault = ValidateState(*machine.m_StateConstantArray[s], states, selectors, machine.m_MotionSetCount))
            return fault;
    if (const char* fault = ValidateTransitions(machine.m_AnyStateTransitionConstantArray,
                                                machine.m_AnyStateTransitionConstantCount, states, selectors))
        return fault;
    for (uint32_t s = 0; s < selectors; ++s)
    {
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!AllPresent(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount))
            return "a selector transition is missing";
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!DestinationIsValid(transition.m_Destination, states, selectors))
                return "a selector's destination is past its state machine";
            if (const char* fault =
                    ValidateConditions(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount))
                return fault;
        }
    }
    if (!SelectorsReachStates(machine))
        return "nested state machines lead back into themselves";
    return nullptr;
}
} // namespace

// Fills null sub-records with new ones from the allocator and returns false if any allocation
// failed. Null layers, machines, states, trees and nodes are skipped, not created;
// ValidateControllerConstant reports those as missing.
bool CompleteControllerConstant(ControllerConstant& constant, memory::Allocator& allocator)
{
    // The second record is not attempted if the first fails, but the loops below still run and can
    // only keep the result or turn it false.
    bool complete = MakeIfNull(constant.m_Values, allocator) && MakeIfNull(constant.m_DefaultValues, allocator);
    OffsetPtr<LayerConstant>* layers = constant.m_LayerArray.Get();
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
        if (!layers[i].IsNull())
            complete &= MakeIfNull(layers[i]->m_SkeletonMask, allocator);
    OffsetPtr<StateMachineConstant>* machines = constant.m_StateMachineArray.Get();
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        if (machines[m].IsNull())
            continue;
        StateMachineConstant& machine = *machines[m];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            StateConstant* state = machine.m_StateConstantArray[s].Get();
            for (uint32_t t = 0; state && t < state->m_BlendTreeCount; ++t)
            {
                BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get();
                // Each node gets all three kinds of blend data, whatever its blend type. A failure
                // stops the chain for that node only.
                for (uint32_t n = 0; tree && n < tree->m_NodeCount; ++n)
                    if (BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get())
                        complete &= MakeIfNull(node->m_Blend1dData, allocator) &&
                                    MakeIfNull(node->m_Blend2dData, allocator) &&
                                    MakeIfNull(node->m_BlendDirectData, allocator);
            }
        }
    }
    return complete;
}

// Returns null when everything passes, otherwise the message of the first fault found. Presence of
// layers and machines comes first because the loops below dereference them.
const char* ValidateControllerConstant(const ControllerConstant& constant)
{
    const uint32_t machines = constant.m_StateMachineCount;
    if (!AllPresent(constant.m_LayerArray, constant.m_LayerCount) || !AllPresent(constant.m_StateMachineArray, machines))
        return "a layer or state machine is missing";
    // Each motion set serves a layer; a stored count past them would only size outputs nothing plays.
    const uint32_t motionSetLimit = constant.m_LayerCount > 1 ? constant.m_LayerCount : 1;
    for (uint32_t m = 0; m < machines; ++m)
    {
        if (constant.m_StateMachineArray[m]->m_MotionSetCount > motionSetLimit)
            return "a state machine has more motion sets than the controller has layers";
        if (const char* fault = ValidateStateMachine(*constant.m_StateMachineArray[m]))
            return fault;
    }
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        // A layer may have no state machine, and its motion set index is then not checked.
        if (layer.m_StateMachineIndex == kNoStateMachine)
            continue;
        if (layer.m_StateMachineIndex >= machines)
            return "a layer's state machine is past the state machines";
        // Motion set 0 is accepted even if the machine declares none. With two sets, 0 and 1 pass
        // and 2 fails.
        if (layer.m_StateMachineMotionSetIndex >= constant.m_StateMachineArray[layer.m_StateMachineIndex]->m_MotionSetCount &&
            layer.m_StateMachineMotionSetIndex != 0)
            return "a layer's motion set is past its state machine's";
    }
    return ValidateValues(constant.m_Values.Get());
}
} // namespace movarin

// Sample controllers made by code: a builder of controller constants (parameters with defaults,
// layers, state machines with states, transitions, conditions and selectors, blend trees) and a
// sample controller with something in every member. For tests, fuzz seeds and benchmarks; every
// record comes from the given allocator. Header only.
#pragma once

#include <initializer_list>
#include <vector>

#include <string>

#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/movarin/NameHash.h"

namespace animsamples
{
using namespace movarin;

// Assembles a constant from the bottom up: conditions first, then transitions and trees, then
// states, machines, layers and the root, since each step takes pointers to finished records. The
// builder itself holds nothing but the allocator reference, so its methods share no other state.
// Links between states and between nodes are plain indices, which the caller must keep in line
// with the order of the lists passed in.
class ControllerBuilder
{
public:
    // Keeps a reference, so the allocator must outlive the builder. It must also have room for the
    // whole constant, as new records are written to straight away.
    explicit ControllerBuilder(memory::Allocator& allocator) : m_Allocator(allocator) {}

    template<class T>
    T* New()
    {
        return NewBlobRecord<T>(m_Allocator);
    }
    // Zero is an ordinary count here: a transition without conditions or a machine without
    // selectors ends up asking for an empty array.
    template<class T>
    T* Array(uint32_t count)
    {
        return NewBlobArray<T>(m_Allocator, count);
    }
    // An array of OffsetPtr to the given records.
    template<class T>
    void Pointers(uint32_t& count, OffsetPtr<OffsetPtr<T>>& array, const std::vector<T*>& records)
    {
        // Sets count and array together so they cannot disagree. The pointers are set inside the
        // new array, at the place they will keep, and the records are shared, not copied: a later
        // change to a record shows through every array that points to it.
        count = uint32_t(records.size());
        array.Set(Array<OffsetPtr<T>>(count));
        for (uint32_t i = 0; i < count; ++i)
            array[i].Set(records[i]);
    }

    // Input for one parameter. The name is hashed and not stored, so a readable name has to be
    // added to the controller's string table separately.
    struct Parameter
    {
        const char* name;
        uint32_t type;
        float value; // bools and ints as 0/1 and whole numbers
    };
    // The parameter table and default values of the constant.
    void Parameters(ControllerConstant& constant, std::initializer_list<Parameter> parameters)
    {
        // Works in two passes over the same list. The first gives every parameter a slot within
        // its type and so finds the array sizes; the second writes the values into those slots.
        ValueArrayConstant* values = New<ValueArrayConstant>();
        values->m_Count = uint32_t(parameters.size());
        values->m_ValueArray.Set(Array<ValueConstant>(values->m_Count));
        // One running counter per value type, indexed by the type number itself, so a type passed
        // in must be below 11.
        uint32_t counts[11] = {};
        uint32_t i = 0;
        for (const Parameter& p : parameters)
        {
            // Triggers are stored among the bools, so they draw from the bool counter while the
            // table entry keeps the trigger type.
            const uint32_t part = p.type == kTriggerValue ? uint32_t(kBoolValue) : p.type;
            // The counter's old value becomes m_Index. For the sample's list, Speed gets float 0,
            // Jump bool 0, Grounded bool 1, Count int 0, X float 1 and Y float 2, which leaves
            // totals of 2 bools, 1 int and 3 floats.
            values->m_ValueArray[i++] = ValueConstant{StringToHash(p.name), 0, p.type, counts[part]++};
        }
        // Has to wait for the first pass, because the counters now hold totals and serve as array
        // sizes.
        ValueArray* defaults = New<ValueArray>();
        defaults->m_BoolCount = counts[kBoolValue];
        defaults->m_BoolValues.Set(Array<bool>(counts[kBoolValue]));
        defaults->m_IntCount = counts[kIntValue];
        defaults->m_IntValues.Set(Array<int32_t>(counts[kIntValue]));
        defaults->m_FloatCount = counts[kFloatValue];
        defaults->m_FloatValues.Set(Array<float>(counts[kFloatValue]));
        i = 0;
        for (const Parameter& p : parameters)
        {
            // The table was filled in list order, so counting i up again pairs each parameter with
            // its own entry.
            const ValueConstant& entry = values->m_ValueArray[i++];
            // Whatever is neither float nor int falls through to the bool array, which is how
            // triggers get their default. Ints are cut off toward zero by the cast, and a bool is
            // true for any value other than 0.
            if (p.type == kFloatValue)
                defaults->m_FloatValues[entry.m_Index] = p.value;
            else if (p.type == kIntValue)
                defaults->m_IntValues[entry.m_Index] = int32_t(p.value);
            else
                defaults->m_BoolValues[entry.m_Index] = p.value != 0.0f;
        }
        // Replaces the empty table and defaults that Controller put there, so this is called after
        // Controller, on the constant it returned.
        constant.m_Values.Set(values);
        constant.m_DefaultValues.Set(defaults);
    }

    // The name is hashed without a lookup, so it has to be spelled exactly as in the list given to
    // Parameters. For the bool modes the threshold can stay at its default.
    ConditionConstant* Condition(uint32_t mode, const char* parameter, float threshold = 0.0f)
    {
        ConditionConstant* condition = New<ConditionConstant>();
        condition->m_ConditionMode = mode;
        condition->m_EventID = StringToHash(parameter);
        condition->m_EventThreshold = threshold;
        return condition;
    }

    // The destination is a code: a state's position in the list later given to StateMachine, or
    // kSelectorStateBase plus a selector's position. Being a number, it can name a state that has
    // not been built yet. The exit time is stored even when hasExitTime is false.
    TransitionConstant* Transition(uint32_t destination, std::vector<ConditionConstant*> conditions,
                                   float duration = 0.0f, bool hasExitTime = false, float exitTime = 0.9f)
    {
        TransitionConstant* transition = New<TransitionConstant>();
        Pointers(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, conditions);
        transition->m_DestinationState = destination;
        transition->m_TransitionDuration = duration;
        transition->m_HasExitTime = hasExitTime;
        transition->m_ExitTime = exitTime;
        return transition;
    }

    // A tree of one leaf playing clip ID clipID.
    BlendTreeConstant* Leaf(uint32_t clipID, float duration = 1.0f)
    {
        // The single node is root and leaf at once; setting m_ClipID is what makes IsLeaf true for
        // it.
        BlendTreeNodeConstant* node = Node();
        node->m_ClipID = clipID;
        node->m_Duration = duration;
        return Tree({node});
    }
    // Gives the node all three data records whatever its type will be, so code that dereferences
    // them finds a record, if an empty one. Until a clip ID is set, the node is not a leaf.
    BlendTreeNodeConstant* Node()
    {
        BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>();
        node->m_Blend1dData.Set(New<Blend1dDataConstant>());
        node->m_Blend2dData.Set(New<Blend2dDataConstant>());
        node->m_BlendDirectData.Set(New<BlendDirectDataConstant>());
        return node;
    }
    // A node's position in this list is the index that other nodes use for it, so the list must
    // match the numbers given to Children.
    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        Pointers(tree->m_NodeCount, tree->m_NodeArray, nodes);
        return tree;
    }
    // Takes positions in the list that will be passed to Tree, not clip IDs. With the root at 0,
    // its first child is usually 1.
    void Children(BlendTreeNodeConstant& node, std::initializer_list<uint32_t> children)
    {
        node.m_ChildCount = uint32_t(children.size());
        node.m_ChildIndices.Set(Array<uint32_t>(node.m_ChildCount));
        uint32_t i = 0;
        for (uint32_t child : children)
            node.m_ChildIndices[i++] = child;
    }
    // A 1D node over the leaves that follow it, with their thresholds.
    BlendTreeConstant* Tree1d(const char* parameter, std::initializer_list<float> thresholds, uint32_t firstClipID = 0)
    {
        // The root takes position 0, so the leaves begin at 1.
        std::vector<BlendTreeNodeConstant*> nodes{Node()};
        // Refers to the record behind the pointer and not to the vector's element, so it stays
        // valid when push_back below makes the vector move its storage.
        BlendTreeNodeConstant& root = *nodes[0];
        root.m_BlendType = kBlendOneDimensional;
        root.m_BlendEventID = StringToHash(parameter);
        root.m_Blend1dData->m_ChildCount = uint32_t(thresholds.size());
        root.m_Blend1dData->m_ChildThresholdArray.Set(Array<float>(root.m_Blend1dData->m_ChildCount));
        std::vector<uint32_t> children;
        uint32_t i = 0;
        for (float threshold : thresholds)
        {
            // Threshold, leaf and child index are added in the same turn, which keeps the three
            // lists parallel. Thresholds are stored in the order given, without sorting.
            root.m_Blend1dData->m_ChildThresholdArray[i] = threshold;
            BlendTreeNodeConstant* leaf = Node();
            leaf->m_ClipID = firstClipID + i;
            leaf->m_Duration = 1.0f;
            nodes.push_back(leaf);
            // The increment comes first, so the child index is one more than the threshold's
            // index. Thresholds 0, 1.5 and 4 with firstClipID 7 give nodes 1, 2 and 3 playing
            // clips 7, 8 and 9.
            children.push_back(++i);
        }
        // Written out here because Children takes an initializer_list, which cannot be made from a
        // vector filled at run time.
        root.m_ChildCount = uint32_t(children.size());
        root.m_ChildIndices.Set(Array<uint32_t>(root.m_ChildCount));
        for (uint32_t c = 0; c < root.m_ChildCount; ++c)
            root.m_ChildIndices[c] = children[c];
        return Tree(nodes);
    }

    // Input for State. The length of trees decides the number of motion sets, so a set without
    // motion still needs its null entry.
    struct StateSpec
    {
        const char* name;
        std::vector<BlendTreeConstant*> trees; // one per motion set, null for none
        std::vector<TransitionConstant*> transitions;
        float speed = 1.0f;
    };
    // A state whose motion set k plays trees[k]; the leaves' clip IDs are numbered from 0 and the
    // motion set's leaf info maps them to clip indices from indexOffset.
    StateConstant* State(const StateSpec& spec, uint32_t indexOffset = 0)
    {
        StateConstant* state = New<StateConstant>();
        Pointers(state->m_TransitionConstantCount, state->m_TransitionConstantArray, spec.transitions);
        // Null trees are counted as well, so the index and leaf info arrays have an entry for
        // every motion set.
        const uint32_t sets = uint32_t(spec.trees.size());
        state->m_MotionSetCount = sets;
        state->m_BlendTreeConstantIndexArray.Set(Array<int32_t>(sets));
        state->m_LeafInfoArray.Set(Array<LeafInfoConstant>(sets));
        std::vector<BlendTreeConstant*> trees;
        for (uint32_t k = 0; k < sets; ++k)
        {
            // The size before the push is the place this tree is about to take. Trees {null, A, B}
            // give the indices {-1, 0, 1} and a tree count of 2.
            state->m_BlendTreeConstantIndexArray[k] = spec.trees[k] ? int32_t(trees.size()) : -1;
            // The leaf info of a set without a tree stays as the array allocation left it; there
            // are no leaves to list.
            if (!spec.trees[k])
                continue;
            trees.push_back(spec.trees[k]);
            LeafInfoConstant& leaves = state->m_LeafInfoArray[k];
            std::vector<uint32_t> ids;
            // Leaf IDs are gathered in node order and repeats are kept. For the sample's "Run",
            // node 0 blends and is skipped, and nodes 1 to 4 give the IDs {2, 3, 4, 5}.
            for (uint32_t n = 0; n < spec.trees[k]->m_NodeCount; ++n)
                if (spec.trees[k]->m_NodeArray[n]->IsLeaf())
                    ids.push_back(spec.trees[k]->m_NodeArray[n]->m_ClipID);
            leaves.m_IDCount = uint32_t(ids.size());
            leaves.m_IDArray.Set(Array<uint32_t>(leaves.m_IDCount));
            for (uint32_t i = 0; i < leaves.m_IDCount; ++i)
                leaves.m_IDArray[i] = ids[i];
            // The same offset goes to every motion set of the state that has a tree.
            leaves.m_IndexOffset = indexOffset;
        }
        // Uses the local list without the nulls, not spec.trees, since the indices stored above
        // count positions in that shorter list.
        Pointers(state->m_BlendTreeCount, state->m_BlendTreeConstantArray, trees);
        state->m_NameID = StringToHash(spec.name);
        state->m_PathID = state->m_NameID;
        // The prefix is fixed, so "Idle" becomes the hash of "Base Layer.Idle", the same string
        // the sample enters in its string table and uses as a behaviour key. The temporary string
        // lives until the end of the statement, long enough for c_str().
        state->m_FullPathID = StringToHash((std::string("Base Layer.") + spec.name).c_str());
        state->m_Speed = spec.speed;
        return state;
    }

    // The order of states and selectors defines the numbers that destinations use. m_DefaultState
    // is left at 0, so the first state listed is the default one.
    StateMachineConstant* StateMachine(const std::vector<StateConstant*>& states, uint32_t motionSets = 1,
                                       const std::vector<TransitionConstant*>& anyState = {},
                                       const std::vector<SelectorStateConstant*>& selectors = {})
    {
        StateMachineConstant* machine = New<StateMachineConstant>();
        Pointers(machine->m_StateConstantCount, machine->m_StateConstantArray, states);
        Pointers(machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray, anyState);
        Pointers(machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray, selectors);
        // Taken as given and not compared with the states, so pass the length of their trees
        // lists; the sample passes 2 for states with two entries each.
        machine->m_MotionSetCount = motionSets;
        return machine;
    }

    // Each pair is a destination code and its conditions, kept in the order given. An empty
    // condition list makes an unconditional transition.
    SelectorStateConstant* Selector(bool entry, const std::vector<std::pair<uint32_t, std::vector<ConditionConstant*>>>& transitions)
    {
        SelectorStateConstant* selector = New<SelectorStateConstant>();
        std::vector<SelectorTransitionConstant*> records;
        for (const auto& t : transitions)
        {
            SelectorTransitionConstant* record = New<SelectorTransitionConstant>();
            record->m_Destination = t.first;
            Pointers(record->m_ConditionConstantCount, record->m_ConditionConstantArray, t.second);
            records.push_back(record);
        }
        Pointers(selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, records);
        selector->m_IsEntry = entry;
        // The path depends on nothing but the kind, so two entry selectors made here share one
        // m_FullPathID. Set it afterwards where they must be told apart.
        selector->m_FullPathID = StringToHash(entry ? "Base Layer.Sub.Entry" : "Base Layer.Sub.Exit");
        return selector;
    }

    LayerConstant* Layer(uint32_t stateMachine, uint32_t motionSet = 0, float weight = 1.0f)
    {
        LayerConstant* layer = New<LayerConstant>();
        layer->m_StateMachineIndex = stateMachine;
        layer->m_StateMachineMotionSetIndex = motionSet;
        // An empty mask record instead of a null pointer, so a caller can fill it in place, as the
        // sample does for its second layer.
        layer->m_SkeletonMask.Set(New<SkeletonMask>());
        layer->m_DefaultWeight = weight;
        return layer;
    }

    ControllerConstant* Controller(const std::vector<LayerConstant*>& layers,
                                   const std::vector<StateMachineConstant*>& machines)
    {
        ControllerConstant* constant = New<ControllerConstant>();
        Pointers(constant->m_LayerCount, constant->m_LayerArray, layers);
        Pointers(constant->m_StateMachineCount, constant->m_StateMachineArray, machines);
        // Empty records keep both pointers set for a controller without parameters; Parameters
        // puts the real ones in their place.
        constant->m_Values.Set(New<ValueArrayConstant>());
        constant->m_DefaultValues.Set(New<ValueArray>());
        return constant;
    }

private:
    memory::Allocator& m_Allocator;
};

// A 2D freeform cartesian node over four leaves at the compass points, on parameters X and Y,
// with the standard band values (pair vectors p_j - p_i, scales 1 / |p_j - p_i|^2).
inline BlendTreeConstant* Cartesian4(ControllerBuilder& b, uint32_t firstClipID)
{
    std::vector<BlendTreeNodeConstant*> nodes{b.Node()};
    BlendTreeNodeConstant& root = *nodes[0];
    root.m_BlendType = kBlendCartesianFreeform;
    root.m_BlendEventID = StringToHash("X");
    root.m_BlendEventYID = StringToHash("Y");
    // Names nodes that do not exist yet. The loop below pushes the four leaves in order, so they
    // land at 1 to 4 and child i is node i + 1.
    b.Children(root, {1, 2, 3, 4});
    const Vector2f positions[4] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, -1), Vector2f(-1, 0)};
    Blend2dDataConstant& data = *root.m_Blend2dData;
    data.m_ChildPositionCount = 4;
    data.m_ChildPositionArray.Set(b.Array<Vector2f>(4));
    data.m_ChildMagnitudeCount = 4;
    data.m_ChildMagnitudeArray.Set(b.Array<float>(4));
    // One entry per ordered pair of children, 4 * 4, including each child paired with itself.
    data.m_ChildPairVectorCount = 16;
    data.m_ChildPairVectorArray.Set(b.Array<Vector2f>(16));
    data.m_ChildPairAvgMagInvCount = 16;
    data.m_ChildPairAvgMagInvArray.Set(b.Array<float>(16));
    data.m_ChildNeighborListCount = 4;
    data.m_ChildNeighborListArray.Set(b.Array<MotionNeighborList>(4));
    for (uint32_t i = 0; i < 4; ++i)
    {
        data.m_ChildPositionArray[i] = positions[i];
        data.m_ChildMagnitudeArray[i] = 1.0f;
        MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        // Every other child is a neighbour here, so each list has 3 entries; child 1 gets {0, 2,
        // 3}.
        list.m_Count = 3;
        list.m_NeighborArray.Set(b.Array<uint32_t>(3));
        uint32_t at = 0;
        for (uint32_t j = 0; j < 4; ++j)
        {
            // Reads the local positions, not m_ChildPositionArray, because j runs ahead of i and
            // the later entries of that array are not filled yet.
            const Vector2f v(positions[j].x - positions[i].x, positions[j].y - positions[i].y);
            // For i = 0 and j = 1 the vector is (1, 0) - (0, 1) = (1, -1), stored at 0 + 1 * 4 =
            // 4. Its squared length is 2, so the scale beside it is 0.5.
            data.m_ChildPairVectorArray[i + j * 4] = v;
            const float lengthSquared = v.x * v.x + v.y * v.y;
            // A child paired with itself has length 0; the test stores 0 there instead of dividing
            // by zero.
            data.m_ChildPairAvgMagInvArray[i + j * 4] = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
            if (j != i)
                list.m_NeighborArray[at++] = j;
        }
        BlendTreeNodeConstant* leaf = b.Node();
        leaf->m_ClipID = firstClipID + i;
        leaf->m_Duration = 1.0f;
        nodes.push_back(leaf);
    }
    return b.Tree(nodes);
}

// Two layers (the second synced to the first's state machine with motions of its own, additive),
// four states (a leaf, a 2D tree of four children, a direct tree, and a state of no motion),
// conditioned transitions from states and from any state, an entry selector, parameters of every
// kind, the table of strings, clips and behaviour ranges stored out of order.
inline void FillSampleController(AnimatorController& controller)
{
    controller.SetName("Golfer");
    ControllerBuilder b(controller.GetAllocator());
    // Makes the controller's own root, which the assignments near the end write into, so this has
    // to come before them.
    controller.GetOrCreateControllerConstant(8192);
    ControllerConstant* constant;
    {
        BlendTreeConstant* direct = nullptr;
        {
            // Node 0 blends nodes 1 and 2 directly: X weighs clip 9 and Y weighs clip 10. The
            // second leaf also carries a mirror flag and a cycle offset, so these fields hold
            // something other than their defaults.
            std::vector<BlendTreeNodeConstant*> nodes{b.Node(), b.Node(), b.Node()};
            nodes[0]->m_BlendType = kBlendDirectWeights;
            b.Children(*nodes[0], {1, 2});
            BlendDirectDataConstant& data = *nodes[0]->m_BlendDirectData;
            data.m_ChildBlendEventIDCount = 2;
            data.m_ChildBlendEventIDArray.Set(b.Array<uint32_t>(2));
            data.m_ChildBlendEventIDArray[0] = StringToHash("X");
            data.m_ChildBlendEventIDArray[1] = StringToHash("Y");
            data.m_NormalizedBlendValues = true;
            nodes[1]->m_ClipID = 9;
            nodes[2]->m_ClipID = 10;
            nodes[2]->m_Mirror = true;
            nodes[2]->m_CycleOffset = 0.25f;
            direct = b.Tree(nodes);
        }
        // One tree per layer: the base layer plays clip ID 0 and the synced one clip ID 1. The
        // transition goes to state 1, "Run", which is built on the next line.
        StateConstant* idle = b.State({"Idle", {b.Leaf(0), b.Leaf(1)}, {b.Transition(1, {b.Condition(kConditionAboveThreshold, "Speed", 0.1f)}, 0.25f)}});
        // The null means that the second motion set has no motion here. Its four leaves start at
        // clip index 1, which is why "Jump" starts at 5.
        StateConstant* run = b.State({"Run", {Cartesian4(b, 2), nullptr}, {b.Transition(0, {b.Condition(kConditionBelowThreshold, "Speed", 0.1f)}, 0.25f)}}, 1);
        // Leaves through selector 0, the entry selector below, with no condition but an exit time
        // of 0.9.
        StateConstant* jump = b.State({"Jump", {direct, nullptr}, {b.Transition(kSelectorStateBase, {}, 0.1f, true, 0.9f)}}, 5);
        // No tree in either motion set, yet both are counted: the indices are {-1, -1} and the
        // tree count is 0.
        StateConstant* still = b.State({"Still", {nullptr, nullptr}, {}}, 0);
        run->m_SpeedParamID = StringToHash("Speed");
        run->m_Loop = true;
        jump->m_CycleOffset = 0.5f;
        TransitionConstant* toJump = b.Transition(2, {b.Condition(kConditionBoolTrue, "Jump")}, 0.1f);
        toJump->m_InterruptionSource = kInterruptBySourceThenDestination;
        toJump->m_HasFixedDuration = true;
        toJump->m_CanTransitionToSelf = true;
        // The conditioned way to state 0 is listed first and the unconditional one to state 3
        // last; in the other order the second would have nothing left to decide if the list is
        // tried from the front.
        SelectorStateConstant* entry =
            b.Selector(true, {{0, {b.Condition(kConditionBoolTrue, "Grounded")}}, {3, {}}});
        // This order fixes the state numbers used above: idle 0, run 1, jump 2, still 3. The
        // any-state transition's destination 2 is therefore "Jump".
        StateMachineConstant* machine = b.StateMachine({idle, run, jump, still}, 2, {toJump}, {entry});
        LayerConstant* base = b.Layer(0, 0, 1.0f);
        base->m_BodyMask = HumanPoseMask{0xFFFFFFFFu, 0x7FFFFFu};
        LayerConstant* synced = b.Layer(0, 1, 0.5f);
        synced->m_LayerBlendingMode = 1;
        synced->m_SyncedLayerAffectsTiming = true;
        synced->m_IKPass = false;
        // Count and data are set together, one element each; a count without the array would
        // describe elements that are not there.
        synced->m_SkeletonMask->m_Count = 1;
        synced->m_SkeletonMask->m_Data.Set(b.Array<SkeletonMaskElement>(1));
        synced->m_SkeletonMask->m_Data[0] = SkeletonMaskElement{StringToHash("Hips"), 0.5f};
        constant = b.Controller({base, synced}, {machine});
        // The names must cover those hashed above by the conditions, blend trees and the speed
        // parameter, because the hash is the link between them.
        b.Parameters(*constant, {{"Speed", kFloatValue, 0.5f},
                                 {"Jump", kTriggerValue, 0},
                                 {"Grounded", kBoolValue, 1},
                                 {"Count", kIntValue, 3},
                                 {"X", kFloatValue, 0},
                                 {"Y", kFloatValue, 1}});
    }
    // The builder made a fresh root; the controller keeps it as its own.
    controller.GetControllerConstant()->m_LayerCount = constant->m_LayerCount;
    // Each pointer is taken with Get and set again in the controller's root. Just the root's
    // members are carried over: layers, machines and tables stay where the builder allocated them,
    // so the controller's allocator must keep them alive.
    controller.GetControllerConstant()->m_LayerArray.Set(constant->m_LayerArray.Get());
    controller.GetControllerConstant()->m_StateMachineCount = constant->m_StateMachineCount;
    controller.GetControllerConstant()->m_StateMachineArray.Set(constant->m_StateMachineArray.Get());
    controller.GetControllerConstant()->m_Values.Set(constant->m_Values.Get());
    controller.GetControllerConstant()->m_DefaultValues.Set(constant->m_DefaultValues.Get());

    for (const char* name : {"Speed", "Jump", "Grounded", "Count", "Base Layer.Idle", "Base Layer.Run"})
        controller.GetTOS()[StringToHash(name)] = name;
    // Eleven empty references, one for each of the clip IDs 0 to 10 used by the trees.
    for (int i = 0; i < 11; ++i)
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>());
    StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescription();
    // The keys are not in ascending order, 0x80000001 coming before 5, so a reader that wants to
    // search them by bisection has to sort first.
    description.m_StateMachineBehaviourRanges = {{StateKey{0x80000001u, 0}, StateRange{1, 1}},
                                                 {StateKey{StringToHash("Base Layer.Idle"), 1}, StateRange{0, 2}},
                                                 {StateKey{5, 0}, StateRange{0, 1}}};
    // Indices 0 and 1 name the two behaviour references pushed below, so the two lists have to
    // change together.
    for (uint32_t index : {0u, 1u})
        description.m_StateMachineBehaviourIndices.push_back(index);
    controller.GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>());
    controller.GetStateMachineBehaviours().push_back(PPtr<MonoBehaviour>());
    controller.SetMultiThreadedStateMachine(false);
}
} // namespace animsamples

// The controller constant: the Movarin blob of an animator controller: layers, the state machines
// they run, states with their transitions and conditions, entry and exit selectors, the states'
// blend trees and the parameters with their default values.
#pragma once

#include <cstdint>

#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Animation/Evaluation/ValueArray.h"
#include "Runtime/Animation/movarin/ValueArrayConstant.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Serialize/MathTransfers.h"

namespace movarin
{
// One row of a skeleton mask: a path hash and the weight that goes with it. The sample controller
// builds such a row from StringToHash("Hips") and 0.5.
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    // Four bytes of hash plus four of weight. Adding or removing a transferred field changes this
    // sum, so the two must be edited together.
    static constexpr uint64_t kMinStoredSize = 8;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        // The count travels with the array in one call, so the two members must agree before a
        // write: m_Count has to be the number of elements m_Data really points to.
        TransferBlobArray(m_Count, m_Data, "m_Data", transfer);
    }
};

// 64 bits over the human pose parts a layer may affect.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
    }
};

// Index 0 is a real state machine, so "none" needs a value at the far end of the range. Compare
// with it before indexing the state machine array.
constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;

// A layer names its state machine by index instead of owning it, so several layers can run the
// same one. The sample controller has two layers on machine 0 that differ in their motion set
// index, mask, weight and flags.
struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    // Picks the entry of each state's per-motion-set arrays that this layer plays. With value 1, a
    // state's tree is found through m_BlendTreeConstantIndexArray[1].
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        // Stored under this literal name; a converting read finds it under no other.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        // Closes the run of two bools, so that whatever is stored after the layer starts aligned.
        // A bool added to this record belongs before this call.
        transfer.Align();
    }
};

// These numbers are stored in the blob as they are, so existing values must keep their meaning. No
// mode here has the value 5; the enumerators cannot be treated as a dense range or used to size a
// table without allowing for that gap.
enum ConditionMode : uint32_t
{
    kConditionBoolTrue = 1,
    kConditionBoolFalse = 2,
    kConditionAboveThreshold = 3,
    kConditionBelowThreshold = 4,
    kConditionIntEqual = 6,
    kConditionIntNotEqual = 7,
};

// One test on a parameter. The mode is kept as a plain uint32_t, so a read can leave a number that
// matches no enumerator, and a switch over it needs a default case.
struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionBoolTrue;
    // Hash of the parameter's name, not its position in the parameter table. The builder fills it
    // with StringToHash, the same function that makes the table's IDs, which is what lets the two
    // match.
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// Destination codes: state indices below the selector base, selectors from it, none at the top.
constexpr uint32_t kSelectorStateBase = 30000;
// Code 2 is state 2, 30000 is selector 0 and 30003 is selector 3. This value also lies above
// kSelectorStateBase, so test for it before subtracting the base, or it turns into a huge selector
// index.
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

enum InterruptionSource : int32_t
{
    kNoInterruption = 0,
    kInterruptBySourceState = 1,
    kInterruptByDestinationState = 2,
    kInterruptBySourceThenDestination = 3,
    kInterruptByDestinationThenSource = 4,
};

// An edge from a state, or from the any-state list of a machine, to a destination code. Its source
// is not stored: it follows from the array that holds the record, so moving a transition to
// another array changes where it starts.
struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    // Pointers to records, not the records themselves, so reaching a condition takes two steps. A
    // count of 0 is valid: the sample's transition out of "Jump" has no conditions and relies on
    // its exit time.
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // A destination code, not always a state index: compare it with kNoDestination and
    // kSelectorStateBase before looking up a state.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    // Holds 0.9 even when m_HasExitTime is false, so the number alone does not tell whether an
    // exit time is in use.
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kNoInterruption;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray", transfer);
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // Two bools have just gone by and a four-byte integer follows. Without this step the
        // stored position of m_InterruptionSource and of what comes after it would shift.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        // The second pair of bools needs its own padding; the earlier Align covers just the first
        // pair.
        transfer.Align();
    }
};

// A selector's edge carries a destination and conditions but no duration, offset or exit time.
// Here the destination is stored ahead of the conditions, the reverse of TransitionConstant, so
// the two bodies are not interchangeable.
struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferBlobArray(m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray", transfer);
    }
};

// A junction without motion: it has transitions and a path but no blend trees. Other transitions
// reach it through a code of kSelectorStateBase plus its position in the machine's selector array,
// so reordering that array redirects them.
struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray", transfer);
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

// ---------------------------------------------------------------------------------------------
// Blend trees

enum BlendNodeType : uint32_t
{
    kBlendOneDimensional = 0,
    kBlendDirectionalSimple = 1,
    kBlendDirectionalFreeform = 2,
    kBlendCartesianFreeform = 3,
    kBlendDirectWeights = 4,
};

// Clip ID 0 is a usable ID, so a node without a clip is marked with this value.
// BlendTreeNodeConstant::IsLeaf rests on it.
constexpr uint32_t kNoClip = 0xFFFFFFFFu;

// Thresholds for a one-dimensional node, parallel to the node's children: threshold i belongs to
// the child at m_ChildIndices[i]. The count is stored here a second time and should equal the
// node's own child count.
struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray", transfer);
    }
};

// Wraps a count and an array in a record so that Blend2dDataConstant can hold an array of lists
// with differing lengths, one list per child.
struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_Count, m_NeighborArray, "m_NeighborArray", transfer);
    }
};

// Tables worked out ahead for a two-dimensional node with n children. Positions, magnitudes and
// neighbour lists have n entries, while the two pair tables have n * n, so 4 children need 16
// pairs. Every array has its own count, and they must be kept consistent when a child is added.
struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // In the layout Cartesian4 fills, the pair of children i and j sits at i + j * n. With n = 4,
    // the vector from child 1 to child 3 is at 1 + 3 * 4 = 13.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray", transfer);
        TransferBlobArray(m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray", transfer);
        TransferBlobArray(m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray", transfer);
        TransferBlobArray(m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray", transfer);
        TransferBlobArray(m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray", transfer);
    }
};

// For a node whose children are weighted straight by parameters: one parameter hash per child, in
// child order, in place of thresholds or positions.
struct BlendDirectDataConstant
{
    uint32_t m_ChildBlendEventIDCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_ChildBlendEventIDCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray", transfer);
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        transfer.Align();
    }
};

// Nodes refer to children by index into the tree's m_NodeArray, so a node means nothing outside
// its tree, and reordering that array breaks the links. m_BlendType tells which of the three data
// records matters; the other two are still expected to exist, and CompleteControllerConstant makes
// those a converting read did not find.
struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlendOneDimensional;
    uint32_t m_BlendEventID = 0xFFFFFFFFu;
    // Second parameter, for the vertical axis of a two-dimensional node. A one-dimensional node
    // built by Tree1d leaves it at the all-ones default.
    uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    // Decided by the clip, not by the number of children: a node with neither clip nor children is
    // not a leaf, and giving a blending node a clip ID would turn it into one.
    bool IsLeaf() const { return m_ClipID != kNoClip; }
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TF>
    void Transfer(TF& transfer);
};

// A flat list of nodes linked by index. The builders in ControllerSamples.h put the root at entry
// 0 and its children after it.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_NodeCount, m_NodeArray, "m_NodeArray", transfer);
    }
};

// ---------------------------------------------------------------------------------------------
// States and state machines

struct LeafInfoConstant
{
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_IDCount, m_IDArray, "m_IDArray", transfer);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// A state keeps its own blend trees and names them by index per motion set. That way a motion set
// can have no tree: the builder stores -1 for it, so check the sign before indexing
// m_BlendTreeConstantArray.
struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // One count for the blend-tree index and leaf info arrays: one entry per motion set.
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    // Counts the trees really present, so it can be smaller than m_MotionSetCount. The sample's
    // "Run" has two motion sets but one tree, with the indices 0 and -1.
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template<class TF>
    void Transfer(TF& transfer);
};

// States, any-state transitions and selectors are kept in three separate arrays. A state's
// position is its identity: destinations and m_DefaultState refer to it by index, so inserting a
// state in the middle means renumbering them.
struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    // The machine's own copy of a number that its states also carry. It should agree with the
    // m_MotionSetCount of the states and exceed the motion set index of the layers that use the
    // machine.
    uint32_t m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray", transfer);
        TransferBlobArray(m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                          "m_AnyStateTransitionConstantArray", transfer);
        TransferBlobArray(m_SelectorStateConstantCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray",
                          transfer);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// Root of the blob. Layers point into the state machine array by index, and conditions, blend
// nodes and states refer to parameters by name hash, which is looked up in m_Values.
struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    // Holds the values in one array per type. An entry of m_Values gives the type and m_Index, the
    // slot in that type's array, so the table and these arrays must be rebuilt together.
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_LayerCount, m_LayerArray, "m_LayerArray", transfer);
        TransferBlobArray(m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray", transfer);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

// Makes the records every read constant has, when a converting read found them missing: the
// parameter table and default values, each layer's skeleton mask and each node's three data
// records. False when the allocator has nothing.
bool CompleteControllerConstant(ControllerConstant& constant, memory::Allocator& allocator);

// Null when every index of the constant names an entry of its table (state machines, states,
// default states, destinations, selectors, blend trees and their children, parameters of every
// type at their m_Index, leaf infos) and no blend tree threshold is NaN; else the first fault.
// The evaluation library trusts what passes.
const char* ValidateControllerConstant(const ControllerConstant& constant);

template<class TF>
void BlendTreeNodeConstant::Transfer(TF& transfer)
{
    // Declares the current layout. The check for version 1 further down depends on it, and a
    // change in the stored fields that old data must survive calls for a higher number here.
    transfer.SetVersion(2);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    TransferBlobArray(m_ChildCount, m_ChildIndices, "m_ChildIndices", transfer);
    transfer.Transfer(m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Version 1 kept the thresholds in the node itself.
    if constexpr (kIsConvertingKind<TF>)
    {
        // The if constexpr drops this block for the other transfer kinds, which therefore need not
        // support GetBlobContext or the version query in it.
        BlobTransferContext& context = GetBlobContext(transfer);
        if (transfer.IsVersionSmallerOrEqual(1) && !context.Failed())
        {
            // The old thresholds need a record to land in. One that is already there is kept, so a
            // second is allocated just when the pointer is null.
            if (m_Blend1dData.IsNull())
                m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(*context.allocator));
            // Asked again because the allocation can come back empty. The array is transferred
            // through the node's own transfer, not through Blend1dDataConstant::Transfer, so that
            // its name is sought among the node's fields, where version 1 stored it.
            if (!m_Blend1dData.IsNull())
                TransferBlobArray(m_Blend1dData->m_ChildCount, m_Blend1dData->m_ChildThresholdArray,
                                  "m_ChildThresholdArray", transfer);
        }
    }
}

template<class TF>
void StateConstant::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    TransferBlobArray(m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray", transfer);
    // The tree indices and the leaf infos share one count: a read keeps the smaller stored count.
    TransferBlobArray(m_MotionSetCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", transfer);
    // A state without leaf infos counts as having none, so a write does not walk a null array for
    // m_MotionSetCount entries.
    uint32_t leafCount = m_LeafInfoArray.IsNull() ? 0 : m_MotionSetCount;
    TransferBlobArray(leafCount, m_LeafInfoArray, "m_LeafInfoArray", transfer);
    // With 3 stored tree indices and 2 leaf infos, 2 motion sets remain; with 2 and 3, the count
    // stays 2. Either way both arrays cover the indices below the count. The IsReading test keeps
    // a write from changing the state it is storing.
    if (transfer.IsReading() && leafCount < m_MotionSetCount)
        m_MotionSetCount = leafCount;
    TransferBlobArray(m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray", transfer);
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Data of version 1 or older gets no cycle offset, even if a field of that name was read. This
    // must stay behind the transfer of m_CycleOffset, which would otherwise overwrite the reset.
    if constexpr (kIsConvertingKind<TF>)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_CycleOffset = 0.0f;
}
} // namespace movarin

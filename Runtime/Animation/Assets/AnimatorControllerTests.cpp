// Tests of animator controllers: the controller constant in every transfer kind with its literal
// and older field names and versions, behaviour ranges, clip links and change messages, and
// constants whose indices name nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/movarin/BlobTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace animtest;
using namespace movarin;

namespace
{
using AnimatorControllerTest = OwnedObjectsTest;

// Runs sample controllers through the plain, byte-swapped and converting reads, then through
// awake, renaming and destruction, and checks what arrives. Most tests start from
// FillSampleController, may alter the controller or its type tree, write it to bytes and read
// those into a fresh object. ExpectSameController holds the literal values of the sample, so a
// change to the sample has to be matched there. The damage test relies on the sample being valid
// before each single alteration, which the first test confirms with ValidateControllerConstant.
// This helper gives the first state machine and needs a controller that already has a constant.
const StateMachineConstant& Machine(const AnimatorController& controller)
{
    return *controller.GetControllerConstant()->m_StateMachineArray[0];
}

// Compares b mostly with literal values of the sample rather than with a; only the full path ID of
// the second state is taken from a. A fatal ASSERT in here leaves only this helper, so the calling
// test still goes on to its next reading kind.
void ExpectSameController(const AnimatorController& a, const AnimatorController& b)
{
    const ControllerConstant& x = *a.GetControllerConstant();
    // Fatal, because a read that found damage leaves the constant null and the lines below
    // dereference it.
    ASSERT_NE(b.GetControllerConstant(), nullptr);
    const ControllerConstant& y = *b.GetControllerConstant();
    ASSERT_EQ(y.m_LayerCount, 2u);
    // The second layer carries values that differ from the first, such as blending mode 1 and
    // weight 0.5, so that a field dropped by a read shows up.
    const LayerConstant& synced = *y.m_LayerArray[1];
    EXPECT_EQ(synced.m_LayerBlendingMode, 1);
    EXPECT_EQ(synced.m_StateMachineMotionSetIndex, 1u);
    EXPECT_TRUE(synced.m_SyncedLayerAffectsTiming);
    EXPECT_FALSE(synced.m_IKPass);
    EXPECT_EQ(synced.m_DefaultWeight, 0.5f);
    EXPECT_EQ(synced.m_SkeletonMask->m_Data[0].m_Weight, 0.5f);
    EXPECT_EQ(y.m_LayerArray[0]->m_BodyMask.word1, 0x7FFFFFu);
    const StateMachineConstant& machine = Machine(b);
    ASSERT_EQ(machine.m_StateConstantCount, 4u);
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    const StateConstant& run = *machine.m_StateConstantArray[1];
    EXPECT_EQ(run.m_FullPathID, Machine(a).m_StateConstantArray[1]->m_FullPathID);
    EXPECT_EQ(run.m_SpeedParamID, StringToHash("Speed"));
    EXPECT_TRUE(run.m_Loop);
    ASSERT_EQ(run.m_MotionSetCount, 2u);
    // The second motion set of this state has no blend tree of its own, which the index array
    // marks with -1.
    EXPECT_EQ(run.m_BlendTreeConstantIndexArray[1], -1);
    EXPECT_EQ(run.m_LeafInfoArray[0].m_IndexOffset, 1u);
    const BlendTreeNodeConstant& cartesian = *run.m_BlendTreeConstantArray[0]->m_NodeArray[0];
    EXPECT_EQ(cartesian.m_BlendType, uint32_t(kBlendCartesianFreeform));
    // The pair table is square in the number of children: 4 children give 4 * 4 = 16 vectors.
    ASSERT_EQ(cartesian.m_Blend2dData->m_ChildPairVectorCount, 16u);
    // The pair (i = 1, j = 2) at i + j * 4.
    EXPECT_EQ(cartesian.m_Blend2dData->m_ChildPairVectorArray[9], Vector2f(-1, -1));
    EXPECT_EQ(cartesian.m_Blend2dData->m_ChildNeighborListArray[3].m_NeighborArray[2], 2u);
    const TransitionConstant& idleToRun = *machine.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    EXPECT_EQ(idleToRun.m_DestinationState, 1u);
    EXPECT_EQ(idleToRun.m_ConditionConstantArray[0]->m_EventThreshold, 0.1f);
    EXPECT_EQ(idleToRun.m_ExitTime, 0.9f);
    const TransitionConstant& toJump = *machine.m_AnyStateTransitionConstantArray[0];
    EXPECT_EQ(toJump.m_InterruptionSource, int32_t(kInterruptBySourceThenDestination));
    // The three flags are joined in one check, so a failure here does not tell which of them was
    // lost.
    EXPECT_TRUE(toJump.m_HasFixedDuration && toJump.m_CanTransitionToSelf && toJump.m_OrderedInterruption);
    const SelectorStateConstant& entry = *machine.m_SelectorStateConstantArray[0];
    EXPECT_TRUE(entry.m_IsEntry);
    // This destination is a plain state index: 3 is the last of the four states.
    EXPECT_EQ(entry.m_TransitionConstantArray[1]->m_Destination, 3u);
    const BlendTreeNodeConstant& direct = *machine.m_StateConstantArray[2]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    EXPECT_TRUE(direct.m_BlendDirectData->m_NormalizedBlendValues);
    EXPECT_TRUE(machine.m_StateConstantArray[2]->m_BlendTreeConstantArray[0]->m_NodeArray[2]->m_Mirror);
    ASSERT_EQ(y.m_Values->m_Count, 6u);
    EXPECT_EQ(y.m_Values->m_ValueArray[1].m_Type, uint32_t(kTriggerValue));
    EXPECT_EQ(y.m_DefaultValues->m_IntValues[0], 3);
    EXPECT_EQ(y.m_DefaultValues->m_FloatValues[2], 1.0f);
    EXPECT_TRUE(y.m_DefaultValues->m_BoolValues[1]);
    (void)x;

    EXPECT_EQ(b.StringFromID(StringToHash("Base Layer.Run")), "Base Layer.Run");
    // An ID that is not in the table of strings gives an empty string, not an error.
    EXPECT_EQ(b.StringFromID(12345), "");
    EXPECT_EQ(b.GetAnimationClips().size(), 11u);
    // False is the telling value here, since a controller that was cleaned up goes back to true.
    EXPECT_FALSE(b.GetMultiThreadedStateMachine());
    EXPECT_EQ(b.GetStateMachineBehaviours().size(), 2u);
}

Bytes WriteConstant(Object& object) { return WriteObject(object); }
} // namespace

// Writes one controller and reads it back in the three ways a stored object can arrive: same byte
// order, swapped byte order, and by matching fields against a type tree. All three must give the
// same result.
TEST_F(AnimatorControllerTest, EveryReadingKindRebuildsTheWholeController)
{
    AnimatorController& source = Make<AnimatorController>();
    animsamples::FillSampleController(source);
    // Checks the sample itself first. If it were invalid, every read below would come back empty
    // and the failures would point at the readers instead.
    ASSERT_EQ(ValidateControllerConstant(*source.GetControllerConstant()), nullptr);
    const Bytes bytes = WriteConstant(source);
    TypeTree tree;
    TreeOf(source, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    TypeTreeIterator layer = FindTypeTreeNodeByPath(tree.Root(), "m_Controller.m_LayerArray.Array.data.data");
    ASSERT_FALSE(layer.IsNull());
    // The stored name of the blending mode includes the cast text. It is part of the data format,
    // so tidying the name would stop existing data from matching.
    EXPECT_FALSE(FindTypeTreeNodeByPath(layer, "(int&)m_LayerBlendingMode").IsNull());
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(),
                                     "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data")
                  .GetNode()
                  .m_Version,
              2);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "m_MultiThreadedStateMachine").GetNode().m_MetaFlag & 1, 1u);

    AnimatorController& plain = Make<AnimatorController>();
    ReadObject<StreamRead>(plain, bytes);
    ExpectSameController(source, plain);
    AnimatorController& swapped = Make<AnimatorController>();
    // The tree is needed to swap the bytes, because only it tells where each field starts and how
    // wide it is.
    ReadObject<StreamReadSwapped>(swapped, SwappedCopy(tree, bytes));
    ExpectSameController(source, swapped);
    AnimatorController& converted = Make<AnimatorController>();
    ConvertObject(converted, tree, bytes);
    ExpectSameController(source, converted);

    // Ranges order by unsigned state ID, then layer: the one with the top bit set comes last.
    const auto& ranges = plain.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges;
    // Checks the order as well as the count, since Find searches the ranges as sorted. With a
    // signed comparison 0x80000001 would be negative and come first instead of last.
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].first.m_StateID, 5u);
    EXPECT_EQ(ranges[2].first.m_StateID, 0x80000001u);
    const auto found = plain.GetStateMachineBehaviourVectorDescription().Find(StringToHash("Base Layer.Idle"), 1);
    EXPECT_EQ(found.second, 2u);
    // The same state on another layer finds nothing: both halves of the key must match, and the
    // miss is reported as a count of 0.
    EXPECT_EQ(plain.GetStateMachineBehaviourVectorDescription().Find(StringToHash("Base Layer.Idle"), 0).second, 0u);
}

// Both halves keep the stored bytes as they are and alter only the type tree, which is how data
// from another version looks to the converting read.
TEST_F(AnimatorControllerTest, OlderNamesAndVersionsConvert)
{
    AnimatorController& source = Make<AnimatorController>();
    animsamples::FillSampleController(source);
    // Set before writing so that the stored offset differs from the 0 that a version 1 state must
    // end up with; otherwise the two versions could not be told apart.
    Machine(source).m_StateConstantArray[2]->m_CycleOffset = 0.5f;
    const Bytes bytes = WriteConstant(source);

    // Under the plain name the blending mode is not found.
    TypeTree renamed;
    TreeOf(source, renamed);
    TypeTreeIterator mode =
        FindTypeTreeNodeByPath(renamed.Root(), "m_Controller.m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode");
    ASSERT_FALSE(mode.IsNull());
    // Only the name in the tree changes. The bytes still hold 1 for the second layer, so reading 0
    // below proves that the field was skipped and kept its default.
    renamed.SetNameString(mode.GetIndex(), "m_LayerBlendingMode");
    AnimatorController& plainName = Make<AnimatorController>();
    ConvertObject(plainName, renamed, bytes);
    ASSERT_NE(plainName.GetControllerConstant(), nullptr);
    EXPECT_EQ(plainName.GetControllerConstant()->m_LayerArray[1]->m_LayerBlendingMode, 0);

    // A state of version 1 starts its cycle at 0.
    for (uint16_t version : {1, 2})
    {
        // A fresh tree for each version, so that the altered number does not carry over to the
        // next round.
        TypeTree tree;
        TreeOf(source, tree);
        TypeTreeIterator state = FindTypeTreeNodeByPath(
            tree.Root(), "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data");
        tree.GetNode(state.GetIndex()).m_Version = version;
        AnimatorController& read = Make<AnimatorController>();
        ConvertObject(read, tree, bytes);
        ASSERT_NE(read.GetControllerConstant(), nullptr);
        // The bytes hold 0.5 both times. Version 1 must ignore it and give 0, while version 2 is
        // the control that shows the value is really there to be read.
        EXPECT_EQ(Machine(read).m_StateConstantArray[2]->m_CycleOffset, version == 1 ? 0.0f : 0.5f);
    }
}

namespace
{
// A blend node as version 1 stored it: the thresholds in the node itself.
struct OldBlendNode
{
    // Not transferred under a name of its own; it goes along with the threshold array as its
    // length.
    uint32_t count = 3;
    OffsetPtr<float> thresholds;
    uint32_t clip = kNoClip;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        // Puts version 1 into the generated tree, which is what makes the reader of the current
        // node take its upgrade path.
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_ClipID");
        TransferBlobArray(count, thresholds, "m_ChildThresholdArray", transfer);
    }
};
} // namespace

// Writes a node in the old layout, describes it with its own tree and converts it into the current
// type. The thresholds must turn up in the separate one-dimensional blend data.
TEST(BlendTreeConstantTest, AVersionOneNodeKeepsItsThresholdsInTheNode)
{
    memory::ChainedAllocator allocator(4096);
    OldBlendNode old;
    old.thresholds.Set(NewBlobArray<float>(allocator, 3));
    // Marks the last of the three thresholds, so that the check below also notices an array that
    // was cut short.
    old.thresholds[2] = 2.0f;
    const Bytes bytes = WriteBlobToBytes(old, allocator);
    TypeTree tree;
    GenerateBlobTree(old, tree);
    BlendTreeNodeConstant node;
    // The converted node gets an allocator of its own, apart from the one that holds the old
    // node's array.
    memory::ChainedAllocator target(4096);
    EXPECT_EQ(ConvertBlobFromBytes(tree, bytes, node, target), nullptr);
    // Fatal, as the next lines read through the pointer that the upgrade has to create.
    ASSERT_FALSE(node.m_Blend1dData.IsNull());
    ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 3u);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[2], 2.0f);
}

// Follows one controller through its life: awake without data, awake with data, awake again, a
// change to a clip, and destruction. The steps build on each other and cannot be reordered.
TEST_F(AnimatorControllerTest, AwakeLinksTheClipsAndChangesReachTheAnimators)
{
    AnimatorController& controller = Make<AnimatorController>();
    controller.Awake(kDidLoadFromDisk);
    // The flag must stay false here. If the empty awake had set it, the awake after filling would
    // take the clips for linked and skip them.
    EXPECT_FALSE(controller.HasLinkedClips()) << "a controller without a constant links nothing";
    animsamples::FillSampleController(controller);
    AnimationClip& clip = Make<AnimationClip>();
    controller.GetAnimationClips()[0] = PPtr<AnimationClip>(&clip);
    controller.GetAnimationClips()[1] = PPtr<AnimationClip>(987654); // can be had nowhere
    controller.Awake(kDidLoadFromDisk);
    // One link, although the sample has 11 clips: only the clip put in slot 0 exists as an object,
    // and references that lead nowhere are passed over.
    EXPECT_EQ(controller.GetDependencyList().GetLinkCount(), 1u);
    EXPECT_EQ(clip.GetUserList().GetLinkCount(), 1u);
    controller.Awake(kDidLoadFromDisk);
    // Linking twice would add a second entry for the same clip, and each change to the clip would
    // then be reported twice.
    EXPECT_EQ(clip.GetUserList().GetLinkCount(), 1u) << "a second awake changes nothing";

    // A plain game object serves as the animator, since a user list entry only needs an object as
    // its owner.
    GameObject& animator = Make<GameObject>();
    ObjectUserListEntry entry;
    entry.owner = &animator;
    // The list links the entry itself, which is why destroying the controller can reset entry.list
    // below. The entry must stay alive for as long as it is linked.
    controller.GetUserList().AddEntry(entry);
    // Drops what awake and the setup sent, so that the count below covers the rename alone.
    HeardUserMessages().clear();
    // The change travels two steps: the clip tells the controller that uses it, and the controller
    // tells its own users with the message about controllers.
    clip.SetName("Renamed");
    ASSERT_EQ(HeardUserMessages().size(), 1u);
    EXPECT_EQ(HeardUserMessages()[0].message, "OnDidModifyAnimatorController");

    HeardUserMessages().clear();
    controller.CleanupOnDestroy();
    ASSERT_EQ(HeardUserMessages().size(), 1u);
    // Cleaning up must detach both sides: the animator's entry no longer points at the list, and
    // the clip no longer counts the controller as a user.
    EXPECT_EQ(entry.list, nullptr);
    EXPECT_EQ(clip.GetUserList().GetLinkCount(), 0u);
    // Cleaning up restores defaults too, so the flag that the sample had turned off reads as true
    // again.
    EXPECT_TRUE(controller.GetMultiThreadedStateMachine());
    EXPECT_EQ(controller.GetControllerConstant(), nullptr);
}

// Each case breaks one index or number of a valid controller and expects the read to refuse the
// whole constant, both as a plain stream and through a type tree.
TEST_F(AnimatorControllerTest, ConstantsWhoseIndicesNameNothingReadWithoutLayers)
{
    // The sample's first machine has 4 states, so 0 to 3 are valid and 4 is the first index past
    // them.
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*damage)(ControllerConstant&);
    } cases[] = {
        {"a default state past the states", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 4; }},
        {"a destination past the states",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 29999; }},
        {"a selector past its table",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_DestinationState = 30001; }},
        {"a selector that leads back to itself",
         [](ControllerConstant& c) {
             // Destinations from 30000 up name selectors: 30000 is selector 0 and 30001 would be
             // selector 1, while 29999 still counts as a state. Here selector 0 gets itself as
             // destination, so following it would never reach a state.
             c.m_StateMachineArray[0]->m_SelectorStateConstantArray[0]->m_TransitionConstantArray[1]->m_Destination = 30000;
         }},
        {"a layer past the state machines", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 1; }},
        {"a NaN threshold",
         [](ControllerConstant& c) {
             c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_BlendType = 0;
             StateConstant& s = *c.m_StateMachineArray[0]->m_StateConstantArray[1];
             BlendTreeNodeConstant& node = *s.m_BlendTreeConstantArray[0]->m_NodeArray[0];
             // Turns the freeform node of the second state into a one-dimensional one, so that its
             // thresholds are looked at.
             node.m_BlendType = kBlendOneDimensional;
             node.m_Blend1dData->m_ChildCount = 4;
             // Borrows the magnitude array of the same node, which avoids allocating a new one.
             // Both pointers then share memory, and the NaN written next lands in the magnitudes
             // as well.
             node.m_Blend1dData->m_ChildThresholdArray.Set(node.m_Blend2dData->m_ChildMagnitudeArray.Get());
             // A NaN compares false with everything, so a check that only looks for thresholds in
             // the wrong order can miss it.
             node.m_Blend1dData->m_ChildThresholdArray[1] = std::nanf("");
         }},
        {"a blend child before its node",
         [](ControllerConstant& c) {
             // Child index 0 is the node itself. Children must come after their node, or a walk
             // down the tree would never end.
             c.m_StateMachineArray[0]->m_StateConstantArray[2]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 0;
         }},
        {"a parameter index past its type",
         [](ControllerConstant& c) { c.m_Values->m_ValueArray[4].m_Index = 7; }},
        {"a motion set past the tree", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray[1] = 2; }},
        {"more motion sets than layers", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_MotionSetCount = 2097154; }},
    };
    for (const Case& c : cases)
    {
        // A new source for each case keeps the damage of one case out of the next.
        AnimatorController& source = Make<AnimatorController>();
        animsamples::FillSampleController(source);
        c.damage(*source.GetControllerConstant());
        const Bytes bytes = WriteConstant(source);
        TypeTree tree;
        TreeOf(source, tree);
        // Kind 0 is the plain stream read and kind 1 the converting read; both must check the
        // constant after reading.
        for (int kind = 0; kind < 2; ++kind)
        {
            AnimatorController& read = Make<AnimatorController>();
            // Created anew for each read, so that the message of an earlier read cannot satisfy
            // the check.
            TestConsoleCapture console;
            if (kind == 0)
                ReadObject<StreamRead>(read, bytes);
            else
                ConvertObject(read, tree, bytes);
            EXPECT_TRUE(console.Contains("holds damaged data")) << c.what;
            EXPECT_EQ(read.GetControllerConstant(), nullptr) << c.what;
            // The clips go as well, although they were not damaged: a refused controller reads as
            // empty, not as half filled.
            EXPECT_TRUE(read.GetAnimationClips().empty()) << c.what;
        }
    }
}

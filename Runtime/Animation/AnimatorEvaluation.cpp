// The animator's evaluation drivers.
#include "Runtime/Animation/AnimatorEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/ClipMotion.h"
#include "Runtime/Animation/Evaluation/HumanIK.h"
#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"

namespace movarin
{
namespace
{
// Evaluates a controller for one frame on plain records. StepStateMachines runs first, because
// layer evaluation reads the machines' outputs; EvaluateControllerLayers then has EvaluateLayer
// sample clips into slots through LayerPass, blends the slots into a layer and the layers into the
// output values, motion and human pose. For a human avatar PrepareHumanGoals, SolveHumanIK and
// AvatarWriteHumanPose carry on from that pose through three shared work poses. ControllerMemory
// carries state from one frame to the next, while ControllerScratch is overwritten by the
// evaluation.
BlendingState* CreateBlendingStates(uint32_t count, const ValueArrayConstant& constant, bool motion, bool human,
                                    memory::Allocator& allocator)
{
    BlendingState* states = NewBlobArray<BlendingState>(allocator, count);
    for (uint32_t i = 0; states && i < count; ++i)
    {
        // A failed allocation leaves a null member and the loop goes on. BlendingStatesComplete
        // finds it afterwards, so a caller has to run that check before using the array.
        states[i].m_DynamicValuesBlending = CreateValueArray(constant, allocator);
        states[i].m_DynamicValuesBlendingMask = CreateValueArrayMask(constant, allocator);
        if (states[i].m_DynamicValuesBlendingMask)
            ValueArrayMaskFill(*states[i].m_DynamicValuesBlendingMask, 1);
        // A null motion or pose can thus mean that it was not asked for. Later code tests the
        // pointer rather than the avatar's kind.
        states[i].m_MotionBlending = motion ? CreateMotionDeltaRecord(allocator) : nullptr;
        states[i].m_HumanPoseBlending = human ? CreateHumanPose(allocator) : nullptr;
    }
    return states;
}

// Frees the members before the array that holds their pointers. The count has to be the one the
// array was created with, since nothing in the array records it.
void DestroyBlendingStates(BlendingState* states, uint32_t count, memory::Allocator& allocator)
{
    for (uint32_t i = 0; states && i < count; ++i)
    {
        DestroyValueArray(states[i].m_DynamicValuesBlending, allocator);
        DestroyValueArrayMask(states[i].m_DynamicValuesBlendingMask, allocator);
        FreeBlock(states[i].m_MotionBlending, allocator);
        FreeBlock(states[i].m_HumanPoseBlending, allocator);
    }
    FreeBlock(states, allocator);
}

// Takes the same motion and human flags as the creation call, because only they tell a record left
// out on purpose from one that failed to allocate. A count of zero is complete even when the array
// is null.
bool BlendingStatesComplete(const BlendingState* states, uint32_t count, bool motion, bool human)
{
    if (count && states == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!states[i].m_DynamicValuesBlending || !states[i].m_DynamicValuesBlendingMask ||
            (motion && !states[i].m_MotionBlending) || (human && !states[i].m_HumanPoseBlending))
            return false;
    return true;
}

// A set index out of range or a missing clip list counts as no clips, so callers handle both like
// an empty state.
uint32_t LeafCount(const StateOutput& state, uint32_t set)
{
    return set < state.m_MotionSetCount && state.m_MotionSetClipList ? state.m_MotionSetClipList[set].m_Count : 0;
}

// Samples (or start values) of one clip into a value array through the clip's maps; values the clip
// does not animate take the fallback's, with the fallback mask bit.
void CopyClipValues(const ClipBindingEntry& entry, const float* samples, uint32_t sampleCount, ValueArray& out,
                    ValueArrayMask& clipMask, const ValueArray& fallback, uint8_t fallbackBit)
{
    // One routine serves positions, rotations and scales. The mask records for each value whether
    // it came from the clip or from the fallback.
    auto vectors = [&](const int16_t* map, float4* values, const float4* fallbackValues, uint32_t count, uint8_t* mask,
                       uint32_t components, float w) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t at = map ? map[i] : -1;
            // The map gives the index of a vector's first sample, and the whole vector has to fit.
            // With 7 samples, a position starting at 5 would need indices 5 to 7, so it takes the
            // fallback as a whole instead of mixing two sources.
            if (at >= 0 && uint32_t(at) + components <= sampleCount)
            {
                const float* s = samples + at;
                // Three-component values get a fixed w: 0 for positions, 1 for scales. Rotations
                // bring their own w, and the argument passed for them is not used.
                values[i] = float4(s[0], s[1], s[2], components == 4 ? s[3] : w);
                mask[i] = 1;
            }
            else
            {
                values[i] = fallbackValues[i];
                mask[i] = fallbackBit;
            }
        }
    };
    vectors(entry.m_PositionMap, out.m_PositionValues.Get(), fallback.m_PositionValues.Get(), out.m_PositionCount,
            clipMask.m_PositionValues.Get(), 3, 0.0f);
    vectors(entry.m_RotationMap, out.m_QuaternionValues.Get(), fallback.m_QuaternionValues.Get(), out.m_QuaternionCount,
            clipMask.m_QuaternionValues.Get(), 4, 0.0f);
    vectors(entry.m_ScaleMap, out.m_ScaleValues.Get(), fallback.m_ScaleValues.Get(), out.m_ScaleCount,
            clipMask.m_ScaleValues.Get(), 3, 1.0f);
    for (uint32_t i = 0; i < out.m_FloatCount; ++i)
    {
        const int32_t at = entry.m_FloatMap ? entry.m_FloatMap[i] : -1;
        const bool animated = at >= 0 && uint32_t(at) < sampleCount;
        out.m_FloatValues[i] = animated ? samples[at] : fallback.m_FloatValues[i];
        clipMask.m_FloatValues[i] = animated ? 1 : fallbackBit;
    }
    for (uint32_t i = 0; i < out.m_IntCount; ++i)
    {
        const int32_t at = entry.m_ObjectMap ? entry.m_ObjectMap[i] : -1;
        const bool animated = at >= 0 && uint32_t(at) < sampleCount;
        if (animated)
        {
            const float sampled = samples[at];
            // Object curves sample an index into the clip's reference table, cut to a whole
            // number: 2.7 picks entry 2. A negative index, one past the table or a NaN fails the
            // test and gives 0, yet the value still counts as animated.
            const bool inTable = sampled >= 0.0f && sampled < float(entry.m_ObjectReferenceCount);
            out.m_IntValues[i] = inTable ? entry.m_ObjectReferences[uint32_t(sampled)] : 0;
        }
        else
            out.m_IntValues[i] = fallback.m_IntValues[i];
        clipMask.m_IntValues[i] = animated ? 1 : fallbackBit;
    }
}

// Per-component rotation angles of a quaternion: twice the arctangent of each of x, y, z over w,
// taken on the hemisphere of positive w.
float4 QuatAngles(const float4& rotation)
{
    // A quaternion and its negative are the same rotation, and the flip picks the one with the
    // shorter angles. (0, 0, -0.7071, -0.7071) becomes (0, 0, 0.7071, 0.7071), a z angle of 1.571;
    // without the flip the result would be -4.712, the long way round.
    float4 q = QuatNormalize(rotation);
    if (q.w < 0.0f)
        q = float4(-q.x, -q.y, -q.z, -q.w);
    return float4(2.0f * std::atan2(q.x, q.w), 2.0f * std::atan2(q.y, q.w), 2.0f * std::atan2(q.z, q.w), 0.0f);
}

// The inverse of QuatAngles for angles below a half turn.
float4 QuatFromAngles(const float4& angles)
{
    // Normalizing turns the tangents back into sines and cosines. A z angle of 1.571 gives (0, 0,
    // 1, 1) and then (0, 0, 0.7071, 0.7071). Towards a half turn the tangent grows without bound,
    // which is why callers should pass smaller angles.
    return QuatNormalize(
        float4(std::tan(angles.x * 0.5f), std::tan(angles.y * 0.5f), std::tan(angles.z * 0.5f), 1.0f));
}

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Raises a foot's statistics to its goal's speeds in one human clip: the goal carried into the
// previous motion's space against the previous sample of the foot.
void RaiseFootStatistics(const MotionDeltaRecord& motion, const HumanGoal& goal, const xform& previous,
                         FootStatistics& statistics)
{
    // Without elapsed time there is no speed to measure, and the divisions below would give
    // infinities or NaN.
    if (motion.m_DeltaTime == 0.0f)
        return;
    const xform moved = XformMul(DeltaX(motion), goal.m_X);
    const float4 step(moved.t.x - previous.t.x, moved.t.y - previous.t.y, moved.t.z - previous.t.z, 0.0f);
    const float4 turn = XformInvMul(previous, moved).q;
    // Backward play can make the delta time negative. The magnitude keeps both speeds positive, as
    // the maxima below need.
    const float dt = std::fabs(motion.m_DeltaTime);
    // Keeps the fastest value over the clips sampled in the frame, whatever their weight.
    // EvaluateControllerLayers clears both feet's statistics before its first layer, and
    // StabilizeFootGoal reads them as a speed limit.
    statistics.linear = std::max(statistics.linear, Length3(step) / dt);
    statistics.angular = std::max(statistics.angular, Length3(QuatAngles(turn)) / dt);
}

// Works on references for the length of one EvaluateLayer call and owns nothing. The slot counter
// is shared by the current state, the next state and a frozen source, so together they draw on a
// single pool of slots, and its final value tells EvaluateLayer how many to blend.
struct LayerPass
{
    const AnimatorEvaluationContext& context;
    const AnimatorFrameInput& input;
    uint32_t layerIndex;
    bool additive;
    ControllerMemory& memory;
    ControllerScratch& scratch;
    ClipMemorySet& clipMemories;
    uint32_t slot = 0;

    // Feeds a stored layer result into the blend as if it were one clip. The records are copied
    // because the stored state is overwritten at the end of EvaluateLayer. When the slots are used
    // up the source is dropped and its weight is missing from the blend.
    void BlendFrozenSource(const BlendingState& state, float weight)
    {
        if (slot >= scratch.m_BlendSlotCount)
            return;
        BlendSlot& s = scratch.m_Slots[slot++];
        ValueArrayCopy(*state.m_DynamicValuesBlending, *s.m_Values);
        ValueArrayMaskOr(*scratch.m_LayerMask, *state.m_DynamicValuesBlendingMask);
        if (s.m_Motion && state.m_MotionBlending)
            *s.m_Motion = *state.m_MotionBlending;
        if (s.m_HumanPose && state.m_HumanPoseBlending)
            *s.m_HumanPose = *state.m_HumanPoseBlending;
        s.m_Weight = weight;
    }

    // What one leaf of a state plays this frame, gathered before its steps run.
    struct Leaf
    {
        const StateOutput& state;
        const MotionSetClipList& list;
        uint32_t k;
        uint32_t clipIndex;
        const ClipBindingEntry& entry;
        ClipMemory& clipMemory;
        const ClipMuscleConstant& clip;
        const Clip& data;
        BlendSlot& s;
        float speed = 0.0f;
        float normalized = 0.0f;
        ClipTime current{};
        ClipTime previous{};
        uint32_t sampleCount = 0;
        bool loopBlend = false;
        bool human = false;
        ClipEvalInput clipInput{};
    };

    // Gives each usable clip of the state one slot. The weight is the state's share of the
    // transition. Leaves without a free slot are left out.
    void EvaluateStateClips(const StateOutput& state, uint32_t motionSet, float weight)
    {
        const BlendingState& own = memory.m_BlendingStateArray[layerIndex];
        const ControllerClipSet& set = *context.m_ClipSet;
        const uint32_t leaves = LeafCount(state, motionSet);
        for (uint32_t k = 0; k < leaves && slot < scratch.m_BlendSlotCount; ++k)
        {
            const MotionSetClipList& list = state.m_MotionSetClipList[motionSet];
            const uint32_t clipIndex = list.m_ClipIndex[k];
            // A leaf with no clip or no clip memory is passed over without using up a slot, so the
            // filled slots stay contiguous from 0.
            if (clipIndex >= set.m_ClipCount || clipIndex >= clipMemories.m_ClipCount)
                continue;
            const ClipBindingEntry& entry = set.m_Clips[clipIndex];
            ClipMemory* clipMemory = clipMemories.m_ClipMemory[clipIndex];
            if (entry.m_Clip == nullptr || clipMemory == nullptr)
                continue;
            Leaf leaf{state, list, k, clipIndex, entry, *clipMemory, *entry.m_Clip, *entry.m_Clip->m_Clip,
                      scratch.m_Slots[slot]};
            EvaluateLeaf(leaf, weight);
            ++slot;
        }
        // A state without clips that does not write defaults holds the layer's last pose. The
        // stored state still has the previous frame's result here, because EvaluateLayer replaces
        // it only after both states have run.
        if (leaves == 0 && !state.m_WriteDefaultValues && weight > 0.0f)
            BlendFrozenSource(own, weight);
    }

    // The order matters, since the steps share one clip output buffer. SampleLoopEnds uses it as a
    // temporary for the first and last values, then SampleLeafValues fills it with the current
    // samples, which the gravity weight and the human pose read afterwards. The root-motion bone
    // has to be placed before start values are subtracted or the loop is blended, and the weight
    // has to be set before RecordClipInfo copies it.
    void EvaluateLeaf(Leaf& leaf, float weight)
    {
        // Slots are reused from layer to layer and frame to frame, so the last user's motion has
        // to go first.
        if (leaf.s.m_Motion)
            ResetMotionDeltaRecord(*leaf.s.m_Motion);
        ComputeLeafTimes(leaf);
        SampleLoopEnds(leaf);
        SampleLeafValues(leaf);
        PlaceRootMotionBone(leaf);
        if (additive && scratch.m_StartValues)
            ValueArraySub(*scratch.m_StartValues, *leaf.s.m_Values, *scratch.m_ClipMask);
        if (leaf.loopBlend && scratch.m_StartValues && clipMemories.m_ClipOutput->m_Values)
            ValueArrayAddWeightedDifference(*scratch.m_StartValues, *scratch.m_StopValues, *leaf.s.m_Values,
                                            *scratch.m_ClipMask, leaf.normalized);
        SetGravityWeight(leaf);
        SampleLeafHumanPose(leaf);
        // Slots blend displacements unless velocities blend directly; the frame's delta time
        // turns the blend back into velocities.
        if (leaf.s.m_Motion && !input.m_LinearVelocityBlending)
            for (int c = 0; c < 4; ++c)
            {
                // At 3 units per second over the clip's own 0.02 seconds the slot holds 0.06.
                // EvaluateControllerLayers later divides the blend by the frame's delta time,
                // which need not equal the clip's when the clip plays at another speed.
                leaf.s.m_Motion->m_Velocity[c] *= leaf.s.m_Motion->m_DeltaTime;
                leaf.s.m_Motion->m_AngularVelocity[c] *= leaf.s.m_Motion->m_DeltaTime;
            }
        // The clip's share within the state times the state's share of the transition: 0.25 of a
        // state at 0.6 gives 0.15.
        leaf.s.m_Weight = leaf.list.m_Weight[leaf.k] * weight;
        RecordClipInfo(leaf);
    }

    void ComputeLeafTimes(Leaf& leaf)
    {
        const StateOutput& state = leaf.state;
        const ClipMuscleConstant& clip = leaf.clip;
        leaf.speed = leaf.list.m_Speed[leaf.k] * state.m_SpeedMultiplier;
        const float cycleOffset = clip.m_CycleOffset + leaf.list.m_CycleOffset[leaf.k];
        // The sign of the current time is used for both conversions, so that the current and the
        // previous clip time are worked out in the same direction.
        const bool negative = state.m_Time < 0.0f;
        leaf.current = ComputeClipTime(clip.m_LoopTime, &leaf.normalized, nullptr, negative, state.m_Time,
                                       clip.m_StartTime, clip.m_StopTime, cycleOffset, leaf.speed);
        leaf.previous = ComputeClipTime(clip.m_LoopTime, nullptr, nullptr, negative, state.m_PreviousTime,
                                        clip.m_StartTime, clip.m_StopTime, cycleOffset, leaf.speed);
        // Limited by both the buffer and the clip, so that later readers neither run past the
        // output nor take entries the clip does not have.
        leaf.sampleCount = std::min(clipMemories.m_ClipOutput->m_Count, ClipCurveCount(leaf.data));
        // Loop blending needs a looping clip that asks for it and the scratch array for stop
        // values. The later steps test this one flag instead of the three conditions.
        leaf.loopBlend = clip.m_LoopTime && clip.m_LoopBlend && scratch.m_StopValues;
        leaf.human = IsHumanEvaluation(*context.m_Avatar);
        ClipEvalInput& clipInput = leaf.clipInput;
        clipInput.m_StateTime = state.m_Time;
        clipInput.m_PreviousStateTime = state.m_PreviousTime;
        // For a human the target index is forced into 0 to 5. A generic clip uses index 0 and time
        // 1 whatever the frame input asks for.
        clipInput.m_TargetIndex = leaf.human ? std::clamp<int32_t>(input.m_TargetIndex, 0, 5) : 0;
        clipInput.m_TargetTime = leaf.human ? input.m_TargetTime : 1.0f;
        clipInput.m_Speed = leaf.speed;
        clipInput.m_Mirror = leaf.list.m_Mirror ? uint8_t(leaf.list.m_Mirror[leaf.k]) : 0;
        clipInput.m_CycleOffset = leaf.list.m_CycleOffset[leaf.k];
    }

    // Additive layers play the difference to the clip's first values; a blended loop shifts its
    // values towards the start by the normalized time so the seam meets.
    void SampleLoopEnds(const Leaf& leaf)
    {
        ClipOutput& output = *clipMemories.m_ClipOutput;
        // A clip that is neither on an additive layer nor loop-blended needs no end values, which
        // spares it two passes over the samples.
        if (!(additive || leaf.loopBlend) || !scratch.m_StartValues || !output.m_Values)
            return;
        const ClipMuscleConstant& clip = leaf.clip;
        // The delta table can be shorter than the sample list; samples beyond its end count as
        // zero. The values go through the clip's output buffer so that CopyClipValues can map them
        // like ordinary samples.
        for (uint32_t i = 0; i < leaf.sampleCount; ++i)
            output.m_Values[i] = i < clip.m_ValueArrayDeltaCount ? clip.m_ValueArrayDelta[i].m_Start : 0.0f;
        CopyClipValues(leaf.entry, output.m_Values, leaf.sampleCount, *scratch.m_StartValues, *scratch.m_ClipMask,
                       *context.m_DefaultValues, 0);
        // The start values are all that an additive clip without loop blending needs.
        if (!leaf.loopBlend)
            return;
        for (uint32_t i = 0; i < leaf.sampleCount; ++i)
            output.m_Values[i] = i < clip.m_ValueArrayDeltaCount ? clip.m_ValueArrayDelta[i].m_Stop : 0.0f;
        CopyClipValues(leaf.entry, output.m_Values, leaf.sampleCount, *scratch.m_StopValues, *scratch.m_ClipMask,
                       *context.m_DefaultValues, 0);
    }

    // The clip's root motion: a generic clip's before its values, a human clip's previous motion,
    // body and feet sampled first and the rest from its values.
    void SampleLeafValues(Leaf& leaf)
    {
        ClipOutput& output = *clipMemories.m_ClipOutput;
        BlendSlot& s = leaf.s;
        // Has to come before the values: the human call only prepares the previous motion, and
        // SampleLeafHumanPose completes it once the samples are there.
        if (s.m_Motion)
        {
            if (leaf.human)
                SamplePreviousMotion(leaf.clip, leaf.clipInput, *s.m_Motion, leaf.clipMemory);
            else
                EvaluateGenericClipMotion(leaf.clip, leaf.clipInput, *s.m_Motion, leaf.clipMemory);
        }
        // Replaces the start or stop values that SampleLoopEnds may have left in the buffer.
        if (output.m_Values)
            EvaluateClip(leaf.data, leaf.current.time, leaf.clipMemory, output);
        const BlendingState& own = memory.m_BlendingStateArray[layerIndex];
        // Decides what the clip's missing values become. With defaults written they take the
        // default and a mask bit of 0, so this clip does not claim them for the layer. Otherwise
        // they take the layer's stored result with a bit of 1, so the layer holds its last value
        // and still writes it.
        const bool defaults = leaf.state.m_WriteDefaultValues;
        const ValueArray& fallback = defaults ? *context.m_DefaultValues : *own.m_DynamicValuesBlending;
        // Without an output buffer the sample count is passed as 0, which sends each value to the
        // fallback before the null pointer could be read.
        CopyClipValues(leaf.entry, output.m_Values, output.m_Values ? leaf.sampleCount : 0, *s.m_Values,
                       *scratch.m_ClipMask, fallback, defaults ? 0 : 1);
        ValueArrayMaskOr(*scratch.m_LayerMask, *scratch.m_ClipMask);
    }

    // A generic avatar's root-motion bone moves with the motion, not in the values.
    void PlaceRootMotionBone(Leaf& leaf)
    {
        const AvatarConstant& owner = *context.m_Avatar;
        BlendSlot& s = leaf.s;
        // Human clips take their root motion through the human pose, and an avatar without such a
        // bone has nothing to move out of its values.
        if (!s.m_Motion || leaf.human || owner.m_RootMotionBoneIndex == -1)
            return;
        // An additive clip carries no root motion for a bone-driven avatar, so its record is
        // cleared instead of being taken out of the bone.
        if (additive)
        {
            ResetMotionDeltaRecord(*s.m_Motion);
            return;
        }
        // RootMotionFromBone needs the value map and both work poses. Without them the values stay
        // as sampled.
        if (!context.m_Bindings || !context.m_RootMotionPoses || !context.m_RootMotionPoses[0] ||
            !context.m_RootMotionPoses[1])
            return;
        const AnimatorValueBindings& b = *context.m_Bindings;
        SkeletonPose& l = *context.m_RootMotionPoses[0];
        SkeletonPose& g = *context.m_RootMotionPoses[1];
        // The start and stop values need the same treatment, each with the motion at its own end.
        // Otherwise the loop blend would compare values still containing the root's travel with
        // values that no longer do. The three calls can share the work poses because they run one
        // after another.
        if (leaf.loopBlend && scratch.m_StartValues && clipMemories.m_ClipOutput->m_Values)
        {
            RootMotionFromBone(owner, b.m_SkeletonNodeMap, b.m_SkeletonNodeCount, s.m_Motion->m_MotionStartX,
                               *scratch.m_StartValues, l, g);
            RootMotionFromBone(owner, b.m_SkeletonNodeMap, b.m_SkeletonNodeCount, s.m_Motion->m_MotionStopX,
                               *scratch.m_StopValues, l, g);
        }
        RootMotionFromBone(owner, b.m_SkeletonNodeMap, b.m_SkeletonNodeCount, s.m_Motion->m_MotionX, *s.m_Values, l,
                           g);
    }

    // Gravity weight of the slot: the clip's curve when it has one.
    void SetGravityWeight(Leaf& leaf)
    {
        if (!leaf.s.m_Motion)
            return;
        // These are the raw samples of the current time, so SampleLeafValues has to have run and
        // the buffer must not have been reused since.
        const float* values = clipMemories.m_ClipOutput->m_Values;
        const int32_t gravity = context.m_ClipSet->m_GravityWeightIndex;
        const int32_t at = gravity >= 0 && leaf.entry.m_FloatMap ? leaf.entry.m_FloatMap[gravity] : -1;
        // Without its own curve: a humanoid's or a root-motion bone's clip falls under gravity only
        // when its vertical position is baked into the loop.
        const AvatarConstant& avatar = *context.m_Avatar;
        const float fallback = IsHumanEvaluation(avatar) || avatar.m_RootMotionBoneIndex != -1
                                   ? (leaf.clip.m_LoopBlendPositionY ? 1.0f : 0.0f)
                                   : 1.0f;
        leaf.s.m_Motion->m_GravityWeight = at >= 0 && uint32_t(at) < leaf.sampleCount && values ? values[at] : fallback;
    }

    // The clip's human pose, mirrored when the leaf or the clip asks (not both).
    void SampleLeafHumanPose(Leaf& leaf)
    {
        BlendSlot& s = leaf.s;
        const float* values = clipMemories.m_ClipOutput->m_Values;
        const uint32_t count = values ? leaf.sampleCount : 0;
        // With a motion record the pose and the root motion come from one call, which receives the
        // mirror flag through the clip input. Without one, the pose is built from the samples and
        // mirrored here.
        if (s.m_HumanPose && s.m_Motion)
        {
            EvaluateHumanClipMotion(leaf.clip, leaf.clipInput, values, count, *s.m_Motion, *s.m_HumanPose,
                                    leaf.clipMemory);
            // The foot speeds are gathered only when the frame asks for steady feet. They need the
            // pose's goals and the previous foot positions, both of which are ready by now.
            if (input.m_Feet)
            {
                RaiseFootStatistics(*s.m_Motion, s.m_HumanPose->m_GoalArray[kLeftFootGoal],
                                    s.m_Motion->m_PrevLeftFootX, scratch.m_FootStatistics[0]);
                RaiseFootStatistics(*s.m_Motion, s.m_HumanPose->m_GoalArray[kRightFootGoal],
                                    s.m_Motion->m_PrevRightFootX, scratch.m_FootStatistics[1]);
            }
        }
        else if (s.m_HumanPose)
        {
            HumanPoseFromSamples(leaf.clip, values, count, *s.m_HumanPose);
            if (leaf.list.m_Mirror && leaf.list.m_Mirror[leaf.k] != leaf.clip.m_Mirror)
                HumanPoseMirror(*s.m_HumanPose);
        }
    }

    // Adds the record from which events and clip queries can tell what was played, over which span
    // and at what weight. The capacity is layers times slots, so the check is a bound on the array
    // rather than a normal way out.
    void RecordClipInfo(const Leaf& leaf)
    {
        if (scratch.m_ClipInfoCount >= scratch.m_ClipInfoCapacity)
            return;
        const StateOutput& state = leaf.state;
        ClipInfoRecord& info = scratch.m_ClipInfo[scratch.m_ClipInfoCount++];
        info.m_ClipIndex = int32_t(leaf.clipIndex);
        info.m_LayerIndex = int32_t(layerIndex);
        info.m_Weight = leaf.s.m_Weight;
        // On entering a state, events at the clip's very ends still fire.
        float previousTime = leaf.previous.time;
        // The bits can also hold a marker for no event, so they are compared with it before the
        // enter bit is tested.
        if (state.m_EventBits < kNoStateEvent && (state.m_EventBits & kStateEnter))
        {
            // If both times were 0, a span that leaves out its start would miss an event at 0.
            // Moving the previous time to -0.000001 puts the event inside. At the far end 1.000001
            // does the same for a clip entered at its end.
            if (leaf.current.time == 0.0f)
                previousTime = -1e-06f;
            else if (leaf.current.time == 1.0f)
                previousTime = 1.000001f;
        }
        info.m_PreviousTime = previousTime;
        info.m_CurrentTime = leaf.current.time;
        info.m_Speed = leaf.speed;
        info.m_StateHash = state.m_FullPathID;
        info.m_FirstEval = memory.m_FirstEval == 1;
    }
};

// Copies the contents, so both states need records of the same layout. Mind the argument order:
// ValueArrayCopy takes the source first, ValueArrayMaskCopy the destination. The blend factor is
// not carried over.
void CopyBlendingState(const BlendingState& source, BlendingState& destination)
{
    ValueArrayCopy(*source.m_DynamicValuesBlending, *destination.m_DynamicValuesBlending);
    ValueArrayMaskCopy(*destination.m_DynamicValuesBlendingMask, *source.m_DynamicValuesBlendingMask);
    if (source.m_MotionBlending && destination.m_MotionBlending)
        *destination.m_MotionBlending = *source.m_MotionBlending;
    if (source.m_HumanPoseBlending && destination.m_HumanPoseBlending)
        *destination.m_HumanPoseBlending = *source.m_HumanPoseBlending;
}
// Layer 0 starts both output poses; later layers blend into the full pose, and into the base pose
// only when they carry the root. The hand bits count only for hands the avatar has.
void BlendLayerHumanPose(const AvatarConstant& avatar, const LayerConstant& layer, uint32_t index, uint32_t filled,
                         float weight, const HumanPose& layerPose, AnimatorFrameOutput& output)
{
    // A copy, so that clearing the hand bits does not alter the layer's constant. Bits 57 and 58
    // lie in the second word, at positions 25 and 26.
    HumanPoseMask mask = layer.m_BodyMask;
    const Human* human = avatar.m_Human.Get();
    if (human == nullptr || !human->m_HasLeftHand)
        mask.word1 &= ~(1u << (57 - 32));
    if (human == nullptr || !human->m_HasRightHand)
        mask.word1 &= ~(1u << (58 - 32));
    if (index == 0)
    {
        // A first layer that filled no slot has no pose of its own, so both outputs are cleared
        // instead of taking the stored pose of an earlier frame.
        if (filled == 0)
        {
            HumanPoseClear(*output.m_HumanPose);
            HumanPoseClear(*output.m_BaseHumanPose);
            return;
        }
        HumanPoseCopyMasked(*output.m_HumanPose, layerPose, mask);
        HumanPoseCopyMasked(*output.m_BaseHumanPose, layerPose, mask);
        return;
    }
    // Written as a negation so that a NaN weight leaves the poses alone as well.
    if (!(weight > 0.0f))
        return;
    const bool additive = layer.m_LayerBlendingMode == 1;
    auto blend = [&](HumanPose& pose) {
        if (additive)
            HumanPoseAdditiveBlend(pose, layerPose, mask, weight);
        else
            HumanPoseOverrideBlend(pose, layerPose, mask, weight);
    };
    blend(*output.m_HumanPose);
    // Bit 0 stands for the body root. A layer without it, such as one for an arm, changes the
    // muscles of the full pose but not the base pose, from which PrepareHumanGoals places the
    // hips.
    if (BodyMaskBit(layer.m_BodyMask, 0))
        blend(*output.m_BaseHumanPose);
}
} // namespace

bool BodyMaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    // The mask spans two 32-bit words: bit 53 is bit 21 of the second. The bit must be below 64,
    // since a shift by 32 or more is undefined.
    return bit < 32 ? (mask.word0 >> bit) & 1u : (mask.word1 >> (bit - 32)) & 1u;
}

namespace
{
constexpr uint32_t kLeftFootGoalBit = 53;
constexpr uint32_t kRightFootGoalBit = 54;

// The factor is not clamped, so a value outside 0 to 1 extrapolates.
float4 Lerp4(const float4& a, const float4& b, float x)
{
    return float4(a.x + x * (b.x - a.x), a.y + x * (b.y - a.y), a.z + x * (b.z - a.z), a.w + x * (b.w - a.w));
}

void LerpXform(xform& out, const xform& to, float x)
{
    out.t = Lerp4(out.t, to.t, x);
    out.s = Lerp4(out.s, to.s, x);
    // Blending towards the negated quaternion when the two point apart takes the shorter turn and
    // keeps the sum away from zero length before it is normalized.
    const float4 q = Dot4(out.q, to.q) < 0.0f ? float4(-to.q.x, -to.q.y, -to.q.z, -to.q.w) : to.q;
    out.q = QuatNormalize(Lerp4(out.q, q, x));
}

// Weighted sums of xforms: positions add, quaternions add in the running sum's hemisphere.
void AccumulateXform(xform& sum, const xform& x, float v)
{
    // Without the sign, a rotation and its negated twin would cancel out although they mean the
    // same. The first term meets a zero sum, whose dot product is 0, and goes in unchanged. Scale
    // is left out, because FinishXform sets it to one.
    const float sign = Dot4(sum.q, x.q) < 0.0f ? -v : v;
    for (int k = 0; k < 4; ++k)
    {
        sum.t[k] += v * x.t[k];
        sum.q[k] += sign * x.q[k];
    }
}

// Closes a weighted sum. The missing weight goes to the identity: with a single slot at 0.25, a
// position of 4 ends as 1, and the rotation is a quarter of the slot's plus three quarters of no
// rotation, normalized.
void FinishXform(xform& sum, float missing)
{
    sum.q.w += missing;
    sum.q = QuatNormalize(sum.q);
    sum.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
}

// Starts a weighted sum. The zero quaternion is not a rotation, so the xform must not be used
// before FinishXform has run.
void ZeroXform(xform& x)
{
    x.t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    x.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
    x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
}

// Pairs the human xforms of two records and applies the function to those the body mask admits;
// the others in the first record stay untouched. Callers that work on one record pass it twice.
template<class F>
void ForHumanXforms(MotionDeltaRecord& a, const MotionDeltaRecord& b, const HumanPoseMask& mask, F&& f)
{
    if (BodyMaskBit(mask, 0))
    {
        f(a.m_PrevRootX, b.m_PrevRootX);
        f(a.m_TargetX, b.m_TargetX);
    }
    if (BodyMaskBit(mask, kLeftFootGoalBit))
        f(a.m_PrevLeftFootX, b.m_PrevLeftFootX);
    if (BodyMaskBit(mask, kRightFootGoalBit))
        f(a.m_PrevRightFootX, b.m_PrevRightFootX);
}
} // namespace

// Copies what the layer is entitled to write. Velocities and gravity go over for generic root
// motion, and for a human when the mask holds the body root. The delta time is left alone, because
// EvaluateControllerLayers sets it on the output once the layers are done.
void CopyMotion(const MotionDeltaRecord& source, MotionDeltaRecord& destination, bool rootMotion, bool human,
                const HumanPoseMask& bodyMask)
{
    if (rootMotion || (human && BodyMaskBit(bodyMask, 0)))
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    if (rootMotion)
    {
        destination.m_MotionX = source.m_MotionX;
        destination.m_MotionStartX = source.m_MotionStartX;
        destination.m_MotionStopX = source.m_MotionStopX;
    }
    if (human)
    {
        ForHumanXforms(destination, source, bodyMask, [](xform& d, const xform& s) { d = s; });
        destination.m_PivotXZWeight = source.m_PivotXZWeight;
    }
}

void BlendMotion(const MotionDeltaRecord& layer, MotionDeltaRecord& output, float x, bool rootMotion, bool human,
                 const HumanPoseMask& bodyMask)
{
    // At full weight the layer replaces the fields outright, which avoids rounding and the
    // renormalizing of rotations.
    if (x >= 1.0f)
    {
        CopyMotion(layer, output, rootMotion, human, bodyMask);
        return;
    }
    // The same fields under the same conditions as in CopyMotion, so the two have to be changed
    // together. With an output speed of 2, a layer speed of 4 and a factor of 0.25 the result is
    // 2.5.
    if (rootMotion || (human && BodyMaskBit(bodyMask, 0)))
    {
        output.m_Velocity = Lerp4(output.m_Velocity, layer.m_Velocity, x);
        output.m_AngularVelocity = Lerp4(output.m_AngularVelocity, layer.m_AngularVelocity, x);
        output.m_GravityWeight += x * (layer.m_GravityWeight - output.m_GravityWeight);
    }
    if (rootMotion)
    {
        LerpXform(output.m_MotionX, layer.m_MotionX, x);
        LerpXform(output.m_MotionStartX, layer.m_MotionStartX, x);
        LerpXform(output.m_MotionStopX, layer.m_MotionStopX, x);
    }
    if (human)
    {
        ForHumanXforms(output, layer, bodyMask, [x](xform& d, const xform& s) { LerpXform(d, s, x); });
        output.m_PivotXZWeight += x * (layer.m_PivotXZWeight - output.m_PivotXZWeight);
    }
}

// Blends one layer's slots. Velocities stay plain weighted sums, so slots that total less than one
// move proportionally slower, while gravity and pivot weights become averages. With two slots at
// 0.25, speeds 4 and 0 and gravity 1 and 0, the speed is 1 and the gravity weight 0.5.
void BlendSlotMotions(const MotionDeltaRecord* const* slots, const float* weights, uint32_t count,
                      MotionDeltaRecord& output, bool rootMotion, bool human, const HumanPoseMask& bodyMask)
{
    const bool velocities = rootMotion || (human && BodyMaskBit(bodyMask, 0));
    output.m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    output.m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    output.m_GravityWeight = 0.0f;
    output.m_PivotXZWeight = 0.0f;
    if (rootMotion)
    {
        ZeroXform(output.m_MotionX);
        ZeroXform(output.m_MotionStartX);
        ZeroXform(output.m_MotionStopX);
    }
    if (human)
    {
        const MotionDeltaRecord& self = output;
        ForHumanXforms(output, self, bodyMask, [](xform& d, const xform&) { ZeroXform(d); });
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A slot without a motion record does not add its weight to the sum, so that share counts
        // as missing below.
        if (slots[i] == nullptr)
            continue;
        const MotionDeltaRecord& slot = *slots[i];
        const float v = weights[i];
        sum += v;
        if (velocities)
        {
            for (int k = 0; k < 4; ++k)
            {
                output.m_Velocity[k] += v * slot.m_Velocity[k];
                output.m_AngularVelocity[k] += v * slot.m_AngularVelocity[k];
            }
            output.m_GravityWeight += v * slot.m_GravityWeight;
        }
        if (rootMotion)
        {
            AccumulateXform(output.m_MotionX, slot.m_MotionX, v);
            AccumulateXform(output.m_MotionStartX, slot.m_MotionStartX, v);
            AccumulateXform(output.m_MotionStopX, slot.m_MotionStopX, v);
        }
        if (human)
        {
            ForHumanXforms(output, slot, bodyMask, [v](xform& d, const xform& s) { AccumulateXform(d, s, v); });
            output.m_PivotXZWeight += v * slot.m_PivotXZWeight;
        }
    }
    // With no slots or no weight the averages stay at the zero they started with instead of
    // dividing by zero, and the xforms end as the identity.
    if (sum > 0.0f)
    {
        if (velocities)
            output.m_GravityWeight /= sum;
        if (human)
            output.m_PivotXZWeight /= sum;
    }
    // The weight the slots miss is the identity's.
    const float missing = std::clamp(1.0f - sum, 0.0f, 1.0f);
    if (rootMotion)
    {
        FinishXform(output.m_MotionX, missing);
        FinishXform(output.m_MotionStartX, missing);
        FinishXform(output.m_MotionStopX, missing);
    }
    if (human)
    {
        const MotionDeltaRecord& self = output;
        ForHumanXforms(output, self, bodyMask, [missing](xform& d, const xform&) { FinishXform(d, missing); });
    }
}

bool IsHumanEvaluation(const AvatarConstant& avatar)
{
    return HasHumanSkeleton(avatar);
}

// A human avatar is excluded even when its clip set has root motion, so the result never overlaps
// with IsHumanEvaluation.
bool IsRootMotionEvaluation(const AvatarConstant& avatar, const ControllerClipSet& clipSet)
{
    return !IsHumanEvaluation(avatar) && (avatar.m_RootMotionBoneIndex != -1 || clipSet.m_HasRootMotion);
}

// Builds the records of one controller instance that last from frame to frame, or nothing at all:
// on a failed allocation it releases what it made and returns null. The caller has to free the
// result with ReleaseControllerMemory and the same allocator.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ControllerClipSet&, const ValueArrayConstant& dynamicConstant,
                                         bool motion, memory::Allocator& allocator)
{
    ControllerMemory* memory = NewBlobRecord<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const bool human = IsHumanEvaluation(avatar);
    memory->m_Evaluation = CreateControllerEvaluation(controller, allocator);
    // Set before the arrays are made, because ReleaseControllerMemory walks them by this count
    // when creation fails halfway.
    memory->m_LayerCount = controller.m_LayerCount;
    memory->m_BlendingStateArray = CreateBlendingStates(controller.m_LayerCount, dynamicConstant, motion, human, allocator);
    // A second set of states, so that a pose frozen by an interrupted transition survives while
    // the layer goes on overwriting its first one.
    memory->m_InteruptedTransitionsBlendingStateArray =
        CreateBlendingStates(controller.m_LayerCount, dynamicConstant, motion, human, allocator);
    memory->m_LayerWeights = NewBlobArray<float>(allocator, controller.m_LayerCount);
    if (memory->m_Evaluation == nullptr ||
        !BlendingStatesComplete(memory->m_BlendingStateArray, memory->m_LayerCount, motion, human) ||
        !BlendingStatesComplete(memory->m_InteruptedTransitionsBlendingStateArray, memory->m_LayerCount, motion, human) ||
        (controller.m_LayerCount && memory->m_LayerWeights == nullptr))
    {
        ReleaseControllerMemory(memory, allocator);
        return nullptr;
    }
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
        memory->m_LayerWeights[l] = controller.m_LayerArray[l]->m_DefaultWeight;
    // These fields repeat pointers owned by the evaluation record. They must not be freed on their
    // own and are invalid once it is destroyed.
    memory->m_StateMachineCount = memory->m_Evaluation->m_StateMachineCount;
    memory->m_StateMachineMemory = memory->m_Evaluation->m_Memories;
    memory->m_Values = memory->m_Evaluation->m_Values;
    return memory;
}

// Undoes CreateControllerMemory, also for a record that was only partly built. The record itself
// goes last, since it holds the pointers and the layer count used here.
void ReleaseControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    DestroyControllerEvaluation(memory->m_Evaluation, allocator);
    DestroyBlendingStates(memory->m_BlendingStateArray, memory->m_LayerCount, allocator);
    DestroyBlendingStates(memory->m_InteruptedTransitionsBlendingStateArray, memory->m_LayerCount, allocator);
    FreeBlock(memory->m_LayerWeights, allocator);
    FreeBlock(memory, allocator);
}

ControllerScratch* CreateControllerScratch(const ControllerConstant& controller, const AvatarConstant& avatar,
                                           const ControllerClipSet& clipSet, const ValueArrayConstant& dynamicConstant,
                                           bool motion, memory::Allocator& allocator)
{
    ControllerScratch* scratch = NewBlobRecord<ControllerScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    const bool human = IsHumanEvaluation(avatar);
    // One weight buffer is sized for the machine with the most motion sets, so it fits whichever
    // machine uses it.
    uint32_t largestSets = 0;
    for (uint32_t m = 0; m < controller.m_StateMachineCount; ++m)
        largestSets = std::max(largestSets, controller.m_StateMachineArray[m]->m_MotionSetCount);
    scratch->m_MotionSetWeightCount = largestSets;
    scratch->m_MotionSetWeights = NewBlobArray<float>(allocator, largestSets);
    scratch->m_BlendSlotCount = clipSet.m_BlendSlotCount;
    // One slot more than the count, for the layer result. With a count of 8 the clips use slots 0
    // to 7 and the result slot 8; the stored count stays 8, so LayerPass cannot write over it.
    scratch->m_Slots = NewBlobArray<BlendSlot>(allocator, clipSet.m_BlendSlotCount + 1);
    bool complete = scratch->m_Slots != nullptr;
    // The last slot is the layer result.
    for (uint32_t i = 0; complete && i <= clipSet.m_BlendSlotCount; ++i)
    {
        BlendSlot& s = scratch->m_Slots[i];
        s.m_Values = CreateValueArray(dynamicConstant, allocator);
        s.m_Motion = motion ? CreateMotionDeltaRecord(allocator) : nullptr;
        s.m_HumanPose = human ? CreateHumanPose(allocator) : nullptr;
        complete = s.m_Values && (!motion || s.m_Motion) && (!human || s.m_HumanPose);
    }
    // Copies the slot's pointers, not its records. The result is therefore freed through the slot
    // array, and ReleaseControllerScratch does not touch this member.
    if (complete)
        scratch->m_LayerResult = scratch->m_Slots[clipSet.m_BlendSlotCount];
    // Clip records accumulate over the layers of a frame, and one layer can fill at most the slot
    // count: 3 layers with 8 slots need room for 24.
    scratch->m_ClipInfoCapacity = controller.m_LayerCount * clipSet.m_BlendSlotCount;
    scratch->m_ClipInfo = NewBlobArray<ClipInfoRecord>(allocator, scratch->m_ClipInfoCapacity);
    scratch->m_StartValues = CreateValueArray(dynamicConstant, allocator);
    scratch->m_StopValues = CreateValueArray(dynamicConstant, allocator);
    scratch->m_ClipMask = CreateValueArrayMask(dynamicConstant, allocator);
    scratch->m_LayerMask = CreateValueArrayMask(dynamicConstant, allocator);
    scratch->m_DefaultsMask = CreateValueArrayMask(dynamicConstant, allocator);
    if (!complete || (largestSets && !scratch->m_MotionSetWeights) ||
        (scratch->m_ClipInfoCapacity && !scratch->m_ClipInfo) || !scratch->m_StartValues || !scratch->m_StopValues ||
        !scratch->m_ClipMask || !scratch->m_LayerMask || !scratch->m_DefaultsMask)
    {
        ReleaseControllerScratch(scratch, allocator);
        return nullptr;
    }
    return scratch;
}

void ReleaseControllerScratch(ControllerScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    // The bound includes the count itself, so the extra slot with the layer result is freed too.
    for (uint32_t i = 0; scratch->m_Slots && i <= scratch->m_BlendSlotCount; ++i)
    {
        DestroyValueArray(scratch->m_Slots[i].m_Values, allocator);
        FreeBlock(scratch->m_Slots[i].m_Motion, allocator);
        FreeBlock(scratch->m_Slots[i].m_HumanPose, allocator);
    }
    FreeBlock(scratch->m_Slots, allocator);
    FreeBlock(scratch->m_MotionSetWeights, allocator);
    FreeBlock(scratch->m_ClipInfo, allocator);
    DestroyValueArray(scratch->m_StartValues, allocator);
    DestroyValueArray(scratch->m_StopValues, allocator);
    DestroyValueArrayMask(scratch->m_ClipMask, allocator);
    DestroyValueArrayMask(scratch->m_LayerMask, allocator);
    DestroyValueArrayMask(scratch->m_DefaultsMask, allocator);
    FreeBlock(scratch, allocator);
}

// Steps the controller's machines once and leaves their outputs for the layers to read. The result
// is false only when the sender became invalid on the way, and the caller must then leave the
// memory alone. Having no controller records is no failure and returns true.
bool StepStateMachines(const AvatarConstant&, AnimatorFrameInput& input, AnimatorFrameOutput&, AnimatorMemory& memory,
                       AnimatorWorkspace& workspace, const ControllerConstant& controller, const ClipMuscleList& clips,
                       IStateMachineBehaviourSender* sender)
{
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    ControllerScratch* scratch = workspace.m_ControllerScratch;
    if (controllerMemory == nullptr || scratch == nullptr)
        return true;
    ControllerEvaluation& evaluation = *controllerMemory->m_Evaluation;
    ValueArray& values = *evaluation.m_Values;
    scratch->m_IKOnFeet = false;
    // The flags gather the triggers that the machines consume. The bool values are lowered only
    // after the loop, so they do not change between one machine and the next.
    if (values.m_BoolCount)
        memset(evaluation.m_ConsumedTriggers, 0, values.m_BoolCount);

    for (uint32_t m = 0; m < evaluation.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *controller.m_StateMachineArray[m];
        // The machines share one flat weight array, and each starts at its own offset. The weights
        // are cleared first, because sets without a layer would otherwise keep an earlier frame's
        // value.
        float* weights = evaluation.m_MotionSetWeights + evaluation.m_MotionSetWeightStart[m];
        std::fill(weights, weights + machine.m_MotionSetCount, 0.0f);
        GotoStateRequest* request = nullptr;
        for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *controller.m_LayerArray[l];
            if (layer.m_StateMachineIndex != m || layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
                continue;
            // Set 0 belongs to the layer that runs the machine: it counts fully towards timing and
            // brings the request to go to a state. The other sets belong to layers synced to it,
            // which influence state lengths only when they are marked to do so, and then by their
            // weight.
            if (layer.m_StateMachineMotionSetIndex == 0)
            {
                weights[0] = 1.0f;
                if (input.m_GotoStateRequests && l < input.m_LayerCount)
                    request = &input.m_GotoStateRequests[l];
            }
            else
                weights[layer.m_StateMachineMotionSetIndex] =
                    layer.m_SyncedLayerAffectsTiming ? controllerMemory->m_LayerWeights[l] : 0.0f;
        }
        StateMachineInput step;
        step.m_DeltaTime = input.m_DeltaTime;
        step.m_Values = &values;
        step.m_MotionSetWeights = weights;
        step.m_GotoState = request;
        step.m_FirstEval = int32_t(controllerMemory->m_FirstEval);
        step.m_Sender = sender;
        StateMachineWorkspace& machineWorkspace = *evaluation.m_Workspaces[m];
        machineWorkspace.m_ValuesConstant = controller.m_Values.Get();
        machineWorkspace.m_ConsumedTriggers = evaluation.m_ConsumedTriggers;
        machineWorkspace.m_ConsumedTriggerCount = values.m_BoolCount;
        StateMachineOutput& output = *evaluation.m_Outputs[m];
        EvaluateStateMachine(machine, step, output, *evaluation.m_Memories[m], machineWorkspace, clips);
        // Behaviour callbacks run inside the evaluation and may have dropped the very records in
        // use. This check has to come before the output is read, and it leaves the consumed
        // triggers as they are.
        if (sender && !sender->IsValid())
            return false;
        // One state asking for foot IK is enough, so it stays on for the whole of a transition
        // into or out of such a state.
        scratch->m_IKOnFeet |= output.m_CurrentState.m_IKOnFeet || output.m_NextState.m_IKOnFeet;
    }
    // Triggers that started transitions are spent.
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        if (evaluation.m_ConsumedTriggers[i])
            values.m_BoolValues[i] = false;
    return true;
}

// Evaluates one layer into the scratch's layer result and into its stored blending state, and
// returns how many slots were filled. Zero tells the caller that the layer played nothing, since
// the stored pose may then be an old one. StepStateMachines has to have run, and the layer must
// refer to a valid machine.
uint32_t EvaluateLayer(const AnimatorEvaluationContext& context, const AnimatorFrameInput& input, uint32_t layerIndex,
                       ControllerMemory& memory, ControllerScratch& scratch, ClipMemorySet& clipMemories)
{
    const LayerConstant& layer = *context.m_Controller->m_LayerArray[layerIndex];
    ControllerEvaluation& evaluation = *memory.m_Evaluation;
    StateMachineMemory& machineMemory = *evaluation.m_Memories[layer.m_StateMachineIndex];
    const StateMachineOutput& machineOutput = *evaluation.m_Outputs[layer.m_StateMachineIndex];
    // The clips add their bits to this mask, so it has to start empty or the previous layer's
    // values would count as written by this one.
    ValueArrayMaskFill(*scratch.m_LayerMask, 0);
    BlendingState& own = memory.m_BlendingStateArray[layerIndex];
    BlendingState& interrupted = memory.m_InteruptedTransitionsBlendingStateArray[layerIndex];
    // When a transition is interrupted, the layer's last result becomes the new source. It has to
    // be saved now, because the stored state is overwritten further down.
    if (machineOutput.m_Interruption)
        CopyBlendingState(own, interrupted);

    LayerPass pass{context, input, layerIndex, layer.m_LayerBlendingMode == 1, memory, scratch, clipMemories};
    const uint32_t set = layer.m_StateMachineMotionSetIndex;
    // The frame a transition ends still reports both states, the next one at full weight, though the
    // memory has already made the next one current: its pose, not the left state's, is this frame's.
    const bool transitionEnded = !machineMemory.m_InTransition && machineOutput.m_TransitionWeight >= 1.0f;
    const bool inTransition = machineMemory.m_InTransition || transitionEnded;
    const float t = inTransition ? machineOutput.m_TransitionWeight : 0.0f;
    const StateOutput& current = machineOutput.m_CurrentState;
    const StateOutput& next = machineOutput.m_NextState;
    // After an interruption the blend starts from the frozen pose, not from the current state's
    // clips. At 0.3 of the way the frozen pose weighs 0.7 and the next state 0.3.
    if (machineMemory.m_InInterruptedTransition)
        pass.BlendFrozenSource(interrupted, 1.0f - t);
    else
    {
        // An empty next state that writes defaults fills no slot. The current state is then
        // evaluated at full weight, so at 0.3 of the transition its clips count 1 instead of 0.7.
        const bool nextTakesAll = inTransition && next.m_WriteDefaultValues && LeafCount(next, set) == 0;
        pass.EvaluateStateClips(current, set, nextTakesAll ? 1.0f : 1.0f - t);
    }
    if (inTransition)
    {
        // The same rule the other way round, for an empty current state. It does not apply after
        // an interruption, since the frozen pose has already taken a slot.
        const bool currentGivesAll = current.m_WriteDefaultValues && LeafCount(current, set) == 0 &&
                                     !machineMemory.m_InInterruptedTransition;
        pass.EvaluateStateClips(next, set, currentGivesAll ? 1.0f : t);
    }

    // The slots into the layer result.
    const uint32_t filled = pass.slot;
    ValueArray& result = *scratch.m_LayerResult.m_Values;
    // Three ways to a result: without slots the defaults, with one slot at full weight a plain
    // copy, otherwise a blend. The tolerance lets a weight such as 0.9999999 count as full.
    if (filled == 0)
        ValueArrayCopy(*context.m_DefaultValues, result);
    else if (filled == 1 && std::fabs(scratch.m_Slots[0].m_Weight - 1.0f) <= 1e-6f)
        ValueArrayCopy(*scratch.m_Slots[0].m_Values, result);
    else
    {
        const ValueArray* inputs[64];
        float weights[64];
        // The arrays on the stack hold 64 entries, so slots beyond that do not enter the blend.
        const uint32_t n = std::min<uint32_t>(filled, 64);
        for (uint32_t i = 0; i < n; ++i)
        {
            inputs[i] = scratch.m_Slots[i].m_Values;
            weights[i] = scratch.m_Slots[i].m_Weight;
        }
        // An additive layer holds differences, so no defaults are passed in for it.
        ValueArrayBlend(pass.additive ? nullptr : context.m_DefaultValues, result, inputs, weights, n,
                        *scratch.m_LayerMask);
    }
    // The stored state becomes a complete set of values, with defaults wherever the layer wrote
    // nothing, and its mask is filled to match. A later frame can then freeze or hold it without
    // knowing which values were animated.
    ValueArrayCopy(*context.m_DefaultValues, *own.m_DynamicValuesBlending);
    ValueArrayCopyMasked(result, *own.m_DynamicValuesBlending, *scratch.m_LayerMask);
    ValueArrayMaskFill(*own.m_DynamicValuesBlendingMask, 1);
    own.m_BlendFactor = t;

    // Layer motion: one full slot is copied, several are blended by weight.
    if (own.m_MotionBlending)
    {
        const bool human = IsHumanEvaluation(*context.m_Avatar);
        // Each generic layer blends its root motion here. Whether it reaches the output is decided
        // in EvaluateControllerLayers.
        const bool rootMotion = !human;
        const MotionDeltaRecord* slots[64];
        float weights[64];
        const uint32_t n = std::min<uint32_t>(filled, 64);
        for (uint32_t i = 0; i < n; ++i)
        {
            slots[i] = scratch.m_Slots[i].m_Motion;
            weights[i] = scratch.m_Slots[i].m_Weight;
        }
        if (n == 1 && slots[0] && std::fabs(weights[0] - 1.0f) <= 1e-6f)
            CopyMotion(*slots[0], *own.m_MotionBlending, rootMotion, human, layer.m_BodyMask);
        else
            BlendSlotMotions(slots, weights, n, *own.m_MotionBlending, rootMotion, human, layer.m_BodyMask);
    }
    if (own.m_HumanPoseBlending)
    {
        const HumanPose* poses[64];
        float weights[64];
        uint32_t n = 0;
        // Slots without a pose are skipped and the rest packed together, so poses and weights stay
        // paired. With none left the stored pose keeps its earlier content, which is why the
        // caller looks at the returned slot count.
        for (uint32_t i = 0; i < filled && n < 64; ++i)
            if (scratch.m_Slots[i].m_HumanPose)
            {
                poses[n] = scratch.m_Slots[i].m_HumanPose;
                weights[n++] = scratch.m_Slots[i].m_Weight;
            }
        if (n == 1 && std::fabs(weights[0] - 1.0f) <= 1e-6f)
            HumanPoseCopy(*own.m_HumanPoseBlending, *poses[0]);
        else if (n > 0)
            HumanPoseBlend(*own.m_HumanPoseBlending, poses, weights, n);
    }
    return filled;
}

// Runs the layers in ascending order onto the frame's outputs. The order matters: layer 0 starts
// the motion and the human poses, and later layers blend over what is already there. Without
// scratch or output values it does nothing.
void EvaluateControllerLayers(const AnimatorEvaluationContext& context, const AnimatorFrameInput& input,
                              AnimatorFrameOutput& output, AnimatorMemory& memory, AnimatorWorkspace& workspace,
                              ClipMemorySet& clipMemories)
{
    ControllerScratch* scratch = workspace.m_ControllerScratch;
    ControllerMemory* controllerMemory = memory.m_ControllerMemory.Get();
    if (scratch == nullptr || output.m_DynamicValues == nullptr)
        return;
    // Starts with each bit set, meaning not yet written. The bits still set after the last layer
    // mark the values that fall back to their defaults.
    ValueArrayMaskFill(*scratch->m_DefaultsMask, 1);
    scratch->m_ClipInfoCount = 0;
    // The foot speeds are maxima, so without this reset a fast step in one frame would loosen the
    // limit in the frames after it.
    if (IsHumanEvaluation(*context.m_Avatar))
        scratch->m_FootStatistics[0] = scratch->m_FootStatistics[1] = FootStatistics();
    if (output.m_MotionOutput)
        ResetMotionDeltaRecord(*output.m_MotionOutput);
    ValueArray& values = *output.m_DynamicValues;
    const ControllerConstant* controller = context.m_Controller;
    if (controller && controllerMemory)
        for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
        {
            const LayerConstant& layer = *controller->m_LayerArray[l];
            // A layer without a valid machine is skipped before its index is used to read the
            // machine's memory.
            if (layer.m_StateMachineIndex == kNoStateMachine ||
                layer.m_StateMachineIndex >= controllerMemory->m_StateMachineCount)
                continue;
            const StateMachineMemory& machineMemory = *controllerMemory->m_StateMachineMemory[layer.m_StateMachineIndex];
            float weight = 1.0f;
            // The first layer counts fully, whatever weight is stored for it. For the others the
            // layer weight is multiplied by the state machine's own: 0.5 and 0.4 give 0.2.
            if (l != 0)
            {
                const uint32_t set = layer.m_StateMachineMotionSetIndex;
                const float automatic = set < machineMemory.m_MotionSetCount && machineMemory.m_MotionSetAutoWeightArray
                                            ? machineMemory.m_MotionSetAutoWeightArray[set]
                                            : 0.0f;
                weight = controllerMemory->m_LayerWeights[l] * automatic;
            }
            // Runs at weight zero too, so that the layer's stored pose and clip records stay
            // current and it can fade in without a jump.
            const uint32_t filled = EvaluateLayer(context, input, l, *controllerMemory, *scratch, clipMemories);
            // Has to follow EvaluateLayer, which rebuilds the layer mask. The layer's stored state
            // was written before this cut and so is not limited by it.
            if (context.m_ClipSet->m_LayerMasks && context.m_ClipSet->m_LayerMasks[l])
                ValueArrayMaskAnd(*scratch->m_LayerMask, *context.m_ClipSet->m_LayerMasks[l]);
            const bool additive = layer.m_LayerBlendingMode == 1;
            ValueArrayLayerBlend(*context.m_DefaultValues, *scratch->m_LayerResult.m_Values, *scratch->m_LayerMask,
                                 additive, values, *scratch->m_DefaultsMask, weight);
            const MotionDeltaRecord* layerMotion = controllerMemory->m_BlendingStateArray[l].m_MotionBlending;
            if (output.m_MotionOutput && layerMotion)
            {
                // The first layer replaces the motion as a whole, or clears it when no clip
                // played. Additive layers above it leave the motion unchanged.
                if (l == 0)
                {
                    if (filled == 0)
                        ResetMotionDeltaRecord(*output.m_MotionOutput);
                    else
                        *output.m_MotionOutput = *layerMotion;
                }
                else if (weight > 0.0f && !additive)
                {
                    const bool human = IsHumanEvaluation(*context.m_Avatar);
                    const bool rootMotion =
                        !human && (context.m_RootMotionLayerFlags == nullptr || context.m_RootMotionLayerFlags[l]);
                    BlendMotion(*layerMotion, *output.m_MotionOutput, weight, rootMotion, human, layer.m_BodyMask);
                }
            }
            const HumanPose* layerPose = controllerMemory->m_BlendingStateArray[l].m_HumanPoseBlending;
            if (output.m_HumanPose && output.m_BaseHumanPose && layerPose)
                BlendLayerHumanPose(*context.m_Avatar, layer, l, filled, weight, *layerPose, output);
        }

    // Values no layer wrote keep their defaults; parameter curves feed their parameters.
    ValueArrayCopyMasked(*context.m_DefaultValues, values, *scratch->m_DefaultsMask);
    const ControllerClipSet& set = *context.m_ClipSet;
    const ValueArrayConstant* parameters = controller ? controller->m_Values.Get() : nullptr;
    // Writes animated floats back into the controller's parameters. Because the state machines
    // have already been stepped, conditions see the new value at the next step. Parameters without
    // a curve, of another type or out of range are passed over.
    if (controllerMemory && parameters)
        for (uint32_t p = 0; p < set.m_ParameterCount && p < parameters->m_Count; ++p)
        {
            const int32_t floatIndex = set.m_ParameterFloatIndex[p];
            const ValueConstant& parameter = parameters->m_ValueArray[p];
            if (floatIndex < 0 || parameter.m_Type != kFloatValue || uint32_t(floatIndex) >= values.m_FloatCount ||
                parameter.m_Index >= controllerMemory->m_Values->m_FloatCount)
                continue;
            controllerMemory->m_Values->m_FloatValues[parameter.m_Index] = values.m_FloatValues[floatIndex];
        }

    if (output.m_MotionOutput)
    {
        MotionDeltaRecord& motion = *output.m_MotionOutput;
        // Blending leaves the layers' delta times out of account, so the output gets the frame's
        // own. ComputeFeetPivot relies on it below.
        motion.m_DeltaTime = input.m_DeltaTime;
        if (!input.m_LinearVelocityBlending)
        {
            // Turns blended displacements back into velocities: 0.06 in a frame of 0.02 seconds is
            // 3 per second. A frame without elapsed time gets zero velocities instead of infinite
            // ones.
            const float inverse = input.m_DeltaTime != 0.0f ? 1.0f / input.m_DeltaTime : 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                motion.m_Velocity[k] *= inverse;
                motion.m_AngularVelocity[k] *= inverse;
            }
        }
        if (IsHumanEvaluation(*context.m_Avatar))
            ComputeFeetPivot(*context.m_Avatar, input, output, memory, workspace);
    }
}

// Takes the root motion out of a bone's values. It composes the chain from the values, puts the
// motion at the root, and recomputes the bone's local transform so that its place in the chain's
// space stays the same. For a bone directly under the root at x 5 and a motion at x 4, both
// unrotated and unscaled, the bone's local x becomes 1.
void RootMotionFromBone(const AvatarConstant& avatar, const int32_t* nodeMap, uint32_t nodeCount,
                        const xform& motionX, ValueArray& values, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    const int32_t bone = avatar.m_RootMotionBoneIndex;
    // The bone has to lie in the chain, which also guarantees at least one node, and both work
    // poses must be large enough for it.
    if (chain == nullptr || chain->m_Node.IsNull() || bone < 0 || uint32_t(bone) >= chain->m_NodeCount ||
        local.m_XCount < chain->m_NodeCount || global.m_XCount < chain->m_NodeCount)
        return;
    const uint32_t n = chain->m_NodeCount;
    const SkeletonPose* rest = avatar.m_AvatarSkeletonPose.Get();
    auto avatarNode = [&](uint32_t i) {
        return i < avatar.m_RootMotionSkeletonIndexCount && !avatar.m_RootMotionSkeletonIndexArray.IsNull()
                   ? avatar.m_RootMotionSkeletonIndexArray[i]
                   : -1;
    };
    auto mapOf = [&](uint32_t i) -> const int32_t* {
        const int32_t node = avatarNode(i);
        // The map holds three indices per avatar node, for position, rotation and scale, so node 4
        // uses entries 12 to 14. A null result means that the node has no values.
        return nodeMap && node >= 0 && uint32_t(node) < nodeCount ? nodeMap + uint32_t(node) * 3 : nullptr;
    };
    auto parentOf = [&](uint32_t i) {
        const int32_t parent = chain->m_Node[i].m_ParentId;
        // A parent counts only if its index is lower. The ascending loops below depend on this,
        // since they read a parent's global transform before the child's.
        return parent >= 0 && uint32_t(parent) < i ? parent : -1;
    };

    xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    // The root starts as the identity, whatever values it has, because its place is taken by the
    // motion.
    l[0] = xform();
    // Counting down to 1 leaves the root alone, and the unsigned index cannot wrap because the
    // chain has at least one node.
    for (uint32_t i = n - 1; i >= 1; --i)
    {
        const int32_t node = avatarNode(i);
        const xform base = rest && node >= 0 && uint32_t(node) < rest->m_XCount ? rest->m_X[uint32_t(node)] : xform();
        const int32_t* map = mapOf(i);
        l[i].t = map && map[0] >= 0 && uint32_t(map[0]) < values.m_PositionCount ? values.m_PositionValues[map[0]] : base.t;
        l[i].q = map && map[1] >= 0 && uint32_t(map[1]) < values.m_QuaternionCount ? values.m_QuaternionValues[map[1]]
                                                                                   : base.q;
        l[i].s = map && map[2] >= 0 && uint32_t(map[2]) < values.m_ScaleCount ? values.m_ScaleValues[map[2]] : base.s;
    }
    g[0] = l[0];
    for (uint32_t i = 1; i < n; ++i)
    {
        const int32_t parent = parentOf(i);
        g[i] = parent >= 0 ? math::XMul(g[parent], l[i]) : l[i];
    }

    // The root takes the motion; the chain above the bone follows, the bone keeps its place.
    g[0] = motionX;
    // Nodes above the bone get new globals under the moved root, while the bone's own global from
    // the first pass is kept on purpose: the difference between the two is its new local
    // transform. When the bone is the root itself there is nothing to solve.
    if (bone > 0)
    {
        for (uint32_t i = 1; i < uint32_t(bone); ++i)
        {
            const int32_t parent = parentOf(i);
            g[i] = parent >= 0 ? math::XMul(g[parent], l[i]) : l[i];
        }
        const int32_t parent = parentOf(uint32_t(bone));
        l[bone] = parent >= 0 ? math::XInvMul(g[parent], g[bone]) : g[bone];
    }

    // Writes the root back as the identity. If the motion stayed in the values as well, it would
    // be applied twice.
    l[0] = xform();
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t* map = mapOf(i);
        if (map == nullptr)
            continue;
        if (map[0] >= 0 && uint32_t(map[0]) < values.m_PositionCount)
            values.m_PositionValues[map[0]] = l[i].t;
        if (map[1] >= 0 && uint32_t(map[1]) < values.m_QuaternionCount)
            values.m_QuaternionValues[map[1]] = l[i].q;
        if (map[2] >= 0 && uint32_t(map[2]) < values.m_ScaleCount)
            values.m_ScaleValues[map[2]] = l[i].s;
    }
}

// Finds the point between the feet on which the body rests and corrects the motion so that this
// point does not drift. It reads the pivot stored by the frame before and replaces it, so it must
// run once per frame, after the velocities are final.
void ComputeFeetPivot(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                      AnimatorMemory& memory, AnimatorWorkspace& workspace)
{
    if (output.m_MotionOutput == nullptr || output.m_HumanPose == nullptr)
        return;
    MotionDeltaRecord& motion = *output.m_MotionOutput;
    const HumanPose& pose = *output.m_HumanPose;
    xform delta = DeltaX(motion);
    const float4 left = pose.m_GoalArray[0].m_X.t;
    const float4 right = pose.m_GoalArray[1].m_X.t;

    auto footSpeed = [&](const float4& goal, const xform& previous) {
        if (motion.m_DeltaTime == 0.0f)
            return 0.0f;
        const float4 moved = XformMul(delta, xform(goal, float4(0, 0, 0, 1), float4(1, 1, 1, 1))).t;
        float length2 = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // Distances are measured in units of the previous foot's scale. A scale of zero counts
            // as one to avoid a division by zero.
            const float s = previous.s[k] != 0.0f ? previous.s[k] : 1.0f;
            const float d = (moved[k] - previous.t[k]) / s;
            length2 += d * d;
        }
        return std::sqrt(length2) / motion.m_DeltaTime;
    };
    const float leftSpeed = footSpeed(left, motion.m_PrevLeftFootX);
    const float rightSpeed = footSpeed(right, motion.m_PrevRightFootX);

    // The planted foot should not slide: its drift from the stored pivot goes into the motion.
    if (!memory.m_FirstEval)
    {
        const float w = memory.m_PivotWeight;
        const float4 a = motion.m_PrevLeftFootX.t;
        const float4 b = motion.m_PrevRightFootX.t;
        const float factor = input.m_PivotFactor * motion.m_PivotXZWeight;
        // The pivot is compared with the same point between the previous feet, where weight 0 is
        // the left foot and 1 the right. The correction covers x and z only, so vertical motion is
        // not changed by it.
        float4 drift((memory.m_Pivot.x - (a.x + (b.x - a.x) * w)) * factor * delta.s.x, 0.0f,
                     (memory.m_Pivot.z - (a.z + (b.z - a.z) * w)) * factor * delta.s.z, 0.0f);
        const float4 turned = QuatRotate(delta.q, drift);
        for (int k = 0; k < 3; ++k)
            delta.t[k] += turned[k];
        // Stores the corrected displacement as a velocity again, so that AdvanceAvatarRoot and
        // other readers of the motion see the same movement.
        SetVelocity(motion, delta.t);
    }

    float term = 0.0f;
    const float sum = leftSpeed + rightSpeed;
    if (sum > 0.0f)
    {
        // The pivot leans towards the slower foot. Speeds of 3 left and 1 right give 0.75, a term
        // of 0.25 and, at full pivot weight, a pivot weight of 0.75, close to the right foot. A
        // sum that is not above zero keeps the middle, 0.5.
        const float a = std::max(leftSpeed / sum, 0.0f);
        term = a <= 1.0f ? a - 0.5f : 0.5f;
    }
    memory.m_PivotWeight = 0.5f + term * motion.m_PivotXZWeight;
    const float w = memory.m_PivotWeight;
    // Stored only now, because the drift above needed the old pivot and its old weight.
    memory.m_Pivot = float4(left.x + (right.x - left.x) * w, left.y + (right.y - left.y) * w,
                            left.z + (right.z - left.z) * w, 0.0f);

    // Human motion is in the units of a normalized body, so the avatar's scale brings it to the
    // avatar's size.
    const float scale = IsHumanEvaluation(avatar) ? avatar.m_Human->m_Scale : 1.0f;
    xform scaled = delta;
    for (int k = 0; k < 3; ++k)
        scaled.t[k] *= scale;
    // The root where this frame would end. The stored root itself is not moved here;
    // AdvanceAvatarRoot does that.
    workspace.m_X = XformMul(memory.m_AvatarX, scaled);
}

// Moves the stored root by the frame's motion. Since it accumulates, a second call in the same
// frame would move the avatar twice.
void AdvanceAvatarRoot(const AvatarConstant& avatar, const AnimatorFrameOutput& output, AnimatorMemory& memory)
{
    if (output.m_MotionOutput == nullptr)
        return;
    xform delta = DeltaX(*output.m_MotionOutput);
    if (IsHumanEvaluation(avatar))
        for (int k = 0; k < 3; ++k)
            delta.t[k] *= avatar.m_Human->m_Scale;
    xform& root = memory.m_AvatarX;
    // The step is given in the root's own space, so it is scaled and turned by the old root before
    // it is added. The rotation must therefore be updated after the position.
    const float4 scaled(delta.t.x * root.s.x, delta.t.y * root.s.y, delta.t.z * root.s.z, 0.0f);
    const float4 moved = QuatRotate(root.q, scaled);
    root.t = float4(root.t.x + moved.x, root.t.y + moved.y, root.t.z + moved.z, root.t.w);
    // Normalizing in each step keeps rounding errors from building up over many frames.
    root.q = QuatNormalize(QuaternionMultiply(root.q, delta.q));
    for (int k = 0; k < 4; ++k)
        root.s[k] *= delta.s[k];
}

// Fills the pose from values and composes it. Despite the name, the result holds global
// transforms, because the second loop converts in place. Nodes that the first loop skips have to
// hold local transforms on entry.
void SkeletonLocalPoseFromValues(const AvatarConstant& avatar, const AnimatorValueBindings& bindings,
                                 const ValueArray& values, AnimatorMemory& memory, SkeletonPose& pose)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* rest = avatar.m_AvatarSkeletonPose.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0 || pose.m_XCount < skeleton->m_NodeCount)
        return;
    const bool human = IsHumanEvaluation(avatar);
    xform* x = pose.m_X.Get();
    for (uint32_t i = 1; i < skeleton->m_NodeCount; ++i)
    {
        // Nodes driven by the human skeleton keep what the pose already contains.
        if (human && i < avatar.m_HumanSkeletonReverseIndexCount && avatar.m_HumanSkeletonReverseIndexArray[i] != -1)
            continue;
        // Position, rotation and scale fall back to the rest pose separately, so a node with only
        // an animated rotation keeps its resting offset.
        const xform base = rest && i < rest->m_XCount ? rest->m_X[i] : xform();
        const int32_t* map = bindings.m_SkeletonNodeMap && i < bindings.m_SkeletonNodeCount
                                 ? bindings.m_SkeletonNodeMap + i * 3
                                 : nullptr;
        x[i].t = map && map[0] >= 0 && uint32_t(map[0]) < values.m_PositionCount ? values.m_PositionValues[map[0]] : base.t;
        x[i].q = map && map[1] >= 0 && uint32_t(map[1]) < values.m_QuaternionCount ? values.m_QuaternionValues[map[1]]
                                                                                   : base.q;
        x[i].s = map && map[2] >= 0 && uint32_t(map[2]) < values.m_ScaleCount ? values.m_ScaleValues[map[2]] : base.s;
    }
    // A generic avatar takes its root from the stored avatar transform. For a human, node 0 is
    // left as the caller set it.
    if (!human)
        x[0] = memory.m_AvatarX;
    // Local to global, parents before children.
    for (uint32_t i = 1; i < skeleton->m_NodeCount; ++i)
    {
        const int32_t parent = skeleton->m_Node.IsNull() ? -1 : skeleton->m_Node[i].m_ParentId;
        // In-place conversion works because a parent with a lower index is already global when the
        // child is reached. A node without such a parent is left as it is.
        if (parent < 0 || uint32_t(parent) >= i)
            continue;
        const xform& p = x[parent];
        const float4 scaled(x[i].t.x * p.s.x, x[i].t.y * p.s.y, x[i].t.z * p.s.z, 0.0f);
        const float4 moved = QuatRotate(p.q, scaled);
        x[i].t = float4(p.t.x + moved.x, p.t.y + moved.y, p.t.z + moved.z, 0.0f);
        x[i].q = QuatNormalize(QuaternionMultiply(p.q, x[i].q));
        // Scales multiply component by component, so a turned child under an unevenly scaled
        // parent gets no shear.
        for (int k = 0; k < 3; ++k)
            x[i].s[k] *= p.s[k];
    }
    memory.m_SkeletonPoseOutputReady = true;
}

namespace
{
// The work poses of the human steps under readable names. The local pose is handed from
// PrepareHumanGoals through SolveHumanIK to AvatarWriteHumanPose; the global and scratch poses are
// rewritten along the way.
struct HumanWork
{
    const Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanPose* pose = nullptr; // the pose in the avatar's space, which the IK pass reads

    // GetHumanWork hands back an empty record when a precondition fails, so callers need this one
    // test before they touch a pointer.
    bool Ready() const { return human && local && global && scratch && pose; }
};

HumanWork GetHumanWork(const AvatarConstant& avatar, AnimatorWorkspace& workspace)
{
    HumanWork work;
    if (!IsHumanEvaluation(avatar))
        return work;
    const Human* human = avatar.m_Human.Get();
    const Skeleton* skeleton = human->m_Skeleton.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0 || human->m_SkeletonPose.IsNull())
        return work;
    // All the work poses are checked against the human skeleton's size, because the steps index
    // them by its nodes without further tests.
    for (SkeletonPose* pose : workspace.m_HumanSkeletonPoses)
        if (pose == nullptr || pose->m_XCount < skeleton->m_NodeCount)
            return work;
    work.human = human;
    work.local = workspace.m_HumanSkeletonPoses[0];
    work.global = workspace.m_HumanSkeletonPoses[1];
    work.scratch = workspace.m_HumanSkeletonPoses[2];
    work.pose = workspace.m_HumanPose;
    return work;
}

// Zero weights switch the goals off, while their positions and rotations stay and can still be
// read, for instance as stored feet.
void ClearIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
}

bool XformFinite(const xform& x)
{
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(x.t[k]) || !std::isfinite(x.q[k]) || !std::isfinite(x.s[k]))
            return false;
    return true;
}

// Damaged avatar data (NaN limits, degenerate axes) must not reach the scene: a node that is not
// finite takes its default transform, or the identity when that is not finite either.
bool RepairPose(SkeletonPose& pose, const SkeletonPose& defaults)
{
    // Works node by node, so one bad joint does not cost the rest of the pose. The result tells
    // the caller whether something was replaced.
    bool repaired = false;
    for (uint32_t i = 0; i < pose.m_XCount; ++i)
        if (!XformFinite(pose.m_X[i]))
        {
            pose.m_X[i] = i < defaults.m_XCount && XformFinite(defaults.m_X[i]) ? defaults.m_X[i] : xform();
            repaired = true;
        }
    return repaired;
}

float4 XAxisOf(const float4& q)
{
    // The x unit vector turned by the quaternion, which must be normalized. The identity gives 2 *
    // (0 + 1 - 0.5) = 1 for x and 0 for the rest.
    return float4(2.0f * (q.x * q.x + q.w * q.w - 0.5f), 2.0f * (q.x * q.y + q.z * q.w),
                  2.0f * (q.x * q.z - q.y * q.w), 0.0f);
}

// How far a foot goal is set apart from the body's middle, along its own x axis.
float FootSpacing(const Human& human, const AnimatorMemory& memory, bool left)
{
    // With scales of 1 and a spacing of 0.1 the left foot moves by -0.1 and the right by 0.1.
    return human.m_Scale * human.m_FeetSpacing * memory.m_AvatarX.s.x * (left ? -1.0f : 1.0f);
}

// Changes only the position, so the axis stays the same and a second call with the negated
// distance undoes the first. SolveHumanIK uses this.
void MoveAlongX(xform& x, float distance)
{
    const float4 axis = XAxisOf(x.q);
    for (int k = 0; k < 3; ++k)
        x.t[k] += axis[k] * distance;
}

// The share of the way to the goal a foot may cover this frame. allowed and needed are speeds: an
// allowed speed at or below low is no move at all, one above high is doubled.
float FootStepFraction(float allowed, float needed, float low, float high)
{
    // With the linear limits, an allowed speed of 0.05 counts as 0 and the foot stays put; 0.5
    // against a needed 2 covers a quarter of the way; 1.5 is doubled to 3 and reaches a goal that
    // needs 2.
    if (allowed <= low)
        allowed = 0.0f;
    else if (allowed > high)
        allowed *= 2.0f;
    // A foot already at its goal needs no speed. Returning 1 avoids dividing by zero.
    if (!(needed > 0.0f))
        return 1.0f;
    return std::min(allowed, needed) / needed;
}

constexpr float kFootLinearLow = 0.1f;
constexpr float kFootLinearHigh = 1.0f;
constexpr float kFootAngularLow = 0.17453292f; // 10 degrees
constexpr float kFootAngularHigh = 1.7453293f; // 100 degrees

// A foot goal of a state with IK on feet: full weights; with the feet flag, the foot follows its
// goal from where it stood no faster than the body and the clips' feet move, so it does not slide;
// then it is set apart by the feet spacing. The stored foot is kept before the spacing.
void StabilizeFootGoal(const Human& human, const AnimatorFrameInput& input, const AnimatorFrameOutput& output,
                       AnimatorMemory& memory, const FootStatistics& statistics, HumanGoal& goal, bool left)
{
    goal.m_WeightT = goal.m_WeightR = 1.0f;
    xform& stored = left ? memory.m_LeftFootX : memory.m_RightFootX;
    const float dt = input.m_DeltaTime;
    // On the first evaluation there is no stored foot to start from, and without elapsed time no
    // speed. The goal is then used as it is, apart from the spacing.
    if (input.m_Feet && !memory.m_FirstEval && dt > 0.0f)
    {
        // The body's move and turn this frame, in the goals' space.
        float bodyMove = 0.0f, bodyTurn = 0.0f;
        if (const MotionDeltaRecord* motion = output.m_MotionOutput)
        {
            const float4 d = DeltaPosition(*motion);
            const xform& root = memory.m_AvatarX;
            const float h = human.m_Scale;
            // The motion is in normalized human units, so it is multiplied by the human and root
            // scales to be comparable with the goals, which are in the avatar's space.
            bodyMove = Length3(float4(d.x * root.s.x * h, d.y * root.s.y * h, d.z * root.s.z * h, 0.0f));
            bodyTurn = Length3(motion->m_AngularVelocity) * std::fabs(motion->m_DeltaTime);
        }
        const float statisticScale = human.m_Scale * memory.m_AvatarX.s.x;

        xform limited = goal.m_X;
        const float4 way(goal.m_X.t.x - stored.t.x, goal.m_X.t.y - stored.t.y, goal.m_X.t.z - stored.t.z, 0.0f);
        // The foot may move as fast as the body and the fastest sampled foot together. With 0.3
        // allowed and 0.6 needed it covers half the way.
        const float linear = FootStepFraction(bodyMove / dt + statistics.linear * statisticScale, Length3(way) / dt,
                                              kFootLinearLow, kFootLinearHigh);
        for (int k = 0; k < 3; ++k)
            limited.t[k] = stored.t[k] + way[k] * linear;

        const float4 from = QuatNormalize(stored.q);
        // The turn left from the stored rotation to the goal's, as three angles that can be scaled
        // like a distance.
        const float4 angles = QuatAngles(math::QMul(math::QConj(from), QuatNormalize(goal.m_X.q)));
        const float angular = FootStepFraction(bodyTurn / dt + statistics.angular, Length3(angles) / dt,
                                               kFootAngularLow, kFootAngularHigh);
        // A full step keeps the goal's exact rotation and avoids the trip through angles, which is
        // inaccurate near a half turn.
        if (angular < 1.0f)
            limited.q = QuatNormalize(math::QMul(
                from, QuatFromAngles(float4(angles.x * angular, angles.y * angular, angles.z * angular, 0.0f))));
        // Kept before the spacing is added, because the next frame measures its way from here and
        // the spacing is added anew each time.
        stored = limited;
        goal.m_X.t = limited.t;
        goal.m_X.q = limited.q;
    }
    MoveAlongX(goal.m_X, FootSpacing(human, memory, left));
}
} // namespace

// Turns the blended human pose into a skeleton pose and IK goals in the avatar's space. It has to
// run before SolveHumanIK, which starts from the local pose and the goals left here.
void PrepareHumanGoals(const AvatarConstant& avatar, AnimatorFrameInput& input, AnimatorFrameOutput& output,
                       AnimatorMemory& memory, AnimatorWorkspace& workspace)
{
    const HumanWork work = GetHumanWork(avatar, workspace);
    if (!work.Ready() || output.m_HumanPose == nullptr || output.m_BaseHumanPose == nullptr)
        return;
    // On request the full pose replaces the base pose, so the hips then follow every layer and not
    // just those that carry the body root.
    if (input.m_PoseCopy)
        HumanPoseCopy(*output.m_BaseHumanPose, *output.m_HumanPose);
    // The base pose places the hips; the full pose gives the goals and the final muscles.
    HumanPoseRetargetToSkeleton(*work.human, *output.m_BaseHumanPose, output.m_HumanPose, memory.m_AvatarX, *work.pose,
                                *work.local, *work.global);
    // Has to come before the feet are set up, since StabilizeFootGoal raises the weights of its
    // goals to 1.
    ClearIKWeights(*work.pose);
    if (workspace.m_ControllerScratch && workspace.m_ControllerScratch->m_IKOnFeet)
    {
        const ControllerScratch& scratch = *workspace.m_ControllerScratch;
        StabilizeFootGoal(*work.human, input, output, memory, scratch.m_FootStatistics[0],
                          work.pose->m_GoalArray[kLeftFootGoal], true);
        StabilizeFootGoal(*work.human, input, output, memory, scratch.m_FootStatistics[1],
                          work.pose->m_GoalArray[kRightFootGoal], false);
    }
}

// Applies the goals to the local pose and remembers where the feet ended. It can run several times
// in a frame: the first pass also refreshes the globals and the hint positions, and later ones
// start from the pose solved before.
void SolveHumanIK(const AvatarConstant& avatar, AnimatorFrameOutput&, AnimatorMemory& memory,
                  AnimatorWorkspace& workspace, bool firstPass)
{
    // Cleared ahead of the checks, so the flag does not stay set when there is no human work to
    // do.
    if (workspace.m_ControllerScratch)
        workspace.m_ControllerScratch->m_RetargetPending = false;
    const HumanWork work = GetHumanWork(avatar, workspace);
    if (!work.Ready())
        return;
    const Skeleton& skeleton = *work.human->m_Skeleton;
    HumanPose& pose = *work.pose;
    // Solving is skipped when the pose asks for no IK, but the steps after it still run: the feet
    // have to be stored and the weights cleared either way.
    if (HumanPoseHasIK(pose))
    {
        work.local->m_X[0] = pose.m_RootX;
        // The globals of the nodes the pass does not read are not used after it: a first pass
        // converts them all again below, a later one copies the locals over them.
        HumanIKSolve(*work.human, pose, *work.local, *work.global, *work.scratch, true);
    }
    memory.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    // Feet under IK were set apart after their step was limited; the stored feet are kept before
    // that, or a still foot would move out by the spacing every frame.
    if (workspace.m_ControllerScratch && workspace.m_ControllerScratch->m_IKOnFeet)
    {
        // The negated spacing takes back what StabilizeFootGoal added, so the two have to use the
        // same formula.
        MoveAlongX(memory.m_LeftFootX, -FootSpacing(*work.human, memory, true));
        MoveAlongX(memory.m_RightFootX, -FootSpacing(*work.human, memory, false));
    }
    if (firstPass)
    {
        SkeletonPoseLocalToGlobal(skeleton, *work.local, *work.global);
        // Gives each goal's hint the present place of the limb's middle joint, so that a hint
        // which is later given a weight starts from the pose as it stands.
        for (int g = 0; g < kGoalCount; ++g)
            pose.m_GoalArray[g].m_HintT = HumanGoalMiddleBonePosition(*work.human, *work.global, g);
    }
    // The goals of this pass are used up. Without clearing, a later pass would apply them again.
    ClearIKWeights(pose);
}

// Writes the solved human pose into the avatar's skeleton pose as local transforms below the root.
// It leaves the solved local pose unchanged and reports replaced nodes through the workspace flag.
void AvatarWriteHumanPose(const AvatarConstant& avatar, AnimatorFrameOutput& output, AnimatorMemory& memory,
                          AnimatorWorkspace& workspace)
{
    const HumanWork work = GetHumanWork(avatar, workspace);
    SkeletonPose* avatarPose = output.m_SkeletonPoseOutput;
    const Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* rest = avatar.m_AvatarSkeletonPose.Get();
    if (!work.Ready() || avatarPose == nullptr || avatarSkeleton == nullptr || rest == nullptr ||
        avatarPose->m_XCount == 0)
        return;
    const Human& human = *work.human;
    // The twist goes onto a copy, so that later IK passes of the frame start from the solved pose.
    SkeletonPoseCopy(*work.local, *work.global);
    // The work pose called global holds local transforms from here on, since the solved locals
    // were just copied into it.
    HumanTwistDistribute(human, *work.global, *work.scratch);
    if (RepairPose(*work.global, *human.m_SkeletonPose))
        workspace.m_PoseRepaired = true;

    // Starting from the rest pose gives the nodes that no human bone maps to a valid local
    // transform. The root then takes the avatar's stored transform.
    SkeletonPoseCopy(*rest, *avatarPose);
    avatarPose->m_X[0] = memory.m_AvatarX;
    const uint32_t mapped = std::min(avatar.m_HumanSkeletonIndexCount, work.global->m_XCount);
    const int32_t* map = avatar.m_HumanSkeletonIndexArray.Get();
    // Skips the human root and entries that map to node 0 or to nothing, so the root set just
    // above is not overwritten.
    for (uint32_t k = 1; map && k < mapped; ++k)
        if (map[k] > 0 && uint32_t(map[k]) < avatarPose->m_XCount)
            avatarPose->m_X[uint32_t(map[k])] = work.global->m_X[k];

    // The human skeleton places the hips from its root, which carries the body in the avatar's space:
    // put them back under their avatar parent, whose chain from the avatar root is composed here.
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (map && hips >= 0 && uint32_t(hips) < mapped && map[hips] > 0 && uint32_t(map[hips]) < avatarPose->m_XCount)
    {
        const int32_t avatarHips = map[hips];
        // Composes the chain from the root down to the hips, which gives their place in the space
        // that the avatar's parents are composed in below.
        SkeletonPoseChainLocalToGlobal(*human.m_Skeleton, *work.global, *work.scratch, hips, 0);
        const xform hipsX = work.scratch->m_X[uint32_t(hips)];
        int32_t chain[64];
        int depth = 0;
        const int32_t first = avatarSkeleton->m_Node[uint32_t(avatarHips)].m_ParentId;
        // Walks from the hips' parent up to the root. Accepting only parents with a lower index
        // makes the walk end even on a malformed hierarchy, and the depth limit protects the
        // array.
        for (int32_t n = first < avatarHips ? first : -1; n >= 0 && depth < 64;)
        {
            chain[depth++] = n;
            const int32_t parent = avatarSkeleton->m_Node[uint32_t(n)].m_ParentId;
            n = parent < n ? parent : -1;
        }
        // Composed from the topmost node down, the reverse of how the chain was gathered. Without
        // rotation and scale, a parent at x 2 and hips at x 5 leave a local offset of 3.
        xform parentX;
        for (int i = depth - 1; i >= 0; --i)
            parentX = math::XMul(parentX, avatarPose->m_X[uint32_t(chain[i])]);
        avatarPose->m_X[uint32_t(avatarHips)] = math::XInvMul(parentX, hipsX);
    }
    // A second check, because the root and the recomputed hips did not pass through the first. The
    // flag is only ever raised here, so an earlier repair stays reported.
    if (RepairPose(*avatarPose, *rest))
        workspace.m_PoseRepaired = true;
}
} // namespace movarin

// The animator's evaluation drivers: its controller memory and scratch, and per frame the state
// machine step, the evaluation of every layer (clips of the active states sampled into blend slots,
// the slots blended, the layer blended into the output with its weight and masks), the defaults of
// values no layer wrote, parameter curves fed back into the parameters, the avatar root advanced by
// the root motion, and the local skeleton pose of an animator without transform hierarchy.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/ControllerBindings.h"

namespace movarin
{
struct AvatarConstant;
struct ControllerConstant;

// What the evaluation reads of the animator's bindings.
struct AnimatorEvaluationContext
{
    const ValueArray* m_DefaultValues = nullptr;
    const uint8_t* m_RootMotionLayerFlags = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const ControllerClipSet* m_ClipSet = nullptr;
    const ClipMuscleList* m_Clips = nullptr;
    // For a root-motion bone: the values of the avatar skeleton's nodes and the chain's two poses.
    const AnimatorValueBindings* m_Bindings = nullptr;
    SkeletonPose* const* m_RootMotionPoses = nullptr;
};

// motion: root-motion capable (human, a root-motion bone, or clips with motion curves).
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ControllerClipSet& clipSet, const ValueArrayConstant& dynamicConstant,
                                         bool motion, memory::Allocator& allocator);
void ReleaseControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerScratch* CreateControllerScratch(const ControllerConstant& controller, const AvatarConstant& avatar,
                                           const ControllerClipSet& clipSet, const ValueArrayConstant& dynamicConstant,
                                           bool motion, memory::Allocator& allocator);
void ReleaseControllerScratch(ControllerScratch* scratch, memory::Allocator& allocator);

// False when the behaviour sender stopped the step (the animator may no longer run).
bool StepStateMachines(const AvatarConstant& avatar, AnimatorFrameInput& input, AnimatorFrameOutput& output,
                       AnimatorMemory& memory, AnimatorWorkspace& workspace, const ControllerConstant& controller,
                       const ClipMuscleList& clips, IStateMachineBehaviourSender* sender);
void EvaluateControllerLayers(const AnimatorEvaluationContext& context, const AnimatorFrameInput& input,
                              AnimatorFrameOutput& output, AnimatorMemory& memory, AnimatorWorkspace& workspace,
                              ClipMemorySet& clipMemories);
// Returns the number of blend slots filled.
uint32_t EvaluateLayer(const AnimatorEvaluationContext& context, const AnimatorFrameInput& input, uint32_t layerIndex,
                       ControllerMemory& memory, ControllerScratch& scratch, ClipMemorySet& clipMemories);
void AdvanceAvatarRoot(const AvatarConstant& avatar, const AnimatorFrameOutput& output, AnimatorMemory& memory);
// Re-expresses the root-motion bone's animation in values relative to the clip's motion transform,
// so moving the animator by the motion does not move the bone twice. local and global are poses of
// the avatar's root-motion chain; nodeMap gives each avatar skeleton node's value indices.
void RootMotionFromBone(const AvatarConstant& avatar, const int32_t* nodeMap, uint32_t nodeCount,
                        const xform& motionX, ValueArray& values, SkeletonPose& local, SkeletonPose& global);
// A humanoid's motion corrected for the drift of the planted foot, the pivot moved towards the
// foot that moves least, and the predicted body root (the workspace's m_X).
void ComputeFeetPivot(const AvatarConstant& avatar, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                      AnimatorMemory& memory, AnimatorWorkspace& workspace);

// Flags of the evaluation: a human avatar, and root motion on a generic one.
// Motion blending. rootMotion and human are the evaluation flags; bodyMask the layer's human-pose
// mask (bit 0 root, 53 and 54 the foot goals).
bool BodyMaskBit(const HumanPoseMask& mask, uint32_t bit);
void CopyMotion(const MotionDeltaRecord& source, MotionDeltaRecord& destination, bool rootMotion, bool human,
                const HumanPoseMask& bodyMask);
void BlendMotion(const MotionDeltaRecord& layer, MotionDeltaRecord& output, float weight, bool rootMotion, bool human,
                 const HumanPoseMask& bodyMask);
void BlendSlotMotions(const MotionDeltaRecord* const* slots, const float* weights, uint32_t count,
                      MotionDeltaRecord& output, bool rootMotion, bool human, const HumanPoseMask& bodyMask);

bool IsHumanEvaluation(const AvatarConstant& avatar);
bool IsRootMotionEvaluation(const AvatarConstant& avatar, const ControllerClipSet& clipSet);

// Without a transform hierarchy: every skeleton node after the root from the values (or the avatar's
// pose), the root from m_AvatarX, then the global pose; marks the output ready.
void SkeletonLocalPoseFromValues(const AvatarConstant& avatar, const AnimatorValueBindings& bindings,
                                 const ValueArray& values, AnimatorMemory& memory, SkeletonPose& pose);

// The human passes of a humanoid avatar: the blended poses retargeted onto the human skeleton (the
// goals in the avatar's space, ready for scripts' IK), the IK pass on it, and the human skeleton's
// pose with its twist distributed written into the avatar skeleton's local pose (the output pose),
// with the avatar root at m_AvatarX. Non-finite nodes fall back to the default pose and set the
// workspace's repaired flag.
void PrepareHumanGoals(const AvatarConstant& avatar, AnimatorFrameInput& input, AnimatorFrameOutput& output,
                       AnimatorMemory& memory, AnimatorWorkspace& workspace);
void SolveHumanIK(const AvatarConstant& avatar, AnimatorFrameOutput& output, AnimatorMemory& memory,
                  AnimatorWorkspace& workspace, bool firstPass);
void AvatarWriteHumanPose(const AvatarConstant& avatar, AnimatorFrameOutput& output, AnimatorMemory& memory,
                          AnimatorWorkspace& workspace);
} // namespace movarin

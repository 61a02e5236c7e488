// The human solvers: twist solve and distribution, goal rotation, the look-at step, the two-bone
// limb solvers and the IK pass that applies a human pose's look-at and goals to a local pose of
// the human skeleton. Degenerate input (coincident bones, straight limbs, a target behind the look
// direction) leaves the joint concerned as it was instead of writing non-finite values.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/ClipMuscleConstant.h"

namespace movarin
{
void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int bone, int child,
                     float fraction);
void HumanTwistDistribute(const Human& human, SkeletonPose& local, SkeletonPose& scratch);

void HumanEndRotationSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int middleBone,
                           int endBone, int iterations, float toleranceDegrees);
void HumanSetGoalRotation(const Human& human, const float4& desired, int goal, SkeletonPose& local,
                          const SkeletonPose& global, SkeletonPose& scratch);

float4 HumanLookAtRotation(const xform& bone, const float4& referencePosition, const float4& referenceRotation,
                           const float4& lookAxis, const float4& target, const float4& weight);

void TwoBoneStretch(int32_t top, int32_t middle, int32_t end, const float4& target, const float4& stretch,
                    SkeletonPose& local, const SkeletonPose& global);
void TwoBoneSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal,
                  SkeletonPose& local, SkeletonPose& global, float weight);
void TwoBoneHintSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint,
                      SkeletonPose& local, SkeletonPose& global, float weight, float threshold);

// True when the pose asks for any look-at or goal.
bool HumanPoseHasIK(const HumanPose& pose);
// convertGlobals: the pass first converts local to global itself, for the nodes it reads (the
// bones it moves and their parents); the other nodes of global are left as they are. Otherwise
// global must already hold local converted.
void HumanIKSolve(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch, bool convertGlobals = false);
} // namespace movarin

// The human pose: the numbering of human bones, muscles and goals with their tables, the pose and
// hand initialisers, whole-pose arithmetic (copies, composition, weighting, mirroring, blends), the
// body root and human bone helpers, and the muscles-to-skeleton conversion with retargeting.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/ClipMuscleConstant.h"
#include "Runtime/Animation/Assets/ControllerConstant.h"

namespace movarin
{
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw
};

enum HumanGoalIndex
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal
};

struct HumanLimb
{
    int32_t goalBone;
    int32_t topBone;
    int32_t middleBone;
    int32_t endBone;
};
const HumanLimb& HumanGoalLimb(int goal);

// {z muscle, y muscle, x muscle} of a human bone, -1 where none.
const int32_t* HumanBoneMuscles(int bone);
// The 24-bit sets of bones that have an x (twist) and a y muscle.
uint32_t HumanBonesWithXMuscle();
uint32_t HumanBonesWithYMuscle();

const char* HumanBoneName(int bone);
const char* MuscleName(int muscle);

void HandReset(Hand& hand);
void HandPoseReset(HandPose& pose);
void HumanPoseInit(HumanPose& pose);
void HumanPoseClear(HumanPose& pose);
void HumanInit(Human& human);

HumanPoseMask HumanPoseMaskFull();
bool HumanPoseMaskBit(const HumanPoseMask& mask, uint32_t bit);
uint32_t HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask);
uint32_t HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask);

void HandPoseCopyMuscles(const HandPose& source, HandPose& destination);
// musclesOnly bit 0: leave the root and goal transforms.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, uint32_t musclesOnly = 0);
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& result, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& result, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& result, const HumanPose& source, float weight);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseBlend(HumanPose& result, const HumanPose* const* poses, const float* weights, uint32_t count);
void HumanPoseOverrideBlend(HumanPose& pose, const HumanPose& source, const HumanPoseMask& mask, float weight);
void HumanPoseAdditiveBlend(HumanPose& pose, const HumanPose& source, const HumanPoseMask& mask, float weight);

// The global position of a human bone's node, zero when the bone is missing.
float4 HumanBonePosition(const Human& human, const SkeletonPose& global, int bone);
bool HumanHasBone(const Human& human, int bone);
float4 HumanBoneMassPoint(const Human& human, const SkeletonPose& global, int bone);
float4 HumanComputeBodyOrientation(const Human& human, const SkeletonPose& global);
xform HumanComputeRootX(const Human& human, const SkeletonPose& global);
void HumanPoseFoldMissingBones(const Human& human, HumanPose& pose);
float4 HumanGoalAxisRotation(int goal);
float4 HumanGoalMiddleBonePosition(const Human& human, const SkeletonPose& global, int goal);

void HumanBoneMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local, int bone);
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& local);
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local);
// secondPose may be null. The poses are poses of the human skeleton.
void HumanPoseRetargetToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* secondPose,
                                 const xform& avatarX, HumanPose& avatarPose, SkeletonPose& local,
                                 SkeletonPose& global);
} // namespace movarin

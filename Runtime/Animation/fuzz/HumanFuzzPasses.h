// The human passes of an animator run for one frame over an avatar and a pose, as the stored avatar
// and clip targets use them: the avatar skeleton's pose they write must be finite whatever the
// avatar's bones, axes and limits or the pose's muscles and goals.
#pragma once

#include <cmath>

#include "Runtime/Animation/AnimatorEvaluation.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Evaluation/HumanIK.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace humanfuzz
{
inline bool PoseFinite(const movarin::SkeletonPose& pose)
{
    for (uint32_t i = 0; i < pose.m_XCount; ++i)
        for (int k = 0; k < 4; ++k)
            if (!std::isfinite(pose.m_X[i].t[k]) || !std::isfinite(pose.m_X[i].q[k]) ||
                !std::isfinite(pose.m_X[i].s[k]))
                return false;
    return true;
}

// One frame: the pose as both blended output poses, retargeted, then the given goals and look-at
// solved, and the avatar skeleton's pose written.
inline void RunHumanPasses(const movarin::AvatarConstant& avatar, const movarin::HumanPose& pose,
                           const movarin::HumanPose& ik)
{
    using namespace movarin;
    if (!HasHumanSkeleton(avatar))
        return;
    memory::MovarinAllocator allocator(MemoryLabel::TempAlloc);
    AnimatorMemory* memory = CreateAnimatorMemory(allocator);
    AnimatorFrameInput* input = CreateAnimatorFrameInput(allocator);
    AnimatorWorkspace* workspace = CreateAnimatorWorkspace(avatar, allocator);
    AnimatorFrameOutput* output = CreateAnimatorFrameOutput(avatar, false, allocator);
    if (memory && input && workspace && output && output->m_HumanPose && output->m_BaseHumanPose &&
        workspace->m_HumanPose)
    {
        *output->m_HumanPose = pose;
        *output->m_BaseHumanPose = pose;
        PrepareHumanGoals(avatar, *input, *output, *memory, *workspace);
        for (int g = 0; g < kGoalCount; ++g)
        {
            HumanGoal& goal = workspace->m_HumanPose->m_GoalArray[g];
            goal.m_X = ik.m_GoalArray[g].m_X;
            goal.m_WeightT = ik.m_GoalArray[g].m_WeightT;
            goal.m_WeightR = ik.m_GoalArray[g].m_WeightR;
            goal.m_HintT = ik.m_GoalArray[g].m_HintT;
            goal.m_HintWeightT = ik.m_GoalArray[g].m_HintWeightT;
        }
        workspace->m_HumanPose->m_LookAtPosition = ik.m_LookAtPosition;
        workspace->m_HumanPose->m_LookAtWeight = ik.m_LookAtWeight;
        SolveHumanIK(avatar, *output, *memory, *workspace, true);
        AvatarWriteHumanPose(avatar, *output, *memory, *workspace);
        if (output->m_SkeletonPoseOutput)
            VELTO_FUZZ_CHECK(PoseFinite(*output->m_SkeletonPoseOutput), "the human passes write a finite pose");
    }
    DestroyAnimatorFrameOutput(output, allocator);
    DestroyAnimatorWorkspace(workspace, allocator);
    DestroyAnimatorFrameInput(input, allocator);
    DestroyAnimatorMemory(memory, allocator);
}

// IK requests that meet the solvers' degenerate cases: goals on the origin, far away and behind,
// hints on the limbs' axes, a look-at target at the origin and straight behind.
inline movarin::HumanPose MakeIKRequests(int variant)
{
    using namespace movarin;
    HumanPose ik;
    HumanPoseInit(ik);
    const float far = variant == 0 ? 0.0f : (variant == 1 ? 100.0f : -0.4f);
    for (int g = 0; g < kGoalCount; ++g)
    {
        ik.m_GoalArray[g].m_X.t = float4(far * (g % 2 ? 1.0f : -1.0f), far, -far, 0);
        ik.m_GoalArray[g].m_X.q = variant == 2 ? float4(0, 0, 0, 0) : float4(0, 1, 0, 0);
        ik.m_GoalArray[g].m_WeightT = 1.0f;
        ik.m_GoalArray[g].m_WeightR = variant == 1 ? 2.0f : 1.0f;
        ik.m_GoalArray[g].m_HintT = float4(0, 0, 0, 0);
        ik.m_GoalArray[g].m_HintWeightT = 1.0f;
    }
    ik.m_LookAtPosition = float4(0, far, -far, 0);
    ik.m_LookAtWeight = float4(variant == 1 ? 0.5f : 1.0f, 1, 1, 1);
    return ik;
}
} // namespace humanfuzz

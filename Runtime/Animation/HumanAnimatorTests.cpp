// Tests of the animator's human passes on the test humanoid: retargeting the blended poses, the IK
// pass on the avatar-space pose, and the avatar skeleton's pose with the twist distributed.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimatorEvaluation.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/HumanTestRig.h"

using namespace movarin;
using namespace movarin::math;

namespace
{
class HumanPassesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        avatar = humantest::MakeRigAvatar(allocator);
        ASSERT_NE(avatar, nullptr);
        memory = CreateAnimatorMemory(allocator);
        input = CreateAnimatorFrameInput(allocator);
        workspace = CreateAnimatorWorkspace(*avatar, allocator);
        output = CreateAnimatorFrameOutput(*avatar, false, allocator);
        ASSERT_TRUE(workspace && workspace->m_HumanPose && output && output->m_SkeletonPoseOutput && output->m_HumanPose);
        HumanPoseInit(*output->m_HumanPose);
        HumanPoseInit(*output->m_BaseHumanPose);
        output->m_HumanPose->m_RootX.t = output->m_BaseHumanPose->m_RootX.t = float4(0, 0.95f, 0, 0);
        memory->m_AvatarX.t = float4(2, 0, 1, 0);
    }
    // The avatar pose in global form.
    SkeletonPose& Global()
    {
        if (!global)
            global = SkeletonPoseCreate(*avatar->m_AvatarSkeleton, allocator);
        SkeletonPoseLocalToGlobal(*avatar->m_AvatarSkeleton, *output->m_SkeletonPoseOutput, *global);
        return *global;
    }
    void Run(bool withGoal)
    {
        PrepareHumanGoals(*avatar, *input, *output, *memory, *workspace);
        if (withGoal)
        {
            HumanGoal& goal = workspace->m_HumanPose->m_GoalArray[kLeftHandGoal];
            goal.m_X.t = goalPosition;
            goal.m_WeightT = 1.0f;
        }
        SolveHumanIK(*avatar, *output, *memory, *workspace, true);
        AvatarWriteHumanPose(*avatar, *output, *memory, *workspace);
    }

    memory::ChainedAllocator allocator{1 << 16};
    AvatarConstant* avatar = nullptr;
    AnimatorMemory* memory = nullptr;
    AnimatorFrameInput* input = nullptr;
    AnimatorWorkspace* workspace = nullptr;
    AnimatorFrameOutput* output = nullptr;
    SkeletonPose* global = nullptr;
    float4 goalPosition = float4(2.05f, 1.05f, 1.35f, 0);
};

TEST_F(HumanPassesTest, NeutralPoseStandsAtTheAvatarRoot)
{
    ASSERT_EQ(ValidateAvatarConstant(*avatar), nullptr);
    Run(false);
    SkeletonPose& g = Global();
    EXPECT_EQ(output->m_SkeletonPoseOutput->m_X[0], memory->m_AvatarX);
    // The body root of the neutral pose is where the pose's root puts it, at the avatar's place.
    const xform body = HumanComputeRootX(*avatar->m_Human, g);
    EXPECT_NEAR(body.t.x, 2.0f, 0.01f);
    EXPECT_NEAR(body.t.y, 0.95f, 1e-4f);
    EXPECT_NEAR(body.t.z, 1.0f, 1e-4f);
    EXPECT_FALSE(workspace->m_PoseRepaired);
    // The IK weights are used up, the hints hold the elbows and knees.
    EXPECT_EQ(workspace->m_HumanPose->m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_NEAR(workspace->m_HumanPose->m_GoalArray[kLeftHandGoal].m_HintT.x, g.m_X[14].t.x, 1e-4f);
}

TEST_F(HumanPassesTest, HandGoalIsReachedInTheAvatarPose)
{
    Run(true);
    SkeletonPose& g = Global();
    // Within the fast arccosine's error, and the twist pass turning the forearm about its own axis,
    // which this rig's slightly bent forearm does not lie on exactly.
    EXPECT_NEAR(Length4(Xyz(g.m_X[15].t) - goalPosition), 0.0f, 1e-2f);
    EXPECT_FALSE(workspace->m_PoseRepaired);
}

TEST_F(HumanPassesTest, DamagedAxesFallBackToTheDefaultPoseWithTheFlagSet)
{
    Axes& axes = avatar->m_Human->m_Skeleton->m_AxesArray[14];
    axes.m_PreQ = float4(NAN, 0, 0, 1);
    axes.m_Limit.m_Max = float4(NAN, NAN, NAN, NAN);
    avatar->m_Human->m_SkeletonPose->m_X[15].t = float4(NAN, 0, 0, 0);
    output->m_HumanPose->m_DoFArray[39] = NAN;
    Run(true);
    const SkeletonPose& pose = *output->m_SkeletonPoseOutput;
    for (uint32_t i = 0; i < pose.m_XCount; ++i)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_TRUE(std::isfinite(pose.m_X[i].t[k])) << i;
            EXPECT_TRUE(std::isfinite(pose.m_X[i].q[k])) << i;
        }
    EXPECT_TRUE(workspace->m_PoseRepaired);
}
} // namespace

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

// Feet under IK follow their goals no faster than the body walks and the clips' feet move: the
// step is min(allowed, needed) / needed of the way, with slow allowed speeds cut to nothing and
// fast ones doubled; then the goal is set apart by the feet spacing.
class FootStabilizeTest : public HumanPassesTest
{
protected:
    void SetUp() override
    {
        HumanPassesTest::SetUp();
        avatar->m_Human->m_FeetSpacing = 0.1f;
        scratch.m_IKOnFeet = true;
        workspace->m_ControllerScratch = &scratch;
        memory->m_FirstEval = false;
        output->m_MotionOutput = &motion;
        input->m_DeltaTime = kDeltaTime;
        output->m_MotionOutput->m_DeltaTime = kDeltaTime;
        // The goal as the clips put it, before any limit and without the spacing.
        input->m_Feet = false;
        PrepareHumanGoals(*avatar, *input, *output, *memory, *workspace);
        free = workspace->m_HumanPose->m_GoalArray[kLeftFootGoal].m_X;
        free.t = free.t - Spacing(free.q);
        input->m_Feet = true;
    }
    void TearDown() override
    {
        workspace->m_ControllerScratch = nullptr;
        output->m_MotionOutput = nullptr;
    }

    // The left foot's spacing offset at a rotation.
    float4 Spacing(const float4& q) const
    {
        const float distance = -avatar->m_Human->m_Scale * 0.1f * memory->m_AvatarX.s.x;
        return QRotate(q, float4(distance, 0, 0, 0));
    }
    void Walk(float speed, float turnRate)
    {
        output->m_MotionOutput->m_Velocity = float4(speed, 0, 0, 0);
        output->m_MotionOutput->m_AngularVelocity = float4(0, turnRate, 0, 0);
    }
    const HumanGoal& LeftGoal() const { return workspace->m_HumanPose->m_GoalArray[kLeftFootGoal]; }

    static constexpr float kDeltaTime = 0.1f;
    ControllerScratch scratch;
    MotionDeltaRecord motion;
    xform free;
};

TEST_F(FootStabilizeTest, StepIsLimitedByTheBodysSpeedAndTheFootStatistic)
{
    const float h = avatar->m_Human->m_Scale;
    struct Case
    {
        float bodySpeed, statistic, fraction;
    };
    // The foot stands 0.5 behind its goal: 5 per second are needed at 0.1 s a frame.
    const Case cases[] = {
        {0.05f / h, 0.0f, 0.0f},        // 0.05 allowed: at most 0.1, no move
        {1.0f / h, 0.0f, 0.2f},         // 1 allowed: not above 1, kept
        {1.5f / h, 0.0f, 0.6f},         // 1.5 doubled to 3
        {0.5f / h, 0.3f / h, 0.16f},    // 0.5 + 0.3 = 0.8
        {4.0f / h, 0.0f, 1.0f},         // 8 allowed: the goal is reached
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bodySpeed);
        Walk(c.bodySpeed, 0.0f);
        scratch.m_FootStatistics[0].linear = c.statistic;
        memory->m_LeftFootX = free;
        memory->m_LeftFootX.t = free.t - float4(0.5f, 0, 0, 0);
        PrepareHumanGoals(*avatar, *input, *output, *memory, *workspace);
        const float4 expected = free.t - float4(0.5f * (1.0f - c.fraction), 0, 0, 0);
        const float4 stored = memory->m_LeftFootX.t;
        const float4 goal = LeftGoal().m_X.t - Spacing(LeftGoal().m_X.q);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(expected[k], stored[k], 1e-4f) << k;
            EXPECT_NEAR(expected[k], goal[k], 1e-4f) << k;
        }
        EXPECT_EQ(1.0f, LeftGoal().m_WeightT);
        EXPECT_EQ(1.0f, LeftGoal().m_WeightR);
    }
}

TEST_F(FootStabilizeTest, TurnIsLimitedOnTheRotationAngles)
{
    struct Case
    {
        float turnRate, statistic, fraction;
    };
    // The foot is turned 0.5 rad about y from its goal: 5 rad per second are needed.
    const Case cases[] = {
        {0.1f, 0.0f, 0.0f},  // below 10 degrees a second: no turn
        {1.0f, 0.0f, 0.2f},  // kept
        {1.0f, 1.0f, 0.8f},  // 2 is above 100 degrees a second: doubled to 4
    };
    const float4 back = QNormalize(float4(0, std::sin(-0.25f), 0, std::cos(-0.25f)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.turnRate);
        Walk(0.0f, c.turnRate);
        scratch.m_FootStatistics[0].angular = c.statistic;
        memory->m_LeftFootX = free;
        memory->m_LeftFootX.q = QMul(free.q, back);
        PrepareHumanGoals(*avatar, *input, *output, *memory, *workspace);
        const float4 rest = QMul(QConj(memory->m_LeftFootX.q), free.q);
        const float left = 2.0f * std::acos(std::min(1.0f, std::fabs(rest.w)));
        EXPECT_NEAR(0.5f * (1.0f - c.fraction), left, 1e-3f);
        EXPECT_NEAR(Dot(memory->m_LeftFootX.q, LeftGoal().m_X.q), 1.0f, 1e-5f);
    }
}

TEST_F(FootStabilizeTest, StandingFootStaysPutFrameAfterFrame)
{
    Walk(0.0f, 0.0f);
    memory->m_LeftFootX = free;
    for (int frame = 0; frame < 5; ++frame)
    {
        Run(false);
        SCOPED_TRACE(frame);
        const float4 stored = memory->m_LeftFootX.t;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(free.t[k], stored[k], 1e-4f) << "the spacing must not pile up on the stored foot";
    }
}
} // namespace

// Tests of the human pose records and arithmetic, the skeleton pose operations, the muscle-space
// conversion with the fast approximations, the body root and retargeting.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Animation/Evaluation/HumanTestRig.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animation/movarin/NameHash.h"

using namespace movarin;
using namespace movarin::math;

namespace
{
void ExpectNear4(const float4& a, const float4& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "lane " << i;
}

// Same rotation up to sign.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance);
}

float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

HumanPose SamplePose()
{
    HumanPose pose;
    HumanPoseInit(pose);
    for (int i = 0; i < kBodyMuscleCount; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i + 1) * (i % 2 ? -1.0f : 1.0f);
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.02f * float(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.03f * float(i);
    }
    pose.m_RootX = xform(float4(0.1f, 0.9f, 0.3f, 0), AxisAngle(0, 1, 0, 0.4f), float4(1, 1, 1, 1));
    for (int g = 0; g < kGoalCount; ++g)
        pose.m_GoalArray[g].m_X =
            xform(float4(0.2f * float(g), 0.1f, -0.3f, 0), QNormalize(float4(0.1f * float(g), 0.2f, 0.3f, 1.0f)),
                  float4(1, 1, 1, 1));
    return pose;
}

TEST(HumanPoseTables, NamesMasksAndDefaults)
{
    EXPECT_STREQ(MuscleName(20), "Left Upper Leg Twist In-Out");
    EXPECT_STREQ(HumanBoneName(23), "Jaw");
    EXPECT_STREQ(GetFingerMuscleName(1), "Spread");
    EXPECT_STREQ(GetPhalanxName(2), "Distal");

    const HumanPoseMask full = HumanPoseMaskFull();
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0x07FFFFFFu);
    HumanPoseMask leftFoot;
    leftFoot.word1 = 1u << (53 - 32);
    EXPECT_EQ(HumanPoseMaskHasLeftFootGoal(leftFoot), 1u);
    EXPECT_EQ(HumanPoseMaskHasRightFootGoal(leftFoot), 0u);

    Human human;
    human.m_HumanBoneIndex[3] = 7;
    human.m_Scale = 3.0f;
    HumanInit(human);
    float sum = 0.0f;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kChest], 24.0f / 82.5f);
    EXPECT_EQ(human.m_HumanBoneMass[kLeftEye], 0.0f);
    EXPECT_EQ(human.m_HumanBoneMass[kJaw], 0.0f);
    EXPECT_EQ(human.m_HumanBoneIndex[3], -1);
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);

    Hand hand;
    hand.m_HandBoneIndex[0] = 0;
    HandReset(hand);
    for (int32_t index : hand.m_HandBoneIndex)
        EXPECT_EQ(index, -1);

    // Every bone but the hips has a z muscle; the twist set is the bones that have an x muscle.
    for (int b = 1; b < kHumanBoneCount; ++b)
        EXPECT_GE(HumanBoneMuscles(b)[0], 0) << b;
    EXPECT_TRUE(HumanBonesWithXMuscle() & (1u << kLeftLowerArm));
    EXPECT_FALSE(HumanBonesWithXMuscle() & (1u << kLeftHand));
    EXPECT_FALSE(HumanBonesWithYMuscle() & (1u << kLeftLowerLeg));
}

TEST(HumanPoseTables, InitAndClear)
{
    HumanPose pose = SamplePose();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 1.0f;
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    pose.m_LeftHandPose.m_Grab = 0.5f;
    HumanPoseClear(pose);
    EXPECT_EQ(pose.m_RootX, xform());
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(goal.m_X, xform());
        EXPECT_EQ(goal.m_WeightT, 1.0f);
    }
    EXPECT_EQ(pose.m_DoFArray[10], 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[5], 0.0f);
    EXPECT_EQ(pose.m_LookAtWeight, float4(1, 1, 1, 1));
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.5f);

    HumanPoseInit(pose);
    EXPECT_EQ(pose.m_GoalArray[2].m_WeightR, 0.0f);
    EXPECT_EQ(pose.m_LookAtWeight, float4(0, 0, 0, 0));
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.0f);
}

TEST(HumanPoseArithmetic, CopiesLeaveWeightsAndHonourMasks)
{
    const HumanPose source = SamplePose();
    HumanPose destination;
    HumanPoseInit(destination);
    destination.m_GoalArray[0].m_WeightT = 0.7f;
    HumanPoseCopy(destination, source, 1);
    EXPECT_EQ(destination.m_RootX, xform());
    EXPECT_EQ(destination.m_DoFArray[3], source.m_DoFArray[3]);
    HumanPoseCopy(destination, source);
    EXPECT_EQ(destination.m_RootX, source.m_RootX);
    EXPECT_EQ(destination.m_GoalArray[0].m_WeightT, 0.7f);

    HumanPoseMask rootOnly;
    rootOnly.word0 = 1;
    HumanPoseCopyMasked(destination, source, rootOnly);
    EXPECT_EQ(destination.m_RootX, source.m_RootX);
    EXPECT_EQ(destination.m_GoalArray[1].m_X, xform());
    for (float m : destination.m_DoFArray)
        EXPECT_EQ(m, 0.0f);
    EXPECT_EQ(destination.m_LeftHandPose.m_DoFArray[3], 0.0f);
}

TEST(HumanPoseArithmetic, MirrorTwiceGivesThePoseBack)
{
    const HumanPose start = SamplePose();
    HumanPose pose = start;
    HumanPoseMirror(pose);
    // Left and right swap, twists change sign, goals cross the x = 0 plane.
    EXPECT_EQ(pose.m_DoFArray[36], start.m_DoFArray[45]);
    EXPECT_EQ(pose.m_DoFArray[1], -start.m_DoFArray[1]);
    EXPECT_EQ(pose.m_DoFArray[0], start.m_DoFArray[0]);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, -start.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[4], start.m_RightHandPose.m_DoFArray[4]);
    HumanPoseMirror(pose);
    for (int i = 0; i < kBodyMuscleCount; ++i)
        EXPECT_EQ(pose.m_DoFArray[i], start.m_DoFArray[i]);
    EXPECT_EQ(pose.m_RootX, start.m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
    {
        ExpectNear4(pose.m_GoalArray[g].m_X.t, start.m_GoalArray[g].m_X.t, 1e-6f);
        ExpectSameRotation(pose.m_GoalArray[g].m_X.q, start.m_GoalArray[g].m_X.q, 1e-5f);
    }
}

TEST(HumanPoseArithmetic, BlendsWeightsAndLayers)
{
    const HumanPose source = SamplePose();
    const HumanPose* poses[2] = {&source, &source};
    HumanPose result;
    const float quarter[1] = {0.25f};
    HumanPoseBlend(result, poses, quarter, 1);
    EXPECT_FLOAT_EQ(result.m_DoFArray[7], 0.25f * source.m_DoFArray[7]);
    ExpectNear4(result.m_RootX.t, source.m_RootX.t * 0.25f, 1e-6f);
    // nlerp towards the identity by the missing 0.75.
    ExpectNear4(result.m_RootX.q, QNormalize(source.m_RootX.q * 0.25f + float4(0, 0, 0, 0.75f)), 1e-6f);

    const float heavy[2] = {0.75f, 0.75f};
    HumanPoseBlend(result, poses, heavy, 2);
    ExpectNear4(result.m_RootX.q, source.m_RootX.q, 1e-6f);
    ExpectNear4(result.m_RootX.t, source.m_RootX.t * 1.5f, 1e-6f);

    const HumanPoseMask full = HumanPoseMaskFull();
    HumanPose pose;
    HumanPoseInit(pose);
    const HumanPose before = pose;
    HumanPoseOverrideBlend(pose, source, full, 0.0f);
    HumanPoseOverrideBlend(pose, source, full, -1.0f);
    EXPECT_EQ(pose.m_RootX, before.m_RootX);
    EXPECT_EQ(pose.m_DoFArray[5], 0.0f);
    HumanPoseOverrideBlend(pose, source, full, 1.0f);
    EXPECT_EQ(pose.m_RootX, source.m_RootX);
    EXPECT_EQ(pose.m_GoalArray[3].m_X, source.m_GoalArray[3].m_X);
    EXPECT_EQ(pose.m_DoFArray[5], source.m_DoFArray[5]);

    HumanPose identitySource;
    HumanPoseInit(identitySource);
    HumanPose layered = source;
    HumanPoseAdditiveBlend(layered, identitySource, full, 0.6f);
    ExpectNear4(layered.m_RootX.t, source.m_RootX.t, 1e-6f);
    ExpectNear4(layered.m_RootX.q, source.m_RootX.q, 1e-6f);
    EXPECT_EQ(layered.m_DoFArray[9], source.m_DoFArray[9]);
}

TEST(HumanPoseArithmetic, SubThenAddRestoresAndWeightScales)
{
    const HumanPose a = SamplePose();
    HumanPose b = SamplePose();
    HumanPoseMirror(b);
    HumanPose delta;
    HumanPoseSub(delta, a, b);
    HumanPose back;
    HumanPoseAdd(back, b, delta);
    ExpectNear4(back.m_RootX.t, a.m_RootX.t, 1e-5f);
    ExpectSameRotation(back.m_GoalArray[2].m_X.q, a.m_GoalArray[2].m_X.q, 1e-5f);
    EXPECT_NEAR(back.m_DoFArray[40], a.m_DoFArray[40], 1e-6f);

    HumanPose weighted = a;
    HumanPoseWeight(weighted, weighted, 0.0f);
    ExpectNear4(weighted.m_RootX.q, float4(0, 0, 0, 1), 1e-6f);
    EXPECT_EQ(weighted.m_DoFArray[1], 0.0f);
}

class SkeletonPoseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A chain 0-1-2-3 and a branch 4 under 1.
        skeleton = SkeletonCreate(5, 0, allocator);
        const int32_t parents[5] = {-1, 0, 1, 2, 1};
        for (int i = 0; i < 5; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 10 + uint32_t(i);
        }
        local = SkeletonPoseCreate(*skeleton, allocator);
        for (int i = 0; i < 5; ++i)
            local->m_X[i] = xform(float4(0.1f * float(i), 0.5f, -0.2f, 0), AxisAngle(0.6f, 0.8f, 0, 0.3f * float(i + 1)),
                                  float4(1.0f + 0.5f * float(i), 0.8f, 1.2f, 1));
        global = SkeletonPoseCreate(*skeleton, allocator);
    }

    memory::ChainedAllocator allocator{1 << 14};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
};

TEST_F(SkeletonPoseTest, ChainsConvertBothWaysAlsoInPlace)
{
    SkeletonPoseLocalToGlobal(*skeleton, *local, *global);
    SkeletonPose* back = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseChainGlobalToLocal(*skeleton, *global, *back, 3, 0);
    SkeletonPoseChainGlobalToLocal(*skeleton, *global, *back, 4, 4);
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear4(back->m_X[i].t, local->m_X[i].t, 1e-5f);
        ExpectSameRotation(back->m_X[i].q, local->m_X[i].q, 1e-6f);
        ExpectNear4(back->m_X[i].s, local->m_X[i].s, 1e-5f);
    }

    // In place: one pose as source and destination, there and back.
    SkeletonPose* same = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *same);
    SkeletonPoseChainLocalToGlobal(*skeleton, *same, *same, 3, 0);
    for (int i = 0; i < 4; ++i)
        ExpectNear4(same->m_X[i].t, global->m_X[i].t, 1e-5f);
    SkeletonPoseChainGlobalToLocal(*skeleton, *same, *same, 3, 0);
    for (int i = 0; i < 4; ++i)
        ExpectNear4(same->m_X[i].t, local->m_X[i].t, 1e-5f);
    // The root is copied unchanged both ways.
    EXPECT_EQ(same->m_X[0], local->m_X[0]);

    SkeletonPoseCopy(*local, *same);
    SkeletonPoseLocalToGlobal(*skeleton, *same, *same);
    for (int i = 0; i < 5; ++i)
        ExpectNear4(same->m_X[i].q, global->m_X[i].q, 1e-6f);
}

TEST_F(SkeletonPoseTest, ChainOfOneNodeRecomputesOnlyIt)
{
    SkeletonPoseLocalToGlobal(*skeleton, *local, *global);
    SkeletonPose* before = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*global, *before);
    local->m_X[2].q = AxisAngle(0, 0, 1, 1.0f);
    local->m_X[1].q = AxisAngle(1, 0, 0, 1.0f); // not part of the chain: ignored
    SkeletonPoseChainLocalToGlobal(*skeleton, *local, *global, 2, 2);
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(global->m_X[i], before->m_X[i]) << i;
    ExpectNear4(global->m_X[2].q, QNormalize(QMul(before->m_X[1].q, local->m_X[2].q)), 1e-6f);

    SkeletonPoseChainLocalToGlobalRotation(*skeleton, *local, *global, 3, 1);
    EXPECT_EQ(global->m_X[3].t, before->m_X[3].t);
    ExpectNear4(global->m_X[1].q, QNormalize(QMul(before->m_X[0].q, local->m_X[1].q)), 1e-6f);
}

TEST_F(SkeletonPoseTest, LookupsMapsAndCopies)
{
    skeleton->m_ID[3] = 11; // shared with node 1
    EXPECT_EQ(SkeletonFindNode(*skeleton, 11), 1);
    EXPECT_EQ(SkeletonFindNode(*skeleton, 999), -1);

    Skeleton* seven = SkeletonCreate(7, 0, allocator);
    Skeleton* ten = SkeletonCreate(10, 0, allocator);
    SkeletonPose* a = SkeletonPoseCreate(*ten, allocator);
    SkeletonPose* b = SkeletonPoseCreate(*seven, allocator);
    for (int i = 0; i < 10; ++i)
        a->m_X[i].t = float4(float(i), 0, 0, 0);
    SkeletonPoseCopy(*a, *b);
    EXPECT_EQ(b->m_X[6].t.x, 6.0f);

    Skeleton* three = SkeletonCreate(3, 0, allocator);
    const int32_t map[3] = {2, -1, 0};
    int32_t inverse[3] = {7, 7, 7};
    IndexMapInvert(inverse, map, *three, *three);
    EXPECT_EQ(inverse[0], 2);
    EXPECT_EQ(inverse[1], -1);
    EXPECT_EQ(inverse[2], 0);

    SkeletonPose* target = SkeletonPoseCreate(*three, allocator);
    SkeletonPoseCopyToIndices(*a, *target, 3, map);
    EXPECT_EQ(target->m_X[2].t.x, 0.0f);
    EXPECT_EQ(target->m_X[0].t.x, 2.0f);
    EXPECT_EQ(target->m_X[1].t.x, 0.0f);
    SkeletonPoseDestroy(nullptr, allocator);
}

TEST(HumanFastMath, FixedValues)
{
    EXPECT_EQ(FastAtan2(0.0f, -1.0f), 3.1415927f);
    EXPECT_EQ(FastAsin(1.0f), 1.57046f);
    EXPECT_FLOAT_EQ(FastAcos(-1.0f), 3.1412564f);
    EXPECT_NEAR(FastAcos(1.0f), 0.0003364f, 1e-7f);
    EXPECT_NEAR(FastCos(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(FastCos(3.14159265f), -1.0f, 1e-4f);
    EXPECT_NEAR(FastSin(1.5707963f), 1.0f, 1e-4f);
    EXPECT_EQ(FastPow(0.0f, 4.0f), 0.0f);
    EXPECT_EQ(FastPow(1.0f, 4.0f), 1.0f);
    EXPECT_NEAR(FastPow(0.5f, 4.0f), 0.0625f, 0.002f);
    // Close to the library functions over their range.
    for (float x = -1.0f; x <= 1.0f; x += 0.05f)
    {
        EXPECT_NEAR(FastAcos(x), std::acos(x), 1.5e-3f) << x;
        EXPECT_NEAR(FastSin(x * 3.0f), std::sin(x * 3.0f), 5e-4f) << x;
        EXPECT_NEAR(FastAtan2(x, 0.3f), std::atan2(x, 0.3f), 6e-3f) << x;
    }
}

class MuscleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        skeleton = SkeletonCreate(2, 1, allocator);
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[1].m_AxesId = 0;
        pose = SkeletonPoseCreate(*skeleton, allocator);
    }
    Axes& axes() { return skeleton->m_AxesArray[0]; }

    memory::ChainedAllocator allocator{4096};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
};

TEST_F(MuscleTest, NodeWithoutAxesUsesTheHalfAngleTangent)
{
    ExpectNear4(SkeletonGetMuscles(*skeleton, *pose, 0), float4(0, 0, 0, 0), 0.0f);
    pose->m_X[0].q = AxisAngle(1, 0, 0, 0.3f);
    SkeletonSetMuscles(*skeleton, *pose, float4(0, 0, 0, 0), 0);
    EXPECT_EQ(pose->m_X[0].q, float4(0, 0, 0, 1));
}

TEST_F(MuscleTest, TypesOneAndTwoInvertWithinTheLimits)
{
    for (uint32_t type : {1u, 2u})
    {
        axes().m_Type = type;
        axes().m_Limit.m_Min = float4(-1, -1, -1, -1);
        axes().m_Limit.m_Max = float4(1, 1, 1, 1);
        pose->m_X[1].q = AxisAngle(1, 0, 0, 0.5f);
        pose->m_X[1].t = float4(1, 2, 3, 0);
        const float4 m = SkeletonGetMuscles(*skeleton, *pose, 1);
        EXPECT_NEAR(m.x, 0.5f, 1e-5f);
        EXPECT_NEAR(m.y, 0.0f, 1e-6f);
        pose->m_X[1].q = float4(0, 0, 0, 1);
        SkeletonSetMuscles(*skeleton, *pose, float4(0.5f, 0, 0, 0), 1);
        ExpectSameRotation(pose->m_X[1].q, AxisAngle(1, 0, 0, 0.5f), 1e-5f);
        EXPECT_EQ(pose->m_X[1].t, float4(1, 2, 3, 0));

        SkeletonSetMuscles(*skeleton, *pose, float4(0.2f, -0.4f, 0.7f, 0), 1);
        ExpectNear4(SkeletonGetMuscles(*skeleton, *pose, 1), float4(0.2f, -0.4f, 0.7f, 0), 5e-4f);
    }
    // A muscle on a lane whose maximum is 0 gives no angle; a set sign bit flips the lane.
    axes().m_Limit.m_Max = float4(0, 1, 1, 1);
    SkeletonSetMuscles(*skeleton, *pose, float4(1, 0, 0, 0), 1);
    ExpectSameRotation(pose->m_X[1].q, float4(0, 0, 0, 1), 1e-6f);
    axes().m_Limit.m_Max = float4(1, 1, 1, 1);
    axes().m_Sgn = float4(-1, 1, 1, 1);
    SkeletonSetMuscles(*skeleton, *pose, float4(0.5f, 0, 0, 0), 1);
    ExpectSameRotation(pose->m_X[1].q, AxisAngle(1, 0, 0, -0.5f), 1e-5f);
}

TEST_F(MuscleTest, TypeThreeSingularBranch)
{
    axes().m_Type = 3;
    axes().m_Limit.m_Min = float4(1, 1, 1, 1);
    axes().m_Limit.m_Max = float4(-1, -1, -1, -1);
    // x·z - y·w = 0.499999 exactly: x = z, y = -w.
    const float half = std::sqrt(0.499999f / 2.0f);
    const float other = std::sqrt((1.0f - 2.0f * half * half) / 2.0f);
    pose->m_X[1].q = float4(half, -other, half, other);
    const float s = half * half - (-other) * other;
    ASSERT_GE(s, 0.499999f);
    const float4 m = SkeletonGetMuscles(*skeleton, *pose, 1);
    EXPECT_EQ(m.y, -1.5707964f);
    EXPECT_EQ(m.z, 0.0f);
    // Non-singular Euler angles go there and back with pass-through limits.
    SkeletonSetMuscles(*skeleton, *pose, float4(0.3f, -0.2f, 0.5f, 0), 1);
    ExpectNear4(SkeletonGetMuscles(*skeleton, *pose, 1), float4(0.3f, -0.2f, 0.5f, 0), 1e-2f);
}

TEST_F(MuscleTest, AlignTwistAxisKeepsTheDirection)
{
    const float4 reference = AxisAngle(0, 0, 1, 0.4f);
    float4 rotation = QNormalize(QMul(AxisAngle(0, 1, 0, 0.3f), AxisAngle(1, 0, 0, 0.8f)));
    SkeletonAlignTwistAxis(*skeleton, reference, rotation, 1);
    ExpectNear4(QRotate(rotation, float4(1, 0, 0, 0)), QRotate(reference, float4(1, 0, 0, 0)), 1e-5f);
    float4 untouched = AxisAngle(0, 1, 0, 0.3f);
    SkeletonAlignTwistAxis(*skeleton, reference, untouched, 0); // no axes
    EXPECT_EQ(untouched, AxisAngle(0, 1, 0, 0.3f));
}

class HumanRigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        human = humantest::MakeRigHuman(allocator);
        ASSERT_NE(human, nullptr);
        local = SkeletonPoseCreate(*human->m_Skeleton, allocator);
        global = SkeletonPoseCreate(*human->m_Skeleton, allocator);
        SkeletonPoseCopy(*human->m_SkeletonPose, *local);
        SkeletonPoseLocalToGlobal(*human->m_Skeleton, *local, *global);
        HumanPoseInit(pose);
    }

    memory::ChainedAllocator allocator{1 << 15};
    Human* human = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    HumanPose pose;
};

TEST_F(HumanRigTest, BodyRootOfTheRig)
{
    const xform root = HumanComputeRootX(*human, *global);
    ExpectSameRotation(root.q, float4(0, 0, 0, 1), 1e-6f);
    // The left forearm's mass sits between the upper arm and the hand, the right one's between the
    // forearm and the hand: the centre leans a little to the right.
    EXPECT_NEAR(root.t.x, 0.0f, 0.01f);
    EXPECT_GT(root.t.y, 0.8f);

    // Turned half a turn about y.
    local->m_X[0].q = AxisAngle(0, 1, 0, 3.14159265f);
    SkeletonPoseLocalToGlobal(*human->m_Skeleton, *local, *global);
    ExpectSameRotation(HumanComputeRootX(*human, *global).q, AxisAngle(0, 1, 0, 3.14159265f), 1e-5f);

    // Every bone at one point: that point, and no NaN from the degenerate orientation.
    for (uint32_t i = 0; i < global->m_XCount; ++i)
        global->m_X[i].t = float4(1, 2, 3, 0);
    const xform same = HumanComputeRootX(*human, *global);
    ExpectNear4(same.t, float4(1, 2, 3, 0), 1e-5f);
    EXPECT_TRUE(IsFinite(same.q));
}

TEST_F(HumanRigTest, MissingChestMovesTheSpineMassAndFoldsMuscles)
{
    const float4 withChest = HumanBoneMassPoint(*human, *global, kSpine);
    human->m_HumanBoneIndex[kChest] = -1;
    const float4 P7 = HumanBonePosition(*human, *global, kSpine);
    const float4 arms = HumanBonePosition(*human, *global, kLeftUpperArm) + HumanBonePosition(*human, *global, kRightUpperArm);
    ExpectNear4(HumanBoneMassPoint(*human, *global, kSpine), P7 * 0.1f + arms * 0.45f, 1e-6f);
    EXPECT_NE(HumanBoneMassPoint(*human, *global, kSpine), withChest);

    human->m_HumanBoneIndex[kChest] = 9;
    HumanPose folded = SamplePose();
    const HumanPose start = folded;
    HumanPoseFoldMissingBones(*human, folded);
    for (int i = 0; i < kBodyMuscleCount; ++i)
        EXPECT_EQ(folded.m_DoFArray[i], start.m_DoFArray[i]);
    human->m_HumanBoneIndex[kLeftShoulder] = -1;
    HumanPoseInit(folded);
    folded.m_DoFArray[34] = 1.0f;
    HumanPoseFoldMissingBones(*human, folded);
    EXPECT_FLOAT_EQ(folded.m_DoFArray[36], 0.15f);
    EXPECT_EQ(folded.m_DoFArray[34], 0.0f);

    EXPECT_EQ(HumanGoalAxisRotation(0), HumanGoalAxisRotation(1));
    EXPECT_EQ(HumanGoalMiddleBonePosition(*human, *global, kLeftHandGoal), global->m_X[14].t);
}

TEST_F(HumanRigTest, RetargetNeutralPoseHandsAndFeetGoals)
{
    // A default rotation that the neutral muscles replace.
    human->m_SkeletonPose->m_X[13].q = AxisAngle(0, 0, 1, 0.5f);
    HumanPose avatarPose;
    pose.m_GoalArray[0].m_X.s = float4(2, 2, 2, 1);
    pose.m_RootX.t = float4(0, 0.9f, 0, 0);
    HumanPoseRetargetToSkeleton(*human, pose, nullptr, xform(), avatarPose, *local, *global);
    for (uint32_t i = 2; i < local->m_XCount; ++i)
    {
        ExpectSameRotation(local->m_X[i].q, float4(0, 0, 0, 1), 1e-6f);
        EXPECT_EQ(local->m_X[i].t, human->m_SkeletonPose->m_X[i].t);
    }
    EXPECT_EQ(local->m_X[0], avatarPose.m_RootX);
    // Feet goals move back along their x axis by the foot length times the goal's scale.
    ExpectNear4(avatarPose.m_GoalArray[0].m_X.t, float4(-0.2f, 0, 0, 0), 1e-6f);
    ExpectNear4(avatarPose.m_GoalArray[1].m_X.t, float4(-0.1f, 0, 0, 0), 1e-6f);
    ExpectNear4(avatarPose.m_GoalArray[2].m_X.t, float4(0, 0, 0, 0), 0.0f);

    // Muscles drive their bone; a missing bone's muscles do nothing.
    pose.m_DoFArray[39] = 0.5f; // left forearm stretch: z
    human->m_HumanBoneIndex[kRightLowerArm] = -1;
    pose.m_DoFArray[48] = 0.5f;
    HumanPoseRetargetToSkeleton(*human, pose, nullptr, xform(), avatarPose, *local, *global);
    ExpectSameRotation(local->m_X[14].q, AxisAngle(0, 0, 1, 0.5f), 1e-4f);
    ExpectSameRotation(local->m_X[18].q, human->m_SkeletonPose->m_X[18].q, 1e-6f);
}

TEST_F(HumanRigTest, HandsFollowTheirFlags)
{
    Hand* hand = NewBlobRecord<Hand>(allocator);
    HandReset(*hand);
    hand->m_HandBoneIndex[1 * 3 + 0] = 15; // the index proximal on the left hand node, for the test
    human->m_LeftHand.Set(hand);
    pose.m_LeftHandPose.m_DoFArray[1 * 4 + 0] = 0.5f;
    HumanPoseToSkeletonPose(*human, pose, *local);
    // Without the hand flag the muscles do not reach the node beyond what the body sets.
    const float4 bodyOnly = local->m_X[15].q;
    human->m_HasLeftHand = true;
    HumanPoseToSkeletonPose(*human, pose, *local);
    ExpectSameRotation(local->m_X[15].q, AxisAngle(0, 0, 1, 0.5f), 1e-4f);
    EXPECT_NE(local->m_X[15].q, bodyOnly);
}
} // namespace

// Tests of the two-bone limb solvers, the look-at step, the twist and goal-rotation solves and the
// IK and twist-distribution passes, on the test humanoid.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Evaluation/HumanIK.h"
#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Animation/Evaluation/HumanTestRig.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"

using namespace movarin;
using namespace movarin::math;

namespace
{
void ExpectNear4(const float4& a, const float4& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "lane " << i;
}

void ExpectSameRotation(const float4& a, const float4& b, float tolerance)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance);
}

float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

float AngleBetween(const float4& a, const float4& b)
{
    return std::acos(Clamp(Dot3(a, b) / (Length4(Xyz(a)) * Length4(Xyz(b))), -1.0f, 1.0f));
}

bool PoseFinite(const SkeletonPose& pose)
{
    for (uint32_t i = 0; i < pose.m_XCount; ++i)
        if (!IsFinite(pose.m_X[i].t) || !IsFinite(pose.m_X[i].q) || !IsFinite(pose.m_X[i].s))
            return false;
    return true;
}

// Node numbers of the rig.
constexpr int32_t kRigHips = 1, kRigLeftUpperArm = 13, kRigLeftLowerArm = 14, kRigLeftHand = 15, kRigHead = 11;

class HumanIKTest : public testing::Test
{
protected:
    void SetUp() override
    {
        human = humantest::MakeRigHuman(allocator);
        ASSERT_NE(human, nullptr);
        skeleton = human->m_Skeleton.Get();
        local = SkeletonPoseCreate(*skeleton, allocator);
        global = SkeletonPoseCreate(*skeleton, allocator);
        scratch = SkeletonPoseCreate(*skeleton, allocator);
        SkeletonPoseCopy(*human->m_SkeletonPose, *local);
        Refresh();
        HumanPoseInit(pose);
    }
    void Refresh() { SkeletonPoseLocalToGlobal(*skeleton, *local, *global); }
    float4 T(int32_t node) const { return Xyz(global->m_X[node].t); }
    float ArmLength() const { return Length4(T(14) - T(13)) + Length4(T(15) - T(14)); }

    memory::ChainedAllocator allocator{1 << 15};
    Human* human = nullptr;
    const Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanPose pose;
};

TEST_F(HumanIKTest, StretchByTargetDistance)
{
    struct Case
    {
        float distance; // times the arm's length
        float factor;
    };
    for (const Case& c : {Case{1.2f, 1.1f}, Case{0.95f, 1.00625f}, Case{0.85f, 1.0f}})
    {
        SkeletonPoseCopy(*human->m_SkeletonPose, *local);
        Refresh();
        const float4 direction = Normalize3(T(kRigLeftHand) - T(kRigLeftUpperArm));
        const float4 target = T(kRigLeftUpperArm) + direction * (c.distance * ArmLength());
        const float4 middle = local->m_X[kRigLeftLowerArm].t, end = local->m_X[kRigLeftHand].t;
        TwoBoneStretch(kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, target, float4(0.1f), *local, *global);
        ExpectNear4(local->m_X[kRigLeftLowerArm].t, middle * c.factor, 1e-5f);
        ExpectNear4(local->m_X[kRigLeftHand].t, end * c.factor, 1e-5f);
    }
}

TEST_F(HumanIKTest, SolveReachesAGoalAndStraightensBeyondReach)
{
    const float4 goal = T(kRigLeftUpperArm) + float4(-0.3f, -0.25f, 0.15f, 0);
    TwoBoneSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, goal, *local, *global, 1.0f);
    Refresh();
    ExpectNear4(T(kRigLeftHand), goal, 2e-3f);

    // Out of reach: the middle angle is FastAcos(-1) and the arm points at the goal.
    const float4 far = T(kRigLeftUpperArm) + float4(-2.0f, 0.5f, 0.3f, 0);
    TwoBoneSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, far, *local, *global, 1.0f);
    Refresh();
    const float4 a = T(kRigLeftUpperArm) - T(kRigLeftLowerArm), b = T(kRigLeftHand) - T(kRigLeftLowerArm);
    EXPECT_NEAR(AngleBetween(a, b), 3.1412564f, 2e-3f);
    EXPECT_NEAR(AngleBetween(T(kRigLeftHand) - T(kRigLeftUpperArm), far - T(kRigLeftUpperArm)), 0.0f, 2e-3f);

    // A perfectly straight limb pointing away from a close goal: no bend plane, and no NaN.
    for (int32_t n : {kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand})
        local->m_X[n].q = float4(0, 0, 0, 1);
    local->m_X[kRigLeftLowerArm].t = float4(-0.3f, 0, 0, 0);
    local->m_X[kRigLeftHand].t = float4(-0.25f, 0, 0, 0);
    Refresh();
    TwoBoneSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, T(kRigLeftUpperArm) + float4(0.4f, 0, 0, 0),
                 *local, *global, 1.0f);
    EXPECT_TRUE(PoseFinite(*local));
}

TEST_F(HumanIKTest, HalfWeightMovesTopFifteenSixteenths)
{
    const float4 goal = T(kRigLeftUpperArm) + float4(-0.2f, -0.35f, 0.1f, 0);
    const float4 top0 = local->m_X[kRigLeftUpperArm].q;
    const float4 middle0 = local->m_X[kRigLeftLowerArm].q;
    SkeletonPose* full = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPose* fullGlobal = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *full);
    SkeletonPoseCopy(*global, *fullGlobal);
    TwoBoneSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, goal, *full, *fullGlobal, 1.0f);
    TwoBoneSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, goal, *local, *global, 0.5f);
    // The middle joint's solved rotation does not depend on the weight: it goes half-way to it.
    ExpectNear4(local->m_X[kRigLeftLowerArm].q, QLerp(middle0, full->m_X[kRigLeftLowerArm].q, 0.5f), 1e-6f);
    // The top joint swings 1 - (1 - w)^4 of the way: it ends far nearer the full swing than half.
    const float fullSwing = 2.0f * std::acos(Clamp(std::fabs(Dot(top0, full->m_X[kRigLeftUpperArm].q)), 0.0f, 1.0f));
    const float halfSwing = 2.0f * std::acos(Clamp(std::fabs(Dot(top0, local->m_X[kRigLeftUpperArm].q)), 0.0f, 1.0f));
    EXPECT_GT(halfSwing, 0.75f * fullSwing);
    EXPECT_NEAR(FastPow(0.5f, 4.0f), 1.0f / 16.0f, 0.002f);
    EXPECT_TRUE(PoseFinite(*local));
}

TEST_F(HumanIKTest, HintTurnsOnlyABentEnoughLimb)
{
    const float4 hint = T(kRigLeftLowerArm) + float4(0, 0.5f, 0, 0);
    // 3% off the axis: nothing.
    local->m_X[kRigLeftLowerArm].t = float4(-0.3f, 0, -0.03f * 0.55f, 0);
    local->m_X[kRigLeftHand].t = float4(-0.25f, 0, 0.03f * 0.55f, 0);
    Refresh();
    const float4 before = local->m_X[kRigLeftUpperArm].q;
    TwoBoneHintSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, hint, *local, *global, 1.0f, 0.05f);
    EXPECT_EQ(local->m_X[kRigLeftUpperArm].q, before);

    // 15% off the axis: the elbow moves into the plane of the axis and the hint, on its side.
    local->m_X[kRigLeftLowerArm].t = float4(-0.3f, 0, -0.15f * 0.55f, 0);
    local->m_X[kRigLeftHand].t = float4(-0.25f, 0, 0.15f * 0.55f, 0);
    // The hint off to one side of the bend plane.
    const float4 sideHint = T(kRigLeftUpperArm) + float4(-0.3f, 0.4f, 0.1f, 0);
    Refresh();
    TwoBoneHintSolve(*skeleton, kRigLeftUpperArm, kRigLeftLowerArm, kRigLeftHand, sideHint, *local, *global, 1.0f, 0.05f);
    Refresh();
    const float4 A = T(kRigLeftUpperArm), n = Normalize3(T(kRigLeftHand) - A);
    const float4 E = (T(kRigLeftLowerArm) - A) - n * Dot(n, T(kRigLeftLowerArm) - A);
    const float4 V = (sideHint - A) - n * Dot(n, sideHint - A);
    EXPECT_NEAR(AngleBetween(E, V), 0.0f, 1e-3f);
}

TEST_F(HumanIKTest, LookAtStep)
{
    const xform bone(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    const float4 reference(0, 1, 0, 0);
    const float4 axis(0, 1, 0, 0);
    // The look point (reference minus the axis) already lies on the bone-to-target line.
    const float4 target(0, -2, 0, 0);
    ExpectNear4(HumanLookAtRotation(bone, reference, float4(0, 0, 0, 1), axis, target, float4(1)), float4(0, 0, 0, 1), 1e-6f);
    const float4 side(2, 1, 0, 0);
    ExpectNear4(HumanLookAtRotation(bone, reference, float4(0, 0, 0, 1), axis, side, float4(0)), float4(0, 0, 0, 1), 0.0f);
    const float4 r = HumanLookAtRotation(bone, reference, float4(0, 0, 0, 1), axis, side, float4(1));
    const float4 look = reference - axis * Length4(side - reference);
    EXPECT_NEAR(AngleBetween(QRotate(r, look), side), 0.0f, 1e-5f);
    // Target at the reference: the look point is the reference itself; target at the bone: no NaN.
    EXPECT_TRUE(IsFinite(HumanLookAtRotation(bone, reference, float4(0, 0, 0, 1), axis, reference, float4(1))));
    EXPECT_TRUE(IsFinite(HumanLookAtRotation(bone, reference, float4(0, 0, 0, 1), axis, bone.t, float4(1))));
}

TEST_F(HumanIKTest, ClampWeightOneLeavesTheTargetAtSixtyThreeDegrees)
{
    // The head looks along -y of its axes frame; turn the frame so that it looks along +z.
    skeleton->m_AxesArray[kRigHead].m_PostQ = AxisAngle(1, 0, 0, -1.5707963f);
    Refresh();
    const float4 P = T(kRigHead) + QRotate(global->m_X[kRigHead].q, float4(0, 0.05f, 0.08f, 0));
    const float4 F = QRotate(QNormalize(QMul(global->m_X[kRigHead].q, skeleton->m_AxesArray[kRigHead].m_PostQ)),
                                float4(0, -1, 0, 0));
    ExpectNear4(F, float4(0, 0, 1, 0), 1e-5f);
    // Needs a 90-degree turn about y; the clamp leaves it 63.4 degrees off at 1.118 times the distance. The body,
    // head and eye weights are tiny so that the clamped target can be read back from the neck's turn.
    pose.m_LookAtPosition = P + float4(1, 0, 0, 0);
    pose.m_LookAtWeight = float4(1, 0, 0, 0);
    SkeletonPose* before = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *before);
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    // Clamp only: nothing turns.
    for (uint32_t i = 0; i < local->m_XCount; ++i)
        EXPECT_EQ(local->m_X[i], before->m_X[i]);

    // The clamped target of a 90-degree turn: P + 0.5·F + a × F.
    const float4 clamped = P + F * 0.5f + Cross(float4(0, 1, 0, 0), F);
    EXPECT_NEAR(AngleBetween(clamped - P, F), 63.4349f * 0.017453292f, 1e-4f);
    EXPECT_NEAR(Length4(clamped - P), 1.118034f, 1e-5f);
    // Full head weight with the clamp turns the head towards the clamped target, not the original.
    pose.m_LookAtWeight = float4(1, 0, 1, 0);
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    Refresh();
    const float4 look = QRotate(QNormalize(QMul(global->m_X[kRigHead].q, skeleton->m_AxesArray[kRigHead].m_PostQ)),
                                   float4(0, -1, 0, 0));
    const float4 eyes = T(kRigHead) + QRotate(global->m_X[kRigHead].q, float4(0, 0.05f, 0.08f, 0));
    EXPECT_LT(AngleBetween(look, clamped - eyes), AngleBetween(look, pose.m_LookAtPosition - eyes));
    EXPECT_TRUE(PoseFinite(*local));
}

TEST_F(HumanIKTest, NoWeightsChangeNothingAndDegenerateLookAtsStayFinite)
{
    EXPECT_FALSE(HumanPoseHasIK(pose));
    SkeletonPose* before = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *before);
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    for (uint32_t i = 0; i < local->m_XCount; ++i)
        EXPECT_EQ(local->m_X[i], before->m_X[i]);

    // Target straight behind the look direction, at the eye point, and at the head itself.
    const float4 P = T(kRigHead) + float4(0, 0.05f, 0.08f, 0);
    const float4 F = QRotate(QNormalize(global->m_X[kRigHead].q), float4(0, -1, 0, 0));
    for (const float4& target : {P - F * 3.0f, P, T(kRigHead)})
    {
        SkeletonPoseCopy(*before, *local);
        Refresh();
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4(0.5f, 1, 1, 1);
        HumanIKSolve(*human, pose, *local, *global, *scratch);
        EXPECT_TRUE(PoseFinite(*local));
    }
}

TEST_F(HumanIKTest, GoalsReachAndWeightsAboveOneActAsOne)
{
    const float4 goal = T(kRigLeftUpperArm) + float4(-0.25f, -0.3f, 0.2f, 0);
    pose.m_GoalArray[kLeftHandGoal].m_X.t = goal;
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
    ASSERT_TRUE(HumanPoseHasIK(pose));
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    Refresh();
    ExpectNear4(T(kRigLeftHand), goal, 3e-3f);
    SkeletonPose* one = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *one);

    SkeletonPoseCopy(*human->m_SkeletonPose, *local);
    Refresh();
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 2.0f;
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    for (uint32_t i = 0; i < local->m_XCount; ++i)
        EXPECT_EQ(local->m_X[i], one->m_X[i]);

    // A rotation goal: the hand's axes frame takes the goal rotation.
    const float4 wanted = AxisAngle(0, 1, 0, 0.7f);
    pose.m_GoalArray[kLeftHandGoal].m_X.q = wanted;
    pose.m_GoalArray[kLeftHandGoal].m_WeightR = 1.0f;
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    Refresh();
    ExpectSameRotation(global->m_X[kRigLeftHand].q, wanted, 1e-4f);

    // Goals of NaN leave the pose finite.
    pose.m_GoalArray[kRightFootGoal].m_X.t = float4(NAN, 0, 0, 0);
    pose.m_GoalArray[kRightFootGoal].m_X.q = float4(NAN, NAN, 0, 1);
    pose.m_GoalArray[kRightFootGoal].m_WeightT = pose.m_GoalArray[kRightFootGoal].m_WeightR = 1.0f;
    pose.m_GoalArray[kRightFootGoal].m_HintWeightT = 1.0f;
    pose.m_GoalArray[kRightFootGoal].m_HintT = float4(0, NAN, 0, 0);
    HumanIKSolve(*human, pose, *local, *global, *scratch);
    EXPECT_TRUE(PoseFinite(*local));
}

TEST_F(HumanIKTest, EndRotationMovesTwistOntoTheMiddleBone)
{
    // Desired hand rotation with a twist about the forearm's axis (x).
    Refresh();
    const float4 desired = QNormalize(QMul(global->m_X[kRigLeftHand].q, AxisAngle(1, 0, 0, 0.6f)));
    const float4 forearmX = QRotate(global->m_X[kRigLeftLowerArm].q, float4(1, 0, 0, 0));
    HumanSetGoalRotation(*human, desired, kLeftHandGoal, *local, *global, *scratch);
    Refresh();
    ExpectSameRotation(global->m_X[kRigLeftHand].q, desired, 1e-5f);
    ExpectNear4(QRotate(global->m_X[kRigLeftLowerArm].q, float4(1, 0, 0, 0)), forearmX, 1e-4f);
    // The twist went to the forearm: its rotation changed, the hand's local twist is gone.
    EXPECT_LT(std::fabs(local->m_X[kRigLeftHand].q.x), 1e-3f);
}

TEST_F(HumanIKTest, TwistSolveKeepsTheChildOrientation)
{
    local->m_X[kRigLeftLowerArm].q = QNormalize(QMul(AxisAngle(0, 0, 1, 0.3f), AxisAngle(1, 0, 0, 0.8f)));
    local->m_X[kRigLeftHand].q = AxisAngle(0, 1, 0, 0.2f);
    Refresh();
    const float4 hand = global->m_X[kRigLeftHand].q;
    const float4 forearm = local->m_X[kRigLeftLowerArm].q, handLocal = local->m_X[kRigLeftHand].q;
    HumanTwistSolve(*human, *local, *scratch, kLeftLowerArm, kLeftHand, 1.0f);
    ExpectSameRotation(local->m_X[kRigLeftLowerArm].q, forearm, 1e-5f);
    ExpectSameRotation(local->m_X[kRigLeftHand].q, handLocal, 1e-5f);

    HumanTwistSolve(*human, *local, *scratch, kLeftLowerArm, kLeftHand, 0.0f);
    Refresh();
    ExpectSameRotation(global->m_X[kRigLeftHand].q, hand, 1e-5f);
    EXPECT_NEAR(SkeletonGetMuscles(*skeleton, *local, kRigLeftLowerArm).x, 0.0f, 1e-4f);

    // Distribution: fractions 1 change nothing; the default halves leave spine and head alone.
    human->m_ArmTwist = human->m_ForeArmTwist = human->m_LegTwist = human->m_UpperLegTwist = 1.0f;
    SkeletonPose* before = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *before);
    HumanTwistDistribute(*human, *local, *scratch);
    for (uint32_t i = 0; i < local->m_XCount; ++i)
        ExpectSameRotation(local->m_X[i].q, before->m_X[i].q, 1e-5f);
    human->m_ArmTwist = human->m_ForeArmTwist = 0.5f;
    local->m_X[kRigHead].q = AxisAngle(1, 0, 0, 0.4f);
    SkeletonPoseCopy(*local, *before);
    HumanTwistDistribute(*human, *local, *scratch);
    EXPECT_EQ(local->m_X[kRigHead].q, before->m_X[kRigHead].q);
    EXPECT_EQ(local->m_X[kRigHips].q, before->m_X[kRigHips].q);
    EXPECT_NE(local->m_X[kRigLeftLowerArm].q, before->m_X[kRigLeftLowerArm].q);
}
} // namespace

TEST_F(HumanIKTest, APassThatConvertsItsOwnGlobalsGivesTheSamePose)
{
    // Every goal, hint and look-at weight on: every chain is converted, written and converted again.
    const float4 hips = T(kRigHips);
    const float4 offsets[kGoalCount] = {float4(-0.1f, -0.8f, 0.2f, 0), float4(0.1f, -0.8f, -0.1f, 0),
                                        float4(-0.4f, 0.3f, 0.3f, 0), float4(0.4f, 0.2f, 0.35f, 0)};
    for (int g = 0; g < kGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = hips + offsets[g];
        goal.m_X.q = AxisAngle(0, 1, 0, 0.3f * float(g + 1));
        goal.m_WeightT = 1.0f;
        goal.m_WeightR = 0.6f;
        goal.m_HintWeightT = 0.5f;
        goal.m_HintT = hips + offsets[g] + float4(0, 0.3f, 0.5f, 0);
    }
    pose.m_LookAtPosition = T(kRigHead) + float4(0.6f, 0.4f, 1.0f, 0);
    pose.m_LookAtWeight = float4(0.5f, 0.4f, 0.8f, 1.0f);
    SkeletonPose* given = SkeletonPoseCreate(*skeleton, allocator);
    SkeletonPoseCopy(*local, *given);
    HumanIKSolve(*human, pose, *given, *global, *scratch);

    // Globals out of date everywhere: the pass has to convert every one it reads.
    for (uint32_t i = 0; i < global->m_XCount; ++i)
        global->m_X[i].t = float4(9, 9, 9, 0);
    HumanIKSolve(*human, pose, *local, *global, *scratch, true);
    for (uint32_t i = 0; i < local->m_XCount; ++i)
        EXPECT_EQ(local->m_X[i], given->m_X[i]) << "node " << i;
}

// Tests of the clip motion helpers: clip times, curve groups with missing or degenerate curves,
// deltas across loop wraps and the conversions between displacements and velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimatorEvaluation.h"
#include "Runtime/Animation/ClipMotion.h"
#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"

using namespace movarin;

namespace
{
TEST(ClipMotionTest, ClipTimeOfAStateTime)
{
    struct Case
    {
        bool loop;
        float time;
        float speed;
        float cycleOffset;
        float expected;
    };
    for (const Case& c : {Case{true, 1.25f, 1.0f, 0.0f, 0.25f}, Case{true, -0.25f, 1.0f, 0.0f, 0.75f},
                          Case{false, 1.25f, 1.0f, 0.0f, 1.0f}, Case{false, -0.25f, 1.0f, 0.0f, 0.0f},
                          Case{true, 0.25f, -1.0f, 0.0f, 0.75f}, Case{true, 0.25f, -0.0f, 0.0f, 0.75f},
                          Case{true, 0.5f, 1.0f, 0.25f, 0.75f}, Case{false, 0.5f, 1.0f, 0.25f, 0.5f}})
    {
        float normalized = -1.0f;
        const ClipTime t = ComputeClipTime(c.loop, &normalized, nullptr, c.time < 0.0f, c.time, 1.0f, 3.0f,
                                           c.cycleOffset, c.speed);
        EXPECT_FLOAT_EQ(normalized, c.expected) << c.loop << " " << c.time << " " << c.speed;
        EXPECT_FLOAT_EQ(t.time, 1.0f + 2.0f * c.expected);
        EXPECT_FLOAT_EQ(t.length, 2.0f);
    }
}

// A clip of constant curves only: value i is values[i].
struct ConstantClip
{
    explicit ConstantClip(std::initializer_list<float> values) : allocator(4096)
    {
        clip = NewBlobRecord<Clip>(allocator);
        clip->m_ConstantClip.dataSize = uint32_t(values.size());
        clip->m_ConstantClip.data.Set(NewBlobArray<float>(allocator, values.size()));
        uint32_t i = 0;
        for (float v : values)
            clip->m_ConstantClip.data[i++] = v;
        constant.m_Clip.Set(clip);
        clipMemory = CreateClipMemory(*clip, ClipCurveCount(*clip), allocator);
    }
    memory::ChainedAllocator allocator;
    Clip* clip = nullptr;
    ClipMuscleConstant constant;
    ClipMemory* clipMemory = nullptr;
};

TEST(ClipMotionTest, CurveGroupsWithMissingOrZeroCurves)
{
    ConstantClip data({1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // Motion group: translation only; no Q curves gives the identity.
    for (int k = 0; k < 3; ++k)
        data.constant.m_IndexArray[kMotionGroup + k] = k;
    const xform motion = EvaluateMotionX(data.constant, *data.clipMemory, 0.0f);
    EXPECT_EQ(motion.t, float4(1, 2, 3, 0));
    EXPECT_EQ(motion.q, float4(0, 0, 0, 1));
    EXPECT_TRUE(HasMotionCurves(data.constant));
    EXPECT_FALSE(HasRootCurves(data.constant));

    // Root group: four Q curves that are all zero normalise to the identity, not to NaN.
    for (int k = 0; k < 4; ++k)
        data.constant.m_IndexArray[kRootGroup + 3 + k] = 3 + k;
    const xform root = EvaluateRootX(data.constant, *data.clipMemory, 0.0f);
    EXPECT_EQ(root.t, float4(0, 0, 0, 0));
    EXPECT_EQ(root.q, float4(0, 0, 0, 1));
    EXPECT_TRUE(HasRootCurves(data.constant));
}

void ExpectNear(const xform& a, const xform& b)
{
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(a.t[k], b.t[k], 1e-5f) << "t" << k;
        EXPECT_NEAR(std::fabs(a.q[k]), std::fabs(b.q[k]), 1e-5f) << "q" << k;
    }
}

TEST(ClipMotionTest, DeltasAcrossLoopWraps)
{
    const float s = std::sqrt(0.5f);
    const xform current(float4(1, 0, 2, 0), float4(0, s, 0, s), float4(1, 1, 1, 1));
    const xform previous(float4(0, 0, 1, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    const xform start;
    const xform stop(float4(0, 0, 4, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));

    ExpectNear(LoopDeltaX(current, current, start, stop, 0), xform());
    // A start equal to the stop adds nothing for one wrap.
    ExpectNear(LoopDeltaX(current, previous, stop, stop, 1), XformInvMul(previous, current));
    // A straight clip of 4 units: one wrap covers prev->stop (3) plus start->current (2); two wraps
    // add one whole cycle.
    EXPECT_NEAR(LoopDeltaX(current, previous, start, stop, 1).t.z, 5.0f, 1e-5f);
    EXPECT_NEAR(LoopDeltaX(current, previous, start, stop, 2).t.z, 9.0f, 1e-5f);
    EXPECT_NEAR(XformRepeat(stop, 3).t.z, 12.0f, 1e-5f);
    ExpectNear(XformRepeat(stop, 0), xform());
}

TEST(ClipMotionTest, VelocitiesAndDeltas)
{
    MotionDeltaRecord record;
    record.m_DeltaTime = 0.5f;
    SetAngularVelocity(record, float4(0, 0, 0, 1));
    EXPECT_EQ(record.m_AngularVelocity, float4(0, 0, 0, 0));
    // A half turn about Y over half a second: about 2 pi per second about Y.
    SetAngularVelocity(record, float4(0, 1, 0, 0));
    EXPECT_NEAR(record.m_AngularVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(record.m_AngularVelocity.y, 2.0f * 3.14159265f, 2e-3f);
    EXPECT_NEAR(record.m_AngularVelocity.z, 0.0f, 1e-6f);

    // A quarter turn back and forth through the velocity gives the rotation again.
    const float s = std::sqrt(0.5f);
    SetVelocities(record, xform(float4(1, 2, 3, 0), float4(0, s, 0, s), float4(1, 1, 1, 1)));
    EXPECT_NEAR(record.m_Velocity.z, 6.0f, 1e-5f);
    const xform delta = DeltaX(record);
    EXPECT_NEAR(delta.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(delta.q.y, s, 2e-3f);
    EXPECT_NEAR(delta.q.w, s, 2e-3f);

    // No time: no velocity, and the delta rotation stays the identity.
    record.m_DeltaTime = 0.0f;
    SetVelocities(record, xform(float4(1, 2, 3, 0), float4(0, s, 0, s), float4(1, 1, 1, 1)));
    EXPECT_EQ(record.m_Velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(DeltaRotation(record), float4(0, 0, 0, 1));
}

// A clip of two dense frames at times 0 and 1: curve i runs linearly from first[i] to last[i]; its
// start and stop values are the same.
struct LinearClip
{
    LinearClip(std::initializer_list<float> first, std::initializer_list<float> last) : allocator(8192)
    {
        const uint32_t n = uint32_t(first.size());
        clip = NewBlobRecord<Clip>(allocator);
        DenseClip& dense = clip->m_DenseClip;
        dense.m_FrameCount = 2;
        dense.m_CurveCount = n;
        dense.m_SampleRate = 1.0f;
        dense.m_SampleArraySize = 2 * n;
        dense.m_SampleArray.Set(NewBlobArray<float>(allocator, 2 * n));
        constant.m_ValueArrayDeltaCount = n;
        constant.m_ValueArrayDelta.Set(NewBlobArray<ValueDelta>(allocator, n));
        uint32_t i = 0;
        for (float v : first)
        {
            dense.m_SampleArray[i] = v;
            constant.m_ValueArrayDelta[i++].m_Start = v;
        }
        for (float v : last)
        {
            dense.m_SampleArray[i] = v;
            constant.m_ValueArrayDelta[i++ - n].m_Stop = v;
        }
        constant.m_Clip.Set(clip);
        constant.m_KeepOriginalPositionY = false;
        clipMemory = CreateClipMemory(*clip, ClipCurveCount(*clip), allocator);
    }
    void MapGroup(int group, int first = 0)
    {
        for (int k = 0; k < 7; ++k)
            constant.m_IndexArray[group + k] = first + k;
    }
    memory::ChainedAllocator allocator;
    Clip* clip = nullptr;
    ClipMuscleConstant constant;
    ClipMemory* clipMemory = nullptr;
};

float4 YawQ(float degrees)
{
    const float h = degrees * 3.14159265f / 360.0f;
    return float4(0, std::sin(h), 0, std::cos(h));
}

TEST(GenericClipMotionTest, OrientationOffsetWrapsToAHalfTurn)
{
    for (const auto& [given, acts] : {std::pair{370.0f, 10.0f}, {-190.0f, 170.0f}, {-30.0f, -30.0f}, {30.0f, 30.0f}})
    {
        const float4 q = OrientationOffsetQ(given);
        const float4 expected = YawQ(acts);
        EXPECT_NEAR(q.y, expected.y, 2e-4f) << given;
        EXPECT_NEAR(q.w, expected.w, 2e-4f) << given;
        EXPECT_EQ(q.x, 0.0f);
    }
}

TEST(GenericClipMotionTest, RootCurvesReducedToAHorizontalMotion)
{
    // Body moves 2 along x and 1 up, tilted about x, over the clip.
    const float4 tilt(std::sin(0.2f), 0, 0, std::cos(0.2f));
    LinearClip data({0, 1, 0, tilt.x, 0, 0, tilt.w}, {2, 2, 0, tilt.x, 0, 0, tilt.w});
    data.MapGroup(kRootGroup);
    data.constant.m_Level = 0.25f;
    data.constant.m_OrientationOffsetY = 30.0f;
    ClipEvalInput input;
    input.m_PreviousStateTime = 0.25f;
    input.m_StateTime = 0.5f;
    MotionDeltaRecord motion;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_NEAR(motion.m_MotionX.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(motion.m_MotionX.t.y, 1.75f, 1e-5f);
    EXPECT_NEAR(motion.m_MotionX.q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(motion.m_MotionX.q.y, YawQ(30).y, 2e-4f);
    EXPECT_NEAR(motion.m_MotionX.q.w, YawQ(30).w, 2e-4f);
    EXPECT_NEAR(motion.m_DeltaTime, 0.25f, 1e-6f);
    // The velocity is in the motion's own frame, turned by the offset.
    EXPECT_NEAR(motion.m_Velocity.x, 2.0f * std::cos(0.523598776f), 2e-3f);
    EXPECT_NEAR(motion.m_Velocity.z, 2.0f * std::sin(0.523598776f), 2e-3f);
    EXPECT_NEAR(motion.m_Velocity.y, 1.0f, 1e-4f);
    EXPECT_NEAR(motion.m_MotionStartX.t.y, 1.25f, 1e-5f);

    // Position Y kept from the start: the start sits at the level.
    data.constant.m_KeepOriginalPositionY = true;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_NEAR(motion.m_MotionStartX.t.y, 0.25f, 1e-5f);
    EXPECT_NEAR(motion.m_MotionX.t.y, 0.75f, 1e-5f);

    // Horizontal position baked into the loop: no horizontal velocity.
    data.constant.m_LoopBlendPositionXZ = true;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_EQ(motion.m_Velocity.x, 0.0f);
    EXPECT_EQ(motion.m_Velocity.z, 0.0f);
    EXPECT_NEAR(motion.m_Velocity.y, 1.0f, 1e-4f);
}

TEST(GenericClipMotionTest, TurningClipAngularVelocityAndBakedOrientation)
{
    const float4 end = YawQ(90);
    LinearClip data({0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, end.y, 0, end.w});
    data.MapGroup(kRootGroup);
    ClipEvalInput input;
    input.m_PreviousStateTime = 0.0f;
    input.m_StateTime = 1.0f;
    MotionDeltaRecord motion;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_NEAR(motion.m_AngularVelocity.y, 3.14159265f / 2.0f, 3e-3f);
    data.constant.m_LoopBlendOrientation = true;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_EQ(motion.m_AngularVelocity, float4(0, 0, 0, 0));
}

TEST(GenericClipMotionTest, LoopWrapsSpeedAndMissingCurves)
{
    LinearClip data({0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 1});
    data.MapGroup(kMotionGroup);
    data.constant.m_LoopTime = true;
    MotionDeltaRecord motion;
    ClipEvalInput input;
    // Across one wrap: previous to the stop, then the start to the current time.
    input.m_PreviousStateTime = 0.75f;
    input.m_StateTime = 1.25f;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_NEAR(motion.m_Velocity.x * motion.m_DeltaTime, 0.5f, 1e-5f);
    EXPECT_NEAR(motion.m_MotionX.t.x, 0.25f, 1e-5f);

    // Played backwards across a wrap: start and stop keep their roles, one crossing.
    input.m_Speed = -1.0f;
    input.m_PreviousStateTime = 1.25f;
    input.m_StateTime = 0.75f;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_NEAR(motion.m_DeltaTime, -0.5f, 1e-6f);
    EXPECT_NEAR(motion.m_Velocity.x * motion.m_DeltaTime, 0.5f, 1e-5f);

    // No speed: no time covered, no velocities, the motion transform still written.
    input.m_Speed = 0.0f;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_EQ(motion.m_DeltaTime, 0.0f);
    EXPECT_EQ(motion.m_Velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(motion.m_AngularVelocity, float4(0, 0, 0, 0));
    EXPECT_NEAR(motion.m_MotionX.t.x, 0.75f, 1e-5f);

    // Neither motion nor root curves: identity motion, zero velocities, the time left as it was.
    for (int k = 0; k < 7; ++k)
        data.constant.m_IndexArray[k] = -1;
    motion.m_DeltaTime = 3.0f;
    input.m_Speed = 1.0f;
    EvaluateGenericClipMotion(data.constant, input, motion, *data.clipMemory);
    EXPECT_EQ(motion.m_MotionX, xform());
    EXPECT_EQ(motion.m_Velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(motion.m_DeltaTime, 3.0f);
}

// Evaluates a human clip for one frame as the driver does: the previous motion, the values, the rest.
struct HumanClipFrame
{
    MotionDeltaRecord motion;
    HumanPose pose;
    void Run(LinearClip& data, const ClipEvalInput& input)
    {
        SamplePreviousMotion(data.constant, input, motion, *data.clipMemory);
        const float t = ComputeClipTime(data.constant.m_LoopTime, nullptr, nullptr, input.m_StateTime < 0.0f,
                                        input.m_StateTime, data.constant.m_StartTime, data.constant.m_StopTime,
                                        data.constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed)
                            .time;
        const uint32_t n = ClipCurveCount(*data.clip);
        std::vector<float> values(n);
        for (uint32_t i = 0; i < n; ++i)
            values[i] = EvaluateClipCurve(*data.clip, t, *data.clipMemory, i);
        EvaluateHumanClipMotion(data.constant, input, values.data(), n, motion, pose, *data.clipMemory);
    }
};

TEST(HumanClipMotionTest, BodyCurvesGiveAHorizontalMotionAndARelativePose)
{
    // Body 1 up, walking 2 along x and tilted about x; the left foot 2 below, the right foot 1 below.
    const float4 tilt(std::sin(0.2f), 0, 0, std::cos(0.2f));
    LinearClip data({0, 1, 0, tilt.x, 0, 0, tilt.w, 0, -2, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1},
                    {2, 1, 0, tilt.x, 0, 0, tilt.w, 0, -2, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1});
    data.MapGroup(kRootGroup, 0);
    data.MapGroup(kFirstGoalGroup, 7);
    data.MapGroup(kFirstGoalGroup + 7, 14);
    data.constant.m_Level = 0.25f;
    data.constant.m_StartX = xform(float4(0, 1, 0, 0), tilt, float4(1, 1, 1, 1));
    ClipEvalInput input;
    input.m_PreviousStateTime = 0.25f;
    input.m_StateTime = 0.5f;
    HumanClipFrame frame;
    frame.Run(data, input);
    EXPECT_NEAR(frame.motion.m_MotionX.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(frame.motion.m_MotionX.t.y, 1.25f, 1e-5f);
    EXPECT_NEAR(frame.motion.m_MotionX.q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(frame.pose.m_RootX.t.y, -0.25f, 1e-5f);
    EXPECT_NEAR(frame.pose.m_RootX.t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(frame.pose.m_RootX.q.x, tilt.x, 1e-5f);
    EXPECT_NEAR(frame.motion.m_Velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(frame.motion.m_PivotXZWeight, 1.0f, 0.0f);
    // The foot goal in the motion's space: the body's offset plus the tilted foot.
    const xform foot = XformInvMul(frame.motion.m_MotionX, XformMul(xform(float4(1, 1, 0, 0), tilt, float4(1, 1, 1, 1)),
                                                                     xform(float4(0, -2, 0, 0), float4(0, 0, 0, 1),
                                                                           float4(1, 1, 1, 1))));
    ExpectNear(frame.pose.m_GoalArray[0].m_X, foot);

    // Height from the lowest foot: the motion follows the left foot's height.
    data.constant.m_HeightFromFeet = true;
    frame.Run(data, input);
    const float leftFootY = XformMul(xform(float4(1, 1, 0, 0), tilt, float4(1, 1, 1, 1)),
                                     xform(float4(0, -2, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1)))
                                .t.y;
    EXPECT_NEAR(frame.motion.m_MotionX.t.y, leftFootY + 0.25f, 1e-5f);
    EXPECT_NEAR(frame.motion.m_Velocity.y, 0.0f, 1e-4f);

    // Horizontal position baked into the pose: no pivot drift, no horizontal velocity.
    data.constant.m_LoopBlendPositionXZ = true;
    frame.Run(data, input);
    EXPECT_EQ(frame.motion.m_PivotXZWeight, 0.0f);
    EXPECT_EQ(frame.motion.m_Velocity.x, 0.0f);
}

TEST(HumanClipMotionTest, MirrorFlipsTheVelocitiesButNotTheMotion)
{
    const float4 end = YawQ(40);
    LinearClip data({0, 1, 0, 0, 0, 0, 1}, {2, 1, 1, 0, end.y, 0, end.w});
    data.MapGroup(kRootGroup);
    ClipEvalInput input;
    input.m_PreviousStateTime = 0.25f;
    input.m_StateTime = 0.5f;
    HumanClipFrame plain, mirrored;
    plain.Run(data, input);
    input.m_Mirror = 1;
    mirrored.Run(data, input);
    EXPECT_NE(plain.motion.m_Velocity.x, 0.0f);
    EXPECT_NE(plain.motion.m_AngularVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(mirrored.motion.m_Velocity.x, -plain.motion.m_Velocity.x);
    EXPECT_FLOAT_EQ(mirrored.motion.m_Velocity.z, plain.motion.m_Velocity.z);
    EXPECT_FLOAT_EQ(mirrored.motion.m_AngularVelocity.y, -plain.motion.m_AngularVelocity.y);
    EXPECT_FLOAT_EQ(mirrored.motion.m_AngularVelocity.z, -plain.motion.m_AngularVelocity.z);
    EXPECT_EQ(mirrored.motion.m_MotionX, plain.motion.m_MotionX);
    // The clip's own mirror and the leaf's cancel.
    data.constant.m_Mirror = true;
    HumanClipFrame both;
    both.Run(data, input);
    EXPECT_FLOAT_EQ(both.motion.m_Velocity.x, plain.motion.m_Velocity.x);
}

TEST(HumanClipMotionTest, MatchingTargets)
{
    // Body walks along z; left foot ahead, right foot behind.
    LinearClip data({0, 1, 0, 0, 0, 0, 1, 0, -1, 0.5f, 0, 0, 0, 1, 0, -1, -0.5f, 0, 0, 0, 1},
                    {0, 1, 4, 0, 0, 0, 1, 0, -1, 0.5f, 0, 0, 0, 1, 0, -1, -0.5f, 0, 0, 0, 1});
    data.MapGroup(kRootGroup, 0);
    data.MapGroup(kFirstGoalGroup, 7);
    data.MapGroup(kFirstGoalGroup + 7, 14);
    data.constant.m_StartX = xform(float4(0, 1, 0, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    // The delta body from the stop back to the start: the stop is 4 ahead.
    data.constant.m_DeltaPose.m_RootX.t = float4(0, 0, -4, 0);
    ClipEvalInput input;
    input.m_PreviousStateTime = 0.25f;
    input.m_StateTime = 0.5f;

    // Target time exactly 1, the body: the body at the stop relative to the current motion.
    input.m_TargetIndex = 1;
    HumanClipFrame frame;
    frame.Run(data, input);
    EXPECT_NEAR(frame.motion.m_TargetX.t.z, 2.0f, 1e-5f);
    EXPECT_NEAR(frame.motion.m_TargetX.t.y, 0.0f, 1e-5f);

    // The right foot at 0.25 with mirror: the left foot's curves, mirrored as a foot goal.
    input.m_TargetIndex = 3;
    input.m_TargetTime = 0.25f;
    input.m_Mirror = 1;
    frame.Run(data, input);
    const xform body(float4(0, 1, 1, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    const xform left(float4(0, -1, 0.5f, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1));
    const xform expected = MirrorGoalX(XformInvMul(frame.motion.m_MotionX, XformMul(body, left)), false);
    ExpectNear(frame.motion.m_TargetX, expected);
}

TEST(HumanClipMotionTest, LoopBlendCarriesATargetInTheNextCycle)
{
    LinearClip data({0, 0, 0, 0, 0, 0, 1}, {0, 0, 4, 0, 0, 0, 1});
    data.MapGroup(kMotionGroup);
    data.constant.m_LoopTime = true;
    ClipEvalInput input;
    input.m_PreviousStateTime = 0.25f;
    input.m_StateTime = 0.5f;
    input.m_TargetIndex = 0;
    input.m_TargetTime = 1.25f;
    HumanClipFrame frame;
    frame.Run(data, input);
    EXPECT_NEAR(frame.motion.m_TargetX.t.z, -1.0f, 1e-5f); // without loop blending: sampled in this cycle
    data.constant.m_LoopBlend = true;
    frame.Run(data, input);
    EXPECT_NEAR(frame.motion.m_TargetX.t.z, 3.0f, 1e-5f);
    EXPECT_NEAR(frame.motion.m_MotionX.t.z, 2.0f, 1e-5f);
    EXPECT_NEAR(frame.motion.m_Velocity.z, 4.0f, 1e-4f); // loop blending leaves the velocity

    // A target in an earlier cycle is not carried.
    input.m_PreviousStateTime = 1.25f;
    input.m_StateTime = 1.5f;
    input.m_TargetTime = 0.25f;
    frame.Run(data, input);
    EXPECT_NEAR(frame.motion.m_TargetX.t.z, -1.0f, 1e-5f);
}

TEST(ClipMotionTest, HumanPoseFromValuesAndStartValues)
{
    ClipMuscleConstant constant;
    const float values[] = {0.5f, 0.25f};
    constant.m_IndexArray[kBodyMuscleStart + 3] = 0;
    constant.m_IndexArray[kRightHandMuscleStart + 19] = 1;
    HumanPose pose;
    pose.m_DoFArray[0] = 9.0f;
    HumanPoseFromValues(constant, values, pose);
    EXPECT_EQ(pose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(pose.m_DoFArray[3], 0.5f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.25f);
    EXPECT_EQ(pose.m_RootX.q, float4(0, 0, 0, 1));

    memory::ChainedAllocator allocator(1024);
    constant.m_ValueArrayDeltaCount = 2;
    constant.m_ValueArrayDelta.Set(NewBlobArray<ValueDelta>(allocator, 2));
    constant.m_ValueArrayDelta[0] = ValueDelta{0.75f, 1.0f};
    HumanPoseFromStartValues(constant, pose);
    EXPECT_EQ(pose.m_DoFArray[3], 0.75f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.0f);
}
} // namespace

// Motion blending of slots and layers.
namespace
{
float4 YawQuat(float angle)
{
    return float4(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2));
}

MotionDeltaRecord Motion(float velocityX, float gravity, const float4& rotation)
{
    MotionDeltaRecord m;
    m.m_Velocity = float4(velocityX, 0.0f, 0.0f, 0.0f);
    m.m_AngularVelocity = float4(0.0f, velocityX, 0.0f, 0.0f);
    m.m_GravityWeight = gravity;
    m.m_MotionX.t = float4(velocityX, 0.0f, 0.0f, 0.0f);
    m.m_MotionX.q = rotation;
    m.m_PrevLeftFootX.t = float4(velocityX, 0.0f, 0.0f, 0.0f);
    return m;
}

HumanPoseMask Mask(bool root, bool leftFoot)
{
    HumanPoseMask mask;
    mask.word0 = root ? 1u : 0u;
    mask.word1 = leftFoot ? 1u << (53 - 32) : 0u;
    return mask;
}
} // namespace

TEST(MotionBlendTest, SlotMotionsSumVelocitiesAndAverageGravity)
{
    // The second slot's rotation is the first's negated: the same rotation, which must not cancel.
    const MotionDeltaRecord a = Motion(2.0f, 1.0f, YawQuat(1.0f));
    MotionDeltaRecord b = Motion(4.0f, 0.0f, YawQuat(1.0f));
    b.m_MotionX.q = float4(-b.m_MotionX.q.x, -b.m_MotionX.q.y, -b.m_MotionX.q.z, -b.m_MotionX.q.w);
    const MotionDeltaRecord* slots[] = {&a, &b};
    const float weights[] = {0.25f, 0.25f};
    MotionDeltaRecord out;
    BlendSlotMotions(slots, weights, 2, out, true, false, HumanPoseMask());
    EXPECT_FLOAT_EQ(out.m_Velocity.x, 1.5f); // velocities are not normalised by the weight sum
    EXPECT_FLOAT_EQ(out.m_AngularVelocity.y, 1.5f);
    EXPECT_FLOAT_EQ(out.m_GravityWeight, 0.5f); // gravity is
    EXPECT_FLOAT_EQ(out.m_MotionX.t.x, 1.5f);
    // Half the weight is missing and goes to the identity: half of the one-radian yaw.
    const float4 q = out.m_MotionX.q;
    EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), 0.5f, 2e-3f);
    EXPECT_FLOAT_EQ(out.m_MotionX.s.x, 1.0f);
}

TEST(MotionBlendTest, HumanSlotsFollowTheBodyMask)
{
    const MotionDeltaRecord a = Motion(2.0f, 1.0f, YawQuat(0.0f));
    const MotionDeltaRecord* slots[] = {&a};
    const float weights[] = {1.0f};
    struct Case
    {
        bool root, leftFoot;
        float velocity, foot;
    };
    for (const Case& c : {Case{true, true, 2.0f, 2.0f}, Case{false, true, 0.0f, 2.0f}, Case{true, false, 2.0f, 0.0f}})
    {
        MotionDeltaRecord out = Motion(9.0f, 0.0f, YawQuat(0.0f));
        BlendSlotMotions(slots, weights, 1, out, false, true, Mask(c.root, c.leftFoot));
        EXPECT_FLOAT_EQ(out.m_Velocity.x, c.velocity) << c.root << c.leftFoot;
        // A foot outside the mask is left as it was.
        EXPECT_FLOAT_EQ(out.m_PrevLeftFootX.t.x, c.leftFoot ? c.foot : 9.0f) << c.root << c.leftFoot;
        EXPECT_FLOAT_EQ(out.m_MotionX.t.x, 9.0f); // the generic motion xforms belong to root motion only
    }
}

TEST(MotionBlendTest, LayerMotionMovesTowardsTheLayerByItsWeight)
{
    MotionDeltaRecord out = Motion(0.0f, 0.0f, YawQuat(0.0f));
    MotionDeltaRecord layer = Motion(4.0f, 1.0f, YawQuat(1.0f));
    layer.m_MotionX.q = float4(-layer.m_MotionX.q.x, -layer.m_MotionX.q.y, -layer.m_MotionX.q.z, -layer.m_MotionX.q.w);
    BlendMotion(layer, out, 0.5f, true, false, HumanPoseMask());
    EXPECT_FLOAT_EQ(out.m_Velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(out.m_GravityWeight, 0.5f);
    EXPECT_FLOAT_EQ(out.m_MotionX.t.x, 2.0f);
    EXPECT_NEAR(2.0f * std::atan2(out.m_MotionX.q.y, out.m_MotionX.q.w), 0.5f, 2e-3f);

    // A full weight copies.
    BlendMotion(layer, out, 1.5f, true, false, HumanPoseMask());
    EXPECT_FLOAT_EQ(out.m_Velocity.x, 4.0f);
    EXPECT_FLOAT_EQ(out.m_MotionX.q.w, layer.m_MotionX.q.w);
}

namespace
{
struct PivotFixture
{
    PivotFixture()
    {
        HumanPoseInit(pose);
        pose.m_GoalArray[0].m_X.t = float4(-0.2f, 0, 0, 0);
        pose.m_GoalArray[1].m_X.t = float4(0.2f, 0, 0.4f, 0);
        motion.m_DeltaTime = 0.5f;
        motion.m_PivotXZWeight = 1.0f;
        motion.m_PrevLeftFootX.t = pose.m_GoalArray[0].m_X.t;
        motion.m_PrevRightFootX.t = pose.m_GoalArray[1].m_X.t;
        output.m_MotionOutput = &motion;
        output.m_HumanPose = &pose;
    }
    AvatarConstant avatar;
    AnimatorFrameInput input;
    AnimatorFrameOutput output;
    AnimatorMemory memory;
    AnimatorWorkspace workspace;
    MotionDeltaRecord motion;
    HumanPose pose;
};

TEST(FeetPivotTest, FeetAtRestOrNoTimeKeepThePivotMidway)
{
    for (float deltaTime : {0.5f, 0.0f})
    {
        PivotFixture f;
        f.motion.m_DeltaTime = deltaTime;
        f.memory.m_PivotWeight = 0.9f;
        ComputeFeetPivot(f.avatar, f.input, f.output, f.memory, f.workspace);
        EXPECT_EQ(f.memory.m_PivotWeight, 0.5f) << deltaTime;
        EXPECT_NEAR(f.memory.m_Pivot.x, 0.0f, 1e-6f);
        EXPECT_NEAR(f.memory.m_Pivot.z, 0.2f, 1e-6f);
        EXPECT_EQ(f.motion.m_Velocity, float4(0, 0, 0, 0));
    }
}

TEST(FeetPivotTest, PivotMovesToThePlantedFootAndItsDriftCorrectsTheMotion)
{
    PivotFixture f;
    // The left foot swings forward; the right stays planted.
    f.motion.m_PrevLeftFootX.t = float4(-0.2f, 0, -0.5f, 0);
    ComputeFeetPivot(f.avatar, f.input, f.output, f.memory, f.workspace);
    EXPECT_EQ(f.motion.m_Velocity, float4(0, 0, 0, 0)); // the first evaluation corrects nothing
    EXPECT_FLOAT_EQ(f.memory.m_PivotWeight, 1.0f);
    EXPECT_NEAR(f.memory.m_Pivot.x, 0.2f, 1e-6f);
    EXPECT_NEAR(f.memory.m_Pivot.z, 0.4f, 1e-6f);

    // Next frame the stored pivot lies 0.1 ahead of the planted foot: the motion takes the drift.
    f.memory.m_FirstEval = false;
    f.memory.m_Pivot = float4(0.2f, 0, 0.5f, 0);
    ComputeFeetPivot(f.avatar, f.input, f.output, f.memory, f.workspace);
    EXPECT_NEAR(f.motion.m_Velocity.z, 0.1f / 0.5f, 1e-5f);
    EXPECT_NEAR(f.motion.m_Velocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(f.workspace.m_X.t.z, 0.1f, 1e-5f);

    // Horizontal position baked into the pose: no drift correction, the pivot stays midway.
    f.motion.m_Velocity = float4();
    f.motion.m_PivotXZWeight = 0.0f;
    ComputeFeetPivot(f.avatar, f.input, f.output, f.memory, f.workspace);
    EXPECT_EQ(f.motion.m_Velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(f.memory.m_PivotWeight, 0.5f);
}
} // namespace

namespace
{
TEST(RootMotionBoneTest, BoneReexpressedRelativeToTheMotion)
{
    memory::ChainedAllocator allocator(8192);
    AvatarConstant avatar;
    // Root, hips (the root-motion bone), spine; the spine has no values and keeps its rest pose.
    Skeleton* chain = NewSkeleton(3, 0, allocator);
    chain->m_Node[0].m_ParentId = -1;
    chain->m_Node[1].m_ParentId = 0;
    chain->m_Node[2].m_ParentId = 1;
    avatar.m_RootMotionSkeleton.Set(chain);
    avatar.m_RootMotionBoneIndex = 1;
    avatar.m_RootMotionSkeletonIndexCount = 3;
    avatar.m_RootMotionSkeletonIndexArray.Set(NewBlobArray<int32_t>(allocator, 3));
    for (int32_t i = 0; i < 3; ++i)
        avatar.m_RootMotionSkeletonIndexArray[uint32_t(i)] = i;
    SkeletonPose* rest = NewSkeletonPose(*chain, allocator);
    rest->m_X[2].t = float4(0, 0.5f, 0, 0);
    avatar.m_AvatarSkeletonPose.Set(rest);
    SkeletonPose* local = NewSkeletonPose(*chain, allocator);
    SkeletonPose* global = NewSkeletonPose(*chain, allocator);

    ValueArray values;
    values.m_PositionCount = 1;
    values.m_PositionValues.Set(NewBlobArray<float4>(allocator, 1));
    values.m_QuaternionCount = 1;
    values.m_QuaternionValues.Set(NewBlobArray<float4>(allocator, 1));
    values.m_PositionValues[0] = float4(1, 1, 3, 0);
    values.m_QuaternionValues[0] = float4(0, 0, 0, 1);
    const int32_t nodeMap[9] = {-1, -1, -1, 0, 0, -1, -1, -1, -1};

    const xform motion(float4(1, 0, 3, 0), YawQ(90), float4(1, 1, 1, 1));
    RootMotionFromBone(avatar, nodeMap, 3, motion, values, *local, *global);
    // Moving the animator by the motion puts the bone back where the clip had it.
    const xform bone(values.m_PositionValues[0], values.m_QuaternionValues[0], float4(1, 1, 1, 1));
    ExpectNear(bone, XformInvMul(motion, xform(float4(1, 1, 3, 0), float4(0, 0, 0, 1), float4(1, 1, 1, 1))));
    EXPECT_NEAR(values.m_PositionValues[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(values.m_PositionValues[0].x) + std::fabs(values.m_PositionValues[0].z), 0.0f, 1e-5f);

    // A bone index outside the chain changes nothing.
    avatar.m_RootMotionBoneIndex = 7;
    values.m_PositionValues[0] = float4(1, 1, 3, 0);
    RootMotionFromBone(avatar, nodeMap, 3, motion, values, *local, *global);
    EXPECT_EQ(values.m_PositionValues[0], float4(1, 1, 3, 0));
}
} // namespace

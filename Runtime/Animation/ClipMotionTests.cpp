// Tests of the clip motion helpers: clip times, curve groups with missing or degenerate curves,
// deltas across loop wraps and the conversions between displacements and velocities.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/ClipMotion.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"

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

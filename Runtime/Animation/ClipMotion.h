// Clip motion helpers: the clip time of a state time, the transforms a clip's motion, root and goal
// curve groups give at a time and at its start and stop, the delta between two samples across loop
// wraps, and the conversions of a frame's motion between displacements and velocities. Written on
// four-lane floats with refined reciprocal estimates and short polynomials, as the animator's jobs
// run them for every clip every frame.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimatorRecords.h"

namespace movarin
{
struct ClipMemory;

// Entries of a clip's muscle index array: seven per group (T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w).
enum ClipCurveGroup
{
    kMotionGroup = 0,
    kRootGroup = 7,
    kFirstGoalGroup = 14,
    kBodyMuscleStart = 42,
    kLeftHandMuscleStart = 94,
    kRightHandMuscleStart = 114,
};

struct ClipEvalInput
{
    float m_StateTime = 0.0f;
    float m_PreviousStateTime = 0.0f;
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    float m_Speed = 1.0f;
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0.0f;
};

struct ClipTime
{
    float time;
    float length;
};

// normalizedOut and wholeOut may be null.
ClipTime ComputeClipTime(bool loop, float* normalizedOut, float* wholeOut, bool timeIsNegative, float time, float start,
                         float stop, float cycleOffset, float speed);

xform EvaluateMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform EvaluateRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform EvaluateGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, int goal, float clipTime);
xform MotionStartX(const ClipMuscleConstant& constant);
xform MotionStopX(const ClipMuscleConstant& constant);
xform RootStartX(const ClipMuscleConstant& constant);
xform RootStopX(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// Transform algebra of the helpers (unit scale unless stated).
xform XformMul(const xform& a, const xform& b);
xform XformInverse(const xform& a);
xform XformInvMul(const xform& a, const xform& b);
float4 QuatNormalize(const float4& q);
float4 QuatRotate(const float4& q, const float4& v);
// Wraps: crossings 0 is previous⁻¹ ∘ current; each wrap passes through the stop and the start.
xform LoopDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int crossings);
// count < 1 identity, 1 the transform itself, more: composed count times.
xform XformRepeat(const xform& x, int count);

float4 DeltaPosition(const MotionDeltaRecord& record);
float4 DeltaRotation(const MotionDeltaRecord& record);
xform DeltaX(const MotionDeltaRecord& record);
void SetVelocity(MotionDeltaRecord& record, const float4& positionDelta);
void SetAngularVelocity(MotionDeltaRecord& record, const float4& rotationDelta);
void SetVelocities(MotionDeltaRecord& record, const xform& delta);

// values: one float per clip value (the clip's sampled output).
void HumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same over count sampled values: curve indices beyond them read as missing.
void HumanPoseFromSamples(const ClipMuscleConstant& constant, const float* values, uint32_t count, HumanPose& pose);
void HumanPoseFromStartValues(const ClipMuscleConstant& constant, HumanPose& pose);

// The bake-into-pose reduction of a clip's root transforms to a horizontal motion: yaw only, turned by
// the orientation offset, raised by the level, with the kept parts measured on the start.
struct RootReduction
{
    RootReduction(const ClipMuscleConstant& constant, const xform& start);
    // Yaw, offsets and the loop-blend substitutions from the reduced start.
    xform Reduce(const xform& x) const;
    xform Offset(const xform& x) const;
    xform Substitute(const xform& x) const;

    const ClipMuscleConstant& m_Constant;
    float4 m_Rotation;
    float4 m_Position;
    xform m_Start;
};

float4 QuatYaw(const float4& q);
// The orientation offset of a clip turned into a rotation about the vertical axis.
float4 OrientationOffsetQ(float degrees);

// The root motion one clip contributes to a generic avatar's evaluation; before its values.
void EvaluateGenericClipMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input,
                               MotionDeltaRecord& motion, ClipMemory& memory);

// A human clip's motion, body and feet at the previous clip time, before its values are evaluated.
void SamplePreviousMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionDeltaRecord& motion,
                          ClipMemory& memory);
// After the values (count of them): the clip's pose with body and goals relative to its motion
// transform, the previous feet in the previous motion's space, the matching target, the velocities,
// mirrored when asked.
void EvaluateHumanClipMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                             uint32_t count, MotionDeltaRecord& motion, HumanPose& pose, ClipMemory& memory);

// Mirrors of a transform across the body's sagittal plane, and of a foot or hand goal.
xform MirrorX(const xform& x);
xform MirrorGoalX(const xform& x, bool hand);

// The polynomial sine and cosine of an angle, and arcsine, as the helpers use them.
void PolySinCos(float angle, float& sine, float& cosine);
float PolyAsin(float s);
} // namespace movarin

// Clip motion helpers.
#include "Runtime/Animation/ClipMotion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"

namespace movarin
{
namespace
{
// Reciprocal square root: an estimate refined by two Newton-Raphson steps.
float RefinedRsqrt(float x)
{
    // x must be above zero, which QuatNormalize checks before calling. A step leaves an exact root
    // unchanged: x = 4 and r = 0.5 give 0.5 * (1.5 - 0.5) = 0.5.
    float r = 1.0f / std::sqrt(x);
    r = r * (1.5f - 0.5f * x * r * r);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}

float4 Cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

float4 Add(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

float4 Sub(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

float4 Scale(const float4& a, float s)
{
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
}

// Equals the inverse rotation only when q has unit length.
float4 Conjugate(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}

// The product turns by b first and then by a. Its length is not corrected here.
float4 QuatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Evaluates one curve at a clip time, or gives missing when the entry has no curve or the constant
// has no clip.
float CurveValue(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int entry, float missing)
{
    const int32_t index = constant.m_IndexArray[entry];
    if (index < 0 || constant.m_Clip.IsNull())
        return missing;
    return EvaluateClipCurve(*constant.m_Clip, time, memory, uint32_t(index));
}

// A group is seven consecutive entries: three of translation, then a quaternion in x, y, z, w
// order. Only w defaults to 1, so a group without curves yields no translation and the identity
// rotation. The curves are evaluated one by one and need not form a unit quaternion, hence the
// normalization.
xform SampleGroup(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int group)
{
    xform x;
    x.t = float4(CurveValue(constant, memory, time, group, 0.0f), CurveValue(constant, memory, time, group + 1, 0.0f),
                 CurveValue(constant, memory, time, group + 2, 0.0f), 0.0f);
    x.q = QuatNormalize(float4(CurveValue(constant, memory, time, group + 3, 0.0f),
                               CurveValue(constant, memory, time, group + 4, 0.0f),
                               CurveValue(constant, memory, time, group + 5, 0.0f),
                               CurveValue(constant, memory, time, group + 6, 1.0f)));
    return x;
}

// Reads the value stored for the clip's start or stop instead of evaluating the curve. An index
// past the stored array counts as missing.
float DeltaValue(const ClipMuscleConstant& constant, int entry, bool stop, float missing)
{
    const int32_t index = constant.m_IndexArray[entry];
    if (index < 0 || uint32_t(index) >= constant.m_ValueArrayDeltaCount)
        return missing;
    const ValueDelta& delta = constant.m_ValueArrayDelta[uint32_t(index)];
    return stop ? delta.m_Stop : delta.m_Start;
}

xform DeltaGroup(const ClipMuscleConstant& constant, int group, bool stop)
{
    xform x;
    x.t = float4(DeltaValue(constant, group, stop, 0.0f), DeltaValue(constant, group + 1, stop, 0.0f),
                 DeltaValue(constant, group + 2, stop, 0.0f), 0.0f);
    x.q = QuatNormalize(float4(DeltaValue(constant, group + 3, stop, 0.0f), DeltaValue(constant, group + 4, stop, 0.0f),
                               DeltaValue(constant, group + 5, stop, 0.0f), DeltaValue(constant, group + 6, stop, 1.0f)));
    return x;
}

// One mapped entry out of the seven is enough; -1 marks an entry without a curve.
bool AnyCurve(const ClipMuscleConstant& constant, int group)
{
    for (int k = 0; k < 7; ++k)
        if (constant.m_IndexArray[group + k] != -1)
            return true;
    return false;
}

float Poly(float y)
{
    const float y2 = y * y;
    return y * (6.28318548f + y2 * (-41.2831841f + y2 * 76.0354614f));
}

// Holds the layout of a human pose in one place for the three HumanPoseFrom functions.
// valueOf(entry, missing) decides where a number comes from and must return missing when there is
// none.
template<class ValueOf>
void FillHumanPose(const ClipMuscleConstant&, HumanPose& pose, ValueOf valueOf)
{
    auto group = [&](int start, xform& x) {
        x.t = float4(valueOf(start, 0.0f), valueOf(start + 1, 0.0f), valueOf(start + 2, 0.0f), 0.0f);
        x.q = QuatNormalize(
            float4(valueOf(start + 3, 0.0f), valueOf(start + 4, 0.0f), valueOf(start + 5, 0.0f), valueOf(start + 6, 1.0f)));
    };
    group(kRootGroup, pose.m_RootX);
    // The root's scale is reset to one, while the goals below keep the scale already in the pose.
    pose.m_RootX.s = float4(1, 1, 1, 1);
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform x = pose.m_GoalArray[g].m_X;
        group(kFirstGoalGroup + g * 7, x);
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    for (int i = 0; i < kBodyMuscleCount; ++i)
        pose.m_DoFArray[i] = valueOf(kBodyMuscleStart + i, 0.0f);
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = valueOf(kLeftHandMuscleStart + i, 0.0f);
        pose.m_RightHandPose.m_DoFArray[i] = valueOf(kRightHandMuscleStart + i, 0.0f);
    }
}
} // namespace

// Maps a state time, counted in clip lengths, to a time in the clip. Looping uses the fraction of
// time plus cycleOffset; otherwise the offset is ignored and time is clamped to 0..1. Looping from
// start 0 to stop 4, time 2.25 with offset 0.5 gives whole 2, fraction 0.75 and clip time 3; a
// negative speed turns 0.75 into 0.25 and gives clip time 1.
ClipTime ComputeClipTime(bool loop, float* normalizedOut, float* wholeOut, bool timeIsNegative, float time, float start,
                         float stop, float cycleOffset, float speed)
{
    float whole = 0.0f;
    const float frac = std::modf(time + cycleOffset, &whole);
    // Written even without looping, and with cycleOffset included. Callers subtract two such
    // counts to find how often a loop wrapped.
    if (wholeOut)
        *wholeOut = whole;
    float n = loop ? frac : std::fmin(std::fmax(time, 0.0f), 1.0f);
    // modf cuts towards zero, so a negative time leaves a negative fraction: -0.25 becomes 0.75
    // here.
    if (loop && timeIsNegative)
        n += 1.0f;
    // The reversal comes before normalizedOut is written, so callers get the reversed value and
    // must not reverse it again.
    if (std::signbit(speed))
        n = 1.0f - n;
    if (normalizedOut)
        *normalizedOut = n;
    return ClipTime{start + (stop - start) * n, stop - start};
}

float4 QuatNormalize(const float4& q)
{
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A group of four zero curves has no direction: the identity stands in.
    if (!(length2 > 0.0f) || !std::isfinite(length2))
        return float4(0, 0, 0, 1);
    return Scale(q, RefinedRsqrt(length2));
}

// q must have unit length. The w of v passes through unchanged.
float4 QuatRotate(const float4& q, const float4& v)
{
    // v + 2w(u × v) + 2u × (u × v)
    const float4 u(q.x, q.y, q.z, 0.0f);
    const float4 c = Cross(u, v);
    const float4 r = Add(v, Add(Scale(c, 2.0f * q.w), Scale(Cross(u, c), 2.0f)));
    return float4(r.x, r.y, r.z, v.w);
}

// Places b in the space of a: b's translation is turned by a and then shifted by a's. The scales
// of a and b take no part. With a at (1, 0, 0) turned 90 degrees about y, a b at (0, 0, 2) lands
// at (3, 0, 0).
xform XformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = Add(a.t, QuatRotate(a.q, b.t));
    r.t.w = 0.0f;
    r.q = QuatNormalize(QuatMul(a.q, b.q));
    return r;
}

// Inverts rotation and translation only and needs a unit rotation; InverseScaled also deals with
// scale.
xform XformInverse(const xform& a)
{
    xform r;
    r.q = Conjugate(a.q);
    r.t = Scale(QuatRotate(r.q, a.t), -1.0f);
    r.t.w = 0.0f;
    return r;
}

// Gives b as seen from a, so XformMul(a, result) leads back to b's translation and rotation. With
// a as the previous and b as the current transform it is the movement between them.
xform XformInvMul(const xform& a, const xform& b)
{
    xform r;
    const float4 inverse = Conjugate(a.q);
    r.t = QuatRotate(inverse, Sub(b.t, a.t));
    r.t.w = 0.0f;
    r.q = QuatNormalize(QuatMul(inverse, b.q));
    return r;
}

// The work grows with count, so callers bound it first, through LoopCrossings or
// kMostCarriedCycles.
xform XformRepeat(const xform& x, int count)
{
    if (count < 1)
        return xform();
    if (count == 1)
        return x;
    xform r = x;
    r.s = float4(1, 1, 1, 1);
    for (int i = 1; i < count; ++i)
        r = XformMul(r, x);
    return r;
}

namespace
{
// The loop wraps between two whole cycle counts. A stored clip's cycle offset or times may be NaN or
// huge: NaN crosses nothing, and the count is capped so a step's work stays bounded.
int LoopCrossings(float wholeDifference)
{
    const float crossings = std::fabs(wholeDifference);
    if (!(crossings >= 1.0f))
        return 0;
    constexpr float kMostCrossings = float(1 << 20);
    // The cap is compared as a float because converting a float beyond int's range is undefined.
    // The sign is already gone; callers express direction by swapping start and stop.
    return crossings < kMostCrossings ? int(crossings) : int(kMostCrossings);
}
} // namespace

// Pieces the movement together from previous to stop, the whole cycles, and start to current.
// Along one axis with start 0, stop 10, previous 9 and current 1, one wrap gives 1 + 1 = 2 and
// three wraps give 1 + 2 * 10 + 1 = 22. The order of the products matters because rotations do not
// commute.
xform LoopDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int crossings)
{
    if (crossings <= 0)
        return XformInvMul(previous, current);
    const xform toStop = XformInvMul(previous, stop);
    const xform fromStart = XformInvMul(start, current);
    if (crossings == 1)
        return XformMul(toStop, fromStart);
    // n wraps pass through n - 1 whole cycles between the two partial deltas.
    const xform cycles = XformRepeat(XformInvMul(start, stop), crossings - 1);
    xform r = XformMul(XformMul(toStop, cycles), fromStart);
    r.s = float4(1, 1, 1, 1);
    return r;
}

xform EvaluateMotionX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampleGroup(constant, memory, clipTime, kMotionGroup);
}

xform EvaluateRootX(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return SampleGroup(constant, memory, clipTime, kRootGroup);
}

// Each goal takes seven entries after the first goal's. An index outside the goals reads no curve.
xform EvaluateGoalX(const ClipMuscleConstant& constant, ClipMemory& memory, int goal, float clipTime)
{
    if (goal < 0 || goal >= kGoalCount)
        return xform();
    return SampleGroup(constant, memory, clipTime, kFirstGoalGroup + goal * 7);
}

// This and the three readers below use the stored start and stop values, so they need no
// ClipMemory.
xform MotionStartX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, kMotionGroup, false);
}

xform MotionStopX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, kMotionGroup, true);
}

xform RootStartX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, kRootGroup, false);
}

xform RootStopX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, kRootGroup, true);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyCurve(constant, kMotionGroup);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyCurve(constant, kRootGroup);
}

// The angle becomes turns, and its distance to the nearest whole turn folds it into the range Poly
// accepts; the sine is the same curve a quarter turn later. For a quarter turn x is 0.25, so the
// sine is Poly(0.25) = 1 and the cosine Poly(0) = 0.
void PolySinCos(float angle, float& sine, float& cosine)
{
    const float x = angle * 0.159154937f;
    const float u = x - 0.25f;
    sine = Poly(0.25f - std::fabs(u - std::nearbyint(u)));
    cosine = Poly(0.25f - std::fabs(x - std::nearbyint(x)));
}

// Takes s from 0 to 1 and subtracts a fitted arccosine from a quarter turn: 0 gives exactly 0, and
// 1 gives about 1.5705. When rounding lifts s above 1, the root is taken as 0 and not as NaN.
float PolyAsin(float s)
{
    const float rest = 1.0f - s;
    const float root = rest > 0.0f ? std::sqrt(rest) : 0.0f;
    return 1.57045996f - root * (1.57045996f - 0.202755004f * s + 0.047259599f * s * s);
}

float4 DeltaPosition(const MotionDeltaRecord& record)
{
    return Scale(record.m_Velocity, record.m_DeltaTime);
}

// Rebuilds the rotation that SetAngularVelocity stored. w is the axis times the angle and theta
// its length, so a step without a turn must leave before the division by theta.
float4 DeltaRotation(const MotionDeltaRecord& record)
{
    const float4 w = Scale(record.m_AngularVelocity, record.m_DeltaTime);
    const float theta = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z + w.w * w.w);
    if (!(theta > 0.0f))
        return float4(0, 0, 0, 1);
    float sine = 0.0f, cosine = 1.0f;
    PolySinCos(theta * 0.5f, sine, cosine);
    // Dividing by theta leaves the unit axis, and the half angle's sine scales it to the
    // quaternion's vector part.
    const float k = sine / theta;
    return float4(w.x * k, w.y * k, w.z * k, cosine);
}

xform DeltaX(const MotionDeltaRecord& record)
{
    return xform(DeltaPosition(record), DeltaRotation(record), float4(1, 1, 1, 1));
}

// m_DeltaTime must be set before this call. A zero step stores a zero velocity, from which
// DeltaPosition gives no movement.
void SetVelocity(MotionDeltaRecord& record, const float4& positionDelta)
{
    record.m_Velocity = record.m_DeltaTime != 0.0f ? Scale(positionDelta, 1.0f / record.m_DeltaTime) : float4();
}

// The vector part's length is the sine of half the angle: a 90 degree turn has s = 0.7071, and
// twice its arcsine is about 1.571. The sign of q.w is not read, so the angle comes out between
// zero and a half turn. m_DeltaTime must already be set.
void SetAngularVelocity(MotionDeltaRecord& record, const float4& rotationDelta)
{
    const float4 q = QuatNormalize(rotationDelta);
    const float4 v(q.x, q.y, q.z, 0.0f);
    const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float4 axisAngle;
    if (s > 0.0f)
        axisAngle = Scale(v, 2.0f * PolyAsin(std::fmin(s, 1.0f)) / s);
    record.m_AngularVelocity = record.m_DeltaTime != 0.0f ? Scale(axisAngle, 1.0f / record.m_DeltaTime) : float4();
    record.m_AngularVelocity.w = 0.0f;
}

void SetVelocities(MotionDeltaRecord& record, const xform& delta)
{
    SetVelocity(record, delta.t);
    SetAngularVelocity(record, delta.q);
}

// values must reach every index the constant maps, as no length is known here;
// HumanPoseFromSamples takes a count for shorter arrays.
void HumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    FillHumanPose(constant, pose, [&](int entry, float missing) {
        const int32_t index = constant.m_IndexArray[entry];
        return index < 0 ? missing : values[index];
    });
}

// An index at or past count reads as missing, so values may be null when count is 0.
void HumanPoseFromSamples(const ClipMuscleConstant& constant, const float* values, uint32_t count, HumanPose& pose)
{
    FillHumanPose(constant, pose, [&](int entry, float missing) {
        const int32_t index = constant.m_IndexArray[entry];
        return index < 0 || uint32_t(index) >= count ? missing : values[index];
    });
}

void HumanPoseFromStartValues(const ClipMuscleConstant& constant, HumanPose& pose)
{
    FillHumanPose(constant, pose, [&](int entry, float missing) { return DeltaValue(constant, entry, false, missing); });
}

// Keeps only the turn about the vertical axis. If y and w are both zero, QuatNormalize makes it
// the identity.
float4 QuatYaw(const float4& q)
{
    return QuatNormalize(float4(0.0f, q.y, 0.0f, q.w));
}

float4 OrientationOffsetQ(float degrees)
{
    // Wrapped into a half turn either way, so 370 acts as 10 and -190 as 170.
    const float r = degrees * 0.0174532924f;
    // Half a turn is added before the wrap and taken off after it. For -190 degrees, 190 + 180 =
    // 370 wraps to 10, less 180 is -170, and the sign test below makes it 170.
    float a = std::fabs(r) + 3.14159274f;
    a = a - std::trunc(a / 6.28318548f) * 6.28318548f - 3.14159274f;
    if (r < 0.0f)
        a = -a;
    // Keeps the half angle just short of a quarter turn, where the tangent used below has no
    // value.
    const float h = std::clamp(0.5f * a, -1.57079542f, 1.57079542f);
    float sine = 0.0f, cosine = 1.0f;
    PolySinCos(h, sine, cosine);
    // Normalizing (0, tan h, 0, 1) gives (0, sin h, 0, cos h): 90 degrees has a tangent of 1, so y
    // and w are both 0.7071.
    return QuatNormalize(float4(0.0f, cosine != 0.0f ? sine / cosine : 0.0f, 0.0f, 1.0f));
}

// Works out the fixed offset that turns a body transform into a motion transform. Each keep flag
// takes the start's own height, ground position or yaw out of it: with start height 0.9 and level
// 0.1 the offset is -0.8, and the start lands on the level.
RootReduction::RootReduction(const ClipMuscleConstant& constant, const xform& start) : m_Constant(constant)
{
    const float4 startYaw = QuatYaw(start.q);
    m_Rotation = OrientationOffsetQ(constant.m_OrientationOffsetY);
    m_Position = float4(0.0f, constant.m_Level, 0.0f, 0.0f);
    if (constant.m_KeepOriginalPositionY)
        m_Position.y = constant.m_Level - start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        m_Position.x = -start.t.x;
        m_Position.z = -start.t.z;
    }
    if (constant.m_KeepOriginalOrientation)
        m_Rotation = QuatNormalize(QuatMul(m_Rotation, Conjugate(startYaw)));
    // Must come last, since Offset reads m_Rotation and m_Position.
    m_Start = Offset(start);
}

// m_Position is added without being rotated, and of the rotation only the yaw survives.
xform RootReduction::Offset(const xform& x) const
{
    xform r = x;
    r.t = Add(x.t, m_Position);
    r.t.w = 0.0f;
    r.q = QuatNormalize(QuatMul(m_Rotation, QuatYaw(x.q)));
    return r;
}

// A flagged component takes the start's value at whatever time is asked for. Its movement
// therefore adds nothing to the motion and stays in a pose that is placed relative to it.
xform RootReduction::Substitute(const xform& x) const
{
    xform r = x;
    if (m_Constant.m_LoopBlendOrientation)
        r.q = m_Start.q;
    if (m_Constant.m_LoopBlendPositionY)
        r.t.y = m_Start.t.y;
    if (m_Constant.m_LoopBlendPositionXZ)
    {
        r.t.x = m_Start.t.x;
        r.t.z = m_Start.t.z;
    }
    return r;
}

// m_Start is already offset, so substituting first would shift its components a second time.
xform RootReduction::Reduce(const xform& x) const
{
    return Substitute(Offset(x));
}

// Takes the motion from the motion curves if there are some, otherwise from the root curves
// through RootReduction. With neither, the velocities and m_MotionX are reset, while m_DeltaTime
// and the start and stop transforms stay as they were.
void EvaluateGenericClipMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input,
                               MotionDeltaRecord& motion, ClipMemory& memory)
{
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant);
    motion.m_Velocity = float4();
    motion.m_AngularVelocity = float4();
    motion.m_MotionX = xform();
    if (!hasMotion && !hasRoot)
        return;

    const float cycle = constant.m_CycleOffset + input.m_CycleOffset;
    const bool negative = input.m_StateTime < 0.0f;
    float wPrev = 0.0f, wCur = 0.0f;
    const float tPrev = ComputeClipTime(constant.m_LoopTime, nullptr, &wPrev, negative, input.m_PreviousStateTime,
                                        constant.m_StartTime, constant.m_StopTime, cycle, input.m_Speed)
                            .time;
    const float tCur = ComputeClipTime(constant.m_LoopTime, nullptr, &wCur, negative, input.m_StateTime,
                                       constant.m_StartTime, constant.m_StopTime, cycle, input.m_Speed)
                           .time;

    // Start, stop, previous and current motion transform, in that order.
    xform S, E, P, C;
    if (hasMotion)
    {
        S = MotionStartX(constant);
        E = MotionStopX(constant);
        P = EvaluateMotionX(constant, memory, tPrev);
        C = EvaluateMotionX(constant, memory, tCur);
    }
    else
    {
        const RootReduction reduction(constant, RootStartX(constant));
        S = reduction.m_Start;
        E = reduction.Reduce(RootStopX(constant));
        P = reduction.Reduce(EvaluateRootX(constant, memory, tPrev));
        C = reduction.Reduce(EvaluateRootX(constant, memory, tCur));
    }
    motion.m_MotionX = C;
    motion.m_MotionStartX = S;
    motion.m_MotionStopX = E;

    xform delta;
    if (constant.m_LoopTime)
    {
        const float k = wCur - wPrev;
        // The clip runs backwards when either the state time falls or the speed is negative, but
        // not when both hold. It then leaves through the start and comes back in at the stop, so
        // the two swap roles.
        const bool exchange = (k < 0.0f) != (input.m_Speed < 0.0f);
        delta = LoopDeltaX(C, P, exchange ? E : S, exchange ? S : E, LoopCrossings(k));
    }
    else if (input.m_PreviousStateTime != input.m_StateTime)
        delta = XformInvMul(P, C);

    // Dividing by w gives q and -q, which are the same rotation, one form with w = 1. A half turn
    // has w = 0; the tiny divisor keeps the values finite, and normalizing brings back nearly the
    // half turn.
    const float w = delta.q.w != 0.0f ? delta.q.w : 9.99999997e-07f;
    float4 v(delta.q.x / w, delta.q.y / w, delta.q.z / w, 1.0f);
    // With root curves present only a turn about the vertical remains, even when the delta came
    // from the motion curves.
    if (hasRoot)
    {
        v.x = v.z = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
        if (constant.m_LoopBlendOrientation)
            v.y = 0.0f;
    }
    // State times count clip lengths, so the step is scaled by the clip's length: from 0.25 to 0.5
    // in a clip of length 2 at speed 2 gives 0.25 * 2 / 2 = 0.25. Speed zero gives zero, which the
    // two setters below store as no motion.
    motion.m_DeltaTime = input.m_Speed != 0.0f ? (input.m_StateTime - input.m_PreviousStateTime) *
                                                     (constant.m_StopTime - constant.m_StartTime) /
                                                     std::fabs(input.m_Speed)
                                               : 0.0f;
    SetVelocity(motion, delta.t);
    SetAngularVelocity(motion, QuatNormalize(v));
}

// Reflects across the plane x = 0: a yaw of 30 degrees becomes -30, while a turn about x is kept.
xform MirrorX(const xform& x)
{
    xform r = x;
    r.t.x = -x.t.x;
    r.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    return r;
}

// The extra half turn is multiplied on the right, so it acts in the goal's own axes: about z for a
// hand, about y otherwise.
xform MirrorGoalX(const xform& x, bool hand)
{
    xform r = MirrorX(x);
    r.q = QuatMul(r.q, hand ? float4(0, 0, 1, 0) : float4(0, 1, 0, 0));
    return r;
}

namespace
{
// The inverse including scale; a zero scale component is taken as 1 so no infinity reaches the motion.
xform InverseScaled(const xform& x)
{
    // XformInverse has already turned the translation into x's own axes, so dividing each
    // component by that axis's scale is enough.
    xform r = XformInverse(x);
    for (int k = 0; k < 3; ++k)
    {
        const float s = x.s[k] != 0.0f && std::isfinite(x.s[k]) ? x.s[k] : 1.0f;
        r.t[k] /= s;
    }
    return r;
}

// left and right are relative to x and are placed by it before heights are compared. With x
// unrotated at height 1, feet at -0.9 and -0.95 give 0.05.
float LowestOf(const xform& x, const xform& left, const xform& right)
{
    return std::min(x.t.y, std::min(XformMul(x, left).t.y, XformMul(x, right).t.y));
}

// A transform scaled by a weight: translation times w, rotation towards the identity.
xform ScaleX(const xform& x, float w)
{
    // Weight 1 gives x back and weight 0 removes translation and turn. In between the angle is not
    // proportional: half of a 90 degree turn has y = 0.3536 against w = 0.7071, about 53 degrees.
    xform r;
    r.t = Scale(x.t, w);
    r.t.w = 0.0f;
    r.q = QuatNormalize(float4(w * x.q.x, w * x.q.y, w * x.q.z, x.q.w));
    return r;
}

struct HumanClipTimes
{
    float previous;
    float current;
    float normalizedPrevious;
    float normalizedCurrent;
};

// SamplePreviousMotion and the evaluation both map their times here, so for the same input they
// agree on the previous clip time.
HumanClipTimes MapHumanClipTimes(const ClipMuscleConstant& constant, const ClipEvalInput& input)
{
    const float cycle = constant.m_CycleOffset + input.m_CycleOffset;
    const bool negative = input.m_StateTime < 0.0f;
    HumanClipTimes t{};
    t.previous = ComputeClipTime(constant.m_LoopTime, &t.normalizedPrevious, nullptr, negative,
                                 input.m_PreviousStateTime, constant.m_StartTime, constant.m_StopTime, cycle,
                                 input.m_Speed)
                     .time;
    t.current = ComputeClipTime(constant.m_LoopTime, &t.normalizedCurrent, nullptr, negative, input.m_StateTime,
                                constant.m_StartTime, constant.m_StopTime, cycle, input.m_Speed)
                    .time;
    return t;
}
// What the steps of one human clip evaluation hand on to each other.
struct HumanClipFrame
{
    float cycle = 0.0f;
    HumanClipTimes times{};
    float wholePrevious = 0.0f;
    float wholeCurrent = 0.0f;
    bool mirror = false;
    bool hasMotion = false;
    // The body and goals of the sampled pose.
    xform root;
    // Relative to root. PlaceRelativeToMotion later writes them to the pose relative to the
    // motion.
    xform goals[kGoalCount];
    // The motion transforms at the start, the stop, the previous and the current time.
    xform bodyStop;
    xform start, stop, previous, current;
    xform previousRoot, previousLeft, previousRight;
    // Set by BlendTowardsSeam alone; MatchingTarget applies it to the body at the target time.
    xform targetSeam;
};

HumanClipFrame ReadTimesAndFlags(const ClipMuscleConstant& constant, const ClipEvalInput& input)
{
    HumanClipFrame f;
    f.cycle = constant.m_CycleOffset + input.m_CycleOffset;
    f.times = MapHumanClipTimes(constant, input);
    // Only the whole counts are kept; LoopWrapDelta takes their difference as the number of wraps.
    std::modf(input.m_PreviousStateTime + f.cycle, &f.wholePrevious);
    std::modf(input.m_StateTime + f.cycle, &f.wholeCurrent);
    // Mirroring asked for by both the clip and the input cancels out.
    f.mirror = constant.m_Mirror != (input.m_Mirror != 0);
    f.hasMotion = HasMotionCurves(constant);
    return f;
}

// The pose from the values; its body and goals.
void SamplePose(HumanClipFrame& f, const ClipMuscleConstant& constant, const float* values, uint32_t count,
                HumanPose& pose)
{
    // Null values are passed as an empty array, so the pose gets its defaults.
    HumanPoseFromSamples(constant, values, values ? count : 0, pose);
    f.root = pose.m_RootX;
    for (int g = 0; g < kGoalCount; ++g)
        f.goals[g] = pose.m_GoalArray[g].m_X;
}

// The body's start that the root reduction offsets from; without motion curves it may stand on the feet.
xform BodyStart(const ClipMuscleConstant& constant, bool hasMotion)
{
    xform rawStart = constant.m_StartX;
    if (!hasMotion && constant.m_HeightFromFeet)
        rawStart.t.y = LowestOf(rawStart, constant.m_LeftFootStartX, constant.m_RightFootStartX);
    return rawStart;
}

// Start, stop, previous and current motion transforms.
void ComputeMotionTransforms(HumanClipFrame& f, const ClipMuscleConstant& constant, const RootReduction& bodyReduction,
                             const MotionDeltaRecord& motion, ClipMemory& memory)
{
    // The clip's own motion curves need no reduction. The previous transform must already be in
    // the record, put there by SamplePreviousMotion.
    if (f.hasMotion)
    {
        f.start = MotionStartX(constant);
        f.stop = MotionStopX(constant);
        f.previous = motion.m_PrevMotionX;
        f.current = EvaluateMotionX(constant, memory,
                                    constant.m_StartTime +
                                        (constant.m_StopTime - constant.m_StartTime) * f.times.normalizedCurrent);
        return;
    }
    // Copies are reduced, because the unreduced body transforms are still needed for the seam, the
    // targets and the pose.
    f.stop = f.bodyStop;
    f.previous = f.previousRoot;
    f.current = f.root;
    if (constant.m_HeightFromFeet)
    {
        // The delta pose holds the start as seen from the stop, so the start times the delta's
        // inverse gives the stop.
        const xform leftStop =
            XformMul(constant.m_LeftFootStartX, InverseScaled(constant.m_DeltaPose.m_GoalArray[0].m_X));
        const xform rightStop =
            XformMul(constant.m_RightFootStartX, InverseScaled(constant.m_DeltaPose.m_GoalArray[1].m_X));
        f.stop.t.y = LowestOf(f.stop, leftStop, rightStop);
        f.previous.t.y = LowestOf(f.previous, f.previousLeft, f.previousRight);
        f.current.t.y = LowestOf(f.root, f.goals[0], f.goals[1]);
    }
    // BodyStart applied the same feet flag, so the start's height is measured in the same way as
    // the stop's.
    f.start = bodyReduction.m_Start;
    f.stop = bodyReduction.Reduce(f.stop);
    f.previous = bodyReduction.Reduce(f.previous);
    f.current = bodyReduction.Reduce(f.current);
}

// Loop blend: the pose moves towards the seam by the normalized time; the motion does not.
void BlendTowardsSeam(HumanClipFrame& f, const ClipMuscleConstant& constant, HumanPose& pose)
{
    // Deltas are added in proportion to n: a muscle delta of 0.4 adds 0.1 at a quarter of the clip
    // and all of it at the end. f.current is already computed by now, which keeps the motion out
    // of the blend.
    const float n = f.times.normalizedCurrent;
    for (int i = 0; i < kBodyMuscleCount; ++i)
        pose.m_DoFArray[i] += n * constant.m_DeltaPose.m_DoFArray[i];
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] += n * constant.m_DeltaPose.m_LeftHandPose.m_DoFArray[i];
        pose.m_RightHandPose.m_DoFArray[i] += n * constant.m_DeltaPose.m_RightHandPose.m_DoFArray[i];
    }
    // At the end of the clip the body becomes stop times inverse start times m_StartX. It then
    // sits on the stop motion just as the start body sits on the start motion, so the pose does
    // not jump at the wrap.
    const xform seam = XformMul(XformMul(XformInverse(f.bodyStop), f.stop), XformInvMul(f.start, constant.m_StartX));
    f.root = XformMul(f.root, ScaleX(seam, n));
    for (int g = 0; g < kGoalCount; ++g)
        f.goals[g].q = QuatNormalize(QuatMul(f.goals[g].q, ScaleX(constant.m_DeltaPose.m_GoalArray[g].m_X, n).q));
    // The previous transforms get the share of the seam that belongs to their own time.
    const float previous = f.times.normalizedPrevious;
    f.previousRoot = XformMul(f.previousRoot, ScaleX(seam, previous));
    f.previousLeft = XformMul(f.previousLeft, ScaleX(constant.m_DeltaPose.m_GoalArray[0].m_X, previous));
    f.previousRight = XformMul(f.previousRight, ScaleX(constant.m_DeltaPose.m_GoalArray[1].m_X, previous));
    f.targetSeam = ScaleX(seam, previous);
}

// More whole cycles than a clip's target can lie ahead by in any sound clip.
constexpr int kMostCarriedCycles = 1 << 16;

// The matching target (k: 0 motion, 1 body, 2.. the goals) at the target time.
xform MatchingTarget(const HumanClipFrame& f, const ClipMuscleConstant& constant, const ClipEvalInput& input,
                     const RootReduction& bodyReduction, int k, ClipMemory& memory)
{
    // Negative for the motion and the body. When mirrored, the goal of the other side is read, 0
    // for 1 and 2 for 3, because MirrorResult flips the target afterwards.
    int g = k - 2;
    if (f.mirror && g >= 0)
        g ^= 1;
    // Exactly 1 means the clip's end. In a loop without offset ComputeClipTime would wrap it to
    // fraction 0, which is the start.
    if (input.m_TargetTime == 1.0f)
    {
        if (k == 0)
            return f.stop;
        if (k == 1)
            return f.bodyStop;
        return XformMul(f.bodyStop, EvaluateGoalX(constant, memory, g, constant.m_StopTime));
    }
    const float tau = input.m_TargetTime;
    float nT = 0.0f, wT = 0.0f;
    const float T = ComputeClipTime(constant.m_LoopTime, &nT, &wT, tau < 0.0f, tau, constant.m_StartTime,
                                    constant.m_StopTime, f.cycle, input.m_Speed)
                        .time;
    const xform RX = XformMul(EvaluateRootX(constant, memory, T), f.targetSeam);
    // The motion transform at the target time.
    xform MX;
    if (f.hasMotion)
        MX = EvaluateMotionX(constant, memory, T);
    else
    {
        xform reduced = RX;
        if (constant.m_HeightFromFeet)
        {
            // The higher of the two feet here.
            const float left = XformMul(RX, EvaluateGoalX(constant, memory, 0, T)).t.y;
            const float right = XformMul(RX, EvaluateGoalX(constant, memory, 1, T)).t.y;
            // The body's own height is the upper bound, so feet above the body do not raise the
            // motion.
            reduced.t.y = std::min(RX.t.y, std::max(left, right));
        }
        MX = bodyReduction.Reduce(reduced);
    }
    xform target;
    if (k == 0)
        target = MX;
    else if (k == 1)
        target = RX;
    else
    {
        xform goal = EvaluateGoalX(constant, memory, g, T);
        if (constant.m_LoopTime && constant.m_LoopBlend)
            goal = XformMul(goal, ScaleX(constant.m_DeltaPose.m_GoalArray[g].m_X, nT));
        target = XformMul(RX, goal);
    }
    // A target in a later cycle is carried forward by the whole cycles between. Damaged clip times
    // can make that count NaN or huge: such a target is carried by none.
    const float between = wT - f.wholeCurrent;
    const int cycles = between >= 1.0f && between <= float(kMostCarriedCycles) ? int(between) : 0;
    // The motion is moved on by the whole cycles and the target keeps its place relative to it. If
    // a cycle advances by 1.5, a target two cycles ahead lies 3 further on.
    if (constant.m_LoopTime && constant.m_LoopBlend && cycles >= 1)
        target = XformMul(XformMul(MX, XformRepeat(XformInvMul(f.start, f.stop), cycles)), XformInvMul(MX, target));
    return target;
}

// Body and goals relative to the motion.
void PlaceRelativeToMotion(const HumanClipFrame& f, HumanPose& pose)
{
    // What the motion carries is taken out of the pose: with the motion at 5 and the body at 5.2
    // along z, both unrotated, 0.2 remains.
    pose.m_RootX = XformInvMul(f.current, f.root);
    pose.m_RootX.s = float4(1, 1, 1, 1);
    for (int i = 0; i < kGoalCount; ++i)
    {
        // Saved because the assignment below replaces the whole transform, scale included.
        const float4 scale = pose.m_GoalArray[i].m_X.s;
        pose.m_GoalArray[i].m_X = XformInvMul(f.current, XformMul(f.root, f.goals[i]));
        pose.m_GoalArray[i].m_X.s = scale;
    }
}

// The delta across loop wraps.
xform LoopWrapDelta(const HumanClipFrame& f, const ClipMuscleConstant& constant, const ClipEvalInput& input)
{
    if (constant.m_LoopTime)
    {
        const float m = f.wholeCurrent - f.wholePrevious;
        // Start and stop swap under the same rule as in EvaluateGenericClipMotion.
        const bool exchange = (m < 0.0f) != (input.m_Speed < 0.0f);
        return LoopDeltaX(f.current, f.previous, exchange ? f.stop : f.start, exchange ? f.start : f.stop,
                          LoopCrossings(m));
    }
    if (input.m_PreviousStateTime != input.m_StateTime)
        return XformInvMul(f.previous, f.current);
    return xform();
}

// Rotation delta: body-curve clips turn about the vertical only (and drop the blended-away translation).
float4 RotationDelta(const ClipMuscleConstant& constant, bool hasMotion, xform& delta)
{
    // Division by w works as in EvaluateGenericClipMotion. delta is changed through the reference,
    // so this must run before delta.t becomes a velocity.
    const float w = delta.q.w != 0.0f ? delta.q.w : 9.99999997e-07f;
    float4 v(delta.q.x / w, delta.q.y / w, delta.q.z / w, 1.0f);
    if (!hasMotion)
    {
        v.x = v.z = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
        if (constant.m_LoopBlendOrientation)
            v.y = 0.0f;
    }
    return QuatNormalize(v);
}

// Mirror; the motion transform itself stays.
void MirrorResult(HumanPose& pose, MotionDeltaRecord& motion, int k, xform& delta, float4& rotation)
{
    HumanPoseMirror(pose);
    // Kept aside because the next line overwrites it with the mirrored right foot.
    const xform left = motion.m_PrevLeftFootX;
    motion.m_PrevLeftFootX = MirrorGoalX(motion.m_PrevRightFootX, false);
    motion.m_PrevRightFootX = MirrorGoalX(left, false);
    // k is 0 or 1 for motion and body, 2 and 3 for the feet, 4 and 5 for the hands.
    motion.m_TargetX = k < 2 ? MirrorX(motion.m_TargetX) : MirrorGoalX(motion.m_TargetX, k >= 4);
    delta.t.x = -delta.t.x;
    rotation = float4(rotation.x, -rotation.y, -rotation.z, rotation.w);
}
} // namespace

// Must run before each EvaluateHumanClipMotion, with the same constant and input. The evaluation
// replaces the two feet stored here with transforms relative to the previous motion, so they
// cannot be used twice.
void SamplePreviousMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionDeltaRecord& motion,
                          ClipMemory& memory)
{
    const float previous = MapHumanClipTimes(constant, input).previous;
    motion.m_PrevMotionX = EvaluateMotionX(constant, memory, previous);
    motion.m_PrevRootX = EvaluateRootX(constant, memory, previous);
    motion.m_PrevLeftFootX = EvaluateGoalX(constant, memory, 0, previous);
    motion.m_PrevRightFootX = EvaluateGoalX(constant, memory, 1, previous);
}

// Samples the pose, derives the motion transforms, blends towards the seam, finds the target, then
// places the pose relative to the motion and stores the step as velocities. The steps share f, and
// their order matters: the blend changes the body only after the motion has been derived from it.
void EvaluateHumanClipMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                             uint32_t count, MotionDeltaRecord& motion, HumanPose& pose, ClipMemory& memory)
{
    HumanClipFrame f = ReadTimesAndFlags(constant, input);
    SamplePose(f, constant, values, count, pose);

    f.bodyStop = XformMul(constant.m_StartX, InverseScaled(constant.m_DeltaPose.m_RootX));
    // Working copies: the blend changes these, and the record's feet are written again further
    // down.
    f.previousRoot = motion.m_PrevRootX;
    f.previousLeft = motion.m_PrevLeftFootX;
    f.previousRight = motion.m_PrevRightFootX;
    const RootReduction bodyReduction(constant, BodyStart(constant, f.hasMotion));
    ComputeMotionTransforms(f, constant, bodyReduction, motion, memory);
    if (!f.hasMotion)
        motion.m_PivotXZWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;

    if (constant.m_LoopTime && constant.m_LoopBlend)
        BlendTowardsSeam(f, constant, pose);
    // Out-of-range targets fall to the nearest end, so the goal index taken from k stays between 0
    // and 3.
    const int k = std::clamp(int(input.m_TargetIndex), 0, 5);
    motion.m_TargetX = XformInvMul(f.current, MatchingTarget(f, constant, input, bodyReduction, k, memory));
    PlaceRelativeToMotion(f, pose);

    // The previous feet in the previous motion's space.
    motion.m_PrevLeftFootX = XformInvMul(f.previous, XformMul(f.previousRoot, f.previousLeft));
    motion.m_PrevRightFootX = XformInvMul(f.previous, XformMul(f.previousRoot, f.previousRight));

    xform delta = LoopWrapDelta(f, constant, input);
    float4 rotation = RotationDelta(constant, f.hasMotion, delta);
    // Comes after the target and feet are in motion space and before the velocities are set, so
    // the velocities are mirrored too.
    if (f.mirror)
        MirrorResult(pose, motion, k, delta, rotation);

    // Motion and velocities.
    motion.m_MotionX = f.current;
    // Set before the two velocity setters, which divide by it.
    motion.m_DeltaTime = input.m_Speed != 0.0f ? (input.m_StateTime - input.m_PreviousStateTime) *
                                                     (constant.m_StopTime - constant.m_StartTime) /
                                                     std::fabs(input.m_Speed)
                                               : 0.0f;
    SetVelocity(motion, delta.t);
    SetAngularVelocity(motion, rotation);
}
} // namespace movarin

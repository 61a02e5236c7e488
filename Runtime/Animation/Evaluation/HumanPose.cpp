// Human pose tables, arithmetic, body root and retargeting.
#include "Runtime/Animation/Evaluation/HumanPose.h"

#include <utility>

#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"

namespace movarin
{
using namespace math;

namespace
{
const int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1}};

constexpr float kHalfSqrt2 = 0.707107f; // the float 0x3F3504F7

const HumanLimb kLimbs[kGoalCount] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                      {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                      {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                      {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};

const float4 kGoalAxisRotations[kGoalCount] = {float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f),
                                               float4(kHalfSqrt2, 0, kHalfSqrt2, 0), float4(0, kHalfSqrt2, 0, kHalfSqrt2)};

constexpr uint32_t kMaskWord1Full = 0x07FFFFFFu;
constexpr uint32_t kLeftHandBit = 57;
constexpr uint32_t kRightHandBit = 58;
constexpr uint32_t kFirstGoalBit = 53;

bool IsFullMask(const HumanPoseMask& mask) { return mask.word0 == 0xFFFFFFFFu && mask.word1 == kMaskWord1Full; }

void XformWeight(xform& x, const xform& source, float w)
{
    x.t = source.t * w;
    x.q = QWeight(source.q, w);
    x.s = float4(1, 1, 1, 1);
}

// Override interpolation of one transform by w below 1.
void XformLerp(xform& x, const xform& source, float w)
{
    x.t = x.t + (source.t - x.t) * w;
    x.q = QLerp(x.q, source.q, w);
    x.s = x.s + (source.s - x.s) * w;
}

void XformAdditive(xform& x, const xform& source, float w)
{
    x.t = x.t + QRotate(x.q, (source.t * w) * x.s);
    x.q = QNormalize(QMul(x.q, QWeight(source.q, w)));
}

float4 Mid(const float4& a, const float4& b) { return (a + b) * 0.5f; }
} // namespace

const HumanLimb& HumanGoalLimb(int goal) { return kLimbs[goal]; }
const int32_t* HumanBoneMuscles(int bone) { return kBoneMuscles[bone]; }

uint32_t HumanBonesWithXMuscle()
{
    uint32_t set = 0;
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (kBoneMuscles[b][2] >= 0)
            set |= 1u << b;
    return set;
}

uint32_t HumanBonesWithYMuscle()
{
    uint32_t set = 0;
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (kBoneMuscles[b][1] >= 0)
            set |= 1u << b;
    return set;
}

const char* HumanBoneName(int bone) { return GetHumanBoneName(bone); }
const char* MuscleName(int muscle) { return GetBodyMuscleName(muscle); }

void HandReset(Hand& hand)
{
    for (int32_t& index : hand.m_HandBoneIndex)
        index = -1;
}

void HandPoseReset(HandPose& pose)
{
    pose.m_GrabX = xform();
    for (float& muscle : pose.m_DoFArray)
        muscle = 0.0f;
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 0.0f;
}

void HumanPoseInit(HumanPose& pose)
{
    pose.m_RootX = xform();
    pose.m_LookAtPosition = float4(0, 0, 0, 0);
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = xform();
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
        goal.m_HintT = float4(0, 0, 0, 0);
    }
    HandPoseReset(pose.m_LeftHandPose);
    HandPoseReset(pose.m_RightHandPose);
    for (float& muscle : pose.m_DoFArray)
        muscle = 0.0f;
}

void HumanPoseClear(HumanPose& pose)
{
    pose.m_RootX = xform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform();
    for (float& muscle : pose.m_DoFArray)
        muscle = 0.0f;
    for (int i = 0; i < kHandMuscleCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.0f;
}

void HumanInit(Human& human)
{
    human.m_RootX = xform();
    human.m_Skeleton.Set(nullptr);
    human.m_SkeletonPose.Set(nullptr);
    human.m_LeftHand.Set(nullptr);
    human.m_RightHand.Set(nullptr);
    human.m_HandlesCount = 0;
    human.m_Handles.Set(nullptr);
    human.m_ColliderCount = 0;
    human.m_ColliderArray.Set(nullptr);
    static const float kMasses[kHumanBoneCount] = {12,  10,  10,  4, 4,   0.8f, 0.8f, 2.5f, 24,   1,    4, 0.5f,
                                                   0.5f, 2,  2,   1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
    float sum = 0.0f;
    for (float mass : kMasses)
        sum += mass;
    for (int i = 0; i < kHumanBoneCount; ++i)
    {
        human.m_HumanBoneIndex[i] = -1;
        human.m_ColliderIndex[i] = -1;
        human.m_HumanBoneMass[i] = kMasses[i] / sum;
    }
    human.m_Scale = 1.0f;
    human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 0.5f;
    human.m_ArmStretch = human.m_LegStretch = 0.05f;
    human.m_FeetSpacing = 0.0f;
    human.m_HasLeftHand = human.m_HasRightHand = false;
}

HumanPoseMask HumanPoseMaskFull()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = kMaskWord1Full;
    return mask;
}

bool HumanPoseMaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    const uint32_t word = bit < 32 ? mask.word0 : mask.word1;
    return bit < 64 && ((word >> (bit % 32)) & 1u) != 0;
}

uint32_t HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask) { return HumanPoseMaskBit(mask, 53) ? 1u : 0u; }
uint32_t HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask) { return HumanPoseMaskBit(mask, 54) ? 1u : 0u; }

void HandPoseCopyMuscles(const HandPose& source, HandPose& destination)
{
    for (int i = 0; i < kHandMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, uint32_t musclesOnly)
{
    for (int i = 0; i < kBodyMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
    HandPoseCopyMuscles(source.m_LeftHandPose, destination.m_LeftHandPose);
    HandPoseCopyMuscles(source.m_RightHandPose, destination.m_RightHandPose);
    if (musclesOnly & 1u)
        return;
    destination.m_RootX = source.m_RootX;
    for (int g = 0; g < kGoalCount; ++g)
        destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
}

void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullMask(mask))
    {
        HumanPoseCopy(destination, source);
        return;
    }
    for (int k = 0; k < kBodyMuscleCount; ++k)
        destination.m_DoFArray[k] = HumanPoseMaskBit(mask, uint32_t(k) + 1) ? source.m_DoFArray[k] : 0.0f;
    const bool left = HumanPoseMaskBit(mask, kLeftHandBit);
    const bool right = HumanPoseMaskBit(mask, kRightHandBit);
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = left ? source.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        destination.m_RightHandPose.m_DoFArray[i] = right ? source.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    for (int g = 0; g < kGoalCount; ++g)
        destination.m_GoalArray[g].m_X =
            HumanPoseMaskBit(mask, kFirstGoalBit + uint32_t(g)) ? source.m_GoalArray[g].m_X : xform();
    destination.m_RootX = HumanPoseMaskBit(mask, 0) ? source.m_RootX : xform();
}

void HumanPoseAdd(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    for (int g = 0; g < kGoalCount; ++g)
        result.m_GoalArray[g].m_X = XMul(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    result.m_RootX = XMul(a.m_RootX, b.m_RootX);
    for (int i = 0; i < kBodyMuscleCount; ++i)
        result.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        result.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        result.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
}

void HumanPoseSub(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    for (int g = 0; g < kGoalCount; ++g)
        result.m_GoalArray[g].m_X = XInvMulNoScale(b.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X);
    result.m_RootX = XInvMulNoScale(b.m_RootX, a.m_RootX);
    for (int i = 0; i < kBodyMuscleCount; ++i)
        result.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        result.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        result.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
}

void HumanPoseWeight(HumanPose& result, const HumanPose& source, float weight)
{
    for (int g = 0; g < kGoalCount; ++g)
        XformWeight(result.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X, weight);
    XformWeight(result.m_RootX, source.m_RootX, weight);
    for (int i = 0; i < kBodyMuscleCount; ++i)
        result.m_DoFArray[i] = source.m_DoFArray[i] * weight;
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        result.m_LeftHandPose.m_DoFArray[i] = source.m_LeftHandPose.m_DoFArray[i] * weight;
        result.m_RightHandPose.m_DoFArray[i] = source.m_RightHandPose.m_DoFArray[i] * weight;
    }
}

void HumanPoseMirror(HumanPose& pose)
{
    static const float kBodySigns[6] = {1, -1, -1, 1, -1, -1};
    static const float kHeadSigns[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 6; ++i)
        pose.m_DoFArray[i] *= kBodySigns[i];
    for (int i = 0; i < 12; ++i)
        pose.m_DoFArray[6 + i] *= kHeadSigns[i];
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    const float4 tSign(-1, 1, 1, 1);
    const float4 qSign(1, -1, -1, 1);
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x.t = x.t * tSign;
        x.q = x.q * qSign;
        x.q = QNormalize(QMul(x.q, g < 2 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0)));
    }
    pose.m_RootX.t = pose.m_RootX.t * tSign;
    pose.m_RootX.q = pose.m_RootX.q * qSign;
    for (int i = 0; i < kHandMuscleCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
}

void HumanPoseBlend(HumanPose& result, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    const xform zero(float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(1, 1, 1, 1));
    for (float& m : result.m_DoFArray)
        m = 0.0f;
    for (int i = 0; i < kHandMuscleCount; ++i)
        result.m_LeftHandPose.m_DoFArray[i] = result.m_RightHandPose.m_DoFArray[i] = 0.0f;
    for (HumanGoal& goal : result.m_GoalArray)
        goal.m_X = zero;
    result.m_RootX = zero;
    float sum = 0.0f;
    for (uint32_t p = 0; p < count; ++p)
    {
        const HumanPose& pose = *poses[p];
        const float w = weights[p];
        for (int i = 0; i < kBodyMuscleCount; ++i)
            result.m_DoFArray[i] += w * pose.m_DoFArray[i];
        for (int i = 0; i < kHandMuscleCount; ++i)
        {
            result.m_LeftHandPose.m_DoFArray[i] += w * pose.m_LeftHandPose.m_DoFArray[i];
            result.m_RightHandPose.m_DoFArray[i] += w * pose.m_RightHandPose.m_DoFArray[i];
        }
        for (int g = 0; g < kGoalCount; ++g)
        {
            xform& x = result.m_GoalArray[g].m_X;
            x.t = x.t + pose.m_GoalArray[g].m_X.t * w;
            x.q = x.q + QAlign(x.q, pose.m_GoalArray[g].m_X.q) * w;
        }
        result.m_RootX.t = result.m_RootX.t + pose.m_RootX.t * w;
        result.m_RootX.q = result.m_RootX.q + QAlign(result.m_RootX.q, pose.m_RootX.q) * w;
        sum += w;
    }
    const float rest = Clamp(1.0f - sum, 0.0f, 1.0f);
    for (HumanGoal& goal : result.m_GoalArray)
        goal.m_X.q = QNormalize(goal.m_X.q + float4(0, 0, 0, rest));
    result.m_RootX.q = QNormalize(result.m_RootX.q + float4(0, 0, 0, rest));
}

void HumanPoseOverrideBlend(HumanPose& pose, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    const bool copy = weight >= 1.0f;
    auto blend = [&](float& value, float from) { value = copy ? from : (1.0f - weight) * value + weight * from; };
    for (int k = 0; k < kBodyMuscleCount; ++k)
        if (HumanPoseMaskBit(mask, uint32_t(k) + 1))
            blend(pose.m_DoFArray[k], source.m_DoFArray[k]);
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        if (HumanPoseMaskBit(mask, kLeftHandBit))
            blend(pose.m_LeftHandPose.m_DoFArray[i], source.m_LeftHandPose.m_DoFArray[i]);
        if (HumanPoseMaskBit(mask, kRightHandBit))
            blend(pose.m_RightHandPose.m_DoFArray[i], source.m_RightHandPose.m_DoFArray[i]);
    }
    auto blendX = [&](xform& x, const xform& from) {
        if (copy)
            x = from;
        else
            XformLerp(x, from, weight);
    };
    for (int g = 0; g < kGoalCount; ++g)
        if (HumanPoseMaskBit(mask, kFirstGoalBit + uint32_t(g)))
            blendX(pose.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
    if (HumanPoseMaskBit(mask, 0))
        blendX(pose.m_RootX, source.m_RootX);
}

void HumanPoseAdditiveBlend(HumanPose& pose, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    for (int k = 0; k < kBodyMuscleCount; ++k)
        if (HumanPoseMaskBit(mask, uint32_t(k) + 1))
            pose.m_DoFArray[k] += weight * source.m_DoFArray[k];
    for (int i = 0; i < kHandMuscleCount; ++i)
    {
        if (HumanPoseMaskBit(mask, kLeftHandBit))
            pose.m_LeftHandPose.m_DoFArray[i] += weight * source.m_LeftHandPose.m_DoFArray[i];
        if (HumanPoseMaskBit(mask, kRightHandBit))
            pose.m_RightHandPose.m_DoFArray[i] += weight * source.m_RightHandPose.m_DoFArray[i];
    }
    for (int g = 0; g < kGoalCount; ++g)
        if (HumanPoseMaskBit(mask, kFirstGoalBit + uint32_t(g)))
            XformAdditive(pose.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X, weight);
    if (HumanPoseMaskBit(mask, 0))
        XformAdditive(pose.m_RootX, source.m_RootX, weight);
}

bool HumanHasBone(const Human& human, int bone) { return human.m_HumanBoneIndex[bone] >= 0; }

float4 HumanBonePosition(const Human& human, const SkeletonPose& global, int bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0 || uint32_t(node) >= global.m_XCount)
        return float4(0, 0, 0, 0);
    return global.m_X[uint32_t(node)].t;
}

float4 HumanBoneMassPoint(const Human& human, const SkeletonPose& global, int bone)
{
    auto P = [&](int b) { return HumanBonePosition(human, global, b); };
    switch (bone)
    {
    case kHips:
        return (P(1) + P(2) + P(7)) * (1.0f / 3.0f);
    case kLeftUpperLeg:
        return Mid(P(1), P(3));
    case kRightUpperLeg:
        return Mid(P(2), P(4));
    case kLeftLowerLeg:
        return Mid(P(3), P(5));
    case kRightLowerLeg:
        return Mid(P(4), P(6));
    case kSpine:
        return HumanHasBone(human, kChest) ? Mid(P(7), P(8)) : P(7) * 0.1f + (P(13) + P(14)) * 0.45f;
    case kChest:
        if (HumanHasBone(human, kNeck) && HumanHasBone(human, kLeftShoulder) && HumanHasBone(human, kRightShoulder))
            return (P(8) + P(9) + P(11) + P(12)) * 0.25f;
        return (P(8) + P(13) + P(14)) * (1.0f / 3.0f);
    case kNeck:
        return Mid(P(9), P(10));
    case kLeftShoulder:
        return Mid(P(11), P(13));
    case kRightShoulder:
        return Mid(P(12), P(14));
    case kLeftUpperArm:
        return Mid(P(13), P(15));
    case kRightUpperArm:
        return Mid(P(14), P(16));
    case kLeftLowerArm:
        return Mid(P(13), P(17));
    case kRightLowerArm:
        return Mid(P(16), P(18));
    default:
        return P(bone);
    }
}

float4 HumanComputeBodyOrientation(const Human& human, const SkeletonPose& global)
{
    auto P = [&](int b) { return HumanBonePosition(human, global, b); };
    const float4 up = Normalize3(Mid(P(13), P(14)) - Mid(P(1), P(2)));
    const float4 right = Normalize3((P(2) - P(1)) + (P(14) - P(13)));
    const float4 Y = up;
    const float4 Z = Cross(right, up);
    const float4 X = Cross(Y, Z);
    // Columns X, Y, Z: m_rc = row r of column c.
    const float m00 = X.x, m10 = X.y, m20 = X.z;
    const float m01 = Y.x, m11 = Y.y, m21 = Y.z;
    const float m02 = Z.x, m12 = Z.y, m22 = Z.z;
    float4 q;
    if (m00 >= 0.0f && m11 + m22 >= 0.0f)
        q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
    else if (m00 >= 0.0f)
        q = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else if (m11 - m22 >= 0.0f)
        q = float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
    else
        q = float4(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    q = QNormalize(q);
    return QNormalize(QMul(q, QConj(human.m_RootX.q)));
}

xform HumanComputeRootX(const Human& human, const SkeletonPose& global)
{
    float mass = 0.0f;
    float4 point(0, 0, 0, 0);
    for (int k = 0; k < kHumanBoneCount; ++k)
    {
        if (!HumanHasBone(human, k))
            continue;
        mass += human.m_HumanBoneMass[k];
        point = point + HumanBoneMassPoint(human, global, k) * human.m_HumanBoneMass[k];
    }
    xform x;
    // Masses that sum to nothing (or are not numbers) leave the centre at the origin.
    if (mass != 0.0f && std::isfinite(mass))
        x.t = point * (1.0f / mass);
    if (!IsFinite(x.t))
        x.t = float4(0, 0, 0, 0);
    x.t.w = 0.0f;
    x.q = HumanComputeBodyOrientation(human, global);
    return x;
}

void HumanPoseFoldMissingBones(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    auto fold = [&](int into, int from, float k) {
        m[into] += k * m[from];
        m[from] = 0.0f;
    };
    if (!HumanHasBone(human, kNeck))
        for (int i = 0; i < 3; ++i)
            fold(9 + i, 6 + i, 1.0f);
    if (!HumanHasBone(human, kChest))
        for (int i = 0; i < 3; ++i)
            fold(0 + i, 3 + i, 1.0f);
    if (!HumanHasBone(human, kLeftShoulder))
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (!HumanHasBone(human, kRightShoulder))
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

float4 HumanGoalAxisRotation(int goal) { return kGoalAxisRotations[goal]; }

float4 HumanGoalMiddleBonePosition(const Human& human, const SkeletonPose& global, int goal)
{
    return HumanBonePosition(human, global, kLimbs[goal].middleBone);
}

void HumanBoneMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local, int bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (node < 0 || skeleton == nullptr)
        return;
    const int32_t* muscles = kBoneMuscles[bone];
    auto value = [&](int32_t m) { return m >= 0 ? pose.m_DoFArray[m] : 0.0f; };
    SkeletonSetMuscles(*skeleton, local, float4(value(muscles[2]), value(muscles[1]), value(muscles[0]), 0.0f), node);
}

void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& local)
{
    for (int f = 0; f < kFingerCount; ++f)
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * 3 + p];
            if (node < 0)
                continue;
            const float* m = pose.m_DoFArray + f * 4;
            const float y = p == 0 ? m[1] : 0.0f;
            const float z = p == 0 ? m[0] : m[p + 1];
            SkeletonSetMuscles(skeleton, local, float4(0.0f, y, z, 0.0f), node);
        }
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    for (int bone = 1; bone < kHumanBoneCount; ++bone)
        HumanBoneMusclesToSkeletonPose(human, pose, local, bone);
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr)
        return;
    if (human.m_HasLeftHand && human.m_LeftHand.Get())
        HandPoseToSkeletonPose(*human.m_LeftHand, *skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && human.m_RightHand.Get())
        HandPoseToSkeletonPose(*human.m_RightHand, *skeleton, pose.m_RightHandPose, local);
}

void HumanPoseRetargetToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* secondPose,
                                 const xform& avatarX, HumanPose& avatarPose, SkeletonPose& local,
                                 SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* defaultPose = human.m_SkeletonPose.Get();
    const float scale = human.m_Scale;
    HumanPoseCopy(avatarPose, pose);
    avatarPose.m_RootX.t = avatarPose.m_RootX.t * scale;
    avatarPose.m_RootX = XMul(avatarX, avatarPose.m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform x = (secondPose ? *secondPose : pose).m_GoalArray[g].m_X;
        x.t = x.t * scale;
        x = XMul(avatarX, x);
        if (g < 2 && skeleton)
        {
            const Axes* axes = SkeletonNodeAxes(*skeleton, human.m_HumanBoneIndex[g == 0 ? kLeftFoot : kRightFoot]);
            const float length = axes ? axes->m_Length : 0.0f;
            x.t = x.t - QRotate(x.q, float4(length * x.s.x, 0, 0, 0));
        }
        avatarPose.m_GoalArray[g].m_X = x;
    }
    if (skeleton == nullptr || defaultPose == nullptr || skeleton->m_NodeCount == 0 || local.m_XCount == 0 ||
        global.m_XCount == 0)
        return;
    SkeletonPoseCopy(*defaultPose, local);
    HumanPoseFoldMissingBones(human, avatarPose);
    HumanPoseToSkeletonPose(human, avatarPose, local);
    SkeletonPoseLocalToGlobal(*skeleton, local, global);
    const xform body = HumanComputeRootX(human, global);
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (hips >= 0 && uint32_t(hips) < local.m_XCount && uint32_t(hips) < global.m_XCount)
    {
        const xform& globalHips = global.m_X[uint32_t(hips)];
        local.m_X[uint32_t(hips)] = XInvMulNoScale(body, globalHips);
        local.m_X[uint32_t(hips)].s = globalHips.s;
    }
    if (secondPose)
    {
        HumanPoseCopy(avatarPose, *secondPose, 1);
        HumanPoseFoldMissingBones(human, avatarPose);
        HumanPoseToSkeletonPose(human, avatarPose, local);
    }
    local.m_X[0] = avatarPose.m_RootX;
}
} // namespace movarin

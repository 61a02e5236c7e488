// The muscle clip: the runtime form of a clip that the animator samples (streamed, dense and
// constant curves and the description of their values), the humanoid delta pose, root-motion start
// transforms and speeds, and the loop and mirror settings. A Movarin blob in the clip's allocator.
#pragma once

#include <cstdint>

#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/Animation/movarin/ValueArrayConstant.h"

namespace movarin
{
// m_X and m_HintT have no initializer here, so a fresh goal takes their starting values from the
// xform and float4 types, while the three weights start at zero.
struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float4 m_HintT;
    float m_HintWeightT = 0.0f;

    static constexpr uint64_t kMinStoredSize = 80;
    static const char* GetTypeString() { return "HumanGoal"; }
    // One template handles whatever transfer type is passed in, so a field added to the struct
    // must also be named here or no transfer will see it. A transfer that works by position also
    // depends on the order of these calls.
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

// The muscle array is a fixed member sized by kHandMuscleCount, not a blob array with its own
// count, so changing that constant changes the record that is transferred.
struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandMuscleCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(m_DoFArray, "m_DoFArray", transfer);
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

// Sizes m_GoalArray inside HumanPose, so a change here alters every HumanPose and each record that
// embeds one.
constexpr int kGoalCount = 4;

// Everything is held by value: the goals, both hands and the muscle values sit inside the record
// with no OffsetPtr. A ClipMuscleConstant therefore contains its whole delta pose, and no part of
// it can be null.
struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kBodyMuscleCount] = {};

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(m_GoalArray, "m_GoalArray", transfer);
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(m_DoFArray, "m_DoFArray", transfer);
    }
};

// Frames of {time, key count, keys of {curve index, a, b, c, d}} as 32-bit words.
struct StreamedClip
{
    // Counts 32-bit words, not bytes. A frame with two keys takes 2 + 2 * 5 = 12 words.
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    // Upper bound for the curve index in each key. Validation also requires it to be at most
    // dataSize / 5, so 12 words allow no more than two curves.
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(dataSize, data, "data", transfer);
        transfer.Transfer(curveCount, "curveCount");
    }
};

// m_FrameCount frames of m_CurveCount samples, frame-major.
struct DenseClip
{
    // Signed, so validation rejects negative counts before the value is widened and multiplied.
    // Zero is accepted only when there are no curves either.
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    // Number of floats, which must be at least frames times curves. Ten frames of three curves
    // need 30, and curve 2 of frame 4 lies at 4 * 3 + 2 = 14.
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(m_SampleArraySize, m_SampleArray, "m_SampleArray", transfer);
    }
};

// Holds one float per curve with no time or key data, so dataSize doubles as the curve count when
// values are numbered.
struct ConstantClip
{
    uint32_t dataSize = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(dataSize, data, "data", transfer);
    }
};

// The three stores split one run of value indices between them, so changing the curve count of one
// shifts the indices of those numbered after it.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

// Values are numbered streamed first, then dense, then constant.
inline uint32_t ClipCurveCount(const Clip& clip)
{
    // With 3 streamed, 2 dense and 4 constant curves the count is 9: values 0 to 2 are streamed, 3
    // and 4 dense, 5 to 8 constant.
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    // Two four-byte floats.
    static constexpr uint64_t kMinStoredSize = 8;
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float4 m_AverageSpeed;
    // May be null. Validation then counts no values, so the only entry it accepts in m_IndexArray
    // is -1.
    OffsetPtr<Clip> m_Clip;
    // Validation rejects a NaN in either time but does not compare the two.
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    // Each entry is a value index in the clip's streamed, dense, constant numbering, or -1 for no
    // value. With 9 values, 8 is the highest index that passes.
    int32_t m_IndexArray[kHumanCurveCount];
    // When this is not zero, entries of m_IndexArray must lie below it as well as below the clip's
    // value count. Zero means there are no deltas and lifts that second bound.
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    // The one flag that starts out true.
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        // Zero would name the clip's first value, so each entry has to be set to -1 explicitly to
        // start unbound.
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TF>
    void Transfer(TF& transfer);
};

template<class TF>
void ClipMuscleConstant::Transfer(TF& transfer)
{
    // Data of version 1 is still accepted and is patched at the loop flags below.
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    TransferStaticArray(m_IndexArray, "m_IndexArray", transfer);
    TransferBlobArray(m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta", transfer);
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    // Must be transferred before the version 1 conversion that follows, which copies it into
    // m_LoopTime. Converting any earlier would copy the constructor's false instead of the stored
    // value.
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Version 1 had no loop-time flag of its own: looping followed the loop blend.
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
        m_LoopTime = m_LoopBlend;
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Closes the run of flags, so that whatever is transferred after this record starts on an
    // aligned position.
    transfer.Align();
}

// Null when the muscle clip and its clip are self-consistent (every index names a value, the
// streamed frames fit their data and name their curves, the dense samples cover their frames, no
// time is NaN); else the first fault found. The sampler relies on it.
const char* ValidateClipMuscleConstant(const ClipMuscleConstant& constant);
} // namespace movarin

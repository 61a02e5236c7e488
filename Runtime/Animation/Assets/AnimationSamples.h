// Sample animation assets made by code: the clips and avatars that tests, fuzz seeds and
// benchmarks read and write. Header only.
#pragma once

#include <cstring>
#include <limits>

#include "Runtime/Animation/Assets/AnimationClip.h"

namespace animsamples
{
using movarin::ClipMuscleConstant;
using movarin::NewBlobArray;
using movarin::NewBlobRecord;

constexpr float kInf = std::numeric_limits<float>::infinity();

inline KeyframeTpl<Quaternionf> RotationKey(float time, Quaternionf value)
{
    KeyframeTpl<Quaternionf> key(time, value);
    key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
    return key;
}

inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// A clip with something in every list and a muscle clip with streamed, dense and constant curves.
inline void FillSampleClip(AnimationClip& clip)
{
    clip.SetName("Swing");
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    clip.SetLegacy(true);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));

    QuaternionCurve rotation;
    rotation.path = "Hips";
    rotation.curve.GetKeys().push_back(RotationKey(0.0f, Quaternionf(0, 0, 0, 1)));
    rotation.curve.GetKeys().push_back(RotationKey(1.0f, Quaternionf(0, 0.70710677f, 0, 0.70710677f)));
    clip.GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.path = "Hips";
    position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 2, 3)));
    clip.GetPositionCurves().push_back(position);
    Vector3Curve scale;
    scale.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(2, 2, 2)));
    clip.GetScaleCurves().push_back(scale);
    FloatCurve flag;
    flag.attribute = "m_IsActive";
    flag.path = "Flag";
    flag.classID = 1;
    flag.curve.GetKeys().push_back(KeyframeTpl<float>(0.0f, 1.0f));
    flag.curve.GetKeys().push_back(KeyframeTpl<float>(1.5f, 0.0f));
    clip.GetFloatCurves().push_back(flag);
    PPtrCurve sprites;
    sprites.attribute = "m_Sprite";
    sprites.path = "Body";
    sprites.classID = 212;
    sprites.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(1234)});
    sprites.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(5678)});
    clip.GetPPtrCurves().push_back(sprites);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "OnHit";
    event.data = "ball";
    event.objectReferenceParameter = PPtr<Object>(42);
    event.floatParameter = 1.5f;
    event.intParameter = 3;
    event.messageOptions = 1;
    clip.GetEvents().push_back(event);
    clip.GetGenericBindings().push_back(GenericBinding{0x1111, 1, 0, 4, 0, 0});
    clip.GetGenericBindings().push_back(GenericBinding{0x2222, 0x3333, 77, 212, 23, 1});
    clip.GetPPtrCurveMapping().push_back(PPtr<Object>(1234));

    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(2048);
    movarin::memory::ChainedAllocator& allocator = clip.GetAllocator();
    muscle.m_StopTime = 2.0f;
    muscle.m_LoopTime = true;
    muscle.m_Mirror = true;
    muscle.m_AverageSpeed = movarin::float4(3, 0, 4, 0);
    muscle.m_AverageAngularSpeed = 2.0f;
    muscle.m_DeltaPose.m_DoFArray[51] = 0.75f;
    muscle.m_DeltaPose.m_GoalArray[3].m_WeightR = 0.5f;
    muscle.m_IndexArray[13] = 2;
    movarin::Clip* data = NewBlobRecord<movarin::Clip>(allocator);
    // One streamed curve: a key at -inf, then the closing frame at +inf.
    const uint32_t words[] = {FloatBits(-kInf), 1, 0, FloatBits(0), FloatBits(0), FloatBits(1), FloatBits(2),
                              FloatBits(kInf), 0};
    data->m_StreamedClip.dataSize = 9;
    data->m_StreamedClip.data.Set(NewBlobArray<uint32_t>(allocator, 9));
    memcpy(data->m_StreamedClip.data.Get(), words, sizeof(words));
    data->m_StreamedClip.curveCount = 1;
    data->m_DenseClip.m_FrameCount = 2;
    data->m_DenseClip.m_CurveCount = 1;
    data->m_DenseClip.m_SampleRate = 30.0f;
    data->m_DenseClip.m_SampleArraySize = 2;
    data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, 2));
    data->m_DenseClip.m_SampleArray[1] = 5.0f;
    data->m_ConstantClip.dataSize = 1;
    data->m_ConstantClip.data.Set(NewBlobArray<float>(allocator, 1));
    data->m_ConstantClip.data[0] = 7.0f;
    movarin::ValueArrayConstant* binding = NewBlobRecord<movarin::ValueArrayConstant>(allocator);
    binding->m_Count = 3;
    binding->m_ValueArray.Set(NewBlobArray<movarin::ValueConstant>(allocator, 3));
    binding->m_ValueArray[2] = movarin::ValueConstant{0xABCD, 0x1234, 1, 2};
    data->m_Binding.Set(binding);
    muscle.m_Clip.Set(data);
    muscle.m_ValueArrayDeltaCount = 3;
    muscle.m_ValueArrayDelta.Set(NewBlobArray<movarin::ValueDelta>(allocator, 3));
    muscle.m_ValueArrayDelta[2] = movarin::ValueDelta{0.25f, 0.5f};
}

} // namespace animsamples

// Sample animation assets made by code: the clips and avatars that tests, fuzz seeds and
// benchmarks read and write. Header only.
#pragma once

#include <cstring>
#include <limits>

#include <string>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/Avatar.h"

namespace animsamples
{
using movarin::ClipMuscleConstant;
using movarin::NewBlobArray;
using movarin::NewBlobRecord;

// Fills a clip or avatar that the caller hands in. The clip lists are appended to, so filling the
// same clip twice doubles them. Nested data hangs from the asset's constant: records and arrays
// are taken from the asset's own allocator and attached with Set. Counts are fields separate from
// the arrays they describe, so both must be changed together. Streamed curves are a flat run of
// 32-bit words mixing integers with float bit patterns, closed by a frame at infinite time.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Zeroes both slopes in all four components. An identity quaternion would not do, as its w of 1
// would be a slope in w.
inline KeyframeTpl<Quaternionf> RotationKey(float time, Quaternionf value)
{
    KeyframeTpl<Quaternionf> key(time, value);
    key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
    return key;
}

inline uint32_t FloatBits(float value)
{
    // Copying the bytes keeps the exact bit pattern: 1.0f gives 0x3F800000. A plain conversion to
    // uint32_t would give 1 instead.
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
    // A turn of 90 degrees about y: half the angle is 45 degrees, and its sine (y) and cosine (w)
    // are both 0.7071.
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

    // The argument is a size in bytes, as the sum in FillLargeClip shows.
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
    // One streamed curve: a key at -1 s, then the closing frame at +inf.
    const uint32_t words[] = {FloatBits(-1.0f), 1, 0, FloatBits(0), FloatBits(0), FloatBits(1), FloatBits(2),
                              FloatBits(kInf), 0};
    // The first frame takes seven words: time, key count 1, curve index 0 and the coefficients 0,
    // 0, 1, 2. The closing frame takes two, its time and a key count of 0.
    data->m_StreamedClip.dataSize = 9;
    data->m_StreamedClip.data.Set(NewBlobArray<uint32_t>(allocator, 9));
    // Copies 9 * 4 = 36 bytes. A word added to the list without raising both nines would be
    // written past the array.
    memcpy(data->m_StreamedClip.data.Get(), words, sizeof(words));
    data->m_StreamedClip.curveCount = 1;
    // Two frames of one curve need 2 * 1 = 2 samples.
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
    // One streamed, one dense and one constant curve make three values. The delta array below has
    // the same length, so another curve means raising both.
    binding->m_Count = 3;
    binding->m_ValueArray.Set(NewBlobArray<movarin::ValueConstant>(allocator, 3));
    binding->m_ValueArray[2] = movarin::ValueConstant{0xABCD, 0x1234, 1, 2};
    data->m_Binding.Set(binding);
    muscle.m_Clip.Set(data);
    muscle.m_ValueArrayDeltaCount = 3;
    muscle.m_ValueArrayDelta.Set(NewBlobArray<movarin::ValueDelta>(allocator, 3));
    muscle.m_ValueArrayDelta[2] = movarin::ValueDelta{0.25f, 0.5f};
}


// A small humanoid: an avatar skeleton of five nodes (root, Hips, Spine, Head and a prop), a human
// skeleton of the three body nodes with a left hand, a handle and a collider, the tables between
// them, a root-motion bone and its skeleton, and the table of strings.
inline void FillSampleAvatar(Avatar& avatar)
{
    using namespace movarin;
    avatar.SetName("Golfer");
    AvatarConstant& constant = avatar.GetOrCreateConstant(2048);
    memory::ChainedAllocator& allocator = avatar.GetAllocator();
    // The three tables run in parallel by node index, and a parent stands before its children:
    // Head is node 3 with parent 2, Spine. The root has -1.
    static const char* const kPaths[] = {"", "Hips", "Hips/Spine", "Hips/Spine/Head", "Prop"};
    static const char* const kNames[] = {"Model", "Hips", "Spine", "Head", "Prop"};
    static const int32_t kParents[] = {-1, 0, 1, 2, 0};
    Skeleton* skeleton = NewSkeleton(5, 1, allocator);
    for (uint32_t i = 0; i < 5; ++i)
    {
        skeleton->m_Node[i].m_ParentId = kParents[i];
        // The ID hashes the whole path, not the bare name: node 2 uses "Hips/Spine" here but
        // "Spine" in m_SkeletonNameIDArray below.
        skeleton->m_ID[i] = StringToHash(kPaths[i]);
    }
    // Points at the one axes entry that the second argument of NewSkeleton asked for.
    skeleton->m_Node[1].m_AxesId = 0;
    skeleton->m_AxesArray[0].m_Length = 0.25f;
    constant.m_AvatarSkeleton.Set(skeleton);
    SkeletonPose* pose = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* defaultPose = NewSkeletonPose(*skeleton, allocator);
    // The x translation equals the node index, so node 3 is at (3, 1, 0, 0) and swapped nodes can
    // be told apart.
    for (uint32_t i = 0; i < 5; ++i)
        pose->m_X[i].t = defaultPose->m_X[i].t = float4(float(i), 1, 0, 0);
    constant.m_AvatarSkeletonPose.Set(pose);
    constant.m_DefaultPose.Set(defaultPose);
    constant.m_SkeletonNameIDCount = 5;
    constant.m_SkeletonNameIDArray.Set(NewBlobArray<uint32_t>(allocator, 5));
    for (uint32_t i = 0; i < 5; ++i)
        constant.m_SkeletonNameIDArray[i] = StringToHash(kNames[i]);

    Human* human = NewBlobRecord<Human>(allocator);
    Skeleton* humanSkeleton = NewSkeleton(3, 0, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Gives the parents -1, 0, 1, a straight chain.
        humanSkeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        // Human node i is avatar node i + 1, so human node 0 carries the ID of Hips. The index
        // tables below must use the same shift.
        humanSkeleton->m_ID[i] = skeleton->m_ID[i + 1];
    }
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(NewSkeletonPose(*humanSkeleton, allocator));
    Hand* left = NewBlobRecord<Hand>(allocator);
    left->m_HandBoneIndex[0] = 2;
    human->m_LeftHand.Set(left);
    // The right hand gets a record too, though only the left hand's flag is set below.
    human->m_RightHand.Set(NewBlobRecord<Hand>(allocator));
    human->m_HandlesCount = 1;
    human->m_Handles.Set(NewBlobArray<Handle>(allocator, 1));
    human->m_Handles[0].m_ID = 7;
    human->m_ColliderCount = 1;
    human->m_ColliderArray.Set(NewBlobArray<Collider>(allocator, 1));
    human->m_ColliderArray[0].m_MaxLimitZ = 30.0f;
    human->m_HumanBoneIndex[0] = 0;
    human->m_HumanBoneIndex[7] = 1;
    human->m_HumanBoneIndex[10] = 2;
    human->m_ColliderIndex[0] = 0;
    human->m_Scale = 1.5f;
    human->m_HasLeftHand = true;
    constant.m_Human.Set(human);

    constant.m_HumanSkeletonIndexCount = 3;
    constant.m_HumanSkeletonIndexArray.Set(NewBlobArray<int32_t>(allocator, 3));
    constant.m_HumanSkeletonReverseIndexCount = 5;
    constant.m_HumanSkeletonReverseIndexArray.Set(NewBlobArray<int32_t>(allocator, 5));
    // This table and the next loop's are inverses. Avatar to human is -1, 0, 1, 2, -1, where -1
    // marks the root and the prop, which have no human node; human to avatar is 1, 2, 3. Avatar
    // node 3 gives 2, and entry 2 gives 3 back.
    for (uint32_t i = 0; i < 5; ++i)
        constant.m_HumanSkeletonReverseIndexArray[i] = i >= 1 && i <= 3 ? int32_t(i) - 1 : -1;
    for (uint32_t i = 0; i < 3; ++i)
        constant.m_HumanSkeletonIndexArray[i] = int32_t(i) + 1;
    constant.m_RootMotionBoneIndex = 1;
    constant.m_RootMotionBoneX.t = float4(0, 1, 0, 0);
    // Made with the same 5 nodes and 1 axes entry as the avatar skeleton, whose contents are
    // copied into it.
    Skeleton* rootMotion = NewSkeleton(5, 1, allocator);
    CopySkeletonContents(*skeleton, *rootMotion);
    constant.m_RootMotionSkeleton.Set(rootMotion);
    SkeletonPose* rootMotionPose = NewSkeletonPose(*rootMotion, allocator);
    // Has to follow the loop that fills the pose, or the translations would be missing from the
    // copy.
    CopyPoseXforms(*pose, *rootMotionPose);
    constant.m_RootMotionSkeletonPose.Set(rootMotionPose);
    constant.m_RootMotionSkeletonIndexCount = 5;
    constant.m_RootMotionSkeletonIndexArray.Set(NewBlobArray<int32_t>(allocator, 5));
    // The root-motion skeleton copies the avatar skeleton node for node, so each index maps to
    // itself.
    for (uint32_t i = 0; i < 5; ++i)
        constant.m_RootMotionSkeletonIndexArray[i] = int32_t(i);

    // Uses the same hash as m_ID, so a node's ID finds its path here.
    for (const char* path : kPaths)
        avatar.GetTOS()[StringToHash(path)] = path;
}

// A clip of generated size: floatCurves float curves of keys keys each, and a muscle clip whose
// streamed clip holds about streamedWords words (frames of eight keys) and whose dense clip holds
// denseSamples samples.
inline void FillLargeClip(AnimationClip& clip, int floatCurves, int keys, uint32_t streamedWords, uint32_t denseSamples)
{
    using namespace movarin;
    clip.SetName("Large");
    for (int c = 0; c < floatCurves; ++c)
    {
        FloatCurve curve;
        curve.attribute = "m_Value";
        curve.path = "Node" + std::to_string(c);
        curve.classID = 1;
        // Keys are 1/30 s apart and values cycle through 0 to 6: key 8 is at about 0.267 s with
        // value 1.
        for (int k = 0; k < keys; ++k)
            curve.curve.GetKeys().push_back(KeyframeTpl<float>(float(k) / 30.0f, float(k % 7)));
        clip.GetFloatCurves().push_back(curve);
    }
    // Four bytes for each streamed word and dense sample, plus 4096 for the rest: 1000 words and
    // 100 samples ask for 8496 bytes.
    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(streamedWords * 4 + denseSamples * 4 + 4096);
    memory::ChainedAllocator& allocator = clip.GetAllocator();
    Clip* data = NewBlobRecord<Clip>(allocator);
    const uint32_t keysPerFrame = 8;
    // Time and key count, then a curve index and four coefficients per key: 2 + 5 * 8 = 42 words.
    const uint32_t frameWords = 2 + 5 * keysPerFrame;
    // Rounds down to whole frames: 1000 words give 23 frames and a dataSize of 23 * 42 + 2 = 968.
    // Below 42 words only the closing frame is left.
    const uint32_t frames = streamedWords / frameWords;
    data->m_StreamedClip.curveCount = keysPerFrame;
    data->m_StreamedClip.dataSize = frames * frameWords + 2;
    data->m_StreamedClip.data.Set(NewBlobArray<uint32_t>(allocator, data->m_StreamedClip.dataSize));
    uint32_t* words = data->m_StreamedClip.data.Get();
    uint32_t at = 0;
    // The writes must fill dataSize exactly, 42 words per turn and two after the loop. A change to
    // the frame layout must also go into frameWords, or the writes no longer fit the array.
    for (uint32_t f = 0; f < frames; ++f)
    {
        words[at++] = FloatBits(float(f) / 30.0f);
        words[at++] = keysPerFrame;
        for (uint32_t k = 0; k < keysPerFrame; ++k)
        {
            words[at++] = k;
            for (int coefficient = 0; coefficient < 4; ++coefficient)
                words[at++] = FloatBits(float(coefficient + k));
        }
    }
    words[at++] = FloatBits(kInf);
    words[at++] = 0;
    data->m_DenseClip.m_CurveCount = 10;
    // The remainder is dropped here and in the array size alike, so they agree: 25 samples give 2
    // frames and an array of 20.
    data->m_DenseClip.m_FrameCount = int32_t(denseSamples / 10);
    data->m_DenseClip.m_SampleRate = 30.0f;
    data->m_DenseClip.m_SampleArraySize = denseSamples / 10 * 10;
    data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, data->m_DenseClip.m_SampleArraySize));
    muscle.m_Clip.Set(data);
}
} // namespace animsamples

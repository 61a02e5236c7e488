// Fuzz target of the stored animation clip. Byte 0 picks the read (0 native stream, 1 byte-swapped
// stream, 2 converting read over the clip's own type tree); the rest is the stored clip. A read
// either keeps a clip whose muscle clip is self-consistent or leaves it empty; the clip is then
// used and sampled as the players use it, its human pose poses a test humanoid through the human
// passes (never a non-finite node), it is played as a legacy clip on a small scene (every curve
// name through the legacy binder: transforms, active flags, fields, material attributes and
// blend-shape channels), and it is written back, and the written form must read back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/ClipMotion.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/HumanTestRig.h"
#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/Animation/fuzz/HumanFuzzPasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
const movarin::AvatarConstant* s_Rig = nullptr;
Mesh* s_Shapes = nullptr;
double s_Now = 0.0;

double FuzzClock() { return s_Now; }

// The body's mesh: two blend-shape channels for "blendShape." curves to find.
Mesh* MakeShapes()
{
    Mesh* mesh = Object::Produce<Mesh>();
    for (const char* name : {"bulge", "flat"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        channel.frameIndex = int32_t(mesh->GetBlendShapeData().shapes.size());
        channel.frameCount = 1;
        mesh->GetBlendShapeData().channels.push_back(channel);
        mesh->GetBlendShapeData().shapes.push_back(MeshBlendShape());
        mesh->GetBlendShapeData().fullWeights.push_back(100);
    }
    return mesh;
}

// A body with a skinned renderer and a child "Club" with a mesh renderer of two (empty) material
// slots, animated by the clip as a legacy one for a few steps.
void PlayAsLegacy(AnimationClip& clip)
{
    const bool legacy = clip.IsLegacy();
    clip.SetLegacy(true);
    GameObject& body = CreateGameObjectWithComponents("Body", "Transform", "SkinnedMeshRenderer", "Animation", nullptr);
    GameObject& club = CreateGameObjectWithComponents("Club", "Transform", "MeshRenderer", nullptr);
    club.GetTransform().SetParent(&body.GetTransform());
    body.QueryComponent<SkinnedMeshRenderer>()->SetMesh(s_Shapes);
    club.QueryComponent<MeshRenderer>()->SetMaterialCount(2);
    Animation& animation = *body.QueryComponent<Animation>();
    animation.GetAnimations().push_back(PPtr<AnimationClip>(&clip));
    SetAnimationClock(&FuzzClock);
    if (AnimationState* state = animation.GetStateCount() > 0 ? animation.GetStateAtIndex(0) : nullptr)
    {
        animation.Play(*state, Animation::kStopSameLayer);
        for (int step = 0; step < 3; ++step)
        {
            s_Now += 0.4;
            animation.UpdateAnimation(s_Now);
        }
    }
    SetAnimationClock(nullptr);
    DestroyGameObjectHierarchy(body);
    clip.SetLegacy(legacy);
}

void UseClip(AnimationClip& clip)
{
    clip.Awake(kDidLoadFromDisk);
    const std::pair<float, float> range = clip.GetRange();
    VELTO_FUZZ_CHECK(!std::isnan(range.first) && !std::isnan(range.second), "a read clip has a range");
    clip.HasHumanoidCurves();
    clip.GetApparentSpeed();
    for (FloatCurve& curve : clip.GetFloatCurves())
        curve.curve.Evaluate(range.first + 0.5f * (range.second - range.first));
    for (QuaternionCurve& curve : clip.GetRotationCurves())
        curve.curve.EvaluateClamped(range.second);
    PlayAsLegacy(clip);
    movarin::ClipMuscleConstant* muscle = clip.GetMuscleClipObject();
    if (muscle == nullptr)
        return;
    VELTO_FUZZ_CHECK(movarin::ValidateClipMuscleConstant(*muscle) == nullptr, "a kept muscle clip is sound");
    if (muscle->m_Clip.IsNull())
        return;
    // Sampled forward through the clip, then back to its start, as an animator's state plays it.
    const movarin::Clip& sampled = *muscle->m_Clip;
    const uint32_t curves = movarin::ClipCurveCount(sampled);
    movarin::memory::MovarinAllocator allocator(MemoryLabel::TempAlloc);
    movarin::ClipMemory* memory = movarin::CreateClipMemory(sampled, curves, allocator);
    movarin::ClipOutput* output = movarin::CreateClipOutput(curves, allocator);
    if (memory && output)
        for (float t : {0.0f, 0.5f, 1.0f, 2.0f, 0.0f})
        {
            const float time = muscle->m_StartTime + t * (muscle->m_StopTime - muscle->m_StartTime);
            movarin::EvaluateClip(sampled, time, *memory, *output);
            movarin::EvaluateClipCurve(sampled, time, *memory, curves);
        }
    // The last sample as a human pose, mirrored there and back, posing the test humanoid.
    if (memory && output && s_Rig)
    {
        movarin::HumanPose pose;
        movarin::HumanPoseInit(pose);
        movarin::HumanPoseFromSamples(*muscle, output->m_Values, output->m_Count, pose);
        if (muscle->m_Mirror)
            movarin::HumanPoseMirror(pose);
        humanfuzz::RunHumanPasses(*s_Rig, pose, pose);
        movarin::HumanPoseMirror(pose);
        pose.m_GoalArray[0].m_WeightT = pose.m_GoalArray[1].m_HintWeightT = 1.0f;
        pose.m_LookAtWeight = movarin::float4(1, 1, 1, 1);
        humanfuzz::RunHumanPasses(*s_Rig, pose, pose);

        // Its root motion for a frame, generic and human, looping back, mirrored, towards each target.
        for (int variant = 0; variant < 3; ++variant)
        {
            movarin::ClipEvalInput input;
            input.m_PreviousStateTime = variant == 1 ? 1.75f : 0.25f;
            input.m_StateTime = variant == 1 ? 1.25f : 0.5f;
            input.m_Speed = variant == 1 ? -1.0f : (variant == 2 ? 0.0f : 1.0f);
            input.m_Mirror = uint8_t(variant == 1);
            input.m_TargetIndex = variant * 2 + 1;
            input.m_TargetTime = variant == 0 ? 1.0f : 0.25f;
            movarin::MotionDeltaRecord motion;
            movarin::EvaluateGenericClipMotion(*muscle, input, motion, *memory);
            movarin::SamplePreviousMotion(*muscle, input, motion, *memory);
            movarin::EvaluateHumanClipMotion(*muscle, input, output->m_Values, output->m_Count, motion, pose, *memory);
            humanfuzz::RunHumanPasses(*s_Rig, pose, pose);
        }
    }
    movarin::DestroyClipOutput(output, allocator);
    movarin::DestroyClipMemory(memory, allocator);
}

// Compression quantizes rotation keys by truncation, so a compressed clip written twice may differ
// in its packed times and values; its curves and keys still read back.
bool IsLossy(AnimationClip& clip) { return clip.GetCompressed() && !clip.GetRotationCurves().empty(); }

bool ReadsBack(AnimationClip& clip, AnimationClip& again)
{
    if (again.GetRotationCurves().size() != clip.GetRotationCurves().size())
        return false;
    for (size_t i = 0; i < clip.GetRotationCurves().size(); ++i)
        if (again.GetRotationCurves()[i].curve.GetKeyCount() != clip.GetRotationCurves()[i].curve.GetKeyCount())
            return false;
    return again.GetFloatCurves().size() == clip.GetFloatCurves().size() &&
           again.GetEvents().size() == clip.GetEvents().size() &&
           (again.GetMuscleClipObject() != nullptr) == (clip.GetMuscleClipObject() != nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!LinkAnimationAssetClasses())
        return 0;
    KeepRegistrationsLinked({&RegisterClass_Animation, &RegisterClass_Mesh, &RegisterClass_MeshRenderer,
                             &RegisterClass_SkinnedMeshRenderer});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    s_Shapes = MakeShapes();
    // The rig's memory lasts to the program's end and is freed with the allocator.
    static movarin::memory::ChainedAllocator s_RigAllocator(1 << 16);
    s_Rig = movarin::humantest::MakeRigAvatar(s_RigAllocator);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzStoredAnimationAsset<AnimationClip>(data, size, UseClip, ReadsBack, IsLossy);
}

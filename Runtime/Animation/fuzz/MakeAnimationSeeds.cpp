// Writes the seed corpora of the animation fuzz targets through the engine's own writer: sample
// clips (full, compressed, empty, legacy curve names), avatars (a humanoid, an empty one) and controllers (the sample,
// an empty one), animators (a default one, one with every mode and flag set) and legacy animation
// components (a default one, one with clips, culling and every flag set), each in the three read kinds.
#include <cstdio>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/Evaluation/HumanTestRig.h"
#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"

void RegisterClass_Animator();

namespace
{
void WriteAllKinds(const std::string& folder, const char* name, Object& object)
{
    for (uint8_t kind = 0; kind < 3; ++kind)
        WriteAnimationSeed(folder + "/" + name + (kind ? "_" + std::to_string(kind) : std::string()), kind, object);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: fuzz_animation_seeds <corpus folder>\n");
        return 1;
    }
    if (!LinkAnimationAssetClasses())
        return 1;
    KeepRegistrationsLinked({&RegisterClass_Animator, &RegisterClass_Animation});
    StartFuzzObjectClasses(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    const std::string clips = std::string(argv[1]) + "/storedclips";

    AnimationClip& full = *Object::Produce<AnimationClip>();
    animsamples::FillSampleClip(full);
    WriteAllKinds(clips, "sample", full);

    AnimationClip& compressed = *Object::Produce<AnimationClip>();
    animsamples::FillSampleClip(compressed);
    compressed.SetCompressed(true);
    WriteAllKinds(clips, "compressed", compressed);

    // Muscle and goal curves, a mirrored loop with its root settings.
    AnimationClip& muscles = *Object::Produce<AnimationClip>();
    animsamples::FillSampleClip(muscles);
    movarin::ClipMuscleConstant& muscle = *muscles.GetMuscleClipObject();
    for (int k = 0; k < 3; ++k)
    {
        muscle.m_IndexArray[42 + 18 + k] = k; // the left upper leg's three muscles
        muscle.m_IndexArray[14 + k] = k;      // the left foot goal's position
    }
    muscle.m_LoopBlendPositionY = true;
    muscle.m_OrientationOffsetY = 370.0f;
    muscle.m_HeightFromFeet = true;
    WriteAllKinds(clips, "muscles", muscles);

    AnimationClip& empty = *Object::Produce<AnimationClip>();
    WriteAllKinds(clips, "empty", empty);

    // A legacy clip whose curves name what the legacy binder resolves on the target's scene: a
    // blend-shape channel and one the mesh lacks, material attributes and a child's active flag.
    AnimationClip& named = *Object::Produce<AnimationClip>();
    named.SetName("named");
    named.SetLegacy(true);
    struct Named
    {
        const char* path;
        int classID;
        const char* attribute;
    };
    for (const Named& n : {Named{"", 137, "blendShape.flat"}, Named{"", 137, "blendShape.none"},
                           Named{"Club", 21, "_Color.r"}, Named{"Club", 21, "[1]._Glossiness"},
                           Named{"Club", 21, "_MainTex.offset.y"}, Named{"Club", 1, "m_IsActive"}})
    {
        FloatCurve curve;
        curve.path = n.path;
        curve.classID = n.classID;
        curve.attribute = n.attribute;
        curve.curve.AddKey(KeyframeTpl<float>(0.0f, 40.0f));
        curve.curve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
        named.GetFloatCurves().push_back(curve);
    }
    WriteAllKinds(clips, "legacy-curve-names", named);

    const std::string avatars = std::string(argv[1]) + "/storedavatars";
    Avatar& human = *Object::Produce<Avatar>();
    animsamples::FillSampleAvatar(human);
    WriteAllKinds(avatars, "humanoid", human);
    // The test humanoid: both legs and arms, spine, chest, neck, head and eyes with axes and limits.
    Avatar& rig = *Object::Produce<Avatar>();
    rig.SetName("Rig");
    movarin::humantest::FillRigAvatar(rig.GetOrCreateConstant(8192), rig.GetAllocator());
    WriteAllKinds(avatars, "rig", rig);
    Avatar& plain = *Object::Produce<Avatar>();
    WriteAllKinds(avatars, "empty", plain);

    const std::string controllers = std::string(argv[1]) + "/storedcontrollers";
    AnimatorController& sample = *Object::Produce<AnimatorController>();
    animsamples::FillSampleController(sample);
    WriteAllKinds(controllers, "sample", sample);
    AnimatorController& bare = *Object::Produce<AnimatorController>();
    WriteAllKinds(controllers, "empty", bare);

    const std::string animators = std::string(argv[1]) + "/storedanimators";
    Animator& plainAnimator = *Object::Produce<Animator>();
    WriteAllKinds(animators, "default", plainAnimator);
    Animator& modes = *Object::Produce<Animator>();
    modes.SetRuntimeAnimatorController(&sample);
    modes.SetCullingMode(Animator::kCullCompletely);
    modes.SetUpdateMode(Animator::kAnimatePhysics);
    modes.SetApplyRootMotion(true);
    modes.SetHasTransformHierarchy(false);
    WriteAllKinds(animators, "modes", modes);

    const std::string legacy = std::string(argv[1]) + "/storedlegacyanimation";
    Animation& plainAnimation = *Object::Produce<Animation>();
    WriteAllKinds(legacy, "default", plainAnimation);
    Animation& clipped = *Object::Produce<Animation>();
    for (AnimationClip* clip : {&full, &compressed, &empty})
        clipped.GetAnimations().push_back(PPtr<AnimationClip>(clip));
    clipped.SetClip(full.GetInstanceID());
    clipped.SetWrapMode(2);
    clipped.SetPlayAutomatically(false);
    clipped.SetAnimatePhysics(true);
    clipped.SetCullingType(Animation::kCullingBasedOnRenderers);
    WriteAllKinds(legacy, "clips", clipped);
    return 0;
}

// Fuzz target of the stored animator. Byte 0 picks the read (0 native stream, 1 byte-swapped
// stream, 2 converting read over the animator's own type tree); the rest is the stored animator.
// Culling and update modes out of range load clamped; the animator is then put on a small scene
// and updated with the references it read (which may name nothing, or an object of another class)
// and again with a sound controller, through both frame and fixed-step phases, and what it kept
// writes and reads back the same.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
GameObject* g_Scene = nullptr;
AnimatorController* g_Controller = nullptr;

void MakeScene()
{
    g_Scene = &CreateGameObjectWithComponents("Golfer", "Transform", nullptr);
    for (const char* name : {"Hips", "Body"})
        CreateGameObjectWithComponents(name, "Transform", nullptr).GetTransform().SetParent(&g_Scene->GetTransform());
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    animsamples::FillSampleClip(clip);
    g_Controller = Object::Produce<AnimatorController>();
    animsamples::FillSampleController(*g_Controller);
    for (PPtr<AnimationClip>& entry : g_Controller->GetAnimationClips())
        entry = &clip;
    g_Controller->Awake(kDidLoadFromDisk);
}

void Frames()
{
    AnimatorManager& manager = *GetAnimatorManager();
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.FixedUpdatePrepare(0.02f);
        manager.FixedUpdateEvaluate(0.02f);
        manager.UpdatePrepare(0.1f, 1.0f, 0.1f);
        manager.UpdateEvaluate(0.1f, 1.0f, 0.1f);
    }
}

void PlayAnimator(Animator& animator)
{
    VELTO_FUZZ_CHECK(animator.GetCullingMode() >= 0 && animator.GetCullingMode() <= 2, "culling modes load clamped");
    VELTO_FUZZ_CHECK(animator.GetUpdateMode() >= 0 && animator.GetUpdateMode() <= 2, "update modes load clamped");
    g_Scene->AddComponentInternal(&animator);
    animator.Awake(kDidLoadFromDisk);
    if (animator.GetRuntimeAnimatorController() == nullptr)
        VELTO_FUZZ_CHECK(!animator.IsInitialized(), "an animator without a controller binds nothing");
    Frames();
    animator.SetRuntimeAnimatorController(g_Controller);
    animator.Play(0);
    animator.SetTrigger(movarin::StringToHash("Jump"));
    Frames();
    animator.Deactivate(0);
    g_Scene->RemoveComponentAtIndex(g_Scene->GetComponentIndex(&animator));
}
} // namespace

void RegisterClass_Animator();

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!LinkAnimationAssetClasses())
        return 0;
    KeepRegistrationsLinked({&RegisterClass_Animator});
    StartFuzzObjectClasses();
    MakeScene();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzStoredAnimationAsset<Animator>(data, size, PlayAnimator, [](Animator& animator, Animator& again) {
        return again.GetCullingMode() == animator.GetCullingMode() &&
               again.GetUpdateMode() == animator.GetUpdateMode() &&
               again.GetControllerInstanceID() == animator.GetControllerInstanceID();
    });
}

// The animation module: publication of MovarinAnimation, the hand-over of early binding
// registrations, and the script components' enabled-flag binding.
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
constexpr int kMonoBehaviourClassID = 114;
// The cache is handed the address of this object, hence the static lifetime.
MonoBehaviourPropertyBinding s_EnabledBinding;
} // namespace

bool MovarinAnimation::ResolveSkeletonIndices(Animator& animator, const uint32_t* nameHashes, int count,
                                              uint16_t* indices)
{
    return ResolveAnimatorSkeletonIndices(animator, nameHashes, count, indices);
}

void MovarinAnimation::RegisterAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    GetGenericBindingCache().RegisterBinding(classID, customType, binding);
}

// The pointer leads to the animator's own fence, not to a copy, so a write through it changes what
// later jobs of the animator wait for.
JobGroupRef* MovarinAnimation::GetAnimatorFence(Animator& animator)
{
    return &animator.GetFence();
}

Animator* MovarinAnimation::AnimatorFromComponent(Component& component)
{
    // The type test makes the cast valid; a component of another class gives null.
    return component.IsDerivedFrom<Animator>() ? static_cast<Animator*>(&component) : nullptr;
}

bool MovarinAnimation::ComputeSkinningPose(Animator& animator, const uint16_t* skeletonIndices, uint16_t rootIndex,
                                           int count, const Matrix4x4f* bindPoses, Matrix4x4f* out)
{
    // Rejected before anything is allocated or waited for; false means that nothing was written to
    // out. A null bindPoses is not rejected here but handed on to the job.
    if (count <= 0 || !skeletonIndices || !out)
        return false;
    // The job below runs on the calling thread, so work still pending on the animator's fence has
    // to finish before the pose is read.
    WaitForJobGroup(animator.GetFence());
    // The job frees its record.
    SkinningPoseJob* job = VELTO_NEW(SkinningPoseJob, MemoryLabel::Animation)();
    job->animator = &animator;
    job->skeletonIndices = skeletonIndices;
    job->rootIndex = rootIndex;
    job->boneCount = count;
    job->bindPoses = bindPoses;
    job->destination = out;
    ::ComputeSkinningPose(job);
    return true;
}

bool MovarinAnimation::ScheduleSkinningPose(Animator& animator, const uint16_t* skeletonIndices, uint16_t rootIndex,
                                            int count, const Matrix4x4f* bindPoses, Matrix4x4f* out,
                                            JobGroupRef& fence)
{
    if (count <= 0 || !skeletonIndices || !out)
        return false;
    // The record holds the caller's pointers, not copies of the arrays. The indices, the bind
    // poses and the destination must therefore stay alive until the returned fence has completed.
    SkinningPoseJob* job = VELTO_NEW(SkinningPoseJob, MemoryLabel::Animation)();
    job->animator = &animator;
    job->skeletonIndices = skeletonIndices;
    job->rootIndex = rootIndex;
    job->boneCount = count;
    job->bindPoses = bindPoses;
    job->destination = out;
    JobGroupRef made;
    // The job is queued behind the work the animator's fence stands for now, so it reads the pose
    // that work leaves.
    ScheduleJobAfter(made, &::ComputeSkinningPose, job, animator.GetFence());
    // The next evaluation of the animator writes the pose this job reads: it waits for the job.
    animator.GetFence() = made;
    // The caller gets the same group that now stands in the animator, and can wait for the output
    // with it.
    fence = made;
    return true;
}

float MonoBehaviourPropertyBinding::ReadFloat(const CurveTarget& target) const
{
    // The cast is unchecked. It relies on Initialize registering this binding under the script
    // component's class ID.
    return GetMonoBehaviourEnabledCurveValue(*static_cast<MonoBehaviour*>(target.targetObject));
}

void MonoBehaviourPropertyBinding::WriteFloat(const CurveTarget& target, float value) const
{
    SetMonoBehaviourEnabledCurveValue(*static_cast<MonoBehaviour*>(target.targetObject), value);
}

bool MonoBehaviourPropertyBinding::AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const
{
    // A refused name leaves the binding untouched. An accepted one is stored as a hash, the form
    // that ResolveTarget compares with.
    if (!GenerateMonoBehaviourEnabledBinding(name, isPPtrCurve))
        return false;
    binding.attribute = movarin::StringToHash(name);
    return true;
}

int32_t MonoBehaviourPropertyBinding::ResolveTarget(Object&, const GenericBinding& binding, uintptr_t& value) const
{
    // A failed match returns without setting value.
    if (binding.isPPtrCurve || binding.attribute != movarin::StringToHash("m_Enabled"))
        return kBindFailed;
    // Reading and writing need just the target object, so there is no offset or index to pass on.
    value = 0;
    return kBindBoolValue;
}

namespace AnimationModule
{
void RegisterModule()
{
    ModuleCallbackArrays& arrays = GetModuleCallbackArrays();
    // Nothing is created yet; Initialize and Cleanup run when the callback arrays are called.
    arrays.initialize.Register(&Initialize);
    arrays.cleanup.Register(&Cleanup);
}

void Initialize()
{
    // An interface that is already published is kept, so a repeated call does not replace it.
    if (GetIAnimation() == nullptr)
        SetIAnimation(VELTO_NEW(MovarinAnimation, MemoryLabel::Animation)());
    GenericBindingCache& cache = GetGenericBindingCache();
    cache.RegisterBinding(kMonoBehaviourClassID, kMonoBehaviourEnabledBinding, &s_EnabledBinding);
    // Bindings registered before the module existed are drained here. The count limits the loop to
    // the entries that were filled in.
    PendingAnimationBinding pending[32];
    const int count = TakePendingAnimationBindings(pending, 32);
    for (int i = 0; i < count; ++i)
        cache.RegisterBinding(pending[i].classID, pending[i].customType, pending[i].binding);
}

void Cleanup()
{
    IAnimation* animation = GetIAnimation();
    // The table is cleared before the delete, so it does not hold a pointer to a destroyed object.
    SetIAnimation(nullptr);
    VELTO_DELETE(animation, MemoryLabel::Animation);
}
} // namespace AnimationModule

void RegisterClass_Animation();
void RegisterBindings_Animation();

void RegisterModule_Animation()
{
    // Linking the module links the legacy component and the bindings, which start-up finds by name.
    KeepRegistrationsLinked({&RegisterClass_Animation, &RegisterBindings_Animation});
    AnimationModule::RegisterModule();
}

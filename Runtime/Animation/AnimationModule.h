// The animation module: its module object (the IAnimation of the module-interface table), the
// registration of the module's callbacks, and the script components' enabled-flag binding.
#pragma once

#include "Runtime/BaseClasses/AnimationBinding.h"

class MovarinAnimation : public IAnimation
{
public:
    bool ResolveSkeletonIndices(Animator& animator, const uint32_t* nameHashes, int count, uint16_t* indices) override;
    void RegisterAnimationBinding(int classID, int customType, IAnimationBinding* binding) override;
    JobGroupRef* GetAnimatorFence(Animator& animator) override;
    Animator* AnimatorFromComponent(Component& component) override;
    bool ComputeSkinningPose(Animator& animator, const uint16_t* skeletonIndices, uint16_t rootIndex, int count,
                             const Matrix4x4f* bindPoses, Matrix4x4f* out) override;
    bool ScheduleSkinningPose(Animator& animator, const uint16_t* skeletonIndices, uint16_t rootIndex, int count,
                              const Matrix4x4f* bindPoses, Matrix4x4f* out, JobGroupRef& fence) override;
};

// The enabled flag of a script component (class 114, custom type 24): "m_Enabled", a bool value.
class MonoBehaviourPropertyBinding : public FloatAnimationBinding
{
public:
    float ReadFloat(const CurveTarget& target) const override;
    void WriteFloat(const CurveTarget& target, float value) const override;
    bool AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const override;
};

enum { kMonoBehaviourEnabledBinding = 24 };

namespace AnimationModule
{
// Puts the initialise and cleanup callbacks into the engine's module callback arrays.
void RegisterModule();
// Publishes the module object and hands the binding registrations made before it to the cache.
void Initialize();
void Cleanup();
} // namespace AnimationModule

void RegisterModule_Animation();

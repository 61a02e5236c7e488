// The controller's merged value layout: the generic bindings of all its clips in one
// ValueArrayConstant, with each clip's maps from a merged value to its own curve, the per-layer
// masks, the parameters that clip curves drive and the constants every clip agrees on; and the
// binding of that layout to one animator's hierarchy (scene targets, the animator's own value
// layout with its defaults read from the scene, the skeleton node map and root-motion layer flags).
#pragma once

#include <cstdint>

#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Evaluation/ValueArray.h"

class AnimationClip;
template<class T>
class PPtr;

namespace movarin
{
struct AvatarConstant;
struct ClipMuscleConstant;
struct ControllerConstant;

// One clip of the controller's clip list as the merged layout sees it. Maps give, per merged
// value of a type, the clip's curve index (-1: the clip does not animate it).
struct ClipBindingEntry
{
    const ClipMuscleConstant* m_Clip = nullptr;
    int32_t m_ClipIndex = -1;
    int32_t m_UsedCurveCount = 0;
    int16_t* m_PositionMap = nullptr;
    int16_t* m_RotationMap = nullptr;
    int16_t* m_ScaleMap = nullptr;
    int16_t* m_FloatMap = nullptr;
    int16_t* m_ObjectMap = nullptr;
    // The clip's object-reference table (instance IDs), indexed by a sampled object curve value.
    const int32_t* m_ObjectReferences = nullptr;
    uint32_t m_ObjectReferenceCount = 0;
};

struct ControllerClipSet
{
    uint32_t m_BlendSlotCount = 2;
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    ClipBindingEntry* m_Clips = nullptr;
    uint32_t m_ParameterCount = 0;
    int32_t* m_ParameterFloatIndex = nullptr; // per parameter, the float value a clip curve drives, -1
    ValueArrayConstant* m_ValueConstant = nullptr;
    ValueArrayMask** m_LayerMasks = nullptr;
    int32_t m_GravityWeightIndex = -1;
    int32_t m_ObjectReferenceStride = -1;
    bool m_HasRootMotion = false;
};

// Built once per controller, from its allocator.
struct ControllerCurveBindings
{
    uint32_t m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_ObjectBindingCount = 0;
    GenericBinding* m_ObjectBindings = nullptr;
    uint32_t m_VaryingTransformCount = 0;
    uint32_t m_TransformBindingCount = 0;
    uint32_t* m_TransformBindings = nullptr; // {path hash, attribute} pairs
    uint32_t m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    ControllerClipSet* m_ClipSet = nullptr;
};

// Per animator.
struct AnimatorValueBindings
{
    ValueArrayConstant* m_DynamicConstant = nullptr;
    ValueArray* m_DefaultValues = nullptr;
    uint32_t m_SkeletonNodeCount = 0;
    int32_t* m_SkeletonNodeMap = nullptr; // per node {position, rotation, scale} value index, -1 none
    uint8_t* m_RootMotionLayerFlags = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const ControllerClipSet* m_ClipSet = nullptr;
};

// Values of one type the 16-bit clip maps can name.
constexpr uint32_t kMaxValuesOfOneType = 32767;

// Null for a null constant, and (with a logged error naming the controller) for a layout whose
// values of one type, or one clip's curves, do not fit the 16-bit maps. clips: the controller's clip
// list in order; a clip that does not resolve contributes nothing.
ControllerCurveBindings* BuildControllerCurveBindings(const ControllerConstant* constant,
                                                      const AnimationClip* const* clips, uint32_t clipCount,
                                                      memory::Allocator& allocator, int32_t instanceID = 0);
// The layout's records live in the controller's allocator; this only forgets them.
ControllerClipSet* CreateControllerClipSet(const ControllerConstant& constant, uint32_t clipCount,
                                           memory::Allocator& allocator);
} // namespace movarin

struct AnimatorCurveTargets
{
    AnimatorCurveTargets() = default;
    AnimatorCurveTargets(const AnimatorCurveTargets&) = delete;
    AnimatorCurveTargets& operator=(const AnimatorCurveTargets&) = delete;

    CurveTargetSet transforms;
    CurveTargetSet floats;
    CurveTargetSet objects;
    // Without a transform hierarchy: per avatar skeleton node, whether its scale is written.
    dynamic_array<uint8_t> needsScale{MemoryLabel::Animation};
    int32_t transformChangeMask = 0;
    bool hasRectTransform = false;
    bool constantOptimisation = false;
    RootTransformBindings root;
    movarin::AnimatorValueBindings values;
};

// With a transform hierarchy the paths resolve to transforms below root; without one only float and
// object-reference targets are bound (transforms follow the skeleton pose). Null when the
// allocator fails.
AnimatorCurveTargets* BindControllerToAnimator(const movarin::ControllerCurveBindings& bindings, Transform& root,
                                               const movarin::AvatarConstant& avatar,
                                               const movarin::ControllerConstant& controller,
                                               bool hasTransformHierarchy, bool allowConstantOptimisation,
                                               movarin::memory::Allocator& allocator);
void ReleaseAnimatorCurveTargets(AnimatorCurveTargets* targets, movarin::memory::Allocator& allocator);

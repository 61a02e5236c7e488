// The runtime records of one animator: the persistent AnimatorMemory with the ControllerMemory it
// points to (state machines, per-layer blending states, layer weights, parameter values), the
// per-frame input, output and workspace, the per-clip sampling memories, and the empty avatar
// constant of an animator without avatar. All come from the animator's allocator.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/ClipMuscleConstant.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animation/Evaluation/ValueArray.h"
#include "Runtime/Animation/movarin/MovarinTypes.h"

namespace movarin
{
struct AvatarConstant;
struct ControllerClipSet;
struct SkeletonPose;

// The motion of a frame or of one layer.
struct alignas(16) MotionDeltaRecord
{
    float m_DeltaTime = 0.0f;
    float4 m_Velocity;
    float4 m_AngularVelocity;
    xform m_PrevMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0.0f;
    float m_PivotXZWeight = 0.0f;
};

struct BlendingState
{
    ValueArray* m_DynamicValuesBlending = nullptr;
    ValueArrayMask* m_DynamicValuesBlendingMask = nullptr;
    MotionDeltaRecord* m_MotionBlending = nullptr; // only when the animator is root-motion capable
    HumanPose* m_HumanPoseBlending = nullptr;      // only with a human avatar
    float m_BlendFactor = 0.0f;
};

// The state machines' memories, values and consumed triggers sit in the evaluation record the
// state machine library steps; the members below name its parts.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    StateMachineMemory** m_StateMachineMemory = nullptr;
    uint32_t m_LayerCount = 0;
    BlendingState* m_InteruptedTransitionsBlendingStateArray = nullptr;
    BlendingState* m_BlendingStateArray = nullptr;
    float* m_LayerWeights = nullptr;
    ValueArray* m_Values = nullptr;
    // 0 never prepared, 1 during the first prepare with time passing, 2 afterwards.
    uint32_t m_FirstEval = 0;
    ControllerEvaluation* m_Evaluation = nullptr;
};

struct alignas(16) AnimatorMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

class StateMachineBehaviourSender;

struct AnimatorFrameInput
{
    GotoStateRequest* m_GotoStateRequests = nullptr; // one per layer once the controller is bound
    uint32_t m_LayerCount = 0;
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_PivotFactor = 1.0f;
    bool m_Feet = false;
    bool m_PoseCopy = false;
    bool m_LinearVelocityBlending = false;
    IStateMachineBehaviourSender* m_BehaviourSender = nullptr;
};

struct AnimatorFrameOutput
{
    ValueArray* m_DynamicValues = nullptr;
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    MotionDeltaRecord* m_MotionOutput = nullptr;
    HumanPose* m_BaseHumanPose = nullptr;
    HumanPose* m_HumanPose = nullptr;
};

// One evaluated clip of a frame, for the animation events and the clip queries.
struct ClipInfoRecord
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_CurrentTime = 0.0f;
    float m_Speed = 1.0f;
    uint32_t m_StateHash = 0;
    uint32_t m_FirstEval = 0;
};
static_assert(sizeof(ClipInfoRecord) == 32, "clip info records are 32 bytes");

struct BlendSlot
{
    ValueArray* m_Values = nullptr;
    MotionDeltaRecord* m_Motion = nullptr;
    HumanPose* m_HumanPose = nullptr;
    float m_Weight = 0.0f;
};

// The largest speeds a foot goal reached in this frame's clips, relative to each clip's motion:
// metres and radians per second of the human's normalised pose.
struct FootStatistics
{
    float linear = 0.0f;
    float angular = 0.0f;
};

struct ControllerScratch
{
    float* m_MotionSetWeights = nullptr;
    uint32_t m_MotionSetWeightCount = 0;
    uint32_t m_BlendSlotCount = 0;
    BlendSlot* m_Slots = nullptr;
    BlendSlot m_LayerResult;
    uint32_t m_ClipInfoCount = 0;
    uint32_t m_ClipInfoCapacity = 0;
    ClipInfoRecord* m_ClipInfo = nullptr;
    ValueArray* m_StartValues = nullptr;
    ValueArray* m_StopValues = nullptr;
    ValueArrayMask* m_ClipMask = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_DefaultsMask = nullptr;
    bool m_IKOnFeet = false;
    FootStatistics m_FootStatistics[2]; // left, right
    // Set by the update phases.
    bool m_FirstPass = false;
    bool m_RetargetPending = false;
    bool m_WritePending = false;
};

struct AnimatorWorkspace
{
    SkeletonPose* m_HumanSkeletonPoses[3] = {};
    SkeletonPose* m_RootMotionPoses[2] = {};
    HumanPose* m_HumanPose = nullptr;
    ControllerScratch* m_ControllerScratch = nullptr;
    xform m_X;
    float m_Scratch[4] = {};
    // Set by the human passes when damaged data gave a non-finite node; the main thread reports it.
    bool m_PoseRepaired = false;
};

struct ClipMemorySet
{
    uint32_t m_ClipCount = 0;
    ClipMemory** m_ClipMemory = nullptr; // null for a clip entry without muscle clip
    ClipOutput* m_ClipOutput = nullptr;   // sized for the largest clip
};

AnimatorMemory* CreateAnimatorMemory(memory::Allocator& allocator);
void DestroyAnimatorMemory(AnimatorMemory* memory, memory::Allocator& allocator);
AnimatorFrameInput* CreateAnimatorFrameInput(memory::Allocator& allocator);
void DestroyAnimatorFrameInput(AnimatorFrameInput* input, memory::Allocator& allocator);
AnimatorWorkspace* CreateAnimatorWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAnimatorWorkspace(AnimatorWorkspace* workspace, memory::Allocator& allocator);
AnimatorFrameOutput* CreateAnimatorFrameOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                               memory::Allocator& allocator);
void DestroyAnimatorFrameOutput(AnimatorFrameOutput* output, memory::Allocator& allocator);
// useConstantCounts: each clip samples only its used curves.
ClipMemorySet* CreateClipMemorySet(const ControllerClipSet& clipSet, bool useConstantCounts,
                                   memory::Allocator& allocator);
void DestroyClipMemorySet(ClipMemorySet* set, memory::Allocator& allocator);
// The avatar constant of an animator without avatar: no skeleton, no human, no root-motion bone.
AvatarConstant* CreateAvatarConstantRuntime(memory::Allocator& allocator);
void DestroyAvatarConstantRuntime(AvatarConstant* avatar, memory::Allocator& allocator);
void FreeBlock(void* block, memory::Allocator& allocator);

MotionDeltaRecord* CreateMotionDeltaRecord(memory::Allocator& allocator);
// Zero times, velocities and weights; identity transforms.
void ResetMotionDeltaRecord(MotionDeltaRecord& record);
HumanPose* CreateHumanPose(memory::Allocator& allocator);
bool HasHumanSkeleton(const AvatarConstant& avatar);
} // namespace movarin

// The runtime records of one animator.
#include "Runtime/Animation/AnimatorRecords.h"

#include <algorithm>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/ControllerBindings.h"

namespace movarin
{
// Allocates and frees the memory blocks of one animator; a block must go back to the allocator it
// came from. The avatar decides what a workspace or a frame output holds: a human skeleton brings
// human poses, a root-motion bone brings root-motion poses, and what is not needed stays null. The
// destroyers count on that null, so they also take partly filled records. Inner blocks are freed
// before the record that holds their pointers.
void FreeBlock(void* block, memory::Allocator& allocator)
{
    memory::DeallocateIfAny(allocator, block);
}

// The tests run from the outer pointer inwards, so nothing is read through a null one. A skeleton
// of 0 nodes counts as no human.
bool HasHumanSkeleton(const AvatarConstant& avatar)
{
    return !avatar.m_Human.IsNull() && !avatar.m_Human->m_Skeleton.IsNull() && avatar.m_Human->m_Skeleton->m_NodeCount > 0;
}

MotionDeltaRecord* CreateMotionDeltaRecord(memory::Allocator& allocator)
{
    return NewBlobRecord<MotionDeltaRecord>(allocator);
}

// Assigns a fresh record, so the initialisers in the struct decide the values, for fields added
// later too.
void ResetMotionDeltaRecord(MotionDeltaRecord& record)
{
    record = MotionDeltaRecord();
}

HumanPose* CreateHumanPose(memory::Allocator& allocator)
{
    return NewBlobRecord<HumanPose>(allocator);
}

AnimatorMemory* CreateAnimatorMemory(memory::Allocator& allocator)
{
    return NewBlobRecord<AnimatorMemory>(allocator);
}

// Frees this one block; the controller memory it points to is not followed here.
void DestroyAnimatorMemory(AnimatorMemory* memory, memory::Allocator& allocator)
{
    FreeBlock(memory, allocator);
}

AnimatorFrameInput* CreateAnimatorFrameInput(memory::Allocator& allocator)
{
    return NewBlobRecord<AnimatorFrameInput>(allocator);
}

// The request array belongs to the input and goes with it; the behaviour sender does not.
void DestroyAnimatorFrameInput(AnimatorFrameInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    FreeBlock(input->m_GotoStateRequests, allocator);
    FreeBlock(input, allocator);
}

namespace
{
// A pose is two blocks. Its transform array goes first, as the pointer to it lies in the pose, and
// the caller's pointer ends null.
void FreePose(SkeletonPose*& pose, memory::Allocator& allocator)
{
    if (pose)
    {
        FreeBlock(pose->m_X.Get(), allocator);
        FreeBlock(pose, allocator);
    }
    pose = nullptr;
}
} // namespace

AnimatorWorkspace* CreateAnimatorWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AnimatorWorkspace* workspace = NewBlobRecord<AnimatorWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    if (HasHumanSkeleton(avatar))
    {
        // A human without avatar skeleton ends here with its poses null; it does not go on to the
        // root-motion poses.
        if (avatar.m_AvatarSkeleton.IsNull())
            return workspace;
        for (SkeletonPose*& pose : workspace->m_HumanSkeletonPoses)
            pose = NewSkeletonPose(*avatar.m_Human->m_Skeleton, allocator);
        workspace->m_HumanPose = CreateHumanPose(allocator);
    }
    else if (avatar.m_RootMotionBoneIndex != -1 && !avatar.m_RootMotionSkeleton.IsNull())
        for (SkeletonPose*& pose : workspace->m_RootMotionPoses)
            pose = NewSkeletonPose(*avatar.m_RootMotionSkeleton, allocator);
    return workspace;
}

// Pose slots that were not filled are null, which FreePose takes. The controller scratch is not
// freed here.
void DestroyAnimatorWorkspace(AnimatorWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (SkeletonPose*& pose : workspace->m_HumanSkeletonPoses)
        FreePose(pose, allocator);
    for (SkeletonPose*& pose : workspace->m_RootMotionPoses)
        FreePose(pose, allocator);
    FreeBlock(workspace->m_HumanPose, allocator);
    FreeBlock(workspace, allocator);
}

AnimatorFrameOutput* CreateAnimatorFrameOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                               memory::Allocator& allocator)
{
    AnimatorFrameOutput* output = NewBlobRecord<AnimatorFrameOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const bool human = HasHumanSkeleton(avatar);
    // With a transform hierarchy only a human gets the skeleton pose; without one, an avatar whose
    // skeleton has nodes is enough.
    if ((!hasTransformHierarchy || human) && !avatar.m_AvatarSkeleton.IsNull() &&
        avatar.m_AvatarSkeleton->m_NodeCount > 0)
        output->m_SkeletonPoseOutput = NewSkeletonPose(*avatar.m_AvatarSkeleton, allocator);
    if (human)
    {
        output->m_BaseHumanPose = CreateHumanPose(allocator);
        output->m_HumanPose = CreateHumanPose(allocator);
    }
    return output;
}

// Also releases the dynamic values and the motion record, which CreateAnimatorFrameOutput leaves
// unset.
void DestroyAnimatorFrameOutput(AnimatorFrameOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_DynamicValues, allocator);
    FreePose(output->m_SkeletonPoseOutput, allocator);
    FreeBlock(output->m_MotionOutput, allocator);
    FreeBlock(output->m_BaseHumanPose, allocator);
    FreeBlock(output->m_HumanPose, allocator);
    FreeBlock(output, allocator);
}

ClipMemorySet* CreateClipMemorySet(const ControllerClipSet& clipSet, bool useConstantCounts,
                                   memory::Allocator& allocator)
{
    ClipMemorySet* set = NewBlobRecord<ClipMemorySet>(allocator);
    if (set == nullptr)
        return nullptr;
    // Set before the array exists. The destroyer's loop also tests the array pointer, so a failed
    // array allocation can be cleaned up through it.
    set->m_ClipCount = clipSet.m_ClipCount;
    set->m_ClipMemory = NewBlobArray<ClipMemory*>(allocator, clipSet.m_ClipCount);
    // A null array is a failure only when there are clips to hold.
    if (clipSet.m_ClipCount && set->m_ClipMemory == nullptr)
    {
        DestroyClipMemorySet(set, allocator);
        return nullptr;
    }
    uint32_t largest = 0;
    for (uint32_t c = 0; c < clipSet.m_ClipCount; ++c)
    {
        set->m_ClipMemory[c] = nullptr;
        const ClipBindingEntry& entry = clipSet.m_Clips[c];
        if (entry.m_Clip == nullptr || entry.m_Clip->m_Clip.IsNull())
            continue;
        const Clip& clip = *entry.m_Clip->m_Clip;
        const uint32_t full = ClipCurveCount(clip);
        // The used count is capped by the curves the clip has: 9 used of 5 gives 5, 3 used of 5
        // gives 3.
        const uint32_t count = useConstantCounts ? std::min<uint32_t>(uint32_t(entry.m_UsedCurveCount), full) : full;
        set->m_ClipMemory[c] = CreateClipMemory(clip, count, allocator);
        largest = std::max(largest, count);
    }
    // Clips of 3 and 7 curves give an output for 7; without a usable clip it is made for 0.
    set->m_ClipOutput = CreateClipOutput(largest, allocator);
    return set;
}

void DestroyClipMemorySet(ClipMemorySet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t c = 0; set->m_ClipMemory && c < set->m_ClipCount; ++c)
        DestroyClipMemory(set->m_ClipMemory[c], allocator);
    FreeBlock(set->m_ClipMemory, allocator);
    DestroyClipOutput(set->m_ClipOutput, allocator);
    FreeBlock(set, allocator);
}

AvatarConstant* CreateAvatarConstantRuntime(memory::Allocator& allocator)
{
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    // CreateAnimatorWorkspace compares with -1; 0 would count as a bone.
    if (avatar)
        avatar->m_RootMotionBoneIndex = -1;
    return avatar;
}

// Frees the two human index arrays and the record; other pointers of the constant are not
// followed.
void DestroyAvatarConstantRuntime(AvatarConstant* avatar, memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return;
    FreeBlock(avatar->m_HumanSkeletonIndexArray.Get(), allocator);
    FreeBlock(avatar->m_HumanSkeletonReverseIndexArray.Get(), allocator);
    FreeBlock(avatar, allocator);
}
} // namespace movarin

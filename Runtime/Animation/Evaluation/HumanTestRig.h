// A small humanoid for the human pose tests, fuzz targets and benchmarks: a human skeleton of 22
// nodes (a root above the hips, both legs and arms with shoulders, spine, chest, neck, head and
// eyes) with identity axes of type 1 and limits of one radian, its default pose standing upright
// facing +z with its right side towards +x, and the Human that names its bones.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"

namespace movarin
{
namespace humantest
{
struct RigNode
{
    int32_t parent;
    int bone; // human bone, -1 for none
    float x, y, z;
};

// Limbs carry a small bend so that each has a bend plane.
inline const RigNode* RigNodes(uint32_t& count)
{
    static const RigNode kNodes[] = {
        {-1, -1, 0, 0, 0},                  // 0 root
        {0, kHips, 0, 1.0f, 0},             // 1
        {1, kLeftUpperLeg, -0.1f, 0, 0},    // 2
        {2, kLeftLowerLeg, 0, -0.45f, 0.03f}, // 3
        {3, kLeftFoot, 0, -0.45f, -0.03f},  // 4
        {1, kRightUpperLeg, 0.1f, 0, 0},    // 5
        {5, kRightLowerLeg, 0, -0.45f, 0.03f}, // 6
        {6, kRightFoot, 0, -0.45f, -0.03f}, // 7
        {1, kSpine, 0, 0.1f, 0},            // 8
        {8, kChest, 0, 0.15f, 0},           // 9
        {9, kNeck, 0, 0.2f, 0},             // 10
        {10, kHead, 0, 0.1f, 0},            // 11
        {9, kLeftShoulder, -0.05f, 0.15f, 0}, // 12
        {12, kLeftUpperArm, -0.1f, 0, 0},   // 13
        {13, kLeftLowerArm, -0.3f, 0, -0.03f}, // 14
        {14, kLeftHand, -0.25f, 0, 0.03f},  // 15
        {9, kRightShoulder, 0.05f, 0.15f, 0}, // 16
        {16, kRightUpperArm, 0.1f, 0, 0},   // 17
        {17, kRightLowerArm, 0.3f, 0, -0.03f}, // 18
        {18, kRightHand, 0.25f, 0, 0.03f},  // 19
        {11, kLeftEye, -0.03f, 0.05f, 0.08f}, // 20
        {11, kRightEye, 0.03f, 0.05f, 0.08f}, // 21
    };
    count = sizeof(kNodes) / sizeof(kNodes[0]);
    return kNodes;
}

// Builds the rig in the allocator (which must keep its blocks in place, as a chained allocator
// does); the node IDs are 100 + index. Extra nodes hang from the hands in chains of three, like
// fingers without human bones.
inline Human* MakeRigHuman(memory::Allocator& allocator, uint32_t extraNodes = 0)
{
    uint32_t rigCount = 0;
    const RigNode* nodes = RigNodes(rigCount);
    const uint32_t count = rigCount + extraNodes;
    Human* human = NewBlobRecord<Human>(allocator);
    Skeleton* skeleton = SkeletonCreate(count, count, allocator);
    if (!human || !skeleton)
        return nullptr;
    HumanInit(*human);
    SkeletonPose* pose = SkeletonPoseCreate(*skeleton, allocator);
    if (!pose)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t parent;
        float4 t;
        if (i < rigCount)
        {
            parent = nodes[i].parent;
            t = float4(nodes[i].x, nodes[i].y, nodes[i].z, 0);
            if (nodes[i].bone >= 0)
                human->m_HumanBoneIndex[nodes[i].bone] = int32_t(i);
        }
        else
        {
            const uint32_t j = i - rigCount, chain = j / 3;
            const bool right = chain % 2 != 0;
            parent = j % 3 == 0 ? (right ? 19 : 15) : int32_t(i) - 1;
            t = float4(right ? 0.03f : -0.03f, 0, 0.01f * float(chain % 5) - 0.02f, 0);
        }
        skeleton->m_Node[i].m_ParentId = parent;
        skeleton->m_Node[i].m_AxesId = int32_t(i);
        skeleton->m_ID[i] = 100 + i;
        Axes& axes = skeleton->m_AxesArray[i];
        axes.m_Type = 1;
        axes.m_Limit.m_Min = float4(-1, -1, -1, 0);
        axes.m_Limit.m_Max = float4(1, 1, 1, 0);
        axes.m_Length = 0.1f;
        pose->m_X[i].t = t;
    }
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    return human;
}

// An avatar whose own skeleton is the rig's human skeleton, mapped node for node.
inline bool FillRigAvatar(AvatarConstant& avatar, memory::Allocator& allocator, uint32_t extraNodes = 0)
{
    Human* human = MakeRigHuman(allocator, extraNodes);
    if (!human)
        return false;
    const uint32_t count = human->m_Skeleton->m_NodeCount;
    int32_t* map = NewBlobArray<int32_t>(allocator, count);
    int32_t* reverse = NewBlobArray<int32_t>(allocator, count);
    uint32_t* names = NewBlobArray<uint32_t>(allocator, count);
    if (!map || !reverse || !names)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        map[i] = reverse[i] = int32_t(i);
        names[i] = human->m_Skeleton->m_ID[i];
    }
    avatar.m_Human.Set(human);
    avatar.m_AvatarSkeleton.Set(human->m_Skeleton.Get());
    avatar.m_AvatarSkeletonPose.Set(human->m_SkeletonPose.Get());
    avatar.m_DefaultPose.Set(human->m_SkeletonPose.Get());
    avatar.m_SkeletonNameIDCount = count;
    avatar.m_SkeletonNameIDArray.Set(names);
    avatar.m_HumanSkeletonIndexCount = count;
    avatar.m_HumanSkeletonIndexArray.Set(map);
    avatar.m_HumanSkeletonReverseIndexCount = count;
    avatar.m_HumanSkeletonReverseIndexArray.Set(reverse);
    return true;
}

inline AvatarConstant* MakeRigAvatar(memory::Allocator& allocator, uint32_t extraNodes = 0)
{
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    return avatar && FillRigAvatar(*avatar, allocator, extraNodes) ? avatar : nullptr;
}
} // namespace humantest
} // namespace movarin

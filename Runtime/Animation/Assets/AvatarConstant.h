// The avatar constant: the skeleton of a character's transform hierarchy with its poses and node
// IDs, the humanoid description when there is one, the tables between the avatar skeleton and the
// human skeleton, and the root-motion bone with its own skeleton. A Movarin blob in the avatar's
// allocator.
#pragma once

#include <cstdint>

#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Animation/movarin/NameHash.h"

namespace movarin
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static constexpr uint64_t kMinStoredSize = 8;
    static const char* GetTypeString() { return "Node"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct Limit
{
    float4 m_Min = float4(1, 1, 1, 1);
    float4 m_Max = float4(-1, -1, -1, -1);

    static const char* GetTypeString() { return "Limit"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct Axes
{
    float4 m_PreQ = float4(0, 0, 0, 1);
    float4 m_PostQ = float4(0, 0, 0, 1);
    float4 m_Sgn = float4(1, 1, 1, 1);
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static constexpr uint64_t kMinStoredSize = 88;
    static const char* GetTypeString() { return "Axes"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// Nodes come after their parents; node 0 is the root. m_Node and m_ID share m_NodeCount.
struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesArrayCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_NodeCount, m_Node, "m_Node", transfer);
        // The IDs share the node count; a read keeps the smaller of the two stored counts, so no
        // node or ID beyond its own array is ever read.
        uint32_t idCount = m_ID.IsNull() ? 0 : m_NodeCount;
        TransferBlobArray(idCount, m_ID, "m_ID", transfer);
        if (transfer.IsReading() && idCount < m_NodeCount)
            m_NodeCount = idCount;
        TransferBlobArray(m_AxesArrayCount, m_AxesArray, "m_AxesArray", transfer);
    }
};

struct SkeletonPose
{
    uint32_t m_XCount = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_XCount, m_X, "m_X", transfer);
    }
};

struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];

    Hand()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }
    static const char* GetTypeString() { return "Hand"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferStaticArray(m_HandBoneIndex, "m_HandBoneIndex", transfer);
    }
};

struct Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static constexpr uint64_t kMinStoredSize = 56;
    static const char* GetTypeString() { return "Handle"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

struct Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static constexpr uint64_t kMinStoredSize = 80;
    static const char* GetTypeString() { return "Collider"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

// The default relative mass of each human bone: its weight over the sum of all 24 (82.5).
float GetDefaultHumanBoneMass(int bone);

struct Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    int32_t m_ColliderIndex[kHumanBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;

    Human()
    {
        for (int i = 0; i < kHumanBoneCount; ++i)
        {
            m_HumanBoneIndex[i] = -1;
            m_ColliderIndex[i] = -1;
            m_HumanBoneMass[i] = GetDefaultHumanBoneMass(i);
        }
    }
    static const char* GetTypeString() { return "Human"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        TransferBlobArray(m_HandlesCount, m_Handles, "m_Handles", transfer);
        TransferBlobArray(m_ColliderCount, m_ColliderArray, "m_ColliderArray", transfer);
        TransferStaticArray(m_HumanBoneIndex, "m_HumanBoneIndex", transfer);
        TransferStaticArray(m_HumanBoneMass, "m_HumanBoneMass", transfer);
        TransferStaticArray(m_ColliderIndex, "m_ColliderIndex", transfer);
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Align();
    }
};

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TF>
    void Transfer(TF& transfer);
};
static_assert(sizeof(AvatarConstant) == 256, "the avatar constant's root is 256 bytes");

// Skeleton helpers (the library's own calls): an empty skeleton of the given counts (nodes -1, IDs
// unset, axes new), a pose of identity xforms for a skeleton, and copies. Null when the allocator
// has nothing.
Skeleton* NewSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
void CopySkeletonContents(const Skeleton& source, Skeleton& destination);
void CopyPoseXforms(const SkeletonPose& source, SkeletonPose& destination);
// The index of the first node with this ID, -1 when none.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);

// Upgrades of constants stored under an older version (1: no root-motion skeleton; 2: no reverse
// human index table), run after a converting read.
void UpgradeAvatarConstant(AvatarConstant& constant, int32_t storedVersion, memory::Allocator& allocator);

// Null when every stored index of the constant names an entry of its table and every pose covers
// its skeleton; else the first fault found.
const char* ValidateAvatarConstant(const AvatarConstant& constant);

template<class TF>
void AvatarConstant::Transfer(TF& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    TransferBlobArray(m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray", transfer);
    transfer.Transfer(m_Human, "m_Human");
    TransferBlobArray(m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", transfer);
    TransferBlobArray(m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                      "m_HumanSkeletonReverseIndexArray", transfer);
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferBlobArray(m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray",
                      transfer);
    transfer.Align();
    if constexpr (kIsConvertingKind<TF>)
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        const ConvertingStackEntry* top = transfer.GetTop();
        if (!context.Failed() && top != nullptr)
            UpgradeAvatarConstant(*this, top->node.GetNode().m_Version, *context.allocator);
    }
}
} // namespace movarin

// The avatar constant's skeleton helpers, the upgrades of older stored versions and the check of
// its indices after a read.
#include "Runtime/Animation/Assets/AvatarConstant.h"

namespace movarin
{
namespace
{
// Builds, copies, upgrades and checks the skeleton data of an avatar constant. Upgrades fill in
// the tables that older versions did not store, taking their memory from the caller's allocator
// and using the New and Copy helpers. The validation then walks the skeletons, poses and index
// tables and returns the text of the first fault, or null. Throughout, an index of -1 means no
// entry, and a missing skeleton counts as one with 0 nodes.
const float kBoneWeights[kHumanBoneCount] = {12, 10, 10, 4, 4, 0.8f, 0.8f, 2.5f, 24, 1, 4, 0.5f,
                                             0.5f, 2, 2, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};

uint32_t NodeCount(const Skeleton* skeleton) { return skeleton ? skeleton->m_NodeCount : 0; }

// Accepts -1 up to count - 1: with a count of 3, the values -1, 0, 1 and 2 pass. Negative values
// are settled before the cast, which would turn them into huge numbers.
bool IndexIn(int32_t index, uint64_t count) { return index >= -1 && (index < 0 || uint64_t(index) < count); }

// With an index count of 0 the array is not touched, so a null pointer is fine then.
bool IndicesIn(const int32_t* indices, uint64_t indexCount, uint64_t tableCount)
{
    for (uint64_t i = 0; i < indexCount; ++i)
        if (!IndexIn(indices[i], tableCount))
            return false;
    return true;
}

// Requires each parent to come before its child: node 2 may have -1, 0 or 1, and node 0 can only
// be a root. This rules out cycles and lets a single forward pass handle parents first. A missing
// skeleton passes.
const char* ValidateSkeleton(const Skeleton* skeleton)
{
    if (skeleton == nullptr)
        return nullptr;
    const Node* nodes = skeleton->m_Node.Get();
    for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
    {
        // The index is cast to signed; compared as unsigned, a root's -1 would become the largest
        // number and be refused.
        if (nodes[i].m_ParentId < -1 || nodes[i].m_ParentId >= int32_t(i))
            return "a skeleton node's parent does not come before it";
        if (!IndexIn(nodes[i].m_AxesId, skeleton->m_AxesArrayCount))
            return "a skeleton node's axes are past its table";
    }
    return nullptr;
}

// A pose is empty or holds one xform for every node of its skeleton.
bool PoseCovers(const SkeletonPose* pose, const Skeleton* skeleton)
{
    // More xforms than nodes are accepted; only a pose that is too short would be read past its
    // end.
    return pose == nullptr || pose->m_XCount == 0 || pose->m_XCount >= NodeCount(skeleton);
}
} // namespace

// Returns the bone's share of the total, so that the shares add up to 1. The weights sum to about
// 82.5, which gives bone 0 a mass of 12 / 82.5, about 0.145. An index outside the table gives 0.
float GetDefaultHumanBoneMass(int bone)
{
    float sum = 0.0f;
    for (float weight : kBoneWeights)
        sum += weight;
    return bone >= 0 && bone < kHumanBoneCount ? kBoneWeights[bone] / sum : 0.0f;
}

// Allocates everything before setting any member, so the caller gets either a complete skeleton or
// null. After a failure the pieces already taken stay with the allocator.
Skeleton* NewSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    Node* nodes = NewBlobArray<Node>(allocator, nodeCount);
    uint32_t* ids = NewBlobArray<uint32_t>(allocator, nodeCount);
    Axes* axes = NewBlobArray<Axes>(allocator, axesCount);
    // A null array is a failure only when its count is not 0.
    if ((nodeCount && (!nodes || !ids)) || (axesCount && !axes))
        return nullptr;
    skeleton->m_NodeCount = nodeCount;
    skeleton->m_Node.Set(nodes);
    skeleton->m_ID.Set(ids);
    skeleton->m_AxesArrayCount = axesCount;
    skeleton->m_AxesArray.Set(axes);
    return skeleton;
}

// Sizes the pose to the skeleton, one xform per node, which is what PoseCovers asks for. The
// values are left for CopyPoseXforms to fill.
SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = NewBlobRecord<SkeletonPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    xform* xforms = NewBlobArray<xform>(allocator, skeleton.m_NodeCount);
    if (skeleton.m_NodeCount && !xforms)
        return nullptr;
    pose->m_XCount = skeleton.m_NodeCount;
    pose->m_X.Set(xforms);
    return pose;
}

// Copies as many nodes and axes as both sides have room for. Surplus source entries are dropped,
// and surplus destination entries keep what they held.
void CopySkeletonContents(const Skeleton& source, Skeleton& destination)
{
    const uint32_t nodes = source.m_NodeCount < destination.m_NodeCount ? source.m_NodeCount : destination.m_NodeCount;
    for (uint32_t i = 0; i < nodes; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    const uint32_t axes =
        source.m_AxesArrayCount < destination.m_AxesArrayCount ? source.m_AxesArrayCount : destination.m_AxesArrayCount;
    for (uint32_t i = 0; i < axes; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

void CopyPoseXforms(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = source.m_XCount < destination.m_XCount ? source.m_XCount : destination.m_XCount;
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

// A linear search, so looking up every node of one skeleton in another costs the product of their
// sizes. If an ID occurs twice, the lowest index wins.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
        if (ids[i] == id)
            return int32_t(i);
    return -1;
}

// The steps build up by version: data of version 1 goes through both, version 2 only through the
// second, and newer data through neither. When an allocation fails, the step is left out and the
// constant stays as it was read.
void UpgradeAvatarConstant(AvatarConstant& constant, int32_t storedVersion, memory::Allocator& allocator)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    // Version 1 had no root-motion skeleton: the whole avatar skeleton serves, node for node.
    if (storedVersion <= 1 && constant.m_RootMotionBoneIndex != -1 && avatar != nullptr)
    {
        Skeleton* skeleton = NewSkeleton(avatar->m_NodeCount, avatar->m_AxesArrayCount, allocator);
        SkeletonPose* pose = skeleton ? NewSkeletonPose(*skeleton, allocator) : nullptr;
        int32_t* indices = NewBlobArray<int32_t>(allocator, avatar->m_NodeCount);
        // Nothing is attached to the constant until all three allocations are known to be there.
        // The index array may be null only for a skeleton without nodes.
        if (pose != nullptr && (indices != nullptr || avatar->m_NodeCount == 0))
        {
            CopySkeletonContents(*avatar, *skeleton);
            if (const SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.Get())
                CopyPoseXforms(*avatarPose, *pose);
            // The new skeleton is a full copy, so node i simply maps to avatar node i.
            for (uint32_t i = 0; i < avatar->m_NodeCount; ++i)
                indices[i] = int32_t(i);
            constant.m_RootMotionSkeleton.Set(skeleton);
            constant.m_RootMotionSkeletonPose.Set(pose);
            constant.m_RootMotionSkeletonIndexCount = avatar->m_NodeCount;
            constant.m_RootMotionSkeletonIndexArray.Set(indices);
        }
    }
    // Version 2 had no reverse table from avatar nodes to human nodes.
    const Human* human = constant.m_Human.Get();
    // Without human nodes there is nothing to reverse, and the step is skipped.
    const uint32_t humanNodes = human ? NodeCount(human->m_Skeleton.Get()) : 0;
    if (storedVersion <= 2 && humanNodes != 0)
    {
        const uint32_t avatarNodes = NodeCount(avatar);
        int32_t* reverse = NewBlobArray<int32_t>(allocator, avatarNodes);
        if (reverse == nullptr && avatarNodes != 0)
            return;
        // Avatar nodes that no human node maps to must read as -1; 0 would name the first human
        // node.
        for (uint32_t i = 0; i < avatarNodes; ++i)
            reverse[i] = -1;
        // Takes the smaller count, since entries past the human skeleton would put indices of
        // nodes that do not exist into the reverse table.
        const uint32_t mapped =
            constant.m_HumanSkeletonIndexCount < humanNodes ? constant.m_HumanSkeletonIndexCount : humanNodes;
        // For 3 avatar nodes, a human table of {2, 0} becomes {1, -1, 0}. If two human nodes name
        // the same avatar node, the later one stays.
        for (uint32_t j = 0; j < mapped; ++j)
        {
            const int32_t k = constant.m_HumanSkeletonIndexArray[j];
            // Skips -1 and anything past the avatar skeleton, which would otherwise be written
            // outside the reverse table.
            if (k >= 0 && uint32_t(k) < avatarNodes)
                reverse[k] = int32_t(j);
        }
        constant.m_HumanSkeletonReverseIndexCount = avatarNodes;
        constant.m_HumanSkeletonReverseIndexArray.Set(reverse);
    }
}

// Avatar::Transfer puts the returned text into its error message and empties the avatar. Checks
// stop at the first fault, so later ones go unreported.
const char* ValidateAvatarConstant(const AvatarConstant& constant)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const uint32_t avatarNodes = NodeCount(avatar);
    const Human* human = constant.m_Human.Get();
    const Skeleton* humanSkeleton = human ? human->m_Skeleton.Get() : nullptr;
    const uint32_t humanNodes = NodeCount(humanSkeleton);
    const Skeleton* rootMotion = constant.m_RootMotionSkeleton.Get();

    // The skeletons come first, because the node counts checked here are the limits for all the
    // tables below.
    for (const Skeleton* skeleton : {avatar, humanSkeleton, rootMotion})
        if (const char* fault = ValidateSkeleton(skeleton))
            return fault;
    if (!PoseCovers(constant.m_AvatarSkeletonPose.Get(), avatar) || !PoseCovers(constant.m_DefaultPose.Get(), avatar) ||
        !PoseCovers(constant.m_RootMotionSkeletonPose.Get(), rootMotion) ||
        (human && !PoseCovers(human->m_SkeletonPose.Get(), humanSkeleton)))
        return "a pose does not cover its skeleton";
    // -1 is accepted and means that there is no root-motion bone.
    if (!IndexIn(constant.m_RootMotionBoneIndex, avatarNodes))
        return "the root-motion bone is past the skeleton";
    // Only the values are checked, not whether the count equals the number of human nodes;
    // Avatar::CheckConsistency rebuilds the table when those differ.
    if (!IndicesIn(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, avatarNodes))
        return "a human node maps past the avatar skeleton";
    // The reverse table is either empty or covers every avatar node, so it can be indexed by
    // avatar node once its count is not 0.
    if (!IndicesIn(constant.m_HumanSkeletonReverseIndexArray.Get(), constant.m_HumanSkeletonReverseIndexCount,
                   humanNodes) ||
        (constant.m_HumanSkeletonReverseIndexCount != 0 && constant.m_HumanSkeletonReverseIndexCount < avatarNodes))
        return "the reverse human table does not fit the skeletons";
    // The same rule for the root-motion table: its values name avatar nodes, and its length must
    // cover the root-motion skeleton.
    if (!IndicesIn(constant.m_RootMotionSkeletonIndexArray.Get(), constant.m_RootMotionSkeletonIndexCount,
                   avatarNodes) ||
        (constant.m_RootMotionSkeletonIndexCount != 0 &&
         constant.m_RootMotionSkeletonIndexCount < NodeCount(rootMotion)))
        return "the root-motion table does not fit the skeletons";
    if (human)
    {
        // Bones that the character does not have are stored as -1 and pass.
        if (!IndicesIn(human->m_HumanBoneIndex, kHumanBoneCount, humanNodes))
            return "a human bone is past the human skeleton";
        if (!IndicesIn(human->m_ColliderIndex, kHumanBoneCount, human->m_ColliderCount))
            return "a bone collider is past its table";
        // Either hand may be missing. Hand bones index the human skeleton, not the avatar's.
        for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
            if (hand && !IndicesIn(hand->m_HandBoneIndex, kHandBoneCount, humanNodes))
                return "a hand bone is past the human skeleton";
    }
    return nullptr;
}
} // namespace movarin

// The avatar skeleton tied to the scene: the transform map of a kept hierarchy, the exposed
// transforms of a stripped one, and their write-back from skeleton poses.
#include "Runtime/Animation/GenericBindingCache.h"

#include <algorithm>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace
{
// A node waiting for its transform while the map is built.
Transform* const kMarked = reinterpret_cast<Transform*>(uintptr_t(1));

Vector3f ToVector3(const movarin::float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf ToQuaternion(const movarin::float4& v) { return NormalizeSafe(Quaternionf(v.x, v.y, v.z, v.w)); }
} // namespace

// Fills the map in three passes: mark the wanted nodes, replace each mark with the transform found
// for it, clear the marks left over. A slot stays null for a node outside the marked set or with
// no transform under root, so readers must test every entry.
void SkeletonTransformMap::Build(Transform& root, const movarin::AvatarConstant& avatar)
{
    // The old transforms still hold callbacks carrying this map, so they are unhooked before the
    // array is refilled.
    Release();
    const movarin::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t nodeCount = skeleton ? skeleton->m_NodeCount : 0;
    m_Transforms.resize_initialized(nodeCount, nullptr);
    if (nodeCount == 0)
        return;
    dynamic_array<TransformPath> paths(MemoryLabel::TempAlloc);
    CollectTransformPaths(root, movarin::kEmptyPathRegister, paths, &avatar, true);

    // The human bones, and the ancestors of the first of them up to the skeleton root.
    const int32_t* human = avatar.m_HumanSkeletonIndexArray.Get();
    bool first = true;
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
    {
        const int32_t node = human[i];
        // Unusable indices are skipped before first is cleared, so the ancestors walked are those
        // of the first bone with a valid node.
        if (node < 0 || uint32_t(node) >= nodeCount)
            continue;
        m_Transforms[uint32_t(node)] = kMarked;
        if (first)
        {
            first = false;
            // Parents come before their nodes, so the walk ends within nodeCount steps.
            int32_t parent = skeleton->m_Node[uint32_t(node)].m_ParentId;
            for (uint32_t steps = 0; parent >= 0 && uint32_t(parent) < nodeCount && steps < nodeCount; ++steps)
            {
                m_Transforms[uint32_t(parent)] = kMarked;
                parent = skeleton->m_Node[uint32_t(parent)].m_ParentId;
            }
        }
    }
    // Replacing the mark also closes the slot: when two paths lead to the same node the first
    // wins, since the second no longer finds kMarked.
    for (const TransformPath& path : paths)
        if (path.skeletonIndex >= 0 && m_Transforms[uint32_t(path.skeletonIndex)] == kMarked)
            m_Transforms[uint32_t(path.skeletonIndex)] = path.transform;
    for (Transform*& transform : m_Transforms)
    {
        // A leftover mark is the address 1, not an object, so it must become null before anything
        // calls through it.
        if (transform == kMarked)
            transform = nullptr;
        else if (transform && !transform->HasEventCallback(&OnObjectEvent, this))
            transform->AddEventCallback(&OnObjectEvent, this);
    }
}

// Takes back what Build registered, by the same pair of function and this pointer. Null slots have
// no transform, or one already destroyed.
void SkeletonTransformMap::Release()
{
    for (Transform* transform : m_Transforms)
        if (transform && transform->HasEventCallback(&OnObjectEvent, this))
            transform->RemoveEventCallback(&OnObjectEvent, this);
    m_Transforms.clear();
}

// userData is the map Build passed as this. The slot is nulled and not erased, because its
// position is the node index: erasing slot 3 would shift node 4 onto it.
void SkeletonTransformMap::OnObjectEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kWillDestroyEvent)
        return;
    for (Transform*& transform : static_cast<SkeletonTransformMap*>(userData)->m_Transforms)
        if (transform == sender)
            transform = nullptr;
}

// Node 0 is left out, and so are nodes beyond the shorter of map and pose. Scale is not written.
void WriteHumanTransforms(SkeletonTransformMap& map, const movarin::SkeletonPose& localPose)
{
    const uint32_t count = std::min(map.GetNodeCount(), localPose.m_XCount);
    for (uint32_t node = 1; node < count; ++node)
        if (Transform* transform = map.GetTransform(node))
        {
            const movarin::xform& x = localPose.m_X[node];
            transform->SetLocalPositionDeferred(ToVector3(x.t));
            transform->SetLocalRotationDeferred(ToQuaternion(x.q));
        }
}

// Narrower than WriteHumanTransforms: it reaches only nodes that a human bone maps to, not the
// ancestors Build also kept. Entry 0 of the index array is left out, as is a bone that maps to
// node 0.
void WriteHumanBoneTransforms(SkeletonTransformMap& map, const movarin::SkeletonPose& localPose,
                              const movarin::AvatarConstant& avatar)
{
    const int32_t* humanToAvatar = avatar.m_HumanSkeletonIndexArray.Get();
    for (uint32_t k = 1; humanToAvatar && k < avatar.m_HumanSkeletonIndexCount; ++k)
    {
        const int32_t node = humanToAvatar[k];
        if (node <= 0 || uint32_t(node) >= localPose.m_XCount || uint32_t(node) >= map.GetNodeCount())
            continue;
        if (Transform* transform = map.GetTransform(uint32_t(node)))
        {
            const movarin::xform& x = localPose.m_X[node];
            transform->SetLocalPositionDeferred(ToVector3(x.t));
            transform->SetLocalRotationDeferred(ToQuaternion(x.q));
        }
    }
}

// Lists the direct children of root that have a pose node to follow. Each entry keeps its own
// skeleton index, which may be negative, and the pose index it follows. A child without a node,
// whose mesh has its root bone at node 7, is stored with -1 and 7.
void ExposedTransformList::Build(Transform& root, const movarin::AvatarConstant& avatar)
{
    Release();
    dynamic_array<TransformPath> paths(MemoryLabel::TempAlloc);
    CollectTransformPaths(root, movarin::kEmptyPathRegister, paths, &avatar, false);
    const movarin::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    for (const TransformPath& path : paths)
    {
        if (path.transform->GetParent() != &root)
            continue;
        // A skinned child follows its mesh's root bone, even when its own name is no skeleton node.
        int32_t poseIndex = path.skeletonIndex;
        const GameObject* gameObject = path.transform->GetGameObjectPtr();
        const SkinnedMeshRenderer* skin = gameObject ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
        const Mesh* mesh = skin ? skin->GetMesh() : nullptr;
        if (mesh && skeleton)
        {
            const int32_t rootBone = movarin::FindSkeletonNode(*skeleton, mesh->GetRootBoneNameHash());
            if (rootBone >= 0)
                poseIndex = rootBone;
        }
        if (poseIndex < 0)
            continue;
        entries.push_back(ExposedTransform{path.transform, path.skeletonIndex, poseIndex});
        path.transform->AddEventCallback(&OnObjectEvent, this);
    }
}

void ExposedTransformList::Release()
{
    for (const ExposedTransform& entry : entries)
        if (entry.transform)
            entry.transform->RemoveEventCallback(&OnObjectEvent, this);
    entries.clear();
}

// Entries are nulled in place, so the others keep the positions by which WriteExposedTransforms
// reads needsScale.
void ExposedTransformList::OnObjectEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kWillDestroyEvent)
        return;
    for (ExposedTransform& entry : static_cast<ExposedTransformList*>(userData)->entries)
        if (entry.transform == sender)
            entry.transform = nullptr;
}

// needsScale may be null, and then no scale is written. Otherwise it needs one flag per list
// entry, in list order.
void WriteExposedTransforms(ExposedTransformList& list, const bool* needsScale, const movarin::SkeletonPose& globalPose)
{
    for (uint64_t i = 0; i < list.entries.size(); ++i)
    {
        const ExposedTransform& entry = list.entries[i];
        if (entry.transform == nullptr || entry.poseIndex < 0 || uint32_t(entry.poseIndex) >= globalPose.m_XCount)
            continue;
        const movarin::xform& x = globalPose.m_X[uint32_t(entry.poseIndex)];
        entry.transform->SetPositionAndRotation(ToVector3(x.t), ToQuaternion(x.q));
        if (needsScale && needsScale[i])
        {
            // The pose scale is divided by the direct parent's local scale: 2 in the pose under a
            // parent scaled by 4 gives 0.5.
            Vector3f parentScale(1, 1, 1);
            if (const Transform* parent = entry.transform->GetParent())
                parentScale = parent->GetLocalScale();
            entry.transform->SetLocalScale(
                Vector3f(x.s.x / parentScale.x, x.s.y / parentScale.y, x.s.z / parentScale.z));
        }
    }
}

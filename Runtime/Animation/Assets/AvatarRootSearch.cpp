// The avatar root search: candidates in depth-first order, scored by skeleton path matches or by
// child names, with the early stop once no later candidate can win.
#include "Runtime/Animation/Assets/AvatarRootSearch.h"

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace
{
void CollectCandidates(Transform& transform, dynamic_array<Transform*>& out)
{
    // Each transform before its children, children in their order; an explicit stack keeps deep
    // hierarchies off the call stack.
    dynamic_array<Transform*> stack(MemoryLabel::TempAlloc);
    stack.push_back(&transform);
    while (!stack.empty())
    {
        Transform* current = stack.back();
        stack.pop_back();
        out.push_back(current);
        for (int i = current->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(&current->GetChild(i));
    }
}

// The skeleton nodes below node that match transforms below transform by path, counted through
// the whole matched subtree.
int CountSkeletonMatches(const movarin::Skeleton& skeleton, uint32_t node, Transform& transform, uint32_t hashRegister)
{
    const movarin::Node* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    const int childCount = transform.GetChildrenCount();
    int score = 0;
    int matched = 0;
    for (uint32_t j = node + 1; j < skeleton.m_NodeCount && childCount > 0; ++j)
    {
        if (nodes[j].m_ParentId != int32_t(node))
            continue;
        // Start where the previous match left off: children in skeleton order match at once.
        for (int tries = 0; tries < childCount; ++tries)
        {
            Transform& child = transform.GetChild((matched + tries) % childCount);
            const uint32_t childRegister = movarin::AppendPathHash(hashRegister, child.GetName());
            if (movarin::PathHashOfRegister(childRegister) == ids[j])
            {
                ++matched;
                score += 1 + CountSkeletonMatches(skeleton, j, child, childRegister);
                break;
            }
        }
    }
    return score;
}

int CountChildNameMatches(const uint32_t* nameIDs, uint32_t count, Transform& transform)
{
    int score = 0;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const uint32_t hash = movarin::StringToHash(transform.GetChild(i).GetName());
        for (uint32_t n = 0; n < count; ++n)
            score += nameIDs[n] == hash;
    }
    return score;
}
} // namespace

Transform* FindAvatarRoot(const movarin::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& top, bool hasTransformHierarchy)
{
    dynamic_array<Transform*> candidates(MemoryLabel::TempAlloc);
    candidates.reserve(uint64_t(skeleton.m_NodeCount) * 2);
    CollectCandidates(top, candidates);
    // Name hashes are compared against one entry per node, never past either array.
    const uint32_t names = nameIDCount < skeleton.m_NodeCount ? nameIDCount : skeleton.m_NodeCount;

    Transform* best = nullptr;
    int bestScore = 0;
    const uint64_t count = candidates.size();
    for (uint64_t k = 0; k < count; ++k)
    {
        Transform& candidate = *candidates[k];
        const int score = hasTransformHierarchy
                              ? (skeleton.m_NodeCount ? CountSkeletonMatches(skeleton, 0, candidate,
                                                                              movarin::kEmptyPathRegister)
                                                      : 0)
                              : CountChildNameMatches(nameIDs, names, candidate);
        if (score > bestScore)
        {
            best = &candidate;
            bestScore = score;
        }
        // A later candidate scores at most the transforms below it, which all follow it.
        if (uint64_t(bestScore) >= count - k - 1)
            break;
    }
    return best;
}

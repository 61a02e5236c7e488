// Path lookup: segments, the ".." parent step, child and game-object searches, transform paths.
#include "Runtime/BaseClasses/PathLookup.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
// Guards the child lookup against runaway recursion.
int s_FindRecursionDepth = 0;
// Counts nested FindChildByPath calls, which is one for each path segment followed.
const int kMaxFindRecursionDepth = 2000;

// Pairs the increment with a decrement on every way out of a scope, so early returns cannot leave
// the depth too high.
struct RecursionGuard
{
    RecursionGuard() { ++s_FindRecursionDepth; }
    ~RecursionGuard() { --s_FindRecursionDepth; }
};

// Length of the first segment: up to the first slash or the end.
size_t SegmentLength(const char* path)
{
    const char* slash = strchr(path, '/');
    return slash ? size_t(slash - path) : strlen(path);
}

// The segment is not null-terminated, so lengths are compared before bytes: "Gran" does not match
// "Grand".
bool NameMatches(const char* name, const char* segment, size_t length)
{
    return strlen(name) == length && memcmp(name, segment, length) == 0;
}

// The list is circular and its head is only a marker without an object, so the walk ends on
// returning to it.
Transform* FindInList(const GameObjectListNode& head, const char* path, bool absolute)
{
    for (const GameObjectListNode* node = head.next; node != &head; node = node->next)
        if (Transform* found = MatchRootPath(path, *node->owner, absolute))
            return found;
    return nullptr;
}
} // namespace

Transform* Transform::FindChildByPath(const char* path, bool onlyActive) const
{
    RecursionGuard guard;
    if (s_FindRecursionDepth > kMaxFindRecursionDepth)
        return nullptr;
    if (path == nullptr)
        return nullptr;
    // Also the end of a path with a trailing slash: "A/" finds A and then asks it for "".
    if (path[0] == '\0')
        return const_cast<Transform*>(this);

    const size_t length = SegmentLength(path);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '\0' || m_Father == nullptr)
            return m_Father;
        // Skips the three characters of "../" and goes on from the parent.
        return m_Father->FindChildByPath(path + 3, false);
    }
    // A leading slash leaves the hierarchy and restarts at the roots. The rest of "A//B" is "/B",
    // so it takes this way too.
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const bool last = path[length] == '\0';
    for (uint64_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
            continue;
        GameObject* gameObject = child->GetGameObjectPtr();
        // Applies to direct children only; the recursive call below passes false.
        if (onlyActive && (gameObject == nullptr || !gameObject->IsActive()))
            continue;
        if (!NameMatches(child->GetName(), path, length))
            continue;
        if (last)
            return child;
        // A later sibling of the same name may hold the rest of the path.
        if (Transform* found = child->FindChildByPath(path + length + 1, false))
            return found;
    }
    return nullptr;
}

Transform* MatchRootPath(const char* path, GameObject& candidate, bool absolute)
{
    const size_t length = SegmentLength(path);
    if (!NameMatches(candidate.GetName(), path, length))
        return nullptr;
    Transform* transform = candidate.FindTransform();
    // An absolute path accepts only a transform without a parent.
    if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
        return nullptr;
    if (path[length] == '\0')
        return transform;
    // Children of the match must be active, deeper levels need not be.
    return transform->FindChildByPath(path + length + 1, true);
}

Transform* FindGameObjectByPath(const char* path)
{
    const ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (path == nullptr || lists == nullptr)
        return nullptr;
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    // Covers both "" and "/", which name nothing.
    if (path[0] == '\0')
        return nullptr;
    // Tagged objects are tried first and win over untagged ones of the same name.
    if (Transform* found = FindInList(lists->tagged, path, absolute))
        return found;
    return FindInList(lists->untagged, path, absolute);
}

std::string CalculateTransformPath(const Transform* transform, const Transform* ancestor)
{
    std::string path;
    // Stops at the ancestor without including it. If the ancestor is not above the transform, the
    // walk runs to the root and gives the full path.
    for (const Transform* t = transform; t && t != ancestor; t = t->GetParent())
    {
        if (path.empty())
            path = t->GetName();
        else
            path = std::string(t->GetName()) + "/" + path;
    }
    return path;
}

// The avatar root search: among the transforms at and below an animator, the one whose subtree
// matches the avatar's skeleton best (by path hashes, or by the names of direct children when the
// hierarchy was stripped).
#pragma once

#include <cstdint>

class Transform;
namespace movarin
{
struct Skeleton;
}

// The best candidate, or null when none scores above 0 (the animator then keeps its own transform).
// Ties go to the candidate nearest the top in depth-first order.
Transform* FindAvatarRoot(const movarin::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& top, bool hasTransformHierarchy);

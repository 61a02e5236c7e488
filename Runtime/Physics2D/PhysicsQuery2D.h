// The 2D world's queries: segments and rays through colliders, colliders containing a point, and
// 3D rays from a camera meeting 2D colliders. Every query filters by a layer mask, by a depth
// range on the colliders' world z and (for triggers) by the 2D settings, and answers one hit per
// collider in a fixed order.
#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Modules/IPhysics2D.h"

class Collider2D;

namespace PhysicsQuery2D
{
// A ray of infinite distance is cast this far, and its fractions are scaled by it.
constexpr float kInfiniteRayLength = 100000.0f;

// The first maxHits hits along the ray (all hits are gathered and sorted first).
int Raycast(const Vector2f& origin, const Vector2f& direction, int layerMask, RaycastHit2D* hits, int maxHits,
            float distance, float minDepth, float maxDepth);
int RaycastAll(const Vector2f& origin, const Vector2f& direction, int layerMask, dynamic_array<RaycastHit2D>& hits,
               float distance, float minDepth, float maxDepth);
int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, dynamic_array<RaycastHit2D>& hits,
             float minDepth, float maxDepth);
// Colliders containing the point, by ascending world z.
int OverlapPointAll(const Vector2f& point, int layerMask, dynamic_array<Collider2D*>& colliders, float minDepth,
                    float maxDepth);
// Colliders a 3D ray meets where it crosses their plane, nearest along the ray first.
int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int layerMask,
                          dynamic_array<RaycastHit2D>& hits, float distance);
int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, int layerMask, RaycastHit2D* hits,
                       int maxHits, float distance);

// Infinite bounds become the largest floats; the two are swapped unless minimum < maximum.
void NormalizeDepthRange(float& minDepth, float& maxDepth);
} // namespace PhysicsQuery2D

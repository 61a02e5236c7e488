// Geometry: box, sphere, ray, triangle and plane-set intersection tests.
#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/ScaleClass.h"

class Matrix4x4f;

// Box and point queries. The closest point is the point itself when it lies inside.
Vector3f CalculateClosestPoint(const Vector3f& point, const AABB& box, float& outSqrDistance);
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
bool AABBContainsPoint(const AABB& box, const Vector3f& point);
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer);

// Strict: boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Inclusive: boxes that touch intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap box and true when they intersect; out is untouched otherwise.
bool CalculateMinMaxAABBIntersection(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, ScaleClass scaleClass,
                                    const Sphere& worldSphere);

// Slab test; the entry distance is negative when the origin is inside the box.
bool IntersectRayAABB(const Ray& ray, const AABB& box);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter, float& outExit);
// Two-sided: hits from either face.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
// outT is written even when the plane lies behind the ray.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Plane sets: false as soon as the box lies wholly behind one plane.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount);
bool IntersectAABBFrustum(const AABB& box, const Plane* frustumPlanes);
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned int planeMask);

// Four planes regrouped per component for four-wide tests.
struct alignas(16) PackedPlanes
{
    float normalX[4];
    float normalY[4];
    float normalZ[4];
    float distance[4];
};

// out needs room for (planeCount + 3) / 4 groups; returns the plane count rounded up to a multiple of 4.
int PackPlanesForSIMD(const Plane* planes, int planeCount, PackedPlanes* out);
bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes* planes, int packedCount);

// How far the point lies behind the nearest plane it is behind; 0 when in front of all.
float DistanceBehindNearestPlane(const Vector3f& point, const Plane* planes, int planeCount);

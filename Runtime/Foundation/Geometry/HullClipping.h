// Geometry: clipping convex polyhedra by planes, for light screen rectangles and shadow-caster hulls.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Frustum.h"
#include "Runtime/Foundation/Geometry/Plane.h"

class Matrix4x4f;

// A convex polyhedron as faces: one vertex count per face, the faces' vertices one after the other.
// Faces of fewer than three vertices count as empty.
struct PolygonSet
{
    const uint8_t* faceVertexCounts = nullptr;
    int faceCount = 0;
    const Vector3f* vertices = nullptr;
};

// One Sutherland–Hodgman pass: keeps the part of the polygon in front of the plane.
// out needs room for 2·count vertices; every cut point is also appended to caps while capCount < capCapacity.
// False (and outCount 0) when nothing is left.
bool ClipPolygonByPlane(const Vector3f* polygon, int count, const Plane& plane, Vector3f* out, int& outCount,
                        Vector3f* caps, int& capCount, int capCapacity);

// Grows bounds by the projected vertices of the polyhedron's part in front of the plane, clamped to x, y in −1..1.
void CalculateProjectedPolyhedronBounds(const PolygonSet& polyhedron, const Plane& plane, const Matrix4x4f& projection,
                                        MinMaxAABB& bounds);

// Appends the points from which a caster inside the scene box can shadow the slice: each hull vertex,
// followed by the point where the ray from it toward the light leaves the scene box. Nothing when empty.
void CalculateShadowCasterHull(const FrustumCorners& slice, const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                               dynamic_array<Vector3f>& outPoints);

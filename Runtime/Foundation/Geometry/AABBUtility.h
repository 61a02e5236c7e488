// Geometry: box corners, box transforms and the bounds helpers of batched segment queries.
#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/ParticleRaySegment.h"

class Matrix4x4f;
struct Quaternionf;

// x varies fastest, then y, then z: (−,−,−), (+,−,−), (−,+,−), (+,+,−), (−,−,+), ...
void GetAABBCorners(const AABB& box, Vector3f outCorners[8]);
// Frustum-corner order: (min, min, min), (max, min, min), (max, max, min), (min, max, min), then the same at max z.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f outCorners[8]);

// Centre by the full affine matrix, extents through the absolute values of its 3x3 part.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The exact box of the eight affinely transformed corners.
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& m);
MinMaxAABB TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m);

// The box around every start and end point; the empty box for no segments.
MinMaxAABB CalculateMinMaxAABB(const dynamic_array<ParticleRaySegment>& segments);
// True at the first box (inclusive test) that the box spanned by the segment meets.
bool IntersectMinMaxAABBAny(const ParticleRaySegment& segment, const AABB* boxes, size_t count);
bool IntersectMinMaxAABBAny(const MinMaxAABB& box, const AABB* boxes, size_t count);

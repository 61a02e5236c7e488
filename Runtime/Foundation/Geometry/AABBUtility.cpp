// Geometry: box corners, box transforms and the bounds helpers of batched segment queries.
#include "Runtime/Foundation/Geometry/AABBUtility.h"

#include <cmath>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"

// Lists box corners, carries boxes through matrices or rotations, and bounds and tests ray
// segments. The transforms take two routes: one moves the centre and widens the extents by
// absolute matrix terms, the other moves all eight corners and encloses them again. For an affine
// matrix both give the same box up to rounding. The segment helpers reduce their input to a single
// box and compare that with a list. Nothing is kept between calls.
void GetAABBCorners(const AABB& box, Vector3f outCorners[8])
{
    Vector3f min = box.GetMin();
    Vector3f max = box.GetMax();
    for (int i = 0; i < 8; ++i)
        outCorners[i] = Vector3f((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

// Walks around each z face, so neighbours in the list share an edge; against the bit order of
// GetAABBCorners, entries 2 and 3 are swapped, as are 6 and 7.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f outCorners[8])
{
    const Vector3f& a = box.m_Min;
    const Vector3f& b = box.m_Max;
    outCorners[0] = Vector3f(a.x, a.y, a.z);
    outCorners[1] = Vector3f(b.x, a.y, a.z);
    outCorners[2] = Vector3f(b.x, b.y, a.z);
    outCorners[3] = Vector3f(a.x, b.y, a.z);
    outCorners[4] = Vector3f(a.x, a.y, b.z);
    outCorners[5] = Vector3f(b.x, a.y, b.z);
    outCorners[6] = Vector3f(b.x, b.y, b.z);
    outCorners[7] = Vector3f(a.x, b.y, b.z);
}

namespace
{
// The reach along each output axis is the sum of the absolute contributions of the three input
// axes, since some corner has the signs that make them all add up. Extents (1, 1, 1) turned 45
// degrees about z give about 1.414 in x and y, and 1 in z.
template<class Matrix>
Vector3f RotateExtents(const Matrix& m, const Vector3f& extent)
{
    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = std::fabs(m.Get(i, 0) * extent.x) + std::fabs(m.Get(i, 1) * extent.y) +
                    std::fabs(m.Get(i, 2) * extent.z);
    return result;
}
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    // The output may be the input box itself: the centre is taken first, and the extents are
    // computed in full before they are stored.
    Vector3f center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = RotateExtents(m, box.m_Extent);
    out.m_Center = center;
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    AABB result;
    TransformAABB(box, m, result);
    return result;
}

AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    return AABB(r.MultiplyVector3(box.m_Center) + position, RotateExtents(r, box.m_Extent));
}

AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f inverse;
    // The conjugate undoes the rotation only for a unit quaternion, so the caller must pass a
    // normalized one.
    QuaternionToMatrix3x3(Conjugate(rotation), inverse);
    // The position comes off before the rotation is undone, the reverse of the forward order.
    return AABB(inverse.MultiplyVector3(box.m_Center - position), RotateExtents(inverse, box.m_Extent));
}

MinMaxAABB TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    MinMaxAABB result;
    for (const Vector3f& corner : corners)
        result.Encapsulate(m.MultiplyPoint3(corner));
    return result;
}

AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& m)
{
    return AABB(TransformMinMaxAABB(MinMaxAABB(box), m));
}

MinMaxAABB CalculateMinMaxAABB(const dynamic_array<ParticleRaySegment>& segments)
{
    MinMaxAABB result;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        result.Encapsulate(segments[i].start);
        result.Encapsulate(segments[i].end);
    }
    return result;
}

bool IntersectMinMaxAABBAny(const ParticleRaySegment& segment, const AABB* boxes, size_t count)
{
    // The half vector keeps its sign for finding the centre, but extents must not be negative,
    // hence the Abs. From (1, 2, 3) to (-1, 5, 0) it is (-1, 1.5, -1.5), giving centre (0, 3.5,
    // 1.5) and extents (1, 1.5, 1.5).
    Vector3f half = (segment.end - segment.start) * 0.5f;
    AABB spanned(segment.start + half, Abs(half));
    // This compares boxes, not the segment itself, so a diagonal segment can report a box that it
    // passes by. A count of 0 gives false without reading the list.
    for (size_t i = 0; i < count; ++i)
        if (IntersectAABBAABBInclusive(spanned, boxes[i]))
            return true;
    return false;
}

bool IntersectMinMaxAABBAny(const MinMaxAABB& box, const AABB* boxes, size_t count)
{
    AABB spanned(box);
    for (size_t i = 0; i < count; ++i)
        if (IntersectAABBAABBInclusive(spanned, boxes[i]))
            return true;
    return false;
}

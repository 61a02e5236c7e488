// Geometry: box, sphere, ray, triangle and plane-set intersection tests.
#include "Runtime/Foundation/Geometry/Intersection.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Works relative to the box centre and clamps the offset to the extents axis by axis, adding up
// the squared overshoot. For (3, 0.5, -4) and a box from -1 to 1 the overshoots are 2, 0 and -3,
// giving the point (1, 0.5, -1) and a squared distance of 13.
Vector3f CalculateClosestPoint(const Vector3f& point, const AABB& box, float& outSqrDistance)
{
    Vector3f v = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float extent = box.m_Extent[i];
        if (v[i] < -extent)
        {
            float excess = v[i] + extent;
            sqrDistance += excess * excess;
            v[i] = -extent;
        }
        else if (v[i] > extent)
        {
            float excess = v[i] - extent;
            sqrDistance += excess * excess;
            v[i] = extent;
        }
    }
    outSqrDistance = sqrDistance;
    // An inside point is returned as it came, because subtracting the centre and adding it back
    // could change its last bits.
    return sqrDistance == 0.0f ? point : box.m_Center + v;
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    float sqrDistance;
    CalculateClosestPoint(point, box, sqrDistance);
    return sqrDistance;
}

// Points on a face count as inside, since only a coordinate strictly beyond a bound rejects.
bool AABBContainsPoint(const AABB& box, const Vector3f& point)
{
    Vector3f min = box.GetMin();
    Vector3f max = box.GetMax();
    for (int i = 0; i < 3; ++i)
        if (point[i] < min[i] || point[i] > max[i])
            return false;
    return true;
}

// Shared faces are allowed, so a box lies inside itself.
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i])
            return false;
    return true;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Two boxes overlap when on each axis the centres are closer than the extents added together.
    // Centres 2 apart with extents of 1 give 2 < 2, so touching boxes fail. The negated form also
    // makes a NaN count as no overlap.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Rejects only on a real gap, so touching boxes intersect. An emptied box, with min at
    // infinity and max at -infinity, meets no finite box.
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

bool CalculateMinMaxAABBIntersection(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // The min is built only from the mins and the max only from the maxes, so out may be the same
    // object as a or b.
    out.m_Min = Max(a.m_Min, b.m_Min);
    out.m_Max = Min(a.m_Max, b.m_Max);
    return true;
}

// Compares squared values to avoid a square root. The test is strict: a centre 1.5 away with
// radius 1.5 gives 2.25 < 2.25 and misses.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

namespace
{
// Non-uniform scale: distance of the sphere centre from the (possibly skewed) box, measured along its face normals.
bool IntersectNonUniformAABBSphere(const AABB& localBox, const Matrix4x4f& m, const Sphere& worldSphere)
{
    Vector3f d = worldSphere.m_Center - m.MultiplyPoint3(localBox.m_Center);
    float radius = worldSphere.m_Radius;
    // The box centre lies within the sphere, so the answer is known before the costlier axis work.
    if (SqrMagnitude(d) < radius * radius)
        return true;

    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        axes[i] = m.GetAxis(i);
        lengths[i] = Magnitude(axes[i]);
        // Axes are reduced to directions, with their scale kept in lengths. The check avoids
        // dividing by the length of a collapsed axis.
        axes[i] = lengths[i] > 0.0f ? axes[i] / lengths[i] : Vector3f::zero;
    }

    // The largest absolute cosine over the three axis pairs. Perpendicular axes give 0, and the
    // tolerance keeps rounding in a plain rotation from taking the slower skewed path.
    float skew = 0.0f;
    for (int i = 0; i < 3; ++i)
        skew = std::fmax(skew, std::fabs(Dot(axes[i], axes[(i + 1) % 3])));
    bool skewed = skew > 1e-4f;

    Vector3f normals[3];
    float halfSizes[3];
    if (skewed)
    {
        // Face normals of a skewed box are the columns of the inverse transpose of its axes.
        Matrix4x4f basis;
        basis.SetBasis(axes[0], axes[1], axes[2]);
        Matrix4x4f inverse;
        InvertMatrix4x4General3D(basis, inverse);
        inverse.Transpose();
        for (int i = 0; i < 3; ++i)
        {
            Vector3f n = inverse.GetAxis(i);
            float length = Magnitude(n);
            normals[i] = length > 1e-5f ? n / length : Vector3f::zero;
            // A face normal is perpendicular to the other two axes, so only its own axis adds to
            // the half size. With axes (1,0,0), (1,1,0), (0,0,1) the second normal is (0,1,0), and
            // the half size is extent * 1 although that axis is 1.41 long.
            halfSizes[i] = localBox.m_Extent[i] * Dot(m.GetAxis(i), normals[i]);
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            normals[i] = axes[i];
            halfSizes[i] = localBox.m_Extent[i] * lengths[i];
        }
    }

    // How far the sphere centre lies beyond each pair of opposite faces, 0 when it is between
    // them. The absolute value handles both faces of a pair at once.
    float outside[3];
    for (int i = 0; i < 3; ++i)
        outside[i] = std::fmax(0.0f, std::fabs(Dot(d, normals[i])) - std::fabs(halfSizes[i]));

    // Skewed normals are not perpendicular, so their distances can't be combined by Pythagoras.
    // The largest one is a lower bound of the true distance: a sphere reaching into the box is
    // kept, while one just off an edge or corner may be accepted too.
    if (skewed)
        return std::fmax(outside[0], std::fmax(outside[1], outside[2])) < radius;
    return outside[0] * outside[0] + outside[1] * outside[1] + outside[2] * outside[2] < radius * radius;
}
}

// Non-uniform scale would turn the sphere into an ellipsoid in box space, so that case is tested
// in world space. In the others the sphere stays a sphere and is moved into box space instead.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, ScaleClass scaleClass,
                                    const Sphere& worldSphere)
{
    if (HasScaleFlag(scaleClass, ScaleClass::NonUniform))
        return IntersectNonUniformAABBSphere(localBox, localToWorld, worldSphere);

    // One axis length stands for the whole scale, which holds because non-uniform matrices have
    // already left. Unscaled ones skip the square root.
    float s = 1.0f;
    if (scaleClass != ScaleClass::None)
        s = 1.0f / Magnitude(localToWorld.GetAxisX());
    // The matrix axes carry the scale, so a dot product with them yields the local coordinate
    // times scale squared, hence s * s for the centre but s for the radius. With scale 2, a centre
    // 2.4 along the x axis gives 4.8 * 0.25 = 1.2, and a radius of 0.5 becomes 0.25.
    Vector3f offset = worldSphere.m_Center - localToWorld.GetPosition();
    Vector3f local(Dot(localToWorld.GetAxisX(), offset), Dot(localToWorld.GetAxisY(), offset),
                   Dot(localToWorld.GetAxisZ(), offset));
    return IntersectAABBSphere(localBox, Sphere(local * (s * s), worldSphere.m_Radius * s));
}

// Intersects the ranges of t in which the ray is between each pair of faces; what is left is the
// part inside the box. Distances are in multiples of the direction's length, and the outputs are
// written only on a hit.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter, float& outExit)
{
    float tNear = -INFINITY;
    float tFar = INFINITY;
    for (int i = 0; i < 3; ++i)
    {
        float d = box.m_Center[i] - ray.m_Origin[i];
        // A zero component gives an infinite inverse, which handles parallel rays without a
        // branch. In a slab from -1 to 1, an origin at 0.5 gives the range -infinity to infinity,
        // so no limit; an origin at 2 gives -infinity twice, so a miss.
        float inverse = 1.0f / ray.m_Direction[i];
        float t1 = inverse * (d + box.m_Extent[i]);
        float t2 = inverse * (d - box.m_Extent[i]);
        // A negative direction swaps t1 and t2, so max and min sort out which face is the exit and
        // which the entry.
        tFar = std::fmin(tFar, std::fmax(t1, t2));
        tNear = std::fmax(tNear, std::fmin(t1, t2));
        // The range is empty, or the box lies wholly behind the origin.
        if (tFar < tNear || tFar < 0.0f)
            return false;
    }
    outEnter = tNear;
    outExit = tFar;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEnter)
{
    float exit;
    return IntersectRayAABB(ray, box, outEnter, exit);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    float enter, exit;
    return IntersectRayAABB(ray, box, enter, exit);
}

// The Möller–Trumbore test: solves for the hit's barycentric weights u (of b) and v (of c) and the
// distance t, rejecting as early as possible. For the triangle (0,0,0), (1,0,0), (0,1,0) and a ray
// from (0.2, 0.2, 3) along -z, det is 1, u and v are 0.2 and t is 3.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    Vector3f e1 = b - a;
    Vector3f e2 = c - a;
    Vector3f p = Cross(ray.m_Direction, e2);
    float det = Dot(e1, p);
    // Near zero the ray runs parallel to the triangle or the triangle has no area. Taking the
    // absolute value accepts both signs, which is what makes the test two-sided.
    if (std::fabs(det) < 1e-6f)
        return false;
    float inverseDet = 1.0f / det;

    Vector3f s = ray.m_Origin - a;
    float u = Dot(s, p) * inverseDet;
    if (u < 0.0f || u > 1.0f)
        return false;

    Vector3f q = Cross(s, e1);
    float v = Dot(ray.m_Direction, q) * inverseDet;
    // The weight of a is 1 - u - v, so this also rejects hits beyond the edge from b to c. Hits on
    // an edge count.
    if (v < 0.0f || u + v > 1.0f)
        return false;

    float t = Dot(e2, q) * inverseDet;
    if (t < 0.0f)
        return false;
    outT = t;
    return true;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    // Points on the plane satisfy dot(normal, p) + distance = 0. A ray almost parallel to the
    // plane returns here and leaves outT as it was.
    float denominator = Dot(plane.normal, ray.m_Direction);
    if (std::fabs(denominator) <= 1e-6f)
        return false;
    outT = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / denominator;
    // Strict, so a ray that starts exactly on the plane does not hit it.
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    Vector3f segment = p1 - p0;
    float g = Dot(plane.normal, segment);
    if (std::fabs(g) <= 1e-6f)
        return false;
    // The direction is the whole segment, so t runs from 0 at p0 to 1 at p1 and both ends count.
    // From y = 2 to y = -2 against y = 0 it is -2 / -4 = 0.5. A segment lying in the plane was
    // already rejected as parallel.
    float t = (-Dot(plane.normal, p0) - plane.distance) / g;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + segment * t;
    return true;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}

namespace
{
// Signed distance of the box's most positive corner along the plane normal.
inline float MaxDistanceToPlane(const AABB& box, const Plane& plane)
{
    // Absolute normal components pick the corner furthest along the normal without testing eight
    // corners. For the plane (-1, 0, 0, 10) and extent 1, a centre at x = 12 gives -12 + 10 + 1 =
    // -1, wholly behind; at 10.5 it gives 0.5, straddling.
    const Vector3f& n = plane.normal;
    return Dot(n, box.m_Center) + plane.distance +
           (std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z);
}
}

// A conservative test: a box outside the volume near an edge or corner, yet behind no single
// plane, still passes. Touching a plane counts as in front, and an empty set accepts the box.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (MaxDistanceToPlane(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* frustumPlanes)
{
    // Reads six planes, so the array must hold at least that many.
    return IntersectAABBPlaneBounds(box, frustumPlanes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, unsigned int planeMask)
{
    // Stops after the highest set bit, so planes beyond it are not read. The k < 32 check must
    // come first, because shifting a 32-bit value by 32 is undefined. A mask of 0 tests nothing
    // and returns true.
    for (unsigned int k = 0; k < 32 && (1u << k) <= planeMask; ++k)
        if ((planeMask & (1u << k)) != 0 && MaxDistanceToPlane(box, planes[k]) < 0.0f)
            return false;
    return true;
}

int PackPlanesForSIMD(const Plane* planes, int planeCount, PackedPlanes* out)
{
    if (planeCount <= 0)
        return 0;
    // Rounds up to whole groups of four: 7 becomes 10 & ~3 = 8. Plane i goes to group i / 4, lane
    // i % 4.
    int packedCount = (planeCount + 3) & ~3;
    for (int i = 0; i < packedCount; ++i)
    {
        // The last group's spare lanes repeat the last plane, which changes no result.
        const Plane& plane = planes[i < planeCount ? i : planeCount - 1];
        PackedPlanes& group = out[i / 4];
        group.normalX[i % 4] = plane.normal.x;
        group.normalY[i % 4] = plane.normal.y;
        group.normalZ[i % 4] = plane.normal.z;
        group.distance[i % 4] = plane.distance;
    }
    return packedCount;
}

// packedCount is the padded plane count that PackPlanesForSIMD returns, not the number of groups.
// The result follows MaxDistanceToPlane, four planes at a time.
bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes* planes, int packedCount)
{
#if defined(__SSE2__)
    // -0.0f has only the sign bit set, so the andnot below clears that bit and yields absolute
    // values.
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
    for (int g = 0; g < packedCount / 4; ++g)
    {
        const PackedPlanes& group = planes[g];
        // These loads require 16-byte alignment. The struct's alignas(16) and its arrays of
        // exactly 16 bytes provide it for all four.
        __m128 nx = _mm_load_ps(group.normalX), ny = _mm_load_ps(group.normalY), nz = _mm_load_ps(group.normalZ);
        __m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)),
                                     _mm_add_ps(_mm_mul_ps(nz, cz), _mm_load_ps(group.distance)));
        __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signMask, nx), ex),
                                             _mm_mul_ps(_mm_andnot_ps(signMask, ny), ey)),
                                  _mm_mul_ps(_mm_andnot_ps(signMask, nz), ez));
        // The mask has one bit per lane, so non-zero means at least one of the four planes has the
        // whole box behind it.
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(distance, reach), _mm_setzero_ps())) != 0)
            return false;
    }
    return true;
#else
    for (int g = 0; g < packedCount / 4; ++g)
    {
        const PackedPlanes& group = planes[g];
        for (int lane = 0; lane < 4; ++lane)
        {
            Plane plane(group.normalX[lane], group.normalY[lane], group.normalZ[lane], group.distance[lane]);
            if (MaxDistanceToPlane(box, plane) < 0.0f)
                return false;
        }
    }
    return true;
#endif
}

float DistanceBehindNearestPlane(const Vector3f& point, const Plane* planes, int planeCount)
{
    bool behindAny = false;
    float nearest = 0.0f;
    for (int i = 0; i < planeCount; ++i)
    {
        float d = planes[i].GetDistanceToPoint(point);
        // Among negative distances the largest is the closest to its plane. behindAny is needed
        // for the first one, since no negative value exceeds the initial 0. Distances of -2 and -5
        // keep -2, and the function returns 2.
        if (d < 0.0f && (!behindAny || d > nearest))
        {
            nearest = d;
            behindAny = true;
        }
    }
    return behindAny ? -nearest : 0.0f;
}

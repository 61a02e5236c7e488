// Geometry: clipping convex polyhedra by planes, for light screen rectangles and shadow-caster hulls.
#include "Runtime/Foundation/Geometry/HullClipping.h"

#include <cmath>
#include <utility>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

// Clips convex polygons by a plane and builds two results on that step: the projected bounds of a
// clipped polyhedron, and the points of a shadow-caster hull. The hull starts as the six faces of
// a frustum slice and is cut by the six sides of the scene box in turn, passing between two
// buffers. Cut points are gathered as caps so that the opening can be closed before the next
// plane. The surviving vertices are then extended against the light direction to where they leave
// the scene box.
bool ClipPolygonByPlane(const Vector3f* polygon, int count, const Plane& plane, Vector3f* out, int& outCount,
                        Vector3f* caps, int& capCount, int capCapacity)
{
    outCount = 0;
    if (count < 3)
        return false;

    // A cut point goes to the clipped polygon and, while there is room, to the caps. When the caps
    // are full the polygon still gets its point, and a capacity of 0 turns the caps off.
    auto emitCut = [&](const Vector3f& from, const Vector3f& to) {
        Vector3f point;
        if (!IntersectSegmentPlane(from, to, plane, point))
            return;
        out[outCount++] = point;
        if (capCount < capCapacity)
            caps[capCount++] = point;
    };

    // Each edge answers for its end vertex only, so a kept vertex is written once, and the modulo
    // closes the loop. An edge adds at most two points, so the output needs room for twice the
    // input count.
    for (int k = 0; k < count; ++k)
    {
        const Vector3f& from = polygon[k];
        const Vector3f& to = polygon[(k + 1) % count];
        // A point exactly on the plane counts as inside, so a face lying in the plane is kept
        // whole.
        bool fromInside = plane.GetDistanceToPoint(from) >= 0.0f;
        bool toInside = plane.GetDistanceToPoint(to) >= 0.0f;
        if (fromInside && toInside)
        {
            out[outCount++] = to;
        }
        else if (fromInside)
        {
            emitCut(from, to);
        }
        else if (toInside)
        {
            // The cut comes before the end vertex, which keeps the output in the input's winding
            // order.
            emitCut(from, to);
            out[outCount++] = to;
        }
    }
    return outCount > 0;
}

void CalculateProjectedPolyhedronBounds(const PolygonSet& polyhedron, const Plane& plane, const Matrix4x4f& projection,
                                        MinMaxAABB& bounds)
{
    // Room for two points per edge of a face with 255 vertices.
    Vector3f clipped[2 * 255];
    int capCount = 0;
    const Vector3f* face = polyhedron.vertices;
    for (int f = 0; f < polyhedron.faceCount; ++f)
    {
        int faceVertexCount = polyhedron.faceVertexCounts[f];
        int clippedCount = 0;
        if (ClipPolygonByPlane(face, faceVertexCount, plane, clipped, clippedCount, nullptr, capCount, 0))
        {
            for (int i = 0; i < clippedCount; ++i)
            {
                Vector3f projected;
                projection.PerspectiveMultiplyPoint3(clipped[i], projected);
                // The bounds are widened, never reset, so the caller must start them empty or with
                // a box to be extended.
                bounds.Encapsulate(projected);
            }
        }
        // Faces are packed one after another, so the pointer must move on even when the face was
        // clipped away.
        face += faceVertexCount;
    }

    // Only x and y are limited to the clip square; z keeps its range. If nothing survived and the
    // box came in empty, it stays invalid, since +inf and -inf pass through unchanged.
    bounds.m_Min.x = std::fmax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::fmax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::fmin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::fmin(bounds.m_Max.y, 1.0f);
}

namespace
{
const int kMaxHullFaces = 128;
const int kMaxHullVertices = 256;

// Holds all vertices in one run with a count per face, so readers find a face by adding up the
// counts before it.
struct HullFaces
{
    int faceVertexCounts[kMaxHullFaces];
    int faceCount = 0;
    Vector3f vertices[kMaxHullVertices];
    int vertexCount = 0;

    void Clear()
    {
        faceCount = 0;
        vertexCount = 0;
    }

    // False when the face does not fit; a slice never comes near the limits.
    bool AddFace(const Vector3f* points, int count)
    {
        // Tested before anything is written, so a refused face leaves the stored ones intact.
        if (faceCount >= kMaxHullFaces || vertexCount + count > kMaxHullVertices)
            return false;
        for (int i = 0; i < count; ++i)
            vertices[vertexCount + i] = points[i];
        vertexCount += count;
        faceVertexCounts[faceCount++] = count;
        return true;
    }
};

// Slab test of v − t·direction over t in [0, 1e30], axes z, y, x; the exit distance when the ray meets the box.
bool ExitTowardLight(const Vector3f& v, const Vector3f& direction, const MinMaxAABB& box, float& outExit)
{
    float tNear = 0.0f;
    float tFar = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        // The ray runs against the light direction. From z = 1 with direction z = -1 in a box from
        // 0 to 10, the step is 1, the slab distances are -1 and 9, and the exit is 9.
        float step = -direction[axis];
        // A ray parallel to this slab cannot be divided by its step; it misses if it starts
        // outside and is otherwise not limited by this axis.
        if (std::fabs(step) <= 1e-10f)
        {
            if (v[axis] < box.m_Min[axis] || v[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - v[axis]) / step;
        float t2 = (box.m_Max[axis] - v[axis]) / step;
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::fmax(tNear, t1);
        tFar = std::fmin(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    outExit = tFar;
    return true;
}
}

void CalculateShadowCasterHull(const FrustumCorners& slice, const Vector3f& lightDirection, const MinMaxAABB& sceneBounds,
                               dynamic_array<Vector3f>& outPoints)
{
    // Near, far, and then the four sides. Each corner belongs to three faces, so the hull starts
    // with 24 vertices and the output holds repeated points.
    static const int kSliceFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };

    HullFaces buffers[2];
    HullFaces* current = &buffers[0];
    HullFaces* next = &buffers[1];
    for (const int* face : kSliceFaces)
    {
        Vector3f quad[4] = {slice[face[0]], slice[face[1]], slice[face[2]], slice[face[3]]};
        current->AddFace(quad, 4);
    }

    const Vector3f& lo = sceneBounds.m_Min;
    const Vector3f& hi = sceneBounds.m_Max;
    // Normals point into the scene box because the clipper keeps the side with distance 0 or more.
    const Plane scenePlanes[6] = {
        Plane(0.0f, 1.0f, 0.0f, -lo.y), Plane(0.0f, -1.0f, 0.0f, hi.y),
        Plane(1.0f, 0.0f, 0.0f, -lo.x), Plane(-1.0f, 0.0f, 0.0f, hi.x),
        Plane(0.0f, 0.0f, 1.0f, -lo.z), Plane(0.0f, 0.0f, -1.0f, hi.z),
    };

    Vector3f caps[kMaxHullVertices];
    Vector3f clipped[2 * kMaxHullVertices];
    for (int p = 0; p < 6; ++p)
    {
        next->Clear();
        int capCount = 0;
        const Vector3f* face = current->vertices;
        for (int f = 0; f < current->faceCount; ++f)
        {
            int count = current->faceVertexCounts[f];
            int clippedCount = 0;
            if (ClipPolygonByPlane(face, count, scenePlanes[p], clipped, clippedCount, caps, capCount, kMaxHullVertices))
            {
                if (!next->AddFace(clipped, clippedCount))
                    ErrorString("Shadow caster hull has too many faces; some are left out");
            }
            face += count;
        }
        // The slice lies wholly outside the scene. Points are appended only after the last plane,
        // so the caller's array is left as it was.
        if (next->faceCount == 0)
            return;
        // The cut leaves a hole in the hull; close it with the cap points in the order they were found.
        if (p < 5 && capCount > 0)
            next->AddFace(caps, capCount);
        std::swap(current, next);
    }

    // Up to two points per vertex are added behind whatever the array already holds.
    outPoints.reserve(outPoints.size() + 2 * uint64_t(current->vertexCount));
    for (int i = 0; i < current->vertexCount; ++i)
    {
        const Vector3f& v = current->vertices[i];
        outPoints.push_back(v);
        float exit;
        // A vertex whose ray misses the box still counts, but adds no second point.
        if (ExitTowardLight(v, lightDirection, sceneBounds, exit))
            outPoints.push_back(v - lightDirection * exit);
    }
}

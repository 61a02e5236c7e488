/*
 * Decides whether Box2D can build a polygon from a set of corners, and prepares edge points by
 * transforming and thinning them. The validity test refuses bad counts and coordinates first, then
 * welds close corners, wraps a hull round the rest and measures its area, so each stage relies on
 * the one before. Nothing is stored between calls.
 */
#include "Runtime/Physics2D/Physics2DShapes.h"

#include <cmath>

namespace
{
constexpr int kMaxPolygonPoints = 8;
// Corners closer than 0.05 count as one.
constexpr float kWeldDistanceSquared = 0.0025f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kEdgePointDistanceSquared = 0.00005025f;

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

bool IsUsablePoint(const Vector2f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::fabs(point.x) < kMaxShapeCoordinate &&
           std::fabs(point.y) < kMaxShapeCoordinate;
}

// Each point is compared with the kept corners, not with dropped ones: of x = 0, 0.04 and 0.08 on
// a line, 0.04 goes and 0.08 stays. The order of the input therefore decides which corners
// survive.
int WeldPolygonCorners(const Vector2f* points, int count, Vector2f* kept)
{
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int j = 0; j < keptCount && unique; ++j)
            unique = SqrMagnitude(points[i] - kept[j]) >= kWeldDistanceSquared;
        if (unique)
            kept[keptCount++] = points[i];
    }
    return keptCount;
}

bool IsShapeValidForBox2D(const Vector2f* points, int count)
{
    // The upper limit also bounds the fixed arrays below, so it has to come before the weld writes
    // into them.
    if (count < 3 || count > kMaxPolygonPoints)
        return false;
    for (int i = 0; i < count; ++i)
        if (!IsUsablePoint(points[i]))
            return false;
    Vector2f kept[kMaxPolygonPoints];
    const int keptCount = WeldPolygonCorners(points, count, kept);
    if (keptCount < 3)
        return false;

    // Gift wrapping as Box2D builds the hull: from the rightmost point (lowest on a tie).
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    Vector2f hull[kMaxPolygonPoints];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Ends the walk before it overruns hull, should rounding keep it from returning to start.
        if (hullCount == kMaxPolygonPoints)
            return false;
        hull[hullCount++] = kept[current];
        int choice = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            if (choice == current)
            {
                choice = j;
                continue;
            }
            const Vector2f r = kept[choice] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            // A negative c puts j clockwise of the choice, so j takes over; on a line the farther
            // point wins. In the unit square, from (1, 0) with choice (0, 0), the corner (1, 1)
            // gives c = -1 and becomes the choice.
            const float c = Cross(r, v);
            if (c < 0.0f || (c == 0.0f && SqrMagnitude(v) > SqrMagnitude(r)))
                choice = j;
        }
        current = choice;
        if (choice == start)
            break;
    }
    if (hullCount < 3)
        return false;

    float area = 0.0f;
    // Box2D sums the same area as a fan from the first corner; both must clear the epsilon.
    float fanArea = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = hull[i];
        const Vector2f& b = hull[(i + 1) % hullCount];
        if (SqrMagnitude(b - a) <= kFloatEpsilon * kFloatEpsilon)
            return false;
        area += 0.5f * (a.x * b.y - a.y * b.x);
        fanArea += 0.5f * Cross(a - hull[0], b - hull[0]);
    }
    return std::isfinite(area) && area > kFloatEpsilon && std::isfinite(fanArea) && fanArea > kFloatEpsilon;
}

int TransformEdgePoints(const Matrix4x4f& matrix, const Vector2f& offset, const Vector2f* points, int count,
                        Vector2f* out)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector2f q = TransformPoint2D(matrix, points[i] + offset);
        // Only the last kept point is compared, so the closing point of a loop survives although
        // it equals the first.
        if (kept == 0 || SqrMagnitude(q - out[kept - 1]) > kEdgePointDistanceSquared)
            out[kept++] = q;
    }
    return kept;
}

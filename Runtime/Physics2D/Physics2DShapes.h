// Shape tests and point preparation shared by the 2D collider kinds.
#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"

// True only when Box2D's polygon construction will succeed on these corners: 3 to 8 points,
// finite, at least 3 of them more than 0.05 apart, a convex hull of 3 to 8 points with no edge of
// (almost) zero length and an area above the float epsilon.
bool IsShapeValidForBox2D(const Vector2f* points, int count);
// The corners the validity test builds its hull from: a corner within 0.05 of an earlier kept one
// is dropped. kept holds count points; returns how many were kept.
int WeldPolygonCorners(const Vector2f* points, int count, Vector2f* kept);

// Points this far from the body origin or farther are refused: Box2D's bounds and mass sums
// overflow float well before the largest float.
constexpr float kMaxShapeCoordinate = 1.0e12f;
bool IsUsablePoint(const Vector2f& point);

// (x, y) of matrix · (x, y, 0).
inline Vector2f TransformPoint2D(const Matrix4x4f& matrix, const Vector2f& point)
{
    const Vector3f p = matrix.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
    return Vector2f(p.x, p.y);
}

// Edge points: each point plus offset goes through matrix; a point within 0.0071 (squared
// distance 0.00005025 or less) of the last kept one is dropped. Writes at most count points into
// out and returns how many were kept.
int TransformEdgePoints(const Matrix4x4f& matrix, const Vector2f& offset, const Vector2f* points, int count,
                        Vector2f* out);

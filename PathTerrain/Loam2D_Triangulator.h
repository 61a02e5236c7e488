// Path terrain: turns the closed outline of a terrain into fill triangles (optionally inverted:
// the outline becomes a hole in a large box; optionally with a grid of interior points), and
// small polygon and triangle routines on point lists with index lists.
#pragma once

#include "PathTerrain/Loam2D_Path.h"

struct Loam2D_Triangulator : ManagedObject
{
    // Replaces points by three corners per triangle and returns their indices; an outline the
    // triangulation refuses logs an error and leaves points and the result empty.
    static Loam::Indices Triangulate(Loam::Points& points, bool inverted, float gridSpacing);
    // (smallest x, largest y, largest x, smallest y).
    static VeltoEngine::Vector4 GetBounds(const Loam::Points& points);
    static void SubdivideEdges(Loam::Points& points, float largestLength);
    static Loam::Indices GetEdgesBelow(const Loam::Points& polygon, bool inverted, float x, float y);
    static int32_t CountEdgesBelow(const Loam::Points& polygon, bool inverted, float x, float y);
    static bool PointInTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);
    static VeltoEngine::Vector2 LineIntersection(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);
    static bool IsCounterClockwise(float ax, float ay, float bx, float by, float cx, float cy);
    static VeltoEngine::Vector2 GetCircumcenter(const Loam::Points& points, const Loam::Indices& indices, int32_t triangle);
    static bool FlipEdge(const Loam::Points& points, Loam::Indices& indices, int32_t triangle);
    static int32_t GetContainingTriangle(const Loam::Points& points, const Loam::Indices& indices, VeltoEngine::Vector2 point);
};

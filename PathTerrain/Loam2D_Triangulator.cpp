/*
 * Turns a closed outline into a flat list of triangle corners and answers small geometric queries
 * on point and index lists. Triangulate drives the fill: it takes the bounds, splits long edges
 * when a grid is asked for, hands the rings to CgalFill, adds interior points and then replaces
 * the caller's points with three corners per triangle. The edge queries expect the four box points
 * at the end of an inverted polygon, the same order Triangulate builds before filling. The
 * index-list routines name a triangle by the position of its first index, so the second triangle
 * is 3, not 1. No state is kept between calls.
 */
#include "PathTerrain/Loam2D_Triangulator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PathTerrain/CgalFill.h"
#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/Application/Application.h"

using namespace Loam;
using VeltoEngine::Vector4;

namespace
{
// A fill grid finer than this many candidate points is thinned: the count would otherwise grow
// without bound with the bounds over the spacing.
constexpr double kMostGridPoints = 16384.0;

// Positive when v points counter-clockwise of u, zero when they are parallel; its size is twice
// the area of the triangle they span.
float Cross(V2 u, V2 v) { return u.x * v.y - u.y * v.x; }

// Far from the origin a step smaller than the float spacing there adds nothing: a grid row or
// column that would not move on ends instead of repeating its point for ever.
bool Advances(float at, float step) { return at + step > at; }

// Checks both hops, the position in the index list and the point number stored there. A negative
// triangle number from a caller turns into a huge size_t and fails the first test.
const V2& PointAt(const Points& points, const Indices& indices, size_t k)
{
    if (k >= indices.size() || indices[k] < 0 || static_cast<size_t>(indices[k]) >= points.size())
        ManagedRaiseIndexOutOfRange();
    return points[static_cast<size_t>(indices[k])];
}
}

Vector4 Loam2D_Triangulator::GetBounds(const Points& points)
{
    if (points.empty())
        return Vector4(0, 0, 1, 1);
    // Starting from the first point instead of zero keeps an outline far from the origin from
    // being stretched to include it.
    Vector4 b(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const V2& p : points)
    {
        if (p.x < b.x)
            b.x = p.x;
        if (p.y > b.y)
            b.y = p.y;
        if (p.x > b.z)
            b.z = p.x;
        if (p.y < b.w)
            b.w = p.y;
    }
    return b;
}

void Loam2D_Triangulator::SubdivideEdges(Points& points, float largestLength)
{
    // The negated comparison also refuses NaN, which would pass a plain test for zero or less.
    if (!(largestLength > 0.0f))
        return;
    // Only edges between list neighbours are split; the one from the last point back to the first
    // stays whole. Writing i + 1 < size avoids wrapping below zero on an empty list.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        // Copies, not references: the insertions below can reallocate the vector.
        const V2 a = points[i], b = points[i + 1];
        const float s = (b - a).get_sqrMagnitude();
        if (s > largestLength * largestLength)
        {
            // Capped so that a huge or non-finite edge cannot exhaust memory.
            const float room = std::max(0.0f, 65536.0f - static_cast<float>(points.size()));
            const float parts = std::min(std::sqrt(s) / largestLength, room);
            const int32_t m = std::isfinite(parts) ? static_cast<int32_t>(parts) : 0;
            // Inserting m + 1 points makes m + 2 equal pieces, each shorter than the limit unless
            // the cap bites. Length 2.5 with limit 1 gives m = 2, three new points and pieces of
            // 0.625.
            for (int32_t k = 1; k <= m + 1; ++k)
            {
                const float t = static_cast<float>(k) / static_cast<float>(m + 2);
                points.insert(points.begin() + static_cast<ptrdiff_t>(i) + k, a + (b - a) * t);
            }
            // Steps to the last inserted point, so that the loop's own increment lands on b and
            // the new pieces are not measured again.
            i += static_cast<size_t>(m + 1);
        }
    }
}

Indices Loam2D_Triangulator::Triangulate(Points& points, bool inverted, float gridSpacing)
{
    // Taken before the split; the added points lie on existing edges, so these bounds still hold
    // afterwards.
    Vector4 bounds = GetBounds(points);
    if (gridSpacing > 0)
        SubdivideEdges(points, gridSpacing);
    // A copy, because points gains the box below and is later cleared and refilled.
    Points outline = points;
    Points box;
    if (inverted)
    {
        // The box reaches one full width and height past the outline on each side: a 2 by 2
        // outline gets a 6 by 6 box.
        const float w = bounds.z - bounds.x, h = bounds.y - bounds.w;
        box = {V2(bounds.x - w, bounds.w - h), V2(bounds.z + w, bounds.w - h), V2(bounds.z + w, bounds.y + h),
               V2(bounds.x - w, bounds.y + h)};
        points.insert(points.end(), box.begin(), box.end());
    }
    CgalFill fill(inverted ? box : outline, inverted ? outline : Points());
    if (gridSpacing > 0)
    {
        // The grid now has to cover the box, which has just been appended to points.
        if (inverted)
            bounds = GetBounds(points);
        float step = gridSpacing;
        const double cells = (double(bounds.z - bounds.x) / step) * (double(bounds.y - bounds.w) / step);
        // Negated so that a NaN count takes this branch as well.
        if (!(cells <= kMostGridPoints))
        {
            // The count falls with the square of the step, hence the root: four times too many
            // cells doubles the step. A count that is not finite gives step 0, which switches the
            // grid loops off.
            step = std::isfinite(cells) ? static_cast<float>(step * std::sqrt(cells / kMostGridPoints)) : 0.0f;
            VeltoEngine::Debug::LogError(ManagedStringNew("Terrain fill grid is too fine for its bounds; the grid is thinned"));
        }
        for (float y = bounds.w + step; step > 0 && y <= bounds.y && Advances(y, step); y += step)
            for (float x = bounds.x + step; x <= bounds.z && Advances(x, step); x += step)
                if (fill.Contains(V2(x, y)))
                    fill.AddSteinerPoint(V2(x, y));
    }
    Points triangles;
    std::string error;
    // Cleared only now, since the inverted grid bounds above still read it.
    points.clear();
    if (!fill.Triangulate(triangles, error))
    {
        VeltoEngine::Debug::LogError(ManagedStringNew(("Terrain fill not built: " + error).c_str()));
        return Indices();
    }
    points = std::move(triangles);
    // Corners are not shared between triangles, so the indices simply count up: a square's two
    // triangles give 0 to 5.
    Indices result(points.size());
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<int32_t>(i);
    return result;
}

// Finds the edges that pass under (x, y) and returns them as pairs of point numbers, left end
// first.
Indices Loam2D_Triangulator::GetEdgesBelow(const Points& polygon, bool inverted, float x, float y)
{
    Indices out;
    const int32_t count = static_cast<int32_t>(polygon.size());
    const int32_t r = inverted ? 4 : 0;
    if (r >= count)
        return out;
    for (int32_t i = 0; i < count - r; ++i)
    {
        // The outline closes on its own first point before the box points begin.
        const int32_t j = i + 1 >= count - r ? 0 : i + 1;
        const V2 pi = polygon[static_cast<size_t>(i)], pj = polygon[static_cast<size_t>(j)];
        const int32_t lo = pi.x < pj.x ? i : j, hi = pi.x > pj.x ? i : j;
        const V2 a = polygon[static_cast<size_t>(lo)], b = polygon[static_cast<size_t>(hi)];
        // The half-open range counts a corner shared by two edges running the same way once. It
        // also drops vertical edges, so the division below has a positive divisor.
        if (a.x <= x && x < b.x)
        {
            const float height = a.y + (b.y - a.y) * std::clamp((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
            if (height < y)
            {
                out.push_back(lo);
                out.push_back(hi);
            }
        }
    }
    return out;
}

int32_t Loam2D_Triangulator::CountEdgesBelow(const Points& polygon, bool inverted, float x, float y)
{
    return static_cast<int32_t>(GetEdgesBelow(polygon, inverted, x, y).size() / 2);
}

// Works for either winding: p must lie on the same side of ab and bc, and on the other side of ac.
// A point exactly on ab counts as inside a clockwise triangle and outside a counter-clockwise one.
bool Loam2D_Triangulator::PointInTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py)
{
    const V2 a(ax, ay), b(bx, by), c(cx, cy), p(px, py);
    const bool s = Cross(b - a, p - a) > 0;
    if ((Cross(c - a, p - a) > 0) == s)
        return false;
    return (Cross(c - b, p - b) > 0) == s;
}

// Writes both lines as a * x + b * y = c and solves the pair by determinants. The lines run on
// past the given points, and parallel ones make det zero, so no finite crossing comes back.
VeltoEngine::Vector2 Loam2D_Triangulator::LineIntersection(float ax, float ay, float bx, float by, float cx, float cy,
                                                             float dx, float dy)
{
    const float a1 = by - ay, b1 = ax - bx, c1 = a1 * ax + b1 * ay;
    const float a2 = dy - cy, b2 = cx - dx, c2 = a2 * cx + b2 * cy;
    const float det = a1 * b2 - b1 * a2;
    return V2((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
}

bool Loam2D_Triangulator::IsCounterClockwise(float ax, float ay, float bx, float by, float cx, float cy)
{
    return Cross(V2(bx - ax, by - ay), V2(cx - ax, cy - ay)) > 0;
}

// Crosses the perpendicular bisectors of two sides; each runs through a side's midpoint along that
// side turned by a quarter turn.
VeltoEngine::Vector2 Loam2D_Triangulator::GetCircumcenter(const Points& points, const Indices& indices, int32_t t)
{
    const V2 p0 = PointAt(points, indices, static_cast<size_t>(t)), p1 = PointAt(points, indices, static_cast<size_t>(t) + 1),
             p2 = PointAt(points, indices, static_cast<size_t>(t) + 2);
    const V2 m01 = (p0 + p1) / 2.0f, m12 = (p1 + p2) / 2.0f;
    const V2 d01((p0 - p1).y, -(p0 - p1).x), d12((p1 - p2).y, -(p1 - p2).x);
    return LineIntersection(m01.x, m01.y, m01.x + d01.x, m01.y + d01.y, m12.x, m12.y, m12.x + d12.x, m12.y + d12.y);
}

// Tests the triangle against its neighbours and swaps the common edge when a neighbour's far
// corner lies inside its circumcircle. At most one edge changes per call. Neighbours are
// recognised by equal point numbers, so the unshared corners Triangulate returns offer no edge to
// flip.
bool Loam2D_Triangulator::FlipEdge(const Points& points, Indices& indices, int32_t t)
{
    if (indices.empty())
        return false;
    const int32_t T[3] = {indices.at(static_cast<size_t>(t)), indices.at(static_cast<size_t>(t) + 1),
                          indices.at(static_cast<size_t>(t) + 2)};
    const V2 o = GetCircumcenter(points, indices, t);
    // A squared radius, compared below with a squared distance.
    const float radius = (o - PointAt(points, indices, static_cast<size_t>(t))).get_sqrMagnitude();
    for (size_t u = 0; u + 2 < indices.size(); u += 3)
    {
        if (static_cast<int32_t>(u) == t)
            continue;
        const int32_t Q[3] = {indices[u], indices[u + 1], indices[u + 2]};
        Indices shared, alone;
        for (int32_t v : T)
            (std::find(Q, Q + 3, v) != Q + 3 ? shared : alone).push_back(v);
        // Two shared corners mean a common edge; the neighbour's remaining corner becomes
        // alone[1].
        if (alone.size() == 1 && shared.size() == 2)
            for (int32_t q : Q)
                if (q != shared[0] && q != shared[1] && q != alone[0])
                {
                    alone.push_back(q);
                    break;
                }
        if (alone.size() == 2 && shared.size() == 2 &&
            (o - points.at(static_cast<size_t>(alone[1]))).get_sqrMagnitude() < radius)
        {
            // The new edge joins the two lone corners. Triangles 0, 1, 2 and 0, 2, 3 share 0 and
            // 2, and become 1, 0, 3 and 3, 2, 1, which keeps the winding.
            indices[static_cast<size_t>(t)] = alone[0];
            indices[static_cast<size_t>(t) + 1] = shared[0];
            indices[static_cast<size_t>(t) + 2] = alone[1];
            indices[u] = alone[1];
            indices[u + 1] = shared[1];
            indices[u + 2] = alone[0];
            return true;
        }
    }
    return false;
}

// Returns the position of the first index of the first match, or -1, so a hit in the second
// triangle is 3.
int32_t Loam2D_Triangulator::GetContainingTriangle(const Points& points, const Indices& indices, VeltoEngine::Vector2 p)
{
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const V2 a = PointAt(points, indices, t), b = PointAt(points, indices, t + 1), c = PointAt(points, indices, t + 2);
        if (PointInTriangle(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y))
            return static_cast<int32_t>(t);
    }
    return -1;
}

namespace
{
ManagedClassRegistration<Loam2D_Triangulator> s_Triangulator(
    kPathTerrainImage, "", "Loam2D_Triangulator", [](ManagedClassBuilder<Loam2D_Triangulator>& c) {
        c.Method("PointInTriangle", &Loam2D_Triangulator::PointInTriangle)
            .Method("LineIntersection", &Loam2D_Triangulator::LineIntersection)
            .Method("IsCounterClockwise", &Loam2D_Triangulator::IsCounterClockwise);
    });
}

VELTO_PATH_TERRAIN_UNIT(Loam2D_Triangulator)

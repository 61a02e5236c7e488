/*
 * Decides whether contour edges touch or nearly touch, and triangulates the area covered an odd
 * number of times. Both functions first strip closing repeats with Corners and ignore contours
 * left with fewer than three corners. EdgesMeet sweeps over edges sorted by their left end, using
 * doubles and a distance tolerance. TriangulateOdd builds a constrained triangulation with exact
 * numbers, then keeps the faces whose centre has an odd count of crossings to its right. They
 * share no state, so either can be called alone.
 */
#include "Runtime/Physics2D/ExactContours.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace Physics2DContours
{
namespace
{
// Predicates such as do_intersect are exact here, while constructed values such as squared
// distances are rounded doubles; that is enough for a test with a tolerance.
typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef Kernel::Point_2 Point;
typedef Kernel::Segment_2 Segment;
// The triangulation's own kernel constructs exactly: crossing points, and the test points of its
// faces, are exact, so each face's cover is decided without rounding.
typedef CGAL::Exact_predicates_exact_constructions_kernel ExactKernel;
typedef CGAL::Triangulation_vertex_base_2<ExactKernel> VertexBase;
typedef CGAL::Constrained_triangulation_face_base_2<ExactKernel> FaceBase;
typedef CGAL::Triangulation_data_structure_2<VertexBase, FaceBase> Structure;
typedef CGAL::Constrained_Delaunay_triangulation_2<ExactKernel, Structure, CGAL::Exact_intersections_tag> Triangulation;
typedef ExactKernel::Point_2 ExactPoint;

// The contour without a closing repeat of its first corner.
std::vector<Point> Corners(const Contour& contour)
{
    std::vector<Point> out;
    for (const Vector2f& p : contour)
        out.emplace_back(p.x, p.y);
    // A, B, C, A becomes A, B, C. The size test leaves one corner when all the points are equal.
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

// One edge from corner index to the next, with its x range stored for the sweep. The contour and
// index identify neighbours after sorting has mixed the edges.
struct Edge
{
    Segment segment;
    size_t contour;
    size_t index;
    size_t count; // the contour's corners
    double left, right;
};

bool Neighbours(const Edge& a, const Edge& b)
{
    if (a.contour != b.contour)
        return false;
    const size_t d = a.index > b.index ? a.index - b.index : b.index - a.index;
    // The second test joins the last edge to the first: with 4 corners, edges 0 and 3 differ by 3
    // and are neighbours, while 0 and 2 are not.
    return d == 1 || d == a.count - 1;
}
} // namespace

bool EdgesMeet(const std::vector<Contour>& contours)
{
    std::vector<Edge> edges;
    double size = 0.0;
    for (size_t c = 0; c < contours.size(); ++c)
    {
        const std::vector<Point> corners = Corners(contours[c]);
        if (corners.size() < 3)
            continue;
        for (size_t i = 0; i < corners.size(); ++i)
        {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % corners.size()];
            // Grows to the largest absolute coordinate. Reading only a is enough, since every
            // corner is the start of one edge.
            size = std::max({size, std::fabs(a.x()), std::fabs(a.y())});
            edges.push_back({Segment(a, b), c, i, corners.size(), std::min(a.x(), b.x()), std::max(a.x(), b.x())});
        }
    }
    // The float sweep decides in float: edges nearer than its rounding at this size meet for it.
    const double near = 1.0e-5 * size + 1.0 / 65536.0;
    // Squared once to compare with squared distances without roots. At size 100, near is 0.001 +
    // 0.0000153, about 0.001015.
    const double nearSq = near * near;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.left < b.left; });
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const Edge& a = edges[i];
        // Sorted by left end, so the first edge starting beyond a's right end plus the tolerance
        // ends the search: all later ones start there or farther. Earlier edges were paired with a
        // on their own turn.
        for (size_t j = i + 1; j < edges.size() && edges[j].left <= a.right + near; ++j)
        {
            const Edge& b = edges[j];
            if (Neighbours(a, b))
            {
                // Neighbours share a corner; they meet elsewhere when one folds back along the other.
                const Point& farA = a.segment.source() == b.segment.source() || a.segment.source() == b.segment.target()
                                        ? a.segment.target()
                                        : a.segment.source();
                const Point& farB = b.segment.source() == a.segment.source() || b.segment.source() == a.segment.target()
                                        ? b.segment.target()
                                        : b.segment.source();
                // With corners (0,0), (4,0), (1,0), the second edge's far end (1,0) lies on the
                // first edge, so they meet. A corner repeated within a contour also counts: its
                // zero-length edge has a far end lying on the neighbour.
                if (CGAL::squared_distance(farA, b.segment) < nearSq || CGAL::squared_distance(farB, a.segment) < nearSq)
                    return true;
                continue;
            }
            if (CGAL::do_intersect(a.segment, b.segment) || CGAL::squared_distance(a.segment, b.segment) < nearSq)
                return true;
        }
    }
    return false;
}

bool TriangulateOdd(const std::vector<Contour>& contours, std::vector<Vector2f>& triangles)
{
    triangles.clear();
    try
    {
        // The exact corners serve twice, as constraints and for the crossing count below.
        std::vector<std::vector<ExactPoint>> rings;
        for (const Contour& contour : contours)
        {
            std::vector<ExactPoint> ring;
            for (const Point& p : Corners(contour))
                ring.emplace_back(p.x(), p.y());
            if (ring.size() >= 3)
                rings.push_back(std::move(ring));
        }
        Triangulation cdt;
        // Equal neighbouring corners are skipped because they span no edge; the modulo closes the
        // ring. Where constraints cross, the intersection tag lets the triangulation split them at
        // the exact crossing point.
        for (const std::vector<ExactPoint>& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i)
                if (ring[i] != ring[(i + 1) % ring.size()])
                    cdt.insert_constraint(ring[i], ring[(i + 1) % ring.size()]);
        // The finite faces fill the convex hull, holes and outer pockets included, so each one has
        // to be tested.
        for (Triangulation::Face_handle f : cdt.finite_face_handles())
        {
            // A face's inside meets no edge of the contours, so its centre's cover is the face's:
            // the contours' edges crossing a ray to its right, counted exactly.
            const ExactPoint centre = CGAL::centroid(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
            // Winding direction plays no part: inside a square nested in another, the ray crosses
            // two edges, so the face is even and becomes a hole.
            bool odd = false;
            for (const std::vector<ExactPoint>& ring : rings)
                for (size_t i = 0; i < ring.size(); ++i)
                {
                    const ExactPoint& a = ring[i];
                    const ExactPoint& b = ring[(i + 1) % ring.size()];
                    // A corner level with the centre counts as not above it, so a ray through a
                    // corner is not counted twice, and horizontal edges drop out.
                    if ((a.y() > centre.y()) == (b.y() > centre.y()))
                        continue;
                    const CGAL::Orientation side = CGAL::orientation(a, b, centre);
                    // An upward edge is crossed when the centre is on its left, a downward one
                    // when it is on its right. For the edge (3,0) to (3,2) and centre (1,1), the
                    // turn is left, so it counts.
                    if ((a.y() < b.y() && side == CGAL::LEFT_TURN) || (a.y() > b.y() && side == CGAL::RIGHT_TURN))
                        odd = !odd;
                }
            if (!odd)
                continue;
            // CGAL orders a face's corners counter-clockwise, which gives the output its winding.
            // Rounding to float happens only here, after the face has been chosen.
            for (int corner = 0; corner < 3; ++corner)
            {
                const ExactPoint& p = f->vertex(corner)->point();
                triangles.emplace_back(float(CGAL::to_double(p.x())), float(CGAL::to_double(p.y())));
            }
        }
        return true;
    }
    catch (const std::exception&)
    {
        // Faces already written are dropped, so a false result comes with an empty list.
        triangles.clear();
        return false;
    }
}
} // namespace Physics2DContours

#include "PathTerrain/CgalFill.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include "PathTerrain/PathTerrainUnit.h"

namespace
{
typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef CGAL::Triangulation_vertex_base_2<Kernel> VertexBase;
// info: how many constraints lie between the face and the outside.
typedef CGAL::Triangulation_face_base_with_info_2<int, Kernel> FaceInfo;
typedef CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfo> FaceBase;
typedef CGAL::Triangulation_data_structure_2<VertexBase, FaceBase> Structure;
// Crossing constraints (a self-touching outline) are split at their crossing instead of failing.
typedef CGAL::Constrained_Delaunay_triangulation_2<Kernel, Structure, CGAL::Exact_predicates_tag> Triangulation;

// Beyond this the float outline loses the precision the triangulation relies on.
constexpr float kLargestCoordinate = 1e7f;
// An outline of less area than a millionth of a unit square is none: at the smallest floats
// every test the triangulation makes falls back to exact arithmetic, and nothing would show.
constexpr double kLeastTwiceArea = 2e-12;
// Three vertices a triangle: more points than this cannot become one mesh.
constexpr size_t kMostPoints = 65536;

// The outline without consecutive repeats (and without a closing repeat of its first point).
std::vector<Kernel::Point_2> Cleaned(const Loam::CgalFill::Points& points)
{
    std::vector<Kernel::Point_2> out;
    for (const VeltoEngine::Vector2& p : points)
        if (out.empty() || out.back() != Kernel::Point_2(p.x, p.y))
            out.emplace_back(p.x, p.y);
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

bool Finite(const Loam::CgalFill::Points& points)
{
    for (const VeltoEngine::Vector2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kLargestCoordinate ||
            std::fabs(p.y) > kLargestCoordinate)
            return false;
    return true;
}

// Points on one line keep a triangulation one-dimensional, where each insertion visits every
// edge so far: a ring that begins with a long straight run (a long edge split by the fill grid)
// starts two points before the run's end, so its third point already leaves the line. Shorter
// runs keep their order.
constexpr size_t kLongestLeadingRun = 1024;

void StartOffALongLine(std::vector<Kernel::Point_2>& ring)
{
    if (ring.size() < 3)
        return;
    size_t run = 2;
    while (run < ring.size() && CGAL::collinear(ring[0], ring[1], ring[run]))
        ++run;
    if (run > kLongestLeadingRun && run < ring.size())
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(run - 2), ring.end());
}

// The closed ring as constraints, in the order CGAL's own range insertion takes, each point
// located from the one before it: a walk from anywhere would cross every triangle of a fan
// along a long straight run.
void InsertRing(Triangulation& cdt, const std::vector<Kernel::Point_2>& ring)
{
    const Triangulation::Vertex_handle first = cdt.insert(ring.front());
    Triangulation::Vertex_handle previous = first;
    for (size_t i = 1; i < ring.size(); ++i)
    {
        const Triangulation::Vertex_handle next = cdt.insert(ring[i], previous->face());
        cdt.insert_constraint(previous, next);
        previous = next;
    }
    cdt.insert_constraint(previous, first);
}

double TwiceArea(const std::vector<Kernel::Point_2>& ring)
{
    double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i)
    {
        const Kernel::Point_2& a = ring[i];
        const Kernel::Point_2& b = ring[(i + 1) % ring.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

bool RingContains(const Loam::CgalFill::Points& ring, VeltoEngine::Vector2 p)
{
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    {
        const VeltoEngine::Vector2& a = ring[i];
        const VeltoEngine::Vector2& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Marks each face with its nesting depth: faces at odd depth are inside the domain.
void MarkDomains(Triangulation& cdt)
{
    for (Triangulation::Face_handle f : cdt.all_face_handles())
        f->info() = -1;
    std::queue<Triangulation::Face_handle> border;
    border.push(cdt.infinite_face());
    int level = 0;
    while (!border.empty())
    {
        std::queue<Triangulation::Face_handle> next;
        while (!border.empty())
        {
            Triangulation::Face_handle start = border.front();
            border.pop();
            if (start->info() != -1)
                continue;
            std::queue<Triangulation::Face_handle> flood;
            flood.push(start);
            start->info() = level;
            while (!flood.empty())
            {
                Triangulation::Face_handle f = flood.front();
                flood.pop();
                for (int i = 0; i < 3; ++i)
                {
                    Triangulation::Face_handle n = f->neighbor(i);
                    if (n->info() != -1)
                        continue;
                    if (cdt.is_constrained(Triangulation::Edge(f, i)))
                        next.push(n);
                    else
                    {
                        n->info() = level;
                        flood.push(n);
                    }
                }
            }
        }
        border = std::move(next);
        ++level;
    }
}
}

namespace Loam
{
CgalFill::CgalFill(const Points& outer, const Points& hole) : m_Outer(outer), m_Hole(hole) {}
CgalFill::~CgalFill() = default;

bool CgalFill::Contains(VeltoEngine::Vector2 point) const
{
    if (m_Outer.size() < 3 || !RingContains(m_Outer, point))
        return false;
    return m_Hole.size() < 3 || !RingContains(m_Hole, point);
}

bool CgalFill::Triangulate(Points& triangles, std::string& error) const
{
    if (!Finite(m_Outer) || !Finite(m_Hole) || !Finite(m_Steiner))
    {
        error = "the outline has a non-finite or out-of-range point";
        return false;
    }
    if (m_Outer.size() + m_Hole.size() + m_Steiner.size() > kMostPoints)
    {
        error = "the outline has more points than a fill mesh holds";
        return false;
    }
    std::vector<Kernel::Point_2> outer = Cleaned(m_Outer);
    StartOffALongLine(outer);
    const std::vector<Kernel::Point_2> hole = Cleaned(m_Hole);
    if (outer.size() < 3 || std::fabs(TwiceArea(outer)) < kLeastTwiceArea)
    {
        error = "the outline has fewer than three distinct points or no area";
        return false;
    }
    if (!m_Hole.empty() && (hole.size() < 3 || std::fabs(TwiceArea(hole)) < kLeastTwiceArea))
    {
        error = "the hole has fewer than three distinct points or no area";
        return false;
    }
    try
    {
        Triangulation cdt;
        InsertRing(cdt, outer);
        if (!hole.empty())
            InsertRing(cdt, hole);
        for (const VeltoEngine::Vector2& p : m_Steiner)
            cdt.insert(Kernel::Point_2(p.x, p.y));
        MarkDomains(cdt);
        Points out;
        for (Triangulation::Face_handle f : cdt.finite_face_handles())
        {
            if (f->info() % 2 != 1)
                continue;
            // CGAL keeps faces counter-clockwise: corner 0, then its clockwise neighbours.
            for (int corner : {0, 2, 1})
            {
                const Kernel::Point_2& p = f->vertex(corner)->point();
                out.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
            }
        }
        triangles.swap(out);
        return true;
    }
    catch (const std::exception& failure)
    {
        error = std::string("the triangulation failed: ") + failure.what();
        return false;
    }
}
}

VELTO_PATH_TERRAIN_UNIT(CgalFill)

// Path terrain: the one adapter over CGAL's constrained Delaunay triangulation that the fill
// triangulator uses: an outline polygon, an optional hole, Steiner points kept when they lie
// inside (the hole honoured), and the triangles of the inside, each clockwise from its first
// corner. Refuses degenerate input with an error text instead of handing it to CGAL.
#pragma once

#include <string>
#include <vector>

#include "Runtime/ScriptMath/Vector.h"

namespace Loam
{
class CgalFill
{
public:
    typedef std::vector<VeltoEngine::Vector2> Points;

    // outer: the polygon to fill; hole: empty, or a polygon inside it left unfilled.
    CgalFill(const Points& outer, const Points& hole);
    ~CgalFill();
    CgalFill(const CgalFill&) = delete;
    CgalFill& operator=(const CgalFill&) = delete;

    // Inside the outer polygon and outside the hole (even-odd).
    bool Contains(VeltoEngine::Vector2 point) const;
    void AddSteinerPoint(VeltoEngine::Vector2 point) { m_Steiner.push_back(point); }
    // Three corners per triangle into triangles; false with the reason in error when the
    // input is refused or CGAL fails (nothing is written then).
    bool Triangulate(Points& triangles, std::string& error) const;

private:
    Points m_Outer;
    Points m_Hole;
    Points m_Steiner;
};
}

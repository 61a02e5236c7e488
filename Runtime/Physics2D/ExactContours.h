// Contours whose edges meet or nearly meet away from their shared corners (paths that cross, overlap
// along a line or pass through one point twice) are where the float tessellator's sweep can fail
// inside its own mesh code. Such contours are found here and triangulated with exact predicates
// and intersections instead, under the same odd rule.
#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

namespace Physics2DContours
{
typedef std::vector<Vector2f> Contour;

// True when two edges of the contours meet, or come nearer than a small share of the coordinates'
// size, other than a contour's neighbouring edges at their common corner.
bool EdgesMeet(const std::vector<Contour>& contours);

// The area covered an odd number of times by the closed contours, as triangles (three corners
// each, counter-clockwise); false when the triangulation fails.
bool TriangulateOdd(const std::vector<Contour>& contours, std::vector<Vector2f>& triangles);
} // namespace Physics2DContours

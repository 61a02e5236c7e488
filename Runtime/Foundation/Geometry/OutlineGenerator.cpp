/*
 * Turns the alpha channel of an image with four bytes per pixel into simplified polygon outlines,
 * and those into triangles. Pixels that pass the alpha test are marked by their corners in a bit
 * grid; a working copy of that grid is used up as contours are traced, and emptying one region
 * exposes the holes inside it as new regions. A traced contour is straightened into a path that
 * keeps its unreduced points beside the current ones, so a reduction can start over with another
 * detail. Solid paths run with positive signed area and holes with negative, and the normals, the
 * reduction and the winding rule of the triangulation depend on it. Generate fills the stored
 * paths; the queries read them without changing them.
 */
#include "Runtime/Foundation/Geometry/OutlineGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/Foundation/Geometry/Tesselator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Moore-neighbour offsets in search order, and the search start after the previous point.
const int kNeighbourX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kNeighbourY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Looked up with 4 + 3 * Sign(dx) - Sign(dy). Apart from the middle entry, used for a zero offset,
// the value is the slot one past the neighbour in that direction: the left neighbour (-1, 0) is
// slot 0, its index here is 1 and the entry is 1. A search that starts there tries the previous
// point last.
const int kStartAfter[9] = {0, 1, 2, 7, 0, 3, 6, 5, 4};

int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// The direction index (0..7) of the neighbour at (dx, dy), as the search table numbers it.
int DirectionIndex(float dx, float dy) { return kStartAfter[4 + 3 * Sign(dx) - Sign(dy)]; }

Vector2f UnitPerpendicular(float ex, float ey)
{
    // (-(a.y - b.y), a.x - b.x) for the edge (a, b), given as e = a - b.
    const float px = -ey;
    const float py = ex;
    const float length = std::sqrt(px * px + py * py);
    // The negated comparison sends a NaN length to the zero vector too, along with edges too short
    // to have a direction.
    if (!(length >= 0.00001f))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(px / length, py / length);
}

// Adds the unit perpendiculars of the two adjoining edges and rescales the sum. For (0,0), (10,0),
// (10,10) they are (0,-1) and (1,0), giving about (0.71,-0.71), which points out of a ring with
// positive area. A spike that doubles back on itself has opposite perpendiculars and gets the zero
// vector.
Vector2f VertexNormal(const Vector2f& prev, const Vector2f& p, const Vector2f& next)
{
    const Vector2f a = UnitPerpendicular(prev.x - p.x, prev.y - p.y);
    const Vector2f b = UnitPerpendicular(p.x - next.x, p.y - next.y);
    const float sx = a.x + b.x;
    const float sy = a.y + b.y;
    const float length = std::sqrt(sx * sx + sy * sy);
    if (!(length >= 0.00001f))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(sx / length, sy / length);
}

// Distance in units of the last place between two finite floats of the same sign.
bool WithinUlps(float a, float b, int ulps)
{
    int32_t ia;
    int32_t ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Bit patterns of different sign cannot be compared by subtraction; across the sign only 0.0
    // and -0.0 count as close.
    if ((ia < 0) != (ib < 0))
        return a == b;
    // Neighbouring floats of one sign have neighbouring bit patterns, so the difference counts
    // representable steps: 1.0 and the next float above it are 1 apart.
    const int64_t d = int64_t(ia) - int64_t(ib);
    return d <= ulps && d >= -ulps;
}

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// True when segments (a, b) and (c, d) cross (both parameters in [0, 1]); nearly parallel pairs
// do not count.
bool SegmentsCross(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d)
{
    const float rx = b.x - a.x, ry = b.y - a.y;
    const float sx = d.x - c.x, sy = d.y - c.y;
    const float denominator = Cross(rx, ry, sx, sy);
    // The determinant scales with both lengths, so very short segments fall under this limit as
    // well as parallel ones.
    if (std::fabs(denominator) < 0.00001f)
        return false;
    const float t = Cross(c.x - a.x, c.y - a.y, sx, sy) / denominator;
    const float u = Cross(c.x - a.x, c.y - a.y, rx, ry) / denominator;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// The points of one path during reduction, as a ring.
struct Ring
{
    // A removed point keeps its slot and is only unlinked, so indices stay valid for the whole
    // reduction. The remaining outline is found by following next for count steps from a point
    // that is still linked.
    std::vector<OutlinePoint> points;
    std::vector<int> prev;
    std::vector<int> next;
    std::vector<char> alive;
    // Marks points whose normal and cost must be recomputed before the next removal; the loop in
    // ReduceOutlinePath clears it once the cost is done.
    std::vector<char> dirty;
    int count = 0;

    Vector2f At(int i) const { return Vector2f(points[i].x, points[i].y); }

    // Does the new edge (a, b), whose ends stand for ring points endA and endB, cross an edge of
    // the ring that touches neither end?
    bool Crosses(const Vector2f& a, int endA, const Vector2f& b, int endB, int first) const
    {
        // The walk must begin at a linked point, which is why first is moved on when its own point
        // is removed.
        int i = first;
        for (int n = 0; n < count; ++n, i = next[i])
        {
            const int j = next[i];
            // Edges that share an end with the new edge would count as crossing at that end, since
            // SegmentsCross includes the parameters 0 and 1.
            if (i == endA || i == endB || j == endA || j == endB)
                continue;
            if (SegmentsCross(a, b, At(i), At(j)))
                return true;
        }
        return false;
    }

    void UpdateNormal(int i)
    {
        const Vector2f n = VertexNormal(At(prev[i]), At(i), At(next[i]));
        points[i].nx = n.x;
        points[i].ny = n.y;
    }

    void UpdateCost(int i)
    {
        OutlinePoint& v = points[i];
        const OutlinePoint& p = points[prev[i]];
        const OutlinePoint& q = points[next[i]];
        const float c = (q.x - p.x) * (v.y - p.y) - (q.y - p.y) * (v.x - p.x);
        // In a ring with positive area, 1 marks an inward notch and -1 an outward corner: p (0,0),
        // v (10,0), q (10,10) gives c = 10 * 0 - 10 * 10 = -100, so -1. A point in line with its
        // neighbours has c == 0 and is assigned by the direction from p to q.
        v.convex = (c > 0.0f || (c == 0.0f && (q.y > p.y || (q.y == p.y && q.x < p.x)))) ? 1 : -1;
        // A negative cost means "cannot be removed". It is set first so that each early return
        // below leaves the point in that state.
        v.cost = -1.0f;
        if (v.convex > 0)
        {
            // Dropping a notch joins p to q directly and fills the triangle (p, v, q). The cost is
            // twice its area: p (0,0), v (2,1), q (4,0) costs 4.
            const float area2 = (q.x - p.x) * (v.y - p.y) - (p.x - v.x) * (p.y - q.y);
            if (area2 >= 0.0f)
                v.cost = area2;
            return;
        }
        // Dropping an outward corner outright would cut into the shape. Instead p and q slide
        // along their normals by a common distance tau until the line between them passes through
        // v, so the outline grows to cover the corner.
        const float mx = p.nx, my = p.ny, kx = q.nx, ky = q.ny;
        const float dot = mx * kx + my * ky;
        // Normals at a right angle or wider, and ones that are practically parallel, leave the
        // corner unremovable.
        if (!(dot > 0.0f) || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10))
            return;
        // That v lies on the line through the moved p and q gives f * tau^2 - g * tau + h = 0.
        // With p (-2,0), v (0,-1), q (2,0) and normals (-0.6,-0.8) and (0.6,-0.8), f = -0.96, g =
        // 2 and h = 4; the roots are about -3.33 and 1.25. At 1.25 both points reach y = -1, the
        // height of v.
        const float f = my * kx - ky * mx;
        const float g = my * (p.x - q.x) - (p.y - q.y) * mx + (kx - mx) * (v.y - p.y) - (ky - my) * (v.x - p.x);
        const float h = (p.x - q.x) * (v.y - p.y) - (p.y - q.y) * (v.x - p.x);
        float tau;
        // With f near zero the quadratic term vanishes and dividing by 2 * f would blow up, so the
        // linear equation g * tau = h is solved instead.
        if (std::fabs(f) < 0.00001f)
        {
            if (std::fabs(g) <= 0.00001f)
                return;
            tau = h / g;
            if (tau <= -1.0f)
                tau = -1.0f;
        }
        else
        {
            const float discriminant = g * g - 4.0f * f * h;
            if (!(discriminant >= 0.0f))
                return;
            const float root = std::sqrt(discriminant);
            const float r1 = (g + root) / (2.0f * f);
            const float r2 = (g - root) / (2.0f * f);
            // The smallest positive shift is wanted. When at most one root is positive the larger
            // one is taken, and if that is negative too the test below rejects the corner.
            tau = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
        }
        if (!(tau >= 0.0f))
            return;
        const OutlinePoint& s = points[prev[prev[i]]];
        const OutlinePoint& t = points[next[next[i]]];
        const float p2x = p.x + tau * mx, p2y = p.y + tau * my;
        const float q2x = q.x + tau * kx, q2y = q.y + tau * ky;
        // Sums twice the signed areas of the four triangles swept when p and q move: (v, q, q2),
        // (v, p, p2), (s, p, p2) and (t, q, q2). s and t count because their edges to p and q tilt
        // with the move.
        const float cost = (q.y - v.y) * (q2x - v.x) - (v.x - q.x) * (v.y - q2y) + (v.x - p2x) * (p.y - p2y) -
                           (p2x - p.x) * (p2y - v.y) + (p2x - s.x) * (p.y - s.y) - (s.x - p.x) * (s.y - p2y) +
                           (q.y - q2y) * (t.x - q2x) - (q2x - q.x) * (q2y - t.y);
        if (!std::isfinite(cost))
            return;
        // TryRemove repeats the shift from this stored tau, so tau and cost are written together
        // and only once both are usable.
        v.tau = tau;
        v.cost = cost;
    }

    void Remove(int i)
    {
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
        alive[i] = 0;
        --count;
    }

    // Applies the removal that UpdateCost priced, unless a new edge would cross the rest of the
    // ring. On failure the ring is left as it was.
    bool TryRemove(int i, int& first)
    {
        const OutlinePoint& v = points[i];
        const int p = prev[i];
        const int q = next[i];
        if (v.convex > 0)
        {
            if (Crosses(At(p), p, At(q), q, first))
                return false;
            // Both neighbours inherit the cost, and RemoveOne adds it to their own. Points next to
            // earlier removals thus become dearer, which spreads the loss round the outline
            // instead of eating away one stretch.
            points[p].accumulated += v.cost;
            points[q].accumulated += v.cost;
            // first has to stay on a linked point, because each walk round the ring starts there.
            if (first == i)
                first = q;
            Remove(i);
            dirty[p] = dirty[q] = 1;
            return true;
        }
        const int s = prev[p];
        const int t = next[q];
        const Vector2f p2(points[p].x + v.tau * points[p].nx, points[p].y + v.tau * points[p].ny);
        const Vector2f q2(points[q].x + v.tau * points[q].nx, points[q].y + v.tau * points[q].ny);
        // Moving p and q replaces three edges, so all three are tested. This happens before the
        // new positions are stored, while the ring still holds the old ones.
        if (Crosses(At(s), s, p2, p, first) || Crosses(p2, p, q2, q, first) || Crosses(q2, q, At(t), t, first))
            return false;
        points[p].x = p2.x;
        points[p].y = p2.y;
        points[q].x = q2.x;
        points[q].y = q2.y;
        points[p].accumulated += v.cost;
        points[q].accumulated += v.cost;
        if (first == i)
            first = q;
        Remove(i);
        // s and t have not moved, but their edges to p and q have, so their normals and costs
        // change as well.
        dirty[s] = dirty[p] = dirty[q] = dirty[t] = 1;
        return true;
    }

    // One removal of the cheapest allowed point; false when none could be removed.
    bool RemoveOne(int& first)
    {
        // Keeps at least four points in the ring.
        if (count < 5)
            return false;
        const int attempts = count;
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            int best = -1;
            float bestCost = 0.0f;
            int i = first;
            for (int n = 0; n < count; ++n, i = next[i])
            {
                // Skips points that are unremovable or were refused in an earlier attempt.
                if (points[i].cost < 0.0f)
                    continue;
                const float cost = points[i].cost + points[i].accumulated;
                if (best < 0 || cost < bestCost)
                {
                    best = i;
                    bestCost = cost;
                }
            }
            if (best < 0)
                return false;
            if (TryRemove(best, first))
                return true;
            // A refused point drops out of the search, so the next attempt picks the next
            // cheapest. It stays out until a change beside it marks it dirty and its cost is
            // recomputed.
            points[best].cost = -1.0f;
        }
        return false;
    }
};

// Sutherland-Hodgman against one half-plane: keep where sign * (coordinate - limit) >= 0.
void ClipAgainst(std::vector<OutlinePoint>& points, int axis, float limit, float sign)
{
    if (points.empty())
        return;
    std::vector<OutlinePoint> out;
    out.reserve(points.size() + 4);
    auto value = [&](const OutlinePoint& p) { return sign * ((axis == 0 ? p.x : p.y) - limit); };
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlinePoint& a = points[i];
        // The modulo pairs the last point with the first, which clips the closing edge too.
        const OutlinePoint& b = points[(i + 1) % points.size()];
        const float va = value(a);
        const float vb = value(b);
        if (va >= 0.0f)
            out.push_back(a);
        if ((va >= 0.0f) != (vb >= 0.0f))
        {
            // The signed distances give the position of the cut: with limit 10 and sign -1, x from
            // 8 to 12 gives va = 2, vb = -2 and t = 0.5.
            const float t = va / (va - vb);
            OutlinePoint c = a;
            c.x = a.x + (b.x - a.x) * t;
            c.y = a.y + (b.y - a.y) * t;
            // The clipped coordinate is set to the limit itself, so rounding in the interpolation
            // cannot leave the point slightly off the border.
            if (axis == 0)
                c.x = limit;
            else
                c.y = limit;
            out.push_back(c);
        }
    }
    points.swap(out);
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float lengthSq = ex * ex + ey * ey;
    float t = 0.0f;
    // Clamping measures points beyond an end from that end, so the tip of a spike is not taken for
    // a point on the line. A segment of zero length keeps t at 0 and measures from a.
    if (lengthSq > 0.0f)
        t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / lengthSq, 0.0f, 1.0f);
    const float dx = a.x + ex * t - p.x, dy = a.y + ey * t - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Repeats whole passes until one removes nothing, since each removal gives the neighbours a new
// chord to be judged by. It also drops duplicates of a neighbour, and can shrink a fully flat
// outline to two points.
void RemoveCollinear(std::vector<OutlinePoint>& points)
{
    bool removed = true;
    while (removed && points.size() >= 3)
    {
        removed = false;
        for (size_t i = 0; i < points.size() && points.size() >= 3;)
        {
            const OutlinePoint& a = points[(i + points.size() - 1) % points.size()];
            const OutlinePoint& b = points[(i + 1) % points.size()];
            if (DistanceToSegment(Vector2f(points[i].x, points[i].y), Vector2f(a.x, a.y), Vector2f(b.x, b.y)) <= 0.0001f)
            {
                // i stays put, because the following point has moved into this slot.
                points.erase(points.begin() + i);
                removed = true;
            }
            else
                ++i;
        }
    }
}
} // namespace

void OutlineGenerator::CornerGrid::Reset(int c, int r)
{
    columns = c;
    rows = r;
    // Rounds up to whole 32-bit words: 33 corners need (33 + 31) / 32 = 2.
    bits.assign((size_t(c) * size_t(r) + 31) / 32, 0u);
}

bool OutlineGenerator::CornerGrid::Get(int x, int y) const
{
    // Positions outside the grid read as empty, so tracing along the border needs no margin.
    if (x < 0 || y < 0 || x >= columns || y >= rows)
        return false;
    const size_t i = size_t(x) + size_t(y) * size_t(columns);
    return (bits[i >> 5] >> (i & 31)) & 1u;
}

void OutlineGenerator::Generate(const uint8_t* pixels, int width, int height, int alphaTolerance, bool holeDetection,
                                int extrude, float detail, float offset)
{
    m_Paths.clear();
    if (std::isnan(detail))
        detail = 0.0f;
    if (!std::isfinite(offset))
        offset = 0.0f;
    // Both grids are emptied before the checks, so a refused image leaves no paths and no grid
    // from an earlier call.
    m_Grid.Reset(0, 0);
    m_WorkGrid.Reset(0, 0);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    if (int64_t(width) * int64_t(height) > kMaxPixels)
    {
        ErrorString("Outline generation refused: the image is too large.");
        return;
    }

    // Pixel mask, grown by the city-block distance to the nearest solid pixel.
    const size_t pixelCount = size_t(width) * size_t(height);
    // Larger than the city-block distance between two pixels of the image, at most width + height
    // - 2, so it serves as "not reached yet".
    const int far = width + height;
    std::vector<int> distance(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i)
        distance[i] = int(pixels[i * 4 + 3]) > alphaTolerance ? 0 : far;
    // The first pass carries distances down and right, the second up and left; together they cover
    // each direction of a shortest city-block path. With one solid pixel at x = 0, the next two in
    // its row get 1 and 2, and an extrude of 1 takes in only the first.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int& d = distance[size_t(y) * width + x];
            if (y > 0)
                d = std::min(d, distance[size_t(y - 1) * width + x] + 1);
            if (x > 0)
                d = std::min(d, distance[size_t(y) * width + x - 1] + 1);
        }
    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x)
        {
            int& d = distance[size_t(y) * width + x];
            if (y + 1 < height)
                d = std::min(d, distance[size_t(y + 1) * width + x] + 1);
            if (x + 1 < width)
                d = std::min(d, distance[size_t(y) * width + x + 1] + 1);
        }

    // There is one more corner than pixels along each axis. A corner stays clear only if no pixel
    // touching it is marked, so a gap of 4 x 4 pixels shows up as 3 x 3 clear corners.
    m_Grid.Reset(width + 1, height + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int d = distance[size_t(y) * width + x];
            // The test for 0 keeps solid pixels marked even when extrude is negative.
            if (d == 0 || d <= extrude)
            {
                m_Grid.Set(x, y);
                m_Grid.Set(x + 1, y);
                m_Grid.Set(x, y + 1);
                m_Grid.Set(x + 1, y + 1);
            }
        }
    // Tracing eats the copy; the untouched grid is needed to tell solid starts from hole starts.
    m_WorkGrid = m_Grid;

    // Each trace clears at least its start point; toggled spans can add hole regions, each of
    // them traced once more. The cap only guards against a grid that never empties.
    const size_t maxContours = size_t(m_Grid.columns) * size_t(m_Grid.rows) + 1;
    size_t cursor = 0;
    float total = 0.0f;
    Contour contour;
    for (size_t traced = 0; TraceNextContour(cursor, contour); ++traced)
    {
        if (traced >= maxContours)
        {
            ErrorString("Outline generation stopped: the corner grid does not empty.");
            break;
        }
        // Contours below the minimum area come back without points. They are already cleared from
        // the working grid, so skipping them is enough.
        if (contour.points.empty())
            continue;
        if (contour.sign == OutlinePath::kHole)
        {
            if (!holeDetection)
                continue;
            // With automatic detail, holes smaller than a quarter of the image are ignored: in a
            // 100 x 100 image, those under 2500.
            if (detail < 0.0f && contour.area < float(width) * float(height) * 0.25f)
                continue;
        }
        total += contour.sign == OutlinePath::kSolid ? contour.area : -contour.area;
        m_Paths.push_back(Straighten(contour, width, height, offset));
    }

    float used = detail;
    if (detail < 0.0f)
    {
        float s = 0.0f;
        // Estimates the triangle count: a simple polygon of n points splits into n - 2 triangles,
        // and a hole counts as 2 whatever its size.
        for (const OutlinePath& path : m_Paths)
            s += path.sign == OutlinePath::kHole ? 2.0f : float(path.savedPoints.size()) - 2.0f;
        // The larger the net area per triangle, the smaller the value, and a smaller value means
        // less reduction. A total of 10000 with s = 40 gives about 1 - 0.102 = 0.898.
        used = s > 0.0f ? std::clamp(1.0f - 0.00040690103f * total / s, 0.0f, 1.0f) : 0.0f;
        if (!std::isfinite(used))
            used = 0.0f;
    }
    for (OutlinePath& path : m_Paths)
    {
        ReduceOutlinePath(path, used);
        for (OutlinePoint& p : path.points)
        {
            // Rounds to whole pixels, halves upward. Only the reduced points are rounded;
            // savedPoints keeps its fractions for a later reduction.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

// Finds the next set corner, walks its border and removes the region from the working grid. True
// means a region was used up, even if contour is empty because it was too small; false means no
// set corner is left.
bool OutlineGenerator::TraceNextContour(size_t& cursor, Contour& contour)
{
    contour.points.clear();
    contour.area = 0.0f;
    const size_t total = size_t(m_WorkGrid.columns) * size_t(m_WorkGrid.rows);
    size_t index = cursor;
    for (; index < total; ++index)
    {
        if (m_WorkGrid.bits[index >> 5] == 0)
        {
            // Jumps to the last bit of an empty word, and the loop's increment then enters the
            // next word.
            index = (index | 31);
            continue;
        }
        if ((m_WorkGrid.bits[index >> 5] >> (index & 31)) & 1u)
            break;
    }
    if (index >= total)
        return false;
    const int sx = int(index % size_t(m_WorkGrid.columns));
    const int sy = int(index / size_t(m_WorkGrid.columns));
    // Toggled spans stay on the start's row or below it.
    cursor = size_t(sy) * size_t(m_WorkGrid.columns);
    // Clearing a region flips its inside, so clear corners of the original grid become set ones. A
    // start found there belongs to a hole; an island inside that hole is flipped back and reads as
    // solid again.
    contour.sign = m_Grid.Get(sx, sy) ? OutlinePath::kSolid : OutlinePath::kHole;

    // The scan reached the start from the left, so that corner is clear and can stand in as the
    // previous point for the first search.
    int px = sx - 1, py = sy;
    int cx = sx, cy = sy;
    double area = 0.0;
    // A contour visits each corner at most a few times; the cap guards against a cycle that
    // misses the start.
    const size_t maxSteps = 4 * total + 8;
    contour.points.push_back(Vector2f(float(sx), float(sy)));
    for (size_t step = 0; step < maxSteps; ++step)
    {
        const int start = DirectionIndex(float(px - cx), float(py - cy));
        int found = -1;
        for (int k = 0; k < 8; ++k)
        {
            const int d = (start + k) & 7;
            if (m_WorkGrid.Get(cx + kNeighbourX[d], cy + kNeighbourY[d]))
            {
                found = d;
                break;
            }
        }
        // Happens for a lone corner with no set neighbour; the contour is then just its start
        // point.
        if (found < 0)
            break;
        const int nx = cx + kNeighbourX[found];
        const int ny = cy + kNeighbourY[found];
        // Shoelace term of this step; the sum is positive for a walk right along the top, down and
        // back.
        area += (double(cx) * ny - double(cy) * nx) * 0.5;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
        if (cx == sx && cy == sy)
            break;
        contour.points.push_back(Vector2f(float(cx), float(cy)));
    }
    if (cx != sx || cy != sy)
        area += (double(cx) * sy - double(cy) * sx) * 0.5;

    // Runs before the area test, since a small region left in the grid would be found again on the
    // next call. It also has to see the points in the order they were traced, before any reversal.
    ClearTracedRegion(contour.points);

    // Compares the area enclosed by the corner path: a block of 2 x 2 pixels gives exactly 4 and
    // is kept, a single pixel gives 1 and is dropped.
    if (std::fabs(area) < 4.0)
    {
        contour.points.clear();
        return true;
    }
    // Fixes the orientation that the normals and the winding rule rely on: positive area for
    // solids, negative for holes.
    if ((contour.sign == OutlinePath::kSolid && area < 0.0) || (contour.sign == OutlinePath::kHole && area > 0.0))
        std::reverse(contour.points.begin(), contour.points.end());
    contour.area = float(std::fabs(area));
    return true;
}

// Flips the inside of the contour row by row. Where the contour passes through a row, the span
// between that point and the column of the first point is toggled; the parts covered twice cancel.
// With x0 = 3 and borders at 5 and 9, toggling 3..8 and 3..4 leaves 5..8 flipped. points must not
// be empty.
void OutlineGenerator::ClearTracedRegion(const std::vector<Vector2f>& points)
{
    const size_t n = points.size();
    const int x0 = int(points[0].x);
    int previousRow = int(points[n - 1].y);
    size_t i = 0;
    while (i < n)
    {
        const int y = int(points[i].y);
        int crossing = int(points[i].x);
        size_t j = i;
        for (; j < n && int(points[j].y) == y; ++j)
        {
            const int x = int(points[j].x);
            // A run along one row counts as one crossing, taken at its right end when coming from
            // a smaller row and at its left end when coming from a larger one.
            if ((x > crossing && previousRow < y) || (x < crossing && previousRow > y))
                crossing = x;
        }
        const int from = std::min(x0, crossing);
        const int to = std::max(x0, crossing);
        for (int x = from; x < to; ++x)
            m_WorkGrid.Toggle(x, y);
        const int nextRow = int(points[j % n].y);
        // The contour touched this row and turned back without passing through it, so the span is
        // toggled again to undo it.
        if (nextRow != y && previousRow != y && nextRow == previousRow)
            for (int x = from; x < to; ++x)
                m_WorkGrid.Toggle(x, y);
        previousRow = y;
        i = j;
    }
    // Border points are cleared outright, whatever the toggling left in them, so each trace
    // removes at least its start.
    for (const Vector2f& p : points)
        m_WorkGrid.Clear(int(p.x), int(p.y));
}

OutlinePath OutlineGenerator::Straighten(const Contour& contour, int width, int height, float offset) const
{
    OutlinePath path;
    path.width = width;
    path.height = height;
    path.sign = contour.sign;
    path.area = contour.area;

    const std::vector<Vector2f>& in = contour.points;
    const int n = int(in.size());
    std::vector<Vector2f> kept;
    if (n < 3)
        kept = in;
    else
    {
        // Split points: runs of steps along at most two neighbouring directions.
        std::vector<int> splits(1, 0);
        int runDirection = -1;
        int used = 0;
        for (int i = 0; i < n; ++i)
        {
            const Vector2f& a = in[i];
            const Vector2f& b = in[(i + 1) % n];
            const int d = DirectionIndex(a.x - b.x, a.y - b.y);
            if (runDirection < 0)
            {
                runDirection = d;
                used = 1 << 1;
                continue;
            }
            const int relative = (d - runDirection + 8) & 7;
            // Bit 1 stands for the run's own direction, bits 0 and 2 for its two neighbours. All
            // three together make 7 and end the run: directions 2, 3, 2, 1 split before the last
            // step.
            const int bit = relative == 0 ? 1 : (relative == 1 ? 2 : (relative == 7 ? 0 : -1));
            if (bit >= 0)
                used |= 1 << bit;
            if (bit < 0 || used == 7)
            {
                if (i != 0 && splits.back() != i)
                    splits.push_back(i);
                runDirection = d;
                used = 1 << 1;
            }
        }
        // Recursive split of each chord between consecutive split points.
        auto point = [&](int i) -> const Vector2f& { return in[i % n]; };
        std::vector<std::pair<int, int>> stack;
        for (size_t k = 0; k < splits.size(); ++k)
        {
            const int s0 = splits[k];
            // The last run ends at n, which point() wraps round to the first point.
            const int e0 = k + 1 < splits.size() ? splits[k + 1] : n;
            stack.clear();
            stack.push_back({s0, e0});
            while (!stack.empty())
            {
                const auto [s, e] = stack.back();
                stack.pop_back();
                if (e <= s + 1)
                {
                    // Only the end of a chord is stored, because its start was stored as the end
                    // of the one before. Each point therefore appears once and the ring closes at
                    // in[0].
                    kept.push_back(point(e));
                    continue;
                }
                const Vector2f& ps = point(s);
                const Vector2f& pe = point(e);
                float best = -1.0f;
                int bestIndex = s + 1;
                for (int m = s + 1; m < e; ++m)
                {
                    const Vector2f& p = point(m);
                    const float v = std::fabs((pe.x - ps.x) * (p.y - ps.y) - (pe.y - ps.y) * (p.x - ps.x));
                    if (v > best)
                    {
                        best = v;
                        bestIndex = m;
                    }
                }
                // Dividing the cross product by the chord's longer extent gives the deviation
                // along the shorter axis, so the chord stays if no point is more than half a pixel
                // off. For (0,0) to (4,1) and the point (2,0), the product is 2 and the limit 0.5
                // * 4 = 2, so it stays.
                if (best <= 0.5f * std::max(std::fabs(pe.x - ps.x), std::fabs(pe.y - ps.y)))
                {
                    kept.push_back(pe);
                    continue;
                }
                // (s, p) first, then (p, e): pushed in reverse.
                stack.push_back({bestIndex, e});
                stack.push_back({s, bestIndex});
            }
        }
    }

    const int count = int(kept.size());
    path.points.resize(count);
    for (int i = 0; i < count; ++i)
    {
        const Vector2f normal = count >= 2 ? VertexNormal(kept[(i + count - 1) % count], kept[i], kept[(i + 1) % count])
                                           : Vector2f(0.0f, 0.0f);
        OutlinePoint& p = path.points[i];
        // A positive offset moves points away from the solid: outward on a solid path and, through
        // the opposite orientation, into the opening on a hole. The normal has unit length along
        // the corner's bisector, so at a right angle the edges move only about 0.71 of the offset.
        p.x = kept[i].x + offset * normal.x;
        p.y = kept[i].y + offset * normal.y;
        p.nx = normal.x;
        p.ny = normal.y;
    }
    if (count > 0)
    {
        float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
        for (const OutlinePoint& p : path.points)
        {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        // Taken from the points after the offset and limited to the image. ReduceOutlinePath clips
        // solid paths to this box.
        path.boundsMin = Vector2f(std::clamp(minX, 0.0f, float(width)), std::clamp(minY, 0.0f, float(height)));
        path.boundsMax = Vector2f(std::clamp(maxX, 0.0f, float(width)), std::clamp(maxY, 0.0f, float(height)));
    }
    path.savedPoints = path.points;
    return path;
}

// A higher detail removes more points. The work restarts from savedPoints each time, so repeated
// calls do not add up.
void ReduceOutlinePath(OutlinePath& path, float detail)
{
    path.points = path.savedPoints;
    if (!(detail >= 0.0f))
        detail = 0.0f;
    const int n = int(path.points.size());
    if (n > 4)
    {
        // With 20 points and a detail of 0.5 the target is 10. The count is compared as it was
        // before the removal, so the loop ends at 9 points unless removals run out first.
        const int target = std::max(5, int(float(n) * (1.0f - std::clamp(detail, 0.0f, 1.0f))));
        Ring ring;
        ring.points = path.points;
        ring.prev.resize(n);
        ring.next.resize(n);
        ring.alive.assign(n, 1);
        ring.dirty.assign(n, 1);
        ring.count = n;
        for (int i = 0; i < n; ++i)
        {
            ring.prev[i] = (i + n - 1) % n;
            ring.next[i] = (i + 1) % n;
            ring.points[i].accumulated = 0.0f;
        }
        int first = 0;
        for (;;)
        {
            // Normals are finished for all dirty points before costs, because a cost reads the
            // normals of both neighbours.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < n; ++i)
                    if (ring.alive[i] && ring.dirty[i])
                    {
                        if (pass == 0)
                            ring.UpdateNormal(i);
                        else
                        {
                            ring.UpdateCost(i);
                            ring.dirty[i] = 0;
                        }
                    }
            const int before = ring.count;
            if (!ring.RemoveOne(first))
                break;
            if (before <= target)
                break;
        }
        path.points.clear();
        int i = first;
        for (int k = 0; k < ring.count; ++k, i = ring.next[i])
            path.points.push_back(ring.points[i]);
    }
    path.workList.clear();
    if (path.sign == OutlinePath::kSolid)
    {
        // Sliding neighbours outward during reduction can push a solid path past its box, so it is
        // cut back on all four sides. Holes are left as they are.
        ClipAgainst(path.points, 0, path.boundsMin.x, 1.0f);
        ClipAgainst(path.points, 0, path.boundsMax.x, -1.0f);
        ClipAgainst(path.points, 1, path.boundsMin.y, 1.0f);
        ClipAgainst(path.points, 1, path.boundsMax.y, -1.0f);
    }
}

// Thins a copy, so the stored path keeps its points. index must be in range, as it is not checked.
OutlinePath OutlineGenerator::GetPath(int index) const
{
    OutlinePath path = m_Paths[index];
    RemoveCollinear(path.points);
    return path;
}

// With no paths the output vectors are left untouched; otherwise they are cleared before any
// triangles are added.
void OutlineGenerator::Tessellate(std::vector<Vector2f>& vertices, std::vector<int32_t>& indices) const
{
    if (m_Paths.empty())
        return;
    vertices.clear();
    indices.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return;
    bool added = false;
    for (const OutlinePath& original : m_Paths)
    {
        std::vector<OutlinePoint> points = original.points;
        RemoveCollinear(points);
        if (points.empty())
            continue;
        // The stride lets the tessellator step over the other fields, so x and y must stay next to
        // each other in OutlinePoint.
        tessAddContour(tess, 2, &points[0].x, int(sizeof(OutlinePoint)), int(points.size()));
        added = true;
    }
    // Nonzero winding leaves holes empty, since their opposite orientation brings the sum to 1 - 1
    // = 0, while an island inside a hole gets back to 1.
    if (added && tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        const TESSreal* tv = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int vertexCount = tessGetVertexCount(tess);
        const int elementCount = tessGetElementCount(tess);
        // Each corner joins the first vertex kept within the weld distance. The kept vertices are
        // filed by whole-pixel cell, so a search looks at the neighbouring cells only instead of
        // every vertex kept before (quadratic for images with many small outlines).
        std::vector<int> welded(size_t(std::max(vertexCount, 0)), -1);
        std::unordered_map<uint64_t, std::vector<int>> cells;
        auto cellOf = [](float value) {
            // Clamped, so a far vertex cannot overflow; neighbours stay neighbours.
            return int32_t(std::clamp(std::floor(double(value)), -1073741824.0, 1073741824.0));
        };
        // The casts through uint32_t keep a negative cy from spreading its sign bits into the half
        // that holds cx.
        auto cellKey = [](int32_t cx, int32_t cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); };
        for (int e = 0; e < elementCount; ++e)
            for (int c = 0; c < 3; ++c)
            {
                const TESSindex vi = elements[e * 3 + c];
                if (vi == TESS_UNDEF || vi < 0 || vi >= vertexCount)
                    continue;
                // This tessellator vertex was already matched for an earlier corner, so the search
                // is skipped.
                if (welded[vi] >= 0)
                {
                    indices.push_back(welded[vi]);
                    continue;
                }
                const Vector2f v(tv[vi * 2], tv[vi * 2 + 1]);
                int found = -1;
                // A coordinate that is not finite is within no distance of anything, itself included.
                const bool comparable = std::isfinite(v.x) && std::isfinite(v.y);
                const int32_t cx = comparable ? cellOf(v.x) : 0;
                const int32_t cy = comparable ? cellOf(v.y) : 0;
                if (comparable)
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx)
                        {
                            const auto cell = cells.find(cellKey(cx + dx, cy + dy));
                            if (cell == cells.end())
                                continue;
                            for (int k : cell->second)
                            {
                                // Indices within a cell ascend, so the list can be left once it
                                // passes the best match. The result is the lowest matching index,
                                // whatever order the cells are visited in.
                                if (found >= 0 && k >= found)
                                    break;
                                if (std::fabs(vertices[k].x - v.x) <= 0.00001f && std::fabs(vertices[k].y - v.y) <= 0.00001f)
                                {
                                    found = k;
                                    break;
                                }
                            }
                        }
                if (found < 0)
                {
                    found = int(vertices.size());
                    vertices.push_back(v);
                    if (comparable)
                        cells[cellKey(cx, cy)].push_back(found);
                }
                if (comparable)
                    welded[vi] = found;
                indices.push_back(found);
            }
        // Rounded only now, because the weld compares the exact positions and the cells were filed
        // by them.
        for (Vector2f& v : vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    }
    // Comes last, as the vertex and element arrays read above belong to the tessellator.
    tessDeleteTess(tess);
}

// Joins the boxes of the stored paths, which Straighten has already limited to the image. Without
// paths bounds is not written.
bool OutlineGenerator::GetBounds(Rectf& bounds) const
{
    if (m_Paths.empty())
        return false;
    Vector2f minimum = m_Paths[0].boundsMin;
    Vector2f maximum = m_Paths[0].boundsMax;
    for (const OutlinePath& path : m_Paths)
    {
        minimum.x = std::min(minimum.x, path.boundsMin.x);
        minimum.y = std::min(minimum.y, path.boundsMin.y);
        maximum.x = std::max(maximum.x, path.boundsMax.x);
        maximum.y = std::max(maximum.y, path.boundsMax.y);
    }
    bounds = Rectf(minimum.x, minimum.y, maximum.x - minimum.x, maximum.y - minimum.y);
    return true;
}

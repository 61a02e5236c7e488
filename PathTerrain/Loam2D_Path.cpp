/*
 * Copies the managed point list into a native vector and turns it into smoothed outlines cut into
 * runs that face one way. GetVerts shows the main path: split where the facing changes, join the
 * two ends of a closed outline, then insert curve points into each run. The static rules work on
 * the vectors they are given, so stored points change only through Add, SetVerts, ReCenter or
 * direct use of the stored list. Add and SetVerts do not notify anyone; call UpdateDependants
 * afterwards to have the components on the same object rebuild from the new points.
 */
#include "PathTerrain/Loam2D_Path.h"

#include <algorithm>
#include <cmath>

#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Loam;
using VeltoEngine::Rect;
using VeltoEngine::Vector3;

namespace
{
// About the largest finite float; it starts the minimum searches, so a smaller finite value
// replaces it.
constexpr float kFloatMax = 3.4028235e38f;

// Checked element access: a bad index is the runtime's index error, as for a script list.
template<typename T>
const T& At(const std::vector<T>& list, int64_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        ManagedRaiseIndexOutOfRange();
    return list[static_cast<size_t>(i)];
}

// Limits i to 0..n - 1. With n = 0 the result is 0, which is still outside the list, so the later
// At raises the index error.
int32_t ClampIndex(int32_t i, int32_t n) { return std::max(0, std::min(i, n - 1)); }

// prev, next, next2 of span i for the Hermite family.
void HermiteNeighbours(int32_t n, int32_t i, bool closed, int32_t& prev, int32_t& next, int32_t& next2)
{
    // An open list repeats its end points as the missing neighbours: with n = 4, span 0 gets prev
    // 0, and span 2 gets next 3 and next2 3.
    if (!closed)
    {
        prev = ClampIndex(i - 1, n);
        next = ClampIndex(i + 1, n);
        next2 = ClampIndex(i + 2, n);
        return;
    }
    // Must come before the remainders below, since a remainder by zero is undefined in C++.
    if (n <= 0)
        ManagedRaiseIndexOutOfRange();
    prev = i < 1 ? n - 2 : i - 1;
    next = (i + 1) % n;
    next2 = (i + 2) % n;
}

// An override list counts only if it covers every entry; a null or shorter one is ignored as a
// whole, not used in part.
bool Usable(const Directions* overrides, size_t count) { return overrides && overrides->size() >= count; }

Loam2DT_TerrainDirection Swap(Loam2DT_TerrainDirection d, bool invert)
{
    return invert ? Loam2DInvertDirection(d) : d;
}
}

Loam2DT_TerrainDirection Loam2DInvertDirection(Loam2DT_TerrainDirection d)
{
    switch (d)
    {
    case Loam2DT_TerrainDirection::Left: return Loam2DT_TerrainDirection::Right;
    case Loam2DT_TerrainDirection::Right: return Loam2DT_TerrainDirection::Left;
    case Loam2DT_TerrainDirection::Top: return Loam2DT_TerrainDirection::Bottom;
    case Loam2DT_TerrainDirection::Bottom: return Loam2DT_TerrainDirection::Top;
    // None has no opposite and comes back unchanged, as does a stored number outside the enum.
    default: return d;
    }
}

Loam2D_Path::Loam2D_Path() : pathVerts(ManagedNew<VertList>()) {}

Loam2D_Path::VertList& Loam2D_Path::Verts()
{
    if (!pathVerts)
        pathVerts = ManagedNew<VertList>();
    return *pathVerts.Get();
}

int32_t Loam2D_Path::Count() { return Verts().get_Count(); }

void Loam2D_Path::Add(VeltoEngine::Vector2 point) { Verts().Add(point); }

Points Loam2D_Path::GetVertsRaw()
{
    VertList& verts = Verts();
    Points out(static_cast<size_t>(verts.get_Count()));
    for (int32_t i = 0; i < verts.get_Count(); ++i)
        out[static_cast<size_t>(i)] = verts[i];
    return out;
}

void Loam2D_Path::SetVerts(const Points& points)
{
    // Refills the existing list object instead of replacing it, so other references to that list
    // see the new points.
    VertList& verts = Verts();
    verts.Clear();
    for (const V2& p : points)
        verts.Add(p);
}

Points Loam2D_Path::GetVerts(bool splitBySegments, bool invert, float splitDistance)
{
    const Points raw = GetVertsRaw();
    // Smooths the outline as one run. A closed result gets its first point again at the end,
    // because SmoothSegment fills the closing span but does not repeat the start.
    auto whole = [&] {
        Points result = SmoothSegment(raw, closed, splitDistance);
        if (closed && !raw.empty())
            result.push_back(raw[0]);
        return result;
    };
    if (!splitBySegments)
        return whole();
    // CloseEnds needs this list to keep step with the segments; the points returned here do not
    // depend on it.
    Directions directions;
    // Split as an open list even when the path is closed: the closing span is not in the list yet,
    // and CloseEnds adds it afterwards.
    std::vector<Indices> segments = GetSegments(raw, directions, nullptr, false, false);
    if (closed)
        CloseEnds(raw, segments, directions, true, invert);
    // A single run has no corner to preserve, so it takes the whole-outline route, where a closed
    // path is also smoothed across its ends.
    if (segments.size() < 2)
        return whole();
    Points result;
    for (size_t s = 0; s < segments.size(); ++s)
    {
        // Each run is smoothed as an open list, so its tangents ignore points beyond the corner
        // and the corner stays sharp.
        Points smoothed = SmoothSegment(IndicesToList(raw, segments[s]), false, splitDistance);
        // Neighbouring runs share their corner point, so every run after the first drops its first
        // point. Runs {0,1,2} and {2,3} give 0,1,2,3 plus the inserted points.
        result.insert(result.end(), smoothed.begin() + (s > 0 && !smoothed.empty() ? 1 : 0), smoothed.end());
    }
    return result;
}

Rect Loam2D_Path::GetBounds()
{
    const Points raw = GetVertsRaw();
    return GetBounds(&raw);
}

int32_t Loam2D_Path::GetClosestSeg(VeltoEngine::Vector2 point)
{
    const Points raw = GetVertsRaw();
    const int32_t n = static_cast<int32_t>(raw.size());
    // An empty path has no segment, and the remainder by n and the raw[0] read below need at least
    // one point.
    if (n == 0)
        return -1;
    float best = kFloatMax;
    int32_t segment = -1;
    // Segment i runs from point i to point i + 1. A closed path has one more, from the last point
    // back to the first, which the remainder below wraps.
    const int32_t last = closed ? n - 1 : n - 2;
    for (int32_t i = 0; i <= last; ++i)
    {
        const V2 a = raw[static_cast<size_t>(i)];
        const V2 b = raw[static_cast<size_t>((i + 1) % n)];
        const float d = (GetClosestPointOnLine(a, b, point, true) - point).get_sqrMagnitude();
        if (d < best)
        {
            best = d;
            segment = i;
        }
    }
    // For an open path the result n - 1 names no segment but means the point lies beyond an end.
    // With points (0,0) and (10,0), a point at (5,1) gives 0, while (12,0) is as near to the last
    // point as to the segment and gives 1.
    if (closed)
        return segment;
    // An end point at least as close as every segment appends (first point included).
    if ((raw[static_cast<size_t>(n - 1)] - point).get_sqrMagnitude() <= best)
        segment = n - 1;
    if ((raw[0] - point).get_sqrMagnitude() <= best)
        segment = n - 1;
    return segment;
}

void Loam2D_Path::ReCenter()
{
    VertList& verts = Verts();
    const int32_t n = verts.get_Count();
    // An empty path has no centroid: nothing moves.
    if (n == 0)
        return;
    V2 sum(0, 0);
    for (int32_t i = 0; i < n; ++i)
        sum = sum + verts[i];
    // Average of the points, not the centre of the area, so closely spaced points pull it towards
    // them.
    const V2 centroid = sum / static_cast<float>(n);
    Ref<VeltoEngine::Transform> transform = get_gameObject()->get_transform();
    const Vector3 position = transform->get_position();
    const V2 moved = centroid + V2(position.x, position.y);
    // Taken from the rounded sum rather than from the centroid directly, so the points shift by
    // what the position really moves. For an unrotated, unscaled object at (10,5) with centroid
    // (2,1), the object goes to (12,6) and a point at (0,0) becomes (-2,-1), still at (10,5) in
    // the world.
    const V2 offset = moved - V2(position.x, position.y);
    for (int32_t i = 0; i < n; ++i)
        verts[i] = verts[i] - offset;
    transform->set_position(Vector3(moved.x, moved.y, position.z));
    // Runs last, so that dependants rebuild from the final points and position.
    UpdateDependants(true);
}

void Loam2D_Path::UpdateDependants(bool fullBuild)
{
    // The interface has no C++ members, so Build is called by its managed name; the name and
    // signature must match the registration at the end.
    static ManagedVirtualCall<void(bool)> s_Build("Build");
    Ref<System::Array<Ref<VeltoEngine::Component>>> dependants =
        get_gameObject()->GetComponents(VeltoEngine::TypeOf<Loam2D_IPath>());
    for (int32_t i = 0; dependants && i < dependants->get_Length(); ++i)
        s_Build((*dependants.Get())[i], fullBuild);
}

void Loam2D_Path::UpdateColliders()
{
    // Refreshes colliders alone, without calling Build, and skips terrains that have
    // createCollider off.
    Ref<System::Array<Ref<Loam2DT_PathTerrain>>> terrains = get_gameObject()->GetComponents<Loam2DT_PathTerrain>();
    for (int32_t i = 0; terrains && i < terrains->get_Length(); ++i)
        if ((*terrains.Get())[i]->createCollider)
            (*terrains.Get())[i]->UpdateCollider();
}

float Loam2D_Path::HermiteInterpolate(float y0, float y1, float y2, float y3, float mu, float tension, float bias)
{
    // Gives y1 at mu = 0 and y2 at mu = 1; y0 and y3 only shape the tangents t0 and t1. Tension 1
    // makes both tangents zero, and tension 0 with bias 0 makes t0 = (y2 - y0) / 2. For values 0,
    // 0, 10, 10 and mu 0.25 both tangents are 5 and the result is about 2.03, where a straight
    // line would give 2.5.
    const float m2 = mu * mu, m3 = m2 * mu;
    const float t0 = (y1 - y0) * (1 + bias) * (1 - tension) / 2 + (y2 - y1) * (1 - bias) * (1 - tension) / 2;
    const float t1 = (y2 - y1) * (1 + bias) * (1 - tension) / 2 + (y3 - y2) * (1 - bias) * (1 - tension) / 2;
    return (2 * m3 - 3 * m2 + 1) * y1 + (m3 - 2 * m2 + mu) * t0 + (m3 - m2) * t1 + (3 * m2 - 2 * m3) * y2;
}

float Loam2D_Path::HermiteSlope(float y0, float y1, float y2, float y3, float mu, float tension, float bias)
{
    // Derivative of HermiteInterpolate with respect to mu. The tangents must stay the same as
    // there, or normals no longer fit the curve.
    const float m2 = mu * mu;
    const float t0 = (y1 - y0) * (1 + bias) * (1 - tension) / 2 + (y2 - y1) * (1 - bias) * (1 - tension) / 2;
    const float t1 = (y2 - y1) * (1 + bias) * (1 - tension) / 2 + (y3 - y2) * (1 - bias) * (1 - tension) / 2;
    return (6 * m2 - 6 * mu) * y1 + (3 * m2 - 4 * mu + 1) * t0 + (3 * m2 - 2 * mu) * t1 + (6 * mu - 6 * m2) * y2;
}

float Loam2D_Path::CubicInterpolate(float y0, float y1, float y2, float y3, float mu)
{
    // Also passes through y1 and y2, but leaves y1 with slope y2 - y0, twice that of the Hermite
    // curve at zero tension and bias, so it bends more strongly.
    const float m2 = mu * mu, m3 = m2 * mu;
    const float a0 = y3 - y2 - y0 + y1;
    const float a1 = y0 - y1 - a0;
    const float a2 = y2 - y0;
    return a0 * m3 + a1 * m2 + a2 * mu + y1;
}

V2 Loam2D_Path::HermiteGetPt(const Points& list, int32_t i, bool closed, float mu, float tension, float bias)
{
    int32_t p, n1, n2;
    HermiteNeighbours(static_cast<int32_t>(list.size()), i, closed, p, n1, n2);
    const V2 a = At(list, p), b = At(list, i), c = At(list, n1), d = At(list, n2);
    return V2(HermiteInterpolate(a.x, b.x, c.x, d.x, mu, tension, bias), HermiteInterpolate(a.y, b.y, c.y, d.y, mu, tension, bias));
}

V2 Loam2D_Path::HermiteGetSlope(const Points& list, int32_t i, bool closed, float mu, float tension, float bias)
{
    int32_t p, n1, n2;
    HermiteNeighbours(static_cast<int32_t>(list.size()), i, closed, p, n1, n2);
    const V2 a = At(list, p), b = At(list, i), c = At(list, n1), d = At(list, n2);
    return V2(HermiteSlope(a.x, b.x, c.x, d.x, mu, tension, bias), HermiteSlope(a.y, b.y, c.y, d.y, mu, tension, bias));
}

V2 Loam2D_Path::HermiteGetNormal(const Points& list, int32_t i, bool closed, float mu, float tension, float bias)
{
    // The curve is not followed outside its span, hence the clamp.
    const V2 s = HermiteGetSlope(list, i, closed, std::clamp(mu, 0.0f, 1.0f), tension, bias);
    // Turns the slope a quarter clockwise: travel along (1,0) gives (0,-1). A slope of almost zero
    // gives (0,0), not a unit vector.
    return Normalized(V2(s.y, -s.x));
}

float Loam2D_Path::HermiteGetFloat(const Scales& list, int32_t i, bool closed, float mu, float tension, float bias)
{
    // Uses the same neighbours and formula as HermiteGetPt, so scales inserted beside points
    // follow the same curve. The list must reach as far as the neighbours, or At raises.
    int32_t p, n1, n2;
    HermiteNeighbours(static_cast<int32_t>(list.size()), i, closed, p, n1, n2);
    return HermiteInterpolate(At(list, p), At(list, i), At(list, n1), At(list, n2), mu, tension, bias);
}

V2 Loam2D_Path::CubicGetPt(const Points& list, int32_t i, bool closed, float mu)
{
    const int32_t n = static_cast<int32_t>(list.size());
    int32_t p, n1, n2;
    if (closed)
    {
        // The remainders below divide by n - 1, which is zero for a single point.
        if (n < 2)
            ManagedRaiseIndexOutOfRange();
        p = i < 1 ? n - 1 : i - 1;
        // The remainder n - 1 keeps the last entry out of the following points, which suits a
        // closed list whose last point repeats the first. With 5 entries, i = 3 is followed by 0
        // and 1.
        n1 = (i + 1) % (n - 1);
        n2 = (i + 2) % (n - 1);
    }
    else
    {
        p = ClampIndex(i - 1, n);
        n1 = ClampIndex(i + 1, n);
        n2 = ClampIndex(i + 2, n);
    }
    const V2 a = At(list, p), b = At(list, i), c = At(list, n1), d = At(list, n2);
    return V2(CubicInterpolate(a.x, b.x, c.x, d.x, mu), CubicInterpolate(a.y, b.y, c.y, d.y, mu));
}

V2 Loam2D_Path::CubicGetNormal(const Points& list, int32_t i, bool closed, float mu)
{
    // Estimates the slope from two curve points 0.01 apart in mu, then turns it clockwise as
    // HermiteGetNormal does. Near mu = 1 the second sample lies slightly past the span.
    const V2 d = Normalized(CubicGetPt(list, i, closed, mu + 0.01f) - CubicGetPt(list, i, closed, mu));
    return V2(d.y, -d.x);
}

Points Loam2D_Path::SmoothSegment(const Points& list, bool closed, float splitDistance)
{
    Points out;
    Scales outScales;
    SmoothSegment(list, Scales(), closed, out, outScales, splitDistance);
    return out;
}

void Loam2D_Path::SmoothSegment(const Points& list, const Scales& scales, bool closed, Points& outList, Scales& outScales,
                                float splitDistance)
{
    // Starts from a full copy, so the input points all survive and only points between them are
    // added. The outputs must not be the same objects as the inputs, because the loop goes on
    // reading list by its old indices.
    outList = list;
    // An empty scale list means no scales are wanted, and outScales then stays empty.
    const bool withScales = !scales.empty();
    outScales = scales;
    const int32_t n = static_cast<int32_t>(list.size());
    // An empty list gives 0 or -1 spans, so the loop with its remainder by n never runs.
    const int32_t spans = closed ? n : n - 1;
    // Position in outList of the current span's first point; it runs ahead of i as points are
    // inserted.
    int32_t c = 0;
    for (int32_t i = 0; i < spans; ++i)
    {
        const int32_t k = (i + 1) % n;
        const float length = VeltoEngine::Vector2::Distance(list[static_cast<size_t>(i)], list[static_cast<size_t>(k)]);
        // A distance of zero or less, or a non-finite one, inserts nothing; the count is capped so
        // that a huge span cannot exhaust memory.
        float parts = splitDistance > 0.0f ? length / splitDistance : 0.0f;
        // Negated so that NaN, for which every such comparison is false, also becomes 0.
        if (!(parts >= 0.0f))
            parts = 0.0f;
        // The fraction is dropped: length 10 with distance 3 gives 3 points at mu 0.25, 0.5 and
        // 0.75, so four parts of about 2.5 on a straight span. The limit counts the whole output,
        // so long early spans leave less for later ones. It also keeps an infinite value from
        // reaching the integer cast.
        const int32_t count = static_cast<int32_t>(std::min(parts, std::max(0.0f, 65536.0f - static_cast<float>(outList.size()))));
        for (int32_t j = 1; j <= count; ++j)
        {
            const float mu = static_cast<float>(j) / static_cast<float>(count + 1);
            outList.insert(outList.begin() + c + j, HermiteGetPt(list, i, closed, mu, 0, 0));
            if (withScales)
                outScales.insert(outScales.begin() + c + j, HermiteGetFloat(scales, i, closed, mu, 0, 0));
        }
        // Steps over the span's first point and the inserted ones to reach the next original
        // point.
        c += count + 1;
    }
}

Points Loam2D_Path::IndicesToList(const Points& list, const Indices& indices)
{
    Points out;
    out.reserve(indices.size());
    for (int32_t index : indices)
        out.push_back(At(list, index));
    return out;
}

void Loam2D_Path::IndicesToPath(const Points& list, const Scales& scales, const Indices& indices, Points& outList,
                                Scales& outScales)
{
    outList.clear();
    outScales.clear();
    for (int32_t index : indices)
    {
        outList.push_back(At(list, index));
        // At has already rejected a bad point index, so the fallback of 1 covers a scale list that
        // is shorter than the point list or empty.
        outScales.push_back(index >= 0 && static_cast<size_t>(index) < scales.size() ? scales[static_cast<size_t>(index)] : 1.0f);
    }
}

V2 Loam2D_Path::GetNormal(const Points& list, int32_t i, bool closed)
{
    const int32_t n = static_cast<int32_t>(list.size());
    if (n < 2)
        return V2(0, 1);
    // A closed list here is expected to repeat its first point at the end, so the last entry
    // stands for point 0, with n - 2 before it and 1 after it.
    const V2 cur = closed && i == n - 1 ? list[0] : At(list, i);
    V2 prev, next;
    if (i > 0)
        prev = At(list, i - 1);
    else if (closed)
        prev = At(list, n - 2);
    else
        prev = cur - (At(list, i + 1) - cur);
    if (i < n - 1)
        next = At(list, i + 1);
    else if (closed)
        next = list[1];
    else
        next = cur - (At(list, i - 1) - cur);
    const V2 d1 = Normalized(prev - cur), d2 = Normalized(next - cur);
    // Averages the clockwise normals of both sides. For (0,0), (10,0), (10,10) the middle point
    // has (0,-1) and (1,0), giving about (0.71,-0.71). The result has unit length whatever the
    // corner angle, and is (0,0) where the path turns straight back on itself.
    return Normalized((V2(-d1.y, d1.x) + V2(d2.y, -d2.x)) / 2.0f);
}

Loam2DT_TerrainDirection Loam2D_Path::GetDirection(V2 a, V2 b)
{
    // Takes the end point first: the facing is the left side of the way from b to a. Going from
    // (0,0) to (4,1) gives n = (-1,4), so Top; going straight up gives Left. An exact diagonal
    // counts as Top or Bottom, and equal points give Top.
    const V2 d = a - b;
    const V2 n(-d.y, d.x);
    if (std::fabs(n.x) > std::fabs(n.y))
        return n.x < 0 ? Loam2DT_TerrainDirection::Left : Loam2DT_TerrainDirection::Right;
    return n.y < 0 ? Loam2DT_TerrainDirection::Bottom : Loam2DT_TerrainDirection::Top;
}

Loam2DT_TerrainDirection Loam2D_Path::GetDirection(const Points& list, int32_t i, bool invert, bool closed,
                                                   const Directions* overrides)
{
    // An index list that maps each position to itself lets the indexed overload do the work on the
    // whole list. It is built anew on each call.
    Indices all(list.size());
    for (size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<int32_t>(k);
    return GetDirection(list, all, i, invert, closed, overrides);
}

Loam2DT_TerrainDirection Loam2D_Path::GetDirection(const Points& list, const Indices& indices, int32_t i, bool invert,
                                                   bool closed, const Directions* overrides)
{
    const int32_t n = static_cast<int32_t>(indices.size());
    if (n == 0)
        return Loam2DT_TerrainDirection::Top;
    int32_t e = i, f = i + 1;
    if (i < 0)
    {
        e = closed ? n - 2 : 0;
        f = closed ? 0 : 1;
    }
    // Overrides are looked up by position in indices, not by the point number stored there. An
    // override is returned as it stands; invert applies only to directions taken from the
    // geometry.
    if (Usable(overrides, indices.size()) && At(*overrides, e) != Loam2DT_TerrainDirection::None)
        return (*overrides)[static_cast<size_t>(e)];
    if (f > n - 1)
        f = closed ? n - 1 : e - 1;
    // Later point first, so the facing is that of travel from e to f.
    const V2 pe = At(list, At(indices, e)), pf = At(list, At(indices, f));
    return Swap(GetDirection(pf, pe), invert);
}

bool Loam2D_Path::IsSplit(const Points& list, int32_t i, const Directions* overrides)
{
    const int32_t n = static_cast<int32_t>(list.size());
    // End points never split, which also keeps the i - 1 and i + 1 reads below inside the list.
    if (i == 0 || i == n - 1)
        return false;
    const bool usable = Usable(overrides, list.size());
    // Entry i - 1 of the overrides governs the segment arriving at point i, and entry i the one
    // leaving it. An override other than None replaces the geometry on its side only.
    Loam2DT_TerrainDirection incoming = GetDirection(At(list, i), At(list, i - 1));
    if (usable && At(*overrides, i - 1) != Loam2DT_TerrainDirection::None)
        incoming = (*overrides)[static_cast<size_t>(i - 1)];
    if (usable && At(*overrides, i) != Loam2DT_TerrainDirection::None)
        return (*overrides)[static_cast<size_t>(i)] != incoming;
    return GetDirection(At(list, i + 1), At(list, i)) != incoming;
}

std::vector<Indices> Loam2D_Path::GetSegments(const Points& list, Directions& outDirections, const Directions* overrides,
                                              bool invert, bool closed)
{
    std::vector<Indices> segments;
    Indices current;
    outDirections.clear();
    int32_t start = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(list.size()); ++i)
    {
        // Added before the split test, so a corner point ends one run and also starts the next.
        // For (0,0), (10,0), (10,10) the runs are {0,1} facing Top and {1,2} facing Left, or
        // Bottom and Right when inverted.
        current.push_back(i);
        if (IsSplit(list, i, overrides))
        {
            segments.push_back(current);
            outDirections.push_back(GetDirection(list, start, invert, closed, overrides));
            current.assign(1, i);
            start = i;
        }
    }
    // The last run has no split to end it. An empty list therefore still yields one empty segment,
    // and both outputs keep the same length.
    segments.push_back(current);
    outDirections.push_back(GetDirection(list, start, invert, closed, overrides));
    return segments;
}

bool Loam2D_Path::CloseEnds(const Points& list, std::vector<Indices>& segments, Directions& directions, bool corners,
                            bool invert)
{
    if (segments.empty())
        ManagedRaiseIndexOutOfRange();
    Indices& first = segments.front();
    Indices& last = segments.back();
    // Two indices are needed at each end to know the direction in which the outline arrives and
    // leaves.
    if (first.size() < 2 || last.size() < 2)
        ManagedRaiseIndexOutOfRange();
    const int32_t f = first.front(), k = last.back();
    if (!corners)
    {
        // Without corners the first segment is led back to its own start, which closes the outline
        // if it is the only segment.
        first.push_back(f);
        return true;
    }
    const V2 pk = At(list, k), pf = At(list, f);
    // All three directions are measured against the direction of travel. That is enough to compare
    // them with each other, but they are not the facings stored in directions. Overrides play no
    // part here.
    const Loam2DT_TerrainDirection a = GetDirection(At(list, last[last.size() - 2]), pk);
    const Loam2DT_TerrainDirection b = GetDirection(pk, pf);
    const Loam2DT_TerrainDirection d = GetDirection(pf, At(list, first[1]));
    const bool lastContinues = a == b, firstContinues = b == d;
    // The closing span from k to f joins whichever neighbour faces the same way, so no corner
    // appears where the outline runs on.
    if (firstContinues && !lastContinues)
        first.insert(first.begin(), k);
    else if (lastContinues && !firstContinues)
        last.push_back(f);
    else if (lastContinues && firstContinues)
    {
        if (segments.size() == 1)
        {
            // One segment runs all the way round: it joins itself.
            first.push_back(f);
            return true;
        }
        // Copied first, because last refers to the element that pop_back destroys. The merged run
        // starts with the old last segment and goes on through f.
        Indices moved = last;
        segments.pop_back();
        segments.front().insert(segments.front().begin(), moved.begin(), moved.end());
        if (!directions.empty())
            directions.pop_back();
    }
    else
    {
        // The closing span differs from both sides and becomes its own segment. For (0,0), (0,10),
        // (10,10), (10,0) this adds {3,0} facing Bottom. References to first and last may be
        // invalid after this push.
        segments.push_back(Indices{k, f});
        directions.push_back(Swap(GetDirection(pf, pk), invert));
    }
    return true;
}

Rect Loam2D_Path::GetBounds(const Points* list)
{
    if (!list || list->empty())
        return Rect(0, 0, 0, 0);
    float minX = kFloatMax, minY = kFloatMax, maxX = -kFloatMax, maxY = -kFloatMax;
    for (const V2& p : *list)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The rectangle starts at the top edge and its height is zero or negative: points (0,0) and
    // (4,2) give x 0, y 2, width 4, height -2.
    return Rect(minX, maxY, maxX - minX, minY - maxY);
}

V2 Loam2D_Path::GetClosestPointOnLine(V2 a, V2 b, V2 p, bool clamp)
{
    const V2 ab = b - a;
    // Position along the line as a fraction of a to b, 0 at a and 1 at b. The two points must
    // differ, since the squared length is the divisor.
    float t = VeltoEngine::Vector2::Dot(p - a, ab) / ab.get_sqrMagnitude();
    if (clamp)
        t = std::clamp(t, 0.0f, 1.0f);
    return a + ab * t;
}

V2 Loam2D_Path::LineIntersectionPoint(V2 p1, V2 p2, V2 p3, V2 p4)
{
    // Each line is written as a*x + b*y = c and the pair is solved by determinants. The lines are
    // endless, so the crossing may lie outside both point pairs. Lines (0,0)-(2,2) and (0,2)-(2,0)
    // give det -8 and the point (1,1).
    const float a1 = p2.y - p1.y, b1 = p1.x - p2.x, c1 = a1 * p1.x + b1 * p1.y;
    const float a2 = p4.y - p3.y, b2 = p3.x - p4.x, c2 = a2 * p3.x + b2 * p3.y;
    const float det = a1 * b2 - b1 * a2;
    // Parallel lines return (0,0), the same value as a crossing at the origin.
    if (det == 0)
        return V2(0, 0);
    return V2((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
}

namespace
{
bool SegmentTest(V2 p1, V2 p2, V2 p3, V2 p4, bool strict)
{
    // an / den and bn / den are the crossing's fractions along the first and second segment. Both
    // must lie in 0..1, tested without dividing, so a negative den reverses the comparisons.
    const V2 A = p2 - p1, B = p3 - p4, C = p1 - p3;
    const float den = A.y * B.x - A.x * B.y;
    const float an = B.y * C.x - B.x * C.y;
    const float bn = A.x * C.y - A.y * C.x;
    // Parallel segments count as not crossing, even when they lie on the same line and overlap.
    if (den == 0)
        return false;
    // Strict leaves out contact at an end point. Segments (0,0)-(2,0) and (1,0)-(1,2) give den 4,
    // an 2, bn 0: a hit below, but not here.
    if (strict)
        return den > 0 ? (0 < an && an < den && 0 < bn && bn < den) : (den < an && an < 0 && den < bn && bn < 0);
    return den > 0 ? (0 <= an && an <= den && 0 <= bn && bn <= den) : (den <= an && an <= 0 && den <= bn && bn <= 0);
}
}

bool Loam2D_Path::LineSegmentIntersection(V2 p1, V2 p2, V2 p3, V2 p4) { return SegmentTest(p1, p2, p3, p4, false); }
bool Loam2D_Path::LineSegmentIntersectionStrict(V2 p1, V2 p2, V2 p3, V2 p4) { return SegmentTest(p1, p2, p3, p4, true); }

namespace
{
ManagedEnumRegistration<Loam2DT_TerrainDirection> s_Direction(kPathTerrainImage, "", "Loam2DT_TerrainDirection");
ManagedInterfaceRegistration<Loam2D_IPath> s_IPath(kPathTerrainImage, "", "Loam2D_IPath", [](ManagedClassBuilder<Loam2D_IPath>& c) {
    // UpdateDependants calls this method by the same name and signature, so change both together.
    c.AbstractMethod<void(bool)>("Build");
});
ManagedClassRegistration<Loam2D_Path, VeltoEngine::MonoBehaviour> s_Path(
    kPathTerrainImage, "", "Loam2D_Path", [](ManagedClassBuilder<Loam2D_Path>& c) {
        // The strings are the managed names and stay separate from the C++ ones; renaming a member
        // in C++ alone leaves the managed name as it was.
        c.Field("closed", &Loam2D_Path::closed)
            .Field("pathVerts", &Loam2D_Path::pathVerts)
            .Method("Count", &Loam2D_Path::Count)
            .Method("Add", &Loam2D_Path::Add)
            .Method("GetClosestSeg", &Loam2D_Path::GetClosestSeg)
            .Method("ReCenter", &Loam2D_Path::ReCenter)
            .Method("UpdateDependants", &Loam2D_Path::UpdateDependants)
            .Method("UpdateColliders", &Loam2D_Path::UpdateColliders)
            .Method("HermiteInterpolate", &Loam2D_Path::HermiteInterpolate)
            .Method("CubicInterpolate", &Loam2D_Path::CubicInterpolate)
            .Method("LinearInterpolate", &Loam2D_Path::LinearInterpolate);
    });
}

VELTO_PATH_TERRAIN_UNIT(Loam2D_Path)

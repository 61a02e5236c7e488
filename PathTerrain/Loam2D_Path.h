// Path terrain: the editable outline of one piece of 2D ground (points in the object's local
// space, open or closed), and the curve, normal, direction and segment rules on point lists that
// the terrain builder shares. The list rules work on plain vectors; the component converts its
// stored list at the boundary.
#pragma once

#include <vector>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Vector.h"

// Stored as an int; None only appears in override lists (direction taken from the geometry).
enum class Loam2DT_TerrainDirection : int32_t
{
    Top = 0,
    Left = 1,
    Right = 2,
    Bottom = 3,
    None = 100,
};

namespace Loam
{
typedef VeltoEngine::Vector2 V2;
typedef std::vector<V2> Points;
typedef std::vector<float> Scales;
typedef std::vector<int32_t> Indices;
typedef std::vector<Loam2DT_TerrainDirection> Directions;

// Divides by the length above 1e-5, else (0, 0).
inline V2 Normalized(V2 v)
{
    const float m = v.get_magnitude();
    return m > 1e-5f ? V2(v.x / m, v.y / m) : V2(0, 0);
}
}

// Components that derive geometry from the path implement it.
struct Loam2D_IPath
{
};

struct Loam2D_Path : VeltoEngine::MonoBehaviour
{
    typedef System::Collections::Generic::List<VeltoEngine::Vector2> VertList;

    bool closed = false;
    Ref<VertList> pathVerts;

    Loam2D_Path();

    int32_t Count();
    void Add(VeltoEngine::Vector2 point);
    Loam::Points GetVertsRaw();
    Loam::Points GetVerts(bool splitBySegments, bool invert, float splitDistance);
    VeltoEngine::Rect GetBounds();
    int32_t GetClosestSeg(VeltoEngine::Vector2 point);
    void ReCenter();
    void UpdateDependants(bool fullBuild);
    void UpdateColliders();
    // The stored list, created when a stored component arrived without one.
    VertList& Verts();
    void SetVerts(const Loam::Points& points);

    // Curves.
    static float HermiteInterpolate(float y0, float y1, float y2, float y3, float mu, float tension, float bias);
    static float HermiteSlope(float y0, float y1, float y2, float y3, float mu, float tension, float bias);
    static float CubicInterpolate(float y0, float y1, float y2, float y3, float mu);
    static float LinearInterpolate(float a, float b, float t) { return a + (b - a) * t; }
    static Loam::V2 HermiteGetPt(const Loam::Points& list, int32_t i, bool closed, float mu, float tension, float bias);
    static Loam::V2 HermiteGetSlope(const Loam::Points& list, int32_t i, bool closed, float mu, float tension, float bias);
    static Loam::V2 HermiteGetNormal(const Loam::Points& list, int32_t i, bool closed, float mu, float tension, float bias);
    static float HermiteGetFloat(const Loam::Scales& list, int32_t i, bool closed, float mu, float tension, float bias);
    static Loam::V2 CubicGetPt(const Loam::Points& list, int32_t i, bool closed, float mu);
    static Loam::V2 CubicGetNormal(const Loam::Points& list, int32_t i, bool closed, float mu);
    static Loam::Points SmoothSegment(const Loam::Points& list, bool closed, float splitDistance);
    static void SmoothSegment(const Loam::Points& list, const Loam::Scales& scales, bool closed, Loam::Points& outList,
                              Loam::Scales& outScales, float splitDistance);
    static Loam::Points IndicesToList(const Loam::Points& list, const Loam::Indices& indices);
    static void IndicesToPath(const Loam::Points& list, const Loam::Scales& scales, const Loam::Indices& indices,
                              Loam::Points& outList, Loam::Scales& outScales);

    // Normals and directions.
    static Loam::V2 GetNormal(const Loam::Points& list, int32_t i, bool closed);
    static Loam2DT_TerrainDirection GetDirection(Loam::V2 a, Loam::V2 b);
    static Loam2DT_TerrainDirection GetDirection(const Loam::Points& list, int32_t i, bool invert, bool closed,
                                                 const Loam::Directions* overrides);
    static Loam2DT_TerrainDirection GetDirection(const Loam::Points& list, const Loam::Indices& indices, int32_t i,
                                                 bool invert, bool closed, const Loam::Directions* overrides);
    static bool IsSplit(const Loam::Points& list, int32_t i, const Loam::Directions* overrides);
    static std::vector<Loam::Indices> GetSegments(const Loam::Points& list, Loam::Directions& outDirections,
                                                  const Loam::Directions* overrides, bool invert, bool closed);
    static bool CloseEnds(const Loam::Points& list, std::vector<Loam::Indices>& segments, Loam::Directions& directions,
                          bool corners, bool invert);

    // Bounds and lines.
    static VeltoEngine::Rect GetBounds(const Loam::Points* list);
    static Loam::V2 GetClosestPointOnLine(Loam::V2 a, Loam::V2 b, Loam::V2 p, bool clamp);
    static Loam::V2 LineIntersectionPoint(Loam::V2 p1, Loam::V2 p2, Loam::V2 p3, Loam::V2 p4);
    static bool LineSegmentIntersection(Loam::V2 p1, Loam::V2 p2, Loam::V2 p3, Loam::V2 p4);
    static bool LineSegmentIntersectionStrict(Loam::V2 p1, Loam::V2 p2, Loam::V2 p3, Loam::V2 p4);
};

// The direction swap that inverted terrains use.
Loam2DT_TerrainDirection Loam2DInvertDirection(Loam2DT_TerrainDirection direction);

// Starts the kit: links and registers every script class of the kit. Start-up calls it before
// the managed runtime starts.
void RegisterPathTerrainClasses();

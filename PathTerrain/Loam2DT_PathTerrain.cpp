/*
 * Turns a 2D path into one terrain mesh, a textured strip along the path plus an optional fill,
 * and into 2D or mesh colliders. BuildMesh brings the per-point lists in step with the path, sets
 * the materials, writes the strip and then the fill into one reused dynamic mesh, and tells the
 * two apart by where the strip's triangles end. Colliders are worked out again from the path
 * points, not from that mesh. Direction overrides and scales belong to points by index, so a
 * change of the points has to change the three lists together, or MatchOverrides must run before
 * scales are read.
 */
#include "PathTerrain/Loam2DT_PathTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "PathTerrain/Loam2D_Triangulator.h"
#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Loam;
using VeltoEngine::Rect;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// A span never gets more body pieces than this, and a piece no more vertex columns: a body
// rectangle of width 0 (or a huge span) would otherwise make the count unbounded.
constexpr float kMostPiecesPerSpan = 1024.0f;
// A column takes up to three vertices, so this also bounds what one piece adds to the mesh: 256
// columns make at most 768 vertices.
constexpr int32_t kMostColumns = 256;
// A mesh holds at most this many vertices: edge pieces beyond it are left out with an error.
constexpr int32_t kMostVertices = 65000;

// Raises the managed index exception where a plain vector read would be undefined. The index is
// signed and wide so that callers can count back from the end: size minus 2 on a list of one gives
// -1 and raises. The result refers into the list and is good only until the list changes.
template<typename T>
const T& At(const std::vector<T>& list, int64_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        ManagedRaiseIndexOutOfRange();
    return list[static_cast<size_t>(i)];
}

// The engine's float-to-int conversion of a seed, saturated instead of undefined.
int32_t SeedOf(float value)
{
    // Only NaN differs from itself. It has to be caught first, because both range tests below are
    // false for NaN and it would reach the cast, which is undefined for it.
    if (!(value == value))
        return 0;
    // As a float this limit rounds up to 2147483648, the first value that does not fit. The next
    // float below it, 2147483520, still casts.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Puts the engine's random seed back when the scope ends, also when an exception passes.
struct SeedKeeper
{
    // The seed is read when the keeper is made, so a keeper has to stand before the set_seed call
    // whose effect it is to undo.
    int32_t seed = VeltoEngine::Random::get_seed();
    ~SeedKeeper() { VeltoEngine::Random::set_seed(seed); }
};

V2 Lerp(V2 a, V2 b, float t) { return Vector2::Lerp(a, b, t); }

Ref<ManagedString> Text(const std::string& text) { return ManagedStringNew(text.c_str()); }

// Joins the exception's class name and message as "Type: message" for the log line of a skipped
// fill triangle.
std::string ExceptionText(const ManagedThrownException& thrown)
{
    ManagedObject* exception = thrown.GetException();
    return std::string(ManagedClassGetFullName(exception->m_Class).c_str()) + ": " +
           ManagedStringToCpp(ManagedExceptionGetMessage(exception)).c_str();
}
}

// Four offsets, because OffsetColliderPoints picks one by the integer value of a direction, and
// takes entries 0 and 3 for the two sides of a strip without fill.
Loam2DT_PathTerrain::Loam2DT_PathTerrain() : surfaceOffsets(System::Array<float>::New(4)) {}

// Goes through the managed virtual call by name instead of calling Build in C++. The string has to
// match the name Build is registered under at the end of the file. The call object is made once,
// on first use.
void Loam2DT_PathTerrain::Rebuild(bool fullBuild)
{
    static ManagedVirtualCall<void(bool)> s_Build("Build");
    s_Build(Ref<Loam2DT_PathTerrain>(this), fullBuild);
}

// The cached component is checked with the engine's own object test, not just for null, and is
// looked up again when that test fails.
Ref<Loam2D_Path> Loam2DT_PathTerrain::GetPath()
{
    if (!VeltoEngine::Object::op_Implicit(cachedPath))
        cachedPath = GetComponent<Loam2D_Path>();
    return cachedPath;
}

// Made on first use and kept between builds, so BuildMesh has to clear it before it writes. The
// collider mesh uses a separate one.
Ref<Loam2D_DynamicMesh> Loam2DT_PathTerrain::GetDynamicMesh()
{
    if (!dynamicMesh)
        dynamicMesh = ManagedNew<Loam2D_DynamicMesh>();
    return dynamicMesh;
}

Ref<VeltoEngine::MeshFilter> Loam2DT_PathTerrain::GetMeshFilter() { return GetComponent<VeltoEngine::MeshFilter>(); }

Ref<VeltoEngine::Mesh> Loam2DT_PathTerrain::GetMesh() { return GetMeshFilter()->get_sharedMesh(); }

// The instance ID makes the name particular to this object, which lets GetOrCreateMesh tell its
// own mesh from one that belongs to another object.
Ref<ManagedString> Loam2DT_PathTerrain::GetMeshName()
{
    Ref<VeltoEngine::GameObject> object = get_gameObject();
    return Text(std::string(ManagedStringToCpp(object->get_name().Get()).c_str()) + " " +
                std::to_string(object->GetInstanceID()) + " path terrain mesh");
}

Ref<VeltoEngine::Mesh> Loam2DT_PathTerrain::GetOrCreateMesh()
{
    Ref<ManagedString> name = GetMeshName();
    Ref<VeltoEngine::Mesh> mesh = GetMeshFilter()->get_sharedMesh();
    // A shared mesh is reused only if it carries this object's name. A copied object still points
    // at the mesh of its source: with ID 42 it looks for "Hill 42 path terrain mesh", finds
    // another number and gets a new mesh, so building it does not overwrite the source's shape.
    if (!VeltoEngine::Object::op_Implicit(mesh) || !ManagedStringEquals(mesh->get_name().Get(), name.Get()))
        mesh = ManagedNew<VeltoEngine::Mesh>();
    mesh->set_name(name);
    return mesh;
}

// The order of steps matters here: lists and materials first, then the strip, then the fill, then
// the split into submeshes. A full build differs from a quick one in that it allows tangents and
// the inner grid of the fill.
void Loam2DT_PathTerrain::BuildMesh(bool fullBuild)
{
    // Leaves the mesh now on the filter as it is, unlike the case of too few points below, which
    // takes it off.
    if (!terrainMaterial)
    {
        VeltoEngine::Debug::LogWarning(Text("Path terrain has no terrain material; nothing is built"));
        return;
    }
    Ref<Loam2D_Path> path = GetPath();
    if (path->Count() < 2)
    {
        GetMeshFilter()->set_sharedMesh(nullptr);
        return;
    }
    // AddEdge reads a scale for each point index without a range check of its own, so the lists
    // must be as long as the path by now.
    MatchOverrides();
    // Forced, since the material passed is the one already set and would otherwise be ignored,
    // though fillMode may have changed. This also refreshes unitsPerUV, which the strip's sizes
    // are computed from. Rebuild is off because this is already inside a build.
    ApplyMaterials(terrainMaterial, true, false);
    Ref<Loam2D_DynamicMesh> mesh = GetDynamicMesh();
    mesh->Clear();
    mesh->color = vertexColor;
    // The strip has to be written before the fill: the split below relies on its triangles being
    // the head of the list.
    if (fillMode != Loam2DT_FillMode::FillOnlyClosed && fillMode != Loam2DT_FillMode::FillOnlySkirt)
        AddEdge();
    // Taken now, while the mesh holds nothing but the strip.
    Ref<System::Array<int32_t>> edges = mesh->GetCurrentTriangleList(0);
    // BuildFillMesh reads the fill material's texture without checking the material, so it is not
    // called when there is none.
    const bool hasFill = VeltoEngine::Object::op_Implicit(terrainMaterial->fillMaterial);
    if ((fillMode == Loam2DT_FillMode::FillSkirt || fillMode == Loam2DT_FillMode::FillOnlySkirt) && hasFill)
        BuildFillMesh(true, fullBuild);
    else if ((fillMode == Loam2DT_FillMode::FillClosed || fillMode == Loam2DT_FillMode::FillInverted ||
              fillMode == Loam2DT_FillMode::FillOnlyClosed) &&
             hasFill)
        BuildFillMesh(false, fullBuild);
    // Starts where the strip's indices end. With 300 strip indices in a list that has grown to
    // 450, the fill gets the last 150.
    Ref<System::Array<int32_t>> fill = mesh->GetCurrentTriangleList(edges->get_Length());
    Ref<VeltoEngine::Mesh> target = GetOrCreateMesh();
    GetMeshFilter()->set_sharedMesh(target);
    mesh->Build(target, createTangents && fullBuild);
    // Submesh 0 is the fill and submesh 1 the strip, the order in which ApplyMaterials lists the
    // two materials.
    if (edges->get_Length() > 0 && fill->get_Length() > 0)
    {
        target->set_subMeshCount(2);
        target->SetTriangles(edges, 1);
        target->SetTriangles(fill, 0);
    }
    else if (edges->get_Length() > 0)
    {
        target->set_subMeshCount(1);
        target->SetTriangles(edges, 0);
    }
    else if (fill->get_Length() > 0)
    {
        target->set_subMeshCount(1);
        target->SetTriangles(fill, 0);
    }
}

// Does nothing for the material already in use unless forced, so a caller that changed only
// fillMode has to pass force. The renderer gets one material slot for each part the fill mode
// shows.
void Loam2DT_PathTerrain::ApplyMaterials(Ref<Loam2DT_TerrainMaterial> material, bool force, bool rebuild)
{
    if (material.Get() == terrainMaterial.Get() && !force)
        return;
    terrainMaterial = material;
    typedef System::Array<Ref<VeltoEngine::Material>> Materials;
    Ref<Materials> materials;
    switch (fillMode)
    {
    // The fill comes first and the edge second; BuildMesh numbers its submeshes to match.
    case Loam2DT_FillMode::FillClosed:
    case Loam2DT_FillMode::FillSkirt:
    case Loam2DT_FillMode::FillInverted:
        materials = Materials::New(2);
        materials->Elements()[0] = material->fillMaterial;
        materials->Elements()[1] = material->edgeMaterial;
        break;
    case Loam2DT_FillMode::FillOnlyClosed:
    case Loam2DT_FillMode::FillOnlySkirt:
        materials = Materials::New(1);
        materials->Elements()[0] = material->fillMaterial;
        break;
    case Loam2DT_FillMode::EdgeOnly:
        materials = Materials::New(1);
        materials->Elements()[0] = material->edgeMaterial;
        break;
    }
    GetComponent<VeltoEngine::Renderer>()->set_sharedMaterials(materials);
    // Turns UV sizes into world units: an edge texture of 512 by 128 pixels at 100 pixels per unit
    // gives 5.12 by 1.28. Without an edge texture the former value stays.
    if (material && VeltoEngine::Object::op_Implicit(material->edgeMaterial))
        if (Ref<VeltoEngine::Texture> texture = material->edgeMaterial->get_mainTexture();
            VeltoEngine::Object::op_Implicit(texture))
            unitsPerUV = Vector2(static_cast<float>(texture->get_width()) / pixelsPerUnit,
                                 static_cast<float>(texture->get_height()) / pixelsPerUnit);
    if (rebuild)
        Rebuild(true);
}

// Gives each path point an override and a scale by creating missing lists, padding short ones and
// trimming long ones. A new entry is Left with scale 1, the same as AddPoint uses. For a path
// without points nothing is trimmed, as there is no last index to remove at.
void Loam2DT_PathTerrain::MatchOverrides()
{
    const int32_t count = GetPath()->Count();
    if (!directionOverrides)
        directionOverrides = ManagedNew<List<Loam2DT_TerrainDirection>>();
    if (!pointScales)
        pointScales = ManagedNew<List<float>>();
    while (directionOverrides->get_Count() < count)
        directionOverrides->Add(Loam2DT_TerrainDirection::Left);
    while (pointScales->get_Count() < count)
        pointScales->Add(1.0f);
    // Each list loses its own excess, keeping its last entry; trimming the scales by the
    // overrides' excess would leave them shorter than the points.
    if (count >= 1)
    {
        // Removing at count - 1 again and again drops the entries before the last one. Five
        // entries for three points lose indices 2 and 3, and the old entry 4 ends up at index 2.
        for (int32_t excess = directionOverrides->get_Count() - count; excess > 0; --excess)
            directionOverrides->RemoveAt(count - 1);
        for (int32_t excess = pointScales->get_Count() - count; excess > 0; --excess)
            pointScales->RemoveAt(count - 1);
    }
}

// Index -1 appends; 0 up to and including the point count inserts before that index. Returns the
// index the new point has.
int32_t Loam2DT_PathTerrain::AddPoint(Vector2 point, int32_t index)
{
    // The lists must match the path before the point goes in, or the entries added for it would
    // land at another index than the point.
    MatchOverrides();
    Ref<Loam2D_Path> path = GetPath();
    if (index == -1)
    {
        path->Add(point);
        directionOverrides->Add(Loam2DT_TerrainDirection::Left);
        pointScales->Add(1.0f);
        return path->Count() - 1;
    }
    if (index < 0 || index > path->Count())
        ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "%s", "Index was out of range.");
    Points points = path->GetVertsRaw();
    points.insert(points.begin() + index, point);
    path->SetVerts(points);
    Directions overrides = OverridesVector();
    Scales scales = ScalesVector();
    // After MatchOverrides the lists are at least as long as the path, so the smaller value is
    // normally the index itself; the bound keeps the iterator inside the vector.
    overrides.insert(overrides.begin() + std::min<size_t>(index, overrides.size()), Loam2DT_TerrainDirection::Left);
    scales.insert(scales.begin() + std::min<size_t>(index, scales.size()), 1.0f);
    // The managed list is emptied and refilled instead of replaced, so others that hold the same
    // list object see the change.
    directionOverrides->Clear();
    for (Loam2DT_TerrainDirection d : overrides)
        directionOverrides->Add(d);
    pointScales->Clear();
    for (float s : scales)
        pointScales->Add(s);
    return index;
}

int32_t Loam2DT_PathTerrain::InsertPointNear(Vector2 point)
{
    Ref<Loam2D_Path> path = GetPath();
    const int32_t segment = path->GetClosestSeg(point);
    // Segment s runs from point s to the one after it, so the new point takes index s + 1. On a
    // path of five points, segment 1 gives index 2; segment 4 closes back to the first point, and
    // its point is appended.
    return AddPoint(point, segment + 1 == path->Count() ? -1 : segment + 1);
}

void Loam2DT_PathTerrain::RemovePoint(int32_t index)
{
    Ref<Loam2D_Path> path = GetPath();
    // Checked before anything is touched, so a bad index leaves the path and both lists as they
    // were.
    if (index < 0 || index >= path->Count())
        ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "%s", "Specified argument was out of the range of valid values.");
    // The per-point lists are brought in step first, so that the three lists change together.
    MatchOverrides();
    path->Verts().RemoveAt(index);
    directionOverrides->RemoveAt(index);
    pointScales->RemoveAt(index);
}

// Empties the two lists itself, because MatchOverrides trims nothing once the path has no points
// and old overrides would pass to the next points added.
void Loam2DT_PathTerrain::ClearPoints()
{
    if (!directionOverrides)
        directionOverrides = ManagedNew<List<Loam2DT_TerrainDirection>>();
    if (!pointScales)
        pointScales = ManagedNew<List<float>>();
    GetPath()->Verts().Clear();
    directionOverrides->Clear();
    pointScales->Clear();
}

// Sets the mode on every camera the engine lists, not just on one that shows this terrain.
void Loam2DT_PathTerrain::SetCameraSortMode()
{
    Ref<System::Array<Ref<VeltoEngine::Camera>>> cameras = VeltoEngine::Camera::get_allCameras();
    for (int32_t i = 0; cameras && i < cameras->get_Length(); ++i)
        (*cameras.Get())[i]->set_transparencySortMode(VeltoEngine::TransparencySortMode(2));
}

// With createCollider off this does nothing, and colliders already on the object stay.
void Loam2DT_PathTerrain::UpdateCollider2D()
{
    if (createCollider)
        BuildColliders2D();
}

// Copies the managed list into a vector, as ScalesVector does for the scales. A list not yet
// created gives an empty vector.
Directions Loam2DT_PathTerrain::OverridesVector()
{
    Directions out;
    for (int32_t i = 0; directionOverrides && i < directionOverrides->get_Count(); ++i)
        out.push_back((*directionOverrides.Get())[i]);
    return out;
}

Scales Loam2DT_PathTerrain::ScalesVector()
{
    Scales out;
    for (int32_t i = 0; pointScales && i < pointScales->get_Count(); ++i)
        out.push_back((*pointScales.Get())[i]);
    return out;
}

// ---- Edges ----

std::vector<Indices> Loam2DT_PathTerrain::GetDirectionSegments(const Points& points, Directions& directions)
{
    // The result is one run of point indices per strip, with the directions in a parallel list
    // that the caller reads by the same index.
    std::vector<Indices> segments;
    const bool closed = GetPath()->closed;
    if (splitByDirection)
    {
        const Directions overrides = OverridesVector();
        segments = Loam2D_Path::GetSegments(points, directions, &overrides, Inverted(), closed);
    }
    else
    {
        // Without splitting, a single run covers the whole path and counts as Top, whatever way it
        // goes.
        Indices all(points.size());
        std::iota(all.begin(), all.end(), 0);
        segments.push_back(all);
        directions.assign(1, Loam2DT_TerrainDirection::Top);
    }
    // Comes after both branches because a closed path needs its ends handled with or without
    // splitting. Runs and directions are passed together so that they can change together.
    if (closed)
        Loam2D_Path::CloseEnds(points, segments, directions, splitByDirection, Inverted());
    return segments;
}

// Needs pointScales to exist and to reach the highest index in the run, so MatchOverrides has to
// have run.
Scales Loam2DT_PathTerrain::GetSegmentScales(const Indices& indices)
{
    Scales out;
    for (int32_t index : indices)
        out.push_back((*pointScales.Get())[index]);
    return out;
}

// For strips whose direction is None: the direction is judged from the points themselves.
Ref<Loam2DT_SegmentDescription> Loam2DT_PathTerrain::GetPointsDescriptor(const Points& points)
{
    return terrainMaterial->GetDescriptor(Loam2D_Path::GetDirection(points, 0, Inverted(), false, nullptr));
}

Ref<Loam2DT_SegmentDescription> Loam2DT_PathTerrain::GetSegmentDescriptor(const Indices& indices)
{
    return terrainMaterial->GetDescriptor(Loam2D_Path::GetDirection(GetPath()->GetVertsRaw(), indices, 0, Inverted(), false, nullptr));
}

// Works in three passes: split the path into strips, find the depth of each, then add them in
// depth order. Strips keep their path order in segments and only the order list is sorted, so the
// neighbours of strip k are still k - 1 and k + 1.
void Loam2DT_PathTerrain::AddEdge()
{
    const Points raw = GetPath()->GetVertsRaw();
    Directions directions;
    std::vector<Indices> segments = GetDirectionSegments(raw, directions);
    // When the split gives one direction fewer than strips, the last strip takes the override of
    // the last point.
    if (directions.size() < segments.size())
    {
        const Directions overrides = OverridesVector();
        directions.push_back(At(overrides, static_cast<int64_t>(overrides.size()) - 1));
    }
    std::vector<float> depth(segments.size());
    for (size_t k = 0; k < segments.size(); ++k)
    {
        Loam2DT_TerrainDirection d = directions[k];
        // The direction found here serves the depth only. AddSegment is still given None and works
        // the direction out from its own points.
        if (d == Loam2DT_TerrainDirection::None)
            d = Loam2D_Path::GetDirection(raw, segments[k], 0, Inverted(), false, nullptr);
        depth[k] = terrainMaterial->GetDescriptor(d)->zOffset;
    }
    // Holds strip indices, not strips: depths 0, 0.5 and 0.2 give the order 1, 2, 0.
    std::vector<size_t> order(segments.size());
    std::iota(order.begin(), order.end(), 0);
    // Deeper strips first; NaN depths keep their place instead of breaking the ordering.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth[b] < depth[a]; });
    const bool closedPath = GetPath()->closed;
    const size_t count = segments.size();
    for (size_t k : order)
    {
        const Indices& cur = segments[k];
        // The first strip's neighbour before it is the last one, and the other way round. With a
        // single strip both neighbours are the strip itself.
        const Indices& prev = segments[k == 0 ? count - 1 : k - 1];
        const Indices& next = segments[(k + 1) % count];
        const V2 p0 = At(raw, At(cur, 0));
        // Vectors from the strip's first point back along the previous strip and forward along
        // this one. The previous strip's second-last point is used, as its last is taken to be the
        // shared corner.
        const V2 a = At(raw, At(prev, static_cast<int64_t>(prev.size()) - 2)) - p0, b = At(raw, At(cur, 1)) - p0;
        // The sign of the angle from a to b tells the kind of corner. A path that comes from the
        // left and turns up has a = (-1, 0) and b = (0, 1): the cross product is -1, so the corner
        // is inner. Turning down gives +1, an outer one.
        const bool startInner = std::atan2(a.x * b.y - a.y * b.x, Vector2::Dot(a, b)) < 0;
        const V2 pn = At(raw, At(cur, static_cast<int64_t>(cur.size()) - 1));
        const V2 c = At(raw, At(cur, static_cast<int64_t>(cur.size()) - 2)) - pn, d = At(raw, At(next, 1)) - pn;
        const bool endInner = std::atan2(c.x * d.y - c.y * d.x, Vector2::Dot(c, d)) < 0;
        // A copy of the points, since AddSegment moves the two ends.
        Points points = Loam2D_Path::IndicesToList(raw, cur);
        const Scales scales = GetSegmentScales(cur);
        // Only a lone strip can be a closed ring. Where the path is split, each strip is open and
        // gets its own caps, even on a closed path.
        AddSegment(points, startInner, endInner, scales, count == 1 ? closedPath : false, smoothPath, directions[k]);
    }
}

void Loam2DT_PathTerrain::AddSegment(Points& q, bool startInner, bool endInner, const Scales& scales, bool closed, bool smooth,
                                     Loam2DT_TerrainDirection direction)
{
    Ref<Loam2DT_SegmentDescription> desc =
        direction == Loam2DT_TerrainDirection::None ? GetPointsDescriptor(q) : terrainMaterial->GetDescriptor(direction);
    // Made before the seed is set, so the random sequence of the rest of the program goes on
    // undisturbed, also after the early return below.
    SeedKeeper keeper;
    // World length of one body piece, taken from the first body rectangle: a UV width of 0.25 on a
    // texture 4 units wide makes 1 unit. The other rectangles are stretched to the same piece
    // length.
    const float length = terrainMaterial->ToMeshUV((*desc->body.Get())[0]).m_Width * unitsPerUV.x;
    const size_t n = q.size();
    // Seeding from the strip's first point makes each rebuild pick the same pieces as long as that
    // point stays. The point (1.5, 2) gives 150000 + 20000 = 170000. It is read before the end is
    // shifted, so capOffset has no part in it.
    VeltoEngine::Random::set_seed(SeedOf(At(q, 0).x * 100000.0f + q[0].y * 10000.0f));
    // Both unit vectors point into the strip, so subtracting them pushes the ends outward. With
    // capOffset 0.5, a strip from (0, 0) to (4, 0) becomes (-0.5, 0) to (4.5, 0). A strip with
    // fewer than two points raises here, before q[n - 2] is read.
    const V2 u0 = Normalized(At(q, 1) - q[0]), u1 = Normalized(q[n - 2] - q[n - 1]);
    q[0] = q[0] - u0 * desc->capOffset;
    q[n - 1] = q[n - 1] - u1 * desc->capOffset;
    // A stored count near the int limit would overflow the two added columns.
    const int32_t columns = static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(2, int64_t(edgeSubdivisions) + 2), kMostColumns));
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // Pieces are fitted whole into the span and stretched to fill it. With bias 0.5, a span of
        // 3.2 and pieces 1 long, floor(3.7) gives 3 pieces.
        float raw = length > 0 ? std::floor(pieceCountBias + Vector2::Distance(q[i], q[i + 1]) / length) : 1.0f;
        // Written as a negation so that NaN also becomes one piece, as does a span shorter than a
        // piece.
        if (!(raw >= 1.0f))
            raw = 1.0f;
        // The cap is applied while the value is still a float, since casting a huge one to int
        // would be undefined.
        const int32_t pieces = static_cast<int32_t>(std::min(raw, kMostPiecesPerSpan));
        for (int32_t j = 0; j < pieces; ++j)
        {
            // Reckons with three vertices a column even when the middle row is off, and tests
            // before a piece starts, so no piece is left half built. Returning here leaves out the
            // caps too.
            if (GetDynamicMesh()->VertCount() + columns * 3 > kMostVertices)
            {
                VeltoEngine::Debug::LogError(Text("Path terrain edge is longer than one mesh holds; the rest of it is left out"));
                return;
            }
            const float t0 = static_cast<float>(j) / pieces, t1 = static_cast<float>(j + 1) / pieces;
            const float a = At(scales, static_cast<int64_t>(i)), b = At(scales, static_cast<int64_t>(i) + 1);
            // Scales are given for the ends of the piece, not of the span: the second of two
            // pieces between scales 1 and 3 gets 2 and 3.
            AddBodyPiece(q, static_cast<int32_t>(i), columns, smooth, closed, desc, t0, t1, VeltoEngine::Mathf::Lerp(a, b, t0),
                         VeltoEngine::Mathf::Lerp(a, b, t1));
        }
    }
    // A ring has no ends to cap.
    if (!closed)
    {
        AddCap(q, desc, startInner, smooth, -1, At(scales, 0));
        AddCap(q, desc, endInner, smooth, +1, At(scales, static_cast<int64_t>(scales.size()) - 1));
    }
}

// Lays a row of vertex columns over the part t0 to t1 of span i and joins each column to the one
// before with quads. The vertices are new for each piece, because neighbouring pieces may use
// different texture rectangles at the place where they meet.
void Loam2DT_PathTerrain::AddBodyPiece(const Points& q, int32_t i, int32_t columns, bool smooth, bool closed,
                                       Ref<Loam2DT_SegmentDescription> desc, float t0, float t1, float s0, float s1)
{
    const V2 na = Loam2D_Path::GetNormal(q, i, closed), nb = Loam2D_Path::GetNormal(q, i + 1, closed);
    Points positions(static_cast<size_t>(columns)), normals(static_cast<size_t>(columns));
    Scales heights(static_cast<size_t>(columns));
    for (int32_t c = 0; c < columns; ++c)
    {
        // f runs from 0 to 1 over the piece and w over its share of the span: three columns from
        // 0.5 to 1 have w at 0.5, 0.75 and 1. The caller passes at least two columns, so the
        // divisor is not zero.
        const float f = static_cast<float>(c) / static_cast<float>(columns - 1);
        const float w = t0 + (t1 - t0) * f;
        if (smooth)
        {
            positions[c] = Loam2D_Path::HermiteGetPt(q, i, closed, w, 0, 0);
            normals[c] = Loam2D_Path::HermiteGetNormal(q, i, closed, w, 0, 0);
        }
        else
        {
            positions[c] = Lerp(At(q, i), At(q, i + 1), w);
            normals[c] = Lerp(na, nb, w);
        }
        // Uses f, not w, because s0 and s1 already belong to the ends of this piece.
        heights[c] = VeltoEngine::Mathf::Lerp(s0, s1, f);
    }
    int32_t pick;
    if (seedPiecesByPosition)
    {
        // Seeding by place lets a piece keep its look when the number of pieces before it changes.
        // The inner keeper then puts back the strip's own seed.
        SeedKeeper keeper;
        VeltoEngine::Random::set_seed(SeedOf(positions[0].x * 700000.0f + positions[0].y * 30000.0f));
        pick = VeltoEngine::Random::RandomRangeInt(0, desc->body->get_Length());
    }
    else
        pick = VeltoEngine::Random::RandomRangeInt(0, desc->body->get_Length());
    const Rect r = terrainMaterial->ToMeshUV((*desc->body.Get())[pick]);
    const float h = r.m_Height * 0.5f * unitsPerUV.y;
    const float y = Inverted() ? -desc->yOffset : desc->yOffset;
    Loam2D_DynamicMesh& mesh = *GetDynamicMesh().Get();
    int32_t pn = 0, pf = 0, pm = 0;
    for (int32_t c = 0; c < columns; ++c)
    {
        const float f = static_cast<float>(c) / static_cast<float>(columns - 1);
        const V2 p = positions[c], m = normals[c];
        const float s = heights[c];
        const float u = r.get_xMin() + (r.get_xMax() - r.get_xMin()) * f;
        // The strip is 2 * h * s thick and centred at offset y along the normal. With h 0.5, s 2
        // and y 0.1, near lies at 1.1, far at -0.9 and mid at 0.1. The scale widens the strip but
        // does not move its centre.
        const V2 near = p + m * (y + h * s), far = p - m * (h * s - y), mid = p + m * y;
        // The slant gives the near row a smaller z and the far row a larger one by the same
        // amount. On an inverted path the two rows swap their texture edges, so the picture turns
        // over with the ground.
        const int32_t n = mesh.AddVertex(Vector3(near.x, near.y, desc->zOffset - edgeDepthSlant),
                                         Vector2(u, Inverted() ? r.get_yMax() : r.get_yMin()));
        const int32_t fa = mesh.AddVertex(Vector3(far.x, far.y, desc->zOffset + edgeDepthSlant),
                                          Vector2(u, Inverted() ? r.get_yMin() : r.get_yMax()));
        int32_t mi = 0;
        if (splitMiddle)
            mi = mesh.AddVertex(Vector3(mid.x, mid.y, desc->zOffset),
                                Vector2(u, r.get_yMin() + (r.get_yMax() - r.get_yMin()) * 0.5f));
        // The first column has nothing before it to join. With the middle row, the quad is cut
        // lengthwise into two that share pm and mi.
        if (c > 0)
        {
            if (splitMiddle)
            {
                mesh.AddFace(fa, pf, pm, mi);
                mesh.AddFace(mi, pm, pn, n);
            }
            else
                mesh.AddFace(fa, pf, pn, n);
        }
        pn = n;
        pf = fa;
        pm = mi;
    }
}

// Adds one end piece as a quad, or two with the middle row. A negative side means the start of the
// strip, any other its end. The points already have their ends moved by capOffset in AddSegment.
void Loam2DT_PathTerrain::AddCap(const Points& q, Ref<Loam2DT_SegmentDescription> desc, bool inner, bool smooth, int32_t side,
                                 float scale)
{
    const bool start = side < 0;
    const int32_t n = static_cast<int32_t>(q.size());
    const int32_t k = start ? 0 : n - 1;
    // Points away from the strip at either end, so the same corner formulas serve both caps.
    const V2 e = start ? Normalized(At(q, 0) - At(q, 1)) : Normalized(At(q, n - 1) - At(q, n - 2));
    const V2 m = smooth ? Loam2D_Path::HermiteGetNormal(q, k, false, 0, 0, 0) : Loam2D_Path::GetNormal(q, k, false);
    const V2 p = q[static_cast<size_t>(k)];
    const bool inv = Inverted();
    const float y = inv ? -desc->yOffset : desc->yOffset;
    // A rectangle of width 0 counts as not set, and the plain cap for that side is used instead of
    // the inner one.
    auto usable = [](const Rect& r) { return r.m_Width > 0; };
    Rect chosen;
    // Inversion swaps left and right and also turns inner corners into outer ones. A start at an
    // inner corner takes the inner left cap normally but the plain right cap when inverted; a
    // start at an outer corner takes the inner right cap only when inverted.
    if (start && inner)
        chosen = inv ? desc->rightCap : (usable(desc->innerLeftCap) ? desc->innerLeftCap : desc->leftCap);
    else if (start)
        chosen = inv ? (usable(desc->innerRightCap) ? desc->innerRightCap : desc->rightCap) : desc->leftCap;
    else if (inner)
        chosen = inv ? desc->leftCap : (usable(desc->innerRightCap) ? desc->innerRightCap : desc->rightCap);
    else
        chosen = inv ? (usable(desc->innerLeftCap) ? desc->innerLeftCap : desc->leftCap) : desc->rightCap;
    const Rect r = terrainMaterial->ToMeshUV(chosen);
    const float w = r.m_Width * unitsPerUV.x;
    // The scale of the end point enters the height alone, so the cap meets the strip at its full
    // thickness while its width along the path stays the same.
    const float h = r.m_Height * 0.5f * unitsPerUV.y * scale;
    const float ua = inv ? r.get_xMax() : r.get_xMin(), ub = inv ? r.get_xMin() : r.get_xMax();
    // ui is the texture edge that touches the strip and uo the free end. They swap between start
    // and end because the two caps extend in opposite directions.
    const float ui = start ? ub : ua, uo = start ? ua : ub;
    const float vn = inv ? r.get_yMax() : r.get_yMin(), vf = inv ? r.get_yMin() : r.get_yMax();
    const float vm = r.m_YMin + r.m_Height * 0.5f;
    const float zn = desc->zOffset - edgeDepthSlant, zf = desc->zOffset + edgeDepthSlant, zm = desc->zOffset;
    Loam2D_DynamicMesh& mesh = *GetDynamicMesh().Get();
    auto add = [&](V2 at, float z, float u, float v) { return mesh.AddVertex(Vector3(at.x, at.y, z), Vector2(u, v)); };
    // A and F are the free corners, B and E the ones on the strip, and C and D the middle row's
    // free and joined points.
    const int32_t A = add(p + e * w + m * (y + h), zn, uo, vn);
    const int32_t B = add(p + m * (y + h), zn, ui, vn);
    int32_t C = 0, D = 0;
    if (splitMiddle)
    {
        C = add(p + e * w + m * y, zm, uo, vm);
        D = add(p + m * y, zm, ui, vm);
    }
    const int32_t E = add(p - m * (h - y), zf, ui, vf);
    const int32_t F = add(p + e * w - m * (h - y), zf, uo, vf);
    // Start and end caps mirror each other, so their corners are listed in opposite order. That
    // keeps the winding the same as in the body pieces; with one order for both, one cap would
    // face the other way.
    if (splitMiddle)
    {
        if (start)
        {
            mesh.AddFace(A, B, D, C);
            mesh.AddFace(C, D, E, F);
        }
        else
        {
            mesh.AddFace(B, A, C, D);
            mesh.AddFace(D, C, F, E);
        }
    }
    else if (start)
        mesh.AddFace(A, B, E, F);
    else
        mesh.AddFace(B, A, F, E);
}

// ---- Fill ----

float Loam2DT_PathTerrain::FillSplitDistance(bool requireEdgeTexture)
{
    // Spacing for smoothed points, matched to the strip's columns: body width 0.25, a 512 pixel
    // texture at 100 pixels per unit, 4 subdivisions and scale 1 give 0.25 * 5.12 / 4 = 0.32.
    // Subdivisions below 1 count as 1, which avoids a division by zero.
    const float w = terrainMaterial->ToMeshUV(terrainMaterial->GetBody(Loam2DT_TerrainDirection::Top, 0)).m_Width;
    float textureWidth = 256;
    // The width of 256 stands in only for a missing edge material where none is demanded. The
    // collider code demands one, and an edge material that is read must have a main texture.
    if (requireEdgeTexture || VeltoEngine::Object::op_Implicit(terrainMaterial->edgeMaterial))
        textureWidth = static_cast<float>(terrainMaterial->edgeMaterial->get_mainTexture()->get_width());
    return fillSplitScale * (w * (textureWidth / pixelsPerUnit) / static_cast<float>(std::max(1, edgeSubdivisions)));
}

Points Loam2DT_PathTerrain::GetFillPoints(float splitDistance)
{
    const Points raw = GetPath()->GetVertsRaw();
    Directions directions;
    const std::vector<Indices> segments = GetDirectionSegments(raw, directions);
    Points out;
    for (const Indices& segment : segments)
    {
        // Runs are smoothed one at a time, so the curve does not round off the corner between two
        // runs. A run of two points is a straight line and is left as it is.
        Points points = Loam2D_Path::IndicesToList(raw, segment);
        if (smoothPath && segment.size() > 2)
            points = Loam2D_Path::SmoothSegment(points, false, splitDistance);
        out.insert(out.end(), points.begin(), points.end());
    }
    return out;
}

void Loam2DT_PathTerrain::BuildFillMesh(bool skirt, bool fullBuild)
{
    const float d = FillSplitDistance(false);
    Points l = GetFillPoints(d);
    // Without a fill texture, one UV unit equals one world unit.
    V2 t(1, 1);
    if (Ref<VeltoEngine::Texture> texture = terrainMaterial->fillMaterial->get_mainTexture();
        VeltoEngine::Object::op_Implicit(texture))
        t = V2(static_cast<float>(texture->get_width()) / pixelsPerUnit, static_cast<float>(texture->get_height()) / pixelsPerUnit);
    // Closes the outline below an open path, from under the last point back to under the first.
    // For ends at x = 0 and x = 9 the bottom points lie at 9, 6.03, 3.06 and 0; the two in between
    // keep the bottom edge from being one long side.
    if (skirt && !l.empty())
    {
        const V2 a = l.front(), b = l.back();
        l.push_back(V2(b.x, skirtY));
        l.push_back(V2(VeltoEngine::Mathf::Lerp(b.x, a.x, 0.33f), skirtY));
        l.push_back(V2(VeltoEngine::Mathf::Lerp(b.x, a.x, 0.66f), skirtY));
        l.push_back(V2(a.x, skirtY));
    }
    Loam2D_DynamicMesh& mesh = *GetDynamicMesh().Get();
    // The triangulator's indices count from 0 within l, while the mesh may already hold the strip,
    // so this is added to each index.
    const int32_t start = mesh.VertCount();
    const float grid = fillGrid && fullBuild ? fillGridSpacing : 0.0f;
    // Runs before the vertices are written, so they come from l as it stands after the
    // triangulation. A grid spacing of 0 means no inner grid.
    const Indices indices = Loam2D_Triangulator::Triangulate(l, Inverted(), grid);
    const Vector3 position = get_gameObject()->get_transform()->get_position();
    // The object's position goes into the UV, so fill textures of terrains side by side line up: a
    // point at x = 3 on an object at x = 10 with a texture 2.56 units wide has u = 13 / 2.56,
    // about 5.08. Rotation and scale of the object are not counted.
    for (const V2& p : l)
        mesh.AddVertex(Vector3(p.x, p.y, fillZ),
                       Vector2((p.x + fillUVOffset.x + position.x) / t.x, (p.y + fillUVOffset.y + position.y) / t.y));
    // The bound leaves out an incomplete group of indices at the end and holds for an empty result
    // too.
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
    {
        try
        {
            mesh.AddTriangle(start + indices[k], start + indices[k + 1], start + indices[k + 2]);
        }
        catch (const ManagedThrownException& thrown)
        {
            // One bad triangle leaves the rest of the fill standing.
            VeltoEngine::Debug::LogError(Text("Terrain fill triangle skipped: " + ExceptionText(thrown)));
        }
    }
}

// ---- Colliders ----

bool Loam2DT_PathTerrain::SideEnabled(Loam2DT_TerrainDirection direction) const
{
    // A direction that is none of the four sides, such as None, counts as enabled, so undecided
    // stretches keep their collider.
    switch (direction)
    {
    case Loam2DT_TerrainDirection::Top: return collidersTop;
    case Loam2DT_TerrainDirection::Left: return collidersLeft;
    case Loam2DT_TerrainDirection::Right: return collidersRight;
    case Loam2DT_TerrainDirection::Bottom: return collidersBottom;
    default: return true;
    }
}

Loam2DT_PathTerrain::Pieces Loam2DT_PathTerrain::GetColliderSegments()
{
    // A copy, so the skirt's closing points below do not get into the path.
    Points v = GetPath()->GetVertsRaw();
    if ((fillMode == Loam2DT_FillMode::FillSkirt || fillMode == Loam2DT_FillMode::FillOnlySkirt) && !v.empty())
    {
        // Down from the last point, across and back to the first, which makes the collider outline
        // a ring. These points have no entry in pointScales.
        const V2 a = v.front(), b = v.back();
        v.push_back(V2(b.x, skirtY));
        v.push_back(V2(a.x, skirtY));
        v.push_back(a);
    }
    const float d = FillSplitDistance(true);
    Directions directions;
    const std::vector<Indices> segments = GetDirectionSegments(v, directions);
    const Scales scales = ScalesVector();
    Points current;
    Pieces result;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const Loam2DT_TerrainDirection dir = At(directions, static_cast<int64_t>(i));
        // A disabled side ends the run collected so far, and the next enabled side starts a new
        // one. Sides on, on, off, on give two pieces.
        if (!SideEnabled(dir))
        {
            if (!current.empty())
            {
                result.push_back(current);
                current.clear();
            }
            continue;
        }
        Points pts;
        Scales scl;
        Loam2D_Path::IndicesToPath(v, scales, segments[i], pts, scl);
        // Smoothing needs a point between the two ends. Points and scales are smoothed together so
        // that they still match by index for the offset below.
        if (smoothPath && pts.size() >= 3)
        {
            Points smoothed;
            Scales smoothedScales;
            Loam2D_Path::SmoothSegment(pts, scl, false, smoothed, smoothedScales, d);
            pts.swap(smoothed);
            scl.swap(smoothedScales);
        }
        // Offsets come after smoothing, so each added point is moved along its own normal. Corners
        // are joined after that, because the offset is what pulls the ends of neighbouring sides
        // apart.
        pts = OffsetColliderPoints(pts, scl, dir);
        if (!current.empty() && connectColliderCorners)
            JoinColliderCorners(current, pts);
        current.insert(current.end(), pts.begin(), pts.end());
    }
    // The same list as both arguments makes the end of the last run meet its own start.
    if (connectColliderCorners)
        JoinColliderCorners(current, current);
    if (!current.empty())
        result.push_back(current);
    return result;
}

Points Loam2DT_PathTerrain::OffsetColliderPoints(const Points& p, const Scales& s, Loam2DT_TerrainDirection direction)
{
    Points result = p;
    System::Array<float>& offsets = *surfaceOffsets.Get();
    // Goes from last to first so that the points pushed without fill come out in reverse. Three
    // points give the order 0, 1, 2, 2, 1, 0, an outline that runs along one side of the strip and
    // back along the other.
    for (int32_t i = static_cast<int32_t>(p.size()) - 1; i >= 0; --i)
    {
        // Normals are taken from the given points, not from result, so points already moved do not
        // bend the normals of those still to come.
        const V2 n = smoothPath ? Loam2D_Path::HermiteGetNormal(p, i, false, 0, 0, 0) : Loam2D_Path::GetNormal(p, i, false);
        // Points beyond the end of the scales, where there are any, count as scale 1.
        const float k = static_cast<int32_t>(s.size()) > i ? s[static_cast<size_t>(i)] : 1.0f;
        if (fillMode == Loam2DT_FillMode::EdgeOnly)
        {
            result.push_back(p[static_cast<size_t>(i)] + n * offsets[0] * k);
            result[static_cast<size_t>(i)] = result[static_cast<size_t>(i)] - n * offsets[3] * k;
        }
        else
            result[static_cast<size_t>(i)] = result[static_cast<size_t>(i)] - n * offsets[static_cast<int32_t>(direction)] * k;
    }
    return result;
}

// Extends or shortens the last line of a and the first line of b towards the point where they
// cross.
void Loam2DT_PathTerrain::JoinColliderCorners(Points& a, Points& b)
{
    if (a.size() < 2 || b.size() < 2)
        return;
    const V2 a1 = a[a.size() - 2], a2 = a.back(), b1 = b[0], b2 = b[1];
    // Parallel pieces have no corner to meet at: they stay as they are.
    const V2 da = a2 - a1, db = b2 - b1;
    // Parallel lines have a cross product of 0; a list too short to give a line has already
    // returned above.
    if (da.x * db.y - da.y * db.x == 0)
        return;
    // Found before either end moves, so the result is also right when a and b are the same list.
    const V2 x = Loam2D_Path::LineIntersectionPoint(a1, a2, b1, b2);
    const float c = cornerJoinDistance;
    // An end moves at most cornerJoinDistance, because nearly parallel lines can cross very far
    // away. With a limit of 2, a crossing 1.5 away is reached, while for one 5 away the end moves
    // 2 towards it.
    auto pull = [&](V2& point) {
        if ((x - point).get_sqrMagnitude() <= c * c)
            point = x;
        else
            point = point + Normalized(x - point) * c;
    };
    pull(a.back());
    pull(b.front());
}

// Makes a closed band of an open line by adding the points again in reverse, shifted by width
// along their normals: 4 points become 8. It changes the list passed in and returns that same
// list.
Points& Loam2DT_PathTerrain::ThickenPath(Points& points, float width)
{
    // The loop adds to points, so both the positions and the normals have to come from an
    // unchanged copy.
    const Points given = points;
    for (int32_t i = static_cast<int32_t>(given.size()) - 1; i >= 0; --i)
        points.push_back(given[static_cast<size_t>(i)] + Loam2D_Path::GetNormal(given, i, false) * width);
    return points;
}

void Loam2DT_PathTerrain::BuildColliders2D()
{
    // Collects the colliders in use so that trigger, material and effector settings are applied to
    // them in one place at the end.
    std::vector<Ref<VeltoEngine::Collider2D>> touched;
    Pieces pieces = GetColliderSegments();
    const bool allSides = collidersBottom && collidersLeft && collidersRight && collidersTop;
    Ref<VeltoEngine::GameObject> object = get_gameObject();
    auto toArray = [](const Points& points) {
        Ref<System::Array<Vector2>> array = System::Array<Vector2>::New(static_cast<int64_t>(points.size()));
        std::copy(points.begin(), points.end(), array->Elements());
        return array;
    };
    if (useEdgeCollider)
    {
        Ref<System::Array<Ref<VeltoEngine::EdgeCollider2D>>> found = object->GetComponents<VeltoEngine::EdgeCollider2D>();
        std::vector<Ref<VeltoEngine::EdgeCollider2D>> edges;
        for (int32_t i = 0; found && i < found->get_Length(); ++i)
            edges.push_back((*found.Get())[i]);
        // One edge collider is needed per piece. With 1 collider and 3 pieces two are added; with
        // 5 and 3 the first two are destroyed and taken off the list, so that piece i can use
        // collider i.
        const int32_t excess = static_cast<int32_t>(edges.size()) - static_cast<int32_t>(pieces.size());
        if (excess <= 0)
            for (int32_t i = 0; i < -excess; ++i)
                edges.push_back(object->AddComponent<VeltoEngine::EdgeCollider2D>());
        else
        {
            for (int32_t i = 0; i < excess; ++i)
                VeltoEngine::Object::Destroy(edges[static_cast<size_t>(i)]);
            edges.erase(edges.begin(), edges.begin() + excess);
        }
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            edges[i]->set_points(toArray(pieces[i]));
            touched.push_back(edges[i]);
        }
    }
    else
    {
        Ref<VeltoEngine::PolygonCollider2D> polygon = object->GetComponent<VeltoEngine::PolygonCollider2D>();
        if (!VeltoEngine::Object::op_Implicit(polygon))
            polygon = object->AddComponent<VeltoEngine::PolygonCollider2D>();
        touched.push_back(polygon);
        // Set first, so that paths from an earlier build with more pieces do not remain.
        polygon->set_pathCount(static_cast<int32_t>(pieces.size()));
        // With all sides on and a single piece, the outline can serve as a polygon as it stands.
        // Otherwise the pieces are open lines and each is thickened into a band.
        if (allSides && pieces.size() < 2)
        {
            if (Inverted())
            {
                // On inverted terrain the ground lies outside the path, so a second, larger
                // rectangle is added and the path becomes the hole in it. The rectangle grows by
                // the full bounds on each side: bounds from (0, 0) to (10, 4) give (-10, -4) to
                // (20, 8). Raises if there is no piece at all.
                const Rect b = Loam2D_Path::GetBounds(&At(pieces, 0));
                const float w = b.m_Width, h = b.m_Height;
                const float xMin = b.m_XMin, xMax = b.m_XMin + b.m_Width, yMin = b.m_YMin, yMax = b.m_YMin + b.m_Height;
                polygon->set_pathCount(2);
                polygon->SetPath(0, toArray(pieces[0]));
                polygon->SetPath(1, toArray({V2(xMin - w, yMax + h), V2(xMax + w, yMax + h), V2(xMax + w, yMin - h),
                                             V2(xMin - w, yMin - h)}));
            }
            else if (!pieces.empty() && !pieces[0].empty())
                polygon->SetPath(0, toArray(pieces[0]));
        }
        else
            for (size_t i = 0; i < pieces.size(); ++i)
                polygon->SetPath(static_cast<int32_t>(i), toArray(ThickenPath(pieces[i], edgeColliderWidth)));
    }
    for (Ref<VeltoEngine::Collider2D>& collider : touched)
    {
        collider->set_isTrigger(isTrigger);
        collider->set_sharedMaterial(physicsMaterial2D);
        collider->set_usedByEffector(usedByEffector);
    }
}

Ref<Loam2D_DynamicMesh> Loam2DT_PathTerrain::BuildColliderMesh()
{
    Ref<Loam2D_DynamicMesh> mesh = ManagedNew<Loam2D_DynamicMesh>();
    const bool closed = GetPath()->closed;
    for (const Points& piece : GetColliderSegments())
        for (size_t j = 0; j < piece.size(); ++j)
        {
            // On a closed path the last point is placed exactly on the piece's first, so the wall
            // leaves no gap where the ring shuts.
            const V2 p = closed && j + 1 == piece.size() ? piece.front() : piece[j];
            mesh->AddVertex(Vector3(p.x, p.y, 0));
        }
    // Has to come before faces are removed: until then there are only points at z = 0 and no walls
    // that face any way.
    mesh->ExtrudeZ(colliderDepth, Inverted());
    const std::pair<bool, Vector3> sides[] = {{collidersTop, Vector3(0, 1, 0)},
                                              {collidersLeft, Vector3(-1, 0, 0)},
                                              {collidersRight, Vector3(1, 0, 0)},
                                              {collidersBottom, Vector3(0, -1, 0)}};
    for (const auto& [enabled, direction] : sides)
        if (!enabled)
            mesh->RemoveFaces(direction, 45);
    return mesh;
}

void Loam2DT_PathTerrain::BuildMeshCollider()
{
    Ref<Loam2D_DynamicMesh> built = BuildColliderMesh();
    Ref<VeltoEngine::GameObject> object = get_gameObject();
    Ref<VeltoEngine::MeshCollider> collider = object->GetComponent<VeltoEngine::MeshCollider>();
    if (!VeltoEngine::Object::op_Implicit(collider))
        collider = object->AddComponent<VeltoEngine::MeshCollider>();
    // Without a material the collider keeps the one it has, unlike the 2D colliders, which are
    // given theirs even when it is null.
    if (VeltoEngine::Object::op_Implicit(physicMaterial))
        collider->set_sharedMaterial(physicMaterial);
    collider->set_isTrigger(isTrigger);
    Ref<ManagedString> name = Text("Path terrain collider " + std::to_string(object->GetInstanceID()));
    Ref<VeltoEngine::Mesh> mesh(static_cast<VeltoEngine::Mesh*>(
        ManagedObjectIsInstance(collider->get_sharedMesh().Get(), ManagedClassOf<VeltoEngine::Mesh>())));
    // As with the terrain mesh, the name with the instance ID shows whether the mesh is this
    // object's own. If it is not, a new one is made instead of writing into another object's
    // collider.
    if (!VeltoEngine::Object::op_Implicit(mesh) || !ManagedStringEquals(mesh->get_name().Get(), name.Get()))
    {
        mesh = ManagedNew<VeltoEngine::Mesh>();
        collider->set_sharedMesh(mesh);
        mesh->set_name(name);
    }
    // The mesh is taken off while it is rewritten and then assigned again, so that the collider
    // takes in the new shape instead of keeping the old one.
    collider->set_sharedMesh(nullptr);
    built->Build(mesh, createTangents);
    collider->set_sharedMesh(mesh);
}

namespace
{
ManagedEnumRegistration<Loam2DT_FillMode> s_FillMode(kPathTerrainImage, "", "Loam2DT_FillMode");
// Ties the managed names to the C++ members. Fields and methods are found by these strings, so
// renaming a member in C++ is harmless as long as its string stays, while changing a string breaks
// lookups by name such as the one for Build.
ManagedClassRegistration<Loam2DT_PathTerrain, VeltoEngine::MonoBehaviour> s_PathTerrain(
    kPathTerrainImage, "", "Loam2DT_PathTerrain", [](ManagedClassBuilder<Loam2DT_PathTerrain>& c) {
        c.Implements<Loam2D_IPath>();
        typedef Loam2DT_PathTerrain T;
        c.Field("fillMode", &T::fillMode)
            .Field("skirtY", &T::skirtY)
            .Field("fillZ", &T::fillZ)
            .Field("splitByDirection", &T::splitByDirection)
            .Field("smoothPath", &T::smoothPath)
            .Field("edgeSubdivisions", &T::edgeSubdivisions)
            .Field("fillSplitScale", &T::fillSplitScale)
            .Field("splitMiddle", &T::splitMiddle)
            .Field("pixelsPerUnit", &T::pixelsPerUnit)
            .Field("vertexColor", &T::vertexColor)
            .Field("pieceCountBias", &T::pieceCountBias)
            .Field("createTangents", &T::createTangents)
            .Field("seedPiecesByPosition", &T::seedPiecesByPosition)
            .Field("fillUVOffset", &T::fillUVOffset)
            .Field("edgeDepthSlant", &T::edgeDepthSlant)
            .Field("fillGrid", &T::fillGrid)
            .Field("fillGridSpacing", &T::fillGridSpacing)
            .Field("createCollider", &T::createCollider)
            .Field("spareFlagA", &T::spareFlagA)
            .Field("usedByEffector", &T::usedByEffector)
            .Field("useEdgeCollider", &T::useEdgeCollider)
            .Field("isTrigger", &T::isTrigger)
            .Field("colliderDepth", &T::colliderDepth)
            .Field("spareFlagB", &T::spareFlagB)
            .Field("connectColliderCorners", &T::connectColliderCorners)
            .Field("cornerJoinDistance", &T::cornerJoinDistance)
            .Field("surfaceOffsets", &T::surfaceOffsets)
            .Field("physicMaterial", &T::physicMaterial)
            .Field("physicsMaterial2D", &T::physicsMaterial2D)
            .Field("collidersLeft", &T::collidersLeft)
            .Field("collidersRight", &T::collidersRight)
            .Field("collidersTop", &T::collidersTop)
            .Field("collidersBottom", &T::collidersBottom)
            .Field("edgeColliderWidth", &T::edgeColliderWidth)
            .Field("directionOverrides", &T::directionOverrides)
            .Field("pointScales", &T::pointScales)
            .Field("terrainMaterial", &T::terrainMaterial)
            .Field("cachedPath", &T::cachedPath)
            .Field("dynamicMesh", &T::dynamicMesh)
            .Field("unitsPerUV", &T::unitsPerUV)
            .Method("Build", &T::Build)
            .Method("BuildMesh", &T::BuildMesh)
            .Method("Rebuild", &T::Rebuild)
            .Method("GetTerrainMaterial", &T::GetTerrainMaterial)
            .Method("SetMaterial", &T::SetMaterial)
            .Method("ApplyMaterials", &T::ApplyMaterials)
            .Method("GetPath", &T::GetPath)
            .Method("GetDynamicMesh", &T::GetDynamicMesh)
            .Method("GetMeshFilter", &T::GetMeshFilter)
            .Method("GetMesh", &T::GetMesh)
            .Method("GetOrCreateMesh", &T::GetOrCreateMesh)
            .Method("GetMeshName", &T::GetMeshName)
            .Method("MatchOverrides", &T::MatchOverrides)
            .Method("AddPoint", &T::AddPoint)
            .Method("InsertPointNear", &T::InsertPointNear)
            .Method("RemovePoint", &T::RemovePoint)
            .Method("ClearPoints", &T::ClearPoints)
            .Method("SetCameraSortMode", &T::SetCameraSortMode)
            .Method("UpdateCollider", &T::UpdateCollider)
            .Method("UpdateCollider2D", &T::UpdateCollider2D)
            .Method("AddEdge", &T::AddEdge)
            .Method("BuildFillMesh", &T::BuildFillMesh)
            .Method("BuildColliders2D", &T::BuildColliders2D)
            .Method("BuildMeshCollider", &T::BuildMeshCollider);
    });
}

VELTO_PATH_TERRAIN_UNIT(Loam2DT_PathTerrain)

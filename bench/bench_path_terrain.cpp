// Path terrain: a closed 200-point terrain built with smoothing, a middle row and a fill grid;
// its outline triangulated through the kit's CGAL adapter, by CGAL directly (the same
// constrained triangulation and domain marking, no checks) and by libtess2; and a 20-section
// endless-terrain rebuild (one frame is 16.7 ms); the meshes of the play scene's busiest ground as
// the field change builds them (edge strips and the skirt fill) beside CGAL's constrained
// triangulation of the same fill polygon alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <vector>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include "BenchPaired.h"
#include "BenchScripting.h"
#include "Tools/GameData/GroundPlans.h"
#include "PathTerrain/Demo/LoamDemo.h"
#include "PathTerrain/Loam2D_Triangulator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Geometry/Tesselator.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace
{
namespace VE = VeltoEngine;
using Loam::Points;
using Loam::V2;

// A rolling hill 200 points round: 196 along the top, four down the sides and the bottom.
Points Outline()
{
    // The outline runs clockwise, and the first point is not repeated at the end, so whoever uses
    // it has to close the ring.
    Points points;
    for (int i = 0; i < 196; ++i)
    {
        // x goes from 0 to 195 * 0.5 = 97.5. The height stays between 6 - 2.4 = 3.6 and 8.4, above
        // the side points at y = 3, so the ring never crosses itself.
        const float x = i * 0.5f;
        points.push_back(V2(x, 6 + 2 * std::sin(x * 0.3f) + std::sin(x * 1.7f) * 0.4f));
    }
    points.push_back(V2(97.5f, 3));
    points.push_back(V2(97.5f, 0));
    points.push_back(V2(0, 0));
    points.push_back(V2(0, 3));
    return points;
}

void Start()
{
    // Several benchmarks in this program call this, and the class registration and script runtime
    // must be set up only once.
    static bool started = false;
    if (started)
        return;
    started = true;
    LinkPhysics2DClasses();
    // Terrain() asks for these two components by name, which gives the linker nothing to follow;
    // taking the addresses of their registration functions does.
    KeepRegistrationsLinked({&RegisterClass_MeshFilter, &RegisterClass_MeshRenderer});
    RegisterPathTerrainClasses();
    static char folder[] = "/tmp/velto-bench-pathterrain-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, "Assembly-CSharp.dll"});
}

Ref<VE::Material> Plain()
{
    Velto::Material* native = Object::Produce<Velto::Material>();
    native->Reset();
    return Ref<VE::Material>(static_cast<VE::Material*>(GetScriptingObject(native)));
}

// Hands the game object back through keep, so the caller holds it and can add more components, as
// the endless-terrain benchmark does.
Ref<Loam2DT_PathTerrain> Terrain(Ref<VE::GameObject>& keep)
{
    // The null pointer ends the variable-length list of component names and must stay last.
    GameObject& native = CreateGameObjectWithComponents("Terrain", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    keep = Ref<VE::GameObject>(static_cast<VE::GameObject*>(GetScriptingObject(&native)));
    keep->AddComponent<Loam2D_Path>();
    Ref<Loam2DT_PathTerrain> terrain = keep->AddComponent<Loam2DT_PathTerrain>();
    Ref<Loam2DT_TerrainMaterial> material = keep->AddComponent<Loam2DT_TerrainMaterial>();
    // No edge texture: the rectangles are world-sized (a piece 1 unit long, a strip 0.5 high).
    material->fillMaterial = Plain();
    material->rectsInPixels = false;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Indexed without a check: the new material component has to come with at least four
        // descriptors, each with at least one body rectangle.
        Ref<Loam2DT_SegmentDescription> d = (*material->descriptors.Get())[i];
        d->body->Elements()[0] = VE::Rect(0, 0, 1, 0.5f);
        d->leftCap = d->rightCap = VE::Rect(0, 0, 0.25f, 0.5f);
    }
    terrain->terrainMaterial = material;
    return terrain;
}

void BM_BuildClosedTerrain(benchmark::State& state)
{
    Start();
    Ref<VE::GameObject> object;
    Ref<Loam2DT_PathTerrain> terrain = Terrain(object);
    terrain->GetPath()->closed = true;
    terrain->GetPath()->SetVerts(Outline());
    terrain->smoothPath = true;
    terrain->splitMiddle = true;
    terrain->fillGrid = true;
    terrain->fillGridSpacing = 2;
    for (auto _ : state)
        terrain->BuildMesh(true);
    // Read after the loop, so fetching the vertex array from the script side is not timed.
    state.counters["vertices"] = terrain->GetMesh()->get_vertices()->get_Length();
}
BENCHMARK(BM_BuildClosedTerrain)->Unit(benchmark::kMillisecond);

void BM_TriangulateThroughAdapter(benchmark::State& state)
{
    Start();
    const Points outline = Outline();
    size_t triangles = 0;
    for (auto _ : state)
    {
        // A fresh copy each time, so nothing the call does to the list carries into the next
        // iteration. Copying the 200 points is part of the measured time.
        Points points = outline;
        // The result holds three indices per triangle.
        triangles = Loam2D_Triangulator::Triangulate(points, false, 0).size() / 3;
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TriangulateThroughAdapter)->Unit(benchmark::kMicrosecond);

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
// Each face carries an int, used below as the number of outline edges crossed on the way in from
// outside, with -1 for not yet visited.
typedef CGAL::Triangulation_face_base_with_info_2<int, K> Fi;
typedef CGAL::Constrained_triangulation_face_base_2<K, Fi> Fb;
typedef CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_2<K>, Fb> Tds;
// The tag lets constraints cross each other; their intersection points are then computed with
// rounding, while the orientation tests stay exact.
typedef CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag> Cdt;

void BM_TriangulateCgalDirectly(benchmark::State& state)
{
    const Points outline = Outline();
    size_t triangles = 0;
    for (auto _ : state)
    {
        std::vector<K::Point_2> ring;
        for (const V2& p : outline)
            ring.emplace_back(p.x, p.y);
        Cdt cdt;
        // The last argument closes the ring by joining the last point to the first.
        cdt.insert_constraint(ring.begin(), ring.end(), true);
        // Infinite faces need the mark as well, since the flood starts at one and spreads through
        // the others around the hull.
        for (Cdt::Face_handle f : cdt.all_face_handles())
            f->info() = -1;
        std::queue<Cdt::Face_handle> flood;
        flood.push(cdt.infinite_face());
        cdt.infinite_face()->info() = 0;
        std::vector<Cdt::Face_handle> inside;
        // One outline: the faces behind one constraint are the inside.
        while (!flood.empty())
        {
            Cdt::Face_handle f = flood.front();
            flood.pop();
            for (int i = 0; i < 3; ++i)
            {
                // Neighbour i lies across the edge opposite corner i, which is the same edge that
                // Edge(f, i) names.
                Cdt::Face_handle n = f->neighbor(i);
                if (n->info() != -1)
                    continue;
                // Crossing the outline adds one. The queue can reach a hollow outside the outline
                // from an inside face first; that face gets 2 and is not followed, so faces behind
                // it may keep -1. This does no harm: the inside of a simple outline is connected
                // without crossing it, so each inside face ends at 1, and only 1 is collected.
                n->info() = f->info() + (cdt.is_constrained(Cdt::Edge(f, i)) ? 1 : 0);
                if (n->info() <= 1)
                    flood.push(n);
            }
        }
        Points out;
        // CGAL stores the corners counter-clockwise, so the order 0, 2, 1 writes clockwise
        // triangles, three separate points each. A simple ring of n points gives n - 2 triangles:
        // 198 for these 200.
        for (Cdt::Face_handle f : cdt.finite_face_handles())
            if (f->info() == 1)
                for (int corner : {0, 2, 1})
                    out.emplace_back(static_cast<float>(f->vertex(corner)->point().x()),
                                     static_cast<float>(f->vertex(corner)->point().y()));
        triangles = out.size() / 3;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TriangulateCgalDirectly)->Unit(benchmark::kMicrosecond);

void BM_TriangulateLibtess2(benchmark::State& state)
{
    const Points outline = Outline();
    size_t triangles = 0;
    for (auto _ : state)
    {
        TESStesselator* tess = tessNewTess(nullptr);
        // Reads the coordinates in place with a stride of sizeof(V2), so V2 must begin with x and
        // y as floats.
        tessAddContour(tess, 2, outline.data(), sizeof(V2), static_cast<int>(outline.size()));
        // Polygons of at most 3 corners with 2 coordinates per vertex, so the element count below
        // is the triangle count. With no normal given, the library works one out.
        tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr);
        triangles = static_cast<size_t>(tessGetElementCount(tess));
        benchmark::DoNotOptimize(tessGetVertices(tess));
        // The vertex array belongs to the tesselator, so it has to be used before this call.
        tessDeleteTess(tess);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TriangulateLibtess2)->Unit(benchmark::kMicrosecond);

void BM_EndlessRebuild20Sections(benchmark::State& state)
{
    Start();
    Ref<VE::GameObject> object;
    Ref<Loam2DT_PathTerrain> terrain = Terrain(object);
    terrain->fillMode = Loam2DT_FillMode::FillSkirt;
    terrain->skirtY = -2;
    Ref<InfiniteTerrain> endless = object->AddComponent<InfiniteTerrain>();
    endless->sectionCount = 20;
    // Called once before the loop, after the section count and skirt are set, so only Rebuild is
    // timed.
    endless->Initialise();
    for (auto _ : state)
        endless->Rebuild();
}
BENCHMARK(BM_EndlessRebuild20Sections)->Unit(benchmark::kMillisecond);

// The fill polygon a skirt terrain triangulates: the outline, then down to the skirt and back.
Points SkirtPolygon(const Points& outline, float skirtY)
{
    Points l = outline;
    // Copies, not references: the push_backs below may move the vector's storage.
    const V2 a = l.front(), b = l.back();
    l.push_back(V2(b.x, skirtY));
    // The bottom edge gets two extra points at about its thirds. With the outline running from x =
    // 0 to 10, the bottom points are at 10, 6.7, 3.4 and 0. The edge back up to the first point is
    // left to the ring's closing.
    l.push_back(V2(b.x + (a.x - b.x) * 0.33f, skirtY));
    l.push_back(V2(b.x + (a.x - b.x) * 0.66f, skirtY));
    l.push_back(V2(a.x, skirtY));
    return l;
}

// The flood of BM_TriangulateCgalDirectly for any one simple polygon. It writes the triangle
// corners too, so the peer pays for producing output and not just for the triangulation.
size_t CgalTriangles(const Points& polygon)
{
    std::vector<K::Point_2> ring;
    for (const V2& p : polygon)
        ring.emplace_back(p.x, p.y);
    Cdt cdt;
    cdt.insert_constraint(ring.begin(), ring.end(), true);
    for (Cdt::Face_handle f : cdt.all_face_handles())
        f->info() = -1;
    std::queue<Cdt::Face_handle> flood;
    flood.push(cdt.infinite_face());
    cdt.infinite_face()->info() = 0;
    while (!flood.empty())
    {
        Cdt::Face_handle f = flood.front();
        flood.pop();
        for (int i = 0; i < 3; ++i)
        {
            Cdt::Face_handle n = f->neighbor(i);
            if (n->info() != -1)
                continue;
            n->info() = f->info() + (cdt.is_constrained(Cdt::Edge(f, i)) ? 1 : 0);
            // Level 1 faces are followed so the flood covers the whole inside; level 2 is outside
            // again and stops there.
            if (n->info() <= 1)
                flood.push(n);
        }
    }
    Points out;
    for (Cdt::Face_handle f : cdt.finite_face_handles())
        if (f->info() == 1)
            for (int corner : {0, 2, 1})
                out.emplace_back(static_cast<float>(f->vertex(corner)->point().x()),
                                 static_cast<float>(f->vertex(corner)->point().y()));
    benchmark::DoNotOptimize(out.data());
    return out.size() / 3;
}

void BM_BuildGroundBesideCgal(benchmark::State& state)
{
    Start();
    const std::vector<groundplans::GroundPlan>& plans = groundplans::PlayGroundPlans();
    // Starts from plan 0, so the list must not be empty; on a tie the earlier plan stays.
    size_t busiest = 0;
    for (size_t i = 0; i < plans.size(); ++i)
        if (plans[i].surface.size() > plans[busiest].surface.size())
            busiest = i;
    Points outline;
    for (const groundplans::Point& p : plans[busiest].surface)
        outline.push_back(V2(p.x, p.y));
    Ref<VE::GameObject> object;
    Ref<Loam2DT_PathTerrain> terrain = Terrain(object);
    terrain->GetPath()->SetVerts(outline);
    // Argument 0: the whole build (edge strips and fill); 1: the fill alone, the kit's share of
    // the same triangulation.
    terrain->fillMode = state.range(0) == 0 ? Loam2DT_FillMode::FillSkirt : Loam2DT_FillMode::FillOnlySkirt;
    // The same bottom goes into SkirtPolygon below, so that both sides fill the same area.
    terrain->skirtY = groundplans::kFillBottom;
    terrain->seedPiecesByPosition = true;
    const Points polygon = SkirtPolygon(outline, groundplans::kFillBottom);
    size_t triangles = 0;
    // The terrain build and its CGAL peer run as a pair on the thread's CPU clock. UseManualTime
    // in the registration makes the benchmark report the time handed to it rather than its own
    // measurement of the loop.
    RunPaired<ThreadCpuClock>(
        state, "ground_over_cgal", [&] { terrain->BuildMesh(true); }, [&] { triangles = CgalTriangles(polygon); });
    state.counters["outline_points"] = double(outline.size());
    // Counted by the CGAL peer, not taken from the terrain's mesh, so it is the same for both
    // arguments.
    state.counters["fill_triangles"] = double(triangles);
    state.counters["vertices"] = terrain->GetMesh()->get_vertices()->get_Length();
}
BENCHMARK(BM_BuildGroundBesideCgal)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
}

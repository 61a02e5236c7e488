// Benchmark: culling 100,000 boxes against the six planes of a view frustum, per box.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"

namespace
{
const int kBoxCount = 100000;

// Frustum planes from the rows of a view-projection matrix (camera at the origin looking down -z).
void FrustumPlanes(Plane planes[6])
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
    Vector4f row0 = projection.GetRow(0), row1 = projection.GetRow(1), row2 = projection.GetRow(2),
             row3 = projection.GetRow(3);
    const Vector4f rows[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = Plane(rows[i].x, rows[i].y, rows[i].z, rows[i].w);
        planes[i].Normalize();
    }
}

// Boxes scattered around the camera, about a third of them visible.
std::vector<AABB> MakeBoxes()
{
    RandomState random;
    random.Seed(1234);
    std::vector<AABB> boxes(kBoxCount);
    for (AABB& box : boxes)
    {
        Vector3f center(random.GetFloat() * 800.0f - 400.0f, random.GetFloat() * 200.0f - 100.0f,
                        random.GetFloat() * -600.0f + 100.0f);
        float size = random.GetFloat() * 4.0f + 0.5f;
        box = AABB(center, Vector3f(size, size, size));
    }
    return boxes;
}

void BM_IntersectAABBFrustum(benchmark::State& state)
{
    Plane planes[6];
    FrustumPlanes(planes);
    std::vector<AABB> boxes = MakeBoxes();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBFrustum(box, planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
    state.counters["ns_per_box"] =
        benchmark::Counter(double(kBoxCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntersectAABBFrustum);

void BM_IntersectAABBPackedPlanes(benchmark::State& state)
{
    Plane planes[6];
    FrustumPlanes(planes);
    PackedPlanes packed[2];
    int packedCount = PackPlanesForSIMD(planes, 6, packed);
    std::vector<AABB> boxes = MakeBoxes();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBPackedPlanes(box, packed, packedCount) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
    state.counters["ns_per_box"] =
        benchmark::Counter(double(kBoxCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntersectAABBPackedPlanes);
}

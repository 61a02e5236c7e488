// Trees: WriteBillboardInstances of 10,000 instances beside a bare loop writing the same indices
// and 40-byte vertices (apart, and paired in one run); the wind update of 1,000 local winds under
// 16 sources beside a bare loop doing the same source sums and the same wind object calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Wind/WindManager.h"
#include "Runtime/Filters/Renderer/BillboardBatchManager.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "bench/BenchPaired.h"

namespace
{
// Builds fixed, repeatable input and times engine code and a hand-written loop over it, so the two
// figures can be set against each other. BillboardWork owns the outlines, instances and output
// buffers, and both billboard sides read and write only through such an object. WindWork sets up
// wind sources in the engine's global list and takes them out again when it is destroyed, so wind
// benchmarks can run one after another in the same process. Setup is done before the benchmark
// loop and stays out of the timings. The bare loops must follow the same inputs and selection
// rules as the engine calls, or the comparison loses its meaning.
const uint32_t kInstances = 10000;
const int kWinds = 1000;
const int kSources = 16;

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, and each call builds a new WindWork. The static flag keeps the class system
// from being started again.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystem();
}

struct BillboardWork
{
    // Source 0 is a 4-point outline with 6 indices and source 1 a 6-point outline with 12. The
    // table points into this object's own sources, so a copied BillboardWork would still read the
    // outlines of the one it was copied from.
    BillboardSourceData sources[2];
    const BillboardSourceData* table[2];
    std::vector<BillboardInstance> instances;
    std::vector<BillboardInstanceVertex> vertices;
    std::vector<uint16_t> indices;
    BillboardWork()
    {
        for (int s = 0; s < 2; ++s)
        {
            const int n = 4 + 2 * s;
            for (int i = 0; i < n; ++i)
            {
                // The points lie on a unit circle raised by 1, so y runs from 0 to 2. With n = 4
                // they are (1,1), (0,2), (-1,1) and (0,0), up to rounding.
                const float a = float(i) * 6.2831853f / float(n);
                sources[s].vertices.push_back(Vector2f(std::cos(a), std::sin(a) + 1.0f));
            }
            // A fan around point 0 gives n - 2 triangles: for n = 4 the indices are 0 1 2 0 2 3.
            for (int i = 1; i + 1 < n; ++i)
            {
                sources[s].indices.push_back(0);
                sources[s].indices.push_back(uint16_t(i));
                sources[s].indices.push_back(uint16_t(i + 1));
            }
            table[s] = &sources[s];
        }
        instances.resize(kInstances);
        // The top byte of packed selects the source and the lower 24 bits hold the instance
        // number. Odd instances take source 1, and 9,999 is far below 2^24, so the number never
        // spills into the selector.
        for (uint32_t i = 0; i < kInstances; ++i)
            instances[i] = BillboardInstance{{float(i), 0.0f, float(i % 100)}, (i & 1u) << 24 | i,
                                             {1.0f, 2.0f, 3.0f, 4.0f}};
        // Sized for the larger outline throughout. The alternating sources fill 50,000 of the
        // 60,000 vertices and 90,000 of the 120,016 indices. Indices are 16 bits wide, so a higher
        // kInstances must keep the vertex total within 65,536.
        vertices.resize(kInstances * 6);
        indices.resize(kInstances * 12 + 16);
    }
};

void BM_WriteBillboardInstances(benchmark::State& state)
{
    BillboardWork w;
    for (auto _ : state)
    {
        uint32_t v = 0, n = 0;
        WriteBillboardInstances(w.vertices.data(), w.indices.data(), 0, w.table, w.instances.data(), kInstances * 8,
                                v, n);
        benchmark::DoNotOptimize(w.vertices.data());
        benchmark::DoNotOptimize(w.indices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_WriteBillboardInstances);

// The bare loop: the same indices and 40-byte vertices, one by one.
void BareBillboardLoop(BillboardWork& w)
{
    // Indices go out in a first pass and vertices in a second. Both walk the instances in the same
    // order, which is what makes base match the position of an instance's first vertex.
    uint16_t* idx = w.indices.data();
    uint32_t base = 0;
    for (const BillboardInstance& in : w.instances)
    {
        const BillboardSourceData& s = *w.table[in.packed >> 24];
        for (uint16_t i : s.indices)
            *idx++ = uint16_t(i + base);
        // Moves on by this instance's vertex count. Instance 0 has 4 points, so instance 1 starts
        // at 4 and writes 4 5 6 4 6 7 and so on; its 6 points put instance 2 at 10.
        base += uint32_t(s.vertices.size());
    }
    BillboardInstanceVertex* out = w.vertices.data();
    for (const BillboardInstance& in : w.instances)
        for (const Vector2f& o : w.table[in.packed >> 24]->vertices)
        {
            std::memcpy(out->position, in.position, 12);
            out->packed = in.packed;
            out->outline[0] = o.x;
            out->outline[1] = o.y;
            std::memcpy(out->data, in.data, 16);
            ++out;
        }
    benchmark::DoNotOptimize(w.vertices.data());
    benchmark::DoNotOptimize(w.indices.data());
}

void BM_BareBillboardLoop(benchmark::State& state)
{
    BillboardWork w;
    for (auto _ : state)
        BareBillboardLoop(w);
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_BareBillboardLoop);

// Both in every iteration, taking turns, so the ratio holds while a shared machine's speed drifts.
void BM_WriteBillboardInstancesBesideBareLoop(benchmark::State& state)
{
    // Two separate objects with equal contents, so neither side writes into the buffers of the
    // other.
    BillboardWork engine, bare;
    RunPaired(
        state, "engine/bare",
        [&] {
            uint32_t v = 0, n = 0;
            WriteBillboardInstances(engine.vertices.data(), engine.indices.data(), 0, engine.table,
                                    engine.instances.data(), kInstances * 8, v, n);
            benchmark::DoNotOptimize(engine.vertices.data());
            benchmark::DoNotOptimize(engine.indices.data());
        },
        [&] { BareBillboardLoop(bare); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_WriteBillboardInstancesBesideBareLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct WindWork
{
    // The engine is given the addresses of elements of sources and winds, so both vectors get
    // their full size in the constructor and must not grow afterwards, as growth would move the
    // elements.
    std::vector<WindSource> sources;
    std::vector<GameObject*> objects;
    std::vector<TreeWind> winds;
    std::vector<AABB> bounds;
    std::vector<LocalWind*> locals;
    WindWork() : sources(kSources), winds(kWinds)
    {
        StartEngine();
        RunStaticSetups();
        for (int i = 0; i < kSources; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("Wind", "Transform", nullptr);
            go.GetTransform().SetPosition(Vector3f(float(i * 7), 0.0f, float(i * 3)));
            objects.push_back(&go);
            sources[size_t(i)].gameObject = &go;
            // Sources 0, 4, 8 and 12 get mode 0 and the other twelve mode 1. The bare loop adds
            // mode 0 to every wind and mode 1 only within its radius.
            sources[size_t(i)].mode = i % 4 == 0 ? 0 : 1;
            sources[size_t(i)].radius = 30.0f;
            sources[size_t(i)].windMain = 1.0f + float(i) * 0.1f;
            GetWindSources().PushBack(sources[size_t(i)]);
        }
        // A grid of 50 by 20 boxes, 2 apart: box 57 is centred at x = 14, z = 2.
        for (int i = 0; i < kWinds; ++i)
            bounds.push_back(AABB(Vector3f(float(i % 50) * 2.0f, 0.0f, float(i / 50) * 2.0f), Vector3f(1, 2, 1)));
    }
    ~WindWork()
    {
        // The sources leave the global list before their game objects are destroyed and before the
        // vector frees them; otherwise the list would keep pointers to dead memory.
        for (WindSource& s : sources)
            s.RemoveFromList();
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
    }
};

void BM_WindUpdate(benchmark::State& state)
{
    WindWork w;
    WindManager& manager = *GetWindManager();
    for (int i = 0; i < kWinds; ++i)
        w.locals.push_back(manager.CreateLocalWind(&w.winds[size_t(i)], w.bounds[size_t(i)]));
    float t = 0.0f;
    for (auto _ : state)
    {
        // Raised again before each update, so every iteration asks for work on all 1,000 winds.
        for (LocalWind* l : w.locals)
            l->needsUpdate = true;
        t += 0.016f;
        manager.UpdateWinds(t);
    }
    // The local winds were created from pointers into w.winds, so they are destroyed while w still
    // exists.
    for (LocalWind* l : w.locals)
        manager.DestroyLocalWind(l);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWinds);
}
BENCHMARK(BM_WindUpdate);

void BM_BareWindLoop(benchmark::State& state)
{
    WindWork w;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.016f;
        // A mode 0 source adds the same vector wherever the box stands, so that sum is made once
        // per iteration and is the starting value of each wind.
        Vector3f g(0.0f, 0.0f, 0.0f);
        for (const WindSource& s : w.sources)
            if (s.mode == 0)
                g += NormalizeSafe(s.gameObject->GetTransform().TransformDirection(Vector3f(0, 0, 1))) * s.windMain;
        for (int i = 0; i < kWinds; ++i)
        {
            Vector3f v = g;
            const AABB& b = w.bounds[size_t(i)];
            for (const WindSource& s : w.sources)
            {
                if (s.mode != 1)
                    continue;
                const Vector3f p = s.gameObject->GetTransform().GetPosition();
                // The falloff only decides whether the source counts. With radius 30, a squared
                // distance of 900 gives 0 and is skipped, while 450 gives 0.5 and adds the full
                // windMain.
                if (1.0f - CalculateSqrDistance(p, b) / (s.radius * s.radius) <= 0.0f)
                    continue;
                // The direction runs from the source to the middle of the box's top face, which is
                // the centre raised by the vertical extent.
                v += NormalizeSafe(b.GetCenter() + Vector3f(0, b.GetExtent().y, 0) - p) * s.windMain;
            }
            TreeWind& wind = w.winds[size_t(i)];
            const float length = Magnitude(v);
            // Keeps the division away from a zero length when the sources cancel out; the wind
            // then keeps the target it had.
            if (length > 1e-6f)
                wind.SetTarget(v / length, length);
            wind.Advance(t, true);
        }
        benchmark::DoNotOptimize(w.winds.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWinds);
}
BENCHMARK(BM_BareWindLoop);
} // namespace

BENCHMARK_MAIN();

// Particle drawing on the CPU: 100,000 particles written as quads in each of the four billboard
// modes beside a memset of the same 20.8 MB, and a distance sort of 100,000 particles (keys,
// sort and permutation measured apart, and whole) beside std::sort of the same keys alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Both the billboard and the memset benchmark write this many quads. At four vertices each that is
// 400,000 vertices, so the 20.8 MB quoted above comes to 52 bytes a vertex.
constexpr size_t kParticles = 100000;
constexpr size_t kBytes = kParticles * 4 * sizeof(ParticleVertex);

// Particles spread in front of the camera, with speeds, sizes, rotations and colours.
ParticleSystemParticles MakeParticles()
{
    // The seed is fixed and nothing outside feeds the generator, so each call gives the same
    // particles. The two sort benchmarks rely on this: they call it separately and still sort
    // equal keys.
    ParticleSystemParticles p;
    p.SetParticleCount(kParticles);
    uint32_t r = 12345;
    auto next = [&r]() {
        // The 32-bit product wraps by design. Dropping the low 8 bits leaves 24, which a float
        // holds exactly, so the result lies in [0, 1): the largest is 16777215 / 16777216, never
        // 1.
        r = r * 1664525u + 1013904223u;
        return float(r >> 8) / 16777216.0f;
    };
    for (size_t i = 0; i < kParticles; ++i)
    {
        // x and y fall between -10 and 10, and z between -55 and -5, so no particle sits at the
        // origin.
        p.position[i] = Vector3f(next() * 20 - 10, next() * 20 - 10, -5 - next() * 50);
        p.velocity[i] = Vector3f(next() - 0.5f, next() * 3, next() - 0.5f);
        p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.rotation[i] = next() * 6.28f;
        p.size[i] = 0.2f + next();
        // The cast keeps the low byte, so red repeats every 256 particles: particle 256 has red 0
        // again.
        p.color[i] = Color32(uint8_t(i), 128, 255, 255);
        p.particleSeed[i] = uint32_t(i);
        p.startLifetime[i] = 5.0f;
        p.lifetime[i] = 5.0f * next();
    }
    return p;
}

struct Scene
{
    // Members are initialised in declaration order, before the constructor body, which copies
    // colour and size out of the finished particles.
    ParticleSystemParticles particles = MakeParticles();
    ParticleRenderArrays arrays;
    // Sized once here, so the timed loops write into existing storage and never pay for allocating
    // it.
    std::vector<ParticleVertex> out = std::vector<ParticleVertex>(kParticles * 4);
    Scene()
    {
        arrays.color.assign(particles.color.data(), particles.color.data() + kParticles);
        arrays.size.assign(particles.size.data(), particles.size.data() + kParticles);
        arrays.capacity = kParticles;
    }
};

Scene& GetScene()
{
    // Built on the first call and then shared, so the billboard modes and the memset write to the
    // same buffer.
    static Scene scene;
    return scene;
}

void BM_WriteBillboards(benchmark::State& state)
{
    Scene& scene = GetScene();
    ParticleRenderData d;
    d.renderMode = int32_t(state.range(0));
    d.axis1 = Vector3f(-1, 0, 0);
    d.axis2 = Vector3f(0, 0, 1);
    d.baseNormal = Vector3f(0, 0, 1);
    d.normalBend = 0.3f;
    d.velocityScale = 0.1f;
    const Matrix4x4f view;
    for (auto _ : state)
    {
        WriteBillboardVertices(scene.out.data(), d, scene.particles, scene.arrays, 0, kParticles, view, view);
        benchmark::DoNotOptimize(scene.out.data());
        // Makes the compiler treat the written vertices as read, so it can't drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_WriteBillboards)
    ->ArgName("mode")
    ->Arg(kParticleRenderBillboard)
    ->Arg(kParticleRenderStretch)
    ->Arg(kParticleRenderHorizontalBillboard)
    ->Arg(kParticleRenderVerticalBillboard)
    ->Unit(benchmark::kMillisecond);

// The peer: touching the same bytes without computing them.
void BM_MemsetSameBytes(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        memset(static_cast<void*>(scene.out.data()), int(state.iterations() & 0x7F), kBytes);
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemsetSameBytes)->Unit(benchmark::kMillisecond);

// Each sort phase on a fresh copy, so every iteration sorts the same unsorted particles.
enum SortPart
{
    // These values travel as benchmark arguments and are cast back in BM_DistanceSort.
    kKeys,
    kSort,
    kPermute,
    kWhole
};

void BM_DistanceSort(benchmark::State& state)
{
    const SortPart part = SortPart(state.range(0));
    const ParticleSystemParticles source = MakeParticles();
    const Matrix4x4f view;
    std::vector<ParticleSortEntry> unsorted(kParticles), entries(kParticles);
    BuildParticleSortKeys(view, source, kParticleSortDistance, unsorted.data());
    // The permutation phase needs entries already in order; they are prepared once, outside the
    // timing.
    std::vector<ParticleSortEntry> sorted = unsorted;
    SortParticleKeys(sorted.data(), kParticles);
    for (auto _ : state)
    {
        // Restoring the inputs is kept off the clock. The particles must be copied too, since the
        // permute and whole phases reorder them.
        state.PauseTiming();
        ParticleSystemParticles particles = source;
        entries = part == kPermute ? sorted : unsorted;
        state.ResumeTiming();
        switch (part)
        {
            case kKeys: BuildParticleSortKeys(view, particles, kParticleSortDistance, entries.data()); break;
            case kSort: SortParticleKeys(entries.data(), kParticles); break;
            case kPermute: ApplyParticleSortOrder(entries.data(), particles, nullptr); break;
            case kWhole: SortParticles(view, particles, kParticleSortDistance, nullptr); break;
        }
        benchmark::DoNotOptimize(particles.position.data());
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_DistanceSort)->ArgName("part")->Arg(kKeys)->Arg(kSort)->Arg(kPermute)->Arg(kWhole)->Unit(benchmark::kMillisecond);

// The peer: std::sort of the keys alone.
void BM_StdSortKeys(benchmark::State& state)
{
    const ParticleSystemParticles source = MakeParticles();
    const Matrix4x4f view;
    std::vector<ParticleSortEntry> entries(kParticles);
    BuildParticleSortKeys(view, source, kParticleSortDistance, entries.data());
    std::vector<int32_t> keys(kParticles), work(kParticles);
    // Only the 4-byte keys are kept, so this sort moves less data and can't tell which particle a
    // key belonged to.
    for (size_t i = 0; i < kParticles; ++i)
        keys[i] = entries[i].key;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdSortKeys)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

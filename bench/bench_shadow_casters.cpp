// Benchmark: the shadow caster sort of 20,000 parts into each of 4 cascades beside std::sort of
// the same 64-bit keys, computed by the same key function inside the timed region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "bench/BenchPaired.h"

namespace
{
// Builds one set of casters with a single part each and sorts it once per cascade in both timed
// bodies: the first through SortShadowCasters into records, the second by gathering keys into a
// plain vector for std::sort. Both bodies read the same casters, parts and clip matrix, and both
// reuse their output storage from one cascade to the next. The first key of each sort is added to
// a sum that is handed to the benchmark library at the end, so the sorting counts as used work.
const int kParts = 20000, kCascades = 4;

struct MeshRendererStub : BaseRenderer
{
    explicit MeshRendererStub(int32_t mesh) : BaseRenderer(kRendererMesh), m_Mesh(mesh) {}
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 0; }
    int32_t GetMeshSortKey() const override { return m_Mesh; }
    void UpdateTransformInfo() override {}
    int32_t m_Mesh;
};

void BM_ShadowCasterSort(benchmark::State& state)
{
    static bool s_Started = false;
    if (!s_Started)
    {
        s_Started = true;
        StartClassSystem(&CreateMessageHandler);
    }
    std::srand(3);
    std::vector<Velto::Material*> materials;
    for (int i = 0; i < 8; ++i)
        materials.push_back(Object::Produce<Velto::Material>());
    std::vector<std::unique_ptr<MeshRendererStub>> renderers;
    // Sized up front because the casters below keep pointers into it; growing it in the loop would
    // move the boxes and leave those pointers dangling.
    std::vector<AABB> bounds(kParts);
    std::vector<ShadowCasterInfo> casters;
    std::vector<ShadowCasterPart> parts;
    for (int i = 0; i < kParts; ++i)
    {
        // Each stub has its own heap block, so the raw pointer kept in the caster stays valid
        // while this vector grows.
        renderers.push_back(std::make_unique<MeshRendererStub>(std::rand() % 64));
        renderers.back()->m_CastShadows = std::rand() % 8 == 0 ? 2 : 1;
        bounds[size_t(i)] = AABB(Vector3f(float(std::rand() % 200) - 100, float(std::rand() % 20), float(std::rand() % 300)),
                                 Vector3f(1, 1, 1));
        parts.push_back(ShadowCasterPart{0, 0, nullptr, materials[size_t(std::rand() % 8)]});
        // Caster i covers the half-open part range [i, i + 1), so caster 5 draws parts[5] alone.
        // Mask 0xF sets bits 0 to 3, which puts every caster in all four cascades.
        casters.push_back(ShadowCasterInfo{renderers.back().get(), &bounds[size_t(i)], i, i + 1, 0xFu, 0.0f});
    }
    Matrix4x4f projection, clip;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 400.0f);
    clip = projection;
    std::vector<ShadowCasterSortRecord> records;
    std::vector<uint64_t> keys;
    uint64_t sink = 0;
    RunPaired(
        state, "engine/std::sort",
        [&] {
            for (int c = 0; c < kCascades; ++c)
            {
                SortShadowCasters(c, casters, parts, clip, records);
                sink += records.front().key;
            }
        },
        [&] {
            for (int c = 0; c < kCascades; ++c)
            {
                // Empties the vector but keeps its capacity, so later cascades fill it without
                // allocating.
                keys.clear();
                for (const ShadowCasterInfo& caster : casters)
                    if (caster.cascadeMask & (1u << c))
                        for (int32_t p = caster.firstPart; p < caster.endPart; ++p)
                            keys.push_back(ShadowCasterSortKey(caster, parts[size_t(p)], clip));
                std::sort(keys.begin(), keys.end());
                sink += keys.front();
            }
        });
    benchmark::DoNotOptimize(sink);
    for (Velto::Material* m : materials)
        DeleteObject(m);
}
} // namespace

BENCHMARK(BM_ShadowCasterSort)->UseManualTime()->Unit(benchmark::kMillisecond);

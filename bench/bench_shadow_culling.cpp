// Benchmark: shadow caster culling of 10,000 and 100,000 scene nodes on a queue of 0, 1, 3 and 7
// workers (the range jobs of 4096 nodes, their combine step and the caster filters) beside a bare
// scalar loop of the same plane tests on the same bounds. Both keep the same nodes (checked
// before timing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "bench/BenchPaired.h"

namespace
{
// Scatters boxes over a field, culls them once through the shadow caster jobs and once through a
// plain loop, and times the two only if they agree. The setup fills a ShadowedLight with the
// planes, the node and bounds arrays and an output list; scheduling starts the jobs, and waiting
// on the light's fence makes that list readable. The job queue is rebuilt for each pair of
// arguments, and it must exist from before the first scheduling until the last wait. The stub
// supplies just enough of a renderer to be accepted as a caster.
struct CasterStub : BaseRenderer
{
    CasterStub() : BaseRenderer(kRendererMesh) { m_CastShadows = 1; }
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override {}
};

// The peer: each box against each plane, centre distance plus the box's reach along the normal.
int32_t ScalarCull(const std::vector<AABB>& bounds, const Plane* planes, int planeCount, int32_t* out)
{
    int32_t count = 0;
    for (size_t i = 0; i < bounds.size(); ++i)
    {
        const Vector3f& c = bounds[i].m_Center;
        const Vector3f& e = bounds[i].m_Extent;
        bool inside = true;
        // Stops at the first plane that rejects the box, so boxes outside cost fewer tests than
        // boxes inside.
        for (int p = 0; p < planeCount && inside; ++p)
        {
            const Vector3f& n = planes[p].normal;
            // Half the box's width measured along the normal. With normal (0.6, 0, -0.8) and
            // extents of 1 the reach is 1.4, so a box whose centre lies 1.2 behind the plane still
            // passes with 0.2 to spare.
            const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
            inside = n.x * c.x + n.y * c.y + n.z * c.z + planes[p].distance + reach >= 0.0f;
        }
        if (inside)
            out[count++] = int32_t(i);
    }
    return count;
}

void BM_ShadowCasterCulling(benchmark::State& state)
{
    static bool s_Started = false;
    if (!s_Started)
    {
        s_Started = true;
        StartClassSystem(&CreateMessageHandler);
    }
    const int nodeCount = int(state.range(0)), workers = int(state.range(1));
    // The worker count is fixed when a queue is created, so the existing queue goes before one
    // with this run's count is made.
    DestroyJobQueue();
    CreateJobQueueWithWorkers(workers);

    std::srand(7);
    std::vector<std::unique_ptr<CasterStub>> renderers;
    std::vector<SceneNode> nodes(static_cast<size_t>(nodeCount));
    std::vector<AABB> bounds(static_cast<size_t>(nodeCount));
    for (int i = 0; i < nodeCount; ++i)
    {
        renderers.push_back(std::make_unique<CasterStub>());
        nodes[size_t(i)].renderer = renderers.back().get();
        bounds[size_t(i)] = AABB(Vector3f(float(std::rand() % 400) - 200, float(std::rand() % 40), float(std::rand() % 400) - 200),
                                 Vector3f(1, 1, 1));
    }
    // The light's caster planes: a frustum over about half the nodes.
    Matrix4x4f projection, view, worldToClip;
    projection.SetPerspective(70.0f, 1.5f, 0.3f, 220.0f);
    view.SetTranslate(Vector3f(0, -20, 0));
    // The view applies first: it lowers the world by 20, so centres with heights 0 to 39 land
    // between -20 and 19 around the view axis.
    worldToClip = projection * view;
    Plane planes[6];
    ExtractFrustumPlanes(worldToClip, planes);

    CullingParameters camera;
    ShadowCullData cullData;
    cullData.cullingParameters = &camera;
    ShadowedLight light;
    light.parameters = camera;
    // Must follow the copy of the camera's parameters above, which would otherwise overwrite these
    // planes.
    SetCullingPlanes(light.parameters, planes, 6);
    light.parameters.cullingLists[kCullingListDynamic] = CullingList{nodes.data(), bounds.data(), nodeCount};
    light.cullData = &cullData;
    light.lightType = kLightDirectional;
    // Room for every node, the largest result culling can give; the memory is released by hand at
    // the end.
    AllocateShadowCasterList(light.casters[kCullingListDynamic], nodeCount);
    std::vector<int32_t> scalar(static_cast<size_t>(nodeCount));

    const auto engine = [&] {
        ScheduleShadowCasterJobs(light, JobGroupRef());
        // Inside the timed body, so the measure covers the culling itself and not just its
        // scheduling.
        WaitForJobGroup(light.fence);
    };
    const auto peer = [&] { benchmark::DoNotOptimize(ScalarCull(bounds, planes, 6, scalar.data())); };
    engine();
    const int32_t kept = ScalarCull(bounds, planes, 6, scalar.data());
    const IndexList& casters = light.casters[kCullingListDynamic];
    // Compares the order as well as the set: the scalar loop writes rising indices, so the jobs'
    // combined list has to rise too.
    bool same = casters.size == kept;
    for (int32_t i = 0; same && i < kept; ++i)
        same = casters.indices[i] == scalar[size_t(i)];
    // A cull that keeps everything or nothing would not exercise both outcomes of the plane tests,
    // so such a scene is refused.
    if (!same || kept == 0 || kept == nodeCount)
        state.SkipWithError("the engine and the scalar loop keep different nodes (or all or none)");
    else
        RunPaired(state, "engine/scalar", engine, peer);
    state.counters["kept"] = double(kept);
    state.counters["workers"] = double(workers);
    FreeWithLabel(light.casters[kCullingListDynamic].indices, MemoryLabel::Renderer);
    DestroyJobQueue();
}
} // namespace

BENCHMARK(BM_ShadowCasterCulling)
    ->ArgsProduct({{10000, 100000}, {0, 1, 3, 7}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

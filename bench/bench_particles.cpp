// Particle systems: one system of 100,000 particles (initial, shape and emission modules) stepped
// 1,000 times by 0.016 s, beside a bare loop that applies the same velocity, gravity and lifetime
// update to plain arrays of the same particles; and a frame of 64 systems through the particle
// hooks on one job worker and on all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Particles/ParticlesStartup.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
constexpr int kParticles = 100000;
constexpr int kSteps = 1000;
constexpr float kStep = 0.016f;

TimeManager* g_Time = nullptr;

void StartEngine()
{
    if (g_Time)
        return;
    StartParticleClassSystem();
    g_Time = Object::Produce<TimeManager>();
    g_Time->Reset();
    g_Time->Awake(0);
    SetManagerPtrByIndex(kTimeManagerSlot, g_Time);
}

// A playing system whose first step emits count long-lived particles from a cone, under gravity.
ParticleSystem& MakeSystem(int count)
{
    GameObject& gameObject = CreateGameObjectWithComponents("bench", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& system = *gameObject.QueryComponent<ParticleSystem>();
    system.Stop();
    system.Clear();
    InitialModule& initial = system.GetInitialModule();
    initial.maxNumParticles = count;
    initial.startLifetime.scalar = 10000.0f;
    initial.startSpeed.scalar = 5.0f;
    initial.gravityModifier = 1.0f;
    system.GetEmissionModule().rate.scalar = 0.0f;
    system.GetEmissionModule().burstCount = 1;
    system.GetEmissionModule().burstParticleCount[0] = uint16_t(std::min(count, 60000));
    system.GetEmissionModule().burstCount = 1;
    system.Play();
    // Bursts hold at most 65535 particles: two steps fill the largest system.
    ParticleSystem::Update(system, system.GetParticles(), false, false, 0, kStep);
    system.GetSettings().lengthInSec = 0.1f;
    while (int(system.GetParticleCount()) < count)
        ParticleSystem::Update(system, system.GetParticles(), false, false, 0, 0.03f);
    system.GetSettings().lengthInSec = 1000.0f;
    return system;
}

void BM_ParticleSystemStep(benchmark::State& state)
{
    TestConsoleCapture quiet;
    StartEngine();
    ParticleSystem& system = MakeSystem(kParticles);
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i)
            ParticleSystem::Update(system, system.GetParticles(), false, false, 0, kStep);
    benchmark::DoNotOptimize(system.GetParticles().position[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps * int64_t(system.GetParticleCount()));
    DestroyGameObjectHierarchy(system.GetGameObject());
}
BENCHMARK(BM_ParticleSystemStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same per-step work of the initial module and the integration on plain arrays.
void BM_ParticleBareLoop(benchmark::State& state)
{
    std::vector<Vector3f> position(kParticles, Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Vector3f> velocity(kParticles, Vector3f(0.1f, 0.2f, 5.0f));
    std::vector<Vector3f> moduleVelocity(kParticles, Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<float> lifetime(kParticles, 10000.0f);
    const Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f) * kStep;
    size_t count = kParticles;
    for (auto _ : state)
        for (int step = 0; step < kSteps; ++step)
        {
            for (size_t i = 0; i < count; ++i)
            {
                velocity[i] += gravity;
                moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            }
            for (size_t i = 0; i < count;)
            {
                lifetime[i] -= kStep;
                if (lifetime[i] < 0.0f)
                {
                    --count;
                    position[i] = position[count];
                    velocity[i] = velocity[count];
                    moduleVelocity[i] = moduleVelocity[count];
                    lifetime[i] = lifetime[count];
                }
                else
                    ++i;
            }
            for (size_t i = 0; i < count; ++i)
                position[i] += (velocity[i] + moduleVelocity[i]) * kStep;
            benchmark::ClobberMemory();
        }
    benchmark::DoNotOptimize(position[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps * int64_t(count));
}
BENCHMARK(BM_ParticleBareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// 64 systems of 5,000 particles, one frame of 0.1 s (four sub-steps each) through the hooks,
// with the job queue made with the given number of workers (0: one per core but one).
void BM_ParticleFrame64Systems(benchmark::State& state)
{
    TestConsoleCapture quiet;
    StartEngine();
    DestroyJobQueue();
    if (state.range(0) > 0)
        CreateJobQueueWithWorkers(int32_t(state.range(0)));
    else
        CreateJobQueue();
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 64; ++i)
        systems.push_back(&MakeSystem(5000));
    g_Time->dynamicTime.deltaTime = 0.1f;
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    state.counters["workers"] = double(GetJobWorkerCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * 64 * 5000);
    for (ParticleSystem* system : systems)
        DestroyGameObjectHierarchy(system->GetGameObject());
}
BENCHMARK(BM_ParticleFrame64Systems)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

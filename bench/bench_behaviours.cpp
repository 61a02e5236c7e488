// Per-frame behaviour updates and cloning: 10,000 behaviours walked by the behaviour manager,
// beside a bare loop of virtual calls over the same objects; and cloning a hierarchy of 100 game
// objects through the stored form.
#include <benchmark/benchmark.h>

#include "BenchEngine.h"

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/Transform.h"

// A behaviour in the update list that counts its calls.
class BenchBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(BenchBehaviour, 273, Behaviour)
public:
    explicit BenchBehaviour(MemoryLabel label) : Behaviour(label), m_Node(this) {}
    void Update() override { ++m_Calls; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.Unlink(); }
    int64_t m_Calls = 0;

private:
    BehaviourListNode m_Node;
};
VELTO_IMPLEMENT_CLASS(BenchBehaviour)

namespace
{
const int kBehaviours = 10000;
const int kFrames = 1000;
const int kCloneObjects = 100;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartBenchEngine(&BenchBehaviour::RegisterClass);
    CreateBehaviourManagers();
}

std::vector<BenchBehaviour*>& Behaviours()
{
    StartEngine();
    static std::vector<BenchBehaviour*> behaviours;
    if (behaviours.empty())
        behaviours = MakeBenchComponents<BenchBehaviour>("BenchBehaviour", kBehaviours);
    return behaviours;
}

void PerBehaviourFrame(benchmark::State& state)
{
    state.counters["ns_per_behaviour_frame"] =
        benchmark::Counter(double(state.iterations()) * kBehaviours * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BehaviourManagerUpdate(benchmark::State& state)
{
    std::vector<BenchBehaviour*>& behaviours = Behaviours();
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
            GetBehaviourManager().Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(behaviours.back()->m_Calls);
    PerBehaviourFrame(state);
}
BENCHMARK(BM_BehaviourManagerUpdate)->Unit(benchmark::kMillisecond);

// Peer: the same virtual call over a flat list of the same objects.
void BM_VirtualUpdateLoop(benchmark::State& state)
{
    std::vector<BenchBehaviour*>& behaviours = Behaviours();
    std::vector<Behaviour*> flat(behaviours.begin(), behaviours.end());
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
            for (Behaviour* behaviour : flat)
                behaviour->Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(behaviours.back()->m_Calls);
    PerBehaviourFrame(state);
}
BENCHMARK(BM_VirtualUpdateLoop)->Unit(benchmark::kMillisecond);

// A root with 99 descendants, ten per parent, each with a transform and a behaviour.
GameObject& CloneSource()
{
    StartEngine();
    static GameObject* root = nullptr;
    if (root == nullptr)
    {
        std::vector<Transform*> transforms;
        for (int i = 0; i < kCloneObjects; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("c", "Transform", "BenchBehaviour", nullptr);
            if (i > 0)
                go.GetTransform().SetParent(transforms[size_t((i - 1) / 10)], SetParentMode::LocalPositionStays);
            transforms.push_back(&go.GetTransform());
            if (i == 0)
                root = &go;
        }
    }
    return *root;
}

void BM_CloneHierarchyOf100(benchmark::State& state)
{
    GameObject& source = CloneSource();
    for (auto _ : state)
    {
        GameObject& clone = static_cast<GameObject&>(*CloneObject(source));
        state.PauseTiming();
        DestroyGameObjectHierarchy(clone);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloneHierarchyOf100)->Unit(benchmark::kMicrosecond);
} // namespace

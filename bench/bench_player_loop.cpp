// The empty player loop, headless: frames per second with no scene, and with 10,000 empty
// behaviours (ns per behaviour per frame). Peers in the same run: the clock reads a frame's
// timing makes (glibc clock_gettime), and a bare loop of virtual calls over the same behaviours.
#include <benchmark/benchmark.h>

#include "BenchEngine.h"

#include <time.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"

// An empty behaviour in the update, fixed and late lists.
class LoopBenchBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(LoopBenchBehaviour, 282, Behaviour)
public:
    explicit LoopBenchBehaviour(MemoryLabel label) : Behaviour(label), m_Update(this), m_Fixed(this), m_Late(this) {}
    void Update() override { ++m_Calls; }
    void FixedUpdate() override {}
    void LateUpdate() override {}
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
        GetLateBehaviourManager().AddBehaviour(m_Late, 0);
    }
    void RemoveFromManager() override
    {
        m_Update.Unlink();
        m_Fixed.Unlink();
        m_Late.Unlink();
    }
    int64_t m_Calls = 0;

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
};
VELTO_IMPLEMENT_CLASS(LoopBenchBehaviour)

namespace
{
const int kBehaviours = 10000;
// One frame of the loop reads the clock twice per timed section; about a dozen sections run.
const int kClockReadsPerFrame = 24;

void StartPlayer()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartBenchEngine(&LoopBenchBehaviour::RegisterClass);
    if (!HasBehaviourManagers())
        CreateBehaviourManagers();
    SetManagerPtrByIndex(kTimeManagerSlot, Object::Produce<TimeManager>());
    SetManagerPtrByIndex(kInputManagerSlot, Object::Produce<InputManager>());
    SetManagerPtrByIndex(kBuildSettingsSlot, Object::Produce<BuildSettings>());
    SetManagerPtrByIndex(kDelayedCallManagerSlot, Object::Produce<DelayedCallManager>());
}

std::vector<LoopBenchBehaviour*>& Behaviours()
{
    StartPlayer();
    static std::vector<LoopBenchBehaviour*> behaviours;
    if (behaviours.empty())
        behaviours = MakeBenchComponents<LoopBenchBehaviour>("LoopBenchBehaviour", kBehaviours);
    return behaviours;
}

void SetActive(std::vector<LoopBenchBehaviour*>& behaviours, bool active)
{
    for (LoopBenchBehaviour* behaviour : behaviours)
        behaviour->GetGameObject().SetActive(active);
}

void FramesPerSecond(benchmark::State& state)
{
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void PerBehaviourFrame(benchmark::State& state)
{
    state.counters["ns_per_behaviour_frame"] = benchmark::Counter(
        double(state.iterations()) * kBehaviours, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlayerLoopNoScene(benchmark::State& state)
{
    std::vector<LoopBenchBehaviour*>& behaviours = Behaviours();
    SetActive(behaviours, false);
    for (auto _ : state)
        PlayerLoop();
    FramesPerSecond(state);
}
BENCHMARK(BM_PlayerLoopNoScene);

// Peer: the clock reads alone that a frame's timing makes.
void BM_FrameClockReads(benchmark::State& state)
{
    for (auto _ : state)
    {
        timespec now;
        for (int i = 0; i < kClockReadsPerFrame; ++i)
        {
            clock_gettime(CLOCK_MONOTONIC, &now);
            benchmark::DoNotOptimize(now);
        }
    }
    FramesPerSecond(state);
}
BENCHMARK(BM_FrameClockReads);

void BM_PlayerLoop10000Behaviours(benchmark::State& state)
{
    std::vector<LoopBenchBehaviour*>& behaviours = Behaviours();
    SetActive(behaviours, true);
    for (auto _ : state)
        PlayerLoop();
    benchmark::DoNotOptimize(behaviours.back()->m_Calls);
    SetActive(behaviours, false);
    PerBehaviourFrame(state);
    FramesPerSecond(state);
}
BENCHMARK(BM_PlayerLoop10000Behaviours);

// Peer: the Update and LateUpdate virtual calls over a flat list of the same objects.
void BM_VirtualCallsOver10000Behaviours(benchmark::State& state)
{
    std::vector<LoopBenchBehaviour*>& behaviours = Behaviours();
    std::vector<Behaviour*> flat(behaviours.begin(), behaviours.end());
    for (auto _ : state)
    {
        for (Behaviour* behaviour : flat)
            behaviour->Update();
        for (Behaviour* behaviour : flat)
            behaviour->LateUpdate();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(behaviours.back()->m_Calls);
    PerBehaviourFrame(state);
}
BENCHMARK(BM_VirtualCallsOver10000Behaviours);
} // namespace

// The screens' dominant pattern: 1,000 script components, each running a one-frame coroutine that
// starts a fresh copy of itself and ends, over 10,000 frames of the engine's coroutine scheduler;
// beside 1,000 C++20 coroutines of the same shape resumed and restarted by a bare loop. Counters:
// ns per resume-and-restart, the peak count of live coroutine records (engine) and frames (peer),
// and the engine's collector heap at the end beside its size after the first 100 frames (flat
// memory keeps the two equal). Each engine frame ends as the player's does, running the queued
// finalisers of dropped script objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <coroutine>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/GameUnit.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "bench/BenchScripting.h"

namespace
{
constexpr int kRollers = 1000;
constexpr int kFrames = 10000;

// The script side: a component whose coroutine waits a frame, counts and starts itself again.
struct BenchRoller : VeltoEngine::MonoBehaviour
{
    int32_t steps = 0;
    ManagedCoroutine Roll()
    {
        co_yield nullptr;
        ++steps;
        Again();
    }
    // Its own function: the coroutine only makes a new coroutine, which is no recursion.
    void Again() { StartCoroutine(Ref<ManagedObject>(Roll().Get())); }
};
ManagedClassRegistration<BenchRoller, VeltoEngine::MonoBehaviour> s_Roller(GameLiterals::kGameImage, "", "BenchRoller",
    [](ManagedClassBuilder<BenchRoller>& c) { c.Field("steps", &BenchRoller::steps).Method("Roll", &BenchRoller::Roll); });

int g_Frame = 1;
double FrameTime() { return g_Frame / 60.0; }
int FrameCount() { return g_Frame; }
const DelayedCallClock kClock = {&FrameTime, &FrameTime, &FrameTime, &FrameCount};

DelayedCallManager* g_Calls = nullptr;
std::vector<Ref<BenchRoller>>* g_Rollers = nullptr;

void Start()
{
    if (g_Calls)
        return;
    static char folder[] = "/tmp/velto-bench-coroutines-XXXXXX";
    LinkGameUnits();
    StartBenchScripting(folder);
    g_Calls = Object::Produce<DelayedCallManager>();
    SetManagerPtrByIndex(kDelayedCallManagerSlot, g_Calls);
    SetDelayedCallClock(&kClock);
    g_Rollers = new std::vector<Ref<BenchRoller>>();
    Ref<System::Array<Ref<ManagedObject>>> keep = System::Array<Ref<ManagedObject>>::New(kRollers);
    ManagedGCHandleNew(keep.Get(), false);
    for (int i = 0; i < kRollers; ++i)
    {
        ::GameObject& object = CreateGameObjectWithComponents("Roller", "Transform", nullptr);
        Ref<VeltoEngine::GameObject> go(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)));
        Ref<BenchRoller> roller = go->AddComponent<BenchRoller>();
        (*keep)[i] = roller.Get();
        g_Rollers->push_back(roller);
        roller->StartCoroutine(Ref<ManagedObject>(roller->Roll().Get()));
    }
}

void EngineCoroutines(benchmark::State& state)
{
    Start();
    int peakLive = 0;
    uint64_t earlyHeap = 0;
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
        {
            ++g_Frame;
            g_Calls->Update(kRunDynamicFrameRate | kRunFixedFrameRate | kRunStartupFrame);
            RunPendingScriptingFinalizers();
            peakLive = std::max(peakLive, Coroutine::GetLiveCount());
            if (frame == 100)
                earlyHeap = ManagedGCGetHeapSize();
        }
    if ((*g_Rollers)[0]->steps < kFrames)
        state.SkipWithError("the coroutines did not run every frame");
    state.counters["ns/step"] = benchmark::Counter(double(kRollers) * kFrames * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peakLive"] = peakLive;
    state.counters["heapMB@100"] = double(earlyHeap) / (1 << 20);
    state.counters["heapMB@end"] = double(ManagedGCGetHeapSize()) / (1 << 20);
}
BENCHMARK(EngineCoroutines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the same coroutine as a bare C++20 coroutine; the loop resumes each once a frame and
// replaces a finished one with a new one.
struct BareRoller
{
    struct promise_type
    {
        BareRoller get_return_object() { return BareRoller{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t) noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};
int g_Live = 0, g_PeakLive = 0;
struct LiveCount
{
    LiveCount() { g_PeakLive = std::max(g_PeakLive, ++g_Live); }
    ~LiveCount() { --g_Live; }
};
BareRoller Roll(int& steps)
{
    LiveCount live;
    co_yield nullptr;
    ++steps;
}

void BareCoroutines(benchmark::State& state)
{
    std::vector<BareRoller> rollers;
    std::vector<int> steps(kRollers, 0);
    for (int i = 0; i < kRollers; ++i)
    {
        rollers.push_back(Roll(steps[i]));
        rollers.back().handle.resume();
    }
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
            for (int i = 0; i < kRollers; ++i)
            {
                rollers[i].handle.resume();
                if (rollers[i].handle.done())
                {
                    rollers[i].handle.destroy();
                    rollers[i] = Roll(steps[i]);
                    rollers[i].handle.resume();
                }
            }
    benchmark::DoNotOptimize(steps.data());
    for (BareRoller& roller : rollers)
        roller.handle.destroy();
    state.counters["ns/step"] = benchmark::Counter(double(kRollers) * kFrames * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peakLive"] = g_PeakLive;
}
BENCHMARK(BareCoroutines)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

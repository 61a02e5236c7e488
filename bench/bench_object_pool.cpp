// 100,000 spawn-and-recycle cycles of one prefab through the game's object pool, beside
// instantiating and destroying the same prefab. Each cycle ends with one pass of the engine's
// delayed calls (where deferred destruction happens), in both loops. The pool is warmed up with
// one instance first; a counter reports the clones the pool loop made (the goal is none).
#include <benchmark/benchmark.h>

#include "Game/GameLiterals.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/ObjectPool.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "bench/BenchScripting.h"

namespace
{
constexpr int kCycles = 100000;

// The prefab's own script component, so a clone copies a script object too.
struct BenchShard : VeltoEngine::MonoBehaviour
{
    int32_t hits = 0;
    float speed = 1.0f;
};
ManagedClassRegistration<BenchShard, VeltoEngine::MonoBehaviour> s_Shard(GameLiterals::kGameImage, "", "BenchShard",
    [](ManagedClassBuilder<BenchShard>& c) { c.Field("hits", &BenchShard::hits).Field("speed", &BenchShard::speed); });

DelayedCallManager* g_Calls = nullptr;
Ref<VeltoEngine::GameObject>* g_Prefab = nullptr;

void Start()
{
    if (g_Calls)
        return;
    static char folder[] = "/tmp/velto-bench-pool-XXXXXX";
    LinkGameUnits();
    StartBenchScripting(folder);
    g_Calls = Object::Produce<DelayedCallManager>();
    SetManagerPtrByIndex(kDelayedCallManagerSlot, g_Calls);
    ::GameObject& object = CreateGameObjectWithComponents("Shard", "Transform", nullptr);
    g_Prefab = new Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)));
    ManagedGCHandleNew(g_Prefab->Get(), false);
    (*g_Prefab)->AddComponent<BenchShard>();
}

void EndOfFrame() { g_Calls->Update(kRunDynamicFrameRate | kRunFixedFrameRate | kRunStartupFrame); }

int CountShards() { return VeltoEngine::Object::FindObjectsOfType<BenchShard>()->get_Length(); }

void PoolSpawnAndRecycle(benchmark::State& state)
{
    Start();
    using Golf::ObjectPool;
    ObjectPool::CreatePool(*g_Prefab, 1);
    ObjectPool::Recycle(ObjectPool::Spawn(*g_Prefab));
    EndOfFrame();
    const int before = CountShards();
    for (auto _ : state)
        for (int i = 0; i < kCycles; ++i)
        {
            Ref<VeltoEngine::GameObject> shard = ObjectPool::Spawn(*g_Prefab, VeltoEngine::Vector3(1, 2, 0));
            ObjectPool::Recycle(shard);
            EndOfFrame();
        }
    const int clones = CountShards() - before;
    if (ObjectPool::CountPooled(*g_Prefab) != 1)
        state.SkipWithError("the pool lost its instance");
    state.counters["clones"] = clones;
    state.counters["s/cycle"] = benchmark::Counter(double(kCycles) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PoolSpawnAndRecycle)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same prefab cloned and destroyed each cycle.
void InstantiateAndDestroy(benchmark::State& state)
{
    Start();
    const int before = CountShards();
    for (auto _ : state)
        for (int i = 0; i < kCycles; ++i)
        {
            Ref<VeltoEngine::Object> shard =
                VeltoEngine::Object::Instantiate(*g_Prefab, VeltoEngine::Vector3(1, 2, 0), VeltoEngine::Quaternion::get_identity());
            VeltoEngine::Object::Destroy(shard);
            EndOfFrame();
        }
    if (CountShards() != before)
        state.SkipWithError("destroyed clones are left");
    state.counters["s/cycle"] = benchmark::Counter(double(kCycles) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(InstantiateAndDestroy)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

// Benchmarks of the managed runtime: invocation cost, small-object allocation, full collection.
#include <benchmark/benchmark.h>

#include "Platform/Managed/ManagedRuntime.h"

namespace
{
struct BenchScript : ManagedObject
{
    int32_t counter = 0;
    // These benchmarks never assign it; it gives each script a reference field beside its plain
    // one.
    Ref<BenchScript> next;
    void Tick() { ++counter; }
};

// Registered during static initialisation, before any benchmark runs. The name "Tick" must stay
// the same as the string looked up in the invocation benchmark.
ManagedClassRegistration<BenchScript> s_BenchScript("Bench.dll", "", "BenchScript", [](ManagedClassBuilder<BenchScript>& c) {
    c.Field("counter", &BenchScript::counter).Field("next", &BenchScript::next).Method("Tick", &BenchScript::Tick);
});

struct NativeBase
{
    virtual ~NativeBase() {}
    virtual void Tick() = 0;
};

struct NativeScript : NativeBase
{
    int32_t counter = 0;
    // Out of line like a script method body, so the call is a real call.
    __attribute__((noinline)) void Tick() override { ++counter; }
};

void StartRuntime() { ManagedRuntimeInitialize(kManagedRootDomainName); }

void BM_InvokeScriptingMethodNoArguments(benchmark::State& state)
{
    StartRuntime();
    Ref<BenchScript> script = ManagedNew<BenchScript>();
    // Found by name and argument count once, outside the loop, so only the invocation is timed.
    ManagedMethod* tick = ManagedClassFindMethod(script->m_Class, "Tick", 0);
    ManagedObject* exception = nullptr;
    for (auto _ : state)
    {
        InvokeScriptingMethod(tick, script.Get(), nullptr, 0, &exception);
        // Makes the compiler treat memory as read and written here, so work cannot be merged
        // across iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(script->counter);
}
BENCHMARK(BM_InvokeScriptingMethodNoArguments);

// Made out of line so the call below cannot be devirtualised.
__attribute__((noinline)) NativeBase* MakeNative() { return new NativeScript(); }

void BM_DirectVirtualCall(benchmark::State& state)
{
    // The volatile read hides which object the pointer came from.
    NativeBase* volatile holder = MakeNative();
    NativeBase* base = holder;
    for (auto _ : state)
    {
        base = holder;
        // The empty assembly claims to change the pointer, so the compiler must load the function
        // from the object's table.
        asm volatile("" : "+r"(base));
        base->Tick();
        benchmark::ClobberMemory();
    }
    delete base;
}
BENCHMARK(BM_DirectVirtualCall);

// Ten million small objects, each dropped at once; the collector runs as the heap fills.
void BM_AllocateSmallObjects(benchmark::State& state)
{
    StartRuntime();
    ManagedClass* klass = ManagedClassOf<BenchScript>();
    constexpr int64_t kCount = 10000000;
    // Taken before the loop so the counter shows a mean: 6 collections over 3 iterations are
    // reported as 2.
    uint64_t collectionsBefore = ManagedGCGetCollectionCount();
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(ManagedObjectNew(klass));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["collections"] = double(ManagedGCGetCollectionCount() - collectionsBefore) / double(state.iterations());
}
BENCHMARK(BM_AllocateSmallObjects)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FullCollectionOneMillionLive(benchmark::State& state)
{
    StartRuntime();
    constexpr int64_t kLive = 1000000;
    Ref<System::Array<Ref<BenchScript>>> roots = System::Array<Ref<BenchScript>>::New(kLive);
    // The handle keeps the array reachable, and the array keeps its million scripts alive through
    // each collection.
    ScriptingGCHandle handle = ManagedGCHandleNew(roots.Get(), false);
    for (int64_t i = 0; i < kLive; ++i)
        roots.Get()->Elements()[i] = ManagedNew<BenchScript>();
    // An untimed collection first, so garbage left by the setup or by earlier benchmarks is not
    // charged to the timed ones.
    ManagedGCCollect();
    for (auto _ : state)
        ManagedGCCollect();
    // Read before the handle is freed, while the million scripts are still held.
    state.counters["heap_MB"] = double(ManagedGCGetHeapSize()) / (1024.0 * 1024.0);
    ManagedGCHandleFree(handle);
}
BENCHMARK(BM_FullCollectionOneMillionLive)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
}

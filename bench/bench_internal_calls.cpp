// Internal calls: a value-type getter body called through its script-side cache cell, beside the
// same body called directly, 10 million times each; the first resolution of a cell timed apart.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchEngine.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace
{
const char kLookupName[] = "VeltoEngine.BenchTransform::INTERNAL_get_localPosition(VeltoEngine.Vector3&)";

// As a binding writes it: the receiver's native object, the engine value written through the address.
__attribute__((noinline)) void GetLocalPosition(ScriptingObjectPtr self, Vector3f& out)
{
    out = ScriptingObjectToNative<Transform>(self).GetLocalPosition();
}

VeltoEngine::Object* g_Wrapper = nullptr;

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartBenchEngine([] {});
    static char folder[] = "/tmp/velto-bench-icalls-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    const char* arguments[] = {""};
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    RegisterInternalCall("VeltoEngine.BenchTransform::INTERNAL_get_localPosition",
                         reinterpret_cast<const void*>(&GetLocalPosition));
    GameObject& gameObject = CreateGameObjectWithComponents("Bench", "Transform", nullptr);
    Transform& transform = gameObject.GetTransform();
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    // Held by a strong handle: the collector does not scan the engine's memory.
    g_Wrapper = static_cast<VeltoEngine::Object*>(ManagedObjectNew(ManagedClassOf<VeltoEngine::Object>()));
    ManagedGCHandleNew(g_Wrapper, false);
    g_Wrapper->m_InstanceID = transform.GetInstanceID();
    g_Wrapper->m_CachedPtr = &transform;
}

void ThroughTheCacheCell(benchmark::State& state)
{
    Start();
    static ManagedInternalCall<void (*)(VeltoEngine::Object*, VeltoEngine::Vector3&)> s_Call(kLookupName);
    VeltoEngine::Vector3 position{};
    s_Call(g_Wrapper, position);  // resolved before the timing
    for (auto _ : state)
    {
        s_Call(g_Wrapper, position);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(ThroughTheCacheCell)->Iterations(10000000);

void DirectCall(benchmark::State& state)
{
    Start();
    Vector3f position;
    for (auto _ : state)
    {
        GetLocalPosition(g_Wrapper, position);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(DirectCall)->Iterations(10000000);

// A fresh cell each time: the lookup by the name with its parameter list, then the call.
void FirstResolution(benchmark::State& state)
{
    Start();
    VeltoEngine::Vector3 position{};
    for (auto _ : state)
    {
        ManagedInternalCall<void (*)(VeltoEngine::Object*, VeltoEngine::Vector3&)> cell(kLookupName);
        cell(g_Wrapper, position);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(FirstResolution);
}

// Persistent events and log stack traces: a million invocations of an event with three stored
// and three runtime listeners beside six std::function calls doing the same counting, and 10,000
// Debug.Log calls from a script method with the scripting log hook (which adds the script stack
// trace) beside the same calls without it. The console write is silenced in both.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/GameObject/GameObject.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
using namespace VeltoEngine::Events;
constexpr int kInvocations = 1000000;
constexpr int kLogs = 10000;

int g_Count = 0;

struct BenchListener : VeltoEngine::MonoBehaviour
{
    void A() { ++g_Count; }
    void B() { g_Count += 2; }
    void C() { g_Count += 3; }
    void LogMany()
    {
        for (int i = 0; i < kLogs; ++i)
            VeltoEngine::Debug::Log(Ref<ManagedObject>(ManagedStringNew("a message from a script")));
    }
};
ManagedClassRegistration<BenchListener, VeltoEngine::MonoBehaviour> s_Listener(
    "Assembly-CSharp.dll", "", "BenchListener", [](ManagedClassBuilder<BenchListener>& c) {
        c.Method("A", &BenchListener::A).Method("B", &BenchListener::B).Method("C", &BenchListener::C).Method("LogMany", &BenchListener::LogMany);
    });

Ref<BenchListener>* g_Listener = nullptr;
Ref<VeltoEvent0>* g_Event = nullptr;

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static char folder[] = "/tmp/velto-bench-events-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, "Assembly-CSharp.dll"});
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });

    GameObject& object = CreateGameObjectWithComponents("Listener", "Transform", nullptr);
    Ref<VeltoEngine::GameObject> wrapper = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object));
    g_Listener = new Ref<BenchListener>(wrapper->AddComponent<BenchListener>());
    ManagedGCHandleNew(g_Listener->Get(), false);

    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    ManagedGCHandleNew(event.Get(), false);
    for (const char* method : {"A", "B", "C"})
    {
        Ref<PersistentCall> call = ManagedNew<PersistentCall>();
        call->m_TargetObject = *g_Listener;
        call->m_TargetMethodName = ManagedStringNew(method);
        call->m_ListenerMode = PersistentListenerMode::Void;
        event->m_PersistentCalls->m_CallList->Add(call);
        event->AddListener(ManagedDelegateCreate(ManagedClassOf<VeltoAction>(), g_Listener->Get(),
                                                 ManagedClassFindMethod((*g_Listener)->m_Class, method, -1)));
    }
    event->DirtyPersistentCalls();
    event->Invoke();
    if (g_Count != 12)
        abort();
    g_Event = new Ref<VeltoEvent0>(event);
}

void SetCounters(benchmark::State& state, int perIteration)
{
    state.counters["ns/op"] = benchmark::Counter(double(perIteration) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EventInvoke(benchmark::State& state)
{
    Start();
    VeltoEvent0& event = **g_Event;
    for (auto _ : state)
        for (int i = 0; i < kInvocations; ++i)
            event.Invoke();
    benchmark::DoNotOptimize(g_Count);
    SetCounters(state, kInvocations);
}
BENCHMARK(EventInvoke)->Unit(benchmark::kMillisecond);

void SixStdFunctions(benchmark::State& state)
{
    Start();
    BenchListener* listener = g_Listener->Get();
    std::function<void()> calls[6] = {[=] { listener->A(); }, [=] { listener->B(); }, [=] { listener->C(); },
                                      [=] { listener->A(); }, [=] { listener->B(); }, [=] { listener->C(); }};
    for (auto _ : state)
        for (int i = 0; i < kInvocations; ++i)
            for (auto& call : calls)
            {
                benchmark::DoNotOptimize(call);
                call();
            }
    benchmark::DoNotOptimize(g_Count);
    SetCounters(state, kInvocations);
}
BENCHMARK(SixStdFunctions)->Unit(benchmark::kMillisecond);

// From a script method, so that the trace has a script frame to format.
void Logs(benchmark::State& state, bool withHook)
{
    Start();
    ScriptingMethodPtr method = FindScriptingMethod(GetScriptingObjectClass(g_Listener->Get()), "LogMany", 0);
    if (!method)
        abort();
    SetLogPreprocessHook(withHook ? &ScriptingLogPreprocessHook : nullptr);
    for (auto _ : state)
    {
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethodDirect(method, g_Listener->Get(), nullptr, 0, &exception);
        if (exception)
            abort();
    }
    SetLogPreprocessHook(&ScriptingLogPreprocessHook);
    SetCounters(state, kLogs);
}
void DebugLogWithStackTrace(benchmark::State& state) { Logs(state, true); }
void DebugLogWithoutStackTrace(benchmark::State& state) { Logs(state, false); }
BENCHMARK(DebugLogWithStackTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(DebugLogWithoutStackTrace)->Unit(benchmark::kMillisecond);
}

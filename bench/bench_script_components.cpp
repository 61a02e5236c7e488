// Script components: 10,000 script components with an empty Update walked for 1,000 frames
// through the scripting bridge, beside the engine's own behaviour walk over 10,000 native
// behaviours in the same run; and 10,000 coroutines each yielding null for 100 frames, beside
// 10,000 native delayed calls that queue themselves again every frame. The script runs also count
// the collector bytes a frame allocates once everything is started.
#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

// Drives script components and native counterparts through the same two managers, so each pair
// differs in what is called rather than in who calls it. StartEngine brings the engine up once and
// leaves g_Manager and g_Calls for the rest to use. Each benchmark then makes its objects, runs
// frames through the behaviour manager or the delayed call manager, and destroys the objects
// again. The delayed call runs also step a hand-driven clock before every pass.
#define kBenchImageName "Assembly-CSharp.dll"

struct BenchMover : VeltoEngine::MonoBehaviour
{
    // Has to be registered by name below, as the engine reaches it through the scripting class and
    // not through a C++ override.
    void Update() {}
};

struct BenchWaiter : VeltoEngine::MonoBehaviour
{
    // Each co_yield suspends once. Wait(100) runs to its first suspension, and the hundredth
    // resume after that one ends it.
    ManagedCoroutine Wait(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
            co_yield nullptr;
    }
};

namespace
{
ManagedClassRegistration<BenchMover, VeltoEngine::MonoBehaviour> s_Mover(
    kBenchImageName, "", "BenchMover", [](ManagedClassBuilder<BenchMover>& c) { c.Method("Update", &BenchMover::Update); });
// The name given here is the one StartCoroutine looks up, so it must match the "Wait" string in
// the coroutine benchmark.
ManagedClassRegistration<BenchWaiter, VeltoEngine::MonoBehaviour> s_Waiter(
    kBenchImageName, "", "BenchWaiter", [](ManagedClassBuilder<BenchWaiter>& c) { c.Method("Wait", &BenchWaiter::Wait); });
}

// The engine's own behaviour with an empty update, walked by the same manager.
class BenchNativeBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(BenchNativeBehaviour, 274, Behaviour)
public:
    explicit BenchNativeBehaviour(MemoryLabel label) : Behaviour(label), m_Node(this) {}
    // The clobber is a compiler barrier with no instructions of its own, so the body stays empty
    // in cost but can't be treated as having no effect.
    void Update() override { benchmark::ClobberMemory(); }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.Unlink(); }

private:
    // The behaviour's own link in the manager's list. It is built with this, and adding or
    // removing the behaviour links or unlinks the node without a separate allocation here.
    BehaviourListNode m_Node;
};
VELTO_IMPLEMENT_CLASS(BenchNativeBehaviour)

namespace
{
const int kComponents = 10000;
const int kFrames = 1000;
const int kCoroutines = 10000;
const int kCoroutineFrames = 100;

double g_Time = 1.0;
int g_Frame = 1;
double Now() { return g_Time; }
int FrameNumber() { return g_Frame; }
// One time function serves all three time slots. Time and frame number change only in NextFrame,
// so delayed calls depend on the frames stepped here and not on the wall clock.
const DelayedCallClock kClock = {&Now, &Now, &Now, &FrameNumber};

void NextFrame()
{
    ++g_Frame;
    g_Time += 0.02;
}

MonoManager* g_Manager = nullptr;
DelayedCallManager* g_Calls = nullptr;

// The order matters: memory comes first, and the benchmark's native class is registered before
// RegisterAllClasses and InitializeAllClasses so that it is set up along with the linked ones.
// Later calls return at once, since the managers are shared by all the benchmarks.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    CreateMessageHandler();
    RegisterLinkedClasses();
    BenchNativeBehaviour::RegisterClass();
    RegisterEngineRenamedFields();
    RegisterAllClasses();
    InitializeAllClasses();
    InitializeMessageHandlerClasses();

    // mkdtemp writes the final name over the XXXXXX, so this must be a writable array and not a
    // pointer to a literal.
    static char folder[] = "/tmp/velto-bench-scripts-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    const char* arguments[] = {""};
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    // The image files must be in the folder before the manager wakes, because Awake works from the
    // assembly names set just below.
    for (const char* image : {kManagedEngineImageName, kBenchImageName})
        ManagedWriteImageFile(folder, image);
    g_Manager = Object::Produce<MonoManager>();
    g_Manager->GetAssemblyNames() = {kManagedEngineImageName, kBenchImageName};
    g_Manager->Awake(0);
    SetDelayedCallClock(&kClock);
    g_Calls = Object::Produce<DelayedCallManager>();
    SetManagerPtrByIndex(kDelayedCallManagerSlot, g_Calls);
}

// The class is set before the component is attached, so the game object never holds a script
// component without one. The class name must be registered in the benchmark's image with an empty
// namespace.
MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetClassAndInstance(FindScriptingClass(kBenchImageName, "", className), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

// A null component name selects the native behaviour. StartEngine must have run, as the startup
// pass at the end goes through g_Calls.
std::vector<GameObject*> MakeObjects(int count, const char* component)
{
    std::vector<GameObject*> objects;
    for (int i = 0; i < count; ++i)
    {
        GameObject& gameObject = CreateGameObjectWithComponents("b", "Transform", nullptr);
        if (component)
            AddScript(gameObject, component);
        else
        {
            std::string error;
            GameObject::AddComponentWithRules(gameObject, BenchNativeBehaviour::kClassID, &error);
        }
        objects.push_back(&gameObject);
    }
    // Start runs in the first pass, outside the measured frames.
    g_Calls->Update(kRunStartupFrame);
    return objects;
}

// Needed after every run: objects left alive would still be in the behaviour manager's list and
// would be walked, and timed, by the next benchmark.
void DestroyObjects(std::vector<GameObject*>& objects)
{
    for (GameObject* gameObject : objects)
        DestroyObjectChecked(gameObject, 1);
    objects.clear();
}

// perFrame is the number of calls in one benchmark iteration. For the coroutine runs that is
// 10,000 x 100 = 1,000,000, so 3 iterations count 3,000,000 calls. The inverted rate is stored in
// seconds.
void PerCall(benchmark::State& state, int perFrame)
{
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * perFrame,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the measured frames took from the collector, per frame.
struct FrameAllocations
{
    // Read when the struct is constructed, so where the variable is declared decides what is
    // counted. The collector's total only grows, which makes the difference in Report the bytes
    // allocated since then.
    uint64_t gcBytes = GC_get_total_bytes();
    void Report(benchmark::State& state, double frames) const
    {
        state.counters["gc_bytes_per_frame"] = double(GC_get_total_bytes() - gcBytes) / frames;
    }
};

void BM_ScriptComponentUpdate(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> objects = MakeObjects(kComponents, "BenchMover");
    // One frame first, so that the counts are the steady state's.
    GetBehaviourManager().Update();
    const FrameAllocations before;
    for (auto _ : state)
        GetBehaviourManager().Update();
    before.Report(state, double(state.iterations()));
    PerCall(state, kComponents);
    DestroyObjects(objects);
}
BENCHMARK(BM_ScriptComponentUpdate)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The peer: the same walk over the engine's own behaviours.
void BM_NativeBehaviourUpdate(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> objects = MakeObjects(kComponents, nullptr);
    for (auto _ : state)
        GetBehaviourManager().Update();
    PerCall(state, kComponents);
    DestroyObjects(objects);
}
BENCHMARK(BM_NativeBehaviourUpdate)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_CoroutinesYieldingNull(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> objects;
    uint64_t gcBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        objects = MakeObjects(kCoroutines, "BenchWaiter");
        int32_t frames = kCoroutineFrames;
        // Boxed once and shared by all the coroutines, before the byte count starts.
        ScriptingObjectPtr argument = ScriptingBox(ManagedCorlib().int32, &frames);
        for (GameObject* gameObject : objects)
            gameObject->QueryComponent<MonoBehaviour>()->StartCoroutine("Wait", argument);
        // Taken after the coroutines are started, so the figure covers resuming them and leaves
        // out creating them.
        const uint64_t gcBefore = GC_get_total_bytes();
        state.ResumeTiming();
        for (int frame = 0; frame < kCoroutineFrames; ++frame)
        {
            NextFrame();
            g_Calls->Update(kRunDynamicFrameRate);
        }
        state.PauseTiming();
        gcBytes += GC_get_total_bytes() - gcBefore;
        // Each coroutine should have ended within the 100 frames. If one is still live, the run
        // did not do the work that PerCall counts, so it is reported as an error.
        if (Coroutine::GetLiveCount() != 0)
            state.SkipWithError("coroutines left running");
        DestroyObjects(objects);
        state.ResumeTiming();
    }
    PerCall(state, kCoroutines * kCoroutineFrames);
    state.counters["gc_bytes_per_frame"] = double(gcBytes) / double(state.iterations() * kCoroutineFrames);
}
BENCHMARK(BM_CoroutinesYieldingNull)->Iterations(3)->Unit(benchmark::kMillisecond);

// The peer: native delayed calls on the same components that queue themselves again.
int g_Remaining[kCoroutines];
// userData points into g_Remaining, which outlives every queued call, so no cleanup function is
// passed. From 100, the first call leaves 99 and queues again; the hundredth reaches 0 and stops.
void Requeue(Object* target, void* userData)
{
    int* remaining = static_cast<int*>(userData);
    if (--*remaining > 0)
        g_Calls->CallDelayed(&Requeue, PPtr<Object>(target), remaining, nullptr,
                             kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, 0.0f);
}

void BM_NativeDelayedCallsRequeued(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> objects;
    for (auto _ : state)
    {
        state.PauseTiming();
        objects = MakeObjects(kCoroutines, "BenchWaiter");
        for (int i = 0; i < kCoroutines; ++i)
        {
            g_Remaining[i] = kCoroutineFrames;
            // Only the first call is queued here, with timing paused. The other 99 are queued from
            // inside Requeue, so their queueing is part of the measured time.
            g_Calls->CallDelayed(&Requeue, PPtr<Object>(objects[size_t(i)]), &g_Remaining[i], nullptr,
                                 kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, 0.0f);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < kCoroutineFrames; ++frame)
        {
            NextFrame();
            g_Calls->Update(kRunDynamicFrameRate);
        }
        state.PauseTiming();
        DestroyObjects(objects);
        state.ResumeTiming();
    }
    PerCall(state, kCoroutines * kCoroutineFrames);
}
BENCHMARK(BM_NativeDelayedCallsRequeued)->Iterations(3)->Unit(benchmark::kMillisecond);
}

// Script API: GetComponent<T> on game objects of 8 components beside the engine's own lookup of
// the same class, and transform.position read and written from script code beside
// Transform::GetPosition and SetPosition called directly; a million calls each.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/ValueTypes.h"

// Times script-side calls against the native calls beneath them on one shared scene. Start builds
// that scene once, and each benchmark calls it before its timing loop, so they can run in any
// order or alone without paying for the setup. g_Objects and g_Wrappers are filled in step: index
// i names the same game object from the native and the script side. The lookups cycle through all
// the objects, while the position runs stay on one transform each.
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_Light();

namespace
{
constexpr int kObjects = 64;
// With 64 objects a million calls make exactly 15,625 rounds, so i % kObjects visits each object
// equally often.
constexpr int kCalls = 1000000;

// Has no members, so its registration passes nullptr for the builder. It exists to be found
// through its base class: the lookups ask for MonoBehaviour, and a match has to accept a derived
// class.
struct BenchScript : VeltoEngine::MonoBehaviour {};
ManagedClassRegistration<BenchScript, VeltoEngine::MonoBehaviour> s_BenchScript("Assembly-CSharp.dll", "", "BenchScript", nullptr);

// Each object: a transform, six lights and the script last, so both lookups walk the whole list.
std::vector<GameObject*> g_Objects;
std::vector<Ref<VeltoEngine::GameObject>>* g_Wrappers = nullptr;

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Light is reached by name below and never by symbol, so this reference to its registration
    // function keeps it in the linked program.
    KeepRegistrationsLinked({&RegisterClass_Light});
    static char folder[] = "/tmp/velto-bench-scriptapi-XXXXXX";
    StartBenchScripting(folder);

    // The wrappers live in a managed array held by a strong handle: engine memory is not scanned.
    g_Wrappers = new std::vector<Ref<VeltoEngine::GameObject>>();
    // The local reference keeps the array alive while it is filled, and the handle takes over
    // after that. The handle's value is dropped, so the wrappers stay reachable until the process
    // ends. Each new wrapper has to be stored here as well as in g_Wrappers.
    Ref<System::Array<Ref<ManagedObject>>> keep = System::Array<Ref<ManagedObject>>::New(kObjects);
    ManagedGCHandleNew(keep.Get(), false);
    const int light = Object::GetClassIDByName("Light");
    for (int i = 0; i < kObjects; ++i)
    {
        GameObject& object = CreateGameObjectWithComponents("Bench", "Transform", nullptr);
        for (int l = 0; l < 6; ++l)
            GameObject::AddComponentByClassID(object, light, nullptr);
        Ref<VeltoEngine::GameObject> wrapper = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object));
        wrapper->AddComponent<BenchScript>();
        // One transform, six lights and one script make 8. A different count, or a script the
        // lookup can't find, would make the timings meaningless, so the setup stops here.
        if (object.GetComponentCount() != 8 || !wrapper->GetComponent<VeltoEngine::MonoBehaviour>())
            abort();
        (*keep)[i] = wrapper.Get();
        g_Objects.push_back(&object);
        g_Wrappers->push_back(wrapper);
    }
}

void ScriptGetComponent(benchmark::State& state)
{
    Start();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize((*g_Wrappers)[i % kObjects]->GetComponent<VeltoEngine::MonoBehaviour>().Get());
    // The rate is inverted, so the stored value is seconds per call: 2 iterations are 2,000,000
    // calls, and 0.01 s for them gives 5e-9, which is 5 ns.
    state.counters["ns/call"] = benchmark::Counter(double(kCalls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptGetComponent)->Unit(benchmark::kMillisecond);

void EngineFindComponent(benchmark::State& state)
{
    Start();
    // Takes the native pointers directly and matches on the engine's class ID. The unqualified
    // MonoBehaviour is the engine's class, not the VeltoEngine one the script run asks for.
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(g_Objects[i % kObjects]->FindComponentDerivedFrom(MonoBehaviour::kClassID));
    state.counters["ns/call"] = benchmark::Counter(double(kCalls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EngineFindComponent)->Unit(benchmark::kMillisecond);

void ScriptPosition(benchmark::State& state)
{
    Start();
    // Fetched once outside the loop, so the timing covers the position calls and not the transform
    // lookup.
    Ref<VeltoEngine::Transform> transform = (*g_Wrappers)[0]->get_transform();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            VeltoEngine::Vector3 position = transform->get_position();
            position.x += 0.001f;
            transform->set_position(position);
        }
    state.counters["ns/call"] = benchmark::Counter(double(kCalls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptPosition)->Unit(benchmark::kMillisecond);

void EnginePosition(benchmark::State& state)
{
    Start();
    // Object 1, where the script run moves object 0, so neither run starts from a position the
    // other left behind.
    Transform& transform = g_Objects[1]->GetTransform();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            Vector3f position = transform.GetPosition();
            position.x += 0.001f;
            transform.SetPosition(position);
        }
    state.counters["ns/call"] = benchmark::Counter(double(kCalls) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EnginePosition)->Unit(benchmark::kMillisecond);
}

// Cost of dereferencing object references: one million random PPtr lookups over 50,000 live
// objects, beside bare hash-map lookups of the same identifiers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
const int kLiveObjects = 50000;
const int kLookups = 1000000;

struct World
{
    std::vector<Object*> objects;
    std::vector<int32_t> lookups;
    google::dense_hash_map<int32_t, Object*> bare;
    google::dense_hash_map<int32_t, Object*, InstanceIDHash> bareMixed;

    World()
    {
        GetMemoryManager().ThreadInitialize(0);
        RunStaticSetups();
        RegisterLinkedClasses();
        RegisterAllClasses();
        bare.set_empty_key(-1);
        bare.set_deleted_key(-2);
        bareMixed.set_empty_key(-1);
        bareMixed.set_deleted_key(-2);
        for (int i = 0; i < kLiveObjects; ++i)
        {
            Object* object = Object::Produce<EditorExtension>();
            objects.push_back(object);
            bare[object->GetInstanceID()] = object;
            bareMixed[object->GetInstanceID()] = object;
        }
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> pick(0, kLiveObjects - 1);
        lookups.resize(kLookups);
        for (int32_t& id : lookups)
            id = objects[pick(random)]->GetInstanceID();
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void Finish(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
} // namespace

// The typed reference: lookup plus the derived-from test of the object's class.
static void BM_PPtrDereferenceTyped(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
        {
            EditorExtension* object = PPtr<EditorExtension>(id).Get();
            benchmark::DoNotOptimize(object);
        }
    }
    Finish(state);
}
BENCHMARK(BM_PPtrDereferenceTyped);

// A reference to the root class needs no class test.
static void BM_PPtrDereferenceObject(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
            benchmark::DoNotOptimize(PPtr<Object>(id).Get());
    }
    Finish(state);
}
BENCHMARK(BM_PPtrDereferenceObject);

// The out-of-line lookup that code without PPtr calls.
static void BM_PPtrToObject(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
            benchmark::DoNotOptimize(PPtrToObject(id));
    }
    Finish(state);
}
BENCHMARK(BM_PPtrToObject);

// A dense_hash_map with the library's default hash (the identity), looked up directly.
static void BM_BareDenseHashMapFind(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
        {
            auto found = world.bare.find(id);
            benchmark::DoNotOptimize(found == world.bare.end() ? nullptr : found->second);
        }
    }
    Finish(state);
}
BENCHMARK(BM_BareDenseHashMapFind);

// The same with the engine's integer mix as the hash.
static void BM_BareDenseHashMapFindMixedHash(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
        {
            auto found = world.bareMixed.find(id);
            benchmark::DoNotOptimize(found == world.bareMixed.end() ? nullptr : found->second);
        }
    }
    Finish(state);
}
BENCHMARK(BM_BareDenseHashMapFindMixedHash);

// The mixed-hash lookup followed by a read of the object's packed word, which a typed
// reference's class test costs.
static void BM_BareDenseHashMapFindAndTouch(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
        {
            auto found = world.bareMixed.find(id);
            Object* object = found == world.bareMixed.end() ? nullptr : found->second;
            benchmark::DoNotOptimize(object ? object->GetClassID() : 0);
        }
    }
    Finish(state);
}
BENCHMARK(BM_BareDenseHashMapFindAndTouch);

// The engine's map itself, without the reference's checks.
static void BM_InstanceIDMapFind(benchmark::State& state)
{
    World& world = GetWorld();
    InstanceIDMap* map = GetInstanceIDMap();
    for (auto _ : state)
    {
        for (int32_t id : world.lookups)
            benchmark::DoNotOptimize(FindObjectInInstanceIDMap(map, id));
    }
    Finish(state);
}
BENCHMARK(BM_InstanceIDMapFind);

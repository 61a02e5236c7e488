// Integration of 20,000 small loaded objects on the main thread within per-frame budgets of 2, 10
// and 50 ms (registration in the object registry and the wake), beside the same work on a
// std::unordered_map with a virtual call per object, with the standard hash and with the object
// registry's mixing hash; and the integration queue beside a mutex-guarded std::deque carrying
// the same identifiers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/IntegrationQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

namespace
{
const int kObjectCount = 20000;
char g_Path[128];

const std::string& BenchFile()
{
    static std::string path = [] {
        GetMemoryManager().ThreadInitialize(0);
        RunStaticSetups();
        RegisterWriterTestClasses();
        std::string made = "/tmp/velto-bench-integration-" + std::to_string(getpid());
        snprintf(g_Path, sizeof(g_Path), "%s", made.c_str());
        std::vector<WriterTestObject> objects(kObjectCount);
        SerializedFileWriter writer;
        for (int i = 0; i < kObjectCount; ++i)
        {
            FillWriterTestObject(objects[size_t(i)], i);
            // References stay inside the file.
            objects[size_t(i)].m_Reference = PPtr<Object>();
            writer.AddObject(i + 1, objects[size_t(i)]);
        }
        if (!writer.WriteToFile(made))
            std::abort();
        CreateFileSystem();
        CreateAsyncReadManager();
        CreatePersistentManager();
        atexit([] {
            CleanupPersistentManager();
            unlink(g_Path);
        });
        return made;
    }();
    return path;
}

// What the loading thread leaves for the main thread: every object read and queued.
void LoadForIntegration(IntegrationQueue& queue)
{
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    manager.Lock();
    manager.LoadFileCompletelyThreaded(BenchFile(), nullptr, nullptr, -1, true, progress);
    manager.QueueObjectsForIntegration(queue);
    manager.Unlock();
}

void DeleteIntegrated(const std::vector<Object*>& objects)
{
    for (Object* object : objects)
        DeleteObject(object);
}

void BM_IntegrateWithinBudget(benchmark::State& state)
{
    const float budget = float(state.range(0));
    BenchFile();
    double frames = 0;
    std::vector<Object*> integrated;
    for (auto _ : state)
    {
        state.PauseTiming();
        IntegrationQueue queue;
        LoadForIntegration(queue);
        state.ResumeTiming();
        while (!IntegrateQueuedObjects(GetPersistentManager(), queue, budget))
            ++frames;
        state.PauseTiming();
        integrated.clear();
        Object::FindObjectsOfType(WriterTestObject::kClassID, &integrated, false);
        DeleteIntegrated(integrated);
        if (integrated.size() != size_t(kObjectCount))
        {
            state.SkipWithError("not every object was integrated");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.counters["frames_per_load"] = benchmark::Counter(frames / double(state.iterations()));
}
BENCHMARK(BM_IntegrateWithinBudget)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same objects, unregistered, entered into a standard hash map and woken through
// the virtual call, sliced by the same clock checks. With Hash the map mixes identifiers as the
// object registry's map must; the standard hash keeps consecutive identifiers in consecutive buckets.
template<class Hash>
void PeerUnorderedMapWithinBudget(benchmark::State& state)
{
    typedef std::chrono::steady_clock Clock;
    const std::chrono::duration<double, std::milli> budget(double(state.range(0)));
    BenchFile();
    std::vector<Object*> objects;
    for (int i = 0; i < kObjectCount; ++i)
    {
        Object* object = Object::Produce(WriterTestObject::kClassID, 2 * (i + 1), MemoryLabel::BaseObject,
                                         kCreateObjectFromNonMainThread);
        objects.push_back(object);
    }
    double frames = 0;
    for (auto _ : state)
    {
        std::unordered_map<int32_t, Object*, Hash> map;
        size_t next = 0;
        while (next < objects.size())
        {
            const Clock::time_point start = Clock::now();
            while (next < objects.size() && Clock::now() - start < budget)
            {
                Object* object = objects[next++];
                map.insert(std::make_pair(object->GetInstanceID(), object));
                object->Awake(kDidLoadFromDisk);
            }
            ++frames;
        }
        benchmark::DoNotOptimize(map.size());
    }
    for (Object* object : objects)
        FreeObjectMemory(object);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.counters["frames_per_load"] = benchmark::Counter(frames / double(state.iterations()));
}

void BM_PeerUnorderedMapWithinBudget(benchmark::State& state)
{
    PeerUnorderedMapWithinBudget<std::hash<int32_t>>(state);
}
BENCHMARK(BM_PeerUnorderedMapWithinBudget)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerUnorderedMapMixedHashWithinBudget(benchmark::State& state)
{
    PeerUnorderedMapWithinBudget<InstanceIDHash>(state);
}
BENCHMARK(BM_PeerUnorderedMapMixedHashWithinBudget)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20,000 identifiers through the queue: written, then read back, growing from one block.
void BM_IntegrationQueueWriteRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        IntegrationQueue queue;
        for (int32_t i = 0; i < kObjectCount; ++i)
            queue.Write(i);
        int32_t value = 0;
        int64_t sum = 0;
        while (queue.Read(value))
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_IntegrationQueueWriteRead);

void BM_PeerMutexDequeWriteRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::mutex mutex;
        std::deque<int32_t> queue;
        for (int32_t i = 0; i < kObjectCount; ++i)
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(i);
        }
        int64_t sum = 0;
        for (;;)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty())
                break;
            sum += queue.front();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_PeerMutexDequeWriteRead);
} // namespace

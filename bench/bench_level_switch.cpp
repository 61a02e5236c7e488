// A single-mode level switch of a 20,000-object shared-assets file and a 2,000-object scene,
// driven by 60 Hz frames as the player drives it: the main thread's time inside the frames'
// preloading step (blocked_ms), the preload thread's reading (perform_ms) and the time from queuing
// the load to the first frame of the new level (the iteration time). Peer in the same run: the same switch with the earlier read order,
// the whole shared file first and everything handed to the main thread after the scene.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Managed/ManagedGC.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/LoadOperation.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

namespace
{
const int kSharedObjects = 20000;
const int kSceneGameObjects = 1000; // each with its transform: 2,000 objects
const auto kFrame = std::chrono::microseconds(16667);
std::string g_Folder;

// The earlier order: the whole shared file, then its preload list, then the scene, and only then
// everything handed to the main thread; the files stay open.
class EarlierOrderLoad : public LoadSceneOperation
{
public:
    using LoadSceneOperation::LoadSceneOperation;
    void Perform() override
    {
        PersistentManager& manager = GetPersistentManager();
        manager.Lock();
        dynamic_array<int64_t> sharedLocalIDs(MemoryLabel::TempAlloc);
        manager.GetLocalIDsInFile(m_SharedAssetsPath, sharedLocalIDs);
        dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
        dynamic_array<int32_t> classIDs(MemoryLabel::TempAlloc);
        manager.GetObjectIDsInFile(m_ScenePath, localIDs, classIDs);
        LoadProgress progress;
        SetUpProgress(progress, float(localIDs.size() + sharedLocalIDs.size()));
        dynamic_array<int32_t> sharedIDs(MemoryLabel::TempAlloc);
        sharedIDs.resize_initialized(sharedLocalIDs.size(), 0);
        manager.LoadFileCompletelyThreaded(m_SharedAssetsPath, sharedLocalIDs.data(), sharedIDs.data(),
                                           int32_t(sharedLocalIDs.size()), false, progress);
        dynamic_array<int32_t> sceneIDs(MemoryLabel::TempAlloc);
        sceneIDs.resize_initialized(localIDs.size(), 0);
        manager.LoadFileCompletelyThreaded(m_ScenePath, localIDs.data(), sceneIDs.data(), int32_t(localIDs.size()),
                                           true, progress);
        manager.MoveObjectsToAwakeQueue(sceneIDs.data(), int32_t(sceneIDs.size()), m_AwakeQueue);
        manager.QueueObjectsForIntegration(m_Queue);
        manager.Unlock();
        SetProgress(0.9f);
    }
};

double g_PerformMs = 0;
// Times the reading on the preload thread.
template<class Base>
class Timed : public Base
{
public:
    using Base::Base;
    void Perform() override
    {
        const auto t0 = std::chrono::steady_clock::now();
        Base::Perform();
        g_PerformMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

void WriteLevelFiles()
{
    std::vector<WriterTestObject> assets(kSharedObjects);
    {
        SerializedFileWriter writer;
        for (int i = 0; i < kSharedObjects; ++i)
        {
            FillWriterTestObject(assets[size_t(i)], i);
            assets[size_t(i)].m_Reference = PPtr<Object>();
            writer.AddObject(i + 2, assets[size_t(i)]);
        }
        if (!writer.WriteToFile(g_Folder + "/sharedassets1.assets"))
            std::abort();
    }
    std::vector<GameObject*> made;
    SerializedFileWriter writer;
    int64_t local = 1;
    for (int i = 0; i < kSceneGameObjects; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Bench", "Transform", nullptr);
        made.push_back(&go);
        writer.AddObject(local++, go);
        writer.AddObject(local++, *go.FindTransform());
    }
    if (!writer.WriteToFile(g_Folder + "/level0"))
        std::abort();
    for (GameObject* go : made)
        DestroyGameObjectHierarchy(*go);
}

void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The script heap's collector runs after every switch; it starts on this thread.
    ManagedGCInitialize();
    StartClassSystem(&CreateMessageHandler);
    RegisterWriterTestClasses();
    RegisterAllClasses();
    InitializeMessageHandlerClasses();
    InitializeManagerClassIDs();
    ClearManagerTable();
    ResetComponentRuleTables();
    char pattern[] = "/tmp/velto-bench-levels-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_Folder = pattern;
    CreateFileSystem();
    SetCurrentDirectory(g_Folder.c_str());
    CreateAsyncReadManager();
    CreatePersistentManager();
    InitializeBatchDelete();
    InstallDestroyObjectRules();
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    WriteLevelFiles();
    atexit([] {
        DestroyPreloadManager();
        unlink((g_Folder + "/level0").c_str());
        unlink((g_Folder + "/sharedassets1.assets").c_str());
        rmdir(g_Folder.c_str());
    });
}

// One switch: frames of preloading until the load is done, then the first frame of the level.
template<class Load>
void SwitchLevel(benchmark::State& state)
{
    StartOnce();
    double blockedMs = 0;
    for (auto _ : state)
    {
        // Each switch reads the files as a first load does: closed beforehand.
        for (const char* path : {"level0", "sharedassets1.assets"})
            GetPersistentManager().UnloadStream(path, true);
        const auto start = std::chrono::steady_clock::now();
        LoadSceneOperation* load = new Load("level0", "sharedassets1.assets", 1, kLoadSceneSingle, false);
        GetPreloadManager().Queue(load);
        QueueUnloadUnusedAssets(1)->Release();
        auto frameStart = start;
        bool done = false;
        while (!done)
        {
            const auto before = std::chrono::steady_clock::now();
            GetPreloadManager().UpdatePreloading();
            blockedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
            done = load->IsDone();
            if (!done)
            {
                frameStart += kFrame;
                std::this_thread::sleep_until(frameStart);
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        load->Release();
        // The collection queued behind the switch, then the deletions, outside the timing.
        GetPreloadManager().WaitForAll();
        WaitForBatchDeleteIdle();
    }
    state.counters["blocked_ms"] = benchmark::Counter(blockedMs / double(state.iterations()));
    state.counters["perform_ms"] = benchmark::Counter(g_PerformMs / double(state.iterations()));
    g_PerformMs = 0;
}

void BM_LevelSwitch(benchmark::State& state)
{
    SwitchLevel<Timed<LoadSceneOperation>>(state);
}
void BM_LevelSwitchEarlierOrder(benchmark::State& state)
{
    SwitchLevel<Timed<EarlierOrderLoad>>(state);
}
BENCHMARK(BM_LevelSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_LevelSwitchEarlierOrder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
} // namespace

// The golf game: the saved tables' reader beside a hand-written tab split of the same text, the
// user table's save end to end, the dotted path of 40 dots beside a bare loop of the same transform
// and activity writes, and the ball's trigger-stay tag dispatch beside direct virtual calls.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/WindTutorial.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Screens/WBManager.h"
#include "Platform/Managed/ManagedGC.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "bench/BenchScripting.h"

using namespace Golf;

namespace
{
std::string TableText(int rows, int columns)
{
    std::string text;
    for (int c = 0; c < columns; ++c)
        text += (c ? "\t" : "") + std::string(c ? "Col" + std::to_string(c) : "Key");
    for (int r = 0; r < rows; ++r)
    {
        text += "\n";
        for (int c = 0; c < columns; ++c)
            text += (c ? "\t" : "") + std::to_string(r * 100 + c);
    }
    return text;
}

void ParseTable200x12(benchmark::State& state)
{
    const std::string text = TableText(200, 12);
    Table rows;
    for (auto _ : state)
    {
        GameTables::ParseTable(text, rows, "Key");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(ParseTable200x12)->Unit(benchmark::kMicrosecond);

// The peer: the same rows from a split at line breaks and TABs, into the same row records.
void HandSplit200x12(benchmark::State& state)
{
    const std::string text = TableText(200, 12);
    Table rows;
    for (auto _ : state)
    {
        rows.clear();
        std::vector<std::string> header;
        size_t start = 0;
        bool first = true;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            TableRow row;
            size_t cell = start;
            for (size_t k = 0;; ++k)
            {
                size_t tab = text.find('\t', cell);
                if (tab == std::string::npos || tab > end)
                    tab = end;
                std::string value = text.substr(cell, tab - cell);
                if (first)
                    header.push_back(std::move(value));
                else if (k < header.size())
                    row.cells.emplace_back(header[k], std::move(value));
                if (tab == end)
                    break;
                cell = tab + 1;
            }
            if (!first)
                rows.push_back(std::move(row));
            first = false;
            start = end + 1;
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(HandSplit200x12)->Unit(benchmark::kMicrosecond);

struct Scene
{
    Ref<TrajectoryManager> aim;
    std::vector<Ref<PointInfo>> dots;
    std::vector<Ref<VeltoEngine::Transform>> transforms;
    std::vector<Ref<VeltoEngine::GameObject>> objects;
    Ref<VeltoEngine::GameObject> water;
    Ref<BallManager> ball;
    Ref<VeltoEngine::Collider2D> windArea;
};
Scene* g_Scene = nullptr;

Ref<VeltoEngine::GameObject> NewObject(const char* name)
{
    ::GameObject& object = CreateGameObjectWithComponents(name, "Transform", nullptr);
    return Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)));
}

Scene& Start()
{
    if (g_Scene)
        return *g_Scene;
    static char folder[] = "/tmp/velto-bench-game-XXXXXX";
    LinkGameUnits();
    LinkPhysics2DClasses();
    StartBenchScripting(folder);
    Physics2DSettings* settings = Object::Produce<Physics2DSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kPhysics2DSettingsSlot, settings);
    TagManager* tags = Object::Produce<TagManager>();
    tags->RegisterDefaultTagsAndLayers();
    tags->RegisterTag(kFirstUserTag, GameLiterals::kTagWater);
    tags->RegisterTag(kFirstUserTag + 1, GameLiterals::kTagWind);
    SetManagerPtrByIndex(kTagManagerSlot, tags);
    static std::string documents = std::string(folder) + "/documents";
    ShellSetDocumentsPath(documents.c_str());

    g_Scene = new Scene();
    Ref<System::Array<Ref<ManagedObject>>> keep = System::Array<Ref<ManagedObject>>::New(200);
    ManagedGCHandleNew(keep.Get(), false);
    int kept = 0;
    Scene& scene = *g_Scene;
    scene.aim = NewObject("Aim")->AddComponent<TrajectoryManager>();
    scene.aim->cameraMovementManager = NewObject("Camera")->AddComponent<CameraMovementManager>();
    scene.aim->dotsA = System::Array<Ref<PointInfo>>::New(40);
    for (int i = 0; i < 40; ++i)
    {
        Ref<PointInfo> dot = NewObject("Dot")->AddComponent<PointInfo>();
        (*scene.aim->dotsA)[i] = dot;
        scene.dots.push_back(dot);
        scene.transforms.push_back(dot->get_transform());
        scene.objects.push_back(dot->get_gameObject());
        (*keep)[kept++] = scene.transforms.back().Get();
        (*keep)[kept++] = scene.objects.back().Get();
    }
    scene.aim->currentDots = scene.aim->dotsA;
    (*keep)[kept++] = scene.aim.Get();
    ::GameObject& water = CreateGameObjectWithComponents("Water", "Transform", nullptr);
    water.SetTag(kFirstUserTag);
    scene.water = Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&water)));
    (*keep)[kept++] = scene.water.Get();
    // The ball and a wind area whose direction adds no force: the message's own cost.
    scene.ball = NewObject("Ball")->AddComponent<BallManager>();
    scene.ball->stageManager = NewObject("Stage")->AddComponent<StageManager>();
    scene.ball->stageManager->windDirection = 2;
    ::GameObject& wind = CreateGameObjectWithComponents("Wind", "Transform", "CircleCollider2D", nullptr);
    wind.SetTag(kFirstUserTag + 1);
    scene.windArea = Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&wind)))
                         ->GetComponent<VeltoEngine::Collider2D>();
    (*keep)[kept++] = scene.ball.Get();
    (*keep)[kept++] = scene.windArea.Get();

    WBManager::CreateDefaultUserData();
    GameTables::ParseTable("Key\tNote\tValue\nbest\tBest\t12\ncoins\tCoins\t340\ngifts\tGifts\t3\n"
                           "giftReady\tGift time\t2026:12:17:10:30:00\nrating\tRating\tNotRated\ncostume\tWorn\t2\nowned\tOwned\t0,2",
                           WBManager::userTable, "Key");
    return scene;
}

// 40 dots of a speed-26 aim: the first 39 moved and shown, the last hidden.
void DrawTrajectory40(benchmark::State& state)
{
    Scene& scene = Start();
    for (auto _ : state)
        scene.aim->DrawTrajectory(VeltoEngine::Vector3(0, 0, 0), VeltoEngine::Vector2(10, 24));
    state.counters["ns/dot"] = benchmark::Counter(40.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawTrajectory40)->Unit(benchmark::kMicrosecond);

void BareDotWrites40(benchmark::State& state)
{
    Scene& scene = Start();
    float t = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 40; ++i)
        {
            scene.transforms[(size_t)i]->set_position(VeltoEngine::Vector3(t, (float)i, -1.0f));
            scene.objects[(size_t)i]->SetActive(true);
        }
        t += 0.001f;
    }
    state.counters["ns/dot"] = benchmark::Counter(40.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BareDotWrites40)->Unit(benchmark::kMicrosecond);

// The tag of the other object looked up as each trigger-stay message does, then its case taken.
void TriggerStayDispatch100k(benchmark::State& state)
{
    Scene& scene = Start();
    BallTagCache tagCache;
    int64_t water = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 100000; ++i)
            switch (tagCache.Case(TagMap::TriggerStay, scene.water))
            {
                case 0: ++water; break;
                default: break;
            }
        benchmark::DoNotOptimize(water);
    }
}
BENCHMARK(TriggerStayDispatch100k)->Unit(benchmark::kMicrosecond);

// The ball's whole trigger-stay handler for a wind area (the collider's object fetched, its cases
// found, the stage's wind read), as the physics step calls it.
void TriggerStayMessage100k(benchmark::State& state)
{
    Scene& scene = Start();
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i)
            scene.ball->OnTriggerStay2D(scene.windArea);
}
BENCHMARK(TriggerStayMessage100k)->Unit(benchmark::kMicrosecond);

struct Handler
{
    virtual ~Handler() = default;
    virtual void Stay(int64_t& counter) = 0;
};
struct WaterHandler final : Handler
{
    void Stay(int64_t& counter) override { ++counter; }
};

void DirectVirtualCalls100k(benchmark::State& state)
{
    WaterHandler water;
    Handler* volatile handler = &water;
    int64_t count = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 100000; ++i)
            handler->Stay(count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(DirectVirtualCalls100k)->Unit(benchmark::kMicrosecond);

void SaveUserDataEndToEnd(benchmark::State& state)
{
    Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(WBManager::SaveUserData());
}
BENCHMARK(SaveUserDataEndToEnd)->Unit(benchmark::kMillisecond);
} // namespace

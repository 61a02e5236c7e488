// The achievement tracker, which runs at every shot and hole: 100,000 reports of the shot event
// through AchievementManager.ReportEvent beside the same preference reads and writes made
// directly (the counter's read and write, the earned-flag reads of the tier walk, the flag
// writes at the seven thresholds).
#include <benchmark/benchmark.h>

#include <string>

#include "Game/GameUnit.h"
#include "Game/Services/AchievementManager.h"
#include "Platform/Services/GameServiceFakes.h"
#include "Platform/Shell/ShellUserDefaults.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "bench/BenchScripting.h"

using namespace Golf;
using VeltoEngine::PlayerPrefs;

namespace
{
constexpr int kReports = 100000;
constexpr int kShotEvent = static_cast<int>(AchievementEvent::ShotStruck);
constexpr int32_t kShotTiers[][2] = {{100, 9}, {500, 10}, {1000, 11}, {2000, 12}, {3000, 13}, {5000, 14}, {10000, 15}};

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static char folder[] = "/tmp/velto-bench-services-XXXXXX";
    LinkGameUnits();
    StartBenchScripting(folder);
    ShellUserDefaults::Standard().SetPath(std::string(folder) + "/bench.prefs");
}

// Each run starts from no count and nothing earned.
void Clear()
{
    PlayerPrefs::DeleteKey(ManagedStringNew(AchievementManager::CounterKey(kShotEvent)));
    for (const auto& tier : kShotTiers)
        PlayerPrefs::DeleteKey(ManagedStringNew(AchievementManager::Id(tier[1])));
    GameServiceFakes::Reset();
}

void ReportEvent100k(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
        for (int i = 0; i < kReports; ++i)
            AchievementManager::ReportEvent(kShotEvent);
    }
}
BENCHMARK(ReportEvent100k)->Unit(benchmark::kMillisecond);

// The peer: the same preference calls, written out for the one event.
void DirectPreferences100k(benchmark::State& state)
{
    Start();
    const char* counterKey = AchievementManager::CounterKey(kShotEvent);
    for (auto _ : state)
    {
        state.PauseTiming();
        Clear();
        state.ResumeTiming();
        for (int i = 0; i < kReports; ++i)
        {
            Ref<ManagedString> key = ManagedStringNew(counterKey);
            const int32_t count = PlayerPrefs::GetInt(key, 0) + 1;
            PlayerPrefs::SetInt(key, count);
            for (const auto& tier : kShotTiers)
            {
                if (count < tier[0])
                    break;
                const char* id = AchievementManager::Id(tier[1]);
                Ref<ManagedString> flag = PlayerPrefs::GetString(ManagedStringNew(id), ManagedStringNew(AchievementManager::kNotEarnedMarker));
                if (ManagedStringToCpp(flag.Get()) == AchievementManager::kNotEarnedMarker)
                {
                    PlayerPrefs::SetString(ManagedStringNew(id), ManagedStringNew(AchievementManager::kEarnedMarker));
                    break;
                }
            }
        }
    }
}
BENCHMARK(DirectPreferences100k)->Unit(benchmark::kMillisecond);
} // namespace

#include "Game/Services/AchievementManager.h"
#include "Game/GameUnit.h"

#include <limits>

#include "Game/GameLiterals.h"
#include "Game/Services/GameNetworkManager.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using VeltoEngine::PlayerPrefs;

constexpr const char* kIds[AchievementManager::kAchievementCount] = {
    "golf.achievement.00", "golf.achievement.01", "golf.achievement.02", "golf.achievement.03", "golf.achievement.04",
    "golf.achievement.05", "golf.achievement.06", "golf.achievement.07", "golf.achievement.08", "golf.achievement.09",
    "golf.achievement.10", "golf.achievement.11", "golf.achievement.12", "golf.achievement.13", "golf.achievement.14",
    "golf.achievement.15", "golf.achievement.16", "golf.achievement.17", "golf.achievement.18", "golf.achievement.19",
    "golf.achievement.20", "golf.achievement.21", "golf.achievement.22", "golf.achievement.23", "golf.achievement.24",
    "golf.achievement.25", "golf.achievement.26", "golf.achievement.27", "golf.achievement.28", "golf.achievement.29",
    "golf.achievement.30", "golf.achievement.31", "golf.achievement.32", "golf.achievement.33", "golf.achievement.34"};

struct Tier
{
    int32_t threshold;
    int32_t index;
};

struct Counting
{
    int32_t type;
    const char* key;
    Tier tiers[7];
    int tierCount;
};

// The counting types, their counters and their tiers, lowest threshold first.
constexpr Counting kCounting[] = {
    {3, "AchievementCount3", {{50, 3}, {100, 4}, {150, 5}}, 3},
    {9, "AchievementCount9", {{100, 9}, {500, 10}, {1000, 11}, {2000, 12}, {3000, 13}, {5000, 14}, {10000, 15}}, 7},
    {20, "AchievementCount20", {{1000, 20}, {2000, 21}, {5000, 22}, {10000, 23}}, 4},
    {24, "AchievementCount24", {{10, 24}, {20, 25}, {50, 26}}, 3},
    {27, "AchievementCount27", {{50, 27}, {100, 28}}, 2},
    {29, "AchievementCount29", {{10, 29}}, 1},
    {30, "AchievementCount30", {{10, 30}, {50, 31}}, 2},
    {32, "AchievementCount32", {{10, 32}, {50, 33}, {100, 34}}, 3},
};

const Counting* CountingType(int32_t type)
{
    for (const Counting& counting : kCounting)
        if (counting.type == type)
            return &counting;
    return nullptr;
}

bool IsOneShot(int32_t type) { return (type >= 0 && type <= 2) || (type >= 6 && type <= 8) || (type >= 16 && type <= 19); }

Ref<ManagedString> S(const char* text) { return ManagedStringNew(text); }

bool IsEarned(int32_t index)
{
    Ref<ManagedString> flag = PlayerPrefs::GetString(S(kIds[index]), S(AchievementManager::kNotEarnedMarker));
    return !(flag && ManagedStringToCpp(flag.Get()) == AchievementManager::kNotEarnedMarker);
}

void Earn(int32_t index)
{
    if (IsEarned(index))
        return;
    PlayerPrefs::SetString(S(kIds[index]), S(AchievementManager::kEarnedMarker));
    AchievementManager::Unlock(index);
}
} // namespace

void AchievementManager::ReportEvent(int32_t type)
{
    if (IsOneShot(type))
    {
        Earn(type);
        return;
    }
    const Counting* counting = CountingType(type);
    if (!counting)
        return;
    Ref<ManagedString> key = S(counting->key);
    int32_t count = PlayerPrefs::GetInt(key, 0);
    // A counter at the integer maximum stays there instead of wrapping to the minimum.
    if (count < std::numeric_limits<int32_t>::max())
        ++count;
    PlayerPrefs::SetInt(key, count);
    for (int i = 0; i < counting->tierCount; ++i)
    {
        const Tier& tier = counting->tiers[i];
        if (count < tier.threshold)
            return;
        if (!IsEarned(tier.index))
        {
            Earn(tier.index);
            return;
        }
    }
}

void AchievementManager::Unlock(int32_t index)
{
    const bool signedIn = GameNetworkManager::IsAuthenticated();
    GameNetworkManager::SubmitAchievement(S(Id(index)));
    if (signedIn && index >= 0 && index < kAchievementCount)
        PlayerPrefs::SetInt(ManagedStringNew(SubmittedKey(index).c_str()), 1);
}

const char* AchievementManager::Id(int32_t index) { return index >= 0 && index < kAchievementCount ? kIds[index] : ""; }

std::string AchievementManager::IdList()
{
    std::string list;
    for (int32_t i = 0; i < kAchievementCount; ++i)
        list += (i ? "," : "") + std::string(kIds[i]);
    return list;
}

const char* AchievementManager::CounterKey(int32_t type)
{
    const Counting* counting = CountingType(type);
    return counting ? counting->key : "";
}

std::string AchievementManager::SubmittedKey(int32_t index) { return std::string(Id(index)) + ".submitted"; }

void AchievementManager::SubmitUnsubmitted()
{
    for (int32_t i = 0; i < kAchievementCount; ++i)
        if (IsEarned(i) && PlayerPrefs::GetInt(ManagedStringNew(SubmittedKey(i).c_str()), 0) == 0)
            Unlock(i);
}

namespace
{
ManagedClassRegistration<AchievementManager> s_Achievements(GameLiterals::kGameImage, "", "AchievementManager", [](auto& c) {
    c.Method("ReportEvent", &AchievementManager::ReportEvent).Method("Unlock", &AchievementManager::Unlock);
});
} // namespace

VELTO_GAME_UNIT(AchievementManager)

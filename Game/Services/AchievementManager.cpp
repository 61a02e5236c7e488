/*
 * Turns numbered gameplay events into achievements, keeping all progress in the player
 * preferences. An event either earns the achievement of its own number at once or raises a counter
 * that is compared with a list of thresholds. Earning writes the flag first and submits
 * afterwards, so an achievement that did not reach the network is still on record. A second
 * preference notes the hand-over to a signed-in network, and a later sweep submits the earned ones
 * that lack it.
 */
#include "Game/Services/AchievementManager.h"
#include "Game/GameUnit.h"

#include <limits>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Services/GameNetworkManager.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using VeltoEngine::PlayerPrefs;

// The position is the achievement's index, and the text is both the network id and the preference
// key of the earned flag. Reordering or renaming entries would detach stored flags from their
// achievements.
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
    Achievement achievement;
};

// The tier array has a fixed size, so a type with fewer tiers leaves zeroed slots. Reading past
// tierCount would find threshold 0, which a count of 1 already reaches, and achievement 0.
struct Counting
{
    AchievementEvent type;
    const char* key;
    Tier tiers[7];
    int tierCount;
};

// The counting types, their counters and their tiers, lowest threshold first.
using A = Achievement;
using E = AchievementEvent;
constexpr Counting kCounting[] = {
    {E::Counted3, "AchievementCount3", {{50, A::Counted3At50}, {100, A::Counted3At100}, {150, A::Counted3At150}}, 3},
    {E::ShotStruck,
     "AchievementCount9",
     {{100, A::Shots100}, {500, A::Shots500}, {1000, A::Shots1000}, {2000, A::Shots2000}, {3000, A::Shots3000}, {5000, A::Shots5000}, {10000, A::Shots10000}},
     7},
    {E::HoleIn, "AchievementCount20", {{1000, A::HoleIns1000}, {2000, A::HoleIns2000}, {5000, A::HoleIns5000}, {10000, A::HoleIns10000}}, 4},
    {E::Counted24, "AchievementCount24", {{10, A::Counted24At10}, {20, A::Counted24At20}, {50, A::Counted24At50}}, 3},
    {E::OutArea, "AchievementCount27", {{50, A::OutAreas50}, {100, A::OutAreas100}}, 2},
    {E::SecondOutArea, "AchievementCount29", {{10, A::SecondOutAreas10}}, 1},
    {E::BonusArea, "AchievementCount30", {{10, A::BonusAreas10}, {50, A::BonusAreas50}}, 2},
    {E::Counted32, "AchievementCount32", {{10, A::Counted32At10}, {50, A::Counted32At50}, {100, A::Counted32At100}}, 3},
};

const Counting* CountingType(int32_t type)
{
    for (const Counting& counting : kCounting)
        if (static_cast<int32_t>(counting.type) == type)
            return &counting;
    return nullptr;
}

// A one-shot event earns the achievement of its own number.
bool IsOneShot(int32_t type) { return (type >= 0 && type <= 2) || (type >= 6 && type <= 8) || (type >= 16 && type <= 19); }


// An absent flag reads as the not-earned marker through the default. Other stored text counts as
// earned, not just the earned marker.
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
    // One event earns at most one tier, the lowest that is reached and still unearned. When
    // ShotStruck goes from 499 to 500, the 100 tier is already earned and passed over, the 500
    // tier is earned, and the loop ends.
    for (int i = 0; i < counting->tierCount; ++i)
    {
        const Tier& tier = counting->tiers[i];
        const int32_t index = static_cast<int32_t>(tier.achievement);
        // Thresholds ascend, so no later tier can be reached either.
        if (count < tier.threshold)
            return;
        if (!IsEarned(index))
        {
            Earn(index);
            return;
        }
    }
}

void AchievementManager::Unlock(int32_t index)
{
    // The id is submitted even when signed out, but the mark is then left unset so that
    // SubmitUnsubmitted tries again. An index outside the table submits the empty id and marks
    // nothing.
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

// Marked achievements are passed over. While signed out, the rest are submitted again on each
// call, since Unlock leaves them unmarked.
void AchievementManager::SubmitUnsubmitted()
{
    for (int32_t i = 0; i < kAchievementCount; ++i)
        if (IsEarned(i) && PlayerPrefs::GetInt(ManagedStringNew(SubmittedKey(i).c_str()), 0) == 0)
            Unlock(i);
}

namespace
{
// The cast picks the integer overload, as ReportEvent also has one taking the enum.
ManagedClassRegistration<AchievementManager> s_Achievements(GameLiterals::kGameImage, "", "AchievementManager", [](auto& c) {
    c.Method("ReportEvent", static_cast<void (*)(int32_t)>(&AchievementManager::ReportEvent)).Method("Unlock", &AchievementManager::Unlock);
});
} // namespace

VELTO_GAME_UNIT(AchievementManager)

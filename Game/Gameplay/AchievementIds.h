// The events AchievementManager::ReportEvent counts and the 35 achievements they earn, by the
// numbers the preferences and the network ids use. A one-shot event earns the achievement of its
// own number; a counting event earns its tiers in order.
#pragma once

#include <cstdint>

namespace Golf
{
enum class AchievementEvent : int32_t
{
    // The rules' "no event" answer; ReportEvent ignores it.
    None = -1,
    // A hole-in with this many lives left.
    HoleInNoLifeLeft = 0,
    HoleInOneLifeLeft = 1,
    HoleInTwoLivesLeft = 2,
    // Counted, but the game never reports it (nor 24 and 32).
    Counted3 = 3,
    // The 5th, 10th and 15th perfect hole-in in a row.
    PerfectStreak5 = 6,
    PerfectStreak10 = 7,
    PerfectStreak15 = 8,
    ShotStruck = 9,
    // A game score reaching 10, 30, 50 and 100.
    Score10 = 16,
    Score30 = 17,
    Score50 = 18,
    Score100 = 19,
    HoleIn = 20,
    Counted24 = 24,
    OutArea = 27,
    SecondOutArea = 29,
    BonusArea = 30,
    Counted32 = 32,
};

enum class Achievement : int32_t
{
    HoleInNoLifeLeft = 0,
    HoleInOneLifeLeft = 1,
    HoleInTwoLivesLeft = 2,
    Counted3At50 = 3,
    Counted3At100 = 4,
    Counted3At150 = 5,
    PerfectStreak5 = 6,
    PerfectStreak10 = 7,
    PerfectStreak15 = 8,
    Shots100 = 9,
    Shots500 = 10,
    Shots1000 = 11,
    Shots2000 = 12,
    Shots3000 = 13,
    Shots5000 = 14,
    Shots10000 = 15,
    Score10 = 16,
    Score30 = 17,
    Score50 = 18,
    Score100 = 19,
    HoleIns1000 = 20,
    HoleIns2000 = 21,
    HoleIns5000 = 22,
    HoleIns10000 = 23,
    Counted24At10 = 24,
    Counted24At20 = 25,
    Counted24At50 = 26,
    OutAreas50 = 27,
    OutAreas100 = 28,
    SecondOutAreas10 = 29,
    BonusAreas10 = 30,
    BonusAreas50 = 31,
    Counted32At10 = 32,
    Counted32At50 = 33,
    Counted32At100 = 34,
};
} // namespace Golf

// The achievement tracker: gameplay events (types 0-32) count in preference counters and earn
// the 35 achievements at fixed thresholds, each once, marked in the preferences and submitted to
// the game network.
#pragma once

#include <cstdint>
#include <string>

#include "Game/Gameplay/AchievementIds.h"
#include "Game/Services/ServiceGlue.h"

namespace Golf
{
struct AchievementManager : ManagedObject
{
    static constexpr int32_t kAchievementCount = 35;
    static constexpr const char* kEarnedMarker = "EARNED";
    static constexpr const char* kNotEarnedMarker = "NOT_EARNED";

    static void ReportEvent(int32_t type);
    static void ReportEvent(AchievementEvent type) { ReportEvent(static_cast<int32_t>(type)); }
    // Submits achievement `index`'s id (the empty id outside 0-34).
    static void Unlock(int32_t index);

    // The id of achievement `index` (its earned flag's preference key), the empty text outside
    // 0-34; all ids joined by ","; the counter key of a counting type (empty for other types).
    static const char* Id(int32_t index);
    static std::string IdList();
    static const char* CounterKey(int32_t type);
    // The int preference that marks an earned achievement as handed to the signed-in network.
    static std::string SubmittedKey(int32_t index);
    // Submits every earned achievement that never reached a signed-in network.
    static void SubmitUnsubmitted();
};
} // namespace Golf

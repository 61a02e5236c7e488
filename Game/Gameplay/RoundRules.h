// The round's rules as plain functions: the continue-offer decision, the strength class of a shot,
// the aim and the dotted path, the stage rolls and the failure watcher's sample. The components
// call them; the tests check them over whole tables of cases.
#pragma once

#include <cstdint>

#include "Game/Gameplay/AchievementIds.h"
#include "Game/Gameplay/PlayerTriggers.h"
#include "Game/Gameplay/SoundEffects.h"

namespace RoundRules
{
// Whether a lost game withholds the continue offer. `roll` draws 1..100 and is called only when
// the rule needs a draw (the draw order of the game's generator depends on it).
template<typename Roll>
bool ContinueOfferWithheld(int32_t playCount, int32_t score, int32_t bestScore, bool waterVariant, Roll roll)
{
    if (playCount <= 3)
        return true;
    if (waterVariant && bestScore < 6)
        return false;
    if (!(score > bestScore || score < bestScore - 5))
        return false;
    if (score <= 10)
        return true;
    const int32_t r = roll();
    if (score <= 20)
        return r <= 50;
    if (score <= 30)
        return r <= 40;
    if (score <= 40)
        return r <= 30;
    if (score <= 50)
        return r <= 20;
    return r <= 10;
}

// The achievement event of a new game score, or None.
inline Golf::AchievementEvent ScoreEvent(int32_t score)
{
    using Golf::AchievementEvent;
    switch (score)
    {
        case 10: return AchievementEvent::Score10;
        case 30: return AchievementEvent::Score30;
        case 50: return AchievementEvent::Score50;
        case 100: return AchievementEvent::Score100;
        default: return AchievementEvent::None;
    }
}

// The event of a perfect streak before its increase (the 5th, 10th, 15th in a row), or None.
inline Golf::AchievementEvent PerfectStreakEvent(int32_t streakBefore)
{
    using Golf::AchievementEvent;
    return streakBefore == 4    ? AchievementEvent::PerfectStreak5
           : streakBefore == 9  ? AchievementEvent::PerfectStreak10
           : streakBefore == 14 ? AchievementEvent::PerfectStreak15
                                : AchievementEvent::None;
}

// A shot's strength: soft, medium or hard, by signed components.
struct ShotClass
{
    Golf::PlayerTrigger trigger;
    float wait;
    Golf::Sfx sound;
    int32_t picture; // 0 small, 1 medium, 2 large
};
inline ShotClass ClassifyShot(float fx, float fy)
{
    using Golf::PlayerTrigger;
    using Golf::Sfx;
    if (fx < 6 && fy < 6)
        return {PlayerTrigger::SwingSoft, 0.5f, Sfx::SwingSoft, 0};
    if (fx > 10 || fy > 10)
        return {PlayerTrigger::SwingHard, 0.4f, Sfx::SwingHard, 2};
    return {PlayerTrigger::SwingMedium, 0.3f, Sfx::SwingMedium, 1};
}

// The dot of a path at time t from the origin: speed and angle of the aim, gravity g (its length).
struct Point2
{
    float x, y;
};
Point2 TrajectoryPoint(Point2 origin, float speed, float angle, float t, float g, bool pushAim);
// The cosine and sine of a path's angle, worked out once for all its dots.
struct PathDirection
{
    float cos, sin;
};
PathDirection PathDirectionOf(float angle);
// The same dot from the angle's cosine and sine; equal to the form above bit for bit.
inline Point2 TrajectoryPoint(Point2 origin, float speed, PathDirection d, float t, float g, bool pushAim)
{
    const float sign = pushAim ? 1.0f : -1.0f;
    return {origin.x + sign * speed * t * d.cos, origin.y + sign * speed * t * d.sin - 0.5f * g * t * t};
}
// The last visible dot index for an aim of this speed.
inline int32_t LastVisibleDot(float speed) { return (int32_t)speed + 12; }

// Which group slot a roll picks: 0 (A), 1 (B) or 2 (C).
inline int32_t GroupSlot(int32_t roll, int32_t chanceA, int32_t chanceB)
{
    return roll <= chanceA ? 0 : roll <= chanceA + chanceB ? 1 : 2;
}
// The wind level of a roll (0 none).
inline int32_t WindLevel(int32_t roll, int32_t p1, int32_t p2, int32_t p3)
{
    return roll <= p1 ? 1 : roll <= p1 + p2 ? 2 : roll <= p1 + p2 + p3 ? 3 : 0;
}
inline float WindForceOfLevel(int32_t level) { return level == 1 ? 50.0f : level == 2 ? 75.0f : level == 3 ? 100.0f : 0.0f; }

// The failure watcher's counters and one sample of them.
struct FailCounters
{
    float lastDistance = 0;
    float lastX = 0, lastY = 0, lastZ = 0;
    int32_t awayCount = 0, stillCount = 0, stuckCount = 0;
};
void FailSample(FailCounters& counters, float distance, float x, float y, float z, float vx, float vy);
inline bool FailLimitReached(const FailCounters& c, int32_t awayLimit, int32_t stillLimit, int32_t stuckLimit)
{
    return c.awayCount >= awayLimit || c.stillCount >= stillLimit || c.stuckCount >= stuckLimit;
}
// One frame of the aim's shake watch at tilt y: a swing of 0.15 past the last sample against the
// running direction turns it (and restarts its clock); each turn back up counts one shake.
void ShakeTurn(int32_t& direction, float& sample, float& time, int32_t& count, float y);

} // namespace RoundRules

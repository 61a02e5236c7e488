// The effect ids SoundManager::PlaySfx takes, named by what plays them. The numbers are the ones
// the effect clip table and the call log use. Ids 2 and 35 have no clip, and no caller plays 36.
#pragma once

#include <cstdint>

namespace Golf
{
enum class Sfx : int32_t
{
    TutorialShot = 0,
    PracticeHoleIn = 1,
    Tap = 3,
    MenuSlide = 4,
    Refused = 5,
    Whoosh = 6,
    Shutter = 7,
    StoreLockedItem = 8,
    StoreOwnedItem = 9,
    StoreLockedButton = 10,
    PrizeMachine = 11,
    Fanfare = 12,
    Footstep = 13,
    GiftClaimed = 14,
    SwingSoft = 15,
    SwingMedium = 16,
    SwingHard = 17,
    BallLanding = 18,
    WaterSplash = 19,
    // Wind levels 1 to 3 follow on.
    Wind1 = 20,
    Wind2 = 21,
    Wind3 = 22,
    // Draws one of four clips.
    Hole = 23,
    Pop = 24,
    PerfectHoleIn = 25,
    LifeGained = 26,
    LifeLost = 27,
    GameOver = 28,
    NewBest = 29,
    ResultLabel = 30,
    Cheer = 31,
    DwarfShout = 32,
    SwingImpact = 33,
    Sigh = 34,
};
} // namespace Golf

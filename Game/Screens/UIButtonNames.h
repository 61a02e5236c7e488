// The play scene's 45 buttons by row: the fixed name each one passes to UIManager's PointerDown
// and PointerUp, and the Button each row is. The canvas content and the tests take them from here.
#pragma once

#include <cstdint>

namespace Golf
{
inline constexpr int32_t kButtonCount = 45;
inline constexpr const char* kButtonNames[kButtonCount] = {
    "Play",             // 1
    "FirstPlay",        // 2  the first launch's start (element 1)
    "HomeResult",       // 3
    "Store",            // 4
    "Coins",            // 5
    "BonusCoinVideo",   // 6
    "PrizeMachine",     // 7
    "Review",           // 8
    "HomePause",        // 9
    "Resume",           // 10 closes the pause pop-up; its colours are inverted
    "FreeCoinClose",    // 11
    "ClaimGift",        // 12
    "ShareScore",       // 13
    "Practice",         // 14
    "PracticeInfoOk",   // 15
    "CoinsClose",       // 16
    "QuitYes",          // 17
    "QuitNo",           // 18
    "FirstGameClose",   // 19
    "Menu0",            // 20
    "Settings",         // 21
    "Menu1",            // 22
    "Menu2",            // 23
    "SessionFaceCam",   // 24
    "SessionRecord",    // 25
    "ShareReplayStage", // 26
    "Menu3",            // 27
    "Menu4",            // 28
    "Sound",            // 29
    "WebLink",          // 30
    "RecordingService", // 31
    "AutoRecord",       // 32
    "FaceCam",          // 33
    "ShareReplayScore", // 34
    "RecordingResult",  // 35
    "Achievements3",    // 36
    "Leaderboard3",     // 37
    "Achievements4",    // 38
    "Leaderboard4",     // 39
    "ShareScreenshot",  // 40
    "PracticeInfoClose",// 41
    "AdFailedClose",    // 42
    "ContinueVideo",    // 43
    "AdGodClose",       // 44
    "ExtraLife",        // 45 no press feedback
};
// The buttons by row, named as kButtonNames names them (row 1 is kButtonNames[0]).
enum class Button : int32_t
{
    Play = 1,
    FirstPlay = 2,
    HomeResult = 3,
    Store = 4,
    Coins = 5,
    BonusCoinVideo = 6,
    PrizeMachine = 7,
    Review = 8,
    HomePause = 9,
    Resume = 10,
    FreeCoinClose = 11,
    ClaimGift = 12,
    ShareScore = 13,
    Practice = 14,
    PracticeInfoOk = 15,
    CoinsClose = 16,
    QuitYes = 17,
    QuitNo = 18,
    FirstGameClose = 19,
    Menu0 = 20,
    Settings = 21,
    Menu1 = 22,
    Menu2 = 23,
    SessionFaceCam = 24,
    SessionRecord = 25,
    ShareReplayStage = 26,
    Menu3 = 27,
    Menu4 = 28,
    Sound = 29,
    WebLink = 30,
    RecordingService = 31,
    AutoRecord = 32,
    FaceCam = 33,
    ShareReplayScore = 34,
    RecordingResult = 35,
    Achievements3 = 36,
    Leaderboard3 = 37,
    Achievements4 = 38,
    Leaderboard4 = 39,
    ShareScreenshot = 40,
    PracticeInfoClose = 41,
    AdFailedClose = 42,
    ContinueVideo = 43,
    AdGodClose = 44,
    ExtraLife = 45,
};
static_assert(static_cast<int32_t>(Button::ExtraLife) == kButtonCount);
} // namespace Golf

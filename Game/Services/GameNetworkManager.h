// The game's gate to the platform game network: registers the achievement ids, signs the local
// player in, reports scores and achievements, and opens the platform's views; every operation
// that needs a signed-in player does nothing without one.
#pragma once

#include <string>

#include "Game/Services/ServiceGlue.h"

namespace Golf
{
struct GameNetworkManager : VeltoEngine::MonoBehaviour
{
    // The authentication result as the plug-in gives it.
    struct SignInResult : ManagedObject
    {
        bool success = false;
        Ref<ManagedString> errorText;
    };

    static inline Ref<GameNetworkManager> Instance;
    Ref<ManagedString> leaderboardId;
    // Every achievement id, separated by ",".
    static std::string achievementIdList;

    void Awake();
    void Start();
    static bool IsAuthenticated();
    // Starts authentication unless signed in or already started; the callback (may be null) gets
    // the SignInResult once.
    static void SignIn(Ref<System::Delegate> callback);
    static void ReportScore(int32_t score);
    static void SubmitAchievement(Ref<ManagedString> id);
    static Ref<ManagedString> GetLeaderboardId();
    static void ShowLeaderboard(Ref<ManagedString> id);
    static void ShowLeaderboards();
    static void ShowAchievements();
    static void RegisterAchievements();
};
} // namespace Golf

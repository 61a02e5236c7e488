// Stand-in for the game-network part of the native-features plug-in: initialising authenticates
// the local player and later fires authentication-finished with a result; achievements are
// registered, scores reported and achievements submitted; the three platform views open. Sign-in
// state, submitted achievements and the best score of each leaderboard persist in the stand-ins'
// local file (ServiceFakesFile.h), read at the first use after a reset.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "Platform/Services/GameServiceFakes.h"
#include "Platform/Services/ServiceFakesFile.h"

namespace NativeGameNetwork
{
struct AuthenticationResult
{
    bool success = false;
    std::string errorText;
};

bool IsPlayerAuthenticated();
bool IsInitialised();
// Marks the plug-in initialised and starts authenticating; the result comes as one
// authentication-finished notification.
void Init();
int SubscribeAuthenticationFinished(std::function<void(const AuthenticationResult&)> handler);
void UnsubscribeAuthenticationFinished(int token);
int AuthenticationFinishedSubscriberCount();
void RegisterAchievement(const std::string& id);
void ReportScore(int64_t score, const std::string& leaderboardId);
void SubmitAchievement(const std::string& id, double percent, bool showBanner);
void ShowLeaderboard(const std::string& leaderboardId);
void ShowLeaderboards();
void ShowAchievements();

// Test controls. The authentication answers success (default), or failure with an error text;
// at once or later (default). An absent plug-in never authenticates: Init answers failure.
void SetAuthenticationResult(bool success, const std::string& errorText = "");
void SetAnswerTiming(GameServiceFakes::Timing timing);
void SetAbsent(bool absent);
void SetAuthenticated(bool authenticated);
const std::set<std::string>& RegisteredAchievements();
// Where the local file lives; empty keeps everything in memory. The default is
// "ServiceFakes.txt" in the shell's documents folder, taken at the first use after a reset.
void SetStorePath(const std::string& path);
const GameServiceFakes::StoredServices& Stored();
} // namespace NativeGameNetwork

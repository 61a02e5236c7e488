// The game-network glue: binds the platform's game-network framework at run time, keeps whether
// the network is usable and the local player's photo, turns platform images into textures, and
// carries results back to the script class GameCenterPlatform, either queued (one per frame
// through ProcessGameCenterCallbacks) or at once on the calling thread. Under it are the player,
// achievement and score operations the internal calls of GameCenterPlatform and GcLeaderboard run.
//
// The shared state (the queue, the player image, the photo and description counters, the progress
// cache) is written by completion handlers on any thread and read on the main thread: every access
// holds the queue's recursive mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

namespace GameNetworkKit
{
struct Image;
struct Error;
}

// The eight framework classes, bound on first use; null when the framework or the class is missing.
void BindGameKit();
const void* GKLeaderboardViewControllerClass();
const void* GKScoreClass();
const void* GKAchievementClass();
const void* GKAchievementDescriptionClass();
const void* GKLeaderboardClass();
const void* GKPlayerClass();
const void* GKAchievementViewControllerClass();
const void* GKLocalPlayerClass();

struct GameCenterStateRecord
{
    bool enabled = false;
    // A strong handle of the photo's script object; 0 for none.
    ScriptingGCHandle playerImage = 0;
};
// Created on first use (enabled from the framework and the system version), never destroyed.
GameCenterStateRecord& GameCenterState();
// Numeric comparison of the device's system version with the given one ("4.1" < "10.0").
bool SystemVersionAtLeast(const char* version);

ScriptingObjectPtr CreateDefaultPlayerImage();
ScriptingObjectPtr ImageToTexture(const GameNetworkKit::Image& image);
ScriptingObjectPtr PlayerPhotoToTexture(const GameNetworkKit::Image* image, const GameNetworkKit::Error* error);

// The value of an entry whose method takes no argument.
constexpr int32_t kGameCenterNoArgument = -1000;
// The name is one of the glue's constant texts and is not copied.
void QueueGameCenterResult(const char* name, int32_t value);
void QueueGameCenterCall(const char* name);
// Delivers the oldest queued result, if any; the player loop calls it once per frame.
void ProcessGameCenterCallbacks();
int PendingGameCenterResults();

void InvokeGameCenterCallback(const char* name);
void InvokeGameCenterCallbackInt(const char* name, int32_t value);
void InvokeGameCenterCallbackArray(const char* name, ScriptingArrayPtr array);
void InvokeGameCenterCallbackRecord(const char* name, void* record, int32_t index);
void InvokeGameCenterCallbackObject(const char* name, ScriptingObjectPtr object, int32_t index);

// Forgets the binding, the state, the queue and the counters and caches, so a test starts from a
// fresh process's view.
void ResetGameNetworkGlueForTests();

// Native twins of the script result records (same field order and alignment).
struct GcUserProfileDataNative
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};
struct GcAchievementDescriptionDataNative
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image;
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};
struct GcAchievementDataNative
{
    ScriptingStringPtr identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
struct GcScoreDataNative
{
    ScriptingStringPtr category;
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};

// The local player, friends and users.
void GameCenterAuthenticate(GameCenterStateRecord& state);
bool GameCenterIsAuthenticated(GameCenterStateRecord& state);
std::string GameCenterGetUserName(GameCenterStateRecord& state);
std::string GameCenterGetUserID(GameCenterStateRecord& state);
bool GameCenterIsUnderage(GameCenterStateRecord& state);
ScriptingObjectPtr GameCenterGetUserImage(GameCenterStateRecord& state);
void GameCenterLoadFriends(GameCenterStateRecord& state);
void GameCenterLoadUsers(const std::vector<std::string>& playerIDs);

// Achievements.
void GameCenterLoadAchievementDescriptions();
void GameCenterLoadAchievements();
void GameCenterReportProgress(const std::string& identifier, double progress);
void GameCenterResetAllAchievements();
void GameCenterSetShowDefaultAchievementBanner(bool show);
void GameCenterShowAchievementsUI();
// The platform view's delegate: the achievements view finished.
void GameCenterAchievementsViewFinished();
// Entries of the progress cache, for tests.
int GameCenterProgressCacheCount();

// Scores and leaderboards. A loader is owned by its script GcLeaderboard (its first field).
struct GcLeaderboardLoader;
void GameCenterReportScore(int64_t score, const std::string& category);
void GameCenterLoadScores(const std::string& category);
GcLeaderboardLoader* GameCenterLoadLeaderboard(ScriptingObjectPtr owner, const std::string& category, int32_t from, int32_t count,
                                               int32_t playerScope, int32_t timeScope);
GcLeaderboardLoader* GameCenterLoadLeaderboardWithUsers(ScriptingObjectPtr owner, const std::string& category, int32_t timeScope,
                                                        const std::vector<std::string>& playerIDs);
bool GameCenterLeaderboardLoading(const GcLeaderboardLoader* loader);
void GameCenterReleaseLeaderboard(GcLeaderboardLoader* loader);
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const std::string& leaderboard, int32_t timeScope);
void GameCenterLeaderboardViewFinished();

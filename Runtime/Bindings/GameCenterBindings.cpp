// Script API bindings of VeltoEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard
// over the game-network glue (Runtime/GameNetwork); the glue's per-frame delivery is installed in
// the player loop here.
#include <string>
#include <vector>

#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GameNetwork/GameNetworkGlue.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
std::vector<std::string> StringArray(ScriptingArrayPtr array)
{
    std::vector<std::string> strings;
    const uint64_t count = array ? GetScriptingArrayLength(array) : 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr element = reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(array, i));
        strings.push_back(element ? ScriptingStringToCpp(element) : std::string());
    }
    return strings;
}

ScriptingStringPtr NewString(const std::string& text) { return ScriptingStringNewFromUTF8(text.data(), text.size()); }

void InternalAuthenticate() { GameCenterAuthenticate(GameCenterState()); }
ScriptingBool InternalAuthenticated() { return GameCenterIsAuthenticated(GameCenterState()); }
ScriptingStringPtr InternalUserName() { return NewString(GameCenterGetUserName(GameCenterState())); }
ScriptingStringPtr InternalUserID() { return NewString(GameCenterGetUserID(GameCenterState())); }
ScriptingBool InternalUnderage() { return GameCenterIsUnderage(GameCenterState()); }
ScriptingObjectPtr InternalUserImage() { return GameCenterGetUserImage(GameCenterState()); }
void InternalLoadFriends() { GameCenterLoadFriends(GameCenterState()); }
void InternalLoadUsers(ScriptingArrayPtr players) { GameCenterLoadUsers(StringArray(players)); }
void InternalLoadAchievementDescriptions() { GameCenterLoadAchievementDescriptions(); }
void InternalLoadAchievements() { GameCenterLoadAchievements(); }
void InternalReportProgress(ManagedStringArg achievement, double percent) { GameCenterReportProgress(achievement.AsString(), percent); }
void InternalReportScore(int64_t score, ManagedStringArg leaderboard) { GameCenterReportScore(score, leaderboard.AsString()); }
void InternalLoadScores(ManagedStringArg leaderboard) { GameCenterLoadScores(leaderboard.AsString()); }
void InternalShowAchievementsUI() { GameCenterShowAchievementsUI(); }
void InternalShowLeaderboardUI() { GameCenterShowLeaderboardUI(); }
void InternalShowSpecificLeaderboardUI(ManagedStringArg leaderboard, int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(leaderboard.AsString(), timeScope);
}
void InternalResetAllAchievements() { GameCenterResetAllAchievements(); }
void InternalShowDefaultAchievementBanner(ScriptingBool value) { GameCenterSetShowDefaultAchievementBanner(value != 0); }

// The loader's handle is the script object's first field.
GcLeaderboardLoader*& LoaderField(ScriptingObjectPtr self)
{
    if (!self)
        RaiseNullException("%s", "(null)");
    return *reinterpret_cast<GcLeaderboardLoader**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

// A second load on one object replaces its loader; the earlier one is released, its load still
// completing into the same object.
void StoreLoader(ScriptingObjectPtr self, GcLeaderboardLoader* loader)
{
    GcLeaderboardLoader*& field = LoaderField(self);
    GameCenterReleaseLeaderboard(field);
    field = loader;
}

void LeaderboardLoadScores(ScriptingObjectPtr self, ManagedStringArg leaderboard, int32_t from, int32_t count, int32_t playerScope,
                           int32_t timeScope)
{
    LoaderField(self);
    StoreLoader(self, GameCenterLoadLeaderboard(self, leaderboard.AsString(), from, count, playerScope, timeScope));
}

void LeaderboardLoadScoresWithUsers(ScriptingObjectPtr self, ManagedStringArg leaderboard, int32_t timeScope, ScriptingArrayPtr players)
{
    LoaderField(self);
    StoreLoader(self, GameCenterLoadLeaderboardWithUsers(self, leaderboard.AsString(), timeScope, StringArray(players)));
}

ScriptingBool LeaderboardLoading(ScriptingObjectPtr self) { return GameCenterLeaderboardLoading(LoaderField(self)); }

void LeaderboardDispose(ScriptingObjectPtr self)
{
    GcLeaderboardLoader*& field = LoaderField(self);
    if (!field)
        return;
    GameCenterReleaseLeaderboard(field);
    field = nullptr;
}
}

void RegisterBindings_GameCenter()
{
    INSTALL_PLAYER_LOOP_SERVICE(processGameCenterCallbacks, &ProcessGameCenterCallbacks);
#define PLATFORM_CALL(name, body) VELTO_INTERNAL_CALL("VeltoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name, body)
#define LEADERBOARD_CALL(name, body) VELTO_INTERNAL_CALL("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::" name, body)
    const InternalCallEntry kCalls[] = {
        PLATFORM_CALL("Internal_Authenticate", &InternalAuthenticate),
        PLATFORM_CALL("Internal_Authenticated", &InternalAuthenticated),
        PLATFORM_CALL("Internal_UserName", &InternalUserName),
        PLATFORM_CALL("Internal_UserID", &InternalUserID),
        PLATFORM_CALL("Internal_Underage", &InternalUnderage),
        PLATFORM_CALL("Internal_UserImage", &InternalUserImage),
        PLATFORM_CALL("Internal_LoadFriends", &InternalLoadFriends),
        PLATFORM_CALL("Internal_LoadUsers", &InternalLoadUsers),
        PLATFORM_CALL("Internal_LoadAchievementDescriptions", &InternalLoadAchievementDescriptions),
        PLATFORM_CALL("Internal_LoadAchievements", &InternalLoadAchievements),
        PLATFORM_CALL("Internal_ReportProgress", &InternalReportProgress),
        PLATFORM_CALL("Internal_ReportScore", &InternalReportScore),
        PLATFORM_CALL("Internal_LoadScores", &InternalLoadScores),
        PLATFORM_CALL("Internal_ShowAchievementsUI", &InternalShowAchievementsUI),
        PLATFORM_CALL("Internal_ShowLeaderboardUI", &InternalShowLeaderboardUI),
        PLATFORM_CALL("Internal_ShowSpecificLeaderboardUI", &InternalShowSpecificLeaderboardUI),
        PLATFORM_CALL("Internal_ResetAllAchievements", &InternalResetAllAchievements),
        PLATFORM_CALL("Internal_ShowDefaultAchievementBanner", &InternalShowDefaultAchievementBanner),
        LEADERBOARD_CALL("Internal_LoadScores", &LeaderboardLoadScores),
        LEADERBOARD_CALL("Internal_LoadScoresWithUsers", &LeaderboardLoadScoresWithUsers),
        LEADERBOARD_CALL("Loading", &LeaderboardLoading),
        LEADERBOARD_CALL("Dispose", &LeaderboardDispose),
    };
#undef PLATFORM_CALL
#undef LEADERBOARD_CALL
    RegisterInternalCallList(kCalls);
}

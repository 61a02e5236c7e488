// Script API bindings of VeltoEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard
// over the installed game-network layer; with none installed the network is unavailable: the
// authentication fails at once, queries report nothing and requests are dropped.
#include <string>
#include <vector>

#include "Platform/Managed/ManagedGC.h"
#include "Runtime/Bindings/BindingsUtility.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
GameNetworkServices& Network() { return GetGameNetworkServices(); }

bool Available() { return Network().isAvailable && Network().isAvailable(); }

bool Authenticated() { return Available() && Network().isAuthenticated && Network().isAuthenticated(); }

// Later achievement reports pass it as their completion-banner setting.
bool s_ShowsDefaultAchievementBanner = false;

std::vector<std::string> StringArray(ScriptingArrayPtr array)
{
    std::vector<std::string> strings;
    const uint64_t count = array ? GetScriptingArrayLength(array) : 0;
    for (uint64_t i = 0; i < count; ++i)
        strings.push_back(ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(array, i))));
    return strings;
}

ScriptingStringPtr NewString(const std::string& text) { return ScriptingStringNewFromUTF8(text.data(), text.size()); }

void CallAuthenticateCallback(int32_t result)
{
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform");
    ScriptingMethodPtr method = klass ? FindScriptingMethod(klass, "AuthenticateCallbackWrapper", 1) : nullptr;
    if (!method)
    {
        ErrorString("GameCenterPlatform.AuthenticateCallbackWrapper is missing");
        return;
    }
    void* arguments[] = {&result};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethodDirect(method, nullptr, arguments, 1, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

void InternalAuthenticate()
{
    if (!Available())
        CallAuthenticateCallback(0);
    else if (Authenticated())
        CallAuthenticateCallback(1);
    else if (Network().startAuthentication)
        Network().startAuthentication();
}

ScriptingBool InternalAuthenticated() { return Authenticated(); }
ScriptingStringPtr InternalUserName() { return NewString(Authenticated() && Network().getAlias ? Network().getAlias() : ""); }
ScriptingStringPtr InternalUserID() { return NewString(Authenticated() && Network().getPlayerID ? Network().getPlayerID() : ""); }
ScriptingBool InternalUnderage() { return Authenticated() && Network().isUnderage && Network().isUnderage(); }
// The layer makes no player pictures.
ScriptingObjectPtr InternalUserImage() { return nullptr; }

void InternalLoadFriends()
{
    if (Available() && Network().loadFriends)
        Network().loadFriends();
}
void InternalLoadUsers(ScriptingArrayPtr players)
{
    if (Available() && Network().loadUsers)
        Network().loadUsers(StringArray(players));
}
void InternalLoadAchievementDescriptions()
{
    if (Available() && Network().loadAchievementDescriptions)
        Network().loadAchievementDescriptions();
}
void InternalLoadAchievements()
{
    if (Available() && Network().loadAchievements)
        Network().loadAchievements();
}
void InternalReportProgress(ManagedStringArg achievement, double percent)
{
    if (Available() && Network().reportProgress)
        Network().reportProgress(achievement.AsString(), percent, s_ShowsDefaultAchievementBanner);
}
void InternalReportScore(int64_t score, ManagedStringArg leaderboard)
{
    if (Available() && Network().reportScore)
        Network().reportScore(score, leaderboard.AsString());
}

// The platform's static score load: all time, the top entry; the layer owns the query it keeps.
void InternalLoadScores(ManagedStringArg leaderboard)
{
    if (!Available() || !Network().loadScores)
        return;
    GameNetworkLeaderboardQuery query;
    query.identifier = leaderboard.AsString();
    query.timeScope = 2;
    query.rangeStart = 1;
    query.rangeLength = 1;
    Network().loadScores(query);
    if (Network().releaseQuery)
        Network().releaseQuery(query);
}
void InternalShowAchievementsUI()
{
    if (Available() && Network().showAchievementsUI)
        Network().showAchievementsUI();
}
void InternalShowLeaderboardUI()
{
    if (Available() && Network().showLeaderboardUI)
        Network().showLeaderboardUI("", 2);
}
void InternalShowSpecificLeaderboardUI(ManagedStringArg leaderboard, int32_t timeScope)
{
    if (Available() && Network().showLeaderboardUI)
        Network().showLeaderboardUI(leaderboard.AsString(), timeScope);
}
void InternalResetAllAchievements()
{
    if (Available() && Network().resetAllAchievements)
        Network().resetAllAchievements();
}
void InternalShowDefaultAchievementBanner(ScriptingBool value) { s_ShowsDefaultAchievementBanner = value != 0; }

// The leaderboard holder: the query, and a weak reference back to the script object for the
// layer's callbacks.
struct LeaderboardHolder
{
    GameNetworkLeaderboardQuery query;
    ScriptingGCHandle owner = 0;
};

LeaderboardHolder*& HolderField(ScriptingObjectPtr self)
{
    if (!self)
        RaiseNullException("%s", "(null)");
    return *reinterpret_cast<LeaderboardHolder**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

void StartLeaderboardLoad(ScriptingObjectPtr self, GameNetworkLeaderboardQuery query)
{
    // A holder already there stays with the layer's callbacks; it is not released here.
    LeaderboardHolder* holder = new LeaderboardHolder;
    holder->query = std::move(query);
    holder->owner = ManagedGCHandleNewWeak(self);
    HolderField(self) = holder;
    if (Available() && Network().loadScores)
    {
        holder->query.loading = true;
        Network().loadScores(holder->query);
    }
}

void LeaderboardLoadScores(ScriptingObjectPtr self, ManagedStringArg leaderboard, int32_t from, int32_t count, int32_t playerScope,
                           int32_t timeScope)
{
    GameNetworkLeaderboardQuery query;
    query.identifier = leaderboard.AsString();
    query.timeScope = timeScope;
    query.playerScope = playerScope;
    query.rangeStart = from;
    query.rangeLength = count;
    StartLeaderboardLoad(self, std::move(query));
}

void LeaderboardLoadScoresWithUsers(ScriptingObjectPtr self, ManagedStringArg leaderboard, int32_t timeScope, ScriptingArrayPtr players)
{
    GameNetworkLeaderboardQuery query;
    query.identifier = leaderboard.AsString();
    query.players = StringArray(players);
    query.timeScope = timeScope;
    query.playerScope = 0;
    query.rangeStart = 1;
    query.rangeLength = 10;
    StartLeaderboardLoad(self, std::move(query));
}

ScriptingBool LeaderboardLoading(ScriptingObjectPtr self)
{
    LeaderboardHolder* holder = HolderField(self);
    return holder && holder->query.loading;
}

void LeaderboardDispose(ScriptingObjectPtr self)
{
    LeaderboardHolder*& field = HolderField(self);
    LeaderboardHolder* holder = field;
    if (!holder)
        return;
    field = nullptr;
    if (Network().releaseQuery)
        Network().releaseQuery(holder->query);
    if (holder->owner)
        ScriptingGCHandleFree(holder->owner);
    delete holder;
}
}

void RegisterBindings_GameCenter()
{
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

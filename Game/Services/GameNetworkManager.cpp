/*
 * Passes game calls on to NativeGameNetwork and holds little state of its own: sign-in status is
 * read from the plug-in at each call. Start registers the achievement ids and then signs in.
 * SignIn attaches one-shot handlers before it starts the plug-in; one sends stored achievements,
 * the other answers the caller's callback. Scores, achievements and most views are dropped while
 * signed out.
 */
#include "Game/Services/GameNetworkManager.h"
#include "Game/GameUnit.h"

#include <memory>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/Services/AchievementManager.h"
#include "Platform/Services/NativeGameNetwork.h"

using namespace Golf;

namespace
{
// After every successful sign-in, achievements earned while signed out go to the network.
void WatchSignIn()
{
    // The subscription number exists only after Subscribe returns, yet the handler needs it to
    // remove itself. Both share this int, which the handler's copy of the pointer keeps alive
    // after the function ends.
    auto token = std::make_shared<int>(0);
    *token = NativeGameNetwork::SubscribeAuthenticationFinished([token](const NativeGameNetwork::AuthenticationResult& result) {
        NativeGameNetwork::UnsubscribeAuthenticationFinished(*token);
        if (result.success)
            AchievementManager::SubmitUnsubmitted();
    });
}
} // namespace

// RegisterAchievements splits this string and does not ask AchievementManager again, so replacing
// it changes what gets registered.
std::string GameNetworkManager::achievementIdList = AchievementManager::IdList();

void GameNetworkManager::Awake() { ClaimServiceSingleton(this); }

void GameNetworkManager::Start()
{
    RegisterAchievements();
    SignIn(nullptr);
}

bool GameNetworkManager::IsAuthenticated() { return NativeGameNetwork::IsPlayerAuthenticated(); }

void GameNetworkManager::SignIn(Ref<System::Delegate> callback)
{
    // IsInitialised also covers an authentication still running or already failed. A callback
    // passed in these cases is dropped without a call.
    if (IsAuthenticated() || NativeGameNetwork::IsInitialised())
        return;
    // Both handlers must be subscribed before Init, because the plug-in may answer inside that
    // call.
    WatchSignIn();
    if (callback)
    {
        auto held = std::make_shared<HeldDelegate>(callback.Get());
        auto token = std::make_shared<int>(0);
        *token = NativeGameNetwork::SubscribeAuthenticationFinished([token, held](const NativeGameNetwork::AuthenticationResult& result) {
            NativeGameNetwork::UnsubscribeAuthenticationFinished(*token);
            Ref<SignInResult> answer = ManagedNew<SignInResult>();
            answer->success = result.success;
            answer->errorText = ManagedStringNew(result.errorText.c_str());
            held->Call(answer);
        });
    }
    NativeGameNetwork::Init();
}

void GameNetworkManager::ReportScore(int32_t score)
{
    // A score reported while signed out is lost. Achievements differ: their stored marks are sent
    // after a later sign-in.
    if (IsAuthenticated())
        NativeGameNetwork::ReportScore(int64_t(score), Cpp(GetLeaderboardId()));
}

void GameNetworkManager::SubmitAchievement(Ref<ManagedString> id)
{
    if (IsAuthenticated())
        NativeGameNetwork::SubmitAchievement(Cpp(id), 100.0, true);
}

Ref<ManagedString> GameNetworkManager::GetLeaderboardId()
{
    // Without the manager in the scene there is no leaderboard to name.
    return Instance && Instance->leaderboardId ? Instance->leaderboardId : ManagedStringNew("");
}

void GameNetworkManager::ShowLeaderboard(Ref<ManagedString> id)
{
    if (IsAuthenticated())
        NativeGameNetwork::ShowLeaderboard(Cpp(id));
}

void GameNetworkManager::ShowLeaderboards()
{
    // Asks only for an initialised plug-in, so this view still opens after a failed sign-in.
    if (NativeGameNetwork::IsInitialised())
        NativeGameNetwork::ShowLeaderboards();
}

void GameNetworkManager::ShowAchievements()
{
    if (IsAuthenticated())
        NativeGameNetwork::ShowAchievements();
}

void GameNetworkManager::RegisterAchievements()
{
    const std::string list = achievementIdList;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = list.find(',', start);
        // For "a,,b" the commas at 1 and 2 give "a", an empty id and "b". An empty list still
        // registers one empty id.
        NativeGameNetwork::RegisterAchievement(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return;
        // After a trailing comma, start equals the length; substr accepts that and yields a last
        // empty id.
        start = comma + 1;
    }
}

namespace
{
using GameLiterals::kGameImage;
ManagedClassRegistration<GameNetworkManager::SignInResult> s_SignInResult(kGameImage, "", "GameNetworkManager/SignInResult", [](auto& c) {
    c.Field("success", &GameNetworkManager::SignInResult::success).Field("errorText", &GameNetworkManager::SignInResult::errorText);
});
ManagedClassRegistration<GameNetworkManager, VeltoEngine::MonoBehaviour> s_GameNetwork(kGameImage, "", "GameNetworkManager", [](auto& c) {
    c.StaticField("Instance", &GameNetworkManager::Instance)
        .Field("leaderboardId", &GameNetworkManager::leaderboardId)
        .Method("Awake", &GameNetworkManager::Awake)
        .Method("Start", &GameNetworkManager::Start)
        .Method("IsAuthenticated", &GameNetworkManager::IsAuthenticated)
        .Method("SignIn", &GameNetworkManager::SignIn)
        .Method("ReportScore", &GameNetworkManager::ReportScore)
        .Method("SubmitAchievement", &GameNetworkManager::SubmitAchievement)
        .Method("GetLeaderboardId", &GameNetworkManager::GetLeaderboardId)
        .Method("ShowLeaderboard", &GameNetworkManager::ShowLeaderboard)
        .Method("ShowLeaderboards", &GameNetworkManager::ShowLeaderboards)
        .Method("ShowAchievements", &GameNetworkManager::ShowAchievements)
        .Method("RegisterAchievements", &GameNetworkManager::RegisterAchievements);
});
} // namespace

VELTO_GAME_UNIT(GameNetworkManager)

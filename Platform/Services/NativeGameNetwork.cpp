/*
 * Imitates a platform game network in memory, backed by a small local file. The functions that
 * need state share one object through Get, which reads the file on its first use after a reset.
 * Init arranges one answer, which records the sign-in, saves it and then notifies the subscribers.
 * Until the player is authenticated, scores and achievements are logged but not kept.
 */
#include "Platform/Services/NativeGameNetwork.h"

#include <cstdio>
#include <utility>

#include "Platform/Services/FakeEvent.h"
#include "Runtime/Files/ShellFolders.h"

namespace NativeGameNetwork
{
namespace
{
using GameServiceFakes::Record;

struct State
{
    bool loaded = false;
    bool pathSet = false;
    std::string path;
    GameServiceFakes::StoredServices stored;
    bool authenticated = false;
    bool initialised = false;
    bool absent = false;
    AuthenticationResult answer{true, ""};
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
    std::set<std::string> registered;
    GameServiceFakes::FakeEvent<const AuthenticationResult&> finished;
};

void ResetState();

State& Get()
{
    // The comma registers the reset hook once, when the static is first built, and then yields the
    // initial State. Resetting assigns over this object, so the hook needs no second registration.
    static State state = (GameServiceFakes::AddResetHook(&ResetState), State());
    if (!state.loaded)
    {
        state.loaded = true;
        if (!state.pathSet)
        {
            const char* documents = ShellGetDocumentsPath();
            // A documents path of docs gives docs/ServiceFakes.txt. A null or empty one leaves
            // path empty, which turns off both loading and saving.
            state.path = documents && *documents ? std::string(documents) + "/ServiceFakes.txt" : std::string();
        }
        if (!state.path.empty())
            state.stored = GameServiceFakes::LoadStoredServices(state.path);
    }
    return state;
}

// The fresh State has loaded false, so the next Get reads the file again, and a path given to
// SetStorePath is forgotten.
void ResetState() { Get() = State(); }

void Save()
{
    State& state = Get();
    if (!state.path.empty())
        GameServiceFakes::SaveStoredServices(state.path, state.stored);
}

std::string Flag(bool value) { return value ? "true" : "false"; }
} // namespace

bool IsPlayerAuthenticated() { return Get().authenticated; }
bool IsInitialised() { return Get().initialised; }

void Init()
{
    Record("GameNetwork.Init()");
    State& state = Get();
    state.initialised = true;
    // The answer is fixed here, so a test control changed while it is pending affects only a later
    // Init.
    const AuthenticationResult result = state.absent ? AuthenticationResult{false, "game network not available"} : state.answer;
    GameServiceFakes::Answer(state.timing, [result] {
        State& now = Get();
        // The state is updated before Fire, so a handler that asks IsPlayerAuthenticated gets the
        // new answer.
        now.authenticated = result.success;
        now.stored.signedIn = result.success;
        Save();
        now.finished.Fire(result);
    });
}

int SubscribeAuthenticationFinished(std::function<void(const AuthenticationResult&)> handler)
{
    return Get().finished.Subscribe(std::move(handler));
}
void UnsubscribeAuthenticationFinished(int token) { Get().finished.Unsubscribe(token); }
int AuthenticationFinishedSubscriberCount() { return Get().finished.Count(); }

void RegisterAchievement(const std::string& id)
{
    Record("GameNetwork.RegisterAchievement(" + id + ")");
    Get().registered.insert(id);
}

void ReportScore(int64_t score, const std::string& leaderboardId)
{
    Record("GameNetwork.ReportScore(" + std::to_string(score) + ", " + leaderboardId + ")");
    State& state = Get();
    if (!state.authenticated)
        return;
    // The first score of a board is kept whatever its value, even a negative one. After that only
    // a higher one counts: with 100 stored, 80 and 100 change nothing and 120 is saved.
    auto best = state.stored.bestScores.find(leaderboardId);
    if (best == state.stored.bestScores.end() || score > best->second)
    {
        state.stored.bestScores[leaderboardId] = score;
        Save();
    }
}

void SubmitAchievement(const std::string& id, double percent, bool showBanner)
{
    char number[32];
    std::snprintf(number, sizeof(number), "%.1f", percent);
    Record("GameNetwork.SubmitAchievement(" + id + ", " + number + ", " + Flag(showBanner) + ")");
    State& state = Get();
    if (!state.authenticated)
        return;
    // Indexing creates a missing entry at 0, and percent can only raise it: 50 then 30 leaves 50.
    // The log rounds to one decimal, the stored value does not.
    double& stored = state.stored.achievements[id];
    if (percent > stored)
        stored = percent;
    Save();
}

void ShowLeaderboard(const std::string& leaderboardId) { Record("GameNetwork.ShowLeaderboard(" + leaderboardId + ")"); }
void ShowLeaderboards() { Record("GameNetwork.ShowLeaderboards()"); }
void ShowAchievements() { Record("GameNetwork.ShowAchievements()"); }

void SetAuthenticationResult(bool success, const std::string& errorText) { Get().answer = {success, errorText}; }
void SetAnswerTiming(GameServiceFakes::Timing timing) { Get().timing = timing; }
void SetAbsent(bool absent) { Get().absent = absent; }
void SetAuthenticated(bool authenticated)
{
    Get().authenticated = authenticated;
    if (authenticated)
        Get().initialised = true;
}
const std::set<std::string>& RegisteredAchievements() { return Get().registered; }
void SetStorePath(const std::string& path)
{
    State& state = Get();
    state.pathSet = true;
    state.path = path;
    // Replaces what is in memory without first saving it to the old path.
    state.stored = path.empty() ? GameServiceFakes::StoredServices() : GameServiceFakes::LoadStoredServices(path);
}
const GameServiceFakes::StoredServices& Stored() { return Get().stored; }
} // namespace NativeGameNetwork

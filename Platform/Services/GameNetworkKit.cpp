/*
 * Plays a game-network framework from settable data: an asynchronous request logs its call line at
 * once and queues a closure, which works out its answer from Data() only when RunNextHandler or
 * RunAllHandlers runs it. Data changed between a request and its delivery therefore decides the
 * answer. One process-wide State holds the data, the call log and the pending queue. Its mutex
 * covers the log, the queue, the load count and the leaderboards' loading flags, while Data()
 * hands out the data without taking it. The mutex is not held while a handler runs, so handlers
 * may send further requests.
 */
#include "Platform/Services/GameNetworkKit.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace GameNetworkKit
{
namespace
{
const char* const kClassNames[] = {"GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
                                   "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKLocalPlayer"};
const char* const kBundlePath = "/System/Library/Frameworks/GameKit.framework";

struct State
{
    std::mutex lock;
    KitData data;
    std::vector<std::string> calls;
    std::deque<std::function<void()>> pending;
    int bundleLoads = 0;
};
State& Get()
{
    static State state;
    return state;
}

// Takes the lock itself, so a caller must not already hold it: std::mutex is not recursive. Post
// has the same rule.
void Record(const std::string& call)
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    s.calls.push_back(call);
}
void Post(std::function<void()> handler)
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    s.pending.push_back(std::move(handler));
}
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
// %g keeps six significant digits and drops trailing zeros: 50.0 is logged as 50 and 33.3333333 as
// 33.3333.
std::string Number(double value)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}
} // namespace

KitData& Data() { return Get().data; }

void Reset()
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    // Assigned member by member because a State holds a mutex and cannot be assigned whole.
    // References from Data() stay valid and see the defaults.
    s.data = KitData();
    s.calls.clear();
    s.pending.clear();
    s.bundleLoads = 0;
}

bool LoadBundle(const std::string& path)
{
    // Recorded before the lock is taken, since Record locks the same mutex.
    Record("Kit.LoadBundle(" + Quoted(path) + ")");
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.bundleLoads;
    return !s.data.absent && path == kBundlePath;
}

int BundleLoadCount()
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.bundleLoads;
}

const void* LookupClass(const char* name)
{
    if (Data().absent || !name)
        return nullptr;
    for (const char* known : kClassNames)
        if (strcmp(known, name) == 0)
            return known;
    return nullptr;
}

std::string SystemVersion() { return Data().systemVersion; }
bool LocalPlayerAuthenticated() { return Data().authenticated; }
bool LocalPlayerUnderage() { return Data().underage; }
std::optional<std::string> LocalPlayerAlias() { return Data().alias; }
std::optional<std::string> LocalPlayerID() { return Data().playerID; }

void AuthenticateLocalPlayer(std::function<void(const Error*)> handler)
{
    Record("Kit.Authenticate()");
    Post([handler] {
        KitData& d = Data();
        // Set before the handler runs, so LocalPlayerAuthenticated already gives the new state
        // inside it; a failed sign-in also clears an earlier success.
        d.authenticated = d.authenticationSucceeds;
        // Lives on this closure's stack: the handler gets a pointer good only for the duration of
        // the call, and must copy what it keeps.
        const Error error{"not signed in"};
        handler(d.authenticationSucceeds ? nullptr : &error);
    });
}

void LoadPhoto(const std::string& playerID, int32_t size, std::function<void(const Image*, const Error*)> handler)
{
    Record("Kit.LoadPhoto(" + Quoted(playerID) + ", " + std::to_string(size) + ")");
    Post([playerID, handler] {
        const KitData& d = Data();
        std::optional<Image> photo;
        bool fails = false;
        if (playerID.empty())
        {
            photo = d.localPhoto;
            fails = d.localPhotoFails;
        }
        else
            for (const Player& p : d.players)
                if (p.playerID && *p.playerID == playerID)
                {
                    // The search goes on after a match, so with two players under one identifier
                    // the later one decides both the photo and the failure.
                    photo = p.photo;
                    fails = p.photoFails;
                }
        const Error error{"no photo"};
        handler(photo ? &*photo : nullptr, fails ? &error : nullptr);
    });
}

void LoadFriendIDs(std::function<void(const std::vector<std::string>*, const Error*)> handler)
{
    Record("Kit.LoadFriendIDs()");
    Post([handler] {
        const std::optional<std::vector<std::string>> ids = Data().friendIDs;
        const Error error{"friends unavailable"};
        handler(ids ? &*ids : nullptr, ids ? nullptr : &error);
    });
}

void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>*, const Error*)> handler)
{
    std::string list;
    for (const std::string& id : ids)
        list += (list.empty() ? "" : ", ") + Quoted(id);
    Record("Kit.LoadPlayers(" + list + ")");
    Post([ids, handler] {
        const KitData& d = Data();
        if (d.playersFail)
        {
            const Error error{"players unavailable"};
            handler(nullptr, &error);
            return;
        }
        std::vector<Player> found;
        // Results follow the order of the requested identifiers, not of the data. An unknown
        // identifier is skipped without an error, and one asked for twice is found twice.
        for (const std::string& id : ids)
            for (const Player& p : d.players)
                if (p.playerID && *p.playerID == id)
                    found.push_back(p);
        handler(&found, nullptr);
    });
}

void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>*, const Error*)> handler)
{
    Record("Kit.LoadAchievementDescriptions()");
    Post([handler] {
        const std::optional<std::vector<AchievementDescription>> list = Data().descriptions;
        const Error error{"descriptions unavailable"};
        handler(list ? &*list : nullptr, list ? nullptr : &error);
    });
}

void LoadDescriptionImage(const std::string& identifier, std::function<void(const Image*, const Error*)> handler)
{
    Record("Kit.LoadDescriptionImage(" + Quoted(identifier) + ")");
    Post([identifier, handler] {
        std::optional<Image> image;
        bool fails = false;
        // With descriptions unset or the identifier unknown, the handler gets neither an image nor
        // an error.
        if (Data().descriptions)
            for (const AchievementDescription& d : *Data().descriptions)
                if (d.identifier && *d.identifier == identifier)
                {
                    image = d.image;
                    fails = d.imageFails;
                }
        const Error error{"no image"};
        handler(image ? &*image : nullptr, fails ? &error : nullptr);
    });
}

void LoadAchievements(std::function<void(const std::vector<Achievement>*, const Error*)> handler)
{
    Record("Kit.LoadAchievements()");
    Post([handler] {
        const std::optional<std::vector<Achievement>> list = Data().achievements;
        const Error error{"achievements unavailable"};
        handler(list ? &*list : nullptr, list ? nullptr : &error);
    });
}

void ReportAchievement(const Achievement& achievement, std::function<void(const Error*)> handler)
{
    Record("Kit.ReportAchievement(" + Quoted(achievement.identifier) + ", " + Number(achievement.percentComplete) +
           (achievement.showsCompletionBanner ? ", banner" : "") + ")");
    Post([achievement, handler] {
        KitData& d = Data();
        if (d.reportFails)
        {
            const Error error{"report refused"};
            handler(&error);
            return;
        }
        // Only accepted reports are kept, and before the handler runs, so it can already find its
        // own report here.
        d.reportedAchievements.push_back(achievement);
        handler(nullptr);
    });
}

void ResetAchievements(std::function<void(const Error*)> handler)
{
    Record("Kit.ResetAchievements()");
    Post([handler] {
        const Error error{"reset refused"};
        handler(Data().resetFails ? &error : nullptr);
    });
}

void ReportScore(const Score& score, std::function<void(const Error*)> handler)
{
    Record("Kit.ReportScore(" + Quoted(score.category.value_or("")) + ", " + std::to_string(score.value) + ")");
    Post([score, handler] {
        KitData& d = Data();
        if (d.reportFails)
        {
            const Error error{"report refused"};
            handler(&error);
            return;
        }
        d.reportedScores.push_back(score);
        handler(nullptr);
    });
}

void LoadScores(std::shared_ptr<Leaderboard> board, std::function<void(const std::vector<Score>*, const Error*)> handler)
{
    std::string players;
    for (const std::string& id : board->playerIDs)
        players += ", " + Quoted(id);
    Record("Kit.LoadScores(" + Quoted(board->category) + ", time " + std::to_string(board->timeScope) + ", players " +
           std::to_string(board->playerScope) + ", range " + std::to_string(board->from) + " " + std::to_string(board->count) +
           players + ")");
    {
        // Raised before the closure is queued, so another thread that runs it cannot clear the
        // flag first and leave it stuck at true.
        std::lock_guard<std::mutex> hold(Get().lock);
        board->loading = true;
    }
    // The closure shares ownership, so the board outlives the request even if the caller lets go
    // of it.
    Post([board, handler] {
        const KitData& d = Data();
        {
            // Cleared for failure and success alike, and in a scope of its own so the lock is
            // released before the handler, which may call IsLoading.
            std::lock_guard<std::mutex> hold(Get().lock);
            board->loading = false;
        }
        if (!d.scores)
        {
            const Error error{"scores unavailable"};
            handler(nullptr, &error);
            return;
        }
        board->title = d.leaderboardTitle;
        board->maxRange = d.maxRange;
        board->localPlayerScore = d.localPlayerScore;
        // Points at the kit's own list, not a copy, so it holds only while Data().scores is left
        // unchanged. The board is filled in first, so the handler can read both.
        handler(&*d.scores, nullptr);
    });
}

bool IsLoading(const Leaderboard& board)
{
    std::lock_guard<std::mutex> hold(Get().lock);
    return board.loading;
}

void PresentView(const std::string& view) { Record("Kit.PresentView(" + view + ")"); }
void DismissView() { Record("Kit.DismissView()"); }

std::vector<std::string> Calls()
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.calls;
}

void ClearCalls()
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    s.calls.clear();
}

int PendingHandlers()
{
    State& s = Get();
    std::lock_guard<std::mutex> hold(s.lock);
    return int(s.pending.size());
}

bool RunNextHandler(HandlerThread thread)
{
    std::function<void()> handler;
    {
        State& s = Get();
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.pending.empty())
            return false;
        // Moved out and unlinked under the lock but run after its release, because a handler that
        // posts or records would otherwise deadlock on the same mutex.
        handler = std::move(s.pending.front());
        s.pending.pop_front();
    }
    // The worker is joined at once, so on either path the handler has finished when this returns,
    // and handlers run from one thread never overlap.
    if (thread == HandlerThread::Main)
        handler();
    else
        std::thread(handler).join();
    return true;
}

void RunAllHandlers(HandlerThread thread)
{
    while (RunNextHandler(thread))
    {
    }
}
} // namespace GameNetworkKit

// The glue's operations: the local player, friends and users; achievements and progress; scores
// and leaderboard loads. Requests go to the framework only through its bound classes, so with the
// framework missing they are messages to nothing. Completion handlers may run on any thread: they
// attach it to the script runtime and touch shared state only under the queue's mutex.
#include "Runtime/GameNetwork/GameNetworkGlue.h"
#include "Runtime/GameNetwork/GameNetworkShared.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Services/GameNetworkKit.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadRegistry.h"

namespace Kit = GameNetworkKit;

namespace
{
// Turns each script request into a framework call whose completion handler carries the answer
// back. Player and description lists go out in steps: a clear with the count, one record for each
// index, pictures as they arrive, and finally a queued trigger. Achievement and score lists go out
// as one array instead. A progress cache decides whether a reported progress is worth sending, and
// both kinds of score request run through StartScoresLoad. Handlers can overlap, so pictures are
// counted per load, while the cache and the view flags sit in one record under the shared mutex.
const char* const kAuthenticate = "AuthenticateCallbackWrapper";
const char* const kClearFriends = "ClearFriends";
const char* const kSetFriends = "SetFriends";
const char* const kSetFriendImage = "SetFriendImage";
const char* const kTriggerFriends = "TriggerFriendsCallbackWrapper";
// Called at once when the local player is not authenticated; the outcome of a friends load that
// did start is queued under kTriggerFriends instead.
const char* const kFriendsRefused = "FriendsCallbackWrapper";
const char* const kClearUsers = "ClearUsers";
const char* const kSetUser = "SetUser";
const char* const kSetUserImage = "SetUserImage";
const char* const kTriggerUsers = "TriggerUsersCallbackWrapper";
const char* const kClearDescriptions = "ClearAchievementDescriptions";
const char* const kSetDescription = "SetAchievementDescription";
const char* const kSetDescriptionImage = "SetAchievementDescriptionImage";
const char* const kTriggerDescriptions = "TriggerAchievementDescriptionCallback";
const char* const kAchievements = "AchievementCallbackWrapper";
const char* const kProgress = "ProgressCallbackWrapper";
const char* const kReset = "TriggerResetAchievementCallback";
const char* const kScore = "ScoreCallbackWrapper";
const char* const kScoreLoader = "ScoreLoaderCallbackWrapper";
const char* const kLeaderboard = "LeaderboardCallbackWrapper";

// Guarded by GameCenterMutex().
struct Operations
{
    // Without a value the achievements are still unknown and a progress report loads them first;
    // an empty map means they are known and there are none.
    std::optional<std::map<std::string, Kit::Achievement>> progressCache;
    bool showDefaultAchievementBanner = false;
    bool achievementsViewShown = false;
    bool leaderboardViewShown = false;
};
Operations& Ops()
{
    static Operations operations;
    return operations;
}

// Two record classes are told apart here: "GcScoreData" gets the score class, and another name
// gets the achievement class if the manager has it. A third record type needs its own case.
ScriptingClassPtr RecordClass(const char* name)
{
    if (MonoManager* manager = GetMonoManager())
    {
        const CommonScriptingClasses& common = manager->GetCommonClasses();
        ScriptingClassPtr known = strcmp(name, "GcScoreData") == 0 ? common.gcScoreData : common.gcAchievementData;
        if (known)
            return known;
    }
    return FindScriptingClass("VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", name);
}

// A script array of native records, zeroed; null when the record class is missing.
template<typename Record>
ScriptingArrayPtr NewRecordArray(const char* className, size_t count, Record*& elements)
{
    // Cleared first, so a missing class or a count of 0 leaves it null; callers test it before
    // they write a record.
    elements = nullptr;
    ScriptingClassPtr klass = RecordClass(className);
    if (!klass)
    {
        ErrorString("The game network's record class is missing from the script classes");
        return nullptr;
    }
    ScriptingArrayPtr array = ScriptingArrayNew(klass, int64_t(count));
    // Gives the address of the first record; the rest follow at steps of sizeof(Record), so the
    // native struct must have the script record's size and layout.
    if (array && count)
        elements = static_cast<Record*>(ScriptingArrayElementAddress(array, 0, int32_t(sizeof(Record))));
    return array;
}

int32_t SecondsSince1970(double seconds)
{
    // Written as a negated range test so that NaN also fails it and gives 0; converting a value
    // outside the int32_t range would be undefined. Inside the range the fraction is dropped
    // toward zero: 1.9 gives 1 and -1.5 gives -1.
    if (!(seconds > -2147483648.0 && seconds < 2147483648.0))
        return 0;
    return int32_t(std::trunc(seconds));
}

// The players' completion: friends 1 (or 0 for a load that failed), users without argument.
void TriggerPlayersCallback(bool friends, bool succeeded)
{
    if (friends)
        QueueGameCenterResult(kTriggerFriends, succeeded ? 1 : 0);
    else
        QueueGameCenterCall(kTriggerUsers);
}

// Hands a loaded player list to the scripts and makes sure the final trigger is queued once.
// Before system version 5.0 a record already carries the default picture, and the trigger follows
// the loop. From 5.0 on the records go out without one, and the last photo handler to finish
// queues the trigger.
void ProcessUsers(const std::vector<Kit::Player>& players, bool friends)
{
    const int32_t n = int32_t(players.size());
    InvokeGameCenterCallbackInt(friends ? kClearFriends : kClearUsers, n);
    const bool photos = SystemVersionAtLeast("5.0");
    // Each load counts its own photos, so overlapping loads each complete once.
    std::shared_ptr<int32_t> arrived = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < n; ++i)
    {
        const Kit::Player& player = players[size_t(i)];
        // The image stays null when a photo load follows; SetFriendImage or SetUserImage then
        // supplies it under the same index.
        GcUserProfileDataNative record{NewScriptString(player.alias), NewScriptString(player.playerID), player.isFriend ? 1 : 0,
                                       photos ? nullptr : CreateDefaultPlayerImage()};
        InvokeGameCenterCallbackRecord(friends ? kSetFriends : kSetUser, &record, i);
        if (!photos)
            continue;
        // The handler can run after this function has returned, so it captures by value and shares
        // the counter instead of referring to locals.
        Kit::LoadPhoto(player.playerID.value_or(""), 0, [i, n, friends, arrived](const Kit::Image* image, const Kit::Error* error) {
            ScriptingThreadAttachScope attach;
            // Handed over before this photo is counted. The trigger is queued by whichever handler
            // counts last, so by then the pictures of the others have been delivered too.
            InvokeGameCenterCallbackObject(friends ? kSetFriendImage : kSetUserImage, PlayerPhotoToTexture(image, error), i);
            bool last = false;
            {
                Mutex::AutoLock hold(GameCenterMutex());
                // Raised and compared under one hold of the mutex, so exactly one handler sees the
                // full count: with three players they see 1, 2 and 3, and the third queues the
                // trigger.
                last = ++*arrived == n;
            }
            if (last)
                TriggerPlayersCallback(friends, true);
        });
    }
    // With no players or no photo loads there is no handler left to queue the trigger, so it is
    // queued here.
    if (n == 0 || !photos)
        TriggerPlayersCallback(friends, true);
}

// Friends and other users share this path, and the flag picks which script methods hear of it. An
// empty list is a finished load and is answered without asking the framework.
void LoadUsers(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        TriggerPlayersCallback(friends, true);
        return;
    }
    if (!GKPlayerClass())
        return;
    Kit::LoadPlayers(ids, [friends](const std::vector<Kit::Player>* players, const Kit::Error* error) {
        ScriptingThreadAttachScope attach;
        // A failed load clears and sets nothing: friends get a 0, while the users' trigger carries
        // no value.
        if (error || !players)
            TriggerPlayersCallback(friends, false);
        else
            ProcessUsers(*players, friends);
    });
}

// The handler needs no attach scope because it just queues a number; the script call happens
// later, in ProcessGameCenterCallbacks.
void ReportAchievement(const Kit::Achievement& achievement)
{
    if (!GKAchievementClass())
        return;
    Kit::ReportAchievement(achievement, [](const Kit::Error* error) { QueueGameCenterResult(kProgress, error ? 0 : 1); });
}

// One try against the cache: a progress not above the known one is not sent and answers 0.
void ReportProgressWithCache(double progress, const std::string& identifier)
{
    // Filled in under the mutex and sent after it is released, so the framework is not called with
    // the lock held. It is a copy, so later changes to the cache do not touch it.
    std::optional<Kit::Achievement> send;
    {
        Mutex::AutoLock hold(GameCenterMutex());
        Operations& ops = Ops();
        if (!ops.progressCache)
            ops.progressCache.emplace();
        auto found = ops.progressCache->find(identifier);
        if (found != ops.progressCache->end())
        {
            Kit::Achievement& cached = found->second;
            // Sends when the known progress is below both 100 and the new value. With 40 known, 60
            // is sent while 40 and 30 are not; once 100 is known, even 120 is not sent.
            if (!(cached.percentComplete >= 100.0 || cached.percentComplete >= progress))
            {
                // Raised before the report goes out, so an equal report made while this one is
                // under way is not sent a second time.
                cached.percentComplete = progress;
                send = cached;
            }
        }
        else
        {
            PrintConsole("Looking for %s, cache count is %zu\n", identifier.c_str(), ops.progressCache->size());
            Kit::Achievement created;
            created.identifier = identifier;
            created.percentComplete = progress;
            // The setting is copied when an achievement first enters the cache here; one already
            // cached goes out with the value it was stored with.
            if (SystemVersionAtLeast("5.0"))
                created.showsCompletionBanner = ops.showDefaultAchievementBanner;
            (*ops.progressCache)[identifier] = created;
            send = created;
        }
    }
    if (send)
        ReportAchievement(*send);
    else
        QueueGameCenterResult(kProgress, 0);
}

// Owns one strong handle and frees it when destroyed. It is passed around by shared_ptr because a
// copy would free the same handle twice; the handle goes when the last holder, normally the load's
// handler, is dropped.
struct LoadOwner
{
    ScriptingGCHandle handle = 0;
    ~LoadOwner()
    {
        if (handle)
            ScriptingGCHandleFree(handle);
    }
};

// Calls an instance method on the owner, where the static callbacks go to the platform class. data
// is untyped so that one function serves structs, numbers, strings and arrays; add must cast it
// back to what the caller passed.
void InvokeOnOwner(ScriptingObjectPtr owner, const char* name, void (*add)(ScriptingArgumentList&, void*), void* data)
{
    ScriptingInvocation invocation(owner, name);
    if (!invocation.method)
        return;
    add(invocation.arguments, data);
    // Only a method whose parameters match is called.
    CheckedInvoke(invocation);
}

void FillScore(const Kit::Score& score, GcScoreDataNative& record)
{
    record.category = NewScriptString(score.category);
    record.formattedValue = NewScriptString(score.formattedValue);
    record.playerID = NewScriptString(score.playerID);
    // Made unsigned before it is split, so the halves are plain bit patterns. 5000000000 gives
    // high 1 and low 705032704; -1 gives high -1 and low 0xFFFFFFFF.
    const uint64_t value = uint64_t(score.value);
    record.valueLow = uint32_t(value & 0xFFFFFFFFu);
    record.valueHigh = int32_t(uint32_t(value >> 32));
    record.date = SecondsSince1970(score.date);
    record.rank = score.rank;
}

void DeliverLeaderboardDetails(const Kit::Leaderboard& board, ScriptingObjectPtr owner)
{
    // A board may come without a score for the local player; SetLocalScore is then skipped, while
    // the range and the title are still delivered.
    if (board.localPlayerScore)
    {
        GcScoreDataNative record{};
        FillScore(*board.localPlayerScore, record);
        InvokeOnOwner(owner, "SetLocalScore", [](ScriptingArgumentList& a, void* r) { a.AddStruct(r); }, &record);
    }
    // Copied into a local because the board is const and InvokeOnOwner takes a pointer to mutable
    // data.
    uint32_t maxRange = board.maxRange;
    InvokeOnOwner(owner, "SetMaxRange", [](ScriptingArgumentList& a, void* v) { a.AddInt(int32_t(*static_cast<uint32_t*>(v))); },
                  &maxRange);
    // The string itself is passed as data, not the address of the variable, so the lambda casts it
    // without following a pointer.
    ScriptingStringPtr title = NewScriptString(board.title);
    InvokeOnOwner(owner, "SetTitle", [](ScriptingArgumentList& a, void* t) { a.AddString(static_cast<ScriptingStringPtr>(t)); }, title);
}

// Starts the load for both kinds of score request. A leaderboard load fills its owner through
// instance methods and ends with a queued 0 or 1; a plain load hands its array at once to the
// static score callback. The handler holds the board too, so the board outlives a loader released
// while the load is pending.
void StartScoresLoad(std::shared_ptr<Kit::Leaderboard> board, ScriptingObjectPtr owner, bool leaderboardLoad)
{
    // The pending load keeps its owner alive until its handler has run.
    std::shared_ptr<LoadOwner> keep = std::make_shared<LoadOwner>();
    if (owner)
        keep->handle = ScriptingGCHandleNew(owner);
    Kit::LoadScores(board, [board, keep, leaderboardLoad](const std::vector<Kit::Score>* scores, const Kit::Error* error) {
        ScriptingThreadAttachScope attach;
        if (error || !scores)
        {
            PrintConsole("Failed to load scores %s\n", error ? error->description.c_str() : "");
            if (leaderboardLoad)
                QueueGameCenterResult(kLeaderboard, 0);
            else
            {
                // A failed load hands over no records rather than unfilled ones.
                GcScoreDataNative* none = nullptr;
                InvokeGameCenterCallbackArray(kScoreLoader, NewRecordArray("GcScoreData", 0, none));
            }
            return;
        }
        GcScoreDataNative* elements = nullptr;
        ScriptingArrayPtr array = NewRecordArray("GcScoreData", scores->size(), elements);
        // elements is null when the record class is missing, and the loop then does nothing.
        for (size_t i = 0; elements && i < scores->size(); ++i)
        {
            const Kit::Score& score = (*scores)[i];
            PrintConsole("Nr %d: %s - %s - %g\n", int(i), score.playerID.value_or("").c_str(), score.formattedValue.value_or("").c_str(),
                         score.date);
            FillScore(score, elements[i]);
        }
        if (!leaderboardLoad)
        {
            InvokeGameCenterCallbackArray(kScoreLoader, array);
            return;
        }
        // The owner gets its scores, range and title before the result is queued, so it is already
        // filled when the script hears of success.
        if (ScriptingObjectPtr target = keep->handle ? ScriptingGCHandleGetTarget(keep->handle) : nullptr)
        {
            InvokeOnOwner(target, "SetScores", [](ScriptingArgumentList& a, void* r) { a.AddArray(static_cast<ScriptingArrayPtr>(r)); },
                          array);
            DeliverLeaderboardDetails(*board, target);
        }
        QueueGameCenterResult(kLeaderboard, 1);
    });
}
} // namespace

// Shares the board with the pending handler, so deleting the loader does not pull the board from
// under a running load.
struct GcLeaderboardLoader
{
    std::shared_ptr<Kit::Leaderboard> board;
};

// The local player, friends and users.

void GameCenterAuthenticate(GameCenterStateRecord& state)
{
    if (!state.enabled)
    {
        InvokeGameCenterCallbackInt(kAuthenticate, 0);
        return;
    }
    if (GameCenterIsAuthenticated(state))
    {
        InvokeGameCenterCallbackInt(kAuthenticate, 1);
        return;
    }
    if (!GKLocalPlayerClass())
        return;
    Kit::AuthenticateLocalPlayer([](const Kit::Error*) {
        ScriptingThreadAttachScope attach;
        // The handler ignores the error it is given and asks the player's actual state, which
        // alone decides between 0 and 1.
        if (!Kit::LocalPlayerAuthenticated())
        {
            QueueGameCenterResult(kAuthenticate, 0);
            return;
        }
        if (!SystemVersionAtLeast("5.0"))
        {
            // Stored before the result is queued, so a script that asks for the picture in its
            // callback finds it.
            SetPlayerImage(CreateDefaultPlayerImage());
            QueueGameCenterResult(kAuthenticate, 1);
            return;
        }
        Kit::LoadPhoto("", 0, [](const Kit::Image* photo, const Kit::Error* error) {
            ScriptingThreadAttachScope attachPhoto;
            // A photo that fails does not undo the login: PlayerPhotoToTexture turns an error into
            // the default picture, and 1 is queued either way.
            SetPlayerImage(PlayerPhotoToTexture(photo, error));
            QueueGameCenterResult(kAuthenticate, 1);
        });
    });
}

// enabled is tested first, so with the network off the framework is not asked; the name,
// identifier and age queries below follow the same order.
bool GameCenterIsAuthenticated(GameCenterStateRecord& state)
{
    return state.enabled && GKLocalPlayerClass() && Kit::LocalPlayerAuthenticated();
}

// Gives an empty string both when the network is unusable and when the player has no alias, so
// callers cannot tell the two apart.
std::string GameCenterGetUserName(GameCenterStateRecord& state)
{
    return state.enabled && GKLocalPlayerClass() ? Kit::LocalPlayerAlias().value_or("") : std::string();
}

std::string GameCenterGetUserID(GameCenterStateRecord& state)
{
    return state.enabled && GKLocalPlayerClass() ? Kit::LocalPlayerID().value_or("") : std::string();
}

bool GameCenterIsUnderage(GameCenterStateRecord& state)
{
    return state.enabled && GKLocalPlayerClass() && Kit::LocalPlayerUnderage();
}

// Held from the test to the store, the mutex keeps a photo that arrives meanwhile from being
// overwritten by the default. When the player is not authenticated, or no picture is stored yet, a
// new default takes the place of whatever handle was there.
ScriptingObjectPtr GameCenterGetUserImage(GameCenterStateRecord& state)
{
    Mutex::AutoLock hold(GameCenterMutex());
    if (GameCenterIsAuthenticated(state))
        if (ScriptingObjectPtr image = PlayerImage())
            return image;
    ScriptingObjectPtr image = CreateDefaultPlayerImage();
    SetPlayerImage(image);
    return image;
}

// Works in two loads: the friends' identifiers first, then the players behind them through
// LoadUsers. The refusal for an unauthenticated player is called at once on the calling thread.
void GameCenterLoadFriends(GameCenterStateRecord& state)
{
    if (!GameCenterIsAuthenticated(state))
    {
        InvokeGameCenterCallbackInt(kFriendsRefused, 0);
        return;
    }
    Kit::LoadFriendIDs([](const std::vector<std::string>* ids, const Kit::Error* error) {
        ScriptingThreadAttachScope attach;
        // A failed identifier load is a failure, not an empty friends list.
        if (error || !ids)
            TriggerPlayersCallback(true, false);
        else
            LoadUsers(*ids, true);
    });
}

void GameCenterLoadUsers(const std::vector<std::string>& playerIDs) { LoadUsers(playerIDs, false); }

// Achievements.

void GameCenterLoadAchievementDescriptions()
{
    if (!GKAchievementDescriptionClass())
        return;
    Kit::LoadAchievementDescriptions([](const std::vector<Kit::AchievementDescription>* descriptions, const Kit::Error* error) {
        ScriptingThreadAttachScope attach;
        if (error || !descriptions)
        {
            PrintConsole("Failed to load achievement descriptions %s\n", error ? error->description.c_str() : "");
            // Two queued entries, so the scripts get the clear with 0 on one frame and the trigger
            // on a later one, in that order.
            QueueGameCenterResult(kClearDescriptions, 0);
            QueueGameCenterCall(kTriggerDescriptions);
            return;
        }
        const int32_t n = int32_t(descriptions->size());
        // Called at once rather than queued, since the records below are also set at once and a
        // queued clear would come after them.
        InvokeGameCenterCallbackInt(kClearDescriptions, n);
        if (n == 0)
        {
            QueueGameCenterCall(kTriggerDescriptions);
            return;
        }
        // One counter for this load, shared by its n image handlers, so a second load running at
        // the same time does not disturb it.
        std::shared_ptr<int32_t> arrived = std::make_shared<int32_t>(0);
        for (int32_t i = 0; i < n; ++i)
        {
            const Kit::AchievementDescription& d = (*descriptions)[size_t(i)];
            // The image field is null at first; the image handler supplies it later under the same
            // index.
            GcAchievementDescriptionDataNative record{NewScriptString(d.identifier), NewScriptString(d.title), nullptr,
                                                      NewScriptString(d.achievedDescription), NewScriptString(d.unachievedDescription),
                                                      d.hidden ? 1 : 0, d.maximumPoints};
            InvokeGameCenterCallbackRecord(kSetDescription, &record, i);
            Kit::LoadDescriptionImage(d.identifier.value_or(""), [i, n, arrived](const Kit::Image* image, const Kit::Error* failed) {
                ScriptingThreadAttachScope attachImage;
                bool last = false;
                {
                    Mutex::AutoLock hold(GameCenterMutex());
                    // A failed image is counted as well; otherwise one failure would keep the
                    // total below n and the trigger would not come.
                    last = ++*arrived == n;
                }
                // An error leaves the description without a picture. No image and no error goes
                // through ImageToTexture with an empty image, which gives a 1 x 1 texture.
                if (!failed)
                    InvokeGameCenterCallbackObject(kSetDescriptionImage, ImageToTexture(image ? *image : Kit::Image()), i);
                if (last)
                    QueueGameCenterCall(kTriggerDescriptions);
            });
        }
    });
}

void GameCenterLoadAchievements()
{
    if (!GKAchievementClass())
        return;
    Kit::LoadAchievements([](const std::vector<Kit::Achievement>* achievements, const Kit::Error* error) {
        ScriptingThreadAttachScope attach;
        GcAchievementDataNative* elements = nullptr;
        if (error || !achievements)
        {
            PrintConsole("Failed to load achievements %s\n", error ? error->description.c_str() : "");
            // A failed load still calls the script, with an empty array, and leaves the progress
            // cache as it was.
            InvokeGameCenterCallbackArray(kAchievements, NewRecordArray("GcAchievementData", 0, elements));
            return;
        }
        ScriptingArrayPtr array = NewRecordArray("GcAchievementData", achievements->size(), elements);
        {
            Mutex::AutoLock hold(GameCenterMutex());
            Operations& ops = Ops();
            // Replaces the old map with an empty one, so achievements the new list no longer has
            // drop out instead of lingering.
            ops.progressCache.emplace();
            for (size_t i = 0; i < achievements->size(); ++i)
            {
                const Kit::Achievement& a = (*achievements)[i];
                PrintConsole("Nr %d: %s - %d - %g\n", int(i), a.identifier.c_str(), int(a.completed), a.lastReportedDate);
                (*ops.progressCache)[a.identifier] = a;
                // The cache entry is stored before this test, so a missing record class costs the
                // scripts their array but not the cache.
                if (elements)
                    elements[i] = GcAchievementDataNative{NewScriptString(a.identifier), a.percentComplete, a.completed ? 1 : 0,
                                                          a.hidden ? 1 : 0, SecondsSince1970(a.lastReportedDate)};
            }
        }
        InvokeGameCenterCallbackArray(kAchievements, array);
    });
}

void GameCenterReportProgress(const std::string& identifier, double progress)
{
    bool cached = false;
    {
        Mutex::AutoLock hold(GameCenterMutex());
        cached = Ops().progressCache.has_value();
    }
    // With a cache one try gives the one result; without one the achievements are loaded first.
    if (cached)
    {
        ReportProgressWithCache(progress, identifier);
        return;
    }
    if (!GKAchievementClass())
        return;
    Kit::LoadAchievements([identifier, progress](const std::vector<Kit::Achievement>* achievements, const Kit::Error* error) {
        // Without the list there is nothing to compare with, so the report is answered with 0 and
        // the cache stays unset, which lets the next report try the load again.
        if (error || !achievements)
        {
            QueueGameCenterResult(kProgress, 0);
            return;
        }
        {
            Mutex::AutoLock hold(GameCenterMutex());
            Operations& ops = Ops();
            // Another report or load may have made the cache while this one was pending. That
            // cache is kept, since it can hold progress newer than this answer: of two early
            // reports, the second is compared with what the first stored.
            if (!ops.progressCache)
            {
                ops.progressCache.emplace();
                for (const Kit::Achievement& a : *achievements)
                    (*ops.progressCache)[a.identifier] = a;
            }
        }
        ReportProgressWithCache(progress, identifier);
    });
}

void GameCenterResetAllAchievements()
{
    if (!GKAchievementClass())
        return;
    Kit::ResetAchievements([](const Kit::Error* error) { QueueGameCenterResult(kReset, error ? 0 : 1); });
}

// Takes effect for achievements that a progress report adds to the cache from now on; those
// already cached are left alone.
void GameCenterSetShowDefaultAchievementBanner(bool show)
{
    Mutex::AutoLock hold(GameCenterMutex());
    Ops().showDefaultAchievementBanner = show;
}

void GameCenterShowAchievementsUI()
{
    Mutex::AutoLock hold(GameCenterMutex());
    if (Ops().achievementsViewShown || !GKAchievementViewControllerClass())
        return;
    // Set before the view is shown and cleared when it finishes, so repeated calls in between do
    // not present a second one.
    Ops().achievementsViewShown = true;
    Kit::PresentView("achievements");
}

// Has to run when the view closes; until the flag is cleared, GameCenterShowAchievementsUI returns
// without showing anything.
void GameCenterAchievementsViewFinished()
{
    Mutex::AutoLock hold(GameCenterMutex());
    Ops().achievementsViewShown = false;
    Kit::DismissView();
}

// -1 means that no cache exists yet, 0 that it exists and is empty.
int GameCenterProgressCacheCount()
{
    Mutex::AutoLock hold(GameCenterMutex());
    return Ops().progressCache ? int(Ops().progressCache->size()) : -1;
}

// Scores and leaderboards.

void GameCenterReportScore(int64_t score, const std::string& category)
{
    if (!GKScoreClass())
        return;
    Kit::Score report;
    report.category = category;
    report.value = score;
    Kit::ReportScore(report, [](const Kit::Error* error) { QueueGameCenterResult(kScore, error ? 0 : 1); });
}

// Asks for one score starting at position 1 and has no owner, so the result goes to the static
// score callback. No loader is made either; the pending handler is what keeps the board alive.
void GameCenterLoadScores(const std::string& category)
{
    if (!GKLeaderboardClass())
        return;
    std::shared_ptr<Kit::Leaderboard> board = std::make_shared<Kit::Leaderboard>();
    board->category = category;
    board->timeScope = 2;
    board->from = 1;
    board->count = 1;
    StartScoresLoad(board, nullptr, false);
}

namespace
{
GcLeaderboardLoader* StartLeaderboardLoad(ScriptingObjectPtr owner, std::shared_ptr<Kit::Leaderboard> board, const std::string& category,
                                          int32_t from, int32_t count, int32_t playerScope, int32_t timeScope)
{
    board->category = category;
    board->timeScope = timeScope;
    board->playerScope = playerScope;
    board->from = from;
    board->count = count;
    // Made whether or not the framework is there, so the script gets an object to query and
    // release even when no load was started. The caller owns it and gives it back through
    // GameCenterReleaseLeaderboard.
    GcLeaderboardLoader* loader = new GcLeaderboardLoader{board};
    if (GKLeaderboardClass())
        StartScoresLoad(board, owner, true);
    return loader;
}
} // namespace

GcLeaderboardLoader* GameCenterLoadLeaderboard(ScriptingObjectPtr owner, const std::string& category, int32_t from, int32_t count,
                                               int32_t playerScope, int32_t timeScope)
{
    return StartLeaderboardLoad(owner, std::make_shared<Kit::Leaderboard>(), category, from, count, playerScope, timeScope);
}

// The player list is put on the board before the load starts. The range, from 1 with a count of
// 10, and the player scope are fixed here, so a script cannot choose them for this kind of load.
GcLeaderboardLoader* GameCenterLoadLeaderboardWithUsers(ScriptingObjectPtr owner, const std::string& category, int32_t timeScope,
                                                        const std::vector<std::string>& playerIDs)
{
    std::shared_ptr<Kit::Leaderboard> board = std::make_shared<Kit::Leaderboard>();
    board->playerIDs = playerIDs;
    board->byPlayers = true;
    return StartLeaderboardLoad(owner, board, category, 1, 10, 0, timeScope);
}

bool GameCenterLeaderboardLoading(const GcLeaderboardLoader* loader) { return loader && Kit::IsLoading(*loader->board); }

// Deletes the loader's share alone: a pending load keeps the board and the owner's handle and
// still delivers its result. Null is allowed, since deleting null does nothing.
void GameCenterReleaseLeaderboard(GcLeaderboardLoader* loader) { delete loader; }

void GameCenterShowLeaderboardUI()
{
    Mutex::AutoLock hold(GameCenterMutex());
    if (Ops().leaderboardViewShown || !GKLeaderboardViewControllerClass())
        return;
    Ops().leaderboardViewShown = true;
    // Without a category the platform's default board shows; the time scope is not applied.
    Kit::PresentView("leaderboard");
}

// Shares its flag with the general leaderboard view, so just one of the two can be open. The
// request is a single text: "scores" with scope 1 becomes leaderboard "scores" time 1.
void GameCenterShowSpecificLeaderboardUI(const std::string& leaderboard, int32_t timeScope)
{
    Mutex::AutoLock hold(GameCenterMutex());
    if (Ops().leaderboardViewShown || !GKLeaderboardViewControllerClass())
        return;
    Ops().leaderboardViewShown = true;
    Kit::PresentView("leaderboard \"" + leaderboard + "\" time " + std::to_string(timeScope));
}

// Ends both the general and the specific leaderboard view, since they share one flag.
void GameCenterLeaderboardViewFinished()
{
    Mutex::AutoLock hold(GameCenterMutex());
    Ops().leaderboardViewShown = false;
    Kit::DismissView();
}

// Assigning a fresh record also unsets the cache, so the next progress report loads the
// achievements again instead of finding an empty map.
void ResetGameNetworkOperationsForTests()
{
    Mutex::AutoLock hold(GameCenterMutex());
    Ops() = Operations();
}

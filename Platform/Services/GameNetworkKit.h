// Stand-in for the platform's game-network framework as the engine's social-platform glue binds
// it at run time: a registry that resolves the framework's eight class names (or none when the
// framework is absent), the local player and other players with photos, achievement
// descriptions and achievements, scores and leaderboards, the two views, and a settable system
// version. Every request records one line ("Kit.Call(args)") and answers later through a
// completion handler that a test runs on the main thread or on a worker thread, so the glue's
// thread-attach path is exercised. Separate from the native-features plug-in's stand-in the game
// signs in through (NativeGameNetwork.h), which this leaves untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GameNetworkKit
{
struct Image
{
    float width = 0, height = 0;
    std::vector<uint8_t> png;
};
struct Error
{
    std::string description;
};
struct Player
{
    std::optional<std::string> alias, playerID;
    bool isFriend = false;
    // No photo and no failure: the handler gets neither an image nor an error.
    std::optional<Image> photo;
    bool photoFails = false;
};
struct Achievement
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false, hidden = false;
    double lastReportedDate = 0;  // seconds since 1970
    bool showsCompletionBanner = false;
};
struct AchievementDescription
{
    std::optional<std::string> identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    std::optional<Image> image;
    bool imageFails = false;
};
struct Score
{
    std::optional<std::string> category, playerID, formattedValue;
    int64_t value = 0;
    double date = 0;  // seconds since 1970
    int32_t rank = 0;
};
// One leaderboard request; the glue owns it, the kit sets loading while it runs.
struct Leaderboard
{
    std::string category;
    std::vector<std::string> playerIDs;
    bool byPlayers = false;
    int32_t timeScope = 0, playerScope = 0, from = 1, count = 10;
    bool loading = false;
    // Filled by a successful load.
    std::optional<std::string> title;
    uint32_t maxRange = 0;
    std::optional<Score> localPlayerScore;
};

// What the framework answers; a test sets it before the requests. nullopt lists are errors.
struct KitData
{
    bool absent = false;
    std::string systemVersion = "10.0";
    bool authenticated = false, underage = false;
    bool authenticationSucceeds = true;
    std::optional<std::string> alias = std::string("Ace"), playerID = std::string("G:1");
    std::optional<Image> localPhoto;
    bool localPhotoFails = false;
    std::optional<std::vector<std::string>> friendIDs = std::vector<std::string>();
    std::vector<Player> players;  // every player the kit knows, found by identifier
    bool playersFail = false;
    std::optional<std::vector<AchievementDescription>> descriptions = std::vector<AchievementDescription>();
    std::optional<std::vector<Achievement>> achievements = std::vector<Achievement>();
    bool reportFails = false, resetFails = false;
    std::optional<std::vector<Score>> scores = std::vector<Score>();
    std::optional<std::string> leaderboardTitle = std::string("Board");
    uint32_t maxRange = 0;
    std::optional<Score> localPlayerScore;
    // What reached the kit.
    std::vector<Achievement> reportedAchievements;
    std::vector<Score> reportedScores;
};
KitData& Data();
// Back to the defaults, with no calls and no pending handlers.
void Reset();

// The registry: a class by name, null when the framework or the class is missing.
bool LoadBundle(const std::string& path);
const void* LookupClass(const char* name);
int BundleLoadCount();

// Requests, as the glue sends them. Handlers run when a test runs them.
std::string SystemVersion();
bool LocalPlayerAuthenticated();
bool LocalPlayerUnderage();
std::optional<std::string> LocalPlayerAlias();
std::optional<std::string> LocalPlayerID();
void AuthenticateLocalPlayer(std::function<void(const Error*)> handler);
// The local player's photo for an empty identifier.
void LoadPhoto(const std::string& playerID, int32_t size, std::function<void(const Image*, const Error*)> handler);
void LoadFriendIDs(std::function<void(const std::vector<std::string>*, const Error*)> handler);
void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>*, const Error*)> handler);
void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>*, const Error*)> handler);
void LoadDescriptionImage(const std::string& identifier, std::function<void(const Image*, const Error*)> handler);
void LoadAchievements(std::function<void(const std::vector<Achievement>*, const Error*)> handler);
void ReportAchievement(const Achievement& achievement, std::function<void(const Error*)> handler);
void ResetAchievements(std::function<void(const Error*)> handler);
void ReportScore(const Score& score, std::function<void(const Error*)> handler);
void LoadScores(std::shared_ptr<Leaderboard> board, std::function<void(const std::vector<Score>*, const Error*)> handler);
// The board's loading flag, read under the kit's lock (a handler may clear it on another thread).
bool IsLoading(const Leaderboard& board);
void PresentView(const std::string& view);
void DismissView();

// Test controls. Calls are "Kit.<Request>(<args>)" lines, oldest first; safe from any thread.
std::vector<std::string> Calls();
void ClearCalls();
int PendingHandlers();
enum class HandlerThread
{
    Main,
    Worker
};
// Runs the oldest pending handler on the calling thread or on a new worker that is joined before
// the return; false when none was pending.
bool RunNextHandler(HandlerThread thread = HandlerThread::Main);
// Runs handlers until none is pending (handlers may post more).
void RunAllHandlers(HandlerThread thread = HandlerThread::Main);
} // namespace GameNetworkKit

// Script API: the social platform's interfaces, enums and plain records (local user, profiles,
// achievements, descriptions, scores, leaderboards), and the game network's result records that
// native code fills and the script side turns into those records.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Texture/Texture.h"

namespace VeltoEngine
{
namespace SocialPlatforms
{
// Carries social data across the boundary between the native game network and script code. A Gc
// record arrives holding raw pointers, int32_t flags and split or numeric values, and its To...
// method builds the matching managed record from them. Leaderboards differ: a script-side twin
// holds a reference to one board and pushes titles, ranges and converted scores into it as they
// arrive. The managed records are plain holders whose constructors supply placeholder texts and
// empty arrays, so a new user or board can be read and printed before native data arrives.
enum class UserState : int32_t { Online = 0, OnlineAndAway = 1, OnlineAndBusy = 2, Offline = 3, Playing = 4 };
enum class UserScope : int32_t { Global = 0, FriendsOnly = 1 };
enum class TimeScope : int32_t { Today = 0, Week = 1, AllTime = 2 };

// The second number is a count, not an end position. The default constructor gives 0 and 0, while
// a fresh Leaderboard holds 1 and 10 and prints them as [1,10].
struct Range
{
    int32_t from = 0;
    int32_t count = 0;
    Range() = default;
    Range(int32_t f, int32_t c) : from(f), count(c) {}
};

// Interface tags.
struct ISocialPlatform {};
struct ILocalUser {};
struct IUserProfile {};
struct IAchievement {};
struct IAchievementDescription {};
struct IScore {};
struct ILeaderboard {};

// Callbacks the platform hands results to.
struct BoolCallback : System::MulticastDelegate {};
struct ProfilesCallback : System::MulticastDelegate {};
struct AchievementsCallback : System::MulticastDelegate {};
struct DescriptionsCallback : System::MulticastDelegate {};
struct ScoresCallback : System::MulticastDelegate {};

namespace Impl
{
// Texts the records start with; a local user still carrying kDefaultUserId was never filled.
extern const char* const kDefaultUserName;
extern const char* const kDefaultUserId;
extern const char* const kDefaultAchievementId;
extern const char* const kDefaultLeaderboard;

struct UserProfile : ManagedObject
{
    Ref<ManagedString> userName;
    Ref<ManagedString> id;
    bool isFriend = false;
    // The native user record has no state field, so a converted profile reports Offline whatever
    // the player is doing.
    UserState state = UserState::Offline;
    Ref<Texture2D> image;

    // Fills in the placeholder name and id and a 32 by 32 image, which a new LocalUser inherits;
    // the member initializers alone would leave all three references null.
    UserProfile();
    UserProfile(Ref<ManagedString> name, Ref<ManagedString> userId, bool friendFlag, UserState userState, Ref<Texture2D> picture);

    Ref<ManagedString> get_userName() { return userName; }
    Ref<ManagedString> get_id() { return id; }
    bool get_isFriend() { return isFriend; }
    UserState get_state() { return state; }
    void SetUserName(Ref<ManagedString> name) { userName = name; }
    void SetUserID(Ref<ManagedString> userId) { id = userId; }
    void SetImage(Ref<Texture2D> picture) { image = picture; }
    // Puts the id before the name, the reverse of the constructor's order: "G:1 - Ace - True -
    // Offline".
    Ref<ManagedString> ToString();
};

struct LocalUser : UserProfile
{
    Ref<System::Array<Ref<UserProfile>>> friends;
    bool authenticated = false;
    bool underage = false;

    // Starts friends as an empty array rather than null, so callers can take its length before
    // SetFriends has run.
    LocalUser();
    bool get_authenticated() { return authenticated; }
    void SetFriends(Ref<System::Array<Ref<UserProfile>>> list) { friends = list; }
    void SetAuthenticated(bool value) { authenticated = value; }
    void SetUnderage(bool value) { underage = value; }
};

struct Achievement : ManagedObject
{
    bool completed = false;
    bool hidden = false;
    // Zero ticks stands for never reported and prints as 01/01/0001 00:00:00. A native date of 0
    // seconds is different: it converts to 01/01/1970.
    System::DateTime lastReportedDate{};
    Ref<ManagedString> id;
    double percentCompleted = 0.0;

    Achievement();
    // Leaves both flags false and the date at zero ticks. The percentage does not set completed by
    // itself; only the longer constructor takes that flag.
    Achievement(Ref<ManagedString> achievementId, double percent);
    Achievement(Ref<ManagedString> achievementId, double percent, bool isCompleted, bool isHidden, System::DateTime reported);

    Ref<ManagedString> get_id() { return id; }
    void set_id(Ref<ManagedString> value) { id = value; }
    double get_percentCompleted() { return percentCompleted; }
    void set_percentCompleted(double value) { percentCompleted = value; }
    bool get_completed() { return completed; }
    bool get_hidden() { return hidden; }
    System::DateTime get_lastReportedDate() { return lastReportedDate; }
    // Joins id, percentage, completed, hidden and date with " - ", for example "birdie - 50 -
    // False - False - 01/01/0001 00:00:00".
    Ref<ManagedString> ToString();
};

struct AchievementDescription : ManagedObject
{
    Ref<ManagedString> title;
    Ref<Texture2D> image;
    Ref<ManagedString> achievedDescription;
    Ref<ManagedString> unachievedDescription;
    bool hidden = false;
    int32_t points = 0;
    Ref<ManagedString> id;

    // Leaves the texts and the image null, unlike the profile and leaderboard constructors, which
    // supply placeholders.
    AchievementDescription() = default;
    // The arguments follow the field order of GcAchievementDescriptionData, from identifier to
    // points. Four of them are strings or references of the same type, so a swapped pair would
    // still compile.
    AchievementDescription(Ref<ManagedString> descriptionId, Ref<ManagedString> titleText, Ref<Texture2D> picture,
                           Ref<ManagedString> achieved, Ref<ManagedString> unachieved, bool isHidden, int32_t pointValue);

    Ref<ManagedString> get_id() { return id; }
    void set_id(Ref<ManagedString> value) { id = value; }
    Ref<ManagedString> get_title() { return title; }
    Ref<ManagedString> get_achievedDescription() { return achievedDescription; }
    Ref<ManagedString> get_unachievedDescription() { return unachievedDescription; }
    bool get_hidden() { return hidden; }
    int32_t get_points() { return points; }
    void SetImage(Ref<Texture2D> picture) { image = picture; }
    // Prints points before hidden, the opposite of the constructor's order, and leaves the image
    // out.
    Ref<ManagedString> ToString();
};

struct Score : ManagedObject
{
    System::DateTime date{};
    Ref<ManagedString> formattedValue;
    Ref<ManagedString> userID;
    int32_t rank = 0;
    Ref<ManagedString> leaderboardID;
    int64_t value = 0;

    // Leaves rank at 0 and the texts null; the two constructors with arguments behave differently.
    Score() = default;
    // Stamps the current time and marks the score as unranked with rank -1. The formatted text is
    // empty and the user is kDefaultUserId until real data replaces them.
    Score(Ref<ManagedString> board, int64_t scoreValue);
    Score(Ref<ManagedString> board, int64_t scoreValue, Ref<ManagedString> user, System::DateTime when,
          Ref<ManagedString> formatted, int32_t scoreRank);

    Ref<ManagedString> get_leaderboardID() { return leaderboardID; }
    void set_leaderboardID(Ref<ManagedString> text) { leaderboardID = text; }
    int64_t get_value() { return value; }
    void set_value(int64_t number) { value = number; }
    Ref<ManagedString> ToString();
};

struct Leaderboard : ManagedObject
{
    bool loading = false;
    Ref<Score> localUserScore;
    uint32_t maxRange = 0;
    Ref<System::Array<Ref<Score>>> scores;
    Ref<ManagedString> title;
    Ref<System::Array<Ref<ManagedString>>> userIDs;
    Ref<ManagedString> id;
    UserScope userScope = UserScope::Global;
    Range range;
    TimeScope timeScope = TimeScope::AllTime;

    // Sets the range to 1 and 10, makes both arrays empty, and gives the title and the placeholder
    // local score the same text as the id. ToString relies on the arrays being present, because it
    // prints their lengths.
    Leaderboard();

    Ref<ManagedString> get_id() { return id; }
    UserScope get_userScope() { return userScope; }
    Range get_range() { return range; }
    TimeScope get_timeScope() { return timeScope; }
    void set_id(Ref<ManagedString> value) { id = value; }
    void set_userScope(UserScope value) { userScope = value; }
    void set_range(Range value) { range = value; }
    void set_timeScope(TimeScope value) { timeScope = value; }
    void SetLocalUserScore(Ref<Score> score) { localUserScore = score; }
    void SetMaxRange(uint32_t value) { maxRange = value; }
    void SetScores(Ref<System::Array<Ref<Score>>> list) { scores = list; }
    void SetTitle(Ref<ManagedString> text) { title = text; }
    // Returns the reference the board holds, so changes made to the array's elements by the caller
    // show up in the board.
    Ref<System::Array<Ref<ManagedString>>> GetUserFilter() { return userIDs; }
    Ref<ManagedString> ToString();
};

// The script runtime's standard text forms the records' ToString uses.
std::string DateTimeText(const System::DateTime& date);
// Whole numbers come out without a decimal part: 50.0 gives "50".
std::string DoubleText(double value);
} // namespace Impl

namespace GameCenter
{
// Laid out exactly as native code writes them (natural alignment), so a native array element
// and a script array element are the same bytes.
struct GcUserProfileData
{
    ManagedString* userName;
    ManagedString* userID;
    // Only the value 1 means friend; 2 converts to false. The completed flag of GcAchievementData
    // follows another rule, so the two tests are not interchangeable.
    int32_t isFriend;
    Texture2D* image;

    Ref<Impl::UserProfile> ToUserProfile();
    // Converts this record and puts the profile at index number. An index outside the array logs
    // an error and leaves the array as it was, while a null array throws.
    void StoreIn(Ref<System::Array<Ref<Impl::UserProfile>>>& array, int32_t number);
};

struct GcAchievementDescriptionData
{
    ManagedString* identifier;
    ManagedString* title;
    Texture2D* image;
    ManagedString* achievedDescription;
    ManagedString* unachievedDescription;
    int32_t hidden;
    int32_t points;

    Ref<Impl::AchievementDescription> ToAchievementDescription();
};

struct GcAchievementData
{
    ManagedString* identifier;
    double percentCompleted;
    // Any nonzero value counts as completed, so 2 converts to true.
    int32_t completed;
    int32_t hidden;
    // Whole seconds counted from 1970: 86461 becomes 01/02/1970 00:01:01.
    int32_t lastReportedDate;

    Ref<Impl::Achievement> ToAchievement();
};

struct GcScoreData
{
    ManagedString* category;
    // Must stay unsigned. If a low half of 0x80000000 were sign-extended, it would turn 2147483648
    // into a negative score.
    uint32_t valueLow;
    // Carries the sign of the joined value: high 1 with low 5 is 4294967296 + 5 = 4294967301, and
    // high -1 with low 0xFFFFFFFF is -1.
    int32_t valueHigh;
    int32_t date;
    ManagedString* formattedValue;
    ManagedString* playerID;
    int32_t rank;

    Ref<Impl::Score> ToScore();
};

// 1970-01-01 00:00:00 plus the seconds, built from the calendar fields (no time-zone step).
System::DateTime SecondsSince1970(double seconds);

// The script twin of one native leaderboard load.
struct GcLeaderboard : ManagedObject
{
    void* nativeLoader = nullptr;
    Ref<Impl::Leaderboard> leaderboard;

    GcLeaderboard() = default;
    // The board may be null; the setters then do nothing.
    explicit GcLeaderboard(Ref<Impl::Leaderboard> board) : leaderboard(board) {}

    // Compares object identity, not ids, so two new boards with the same default id do not match.
    // A twin without a board matches a null argument.
    bool IsFor(Ref<Impl::Leaderboard> board) { return board.Get() == leaderboard.Get(); }
    // Converts each record and replaces the board's whole score array with one of the same length.
    // With a board present, a null records array throws.
    void SetScores(Ref<System::Array<GcScoreData>> records);
    void SetLocalScore(GcScoreData record);
    void SetMaxRange(uint32_t value);
    void SetTitle(Ref<ManagedString> text);

    void Internal_LoadScores(Ref<ManagedString> category, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope);
    // Takes a list of users in place of the range and player scope that Internal_LoadScores
    // receives.
    void Internal_LoadScoresWithUsers(Ref<ManagedString> category, int32_t timeScope, Ref<System::Array<Ref<ManagedString>>> userIds);
    bool Loading();
    void Dispose();
    void Finalize();
};
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace VeltoEngine

// Script API: the social platform's records, their text forms, the game network's result records
// and their conversions, and the registrations.
#include "ScriptApi/SocialPlatforms/SocialPlatforms.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace SocialPlatforms
{
namespace Impl
{
// These defaults feed the parameterless constructors below. The user id is shared by UserProfile
// and the short Score constructor, and kDefaultLeaderboard fills the id, the title and the
// placeholder score of a new Leaderboard.
const char* const kDefaultUserName = "Uninitialized";
const char* const kDefaultUserId = "0";
const char* const kDefaultAchievementId = "unknown";
const char* const kDefaultLeaderboard = "unknown";

namespace
{
const char* const kSeparator = " - ";

// A null reference becomes empty text, so a record with unset strings can still be printed. The
// converted string is a temporary, but it lives until the returned std::string has copied its
// characters, so the c_str() pointer stays valid long enough.
std::string Text(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : ""; }
const char* BoolText(bool value) { return value ? "True" : "False"; }
const char* StateText(UserState state)
{
    // Indexed by the numeric value of UserState, so the order must follow the enum. A new state
    // needs a name here and a higher bound in the check below.
    static const char* const kNames[] = {"Online", "OnlineAndAway", "OnlineAndBusy", "Offline", "Playing"};
    const int32_t index = int32_t(state);
    // The range is tested before the table is read, because an enum variable can hold a number
    // with no enumerator. A state of 4 gives "Playing", while 5 or -1 falls back to "Offline".
    return index >= 0 && index < 5 ? kNames[index] : "Offline";
}
// Unlike StateText, an unknown scope is shown as "?" instead of being passed off as one of the
// real values.
const char* UserScopeText(UserScope scope) { return scope == UserScope::FriendsOnly ? "FriendsOnly" : scope == UserScope::Global ? "Global" : "?"; }
const char* TimeScopeText(TimeScope scope)
{
    switch (scope)
    {
    case TimeScope::Today: return "Today";
    case TimeScope::Week: return "Week";
    case TimeScope::AllTime: return "AllTime";
    }
    // Reached for a number outside the three enumerators. With no default label in the switch,
    // compilers that check enum coverage can still warn when a new TimeScope is left out.
    return "?";
}
// Passes the byte count explicitly, so the conversion doesn't depend on finding a terminator. The
// ToString methods build their text as UTF-8 and turn it into a managed string here, once, at the
// end.
Ref<ManagedString> New(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }

// Readers go through the object's class so a script subclass that overrides one changes the text.
ManagedVirtualCall<Ref<ManagedString>()> s_GetId("get_id");
// Each string must match a name given to VirtualMethod in the registrations below, and the return
// type must match that getter. One reader can serve several unrelated classes: s_GetId is used for
// profiles, achievements, descriptions and leaderboards.
ManagedVirtualCall<Ref<ManagedString>()> s_GetUserName("get_userName");
ManagedVirtualCall<bool()> s_GetIsFriend("get_isFriend");
ManagedVirtualCall<UserState()> s_GetState("get_state");
ManagedVirtualCall<double()> s_GetPercent("get_percentCompleted");
ManagedVirtualCall<bool()> s_GetCompleted("get_completed");
// Shared by Achievement and AchievementDescription, which both register a bool getter under this
// name.
ManagedVirtualCall<bool()> s_GetHidden("get_hidden");
ManagedVirtualCall<System::DateTime()> s_GetReported("get_lastReportedDate");
ManagedVirtualCall<Ref<ManagedString>()> s_GetTitle("get_title");
ManagedVirtualCall<Ref<ManagedString>()> s_GetAchieved("get_achievedDescription");
ManagedVirtualCall<Ref<ManagedString>()> s_GetUnachieved("get_unachievedDescription");
ManagedVirtualCall<int32_t()> s_GetPoints("get_points");
ManagedVirtualCall<int64_t()> s_GetValue("get_value");
ManagedVirtualCall<Ref<ManagedString>()> s_GetLeaderboardID("get_leaderboardID");
ManagedVirtualCall<UserScope()> s_GetUserScope("get_userScope");
ManagedVirtualCall<Range()> s_GetRange("get_range");
ManagedVirtualCall<TimeScope()> s_GetTimeScope("get_timeScope");
} // namespace

// Formats as month/day/year with a 24-hour clock, using integer arithmetic alone. Zero ticks gives
// "01/01/0001 00:00:00", which is what an achievement built without a report date shows.
std::string DateTimeText(const System::DateTime& date)
{
    const int64_t ticks = date.get_Ticks();
    // Integer division drops the time of day, leaving whole days since 0001-01-01. For 1970-01-01
    // this is 719162. The part dropped here is recovered separately as secondOfDay.
    int64_t days = ticks / (System::DateTime::kTicksPerSecond * 86400);
    const int64_t secondOfDay = (ticks / System::DateTime::kTicksPerSecond) % 86400;
    // Civil date from days since 0001-01-01 (proleptic Gregorian).
    days += 306;  // shift the era start to 0000-03-01
    // The Gregorian calendar repeats every 400 years, which is 146097 days. With the shift,
    // 1970-01-01 is day 719468, so era is 4 and dayOfEra is 135080.
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Removes the leap days collected so far before dividing by 365: one for each 1460 days, put
    // back for each full century, and removed again for the last day of the era. For 135080 this
    // is (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Counts from 1 March, so a leap day falls at the end of the year and doesn't move any other
    // month. In the 1970 example it is 135080 - (134685 + 92 - 3) = 306.
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counting from March, month lengths follow a pattern of five months in 153 days, which lets a
    // linear formula find the month. Here mp runs from 0 for March to 11 for February; day 306
    // gives 1532 / 153 = 10, which is January.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    // Subtracts the days before month mp and adds one, since days of the month start at 1. For day
    // 306 and mp 10 this is 306 - 306 + 1 = 1.
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began in the previous civil year,
    // so they need one more. The example ends as 369 + 1600 + 1 = 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[48];
    // The casts to int are needed because %d reads an int, while the values are int64_t. As a
    // worked case, second 45296 of the day prints as 12:34:56.
    snprintf(buffer, sizeof(buffer), "%02d/%02d/%04d %02d:%02d:%02d", int(month), int(day), int(year), int(secondOfDay / 3600),
             int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return buffer;
}

std::string DoubleText(double value)
{
    // NaN and the infinities are handled first because printf would spell them in its own way,
    // such as "nan" or "inf", instead of the names that script code expects from a double.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[40];
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as "0.3". The g
    // format also drops trailing zeros, so 100.0 prints as "100", and it switches to an exponent
    // for very large or small values.
    snprintf(buffer, sizeof(buffer), "%.15g", value);
    return buffer;
}

// Each default profile creates its own 32 by 32 texture, so this constructor costs an object
// allocation beyond the strings. The five-argument form creates no texture and keeps the picture
// it is given.
UserProfile::UserProfile()
    : userName(ManagedStringNew(kDefaultUserName)), id(ManagedStringNew(kDefaultUserId)), image(ManagedNew<Texture2D>(32, 32))
{
}

UserProfile::UserProfile(Ref<ManagedString> name, Ref<ManagedString> userId, bool friendFlag, UserState userState,
                         Ref<Texture2D> picture)
    : userName(name), id(userId), isFriend(friendFlag), state(userState), image(picture)
{
}

// Gives id, name, friend flag and state, in that order, so the id comes first although the
// constructor takes the name first. A friend who is playing reads like "42 - Ann - True -
// Playing".
Ref<ManagedString> UserProfile::ToString()
{
    // The virtual readers take a Ref to the object, so the raw this pointer is wrapped once and
    // reused for all of the calls.
    Ref<UserProfile> self(this);
    return New(Text(s_GetId(self)) + kSeparator + Text(s_GetUserName(self)) + kSeparator + BoolText(s_GetIsFriend(self)) +
               kSeparator + StateText(s_GetState(self)));
}

// The UserProfile default constructor runs first, so a new local user has the default name, id and
// texture too. The friends list starts as an empty array, so code can take its length before any
// friends are set.
LocalUser::LocalUser() : friends(System::Array<Ref<UserProfile>>::New(0)) {}

Achievement::Achievement() : Achievement(ManagedStringNew(kDefaultAchievementId), 0.0) {}

// With no report date given, the date is set to zero ticks. The tick count and kind are both
// explicit, so the value doesn't depend on the clock or the time zone.
Achievement::Achievement(Ref<ManagedString> achievementId, double percent)
    : lastReportedDate(System::DateTime::FromTicks(0, System::DateTimeKind::Unspecified)), id(achievementId), percentCompleted(percent)
{
}

Achievement::Achievement(Ref<ManagedString> achievementId, double percent, bool isCompleted, bool isHidden, System::DateTime reported)
    : completed(isCompleted), hidden(isHidden), lastReportedDate(reported), id(achievementId), percentCompleted(percent)
{
}

// The date is printed even when nothing has been reported. An achievement "a1" at 50 percent,
// completed, not hidden and with a zero date gives "a1 - 50 - True - False - 01/01/0001 00:00:00".
Ref<ManagedString> Achievement::ToString()
{
    Ref<Achievement> self(this);
    return New(Text(s_GetId(self)) + kSeparator + DoubleText(s_GetPercent(self)) + kSeparator + BoolText(s_GetCompleted(self)) +
               kSeparator + BoolText(s_GetHidden(self)) + kSeparator + DateTimeText(s_GetReported(self)));
}

AchievementDescription::AchievementDescription(Ref<ManagedString> descriptionId, Ref<ManagedString> titleText, Ref<Texture2D> picture,
                                               Ref<ManagedString> achieved, Ref<ManagedString> unachieved, bool isHidden,
                                               int32_t pointValue)
    : title(titleText), image(picture), achievedDescription(achieved), unachievedDescription(unachieved), hidden(isHidden),
      points(pointValue), id(descriptionId)
{
}

// Points come before the hidden flag here, the reverse of the constructor's order. The image has
// no part in the text.
Ref<ManagedString> AchievementDescription::ToString()
{
    Ref<AchievementDescription> self(this);
    return New(Text(s_GetId(self)) + kSeparator + Text(s_GetTitle(self)) + kSeparator + Text(s_GetAchieved(self)) + kSeparator +
               Text(s_GetUnachieved(self)) + kSeparator + std::to_string(s_GetPoints(self)) + kSeparator +
               BoolText(s_GetHidden(self)));
}

// Fills in what the caller didn't give: the default user id, the current time and a rank of -1.
// The clock is read at construction, so two scores made this way for the same board and value can
// differ in date.
Score::Score(Ref<ManagedString> board, int64_t scoreValue)
    : Score(board, scoreValue, ManagedStringNew(kDefaultUserId), System::DateTime::get_Now(), ManagedStringNew(""), -1)
{
}

Score::Score(Ref<ManagedString> board, int64_t scoreValue, Ref<ManagedString> user, System::DateTime when, Ref<ManagedString> formatted,
             int32_t scoreRank)
    : date(when), formattedValue(formatted), userID(user), rank(scoreRank), leaderboardID(board), value(scoreValue)
{
}

Ref<ManagedString> Score::ToString()
{
    Ref<Score> self(this);
    // Value and board go through the virtual getters, so a subclass can change them. Rank, user
    // and date are read straight from the fields because Score registers no getters for them. The
    // placeholder score of a new Leaderboard starts with "Rank: '-1' Value: '0' Category:
    // 'unknown' PlayerID: '0'".
    return New("Rank: '" + std::to_string(rank) + "' Value: '" + std::to_string(s_GetValue(self)) + "' Category: '" +
               Text(s_GetLeaderboardID(self)) + "' PlayerID: '" + Text(userID) + "' Date: '" + DateTimeText(date) + "'");
}

// Scores and user filter start as empty arrays and the local score as a real object, so a new
// leaderboard can be read before any results arrive. The placeholder score carries the same
// default board name as the leaderboard's own id.
Leaderboard::Leaderboard()
    : localUserScore(ManagedNew<Score>(Ref<ManagedString>(ManagedStringNew(kDefaultLeaderboard)), int64_t(0))),
      scores(System::Array<Ref<Score>>::New(0)), title(ManagedStringNew(kDefaultLeaderboard)),
      userIDs(System::Array<Ref<ManagedString>>::New(0)), id(ManagedStringNew(kDefaultLeaderboard)), range(1, 10)
{
}

Ref<ManagedString> Leaderboard::ToString()
{
    Ref<Leaderboard> self(this);
    // The getter is called once and its result kept, so both numbers come from the same answer
    // even if a subclass computes the range on each call.
    const Range r = s_GetRange(self);
    // The range is printed as start and count, not as first and last: starting at 1 with a count
    // of 10 gives "[1,10]". Scores and UserFilter show array lengths, not contents, and a null
    // array counts as 0.
    return New("ID: '" + Text(s_GetId(self)) + "' Title: '" + Text(title) + "' Loading: '" + BoolText(loading) + "' Range: [" +
               std::to_string(r.from) + "," + std::to_string(r.count) + "] MaxRange: '" + std::to_string(maxRange) +
               "' Scores: '" + std::to_string(scores ? scores->get_Length() : 0) + "' UserScope: '" +
               UserScopeText(s_GetUserScope(self)) + "' TimeScope: '" + TimeScopeText(s_GetTimeScope(self)) +
               "' UserFilter: '" + std::to_string(userIDs ? userIDs->get_Length() : 0) + "'");
}
} // namespace Impl

namespace GameCenter
{
using namespace Impl;

// Turns a Unix time into a DateTime of unspecified kind; no time zone conversion is applied. An
// input of 0 gives 1970-01-01 00:00:00, 86400 gives the next midnight, and a negative input gives
// an earlier date.
System::DateTime SecondsSince1970(double seconds)
{
    const System::DateTime base = System::DateTime::FromCalendar(1970, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Unspecified);
    // Scaling to ticks before the cast keeps the fraction of a second, so 1.5 adds one and a half
    // seconds. Casting the seconds first would lose it. Whatever is smaller than one tick is cut
    // off toward zero.
    return base.AddTicks(int64_t(seconds * double(System::DateTime::kTicksPerSecond)));
}

// Exactly 1 counts as a friend, so 2 would not, unlike the achievement flags below, where any
// nonzero value is true. The record registers no state field, so the new profile is given Offline.
Ref<UserProfile> GcUserProfileData::ToUserProfile()
{
    return ManagedNew<UserProfile>(Ref<ManagedString>(userName), Ref<ManagedString>(userID), isFriend == 1, UserState::Offline,
                                   Ref<Texture2D>(image));
}

// Converts the record and puts the profile into an existing slot; the array is not resized or
// replaced. A null array raises a null reference, while a bad index is logged and leaves the array
// as it was.
void GcUserProfileData::StoreIn(Ref<System::Array<Ref<UserProfile>>>& array, int32_t number)
{
    if (!array)
        ManagedRaiseNullReference();
    // Valid indexes run from 0 to length - 1, so an empty array rejects every number. The test
    // comes before ToUserProfile, so a rejected index creates no profile.
    if (number < 0 || number >= array->get_Length())
    {
        Debug::Log(Ref<ManagedObject>(ManagedStringNew("Index number out of bounds when setting user data")));
        return;
    }
    (*array)[number] = ToUserProfile();
}

// The two descriptions have the same type, so swapping achieved and unachieved here would compile
// and show the wrong text. The integer hidden flag becomes a bool, with any nonzero value taken as
// true.
Ref<AchievementDescription> GcAchievementDescriptionData::ToAchievementDescription()
{
    return ManagedNew<AchievementDescription>(Ref<ManagedString>(identifier), Ref<ManagedString>(title), Ref<Texture2D>(image),
                                              Ref<ManagedString>(achievedDescription), Ref<ManagedString>(unachievedDescription),
                                              hidden != 0, points);
}

// The report date is taken as seconds since 1970, so a zero in the record becomes 1970-01-01, not
// the year 1 date that the two-argument Achievement constructor uses.
Ref<Achievement> GcAchievementData::ToAchievement()
{
    return ManagedNew<Achievement>(Ref<ManagedString>(identifier), percentCompleted, completed != 0, hidden != 0,
                                   SecondsSince1970(double(lastReportedDate)));
}

Ref<Score> GcScoreData::ToScore()
{
    // Joins the two 32-bit halves into one signed 64-bit score. Going through uint32_t keeps the
    // shift off a negative signed number, and the sign returns in the final cast. High 1 with low
    // 5 gives 4294967301; high -1 with all low bits set gives -1.
    const int64_t value = int64_t((uint64_t(uint32_t(valueHigh)) << 32) | uint64_t(valueLow));
    return ManagedNew<Score>(Ref<ManagedString>(category), value, Ref<ManagedString>(playerID), SecondsSince1970(double(date)),
                             Ref<ManagedString>(formattedValue), rank);
}

// Converts the records in order, so score i comes from record i, and an empty array gives an empty
// list.
void GcLeaderboard::SetScores(Ref<System::Array<GcScoreData>> records)
{
    // Tested before the records, so with no leaderboard attached the call does nothing, even for a
    // null array. The null reference is raised when there is a leaderboard to fill.
    if (!leaderboard)
        return;
    if (!records)
        ManagedRaiseNullReference();
    Ref<System::Array<Ref<Score>>> list = System::Array<Ref<Score>>::New(records->get_Length());
    for (int32_t i = 0; i < records->get_Length(); ++i)
        (*list)[i] = (*records)[i].ToScore();
    // The list is handed over once it is full, so the leaderboard doesn't hold a half-converted
    // array if a conversion raises an exception.
    leaderboard->SetScores(list);
}

// The record is converted inside the check, so without a leaderboard no Score is created.
// SetMaxRange and SetTitle ignore calls in the same way.
void GcLeaderboard::SetLocalScore(GcScoreData record)
{
    if (leaderboard)
        leaderboard->SetLocalUserScore(record.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t value)
{
    if (leaderboard)
        leaderboard->SetMaxRange(value);
}

void GcLeaderboard::SetTitle(Ref<ManagedString> text)
{
    if (leaderboard)
        leaderboard->SetTitle(text);
}

namespace
{
// Bindings to native functions, identified by the full script signature. The object comes first in
// the C++ pointer type but is not listed in the string, so the remaining parameters must agree
// with the string in number, order and type.
ManagedInternalCall<void (*)(GcLeaderboard*, ManagedString*, int32_t, int32_t, int32_t, int32_t)> s_LB_Internal_LoadScores(
    "VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)");
ManagedInternalCall<void (*)(GcLeaderboard*, ManagedString*, int32_t, System::Array<Ref<ManagedString>>*)> s_LB_Internal_LoadScoresWithUsers(
    "VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])");
// Returns an int32_t, not a bool, so the wrapper below compares it with zero.
ManagedInternalCall<int32_t (*)(GcLeaderboard*)> s_LB_Loading("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()");
ManagedInternalCall<void (*)(GcLeaderboard*)> s_LB_Dispose("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()");
} // namespace

// The four integers share one type, so a swapped pair would compile unnoticed. Their order has to
// stay from, count, player scope, time scope, both here and in the binding.
void GcLeaderboard::Internal_LoadScores(Ref<ManagedString> category, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope)
{
    s_LB_Internal_LoadScores(this, category.Get(), from, count, playerScope, timeScope);
}
// This variant takes a list of user ids in place of a range and a player scope. The time scope
// comes before the list, not last as in Internal_LoadScores.
void GcLeaderboard::Internal_LoadScoresWithUsers(Ref<ManagedString> category, int32_t timeScope, Ref<System::Array<Ref<ManagedString>>> userIds)
{
    s_LB_Internal_LoadScoresWithUsers(this, category.Get(), timeScope, userIds.Get());
}
bool GcLeaderboard::Loading() { return s_LB_Loading(this) != 0; }
void GcLeaderboard::Dispose() { s_LB_Dispose(this); }
// Registered as the finalizer at the end of the registrations, so an object that script code
// didn't dispose still reaches the native Dispose call when it is collected.
void GcLeaderboard::Finalize() { Dispose(); }
} // namespace GameCenter

namespace
{
using namespace Impl;
using namespace GameCenter;
// Macros for the three script namespaces used by the registrations. They are undefined after the
// last one, so the short names don't reach later code.
#define SP_NAMESPACE "VeltoEngine.SocialPlatforms"
#define IMPL_NAMESPACE "VeltoEngine.SocialPlatforms.Impl"
#define GC_NAMESPACE "VeltoEngine.SocialPlatforms.GameCenter"

ManagedEnumRegistration<UserState> s_UserState(kManagedEngineImageName, SP_NAMESPACE, "UserState");
ManagedEnumRegistration<UserScope> s_UserScope(kManagedEngineImageName, SP_NAMESPACE, "UserScope");
ManagedEnumRegistration<TimeScope> s_TimeScope(kManagedEngineImageName, SP_NAMESPACE, "TimeScope");
// A value type with two public fields; Leaderboard::ToString receives one by value from get_range.
ManagedValueTypeRegistration<Range> s_Range(kManagedEngineImageName, SP_NAMESPACE, "Range", [](ManagedClassBuilder<Range>& c) {
    c.Field("from", &Range::from).Field("count", &Range::count);
});

ManagedInterfaceRegistration<ISocialPlatform> s_ISocialPlatform(kManagedEngineImageName, SP_NAMESPACE, "ISocialPlatform",
                                                                [](ManagedClassBuilder<ISocialPlatform>& c) {
    c.AbstractMethod<void(Ref<LocalUser>, Ref<BoolCallback>)>("Authenticate")
        .AbstractMethod<void(Ref<LocalUser>, Ref<BoolCallback>)>("LoadFriends");
});
// Declares the one getter that LocalUser adds to the profile; LocalUser implements it under the
// same name below.
ManagedInterfaceRegistration<ILocalUser> s_ILocalUser(kManagedEngineImageName, SP_NAMESPACE, "ILocalUser",
                                                      [](ManagedClassBuilder<ILocalUser>& c) { c.AbstractMethod<bool()>("get_authenticated"); });
// No builder function is passed, so this interface is registered without a member list, as are the
// achievement, description and score interfaces that follow.
ManagedInterfaceRegistration<IUserProfile> s_IUserProfile(kManagedEngineImageName, SP_NAMESPACE, "IUserProfile", nullptr);
ManagedInterfaceRegistration<IAchievement> s_IAchievement(kManagedEngineImageName, SP_NAMESPACE, "IAchievement", nullptr);
ManagedInterfaceRegistration<IAchievementDescription> s_IAchievementDescription(kManagedEngineImageName, SP_NAMESPACE,
                                                                                "IAchievementDescription", nullptr);
ManagedInterfaceRegistration<IScore> s_IScore(kManagedEngineImageName, SP_NAMESPACE, "IScore", nullptr);
// These four getters are the ones Leaderboard::ToString calls through the virtual readers.
// Leaderboard must register virtual methods with the same names and return types to satisfy the
// interface.
ManagedInterfaceRegistration<ILeaderboard> s_ILeaderboard(kManagedEngineImageName, SP_NAMESPACE, "ILeaderboard",
                                                          [](ManagedClassBuilder<ILeaderboard>& c) {
    c.AbstractMethod<Ref<ManagedString>()>("get_id")
        .AbstractMethod<UserScope()>("get_userScope")
        .AbstractMethod<Range()>("get_range")
        .AbstractMethod<TimeScope()>("get_timeScope");
});

// Each closed form of the generic Action delegate is registered as a class of its own. The name
// follows the runtime's form: `1 is the number of type arguments and the brackets hold the
// argument, with a trailing [] inside them when the callback receives an array.
ManagedClassRegistration<BoolCallback, System::MulticastDelegate> s_BoolCallback(kManagedEngineImageName, "System",
                                                                                 "Action`1[System.Boolean]", nullptr);
ManagedClassRegistration<ProfilesCallback, System::MulticastDelegate> s_ProfilesCallback(
    kManagedEngineImageName, "System", "Action`1[VeltoEngine.SocialPlatforms.IUserProfile[]]", nullptr);
ManagedClassRegistration<AchievementsCallback, System::MulticastDelegate> s_AchievementsCallback(
    kManagedEngineImageName, "System", "Action`1[VeltoEngine.SocialPlatforms.IAchievement[]]", nullptr);
ManagedClassRegistration<DescriptionsCallback, System::MulticastDelegate> s_DescriptionsCallback(
    kManagedEngineImageName, "System", "Action`1[VeltoEngine.SocialPlatforms.IAchievementDescription[]]", nullptr);
ManagedClassRegistration<ScoresCallback, System::MulticastDelegate> s_ScoresCallback(
    kManagedEngineImageName, "System", "Action`1[VeltoEngine.SocialPlatforms.IScore[]]", nullptr);

// The get_ names are the ones UserProfile::ToString looks up, so a rename here has to be made in
// the readers at the top as well. The setters are registered as plain methods, so they are not
// override points.
ManagedClassRegistration<UserProfile> s_UserProfile(kManagedEngineImageName, IMPL_NAMESPACE, "UserProfile",
                                                    [](ManagedClassBuilder<UserProfile>& c) {
    c.Implements<IUserProfile>()
        .Field("m_UserName", &UserProfile::userName, kManagedFieldPrivate)
        .Field("m_ID", &UserProfile::id, kManagedFieldPrivate)
        .Field("m_IsFriend", &UserProfile::isFriend, kManagedFieldPrivate)
        .Field("m_State", &UserProfile::state, kManagedFieldPrivate)
        .Field("m_Image", &UserProfile::image, kManagedFieldPrivate)
        .VirtualMethod("ToString", &UserProfile::ToString)
        .VirtualMethod("get_userName", &UserProfile::get_userName)
        .VirtualMethod("get_id", &UserProfile::get_id)
        .VirtualMethod("get_isFriend", &UserProfile::get_isFriend)
        .VirtualMethod("get_state", &UserProfile::get_state)
        .Method("SetUserName", &UserProfile::SetUserName)
        .Method("SetUserID", &UserProfile::SetUserID)
        .Method("SetImage", &UserProfile::SetImage);
});
// UserProfile is given as the base class, so just the additions are listed. ToString is not
// registered again, which means a local user prints like any other profile, without its friends or
// its authenticated and underage flags.
ManagedClassRegistration<LocalUser, UserProfile> s_LocalUser(kManagedEngineImageName, IMPL_NAMESPACE, "LocalUser",
                                                             [](ManagedClassBuilder<LocalUser>& c) {
    c.Implements<ILocalUser>()
        .Field("m_Friends", &LocalUser::friends, kManagedFieldPrivate)
        .Field("m_Authenticated", &LocalUser::authenticated, kManagedFieldPrivate)
        .Field("m_Underage", &LocalUser::underage, kManagedFieldPrivate)
        .VirtualMethod("get_authenticated", &LocalUser::get_authenticated)
        .Method("SetFriends", &LocalUser::SetFriends)
        .Method("SetAuthenticated", &LocalUser::SetAuthenticated)
        .Method("SetUnderage", &LocalUser::SetUnderage);
});
// Fields without the m_ prefix are those whose property has a virtual setter, here id and
// percentCompleted. The same holds for descriptions, scores and leaderboards below. Completed,
// hidden and the report date have getters but no setters.
ManagedClassRegistration<Achievement> s_Achievement(kManagedEngineImageName, IMPL_NAMESPACE, "Achievement",
                                                    [](ManagedClassBuilder<Achievement>& c) {
    c.Implements<IAchievement>()
        .Field("m_Completed", &Achievement::completed, kManagedFieldPrivate)
        .Field("m_Hidden", &Achievement::hidden, kManagedFieldPrivate)
        .Field("m_LastReportedDate", &Achievement::lastReportedDate, kManagedFieldPrivate)
        .Field("id", &Achievement::id, kManagedFieldPrivate)
        .Field("percentCompleted", &Achievement::percentCompleted, kManagedFieldPrivate)
        .VirtualMethod("ToString", &Achievement::ToString)
        .VirtualMethod("get_id", &Achievement::get_id)
        .VirtualMethod("set_id", &Achievement::set_id)
        .VirtualMethod("get_percentCompleted", &Achievement::get_percentCompleted)
        .VirtualMethod("set_percentCompleted", &Achievement::set_percentCompleted)
        .VirtualMethod("get_completed", &Achievement::get_completed)
        .VirtualMethod("get_hidden", &Achievement::get_hidden)
        .VirtualMethod("get_lastReportedDate", &Achievement::get_lastReportedDate);
});
// Apart from the id and the image, which have setters, the values come from the constructor and
// are exposed through getters alone.
ManagedClassRegistration<AchievementDescription> s_AchievementDescription(
    kManagedEngineImageName, IMPL_NAMESPACE, "AchievementDescription", [](ManagedClassBuilder<AchievementDescription>& c) {
        c.Implements<IAchievementDescription>()
            .Field("m_Title", &AchievementDescription::title, kManagedFieldPrivate)
            .Field("m_Image", &AchievementDescription::image, kManagedFieldPrivate)
            .Field("m_AchievedDescription", &AchievementDescription::achievedDescription, kManagedFieldPrivate)
            .Field("m_UnachievedDescription", &AchievementDescription::unachievedDescription, kManagedFieldPrivate)
            .Field("m_Hidden", &AchievementDescription::hidden, kManagedFieldPrivate)
            .Field("m_Points", &AchievementDescription::points, kManagedFieldPrivate)
            .Field("id", &AchievementDescription::id, kManagedFieldPrivate)
            .VirtualMethod("ToString", &AchievementDescription::ToString)
            .VirtualMethod("get_id", &AchievementDescription::get_id)
            .VirtualMethod("set_id", &AchievementDescription::set_id)
            .VirtualMethod("get_title", &AchievementDescription::get_title)
            .VirtualMethod("get_achievedDescription", &AchievementDescription::get_achievedDescription)
            .VirtualMethod("get_unachievedDescription", &AchievementDescription::get_unachievedDescription)
            .VirtualMethod("get_hidden", &AchievementDescription::get_hidden)
            .VirtualMethod("get_points", &AchievementDescription::get_points)
            .Method("SetImage", &AchievementDescription::SetImage);
    });
// Date, formatted value, user id and rank are registered as private fields without accessors,
// while the board id and value have virtual getters and setters.
ManagedClassRegistration<Score> s_Score(kManagedEngineImageName, IMPL_NAMESPACE, "Score", [](ManagedClassBuilder<Score>& c) {
    c.Implements<IScore>()
        .Field("m_Date", &Score::date, kManagedFieldPrivate)
        .Field("m_FormattedValue", &Score::formattedValue, kManagedFieldPrivate)
        .Field("m_UserID", &Score::userID, kManagedFieldPrivate)
        .Field("m_Rank", &Score::rank, kManagedFieldPrivate)
        .Field("leaderboardID", &Score::leaderboardID, kManagedFieldPrivate)
        .Field("value", &Score::value, kManagedFieldPrivate)
        .VirtualMethod("ToString", &Score::ToString)
        .VirtualMethod("get_leaderboardID", &Score::get_leaderboardID)
        .VirtualMethod("set_leaderboardID", &Score::set_leaderboardID)
        .VirtualMethod("get_value", &Score::get_value)
        .VirtualMethod("set_value", &Score::set_value);
});
// The id, scopes and range, which describe a query, are virtual properties that a subclass may
// override. Results such as scores, title and maximum range arrive through plain setters, which
// GcLeaderboard calls.
ManagedClassRegistration<Leaderboard> s_Leaderboard(kManagedEngineImageName, IMPL_NAMESPACE, "Leaderboard",
                                                    [](ManagedClassBuilder<Leaderboard>& c) {
    c.Implements<ILeaderboard>()
        .Field("m_Loading", &Leaderboard::loading, kManagedFieldPrivate)
        .Field("m_LocalUserScore", &Leaderboard::localUserScore, kManagedFieldPrivate)
        .Field("m_MaxRange", &Leaderboard::maxRange, kManagedFieldPrivate)
        .Field("m_Scores", &Leaderboard::scores, kManagedFieldPrivate)
        .Field("m_Title", &Leaderboard::title, kManagedFieldPrivate)
        .Field("m_UserIDs", &Leaderboard::userIDs, kManagedFieldPrivate)
        .Field("id", &Leaderboard::id, kManagedFieldPrivate)
        .Field("userScope", &Leaderboard::userScope, kManagedFieldPrivate)
        .Field("range", &Leaderboard::range, kManagedFieldPrivate)
        .Field("timeScope", &Leaderboard::timeScope, kManagedFieldPrivate)
        .VirtualMethod("ToString", &Leaderboard::ToString)
        .VirtualMethod("get_id", &Leaderboard::get_id)
        .VirtualMethod("get_userScope", &Leaderboard::get_userScope)
        .VirtualMethod("get_range", &Leaderboard::get_range)
        .VirtualMethod("get_timeScope", &Leaderboard::get_timeScope)
        .VirtualMethod("set_id", &Leaderboard::set_id)
        .VirtualMethod("set_userScope", &Leaderboard::set_userScope)
        .VirtualMethod("set_range", &Leaderboard::set_range)
        .VirtualMethod("set_timeScope", &Leaderboard::set_timeScope)
        .Method("SetLocalUserScore", &Leaderboard::SetLocalUserScore)
        .Method("SetMaxRange", &Leaderboard::SetMaxRange)
        .Method("SetScores", &Leaderboard::SetScores)
        .Method("SetTitle", &Leaderboard::SetTitle)
        .Method("GetUserFilter", &Leaderboard::GetUserFilter);
});

// The field names have no m_ prefix here, unlike those of the other three Gc records. They are
// registered without the private flag.
ManagedValueTypeRegistration<GcUserProfileData> s_GcUserProfileData(kManagedEngineImageName, GC_NAMESPACE, "GcUserProfileData",
                                                                    [](ManagedClassBuilder<GcUserProfileData>& c) {
    c.Field("userName", &GcUserProfileData::userName)
        .Field("userID", &GcUserProfileData::userID)
        .Field("isFriend", &GcUserProfileData::isFriend)
        .Field("image", &GcUserProfileData::image)
        .Method("ToUserProfile", &GcUserProfileData::ToUserProfile)
        .Method("StoreIn", &GcUserProfileData::StoreIn);
});
ManagedValueTypeRegistration<GcAchievementDescriptionData> s_GcAchievementDescriptionData(
    kManagedEngineImageName, GC_NAMESPACE, "GcAchievementDescriptionData", [](ManagedClassBuilder<GcAchievementDescriptionData>& c) {
        c.Field("m_Identifier", &GcAchievementDescriptionData::identifier)
            .Field("m_Title", &GcAchievementDescriptionData::title)
            .Field("m_Image", &GcAchievementDescriptionData::image)
            .Field("m_AchievedDescription", &GcAchievementDescriptionData::achievedDescription)
            .Field("m_UnachievedDescription", &GcAchievementDescriptionData::unachievedDescription)
            .Field("m_Hidden", &GcAchievementDescriptionData::hidden)
            .Field("m_Points", &GcAchievementDescriptionData::points)
            .Method("ToAchievementDescription", &GcAchievementDescriptionData::ToAchievementDescription);
    });
ManagedValueTypeRegistration<GcAchievementData> s_GcAchievementData(kManagedEngineImageName, GC_NAMESPACE, "GcAchievementData",
                                                                    [](ManagedClassBuilder<GcAchievementData>& c) {
    c.Field("m_Identifier", &GcAchievementData::identifier)
        .Field("m_PercentCompleted", &GcAchievementData::percentCompleted)
        .Field("m_Completed", &GcAchievementData::completed)
        .Field("m_Hidden", &GcAchievementData::hidden)
        .Field("m_LastReportedDate", &GcAchievementData::lastReportedDate)
        .Method("ToAchievement", &GcAchievementData::ToAchievement);
});
// The score is exposed as two separate halves, m_ValueLow and m_ValueHigh; ToScore is where they
// become one 64-bit value.
ManagedValueTypeRegistration<GcScoreData> s_GcScoreData(kManagedEngineImageName, GC_NAMESPACE, "GcScoreData",
                                                        [](ManagedClassBuilder<GcScoreData>& c) {
    c.Field("m_Category", &GcScoreData::category)
        .Field("m_ValueLow", &GcScoreData::valueLow)
        .Field("m_ValueHigh", &GcScoreData::valueHigh)
        .Field("m_Date", &GcScoreData::date)
        .Field("m_FormattedValue", &GcScoreData::formattedValue)
        .Field("m_PlayerID", &GcScoreData::playerID)
        .Field("m_Rank", &GcScoreData::rank)
        .Method("ToScore", &GcScoreData::ToScore);
});

ManagedClassRegistration<GcLeaderboard> s_GcLeaderboard(kManagedEngineImageName, GC_NAMESPACE, "GcLeaderboard",
                                                        [](ManagedClassBuilder<GcLeaderboard>& c) {
    // The loader field is marked as not serialized, so it isn't saved with the object. The
    // leaderboard reference has just the private flag; while it is null, the Set methods return
    // without doing anything.
    c.Field("m_InternalLeaderboard", &GcLeaderboard::nativeLoader, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_GenericLeaderboard", &GcLeaderboard::leaderboard, kManagedFieldPrivate)
        .Method("IsFor", &GcLeaderboard::IsFor)
        .Method("SetScores", &GcLeaderboard::SetScores)
        .Method("SetLocalScore", &GcLeaderboard::SetLocalScore)
        .Method("SetMaxRange", &GcLeaderboard::SetMaxRange)
        .Method("SetTitle", &GcLeaderboard::SetTitle)
        .Method("Internal_LoadScores", &GcLeaderboard::Internal_LoadScores)
        .Method("Internal_LoadScoresWithUsers", &GcLeaderboard::Internal_LoadScoresWithUsers)
        .Method("Loading", &GcLeaderboard::Loading)
        .Method("Dispose", &GcLeaderboard::Dispose)
        .Finalizer<&GcLeaderboard::Finalize>();
});
#undef SP_NAMESPACE
#undef IMPL_NAMESPACE
#undef GC_NAMESPACE
} // namespace
} // namespace SocialPlatforms
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(SocialPlatforms)

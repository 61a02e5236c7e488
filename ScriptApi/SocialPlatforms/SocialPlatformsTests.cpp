// The social platform's records and the game network's result records: defaults, conversions
// (64-bit values from two halves, dates from 1970), text forms, and the leaderboard twin's
// setters without a board.
#include "ScriptApi/SocialPlatforms/SocialPlatforms.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
using namespace VeltoEngine::SocialPlatforms;
using namespace VeltoEngine::SocialPlatforms::Impl;
using namespace VeltoEngine::SocialPlatforms::GameCenter;

namespace
{
// Checks the script records as they are first built, then feeds hand-made native records through
// their conversions and compares the resulting fields and text. The text helpers move strings
// between C++ and managed form, and a null reference reads as "<null>", so it cannot pass for an
// empty string. Failure paths are covered too: a bad index must log, a null array must throw, and
// a twin without a board must ignore its setters.
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }
// Returns a raw pointer because the Gc records store raw pointers; constructors that take a
// reference need the explicit Ref wrapper seen below.
ManagedString* S(const char* text) { return ManagedStringNew(text); }

class SocialRecordsTest : public ScriptApiTest
{
};

// Pins the values callers may read before any native data arrives.
TEST_F(SocialRecordsTest, NewRecordsCarryTheirDefaults)
{
    Ref<LocalUser> user = ManagedNew<LocalUser>();
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_FALSE(user->underage);
    // Asserted rather than expected, since the next line dereferences the array and a null would
    // end the run instead of failing one test.
    ASSERT_TRUE(user->friends);
    EXPECT_EQ(user->friends->get_Length(), 0);
    EXPECT_EQ(Cpp(user->get_userName()), kDefaultUserName);
    EXPECT_EQ(Cpp(user->get_id()), kDefaultUserId);
    EXPECT_EQ(user->get_state(), UserState::Offline);
    ASSERT_TRUE(user->image);
    EXPECT_EQ(user->image->get_width(), 32);
    EXPECT_EQ(user->image->get_height(), 32);

    Ref<Achievement> achievement = ManagedNew<Achievement>(Ref<ManagedString>(S("birdie")), 50.0);
    EXPECT_FALSE(achievement->get_completed());
    EXPECT_FALSE(achievement->get_hidden());
    // The two-argument constructor must leave the date unset, unlike Score's, which takes the
    // current time.
    EXPECT_EQ(achievement->get_lastReportedDate().get_Ticks(), 0);
    EXPECT_EQ(Cpp(achievement->ToString()), "birdie - 50 - False - False - 01/01/0001 00:00:00");

    // Brackets the construction between two clock readings cut to whole seconds, so the check
    // holds even when the second changes partway through.
    const int64_t before = System::DateTime::get_Now().get_Ticks() / System::DateTime::kTicksPerSecond;
    Ref<Score> score = ManagedNew<Score>(Ref<ManagedString>(S("course")), int64_t(7));
    const int64_t after = System::DateTime::get_Now().get_Ticks() / System::DateTime::kTicksPerSecond;
    EXPECT_EQ(score->rank, -1);
    // Empty and not null: a null would read as "<null>" here.
    EXPECT_EQ(Cpp(score->formattedValue), "");
    EXPECT_EQ(Cpp(score->userID), kDefaultUserId);
    const int64_t when = score->date.get_Ticks() / System::DateTime::kTicksPerSecond;
    EXPECT_TRUE(when >= before && when <= after);

    Ref<Leaderboard> board = ManagedNew<Leaderboard>();
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_userScope(), UserScope::Global);
    EXPECT_EQ(board->get_timeScope(), TimeScope::AllTime);
    EXPECT_EQ(board->maxRange, 0u);
    EXPECT_EQ(board->scores->get_Length(), 0);
    EXPECT_EQ(board->GetUserFilter()->get_Length(), 0);
    // Compares the placeholders with the board's own id, so this check ties them together without
    // depending on the id's text.
    EXPECT_EQ(Cpp(board->localUserScore->get_leaderboardID()), Cpp(board->get_id()));
    EXPECT_EQ(Cpp(board->title), Cpp(board->get_id()));
    EXPECT_EQ(Cpp(board->ToString()), std::string("ID: '") + kDefaultLeaderboard + "' Title: '" + kDefaultLeaderboard +
                                          "' Loading: 'False' Range: [1,10] MaxRange: '0' Scores: '0' UserScope: 'Global' "
                                          "TimeScope: 'AllTime' UserFilter: '0'");
}

// Each case catches a different mistake in joining the halves: sign-extending the low one,
// dropping the high one, or losing the sign.
TEST_F(SocialRecordsTest, ScoreValuesJoinTheirHalvesUnsigned)
{
    struct Case
    {
        uint32_t low;
        int32_t high;
        // The first case has only the top bit of the low half set, giving 2147483648; the second
        // is 1 * 4294967296 + 5.
        int64_t value;
    } cases[] = {{0x80000000u, 0, 2147483648LL}, {5, 1, 4294967301LL}, {0xFFFFFFFFu, -1, -1}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        // Aggregate initialization goes by field order: category, low, high, date, formatted
        // value, player, rank. Reordering the struct would silently change what these literals
        // mean.
        GcScoreData data{S("board"), c.low, c.high, 0, S("1"), S("p"), 3};
        Ref<Score> score = data.ToScore();
        EXPECT_EQ(score->get_value(), c.value) << c.low << " " << c.high;
        EXPECT_EQ(score->rank, 3);
        EXPECT_EQ(Cpp(score->get_leaderboardID()), "board");
    }
}

TEST_F(SocialRecordsTest, DatesCountFrom1970AndFlagsAreNonzeroOrExactlyOne)
{
    // The 2 is the completed flag, chosen because it tells "nonzero" apart from "equal to 1".
    GcAchievementData achievement{S("eagle"), 12.5, 2, 0, 0};
    Ref<Achievement> converted = achievement.ToAchievement();
    EXPECT_EQ(DateTimeText(converted->get_lastReportedDate()), "01/01/1970 00:00:00");
    EXPECT_TRUE(converted->get_completed()) << "any nonzero completes";
    EXPECT_FALSE(converted->get_hidden());
    // One day plus 61 seconds, so the expected text moves on by a day, a minute and a second.
    achievement.lastReportedDate = 86400 + 61;
    EXPECT_EQ(DateTimeText(achievement.ToAchievement()->get_lastReportedDate()), "01/02/1970 00:01:01");

    // The same 2 must be refused here, because friendship requires exactly 1.
    GcUserProfileData profile{S("Ace"), S("G:1"), 2, nullptr};
    EXPECT_FALSE(profile.ToUserProfile()->get_isFriend()) << "only 1 is a friend";
    profile.isFriend = 1;
    EXPECT_TRUE(profile.ToUserProfile()->get_isFriend());
    EXPECT_EQ(profile.ToUserProfile()->get_state(), UserState::Offline);

    // Uses different texts for the achieved and unachieved descriptions so that swapping them
    // would show in the output.
    GcAchievementDescriptionData description{S("id"), S("Title"), nullptr, S("Sank a putt"), S("Sink a putt"), 1, 20};
    Ref<AchievementDescription> d = description.ToAchievementDescription();
    EXPECT_EQ(Cpp(d->ToString()), "id - Title - Sank a putt - Sink a putt - 20 - True");
}

TEST_F(SocialRecordsTest, StoreInChecksTheIndex)
{
    // With length 1, index 0 is the only valid slot and index 1 is the nearest one past the end.
    Ref<System::Array<Ref<UserProfile>>> array = System::Array<Ref<UserProfile>>::New(1);
    GcUserProfileData profile{S("Ace"), S("G:1"), 1, nullptr};
    {
        // Captures the console for this scope so the logged error can be checked; the rejected
        // write reports by logging and does not throw.
        TestConsoleCapture console;
        profile.StoreIn(array, 1);
        EXPECT_TRUE(console.Contains("out of bounds"));
        profile.StoreIn(array, -1);
    }
    // Both rejected writes must have left the slot null.
    EXPECT_FALSE((*array)[0]);
    profile.StoreIn(array, 0);
    ASSERT_TRUE((*array)[0]);
    EXPECT_EQ(Cpp((*array)[0]->get_userName()), "Ace");
    EXPECT_EQ(Cpp((*array)[0]->ToString()), "G:1 - Ace - True - Offline");

    // A null array takes the other failure path: a managed exception instead of a log line.
    Ref<System::Array<Ref<UserProfile>>> none;
    EXPECT_THROW(profile.StoreIn(none, 0), ManagedThrownException);
}

TEST_F(SocialRecordsTest, LeaderboardTwinFillsItsBoardOnlyWhenItHasOne)
{
    // This twin holds a null board, so the four setter calls below pass simply by returning
    // without a throw.
    Ref<GcLeaderboard> empty = ManagedNew<GcLeaderboard>(Ref<Leaderboard>());
    Ref<System::Array<GcScoreData>> records = System::Array<GcScoreData>::New(2);
    (*records)[1] = GcScoreData{S("b"), 9, 0, 0, S("9"), S("p"), 2};
    empty->SetScores(records);
    empty->SetLocalScore((*records)[1]);
    empty->SetMaxRange(4);
    empty->SetTitle(Ref<ManagedString>(S("t")));

    Ref<Leaderboard> board = ManagedNew<Leaderboard>();
    Ref<GcLeaderboard> twin = ManagedNew<GcLeaderboard>(board);
    EXPECT_TRUE(twin->IsFor(board));
    // The other board is equally new and has the same default id, so only an identity comparison
    // can tell them apart.
    EXPECT_FALSE(twin->IsFor(ManagedNew<Leaderboard>()));
    twin->SetScores(records);
    ASSERT_EQ(board->scores->get_Length(), 2);
    EXPECT_EQ((*board->scores)[1]->get_value(), 9);
    twin->SetLocalScore((*records)[1]);
    EXPECT_EQ(board->localUserScore->rank, 2);
    twin->SetMaxRange(40);
    twin->SetTitle(Ref<ManagedString>(S("Longest drive")));
    EXPECT_EQ(board->maxRange, 40u);
    EXPECT_EQ(Cpp(board->title), "Longest drive");
    // The null array throws here because the twin has a board to fill.
    EXPECT_THROW(twin->SetScores(Ref<System::Array<GcScoreData>>()), ManagedThrownException);
}
}

// The game network end to end: GameCenterPlatform's requests, the internal calls, the glue and the
// framework's stand-in, with the stand-in's completion handlers run on the main thread or on a
// worker (the thread-attach path), and the per-frame delivery of queued results.
#include "ScriptApi/SocialPlatforms/GameCenterPlatform.h"

#include <algorithm>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Services/GameNetworkKit.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GameNetwork/GameNetworkGlue.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
using namespace VeltoEngine::SocialPlatforms;
using namespace VeltoEngine::SocialPlatforms::Impl;
using namespace VeltoEngine::SocialPlatforms::GameCenter;
namespace Kit = GameNetworkKit;
using Kit::HandlerThread;

namespace
{
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }
Ref<ManagedString> S(const char* text) { return ManagedStringNew(text); }

// Receives the platform's callbacks: each call is one line.
struct SocialRecorder : ManagedObject
{
    // Static, so the tests can read the lines without a recorder instance; SetUp clears them.
    static inline std::vector<std::string> s_Heard;
    static inline Ref<ManagedArray> s_LastArray;
    void OnBool(bool value) { s_Heard.push_back(value ? "true" : "false"); }
    void OnArray(Ref<ManagedArray> array)
    {
        // Kept so that a test can cast it back to the real element type and look inside.
        s_LastArray = array;
        // A null array is written as "array -1", which keeps it apart from an empty one, "array
        // 0".
        s_Heard.push_back("array " + std::to_string(array ? int(array->m_Length) : -1));
    }
};
// The class must be registered with both methods, because the fixture looks them up by name to
// build delegates.
ManagedClassRegistration<SocialRecorder> s_Recorder("Assembly-CSharp.dll", "", "SocialRecorder", [](ManagedClassBuilder<SocialRecorder>& c) {
    c.Method("OnBool", &SocialRecorder::OnBool).Method("OnArray", &SocialRecorder::OnArray);
});

// Encodes a real texture, so the picture bytes are a valid PNG that the glue can decode, and the
// size can be checked afterwards.
Kit::Image Png(int width, int height)
{
    Ref<System::Array<uint8_t>> bytes = ManagedNew<Texture2D>(width, height)->EncodeToPNG();
    Kit::Image image;
    image.width = float(width);
    image.height = float(height);
    image.png.assign(bytes->Elements(), bytes->Elements() + bytes->get_Length());
    return image;
}

// Gives -1 for no texture, so one comparison checks both presence and width.
int Width(const Ref<Texture2D>& texture) { return texture ? Ref<Texture2D>(texture)->get_width() : -1; }

// Builds a clean network, glue and platform for each test and offers helpers to create callbacks
// and sign in.
class GameCenterTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the steps below create managed objects.
        ScriptApiTest::SetUp();
        Kit::Reset();
        ResetGameNetworkGlueForTests();
        GameCenterPlatform::ResetStatics();
        SocialRecorder::s_Heard.clear();
        SocialRecorder::s_LastArray = nullptr;
        m_Recorder = ManagedNew<SocialRecorder>();
    }
    void TearDown() override
    {
        Kit::Reset();
        ResetGameNetworkGlueForTests();
        GameCenterPlatform::ResetStatics();
        // The last array is a static reference to a managed object, so it is dropped before the
        // base fixture shuts down.
        SocialRecorder::s_LastArray = nullptr;
        ScriptApiTest::TearDown();
    }
    // Makes a delegate of type T on the recorder's method of that name. T has to be a delegate
    // whose argument fits the method: the bool callbacks go with OnBool, those that take arrays
    // with OnArray.
    template<typename T>
    Ref<T> Callback(const char* method)
    {
        ManagedMethod* found = ManagedClassFindMethod(m_Recorder->m_Class, method, -1);
        return Ref<T>(static_cast<T*>(ManagedDelegateCreate(ManagedClassOf<T>(), m_Recorder.Get(), found)));
    }
    Ref<BoolCallback> OnBool() { return Callback<BoolCallback>("OnBool"); }
    // Signs the local player in through the platform (photo on a current system).
    void SignIn()
    {
        Ref<GameCenterPlatform> platform = ManagedNew<GameCenterPlatform>();
        platform->Authenticate(GameCenterPlatform::get_localUser(), OnBool());
        Kit::RunAllHandlers();
        // Each call delivers one queued entry, so the loop runs until the queue is empty.
        while (PendingGameCenterResults())
            ProcessGameCenterCallbacks();
        // The sign-in's own answer and calls are erased, so a test sees only what it causes
        // itself.
        SocialRecorder::s_Heard.clear();
        Kit::ClearCalls();
    }
    static std::vector<std::string> Heard() { return SocialRecorder::s_Heard; }
    static bool Called(const std::string& prefix)
    {
        for (const std::string& call : Kit::Calls())
            if (call.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    Ref<SocialRecorder> m_Recorder;
};

// Adding or removing an internal call of either class needs a matching change in these lists.
TEST_F(GameCenterTest, TheRegisteredCallsAreTheClassesFullSets)
{
    ExpectInternalCallsOfClass("SocialPlatforms.GameCenter.GameCenterPlatform",
                               {"Internal_Authenticate", "Internal_Authenticated", "Internal_LoadAchievementDescriptions",
                                "Internal_LoadAchievements", "Internal_LoadFriends", "Internal_LoadScores", "Internal_LoadUsers",
                                "Internal_ReportProgress", "Internal_ReportScore", "Internal_ResetAllAchievements",
                                "Internal_ShowAchievementsUI", "Internal_ShowDefaultAchievementBanner", "Internal_ShowLeaderboardUI",
                                "Internal_ShowSpecificLeaderboardUI", "Internal_Underage", "Internal_UserID", "Internal_UserImage",
                                "Internal_UserName"});
    ExpectInternalCallsOfClass("SocialPlatforms.GameCenter.GcLeaderboard",
                               {"Dispose", "Internal_LoadScores", "Internal_LoadScoresWithUsers", "Loading"});
}

TEST_F(GameCenterTest, QueuedResultsArriveOnePerFrameOldestFirst)
{
    // The callbacks are put straight into the static fields, so the queue is tested without a
    // request or a sign-in.
    GameCenterPlatform::s_ProgressCallback = OnBool();
    GameCenterPlatform::s_UsersCallback = Callback<ProfilesCallback>("OnArray");
    QueueGameCenterResult("ProgressCallbackWrapper", 1);
    QueueGameCenterResult("ProgressCallbackWrapper", 0);
    QueueGameCenterCall("TriggerUsersCallbackWrapper");
    QueueGameCenterResult("NoSuchMethod", 1);
    QueueGameCenterResult(nullptr, 1);
    QueueGameCenterResult("ProgressCallbackWrapper", 1);
    std::vector<size_t> heardPerFrame;
    // Six entries and seven frames: frames 1 to 3 deliver, frames 4 and 5 use up the unknown and
    // the unnamed entry, frame 6 delivers the last and frame 7 finds nothing. That gives the
    // counts 1, 2, 3, 3, 3, 4, 4.
    for (int frame = 0; frame < 7; ++frame)
    {
        ProcessGameCenterCallbacks();
        heardPerFrame.push_back(Heard().size());
    }
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true", "false", "array 0", "true"}));
    EXPECT_EQ(heardPerFrame, (std::vector<size_t>{1, 2, 3, 3, 3, 4, 4})) << "one entry per frame; unknown and unnamed ones are dropped";
    EXPECT_EQ(PendingGameCenterResults(), 0);
}

// The version "10.0" separates the two ways to compare: as text it sorts before "4.1", as numbers
// it is higher. "5" checks a version without a minor part.
TEST_F(GameCenterTest, SystemVersionsCompareAsNumbersAndAFailedBindIsNotRetried)
{
    struct Case
    {
        const char* version;
        bool enabled;
    } cases[] = {{"4.0.1", false}, {"4.0", false}, {"4.1", true}, {"4.1.2", true}, {"10.0", true}, {"5", true}};
    for (const Case& c : cases)
    {
        // The glue remembers its first look at the system, so each case needs a reset before the
        // version is set.
        Kit::Reset();
        ResetGameNetworkGlueForTests();
        Kit::Data().systemVersion = c.version;
        EXPECT_EQ(GameCenterState().enabled, c.enabled) << c.version;
    }

    Kit::Reset();
    ResetGameNetworkGlueForTests();
    Kit::Data().absent = true;
    EXPECT_FALSE(GameCenterState().enabled);
    EXPECT_EQ(GKLocalPlayerClass(), nullptr);
    EXPECT_EQ(GKScoreClass(), nullptr);
    // The framework appears only after the failed attempt; the load count of 1 below shows that no
    // second attempt was made.
    Kit::Data().absent = false;
    EXPECT_EQ(GKPlayerClass(), nullptr) << "the framework that came late is not bound";
    EXPECT_EQ(Kit::BundleLoadCount(), 1);
}

// Covers the three outcomes of a photo load. An image wins even when an error comes with it, and
// only an error without an image gives the 76 by 76 default.
TEST_F(GameCenterTest, PhotosBecomeTexturesOrTheDefaultImage)
{
    const Kit::Error error{"offline"};
    const Kit::Image photo = Png(3, 2);
    struct Case
    {
        const Kit::Image* image;
        const Kit::Error* error;
        int width, height;
    } cases[] = {{nullptr, &error, 76, 76}, {&photo, &error, 3, 2}, {&photo, nullptr, 3, 2}};
    for (const Case& c : cases)
    {
        Ref<Texture2D> texture(static_cast<Texture2D*>(PlayerPhotoToTexture(c.image, c.error)));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->get_width(), c.width);
        EXPECT_EQ(texture->get_height(), c.height);
    }
    Kit::Image broken = photo;
    // Cutting the data to 10 bytes leaves a picture that cannot be decoded, although its stated
    // size is still 3 by 2.
    broken.png.resize(10);
    TestConsoleCapture console;
    EXPECT_TRUE(ImageToTexture(broken)) << "an unreadable photo still gives a texture";
    EXPECT_TRUE(console.Contains("could not be read"));
}

// Goes through four situations in turn: a system that is too old, a first sign-in, a second
// request while signed in, and a refused sign-in.
TEST_F(GameCenterTest, AuthenticationAnswersAtOnceWhenDisabledOrSignedInElseAfterThePhoto)
{
    Ref<GameCenterPlatform> platform = ManagedNew<GameCenterPlatform>();
    // Set before the first request, because the glue settles whether the network is enabled when
    // it is first used.
    Kit::Data().systemVersion = "4.0";
    platform->Authenticate(GameCenterPlatform::get_localUser(), OnBool());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"false"}));
    EXPECT_FALSE(Called("Kit.Authenticate")) << "no platform request";

    Kit::Reset();
    ResetGameNetworkGlueForTests();
    SocialRecorder::s_Heard.clear();
    platform->Authenticate(GameCenterPlatform::get_localUser(), OnBool());
    // Nothing may be heard yet: the answer depends on two handlers, the sign-in and then the
    // photo.
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(Kit::RunNextHandler(HandlerThread::Worker));
    EXPECT_EQ(Kit::Calls(), (std::vector<std::string>{"Kit.LoadBundle(\"/System/Library/Frameworks/GameKit.framework\")",
                                                      "Kit.Authenticate()", "Kit.LoadPhoto(\"\", 0)"}));
    EXPECT_EQ(PendingGameCenterResults(), 0) << "the answer waits for the photo";
    // The photo is supplied between the two handlers, so the width of 4 checked below can only
    // come from the photo request.
    Kit::Data().localPhoto = Png(4, 4);
    EXPECT_TRUE(Kit::RunNextHandler(HandlerThread::Worker));
    // The handlers ran on a worker and only queued the answer; this frame delivers it and
    // refreshes the local user.
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true"}));
    Ref<LocalUser> user = GameCenterPlatform::get_localUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Cpp(user->get_userName()), "Ace");
    EXPECT_EQ(Cpp(user->get_id()), "G:1");
    EXPECT_EQ(Width(user->image), 4);

    // From here the call list shows only the second request, which is expected to add nothing.
    Kit::ClearCalls();
    platform->Authenticate(user, OnBool());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true", "true"})) << "signed in: at once";
    EXPECT_TRUE(Kit::Calls().empty()) << "the photo is not asked for again";

    // A refused sign-in answers 0 in a later frame.
    Kit::Reset();
    ResetGameNetworkGlueForTests();
    Kit::Data().authenticationSucceeds = false;
    platform->Authenticate(user, OnBool());
    Kit::RunAllHandlers();
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard().back(), "false");
    EXPECT_FALSE(Called("Kit.LoadPhoto"));
}

TEST_F(GameCenterTest, TheUserImageWithoutSignInIsANewDefaultEveryTime)
{
    Ref<Texture2D> first = GameCenterPlatform::Internal_UserImage();
    Ref<Texture2D> second = GameCenterPlatform::Internal_UserImage();
    EXPECT_EQ(Width(first), 76);
    EXPECT_EQ(Width(second), 76);
    // Comparing the addresses shows that two separate textures are made, so a script that changes
    // one leaves the other as it was.
    EXPECT_NE(first.Get(), second.Get());
}

// Follows one friends load through its stages: identifiers, players, one photo per friend, then
// the completion in a frame.
TEST_F(GameCenterTest, FriendsArriveAtOnceThenCompleteAfterTheLastPhoto)
{
    for (const char* id : {"F:1", "F:2", "F:3"})
    {
        Kit::Player p;
        p.alias = std::string("alias ") + id;
        p.playerID = id;
        p.isFriend = true;
        p.photo = Png(2, 2);
        Kit::Data().players.push_back(p);
    }
    // The middle friend has no photo and its load fails, which checks that a failure still counts
    // towards completion.
    Kit::Data().players[1].photo.reset();
    Kit::Data().players[1].photoFails = true;
    Kit::Data().friendIDs = std::vector<std::string>{"F:1", "F:2", "F:3"};
    SignIn();

    Ref<GameCenterPlatform> platform = ManagedNew<GameCenterPlatform>();
    platform->LoadFriends(GameCenterPlatform::get_localUser(), OnBool());
    Kit::RunNextHandler(HandlerThread::Worker);  // the identifiers
    Kit::RunNextHandler(HandlerThread::Worker);  // the players
    // The array is filled while the handler runs, before any frame has been processed; only the
    // completion goes through the queue.
    ASSERT_EQ(GameCenterPlatform::s_friends->get_Length(), 3);
    for (int i = 0; i < 3; ++i)
    {
        Ref<UserProfile> friendProfile = (*GameCenterPlatform::s_friends)[i];
        ASSERT_TRUE(friendProfile);
        EXPECT_TRUE(friendProfile->get_isFriend());
        EXPECT_FALSE(friendProfile->image) << "photos come one by one";
    }
    EXPECT_EQ(Cpp((*GameCenterPlatform::s_friends)[2]->get_id()), "F:3");
    // The photos, out of order and on workers; only the last one completes the load.
    Kit::RunNextHandler(HandlerThread::Worker);
    Kit::RunNextHandler(HandlerThread::Worker);
    // Two of three photos are done, so no completion may be queued yet. The third brings the count
    // to 1.
    EXPECT_EQ(PendingGameCenterResults(), 0);
    Kit::RunNextHandler(HandlerThread::Worker);
    EXPECT_EQ(PendingGameCenterResults(), 1);
    EXPECT_EQ(Width((*GameCenterPlatform::s_friends)[0]->image), 2);
    EXPECT_EQ(Width((*GameCenterPlatform::s_friends)[1]->image), 76) << "a failed photo gives the default image";
    EXPECT_TRUE(Heard().empty());
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true"}));
    // The addresses are compared because the user must hold the platform's own array and not a
    // copy.
    EXPECT_EQ(GameCenterPlatform::get_localUser()->friends.Get(), GameCenterPlatform::s_friends.Get());
}

// Sign-in works on version 4.3, but photos are not requested there, so the friends are complete
// without the photo stage.
TEST_F(GameCenterTest, OnAnOlderSystemFriendsCarryTheDefaultImageAndNoPhotoIsAsked)
{
    Kit::Player p;
    p.playerID = "F:1";
    // Both entries start as copies of the same player, and the second then gets its own identifier
    // so that the two can be told apart.
    Kit::Data().players = {p, p};
    Kit::Data().players[1].playerID = "F:2";
    Kit::Data().friendIDs = std::vector<std::string>{"F:1", "F:2"};
    Kit::Data().systemVersion = "4.3";
    SignIn();
    ManagedNew<GameCenterPlatform>()->LoadFriends(GameCenterPlatform::get_localUser(), OnBool());
    Kit::RunAllHandlers();
    EXPECT_FALSE(Called("Kit.LoadPhoto"));
    ASSERT_EQ(GameCenterPlatform::s_friends->get_Length(), 2);
    EXPECT_EQ(Width((*GameCenterPlatform::s_friends)[1]->image), 76);
    EXPECT_EQ(Cpp((*GameCenterPlatform::s_friends)[0]->get_userName()), "<null>") << "no alias, no text";
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true"}));
}

// Checks both ways to fail: a refusal, which answers at once, and a failed load, which answers in
// a frame.
TEST_F(GameCenterTest, FriendsFailuresAndRefusalsAnswerFalse)
{
    Ref<GameCenterPlatform> platform = ManagedNew<GameCenterPlatform>();
    platform->LoadFriends(GameCenterPlatform::get_localUser(), OnBool());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"false"})) << "not signed in: at once";
    // Even a refused load hands the list to the local user, so a script finds an empty array there
    // and not null.
    ASSERT_TRUE(GameCenterPlatform::get_localUser()->friends);
    EXPECT_EQ(GameCenterPlatform::get_localUser()->friends->get_Length(), 0);

    SignIn();
    // Clearing the optional makes the identifier load fail, which is different from a player with
    // an empty friends list.
    Kit::Data().friendIDs.reset();
    platform->LoadFriends(GameCenterPlatform::get_localUser(), OnBool());
    Kit::RunAllHandlers();
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"false"})) << "a failed identifier load is a failure";
    EXPECT_FALSE(Called("Kit.LoadPlayers"));
}

// An empty list needs nothing from the network, yet the answer still goes through the queue and is
// heard only after a frame.
TEST_F(GameCenterTest, UsersWithoutIdentifiersCompleteWithoutARequest)
{
    SignIn();
    GameCenterPlatform::LoadUsers(GameCenterPlatform::StringArray::New(0), Callback<ProfilesCallback>("OnArray"));
    EXPECT_TRUE(Kit::Calls().empty());
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"array 0"}));
}

// Loads two achievements so that the glue has their progress at hand, then checks which reports it
// sends on.
TEST_F(GameCenterTest, ProgressIsSentOnlyWhenHigherAndEachReportGetsOneResult)
{
    // The date is in seconds since the start of 1970: 86400 is exactly one day, hence 01/02/1970
    // below.
    Kit::Data().achievements = std::vector<Kit::Achievement>{{"putt", 10.0, false, false, 86400.0}, {"done", 100.0, true, false, 0}};
    SignIn();
    GameCenterPlatform::LoadAchievements(Callback<AchievementsCallback>("OnArray"));
    Kit::RunAllHandlers(HandlerThread::Worker);
    // Heard without processing a frame, since loaded achievements are delivered directly and not
    // through the queue, even from a worker.
    ASSERT_EQ(Heard(), (std::vector<std::string>{"array 2"}));
    // The recorder saw only a plain ManagedArray, so the cast restores the element type that this
    // load delivers.
    Ref<System::Array<Ref<Achievement>>> loaded(static_cast<System::Array<Ref<Achievement>>*>(SocialRecorder::s_LastArray.Get()));
    EXPECT_EQ(DateTimeText((*loaded)[0]->get_lastReportedDate()), "01/02/1970 00:00:00");
    EXPECT_TRUE((*loaded)[1]->get_completed());

    struct Case
    {
        const char* id;
        double progress;
        bool sent;
        const char* answer;
    } cases[] = {{"putt", 50, true, "true"}, {"putt", 40, false, "false"}, {"putt", 50, false, "false"}, {"done", 100, false, "false"}};
    // The order of the cases matters. The first raises "putt" from 10 to 50, so 40 is then lower
    // and 50 equal, and neither is sent; "done" is at 100 already.
    for (const Case& c : cases)
    {
        SocialRecorder::s_Heard.clear();
        Kit::ClearCalls();
        GameCenterPlatform::ReportProgress(S(c.id), c.progress, OnBool());
        Kit::RunAllHandlers();
        EXPECT_EQ(Called("Kit.ReportAchievement"), c.sent) << c.id << " " << c.progress;
        EXPECT_FALSE(Called("Kit.LoadAchievements")) << "the cache answers";
        // A report that is not sent must still answer, or the script would wait for ever.
        EXPECT_EQ(PendingGameCenterResults(), 1) << "one result per report";
        ProcessGameCenterCallbacks();
        EXPECT_EQ(Heard(), (std::vector<std::string>{c.answer}));
    }

    // Resetting leaves the cache: an equal progress is still refused.
    GameCenterPlatform::ResetAllAchievements(OnBool());
    // The reset is completed and its answer delivered first, so the report below runs against
    // whatever the reset left behind.
    Kit::RunAllHandlers();
    ProcessGameCenterCallbacks();
    Kit::ClearCalls();
    GameCenterPlatform::ReportProgress(S("putt"), 50, OnBool());
    EXPECT_FALSE(Called("Kit.ReportAchievement"));
}

// With no achievements loaded yet, a report first has to load them to know the current progress,
// and is sent from that load's handler.
TEST_F(GameCenterTest, AFirstReportWithoutACacheLoadsCreatesAndReports)
{
    SignIn();
    GameCenterPlatform::ShowDefaultAchievementBanner(true);
    GameCenterPlatform::ReportProgress(S("eagle"), 30, OnBool());
    // Only the load has gone out; the report waits until its handler has run.
    EXPECT_EQ(Kit::Calls(), (std::vector<std::string>{"Kit.LoadAchievements()"}));
    Kit::RunNextHandler(HandlerThread::Worker);
    EXPECT_EQ(Kit::Calls().back(), "Kit.ReportAchievement(\"eagle\", 30, banner)");
    // The new achievement "eagle" has been added to the glue's progress records.
    EXPECT_EQ(GameCenterProgressCacheCount(), 1);
    Kit::RunAllHandlers(HandlerThread::Worker);
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true"}));
    EXPECT_EQ(PendingGameCenterResults(), 0);

    // Without the banner setting, new achievements go without it; a refused report answers 0.
    ResetGameNetworkGlueForTests();
    // The glue reset just before dropped the banner setting and the progress records. The local
    // user lives in the platform's statics and is still signed in, so the report is not refused.
    Kit::Data().reportFails = true;
    GameCenterPlatform::ReportProgress(S("albatross"), 5, OnBool());
    Kit::RunAllHandlers();
    EXPECT_EQ(Kit::Calls().back(), "Kit.ReportAchievement(\"albatross\", 5)");
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard().back(), "false");
}

// Checks a load with one good and one failing image, then a load that fails as a whole.
TEST_F(GameCenterTest, DescriptionLoadsFillTheArrayAndCompleteAfterTheImages)
{
    Kit::AchievementDescription first;
    first.identifier = "a";
    first.title = "First";
    first.maximumPoints = 10;
    first.image = Png(5, 5);
    // Starts as a copy of the first, so it has a picture as well; the failure flag is what keeps
    // that picture away.
    Kit::AchievementDescription second = first;
    second.identifier = "b";
    second.imageFails = true;
    second.hidden = true;
    Kit::Data().descriptions = std::vector<Kit::AchievementDescription>{first, second};
    SignIn();
    GameCenterPlatform::LoadAchievementDescriptions(Callback<DescriptionsCallback>("OnArray"));
    // The first handler stores both descriptions; the images follow in handlers of their own.
    Kit::RunNextHandler(HandlerThread::Worker);
    ASSERT_EQ(GameCenterPlatform::s_adCache->get_Length(), 2);
    EXPECT_TRUE((*GameCenterPlatform::s_adCache)[1]->get_hidden());
    Kit::RunAllHandlers(HandlerThread::Worker);
    EXPECT_EQ(Width((*GameCenterPlatform::s_adCache)[0]->image), 5);
    // This differs from friends, where a failed photo is replaced by the default image.
    EXPECT_FALSE((*GameCenterPlatform::s_adCache)[1]->image) << "a failed image stays null";
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"array 2"}));

    // A failed load: the clear and the trigger arrive in two frames, the callback gets nothing.
    SocialRecorder::s_Heard.clear();
    // Without a value the description load fails, unlike an empty list, which would be a
    // successful load of nothing.
    Kit::Data().descriptions.reset();
    GameCenterPlatform::LoadAchievementDescriptions(Callback<DescriptionsCallback>("OnArray"));
    Kit::RunAllHandlers();
    EXPECT_EQ(PendingGameCenterResults(), 2);
    // The first frame empties the array left from the earlier load; the callback is due only in
    // the second.
    ProcessGameCenterCallbacks();
    EXPECT_EQ(GameCenterPlatform::s_adCache->get_Length(), 0);
    EXPECT_TRUE(Heard().empty());
    TestConsoleCapture console;
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"array 0"}));
    EXPECT_TRUE(console.Contains("No achievement descriptions"));
}

// Follows a board through two overlapping loads, a third that cleans up after them and one that
// fails.
TEST_F(GameCenterTest, LeaderboardLoadsFillTheBoardThenCompleteInALaterFrame)
{
    Kit::Score best;
    best.category = "drive";
    best.playerID = "G:2";
    best.formattedValue = "2147483648 m";
    // 2147483648 is one above the largest int32_t, so a 32-bit step anywhere on the way would
    // change the value.
    best.value = 2147483648LL;
    best.rank = 1;
    best.date = 60;
    Kit::Data().scores = std::vector<Kit::Score>{best};
    Kit::Data().leaderboardTitle = "Longest drive";
    Kit::Data().maxRange = 250;
    Kit::Data().localPlayerScore = best;
    SignIn();

    Ref<Leaderboard> board = GameCenterPlatform::NewLeaderboard();
    board->set_id(S("drive"));
    // Range takes the first rank and a count, so this asks for 20 records from rank 5, as the call
    // text below shows.
    board->set_range(Range(5, 20));
    board->set_userScope(UserScope::FriendsOnly);
    board->set_timeScope(TimeScope::Week);
    GameCenterPlatform::LoadScores(board, OnBool());
    EXPECT_EQ(Kit::Calls().back(), "Kit.LoadScores(\"drive\", time 1, players 1, range 5 20)");
    EXPECT_TRUE(GameCenterPlatform::IsLoading(board));
    GameCenterPlatform::LoadScores(board, OnBool());
    // The first load is still running when the second starts, so it may not be released yet.
    EXPECT_EQ(GameCenterPlatform::m_GcBoards->get_Count(), 2) << "a board loaded twice is listed twice while loading";

    // Runs only the first load's handler; the second stays in flight.
    Kit::RunNextHandler(HandlerThread::Worker);
    EXPECT_FALSE(GameCenterPlatform::IsLoading(board)) << "the first entry answers";
    // The board is filled by the handler itself, before the frame that reports success.
    ASSERT_EQ(board->scores->get_Length(), 1);
    EXPECT_EQ((*board->scores)[0]->get_value(), 2147483648LL);
    EXPECT_EQ(board->localUserScore->rank, 1);
    EXPECT_EQ(Cpp(board->localUserScore->userID), "G:2");
    EXPECT_EQ(board->maxRange, 250u);
    EXPECT_EQ(Cpp(board->title), "Longest drive");
    EXPECT_TRUE(Heard().empty());
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"true"}));
    Kit::RunAllHandlers();
    ProcessGameCenterCallbacks();

    // A third load releases the landed ones: the list does not grow with every load.
    GameCenterPlatform::LoadScores(board, OnBool());
    // Both earlier loads have landed by now, so the third removes them and is the only entry left.
    EXPECT_EQ(GameCenterPlatform::m_GcBoards->get_Count(), 1);
    Kit::RunAllHandlers();
    ProcessGameCenterCallbacks();

    // A failed load leaves the board and answers false.
    Kit::Data().scores.reset();
    // A marker title: if the failed load wrote to the board, this text would be replaced.
    board->SetTitle(S("kept"));
    GameCenterPlatform::LoadScores(board, OnBool());
    Kit::RunAllHandlers();
    ProcessGameCenterCallbacks();
    EXPECT_EQ(Heard().back(), "false");
    EXPECT_EQ(Cpp(board->title), "kept");
}

// The category form asks for one record only, rank 1, with time 2 and players 0, and delivers it
// directly without a frame.
TEST_F(GameCenterTest, TopScoreLoadsAskForTheFirstRankOfAllTime)
{
    Kit::Score top;
    top.category = "drive";
    // This is 4294967301; cut to 32 bits it would read 5, which makes a lost upper half easy to
    // see.
    top.value = (int64_t(1) << 32) + 5;
    Kit::Data().scores = std::vector<Kit::Score>{top};
    SignIn();
    GameCenterPlatform::LoadScores(S("drive"), Callback<ScoresCallback>("OnArray"));
    EXPECT_EQ(Kit::Calls().back(), "Kit.LoadScores(\"drive\", time 2, players 0, range 1 1)");
    Kit::RunAllHandlers(HandlerThread::Worker);
    ASSERT_EQ(Heard(), (std::vector<std::string>{"array 1"}));
    Ref<System::Array<Ref<Score>>> scores(static_cast<System::Array<Ref<Score>>*>(SocialRecorder::s_LastArray.Get()));
    EXPECT_EQ((*scores)[0]->get_value(), 4294967301LL);

    Kit::Data().scores.reset();
    GameCenterPlatform::LoadScores(S("drive"), Callback<ScoresCallback>("OnArray"));
    Kit::RunAllHandlers();
    EXPECT_EQ(Heard().back(), "array 0") << "a failed load delivers no records";
}

// Uses a GcLeaderboard directly, so neither the sign-in check nor the list of loads is involved.
TEST_F(GameCenterTest, LoadsByPlayersAskForTheFirstTenGloballyAndDisposeOnce)
{
    SignIn();
    Ref<GcLeaderboard> load = ManagedNew<GcLeaderboard>(GameCenterPlatform::NewLeaderboard());
    Ref<GameCenterPlatform::StringArray> ids = GameCenterPlatform::StringArray::New(2);
    (*ids)[0] = S("p1");
    (*ids)[1] = S("p2");
    load->Internal_LoadScoresWithUsers(S("drive"), 0, ids);
    // The board's own range plays no part with a list of players: the request is fixed at ranks 1
    // to 10 of all players.
    EXPECT_EQ(Kit::Calls().back(), "Kit.LoadScores(\"drive\", time 0, players 0, range 1 10, \"p1\", \"p2\")");
    EXPECT_TRUE(load->Loading());
    load->Dispose();
    EXPECT_EQ(load->nativeLoader, nullptr);
    EXPECT_FALSE(load->Loading());
    // The second Dispose meets a loader pointer that is already null and has to do nothing.
    load->Dispose();
    // The disposed load still completes into its owner.
    Kit::RunAllHandlers();
    // Releasing the load object does not cancel the request, so its completion still queues one
    // result.
    EXPECT_EQ(PendingGameCenterResults(), 1);
}

// Nobody signs in here, so each request has to be refused by the platform itself.
TEST_F(GameCenterTest, RefusedRequestsAnswerAtOnceWithoutAnInternalCall)
{
    TestConsoleCapture console;
    GameCenterPlatform::LoadAchievements(Callback<AchievementsCallback>("OnArray"));
    GameCenterPlatform::ReportScore(5, S("drive"), OnBool());
    // Passes no callback on purpose: the refusal has nobody to tell and adds no line.
    GameCenterPlatform::LoadScores(GameCenterPlatform::NewLeaderboard(), Ref<BoolCallback>());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"array 0", "false"})) << "a null callback is not called";
    EXPECT_TRUE(console.Contains("Not authenticated"));
    EXPECT_FALSE(Called("Kit.LoadAchievements"));
    EXPECT_FALSE(Called("Kit.LoadScores"));
    // The prefix covers the report calls of both kinds, scores and achievements.
    EXPECT_FALSE(Called("Kit.Report"));
    EXPECT_FALSE(GameCenterPlatform::IsLoading(GameCenterPlatform::NewLeaderboard()));
}

// Calls the answer methods directly, as native code would, with missing callbacks, repeated sizes
// and a bad index.
TEST_F(GameCenterTest, DeliveriesCheckTheirTargets)
{
    // No stored callback: nothing changes, not even the local user.
    GameCenterPlatform::AuthenticateCallbackWrapper(1);
    EXPECT_FALSE(GameCenterPlatform::m_LocalUser);

    GameCenterPlatform::ClearFriends(2);
    Ref<GameCenterPlatform::ProfileArray> array = GameCenterPlatform::s_friends;
    GameCenterPlatform::ClearFriends(2);
    // Compares addresses, since an array made anew with the same length would pass a check of the
    // length alone.
    EXPECT_EQ(GameCenterPlatform::s_friends.Get(), array.Get()) << "the same length keeps the array";
    GameCenterPlatform::ClearFriends(3);
    EXPECT_NE(GameCenterPlatform::s_friends.Get(), array.Get());

    GcUserProfileData data{ManagedStringNew("Ace"), ManagedStringNew("G:1"), 1, nullptr};
    GameCenterPlatform::SetFriends(data, 0);
    {
        TestConsoleCapture console;
        // The array has three slots, numbered 0 to 2, so 3 is the first number outside it.
        GameCenterPlatform::SetFriendImage(ManagedNew<Texture2D>(8, 8), 3);
        // One refused image writes two log lines, one with the reason and one saying that it is
        // dropped.
        EXPECT_EQ(console.CountContaining("index out of bounds") + console.CountContaining("dropped"), 2);
    }
    EXPECT_FALSE((*GameCenterPlatform::s_friends)[0]->image);

    GameCenterPlatform::s_AchievementsCallback = Callback<AchievementsCallback>("OnArray");
    TestConsoleCapture console;
    GameCenterPlatform::AchievementCallbackWrapper(System::Array<GcAchievementData>::New(0));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"array 0"}));
    EXPECT_TRUE(console.Contains("No achievements returned"));

    SocialRecorder::s_Heard.clear();
    GameCenterPlatform::m_LocalUser = ManagedNew<LocalUser>();
    GameCenterPlatform::s_FriendsCallback = OnBool();
    // Clears the user and the callback that were just set and puts an empty array in s_friends, so
    // both are set again before the trigger. Without this step the user would receive the three
    // slots from above and not 0.
    GameCenterPlatform::ResetStatics();
    GameCenterPlatform::m_LocalUser = ManagedNew<LocalUser>();
    GameCenterPlatform::s_FriendsCallback = OnBool();
    // A failed result still gives the friends array to the user, which the last check reads.
    GameCenterPlatform::TriggerFriendsCallbackWrapper(0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"false"}));
    EXPECT_EQ(GameCenterPlatform::m_LocalUser->friends->get_Length(), 0);
}

// The second request for the achievements view is ignored while the first is open, so it is
// presented once in the list below.
TEST_F(GameCenterTest, ViewsOpenOnceUntilFinished)
{
    GameCenterPlatform::ShowAchievementsUI();
    GameCenterPlatform::ShowAchievementsUI();
    // Reports that the player closed the view; this dismisses it and allows the next one to open.
    GameCenterAchievementsViewFinished();
    GameCenterPlatform::ShowLeaderboardUI();
    GameCenterLeaderboardViewFinished();
    GameCenterPlatform::ShowSpecificLeaderboardUI(S("drive"), TimeScope::Today);
    // Only calls with "View" in their text are collected, so other requests do not disturb the
    // expected order.
    std::vector<std::string> views;
    for (const std::string& call : Kit::Calls())
        if (call.find("View") != std::string::npos)
            views.push_back(call);
    EXPECT_EQ(views, (std::vector<std::string>{"Kit.PresentView(achievements)", "Kit.DismissView()", "Kit.PresentView(leaderboard)",
                                               "Kit.DismissView()", "Kit.PresentView(leaderboard \"drive\" time 0)"}));
}
}

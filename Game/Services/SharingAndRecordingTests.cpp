// Sharing and gameplay recording against their stand-ins: what reaches the share sheet and the
// social kit, the capture's lifetime, the focus rule, and the face camera's permission paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/ScreenSize.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/ClipshareHelper.h"
#include "Game/Services/ShareManager.h"
#include "Platform/Services/NativeNotifications.h"
#include "Platform/Services/RecordingKitFake.h"
#include "Platform/Services/ShareKitFake.h"
#include "Platform/Services/SocialNetworkFake.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/Texture/Texture.h"

using namespace Golf;
using namespace GameTesting;

namespace
{
// A script object whose methods the tests bind as the actions the glue calls back.
struct ShareProbe : ManagedObject
{
    // These are static so a test can read them without the probe. ShareTest::SetUp clears them,
    // because they would otherwise carry over from one test to the next.
    static inline int logins = 0;
    static inline bool loginWasNull = false;
    static inline int posts = 0;
    static inline bool postSucceeded = false;
    void OnLogin(Ref<SocialLoginResult> result)
    {
        ++logins;
        // A null result marks the immediate run of an already logged-in player; the run after a
        // login brings a SocialLoginResult.
        loginWasNull = !result;
    }
    void OnPost(Ref<SocialPostResult> result)
    {
        ++posts;
        // A missing result counts as a failed post instead of being dereferenced.
        postSucceeded = result && result->success;
    }
};
// Action() looks the methods up by these strings, so a new callback on the probe has to be
// registered here before a test can bind it.
ManagedClassRegistration<ShareProbe> s_Probe(GameLiterals::kGameImage, "", "ShareProbe", [](auto& c) {
    c.Method("OnLogin", &ShareProbe::OnLogin).Method("OnPost", &ShareProbe::OnPost);
});

std::string ScreenText() { return std::to_string(GameScreenWidth()) + "x" + std::to_string(GameScreenHeight()); }

// Tests compare this count before and after a share, so textures that were already alive don't
// matter and only a capture left behind shows up.
int LiveTextures()
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(::Texture2D::kClassID, &ids, false);
    return (int)ids.size();
}

class ShareTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ShareProbe::logins = ShareProbe::posts = 0;
        ShareProbe::loginWasNull = ShareProbe::postSucceeded = false;
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        // Cleared first, so that the check after Make tells whether Awake has already run on the
        // new object; it is called by hand only if not, and so never twice.
        ShareManager::Instance = nullptr;
        share = Make<ShareManager>("Share");
        if (!ShareManager::Instance)
            share->Awake();
        probe = ManagedNew<ShareProbe>();
        // The handle keeps the probe alive for the garbage collector while delegates are bound to
        // it; TearDown frees it.
        m_Probe = ManagedGCHandleNew(probe.Get(), false);
        VeltoEngine::Time::set_timeScale(1.0f);
    }
    void TearDown() override
    {
        ManagedGCHandleFree(m_Probe);
        ShareManager::Instance = nullptr;
        Golf::GameManager::instance = nullptr;
        // The slot is emptied before the manager is deleted, so it never points at a dead object.
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        GameTest::TearDown();
    }
    // Binds one of the probe's registered methods as the one-argument action that ShareManager
    // takes.
    Ref<System::Delegate> Action(const char* method)
    {
        return ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Events::VeltoAction1>(), probe.Get(),
                                     ManagedClassFindMethod(probe->m_Class, method, -1));
    }
    // One frame with its end-of-frame pass, where the capture runs.
    void FrameWithEnd()
    {
        Frame();
        m_Calls->Update(kEndOfFrame);
        RunDelayedCalls();
    }
    Ref<VeltoEngine::Texture2D> Picture(int width, int height)
    {
        Ref<VeltoEngine::Texture2D> picture = ManagedNew<VeltoEngine::Texture2D>(width, height);
        return picture;
    }
    // Compares the whole entry, arguments included, so a wrong message or picture size counts as
    // not logged. Entries stay until GameServiceFakes::Reset, which is why a test that loops over
    // cases resets first.
    bool Logged(const std::string& call)
    {
        const auto& calls = GameServiceFakes::Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    Ref<ShareManager> share;
    Ref<ShareProbe> probe;
    ScriptingGCHandle m_Probe = 0;
    TimeManager* m_Time = nullptr;
};

TEST_F(ShareTest, TheSheetGetsTheMessageAndThePictureIsWrittenAsPng)
{
    ASSERT_FALSE(ShareKitFake::PictureFolder().empty());
    Ref<VeltoEngine::Texture2D> picture = Picture(6, 4);
    ShareManager::NativeShare(S("a caption"), S("best 12"), picture);

    EXPECT_TRUE(Logged("Share.Media(best 12, 6x4)"));
    // The caption must not turn up in any call, not just in the share sheet's.
    for (const std::string& call : GameServiceFakes::Calls())
        EXPECT_EQ(call.find("a caption"), std::string::npos) << call;
    ASSERT_EQ(ShareKitFake::WrittenPictures().size(), 1u);
    const std::string written = ShareKitFake::WrittenPictures()[0];
    EXPECT_EQ(std::filesystem::path(written).filename(), "shared-1.png");
    std::ifstream file(written, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A PNG signature alone takes eight bytes, so a usable file has to be longer.
    ASSERT_GT(bytes.size(), 8u);
    Ref<System::Array<uint8_t>> png = System::Array<uint8_t>::New((int32_t)bytes.size());
    std::copy(bytes.begin(), bytes.end(), png->Elements());
    // Starts at 1x1, so the 6x4 read below can only come from the decoded file.
    Ref<VeltoEngine::Texture2D> back = Picture(1, 1);
    ASSERT_TRUE(back->LoadImage(png));
    EXPECT_EQ(back->get_width(), 6);
    EXPECT_EQ(back->get_height(), 4);

    // An absent sheet shows nothing and writes nothing.
    ShareKitFake::SetAvailable(false);
    ShareManager::NativeShare(nullptr, S("again"), picture);
    // Still the one picture from the first share.
    EXPECT_EQ(ShareKitFake::WrittenPictures().size(), 1u);
}

// A picture folder that cannot be made (a file stands in its way) fails every share: named once,
// with the reason.
TEST_F(ShareTest, APictureThatCannotBeWrittenIsNamedOnceWithTheReason)
{
    // An ordinary file takes the name of the parent directory, so creating "pictures" below it
    // fails with "Not a directory". The temporary stream closes at the end of its statement, so
    // the file exists before the share.
    const std::string blocked = m_Folder + "/blocked";
    std::ofstream(blocked) << "x";
    ShareKitFake::SetPictureFolder(blocked + "/pictures");
    Ref<VeltoEngine::Texture2D> picture = Picture(2, 2);
    TestConsoleCapture console;
    // Both shares fail the same way, but the console may name the failure only once.
    for (int i = 0; i < 2; ++i)
        ShareManager::NativeShare(S("a caption"), S("best 12"), picture);
    EXPECT_TRUE(ShareKitFake::WrittenPictures().empty());
    EXPECT_EQ(console.CountContaining("could not be written"), 1) << console.Text();
    const std::string named = "Shared picture " + blocked + "/pictures/shared-1.png could not be written: Not a directory";
    EXPECT_TRUE(console.Contains(named.c_str())) << console.Text();
}

TEST_F(ShareTest, TheScreenIsCapturedAtTheEndOfTheFrameAndTheSheetsCaptureDestroyed)
{
    const int before = LiveTextures();
    ShareManager::ShowNativeSharePopupWithImage(S("caption"), S("look"));
    // The call only starts the wait for the end of the frame, so nothing has reached the sheet
    // yet.
    EXPECT_FALSE(Logged("Share.Media(look, " + ScreenText() + ")"));
    FrameWithEnd();
    // Two more frames give the destruction of the capture time to take effect before textures are
    // counted.
    Frames(2);
    EXPECT_TRUE(Logged("Share.Media(look, " + ScreenText() + ")"));
    EXPECT_EQ(LiveTextures(), before);
}

TEST_F(ShareTest, APostWhileLoggedOutLogsInFirstAndPostsOnlyAfterASuccessfulLogin)
{
    // Both rounds share one fixture. The reset empties the call log and the list of written
    // pictures, so the counts at the end belong to one round; the picture folder and the social
    // set-up are then made again.
    for (bool loginSucceeds : {true, false})
    {
        SCOPED_TRACE(loginSucceeds);
        GameServiceFakes::Reset();
        ShareKitFake::SetPictureFolder(m_Folder + "/pictures");
        share->SetUpSocial();
        // Drains what the set-up left pending, so that the next run of answers is the login's.
        GameServiceFakes::RunPendingAnswers();
        SocialNetworkFake::SetLoginSucceeds(loginSucceeds);
        const int before = LiveTextures();

        ShareManager::Social_PostImage(S("my score"));
        FrameWithEnd();
        EXPECT_TRUE(Logged("Social.Login()"));
        EXPECT_FALSE(Logged("Social.PostImage(my score, " + ScreenText() + ")"));
        // The capture is taken before the login is answered and has to survive the wait, hence one
        // texture more.
        EXPECT_EQ(LiveTextures(), before + 1);

        GameServiceFakes::RunPendingAnswers(); // the login's answer
        EXPECT_EQ(Logged("Social.PostImage(my score, " + ScreenText() + ")"),
                  loginSucceeds);
        // The spinner has to go whichever way the login ends.
        EXPECT_FALSE(NativeNotifications::IsSpinnerShown());
        GameServiceFakes::RunPendingAnswers(); // the post's answer
        Frames(2);
        // The capture goes once the post is over, and when no post is made.
        EXPECT_EQ(LiveTextures(), before);
        // A handler left over from this post would be called again by the next one.
        EXPECT_EQ(SocialNetworkFake::PostComplete().Count(), 1); // only the set-up's handler is left
        // Posting writes the capture to the picture folder as well; a refused login must leave no
        // file.
        EXPECT_EQ(ShareKitFake::WrittenPictures().size(), loginSucceeds ? 1u : 0u);
    }
}

TEST_F(ShareTest, LoginCheckRunsTheActionAtOnceWhenLoggedInAndAfterTheLoginOtherwise)
{
    SocialNetworkFake::SetLoggedIn(true);
    ShareManager::Social_LoginCheckAndCall(Action("OnLogin"));
    EXPECT_EQ(ShareProbe::logins, 1);
    EXPECT_TRUE(ShareProbe::loginWasNull);

    SocialNetworkFake::SetLoggedIn(false);
    ShareManager::Social_LoginCheckAndCall(Action("OnLogin"));
    // Still 1: the second action waits for the login's answer and runs as soon as that is
    // delivered.
    EXPECT_EQ(ShareProbe::logins, 1);
    GameServiceFakes::RunPendingAnswers();
    EXPECT_EQ(ShareProbe::logins, 2);
    EXPECT_FALSE(ShareProbe::loginWasNull);

    // A given picture is posted with a completion that gets the result; the caller keeps the picture.
    Ref<VeltoEngine::Texture2D> picture = Picture(3, 3);
    // The login just answered leaves the player logged in, so this post goes out within the call.
    ShareManager::Social_PostImage(S("hello"), picture, Action("OnPost"));
    EXPECT_TRUE(Logged("Social.PostImage(hello, 3x3)"));
    GameServiceFakes::RunPendingAnswers();
    EXPECT_EQ(ShareProbe::posts, 1);
    EXPECT_TRUE(ShareProbe::postSucceeded);
    // Gives a wrongly requested destruction time to show before the picture is checked.
    Frames(2);
    EXPECT_TRUE(Alive(picture));
}

TEST_F(ShareTest, RegainingFocusKeepsThePauseOfThePausingPopups)
{
    Ref<Golf::GameManager> game = Make<Golf::GameManager>("Game");
    Ref<UIManager> ui = Make<UIManager>("UI");
    game->uiManager = ui;
    Golf::GameManager::instance = game;
    // While a popup is open, 0, 3 and 9 keep the game paused and 1 does not. The number counts
    // only while popupOpen is set: the last case has popup 0 but nothing open, so time runs again
    // at 1.
    struct Case
    {
        bool open;
        int32_t popup;
        float afterFocus;
    } cases[] = {{false, 8, 1.0f}, {true, 0, 0.0f}, {true, 3, 0.0f}, {true, 9, 0.0f}, {true, 1, 1.0f}, {false, 0, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.popup);
        ui->popupOpen = c.open;
        ui->currentPopup = c.popup;
        // Losing focus stops time in every case, so the value read after regaining it does not
        // depend on the case before.
        SocialNetworkFake::FocusChanged().Fire(false);
        EXPECT_EQ(VeltoEngine::Time::get_timeScale(), 0.0f);
        SocialNetworkFake::FocusChanged().Fire(true);
        EXPECT_EQ(VeltoEngine::Time::get_timeScale(), c.afterFocus);
    }
}

// Gameplay recording.

class RecordingTest : public GameTest
{
protected:
    // Keeps only the entries that start with "Recording.", in order, so that tests can compare the
    // exact sequence whatever other services have logged.
    std::vector<std::string> RecordingCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : GameServiceFakes::Calls())
            if (call.rfind("Recording.", 0) == 0)
                calls.push_back(call);
        return calls;
    }
};

TEST_F(RecordingTest, TheFaceCameraNeedsVideoAndAudioAndWithoutEitherThePlainRecordingStarts)
{
    struct Case
    {
        bool video, audio, supported;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases)
    {
        GameServiceFakes::Reset();
        RecordingKitFake::SetFaceVideoSupported(c.video);
        RecordingKitFake::SetFaceAudioSupported(c.audio);
        EXPECT_EQ(KUtility::ClipshareHelper::IsRecordingSupported(), c.supported);
        // With both supported, a start goes through the permission paths, which the tests below
        // cover.
        if (c.supported)
            continue;
        KUtility::ClipshareHelper::StartRecording(true);
        // The list is exact: the fallback neither asks for permission nor starts a session, and it
        // records without waiting for an answer.
        EXPECT_EQ(RecordingCalls(), std::vector<std::string>{"Recording.Start()"});
        EXPECT_TRUE(RecordingKitFake::IsRecording());
    }
    // Without screen recording only the log line is left.
    GameServiceFakes::Reset();
    RecordingKitFake::SetScreenRecordingSupported(false);
    KUtility::ClipshareHelper::StartRecordingNow();
    EXPECT_TRUE(RecordingCalls().empty());
}

TEST_F(RecordingTest, AGrantedPermissionOnlyStartsTheSessionAndTheNextCallRecords)
{
    RecordingKitFake::SetPermission(RecordingKitFake::Permission::Granted);
    KUtility::ClipshareHelper::StartRecording(true);
    GameServiceFakes::RunPendingAnswers();
    EXPECT_EQ(RecordingCalls(), std::vector<std::string>{"Recording.StartSession()"});
    EXPECT_FALSE(RecordingKitFake::IsRecording());
    // The session is running now, so this call records at once, with no answers to run.
    KUtility::ClipshareHelper::StartRecording(true);
    EXPECT_TRUE(RecordingKitFake::IsRecording());
}

TEST_F(RecordingTest, AnUndecidedPermissionRecordsAfterThePermissionAndTheSessionStart)
{
    // Granted: the first run of answers delivers the permission and asks for the session, the
    // second delivers the session start and recording begins. Refused: plain recording begins in
    // the first run and the second changes nothing.
    for (bool grants : {true, false})
    {
        SCOPED_TRACE(grants);
        GameServiceFakes::Reset();
        RecordingKitFake::SetPermissionRequestGrants(grants);
        KUtility::ClipshareHelper::StartRecording(true);
        EXPECT_EQ(RecordingCalls(), std::vector<std::string>{"Recording.RequestPermission()"});
        GameServiceFakes::RunPendingAnswers(); // the permission
        EXPECT_EQ(RecordingKitFake::IsRecording(), !grants);
        GameServiceFakes::RunPendingAnswers(); // the session start
        EXPECT_TRUE(RecordingKitFake::IsRecording());
        const std::vector<std::string> granted = {"Recording.RequestPermission()", "Recording.StartSession()", "Recording.Start()"};
        const std::vector<std::string> refused = {"Recording.RequestPermission()", "Recording.Start()"};
        EXPECT_EQ(RecordingCalls(), grants ? granted : refused);
        // Both handlers serve one request and must be gone afterwards, or a later answer would
        // start a recording again.
        EXPECT_EQ(RecordingKitFake::PermissionResult().Count() + RecordingKitFake::SessionStarted().Count(), 0);
    }
}

TEST_F(RecordingTest, StoppingEndsTheSessionOnlyAfterTheRecordingHasStopped)
{
    for (bool session : {true, false})
    {
        GameServiceFakes::Reset();
        RecordingKitFake::SetSessionRunning(session);
        KUtility::ClipshareHelper::StartRecordingNow();
        KUtility::ClipshareHelper::StopRecording();
        EXPECT_EQ(RecordingCalls().back(), "Recording.Stop()");
        // Stop has been requested but not answered, so a running session must still be up.
        EXPECT_TRUE(RecordingKitFake::IsSessionRunning() == session);
        GameServiceFakes::RunPendingAnswers();
        EXPECT_FALSE(RecordingKitFake::IsSessionRunning());
        // Without a session there is nothing to end, and Stop stays the last call.
        EXPECT_EQ(RecordingCalls().back(), session ? "Recording.StopSession()" : "Recording.Stop()");
    }
}

TEST_F(RecordingTest, AFaceCameraSessionActivatesItsTargetOnceStartedHere)
{
    struct Case
    {
        RecordingKitFake::Permission permission;
        bool grants;
        bool active;
    } cases[] = {{RecordingKitFake::Permission::Granted, true, true},
                 {RecordingKitFake::Permission::Undecided, true, true},
                 {RecordingKitFake::Permission::Undecided, false, false}};
    for (const Case& c : cases)
    {
        GameServiceFakes::Reset();
        RecordingKitFake::SetPermission(c.permission);
        RecordingKitFake::SetPermissionRequestGrants(c.grants);
        Ref<VeltoEngine::GameObject> target = MakeObject("Preview");
        // Starts inactive, so only the helper can have switched it on.
        target->SetActive(false);
        KUtility::ClipshareHelper::FaceCamStartSession(target);
        GameServiceFakes::RunPendingAnswers();
        // After one run of answers the undecided case has only its permission, yet the target must
        // already be active; the second run leaves time for the session start. A refusal leaves
        // the target off and no session running.
        EXPECT_EQ(target->get_activeSelf(), c.active);
        GameServiceFakes::RunPendingAnswers();
        EXPECT_EQ(RecordingKitFake::IsSessionRunning(), c.active);
    }
    // A running session is left alone, and a missing target is fine.
    KUtility::ClipshareHelper::FaceCamStartSession(nullptr);
    GameServiceFakes::Reset();
    RecordingKitFake::SetPermission(RecordingKitFake::Permission::Granted);
    KUtility::ClipshareHelper::FaceCamStartSession(nullptr);
    // The missing target must not keep the session from being requested, and it is requested just
    // once.
    EXPECT_EQ(RecordingCalls(), std::vector<std::string>{"Recording.StartSession()"});
}
} // namespace

// The application controller over a running player on the headless shell: pause and focus on
// resigning and activating, the background-behaviour setting, the pause states, a quit that scripts
// cancel, the first level, notifications and the start-up assertions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ControllerTestSupport.h"
#include "Classes/EngineBridge.h"
#include "Classes/NotificationStore.h"
#include "Platform/Shell/ShellListeners.h"
#include "Classes/PlayerCommandLine.h"
#include "Platform/Shell/PlayerPrefs.h"
#include "Platform/Shell/ShellUserDefaults.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
int g_StaticSetupRuns;
// A namespace-scope object, so the set-up is registered before main runs and the harness's own
// start already counts it.
StaticSetupRegistration g_CountingSetup([](void*) { ++g_StaticSetupRuns; }, nullptr, 0, nullptr);

// The tests share one running player from the harness, so each must hand it on active, unpaused
// and with its settings restored. Counts are compared with a value read at the start of a test,
// not with fixed totals.
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetShellFlags().engineReady);
        ASSERT_EQ(ShellAppState::Active, App().GetState());
        // The lists belong to the shared harness and may still hold messages from an earlier test.
        Harness().focusMessages.clear();
        Harness().pauseMessages.clear();
    }
    void TearDown() override
    {
        // Dropped first, so that the activation below and the next test run with the regular
        // settings. The other two steps also repair the state when an assertion left a test
        // halfway, or when it paused without resigning.
        SetShellPlayerSettingsOverride(nullptr);
        if (App().GetState() != ShellAppState::Active)
            App().Send(ShellEvent::Activate);
        SetPlayerPause(kPlayerRunning);
    }
    static ShellApplication& App() { return *Harness().application; }
    static VeltoAppController& Controller() { return *Harness().controller; }
    // One display-link tick on the fixed clock (with no script target frame rate the link runs
    // at 30 Hz, every second refresh), then the turn that runs the frame it queued.
    static void Tick()
    {
        // At 30 Hz one interval is 2/60 of a second, so this wait makes exactly one tick due. With
        // a single turn the frame would still be queued and the counts would lag by one.
        ShellRunLoop& loop = App().GetRunLoop();
        loop.GetClock().WaitUntil(loop.Now() + 2.0 / 60.0);
        loop.RunTurn();
        loop.RunTurn();
    }
};

TEST_F(ControllerTest, TheFirstLevelIsLoadedAndTheDisplayLinkRunsFrames)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(GameObject::kClassID, &gameObjects, false);
    bool found = false;
    for (Object* object : gameObjects)
        if (std::string(object->GetName()) == "Level Root")
            found = static_cast<GameObject*>(object)->IsActive();
    EXPECT_TRUE(found);
    // Every global manager of the linked classes is in its slot, stored or made from code.
    for (int slot : std::initializer_list<int>{kPlayerSettingsSlot, kInputManagerSlot, 2, kMonoManagerSlot, kTimeManagerSlot,
                     kDelayedCallManagerSlot, kBuildSettingsSlot, kResourceManagerSlot,
                     kRuntimeInitializeOnLoadManagerSlot})
        EXPECT_NE(nullptr, GetManagerByIndex(slot)) << slot;
    const int frames = Controller().GetRenderedFrameCount();
    Tick();
    Tick();
    EXPECT_EQ(frames + 2, Controller().GetRenderedFrameCount());
}

TEST_F(ControllerTest, SpotLightsWithoutACookieFallBackToTheBuiltinSoftTexture)
{
    RenderSettings* settings = GetRenderSettings();
    ASSERT_NE(nullptr, settings);
    Texture2D* cookie = settings->GetSpotCookie();
    ASSERT_NE(nullptr, cookie);
    // Compares pointers: the fallback has to be the shared built-in texture itself, not an equal
    // copy.
    EXPECT_EQ(cookie, GetBuiltinResources().GetResource<Texture2D>("Soft.psd"));
    // Bright in the middle, dark at the rim.
    const int size = cookie->GetDataWidth();
    Color32 centre, rim;
    // Reads one pixel at the centre, then one in column 0 of the same row. The centre may fall
    // slightly short of full alpha, while the rim must be exactly 0.
    ASSERT_TRUE(cookie->GetPixels32(size / 2, size / 2, 1, 1, 0, &centre));
    ASSERT_TRUE(cookie->GetPixels32(0, size / 2, 1, 1, 0, &rim));
    EXPECT_GT(centre.a, 240);
    EXPECT_EQ(0, rim.a);
}

TEST_F(ControllerTest, ParsingTheCommandLineAgainRunsTheStaticSetUpsOnce)
{
    // Already 1, because the harness parsed a command line when it started the player.
    EXPECT_EQ(1, g_StaticSetupRuns);
    // Copied into strings because the parse below replaces the stored arguments that these
    // pointers belong to.
    const std::vector<std::string> program(GetCommandLineArgv(), GetCommandLineArgv() + GetCommandLineArgc());
    {
        const char* arguments[] = {"again", "-nographics"};
        EngineParseCommandLine(2, arguments);
    }
    EXPECT_EQ(1, g_StaticSetupRuns);
    EXPECT_TRUE(IsRuntimeInitialized());
    // The arguments were copied: the array is gone and the switch is still there.
    EXPECT_TRUE(HasCommandLineArgument("nographics"));
    // Puts the program's own arguments back; otherwise "-nographics" would stay set for later
    // tests. The pointers need to last only for the call, as the arguments are copied.
    std::vector<const char*> restore;
    for (const std::string& argument : program)
        restore.push_back(argument.c_str());
    EngineParseCommandLine(int(restore.size()), restore.data());
}

TEST_F(ControllerTest, ResigningWithBackgroundBehaviour0RendersOnceMorePausesAndCoversTheWindow)
{
    // Both values take the same branch of WillResignActive and must give the same results, so the
    // second pass also shows that a full resign and activate cycle can be repeated.
    for (int behaviour : {0, 1})
    {
        ShellPlayerSettingValues settings;
        settings.appInBackgroundBehavior = behaviour;
        SetShellPlayerSettingsOverride(&settings);
        Harness().pauseMessages.clear();
        Harness().focusMessages.clear();
        const int frames = Controller().GetRenderedFrameCount();
        App().Send(ShellEvent::ResignActive);
        // The one extra frame is the Repaint made between raising the pause message and pausing.
        EXPECT_EQ(frames + 1, Controller().GetRenderedFrameCount());
        EXPECT_EQ(kPlayerPaused, GetPlayerPause());
        EXPECT_TRUE(EngineIsPaused());
        EXPECT_TRUE(Controller().IsPaused());
        EXPECT_TRUE(GetShellFlags().didResignActive);
        ASSERT_NE(nullptr, Controller().GetSnapshotView());
        // The last subview is the front one, so the snapshot covers the game view.
        EXPECT_EQ(Controller().GetSnapshotView(), Controller().GetWindow()->GetSubviews().back().get());
        EXPECT_EQ((std::vector<bool>{false}), Harness().focusMessages);
        // The pending pause message went out with the extra frame.
        EXPECT_EQ((std::vector<bool>{true}), Harness().pauseMessages);
        // Ticks while inactive and paused render nothing.
        Tick();
        EXPECT_EQ(frames + 1, Controller().GetRenderedFrameCount());

        App().Send(ShellEvent::Activate);
        EXPECT_EQ(kPlayerRunning, GetPlayerPause());
        EXPECT_FALSE(GetShellFlags().didResignActive);
        EXPECT_EQ(nullptr, Controller().GetSnapshotView());
        EXPECT_EQ(Controller().GetRootView(), Controller().GetWindow()->GetSubviews().back().get());
        // Focus comes back during the activation itself, whereas the pause message is delivered by
        // a frame; hence the tick before the last check.
        EXPECT_EQ((std::vector<bool>{false, true}), Harness().focusMessages);
        Tick();
        EXPECT_EQ((std::vector<bool>{true, false}), Harness().pauseMessages);
    }
}

TEST_F(ControllerTest, OtherBackgroundBehavioursOnlyTakeFocusAway)
{
    // 2 is the first value past the pausing range and 5 lies well beyond it. -1 checks that a
    // negative setting, converted to unsigned, does not count as 0 or 1.
    for (int behaviour : {2, 5, -1})
    {
        ShellPlayerSettingValues settings;
        settings.appInBackgroundBehavior = behaviour;
        SetShellPlayerSettingsOverride(&settings);
        Harness().focusMessages.clear();
        Harness().pauseMessages.clear();
        const int frames = Controller().GetRenderedFrameCount();
        App().Send(ShellEvent::ResignActive);
        EXPECT_EQ(frames, Controller().GetRenderedFrameCount()) << behaviour;
        EXPECT_EQ(kPlayerRunning, GetPlayerPause()) << behaviour;
        EXPECT_EQ(nullptr, Controller().GetSnapshotView()) << behaviour;
        App().Send(ShellEvent::Activate);
        // Gives a pending pause message the frame it would need to arrive, so the empty list below
        // shows that none was raised.
        Tick();
        EXPECT_EQ((std::vector<bool>{false, true}), Harness().focusMessages) << behaviour;
        EXPECT_TRUE(Harness().pauseMessages.empty()) << behaviour;
    }
}

TEST_F(ControllerTest, PauseStateOneIsNotPausedAndCannotReplaceTwo)
{
    // The pausing state is stored but not reported as paused, so frames would still run in it.
    SetPlayerPause(kPlayerPausing);
    EXPECT_EQ(kPlayerPausing, GetPlayerPause());
    EXPECT_FALSE(EngineIsPaused());
    SetPlayerPause(kPlayerPaused);
    // Ignored, as the player is already paused; only a return to running leaves that state.
    SetPlayerPause(kPlayerPausing);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    Controller().SetPaused(false);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    Controller().SetPaused(true);
    EXPECT_TRUE(EngineIsPaused());
}

// Preferences that cannot be written at a pause make the run's exit code 1; nothing unchanged is
// written at all.
TEST_F(ControllerTest, PreferencesThatCannotBeWrittenAtAPauseFailTheRun)
{
    ShellUserDefaults& defaults = ShellUserDefaults::Standard();
    const std::string path = defaults.GetPath();
    ResetPlayerRunExitCodeForTests();
    // No directory can be created under /proc, even by root, so the write fails on any account.
    defaults.SetPath("/proc/velto-cannot-write/player.prefs");
    Controller().SetPaused(true);
    Controller().SetPaused(false);
    // A full pause and resume with nothing changed attempts no write, so the bad path goes
    // unnoticed.
    EXPECT_EQ(0, GetPlayerRunExitCode());
    // The changed value is what makes the next pause write. TearDown resumes the player that this
    // pause leaves behind.
    PlayerPrefsSetInt("score", 3);
    Controller().SetPaused(true);
    EXPECT_EQ(1, GetPlayerRunExitCode());
    // The path and the exit code belong to the whole process: left as they are, they would affect
    // later saves and the code of the run.
    defaults.SetPath(path);
    ResetPlayerRunExitCodeForTests();
}

TEST_F(ControllerTest, AQuitThatScriptsCancelLeavesThePlayerRunning)
{
    Harness().cancelQuit = true;
    const int before = Harness().quitMessages;
    // False means that the quit was called off. The message count below shows that scripts were
    // really asked first.
    EXPECT_FALSE(PlayerCleanup(false));
    Harness().cancelQuit = false;
    EXPECT_GT(Harness().quitMessages, before);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_FALSE(GetInputManager().quitRequested);
    // Forced, the cancel does not count; the flag is cleared again so the next frame goes on.
    Harness().cancelQuit = true;
    // Scripts still ask to cancel, but a forced quit returns true regardless.
    EXPECT_TRUE(NotifyPlayerQuit(true));
    Harness().cancelQuit = false;
    GetInputManager().quitRequested = false;
    const int frames = Controller().GetRenderedFrameCount();
    Tick();
    EXPECT_EQ(frames + 1, Controller().GetRenderedFrameCount());
}

TEST_F(ControllerTest, NotificationsAndOpenedURLsArePostedToListeners)
{
    std::vector<ShellNotification> seen;
    // Only the address is used, as the observer's identity for adding and removing.
    int listener = 0;
    for (const char* name : {"kVeltoDidReceiveLocalNotification", "kVeltoOnOpenURL"})
        ShellNotificationCenter::Default().AddObserver(&listener, name,
                                                       [&](const ShellNotification& n) { seen.push_back(n); });
    App().ReceiveLocalNotification({{"alertBody", "Come back"}});
    const std::string annotation = "note";
    // The null source must leave "sourceApplication" out altogether, which the exact dictionary
    // comparison below checks.
    EXPECT_TRUE(App().OpenURL("velto://stage/3", nullptr, &annotation));
    // The callbacks refer to a local vector, so they have to be removed before the test returns.
    ShellNotificationCenter::Default().RemoveObserver(&listener);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("Come back", seen[0].payload.Find("alertBody")->GetText());
    EXPECT_EQ(&Controller(), seen[0].object);
    EXPECT_EQ((ShellDictionary{{"url", "velto://stage/3"}, {"annotation", "note"}}), seen[1].userInfo);
}

TEST_F(ControllerTest, RemoteNotificationsTokensAndErrorsReachTheStoreAndTheListeners)
{
    ShellListener listener;
    std::vector<ShellNotification> seen;
    // The listener answers to a method name; registering it ties that name to the matching
    // notification of the application delegate.
    listener.Answer("didReceiveRemoteNotification:", [&](const ShellNotification& n) { seen.push_back(n); });
    ShellRegisterAppDelegateListener(&listener);
    ShellValue payload;
    std::string error;
    const std::string json = R"({"aps": {"alert": "Hi", "badge": 3}, "id": 7})";
    ASSERT_TRUE(ShellValueFromJSON(json.data(), json.size(), payload, error));
    // Records from earlier tests stay in the store, so only the growth by one is checked.
    const size_t before = GetRemoteNotificationRecords().size();
    App().ReceiveRemoteNotification(payload);
    ShellNotificationCenter::Default().RemoveObserver(&listener);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(payload, seen[0].payload);
    ASSERT_EQ(before + 1, GetRemoteNotificationRecords().size());
    const RemoteNotificationRecord& record = GetRemoteNotificationRecords().back();
    EXPECT_EQ("Hi", record.alertBody);
    EXPECT_EQ(3, record.badgeNumber);
    EXPECT_EQ(7, record.userInfo.Find("id")->GetInteger());

    App().RegisterDeviceToken({0xde, 0xad});
    EXPECT_EQ(std::string("\xde\xad"), GetDeviceToken());
    // An empty error is stored as "unknown error", while a given text is kept unchanged.
    App().FailRemoteRegistration("");
    EXPECT_EQ("unknown error", GetRemoteRegistrationError());
    App().FailRemoteRegistration("no network");
    EXPECT_EQ("no network", GetRemoteRegistrationError());
}

// Calls the bridge directly, without the controller, so the player is not paused and its frames go
// on delivering messages.
TEST_F(ControllerTest, ResignAndBecomeActiveInOneFrameBothReachScriptsInOrder)
{
    EngineWillResignActive();
    EngineDidBecomeActive();
    // Raised twice before the step: delivered once.
    EngineWillResignActive();
    // Raising a message only marks it as pending; scripts hear of it in the next frame. Three
    // calls then yield two messages, the pause before the resume.
    EXPECT_TRUE(Harness().pauseMessages.empty());
    Tick();
    EXPECT_EQ((std::vector<bool>{true, false}), Harness().pauseMessages);
    // A further frame adds nothing, which shows that delivery cleared the pending marks.
    Tick();
    EXPECT_EQ(2u, Harness().pauseMessages.size());
}

// Global because the handler is a plain function pointer, so the lambda cannot capture a local
// list.
std::vector<std::string> g_Assertions;

TEST_F(ControllerTest, StartingTwiceRaisesTheStartUpAssertion)
{
    g_Assertions.clear();
    // Throwing leaves StartVelto at its check. A handler that returned would let it initialise
    // graphics again under the running player.
    SetShellAssertionHandler([](const char*, const char*, int, const char* description) {
        g_Assertions.push_back(description);
        throw std::runtime_error(description);
    });
    EXPECT_THROW(Controller().StartVelto(), std::runtime_error);
    // Null brings back the default handler, which aborts.
    SetShellAssertionHandler(nullptr);
    ASSERT_EQ(1u, g_Assertions.size());
    EXPECT_EQ("[VeltoAppController startVelto:] called after Velto has been initialized", g_Assertions[0]);
}

TEST_F(ControllerTest, RenderingAPIsComeFromTheBuildSettingsOrDefaultToOpenGLES2)
{
    BuildSettings& settings = GetBuildSettings();
    const std::vector<int32_t> kept = settings.m_GraphicsAPIs;
    int apis[4] = {};
    settings.m_GraphicsAPIs = {};
    // An empty list still yields one entry, the default 2.
    ASSERT_EQ(1, EngineGetRenderingAPIs(4, apis));
    EXPECT_EQ(2, apis[0]);
    // The unusable 99 is dropped and the others keep their order: 16 gives 4, 8 gives 2 and 11
    // gives 3.
    settings.m_GraphicsAPIs = {16, 99, 8, 11};
    ASSERT_EQ(3, EngineGetRenderingAPIs(4, apis));
    EXPECT_EQ(4, apis[0]);
    EXPECT_EQ(2, apis[1]);
    EXPECT_EQ(3, apis[2]);
    // Only the first entries up to the maximum count; none of them usable gives the default.
    settings.m_GraphicsAPIs = {5, 5, 11};
    ASSERT_EQ(1, EngineGetRenderingAPIs(2, apis));
    EXPECT_EQ(2, apis[0]);
    settings.m_GraphicsAPIs = kept;
}

TEST(EngineBridgeTest, TargetFrameRateIsClampedForTheDisplayLink)
{
    // Rates of 0 and below mean that none is set and give 30; 45 passes through, and 120 is capped
    // at 60.
    for (auto [rate, expected] : std::vector<std::pair<int, int>>{{-1, 30}, {0, 30}, {45, 45}, {60, 60}, {120, 60}})
    {
        EngineSetScriptTargetFrameRate(rate);
        EXPECT_EQ(expected, EngineGetTargetFrameRate()) << rate;
    }
    // Back to no script rate, which the fixture's Tick relies on for its 30 Hz interval.
    EngineSetScriptTargetFrameRate(-1);
    // Sample counts are limited as well: 8 comes down to 4, -2 goes up to 0, and 2 stays.
    EXPECT_EQ(4, EngineGetSurfaceMSAASamples(8));
    EXPECT_EQ(0, EngineGetSurfaceMSAASamples(-2));
    EXPECT_EQ(2, EngineGetSurfaceMSAASamples(2));
    // Kind 1 has no answer set and falls back to allowed; 3 is not a known kind and is denied.
    EXPECT_EQ(1, ShellGetMediaAuthorization(1));
    EXPECT_EQ(2, ShellGetMediaAuthorization(3));
    EXPECT_NE(0, EngineStringToKey("space"));
    EXPECT_EQ(0, EngineStringToKey("no such key"));
    EXPECT_EQ(8, GetRuntimePlatform());
    EXPECT_EQ("5.1.1p4 (velto)", GetEngineVersionText());
}
} // namespace

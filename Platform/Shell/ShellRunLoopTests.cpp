// Run loop, application life cycle and notifications of the shell stand-in, on the headless
// back end's fixed-step clock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellViews.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/GraphicsTestRequirement.h"

namespace
{
// The first task posts a third while the turn runs. If that one joined the same turn, a task that
// keeps posting itself would never let the turn end. So the first turn answers 2 and the second 1.
TEST(ShellRunLoopTest, PostedTasksRunOnTheNextTurnInOrderAndTasksPostedDuringATurnWaitForTheNext)
{
    FixedStepClock clock;
    ShellRunLoop loop(clock);
    std::vector<int> ran;
    loop.Post([&] {
        ran.push_back(1);
        loop.Post([&] { ran.push_back(3); });
    });
    loop.Post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(2, loop.RunTurn());
    EXPECT_EQ((std::vector<int>{1, 2}), ran);
    EXPECT_EQ(1, loop.RunTurn());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ran);
}

// Four threads post 250 tasks each while this thread keeps turning the loop, which puts the
// queue's lock under contention. A lost task would make the test hang rather than fail, as the
// count would stay below 1000.
TEST(ShellRunLoopTest, TasksPostedFromOtherThreadsAllRunOnTheLoopsThread)
{
    FixedStepClock clock;
    ShellRunLoop loop(clock);
    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                loop.Post([&] { ++ran; });
        });
    while (ran.load() < 1000)
        loop.RunTurn();
    // The count can reach 1000 while a poster is still returning from its last Post; joining makes
    // sure none touches the loop when it is destroyed.
    for (std::thread& poster : posters)
        poster.join();
    loop.RunTurn();
    EXPECT_EQ(1000, ran.load());
    EXPECT_EQ(0u, loop.PendingTaskCount());
}

// The clock moves only through WaitUntil, and multiples of 0.5 are exact in binary, so a timer
// falls due at precisely the time the test names.
TEST(ShellRunLoopTest, TimersTickEveryIntervalDropMissedAndPausedTicksAndStopWhenRemoved)
{
    FixedStepClock clock;
    ShellRunLoop loop(clock);
    int ticks = 0;
    const int timer = loop.AddTimer(0.5, [&] { ++ticks; });
    loop.RunTurn();
    EXPECT_EQ(0, ticks);
    clock.WaitUntil(0.5);
    loop.RunTurn();
    EXPECT_EQ(1, ticks);
    // Three intervals late: one tick, not a burst of three.
    clock.WaitUntil(2.0);
    // The ticks due at 1.0, 1.5 and 2.0 collapse into one, and the next is set to 2.5.
    loop.RunTurn();
    EXPECT_EQ(2, ticks);
    loop.SetTimerPaused(timer, true);
    EXPECT_TRUE(loop.IsTimerPaused(timer));
    clock.WaitUntil(3.0);
    // This turn moves the paused timer on to 3.5 without running it, so the first tick after
    // resuming comes at 3.5.
    loop.RunTurn();
    EXPECT_EQ(2, ticks);
    loop.SetTimerPaused(timer, false);
    clock.WaitUntil(3.5);
    loop.RunTurn();
    EXPECT_EQ(3, ticks);
    loop.RemoveTimer(timer);
    clock.WaitUntil(10.0);
    loop.RunTurn();
    EXPECT_EQ(3, ticks);
}

// The test never moves the clock itself: Run waits for each timer, and that wait sets the clock to
// the due time. The third tick removes the timer, and with no task, timer or pump left Run
// returns.
TEST(ShellRunLoopTest, RunMovesTheFixedClockToEachTimerAndReturnsWhenNothingCanHappen)
{
    FixedStepClock clock;
    ShellRunLoop loop(clock);
    std::vector<double> times;
    // Declared ahead of the task that captures it by reference, because the id is known only once
    // AddTimer has returned.
    int timer = 0;
    timer = loop.AddTimer(1.0 / 60.0, [&] {
        times.push_back(clock.Now());
        if (times.size() == 3)
            loop.RemoveTimer(timer);
    });
    loop.Run();
    ASSERT_EQ(3u, times.size());
    // The due time is a sum of rounded sixtieths, hence the tolerance.
    EXPECT_NEAR(3.0 / 60.0, times[2], 1e-9);
}

// Records the callbacks as short words in call order, so that a test can compare the whole
// sequence.
class RecordingDelegate : public ShellApplicationDelegate
{
public:
    bool DidFinishLaunching(const ShellLaunchOptions&) override { return Add("launch"), true; }
    void DidBecomeActive() override { Add("active"); }
    void WillResignActive() override { Add("resign"); }
    void DidEnterBackground() override { Add("background"); }
    void WillEnterForeground() override { Add("foreground"); }
    void DidReceiveMemoryWarning() override { Add("memory"); }
    void WillTerminate() override { Add("terminate"); }
    void Add(const char* event) { events.push_back(event); }
    std::vector<std::string> events;
};

// Activation before Launch is ignored, a second Launch is refused, and the application becomes
// active only when the loop turns.
TEST(ShellApplicationTest, LaunchActivatesOnTheNextTurnAndEventsFollowThePlatformStates)
{
    std::unique_ptr<ShellBackend> backend = CreateHeadlessBackend();
    RecordingDelegate delegate;
    ShellApplication application(*backend, delegate);
    EXPECT_EQ(&application, ShellApplication::Shared());
    application.Send(ShellEvent::Activate);
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_TRUE(application.Launch());
    EXPECT_FALSE(application.Launch());
    EXPECT_EQ((std::vector<std::string>{"launch"}), delegate.events);
    application.GetRunLoop().RunTurn();
    EXPECT_EQ(ShellAppState::Active, application.GetState());

    // The rows build on each other: each starts from the state the one above left, so a row can't
    // be moved on its own. From Active, EnterBackground must resign first; from Background,
    // Activate must call the foreground callback first. Empty lists mark events that change
    // nothing, as the ones after Terminate do.
    struct Case
    {
        ShellEvent event;
        std::vector<std::string> added;
        ShellAppState state;
    } cases[] = {
        {ShellEvent::Activate, {}, ShellAppState::Active},
        {ShellEvent::EnterBackground, {"resign", "background"}, ShellAppState::Background},
        {ShellEvent::ResignActive, {}, ShellAppState::Background},
        {ShellEvent::Activate, {"foreground", "active"}, ShellAppState::Active},
        {ShellEvent::ResignActive, {"resign"}, ShellAppState::Inactive},
        {ShellEvent::EnterForeground, {}, ShellAppState::Inactive},
        {ShellEvent::MemoryWarning, {"memory"}, ShellAppState::Inactive},
        {ShellEvent::Terminate, {"terminate"}, ShellAppState::Terminated},
        {ShellEvent::Activate, {}, ShellAppState::Terminated},
        {ShellEvent::Terminate, {}, ShellAppState::Terminated},
    };
    for (const Case& c : cases)
    {
        delegate.events.clear();
        application.Send(c.event);
        EXPECT_EQ(c.added, delegate.events) << int(c.event);
        EXPECT_EQ(c.state, application.GetState()) << int(c.event);
    }
    EXPECT_TRUE(application.GetRunLoop().IsStopped());
}

// The script holds no terminate entry: the last callback comes from the run ending once nothing
// remains to wait for. The first "active" is not scripted either; it follows the launch.
TEST(ShellApplicationTest, ScriptedEventsArriveAtTheirTimesAndAnIdleRunTerminates)
{
    std::vector<std::pair<double, ShellEvent>> events;
    ASSERT_TRUE(ParseShellEventScript("resign@0.5,activate@1,background@2", events));
    std::unique_ptr<ShellBackend> backend = CreateHeadlessBackend();
    RecordingDelegate delegate;
    ShellApplication application(*backend, delegate);
    for (const auto& event : events)
        application.ScheduleEvent(event.first, event.second);
    application.Launch();
    EXPECT_EQ(0, application.Run());
    EXPECT_EQ((std::vector<std::string>{"launch", "active", "resign", "active", "resign", "background", "terminate"}),
              delegate.events);
    // The run ends at the time of the last event, with no idle wait added.
    EXPECT_DOUBLE_EQ(2.0, backend->GetClock().Now());
}

TEST(ShellApplicationTest, MalformedEventScriptsAreRefusedWhole)
{
    // These scripts lack a time or a name, use an unknown name or a negative time, or have
    // trailing characters or an empty entry. In "resign@1,," the first entry is well formed, yet
    // it must not be kept.
    for (const char* script : {"resign", "resign@", "@1", "sleep@1", "resign@-1", "resign@1x", "resign@1,,", "resign@1,", ",resign@1"})
    {
        std::vector<std::pair<double, ShellEvent>> events;
        EXPECT_FALSE(ParseShellEventScript(script, events)) << script;
        EXPECT_TRUE(events.empty()) << script;
    }
    std::vector<std::pair<double, ShellEvent>> events;
    EXPECT_TRUE(ParseShellEventScript("", events));
    EXPECT_TRUE(ParseShellEventScript("Terminate@3.25", events));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ShellEvent::Terminate, events[0].second);
    EXPECT_DOUBLE_EQ(3.25, events[0].first);
}

TEST(ShellNotificationCenterTest, ObserversOfANameGetItsPostsUntilRemoved)
{
    ShellNotificationCenter center;
    // The counters double as observer tokens: the center is given their addresses to tell
    // subscribers apart.
    int a = 0, b = 0;
    std::string seen;
    center.AddObserver(&a, "kVeltoOnOpenURL", [&](const ShellNotification& n) {
        ++a;
        seen = n.userInfo.count("url") ? n.userInfo.at("url") : "";
        // A subscription made while posting sees the next post only.
        center.AddObserver(&b, "kVeltoOnOpenURL", [&](const ShellNotification&) { ++b; });
    });
    center.AddObserver(&a, "kVeltoViewDidAppear", [&](const ShellNotification&) { ++a; });
    center.Post("kVeltoOnOpenURL", nullptr, {{"url", "velto://x"}});
    EXPECT_EQ(1, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ("velto://x", seen);
    // Removal by name ends one subscription. It also keeps the first observer from subscribing the
    // second counter again on the next post.
    center.RemoveObserver(&a, "kVeltoOnOpenURL");
    center.Post("kVeltoOnOpenURL", nullptr);
    EXPECT_EQ(1, a);
    EXPECT_EQ(1, b);
    center.RemoveObserver(&a);
    center.Post("kVeltoViewDidAppear", nullptr);
    EXPECT_EQ(1, a);
    EXPECT_EQ(0u, center.ObserverCount("kVeltoViewDidAppear"));
}

// The last subview is the front one, and a view has one parent at most: adding it elsewhere takes
// it out of its former parent's list.
TEST(ShellViewTest, SubviewsMoveBetweenParentsComeToTheFrontAndSnapshotsMayBeRefused)
{
    ShellWindow window(ShellRect{0, 0, 320, 480});
    auto first = std::make_shared<ShellView>();
    auto second = std::make_shared<ShellView>();
    window.AddSubview(first);
    window.AddSubview(second);
    window.BringSubviewToFront(first.get());
    ASSERT_EQ(2u, window.GetSubviews().size());
    EXPECT_EQ(first.get(), window.GetSubviews().back().get());
    second->AddSubview(first);
    EXPECT_EQ(1u, window.GetSubviews().size());
    EXPECT_EQ(second.get(), first->GetSuperview());
    first->RemoveFromSuperview();
    EXPECT_EQ(nullptr, first->GetSuperview());
    EXPECT_TRUE(second->GetSubviews().empty());
    EXPECT_NE(nullptr, first->SnapshotView());
    first->canSnapshot = false;
    EXPECT_EQ(nullptr, first->SnapshotView());
}

// The run under xvfb-run opens the window; the run without a display skips.
TEST(ShellSDLBackendTest, OpensAWindowWhenADisplayIsPresent)
{
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    std::unique_ptr<ShellBackend> backend = CreateSDLBackend();
    VELTO_REQUIRE_GL(backend, "no window can be opened on this display");
    ShellWindow window(ShellRect{0, 0, 160, 240});
    ASSERT_TRUE(backend->OpenWindow(window, "Velto test"));
    EXPECT_TRUE(backend->HasNativeWindow());
    RecordingDelegate delegate;
    ShellApplication application(*backend, delegate);
    // Uses up the events from opening the window before the launch, so they can't mix with the
    // ones pushed below.
    backend->PumpEvents(application);
    // The window's events type into an open keyboard.
    ShellKeyboardSetParams(ShellKeyboardParams(), "", "");
    // The keyboard must be open before the events are pumped, as Return goes to it only while it
    // has the focus.
    ShellKeyboardShow();
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "ok", sizeof(e.text.text));
    // SDL copies the event into its queue and answers 1 when it was added, so the variable can be
    // reused.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    backend->PumpEvents(application);
    EXPECT_EQ(ShellKeyboardGetText(), "ok");
    EXPECT_TRUE(ShellKeyboardIsDone());
    ShellKeyboardResetForTests();
    // Closing the window ends the run, and the log says so.
    ASSERT_TRUE(application.Launch());
    {
        TestConsoleCapture capture;
        e = {};
        e.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        // The back end prints its line and then sends Terminate, which the delegate records last.
        backend->PumpEvents(application);
        EXPECT_TRUE(capture.Contains("The window was closed\n")) << capture.Text();
        EXPECT_EQ(delegate.events.back(), "terminate");
    }
    backend->CloseWindow();
    EXPECT_FALSE(backend->HasNativeWindow());
}
} // namespace

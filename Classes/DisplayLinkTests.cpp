// Tests of the display link and the rendering API choice: the pause-dispatch-unpause protocol
// that drops ticks while a frame is queued, frame intervals, the API choice in order with its
// fallbacks, and the shell frame step.
#include "Classes/DisplayLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/DisplayLinkRenderingAPI.h"
#include "Classes/EngineBridge.h"
#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellMetal.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// The probes and frame steps are plain function pointers that cannot capture a fixture, so they
// log here. Tests compare the whole vector, so it has to be cleared before each sequence being
// checked.
std::vector<std::string> g_Steps;
std::vector<std::string> g_Assertions;

// Only the description is kept, as that is the text the tests compare. The handler returns
// normally, so the code under test carries on past a raised assertion and its result can be
// checked too.
void RecordAssertion(const char*, const char*, int, const char* description)
{
    g_Assertions.push_back(description);
}

class DisplayLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Assertions.clear();
        SetShellAssertionHandler(&RecordAssertion);
    }
    void TearDown() override { SetShellAssertionHandler(nullptr); }

    // Declared before the run loop, which is constructed from it: members are initialised in
    // declaration order and destroyed in reverse.
    FixedStepClock m_Clock;
    ShellRunLoop m_RunLoop{m_Clock};
    int m_Frames = 0;
    // The links read this through a lambda capturing the fixture, so a test can flip it between a
    // tick and the turn that runs the frame.
    bool m_Inactive = false;
};

TEST_F(DisplayLinkTest, TicksWhileAFrameIsQueuedAreDropped)
{
    DisplayLink link(m_RunLoop, [this] { ++m_Frames; }, [this] { return m_Inactive; });
    for (int i = 0; i < 10; ++i)
        link.Tick();
    // The first tick queued the frame and paused the link. The other nine found it paused, which
    // gives the 9 dropped ticks below; no frame runs until the loop takes a turn.
    EXPECT_TRUE(link.IsPaused());
    EXPECT_EQ(m_Frames, 0);
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 1);
    EXPECT_EQ(link.GetDroppedTicks(), 9);
    EXPECT_FALSE(link.IsPaused());
    // The next tick queues a frame again.
    link.Tick();
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 2);
}

TEST_F(DisplayLinkTest, TheTimerTicksAtTheRefreshOverTheInterval)
{
    DisplayLink link(m_RunLoop, [this] { ++m_Frames; }, nullptr);
    link.Start(2);
    EXPECT_EQ(link.GetFrameInterval(), 2);
    // 12 refreshes of 1/60 s: a tick every second refresh, each frame run on the next turn.
    for (int refresh = 1; refresh <= 12; ++refresh)
    {
        // The time is absolute, not a step. The extra nanosecond keeps rounding in refresh / 60.0
        // from leaving the clock just short of a timer that is due.
        m_Clock.WaitUntil(refresh / 60.0 + 1e-9);
        m_RunLoop.RunTurn();
    }
    // The tick of refresh 12 only queues its frame, so one more turn is needed to run it: 12
    // refreshes / interval 2 = 6 frames.
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 6);

    // A frame-rate change to 60 replaces the timer with one of interval 1.
    link.SetFrameInterval(DisplayLinkIntervalForFramerateChange(60));
    EXPECT_EQ(link.GetFrameInterval(), 1);
    // The new timer counts from the present time, so the refreshes are offset by it. Six more at
    // interval 1 bring the total from 6 to 12.
    const double start = m_Clock.Now();
    for (int refresh = 1; refresh <= 6; ++refresh)
    {
        m_Clock.WaitUntil(start + refresh / 60.0 + 1e-9);
        m_RunLoop.RunTurn();
    }
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 12);
}

TEST_F(DisplayLinkTest, AnInactiveApplicationRendersNothingButTheLinkGoesOn)
{
    DisplayLink link(m_RunLoop, [this] { ++m_Frames; }, [this] { return m_Inactive; });
    link.Tick();
    // Resign-active arrives while the frame is queued.
    m_Inactive = true;
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 0);
    // Activity is tested when the queued frame runs, not when it is queued. The skipped frame must
    // still unpause the link, or every later tick would be dropped.
    EXPECT_FALSE(link.IsPaused());
    m_Inactive = false;
    link.Tick();
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 1);
}

TEST_F(DisplayLinkTest, AQueuedFrameOfALinkThatIsGoneDoesNothing)
{
    {
        DisplayLink link(m_RunLoop, [this] { ++m_Frames; }, nullptr);
        link.Start(1);
        link.Tick();
    }
    // The link died with a timer running and a frame queued. A full second makes any surviving
    // timer due, so this turn would expose either one; the counter belongs to the fixture and is
    // still valid to read.
    m_Clock.WaitUntil(1.0);
    m_RunLoop.RunTurn();
    EXPECT_EQ(m_Frames, 0);
}

TEST_F(DisplayLinkTest, FrameIntervals)
{
    // The engine clamps its target rate to 30..60 first: -1 and 0 become 30.
    for (auto [rate, interval] : std::vector<std::pair<int, int>>{{30, 2}, {45, 1}, {60, 1}, {40, 1}})
        EXPECT_EQ(DisplayLinkIntervalForTargetFrameRate(rate), interval) << rate;
    // This relies on no script rate being set: -1 becomes 30, and 60 / 30 gives 2.
    EXPECT_EQ(DisplayLinkIntervalForTargetFrameRate(EngineGetTargetFrameRate()), 2);
    EXPECT_TRUE(g_Assertions.empty());
    // 60 / 120 rounds down to 0, which raises the assertion, yet the interval returned is still 1.
    EXPECT_EQ(DisplayLinkIntervalForTargetFrameRate(120), 1);
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "animationFrameInterval >= 1");

    // Here zero and negative rates are accepted and give 1, while 20 gives 60 / 20 = 3.
    for (auto [fps, interval] : std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {30, 2}, {20, 3}, {45, 1}, {120, 1}})
        EXPECT_EQ(DisplayLinkIntervalForFramerateChange(fps), interval) << fps;
}

// Fakes of the API choice.
std::vector<int> g_ListedAPIs;
// Indexed directly by API code, so only 0 to 3 may reach FakeContext. Metal, code 4, has its own
// probes.
bool g_ContextAPIs[4];
bool g_MetalBundle = false, g_MetalDevice = false;
int ListedAPIs(int maxCount, int* apis)
{
    int count = 0;
    for (int api : g_ListedAPIs)
        if (count < maxCount)
            apis[count++] = api;
    return count;
}
// The step is logged before the answer is given, so failed attempts show in the order as well.
bool FakeContext(int api)
{
    g_Steps.push_back("context " + std::to_string(api));
    return g_ContextAPIs[api];
}
bool FakeLoadMetal()
{
    g_Steps.push_back("load metal");
    return g_MetalBundle;
}
void FakeUnloadMetal()
{
    g_Steps.push_back("unload metal");
}
bool FakeMetalDevice()
{
    g_Steps.push_back("metal device");
    return g_MetalDevice;
}

class RenderingAPIChoiceTest : public DisplayLinkTest
{
protected:
    void SetUp() override
    {
        // The base comes first so that the assertion recorder is in place. After that every probe
        // succeeds, and each test switches off just what it examines.
        DisplayLinkTest::SetUp();
        ResetRenderingAPIChoice();
        g_Steps.clear();
        g_ListedAPIs.clear();
        for (bool& api : g_ContextAPIs)
            api = true;
        g_MetalBundle = g_MetalDevice = true;
        m_Probes.getRenderingAPIs = &ListedAPIs;
        m_Probes.createGLESContext = &FakeContext;
        m_Probes.loadMetalBundle = &FakeLoadMetal;
        m_Probes.unloadMetalBundle = &FakeUnloadMetal;
        m_Probes.createMetalDevice = &FakeMetalDevice;
        m_Probes.osAtLeast70 = m_Probes.osAtLeast80 = true;
    }
    void TearDown() override
    {
        ResetRenderingAPIChoice();
        DisplayLinkTest::TearDown();
    }
    // Resetting first lets one test choose several times without raising the "called twice"
    // assertion.
    int Choose()
    {
        ResetRenderingAPIChoice();
        return SelectRenderingAPI(m_Probes);
    }

    RenderingAPIProbes m_Probes;
};

TEST_F(RenderingAPIChoiceTest, TheFirstWorkingEntryWins)
{
    g_ListedAPIs = {4, 3, 2};
    EXPECT_EQ(Choose(), 4);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"load metal", "metal device"}));

    // Metal needs OS 8.0: on 7.x it is skipped and the next entry is tried.
    g_Steps.clear();
    m_Probes.osAtLeast80 = false;
    EXPECT_EQ(Choose(), 3);
    // No "load metal" step appears: the OS version is checked before the bundle is touched.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"context 3"}));

    // OpenGL ES 3 needs OS 7.0.
    g_Steps.clear();
    m_Probes.osAtLeast70 = false;
    EXPECT_EQ(Choose(), 2);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"context 2"}));

    // Unknown entries are skipped; a context that cannot be made moves on.
    g_Steps.clear();
    m_Probes.osAtLeast70 = m_Probes.osAtLeast80 = true;
    g_ListedAPIs = {7, 3, 2};
    g_ContextAPIs[3] = false;
    EXPECT_EQ(Choose(), 2);
    // Entry 7 leaves no step, as no probe is called for it.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"context 3", "context 2"}));
    EXPECT_EQ(GetChosenRenderingAPI(), 2);
    EXPECT_TRUE(g_Assertions.empty());
}

TEST_F(RenderingAPIChoiceTest, MetalWithoutADeviceUnloadsTheBundleAndNothingIsChosen)
{
    g_ListedAPIs = {4};
    g_MetalDevice = false;
    EXPECT_EQ(Choose(), 0);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"load metal", "metal device", "unload metal"}));
    // Selecting raised nothing itself. Reading a choice of 0 counts as reading before selection,
    // and that is the one assertion recorded.
    EXPECT_EQ(GetChosenRenderingAPI(), 0);
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0],
              "[VeltoAppController renderingAPI] called before [VeltoAppController selectRenderingApi]");
}

TEST_F(RenderingAPIChoiceTest, ChoosingTwiceRaisesAndChoosesAgain)
{
    g_ListedAPIs = {2};
    EXPECT_EQ(Choose(), 2);
    // Called directly because Choose() would reset the first choice and hide the repeat.
    EXPECT_EQ(SelectRenderingAPI(m_Probes), 2);
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "[VeltoAppController selectRenderingApi] called twice");
}

TEST_F(RenderingAPIChoiceTest, LinuxNeverFindsMetal)
{
    RenderingAPIProbes probes = DefaultRenderingAPIProbes();
    EXPECT_FALSE(probes.loadMetalBundle());
    EXPECT_FALSE(probes.createMetalDevice());
    // Listing only Metal chooses nothing.
    probes.getRenderingAPIs = [](int, int* apis) {
        apis[0] = 4;
        return 1;
    };
    EXPECT_EQ(SelectRenderingAPI(probes), 0);
    EXPECT_EQ(ShellGetEAGLContext(), nullptr);
}

TEST_F(RenderingAPIChoiceTest, TheStandInProbesFindMetal)
{
    RenderingAPIProbes probes = MetalStandInRenderingAPIProbes();
    probes.getRenderingAPIs = [](int, int* apis) {
        apis[0] = 4;
        apis[1] = 3;
        return 2;
    };
    EXPECT_EQ(SelectRenderingAPI(probes), 4);
    EXPECT_TRUE(ShellIsMetalStandInSelected());
    EXPECT_EQ(ShellGetEAGLContext(), nullptr);
    ShellSelectMetalStandIn(false);
    EXPECT_FALSE(ShellGetMetalDevice());
}

void StepOrientation() { g_Steps.push_back("orientation"); }
void StepSurface() { g_Steps.push_back("surface"); }
// This step and StepDisplays log the frame count, which shows on which side of the engine frame
// each one ran.
void StepStart() { g_Steps.push_back("start " + std::to_string(GetTimeManager().frameCount)); }
void StepDisplays() { g_Steps.push_back("displays " + std::to_string(GetTimeManager().frameCount)); }
void StepEnd() { g_Steps.push_back("end"); }

TEST_F(DisplayLinkTest, ShellRepaintRunsOneEngineFrameBetweenTheShellSteps)
{
    ShellFrameSteps& steps = GetShellFrameSteps();
    // The running player's steps come back afterwards: later tests present through them.
    const ShellFrameSteps saved = steps;
    steps = ShellFrameSteps{&StepOrientation, &StepSurface, &StepStart, &StepDisplays, &StepEnd};
    g_Steps.clear();
    const int frame = GetTimeManager().frameCount;
    ShellRepaint();
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"orientation", "surface", "start " + std::to_string(frame),
                                                 "displays " + std::to_string(frame + 1), "end"}));

    // Paused: the upkeep still runs, the frame does not.
    g_Steps.clear();
    EngineSetPaused(true);
    ShellRepaint();
    // Pausing is engine-wide, so it is undone before the check. The checks are EXPECT, not ASSERT,
    // so a failure still reaches the line restoring the saved steps.
    EngineSetPaused(false);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"orientation", "surface"}));
    steps = saved;
}
} // namespace

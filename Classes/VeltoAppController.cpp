/*
 * Carries the player from process entry to its exit code. VeltoMain reads the command line,
 * installs the handlers and gives the shell's loop a controller that lives on its stack. Launch
 * starts the engine without graphics and builds the views; the first activation posts StartVelto,
 * which brings up graphics, draws one frame and creates the display link, whose ticks then run
 * Repaint. A stop signal, an unloadable level or the frame limit ends the run by a posted
 * Terminate event. The callbacks share g_Flags, where engineReady separates the two start-up
 * stages, and g_Controller, which the free functions use to find the delegate.
 */
#include "Classes/VeltoAppController.h"

#include <atomic>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Classes/DisplayLinkRenderingAPI.h"
#include "Classes/EngineBridge.h"
#include "Classes/FrameServices.h"
#include "Classes/HeadlessDateTime.h"
#include "Classes/InputDevices.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/MetalStandInPlayer.h"
#include "Classes/PlayerCommandLine.h"
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Foundation/Logging/FatalSignalReport.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
ShellFlags g_Flags;
VeltoAppController* g_Controller;
ShellAssertionHandler g_AssertionHandler;
// The handler in force before LogUncaughtException was installed, which that function calls once
// it has logged. Null until then.
std::terminate_handler g_PreviousTerminate;
// Lock-free atomics: a process signal may arrive on any thread, and a second one on another.
std::atomic<int> g_StopSignal{0};
// A plain bool is enough: StopOnSignal alone uses it, and the signal handler does not touch it.
bool g_StopPosted = false;

// Monotonic second of the first stop signal; 0 means that it has not been stored yet.
std::atomic<int> g_StopSignalSecond{0};

// Called from the signal handler, where clock_gettime is allowed. The monotonic clock does not
// jump when the wall clock is set, so differences between two readings hold.
int MonotonicSecond()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int(now.tv_sec);
}

// The first signal asks for a stop at the end of the frame; a second one ends the process now.
// One within two seconds of the first is the same request: "timeout" signals the process and
// its group.
void StopSignalHandler(int signalNumber)
{
    // The exchange succeeds only while g_StopSignal is 0, so the first signal's number is kept for
    // the exit code. Later signals take the branch below.
    int none = 0;
    const int now = MonotonicSecond();
    if (!g_StopSignal.compare_exchange_strong(none, signalNumber))
    {
        // 0: the first signal's time is not stored yet, so this one came at the same moment.
        const int first = g_StopSignalSecond.load();
        // Whole seconds are compared: a first signal in second 10 and another in 11 is ignored,
        // while one in 12 exits. _exit may be called in a handler because it runs no atexit
        // functions and flushes no streams. SIGINT, number 2, gives code 130.
        if (first != 0 && now - first >= 2)
            _exit(128 + signalNumber);
        // The stored second stays that of the first signal, so a run of ignored signals does not
        // push the limit further away.
        return;
    }
    g_StopSignalSecond.store(now);
}

void InstallStopSignalHandlers()
{
    // Zeroed flags leave the handler installed after it has run, which the second signal depends
    // on.
    struct sigaction action = {};
    action.sa_handler = &StopSignalHandler;
    // Only the signal being handled is held back, so a SIGTERM can interrupt the handler of a
    // SIGINT. That is one way to find the first signal's second still 0.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

// Posts the event instead of sending it, because the requests come from inside a display-link tick
// or a frame, and WillTerminate destroys the display link. Without a shared application nothing
// happens.
void PostTerminate()
{
    if (ShellApplication* application = ShellApplication::Shared())
        application->GetRunLoop().Post([application] { application->Send(ShellEvent::Terminate); });
}

// Before a frame: a stop signal goes the way of a normal termination (last frame, preferences).
// The frame about to be drawn is the last, and is read back for the frame writer: noticed after a
// frame, the stop would end the run on one that was not.
void StopOnSignal()
{
    const int signalNumber = g_StopSignal.load();
    if (signalNumber == 0 || g_StopPosted)
        return;
    // Set before the rest, so that ticks which come before the posted event is handled do not log
    // or post again.
    g_StopPosted = true;
    // Follows the shell convention of 128 plus the signal number: SIGTERM, number 15, ends the run
    // with 143.
    SetPlayerRunFailed(128 + signalNumber);
    KeepPlayerFrameForStop();
    // The run's log says why it ends, before the termination's own line.
    PrintConsole("Stopped by %s\n", signalNumber == SIGINT    ? "SIGINT (Ctrl-C)"
                                     : signalNumber == SIGTERM ? "SIGTERM"
                                     : signalNumber == SIGHUP  ? "SIGHUP (the terminal closed)"
                                                               : "a signal");
    PostTerminate();
}

// Between frames: a level that could not be loaded for a missing or damaged file ends the run the
// way of a normal termination, with exit code 1; the screen would otherwise wait for it for good.
bool g_UnloadableLevelPosted = false;
// Repaint calls this after each shell frame, even a paused one. The flag keeps an error that is
// still set from ending the run twice.
void StopOnUnloadableLevel()
{
    const std::string& error = GetUnloadableLevelError();
    if (error.empty() || g_UnloadableLevelPosted)
        return;
    g_UnloadableLevelPosted = true;
    // The error itself was logged as it was found.
    PrintConsole("A level could not be loaded; quitting player.\n");
    SetPlayerRunFailed(1);
    PostTerminate();
}

void DefaultAssertionHandler(const char* method, const char* file, int line, const char* description)
{
    std::fprintf(stderr, "*** Assertion failure in %s, %s:%d: %s\n", method, file, line, description);
    std::abort();
}

// Runs as the terminate handler. There may be no current exception, for example when
// std::terminate was called directly; the name then stays "unknown" and the reason empty, as they
// do for a thrown type not derived from std::exception.
void LogUncaughtException()
{
    std::string name = "unknown", reason;
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            // Rethrowing is how the handler gets at the exception's type and text. Both catch
            // clauses are needed so that nothing leaves this function.
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            name = "std::exception";
            reason = exception.what();
        }
        catch (...)
        {
        }
    }
    std::fprintf(stderr, "Uncaught exception: %s: %s\n%s\n", name.c_str(), reason.c_str(), "");
    // Gives the earlier handler its turn. The abort covers the case where there was none, or where
    // it returns, which a terminate handler must not do.
    if (g_PreviousTerminate)
        g_PreviousTerminate();
    std::abort();
}

// Flushes each line, so that the life-cycle trace is complete up to the last callback even if the
// process dies while output goes to a pipe or file.
void Trace(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

ShellFlags& GetShellFlags()
{
    return g_Flags;
}

// Resets field by field because the atomics make ShellFlags impossible to assign as a whole.
void ResetShellFlagsForTests()
{
    g_Flags.osAtLeast70 = g_Flags.osAtLeast80 = g_Flags.osAtLeast81 = g_Flags.osAtLeast82 = false;
    g_Flags.graphicsInitialized = g_Flags.engineReady = g_Flags.startScheduled = false;
    g_Flags.didResignActive = false;
    g_Flags.renderingInsideShowGameUI = false;
}

// A null handler brings the default back.
void SetShellAssertionHandler(ShellAssertionHandler handler)
{
    g_AssertionHandler = handler;
}

// Returns if the installed handler returns, and the caller then carries on past its failed check.
// A handler that is meant to stop the caller has to throw or end the process.
void ShellAssertionFailure(const char* method, const char* file, int line, const char* description)
{
    (g_AssertionHandler ? g_AssertionHandler : &DefaultAssertionHandler)(method, file, line, description);
}

VeltoAppController* GetAppController()
{
    return g_Controller;
}

VeltoAppController::VeltoAppController()
{
    g_Controller = this;
}

// The display link goes first because its frame callback holds a plain pointer to this controller.
VeltoAppController::~VeltoAppController()
{
    m_DisplayLink.reset();
    StopHeadlessDateTime();
    // A controller created later has taken over g_Controller and the keyboard's host view, so an
    // older one leaves both alone.
    if (g_Controller == this)
    {
        g_Controller = nullptr;
        KeyboardDelegate::SetHostView(nullptr);
    }
}

bool VeltoAppController::WillFinishLaunching(const ShellLaunchOptions&)
{
    // Before the engine starts, so that the first scene's clock readings repeat too.
    if (ShellApplication* application = ShellApplication::Shared())
        UseHeadlessDateTime(application->GetBackend(), GetHeadlessStartDateTimeTicks());
    return true;
}

void VeltoAppController::SelectRenderingAPI()
{
    if (m_RenderingAPIChosen)
        ShellAssertionFailure("-[VeltoAppController selectRenderingAPI]", "Classes/VeltoAppController", __LINE__,
                              "[VeltoAppController selectRenderingApi] called twice");
    m_RenderingAPIChosen = true;
    if (HasCommandLineArgument("nographics"))
        ShellSetSelectedRenderingAPI(0);
    else
        ShellSetSelectedRenderingAPI(UseMetalStandIn() ? SelectMetalStandInRenderingAPI()
                                                       : ::SelectRenderingAPI(DefaultRenderingAPIProbes()));
}

// First start-up stage: engine without graphics, API choice, then window and views. Graphics wait
// for StartVelto, which the first activation schedules.
bool VeltoAppController::DidFinishLaunching(const ShellLaunchOptions& options)
{
    Trace("-> applicationDidFinishLaunching()");
    // Notifications that launched the program go straight to the engine; unlike those received
    // later, they are not posted to the notification centre.
    if (options.hasLocalNotification)
        EngineOnLocalNotification(options.localNotification);
    if (options.hasRemoteNotification)
        EngineOnRemoteNotification(options.remoteNotification);
    EngineInitWithoutGraphics(ShellBundle::Main().GetPath().c_str());
    SelectRenderingAPI();

    m_Window = std::make_shared<ShellWindow>(ShellScreen::Main().bounds);
    m_VeltoView = std::make_shared<ShellView>(m_Window->frame);
    // The keyboard's controls go above the game's view.
    KeyboardDelegate::SetHostView(m_VeltoView.get());
    KeyboardDelegate::Initialize();
    // The root view and the game view are the same object here, held by two shared pointers.
    m_RootView = m_VeltoView;
    m_RootController = std::make_shared<ShellViewController>();
    m_RootController->view = m_RootView;
    m_Window->rootViewController = m_RootController;
    if (ShellApplication* application = ShellApplication::Shared())
        application->GetBackend().OpenWindow(*m_Window, "Velto");
    PreStartVelto();
    return true;
}

// Second start-up stage. Graphics must exist before ShowGameUI draws, and the display link comes
// after it, so the first frame is drawn here and not by a tick. Focus is given last.
void VeltoAppController::StartVelto()
{
    if (g_Flags.engineReady)
        ShellAssertionFailure("-[VeltoAppController startVelto:]", "Classes/VeltoAppController", __LINE__,
                              "[VeltoAppController startVelto:] called after Velto has been initialized");
    EngineInitGraphics();
    InstallMetalStandInFrameSteps();
    g_Flags.graphicsInitialized = true;
    EngineStartPlayer();
    ShowGameUI();
    CreateDisplayLink();
    EngineSetFocus(true);
}

void VeltoAppController::ShowGameUI()
{
    // The check keeps the root view from being added a second time when it already sits in this
    // window.
    if (m_RootView && m_Window && m_RootView->GetSuperview() != m_Window.get())
        m_Window->AddSubview(m_RootView);
    m_Window->MakeKeyAndVisible();
    // Set before the frame below, so code that runs during the first frame already sees the engine
    // as ready.
    g_Flags.engineReady = true;
    g_Flags.renderingInsideShowGameUI = true;
    Repaint();
    g_Flags.renderingInsideShowGameUI = false;
}

// Does nothing when a link exists or no application is running, so a repeated call leaves the
// current link ticking.
void VeltoAppController::CreateDisplayLink()
{
    ShellApplication* application = ShellApplication::Shared();
    if (application == nullptr || m_DisplayLink)
        return;
    // Ticks while inactive render nothing.
    m_DisplayLink = std::make_unique<DisplayLink>(
        application->GetRunLoop(), [this] { Repaint(); },
        [] {
            // Comes before the flag is read, so a stop signal is noticed on a tick that renders
            // nothing because the program is inactive.
            StopOnSignal();
            return g_Flags.didResignActive.load();
        });
    m_DisplayLink->Start(DisplayLinkIntervalForTargetFrameRate(EngineGetTargetFrameRate()));
}

void VeltoAppController::Repaint()
{
    // Read before the frame, since the frame itself may change the pause state. A frame that began
    // unpaused is counted even if a script pauses during it.
    const bool renders = !EngineIsPaused();
    ShellRepaint();
    StopOnUnloadableLevel();
    if (!renders)
        return;
    ++m_RenderedFrames;
    // The frame drawn by ShowGameUI counts too: with a limit of 3, two more rendered frames post
    // the termination. A limit of 0 turns the check off.
    if (m_FrameLimit > 0 && m_RenderedFrames >= m_FrameLimit)
        PostTerminate();
}

void VeltoAppController::DidBecomeActive()
{
    Trace("-> applicationDidBecomeActive()");
    if (m_SnapshotView)
    {
        m_SnapshotView->RemoveFromSuperview();
        m_SnapshotView.reset();
        if (m_Window && m_RootView)
            m_Window->BringSubviewToFront(m_RootView.get());
    }
    if (g_Flags.engineReady)
    {
        // Resigning pauses only for some background behaviours. If the player was not paused, no
        // activation message is raised and just the focus returns.
        if (EngineIsPaused())
        {
            EngineSetPaused(false);
            EngineDidBecomeActive();
        }
        EngineSetFocus(true);
    }
    else if (!g_Flags.startScheduled)
    {
        // Set when the start is posted, not when it runs: a second activation in between would
        // otherwise queue StartVelto again and trip its assertion.
        g_Flags.startScheduled = true;
        if (ShellApplication* application = ShellApplication::Shared())
            application->GetRunLoop().Post([this] { StartVelto(); });
    }
    g_Flags.didResignActive = false;
}

void VeltoAppController::WillResignActive()
{
    Trace("-> applicationWillResignActive()");
    if (g_Flags.engineReady)
    {
        EngineStopFullScreenMovie();
        EngineSetFocus(false);
        // The unsigned conversion lets one comparison pick out 0 and 1: a setting of -1 becomes
        // the largest unsigned value and fails the test.
        const unsigned behaviour = unsigned(EngineGetAppInBackgroundBehavior());
        if (behaviour <= 1)
        {
            // The order matters: the message is raised, the extra frame delivers it to scripts,
            // and only then is the player paused. Paused first, Repaint would render no engine
            // frame and the message would wait.
            EngineWillResignActive();
            Repaint();
            EngineSetPaused(true);
            m_SnapshotView = m_RootView ? m_RootView->SnapshotView() : nullptr;
            if (m_SnapshotView && m_Window)
            {
                m_Window->AddSubview(m_SnapshotView);
                m_Window->BringSubviewToFront(m_SnapshotView.get());
            }
        }
    }
    // Set even when the engine is not ready, and after the extra frame, which is therefore drawn
    // with the flag still clear.
    g_Flags.didResignActive = true;
}

void VeltoAppController::DidEnterBackground()
{
    Trace("-> applicationDidEnterBackground()");
}

void VeltoAppController::WillEnterForeground()
{
    Trace("-> applicationWillEnterForeground()");
}

void VeltoAppController::DidReceiveMemoryWarning()
{
    Trace("WARNING -> applicationDidReceiveMemoryWarning()");
}

// The display link goes first so that no tick arrives during the shutdown. The frame-time report
// is printed while the engine is still up.
void VeltoAppController::WillTerminate()
{
    Trace("-> applicationWillTerminate()");
    m_DisplayLink.reset();
    FinishMetalStandInRun();
    if (ShellApplication* application = ShellApplication::Shared())
        application->GetBackend().CloseWindow();
    if (HasCommandLineArgument("frametime"))
        PrintFrameTimeReport();
    EngineShutdown();
    ResetRenderingAPIChoice();
    StopHeadlessDateTime();
}

// Listeners are told before the engine. The notification travels as the payload, and the user info
// stays empty.
void VeltoAppController::DidReceiveLocalNotification(const ShellValue& notification)
{
    ShellNotificationCenter::Default().Post("kVeltoDidReceiveLocalNotification", g_Controller, ShellDictionary(),
                                            notification);
    EngineOnLocalNotification(notification);
}

void VeltoAppController::DidReceiveRemoteNotification(const ShellValue& payload)
{
    ShellNotificationCenter::Default().Post("kVeltoDidReceiveRemoteNotification", g_Controller, ShellDictionary(),
                                            payload);
    EngineOnRemoteNotification(payload);
}

// The token is kept as raw bytes, zero bytes included, and not as hexadecimal text: the bytes de
// ad make a string of length 2.
void VeltoAppController::DidRegisterForRemoteNotifications(const std::vector<uint8_t>& token)
{
    const std::string bytes(token.begin(), token.end());
    ShellPostAppDelegateNotification("kVeltoDidRegisterForRemoteNotificationsWithDeviceToken", {{"token", bytes}});
    EngineOnDeviceToken(bytes);
}

void VeltoAppController::DidFailToRegisterForRemoteNotifications(const std::string& error)
{
    ShellPostAppDelegateNotification("kVeltoDidFailToRegisterForRemoteNotificationsWithError", {{"error", error}});
    EngineOnRemoteRegistrationFailed(error);
}

// A null source or annotation leaves its key out, so listeners can tell "not given" from an empty
// text. The result is true whether or not anyone listens.
bool VeltoAppController::OpenURL(const std::string& url, const std::string* source, const std::string* annotation)
{
    ShellDictionary info{{"url", url}};
    if (source)
        info["sourceApplication"] = *source;
    if (annotation)
        info["annotation"] = *annotation;
    ShellPostAppDelegateNotification("kVeltoOnOpenURL", info);
    return true;
}

bool VeltoAppController::IsPaused() const
{
    return EngineIsPaused();
}

void VeltoAppController::SetPaused(bool paused)
{
    EngineSetPaused(paused);
}

ShellViewController* ShellGetRootViewController()
{
    return g_Controller ? g_Controller->GetRootViewController() : nullptr;
}

ShellView* ShellGetMainView()
{
    return g_Controller ? g_Controller->GetVeltoView() : nullptr;
}

void ShellPostAppDelegateNotification(const std::string& name, const ShellDictionary& userInfo)
{
    ShellNotificationCenter::Default().Post(name, g_Controller, userInfo);
}

void ShellPostViewNotification(const std::string& name)
{
    ShellNotificationCenter::Default().Post(name, ShellGetRootViewController());
}

namespace
{
// Indexed by kind minus 1; a negative entry means that no answer has been set.
int g_MediaAuthorization[2] = {-1, -1};
}

void ShellSetMediaAuthorization(int kind, int status)
{
    if (kind == 1 || kind == 2)
        g_MediaAuthorization[kind - 1] = status;
}

// With nothing set, kind 1 gives 1. After a status of 0 is set it gives 0, since only negative
// entries fall through to the default. Kind 3 gives 2 without reading the array.
int ShellGetMediaAuthorization(int kind)
{
    if ((kind == 1 || kind == 2) && g_MediaAuthorization[kind - 1] >= 0)
        return g_MediaAuthorization[kind - 1];
    return kind == 1 || kind == 2 ? 1 : 2;
}

// May be called repeatedly. Storing LogUncaughtException as its own predecessor would make it call
// itself without end.
void ShellInstallUncaughtExceptionHandler()
{
    std::terminate_handler previous = std::set_terminate(&LogUncaughtException);
    if (previous != &LogUncaughtException)
        g_PreviousTerminate = previous;
}

// The system log of this platform is standard output, so the log is one stream whether the
// output is a terminal, a pipe or a file.
int ShellConsolePrint(int, const char* format, va_list args)
{
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
    // Taken: the line is not written a second time.
    return 0;
}

void ShellInitTrampoline()
{
    ShellInstallUncaughtExceptionHandler();
    const ShellVersionFlags flags = ComputeShellVersionFlags(ShellGetSystemVersion());
    g_Flags.osAtLeast70 = flags.atLeast70;
    g_Flags.osAtLeast80 = flags.atLeast80;
    g_Flags.osAtLeast81 = flags.atLeast81;
    g_Flags.osAtLeast82 = flags.atLeast82;
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Output that cannot be positioned is not a terminal or a file: console lines go to the log.
    if (std::ftell(stdout) < 0)
        EngineSetConsolePrintHook(&ShellConsolePrint);
}

void ShellRegisterModules() {}

// The order carries the start: the command line is stored before the trampoline reads the bundle,
// and the stop handlers come only after the steps that can return early.
int VeltoMain(int argc, char** argv)
{
    ReferenceLinkedRegistrations();
    AcceptDoubleDashSwitches(argc, argv);
    // The bundle folder may come from "-bundlePath", and the trampoline already reads the bundle.
    SetupCommandLine(argc, argv);
    // Zero or more is an exit code that ends the program here; a negative result means the start
    // goes on.
    const int early = ReadPlayerCommandLine(argc, argv, stdout, stderr);
    if (early >= 0)
        return early;
    ShellInitTrampoline();
    EngineParseCommandLine(argc, argv);
    // A script that would be refused at the first frame fails the start instead.
    if (HasCommandLineArgument("inputScript") && !LoadInputScript(GetFirstCommandLineValue("inputScript")))
        return 1;
    ShellRegisterModules();
    // Writing to a pipe whose reader has gone then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    InstallStopSignalHandlers();
    InstallFatalSignalReport();
    // Lives on this stack frame until the application loop has returned, which the plain pointers
    // held by the run loop's callbacks rely on.
    VeltoAppController controller;
    controller.SetFrameLimit(GetPlayerRunOptions().frames);
    const int code = ShellApplicationMain(argc, argv, controller);
    // A failure of the loop itself wins. Otherwise the code recorded during the run is returned,
    // such as 143 after SIGTERM.
    return code != 0 ? code : GetPlayerRunExitCode();
}

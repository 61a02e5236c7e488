/*
 * Feeds the engine its input once per frame, either by replaying a parsed script or, when there is
 * none, by copying the window back end's sensor state. The poll binds the touch and key sinks,
 * delivers the frame's events, hands on the motion reading, publishes the touches and then
 * advances the frame counter by which script events are looked up. Touches go from the shared
 * touch source through a sink to the main view, which is either one set from outside or a default
 * made on first use. Start-up installs the screen services and, where no controller brought its
 * own frame steps, a set of views around that default; shutdown takes this wiring down again.
 */
#include "Classes/InputDevices.h"

#include <memory>
#include <vector>

#include "Classes/DisplayLink.h"
#include "Classes/EngineBridge.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenshotCapture.h"
#include "Classes/TouchTable.h"
#include "Classes/VeltoView.h"
#include "Classes/VeltoViewControllers.h"
#include "Platform/Shell/InputScript.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellKeys.h"
#include "Platform/Shell/ShellSensors.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
// Null means that no script is replayed and the window's sensors are read instead.
std::unique_ptr<InputScript> g_Script;
// True once the command line has been looked at or a script was set directly, so a later poll does
// not replace that script.
bool g_ScriptChecked = false;
int g_Frame = 0;
// Not owned: whoever sets it must clear it before the view is destroyed, because every poll
// dereferences it.
VeltoView* g_MainView = nullptr;
// Shared with g_Views, so the default view lives until both have let go of it.
std::shared_ptr<VeltoView> g_DefaultMainView;
// Kept from frame to frame: an event overwrites only its own fields, and the poll itself never
// resets the rest.
MotionReading g_Reading;
// Without a running application (tests that drive frames by hand) frames are 1/60 s apart.
const double kScriptFrameSeconds = 1.0 / 60.0;

// Samples carry the shell clock's time, the same clock that times -shellEvents and the frames
// (fixed-step in a headless run, so a script gives the same timestamps on any machine).
double InputTimestamp(int frame)
{
    if (ShellApplication* application = ShellApplication::Shared())
        return application->GetRunLoop().Now();
    // Frame 30, for example, is stamped 0.5 s.
    return frame * kScriptFrameSeconds;
}

VeltoView& MainView()
{
    // A view given from outside wins, even if the default has already been made.
    if (g_MainView)
        return *g_MainView;
    if (!g_DefaultMainView)
    {
        // Portrait until something rotates it; the size report sets the screen size.
        g_DefaultMainView = VeltoView::InitFromMainScreen();
        g_DefaultMainView->WillRotateToOrientation(1, 0);
        g_DefaultMainView->LayoutSubviews();
    }
    return *g_DefaultMainView;
}

void DeliverTouches(int phase, const ShellTouchSet& changed, const ShellTouchSet& all)
{
    VeltoView& view = MainView();
    switch (phase)
    {
    case kShellTouchBegan: view.TouchesBegan(changed, all); break;
    case kShellTouchEnded: view.TouchesEnded(changed, all); break;
    case kShellTouchCancelled: view.TouchesCancelled(changed, all); break;
    // Any phase other than began, ended or cancelled is passed on as a move.
    default: view.TouchesMoved(changed, all); break;
    }
}

// A key by its engine name, from a keyboard or from a script line alike. "none" is a key the
// engine has no name for; any other name the table lacks is false.
bool SetEngineKey(const std::string& name, bool down)
{
    if (name == "none")
        return true;
    const int key = EngineStringToKey(name.c_str());
    // Key 0 is the table's answer for a name it does not know.
    if (key == 0)
        return false;
    EngineSetKeyState(key, down);
    return true;
}

void DeliverKeyboardKey(const char* name, bool down)
{
    // The result is dropped, so a keyboard key unknown to the engine is ignored silently, while a
    // script line with such a key is logged.
    SetEngineKey(name, down);
}

// Runs on every poll and rebinds only what has changed, so a main view swapped between frames is
// picked up by the next one.
void EnsureTouchSource()
{
    if (ShellGetKeySink() != &DeliverKeyboardKey)
        ShellSetKeySink(&DeliverKeyboardKey);
    ShellTouchSource& source = ShellTouchSource::Shared();
    VeltoView& view = MainView();
    // The sink is set only together with the view. Code that clears the sink must clear the view
    // too, or this test would find nothing to do and touches would stay undelivered.
    if (source.GetView() != &view)
    {
        source.SetView(&view);
        source.SetSink(&DeliverTouches);
        SetTouchMainView(&view);
    }
}

// Notifications, tokens and URLs come through the application object, as the platform's would;
// without one (tests driving frames by hand) they go nowhere.
void ReplayPlatformEvent(const InputScriptEvent& e)
{
    // The keyboard gets the first look at the event; what it accepts goes no further.
    if (ShellKeyboardReplayScriptEvent(e))
        return;
    // Screenshots are handled before the application is looked up, so they work without one.
    switch (e.kind)
    {
    case InputScriptEvent::kScreenshot:
        RequestScreenshot(e.text.c_str(), e.taps);
        return;
    default:
        break;
    }
    ShellApplication* application = ShellApplication::Shared();
    if (!application)
        return;
    switch (e.kind)
    {
    case InputScriptEvent::kLocalNotification:
        application->ReceiveLocalNotification(e.payload);
        break;
    case InputScriptEvent::kRemoteNotification:
        application->ReceiveRemoteNotification(e.payload);
        break;
    case InputScriptEvent::kDeviceToken:
        // The text's bytes become the token unchanged: "AB" gives the two bytes 0x41 and 0x42.
        application->RegisterDeviceToken(std::vector<uint8_t>(e.text.begin(), e.text.end()));
        break;
    case InputScriptEvent::kRegistrationFailed:
        application->FailRemoteRegistration(e.text);
        break;
    case InputScriptEvent::kOpenURL:
        application->OpenURL(e.text, nullptr, nullptr);
        break;
    default:
        break;
    }
}

void ReplayScriptFrame(int frame)
{
    std::vector<const InputScriptEvent*> events;
    g_Script->GetEventsForFrame(frame, events);
    // One time and one orientation are taken before the loop, so all samples of a frame agree with
    // each other.
    const double time = InputTimestamp(frame);
    const int orientation = MainView().ContentOrientation();
    for (const InputScriptEvent* e : events)
    {
        const double* v = e->values;
        switch (e->kind)
        {
        case InputScriptEvent::kTouch:
            ShellTouchSource::Shared().Deliver(e->finger, e->phase, float(v[0]), float(v[1]), time);
            break;
        case InputScriptEvent::kKey:
            if (!SetEngineKey(e->key, e->down))
                ErrorString(("Input script: unknown key '" + e->key + "'").c_str());
            break;
        case InputScriptEvent::kTilt:
            // An accelerometer that the settings leave off delivers nothing.
            if (EngineGetAccelerometerFrequency() > 0)
                ShellOnAccelerometerData(float(v[0]), float(v[1]), float(v[2]), time, orientation);
            break;
        case InputScriptEvent::kGyro:
            g_Reading.hasGyro = true;
            g_Reading.rotationRate = Vector3f(float(v[0]), float(v[1]), float(v[2]));
            // A script gives a single rotation rate, which serves as both the raw and the unbiased
            // value.
            g_Reading.rotationRateUnbiased = g_Reading.rotationRate;
            break;
        case InputScriptEvent::kGravity:
            // Gravity, user acceleration and attitude raise the same flag but fill separate
            // fields, so a script can give them on separate lines without one wiping another.
            g_Reading.hasDeviceMotion = true;
            g_Reading.gravity = Vector3f(float(v[0]), float(v[1]), float(v[2]));
            break;
        case InputScriptEvent::kUserAcceleration:
            g_Reading.hasDeviceMotion = true;
            g_Reading.userAcceleration = Vector3f(float(v[0]), float(v[1]), float(v[2]));
            break;
        case InputScriptEvent::kAttitude:
            g_Reading.hasDeviceMotion = true;
            g_Reading.attitude = Quaternion4{float(v[0]), float(v[1]), float(v[2]), float(v[3])};
            break;
        case InputScriptEvent::kLocation:
        {
            LocationInfo l;
            l.timestamp = time;
            l.latitude = float(v[0]);
            l.longitude = float(v[1]);
            l.altitude = float(v[2]);
            l.horizontalAccuracy = float(v[3]);
            l.verticalAccuracy = float(v[4]);
            ShellOnLocationUpdate(l);
            break;
        }
        case InputScriptEvent::kHeading:
            ShellOnHeadingUpdate(float(v[0]), float(v[1]), Vector3f(0, 0, 0), time, orientation);
            break;
        default:
            ReplayPlatformEvent(*e);
            break;
        }
    }
}
// The window back end's sensors, once per frame: one accelerometer sample, the gyroscope and the
// game controllers.
void ReadWindowSensors()
{
    // Held by non-const reference because the pause flags are cleared further down.
    ShellSensorState& s = ShellGetSensorState();
    if (s.hasAccelerometer && EngineGetAccelerometerFrequency() > 0)
        ShellOnAccelerometerData(s.acceleration[0], s.acceleration[1], s.acceleration[2], InputTimestamp(g_Frame),
                                 MainView().ContentOrientation());
    if (s.hasGyro)
    {
        g_Reading.hasGyro = true;
        g_Reading.rotationRate = Vector3f(s.rotationRate[0], s.rotationRate[1], s.rotationRate[2]);
    }
    std::vector<ShellGameController>& pads = ShellGetGameControllers();
    // The list follows the number of connected controllers, and index i means the same controller
    // in both lists.
    pads.resize(s.controllers.size());
    for (size_t i = 0; i < s.controllers.size(); ++i)
    {
        ShellControllerState& from = s.controllers[i];
        ShellGameController& to = pads[i];
        to.extended = from.extended;
        to.leftX = from.leftX;
        to.leftY = from.leftY;
        to.rightX = from.rightX;
        to.rightY = from.rightY;
        to.dpadX = from.dpadX;
        to.dpadY = from.dpadY;
        for (int b = 0; b < 12; ++b)
            to.buttons[b] = from.buttons[b];
        if (from.pausePressed)
            ShellOnControllerPaused(int(i));
        // Clearing the flag in the back end's own state makes one press count once; otherwise it
        // would be reported again on the next frame.
        from.pausePressed = false;
    }
}
} // namespace

bool LoadInputScript(const std::string& path)
{
    // Parsed into a fresh object, so a file that fails to load leaves the current script in place.
    auto script = std::make_unique<InputScript>();
    std::string error;
    if (!script->LoadFromFile(path, error))
    {
        ErrorString(("Input script: " + error).c_str());
        return false;
    }
    g_Script = std::move(script);
    g_ScriptChecked = true;
    return true;
}

void SetInputScript(const InputScript& script)
{
    g_Script = std::make_unique<InputScript>(script);
    g_ScriptChecked = true;
}

void ClearInputScript()
{
    // The checked flag is left alone: once a script has been set or a poll has run, the command
    // line is not consulted again and polling falls back to the window's sensors.
    g_Script.reset();
}

void SetInputMainView(VeltoView* view)
{
    g_MainView = view;
}

MotionReading& GetLiveMotionReading()
{
    return g_Reading;
}

void PollShellInputDevices()
{
    if (!g_ScriptChecked)
    {
        // Set before loading, so an unreadable file is reported once and not retried on every
        // frame.
        g_ScriptChecked = true;
        const std::string path = GetFirstCommandLineValue("inputScript");
        if (!path.empty())
            LoadInputScript(path);
    }
    // Must come before the replay, whose touches need a view and a sink to arrive at.
    EnsureTouchSource();
    if (g_Script)
        ReplayScriptFrame(g_Frame);
    else
        ReadWindowSensors();
    // Comes after the events, so the motion they set counts in this same frame.
    ShellReadMotionSensors(g_Reading, MainView().ContentOrientation());
    PublishTouchFrame();
    // Advanced last: the first poll replays frame 0, and after three polls GetInputFrameIndex
    // returns 3.
    ++g_Frame;
}

int GetInputFrameIndex()
{
    return g_Frame;
}

void ResetInputDevicesForTests()
{
    g_Script.reset();
    // Marked as checked so that tests never pick up a script from the command line.
    g_ScriptChecked = true;
    g_Frame = 0;
    // Touches still down are cancelled while their view lives: cancelling reads its origin.
    ShellTouchSource::Shared().CancelAll(0);
    // The source lets go of the view before the default one is released below; a null view also
    // makes the next poll bind again.
    ShellTouchSource::Shared().SetView(nullptr);
    g_MainView = nullptr;
    g_DefaultMainView.reset();
    g_Reading = MotionReading();
}

namespace
{
// These functions adapt the screen manager's methods to the plain function pointers the player
// loop takes, and fetch the manager on each call instead of keeping it.
int ScreenRefreshRate()
{
    return GetScreenManager().GetCurrentResolution().refreshRate;
}
void ScreenSize(float& width, float& height)
{
    width = float(GetScreenManager().GetWidth());
    height = float(GetScreenManager().GetHeight());
}
void MouseInsideScreen(bool inside)
{
    GetScreenManager().SetCursorInsideWindow(inside);
}
void ApplyResolutionRequest()
{
    GetScreenManager().ApplyResolutionRequest();
}
} // namespace

void InstallScreenAndOrientationServices()
{
    INSTALL_PLAYER_LOOP_SERVICE(getScreenRefreshRate, &ScreenRefreshRate);
    INSTALL_PLAYER_LOOP_SERVICE(getScreenSize, &ScreenSize);
    INSTALL_PLAYER_LOOP_SERVICE(updateMouseInsideScreen, &MouseInsideScreen);
    INSTALL_PLAYER_LOOP_SERVICE(applyResolutionRequest, &ApplyResolutionRequest);
    InitAutorotationFromPlayerSettings();
    // Without player settings no default orientation is requested.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        RequestDefaultOrientation(settings->defaultScreenOrientation);
}

namespace
{
// The view handling of runs whose controller has no view handling of its own: the default main
// view follows the orientation scripts request, and its surface is checked before each frame.
std::unique_ptr<ViewHandling> g_Views;

void CheckOrientationRequestStep()
{
    if (g_Views)
        g_Views->CheckOrientationRequest();
}

void RecreateSurfaceIfNeededStep()
{
    if (g_Views && g_Views->veltoView)
        g_Views->veltoView->RecreateGLESSurfaceIfNeeded();
}
} // namespace

void InitTouchAndSensorInput()
{
    InitTouchInput();
    ShellFrameSteps& steps = GetShellFrameSteps();
    // Touch input is started in every case, but a main view or frame step that is already set
    // means a controller handles the views. Such a controller must therefore register before this
    // call.
    if (g_MainView || steps.checkOrientationRequest || steps.recreateSurfaceIfNeeded)
        return;
    g_Views = std::make_unique<ViewHandling>();
    // Called for its side effect: g_MainView is null here, so this makes sure the default view
    // exists before it is shared below.
    MainView();
    g_Views->veltoView = g_DefaultMainView;
    g_Views->window = std::make_shared<ShellWindow>(ShellScreen::Main().bounds);
    g_Views->rootController = g_Views->CreateRootViewController();
    g_Views->WillStartWithViewController(g_Views->rootController.get());
    // The steps are installed once the views behind them are complete.
    steps.checkOrientationRequest = &CheckOrientationRequestStep;
    steps.recreateSurfaceIfNeeded = &RecreateSurfaceIfNeededStep;
}

void ShutdownTouchAndScreen()
{
    ShutdownTouchInput();
    ShellFrameSteps& steps = GetShellFrameSteps();
    // Compared first, so that only the steps installed here are removed and a controller's own
    // stay in place.
    if (steps.checkOrientationRequest == &CheckOrientationRequestStep)
        steps.checkOrientationRequest = nullptr;
    if (steps.recreateSurfaceIfNeeded == &RecreateSurfaceIfNeededStep)
        steps.recreateSurfaceIfNeeded = nullptr;
    g_Views.reset();
    // Sink and view are both cleared, as EnsureTouchSource requires, and before the default view
    // is released.
    ShellTouchSource::Shared().SetSink(nullptr);
    ShellTouchSource::Shared().SetView(nullptr);
    ShellSetKeySink(nullptr);
    g_DefaultMainView.reset();
    ReleaseScreenManager();
}

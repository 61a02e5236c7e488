/*
 * Runs one frame at a time: the time update, the recursion and lost-device checks, then input,
 * fixed steps, updates, drawing, present and house-keeping. PlayerLoop calls the file-local step
 * functions in order, and these reach other subsystems through two tables of function pointers or
 * through managers that may be absent. Timed scopes add their ticks to a shared record, which the
 * present clears. The input-axis flag is read early in the frame and again at its end, to tell a
 * fresh request from an old one. The state is plain globals without locks, so the code belongs to
 * one thread.
 */
#include "Runtime/Player/Loop/PlayerLoop.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <set>
#include <string>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/PluginMessageQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Zero-initialised before constructors of globals run, so entries start null and modules may
// install theirs during static initialisation.
PlayerLoopHooks g_Hooks;
PlayerLoopServices g_Services;
FrameTimingStats g_Stats;
bool g_InPlayerLoop = false;
bool g_ResetInputAxesAtEndOfFrame = false;
PlayerLoopFrameTimes g_FrameTimes;
int g_VSyncFrameRate = 0;

// Adds the ticks of its scope to one field of the timing record.
class TimedSection
{
public:
    // Adds to the field rather than setting it, so the sections of one frame sum up: two fixed
    // steps of 300 and 200 ticks give 500. The field must outlive this object.
    explicit TimedSection(uint64_t& field) : m_Field(field), m_Start(GetPlatformTicks()) {}
    ~TimedSection() { m_Field += GetPlatformTicks() - m_Start; }
    TimedSection(const TimedSection&) = delete;
    TimedSection& operator=(const TimedSection&) = delete;

private:
    uint64_t& m_Field;
    uint64_t m_Start;
};

inline void Run(PlayerLoopHook hook)
{
    if (hook != nullptr)
        hook();
}

void RunDelayedCalls(int mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

GfxDevice* Device()
{
    return IsGfxDevice() ? GetGfxDevice() : nullptr;
}

// No device counts as valid, so a player without graphics still runs the steps that ask this.
bool DeviceStateValid()
{
    GfxDevice* device = Device();
    return device == nullptr || device->IsValidState();
}

void UpdateMouseInsideScreen()
{
    if (g_Services.updateMouseInsideScreen == nullptr || g_Services.getScreenSize == nullptr)
        return;
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    float width = 0.0f, height = 0.0f;
    g_Services.getScreenSize(width, height);
    const Vector2f& mouse = input->mousePosition;
    // Both edges count as inside: at a width of 1920, x = 0 and x = 1920 pass and x = 1921 does
    // not.
    g_Services.updateMouseInsideScreen(mouse.x >= 0.0f && mouse.x <= width && mouse.y >= 0.0f && mouse.y <= height);
}

void RunFixedSteps()
{
    TimeManager* time = GetTimeManagerPtr();
    uint32_t steps = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        // Runs once ahead of the first step: with three steps due it is called one time, and with
        // none due not at all.
        if (steps == 0)
            Run(g_Hooks.PhysicsResetInterpolatedPoses);
        Run(g_Services.audioFixedUpdate);
        if (HasBehaviourManagers())
        {
            TimedSection timed(g_Stats.fixedUpdateTicks);
            GetFixedBehaviourManager().Update();
        }
        {
            // The animators are prepared before the physics and evaluated after it; that
            // evaluation lies outside the timed sections.
            TimedSection timed(g_Stats.animationTicks);
            Run(g_Hooks.AnimatorFixedUpdatePrepare);
            Run(g_Hooks.LegacyAnimationUpdate);
        }
        {
            TimedSection timed(g_Stats.physicsTicks);
            Run(g_Hooks.PhysicsSimulate);
            Run(g_Hooks.Physics2DSimulate);
        }
        Run(g_Hooks.AnimatorFixedUpdateEvaluate);
        {
            TimedSection timed(g_Stats.delayedCallTicks);
            RunDelayedCalls(kRunFixedFrameRate);
        }
        ++steps;
    }
    g_Stats.fixedStepCount = steps;
}

void SendMouseEvents()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr || !settings->usesOnMouseEvents || g_Services.sendMouseEvents == nullptr)
        return;
    // Without the GUI service the mouse counts as unused by the GUI.
    bool mouseUsed = g_Services.getGUIMouseUsed != nullptr && g_Services.getGUIMouseUsed();
    g_Services.sendMouseEvents(mouseUsed, true);
}

// A static script method looked up by class and name; null when the scripts lack it.
ScriptingMethodPtr FindStaticScriptMethod(const char* nameSpace, const char* className, const char* method, int arguments)
{
    ScriptingClassPtr klass = FindScriptingClass("", nameSpace, className);
    return klass != nullptr ? FindScriptingMethod(klass, method, arguments) : nullptr;
}

void InvokeSendMouseEvents(bool mouseUsed, bool second)
{
    // Looked up on each call, so no method pointer is kept between frames. The 2 is the argument
    // count and matches the two booleans added below.
    ScriptingMethodPtr method = FindStaticScriptMethod("VeltoEngine", "SendMouseEvents", "DoSendMouseEvents", 2);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddBoolean(mouseUsed);
    invocation.arguments.AddBoolean(second);
    invocation.Invoke(nullptr);
}

void InvokeNetworkScriptUpdate()
{
    ScriptingMethodPtr method = FindStaticScriptMethod("VeltoEngine.Networking", "NetworkIdentity", "ZIdiStaticUpdate", 0);
    // Scripts may define the class under either name space; the first lookup wins, and with
    // neither the call is skipped.
    if (method == nullptr)
        method = FindStaticScriptMethod("", "NetworkIdentity", "ZIdiStaticUpdate", 0);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.Invoke(nullptr);
}

// Clears the recursion flag on every return after the guard, and times the frame.
struct InPlayerLoopScope
{
    InPlayerLoopScope() : start(GetPlatformTicks()) { g_InPlayerLoop = true; }
    // Runs on the lost-device return too, so skipped frames count in the report. The time update
    // ahead of the scope is not measured.
    ~InPlayerLoopScope()
    {
        g_InPlayerLoop = false;
        const uint64_t nanoseconds = TicksToNanoseconds(GetPlatformTicks() - start);
        ++g_FrameTimes.frames;
        g_FrameTimes.totalNanoseconds += nanoseconds;
        g_FrameTimes.longestNanoseconds = std::max(g_FrameTimes.longestNanoseconds, nanoseconds);
    }
    uint64_t start;
};
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_Hooks;
}

PlayerLoopServices& GetPlayerLoopServices()
{
    return g_Services;
}

void ReportPlayerLoopStepTaken(const char* step)
{
    ErrorString(std::string("The player loop step ") + step + " already has an owner; the second one is ignored");
    // A string literal is never null, so its negation is false and the assert fires whenever
    // asserts are compiled in.
    assert(!"a player loop step is installed twice");
}

void ReportEmptyPlayerSlot(const char* slot)
{
    static std::set<std::string> s_Reported;
    // The null test comes first, since building a std::string from null is undefined. The second
    // member is false for a name already in the set, which gives the one report per slot.
    if (slot == nullptr || !s_Reported.insert(slot).second)
        return;
    ErrorString(std::string("Player start-up: nothing fills ") + slot + "; it does nothing until something does");
}

void InstallPlayerLoopScriptServices()
{
    INSTALL_PLAYER_LOOP_SERVICE(sendMouseEvents, &InvokeSendMouseEvents);
    INSTALL_PLAYER_LOOP_SERVICE(networkScriptUpdate, &InvokeNetworkScriptUpdate);
}

const FrameTimingStats& GetFrameTimingStats()
{
    return g_Stats;
}

int GetPlayerVSyncFrameRate()
{
    return g_VSyncFrameRate;
}

void SetResetInputAxesAtEndOfFrame(bool reset)
{
    g_ResetInputAxesAtEndOfFrame = reset;
}

bool GetResetInputAxesAtEndOfFrame()
{
    return g_ResetInputAxesAtEndOfFrame;
}

bool IsInsidePlayerLoop()
{
    return g_InPlayerLoop;
}

const PlayerLoopFrameTimes& GetPlayerLoopFrameTimes()
{
    return g_FrameTimes;
}

void ResetPlayerLoopFrameTimes()
{
    g_FrameTimes = PlayerLoopFrameTimes();
}

void PrintFrameTimeReport()
{
    const PlayerLoopFrameTimes& t = g_FrameTimes;
    // Avoids dividing by zero before the first frame. Four frames of 80,000,000 ns in all give a
    // mean of 20,000,000 ns and 50.0 frames per second.
    const double mean = t.frames ? double(t.totalNanoseconds) / double(t.frames) : 0.0;
    printf("Frame time: %llu frames, %.0f ns per frame (%.1f frames per second), longest %llu ns\n",
           static_cast<unsigned long long>(t.frames), mean, mean > 0.0 ? 1e9 / mean : 0.0,
           static_cast<unsigned long long>(t.longestNanoseconds));
    fflush(stdout);
}

void PlayerUpdateTime()
{
    int vSyncCount = g_Services.getVSyncCount != nullptr ? g_Services.getVSyncCount() : 0;
    if (vSyncCount >= 1)
    {
        int refresh = g_Services.getScreenRefreshRate != nullptr ? g_Services.getScreenRefreshRate() : 0;
        if (refresh <= 0)
            refresh = 60;
        // For example, 144 Hz with a count of 5 gives 28.8, stored as 28 by the truncating cast
        // below.
        float rate = static_cast<float>(refresh) / static_cast<float>(vSyncCount);
        if (rate <= 0.0f || rate > 1000.0f)
            rate = 1000.0f;
        g_VSyncFrameRate = static_cast<int>(rate);
    }
    else
        g_VSyncFrameRate = 0;
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void PlayerRender()
{
    GfxDevice* device = Device();
    bool render = true;
    // A device that keeps answering "recovered" while staying invalid would hold the frame forever;
    // after a few attempts it counts as lost.
    const int kRecoveryAttempts = 8;
    // At most eight recovery calls are made, attempts 0 to 7; attempt 8 gives up. The state is
    // tested again after each call, so a recovery counts only if the device is then valid.
    for (int attempt = 0; device != nullptr && !device->IsValidState(); ++attempt)
    {
        if (attempt == kRecoveryAttempts || !device->HandleInvalidState())
        {
            WarningString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            render = false;
            break;
        }
    }
    if (render)
    {
        Run(g_Services.renderOffscreenCameras);
        Run(g_Services.renderCameras);
        // The camera steps may already have opened the frame; it is opened here only if they did
        // not. PlayerRender leaves it open, and RenderAndPresent ends it.
        if (device != nullptr && !device->IsInsideFrame())
            device->BeginFrame();
        Run(g_Hooks.CanvasRenderOverlays);
        // The GUI repaints with sRGB writing off; the earlier setting is saved and put back, so
        // later drawing is not changed by it.
        bool sRGBWrite = device != nullptr && device->GetSRGBWrite();
        if (device != nullptr)
            device->SetSRGBWrite(false);
        Run(g_Services.guiRepaint);
        if (device != nullptr)
            device->SetSRGBWrite(sRGBWrite);
        if (device != nullptr)
            device->FinishAllAsyncVertexWrites();
    }
}

void PlayerPresent()
{
    if (GfxDevice* device = Device())
        device->PresentFrame(nullptr);
    // GetFrameTimingStats has to be read before this line to see the frame's update, physics and
    // skinning times.
    g_Stats = FrameTimingStats();
}

void PlayerEndOfFrameCalls()
{
    RunDelayedCalls(kEndOfFrame);
}

namespace
{
// Loading, streams and house-keeping ahead of input.
void UpdateBeforeInput()
{
    Run(g_Services.processProceduralTextures);
    Run(g_Hooks.CloudServicesUpdate);
    UpdateMouseInsideScreen();
    Run(g_Services.updateWebStreams);
    Run(g_Services.updatePreloading);
    Run(g_Services.applyPendingRendererUpdates);
    if (g_Services.garbageCollectRenderBuffers != nullptr)
        g_Services.garbageCollectRenderBuffers(15);
    Run(g_Hooks.TextGarbageCollect);
    Run(g_Hooks.CanvasUpdateRects);
}

// Input, the start-of-frame delayed calls and the shell's pending events.
void ProcessInputAndShellEvents()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
    {
        TimedSection timed(g_Stats.delayedCallTicks);
        // Comes after ProcessInput, so calls run here see this frame's input.
        RunDelayedCalls(kRunStartupFrame);
    }
    Run(g_Services.processPendingShellEvents);
}

void FixedSteps()
{
    RunFixedSteps();
    Run(g_Hooks.PhysicsInterpolate);
    Run(g_Hooks.Physics2DAfterFixedSteps);
}

// The GUI's input events, the scripts' mouse events and the local wind zones.
void GUIAndMouseEvents()
{
    Run(g_Services.processGUIInputEvents);
    SendMouseEvents();
    Run(g_Hooks.LocalWindUpdate);
}

// Update, its delayed calls and the animation that follows it.
void UpdateAndAnimate()
{
    if (HasBehaviourManagers())
    {
        // Shares updateTicks with the late update, so that field holds the sum of both.
        TimedSection timed(g_Stats.updateTicks);
        GetBehaviourManager().Update();
    }
    {
        TimedSection timed(g_Stats.delayedCallTicks);
        RunDelayedCalls(kRunDynamicFrameRate);
    }
    {
        TimedSection timed(g_Stats.animationTicks);
        Run(g_Hooks.AnimatorUpdatePrepare);
        Run(g_Hooks.LegacyAnimationUpdate);
        Run(g_Hooks.AnimatorUpdateEvaluate);
    }
}

void UpdateNetworking()
{
    Run(g_Services.networkUpdate);
    Run(g_Services.networkScriptUpdate);
}

void LateUpdate()
{
    Run(g_Hooks.ParticlesBeginUpdate);
    if (HasBehaviourManagers())
    {
        TimedSection timed(g_Stats.updateTicks);
        GetLateBehaviourManager().Update();
    }
    {
        TimedSection timed(g_Stats.delayedCallTicks);
        // Second pass in the frame with the mask UpdateAndAnimate uses, now after the late update.
        RunDelayedCalls(kRunDynamicFrameRate);
    }
}

// Audio, late physics, particles, renderer bounds, global illumination, skinning, plug-in
// messages and the update managers: everything the frame's scene must hold before drawing.
void UpdateSceneForRendering()
{
    Run(g_Services.audioUpdate);
    if (DeviceStateValid())
        Run(g_Hooks.PhysicsLateUpdate);
    Run(g_Hooks.ParticlesEndUpdate);
    Run(g_Services.flushRendererUpdates);
    Run(g_Hooks.GIUpdate);
    // Tested again rather than reused from above, because the hooks in between may change the
    // device's state.
    if (DeviceStateValid() && g_Services.updateSkinnedMeshes != nullptr)
    {
        TimedSection timed(g_Stats.skinningTicks);
        g_Services.updateSkinnedMeshes();
    }
    GetPluginMessageQueue().DeliverAll();
    if (HasBehaviourManagers())
        GetUpdateManager().Update();
}

// The canvases' transforms and their will-render message ahead of drawing.
void PrepareCanvasesForRendering()
{
    Run(g_Hooks.CanvasUpdateCameraSpaceTransforms);
    Run(g_Hooks.CanvasSendWillRender);
    Run(g_Hooks.CanvasUpdateWorldSpace);
    Run(g_Hooks.CanvasUpdateCameraSpace);
}

// Every device presents the frame it rendered (present mode 1).
void RenderAndPresent()
{
    uint64_t start = GetPlatformTicks();
    PlayerRender();
    PlayerEndOfFrameCalls();
    if (GfxDevice* device = Device())
        device->EndFrame();
    PlayerPresent();
    // Added after PlayerPresent has zeroed the record; added before, the value would be lost. The
    // span includes the end-of-frame delayed calls, which are not counted in delayedCallTicks.
    g_Stats.renderTicks += GetPlatformTicks() - start;
}

// resetAxesBefore: whether the end-of-frame axis reset was already asked for before the GUI step.
void EndOfFrameHouseKeeping(bool resetAxesBefore)
{
    Run(g_Services.clearIntermediateRenderers);
    // Comes after the present, so a resolution change falls between the drawing of two frames.
    Run(g_Services.applyResolutionRequest);
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->NewInputFrame();
    // The frame's GUI events are dropped whether or not a GUI read them.
    GetGUIEventManager().Clear();
    Run(g_Services.updateQueuedShaders);
    // Example: switched on during Update, the flag was false at the earlier reading, so the axes
    // are reset here. In the next frame it is already true at that reading, and no second reset
    // follows while it stays on.
    if (g_ResetInputAxesAtEndOfFrame && !resetAxesBefore && input != nullptr)
        input->ResetInputAxes();
    GetMemoryManager().FrameUpkeep(false);
    Run(g_Services.processGameCenterCallbacks);
    // The collector only queues the finalisers of dropped script objects: they release their
    // native records here, on the main thread, after the frame's drawing.
    RunPendingScriptingFinalizers();
    if (GfxDevice* device = Device())
        device->ResetFrameStats();
}
} // namespace

void PlayerLoop()
{
    // Time advances even for a frame that the guard or a lost device stops.
    PlayerUpdateTime();

    // Must come before InPlayerLoopScope: the scope of a nested call would clear the flag on
    // return while the outer frame still runs.
    if (g_InPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return;
    }
    InPlayerLoopScope inLoop;

    // A lost device that cannot be restored skips the frame.
    if (GfxDevice* device = Device())
    {
        // One recovery attempt: if the call reports success the frame goes on, and PlayerRender
        // tests the state again before drawing.
        if (!device->IsValidState() && !device->HandleInvalidState())
        {
            WarningString("Skipped frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }

    UpdateBeforeInput();
    ProcessInputAndShellEvents();
    FixedSteps();
    // Read before the GUI step, so a flag switched on from there on counts as new, and one already
    // set does not.
    const bool resetAxesBefore = g_ResetInputAxesAtEndOfFrame;
    GUIAndMouseEvents();
    UpdateAndAnimate();
    UpdateNetworking();
    LateUpdate();
    UpdateSceneForRendering();
    PrepareCanvasesForRendering();
    RenderAndPresent();
    EndOfFrameHouseKeeping(resetAxesBefore);
}

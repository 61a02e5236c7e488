// PlayerLoop: one frame of the engine, its steps in a fixed order. Optional modules join through
// the hooks table; services of subsystems that are not linked join through the services table.
// An empty entry of either table is skipped.
#pragma once

#include <cstdint>
#include <type_traits>

typedef void (*PlayerLoopHook)();

// Filled by each optional module when it is set up; all empty at start.
struct PlayerLoopHooks
{
    PlayerLoopHook AnimatorFixedUpdateEvaluate;
    PlayerLoopHook AnimatorUpdateEvaluate;
    PlayerLoopHook AnimatorUpdatePrepare;
    PlayerLoopHook AnimatorFixedUpdatePrepare;
    PlayerLoopHook PhysicsSimulate;
    PlayerLoopHook PhysicsInterpolate;
    PlayerLoopHook PhysicsLateUpdate;
    PlayerLoopHook PhysicsResetInterpolatedPoses;
    PlayerLoopHook Physics2DAfterFixedSteps;
    PlayerLoopHook Physics2DSimulate;
    PlayerLoopHook LegacyAnimationUpdate;
    PlayerLoopHook CanvasUpdateWorldSpace;
    PlayerLoopHook CanvasUpdateCameraSpace;
    PlayerLoopHook CanvasRenderOverlays;
    PlayerLoopHook CanvasUpdateRects;
    PlayerLoopHook CanvasUpdateCameraSpaceTransforms;
    PlayerLoopHook CanvasSendWillRender;
    PlayerLoopHook TextGarbageCollect;
    PlayerLoopHook ParticlesBeginUpdate;
    PlayerLoopHook ParticlesEndUpdate;
    PlayerLoopHook LocalWindUpdate;
    PlayerLoopHook GIUpdate;
    PlayerLoopHook CloudServicesUpdate;
};

PlayerLoopHooks& GetPlayerLoopHooks();

// The steps owned by subsystems above the player (screen, loading, rendering, GUI, audio,
// networking, shell events). The subsystem that provides one installs it at start-up.
struct PlayerLoopServices
{
    // Quality settings: the current level's vSyncCount (0 without quality settings).
    int (*getVSyncCount)();
    // Screen manager: refresh rate of the current resolution, the screen size, the mouse-inside
    // flag and a pending resolution request.
    int (*getScreenRefreshRate)();
    void (*getScreenSize)(float& width, float& height);
    void (*updateMouseInsideScreen)(bool inside);
    void (*applyResolutionRequest)();

    void (*processProceduralTextures)();
    void (*updateWebStreams)();
    void (*updatePreloading)();
    void (*applyPendingRendererUpdates)();
    void (*garbageCollectRenderBuffers)(int unusedFrames);
    void (*processPendingShellEvents)();

    void (*audioFixedUpdate)();
    void (*audioUpdate)();

    void (*processGUIInputEvents)();
    bool (*getGUIMouseUsed)();
    // SendMouseEvents.DoSendMouseEvents(mouseUsed, true).
    void (*sendMouseEvents)(bool mouseUsed, bool second);
    void (*guiRepaint)();

    // NetworkUpdate on the network manager and the master-server interface, then the scripts'
    // static network update.
    void (*networkUpdate)();
    void (*networkScriptUpdate)();

    void (*flushRendererUpdates)();
    void (*updateSkinnedMeshes)();
    void (*renderOffscreenCameras)();
    void (*renderCameras)();
    void (*clearIntermediateRenderers)();
    // The frame's shader step: switches scheduled for shaders whose programs failed at draw time.
    void (*updateQueuedShaders)();
    void (*processGameCenterCallbacks)();
};

PlayerLoopServices& GetPlayerLoopServices();

// Fills one step of the frame. Every step has one owner: filling a step that already holds another
// function keeps the first, logs an error naming the step and asserts in debug builds. Filling it
// again with the same function, or emptying it, is allowed.
#define INSTALL_PLAYER_LOOP_SERVICE(step, function) \
    InstallPlayerLoopStep(GetPlayerLoopServices().step, function, #step)
#define INSTALL_PLAYER_LOOP_HOOK(step, function) InstallPlayerLoopStep(GetPlayerLoopHooks().step, function, #step)

void ReportPlayerLoopStepTaken(const char* step);

// Start-up's check of what it needs: logs that the named slot is still empty, once per slot for
// the process, so a missing installer shows by name instead of as a step that silently does nothing.
void ReportEmptyPlayerSlot(const char* slot);
template <class Function>
void InstallPlayerLoopStep(Function& slot, std::type_identity_t<Function> function, const char* step)
{
    if (slot != nullptr && function != nullptr && slot != function)
    {
        ReportPlayerLoopStepTaken(step);
        return;
    }
    slot = function;
}

// Installs the two script calls of the loop over the scripting bridge: the mouse events
// (SendMouseEvents.DoSendMouseEvents) and the scripts' static network update
// (NetworkIdentity.ZIdiStaticUpdate). Each runs only when the loaded scripts define it.
void InstallPlayerLoopScriptServices();

// Per-frame timing in platform ticks. The present zeroes it; the render block then adds its
// own time, so between frames only renderTicks is non-zero.
struct FrameTimingStats
{
    uint64_t fixedUpdateTicks;
    uint64_t physicsTicks;
    uint64_t updateTicks;
    uint64_t delayedCallTicks;
    uint64_t skinningTicks;
    uint64_t animationTicks;
    uint64_t renderTicks;
    uint32_t fixedStepCount;
};

const FrameTimingStats& GetFrameTimingStats();

// One frame. Main thread only; a call from inside a frame logs an error and returns.
void PlayerLoop();

// The loop's parts that other code calls on their own.
void PlayerUpdateTime();
void PlayerRender();
void PlayerPresent();
void PlayerEndOfFrameCalls();

// The frame rate the vSync setting allows, stored by PlayerUpdateTime (0 without vSync).
int GetPlayerVSyncFrameRate();

// Input axes are reset at the end of the frame in which this is switched on (focus loss and
// the like); the flag stays until cleared.
void SetResetInputAxesAtEndOfFrame(bool reset);
bool GetResetInputAxesAtEndOfFrame();

// True while a frame runs.
bool IsInsidePlayerLoop();

// Every frame's whole time, for the player program's frame-time report.
struct PlayerLoopFrameTimes
{
    uint64_t frames;
    uint64_t totalNanoseconds;
    uint64_t longestNanoseconds;
};
const PlayerLoopFrameTimes& GetPlayerLoopFrameTimes();
void ResetPlayerLoopFrameTimes();
// One line on standard output: "Frame time: <frames> frames, <mean> ns per frame (<fps> frames
// per second), longest <ns> ns".
void PrintFrameTimeReport();

// Tests of the player loop: the order of one frame's steps with a recording stub in every hook,
// the fixed-step block, empty hooks, the recursion guard, a lost device and the timing record.
#include "Runtime/Player/Loop/PlayerLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// An ordered list of recorded step names. Whole lists are compared with EXPECT_EQ, so one swapped,
// missing or extra step fails the test.
typedef std::vector<std::string> Names;

// One process-wide list that the hooks, the device, the behaviour and the delayed calls of these
// tests share, which is what makes their relative order visible. It outlives a test, so SetUp
// clears it, and tests clear it again before each frame they want to see alone.
Names& Calls()
{
    static Names calls;
    return calls;
}

void Record(const std::string& name)
{
    Calls().push_back(name);
}

// Fake time in seconds. SetUp puts it back to 100 and Advance moves it, so a frame's length
// depends on the test's number and not on the speed of the machine.
double g_Now = 0.0;
double FakeClock()
{
    return g_Now;
}
} // namespace

// A behaviour that sits in all four update lists and records each visit.
class TLoopRecorder : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TLoopRecorder, 281, Behaviour)
public:
    // Each list gets its own node with this object as owner, so that one behaviour can sit in the
    // update, fixed, late and manager lists at the same time.
    explicit TLoopRecorder(MemoryLabel label)
        : Behaviour(label), m_Update(this), m_Fixed(this), m_Late(this), m_Manager(this)
    {
    }
    void Update() override { Record("Update"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void LateUpdate() override { Record("LateUpdate"); }
    // Joining is left to Join and JoinUpdateManager, so a test decides itself which lists visit
    // the recorder.
    void AddToManager() override {}
    // Unlinks all four nodes, although m_Manager is linked only after JoinUpdateManager; Unlink
    // therefore has to accept a node that is in no list.
    void RemoveFromManager() override
    {
        m_Update.Unlink();
        m_Fixed.Unlink();
        m_Late.Unlink();
        m_Manager.Unlink();
    }
    // Leaves m_Manager out, so a recorder that has only joined here gives one "Update" per frame.
    // Tests that count "Update" entries rely on that.
    void Join()
    {
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
        GetLateBehaviourManager().AddBehaviour(m_Late, 0);
    }
    // The update manager calls Update as well.
    void JoinUpdateManager() { GetUpdateManager().AddBehaviour(m_Manager, 0); }

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
    BehaviourListNode m_Manager;
};

VELTO_IMPLEMENT_CLASS(TLoopRecorder)

// The script classes the loop calls by name, as game content defines them.
struct TestSendMouseEvents : ManagedObject
{
    // Both flags go into the name as digits: mouseUsed false and second true give "script mouse
    // 01".
    static void DoSendMouseEvents(bool mouseUsed, bool second)
    {
        Record(std::string("script mouse ") + (mouseUsed ? "1" : "0") + (second ? "1" : "0"));
    }
};
struct TestNetworkIdentity : ManagedObject
{
    static void ZIdiStaticUpdate() { Record("script network"); }
};
namespace
{
// Registered during static initialisation, before a test runs. The assembly name must equal the
// one the script test puts in the MonoManager's list, and the method string is the name the loop
// looks up, so neither can change alone.
ManagedClassRegistration<TestSendMouseEvents> s_SendMouseEvents(
    "Assembly-CSharp.dll", "VeltoEngine", "SendMouseEvents",
    [](ManagedClassBuilder<TestSendMouseEvents>& c) { c.Method("DoSendMouseEvents", &TestSendMouseEvents::DoSendMouseEvents); });
ManagedClassRegistration<TestNetworkIdentity> s_NetworkIdentity(
    "Assembly-CSharp.dll", "VeltoEngine.Networking", "NetworkIdentity",
    [](ManagedClassBuilder<TestNetworkIdentity>& c) { c.Method("ZIdiStaticUpdate", &TestNetworkIdentity::ZIdiStaticUpdate); });
} // namespace

namespace
{
// Records the frame calls the loop makes on the device.
class LoopDevice : public RecordingGfxDevice
{
public:
    // The leading :: picks the file's own Record even if the base class has a member of that name.
    // The base call keeps the recording device's own frame handling in step.
    void BeginFrame() override
    {
        ::Record("BeginFrame");
        RecordingGfxDevice::BeginFrame();
    }
    void EndFrame() override
    {
        ::Record("EndFrame");
        RecordingGfxDevice::EndFrame();
    }
    void PresentFrameImpl() override { ::Record("Present"); }
    void FinishAllAsyncVertexWrites() override { ::Record("FinishAllAsyncVertexWrites"); }
    void ResetFrameStats() override { ::Record("ResetFrameStats"); }
    // The setting is stored instead of recorded, so switching it adds no entry to the frame's
    // list. GUIRepaint reads the field to see what the loop has set by then.
    void SetSRGBWrite(bool enable) override { sRGBWrite = enable; }
    bool GetSRGBWrite() override { return sRGBWrite; }
    bool IsValidState() override { return valid; }
    // The return value and the resulting state are separate on purpose. With recovers false it
    // returns false and the device stays invalid; with recovers alone it returns true and the
    // device is valid; with recovers and staysLost it returns true while IsValidState still says
    // false.
    bool HandleInvalidState() override
    {
        ::Record("HandleInvalidState");
        valid = recovers && !staysLost;
        return recovers;
    }

    // Starts on, so the loop has to switch it off before the GUI repaint; otherwise the entry
    // would read "guiRepaint(sRGB on)" and the expected frame would not match.
    bool sRGBWrite = true;
    bool valid = true;
    bool recovers = false;
    bool staysLost = false;
};

// Every hook and service records its own name.
#define LOOP_RECORDER(name) \
    void name() { Record(#name); }
// Each use defines a function with exactly the name of a hook or service field, and #name makes
// the same word the recorded string. The HOOK and SERVICE macros depend on this match, so a
// renamed field has to be renamed here, in InstallRecorders and in the expected lists.
LOOP_RECORDER(AnimatorFixedUpdateEvaluate)
LOOP_RECORDER(AnimatorUpdateEvaluate)
LOOP_RECORDER(AnimatorUpdatePrepare)
LOOP_RECORDER(AnimatorFixedUpdatePrepare)
LOOP_RECORDER(PhysicsSimulate)
LOOP_RECORDER(PhysicsInterpolate)
LOOP_RECORDER(PhysicsLateUpdate)
LOOP_RECORDER(PhysicsResetInterpolatedPoses)
LOOP_RECORDER(Physics2DAfterFixedSteps)
LOOP_RECORDER(Physics2DSimulate)
LOOP_RECORDER(LegacyAnimationUpdate)
LOOP_RECORDER(CanvasUpdateWorldSpace)
LOOP_RECORDER(CanvasUpdateCameraSpace)
LOOP_RECORDER(CanvasRenderOverlays)
LOOP_RECORDER(CanvasUpdateRects)
LOOP_RECORDER(CanvasUpdateCameraSpaceTransforms)
LOOP_RECORDER(CanvasSendWillRender)
LOOP_RECORDER(TextGarbageCollect)
LOOP_RECORDER(ParticlesBeginUpdate)
LOOP_RECORDER(ParticlesEndUpdate)
LOOP_RECORDER(LocalWindUpdate)
LOOP_RECORDER(GIUpdate)
LOOP_RECORDER(CloudServicesUpdate)
LOOP_RECORDER(applyResolutionRequest)
LOOP_RECORDER(processProceduralTextures)
LOOP_RECORDER(updateWebStreams)
LOOP_RECORDER(updatePreloading)
LOOP_RECORDER(applyPendingRendererUpdates)
LOOP_RECORDER(processPendingShellEvents)
LOOP_RECORDER(audioFixedUpdate)
LOOP_RECORDER(audioUpdate)
LOOP_RECORDER(processGUIInputEvents)
LOOP_RECORDER(networkUpdate)
LOOP_RECORDER(networkScriptUpdate)
LOOP_RECORDER(flushRendererUpdates)
LOOP_RECORDER(updateSkinnedMeshes)
LOOP_RECORDER(renderOffscreenCameras)
LOOP_RECORDER(renderCameras)
LOOP_RECORDER(clearIntermediateRenderers)
LOOP_RECORDER(updateQueuedShaders)
LOOP_RECORDER(processGameCenterCallbacks)
#undef LOOP_RECORDER

void GUIRepaint()
{
    // The GUI draws with sRGB write off; the loop restores the setting afterwards.
    Record(static_cast<LoopDevice*>(GetGfxDevice())->sRGBWrite ? "guiRepaint(sRGB on)" : "guiRepaint");
}

// Holds the last value the loop passed to updateMouseInsideScreen, because the recorded name does
// not carry it.
bool g_MouseInside = false;
void UpdateMouseInside(bool inside)
{
    g_MouseInside = inside;
    Record("updateMouseInsideScreen");
}
// A fixed 640 by 480 screen; the edge cases of the mouse test are written for these numbers.
void ScreenSize(float& width, float& height)
{
    width = 640.0f;
    height = 480.0f;
}
// Writes both flags as digits. With MouseUsed installed the entry is "sendMouseEvents(11)";
// without it the first flag reads false and the entry is "sendMouseEvents(01)".
void SendMouse(bool mouseUsed, bool second)
{
    Record(std::string("sendMouseEvents(") + (mouseUsed ? "1" : "0") + (second ? "1" : "0") + ")");
}
bool MouseUsed()
{
    return true;
}
// The argument becomes part of the name, so the full-frame test also checks the value the loop
// passes, 15.
void CollectRenderBuffers(int frames)
{
    Record("garbageCollectRenderBuffers(" + std::to_string(frames) + ")");
}

// Both start at zero and are changed only by the vSync test, which sets them anew for each case.
int g_VSyncCount = 0;
int g_RefreshRate = 0;
int VSyncCount()
{
    return g_VSyncCount;
}
int RefreshRate()
{
    return g_RefreshRate;
}

// Fills the hooks and services with recorders by writing the fields directly, which bypasses the
// one-owner check of the INSTALL macros. It can therefore replace an owner silently. TearDown
// empties both tables again, since they are global.
void InstallRecorders()
{
    PlayerLoopHooks& h = GetPlayerLoopHooks();
// One word gives both the field and the recorder function, so a hook cannot be wired to another
// hook's recorder by a slip.
#define HOOK(name) h.name = &name;
    HOOK(AnimatorFixedUpdateEvaluate)
    HOOK(AnimatorUpdateEvaluate)
    HOOK(AnimatorUpdatePrepare)
    HOOK(AnimatorFixedUpdatePrepare)
    HOOK(PhysicsSimulate)
    HOOK(PhysicsInterpolate)
    HOOK(PhysicsLateUpdate)
    HOOK(PhysicsResetInterpolatedPoses)
    HOOK(Physics2DAfterFixedSteps)
    HOOK(Physics2DSimulate)
    HOOK(LegacyAnimationUpdate)
    HOOK(CanvasUpdateWorldSpace)
    HOOK(CanvasUpdateCameraSpace)
    HOOK(CanvasRenderOverlays)
    HOOK(CanvasUpdateRects)
    HOOK(CanvasUpdateCameraSpaceTransforms)
    HOOK(CanvasSendWillRender)
    HOOK(TextGarbageCollect)
    HOOK(ParticlesBeginUpdate)
    HOOK(ParticlesEndUpdate)
    HOOK(LocalWindUpdate)
    HOOK(GIUpdate)
    HOOK(CloudServicesUpdate)
#undef HOOK
    PlayerLoopServices& s = GetPlayerLoopServices();
#define SERVICE(name) s.name = &name;
    SERVICE(applyResolutionRequest)
    SERVICE(processProceduralTextures)
    SERVICE(updateWebStreams)
    SERVICE(updatePreloading)
    SERVICE(applyPendingRendererUpdates)
    SERVICE(processPendingShellEvents)
    SERVICE(audioFixedUpdate)
    SERVICE(audioUpdate)
    SERVICE(processGUIInputEvents)
    SERVICE(networkUpdate)
    SERVICE(networkScriptUpdate)
    SERVICE(flushRendererUpdates)
    SERVICE(updateSkinnedMeshes)
    SERVICE(renderOffscreenCameras)
    SERVICE(renderCameras)
    SERVICE(clearIntermediateRenderers)
    SERVICE(updateQueuedShaders)
    SERVICE(processGameCenterCallbacks)
#undef SERVICE
    s.getVSyncCount = &VSyncCount;
    // The services set by hand here take arguments, return a value or record more than their bare
    // name, so LOOP_RECORDER cannot make them.
    s.getScreenRefreshRate = &RefreshRate;
    s.getScreenSize = &ScreenSize;
    s.updateMouseInsideScreen = &UpdateMouseInside;
    s.garbageCollectRenderBuffers = &CollectRenderBuffers;
    s.getGUIMouseUsed = &MouseUsed;
    s.sendMouseEvents = &SendMouse;
    s.guiRepaint = &GUIRepaint;
}

// A delayed call that records its mode and schedules itself again for the next pass.
void DelayedRecorder(Object* target, void* userData)
{
    // The mode travels inside the pointer itself: a flag of 2 is stored as the pointer value 2 and
    // turned back into 2 here. userData must never be dereferenced.
    const int flags = int(reinterpret_cast<intptr_t>(userData));
    Record("DelayedCalls(" + std::to_string(flags) + ")");
    // The cast holds because AddDelayedRecorders registers the manager itself as the target.
    // Passing the same flags and userData on gives one entry per pass, which is why a frame with
    // two fixed steps shows "DelayedCalls(1)" twice.
    static_cast<DelayedCallManager*>(target)->CallDelayed(&DelayedRecorder, PPtr<Object>(target), userData, nullptr,
                                                          flags, 0.0f, 0.0f);
}

// Fixture that gives each test its own managers, device and fake clock and then runs the real
// PlayerLoop against them. The loop reaches these objects through global slots, so SetUp fills the
// slots and TearDown has to empty them before the objects go away. Hooks and services start empty;
// a test installs what it needs and drives frames with Advance or AdvanceWithFixedSteps.
class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Class registration lasts for the whole process, so only the first test to run does it; a
        // second registration is avoided by asking for the recorder's class first.
        if (Object::GetClassInfo(TLoopRecorder::kClassID) == nullptr)
        {
            TLoopRecorder::RegisterClass();
            RegisterAllClasses();
        }
        // The behaviour managers also stay between tests. A recorder left in their lists would be
        // visited by the next test's frames, so TearDown deletes it.
        if (!HasBehaviourManagers())
            CreateBehaviourManagers();
        // The fake clock goes in before the TimeManager is produced, so that nothing it reads
        // comes from real time.
        SetRealtimeClock(&FakeClock);
        g_Now = 100.0;
        m_Time = Object::Produce<TimeManager>();
        m_Input = Object::Produce<InputManager>();
        m_Build = Object::Produce<BuildSettings>();
        m_Delayed = Object::Produce<DelayedCallManager>();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        SetManagerPtrByIndex(kBuildSettingsSlot, m_Build);
        SetManagerPtrByIndex(kDelayedCallManagerSlot, m_Delayed);
        // The global pointer now refers to a member of the fixture, so it must be reset before the
        // fixture is destroyed.
        SetGfxDevice(&m_Device);
        // The first frames of a fresh clock hold still or step nominally; start from a steady one.
        for (int i = 0; i < 3; ++i)
            Advance(0.01);
        // The warm-up frames have already recorded the device's entries, such as BeginFrame and
        // Present; without this they would stand in front of the test's own.
        Calls().clear();
    }
    void TearDown() override
    {
        // Assigning freshly built tables empties every step at once, including ones a test set
        // through a lambda or an INSTALL macro.
        GetPlayerLoopHooks() = PlayerLoopHooks();
        GetPlayerLoopServices() = PlayerLoopServices();
        // This request is global and could reach into the next test's first frame.
        SetResetInputAxesAtEndOfFrame(false);
        SetGfxDevice(nullptr);
        if (m_Recorder)
            DeleteObject(m_Recorder);
        // Slots are emptied before the deletes, so that no slot points at a destroyed manager
        // while the others go. The managers are then deleted in the reverse order of their
        // creation.
        for (int slot : {kTimeManagerSlot, kInputManagerSlot, kBuildSettingsSlot, kDelayedCallManagerSlot})
            SetManagerPtrByIndex(slot, nullptr);
        DeleteObject(m_Delayed);
        DeleteObject(m_Build);
        DeleteObject(m_Input);
        DeleteObject(m_Time);
        SetRealtimeClock(nullptr);
    }

    // One frame after the given real seconds.
    void Advance(double seconds)
    {
        // The clock moves before the loop runs, so this very frame sees the given seconds as its
        // real time step.
        g_Now += seconds;
        PlayerLoop();
    }

    // One frame in which exactly this many fixed steps fall due.
    void AdvanceWithFixedSteps(int steps)
    {
        // The lag between dynamic and fixed time decides how many steps fall due. This relies on
        // game time advancing as fast as the fake clock and on the lag being below one fixed step
        // when the call is made.
        const double fixed = double(m_Time->fixedTime.deltaTime);
        const double behind = m_Time->dynamicTime.currentTime - m_Time->fixedTime.currentTime;
        // Leaves a quarter step over, so rounding cannot add or lose a step. With a step of 0.02
        // and a lag of 0.01, two steps need 0.04 + 0.005 - 0.01 = 0.035: the lag grows to 0.045,
        // two steps run and 0.005 remains. Zero steps has its own formula because 0.005 - 0.01
        // would turn the clock back; half the missing 0.01 raises the lag to 0.015, still below a
        // step.
        Advance(steps == 0 ? (fixed - behind) / 2 : steps * fixed + 0.25 * fixed - behind);
    }

    void AddDelayedRecorders()
    {
        // The flag is passed twice: as the mode that selects the pass, and as userData so that
        // DelayedRecorder can print it and schedule itself with it again.
        for (int flags : {kRunStartupFrame, kRunFixedFrameRate, kRunDynamicFrameRate, kEndOfFrame})
            m_Delayed->CallDelayed(&DelayedRecorder, PPtr<Object>(m_Delayed),
                                   reinterpret_cast<void*>(intptr_t(flags)), nullptr, flags, 0.0f, 0.0f);
    }

    // Call this at most once per test, because m_Recorder holds a single object and TearDown
    // deletes only that one.
    void AddRecorderBehaviour()
    {
        m_Recorder = Object::Produce<TLoopRecorder>();
        m_Recorder->Join();
    }

    // A member rather than a shared object: googletest builds a new fixture for each test, so the
    // validity and sRGB flags return to their defaults.
    LoopDevice m_Device;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    TLoopRecorder* m_Recorder = nullptr;
};

// The eight entries of one fixed step. LegacyAnimationUpdate also has a place in the variable-rate
// part of the frame, so it appears once more than the number of fixed steps.
const Names kFixedStep = {"audioFixedUpdate",     "FixedUpdate",      "AnimatorFixedUpdatePrepare",
                          "LegacyAnimationUpdate", "PhysicsSimulate",  "Physics2DSimulate",
                          "AnimatorFixedUpdateEvaluate", "DelayedCalls(1)"};

// Builds the full list for a frame as 11 leading entries, the fixed block and 40 closing entries.
// No fixed step gives 51 entries; two give 11 + 1 + 2 * 8 + 40 = 68.
Names ExpectedFrame(int fixedSteps)
{
    Names frame = {"processProceduralTextures", "CloudServicesUpdate",     "updateMouseInsideScreen",
                   "updateWebStreams",          "updatePreloading",        "applyPendingRendererUpdates",
                   "garbageCollectRenderBuffers(15)", "TextGarbageCollect", "CanvasUpdateRects",
                   "DelayedCalls(4)",           "processPendingShellEvents"};
    for (int i = 0; i < fixedSteps; ++i)
    {
        // Interpolated poses are reset once, before the first step, and not at all in a frame
        // without fixed steps.
        if (i == 0)
            frame.push_back("PhysicsResetInterpolatedPoses");
        frame.insert(frame.end(), kFixedStep.begin(), kFixedStep.end());
    }
    // These run whether or not a fixed step fell due. "DelayedCalls(2)" stands here twice, after
    // Update and after LateUpdate, and "UpdateManager" is a name that the test puts in itself, not
    // one that is recorded.
    const Names rest = {"PhysicsInterpolate", "Physics2DAfterFixedSteps", "processGUIInputEvents",
                        "sendMouseEvents(11)", "LocalWindUpdate", "Update", "DelayedCalls(2)",
                        "AnimatorUpdatePrepare", "LegacyAnimationUpdate", "AnimatorUpdateEvaluate",
                        "networkUpdate", "networkScriptUpdate", "ParticlesBeginUpdate", "LateUpdate",
                        "DelayedCalls(2)", "audioUpdate", "PhysicsLateUpdate", "ParticlesEndUpdate",
                        "flushRendererUpdates", "GIUpdate", "updateSkinnedMeshes", "UpdateManager",
                        "CanvasUpdateCameraSpaceTransforms", "CanvasSendWillRender", "CanvasUpdateWorldSpace",
                        "CanvasUpdateCameraSpace", "renderOffscreenCameras", "renderCameras", "BeginFrame",
                        "CanvasRenderOverlays", "guiRepaint", "FinishAllAsyncVertexWrites", "DelayedCalls(32)",
                        "EndFrame", "Present", "clearIntermediateRenderers", "applyResolutionRequest",
                        "updateQueuedShaders", "processGameCenterCallbacks",
                        "ResetFrameStats"};
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInOrderAndTheFixedBlockOncePerDueStep)
{
    // The order table is complete only with all four sources in place: hooks and services, delayed
    // calls, the behaviour lists and the update manager.
    InstallRecorders();
    AddDelayedRecorders();
    AddRecorderBehaviour();
    m_Recorder->JoinUpdateManager();

    // The closing 0 comes after frames with fixed steps, to show that nothing of the fixed block
    // carries over into a frame where no step is due.
    for (int fixedSteps : {0, 1, 2, 0})
    {
        SCOPED_TRACE(fixedSteps);
        Calls().clear();
        AdvanceWithFixedSteps(fixedSteps);
        // The step count is already back at zero when the frame returns; it can be read only from
        // inside the frame.
        EXPECT_EQ(GetFrameTimingStats().fixedStepCount, 0u);
        // A copy, because one entry is renamed below before the comparison.
        Names calls = Calls();
        // The update manager's visit reads as "Update" too: tell it apart by its place.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == "Update" && i > 0 && calls[i - 1] == "updateSkinnedMeshes")
                calls[i] = "UpdateManager";
        EXPECT_EQ(calls, ExpectedFrame(fixedSteps));
    }
}

TEST_F(PlayerLoopTest, TheFrameDropsItsQueuedGUIEventsWithoutAGUIStep)
{
    GUIEvent click;
    click.type = GUIEvent::kMouseDown;
    GetGUIEventManager().QueueEvent(click);
    // Without this check the test would also pass if the event had never been queued.
    ASSERT_TRUE(GetGUIEventManager().HasEvents());
    AdvanceWithFixedSteps(0);
    EXPECT_FALSE(GetGUIEventManager().HasEvents());
}

TEST_F(PlayerLoopTest, EmptyHooksAreSkippedAndTheRestKeepTheirOrder)
{
    // Nothing installed: the loop still runs its own steps, in order.
    AddDelayedRecorders();
    // With the tables empty, the entries come from the device and the delayed calls alone. The two
    // "DelayedCalls(1)" entries are the two fixed steps.
    AdvanceWithFixedSteps(2);
    const Names own = {"DelayedCalls(4)", "DelayedCalls(1)", "DelayedCalls(1)", "DelayedCalls(2)",
                       "DelayedCalls(2)", "BeginFrame", "FinishAllAsyncVertexWrites", "DelayedCalls(32)",
                       "EndFrame", "Present", "ResetFrameStats"};
    EXPECT_EQ(Calls(), own);

    // One hook filled: it runs at its place between the loop's own steps.
    Calls().clear();
    GetPlayerLoopHooks().GIUpdate = &GIUpdate;
    AdvanceWithFixedSteps(0);
    EXPECT_EQ(Calls(), (Names{"DelayedCalls(4)", "DelayedCalls(2)", "DelayedCalls(2)", "GIUpdate", "BeginFrame",
                              "FinishAllAsyncVertexWrites", "DelayedCalls(32)", "EndFrame", "Present",
                              "ResetFrameStats"}));
}

TEST_F(PlayerLoopTest, EveryStepHasOneOwner)
{
    INSTALL_PLAYER_LOOP_SERVICE(renderCameras, &renderCameras);
    INSTALL_PLAYER_LOOP_HOOK(GIUpdate, &GIUpdate);
    {
        // The same owner again is harmless; another one is refused and named.
        TestConsoleCapture console;
        INSTALL_PLAYER_LOOP_SERVICE(renderCameras, &renderCameras);
        EXPECT_TRUE(console.Empty());
        // In a debug build the statement runs in a child process that must die with this text.
        // With NDEBUG it simply runs here, and the checks below then see the refusal in the log.
        EXPECT_DEBUG_DEATH(INSTALL_PLAYER_LOOP_SERVICE(renderCameras, &clearIntermediateRenderers), "installed twice");
        EXPECT_DEBUG_DEATH(INSTALL_PLAYER_LOOP_HOOK(GIUpdate, &LocalWindUpdate), "installed twice");
#ifdef NDEBUG
        // Checked only with NDEBUG, because in a debug build the message is written in the child
        // process, where this capture cannot see it.
        EXPECT_TRUE(console.Contains("The player loop step renderCameras already has an owner"));
        EXPECT_TRUE(console.Contains("The player loop step GIUpdate already has an owner"));
#endif
    }
    // A refused installation leaves the first owner in its place.
    EXPECT_EQ(&renderCameras, GetPlayerLoopServices().renderCameras);
    EXPECT_EQ(&GIUpdate, GetPlayerLoopHooks().GIUpdate);
    // Emptying a step frees it for another owner.
    INSTALL_PLAYER_LOOP_SERVICE(renderCameras, nullptr);
    INSTALL_PLAYER_LOOP_SERVICE(renderCameras, &clearIntermediateRenderers);
    EXPECT_EQ(&clearIntermediateRenderers, GetPlayerLoopServices().renderCameras);
}

TEST(PlayerStartupSlots, AnEmptySlotIsNamedOnceForTheProcess)
{
    // Four calls give two messages: the second "A" is a repeat, and the null name reports nothing.
    // The names already reported are remembered for the whole process, so these two strings should
    // stay unique to this test.
    TestConsoleCapture console;
    ReportEmptyPlayerSlot("the test slot A");
    ReportEmptyPlayerSlot("the test slot A");
    ReportEmptyPlayerSlot("the test slot B");
    ReportEmptyPlayerSlot(nullptr);
    EXPECT_EQ(console.Total(), 2);
    EXPECT_EQ(console.CountContaining("Player start-up: nothing fills the test slot A;"), 1);
    EXPECT_EQ(console.CountContaining("Player start-up: nothing fills the test slot B;"), 1);
}

TEST_F(PlayerLoopTest, MouseEventsGoToScriptsOnlyWhenTheContentUsesThem)
{
    GetPlayerLoopServices().sendMouseEvents = &SendMouse;
    m_Build->usesOnMouseEvents = false;
    Advance(0.01);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "sendMouseEvents(01)"), 0);
    // The setting is read again in each frame, so the change takes effect in the next one. The
    // list is not cleared in between, as the first frame added no such entry.
    m_Build->usesOnMouseEvents = true;
    Advance(0.01);
    // No GUI manager: its mouse-used flag reads false.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "sendMouseEvents(01)"), 1);
}

TEST_F(PlayerLoopTest, ScriptServicesCallTheScriptsWhenTheyDefineThem)
{
    InstallPlayerLoopScriptServices();
    // No scripts loaded: nothing to call, nothing logged.
    TestConsoleCapture console;
    Advance(0.01);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "script network"), 0);
    EXPECT_TRUE(console.Empty());

    MonoManager* scripts = Object::Produce<MonoManager>();
    // The names must be in place before Awake. The second one matches the assembly in which the
    // two test script classes are registered.
    scripts->GetAssemblyNames() = {kManagedEngineImageName, "Assembly-CSharp.dll"};
    scripts->Awake(0);
    Calls().clear();
    Advance(0.01);
    // No GUI manager: the mouse-used flag reads false.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "script mouse 01"), 1);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "script network"), 1);
    DeleteObject(scripts);
}

TEST_F(PlayerLoopTest, MouseInsideScreenIncludesTheEdges)
{
    GetPlayerLoopServices().getScreenSize = &ScreenSize;
    GetPlayerLoopServices().updateMouseInsideScreen = &UpdateMouseInside;
    struct Case
    {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {640, 480, true}, {320, 200, true}, {-0.5f, 10, false}, {10, 480.5f, false},
                 {641, 0, false}};
    for (const Case& c : cases)
    {
        m_Input->mousePosition = Vector2f(c.x, c.y);
        // Preset to the opposite of the expected value, so the case fails if the loop does not
        // call the service at all.
        g_MouseInside = !c.inside;
        Advance(0.01);
        EXPECT_EQ(g_MouseInside, c.inside) << c.x << "," << c.y;
    }
}

// Runs as a hook, that is, while a frame is under way. Only the loop's guard ends this; without it
// the inner loop would reach the same hook and call itself without end.
void CallLoopAgain()
{
    Record("inner");
    PlayerLoop();
}

TEST_F(PlayerLoopTest, ARecursiveCallLogsAndReturnsAfterTheTimeStep)
{
    GetPlayerLoopHooks().LocalWindUpdate = &CallLoopAgain;
    AddRecorderBehaviour();
    TestConsoleCapture console;
    const int framesBefore = m_Time->frameCount;
    Advance(0.01);
    // The inner call advanced time once more but ran nothing of the frame.
    EXPECT_EQ(m_Time->frameCount, framesBefore + 2);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Update"), 1);
    EXPECT_EQ(console.CountContaining("PlayerLoop called recursively!"), 1);
    EXPECT_FALSE(IsInsidePlayerLoop());
    // The flag is clear again: the next frame runs.
    GetPlayerLoopHooks().LocalWindUpdate = nullptr;
    Calls().clear();
    Advance(0.01);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Update"), 1);
    EXPECT_EQ(console.CountContaining("PlayerLoop called recursively!"), 1);
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsTheFrameOrOnlyItsRendering)
{
    InstallRecorders();
    AddRecorderBehaviour();
    TestConsoleCapture console;
    const int framesBefore = m_Time->frameCount;

    // Lost for good: nothing after the time step runs.
    m_Device.valid = false;
    m_Device.recovers = false;
    Advance(0.01);
    // Time still advances by one frame, because the device is checked after the time step.
    EXPECT_EQ(m_Time->frameCount, framesBefore + 1);
    EXPECT_EQ(Calls(), (Names{"HandleInvalidState"}));
    EXPECT_EQ(console.CountContaining("Skipped frame because GfxDevice is in invalid state (device lost)"), 1);
    EXPECT_FALSE(IsInsidePlayerLoop());

    // Lost only by the time of rendering: the render step is skipped, the frame's end still runs.
    Calls().clear();
    m_Device.valid = true;
    // Invalidates the device after the check at the start of the frame but before the cameras
    // render, so the second check, at the render step, is the one that finds it.
    GetPlayerLoopHooks().CanvasUpdateCameraSpace = []() {
        Record("CanvasUpdateCameraSpace");
        static_cast<LoopDevice*>(GetGfxDevice())->valid = false;
    };
    Advance(0.001);
    // A reference to the live list, not a copy: the next Calls().clear() empties it and
    // invalidates the iterator taken from it.
    const Names& calls = Calls();
    auto at = std::find(calls.begin(), calls.end(), "CanvasUpdateCameraSpace");
    ASSERT_NE(at, calls.end());
    // Only the entries after the loss are compared. EndFrame and Present are still there although
    // BeginFrame and both camera steps are not.
    EXPECT_EQ(Names(at + 1, calls.end()),
              (Names{"HandleInvalidState", "EndFrame", "Present", "clearIntermediateRenderers",
                     "applyResolutionRequest", "updateQueuedShaders", "processGameCenterCallbacks",
                     "ResetFrameStats"}));
    EXPECT_EQ(console.CountContaining("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 1);
    // Skinning and the late physics step wait for a valid device.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "updateSkinnedMeshes"), 1);

    // A device that claims to recover but stays lost does not hold the frame.
    Calls().clear();
    m_Device.valid = true;
    m_Device.recovers = true;
    // HandleInvalidState now returns true while the device stays invalid. The loop has to skip
    // rendering then, as waiting for a valid state would never end.
    m_Device.staysLost = true;
    GetPlayerLoopHooks().CanvasUpdateCameraSpace = []() { static_cast<LoopDevice*>(GetGfxDevice())->valid = false; };
    Advance(0.001);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "renderCameras"), 0);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Present"), 1);
    // The capture covers the whole test, so this counts the earlier skipped rendering as well.
    EXPECT_EQ(console.CountContaining("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 2);
    m_Device.staysLost = false;

    // A device that recovers renders normally.
    Calls().clear();
    // The device is still invalid from the previous frame, so this one begins with a recovery that
    // succeeds now that staysLost is off.
    m_Device.recovers = true;
    GetPlayerLoopHooks().CanvasUpdateCameraSpace = nullptr;
    Advance(0.001);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "renderCameras"), 1);
}

TEST_F(PlayerLoopTest, TimingBetweenFramesHoldsOnlyTheRenderTime)
{
    InstallRecorders();
    AddRecorderBehaviour();
    Advance(0.1);
    const FrameTimingStats& stats = GetFrameTimingStats();
    // Rendering is the one section that keeps its time after the frame returns; the others are
    // already back at zero, so they have to be read from a hook.
    EXPECT_GT(stats.renderTicks, 0u);
    EXPECT_EQ(stats.fixedUpdateTicks, 0u);
    EXPECT_EQ(stats.physicsTicks, 0u);
    EXPECT_EQ(stats.updateTicks, 0u);
    EXPECT_EQ(stats.delayedCallTicks, 0u);
    EXPECT_EQ(stats.skinningTicks, 0u);
    EXPECT_EQ(stats.animationTicks, 0u);
    EXPECT_EQ(stats.fixedStepCount, 0u);

    // Inside the frame, after the fixed steps, the count and the sections are there.
    struct Probe
    {
        // LocalWindUpdate is a good place to look: it comes after the fixed steps and before
        // Update. Three steps with measured time give the entry "steps 3 timed".
        static void Look()
        {
            const FrameTimingStats& s = GetFrameTimingStats();
            Record("steps " + std::to_string(s.fixedStepCount) + (s.fixedUpdateTicks > 0 ? " timed" : ""));
        }
    };
    GetPlayerLoopHooks().LocalWindUpdate = &Probe::Look;
    Calls().clear();
    AdvanceWithFixedSteps(3);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "steps 3 timed"), 1);
}

TEST_F(PlayerLoopTest, FrameTimesCountEveryFrameThatPassedTheGuard)
{
    // The totals add up over the whole process, so frames of earlier tests and of SetUp must be
    // dropped first.
    ResetPlayerLoopFrameTimes();
    GetPlayerLoopHooks().LocalWindUpdate = &CallLoopAgain;
    TestConsoleCapture console;
    Advance(0.01);
    GetPlayerLoopHooks().LocalWindUpdate = nullptr;
    Advance(0.01);
    const PlayerLoopFrameTimes& times = GetPlayerLoopFrameTimes();
    // The refused recursive call is not a frame.
    EXPECT_EQ(times.frames, 2u);
    EXPECT_GT(times.totalNanoseconds, 0u);
    // The total includes the longest frame, so it can equal it but not be smaller.
    EXPECT_GE(times.totalNanoseconds, times.longestNanoseconds);
    testing::internal::CaptureStdout();
    PrintFrameTimeReport();
    const std::string line = testing::internal::GetCapturedStdout();
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    // The measured times that follow differ from run to run and are not compared.
    EXPECT_EQ(line.rfind("Frame time: 2 frames, ", 0), 0u) << line;
}

TEST_F(PlayerLoopTest, VSyncFrameRateFollowsTheRefreshRate)
{
    GetPlayerLoopServices().getVSyncCount = &VSyncCount;
    GetPlayerLoopServices().getScreenRefreshRate = &RefreshRate;
    struct Case
    {
        // The rate is the refresh rate divided by the vSync count, rounded down: 100 / 3 gives 33.
        // A count of zero or less gives 0, and a refresh rate of zero or less counts as 60. The
        // result is capped at 1000 after the division: 2000 / 1 gives 1000, while 1999 / 2 gives
        // 999 and not 500.
        int vSync, refresh, rate;
    } cases[] = {{0, 60, 0}, {-1, 60, 0}, {1, 60, 60}, {2, 60, 30}, {3, 100, 33}, {1, 0, 60}, {1, -5, 60},
                 {1, 2000, 1000}, {2, 1999, 999}};
    for (const Case& c : cases)
    {
        g_VSyncCount = c.vSync;
        g_RefreshRate = c.refresh;
        PlayerUpdateTime();
        EXPECT_EQ(GetPlayerVSyncFrameRate(), c.rate) << c.vSync << " " << c.refresh;
    }
    // Without quality settings there is no vSync.
    GetPlayerLoopServices().getVSyncCount = nullptr;
    PlayerUpdateTime();
    // The last case left 999, so this also shows that the old rate is not kept.
    EXPECT_EQ(GetPlayerVSyncFrameRate(), 0);
}

// A script-side record holder whose finaliser notes the thread it ran on.
struct FrameFinalized : ManagedObject
{
    static inline int s_Finalized = 0;
    static inline bool s_OffTheMainThread = false;
    void Finalize()
    {
        ++s_Finalized;
        // The |= makes the flag stick: one finaliser on another thread is enough, whatever the
        // later ones do.
        s_OffTheMainThread |= !Thread::CurrentThreadIsMainThread();
    }
};
ManagedClassRegistration<FrameFinalized> s_FrameFinalized("Assembly-CSharp.dll", "", "PlayerLoopFrameFinalized",
                                                          [](ManagedClassBuilder<FrameFinalized>& c) {
                                                              c.Finalizer<&FrameFinalized::Finalize>();
                                                          });

// Kept out of line so that the references to the new objects live in this call's stack frame and
// not in the test's, where they could keep the objects alive through the collections.
__attribute__((noinline)) void DropFinalizedObjects(int count)
{
    for (int i = 0; i < count; ++i)
        ManagedNew<FrameFinalized>();
    volatile char scrub[16384];
    memset(const_cast<char*>(scrub), 0, sizeof(scrub));
}

TEST_F(PlayerLoopTest, ObjectsScriptsDroppedAreFinalisedInTheNextFrameOnTheMainThread)
{
    // Runs finalisers that are still waiting from before, so that they cannot be counted once the
    // counter is back at zero.
    ManagedRunPendingFinalizers();
    FrameFinalized::s_Finalized = 0;
    DropFinalizedObjects(100);
    for (int i = 0; i < 3; ++i)
        ManagedGCCollect();
    // Collecting only makes the finalisers due; none may run until the loop does.
    EXPECT_EQ(FrameFinalized::s_Finalized, 0);
    Advance(0.01);
    // Half is enough, because a stale reference may keep some of the 100 objects alive.
    EXPECT_GE(FrameFinalized::s_Finalized, 50);
    EXPECT_FALSE(FrameFinalized::s_OffTheMainThread);
    EXPECT_FALSE(ManagedHasPendingFinalizers());
}

TEST_F(PlayerLoopTest, InputAxesResetAtTheEndOfTheFrameThatAskedForIt)
{
    // The request is made in the middle of the frame, and the axis value set below must be gone by
    // the end of that same frame.
    GetPlayerLoopHooks().LocalWindUpdate = []() { SetResetInputAxesAtEndOfFrame(true); };
    m_Input->SetJoystickPosition(1, 0, 0.75f);
    Advance(0.01);
    EXPECT_EQ(m_Input->GetJoystickPosition(1, 0), 0.0f);

    // Set before the frame began: this frame does not reset again.
    GetPlayerLoopHooks().LocalWindUpdate = nullptr;
    m_Input->SetJoystickPosition(1, 0, 0.5f);
    Advance(0.01);
    // The first frame used up the request, so the new value survives the second one.
    EXPECT_EQ(m_Input->GetJoystickPosition(1, 0), 0.5f);
}
} // namespace

/*
 * Brings the player up in stages and takes it down again, tracking progress in file-level flags
 * and calling higher layers through a table of optional function pointers. Start-up goes from the
 * runtime base to the engine without graphics, then the graphics part, then the first scene. The
 * no-graphics stage makes the data folder the current directory and creates the persistent
 * manager, so later stages can name "mainData" by a relative path. Shutdown asks the game objects
 * first and may be refused; then objects go before classes, classes before graphics resources, and
 * those before the device.
 */
#include "Runtime/Player/Loop/PlayerStartup.h"

#include <charconv>
#include <vector>

#include "Runtime/Modules/IAudio.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/BaseClasses/CursorState.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Web/WebStream.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/FrameShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/IntegrationQueue.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
// Zero-initialised before any code runs, so a hook that has not been installed is null; each call
// site tests for that, directly or through Run.
PlayerStartupHooks g_Hooks;
bool g_RuntimeInitialized;
bool g_EngineGraphicsInitialized;
// Guards the class registration alone. CleanupEngine leaves it set, so another InitializeEngine in
// the same process skips the registration but redoes the steps after it.
bool g_EngineInitialized;
PlayerPauseState g_PauseState = kPlayerRunning;
// -1 nothing pending, else the pause flag of the pending "OnApplicationPause".
int g_PendingApplicationPause = -1;

const char* const kEngineRevision = "velto";
// Objects kept through an unload (hide flag 32) are destroyed last.
const int kDontUnloadHideFlag = 32;

bool IsKeptForUnload(const Object& object)
{
    return (object.GetHideFlags() & kDontUnloadHideFlag) != 0;
}

bool IsManager(const Object& object)
{
    return object.IsDerivedFrom(GameManager::kClassID);
}

// Content built with a newer engine than 2.6.1f3 gets focus messages.
bool FocusMessagesEnabled()
{
    // Evaluated on the first call and kept for the life of the process, with missing build
    // settings counted as false. SendApplicationFocusMessage therefore tests for the settings
    // before it calls this; otherwise an early call would fix the answer at false.
    static const bool enabled = [] {
        BuildSettings* settings = GetBuildSettingsPtr();
        // versionNumber holds the result of VersionStringToNumber cast to int32_t, so it is cast
        // back to compare the unsigned value. The comparison is strict: 2.6.1f3 itself gets no
        // focus messages.
        return settings && uint32_t(settings->versionNumber) > VersionStringToNumber("2.6.1f3");
    }();
    return enabled;
}

// The clock functions look the time manager up on each call instead of keeping a pointer, so they
// answer 0 while there is none and follow a replaced manager.
double TimeCurrent()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->activeTime.currentTime : 0.0;
}
double TimeFixed()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->fixedTime.currentTime : 0.0;
}
double TimeFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->dynamicTime.currentTime : 0.0;
}
int TimeFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->frameCount : 0;
}
void FrameTimes(FrameTimeValues& out)
{
    TimeManager* time = GetTimeManagerPtr();
    // Reset before the null test, so that without a time manager the caller gets default values
    // and not those of an earlier frame.
    out = FrameTimeValues();
    if (!time)
        return;
    out.frameTime = time->activeTime.currentTime;
    out.levelLoadOffset = time->levelLoadOffset;
    out.deltaTime = time->activeTime.deltaTime;
    out.smoothDeltaTime = time->activeTime.smoothDeltaTime;
}

// Objects by instance identifier, so that destroying one (and its hierarchy) never leaves a
// dangling pointer in the list.
template<typename Filter>
void DestroyMatching(int classID, Filter filter, bool checked)
{
    // A snapshot: objects created while others are being destroyed are not in it and are left to a
    // later pass.
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(classID, &ids, false);
    for (int32_t id : ids)
    {
        // Resolved only when its turn comes: if 10 and 12 are listed and destroying 10 takes its
        // child 12 along, 12 gives null here and is skipped.
        Object* object = FindObjectFromInstanceIDThreadSafe(id);
        if (object == nullptr || !filter(*object))
            continue;
        if (checked)
            DestroyObjectChecked(object, 1);
        else
            DeleteObject(object);
    }
}
} // namespace

// Handed out by reference for the program to fill in. A hook counts only for calls made after it
// is set, so registerModules, for instance, must be in place before InitializeEngine runs.
PlayerStartupHooks& GetPlayerStartupHooks()
{
    return g_Hooks;
}

namespace
{
void Run(void (*hook)())
{
    if (hook)
        hook();
}

// Fills the slot only when it is empty, so settings loaded from "mainData" are kept.
// NotifyPlayerQuit also looks at this slot and skips the whole quit sequence while it is empty.
void EnsurePlayerSettings()
{
    if (GetPlayerSettingsPtr() == nullptr)
        SetManagerPtrByIndex(kPlayerSettingsSlot, CreateGameManagerFromCode(PlayerSettings::kClassID));
}
} // namespace

void RegisterPlayerBeforeGfxDeviceCallback()
{
    static bool registered = false;
    // The flag keeps the returned value: a false leaves the registration open for the next call, a
    // true ends it.
    if (!registered)
        registered = RegisterBeforeGfxDeviceCallback(&EnsurePlayerSettings);
}

void InstallTimeManagerClocks()
{
    // Static because its address is handed over and used after this function has returned, until
    // CleanupEngine withdraws it.
    static const DelayedCallClock clock = {&TimeCurrent, &TimeFixed, &TimeFrame, &TimeFrameCount};
    SetDelayedCallClock(&clock);
    SetFrameTimeProvider(&FrameTimes);
}

void RuntimeInitialize(int argc, const char* const* argv)
{
    (void)argc;
    (void)argv;
    if (g_RuntimeInitialized)
        return;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    g_RuntimeInitialized = true;
    GetMemoryManager().ThreadInitialize(0);
    // The file system exists before the static set-ups run, and RuntimeCleanup undoes the two in
    // the opposite order, so the tear-downs still run with it in place.
    CreateFileSystem();
    RunStaticSetups();
}

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    // Cleared first, so a nested call from a tear-down returns at once. It also lets
    // RuntimeInitialize run in full again later.
    g_RuntimeInitialized = false;
    RunStaticTeardowns();
    CleanupCursorState();
    CleanupCommandLine();
    DestroyFileSystem();
    SetCurrentDirectory("");
    // The allocators themselves stay: static destructors still free through them at exit.
    GetMemoryManager().FrameUpkeep(true);
}

bool InitializeEngine()
{
    // Recorded again although RuntimeInitialize has done it: the thread that starts the engine
    // becomes the main thread even if the runtime was set up on another.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    if (!g_EngineInitialized)
    {
        g_EngineInitialized = true;
        // Classes register their message handlers as they register.
        CreateMessageHandler();
        RegisterLinkedClasses();
        RegisterEngineRenamedFields();
        RegisterBasicConversions();
        RegisterAllClasses();
    }
    CreateAsyncReadManager();
    InitializeManagerClassIDs();
    // Has to precede the loading of managers. PlayerInitEngineNoGraphics preloads them after this
    // function returns; clearing the table later would drop them from their slots.
    ClearManagerTable();
    // An installed hook replaces RegisterLinkedModules altogether. Either way registration comes
    // before the initializeModules hook, which works on the registered modules.
    if (g_Hooks.registerModules)
        g_Hooks.registerModules();
    else
        RegisterLinkedModules();
    Run(g_Hooks.initializeModules);
    InitializeAllClasses();
    RegisterPlayerBeforeGfxDeviceCallback();
    InstallTimeManagerClocks();
    InitializeBatchDelete();
    InstallDestroyObjectRules();
    InstallPreloadPlayerLoopServices();
    INSTALL_PLAYER_LOOP_SERVICE(updateWebStreams, &WebStream::UpdateAllWebStreams);
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath)
{
    // Tested by its joined path because the current directory has not changed yet: with the data
    // folder "/app/Data" the file looked for is "/app/Data/mainData". A failure here comes before
    // the persistent manager is created.
    if (!IsFileCreated(JoinPath(dataFolder, "mainData").c_str()))
    {
        PrintConsole("No mainData file was found, quitting player!\n");
        // The message above names no place; say where the player looked.
        PrintConsole("Looked for it at '%s'\n", JoinPath(dataFolder, "mainData").c_str());
        return false;
    }
    PathNamePersistentManager* manager = CreatePersistentManager();
    // From here on relative names resolve inside the data folder, which "mainData" and the
    // "Resources/" target below rely on.
    SetCurrentDirectory(dataFolder.c_str());
    manager->SetPathRemap("library/velto default resources",
                          JoinPath(bundlePath, "Data/velto default resources"));
    std::string extra = "Resources/velto_builtin_extra";
    // The key is in lower case and the target keeps its capital: "resources/velto_builtin_extra"
    // leads to "Resources/velto_builtin_extra", which matters where file names are case-sensitive.
    manager->SetPathRemap(ToLower(extra), extra);
    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The manager loaders report failure as text; an empty result means success.
    const std::string error = PreloadGlobalManagers("mainData");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    Run(g_Hooks.afterManagersPreloaded);
    return true;
}

std::string GetEngineVersionText()
{
    return std::string(kSerializedFileEngineVersion) + " (" + kEngineRevision + ")";
}

bool InitializeEngineGraphics()
{
    if (g_EngineGraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", GetEngineVersionText().c_str());
    CreateJobQueue();
    PostInitializeAllClasses();
    InitializeMessageHandlerClasses();
    InitializeBuiltinResources();
    // Shaders and textures are made for a device; without one the player draws nothing.
    if (g_Hooks.initializeGraphicsResources && IsGfxDevice())
        g_Hooks.initializeGraphicsResources();
    // Set before the hook runs, so its callbacks already see IsEngineGraphicsInitialized() return
    // true.
    g_EngineGraphicsInitialized = true;
    Run(g_Hooks.afterEngineGraphicsInitialized);
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return g_EngineGraphicsInitialized;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Without a device there is no renderer to judge, so the check is skipped and the managers are
    // loaded all the same.
    if (IsGfxDevice())
    {
        const std::string unsupported = CheckGpuRequirements(GetGfxDevice()->GetRenderer());
        if (!unsupported.empty())
        {
            PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
            return false;
        }
    }
    const std::string error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetFrameShaderParams(-1.0f);
    return true;
}

bool LoadFirstLevel(const std::string& startLevel, std::string* fileError)
{
    // The scene stored in "mainData" (its objects besides the global managers, read into an
    // identifier range of their own) with "sharedassets0.assets", or the level named in its place.
    std::string scenePath = "mainData";
    std::string sharedAssetsPath = "sharedassets0.assets";
    int32_t levelIndex = 0;
    if (!startLevel.empty())
    {
        int32_t index = -1;
        const char* end = startLevel.data() + startLevel.size();
        const auto [stop, error] = std::from_chars(startLevel.data(), end, index);
        // An index must use up the whole string: "12" is level 12 and "007" is level 7. "12a"
        // stops early, "-1" carries a sign and a number too large for int32_t sets an error, so
        // these three are looked up as scene names.
        const bool isIndex = error == std::errc() && stop == end && startLevel[0] != '-' && startLevel[0] != '+';
        if (!ResolveLevel(isIndex ? std::string() : startLevel, isIndex ? index : -1, scenePath, sharedAssetsPath, levelIndex))
        {
            // A level of the build settings whose file is gone, as opposed to no such level.
            if (fileError)
                *fileError = GetUnloadableLevelError();
            return false;
        }
    }
    // The first scene is all there is to show: without its files the player does not start.
    const std::string error = FindLevelFileProblem(scenePath, sharedAssetsPath);
    if (!error.empty())
    {
        ErrorString(error);
        if (fileError)
            *fileError = error;
        return false;
    }
    // The level state and the time are reset only once the files have passed the check, so a false
    // return leaves both as they were.
    ResetLevelState(levelIndex);
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
    LoadSceneOperation* load = QueueLoadScene(scenePath, sharedAssetsPath, levelIndex, kLoadSceneFirst, true);
    // Turns the queued load into a blocking one. The operation is released only after the wait,
    // when this function no longer needs it.
    GetPreloadManager().WaitForAll();
    load->Release();
    // A second reset, after the wait: the one above comes before the load and cannot account for
    // the time the load itself took.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetFrameTiming();
    return true;
}

bool PlayerStartFirstScene(const std::string& startLevel, std::string* fileError)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    PlayerLoadGlobalManagersCheck(queue);
    if (!LoadFirstLevel(startLevel, fileError))
        return false;
    // Runs after the first level has loaded, and not at all when that load failed.
    if (RuntimeInitializeOnLoadManager* initializers = GetRuntimeInitializeOnLoadManagerPtr())
        ExecuteRuntimeInitializeOnLoadMethods(*initializers);
    return true;
}

PlayerPauseState GetPlayerPause()
{
    return g_PauseState;
}

void SetPlayerPause(PlayerPauseState state)
{
    // Repeats are ignored, and so is a step back from paused to pausing. Pausing to paused goes
    // through, and so does either of them to running.
    if (state == g_PauseState || (g_PauseState == kPlayerPaused && state == kPlayerPausing))
        return;
    // Without build settings the request is dropped, not remembered: the state stays as it was.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    // Frames do not run while paused; the first one after resuming advances by the nominal step
    // instead of the time spent paused.
    if (state == kPlayerRunning)
        if (TimeManager* time = GetTimeManagerPtr())
            time->MarkFirstFrame();
    g_PauseState = state;
    // Pausing and paused both pause the audio, so going from the first to the second calls
    // SetPause(true) again.
    if (IAudio* audio = GetIAudio())
        audio->SetPause(state != kPlayerRunning);
}

void SendEngineMessageToActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    std::vector<int32_t> ids;
    // The list is fixed before the first message goes out, so game objects that handlers create do
    // not receive this message. One data object is passed by reference to each receiver in turn.
    Object::FindInstanceIDsOfType(GameObject::kClassID, &ids, false);
    for (int32_t id : ids)
    {
        // A handler may destroy game objects further down the list.
        GameObject* gameObject = static_cast<GameObject*>(FindObjectFromInstanceIDThreadSafe(id));
        if (gameObject && gameObject->IsActive())
            gameObject->SendEngineMessage(message, data);
    }
}

void SendApplicationFocusMessage(bool focus)
{
    if (GetBuildSettingsPtr() == nullptr || !FocusMessagesEnabled())
        return;
    MessageData data;
    data.SetData(focus);
    SendEngineMessageToActiveGameObjects(kOnApplicationFocus, data);
}

void SetPendingApplicationPause(bool paused)
{
    // A single value and not a queue: a pause followed by a resume before the next delivery leaves
    // 0 here, and only the resume is sent.
    g_PendingApplicationPause = paused ? 1 : 0;
}

void DeliverPendingApplicationPause()
{
    if (g_PendingApplicationPause < 0)
        return;
    MessageData data;
    data.SetData(g_PendingApplicationPause == 1);
    // Emptied before sending, so that a request made by a handler waits for the next delivery
    // instead of being wiped here.
    g_PendingApplicationPause = -1;
    SendEngineMessageToActiveGameObjects(kOnApplicationPause, data);
}

bool NotifyPlayerQuit(bool force)
{
    if (GetManagerByIndex(kPlayerSettingsSlot) == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    // Set before the message goes out, so that a handler can refuse the quit by clearing it; the
    // test below reads it back. With force the refusal is ignored, and without an input manager
    // there is no flag to clear.
    if (input)
        input->quitRequested = true;
    MessageData data;
    SendEngineMessageToActiveGameObjects(kOnApplicationQuit, data);
    if (!force && input && !input->quitRequested)
        return false;
    // The network managers shut their peers down.
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
        if (GameManager* manager = GetManagerByIndexPtr(slot))
            manager->OnApplicationQuit();
    // Reached only when the quit goes ahead, so a refused quit leaves preloading and audio
    // running.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    if (IAudio* audio = GetIAudio())
        audio->StopMediaObjects();
    return true;
}

bool PlayerCleanup(bool force)
{
    // Written directly and not through SetPlayerPause, which would also pause the audio and do
    // nothing without build settings. Handlers of the quit message already read the player as
    // paused.
    g_PauseState = kPlayerPaused;
    if (!NotifyPlayerQuit(force))
    {
        g_PauseState = kPlayerRunning;
        return false;
    }
    Run(g_Hooks.beforePlayerCleanup);
    // Before the preferences and the engine (CleanupEngine finds it gone).
    DestroyPreloadManager();
    if (g_Hooks.savePreferences)
        g_Hooks.savePreferences();
    // The script runtime is still up while the engine destroys its objects and is shut down
    // afterwards. The persistent manager goes last because DestroyAllObjects uses it to unpersist
    // the managers.
    CleanupEngine();
    if (g_Hooks.shutdownScripting)
        g_Hooks.shutdownScripting();
    if (GetPersistentManagerPtr())
        CleanupPersistentManager();
    return true;
}

// Works through game objects first, then the other objects, then the managers; within the first
// two groups the objects kept through an unload come in a second round. Persistent game objects
// are passed over by both checked rounds and fall to the unchecked ones.
void DestroyAllObjects()
{
    DestroyMatching(GameObject::kClassID, [](Object& object) { return !object.IsPersistent() && !IsKeptForUnload(object); }, true);
    DestroyMatching(GameObject::kClassID, [](Object& object) { return !object.IsPersistent(); }, true);
    DestroyMatching(Object::kClassID, [](Object& object) { return !IsManager(object) && !IsKeptForUnload(object); }, false);
    DestroyMatching(Object::kClassID, [](Object& object) { return !IsManager(object); }, false);
    // Goes from the highest slot down and stops at 1. Slot 0 is only emptied after the loop, and
    // an object still alive by then falls to the last pass.
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerByIndex(slot);
        if (manager == nullptr)
            continue;
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->UnpersistObject(manager->GetInstanceID(), 1);
        // The manager is unpersisted and its slot emptied before it is deleted, so code running
        // during the deletion finds no pointer to it in the table.
        SetManagerPtrByIndex(slot, nullptr);
        DeleteObject(manager);
    }
    SetManagerPtrByIndex(0, nullptr);
    // Accepts whatever is left, including managers that held no slot.
    DestroyMatching(Object::kClassID, [](Object&) { return true; }, false);
}

void CleanupEngineGraphics()
{
    if (!g_EngineGraphicsInitialized)
        return;
    if (g_Hooks.releaseGraphicsResources)
        g_Hooks.releaseGraphicsResources();
    GetBuiltinResources().UnloadAllResources();
    // Cleared so that a later InitializeEngineGraphics does its work again instead of returning
    // early.
    g_EngineGraphicsInitialized = false;
}

void CleanupEngine()
{
    // Rendering is finished before the objects below are destroyed.
    if (IsGfxDevice())
        GetGfxDevice()->FinishRendering();
    // Stops the preload thread; operations still queued are released without completing.
    DestroyPreloadManager();
    DestroyAllObjects();
    // The deletion thread ends before the classes whose destructors it may still be running.
    CleanupBatchDelete();
    CleanupAllClasses();
    Run(g_Hooks.cleanupModules);
    CleanupEngineGraphics();
    if (IsGfxDevice())
        DestroyRealGfxDevice();
    DestroyJobQueue();
    ClearLogMessageOnceSet();
    // Takes back what InstallTimeManagerClocks installed; InitializeEngine installs it again on
    // the next start.
    SetDelayedCallClock(nullptr);
    SetFrameTimeProvider(nullptr);
}

int GetRuntimePlatform()
{
    return 8;
}

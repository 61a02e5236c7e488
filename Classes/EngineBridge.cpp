#include "Classes/EngineBridge.h"

#include "Classes/HardwareReport.h"
#include "Classes/iPhoneWWW.h"
#include "Classes/BindingServices.h"
#include "Classes/FrameServices.h"
#include "Classes/InputDevices.h"
#include "Classes/MPVideoContext.h"
#include "Classes/MediaClock.h"
#include "Classes/NotificationStore.h"
#include "Classes/PendingShellEvents.h"
#include "Classes/ScreenshotCapture.h"
#include "Classes/PlayerCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/PlayerPrefs.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/CoreBindingsModule.h"
#include "Runtime/Bindings/ScreenBindings.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/IMGUI/TouchScreenKeyboard.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const ShellPlayerSettingValues* g_SettingsOverride;
int g_ScriptTargetFrameRate = -1;
int g_SelectedRenderingAPI;
// The content's quit was seen and its termination posted: one is enough.
bool g_QuitPosted = false;

ShellPlayerSettingValues CurrentSettings()
{
    if (g_SettingsOverride)
        return *g_SettingsOverride;
    ShellPlayerSettingValues values;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        values.appInBackgroundBehavior = settings->iosAppInBackgroundBehavior;
        values.accelerometerFrequency = settings->accelerometerFrequency;
        values.targetResolution = settings->targetResolution;
        values.useOSAutorotation = settings->useOSAutorotation;
        values.disableDepthAndStencil = settings->disableDepthAndStencilBuffers;
    }
    return values;
}

void FailStartup(const char* message)
{
    PrintConsole("   %s\n", message);
    EngineExit(1);
}

// Preferences that could not be written are a failed run, whatever else went well.
bool SavePreferences()
{
    if (PlayerPrefsSave())
        return true;
    SetPlayerRunFailed(1);
    return false;
}

std::string g_ManagedFolder;

// An image missing from "Data/Managed" leaves the script classes of the content undefined: the
// start fails rather than running on into missing classes.
bool ManagedImageIsPresent(const std::string& name)
{
    const std::string path = JoinPath(g_ManagedFolder, name);
    if (IsFileCreated(path.c_str()))
        return true;
    PrintConsole("The managed image '%s' is missing, quitting player!\n", path.c_str());
    return false;
}

bool LoadedManagedImagesArePresent()
{
    MonoManager* manager = static_cast<MonoManager*>(GetScriptingManagerPtr());
    if (manager == nullptr)
        return true;
    const std::vector<std::string>& names = manager->GetAssemblyNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && manager->GetAssemblyImage(int(i)) == nullptr)
        {
            PrintConsole("The managed image '%s' could not be loaded, quitting player!\n",
                         JoinPath(g_ManagedFolder, names[i]).c_str());
            return false;
        }
    return true;
}

void ShutdownScripting()
{
    CleanupScriptingRuntime();
}

void InitializeGraphicsResources()
{
    InitializeBuiltinTextures();
    if (Shader::GetErrorShader() == nullptr)
        ErrorString("The error shader could not be loaded");
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
}

// The built-in modules first (the core bindings), then the linked optional ones.
void RegisterLinkedModulesInto(ModuleCallbackArrays& modules)
{
    RegisterModule_CoreBindings(modules);
    RegisterLinkedModules();
}

// The module table and the global callback lists of start-up and shutdown, which live above the
// player.
void InstallModuleAndMomentHooks(PlayerStartupHooks& hooks)
{
    hooks.registerModules = [] { RegisterModulesOnce(&RegisterLinkedModulesInto); };
    hooks.initializeModules = &InitializeModules;
    hooks.cleanupModules = &CleanupModules;
    hooks.afterManagersPreloaded = [] { GlobalCallbacks::Get().initializedEngine.Invoke(); };
    hooks.afterEngineGraphicsInitialized = [] {
        GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
        SendPlayerHardwareReport();
    };
    hooks.beforePlayerCleanup = [] {
        GlobalCallbacks::Get().playerCleanup.Invoke();
        ReleasePlayerHardwareReport();
    };
}

// Render settings find the spot lights' fallback cookie among the built-in resources.
Object* LookupRenderSettingsResource(int classID, const char* name)
{
    return LoadBuiltinResource(name, classID);
}

// The shell's clock of a headless run, which the time manager reads in place of the real clock.
FixedStepClock* g_FixedStepClock = nullptr;
double ReadFixedStepClock() { return g_FixedStepClock ? g_FixedStepClock->Now() : 0.0; }

// The objects themselves are destroyed by then; what pointed at them is forgotten.
void ReleaseGraphicsResources()
{
    // The device still exists here: the skybox's buffers go back to it.
    ReleaseSkyboxMeshes();
    // The blit and shadow-collector materials are made on first use and kept; a later engine
    // start in the same process must make them anew.
    ReleaseBlitCopyMaterial();
    ReleaseScreenSpaceShadowMaterial();
    Shader::ReleaseDefault();
    ResetBuiltinTexturesForTests();
}
} // namespace

void EngineExit(int code)
{
    // Ends at once: after a failed start nothing is in a state to be torn down, and after a quit
    // outside an application the clean-up has run already.
    std::fflush(nullptr);
    _exit(code);
}

void EngineParseCommandLine(int argc, const char* const* argv)
{
    RuntimeInitialize(argc, argv);
    SetupCommandLine(argc, argv);
}

void EngineInitWithoutGraphics(const char* bundlePath)
{
    std::string bundle = bundlePath ? bundlePath : "";
    // The data folder becomes the current directory, so the bundle's own path must not be
    // relative to the one the process started in.
    if (char* absolute = realpath(bundle.c_str(), nullptr))
    {
        bundle = absolute;
        free(absolute);
    }
    const std::string dataFolder = JoinPath(bundle, "Data");
    const std::string managedFolder = JoinPath(dataFolder, "Managed");
    PlayerStartupHooks& hooks = GetPlayerStartupHooks();
    hooks.savePreferences = &SavePreferences;
    hooks.shutdownScripting = &ShutdownScripting;
    hooks.initializeGraphicsResources = &InitializeGraphicsResources;
    hooks.releaseGraphicsResources = &ReleaseGraphicsResources;
    InstallModuleAndMomentHooks(hooks);
    g_ManagedFolder = managedFolder;
    // A path with no bundle at all is a wrong path or a bundle never written: say which, and how
    // to write one, before the start fails.
    if (!IsDirectoryCreated(dataFolder.c_str()))
    {
        PrintConsole("No game bundle is at '%s' (it has no \"Data\" folder): 'velto_write_game_data FOLDER' writes "
                     "the golf game's bundle and 'velto_write_data_folder FOLDER' a minimal one (./run.sh does the "
                     "first); -bundlePath names the bundle folder\n",
                     bundle.c_str());
        FailStartup("TAMRIX intialization failed");
        return;
    }
    if (!ManagedImageIsPresent(kManagedCorlibImageName) ||
        !InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), GetCommandLineArgc(),
                                    GetCommandLineArgv()))
    {
        FailStartup("TAMRIX intialization failed");
        return;
    }
    InstallPlayerLoopScriptServices();
    SetThreadLoadedTextureUploader(&Texture2D::UploadPendingTextures);
    SetRenderSettingsResourceLookup(&LookupRenderSettingsResource);
    // Pause, display and advertising events go out at the frame's shell-event step.
    INSTALL_PLAYER_LOOP_SERVICE(processPendingShellEvents, &ProcessPendingShellEvents);
    // A fixed-step (headless) run replays the same frames on every machine: the game's clocks
    // read the shell's fixed-step clock, and a level loaded in the background is in place at the
    // next frame however slow the loading thread is.
    ShellApplication* application = ShellApplication::Shared();
    ShellClock* clock = application ? &application->GetBackend().GetClock() : nullptr;
    g_FixedStepClock = clock && clock->IsFixedStep() ? static_cast<FixedStepClock*>(clock) : nullptr;
    if (g_FixedStepClock)
        SetRealtimeClock(&ReadFixedStepClock);
    // Sounds too: they play on in step with that clock, not with the wall clock.
    SetAudioMixedOnGameClock(g_FixedStepClock != nullptr);
    // And the realtime GI: each frame's solve is done before the next frame commits it.
    SetGISolvedWithinFrame(g_FixedStepClock != nullptr);
    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        FailStartup("engine intialization failed");
    GetPreloadManager().SetCompletesLoadsNextFrame(g_FixedStepClock != nullptr);
    InstallScreenAndOrientationServices();
    InstallBindingServices();
    InstallPlatformWebRequests();
    UpdateScriptDisplayList();
    InstallPlayerFrameServices();
    GetSceneLoadingCallbacks().hideTouchScreenKeyboard = &HideTouchScreenKeyboard;
    ReportEmptyPlayerSlots();
}

void EngineInitGraphics()
{
    if (ShellGetSelectedRenderingAPI() != 0)
    {
        SetSelectedRenderingAPI(ShellGetSelectedRenderingAPI());
        if (!InitializeGfxDevice())
        {
            // Without an OpenGL ES device the player runs on, drawing nothing.
            PrintConsole("No graphics device could be created; the player runs without graphics\n");
            ShellSetSelectedRenderingAPI(0);
        }
        else
        {
            GlobalCallbacks::Get().initializedGraphics.Invoke();
            ShellOnGfxInited();
        }
    }
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    // Without its shaders and materials the content cannot be drawn as made; the reason is logged.
    if (!WasBuiltinResourceFileRead())
        EngineExit(1);
    // The managers, the script manager among them, are loaded from "mainData" by now.
    if (!LoadedManagedImagesArePresent())
        EngineExit(1);
    if (IsGfxDevice())
        InitializePlayerFrameGraphics();
    InitTouchAndSensorInput();
}

void EngineStartPlayer()
{
    // "-startLevel" names the level that takes the first level's place (a scene no other loads).
    const std::string startLevel = GetFirstCommandLineValue("startLevel");
    std::string fileError;
    if (!PlayerStartFirstScene(startLevel, &fileError))
    {
        if (fileError.empty())
            PrintConsole("-startLevel: the build settings have no level \"%s\"\n", startLevel.c_str());
        else
            // The error itself, naming the file, was logged as it was found.
            PrintConsole("The first scene cannot be loaded; quitting player.\n");
        EngineExit(1);
    }
    // Textures read with the first level go to the device now.
    if (IsGfxDevice())
    {
        Texture2D::UploadPendingTextures();
        GetGfxDevice()->BeginFrameStats();
    }
}

void EngineShutdown()
{
    WaitForScreenshotWriter();
    FinishPlayerFrameOutput();
    ReleasePlayerFrameGraphics();
    PlayerCleanup(true);
    // What the content meant to keep in its data folder is lost: the run failed, as when the
    // preferences cannot be written.
    if (WasPersistentDataLost())
        SetPlayerRunFailed(1);
    ShutdownTouchAndScreen();
    RuntimeCleanup();
    if (g_FixedStepClock)
    {
        SetRealtimeClock(nullptr);
        SetAudioMixedOnGameClock(false);
        SetGISolvedWithinFrame(false);
    }
    g_FixedStepClock = nullptr;
    g_QuitPosted = false;
}

void EngineSetFocus(bool focus)
{
    SendApplicationFocusMessage(focus);
}

void EngineSetPaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPaused : kPlayerRunning);
    SavePreferences();
}

bool EngineIsPaused()
{
    return GetPlayerPause() == kPlayerPaused;
}

void EngineWillResignActive()
{
    RecordWillResignActive();
}

void EngineDidBecomeActive()
{
    RecordDidBecomeActive();
}

void EngineStopFullScreenMovie()
{
    ShellStopFullScreenMovie();
}

void EngineRunFrame()
{
    PlayerLoop();
    InputManager* input = GetInputManagerPtr();
    if (!input || !input->quitRequested || g_QuitPosted)
        return;
    g_QuitPosted = true;
    // The run's log says why it ends, as a closed window and a stop signal do.
    PrintConsole("Quit by the content (Application.Quit)\n");
    // It ends through the application's termination once this frame is drawn, as every other end
    // does: what acts at exit (the last frame, the Metal trace, the frame-time report) acts here
    // too, and the exit code is 1 when the run failed, else 0. The posted termination comes before
    // the next frame.
    if (ShellApplication* application = ShellApplication::Shared())
    {
        application->GetRunLoop().Post([application] { application->Send(ShellEvent::Terminate); });
        return;
    }
    // No application, no run loop to end.
    EngineShutdown();
    EngineExit(GetPlayerRunExitCode());
}

void EnginePollInputDevices()
{
    // The SDL window's events are read by the run loop's pump; this replays the input script,
    // reads the motion sensors and publishes the frame's touches.
    PollShellInputDevices();
}

void EngineOnRepaint()
{
    ShowPendingKeyboard();
    AdvanceMediaClocks();
}

bool EngineIsScreenshotPending()
{
    return IsScreenshotRequested();
}

void EngineCaptureScreenshot()
{
    CaptureRequestedScreenshot();
}

void EngineSetScriptTargetFrameRate(int rate)
{
    g_ScriptTargetFrameRate = rate;
}

int EngineGetTargetFrameRate()
{
    if (g_ScriptTargetFrameRate <= 0)
        return 30;
    return g_ScriptTargetFrameRate > 60 ? 60 : g_ScriptTargetFrameRate;
}

void SetShellPlayerSettingsOverride(const ShellPlayerSettingValues* values)
{
    g_SettingsOverride = values;
}

int EngineGetAppInBackgroundBehavior()
{
    return CurrentSettings().appInBackgroundBehavior;
}

int EngineGetAccelerometerFrequency()
{
    return CurrentSettings().accelerometerFrequency;
}

int EngineGetTargetResolutionSetting()
{
    return CurrentSettings().targetResolution;
}

bool EngineGetUseOSAutorotation()
{
    return CurrentSettings().useOSAutorotation;
}

bool EngineGetDisableDepthAndStencil()
{
    return CurrentSettings().disableDepthAndStencil;
}

const char* EngineGetLaunchStoryboardName()
{
    return ReadLaunchStoryboardName();
}

int EngineGetSurfaceMSAASamples(int defaultSamples)
{
    return defaultSamples < 0 ? 0 : defaultSamples > 4 ? 4 : defaultSamples;
}

bool EngineIsLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->GetActiveColorSpace() == 1;
}

int EngineGetRenderingAPIs(int maximum, int* apis)
{
    int count = 0;
    // Only the first maximum entries of the list are looked at.
    if (const BuildSettings* settings = GetBuildSettingsPtr())
        for (size_t i = 0; i < settings->m_GraphicsAPIs.size() && int(i) < maximum; ++i)
        {
            const int32_t type = settings->m_GraphicsAPIs[i];
            const int api = type == 8 ? 2 : type == 11 ? 3 : type == 16 ? 4 : 0;
            if (api != 0)
                apis[count++] = api;
        }
    if (count == 0 && maximum > 0)
        apis[count++] = 2;
    return count;
}

void EngineFinishRendering()
{
    if (IsGfxDevice())
        GetGfxDevice()->FinishRendering();
}

void EngineSetKeyState(int key, bool pressed)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(key, pressed);
}

int EngineStringToKey(const char* name)
{
    return InputManager::StringToKey(name ? name : "");
}

void EngineSetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(joystick, axis, value);
}

void EngineOnLocalNotification(const ShellValue& notification)
{
    StoreLocalNotification(notification);
}

void EngineOnRemoteNotification(const ShellValue& payload)
{
    StoreRemoteNotification(payload);
}

void EngineOnDeviceToken(const std::string& token)
{
    StoreDeviceToken(token);
}

void EngineOnRemoteRegistrationFailed(const std::string& error)
{
    StoreRemoteRegistrationError(error);
}

void EngineUpdateDisplayList()
{
    RecordDisplayListChanged();
}

void EngineOnBannerEvent()
{
    RecordBannerClicked();
}

void EngineOnBannerLoaded()
{
    RecordBannerLoaded();
}

void EngineOnInterstitialEvent()
{
    RecordInterstitialLoaded();
}

void EngineSetConsolePrintHook(EngineConsolePrintHook hook)
{
    SetConsolePrintHook(hook);
}

int ShellGetSelectedRenderingAPI()
{
    return g_SelectedRenderingAPI;
}

void ShellSetSelectedRenderingAPI(int api)
{
    g_SelectedRenderingAPI = api;
}

void ShellOnGfxInited() {}

// Fuzz target of whole levels as the player loads them: the bytes are a serialized file ("mainData"
// or a level). The player is started once on the data-folder writer's bundle, on the headless shell
// with a recording device (no GL); each input becomes the bundle's file "fuzzlevel", is loaded twice
// as a single-mode level (the second load destroys the first and collects its unused assets), runs
// three frames after each load, and is then destroyed with its stream unloaded. What only a whole
// scene shows (references between objects, component lists, batching, destruction order) is
// reached here, not by the one-object targets. Every object the persistent manager refuses (its
// stored data does not fit its type tree) must have been logged with the error that names it.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Classes/EngineBridge.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/Camera/Probes/ReflectionProbeRendering.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loading/UnusedAssetCollection.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const char kLevelName[] = "fuzzlevel";
// What the error of a refused object says, whatever its file, class and reason.
const char kRefusalText[] = "' is not loaded: ";

// Every GLSL text becomes a program that binds the vertex position, as a driver that accepts it.
class AcceptedGpuProgram : public GpuProgram
{
public:
    AcceptedGpuProgram()
    {
        m_ProgramType = 6;
        m_ShaderApiKind = 6;
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

GpuProgram* CreateAcceptedGpuProgram(const char*, GpuProgramCreationOutput& output)
{
    output.GetChannelBindings().Init();
    output.GetChannelBindings().Bind(0, 0);
    return new AcceptedGpuProgram();
}

GfxDevice* CreateRecordingDevice(int)
{
    GfxCaps& caps = GetGfxCaps();
    caps.ResetToDefaults();
    caps.fixedFunctionSupported = false;
    caps.glesLevel = 2;
    caps.canRunES2Programs = true;
    caps.maxTextureSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.hasRenderToTexture = true;
    caps.shaderApiNames = {"gles3 ", "gles "};
    caps.rendererName = "recording";
    caps.driverVersionMajor = 3;
    caps.driverVersionMinor = 0;
    return new RecordingGfxDevice(kGfxRendererOpenGLES3x, 2);
}

struct RunningPlayer
{
    std::string bundle;
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
};
RunningPlayer* g_Player;

void StopPlayer()
{
    if (!g_Player)
        return;
    g_Player->application->Send(ShellEvent::Terminate);
    g_Player->application.reset();
    g_Player->controller.reset();
    g_Player->backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(g_Player->bundle, ignored);
    delete g_Player;
    g_Player = nullptr;
}

void LoadAndRun(int frames)
{
    LoadSceneOperation* load = QueueLoadScene(kLevelName, "", -1, kLoadSceneSingle, true);
    GetPreloadManager().WaitForAll();
    if (load)
        load->Release();
    // A level that does not open is logged; the player would end its run on it, the fuzzer goes on.
    ClearUnloadableLevel();
    for (int i = 0; i < frames; ++i)
        g_Player->controller->Repaint();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    char pattern[] = "/tmp/velto-scenefile-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    g_Player = new RunningPlayer();
    g_Player->bundle = pattern;
    // The data-folder writer registers the classes for itself: it runs as its own process.
    const std::string write = std::string(VELTO_WRITE_DATA_FOLDER) + " " + g_Player->bundle + " >/dev/null 2>&1";
    VELTO_FUZZ_CHECK(std::system(write.c_str()) == 0, "the data folder is written");
    setenv("XDG_CONFIG_HOME", (g_Player->bundle + "/config").c_str(), 1);
    // The mixer runs on the null output: levels still play their sounds, without probing the
    // machine's sound servers on every run.
    setenv("VELTO_AUDIO_OUTPUT", "null", 1);

    ReferenceLinkedRegistrations();
    // After the linked registrations, which install the OpenGL ES ones.
    SetGLESDeviceCreator(&CreateRecordingDevice);
    SetGLESGpuProgramFactory(&CreateAcceptedGpuProgram);
    static std::string bundlePath = g_Player->bundle;
    static const char* arguments[] = {"fuzz_scenefile", "-bundlePath", bundlePath.c_str(), "-headless"};
    EngineParseCommandLine(4, arguments);
    g_Player->backend = CreateHeadlessBackend();
    g_Player->controller = std::make_unique<VeltoAppController>();
    g_Player->application = std::make_unique<ShellApplication>(*g_Player->backend, *g_Player->controller);
    g_Player->application->Launch();
    // The first activation, then the second start-up stage it scheduled.
    g_Player->application->GetRunLoop().RunTurn();
    g_Player->application->GetRunLoop().RunTurn();
    VELTO_FUZZ_CHECK(GetShellFlags().engineReady, "the player starts on the written bundle");
    // Over the hook the start-up installed, and quiet as QuietFuzzLog.
    FuzzLogCounter::Install(kRefusalText);
    // libFuzzer ends the run with exit() and calls nothing before: the player shuts down here,
    // after the main thread's thread-local data is destroyed.
    std::atexit(&StopPlayer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = g_Player->bundle + "/Data/" + kLevelName;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // A refusal is logged the first time its identifier is refused in the run, so both counts
    // grow together; the second load refuses the same objects again without a word.
    const uint32_t refusedBefore = GetPersistentManager().GetLoggedRefusalCount(kLevelName);
    const int loggedBefore = FuzzLogCounter::Counted();
    LoadAndRun(3);
    LoadAndRun(3);
    DestroyWorld();
    // The hidden camera a realtime probe rendered through outlives levels; it goes with its input,
    // so that every input starts from the same player. (The player's shutdown runs from an exit
    // handler, after the thread's thread-local data is gone: what outlives the inputs, such as the
    // renderers' shared identity transform, is destroyed there.)
    DestroyReflectionProbeCamera();
    UnloadUnusedAssetsImmediate(true);
    GetPersistentManager().UnloadStream(kLevelName, true);
    const uint32_t refused = GetPersistentManager().GetLoggedRefusalCount(kLevelName) - refusedBefore;
    VELTO_FUZZ_CHECK(refused == uint32_t(FuzzLogCounter::Counted() - loggedBefore),
                     "an object was refused without a logged error");
    return 0;
}

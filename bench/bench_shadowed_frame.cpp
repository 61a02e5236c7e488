// The shadowed scene's frame, headless with graphics (llvmpipe): the player runs in-process on the
// bundle of `velto_write_data_folder --scene shadowed` (a wall, a box, a directional, a spot and a
// point light, each casting hard shadows) and its frames are timed with shadows on, turn about with
// the same frames with the quality level's shadows switched off. Main-thread CPU ms per frame
// against the 16.7 ms budget of 60 fps; the counter is shadows on over shadows off.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "Classes/EngineBridge.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "bench/BenchPaired.h"

extern char** environ;

namespace
{
constexpr double kBudgetMs = 1000.0 / 60.0;

struct RunningScene
{
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
    bool ok = false;
};

void RunUntilFrame(RunningScene& scene, int frame)
{
    ShellRunLoop& loop = scene.application->GetRunLoop();
    while (scene.controller->GetRenderedFrameCount() < frame)
    {
        scene.backend->PumpEvents(*scene.application);
        loop.RunTurn();
        if (loop.PendingTaskCount() == 0)
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
    }
}

RunningScene& Scene()
{
    static RunningScene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    s_Scene = new RunningScene();
    RunningScene& scene = *s_Scene;
    static char pattern[] = "/tmp/velto-bench-shadowed-frame-XXXXXX";
    if (!mkdtemp(pattern))
        return scene;
    static const std::string work = pattern;
    static const std::string bundle = work + "/bundle";
    const char* writer[] = {VELTO_WRITE_DATA_FOLDER, "--scene", "shadowed", bundle.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, VELTO_WRITE_DATA_FOLDER, nullptr, nullptr, const_cast<char**>(writer), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return scene;
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    ReferenceLinkedRegistrations();
    static const char* arguments[] = {"bench_shadowed_frame", "-bundlePath", bundle.c_str(), "-headless"};
    EngineParseCommandLine(4, arguments);
    scene.backend = CreateHeadlessBackend();
    scene.controller = std::make_unique<VeltoAppController>();
    scene.application = std::make_unique<ShellApplication>(*scene.backend, *scene.controller);
    scene.application->Launch();
    scene.application->GetRunLoop().RunTurn();
    scene.application->GetRunLoop().RunTurn();
    // Past the first frames, which build the shaders' variants and the shadow map textures.
    RunUntilFrame(scene, 10);
    scene.ok = IsGfxDevice() && GetQualitySettingsPtr() != nullptr;
    return scene;
}

void BM_ShadowedSceneFrame(benchmark::State& state)
{
    RunningScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("the shadowed scene did not start on a graphics device");
        return;
    }
    QualitySetting& quality = GetQualitySettingsPtr()->GetCurrentMutable();
    int frame = scene.controller->GetRenderedFrameCount();
    RunPaired<ThreadCpuClock>(
        state, "shadows_on/off",
        [&] {
            quality.shadows = 1;
            RunUntilFrame(scene, ++frame);
        },
        [&] {
            quality.shadows = 0;
            RunUntilFrame(scene, ++frame);
        });
    quality.shadows = 1;
    state.counters["budget_ms"] = kBudgetMs;
}
BENCHMARK(BM_ShadowedSceneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
} // namespace

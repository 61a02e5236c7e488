// The deferred-lighting scene's frame, headless with graphics (llvmpipe): the player runs in-process
// on the bundle of `velto_write_data_folder --scene deferred-lighting` (the white wall and its three
// coloured point lights), seven more point lights are added to make ten, and its frames are timed
// on the deferred lighting path, turn about with the same frames on the forward path. Main-thread
// CPU ms per frame against the 16.7 ms budget of 60 fps; the counter is deferred over forward.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "Classes/EngineBridge.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/ScreenManager.h"
#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "bench/BenchPaired.h"

// Runs the real player inside the benchmark process and compares the CPU time of its frames on two
// rendering paths. Scene() does the costly work once: a child process writes the bundle, the
// player launches on a headless backend, lights are added and both paths are warmed up. It reports
// success through the ok flag, which the benchmark checks before timing. The timed lambdas then
// switch the camera's path and have RunUntilFrame drive the run loop for one more frame each,
// sharing one frame counter.
extern char** environ;

namespace
{
// About 16.67 ms, reported next to the results for reading; no check fails when a frame takes
// longer.
constexpr double kBudgetMs = 1000.0 / 60.0;

// The application is built from references to the backend and the controller, so both must exist
// before it. Declaring it last means it would also be destroyed before them.
struct RunningScene
{
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
    Camera* camera = nullptr;
    // Stays false on each early return in Scene(), and becomes true after the camera has been seen
    // to use the deferred path.
    bool ok = false;
};

// The frame argument is an absolute count since launch, not a number of frames to add, and a count
// already reached returns at once. It loops because one turn need not render a frame.
void RunUntilFrame(RunningScene& scene, int frame)
{
    ShellRunLoop& loop = scene.application->GetRunLoop();
    while (scene.controller->GetRenderedFrameCount() < frame)
    {
        scene.backend->PumpEvents(*scene.application);
        loop.RunTurn();
        // Waits when no task is queued, so the loop doesn't spin until the next frame is due.
        if (loop.PendingTaskCount() == 0)
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
    }
}

// Seven point lights in a row across the wall, between the scene's own three.
void AddPointLights()
{
    const ColorRGBA colours[3] = {ColorRGBA(1, 0.5f, 0, 1), ColorRGBA(0, 1, 1, 1), ColorRGBA(1, 0, 1, 1)};
    for (int i = 0; i < 7; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Bench Light", "Transform", "Light", nullptr);
        // The row runs from x = -4.5 to 4.5 while y cycles through -0.5, 0 and 0.5. Light 4, for
        // example, sits at (1.5, 0, -1).
        go.GetTransform().SetPosition(Vector3f(-4.5f + 1.5f * float(i), 0.5f * float(i % 3) - 0.5f, -1.0f));
        Light& light = *go.QueryComponent<Light>();
        light.m_Type = Light::kPoint;
        light.m_Color = colours[i % 3];
        light.m_Intensity = 1.0f;
        // A range of 2.5 exceeds the spacing of 1.5, so neighbouring lights overlap and parts of
        // the wall are lit by several.
        light.m_Range = 2.5f;
        light.m_Shadows.m_Type = 0;
        // The fields above are written directly, so this comes after the last of them to work from
        // the final values.
        light.Precalc();
    }
}

RunningScene& Scene()
{
    static RunningScene* s_Scene = nullptr;
    // The pointer is set before any step that can fail, so a failed start is remembered: later
    // calls get the same scene with ok false and don't launch the player twice.
    if (s_Scene)
        return *s_Scene;
    s_Scene = new RunningScene();
    RunningScene& scene = *s_Scene;
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    static char pattern[] = "/tmp/velto-bench-deferred-frame-XXXXXX";
    if (!mkdtemp(pattern))
        return scene;
    // Both strings are static because the static argument array below keeps a pointer into bundle.
    static const std::string work = pattern;
    static const std::string bundle = work + "/bundle";
    const char* writer[] = {VELTO_WRITE_DATA_FOLDER, "--scene", "deferred-lighting", bundle.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    // posix_spawn returns an error number directly, so anything but 0 is a failure. The child must
    // also exit normally with code 0, otherwise the bundle may be incomplete and the player isn't
    // started.
    if (posix_spawn(&child, VELTO_WRITE_DATA_FOLDER, nullptr, nullptr, const_cast<char**>(writer), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return scene;
    // Set before the engine starts, so that code which follows the XDG variables uses the
    // temporary folder and leaves the user's own settings and data alone.
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    ReferenceLinkedRegistrations();
    static const char* arguments[] = {"bench_deferred_frame", "-bundlePath", bundle.c_str(), "-headless"};
    // The count is given by hand and must match the number of entries in the array above.
    EngineParseCommandLine(4, arguments);
    scene.backend = CreateHeadlessBackend();
    scene.controller = std::make_unique<VeltoAppController>();
    scene.application = std::make_unique<ShellApplication>(*scene.backend, *scene.controller);
    scene.application->Launch();
    scene.application->GetRunLoop().RunTurn();
    scene.application->GetRunLoop().RunTurn();
    RunUntilFrame(scene, 2);
    AddPointLights();
    const std::list<int32_t>& cameras = GetCameraRegistry().GetOnscreenCameras();
    // Takes the first onscreen camera by instance ID. With none registered the pointer is null and
    // the scene is returned as not ok.
    scene.camera = cameras.empty() ? nullptr : static_cast<Camera*>(PPtr<Camera>(cameras.front()));
    if (scene.camera == nullptr)
        return scene;
    // Past the first frames of both paths, which build the shaders' variants and the light buffer.
    int frame = scene.controller->GetRenderedFrameCount();
    // Renders one frame at a time on paths 2, 1, 2, 1, so each path has been through two frames
    // before any timing.
    for (int i = 0; i < 4; ++i)
    {
        scene.camera->SetRenderingPath(i % 2 == 0 ? 2 : 1);
        RunUntilFrame(scene, ++frame);
    }
    scene.camera->SetRenderingPath(2);
    // Asks which path the camera really ends up with, not which was requested. If it fell back to
    // another, the benchmark would compare forward frames with themselves.
    scene.ok = IsGfxDevice() && scene.camera->CalculateRenderingPath() == 2;
    return scene;
}

void BM_DeferredLightingSceneFrame(benchmark::State& state)
{
    RunningScene& scene = Scene();
    if (!scene.ok)
    {
        state.SkipWithError("the deferred-lighting scene did not start on a graphics device with that path");
        return;
    }
    // The scene outlives this function, so counting resumes from the frames already rendered;
    // starting at 0 would make RunUntilFrame return without rendering.
    int frame = scene.controller->GetRenderedFrameCount();
    double forwardSeconds = 0.0;
    int forwardFrames = 0;
    RunPaired<ThreadCpuClock>(
        state, "deferred/forward",
        [&] {
            scene.camera->SetRenderingPath(2);
            RunUntilFrame(scene, ++frame);
        },
        [&] {
            // The forward side takes its own time as well, so that its milliseconds can be
            // reported beside the ratio. The switch of path is inside the measured span, as it is
            // on the deferred side.
            const double start = ThreadCpuClock::Seconds();
            scene.camera->SetRenderingPath(1);
            RunUntilFrame(scene, ++frame);
            forwardSeconds += ThreadCpuClock::Seconds() - start;
            ++forwardFrames;
        });
    // The last lambda may have left the shared scene on the forward path, so the deferred state
    // that Scene() set up is restored for a later call.
    scene.camera->SetRenderingPath(2);
    state.counters["forward_ms"] = forwardFrames > 0 ? forwardSeconds * 1000.0 / forwardFrames : 0.0;
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["width"] = GetScreenManager().GetWidth();
    state.counters["height"] = GetScreenManager().GetHeight();
}
// A fixed 120 iterations keeps the number of rendered frames the same on each run.
BENCHMARK(BM_DeferredLightingSceneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
} // namespace

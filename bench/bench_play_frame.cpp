// The play scene's frame while the ball flies, headless with graphics: the player runs in-process
// on the golf bundle the writer makes, replaying the round to the result screen (Tools/GameData/
// RoundToResult.input), and the frames are timed while a shot's ball is in the air (one shot a
// repetition), with the clouds and wind, the play canvas and the music running. CPU ms per frame
// (the main thread) against the 16.7 ms budget of 60 fps; render_ms is the frame's drawing and
// present (the player loop's own render timing, wall time). Peer in the same program: the same
// sprites the frame draws, taken from the scene at that moment, drawn by the bare GL loop of
// bench_render_loop.cpp (BenchBareSprites.h), so render_ms reads beside it.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Classes/EngineBridge.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/VeltoAppController.h"
#include "Game/Gameplay/BallManager.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Physics/Physics.h"
#include "bench/BenchBareSprites.h"
#include "bench/BenchPaired.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Physics2D/Collider2D.h"

extern char** environ;

namespace
{
constexpr double kBudgetMs = 1000.0 / 60.0;
// The round to the result screen releases its shots at frames 420, 978, 1274, 1812 and 2012; each
// flight starts after the swing, 12 frames later. A repetition times the next flight, since the
// game cannot go back to an earlier one.
constexpr int kFlightStarts[] = {432, 990, 1286, 1824, 2024};
constexpr int kFlightFrames = 36;
int s_NextFlight = 0;
// From here the round's input is over: a new game waits on the first tee, and no ground leaves the
// field while frames run.
constexpr int kIdleFrom = 2600;

struct RunningGame
{
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
    bool ok = false;
};

// Turns the application's run loop as the program does until the player has drawn the frame.
void RunUntilFrame(RunningGame& game, int frame)
{
    ShellRunLoop& loop = game.application->GetRunLoop();
    while (game.controller->GetRenderedFrameCount() < frame)
    {
        game.backend->PumpEvents(*game.application);
        loop.RunTurn();
        if (loop.PendingTaskCount() == 0)
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
    }
}

float BallSpeed()
{
    Ref<Golf::BallManager> ball = VeltoEngine::Object::FindObjectOfType<Golf::BallManager>();
    return ball && ball->ballBody ? ball->ballBody->get_velocity().get_magnitude() : 0.0f;
}

RunningGame& Game()
{
    static RunningGame* s_Game = nullptr;
    if (s_Game)
        return *s_Game;
    s_Game = new RunningGame();
    RunningGame& game = *s_Game;
    static char pattern[] = "/tmp/velto-bench-play-frame-XXXXXX";
    if (!mkdtemp(pattern))
        return game;
    static const std::string work = pattern;
    static const std::string bundle = work + "/bundle";
    const char* writer[] = {VELTO_WRITE_GAME_DATA, bundle.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, VELTO_WRITE_GAME_DATA, nullptr, nullptr, const_cast<char**>(writer), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return game;
    // A save that has seen the play scene, so the title goes on to it.
    std::filesystem::create_directories(work + "/config/velto3d");
    if (FILE* prefs = std::fopen((work + "/config/velto3d/com.velto.golf.prefs").c_str(), "w"))
    {
        std::fputs("q\tFirstPlay\t1\n", prefs);
        std::fclose(prefs);
    }
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    ReferenceLinkedRegistrations();
    static const char* arguments[] = {"bench_play_frame", "-bundlePath", bundle.c_str(), "-headless", "-inputScript",
                                      VELTO_GAME_DATA_SOURCE "/RoundToResult.input"};
    EngineParseCommandLine(6, arguments);
    game.backend = CreateHeadlessBackend();
    game.controller = std::make_unique<VeltoAppController>();
    game.application = std::make_unique<ShellApplication>(*game.backend, *game.controller);
    game.application->Launch();
    game.application->GetRunLoop().RunTurn();
    game.application->GetRunLoop().RunTurn();
    RunUntilFrame(game, kFlightStarts[0]);
    game.ok = BallSpeed() > 1.0f;
    return game;
}

void BM_PlayFrameBallInFlight(benchmark::State& state)
{
    RunningGame& game = Game();
    if (!game.ok)
    {
        state.SkipWithError("the recorded round did not reach the first shot's flight");
        return;
    }
    if (s_NextFlight >= int(std::size(kFlightStarts)))
    {
        state.SkipWithError("the recorded round has no further shot to time");
        return;
    }
    int frame = kFlightStarts[s_NextFlight++];
    RunUntilFrame(game, frame);
    uint64_t renderTicks = 0;
    for (auto _ : state)
    {
        RunUntilFrame(game, ++frame);
        renderTicks += GetFrameTimingStats().renderTicks;
    }
    if (BallSpeed() <= 1.0f)
        state.SkipWithError("the ball came to rest while the frames were timed");
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["render_ms"] = double(TicksToNanoseconds(renderTicks)) * 1e-6 / double(state.iterations());
}
BENCHMARK(BM_PlayFrameBallInFlight)->Unit(benchmark::kMillisecond)->Iterations(kFlightFrames);

// The peer: every sprite the scene shows at that moment (enabled renderers with a sprite on
// active objects), drawn through the main camera's matrices by the bare loop.
void BM_BareGLPlaySceneSprites(benchmark::State& state)
{
    RunningGame& game = Game();
    ::Camera* camera = nullptr;
    if (game.ok)
        if (Ref<VeltoEngine::Camera> main = VeltoEngine::Camera::get_main())
            camera = static_cast<::Camera*>(main->m_CachedPtr);
    if (!camera || !IsGfxDevice())
    {
        state.SkipWithError("no play scene with a main camera and a device");
        return;
    }
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(SpriteRenderer::kClassID, &ids, false);
    std::vector<BareSprite> sprites;
    for (int32_t id : ids)
    {
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(PPtrToObject(id));
        Sprite* sprite = renderer ? renderer->GetSprite().Get() : nullptr;
        if (!sprite || !renderer->GetEnabled() || !renderer->IsActive())
            continue;
        BareSprite bare;
        bare.world = renderer->GetGameObject().GetTransform().GetLocalToWorldMatrix();
        if (!GetRendererWorldBounds(renderer->GetGameObject(), bare.bounds))
            continue;
        bare.color = renderer->GetColor().ToColorRGBA32().GetUInt32();
        bare.mesh = &sprite->GetRenderData();
        sprites.push_back(bare);
    }
    BareSpriteLoop loop;
    if (!loop.Create())
    {
        state.SkipWithError("the bare sprite program did not compile");
        return;
    }
    const Rectf pixels = camera->GetPixelRect();
    const float background[4] = {0, 0, 0, 1};
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const BareSpriteLoop::Frame frame = {view, camera->GetProjectionMatrix() * view, int(pixels.width), int(pixels.height), background};
    int draws = 0;
    for (auto _ : state)
    {
        draws = loop.Draw(sprites, frame, 2);
        glFinish();
    }
    loop.Destroy();
    GetGfxDevice()->InvalidateState();
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["sprites"] = double(sprites.size());
    state.counters["draw_calls"] = draws;
}
BENCHMARK(BM_BareGLPlaySceneSprites)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same frames with the grounds on the field drawn and collided by their path terrains, and by
// the sprite slabs grounds had before (a 20 x 2 slab under each turf, its top at the tee's height,
// with a box collider), switched every frame: main-thread CPU per frame, terrain over slabs.
void BM_PlayFrameTerrainBesideSlabs(benchmark::State& state)
{
    RunningGame& game = Game();
    if (!game.ok)
    {
        state.SkipWithError("the recorded round did not reach the first shot's flight");
        return;
    }
    RunUntilFrame(game, kIdleFrom);
    struct Turf
    {
        Renderer* renderer;
        std::vector<Collider2D*> colliders;
        GameObject* slab;
    };
    std::vector<Turf> turfs;
    Sprite* slabSprite = nullptr;
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(SpriteRenderer::kClassID, &ids, false);
    for (int32_t id : ids)
        if (SpriteRenderer* renderer = static_cast<SpriteRenderer*>(PPtrToObject(id)); renderer && renderer->GetSprite().Get())
            slabSprite = slabSprite ? slabSprite : renderer->GetSprite().Get();
    ids.clear();
    Object::FindInstanceIDsOfType(MeshRenderer::kClassID, &ids, false);
    for (int32_t id : ids)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(PPtrToObject(id));
        if (!renderer || !renderer->IsActive() || std::string(renderer->GetGameObject().GetName()) != "Turf")
            continue;
        Turf turf{renderer, {}, nullptr};
        GameObject& object = renderer->GetGameObject();
        for (int i = 0; i < object.GetComponentCount(); ++i)
            if (Collider2D* collider = ObjectCast<Collider2D>(&object.GetComponentAtIndex(i)))
                turf.colliders.push_back(collider);
        GameObject& slab = CreateGameObjectWithComponents("Slab", "Transform", "SpriteRenderer", "BoxCollider2D", nullptr);
        slab.GetTransform().SetParent(&object.GetTransform(), SetParentMode::LocalPositionStays);
        slab.GetTransform().SetLocalPosition(Vector3f(0, -3.5f, 0));
        slab.GetTransform().SetLocalScale(Vector3f(20, 2, 1));
        slab.QueryComponent<SpriteRenderer>()->SetSprite(PPtr<Sprite>(slabSprite ? slabSprite->GetInstanceID() : 0));
        turf.slab = &slab;
        turfs.push_back(turf);
    }
    if (turfs.empty() || !slabSprite)
    {
        state.SkipWithError("no path-terrain ground on the field");
        return;
    }
    auto use = [&](bool terrain) {
        for (Turf& turf : turfs)
        {
            turf.renderer->SetEnabled(terrain);
            for (Collider2D* collider : turf.colliders)
                collider->SetEnabled(terrain);
            turf.slab->SetActive(!terrain);
        }
    };
    int frame = game.controller->GetRenderedFrameCount();
    RunPaired<ThreadCpuClock>(
        state, "terrain_over_slabs",
        [&] {
            use(true);
            RunUntilFrame(game, ++frame);
        },
        [&] {
            use(false);
            RunUntilFrame(game, ++frame);
        });
    use(true);
    for (Turf& turf : turfs)
        DestroyGameObjectHierarchy(*turf.slab);
    state.counters["grounds"] = double(turfs.size());
}
BENCHMARK(BM_PlayFrameTerrainBesideSlabs)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();
} // namespace

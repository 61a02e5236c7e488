// One camera's frame over 10,000 sprites (sprite renderers on game objects, the built-in sprite
// shader): culling, render queue building and submission through the camera registry, on the
// headless OpenGL ES device (Mesa llvmpipe), in ms per frame against the 16.7 ms budget of 60
// frames a second. Beside it the same sprites drawn by a bare loop of GL calls (BenchBareSprites.h):
// a frustum test per sprite, a back-to-front sort, vertices written into a streamed buffer and
// drawn in the same batch sizes with the same program state. The figure to read is the CPU time
// ratio, which the paired run also takes with both frames in every iteration. The /0 and /1 runs
// stop after culling and after queue building (the bare loop's sort), for the split.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"
#include "bench/BenchBareSprites.h"
#include "bench/BenchForwardRulesSprites.h"
#include "bench/BenchPaired.h"

namespace
{
const int kSide = 100;
const int kSprites = kSide * kSide;
const int kPixels = 256;
const float kSpacing = 0.1f;
const float kHalfSprite = 0.04f;
const float kFrameBudgetMs = 1000.0f / 60.0f;
const float kBackground[4] = {0.0f, 0.0f, 1.0f, 1.0f};

TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }

Vector3f SpritePosition(int i)
{
    return Vector3f((float(i % kSide) - kSide / 2 + 0.5f) * kSpacing, (float(i / kSide) - kSide / 2 + 0.5f) * kSpacing,
                    0.0f);
}

struct Scene
{
    GLESTestDevice gles{kPixels, kPixels};
    Camera* camera = nullptr;
    Sprite* sprite = nullptr;
    Velto::Material* material = nullptr;
    std::vector<GameObject*> objects;
    bool ok = false;
};

Scene& GetScene()
{
    static Scene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    StartClassSystem(&InitBuiltinShaderKeywords);
    s_Scene = new Scene();
    Scene& s = *s_Scene;
    if (!s.gles)
        return s;
    RegisterGLESDevice();
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    GfxDeviceGLES& device = s.gles.Device();
    const uint8_t white[4] = {255, 255, 255, 255};
    s_White = device.CreateTextureID();
    device.UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);

    CameraRegistry::Create();
    InstallCameraPlayerLoopServices();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kPixels, kPixels));

    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    Shader* shader = text ? Shader::CreateFromText(text) : nullptr;
    if (!shader || !shader->IsSupported())
        return s;
    s.material = Velto::Material::CreateMaterial(shader, 0);
    SpriteRenderer::SetDefaultSpriteMaterial(s.material);

    s.sprite = Object::Produce<Sprite>();
    SpriteRenderData& rd = s.sprite->GetRenderData();
    const float h = kHalfSprite;
    rd.vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
    rd.indices = {0, 1, 2, 2, 1, 3};

    GameObject& cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    s.objects.push_back(&cameraObject);
    cameraObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
    s.camera = cameraObject.QueryComponent<Camera>();
    s.camera->SetOrthographic(true);
    s.camera->SetOrthographicSize(kSide * kSpacing * 0.5f);
    s.camera->SetClearFlags(Camera::kSolidColor);
    s.camera->SetBackgroundColor(ColorRGBA(kBackground[0], kBackground[1], kBackground[2], kBackground[3]));

    for (int i = 0; i < kSprites; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        s.objects.push_back(&go);
        go.GetTransform().SetPosition(SpritePosition(i));
        SpriteRenderer* r = go.QueryComponent<SpriteRenderer>();
        r->SetSprite(s.sprite);
        r->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    }
    FlushRendererUpdates();
    s.ok = true;
    return s;
}

uint32_t MiddlePixel(const Scene& s) { return s.gles.ReadPixel(kPixels / 2 + 1, kPixels / 2 + 1); }
uint32_t BackgroundPixel() { return 0x0000FFFFu; }

void EngineFrame(Scene& s)
{
    GfxDeviceGLES& device = s.gles.Device();
    device.BeginFrame();
    GetCameraRegistry().RenderCameras();
    device.EndFrame();
}

// The scene, or null once the benchmark is skipped with the reason.
Scene* ReadyScene(benchmark::State& state)
{
    Scene& s = GetScene();
    if (s.ok)
        return &s;
    state.SkipWithError(s.gles ? "the sprite scene could not be built" : "no headless EGL context");
    return nullptr;
}

void ReportFrame(benchmark::State& state)
{
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["sprites"] = kSprites;
}

void BM_RenderLoop10kSprites(benchmark::State& state)
{
    Scene* ready = ReadyScene(state);
    if (!ready)
        return;
    Scene& s = *ready;
    EngineFrame(s);
    s.gles->FinishRendering();
    if (MiddlePixel(s) == BackgroundPixel())
    {
        state.SkipWithError("the camera drew no sprites");
        return;
    }
    const int drawsBefore = s.gles->GetFrameStats().drawCalls;
    EngineFrame(s);
    state.counters["draw_calls"] = s.gles->GetFrameStats().drawCalls - drawsBefore;
    for (auto _ : state)
    {
        EngineFrame(s);
        // Keeps the GPU queue from growing; a wait, so it adds wall time, not CPU time.
        s.gles->FinishRendering();
    }
    ReportFrame(state);
}
BENCHMARK(BM_RenderLoop10kSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The frame's first steps alone: 0 culling, 1 culling and render queue building.
void BM_RenderLoopStages10kSprites(benchmark::State& state)
{
    Scene* ready = ReadyScene(state);
    if (!ready)
        return;
    Scene& s = *ready;
    const bool queues = state.range(0) == 1;
    RendererScene& scene = GetRendererScene();
    RenderLoop loop;
    size_t entries = 0;
    for (auto _ : state)
    {
        CameraCullingResults results;
        scene.BeginCameraRendering();
        s.camera->CullWithOwnSettings(results);
        if (queues)
        {
            PrepareRenderLoop(loop, *s.camera, false, nullptr, 0);
            BuildRenderQueues(loop, results);
            entries = loop.opaque.size() + loop.transparent.size();
        }
        scene.EndCameraRendering();
    }
    ReportFrame(state);
    if (queues)
        state.counters["queue_entries"] = double(entries);
}
// CPU time counts the main thread only: the culling jobs run on the job workers (which spin while
// they wait, so process time would overstate them) and llvmpipe rasterizes on threads of its own.
// No GL work here, so the wall time is the figure to read for these two.
BENCHMARK(BM_RenderLoopStages10kSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The bare loop with the scene's sprites as plain data: placement, bounds and device colour.
struct BarePeer
{
    ForwardRulesSpriteLoop loop;
    std::vector<BareSprite> sprites;
    std::vector<BareRendererRecord> renderers;
    BareSpriteLoop::Frame frame;
    uint32_t cullingMask = 0;
    bool created = false;

    explicit BarePeer(Scene& s) : sprites(kSprites), renderers(kSprites)
    {
        created = loop.Create();
        for (int i = 0; i < kSprites; ++i)
        {
            sprites[size_t(i)].world.SetTranslate(SpritePosition(i));
            sprites[size_t(i)].bounds = AABB(SpritePosition(i), Vector3f(kHalfSprite, kHalfSprite, 0));
            sprites[size_t(i)].color = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f).ToColorRGBA32().GetUInt32();
            sprites[size_t(i)].mesh = &s.sprite->GetRenderData();
            BareRendererRecord& r = renderers[size_t(i)];
            r.material = s.material;
            r.shader = s.material->GetShader();
            r.materialID = s.material->GetInstanceID();
            r.shaderID = s.material->GetShader()->GetInstanceID();
        }
        cullingMask = s.camera->GetCullingMask();
        const Matrix4x4f view = s.camera->GetWorldToCameraMatrix();
        frame = {view, s.camera->GetProjectionMatrix() * view, kPixels, kPixels, kBackground};
    }
    // False once the benchmark is skipped: the program did not compile.
    bool Ready(benchmark::State& state)
    {
        if (!created)
            state.SkipWithError("the bare sprite program did not compile");
        return created;
    }
    // The whole frame, waited for: the engine's device finds its state cache stale afterwards.
    int DrawFrame(Scene& s)
    {
        const int draws = loop.Draw(sprites, frame, 2);
        glFinish();
        s.gles->InvalidateState();
        return draws;
    }
    // The same frame with the per-object work of the engine's forward loop.
    int DrawFrameWithForwardRules(Scene& s)
    {
        const int draws = loop.Draw(sprites, renderers, frame, cullingMask);
        glFinish();
        s.gles->InvalidateState();
        return draws;
    }
    void Destroy(Scene& s)
    {
        if (created)
            loop.Destroy();
        s.gles->InvalidateState();
    }
};

// Runs body(scene, peer) once the scene and the bare program are there, else skips the benchmark.
template<typename Body>
void WithBarePeer(benchmark::State& state, Body body)
{
    Scene* ready = ReadyScene(state);
    if (!ready)
        return;
    BarePeer peer(*ready);
    if (peer.Ready(state))
        body(*ready, peer);
    peer.Destroy(*ready);
    ReportFrame(state);
}

void BM_BareGL10kSprites(benchmark::State& state)
{
    WithBarePeer(state, [&](Scene& s, BarePeer& peer) {
        const int stages = int(state.range(0));
        int draws = 0;
        if (stages == 2)
        {
            peer.loop.Draw(peer.sprites, peer.frame, stages);
            glFinish();
            if (MiddlePixel(s) == BackgroundPixel())
                state.SkipWithError("the bare loop drew no sprites");
        }
        for (auto _ : state)
        {
            draws = peer.loop.Draw(peer.sprites, peer.frame, stages);
            glFinish();
        }
        if (stages == 2)
            state.counters["draw_calls"] = draws;
    });
}
// 2: the whole frame, beside BM_RenderLoop10kSprites; 0 and 1 beside the engine's stages.
BENCHMARK(BM_BareGL10kSprites)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareGL10kSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The engine's frame and the bare loop's in every iteration, on the main thread's processor time:
// their ratio then holds while the machine's speed drifts. The bare loop's turn ends with the
// device's state cache dropped, so the engine's frame sets its GL state again each time.
template<typename PeerFrame>
void PairEngineFrameWith(benchmark::State& state, const char* counter, PeerFrame peerFrame)
{
    WithBarePeer(state, [&](Scene& s, BarePeer& peer) {
        RunPaired<ThreadCpuClock>(
            state, counter,
            [&] {
                EngineFrame(s);
                s.gles->FinishRendering();
            },
            [&] { peerFrame(s, peer); });
    });
}

void BM_RenderLoopPairedWithBareGL(benchmark::State& state)
{
    PairEngineFrameWith(state, "vs_bare_gl_cpu", [](Scene& s, BarePeer& peer) { peer.DrawFrame(s); });
}
BENCHMARK(BM_RenderLoopPairedWithBareGL)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Peer doing the per-object work the forward loop must do (BenchForwardRulesSprites.h) on top of
// the bare loop's.
void BM_ForwardRulesGL10kSprites(benchmark::State& state)
{
    WithBarePeer(state, [&](Scene& s, BarePeer& peer) {
        peer.DrawFrameWithForwardRules(s);
        if (MiddlePixel(s) == BackgroundPixel())
            state.SkipWithError("the forward-rules loop drew no sprites");
        int draws = 0;
        for (auto _ : state)
            draws = peer.DrawFrameWithForwardRules(s);
        state.counters["draw_calls"] = draws;
    });
}
BENCHMARK(BM_ForwardRulesGL10kSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The engine's frame paired with that peer's, on the main thread's processor time.
void BM_RenderLoopPairedWithForwardRulesGL(benchmark::State& state)
{
    PairEngineFrameWith(state, "vs_forward_rules_cpu",
                        [](Scene& s, BarePeer& peer) { peer.DrawFrameWithForwardRules(s); });
}
BENCHMARK(BM_RenderLoopPairedWithForwardRulesGL)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

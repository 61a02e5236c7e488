// The threaded device against bare peers in the same program:
// - 1,000,000 SetWorldMatrix commands (68 bytes each) from the main thread to the worker through
//   the command ring, beside a bare single-producer single-consumer ring moving the same records
//   (id, padding, matrix bytes) between two threads;
// - a 64 MiB texture upload streamed through the ring in 4,096-byte chunks, beside a bare
//   two-thread copy through a ring in the same chunks with the same marker word;
// - one camera frame over 10,000 sprites (as bench_render_loop) drawn through the threaded client
//   or through the OpenGL ES device directly: the main thread's CPU time per frame. The scene is
//   built once; each of the two makes its own device and sprite material for it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"
#include "bench/BenchPaired.h"

namespace
{
// A real device that only counts what reaches it.
class CountingDevice : public RecordingGfxDevice
{
public:
    void SetWorldMatrix(const float m[16]) override
    {
        ++worlds;
        last = m[12];
    }
    void UploadTexture2D(TextureID, int, const uint8_t* data, int size, int, int, int, int, uint32_t, int, int) override
    {
        uploaded += size;
        last = data[size - 1];
    }
    int64_t worlds = 0;
    int64_t uploaded = 0;
    float last = 0;
};

CountingDevice* s_Counting = nullptr;
GfxDevice* CreateCountingDevice(int)
{
    s_Counting = new CountingDevice();
    return s_Counting;
}

GfxDeviceClient* MakeThreadedClient(GfxDeviceCreator creator)
{
    SetGLESDeviceCreator(creator);
    RegisterThreadedGfxDevice();
    return static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
}

const int kMatrices = 1000000;

void BM_SetWorldMatrixThroughClient(benchmark::State& state)
{
    GfxDeviceClient* client = MakeThreadedClient(&CreateCountingDevice);
    Matrix4x4f m;
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
        {
            m.Get(0, 3) = (float)i;
            client->SetWorldMatrix(m.GetPtr());
        }
        client->FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
    state.counters["received"] = (double)s_Counting->worlds;
    delete client;
}
BENCHMARK(BM_SetWorldMatrixThroughClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: a plain ring of 8 MiB with a published write total and a released read total.
struct BareRing
{
    static const uint32_t kSize = 8 * 1024 * 1024;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kSize);
    alignas(64) std::atomic<uint64_t> written{0};
    alignas(64) std::atomic<uint64_t> read{0};
    uint64_t writerTotal = 0;
    uint64_t readerTotal = 0;

    // Room for n contiguous bytes (skipping the ring's tail when it is too short).
    uint8_t* Reserve(uint32_t n)
    {
        uint32_t at = (uint32_t)(writerTotal % kSize);
        if (at + n > kSize)
        {
            writerTotal += kSize - at;
            at = 0;
        }
        while (writerTotal + n - read.load(std::memory_order_acquire) > kSize)
            std::this_thread::yield();
        uint8_t* p = bytes.data() + at;
        writerTotal += n;
        return p;
    }
    void Publish() { written.store(writerTotal, std::memory_order_release); }
    const uint8_t* Take(uint32_t n)
    {
        uint32_t at = (uint32_t)(readerTotal % kSize);
        if (at + n > kSize)
        {
            readerTotal += kSize - at;
            at = 0;
        }
        while (written.load(std::memory_order_acquire) < readerTotal + n)
            std::this_thread::yield();
        readerTotal += n;
        return bytes.data() + at;
    }
    void Release() { read.store(readerTotal, std::memory_order_release); }
};

void BM_SetWorldMatrixBareRing(benchmark::State& state)
{
    Matrix4x4f m;
    for (auto _ : state)
    {
        BareRing ring;
        float last = 0;
        std::thread consumer([&]() {
            for (int i = 0; i < kMatrices; ++i)
            {
                const uint8_t* p = ring.Take(68);
                uint32_t id;
                memcpy(&id, p, 4);
                float matrix[16];
                memcpy(matrix, p + 4, 64);
                last = matrix[12] + (float)id * 0.0f;
                ring.Release();
            }
        });
        for (int i = 0; i < kMatrices; ++i)
        {
            m.Get(0, 3) = (float)i;
            uint8_t* p = ring.Reserve(68);
            const uint32_t id = kGfxCmdSetWorldMatrix;
            memcpy(p, &id, 4);
            memcpy(p + 4, m.GetPtr(), 64);
            // Published in the same batches as the client (the worker picks the records up as it goes).
            if ((i & 1023) == 1023)
                ring.Publish();
        }
        ring.Publish();
        consumer.join();
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
BENCHMARK(BM_SetWorldMatrixBareRing)->Unit(benchmark::kMillisecond)->UseRealTime();

const uint32_t kUpload = 64u * 1024u * 1024u;

void BM_TextureUploadThroughClient(benchmark::State& state)
{
    GfxDeviceClient* client = MakeThreadedClient(&CreateCountingDevice);
    std::vector<uint8_t> image(kUpload, 0x5A);
    for (auto _ : state)
    {
        client->UploadTexture2D(1, 2, image.data(), (int)kUpload, 4096, 4096, 4, 1, 0, 0, 0);
        client->FinishRendering();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kUpload);
    delete client;
}
BENCHMARK(BM_TextureUploadThroughClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextureUploadBareRing(benchmark::State& state)
{
    std::vector<uint8_t> image(kUpload, 0x5A);
    std::vector<uint8_t> destination(kUpload);
    const uint32_t kChunk = 4096, kMarker = 1234;
    for (auto _ : state)
    {
        BareRing ring;
        std::thread consumer([&]() {
            for (uint32_t done = 0; done < kUpload; done += kChunk)
            {
                const uint8_t* p = ring.Take(kChunk + 4);
                memcpy(destination.data() + done, p, kChunk);
                uint32_t marker;
                memcpy(&marker, p + kChunk, 4);
                benchmark::DoNotOptimize(marker);
                ring.Release();
            }
        });
        for (uint32_t done = 0; done < kUpload; done += kChunk)
        {
            uint8_t* p = ring.Reserve(kChunk + 4);
            memcpy(p, image.data() + done, kChunk);
            memcpy(p + kChunk, &kMarker, 4);
            ring.Publish();
        }
        consumer.join();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kUpload);
}
BENCHMARK(BM_TextureUploadBareRing)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 10,000 sprites through one camera ----

const int kSide = 100;
const int kSprites = kSide * kSide;
const int kPixels = 256;
const float kSpacing = 0.1f;
const float kHalfSprite = 0.04f;
TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }

EAGLContext* s_Context = nullptr;
GfxDevice* CreatePbufferGLES(int)
{
    s_Context = EAGLContext::Create(3, nullptr, kPixels, kPixels);
    if (!s_Context || !EAGLContext::SetCurrentContext(s_Context))
        return nullptr;
    return CreateGfxDeviceGLES(2);
}

struct SpriteScene
{
    GfxDevice* device = nullptr;
    Camera* camera = nullptr;
    std::vector<SpriteRenderer*> renderers;
    bool ok = false;
};

int s_SceneMode = -1;

// The device of a mode and what lives on it: the white texture and the sprite material. A device
// left behind by the other mode stays idle (its context stays current on its own thread), so the
// two modes run one after the other in one program.
bool MakeDeviceFor(SpriteScene& scene, int mode)
{
    if (scene.device)
        scene.device->FinishRendering();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    if (mode == 1)
        scene.device = MakeThreadedClient(&CreatePbufferGLES);
    else
    {
        scene.device = CreatePbufferGLES(2);
        SetRealGfxDevice(scene.device);
    }
    if (!scene.device)
        return false;
    SetGfxDevice(scene.device);
    const uint8_t white[4] = {255, 255, 255, 255};
    s_White = scene.device->CreateTextureID();
    scene.device->UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    Shader* shader = text ? Shader::CreateFromText(text) : nullptr;
    if (!shader || !shader->IsSupported())
        return false;
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    SpriteRenderer::SetDefaultSpriteMaterial(material);
    for (SpriteRenderer* renderer : scene.renderers)
        renderer->SetMaterial(material->GetInstanceID(), 0);
    FlushRendererUpdates();
    return true;
}

SpriteScene* BuildScene(int mode)
{
    static SpriteScene scene;
    if (s_SceneMode == mode)
        return scene.ok ? &scene : nullptr;
    const bool first = s_SceneMode < 0;
    s_SceneMode = mode;
    if (!first)
    {
        scene.ok = scene.ok && MakeDeviceFor(scene, mode);
        return scene.ok ? &scene : nullptr;
    }
    StartClassSystem(&InitBuiltinShaderKeywords);
    RegisterGLESDevice();
    if (!MakeDeviceFor(scene, mode))
        return nullptr;
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);
    CameraRegistry::Create();
    InstallCameraPlayerLoopServices();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kPixels, kPixels));
    Sprite* sprite = Object::Produce<Sprite>();
    SpriteRenderData& rd = sprite->GetRenderData();
    const float h = kHalfSprite;
    rd.vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
    rd.indices = {0, 1, 2, 2, 1, 3};
    GameObject& cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    cameraObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
    scene.camera = cameraObject.QueryComponent<Camera>();
    scene.camera->SetOrthographic(true);
    scene.camera->SetOrthographicSize(kSide * kSpacing * 0.5f);
    scene.camera->SetClearFlags(Camera::kSolidColor);
    scene.camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    for (int i = 0; i < kSprites; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        go.GetTransform().SetPosition(Vector3f((float(i % kSide) - kSide / 2 + 0.5f) * kSpacing,
                                               (float(i / kSide) - kSide / 2 + 0.5f) * kSpacing, 0.0f));
        SpriteRenderer* r = go.QueryComponent<SpriteRenderer>();
        r->SetSprite(sprite);
        r->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
        scene.renderers.push_back(r);
    }
    FlushRendererUpdates();
    scene.ok = true;
    return &scene;
}

// Arg 0: the OpenGL ES device on the main thread; 1: the threaded client (the GL calls on the
// worker). CPU time is the main thread's: what the frame costs the thread that prepares the next.
void BM_RenderLoop10kSprites(benchmark::State& state)
{
    SpriteScene* scene = BuildScene((int)state.range(0));
    if (!scene)
    {
        state.SkipWithError("no scene: no headless EGL context, or the sprite shader is not supported");
        return;
    }
    GfxDevice& device = *scene->device;
    for (auto _ : state)
    {
        device.BeginFrame();
        GetCameraRegistry().RenderCameras();
        device.EndFrame();
        device.PresentFrame(nullptr);
        // One frame in flight at most: the threaded client waits for the present at its next
        // frame's start, the direct device here.
        if (state.range(0) == 0)
            device.FinishRendering();
    }
    device.FinishRendering();
    state.counters["draw_calls"] = (double)GetRealGfxDevice()->GetFrameStats().drawCalls;
}
BENCHMARK(BM_RenderLoop10kSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

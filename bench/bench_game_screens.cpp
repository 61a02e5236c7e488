// Game screens: the free-coin roll (a new number in the coin text every frame, rebuilt by the canvas
// update) over 600 frames beside the text generator populating the same strings directly; and the
// snapshot's copy of a 1125 x 2436 render texture into an RGB24 texture on the headless device
// (Mesa llvmpipe), alone and with its pixels then read back, beside a memcpy of the same number of
// bytes.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Game/Screens/Snapshot.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/TextTestSupport.h"
#include "ScriptApi/Graphics/Graphics.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Texture/Texture.h"
#include "UI/Core/Text.h"
#include "UI/UILibrary.h"

// Two independent fixtures share one scripting start-up: a roll scene, built on first use and
// reused by both text benchmarks, and a render texture that each snapshot run creates and destroys
// on its own device. StartOnce has to run before either creates a managed object. The text
// benchmarks loop over one prepared list of strings, so their times per frame compare directly,
// while the snapshot runs and the memcpy report throughput over equal byte counts. Checks on the
// results stand outside the timed work and abort when the output is wrong.
void RegisterClass_Canvas();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterClass_Font();
void RegisterBindings_UI();
void RegisterBindings_GUI();
void RegisterBindings_TextRendering();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using ScriptGameObject = VeltoEngine::GameObject;

constexpr int kFrames = 600;
// With three bytes a pixel, a capture of this size is 1125 * 2436 * 3 = 8,221,500 bytes.
constexpr int kCaptureWidth = 1125;
constexpr int kCaptureHeight = 2436;

// The handle is dropped, so nothing can release it and the object stays alive until the process
// ends. The returned Ref is on the heap and is never deleted either, which suits fixtures that
// outlive every benchmark.
template<typename T>
Ref<T>* Keep(Ref<T> object)
{
    ManagedGCHandleNew(object.Get(), false);
    return new Ref<T>(object);
}

struct Roll
{
    Ref<Text>* text = nullptr;
    Ref<TextGenerator>* generator = nullptr;
    TextGenerationSettings settings;
    // The numbers the roll shows, one a frame (100 to 200 as the roll draws them).
    std::vector<std::string> numbers;
};
Roll* g_Roll = nullptr;

// Both StartRoll and SnapshotCopy come through here, in whichever order the benchmarks are run or
// filtered, so the flag keeps registration and scripting start-up to a single pass.
void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasRenderer, &RegisterClass_RectTransform,
                             &RegisterClass_Font, &RegisterBindings_UI, &RegisterBindings_GUI,
                             &RegisterBindings_TextRendering});
    RegisterUILibrary();
    static char folder[] = "/tmp/velto-bench-game-screens-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, kUIImageName});
    // The hook returns without printing, so console messages do not mix with the benchmark's
    // report.
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
}

Roll& StartRoll()
{
    if (g_Roll)
        return *g_Roll;
    StartOnce();
    g_Roll = new Roll();
    Ref<VeltoEngine::Font> font = CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(::TextTest::MakeBoxFont())));
    ::GameObject& canvasObject = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
    Ref<VeltoEngine::Transform> canvas = static_cast<ScriptGameObject*>(GetScriptingObject(&canvasObject))->get_transform();
    ::GameObject& go = CreateGameObjectWithComponents("CoinCount", "RectTransform", "CanvasRenderer", nullptr);
    Ref<ScriptGameObject> label = static_cast<ScriptGameObject*>(GetScriptingObject(&go));
    label->get_transform()->SetParent(canvas, false);
    Ref<Text> text = label->AddComponent<Text>();
    // The size has to be set before the rect is read below, because the generation settings take
    // their extents from it.
    text->get_rectTransform()->set_sizeDelta(Vector2(400, 80));
    text->set_font(font);
    text->set_fontSize(60);
    text->set_text(ManagedStringNew("0"));
    g_Roll->text = Keep(text);
    const Rect rect = text->get_rectTransform()->get_rect();
    g_Roll->settings = text->GetGenerationSettings(Vector2(rect.get_width(), rect.get_height()));
    g_Roll->generator = Keep(ManagedNew<TextGenerator>(3));
    // A fixed seed repeats the same sequence on each run with the same C library. rand() % 101
    // gives 0 to 100, so every number has exactly three digits, which the vertex checks rely on.
    srand(7);
    for (int i = 0; i < kFrames; ++i)
        g_Roll->numbers.push_back(std::to_string(100 + rand() % 101));
    // One update before any timing keeps the label's first build out of the measured frames.
    Canvas::SendWillRenderCanvases();
    return *g_Roll;
}

// An inverted rate is elapsed time divided by the count: 10 iterations are 6,000 frames, so 1.2 s
// in total shows as 200u.
void SetMsPerFrame(benchmark::State& state)
{
    // Seconds per frame, shown with its unit prefix (u for microseconds).
    state.counters["per frame"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FreeCoinRollThroughTheCanvas(benchmark::State& state)
{
    Roll& roll = StartRoll();
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
        {
            (*roll.text)->set_text(ManagedStringNew(roll.numbers[size_t(frame)].c_str()));
            Canvas::SendWillRenderCanvases();
        }
    // Three digits at four vertices each need at least 12. Only the last string is checked, once
    // timing is over.
    if ((*roll.text)->get_cachedTextGenerator()->get_vertexCount() < 3 * 4)
        abort();
    SetMsPerFrame(state);
}
BENCHMARK(FreeCoinRollThroughTheCanvas)->Unit(benchmark::kMillisecond);

// The peer: the generator populated with the same strings, its vertices read.
void FreeCoinRollGeneratorDirect(benchmark::State& state)
{
    Roll& roll = StartRoll();
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
        {
            // This generator is separate from the one the Text component caches, so the two
            // benchmarks do not disturb each other's results.
            Ref<TextGenerator>& generator = *roll.generator;
            generator->Populate(ManagedStringNew(roll.numbers[size_t(frame)].c_str()), roll.settings);
            benchmark::DoNotOptimize(generator->get_verts().Get());
        }
    if ((*roll.generator)->get_vertexCount() < 3 * 4)
        abort();
    SetMsPerFrame(state);
}
BENCHMARK(FreeCoinRollGeneratorDirect)->Unit(benchmark::kMillisecond);

// The snapshot's copy of a cleared capture, timed; readBack also fetches the copy's pixels into
// memory, as a first read or write of them does.
void SnapshotCopy(benchmark::State& state, bool readBack)
{
    // The snapshot needs scripting but not the roll's canvas or font, so StartRoll is not called.
    StartOnce();
    GLESTestDevice gles(64, 64);
    if (!gles)
    {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    gles->BeginFrame();
    Ref<VeltoEngine::RenderTexture> capture =
        ManagedNew<VeltoEngine::RenderTexture>(kCaptureWidth, kCaptureHeight, 24, RenderTextureFormat::ARGB32);
    // Clear acts on the active render texture, so the capture is made active just for it and then
    // released.
    VeltoEngine::RenderTexture::set_active(capture);
    GL::Clear(true, true, Color(0.2f, 0.6f, 0.4f, 1.0f));
    VeltoEngine::RenderTexture::set_active(nullptr);
    for (auto _ : state)
    {
        Ref<VeltoEngine::Texture2D> copy = Golf::Snapshot::CopyRenderTexture(capture);
        ::Texture2D* native = ScriptingObjectToNativeOrNull<::Texture2D>(copy.Get());
        if (readBack)
            benchmark::DoNotOptimize(native->GetTextureData()->GetData());
        else
            benchmark::DoNotOptimize(copy.Get());
        // Checking and destroying the copy are kept out of the measured time.
        state.PauseTiming();
        // Byte 1 is the green of the first RGB24 pixel: 0.6 * 255 = 153. The pixel checks apply
        // only with readBack, since testing them otherwise would itself fetch the pixels.
        if (copy->get_width() != kCaptureWidth ||
            (readBack && (native->ArePixelsOnDevice() || native->GetTextureData()->GetData()[1] != 153)))
            abort();
        // Each copy goes before the next is made, so the 8 MB textures do not pile up over the
        // iterations.
        VeltoEngine::Object::DestroyImmediate(Ref<VeltoEngine::Object>(copy.Get()));
        state.ResumeTiming();
    }
    // The leading int64_t makes the whole product 64-bit; in int it would overflow after a few
    // hundred iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * kCaptureWidth * kCaptureHeight * 3);
    gles->EndFrame();
    // The capture is destroyed while the device still exists, as gles is only torn down when the
    // function returns.
    VeltoEngine::Object::DestroyImmediate(Ref<VeltoEngine::Object>(capture.Get()));
}
void SnapshotCopyRenderTexture(benchmark::State& state) { SnapshotCopy(state, false); }
BENCHMARK(SnapshotCopyRenderTexture)->Unit(benchmark::kMillisecond);
void SnapshotCopyThenReadBack(benchmark::State& state) { SnapshotCopy(state, true); }
BENCHMARK(SnapshotCopyThenReadBack)->Unit(benchmark::kMillisecond);

// The peer: the same RGB24 bytes copied in memory.
void SnapshotMemcpyPeer(benchmark::State& state)
{
    const size_t bytes = size_t(kCaptureWidth) * kCaptureHeight * 3;
    // Constructing both vectors writes all their bytes, so first-touch page faults fall before the
    // timed loop.
    std::vector<uint8_t> from(bytes, 0x5a), to(bytes);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Together with the escaped pointer above, this makes the compiler treat the copied bytes
        // as observed, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(SnapshotMemcpyPeer)->Unit(benchmark::kMillisecond);
} // namespace

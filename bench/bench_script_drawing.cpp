// Script drawing API: Texture2D.EncodeToPNG of a 1024 x 768 picture beside libpng writing the
// same rows at the same settings, and 10,000 GL.Vertex3 in one GL.Begin/End beside the OpenGL ES
// device's immediate mode called directly with the same pass.
#include <benchmark/benchmark.h>

#include "BenchScripting.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "ScriptApi/Graphics/Graphics.h"

// Pairs each script drawing call with the library or device call that does the same work, on input
// both sides share. Picture makes one texture that the script encoder reads through its wrapper
// and the libpng run reads through the native pixel pointer. SetUpDrawing makes one device,
// material and pass, and both vertex runs draw with them. Each is built on first use and kept, so
// either half of a pair can run first or alone.
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_Texture2D();

namespace
{
namespace VE = VeltoEngine;
constexpr int kWidth = 1024, kHeight = 768, kVertices = 10000;

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    KeepRegistrationsLinked({&RegisterClass_Texture2D});
    static char folder[] = "/tmp/velto-bench-drawing-XXXXXX";
    StartBenchScripting(folder);
}

// The picture: a script texture held by a strong handle, its pixels written once.
Ref<VE::Texture2D> Picture()
{
    static Ref<VE::Texture2D> s_Picture;
    if (s_Picture)
        return s_Picture;
    Start();
    s_Picture = ManagedNew<VE::Texture2D>(kWidth, kHeight, VE::TextureFormat::RGBA32, false);
    // The handle is never released, so the texture and the pixel pointer taken from it stay valid
    // for every later run.
    ManagedGCHandleNew(s_Picture.Get(), false);
    ::Texture2D* native = static_cast<::Texture2D*>(GetCachedNativePointer(s_Picture.Get()));
    // Writes the native pixels in place as tightly packed RGBA, 4 bytes a pixel with no gap
    // between rows. The casts keep the low 8 bits: at x = 300, y = 200 red is 44, green is 200 and
    // blue is 60000 >> 7 = 468, stored as 212.
    uint8_t* p = native->GetTextureData()->GetData();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, p += 4)
        {
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t((x * y) >> 7);
            p[3] = 255;
        }
    return s_Picture;
}

void BM_ScriptEncodeToPNG(benchmark::State& state)
{
    Ref<VE::Texture2D> picture = Picture();
    size_t bytes = 0;
    for (auto _ : state)
    {
        Ref<System::Array<uint8_t>> png = picture->EncodeToPNG();
        bytes = size_t(png->get_Length());
        benchmark::DoNotOptimize(png.Get());
    }
    // Both encoders report their size under this name, so a time gained by compressing less shows
    // up beside it.
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ScriptEncodeToPNG)->Unit(benchmark::kMillisecond);

// libpng hands back the pointer given to png_set_write_fn, here the output vector. It calls this
// many times for one picture, so the data is appended.
void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A vector has nothing to flush, but the function must exist: given a null flush function, libpng
// falls back to its own, which expects a FILE.
void FlushBytes(png_structp) {}

// The peer: libpng at the encoder's settings (level 1, RGBA, rows top first from bottom-up pixels).
void BM_LibpngEncode(benchmark::State& state)
{
    Ref<VE::Texture2D> picture = Picture();
    const uint8_t* pixels = static_cast<::Texture2D*>(GetCachedNativePointer(picture.Get()))->GetTextureData()->GetData();
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        out.reserve(4096);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error handler given, libpng reports an error by jumping back here with a nonzero
        // value. It must be set before the calls that can fail.
        if (setjmp(png_jmpbuf(png)))
            abort();
        png_set_write_fn(png, &out, WriteBytes, FlushBytes);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // PNG stores the top row first and the texture stores it last, so the rows are walked
        // backwards. The first one written is row 767, at byte 767 x 1024 x 4 = 3,141,632.
        for (int row = kHeight - 1; row >= 0; --row)
            png_write_row(png, const_cast<uint8_t*>(pixels + size_t(row) * kWidth * 4));
        png_write_end(png, info);
        // Frees both structs each iteration. The encoded bytes are in out, which libpng doesn't
        // own, so their size can still be read afterwards.
        png_destroy_write_struct(&png, &info);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_LibpngEncode)->Unit(benchmark::kMillisecond);

// The device and the pass both immediate-mode runs draw with.
struct Drawing
{
    GLESTestDevice gles{64, 64};
    Velto::Material* material = nullptr;
    // Borrowed from the pass set in SetUpDrawing. The device run passes it explicitly, while the
    // script run relies on the current pass.
    const ShaderChannelBindings* channels = nullptr;
};
// The device has to exist before the shader runtime, the shader and the material are made. The
// Drawing is never deleted, so the device and the pass stay set between the two benchmarks.
Drawing& SetUpDrawing()
{
    static Drawing* s_Drawing = nullptr;
    if (s_Drawing)
        return *s_Drawing;
    Start();
    s_Drawing = new Drawing();
    if (!s_Drawing->gles)
        abort();
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("Internal-Colored.shader"));
    s_Drawing->material = Velto::Material::CreateMaterial(shader, 0);
    s_Drawing->gles->BeginFrame();
    s_Drawing->gles->SetViewport({0, 0, 64, 64});
    // The pass is set through the script wrapper so that the script side records it as current;
    // GL.Begin and the channel query below both depend on that.
    Ref<VE::Material> script = static_cast<VE::Material*>(GetScriptingObject(s_Drawing->material));
    if (!script->SetPass(0))
        abort();
    s_Drawing->channels = GetScriptCurrentPassChannels();
    return *s_Drawing;
}

void BM_ScriptGLVertex3(benchmark::State& state)
{
    SetUpDrawing();
    for (auto _ : state)
    {
        VE::GL::Begin(VE::GL::TRIANGLES);
        // The coordinates come from the index alone and repeat every 35 vertices: i = 12 gives 0.5
        // and 0.2. The device run uses the same expressions, so both send identical vertices.
        for (int i = 0; i < kVertices; ++i)
            VE::GL::Vertex3(float(i % 7) * 0.1f, float(i % 5) * 0.1f, 0.1f);
        VE::GL::End();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_ScriptGLVertex3)->Unit(benchmark::kMicrosecond);

void BM_DeviceImmediateVertex(benchmark::State& state)
{
    Drawing& drawing = SetUpDrawing();
    GfxDevice& device = drawing.gles.Device();
    for (auto _ : state)
    {
        // Goes to the device without the script layer, so the gap between the two runs is what
        // GL.Begin, Vertex3 and End add.
        device.ImmediateBegin(kPrimitiveTriangles, drawing.channels);
        for (int i = 0; i < kVertices; ++i)
            device.ImmediateVertex(float(i % 7) * 0.1f, float(i % 5) * 0.1f, 0.1f);
        device.ImmediateEnd();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_DeviceImmediateVertex)->Unit(benchmark::kMicrosecond);
} // namespace

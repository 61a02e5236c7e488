// The binary program cache on llvmpipe: creating 100 GLSL programs through the device with their
// binaries on disk, beside compiling them (the cache off), and beside bare glProgramBinary calls
// on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Files/ShellFolders.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/ProgramBinaryCacheGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Compares three ways to get 100 small GLSL programs: from the engine's binary cache, by
// compiling, and by bare glProgramBinary calls. Device sets up one shared context and fills the
// cache on first use, so the benchmarks can run in whatever order. CreateAll serves the first two
// by switching a capability flag, while the bare loop finds the stored files through the engine's
// own key function and feeds their bytes to GL.
constexpr int kPrograms = 100;

// Built once and returned by reference, so warming, timing and the bare loop see identical
// strings. The factor i + 1 runs from 1.0 to 100.0 in both stages, which makes each program's
// source distinct and keeps one cached binary from standing in for another.
std::vector<std::string>& Texts()
{
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int i = 0; i < kPrograms; ++i)
            texts.push_back("#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                            "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0 * " +
                            std::to_string(i + 1) + ".0; }\n#endif\n#ifdef FRAGMENT\n#version 300 es\n"
                            "precision mediump float;\nuniform vec4 _Color;\nout vec4 c;\nvoid main() { c = _Color * " +
                            std::to_string(i + 1) + ".0; }\n#endif\n");
    return texts;
}

GLESTestDevice& Device()
{
    static std::unique_ptr<GLESTestDevice> device;
    if (!device)
    {
        GetMemoryManager().ThreadInitialize(0);
        // The process id gives each running process a directory of its own. The path is set before
        // the device is created, and programs are created only after both.
        static std::string caches = "/tmp/velto-bench-program-cache-" + std::to_string(getpid());
        ShellSetCachesPath(caches.c_str());
        device.reset(new GLESTestDevice(16, 16));
        // Warm the cache: every program's binary on disk.
        for (const std::string& text : Texts())
        {
            GpuProgramCreationOutput output;
            delete CreateGlslGpuProgramGLES(text.c_str(), output);
        }
    }
    return *device;
}

// Times creation and deletion of the whole set. The cached argument picks the path, and the flag
// it changes belongs to the shared device, so it is put back at the end for the benchmarks that
// follow.
void CreateAll(benchmark::State& state, bool cached)
{
    GLESTestDevice& gles = Device();
    if (!gles)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Mesa offers program binaries only with its own shader cache on (MESA_SHADER_CACHE_DISABLE
    // unset); compiling is then measured alone, against Mesa's full compile.
    if (cached && !GetProgramBinaryCacheDirectory().size())
    {
        state.SkipWithError("the driver offers no program binaries");
        return;
    }
    GlesCaps& caps = gles.GL().caps;
    const bool hadCache = caps.hasProgramBinaryCache;
    // Can turn the cache off but never on: with cached true and a driver without binaries the
    // result is still false.
    caps.hasProgramBinaryCache = cached && hadCache;
    for (auto _ : state)
        for (const std::string& text : Texts())
        {
            GpuProgramCreationOutput output;
            GpuProgram* program = CreateGlslGpuProgramGLES(text.c_str(), output);
            benchmark::DoNotOptimize(program);
            delete program;
        }
    caps.hasProgramBinaryCache = hadCache;
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrograms);
}

void BM_ProgramsFromBinaryCache(benchmark::State& state) { CreateAll(state, true); }
BENCHMARK(BM_ProgramsFromBinaryCache)->Unit(benchmark::kMillisecond);

void BM_ProgramsCompiled(benchmark::State& state) { CreateAll(state, false); }
BENCHMARK(BM_ProgramsCompiled)->Unit(benchmark::kMillisecond);

// The peer: the same stored bytes through glCreateProgram, glProgramBinary and the link status.
void BM_BareProgramBinary(benchmark::State& state)
{
    GLESTestDevice& gles = Device();
    if (!gles || !GetProgramBinaryCacheDirectory().size())
    {
        state.SkipWithError("the driver offers no program binaries");
        return;
    }
    GlLayerGLES& gl = gles.GL();
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& text : Texts())
    {
        // The key is made from the split stages and the same GL layer, so it has to be derived
        // just as the engine derives it or the file will not be found.
        const GlslStageTexts stages = SplitGlslStages(text);
        const std::string path = GetProgramBinaryCacheDirectory() + MakeProgramBinaryKey(gl, stages.vertex, stages.fragment);
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
        {
            state.SkipWithError("a program's binary is missing");
            return;
        }
        std::vector<uint8_t> bytes;
        // An int, because fgetc returns EOF outside the byte range; in a char, a 0xFF byte could
        // be taken for the end of the file.
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        fclose(f);
        files.push_back(bytes);
    }
    // The files are already in memory here, so disk reads stay out of this figure.
    for (auto _ : state)
        for (const std::vector<uint8_t>& bytes : files)
        {
            GLuint program = gl.functions.glCreateProgram();
            GLenum format = 0;
            // A stored file starts with the 4-byte binary format, followed by the program itself:
            // a file of 1,004 bytes passes 1,000 bytes to GL, starting at offset 4.
            memcpy(&format, bytes.data(), 4);
            gl.functions.glProgramBinary(program, format, bytes.data() + 4, GLsizei(bytes.size() - 4));
            GLint linked = 0;
            // Asking for the link status makes the driver settle the outcome of the load before
            // the program is deleted.
            gl.functions.glGetProgramiv(program, GL_LINK_STATUS, &linked);
            benchmark::DoNotOptimize(linked);
            gl.functions.glDeleteProgram(program);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrograms);
}
BENCHMARK(BM_BareProgramBinary)->Unit(benchmark::kMillisecond);
} // namespace

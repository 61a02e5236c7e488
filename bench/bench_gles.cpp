// OpenGL ES device: 10,000 small draws per frame through the device beside the same GL calls made
// directly, and a 2048x2048 RGBA texture upload beside memcpy of the same bytes. Headless (Mesa
// llvmpipe), so the figures are rough and only the ratios are worth reading.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"

namespace
{
const int kDraws = 10000;
const char* kProgram = "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xy, 0.0, 1.0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = vec4(1.0); }\n"
                       "#endif\n";

struct DrawSetup
{
    DrawSetup() : gles(32, 32)
    {
        if (!gles)
            return;
        GfxDeviceGLES& d = gles.Device();
        program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kProgram, output)));
        const float triangle[6] = {-0.01f, -0.01f, 0.01f, -0.01f, 0.0f, 0.01f};
        vb = d.CreateVertexBuffer();
        d.UpdateVertexBuffer(vb, 0, 0, sizeof(triangle), triangle, 0);
        VertexChannelLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 2};
        declaration = d.GetVertexDeclaration(layout);
        d.SetRasterState(d.CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
        values.assign((size_t)output.parameters->GetValuesSize() + 16, 0);
    }
    ~DrawSetup()
    {
        if (gles)
            gles->DeleteVertexBuffer(vb);
    }
    GLESTestDevice gles;
    GpuProgramCreationOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    VertexBuffer* vb = nullptr;
    VertexDeclaration* declaration = nullptr;
    std::vector<uint8_t> values;
};

void BM_DrawsThroughDevice(benchmark::State& state)
{
    DrawSetup s;
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    GfxDeviceGLES& d = s.gles.Device();
    GpuProgram* programs[kShaderStageCount] = {s.program.get()};
    const GpuProgramParameters* params[kShaderStageCount] = {s.output.parameters};
    const uint8_t* streams[kShaderStageCount] = {s.values.data()};
    VertexStreamSource stream = {s.vb, 8};
    DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1};
    Matrix4x4f world;
    for (auto _ : state)
    {
        d.BeginFrame();
        d.SetShadersThreadable(programs, params, streams);
        for (int i = 0; i < kDraws; ++i)
        {
            world.SetTranslate(Vector3f((float)(i % 100) * 0.02f - 1.0f, (float)(i / 100) * 0.02f - 1.0f, 0.0f));
            d.SetWorldMatrix(world.GetPtr());
            d.DrawBuffers(nullptr, &stream, 1, &range, 1, s.declaration, *s.output.channels);
        }
        d.EndFrame();
        d.FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawsThroughDevice)->Unit(benchmark::kMillisecond);

// The same GL calls made directly: one program, one attribute, a matrix upload and a draw each.
void BM_DrawsDirectGL(benchmark::State& state)
{
    DrawSetup s;
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const GLuint program = s.program->GetGLProgram();
    const GLint mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
    const GLuint buffer = static_cast<VertexBufferGLES*>(s.vb)->gl.GetName();
    Matrix4x4f world;
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);
        for (int i = 0; i < kDraws; ++i)
        {
            world.SetTranslate(Vector3f((float)(i % 100) * 0.02f - 1.0f, (float)(i / 100) * 0.02f - 1.0f, 0.0f));
            glUniformMatrix4fv(mvp, 1, GL_FALSE, world.GetPtr());
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
    }
    s.gles->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawsDirectGL)->Unit(benchmark::kMillisecond);

const int kSide = 2048;

void BM_TextureUpload2048(benchmark::State& state)
{
    GLESTestDevice gles(16, 16);
    if (!gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    std::vector<uint8_t> pixels((size_t)kSide * kSide * 4, 0x7F);
    const TextureID texture = gles->CreateTextureID();
    for (auto _ : state)
    {
        gles->UploadTexture2D(texture, kTexDim2D, pixels.data(), (int)pixels.size(), kSide, kSide, 4, 1, 0, 0, 0);
        gles->FinishRendering();
    }
    gles->DeleteTexture(texture);
    state.SetBytesProcessed(state.iterations() * (int64_t)pixels.size());
}
BENCHMARK(BM_TextureUpload2048)->Unit(benchmark::kMillisecond);

void BM_Memcpy2048(benchmark::State& state)
{
    std::vector<uint8_t> source((size_t)kSide * kSide * 4, 0x7F), destination(source.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
BENCHMARK(BM_Memcpy2048)->Unit(benchmark::kMillisecond);
} // namespace

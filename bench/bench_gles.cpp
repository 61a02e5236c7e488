// OpenGL ES device: 10,000 small draws per frame through the device beside the same GL calls made
// directly, a 2048x2048 RGBA texture upload beside memcpy of the same bytes, and presented frames
// (a clear and quads streamed through the dynamic vertex buffer on the player's 640x1136 screen)
// beside bare GL frames of the same quads: the time to submit a frame and the time per finished
// frame, paced by a fence waited for one frame later, or by a finish every frame. Headless (Mesa
// llvmpipe), so the figures are rough and only the ratios are worth reading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"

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
    explicit DrawSetup(int width = 32, int height = 32) : gles(width, height)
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

// Frames as the player presents them: the screen's size, a clear and streamed quads, a dozen as
// the first scene has, or 2,000 small ones, a frame whose cost is mostly its submission.
const int kScreenWidth = 640, kScreenHeight = 1136;
const float kClearColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

enum FramePacing
{
    kPaceWithFence = 0, // the present's own pacing: a fence waited for one frame later
    kPaceWithFinish = 1, // a finish every frame before the present
};

// A dozen quads cover the screen about twice, as the first scene's objects do; more quads are
// small, so that the frame stays about as costly to draw while its submission grows.
void QuadCorners(int quad, int quads, float out[8])
{
    const bool few = quads <= 12;
    const float w = few ? 0.4f : 0.04f, h = few ? 0.6f : 0.06f;
    const int columns = few ? 6 : 40;
    const float x = -0.9f + (few ? 0.15f : 0.045f) * float(quad % columns);
    const float y = -0.8f + (few ? 0.5f : 0.03f) * float((quad / columns) % 50);
    const float corners[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
    std::memcpy(out, corners, sizeof(corners));
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// submitted_ms: the frame's work up to its present; finished_ms: the whole paced frame, which in a
// steady run is the time per finished frame.
void ReportFrameTimes(benchmark::State& state, double submitted, double total)
{
    const double frames = double(state.iterations());
    state.counters["submitted_ms"] = frames > 0 ? submitted * 1000.0 / frames : 0.0;
    state.counters["finished_ms"] = frames > 0 ? total * 1000.0 / frames : 0.0;
}

void BM_PresentedFramesThroughDevice(benchmark::State& state)
{
    DrawSetup s(kScreenWidth, kScreenHeight);
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    GfxDeviceGLES& d = s.gles.Device();
    DynamicVBO* vbo = GetDynamicVBO(d);
    GpuProgram* programs[kShaderStageCount] = {s.program.get()};
    const GpuProgramParameters* params[kShaderStageCount] = {s.output.parameters};
    const uint8_t* streams[kShaderStageCount] = {s.values.data()};
    const bool finishEach = state.range(0) == kPaceWithFinish;
    const int quads = int(state.range(1));
    double submitted = 0.0, total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        d.BeginFrame();
        d.Clear(kGfxClearAll, kClearColor, 1.0f, 0);
        d.SetShadersThreadable(programs, params, streams);
        for (int quad = 0; quad < quads; ++quad)
        {
            void* vertices = nullptr;
            uint16_t* indices = nullptr;
            if (!vbo->GetChunk(8, 4, 6, kPrimitiveTriangles, &vertices, &indices))
                break;
            QuadCorners(quad, quads, static_cast<float*>(vertices));
            std::memcpy(indices, kQuadIndices, sizeof(kQuadIndices));
            vbo->ReleaseChunk(4, 6);
            vbo->DrawChunk(*s.output.channels, s.declaration);
        }
        d.EndFrame();
        const auto presenting = std::chrono::steady_clock::now();
        if (finishEach)
            d.FinishRendering();
        d.PresentFrame(nullptr);
        const auto end = std::chrono::steady_clock::now();
        submitted += Seconds(presenting - start);
        total += Seconds(end - start);
    }
    d.FinishRendering();
    ReportFrameTimes(state, submitted, total);
}
BENCHMARK(BM_PresentedFramesThroughDevice)
    ->ArgsProduct({{kPaceWithFence, kPaceWithFinish}, {12, 2000}})
    ->Unit(benchmark::kMillisecond);

// The same frames in bare GL: each quad written into a streamed buffer and drawn, then the same
// fence waited for a frame later, or a finish.
void BM_PresentedFramesDirectGL(benchmark::State& state)
{
    DrawSetup s(kScreenWidth, kScreenHeight);
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const GLuint program = s.program->GetGLProgram();
    const GLint mvp = glGetUniformLocation(program, "glstate_matrix_mvp");
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    const bool finishEach = state.range(0) == kPaceWithFinish;
    const int quads = int(state.range(1));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLsync previous = nullptr;
    double submitted = 0.0, total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kScreenWidth, kScreenHeight);
        glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, identity);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray(0);
        for (int quad = 0; quad < quads; ++quad)
        {
            float corners[8];
            QuadCorners(quad, quads, corners);
            glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        const auto presenting = std::chrono::steady_clock::now();
        if (finishEach)
            glFinish();
        else
        {
            GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glFlush();
            if (previous)
            {
                glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
                glDeleteSync(previous);
            }
            previous = fence;
        }
        const auto end = std::chrono::steady_clock::now();
        submitted += Seconds(presenting - start);
        total += Seconds(end - start);
    }
    if (previous)
        glDeleteSync(previous);
    glFinish();
    glDeleteBuffers(2, buffers);
    s.gles->InvalidateState();
    ReportFrameTimes(state, submitted, total);
}
BENCHMARK(BM_PresentedFramesDirectGL)
    ->ArgsProduct({{kPaceWithFence, kPaceWithFinish}, {12, 2000}})
    ->Unit(benchmark::kMillisecond);
} // namespace

// GPU skinning on llvmpipe: 50,000 vertices with 4 bones per vertex, positions and normals, through
// the device's SkinOnGPU (pose update, queued job, flush) beside a bare transform-feedback program
// with the same shader text and the same buffers driven by direct GL calls. Both wait for the GPU
// and end a frame of the buffer pools each time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/SkinPoseBufferGLES.h"

namespace
{
constexpr int kVertices = 50000;
constexpr int kBones = 8;
// Six floats per vertex: the position at byte 0 and the normal at byte 12. The source and the
// skinned destination share this layout, so each of those buffers takes 24 * 50,000 = 1,200,000
// bytes.
constexpr uint32_t kStride = 24;

// Built once by Get and shared by both benchmarks. The pose is created after the three buffers, so
// a non-null pose means the whole setup ran; the benchmarks test only that.
struct Scene
{
    std::unique_ptr<GLESTestDevice> gles;
    VertexBuffer* source = nullptr;
    VertexBuffer* influences = nullptr;
    VertexBuffer* destination = nullptr;
    GPUSkinPoseBuffer* pose = nullptr;
    std::vector<Matrix4x4f> bones;
};

// Since gles is set before the support check, a failed setup is not tried again: later calls
// return the same scene with a null pose.
Scene& Get()
{
    static Scene s;
    if (s.gles)
        return s;
    GetMemoryManager().ThreadInitialize(0);
    s.gles.reset(new GLESTestDevice(16, 16));
    if (!*s.gles || !GetGfxCaps().hasGPUSkinning)
        return s;
    GfxDeviceGLES& d = s.gles->Device();
    std::vector<float> vertices(size_t(kVertices) * 6);
    // 32 bytes, the weights at 0 and the bone indices at 16. The bare benchmark writes this stride
    // and offset as plain numbers, so a change here must be repeated there.
    struct Influence
    {
        float w[4];
        int32_t i[4];
    };
    std::vector<Influence> skin(kVertices);
    for (int v = 0; v < kVertices; ++v)
    {
        float* p = &vertices[size_t(v) * 6];
        // A flat grid 100 vertices wide with a spacing of 0.01 and normals along z: vertex 250
        // lies at (0.5, 0.02, 0).
        p[0] = float(v % 100) * 0.01f, p[1] = float(v / 100) * 0.01f, p[2] = 0, p[3] = 0, p[4] = 0, p[5] = 1;
        // The weights add up to 1, and the modulo keeps each index below kBones: vertex 6 uses
        // bones 6, 7, 0 and 1.
        skin[size_t(v)] = Influence{{0.4f, 0.3f, 0.2f, 0.1f}, {v % kBones, (v + 1) % kBones, (v + 2) % kBones, (v + 3) % kBones}};
    }
    s.source = d.CreateVertexBuffer();
    d.UpdateVertexBuffer(s.source, 0, 0, kStride * kVertices, vertices.data(), 0);
    s.influences = d.CreateVertexBuffer();
    d.UpdateVertexBuffer(s.influences, 0, 0, uint32_t(sizeof(Influence)) * kVertices, skin.data(), 0);
    s.destination = d.CreateVertexBuffer();
    // No initial contents are given, only the size, because skinning fills this buffer.
    d.UpdateVertexBuffer(s.destination, 3, 0, kStride * kVertices, nullptr, 0);
    s.pose = d.CreateGPUSkinPoseBuffer();
    s.bones.resize(kBones);
    // Bone b moves by b along x, so the weighted shift of vertex 0 is 0.3 * 1 + 0.2 * 2 + 0.1 * 3
    // = 1.
    for (int b = 0; b < kBones; ++b)
        s.bones[size_t(b)].SetTranslate(Vector3f(float(b), 0, 0));
    return s;
}

void BM_DeviceSkinOnGPU(benchmark::State& state)
{
    Scene& s = Get();
    if (!s.pose)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    GfxDeviceGLES& d = s.gles->Device();
    for (auto _ : state)
    {
        d.UpdateSkinPoseBuffer(s.pose, s.bones.data(), kBones);
        // The bone count of 4 and the mask 0x03 are the values passed to MakeSkinningVertexText in
        // the peer, which keeps the two shader texts alike.
        d.SkinOnGPU(VertexStreamSource{s.source, kStride}, s.influences, s.pose, s.destination, kVertices, 4, 0x03, true);
        // Blocks until the GPU is done, so an iteration measures the skinning itself and not just
        // its submission.
        s.gles->GL().functions.glFinish();
        // One skin per frame: the frame's end lets the pools reuse buffers no draw reads any more.
        BufferManagerGLES::Get().AdvanceFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_DeviceSkinOnGPU)->Unit(benchmark::kMicrosecond);

// The peer: the same generated text compiled once, the same buffers and uniforms set by direct calls.
void BM_BareTransformFeedback(benchmark::State& state)
{
    Scene& s = Get();
    if (!s.pose)
    {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    GlesFunctionTable& gl = s.gles->GL().functions;
    const std::string text = GfxDeviceGLES::MakeSkinningVertexText(kBones, 4, 0x03, 0);
    const char* vertexText = text.c_str();
    // An OpenGL ES 3 program needs a fragment shader to link, though rasterizer discard keeps this
    // one from running.
    const char* fragmentText = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
                               "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    GLuint vs = gl.glCreateShader(GL_VERTEX_SHADER), fs = gl.glCreateShader(GL_FRAGMENT_SHADER);
    gl.glShaderSource(vs, 1, &vertexText, nullptr);
    gl.glCompileShader(vs);
    gl.glShaderSource(fs, 1, &fragmentText, nullptr);
    gl.glCompileShader(fs);
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    const char* varyings[2] = {"out_pos", "out_normal"};
    // The captured outputs take effect at the next link, so they are named before glLinkProgram.
    // Interleaved capture writes them to one buffer in the listed order.
    gl.glTransformFeedbackVaryings(program, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    gl.glLinkProgram(program);
    const GLint location = gl.glGetUniformLocation(program, "bones");
    const GLuint source = static_cast<VertexBufferGLES*>(s.source)->gl.GetName();
    const GLuint influences = static_cast<VertexBufferGLES*>(s.influences)->gl.GetName();
    const GLuint destination = static_cast<VertexBufferGLES*>(s.destination)->gl.GetName();
    // Three vec4 rows per bone, 24 vec4 in all; the last row of an affine matrix is constant and
    // is left out.
    std::vector<float> rows(size_t(kBones) * 12);
    GLuint vao = 0;
    gl.glGenVertexArrays(1, &vao);
    for (auto _ : state)
    {
        // Row by row: k = 7 reads Get(1, 3).
        for (int b = 0; b < kBones; ++b)
            for (int k = 0; k < 12; ++k)
                rows[size_t(b * 12 + k)] = s.bones[size_t(b)].Get(k / 4, k % 4);
        gl.glUseProgram(program);
        gl.glUniform4fv(location, kBones * 3, rows.data());
        gl.glBindVertexArray(vao);
        // An attribute pointer remembers the array buffer bound when it is set, so the source must
        // be bound for attributes 0 and 2 and the influences for 4 and 5.
        gl.glBindBuffer(GL_ARRAY_BUFFER, source);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
        gl.glEnableVertexAttribArray(2);
        gl.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(12));
        gl.glBindBuffer(GL_ARRAY_BUFFER, influences);
        gl.glEnableVertexAttribArray(4);
        // The integer form hands the indices to the shader unconverted; the plain form would turn
        // them into floats.
        gl.glVertexAttribIPointer(4, 4, GL_UNSIGNED_INT, 32, reinterpret_cast<const void*>(16));
        gl.glEnableVertexAttribArray(5);
        gl.glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
        gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, destination);
        gl.glEnable(GL_RASTERIZER_DISCARD);
        // The mode must match the draw's. With points, each vertex is captured exactly once and in
        // order.
        gl.glBeginTransformFeedback(GL_POINTS);
        gl.glDrawArrays(GL_POINTS, 0, kVertices);
        gl.glEndTransformFeedback();
        gl.glDisable(GL_RASTERIZER_DISCARD);
        gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
        gl.glBindVertexArray(0);
        gl.glFinish();
        BufferManagerGLES::Get().AdvanceFrame();
    }
    gl.glDeleteVertexArrays(1, &vao);
    gl.glDeleteProgram(program);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    // The direct calls above changed GL state behind the device's back, so its cached state no
    // longer describes the context.
    s.gles->GL().InvalidateCache();
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_BareTransformFeedback)->Unit(benchmark::kMicrosecond);
} // namespace

// Tests of compute on a level-3 (OpenGL ES 3.1) device created directly on Mesa: compute buffers
// filled by a dispatch and read back, counters copied, random-write target slots, uniform size
// checks, and the barrier clock: only the barriers a recorded write needs are issued; and the
// geometry stage at the levels that have it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/GraphicsTestRequirement.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Each group runs four invocations, so two groups cover eight floats. The factor comes from the
// second array element, which shows that an upload reaches past the first vec4.
const char kDouble[] = "#version 310 es\nlayout(local_size_x = 4) in;\n"
                       "layout(std430, binding = 0) buffer Data { float v[]; } data;\n"
                       "uniform vec4 _Scale[2];\n"
                       "void main() { uint i = gl_GlobalInvocationID.x; data.v[i] = data.v[i] * _Scale[1].x; }\n";
// One invocation writes one white texel, so a dispatch of 4 by 4 groups fills a 4 by 4 image.
const char kWriteImage[] = "#version 310 es\nlayout(local_size_x = 1) in;\n"
                           "layout(rgba8, binding = 0) writeonly uniform highp image2D target;\n"
                           "void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0)); }\n";

// A level-3 device over its own context (the player never selects this level here).
class Level3Device
{
public:
    // The context has to be current before the device is created, because the device makes its GL
    // calls on the current context. Any failure leaves m_Device empty, which the bool conversion
    // reports so that the test can skip.
    Level3Device()
    {
        m_Context = EAGLContext::Create(3, nullptr, 16, 16);
        if (!m_Context || !EAGLContext::SetCurrentContext(m_Context))
            return;
        m_Device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(3)));
    }
    ~Level3Device()
    {
        // The device goes first, while its context is still current and can take the GL deletions.
        // Then the context is unbound and deleted; deleting a null one after a failed creation
        // does nothing.
        m_Device.reset();
        EAGLContext::SetCurrentContext(nullptr);
        delete m_Context;
    }
    // The null check comes first, since GetGL may be reached only through an existing device.
    explicit operator bool() const { return m_Device && m_Device->GetGL().caps.hasComputeShaders; }
    GfxDeviceGLES* operator->() const { return m_Device.get(); }
    GlLayerGLES& GL() const { return m_Device->GetGL(); }

private:
    EAGLContext* m_Context = nullptr;
    std::unique_ptr<GfxDeviceGLES> m_Device;
};

int Count(const std::vector<const char*>& calls, const char* name)
{
    int n = 0;
    // The log holds string pointers, and equal literals need not share an address, so names are
    // compared by content. Each match adds 1.
    for (const char* c : calls)
        n += strcmp(c, name) == 0;
    return n;
}

// Builds by hand the description of _Scale that the uniform setter needs. The trailing 2, 4 and 1
// stand for two vec4 elements, 2 * 4 * 1 = 8 floats, the number the size check expects.
ComputeUniformDesc ScaleUniform(GlLayerGLES& gl, ComputeProgramHandle* program)
{
    // The holder's first field is the GL program name.
    const uint32_t name = *reinterpret_cast<const uint32_t*>(program);
    return ComputeUniformDesc{0, 0, GLES_CALL(gl, glGetUniformLocation, name, "_Scale"), 2, 4, 1};
}
} // namespace

// Follows a buffer through its whole life: created, read while still empty, filled, doubled by the
// shader, read back and destroyed. The program's storage block sits at binding 0, so the buffer is
// set as random-write target 0.
TEST(ComputeGLES, ADispatchDoublesABufferThatReadsBack)
{
    Level3Device d;
    VELTO_REQUIRE_GL(d, "no OpenGL ES 3.1 context");
    ComputeProgramHandle* program = d->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDouble), sizeof(kDouble) - 1);
    ASSERT_NE(program, nullptr);
    const ComputeBufferID id = d->CreateComputeBufferID();
    // Eight elements of 4 bytes make 32 bytes, the size of each float array passed below.
    d->CreateComputeBuffer(id, 8, 4, 0);
    // The array starts as ones, so a read that copied nothing would leave 1 in it and fail the
    // check for zero.
    float zeros[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    d->GetComputeBufferData(id, zeros, sizeof(zeros));
    EXPECT_EQ(zeros[7], 0.0f) << "a new buffer is zero-filled";
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d->SetComputeBufferData(id, values, sizeof(values));
    // _Scale[1].x is the fifth float, index 4, so the factor is 2. Were the shader to read element
    // 0, every product would be 0.
    const float scale[8] = {0, 0, 0, 0, 2, 0, 0, 0};
    d->SetComputeProgramUniform(program, ScaleUniform(d.GL(), program), sizeof(scale), scale);
    d->SetRandomWriteTargetBuffer(0, id);
    // Two groups of four invocations give indices 0 to 7, one for each float in the buffer.
    d->DispatchComputeProgram(program, 2, 1, 1);
    float out[8] = {};
    d->GetComputeBufferData(id, out, sizeof(out));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], 2.0f * values[i]) << i;
    d->ClearRandomWriteTargets();
    EXPECT_EQ(d->GetRandomWriteTargetCount(), 0);
    d->DestroyComputeBuffer(id);
    d->DestroyComputeProgram(program);
    // The destroy call clears the caller's handle, so the pointer cannot be reused by mistake.
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(GLES_CALL(d.GL(), glGetError), GLenum(GL_NO_ERROR));
}

// Covers three kinds of argument check: uniform data of the wrong size, a target slot out of
// range, and a counter copy from a buffer without a counter.
TEST(ComputeGLES, UniformSizesAndTargetIndicesAreChecked)
{
    Level3Device d;
    VELTO_REQUIRE_GL(d, "no OpenGL ES 3.1 context");
    ComputeProgramHandle* program = d->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDouble), sizeof(kDouble) - 1);
    ASSERT_NE(program, nullptr);
    const ComputeUniformDesc uniform = ScaleUniform(d.GL(), program);
    // Twelve floats are enough for the oversized call, which passes 48 bytes where the uniform
    // takes 32.
    std::vector<float> data(12, 1.0f);
    std::vector<const char*> calls;
    {
        TestConsoleCapture console;
        d.GL().callLog = &calls;
        d->SetComputeProgramUniform(program, uniform, 48, data.data());
        d.GL().callLog = nullptr;
        EXPECT_TRUE(console.Contains("ComputeShader: Trying to set uniform with 12 elements whereas only 8 were expected. "
                                     "The excess data is being discarded."));
        // Too much data is cut to the expected 8 floats and still sent, so exactly one GL call
        // appears.
        EXPECT_EQ(Count(calls, "glProgramUniform4fv"), 1);
    }
    {
        calls.clear();
        TestConsoleCapture console;
        d.GL().callLog = &calls;
        // 16 bytes hold 4 floats, fewer than the 8 expected. Here nothing is sent, since the rest
        // of the array would have no values.
        d->SetComputeProgramUniform(program, uniform, 16, data.data());
        d.GL().callLog = nullptr;
        EXPECT_TRUE(console.Contains("ComputeShader: Trying to set uniform with 4 elements whereas 8 were expected. "
                                     "Could not set uniform."));
        EXPECT_EQ(Count(calls, "glProgramUniform4fv"), 0);
    }
    {
        TestConsoleCapture console;
        // Slot 2 raises the count to 3, the highest used index plus one. Slot 8 is refused and
        // leaves the count alone. No dispatch follows, so texture 5 is never created here.
        d->SetRandomWriteTargetTexture(2, 5);
        d->SetRandomWriteTargetTexture(8, 5);
        EXPECT_TRUE(console.Contains("Random write target index out of bounds"));
        EXPECT_EQ(d->GetRandomWriteTargetCount(), 3) << "the highest index stays";
        d->ClearRandomWriteTargets();
    }
    d->DestroyComputeProgram(program);

    // Counters copy only from a buffer that has one.
    const ComputeBufferID counter = d->CreateComputeBufferID(), plain = d->CreateComputeBufferID(),
                          target = d->CreateComputeBufferID();
    // The last argument, 2, gives this buffer a counter; the two created with 0 have none.
    d->CreateComputeBuffer(counter, 4, 4, 2);
    d->CreateComputeBuffer(plain, 4, 4, 0);
    d->CreateComputeBuffer(target, 4, 4, 0);
    // Nines tell an untouched element apart from one that received a counter value of 0.
    const uint32_t filled[4] = {9, 9, 9, 9};
    d->SetComputeBufferData(target, filled, sizeof(filled));
    d->CopyComputeBufferCount(plain, target, 0);
    // Byte 8 is element 2 of the target. Element 0 would have been changed by the copy from the
    // plain buffer above, so its 9 shows that this copy was refused.
    d->CopyComputeBufferCount(counter, target, 8);
    uint32_t out[4] = {};
    d->GetComputeBufferData(target, out, sizeof(out));
    EXPECT_EQ(out[0], 9u);
    EXPECT_EQ(out[2], 0u) << "the counter (0) at byte 8";
    for (ComputeBufferID id : {counter, plain, target})
        d->DestroyComputeBuffer(id);
}

// Counts glMemoryBarrier calls to show when a write makes a later reader wait. Writes are stamped
// with a time, and a reader issues a barrier until its own barrier time has moved past that stamp.
TEST(ComputeGLES, BarriersFollowTheWriteTimes)
{
    Level3Device d;
    VELTO_REQUIRE_GL(d, "no OpenGL ES 3.1 context");
    ComputeProgramHandle* program =
        d->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kWriteImage), sizeof(kWriteImage) - 1);
    ASSERT_NE(program, nullptr);
    const TextureID texture = d->CreateTextureID();
    // A 4 by 4 image at 4 bytes per texel takes 64 bytes.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    d->UploadTexture2D(texture, kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);

    // Nothing pending: the dispatch issues no barrier and the clock stays; the image is stamped
    // clock + 1.
    d->SetBarrierClockForTests(5);
    d->SetRandomWriteTargetTexture(0, texture);
    std::vector<const char*> calls;
    d.GL().callLog = &calls;
    d->DispatchComputeProgram(program, 4, 4, 1);
    d.GL().callLog = nullptr;
    EXPECT_EQ(Count(calls, "glMemoryBarrier"), 0);
    EXPECT_EQ(d->GetImageWriteTime(texture), 6u);
    EXPECT_EQ(d->GetBarrierClock(), 5u);
    d->ClearRandomWriteTargets();

    // Sampling draws: a texture-fetch barrier at the first two (last fetch time 5, then 6), none at the third.
    int barriers[3];
    for (int draw = 0; draw < 3; ++draw)
    {
        calls.clear();
        d.GL().callLog = &calls;
        d->SetTexture(0, 0, 0, texture, kTexDim2D, 0.0f);
        // SetTexture makes the image a pending read and FlushBarriers acts on it, so the pair
        // stands in for a draw without needing a sampling program.
        d->FlushBarriers();
        d.GL().callLog = nullptr;
        barriers[draw] = Count(calls, "glMemoryBarrier");
    }
    EXPECT_EQ(barriers[0], 1);
    // The write stamp is 6, and a fetch time equal to it does not yet count as past it. That is
    // why the second read still issues a barrier and the third does not.
    EXPECT_EQ(barriers[1], 1);
    EXPECT_EQ(barriers[2], 0);

    // A dispatch whose flush issues a barrier: the image's next reader needs one barrier only.
    const ComputeBufferID buffer = d->CreateComputeBufferID();
    d->CreateComputeBuffer(buffer, 4, 4, 0);
    d->SetRandomWriteTargetBuffer(1, buffer);
    // The shader declares no storage buffer. Being bound as a random-write target is enough to
    // stamp the buffer as written by this dispatch.
    d->DispatchComputeProgram(program, 1, 1, 1); // the buffer's write time is now ahead of its barrier
    d->SetRandomWriteTargetTexture(0, texture);
    // The buffer is still bound in slot 1 and its earlier write is pending, so this dispatch
    // flushes a barrier before it runs. That is the difference from the first dispatch, which
    // found nothing pending.
    d->DispatchComputeProgram(program, 4, 4, 1); // storage barrier pending, issued by this flush
    d->ClearRandomWriteTargets();
    for (int draw = 0; draw < 2; ++draw)
    {
        calls.clear();
        d.GL().callLog = &calls;
        d->SetTexture(0, 0, 0, texture, kTexDim2D, 0.0f);
        d->FlushBarriers();
        d.GL().callLog = nullptr;
        barriers[draw] = Count(calls, "glMemoryBarrier");
    }
    EXPECT_EQ(barriers[0], 1);
    // One barrier is now enough, where the same image needed two after a dispatch that issued
    // none.
    EXPECT_EQ(barriers[1], 0);
    d->DestroyComputeBuffer(buffer);
    d->DestroyComputeProgram(program);
    d->DeleteTexture(texture);
}

// On a device without compute shaders the calls have to fail quietly: no program, no GL buffer
// behind the id, and a logged message in place of an indirect draw.
TEST(ComputeGLES, WithoutComputeNothingIsCreated)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    ASSERT_FALSE(gles.GL().caps.hasComputeShaders);
    EXPECT_EQ(gles->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kDouble), sizeof(kDouble) - 1), nullptr);
    const ComputeBufferID id = gles->CreateComputeBufferID();
    gles->CreateComputeBuffer(id, 4, 4, 0);
    // The id can be handed out without compute support, but it has no GL buffer, which a name of 0
    // reports.
    EXPECT_EQ(gles->GetComputeBufferName(id), 0u);
    TestConsoleCapture console;
    gles->DrawNullGeometryIndirect(5, id, 0);
    EXPECT_TRUE(console.Contains("Indirect draw without compute support"));
}

// Arguments are read only from a whole, aligned record inside the buffer; every refusal is
// logged and reaches no GL call.
TEST(ComputeGLES, AnIndirectDrawReadsOnlyWholeArgumentRecordsOfItsBuffer)
{
    Level3Device d;
    VELTO_REQUIRE_GL(d, "no OpenGL ES 3.1 context");
    const ComputeBufferID args = d->CreateComputeBufferID();
    // Two records of 16 bytes make the 32 bytes that the expected messages name.
    d->CreateComputeBuffer(args, 2, 16, 256);
    // Each record holds vertex count, instance count, first vertex and a reserved zero. With a
    // vertex count of 0 the accepted cases still issue the GL call but draw nothing.
    const int32_t records[8] = {0, 1, 0, 0, 0, 1, 0, 0};
    d->SetComputeBufferData(args, records, sizeof(records));
    struct Case
    {
        int topology;
        ComputeBufferID buffer;
        uint32_t offset;
        const char* error;
    };
    // Offset 16 is the last that fits, as 16 + 16 = 32. Offset 18 is not a multiple of 4, and 20
    // is aligned but would end at 36. The remaining refusals use a topology that has no mapping
    // and an id that was never created.
    for (const Case& c : {Case{5, args, 16, nullptr}, Case{0, args, 0, nullptr}, Case{5, args, 18, "offset 18 of 32"},
                          Case{5, args, 20, "offset 20 of 32"}, Case{2, args, 0, "bad topology 2"},
                          Case{5, args + 100, 0, "unknown argument buffer"}})
    {
        std::vector<const char*> calls;
        TestConsoleCapture console;
        d.GL().callLog = &calls;
        d->DrawNullGeometryIndirect(c.topology, c.buffer, c.offset);
        d.GL().callLog = nullptr;
        EXPECT_EQ(Count(calls, "glDrawArraysIndirect"), c.error ? 0 : 1) << c.offset << " " << c.topology;
        // Accepted cases carry a null error, and the left side of the test keeps it from reaching
        // Contains.
        EXPECT_TRUE(!c.error || console.Contains(c.error)) << c.error;
    }
    d->DestroyComputeBuffer(args);
    EXPECT_EQ(GLES_CALL(d.GL(), glGetError), GLenum(GL_NO_ERROR));
}

namespace
{
// Vertex, geometry (one triangle passed through) and fragment stages.
const char kGeometryProgram[] = "#ifdef VERTEX\n#version 320 es\nin vec4 in_POSITION0;\n"
                                "void main() { gl_Position = in_POSITION0; }\n#endif\n"
                                "#ifdef GEOMETRY\n#version 320 es\nlayout(triangles) in;\n"
                                "layout(triangle_strip, max_vertices = 3) out;\n"
                                "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } "
                                "EndPrimitive(); }\n#endif\n"
                                "#ifdef FRAGMENT\n#version 320 es\nprecision mediump float;\nout vec4 c;\n"
                                "void main() { c = vec4(1.0); }\n#endif\n";
} // namespace

// Compiles one three-stage program on two devices. At the lower level the geometry stage is left
// out and the program still gets created; at the higher one all three stages have to be present.
TEST(GeometryStageGLES, TheGeometryStageIsCompiledAtTheLevelsThatHaveIt)
{
    {
        // Level 2 (OpenGL ES 3.0): the geometry text is cut but not compiled.
        GLESTestDevice gles(16, 16);
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
        GpuProgramCreationOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program(
            static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kGeometryProgram, output)));
        ASSERT_NE(program, nullptr);
        // Stage index 3 is the geometry stage.
        EXPECT_FALSE(program->HasStage(3));
    }
    EAGLContext* context = EAGLContext::Create(3, nullptr, 16, 16);
    ASSERT_TRUE(context && EAGLContext::SetCurrentContext(context));
    {
        std::unique_ptr<GfxDeviceGLES> device(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(4)));
        ASSERT_NE(device, nullptr);
        // The device may settle on a lower level than the 4 requested, so the level it reports
        // decides whether the rest can run.
        if (device->GetGL().GetDeviceLevel() < 4)
            GTEST_SKIP() << "no OpenGL ES 3.2 level";
        GfxDevice* previous = GetUncheckedRealGfxDevice();
        // CreateGlslGpuProgramGLES takes no device argument, so both global device pointers are
        // set to this one for the time the program exists.
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
        {
            GpuProgramCreationOutput output;
            std::unique_ptr<GlslGpuProgramGLES> program(
                static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kGeometryProgram, output)));
            ASSERT_NE(program, nullptr);
            EXPECT_TRUE(program->IsSupported());
            EXPECT_TRUE(program->HasStage(3));
            GLint shaders = 0;
            GLES_CALL(device->GetGL(), glGetProgramiv, program->GetGLProgram(), GL_ATTACHED_SHADERS, &shaders);
            // A program loaded from a cached binary has no shader objects attached, so the count
            // of 3 is required only without that cache.
            EXPECT_TRUE(shaders == 3 || device->GetGL().caps.hasProgramBinaryCache) << "vertex, geometry and fragment";
        }
        // The globals are put back before the closing brace destroys the device, so they do not
        // point at a dead object. The program was already destroyed by the inner block, while its
        // device was still in place.
        SetGfxDevice(previous);
        SetRealGfxDevice(previous);
    }
    // The device is gone by now, so its context can be unbound and deleted.
    EAGLContext::SetCurrentContext(nullptr);
    delete context;
}

namespace
{
// Uses a different kind of resource at each binding: factors in block 1, input in buffer 2, output
// in buffer 3 and a counter at 0. Every invocation adds one to the counter, so its value is the
// number of invocations run.
const char kScaleByBlock[] = "#version 310 es\nlayout(local_size_x = 4) in;\n"
                             "layout(std140, binding = 1) uniform Params { vec4 scale; };\n"
                             "layout(std430, binding = 2) readonly buffer In { float v[]; } src;\n"
                             "layout(std430, binding = 3) buffer Out { float v[]; } dst;\n"
                             "layout(binding = 0, offset = 0) uniform atomic_uint hits;\n"
                             "void main() { uint i = gl_GlobalInvocationID.x; dst.v[i] = src.v[i] * scale.x;"
                             " atomicCounterIncrement(hits); }\n";
} // namespace

// Feeds a dispatch from a constant buffer and from explicit read and write resource lists, in
// place of loose uniforms and random-write targets. The counter values show when it is reset, and
// the results show which constant data was in effect.
TEST(ComputeGLES, ConstantBuffersAndResourcesFeedADispatch)
{
    Level3Device d;
    VELTO_REQUIRE_GL(d, "no OpenGL ES 3.1 context");
    ComputeProgramHandle* program =
        d->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kScaleByBlock), sizeof(kScaleByBlock) - 1);
    ASSERT_NE(program, nullptr);
    // The block holds a single vec4, which is 16 bytes.
    const uint32_t sizes[1] = {16};
    ComputeBufferID constants[1] = {};
    d->CreateComputeConstantBuffers(1, sizes, constants);
    ASSERT_NE(constants[0], 0);
    EXPECT_NE(d->GetComputeConstantBufferName(constants[0]), 0u);
    // The block's values sit at offset 16 of the caller's data.
    const float data[8] = {9, 9, 9, 9, 3, 0, 0, 0};
    const uint32_t offsets[1] = {16};
    const int32_t binds[1] = {1};
    // The 16 bytes taken at offset 16 start at data[4], so scale.x is 3. The leading nines would
    // show up as a factor of 9 if the offset were ignored.
    d->UpdateComputeConstantBuffers(1, constants, 1, sizeof(data), data, sizes, offsets, binds);

    const ComputeBufferID in = d->CreateComputeBufferID(), out = d->CreateComputeBufferID(),
                          count = d->CreateComputeBufferID();
    d->CreateComputeBuffer(in, 8, 4, 0);
    d->CreateComputeBuffer(out, 8, 4, 2); // with a counter
    d->CreateComputeBuffer(count, 1, 4, 0);
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d->SetComputeBufferData(in, values, sizeof(values));
    const ComputeBufferResource reads[1] = {{in, 2, -1}};
    // Binds the resources, runs eight invocations and returns the counter. The value goes through
    // a small buffer because GetComputeBufferData reads a buffer's elements, not its counter. The
    // reset flag belongs to the binding step, so it takes effect before the dispatch counts.
    auto dispatch = [&](int reset) {
        // The 3 is the shader's binding for Out and the following 0 is the binding of its counter,
        // matching the layout lines of the program.
        const ComputeWriteResource writes[1] = {{0, out, 3, 0, reset}};
        d->UpdateComputeResources(0, nullptr, 0, nullptr, 1, reads, 1, writes);
        d->DispatchComputeProgram(program, 2, 1, 1);
        uint32_t hits = 0;
        d->CopyComputeBufferCount(out, count, 0);
        d->GetComputeBufferData(count, &hits, 4);
        return hits;
    };
    EXPECT_EQ(dispatch(1), 8u);
    float result[8] = {};
    d->GetComputeBufferData(out, result, sizeof(result));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(result[i], 3.0f * values[i]) << i;
    // Without a reset the second run starts from the 8 left by the first and ends at 8 + 8 = 16.
    EXPECT_EQ(dispatch(0), 16u) << "the counter keeps counting unless reset";
    EXPECT_EQ(dispatch(1), 8u);

    // A clean buffer keeps its contents; a range past the data is refused with an error.
    const float other[4] = {5, 0, 0, 0};
    // The 0 in third place marks the buffer as unchanged, so the too-short array is not read at
    // all. Element 1 stays 2 * 3 = 6.
    d->UpdateComputeConstantBuffers(1, constants, 0, sizeof(other), other, sizes, offsets, binds);
    dispatch(1);
    d->GetComputeBufferData(out, result, sizeof(result));
    EXPECT_EQ(result[1], 6.0f);
    {
        TestConsoleCapture console;
        // Marked as changed, the same array is now checked: 16 bytes at offset 16 would end at 32,
        // but it holds just 16.
        d->UpdateComputeConstantBuffers(1, constants, 1, sizeof(other), other, sizes, offsets, binds);
        EXPECT_TRUE(console.Contains("asks for 16 bytes at offset 16 of 16"));
    }
    const int32_t unbound[1] = {-1};
    // An update with no data and a binding of -1 must pass without a GL error, which the check at
    // the end of the test confirms.
    d->UpdateComputeConstantBuffers(1, constants, 1, sizeof(data), nullptr, sizes, offsets, unbound);
    d->DestroyComputeConstantBuffers(1, constants);
    EXPECT_EQ(d->GetComputeConstantBufferName(constants[0]), 0u);
    d->DestroyComputeBuffer(in);
    d->DestroyComputeBuffer(out);
    d->DestroyComputeBuffer(count);
    d->DestroyComputeProgram(program);
    EXPECT_EQ(GLES_CALL(d.GL(), glGetError), GLenum(GL_NO_ERROR));
}

// Resolves a program that uses one of each resource kind, compares every list with the shader
// text, then alters the lists and resolves again in update mode to see what is replaced and what
// is kept.
TEST(ComputeGLES, ResolvedResourcesNameEveryUniformBlockTextureImageAndBuffer)
{
    Level3Device d;
    VELTO_REQUIRE_GL(d, "no OpenGL ES 3.1 context");
    // Every uniform is used in main, because GL may drop an unused one from the active list and it
    // would then not be reported.
    const char text[] = "#version 310 es\nlayout(local_size_x = 1) in;\n"
                        "layout(std140, binding = 2) uniform Params { vec4 tint; mat4 place; };\n"
                        "layout(std430, binding = 3) buffer Data { float v[]; } data;\n"
                        "layout(rgba8, binding = 1) writeonly uniform highp image2D target;\n"
                        "uniform highp sampler2D _Source;\n"
                        "uniform ivec2 _Size;\nuniform mat3 _Turn;\n"
                        "void main() { vec4 c = texture(_Source, vec2(0.5)) * tint * place[0];"
                        " data.v[0] = c.x + float(_Size.x) + _Turn[1].y; imageStore(target, ivec2(0), c); }\n";
    const bool madeRegistry = !PropertyNameRegistry::Exists();
    if (madeRegistry)
        PropertyNameRegistry::Create();
    // Destroys the registry when the test made it, also when a failed ASSERT returns early. A
    // registry that already existed is left for its owner.
    struct Registry
    {
        bool made;
        ~Registry()
        {
            if (made)
                PropertyNameRegistry::Destroy();
        }
    } registry{madeRegistry};
    ComputeProgramHandle* program = d->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), sizeof(text) - 1);
    ASSERT_NE(program, nullptr);
    ComputeProgramResources resources;
    std::vector<ComputeConstantBufferInfo> blocks;
    std::vector<ComputeUniformDesc> values;
    d->ResolveComputeProgramResources(program, resources, blocks, values, false);

    const int32_t size = FastPropertyName("_Size").index, turn = FastPropertyName("_Turn").index;
    // Only the two loose uniforms count as values. The sampler goes to the texture list and the
    // block's members stay with their block.
    ASSERT_EQ(values.size(), 2u);
    for (const ComputeUniformDesc& v : values)
    {
        EXPECT_GE(v.location, 0);
        if (v.name == size)
            EXPECT_TRUE(v.type == 1 && v.a == 1 && v.b == 2 && v.arraySize == 1);
        else
            EXPECT_TRUE(v.name == turn && v.type == 0 && v.a == 3 && v.b == 3);
    }
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, FastPropertyName("Params").index);
    EXPECT_EQ(blocks[0].binding, 2);
    // In std140 the vec4 takes 16 bytes and the mat4 four columns of 16, so 16 + 64 = 80.
    EXPECT_EQ(blocks[0].size, 80);
    ASSERT_EQ(blocks[0].members.size(), 2u);
    // For a block member the location field holds a byte offset: tint starts at 0 and place
    // follows at 16.
    for (const ComputeUniformDesc& m : blocks[0].members)
        EXPECT_EQ(m.location, m.name == FastPropertyName("tint").index ? 0 : 16) << "members carry their offsets";
    ASSERT_EQ(resources.textures.size(), 1u);
    EXPECT_EQ(resources.textures[0].name, FastPropertyName("_Source").index);
    EXPECT_EQ(resources.samplers.size(), 1u);
    ASSERT_EQ(resources.images.size(), 1u);
    EXPECT_EQ(resources.images[0].first, 1);
    ASSERT_EQ(resources.buffers.size(), 1u);
    EXPECT_EQ(resources.buffers[0].name, FastPropertyName("Data").index);
    EXPECT_EQ(resources.buffers[0].first, 3);

    // An update keeps the lists, replaces bindings by name, drops textures the program lacks and
    // keeps a known block's members.
    resources.textures.push_back({FastPropertyName("_Gone").index, 5, 7});
    resources.samplers.push_back({FastPropertyName("_Gone").index, 5, 7});
    // A wrong binding is planted so that the 3 found afterwards must come from the second resolve.
    resources.buffers[0].first = 9;
    // With one member removed, a count of 1 after the update shows that the known block's members
    // were not rebuilt.
    blocks[0].members.pop_back();
    d->ResolveComputeProgramResources(program, resources, blocks, values, true);
    EXPECT_EQ(resources.textures.size(), 1u);
    EXPECT_EQ(resources.samplers.size(), 1u);
    ASSERT_EQ(resources.buffers.size(), 1u);
    EXPECT_EQ(resources.buffers[0].first, 3);
    // Updating must not append the same uniforms again, which would give 4 entries.
    EXPECT_EQ(values.size(), 2u);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].members.size(), 1u);
    d->DestroyComputeProgram(program);
    EXPECT_EQ(GLES_CALL(d.GL(), glGetError), GLenum(GL_NO_ERROR));
}

namespace
{
// Each fragment of a full-target quad appends its window position.
const char kAppendProgram[] = "#ifdef VERTEX\n#version 310 es\nin vec4 _glesVertex;\nin vec4 _glesMultiTexCoord0;\n"
                              "void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }\n#endif\n"
                              "#ifdef FRAGMENT\n#version 310 es\nprecision highp float;\nout vec4 c;\n"
                              "layout(std430, binding = 1) buffer Spawned { vec2 at[]; };\n"
                              "layout(binding = 1, offset = 0) uniform highp atomic_uint spawned;\n"
                              "void main() { uint i = atomicCounterIncrement(spawned); if (int(i) < at.length()) at[i] = "
                              "gl_FragCoord.xy; c = vec4(0.0); }\n#endif\n";
// One white point per entry of the material's buffer, by vertex id.
const char kPointProgram[] = "#ifdef VERTEX\n#version 310 es\n"
                             "layout(std430, binding = 0) readonly buffer Points { vec2 at[]; };\n"
                             "void main() { gl_Position = vec4(at[gl_VertexID] / 16.0 * 2.0 - 1.0, 0.0, 1.0); "
                             "gl_PointSize = 1.0; }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 310 es\nprecision highp float;\nout vec4 c;\n"
                             "void main() { c = vec4(1.0); }\n#endif\n";
} // namespace

// A fragment stage appends through a random-write target, the count reaches the arguments, and an
// indirect draw of points reads the appended buffer through the program's storage block.
TEST(ComputeGLES, DrawsAppendThroughTheirCounterAndAnIndirectDrawReadsTheAppendedPoints)
{
    // The whole path needs a device with compute support, since storage blocks and atomic counters
    // are used from the vertex and fragment stages here.
    GLESTestDevice gles(16, 16, 3, true, 3);
    VELTO_REQUIRE_GL(gles && gles.GL().caps.hasComputeShaders, "no OpenGL ES 3.1 context");
    TexturedQuad quad(gles.Device());
    // The quad's own program output is released first, because the append program is created into
    // the same object.
    quad.output.Release();
    quad.program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kAppendProgram, quad.output)));
    ASSERT_TRUE(quad.program->IsSupported());
    GpuProgramCreationOutput pointOutput;
    std::unique_ptr<GlslGpuProgramGLES> points(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kPointProgram, pointOutput)));
    ASSERT_TRUE(points->IsSupported());
    // The storage block is reported as a buffer parameter under its block name, which is how the
    // material's buffer reaches the shader.
    ASSERT_EQ(pointOutput.parameters->GetBufferParams().size(), 1u);
    EXPECT_EQ(pointOutput.parameters->GetBufferParams()[0].name, ResolveShaderPropertyName("Points"));

    const ComputeBufferID spawned = gles->CreateComputeBufferID(), args = gles->CreateComputeBufferID();
    // There is room for 1024 positions of 8 bytes, and two draws append 512, so none is dropped by
    // the length test in the shader.
    gles->CreateComputeBuffer(spawned, 1024, 8, 2);
    gles->CreateComputeBuffer(args, 1, 16, 256);
    // The first field is the vertex count. It starts at 0 and is filled from the counter, while
    // the instance count of 1 stays.
    const int32_t record[4] = {0, 1, 0, 0};
    gles->SetComputeBufferData(args, record, sizeof(record));
    gles->BeginFrame();
    gles->SetViewport({0, 0, 16, 16});
    // Copies the counter to byte 0 of the arguments and reads it back. The copy is also what
    // prepares the later indirect draw, so the last call decides how many points it draws.
    auto count = [&] {
        int32_t out[4] = {};
        gles->CopyComputeBufferCount(spawned, args, 0);
        gles->GetComputeBufferData(args, out, sizeof(out));
        return out[0];
    };
    gles->SetRandomWriteTargetBuffer(1, spawned);
    // A quad over the 16 by 16 target runs 256 fragments, so two draws count to 512.
    quad.Draw();
    quad.Draw();
    gles->ClearRandomWriteTargets();
    EXPECT_EQ(count(), 512) << "two draws under one binding keep counting";
    gles->SetRandomWriteTargetBuffer(1, spawned);
    // The counter restarts, so this draw overwrites entries 0 to 255 with one position for each
    // pixel of the target.
    quad.Draw();
    gles->ClearRandomWriteTargets();
    EXPECT_EQ(count(), 256) << "setting the target again starts from 0";

    const float black[4] = {0, 0, 0, 1};
    // Clearing to black makes sure that any white pixel read later was put there by the points.
    gles->Clear(1, black, 1.0f, 0);
    std::vector<uint8_t> values(size_t(pointOutput.parameters->GetValuesSize()), 0);
    const int64_t buffer = spawned;
    // The program's one buffer parameter takes the last 8 bytes of the value block, where the
    // buffer's id is stored as a 64-bit integer.
    memcpy(values.data() + values.size() - 8, &buffer, 8);
    // The point program fills the first slot of each array; the remaining slots are null.
    GpuProgram* programs[kShaderStageCount] = {points.get()};
    const GpuProgramParameters* params[kShaderStageCount] = {pointOutput.parameters};
    const uint8_t* streams[kShaderStageCount] = {values.data()};
    gles->SetShadersThreadable(programs, params, streams);
    // Topology 5 draws points, and the record supplies 256 vertices. No vertex data is bound,
    // since the shader fetches positions by vertex id.
    gles->DrawNullGeometryIndirect(5, args, 0);
    for (int y : {0, 7, 15})
        for (int x : {0, 8, 15})
            EXPECT_EQ(gles.ReadPixel(x, y), 0xFFFFFFFFu) << x << "," << y << ": every appended position is drawn";
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), GLenum(GL_NO_ERROR));
    gles->DestroyComputeBuffer(spawned);
    gles->DestroyComputeBuffer(args);
}

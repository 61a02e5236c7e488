// Tests of GPU skinning's pose buffers on Mesa: capacities, the method chosen by the device's
// limits, the bone matrix layout, and no pose buffer at OpenGL ES 2.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/SkinPoseBufferGLES.h"

namespace
{
// Each element encodes its own place, so a swapped row, column or bone shows up as a wrong number:
// bone 2 with k = 7 writes 207 at row 1, column 3. The fourth row is not written, since the pose
// buffers never read it.
std::vector<Matrix4x4f> Bones(int count)
{
    std::vector<Matrix4x4f> bones(static_cast<size_t>(count));
    for (int b = 0; b < count; ++b)
        for (int k = 0; k < 12; ++k)
            bones[size_t(b)].Get(k / 4, k % 4) = float(b * 100 + k);
    return bones;
}

// Hands the pose buffer back to the device that made it. The device pointer is not owned, so the
// unique_ptr has to be declared after the test device and die before it.
struct PoseBufferDeleter
{
    GfxDeviceGLES* device;
    void operator()(GPUSkinPoseBuffer* b) const { device->DeleteGPUSkinPoseBuffer(b); }
};
} // namespace

TEST(SkinPoseBufferGLES, CapacityRoundsToEightAndTheMethodFollowsTheLimits)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GlesCaps& caps = gles.GL().caps;
    // The uniform array then takes fewer than (1024 / 4 - 10) / 3 = 82 bones. Capacity 80 fits,
    // while 81 bones round up to 88 and do not.
    caps.maxVertexUniformComponents = 1024;
    struct Case
    {
        int bones;
        bool uniformBuffers;
        uint32_t capacity;
        TFMethod::Kind kind;
    } cases[] = {
        {8, true, 8, TFMethod::kUniformArray},   {9, true, 16, TFMethod::kUniformArray},
        {80, true, 80, TFMethod::kUniformArray}, {81, true, 88, TFMethod::kUniformBuffer},
        {88, false, 88, TFMethod::kTexture},     {3, false, 8, TFMethod::kUniformArray},
    };
    for (const Case& c : cases)
    {
        // A new pose buffer for each case, because an existing one keeps its method for as long as
        // that supports the capacity, and the earlier case would decide the result.
        std::unique_ptr<GPUSkinPoseBuffer, PoseBufferDeleter> buffer(gles->CreateGPUSkinPoseBuffer(),
                                                                      PoseBufferDeleter{&gles.Device()});
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetBoneCount(), 0u);
        // Must be set before the update, which is where the method is chosen.
        caps.ffpUsesUniformBuffer = c.uniformBuffers;
        const std::vector<Matrix4x4f> bones = Bones(c.bones);
        gles->UpdateSkinPoseBuffer(buffer.get(), bones.data(), c.bones);
        EXPECT_EQ(buffer->GetBoneCount(), c.capacity) << c.bones;
        auto* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(buffer.get());
        ASSERT_NE(pose->GetMethod(), nullptr);
        EXPECT_EQ(pose->GetMethod()->GetKind(), c.kind) << c.bones;
    }

    // A method is kept while it holds the new capacity, and replaced when it does not.
    caps.ffpUsesUniformBuffer = true;
    std::unique_ptr<GPUSkinPoseBuffer, PoseBufferDeleter> buffer(gles->CreateGPUSkinPoseBuffer(),
                                                                  PoseBufferDeleter{&gles.Device()});
    auto* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(buffer.get());
    // 100 bones round up to 104, past the uniform array's limit of 82, so the first choice is the
    // uniform buffer.
    std::vector<Matrix4x4f> bones = Bones(100);
    gles->UpdateSkinPoseBuffer(buffer.get(), bones.data(), 100);
    const TFMethod* first = pose->GetMethod();
    EXPECT_EQ(first->GetKind(), TFMethod::kUniformBuffer);
    gles->UpdateSkinPoseBuffer(buffer.get(), bones.data(), 10);
    EXPECT_EQ(pose->GetMethod(), first) << "the uniform buffer holds 16 bones too";
    caps.ffpUsesUniformBuffer = false;
    // 30 bones give capacity 32, which differs from the 16 before. Support is asked about again
    // only when the capacity changes. The old method is deleted here, so the pointer in first must
    // not be used afterwards.
    gles->UpdateSkinPoseBuffer(buffer.get(), bones.data(), 30);
    EXPECT_EQ(pose->GetMethod()->GetKind(), TFMethod::kUniformArray);
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), GLenum(GL_NO_ERROR));
}

TEST(SkinPoseBufferGLES, BonesAreTheirMatricesFirstThreeRows)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    std::unique_ptr<GPUSkinPoseBuffer, PoseBufferDeleter> buffer(gles->CreateGPUSkinPoseBuffer(),
                                                                  PoseBufferDeleter{&gles.Device()});
    const std::vector<Matrix4x4f> bones = Bones(3);
    gles->UpdateSkinPoseBuffer(buffer.get(), bones.data(), 3);
    auto* method = static_cast<UniformTFMethod*>(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer.get())->GetMethod());
    ASSERT_EQ(method->GetKind(), TFMethod::kUniformArray);
    const std::vector<float>& values = method->GetValues();
    // Storage covers the capacity of 8 bones, not the 3 given, so only the first 36 floats are
    // compared below.
    ASSERT_EQ(values.size(), 8u * 12u);
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(values[size_t(b * 12 + k)], float(b * 100 + k));
}

TEST(SkinPoseBufferGLES, UniformBufferAndTextureMethodsUploadWithoutGLErrors)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GlLayerGLES& gl = gles.GL();
    const std::vector<Matrix4x4f> bones = Bones(20);
    {
        UniformBufferTFMethod method(gl);
        // From the second frame on, GetWriteBuffer releases the previous frame's buffer before it
        // acquires another.
        for (int frame = 0; frame < 3; ++frame)
        {
            float* out = method.GetWriteBuffer(24 * 12);
            ASSERT_NE(out, nullptr);
            out[0] = float(frame);
            // Unmaps the buffer, which has to happen before a draw may read it.
            method.Upload();
            method.Bind(0);
            method.EndDraw();
        }
        EXPECT_NE(method.GetBuffer(), nullptr);
    }
    {
        TextureTFMethod method(gl);
        const uint32_t first = method.GetCurrentTexture();
        // One frame more than the ring of three textures, so the last frame returns to the first
        // slot. That slot already has 24 rows and is refilled without being allocated again.
        for (int frame = 0; frame < 4; ++frame)
        {
            float* out = method.GetWriteBuffer(24 * 12);
            out[0] = float(frame);
            method.Upload();
            method.Bind(0);
            method.EndDraw();
        }
        // EndDraw advances the ring once a frame: 1, 2, 0, 1.
        EXPECT_EQ(method.GetRing(), 1);
        EXPECT_NE(method.GetCurrentTexture(), 0u);
        (void)first;
    }
    EXPECT_EQ(GLES_CALL(gl, glGetError), GLenum(GL_NO_ERROR));
}

TEST(SkinPoseBufferGLES, NoPoseBufferAtOpenGLES2)
{
    GLESTestDevice gles(16, 16, 2);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    EXPECT_EQ(gles->CreateGPUSkinPoseBuffer(), nullptr);
    // Both calls have to accept the null that creation returned, so a caller needs no check of its
    // own.
    gles->DeleteGPUSkinPoseBuffer(nullptr);
    gles->UpdateSkinPoseBuffer(nullptr, nullptr, 0);
}

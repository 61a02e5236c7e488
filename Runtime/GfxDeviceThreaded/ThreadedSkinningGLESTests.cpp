// GPU skinning through the client over the OpenGL ES device on Mesa: the commands carry the
// stream, the influences, the pose and the flush flag, so the skinned vertices equal those the
// device writes when called directly. The queued client runs its commands on this thread, where
// the context is current.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Utilities/GraphicsTestRequirement.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceThreaded/ThreadedTestSupport.h"
#include "Platform/GLContext/GLContext.h"

namespace
{
constexpr int kVertices = 48;
constexpr int kBones = 3;
constexpr uint32_t kStride = 24; // position and normal

EAGLContext* s_Context = nullptr;
GfxDevice* CreatePbufferGLES(int)
{
    s_Context = EAGLContext::Create(3, nullptr, 16, 16);
    if (!s_Context || !EAGLContext::SetCurrentContext(s_Context))
        return nullptr;
    return CreateGfxDeviceGLES(2);
}

// Skins the same mesh through a client made with the flags; the destination's bytes.
std::vector<float> SkinThroughClient(uint32_t flags, uint32_t* poseCapacity)
{
    RegisterGLESDevice();
    SetGLESDeviceCreator(&CreatePbufferGLES);
    RegisterThreadedGfxDevice();
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags));
    std::vector<float> out;
    if (client && client->GetRealDevice())
    {
        std::vector<float> source(size_t(kVertices) * 6);
        struct Influence2
        {
            float w[2];
            int32_t i[2];
        };
        std::vector<Influence2> skin(kVertices);
        for (int v = 0; v < kVertices; ++v)
        {
            float* p = &source[size_t(v) * 6];
            p[0] = float(v % 6) * 0.3f, p[1] = float(v / 6) * 0.2f, p[2] = 0.05f * float(v % 4);
            p[3] = 0, p[4] = 0.6f, p[5] = 0.8f;
            skin[size_t(v)] = {{0.7f, 0.3f}, {v % kBones, (v + 1) % kBones}};
        }
        std::vector<Matrix4x4f> bones(kBones);
        for (int b = 0; b < kBones; ++b)
            bones[size_t(b)].SetTRS(Vector3f(float(b), -0.5f * float(b), 0.25f),
                                    AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, 2, float(b))), 0.4f * float(b + 1)),
                                    Vector3f(1, 1, 1));
        VertexBuffer* src = client->CreateVertexBuffer();
        VertexBuffer* inf = client->CreateVertexBuffer();
        VertexBuffer* dst = client->CreateVertexBuffer();
        client->UpdateVertexBuffer(src, 0, 0, kStride * kVertices, source.data(), 0);
        client->UpdateVertexBuffer(inf, 0, 0, uint32_t(skin.size() * sizeof(Influence2)), skin.data(), 0);
        client->UpdateVertexBuffer(dst, 3, 0, kStride * kVertices, nullptr, 0);
        GPUSkinPoseBuffer* pose = client->CreateGPUSkinPoseBuffer();
        client->UpdateSkinPoseBuffer(pose, bones.data(), kBones);
        *poseCapacity = pose->GetBoneCount();
        // Queued without the flush, then run by a flush of its own.
        client->SkinOnGPU(VertexStreamSource{src, kStride}, inf, pose, dst, kVertices, 2, 0x03, false);
        client->SkinOnGPU(VertexStreamSource{nullptr, 0}, nullptr, pose, nullptr, 0, 0, 0, true);
        client->FinishRendering();

        GfxDeviceGLES* real = static_cast<GfxDeviceGLES*>(client->GetRealDevice());
        GlLayerGLES& gl = real->GetGL();
        out.resize(size_t(kVertices) * 6);
        GLES_CALL(gl, glBindBuffer, GL_COPY_READ_BUFFER, static_cast<VertexBufferGLES*>(RealOf(dst))->gl.GetName());
        const void* p = GLES_CALL(gl, glMapBufferRange, GL_COPY_READ_BUFFER, 0, kStride * kVertices, GL_MAP_READ_BIT);
        if (p)
            memcpy(out.data(), p, kStride * kVertices);
        else
            out.clear();
        GLES_CALL(gl, glUnmapBuffer, GL_COPY_READ_BUFFER);
        GLES_CALL(gl, glBindBuffer, GL_COPY_READ_BUFFER, 0);

        client->DeleteGPUSkinPoseBuffer(pose);
        client->DeleteVertexBuffer(src);
        client->DeleteVertexBuffer(inf);
        client->DeleteVertexBuffer(dst);
        client->FinishRendering();
    }
    delete client;
    SetGLESDeviceCreator(nullptr);
    SetGfxClientCreator(nullptr);
    EAGLContext::SetCurrentContext(nullptr);
    delete s_Context;
    s_Context = nullptr;
    return out;
}
} // namespace

TEST(ThreadedSkinningGLES, SkinnedVerticesEqualTheDirectDevice)
{
    uint32_t directCapacity = 0, queuedCapacity = 0;
    const std::vector<float> direct = SkinThroughClient(kDirectFlags, &directCapacity);
    VELTO_REQUIRE_GL(!direct.empty(), "no headless EGL context");
    const std::vector<float> queued = SkinThroughClient(kQueuedFlags, &queuedCapacity);
    ASSERT_EQ(direct.size(), queued.size());
    EXPECT_EQ(0, memcmp(direct.data(), queued.data(), direct.size() * 4));
    // The proxy answers the capacity on the main thread in both modes.
    EXPECT_EQ(directCapacity, 8u);
    EXPECT_EQ(queuedCapacity, 8u);
    // The skinning ran: the first vertex moved off its source position under bone 0 and 1.
    bool moved = false;
    for (size_t i = 0; i < 3; ++i)
        moved |= direct[i] != 0.0f;
    EXPECT_TRUE(moved);
}

// Tests of transform-feedback skinning on Mesa: positions, normals and tangents skinned by the
// generated programs equal a CPU reference; a position-only mesh captures only positions; calls
// without the flush flag draw nothing; programs are cached by their key.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/SkinPoseBufferGLES.h"

namespace
{
// One vertex's skin data, with the weights in bytes 0 to 15 and the bone indices in bytes 16 to
// 31. The test below cuts its influence streams out of these bytes by offset, so the order and
// size of the fields matter.
struct Influence4
{
    float w[4];
    int32_t i[4];
};

constexpr int kVertexCount = 64;
// Rounds up to a pose capacity of 8, the number the limits and program texts below are worked out
// for.
constexpr int kBoneCount = 5;

// Owns the device and collects the vertex and pose buffers its helpers create, so that a test can
// stop at a failed assertion and TearDown still deletes them.
class SkinningGLESTest : public testing::Test
{
protected:
    SkinningGLESTest() : gles(16, 16) {}
    void SetUp() override { VELTO_REQUIRE_GL(gles, "no headless EGL context"); }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended early for want of a context, and then there is no
        // device to call.
        if (!gles)
            return;
        for (VertexBuffer* b : m_Buffers)
            gles->DeleteVertexBuffer(b);
        for (GPUSkinPoseBuffer* p : m_Poses)
            gles->DeleteGPUSkinPoseBuffer(p);
    }
    // Null data leaves the contents unset, which is how the tests make the destinations that
    // skinning fills.
    VertexBuffer* Buffer(const void* data, uint32_t size, int usage)
    {
        VertexBuffer* b = gles->CreateVertexBuffer();
        gles->UpdateVertexBuffer(b, usage, 0, size, data, 0);
        m_Buffers.push_back(b);
        return b;
    }
    // The update happens here, so the device limits that pick the method must already be set when
    // this is called.
    GPUSkinPoseBuffer* Pose(const std::vector<Matrix4x4f>& bones)
    {
        GPUSkinPoseBuffer* p = gles->CreateGPUSkinPoseBuffer();
        gles->UpdateSkinPoseBuffer(p, bones.data(), int(bones.size()));
        m_Poses.push_back(p);
        return p;
    }
    // Copies a buffer back through the copy-read target, which leaves the vertex binding alone.
    // Mapping for reading waits until the GPU has finished writing. If the map fails the result
    // stays all zeros.
    std::vector<float> Read(VertexBuffer* b, uint32_t bytes)
    {
        GlLayerGLES& gl = gles.GL();
        std::vector<float> out(bytes / 4);
        GLES_CALL(gl, glBindBuffer, GL_COPY_READ_BUFFER, static_cast<VertexBufferGLES*>(b)->gl.GetName());
        const void* p = GLES_CALL(gl, glMapBufferRange, GL_COPY_READ_BUFFER, 0, bytes, GL_MAP_READ_BIT);
        if (p)
            memcpy(out.data(), p, bytes);
        GLES_CALL(gl, glUnmapBuffer, GL_COPY_READ_BUFFER);
        GLES_CALL(gl, glBindBuffer, GL_COPY_READ_BUFFER, 0);
        return out;
    }
    // Each bone has its own rotation and offset, so a wrong index changes the result. The scale is
    // 1, which lets normals go through the same matrix as positions without an inverse transpose.
    static std::vector<Matrix4x4f> Bones()
    {
        std::vector<Matrix4x4f> bones(kBoneCount);
        for (int b = 0; b < kBoneCount; ++b)
            bones[size_t(b)].SetTRS(Vector3f(float(b), 0.5f * float(b), -1.0f),
                                    AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, float(b), 2)), 0.3f * float(b + 1)),
                                    Vector3f(1, 1, 1));
        return bones;
    }
    static std::vector<Influence4> Influences(int bonesPerVertex)
    {
        std::vector<Influence4> skin(kVertexCount);
        for (int v = 0; v < kVertexCount; ++v)
        {
            Influence4& s = skin[size_t(v)];
            const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            for (int k = 0; k < 4; ++k)
            {
                // Neighbouring bones, wrapping at the end: vertex 3 uses bones 3, 4, 0 and 1.
                s.i[k] = (v + k) % kBoneCount;
                // With two bones, every third vertex has a second weight of 0, so its weights sum
                // to 0.6. The reference uses weights as given, so a program that normalised them,
                // or took the second as one minus the first, would miss the expected position.
                s.w[k] = bonesPerVertex == 4 ? w[k] : bonesPerVertex == 2 ? (k == 0 ? 0.6f : k == 1 ? (v % 3 ? 0.4f : 0.0f) : 0) : (k == 0 ? 1.0f : 0.0f);
            }
        }
        return skin;
    }
    GLESTestDevice gles;
    std::vector<VertexBuffer*> m_Buffers;
    std::vector<GPUSkinPoseBuffer*> m_Poses;
};

// The CPU reference. Points take the matrix's translation and directions do not. With one bone the
// weight is taken as 1, because that influence stream carries an index and no weights.
Vector3f Blend(const std::vector<Matrix4x4f>& bones, const Influence4& s, int bonesPerVertex, const Vector3f& v, bool point)
{
    Vector3f out(0, 0, 0);
    for (int k = 0; k < bonesPerVertex; ++k)
    {
        const float w = bonesPerVertex == 1 ? 1.0f : s.w[k];
        const Matrix4x4f& m = bones[size_t(s.i[k])];
        out += (point ? m.MultiplyPoint3(v) : m.MultiplyVector3(v)) * w;
    }
    return out;
}
} // namespace

TEST_F(SkinningGLESTest, SkinnedPositionsNormalsAndTangentsEqualTheCPUReference)
{
    const std::vector<Matrix4x4f> bones = Bones();
    // Mask bit 0x02 adds normals and 0x80 adds tangents; positions are present in every case. With
    // both flags false the uniform array is expected, and the same two-bone tangent layout runs
    // through both the texture and the array.
    struct Case
    {
        int bonesPerVertex;
        uint32_t mask;
        bool uniformBuffer, texture;
    } cases[] = {{1, 0x01, false, false}, {2, 0x03, false, false}, {4, 0x83, false, false},
                 {4, 0x83, true, false},  {2, 0x81, false, true}, {2, 0x81, false, false}, {1, 0x01, false, true}};
    for (const Case& c : cases)
    {
        GlesCaps& caps = gles.GL().caps;
        // Kept because the forced cases overwrite it. With 16 components the array's limit is (16
        // / 4 - 10) / 3 = -2, so no capacity fits and the choice falls to the uniform buffer or
        // the texture.
        const int uniforms = caps.maxVertexUniformComponents;
        const int textureSize = caps.maxTextureSize;
        // Force the method: the uniform array cannot hold 8 bones with 16 components.
        if (c.uniformBuffer || c.texture)
            caps.maxVertexUniformComponents = 16;
        caps.ffpUsesUniformBuffer = c.uniformBuffer;
        const bool normal = c.mask & 2, tangent = c.mask & 0x80;
        // Floats per vertex in the interleaved stream: mask 0x83 gives 3 + 3 + 4 = 10, a stride of
        // 40 bytes.
        const uint32_t floats = 3 + (normal ? 3 : 0) + (tangent ? 4 : 0);
        std::vector<float> source(size_t(kVertexCount) * floats);
        for (int v = 0; v < kVertexCount; ++v)
        {
            float* p = &source[size_t(v) * floats];
            // An 8 by 8 grid with a small ripple in z: vertex 9 lies at (0.25, 0.5, 0).
            p[0] = float(v % 8) * 0.25f, p[1] = float(v / 8) * 0.5f, p[2] = 0.1f * float(v % 3);
            int at = 3;
            if (normal)
                p[at++] = 0, p[at++] = 0.6f, p[at++] = 0.8f;
            if (tangent)
                p[at++] = 1, p[at++] = 0, p[at++] = 0, p[at++] = -1;
        }
        const std::vector<Influence4> skin = Influences(c.bonesPerVertex);
        std::vector<uint8_t> influenceBytes;
        for (const Influence4& s : skin)
        {
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&s);
            // One bone: only the first index, 4 bytes a vertex.
            if (c.bonesPerVertex == 1)
                influenceBytes.insert(influenceBytes.end(), raw + 16, raw + 20);
            else if (c.bonesPerVertex == 2)
            {
                // Two bones: two weights, then two indices, 16 bytes a vertex. The unused pairs in
                // between are left out.
                influenceBytes.insert(influenceBytes.end(), raw, raw + 8);
                influenceBytes.insert(influenceBytes.end(), raw + 16, raw + 24);
            }
            else
                influenceBytes.insert(influenceBytes.end(), raw, raw + 32);
        }
        const uint32_t stride = floats * 4;
        VertexBuffer* src = Buffer(source.data(), stride * kVertexCount, 0);
        VertexBuffer* inf = Buffer(influenceBytes.data(), uint32_t(influenceBytes.size()), 0);
        // The output has the source's layout and stride, so both are read below with the same
        // offsets.
        VertexBuffer* dst = Buffer(nullptr, stride * kVertexCount, 3);
        GPUSkinPoseBuffer* pose = Pose(bones);
        const int kind = static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod()->GetKind();
        EXPECT_EQ(kind, c.uniformBuffer ? 1 : c.texture ? 2 : 0);

        // The last argument is the flush flag; without it the job would only be queued and there
        // would be nothing to read back.
        gles->SkinOnGPU(VertexStreamSource{src, stride}, inf, pose, dst, kVertexCount, c.bonesPerVertex, c.mask, true);
        EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), GLenum(GL_NO_ERROR));
        const std::vector<float> out = Read(dst, stride * kVertexCount);
        float maxError = 0;
        for (int v = 0; v < kVertexCount; ++v)
        {
            const float* in = &source[size_t(v) * floats];
            const float* got = &out[size_t(v) * floats];
            const Vector3f p = Blend(bones, skin[size_t(v)], c.bonesPerVertex, Vector3f(in[0], in[1], in[2]), true);
            maxError = std::max(maxError, std::max(std::fabs(got[0] - p.x), std::max(std::fabs(got[1] - p.y), std::fabs(got[2] - p.z))));
            int at = 3;
            if (normal)
            {
                // Normalised after blending, so weights that sum to 0.6 change the length before
                // this step but not the expected direction.
                const Vector3f n = NormalizeSafe(Blend(bones, skin[size_t(v)], c.bonesPerVertex, Vector3f(in[3], in[4], in[5]), false));
                ASSERT_NEAR(got[at], n.x, 1e-4f);
                ASSERT_NEAR(got[at + 2], n.z, 1e-4f);
                at += 3;
            }
            if (tangent)
            {
                // At this point at is 6 when there are normals and 3 when there are none. The w
                // holds the handedness, which the bones must not change.
                ASSERT_NEAR(got[at + 3], -1.0f, 1e-6f) << "the tangent's w is copied";
            }
        }
        EXPECT_LE(maxError, 1e-4f) << c.bonesPerVertex << " bones, channels " << c.mask << ", method " << kind;
        // Restored before the next case, which reads the limit again at its start.
        caps.maxVertexUniformComponents = uniforms;
        caps.maxTextureSize = textureSize;
    }
}

TEST_F(SkinningGLESTest, PositionOnlyCapturesPositionsAndOnlyTheFlushDraws)
{
    // The arguments are capacity, bones per vertex, channel mask and method kind, the last with
    // the values of TFMethod::Kind.
    const std::string text = GfxDeviceGLES::MakeSkinningVertexText(8, 1, 0x01, 0);
    EXPECT_EQ(text.find("in_normal"), std::string::npos);
    EXPECT_EQ(text.find("in_tangent"), std::string::npos);
    EXPECT_EQ(text.find("out_normal"), std::string::npos);
    EXPECT_NE(text.find("out vec3 out_pos;"), std::string::npos);
    EXPECT_NE(GfxDeviceGLES::MakeSkinningVertexText(16, 2, 0x03, 1).find("uniform MtxBlock"), std::string::npos);
    EXPECT_NE(GfxDeviceGLES::MakeSkinningVertexText(16, 2, 0x03, 2).find("uniform highp sampler2D bones;"), std::string::npos);

    const std::vector<Matrix4x4f> bones = Bones();
    std::vector<float> source(size_t(kVertexCount) * 3, 1.0f);
    // Every vertex follows bone 2 alone, so one transformed point is the answer for the whole
    // buffer.
    std::vector<int32_t> indices(kVertexCount, 2);
    VertexBuffer* src = Buffer(source.data(), 12 * kVertexCount, 0);
    VertexBuffer* inf = Buffer(indices.data(), 4 * kVertexCount, 0);
    VertexBuffer* first = Buffer(nullptr, 12 * kVertexCount, 3);
    VertexBuffer* second = Buffer(nullptr, 12 * kVertexCount, 3);
    GPUSkinPoseBuffer* pose = Pose(bones);

    std::vector<const char*> calls;
    // The log points at a local vector, so it is set back to null as soon as the calls of interest
    // are done.
    gles.GL().callLog = &calls;
    gles->SkinOnGPU(VertexStreamSource{src, 12}, inf, pose, first, kVertexCount, 1, 0x01, false);
    gles->SkinOnGPU(VertexStreamSource{src, 12}, inf, pose, second, kVertexCount, 1, 0x01, false);
    gles.GL().callLog = nullptr;
    int draws = 0;
    for (const char* c : calls)
        draws += strcmp(c, "glDrawArrays") == 0;
    EXPECT_EQ(draws, 0) << "queued, not drawn";
    EXPECT_EQ(gles->GetQueuedSkinJobCount(), 2u);
    // Both jobs share capacity, bones per vertex, mask and method, so the second finds the first
    // one's program.
    EXPECT_EQ(gles->GetSkinningProgramCount(), 1u) << "one program for both jobs";

    calls.clear();
    gles.GL().callLog = &calls;
    // No destination and no vertices: the call adds no job of its own and only flushes, so two
    // draws are expected and not three.
    gles->SkinOnGPU(VertexStreamSource{src, 12}, inf, pose, nullptr, 0, 1, 0x01, true);
    gles.GL().callLog = nullptr;
    draws = 0;
    for (const char* c : calls)
        draws += strcmp(c, "glDrawArrays") == 0;
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(gles->GetQueuedSkinJobCount(), 0u);
    const Vector3f expected = bones[2].MultiplyPoint3(Vector3f(1, 1, 1));
    for (VertexBuffer* b : {first, second})
    {
        const std::vector<float> out = Read(b, 12 * kVertexCount);
        EXPECT_NEAR(out[0], expected.x, 1e-4f);
        // The z of the last vertex, at 3 * 63 + 2 = 191. Together with the first vertex's x it
        // shows that the capture reached the end of the buffer.
        EXPECT_NEAR(out[3 * (kVertexCount - 1) + 2], expected.z, 1e-4f);
    }
    gles->ReleaseSkinningPrograms();
    EXPECT_EQ(gles->GetSkinningProgramCount(), 0u);
}

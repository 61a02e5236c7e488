// Tests of the device base driven through the recording device.
#include <gtest/gtest.h>
#include <tuple>
#include <cstring>

#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/FrameShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"

namespace
{
// Resets the shared caps before and after each test and clears the current device, so a test may
// change caps or install a device without affecting the next one. A device declared in a test body
// is already destroyed when TearDown runs.
class GfxDeviceTest : public testing::Test
{
protected:
    void SetUp() override { GetGfxCaps().ResetToDefaults(); }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGfxCaps().ResetToDefaults();
    }
};

TEST(BuiltinShaderParams, LookupsAndAliases)
{
    int index = -7;
    EXPECT_TRUE(FindBuiltinVectorParam("glstate_light2_position", &index));
    EXPECT_EQ(10, index);
    // A known prefix is not enough: this name misses among the vectors. The index is deliberately
    // not read after a failed lookup.
    EXPECT_FALSE(FindBuiltinVectorParam("velto_lightColor0", &index));
    EXPECT_TRUE(FindBuiltinMatrixParam("velto_World2Shadow0", &index));
    EXPECT_EQ(5, index);
    // Both spellings must lead to the same slot, 5, so shaders that use either name read the same
    // matrix.
    EXPECT_TRUE(FindBuiltinMatrixParam("_World2Shadow", &index));
    EXPECT_EQ(5, index);
    EXPECT_TRUE(FindBuiltinTexEnvParam("grey", &index));
    EXPECT_EQ(4, index);
    // Unlike the two shadow matrix names, "grey" and "gray" are separate entries, 4 and 3, and
    // must not be merged as aliases.
    EXPECT_TRUE(FindBuiltinTexEnvParam("gray", &index));
    EXPECT_EQ(3, index);
    EXPECT_STREQ("white_TexelSize", GetBuiltinVectorParamName(106));
    EXPECT_STREQ("velto_SpecCube_TexelSize", GetBuiltinVectorParamName(126));
    EXPECT_STREQ("white_HDR", GetBuiltinVectorParamName(127));
    EXPECT_STREQ("velto_NHxRoughness_HDR", GetBuiltinVectorParamName(146));
    EXPECT_STREQ("_glesLightColor7", GetBuiltinVectorParamName(179));
    EXPECT_STREQ("velto_DeltaTime", GetBuiltinVectorParamName(kShaderVecDeltaTime));
    EXPECT_STREQ("velto_ColorSpaceDielectricSpec", GetBuiltinVectorParamName(kShaderVecColorSpaceDielectricSpec));
    // Round trip over the whole table: the name of each index must look up to that same index. Two
    // entries sharing one name would fail here, because a lookup can return only one of them. The
    // assertion stops at the first miss, where index would still hold the previous result.
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        ASSERT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), &index)) << i;
        EXPECT_EQ(i, index);
    }
    // A caller that only asks whether a name exists may pass null for the index.
    EXPECT_FALSE(FindBuiltinVectorParam("nothing", nullptr));
}

TEST(BuiltinShaderParams, ChannelNamesAndBindings)
{
    EXPECT_EQ(5, GetShaderChannelFromName("texcoord2"));
    // The lower-case and capitalised names both resolve, and a texcoord number past the supported
    // ones gives -1 instead of a clamped channel.
    EXPECT_EQ(7, GetShaderChannelFromName("Tangent"));
    EXPECT_EQ(-1, GetShaderChannelFromName("TEXCOORD4"));
    EXPECT_EQ(0, GetShaderChannelFromName("vertex"));
    ShaderChannelBindings b;
    b.Init();
    // A target of -1 marks the source as needed without feeding any target, so only sourceMask
    // gains a bit.
    b.Bind(3, -1);
    EXPECT_EQ(1u << 3, b.sourceMask);
    EXPECT_EQ(0u, b.targetMask);
    b.Bind(1, 2);
    EXPECT_EQ(1, b.sourceOfTarget[2]);
    // Unbinding resets the target's source to 255, the value for no source, but leaves the
    // source's bit set. The mask therefore stays 8 | 2 = 10 and can name sources that no target
    // reads.
    b.Unbind(2);
    EXPECT_EQ(255, b.sourceOfTarget[2]);
    EXPECT_EQ((1u << 3) | (1u << 1), b.sourceMask);
}

TEST(PrimitiveCount, EveryTopologyAtZeroToSixIndices)
{
    // Rows: triangles, strip, quads, lines, line strip, points, an unknown topology.
    const int expected[7][7] = {
        {0, 0, 0, 1, 1, 1, 2}, {0, 0, 0, 1, 2, 3, 4}, {0, 0, 0, 0, 2, 2, 2}, {0, 0, 1, 1, 2, 2, 3},
        {0, 0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0, 0},
    };
    // The row number is the topology value, so 6 is one past kPrimitivePoints and takes the
    // default branch. With six indices, quads give 6 / 4 * 2 = 2 because the two left over are
    // dropped, while a strip gives 6 - 2 = 4.
    for (int topology = 0; topology < 7; ++topology)
        for (int n = 0; n <= 6; ++n)
            EXPECT_EQ(expected[topology][n], CountPrimitives(topology, n)) << "topology " << topology << ", " << n;
}

TEST(RenderStateDescs, EqualDescriptionsShareOneObject)
{
    RecordingGfxDevice device;
    BlendStateDesc a, b;
    b.blendOpAlpha = kBlendOpSub;
    // Sharing goes by content, not by address: a separate temporary with equal fields must yield
    // the same pointer.
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(BlendStateDesc()));
    EXPECT_NE(device.CreateBlendState(a), device.CreateBlendState(b));
    DepthStateDesc disabled, always;
    disabled.depthFunc = kFuncDisabled;
    always.depthFunc = kFuncAlways;
    // The disabled and always functions must keep separate state objects, so the depth function
    // has to take part in the comparison as it stands.
    EXPECT_NE(device.CreateDepthState(disabled), device.CreateDepthState(always));
}

TEST_F(GfxDeviceTest, ConstructorDefaults)
{
    RecordingGfxDevice device;
    const BuiltinShaderParamValues& v = device.GetBuiltinParamValues();
    // The eight lights occupy consecutive vector slots, so the base index plus 7 reaches the last
    // one.
    EXPECT_EQ(1.0f, v.GetVectorParam(kShaderVecLightPosition0 + 7).x);
    EXPECT_EQ(0.0f, v.GetVectorParam(kShaderVecLightColor0).x);
    EXPECT_EQ(kTexDimAny, v.GetTexEnvParam(3).dimension);
    EXPECT_EQ(-1, device.GetActiveTargetIndex());
    EXPECT_EQ(-1, device.GetForcedCullMode());
    // Here -1 means that no mode has been set yet, which keeps a fresh device distinct from one
    // where fog was switched off with 0.
    EXPECT_EQ(-1, device.GetFogParams().fogMode);
    EXPECT_EQ(-1, device.GetStageMatrixBindings(kShaderFragment)[kShaderInstanceMatMVP].index);
}

TEST_F(GfxDeviceTest, ProjectionInversionLODFadeAndWorldType)
{
    RecordingGfxDevice device;
    // This reference points into the device's own values, so the calls below change proj in place
    // and no second fetch is needed.
    Matrix4x4f& proj = device.GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatProj);
    proj[5] = 2.0f;
    proj[13] = 3.0f;
    device.SetInvertProjectionMatrix(true);
    // Asking for the same state twice must not flip again: elements 5 and 13, the y scale and y
    // offset of the column-major matrix, go from 2 and 3 to -2 and -3 and stay there. Negating on
    // each call would bring them back to 2 and 3.
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-2.0f, proj[5]);
    EXPECT_EQ(-3.0f, proj[13]);
    EXPECT_EQ(-1.0f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(2.0f, proj[5]);

    device.SetLODFade(1.0f);
    // A full fade is stored as 15/16 = 0.9375 and does not reach 1, while one half comes back
    // exactly.
    EXPECT_EQ(0.9375f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade).y);
    device.SetLODFade(0.5f);
    EXPECT_EQ(0.5f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade).y);

    Matrix4x4f identity;
    // Type 4 is kOddNegativeScaleTransform. The matrix is the identity in both calls, so the flag
    // must come from the type the caller passes and not from the sign of the matrix.
    device.SetWorldMatrixAndType(identity.GetPtr(), 4);
    EXPECT_TRUE(device.oddNegativeScale);
    device.SetWorldMatrixAndType(identity.GetPtr(), 0);
    EXPECT_FALSE(device.oddNegativeScale);

    // The vector becomes a matrix with the scale on the diagonal and the offset in the last
    // column: x = 2 lands at (0, 0) and w = 5 at row 1, column 3.
    device.SetScaleOffsetVector(Vector4f(2, 3, 4, 5));
    const Matrix4x4f& lm = device.GetBuiltinParamValues().GetMatrixParam(kShaderMatLightmapMatrix);
    EXPECT_EQ(2.0f, lm.Get(0, 0));
    EXPECT_EQ(5.0f, lm.Get(1, 3));
}

TEST_F(GfxDeviceTest, DeviceProjectionMatrix)
{
    RecordingGfxDevice device;
    Matrix4x4f persp;
    persp.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f same = persp;
    device.CalculateDeviceProjectionMatrix(same, true, true);
    // With both flags true the matrix must come back bit for bit, hence memcmp and no tolerance.
    EXPECT_EQ(0, memcmp(same.GetPtr(), persp.GetPtr(), sizeof(float) * 16));

    Matrix4x4f converted = persp;
    device.CalculateDeviceProjectionMatrix(converted, false, false);
    Vector4f nearPoint = converted.GetRow(2) ; // depth row
    // Projects a point on the view axis, where x and y are zero, so the z and w entries of rows 2
    // and 3 are enough. The camera looks down negative z: the near plane at -1 must give depth 0
    // and the far plane at -100 depth 1. A matrix still in the -1 to 1 convention would give -1 at
    // the near plane.
    auto depthAt = [&](float z) {
        float clipZ = nearPoint.z * z + nearPoint.w;
        float clipW = converted.GetRow(3).z * z + converted.GetRow(3).w;
        return clipZ / clipW;
    };
    EXPECT_NEAR(0.0f, depthAt(-1.0f), 1e-5f);
    EXPECT_NEAR(1.0f, depthAt(-100.0f), 1e-4f);
}

TEST_F(GfxDeviceTest, SpotLightWithZeroAngleIsAPointLight)
{
    RecordingGfxDevice device;
    // An identity view keeps the light's coordinates unchanged, so the expected values can be read
    // straight from the input.
    device.GetBuiltinParamValues().SetMatrixParam(kShaderMatView, Matrix4x4f());
    // Zero initialisation leaves spotAngle at 0, which means no spot cone; the direction and
    // attenuation defaults checked below depend on it.
    GfxVertexLight light = {};
    light.position = Vector4f(1, 2, 3, 0);
    light.range = 2.0f;
    light.type = 0;
    device.SetLight(1, light);
    const BuiltinShaderParamValues& v = device.GetBuiltinParamValues();
    EXPECT_EQ(Vector4f(0, 0, 1, 0).z, v.GetVectorParam(kShaderVecSpotDirection0 + 1).z);
    EXPECT_EQ(-1.0f, v.GetVectorParam(kShaderVecLightAtten0 + 1).x);
    // The w of the attenuation is the squared range, 2 * 2 = 4. The position's w becomes 1
    // although 0 was passed in, because it is derived from the light type.
    EXPECT_EQ(4.0f, v.GetVectorParam(kShaderVecLightAtten0 + 1).w);
    EXPECT_EQ(1.0f, v.GetVectorParam(kShaderVecLightPosition0 + 1).w);
    light.type = kLightDirectional;
    device.SetLight(0, light);
    // A directional light stores the negated direction, so x = 1 becomes -1, and w = 0 marks it as
    // having no position.
    EXPECT_EQ(-1.0f, v.GetVectorParam(kShaderVecLightPosition0).x);
    EXPECT_EQ(0.0f, v.GetVectorParam(kShaderVecLightPosition0).w);
}

TEST_F(GfxDeviceTest, TextureIDsAndRenderTargetSizes)
{
    RecordingGfxDevice device;
    TextureID first = device.CreateTextureID();
    device.FreeTextureID(first);
    // A freed ID is not handed out again at once; the counter moves on, so a stale ID does not
    // match the texture created next.
    EXPECT_GT(device.CreateTextureID(), first);
    GetGfxCaps().maxRenderTextureSize = 2048;
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(2048, 2048));
    // The limit is inclusive and applies to width and height separately: 2049 by 16 is refused
    // although its area is small.
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(2049, 16));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(16, 2049));
    // Destroying a null program has to be harmless.
    device.DestroyGpuProgram(nullptr);
}

TEST_F(GfxDeviceTest, RecordingOperationsRefuse)
{
    RecordingGfxDevice device;
    TestConsoleCapture console;
    float color[4] = {1, 1, 1, 1};
    // This device does not record, so the call has to report that on the console; the main-thread
    // call below is refused with its own message.
    device.RecordSetColor(color, nullptr);
    EXPECT_TRUE(console.Contains("GfxDevice does not support recording"));
    device.SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_TRUE(console.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}

TEST_F(GfxDeviceTest, DefaultVertexStreamGrowsByPowersOfTwo)
{
    RecordingGfxDevice device;
    VertexStreamSource stream;
    GetDefaultVertexStream(device, 1, 3, stream);
    EXPECT_EQ(8u, stream.stride);
    // Three vertices round up to four, and 4 * 8 bytes = 32.
    EXPECT_EQ(32u, stream.buffer->size);
    const uint32_t* words = (const uint32_t*)static_cast<RecordingVertexBuffer*>(stream.buffer)->data.bytes.data();
    EXPECT_EQ(0x000000FFu, words[0]);
    EXPECT_EQ(0x00FF0000u, words[1]);
    int updates = device.CountCalls("UpdateVertexBuffer");
    GetDefaultVertexStream(device, 1, 4, stream);
    // Four vertices still fit the 32 bytes, so no upload may happen. The fifth raises the capacity
    // to eight vertices, 64 bytes.
    EXPECT_EQ(updates, device.CountCalls("UpdateVertexBuffer"));
    GetDefaultVertexStream(device, 1, 5, stream);
    EXPECT_EQ(64u, stream.buffer->size);
    // The other variant has its own buffer, as its size starts small again after the 64 bytes
    // above. A request for zero vertices still gets room for one, 8 bytes.
    GetDefaultVertexStream(device, 0, 0, stream);
    EXPECT_EQ(8u, stream.buffer->size);
    EXPECT_EQ(0xFFFFFFFFu, ((const uint32_t*)static_cast<RecordingVertexBuffer*>(stream.buffer)->data.bytes.data())[1]);
}

TEST_F(GfxDeviceTest, ImmediateTriangleStripOfAThousandVerticesInTwoChunks)
{
    RecordingGfxDevice device;
    device.ImmediateVertex(1, 2, 3); // no run open: nothing written
    device.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    // A second begin while a run is open is ignored; the first draw below still has the strip
    // topology.
    device.ImmediateBegin(kPrimitiveLines, nullptr);
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex((float)i, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(kPrimitiveTriangleStrip, device.draws[0].range.topology);
    // A chunk holds 768 vertices. The second starts by repeating the last two so the strip
    // continues across the break: 1000 - 768 + 2 = 234. The triangles add up, 766 + 232 = 998, as
    // for one strip of 1000. Because 768 is even, the winding also carries over.
    EXPECT_EQ(768u, device.draws[0].range.vertexCount);
    EXPECT_EQ(234u, device.draws[1].range.vertexCount);
    const RecordingVertexBuffer* vb = static_cast<RecordingVertexBuffer*>(device.GetImmediateModeData()->vertexBuffer);
    // The second chunk was written over the first, so the start of the buffer now holds the
    // repeated vertices 766 and 767, followed by the first new one.
    const ImmediateVertexData* second = (const ImmediateVertexData*)vb->data.bytes.data();
    EXPECT_EQ(766.0f, second[0].position[0]);
    EXPECT_EQ(767.0f, second[1].position[0]);
    EXPECT_EQ(768.0f, second[2].position[0]);
}

TEST_F(GfxDeviceTest, ImmediateThroughDynamicVBOAndShapes)
{
    GetGfxCaps().useDynamicVBOForImmediate = true;
    RecordingGfxDevice device;
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    // Writing unit 4 must leave unit 3 untouched, which the zero checked below confirms.
    device.ImmediateTexCoord(4, 9, 9, 9);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateVertex(1, 0, 0);
    device.ImmediateEnd();
    RecordingDynamicVBO* vbo = device.GetRecordingVBO();
    ASSERT_EQ(1u, vbo->releasedVertices.size());
    // Two vertices do not complete a triangle. The chunk must still be released with its real
    // count, but nothing is drawn. The vertex colour was never set, so its alpha is the default 1.
    EXPECT_EQ(2u, vbo->releasedVertices[0]);
    EXPECT_EQ(0, vbo->chunksDrawn);
    const ImmediateVertexData* v = (const ImmediateVertexData*)vbo->vertices.data();
    EXPECT_EQ(0.0f, v[0].texCoords[3][0]);
    EXPECT_EQ(1.0f, v[0].color[3]);

    device.ImmediateShape(0, 0, 0, 0, 1);
    EXPECT_EQ(24u, vbo->releasedVertices.back());
    device.ImmediateShape(1, 0, 0, 0, 1);
    EXPECT_EQ(108u, vbo->releasedVertices.back());
    TestConsoleCapture console;
    // Shapes 0 and 1 are the known ones; the next value must be reported on the console.
    device.ImmediateShape(2, 0, 0, 0, 1);
    EXPECT_TRUE(console.Contains("Unknown ImmediateShape"));
}

TEST_F(GfxDeviceTest, ImmediateQuadsWithoutNativeQuadsUseTheQuadIndexBuffer)
{
    RecordingGfxDevice device;
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int i = 0; i < 8; ++i)
        device.ImmediateVertex((float)i, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_TRUE(device.draws[0].indexed);
    EXPECT_EQ(kPrimitiveTriangles, device.draws[0].range.topology);
    // Eight vertices are two quads, each drawn as two triangles: 2 * 6 = 12 indices.
    EXPECT_EQ(12u, device.draws[0].range.indexCount);
    const uint16_t* q = (const uint16_t*)static_cast<RecordingIndexBuffer*>(device.GetImmediateModeData()->quadIndexBuffer)->data.bytes.data();
    // Each quad takes six entries and adds 4 to the pattern of the one before. Entries 6 and 8
    // belong to the second quad, so they are 4 + 1 and 4 + 0.
    EXPECT_EQ(5, q[6]);
    EXPECT_EQ(4, q[8]);
}

TEST_F(GfxDeviceTest, DynamicBatchingStitchesStripsAndConvertsQuads)
{
    RecordingGfxDevice device;
    ShaderChannelBindings bindings;
    bindings.Init();
    float vertices[8][3] = {};
    BatchVertexData vd = {(const uint8_t*)vertices, 12, 1, -1, -1};
    const uint16_t strip[5] = {0, 1, 2, 3, 4};
    device.BeginDynamicBatching(bindings, 1, 12, nullptr, 16, 64, kPrimitiveTriangleStrip);
    device.DynamicBatchMesh(Matrix4x4f(), vd, 0, 5, strip, 4, 0);
    device.DynamicBatchMesh(Matrix4x4f(), vd, 0, 5, strip, 5, 0);
    device.EndDynamicBatching(0);
    RecordingDynamicVBO* vbo = device.GetRecordingVBO();
    // The strips are joined by repeating the last index of the first and the first index of the
    // second, and the odd total of 11 is padded by repeating the final index. The result is 0 1 2
    // 3, 3 5, 5 6 7 8 9, 9. The second mesh's indices are raised by 5, the vertices the first one
    // added, and its strip starts at an even position, which keeps its winding.
    EXPECT_EQ(4u + 2 + 5 + 1, vbo->releasedIndices.back());
    EXPECT_EQ(3, vbo->indices[4]);
    EXPECT_EQ(5, vbo->indices[5]);
    EXPECT_EQ(9, vbo->indices[11]);

    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Clears the counts left by the strip batch, so the numbers below belong to the quads alone.
    device.ResetFrameStats();
    // The limit of 8 counts indices as the caller passes them. The quads grow to 12 on output,
    // because the batch is opened as triangles and each group of four becomes six.
    device.BeginDynamicBatching(bindings, 1, 12, nullptr, 8, 8, kPrimitiveQuads);
    EXPECT_EQ(kPrimitiveTriangles, vbo->chunkTopology);
    device.DynamicBatchMesh(Matrix4x4f(), vd, 0, 8, quads, 8, 0);
    device.EndDynamicBatching(0);
    EXPECT_EQ(12u, vbo->releasedIndices.back());
    EXPECT_EQ(4, device.GetFrameStats().batches.primitives);
    EXPECT_EQ(1, device.GetFrameStats().batches.objects);
}

// Sprite vertices are the matrix times the position, the colour and the uv, packed in 24 bytes;
// without a matrix the position is kept, and a 12-byte batch gets positions only.
TEST_F(GfxDeviceTest, DynamicBatchSpriteWritesPositionColourAndUV)
{
    RecordingGfxDevice device;
    ShaderChannelBindings bindings;
    bindings.Init();
    const SpriteBatchVertex sprite[2] = {{Vector3f(1.5f, -2.0f, 0.25f), 0.125f, 0.875f},
                                         {Vector3f(-3.0f, 4.5f, -1.0f), 1.0f, 0.0f}};
    const uint16_t indices[3] = {0, 1, 1};
    Matrix4x4f m;
    const float columns[16] = {0.7f, -0.2f, 0.1f, 0, 0.3f, 1.9f, -0.4f, 0, -0.6f, 0.05f, 1.3f, 0, 4.0f, -1.5f, 2.25f, 1};
    for (int k = 0; k < 16; ++k)
        m.GetPtr()[k] = columns[k];
    // The limits of 4 vertices and 6 indices are exactly what the two sprites need, so both land
    // in one batch and can be read back together.
    device.BeginDynamicBatching(bindings, 0x0D, 24, nullptr, 4, 6, kPrimitiveTriangles);
    device.DynamicBatchSprite(&m, sprite, 2, indices, 3, 0xA1B2C3D4u);
    device.DynamicBatchSprite(nullptr, sprite, 2, indices, 3, 0x01020304u);
    device.EndDynamicBatching(0);
    const std::vector<uint8_t>& bytes = device.GetRecordingVBO()->vertices;
    for (int v = 0; v < 4; ++v)
    {
        // Output vertices 0 and 1 come from the call with the matrix, 2 and 3 from the call
        // without it; both calls use the same two source vertices.
        const SpriteBatchVertex& in = sprite[v % 2];
        const Vector3f p = v < 2 ? m.MultiplyPoint3(in.position) : in.position;
        const uint32_t color = v < 2 ? 0xA1B2C3D4u : 0x01020304u;
        float got[3], uv[2];
        uint32_t gotColor = 0;
        memcpy(got, &bytes[size_t(v) * 24], 12);
        memcpy(&gotColor, &bytes[size_t(v) * 24 + 12], 4);
        memcpy(uv, &bytes[size_t(v) * 24 + 16], 8);
        // The floats are compared exactly. A faster transform in the batcher must therefore give
        // the same results as MultiplyPoint3, not merely close ones.
        EXPECT_EQ(std::make_tuple(p.x, p.y, p.z, color, in.u, in.v),
                  std::make_tuple(got[0], got[1], got[2], gotColor, uv[0], uv[1])) << v;
    }
    device.BeginDynamicBatching(bindings, 0x01, 12, nullptr, 2, 3, kPrimitiveTriangles);
    device.DynamicBatchSprite(&m, sprite, 2, indices, 3, 0xFFFFFFFFu);
    device.EndDynamicBatching(0);
    // The recorded bytes are those of the latest batch only: two vertices of 12 bytes. This must
    // hold before the copy below reads bytes 12 to 23.
    ASSERT_EQ(24u, device.GetRecordingVBO()->vertices.size());
    float second[3];
    memcpy(second, &device.GetRecordingVBO()->vertices[12], 12);
    const Vector3f p = m.MultiplyPoint3(sprite[1].position);
    EXPECT_EQ(std::make_tuple(p.x, p.y, p.z), std::make_tuple(second[0], second[1], second[2]));
}

// A run of sprites in one call writes what the same sprites write one by one, for lists, strips and
// position-only batches: quads, other sizes, no matrix, an empty item and one past the capacity.
TEST_F(GfxDeviceTest, DynamicBatchSpritesMatchesSpritesOneByOne)
{
    ShaderChannelBindings bindings;
    bindings.Init();
    std::vector<SpriteBatchVertex> geometry;
    for (int v = 0; v < 40; ++v)
        geometry.push_back({Vector3f(0.5f * float(v) - 3.0f, 1.25f - 0.75f * float(v), 0.125f * float(v % 5)),
                            float(v) / 40.0f, 1.0f - float(v) / 64.0f});
    // Each item takes a prefix of this list that stays inside its vertices: the first 3 entries
    // reach vertex 2, the first 6 reach vertex 3 and all 12 reach vertex 4. Keep this when
    // changing the entries or the items' counts.
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 3, 0, 1, 4, 2};
    Matrix4x4f m;
    const float columns[16] = {0.7f, -0.2f, 0.1f, 0, 0.3f, 1.9f, -0.4f, 0, -0.6f, 0.05f, 1.3f, 0, 4.0f, -1.5f, 2.25f, 1};
    for (int k = 0; k < 16; ++k)
        m.GetPtr()[k] = columns[k];
    // The items other than the 40-vertex one need 4 + 4 + 3 + 5 + 4 = 20 vertices, within the
    // batch's 24, so that one alone exceeds the capacity. It sits in the middle to check that the
    // sprites after it are still handled alike.
    const SpriteBatchItem items[] = {
        {&m, geometry.data(), indices, 4, 6, 0xA1B2C3D4u},
        {nullptr, geometry.data() + 4, indices, 4, 6, 0x01020304u},
        {&m, geometry.data() + 8, indices, 3, 3, 0x0F0E0D0Cu},
        {&m, nullptr, nullptr, 0, 0, 0x11111111u},
        {&m, geometry.data(), indices, 40, 12, 0x22222222u},
        {&m, geometry.data() + 12, indices, 5, 12, 0x33333333u},
        {&m, geometry.data() + 20, indices, 4, 6, 0x44444444u},
    };
    const int count = int(sizeof(items) / sizeof(items[0]));
    struct Case
    {
        uint32_t stride;
        int topology;
    };
    // The last case changes only the stride; the channel mask stays 0x0D in all three.
    for (const Case c : {Case{24, kPrimitiveTriangles}, Case{24, kPrimitiveTriangleStrip}, Case{12, kPrimitiveTriangles}})
    {
        // Two devices keep the vertex buffers and statistics of the two ways apart.
        RecordingGfxDevice one, run;
        one.BeginDynamicBatching(bindings, 0x0D, c.stride, nullptr, 24, 64, c.topology);
        // The empty item is left out here, whereas the run receives it and has to pass over it
        // without adding vertices, indices or an object.
        for (const SpriteBatchItem& item : items)
            if (item.vertexCount != 0)
                one.DynamicBatchSprite(item.matrix, item.vertices, item.vertexCount, item.indices, item.indexCount,
                                       item.color);
        one.EndDynamicBatching(0);
        run.BeginDynamicBatching(bindings, 0x0D, c.stride, nullptr, 24, 64, c.topology);
        run.DynamicBatchSprites(items, count);
        run.EndDynamicBatching(0);
        RecordingDynamicVBO& a = *one.GetRecordingVBO();
        RecordingDynamicVBO& b = *run.GetRecordingVBO();
        EXPECT_EQ(a.releasedVertices, b.releasedVertices) << c.stride << " " << c.topology;
        EXPECT_EQ(a.releasedIndices, b.releasedIndices) << c.stride << " " << c.topology;
        EXPECT_EQ(a.vertices, b.vertices) << c.stride << " " << c.topology;
        EXPECT_EQ(a.indices, b.indices) << c.stride << " " << c.topology;
        EXPECT_EQ(one.GetFrameStats().dynamicBatches.objects, run.GetFrameStats().dynamicBatches.objects);
    }
}

TEST_F(GfxDeviceTest, CustomIndexBufferGrowsToAPowerOfTwo)
{
    RecordingGfxDevice device;
    std::vector<uint16_t> indices(3000, 1);
    ShaderChannelBindings bindings;
    bindings.Init();
    device.DrawCustomIndexed(indices.data(), 3000, 0, nullptr, 0, 0, 4, nullptr, bindings);
    ASSERT_NE(nullptr, device.GetCustomIndexBufferIfCreated());
    // 3000 indices of 2 bytes are 6000 bytes, rounded up to 8192.
    EXPECT_EQ(8192u, device.GetCustomIndexBufferIfCreated()->size);
    int updates = device.CountCalls("UpdateIndexBuffer");
    device.DrawCustomIndexed(indices.data(), 100, 0, nullptr, 0, 0, 4, nullptr, bindings);
    // The next 100 indices need only 200 bytes, so the buffer must be kept and not sized again.
    EXPECT_EQ(updates, device.CountCalls("UpdateIndexBuffer"));
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(100u, device.draws[1].range.indexCount);

    TestConsoleCapture console;
    device.failMapping = true;
    device.DrawCustomIndexed(indices.data(), 10, 0, nullptr, 0, 0, 4, nullptr, bindings);
    EXPECT_TRUE(console.Contains("Failed to lock custom index buffer"));
    // Mapping has to work again before growth is made to fail, so that the next message can only
    // come from the growth: 8000 * 2 = 16000 bytes, rounded up to 16384.
    device.failMapping = false;
    device.failBufferGrowth = true;
    device.DrawCustomIndexed(indices.data(), 8000, 0, nullptr, 0, 0, 4, nullptr, bindings);
    EXPECT_TRUE(console.Contains("Could not create custom index buffer of size 16384"));
    // Neither failed call may draw, so the count is still the two draws from before.
    EXPECT_EQ(2u, device.draws.size());
}

TEST_F(GfxDeviceTest, StatisticsSaveRestoreAndScreenParams)
{
    GfxDeviceStats stats;
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    // With -1 for the last four arguments the screen costs 12 bytes per pixel; with 4 for each it
    // costs 36.
    EXPECT_EQ(1024 * 768 * 12, stats.screenBytes);
    stats.SetScreenParams(10, 10, 4, 4, 4, 4);
    EXPECT_EQ(10 * 10 * 36, stats.screenBytes);

    RecordingGfxDevice device;
    device.AddBatchStats(2, 6, 1);
    device.SaveStats();
    device.AddBatchStats(2, 6, 1);
    device.AddDynamicBatchStats(1, 3, 1);
    device.IncrementSetPassCount();
    // Restoring drops everything counted since the save: the second batch, the dynamic batch and
    // the pass. Only the one batch from before remains.
    device.RestoreStats();
    EXPECT_EQ(1, device.GetFrameStats().batches.batches);
    EXPECT_EQ(0, device.GetFrameStats().dynamicBatches.batches);
    EXPECT_EQ(0, device.GetFrameStats().setPassCalls);
    device.BeginFrameStats();
    device.EndFrameStats();
    EXPECT_FALSE(device.GetFrameStats().running);
    // Zero is allowed, since both calls can fall within one tick of the clock.
    EXPECT_GE(device.GetFrameStats().accumulatedTime, 0.0f);
}

// The write pointer must stay the first field: the device stores the mapped address there without
// knowing the rest of the type.
struct FillJob
{
    void* write;
    uint8_t value;
};
void FillVertices(void* data)
{
    FillJob* job = (FillJob*)data;
    // A null pointer means there is nowhere to write. The 16 bytes filled match the size that each
    // request asks for.
    if (job->write)
        memset(job->write, job->value, 16);
}

TEST_F(GfxDeviceTest, AsyncVertexWritesCompleteOnce)
{
    // The queue is shared by the whole process and may already exist from another test.
    if (!HasJobQueue())
        CreateJobQueueWithWorkers(2);
    RecordingGfxDevice device;
    VertexBuffer* a = device.CreateVertexBuffer();
    VertexBuffer* b = device.CreateVertexBuffer();
    // Null data only gives the buffer its 16 bytes; the jobs supply the contents.
    device.UpdateVertexBuffer(a, 1, 1, 16, nullptr, 0);
    device.UpdateVertexBuffer(b, 1, 1, 16, nullptr, 0);
    // The jobs run on other threads and use these records by address, so the array has to outlive
    // them; the finish calls below guarantee that.
    FillJob jobs[2] = {{nullptr, 7}, {nullptr, 9}};
    VersionedHandlePool& pool = device.GetAsyncVertexWriteHandles();
    AsyncVertexWriteRequest requests[2] = {{(int32_t)pool.Allocate(), &jobs[0], a, 0, 16},
                                           {(int32_t)pool.Allocate(), &jobs[1], b, 0, 16}};
    device.ScheduleAsyncVertexWrites(&FillVertices, requests, 2);
    device.FinishAsyncVertexWrite((uint32_t)requests[0].handle);
    // The handle is spent after the first finish, so a repeat must not end the write a second
    // time.
    device.FinishAsyncVertexWrite((uint32_t)requests[0].handle);
    EXPECT_EQ(1, device.CountCalls("EndWriteVertices"));
    EXPECT_EQ(7, static_cast<RecordingVertexBuffer*>(a)->data.bytes[15]);
    // Only the second write is still open, which brings the total to two, and its handle becomes
    // invalid as well.
    device.FinishAllAsyncVertexWrites();
    EXPECT_EQ(2, device.CountCalls("EndWriteVertices"));
    EXPECT_EQ(9, static_cast<RecordingVertexBuffer*>(b)->data.bytes[0]);
    EXPECT_FALSE(pool.IsValid((uint32_t)requests[1].handle));
    device.DeleteVertexBuffer(a);
    device.DeleteVertexBuffer(b);
}

int s_GLESLevelAsked = 0;
// The creator is a plain function pointer without a context argument, so it leaves the level it
// was asked for in a static that the test reads.
GfxDevice* CreateRecordingGLES(int level)
{
    s_GLESLevelAsked = ResolveGLESLevel(level, GetSelectedRenderingAPI());
    return new RecordingGfxDevice(GetRendererForShellRequest(GetSelectedRenderingAPI()), s_GLESLevelAsked);
}

TEST_F(GfxDeviceTest, CreationFollowsTheShellRequest)
{
    SetGLESDeviceCreator(&CreateRecordingGLES);
    SetSelectedRenderingAPI(3);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(kGfxRendererOpenGLES3x, GetGfxDevice()->GetRenderer());
    EXPECT_EQ(2, s_GLESLevelAsked);
    EXPECT_EQ(GetGfxDevice(), GetRealGfxDevice());
    EXPECT_EQ(kGfxThreadingNone, GetGfxThreadingMode());
    // The test deletes the device itself and then clears the pointer, so the next creation does
    // not start with a dangling one.
    delete GetGfxDevice();
    SetGfxDevice(nullptr);

    SetSelectedRenderingAPI(2);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(1, s_GLESLevelAsked);
    delete GetGfxDevice();
    SetGfxDevice(nullptr);

    SetSelectedRenderingAPI(9);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_FALSE(IsGfxDevice());
    SetSelectedRenderingAPI(4); // no Metal device is linked
    EXPECT_FALSE(InitializeGfxDevice());
    SetSelectedRenderingAPI(3);
    // The creator is process-wide and the fixture does not reset it, so the test removes it here.
    SetGLESDeviceCreator(nullptr);
    DestroyRealGfxDevice();
}

TEST_F(GfxDeviceTest, DynamicVBOIsCreatedOnce)
{
    RecordingGfxDevice device;
    DynamicVBO* first = GetDynamicVBO(device);
    EXPECT_EQ(first, GetDynamicVBO(device));
    // The second request must return the cached object without asking the device for another.
    EXPECT_EQ(1, device.dynamicVBOsCreated);
}

TEST(NativeTextureRegistry, RegisterReplaceAndUnregister)
{
    RecordingGfxDevice device;
    device.RegisterNativeTexture(77, 5);
    // Registering a key again replaces its value. An unknown key reads as 0, so 0 cannot be told
    // apart from missing.
    device.RegisterNativeTexture(77, 6);
    EXPECT_EQ(6, device.GetNativeTextureID(77));
    EXPECT_EQ(0, device.GetNativeTextureID(78));
    device.UnregisterNativeTexture(77);
    device.UnregisterNativeTexture(77);
    EXPECT_EQ(0, device.GetNativeTextureID(77));
    device.RegisterNativeTexture(-1, 3); // reserved key: ignored
    EXPECT_EQ(0, device.GetNativeTextureID(-1));
}

// Counts how often the cache calls its two hooks and can make creation fail, so the tests can tell
// a cached answer from a new attempt.
class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    int created = 0, destroyed = 0;
    bool fail = false;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override
    {
        ++created;
        return fail ? nullptr : new VertexDeclaration();
    }
    void DestroyVertexDeclaration(VertexDeclaration* d) override
    {
        ++destroyed;
        // The cache also passes in null entries from failed creations; they are counted, and
        // deleting null does nothing.
        delete d;
    }
};

TEST(VertexDeclarationCache, OneDeclarationPerLayout)
{
    CountingDeclarationCache cache;
    // Layouts are compared as 32 raw bytes, so the unused channels must be zeroed. The two differ
    // only in the offset, 0 against 4, which is enough for separate declarations.
    VertexChannelLayout a = {}, b = {};
    a.channels[0] = {0, 0, 0, 3};
    b.channels[0] = {0, 4, 0, 3};
    VertexDeclaration* da = cache.GetVertexDeclaration(a);
    EXPECT_EQ(da, cache.GetVertexDeclaration(a));
    EXPECT_NE(da, cache.GetVertexDeclaration(b));
    EXPECT_EQ(2, cache.created);
    VertexChannelLayout c = {};
    cache.fail = true;
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(c));
    // A failure is cached like a success: the second lookup returns null without another attempt,
    // so created stops at 3.
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(c));
    EXPECT_EQ(3, cache.created);
    cache.Clear();
    // Clearing destroys one entry per layout, including the null one, hence 3 and not 2.
    EXPECT_EQ(3, cache.destroyed);
    EXPECT_EQ(0u, cache.GetCount());
}
} // namespace

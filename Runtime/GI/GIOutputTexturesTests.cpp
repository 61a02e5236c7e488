/*
 * Checks the GI textures, the overlay's arithmetic and its drawing. The first tests call creators
 * and pure functions and compare exact values. The drawing tests install a device that keeps the
 * vertices and viewports it receives, so the order of the passes and the restored state can be
 * read back afterwards. The debug materials live for the whole process, which is why the
 * missing-shader test must run before a shader is registered and the fixture destroys the
 * materials after each of its tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// Covers both creators, including the texels, because callers rely on a new texture being black
// before the first GI result arrives.
TEST(GIOutputTexturesTest, SystemTexturesAndCubemapsStartHiddenAndBlack)
{
    Texture2D* texture = CreateGISystemTexture(8, 4, kTexFormatRGBA32, 2, "Velto GI SystemTex RGBM");
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Velto GI SystemTex RGBM", texture->GetName());
    EXPECT_EQ(kGITextureHideFlags, texture->GetHideFlags());
    EXPECT_EQ(2, texture->GetUsageMode());
    EXPECT_EQ(1, texture->CountMipmaps());
    const uint8_t* texels = texture->GetTextureData()->GetImageData(0);
    // 8 x 4 texels of four bytes each, 128 bytes in total.
    for (int i = 0; i < 8 * 4 * 4; ++i)
        ASSERT_EQ(0, texels[i]);
    DeleteObject(texture);

    Cubemap* cubemap = CreateGICubemap(16, kTexFormatRGBA32, 2, true);
    ASSERT_NE(nullptr, cubemap);
    EXPECT_STREQ("Velto GI cubemap", cubemap->GetName());
    EXPECT_EQ(6, cubemap->GetImageCount());
    EXPECT_GT(cubemap->CountMipmaps(), 1);
    const SharedTextureData* data = cubemap->GetTextureData();
    // Face 5 is the last one, so zeros here show that the clear reached beyond the first image.
    const uint8_t* last = data->GetImageData(5);
    for (int i = 0; i < data->GetImageSize(); ++i)
        ASSERT_EQ(0, last[i]);
    DeleteObject(cubemap);
}

TEST(GIOutputTexturesTest, DebugTextureFitsTheScreenShare)
{
    GIDebugTextureRects rects = ComputeGIDebugTextureRects(256, 128, 0.5f, Rectf(0, 0, 1000, 800));
    // The width is the limit here: 990.5 * 0.5 is cut to 495, half of that to 247 for the height,
    // and 247 / 0.5 gives 494. Doing the cuts in another order could move these values by a pixel.
    EXPECT_EQ((RectInt{5, 5, 494, 247}), rects.texture);
    EXPECT_EQ((RectInt{4, 4, 496, 249}), rects.border);
    rects = ComputeGIDebugTextureRects(256, 128, 0, Rectf(20, 0, 1000, 800));
    // Scale 0 keeps the texture's own size, and the screen's x of 20 moves the left edge to 25.
    EXPECT_EQ((RectInt{25, 5, 256, 128}), rects.texture);
    // A tall texture is limited by the screen's height.
    rects = ComputeGIDebugTextureRects(100, 1000, 1, Rectf(0, 0, 1000, 800));
    // The aspect is 10, so the width would allow 9900 rows while the height allows 790; the width
    // is then 790 / 10.
    EXPECT_EQ(790, rects.texture.height);
    EXPECT_EQ(79, rects.texture.width);
}

TEST(GIOutputTexturesTest, DebugTextureDecodeByKind)
{
    struct Case
    {
        int kind;
        bool gamma;
        float x, convert, staticUV1;
    };
    // Kind 2 appears in both colour spaces because the conversion flag depends on them; 5 and 6
    // differ in the decode value but share the static UV1; 0 stands for the kinds that keep the
    // defaults.
    for (Case c : {Case{2, true, 97, 1, 0}, Case{2, false, 97, 0, 0}, Case{3, true, 5, 1, 0}, Case{5, true, 5, 0, 1},
                   Case{6, true, -1, 0, 1}, Case{0, true, -1, 0, 0}})
    {
        const GIDebugTextureDecode d = GetGIDebugTextureDecode(c.kind, c.gamma);
        EXPECT_EQ(Vector4f(c.x, 1, 0, 0), d.decodeHDR) << c.kind;
        EXPECT_EQ(c.convert, d.convertToLinearSpace) << c.kind;
        EXPECT_EQ(c.staticUV1, d.staticUV1) << c.kind;
    }
}

namespace
{
// Compares bit-for-bit equal floats without a tolerance, which suits matrices that are saved and
// put back unchanged.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.GetPtr()[i] != b.GetPtr()[i])
            return false;
    return true;
}

// Keeps the immediate-mode vertices and viewports of the debug drawing.
class GIDebugDevice : public RecordingGfxDevice
{
public:
    void ImmediateVertex(float x, float y, float z) override
    {
        // Kept here and still forwarded, so the base class goes on recording the call as usual.
        vertices.push_back(Vector3f(x, y, z));
        RecordingGfxDevice::ImmediateVertex(x, y, z);
    }
    void SetViewport(const RectInt& r) override
    {
        viewports.push_back(r);
        RecordingGfxDevice::SetViewport(r);
    }
    void SetWireframe(bool wire) override { Record(wire ? "WireOn" : "WireOff"); }

    std::vector<Vector3f> vertices;
    std::vector<RectInt> viewports;
};
}  // namespace

// Runs first in its own process: no script mapper and no built-in file, so no debug shader.
TEST(GIDebugDrawingTest, MissingShadersDrawNothingAndRestoreTheDevice)
{
    GIDebugDevice device;
    SetGfxDevice(&device);
    // An odd viewport and a moved world matrix make a missed restore visible, since neither equals
    // a default.
    device.SetViewport(RectInt{1, 2, 30, 40});
    Matrix4x4f world;
    world.SetTranslate(Vector3f(3, 0, 0));
    device.SetWorldMatrix(world.GetPtr());
    Texture2D* texture = CreateGISystemTexture(8, 4, kTexFormatRGBA32, 0, "t");

    EXPECT_EQ(nullptr, GetGIDebugColorMaterial(ColorRGBA(1, 1, 1, 1)));
    DrawGIDebugTexture(texture, 0, nullptr, 2, 0.5f);
    DrawGIDebugBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // With no bindings from the getters neither the overlay nor the bounds may emit a vertex,
    // though both have already changed device state by then and must undo it.
    EXPECT_TRUE(device.vertices.empty());
    EXPECT_EQ((RectInt{1, 2, 30, 40}), device.GetViewport());
    EXPECT_TRUE(SameMatrix(world, device.GetWorldMatrix()));

    DeleteObject(texture);
    // The device is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
}

class GIDebugShaderTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        // The shaders must exist before a test asks for a debug material, as the getters look them
        // up by name.
        for (const char* resource :
             {"Unlit-Color.shader", "Internal-GIDebugTextureUV.shader", "Internal-GIDebugUV1sAsPositions.shader"})
            MakeShader(FindBuiltinShaderText(resource), true);
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        // Gives the overlay a known screen, the same 1000 x 800 as in the arithmetic test above.
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 1000, 800));
    }
    void TearDown() override
    {
        // The shared test device returns before the fixture's own device is destroyed with the
        // fixture.
        SetGfxDevice(&ShaderTestDevice());
        SetRealGfxDevice(&ShaderTestDevice());
        // Materials kept in their slots would otherwise outlive the shaders of this test and be
        // reused by the next one.
        CleanupGIDebugMaterials();
        ShaderTest::TearDown();
    }
    GIDebugDevice m_Device;
};

TEST_F(GIDebugShaderTest, LightmapSTSetsBothBuiltins)
{
    SetGIDebugLightmapST(Vector4f(0.5f, 0.25f, 0.1f, 0.2f));
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), values.GetVectorParam(kShaderVecLightmapST));
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), values.GetVectorParam(kShaderVecDynamicLightmapST));
    // The same vector the shaders look up by name.
    EXPECT_EQ(kShaderVecDynamicLightmapST, BuiltinVectorParamIndex("velto_DynamicLightmapST"));
}

TEST_F(GIDebugShaderTest, MaterialsApplyWithTheirShadersAndUVSetMinusOneHasNone)
{
    EXPECT_NE(nullptr, GetGIDebugColorMaterial(ColorRGBA(1, 0, 0, 1)));
    Texture2D* texture = CreateGISystemTexture(8, 4, kTexFormatRGBA32, 0, "t");
    EXPECT_NE(nullptr, GetGIDebugTextureMaterial(texture, 2, Vector4f(1, 1, 0, 0)));
    EXPECT_NE(nullptr, GetGIDebugUVLayoutMaterial(ColorRGBA(1, 1, 1, 1), Vector4f(2, 2, 0, 0), 1));
    EXPECT_EQ(Vector4f(2, 2, 0, 0), m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecDynamicLightmapST));
    // The refused call passes (3, 3, 0, 0), and the built-in still holds (2, 2, 0, 0) afterwards,
    // so -1 is turned away before anything is written.
    EXPECT_EQ(nullptr, GetGIDebugUVLayoutMaterial(ColorRGBA(1, 1, 1, 1), Vector4f(3, 3, 0, 0), -1));
    EXPECT_EQ(Vector4f(2, 2, 0, 0), m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecDynamicLightmapST));
    DeleteObject(texture);
}

TEST_F(GIDebugShaderTest, TextureOverlayDrawsBorderThenTextureAndRestoresTheDevice)
{
    m_Device.SetViewport(RectInt{0, 0, 1000, 800});
    const Matrix4x4f projection = m_Device.GetProjectionMatrix();
    Texture2D* texture = CreateGISystemTexture(256, 128, kTexFormatRGBA32, 0, "t");
    // Forgets the viewport set up above, so the list holds just what the overlay sets.
    m_Device.viewports.clear();
    DrawGIDebugTexture(texture, -1, nullptr, 2, 0.5f);
    // One for the border, one for the texture and one for the restore. With UV set -1 and no
    // renderer, no layout is drawn.
    ASSERT_EQ(3u, m_Device.viewports.size());
    // Flipped to the target when the device draws upside down.
    RectInt border{4, 4, 496, 249}, inner{5, 5, 494, 247};
    FlipRectForRenderTarget(m_Device, border);
    FlipRectForRenderTarget(m_Device, inner);
    EXPECT_EQ(border, m_Device.viewports[0]);
    EXPECT_EQ(inner, m_Device.viewports[1]);
    EXPECT_EQ((RectInt{0, 0, 1000, 800}), m_Device.GetViewport());
    EXPECT_TRUE(SameMatrix(projection, m_Device.GetProjectionMatrix()));
    // Two quads of four corners. Index 1 is the border's second corner and index 3 its last, which
    // pins the winding order.
    ASSERT_EQ(8u, m_Device.vertices.size());
    EXPECT_EQ(Vector3f(1, 0, 0), m_Device.vertices[1]);
    EXPECT_EQ(Vector3f(0, 1, 0), m_Device.vertices[3]);
    // Nothing without a texture.
    m_Device.viewports.clear();
    DrawGIDebugTexture(nullptr, 0, nullptr, 2, 0.5f);
    EXPECT_TRUE(m_Device.viewports.empty());
    DeleteObject(texture);
}

TEST_F(GIDebugShaderTest, BoundsAreTwelveEdgesOfTheGrownBox)
{
    // The matrix is moved to prove that it is restored, while the box's vertices must come out as
    // if it were the identity.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 5, 0));
    m_Device.SetWorldMatrix(world.GetPtr());
    DrawGIDebugBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // Twelve edges with two ends each.
    ASSERT_EQ(24u, m_Device.vertices.size());
    for (const Vector3f& v : m_Device.vertices)
        for (float c : {v.x, v.y, v.z})
            EXPECT_FLOAT_EQ(1.01f, std::fabs(c));
    // Bottom face first, verticals last.
    EXPECT_FLOAT_EQ(-1.01f, m_Device.vertices[0].y);
    // Vertices 0 to 7 are the bottom loop and 8 to 15 the top one. From 16 on, pairs run from
    // bottom to top, so 16 is low and 17 is high.
    EXPECT_FLOAT_EQ(1.01f, m_Device.vertices[8].y);
    EXPECT_FLOAT_EQ(-1.01f, m_Device.vertices[16].y);
    EXPECT_FLOAT_EQ(1.01f, m_Device.vertices[17].y);
    EXPECT_TRUE(SameMatrix(world, m_Device.GetWorldMatrix()));
}

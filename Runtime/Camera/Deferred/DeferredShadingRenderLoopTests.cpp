// The deferred shading path on the headless OpenGL ES device: the G-buffer lit by the lighting
// target, the forward leftovers, and the engine's own shading shaders under each light and cookie.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Deferred/DeferredTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Programs of one fragment text for OpenGL ES 3 (the G-buffer needs several outputs) and a plain
// colour for OpenGL ES 2.
std::string Es3Programs(const char* declarations, const char* body)
{
    // Both stages share this one text, split by the VERTEX and FRAGMENT macros, which is why the
    // fp block at the end holds nothing but the language markers. The uniforms are declared for
    // every program, so a body can use the ones it needs.
    std::string es3 = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                      "uniform highp mat4 glstate_matrix_mvp;\n"
                      "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                      "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp vec4 _Color;\nuniform lowp vec4 _LightColor;\n"
                      "uniform sampler2D _LightBuffer;\nuniform sampler2D _CameraGBufferTexture0;\n";
    es3 += std::string(declarations) + "void main() { " + body + " }\n#endif\n";
    const std::string es2 = Stage(false);
    return "Program \"vp\" { SubProgram \"gles3 \" { \"" + es3 + "\" } SubProgram \"gles \" { \"" + es2 +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

class DeferredShadingTest : public DeferredLightingTest
{
protected:
    void SetUp() override
    {
        // When m_GLES is null after the base set-up, the rest is skipped and the capabilities stay
        // untouched.
        DeferredLightingTest::SetUp();
        if (m_GLES == nullptr)
            return;
        // Set before any shader is built: passes for the shading path are dropped otherwise.
        m_SavedShading = GetGfxCaps().supportsDeferredShading;
        // The capabilities are shared by the whole process, so the old value is saved above and
        // put back in TearDown.
        GetGfxCaps().supportsDeferredShading = true;
        m_Camera->SetRenderingPath(3);
    }
    void TearDown() override
    {
        // Mirrors the test in SetUp: without a device nothing was saved, and restoring would write
        // the member's default false over the real value.
        if (m_GLES != nullptr)
            GetGfxCaps().supportsDeferredShading = m_SavedShading;
        DeferredLightingTest::TearDown();
    }
    // Albedo into target 0, the lighting target starts white (no light).
    Shader& GBufferShader()
    {
        // The lighting target has to start at 1, because the test's light pass multiplies into it:
        // white times a blue light gives (0, 0, 1), whereas a black start would stay black under
        // any light.
        const std::string pass =
            std::string("Pass {\nTags { \"LightMode\"=\"Deferred\" }\n") + kOpaqueState +
            Es3Programs("layout(location = 0) out mediump vec4 o0;\nlayout(location = 1) out mediump vec4 o1;\n"
                        "layout(location = 2) out mediump vec4 o2;\nlayout(location = 3) out mediump vec4 o3;\n",
                        "o0 = _Color; o1 = vec4(0.0); o2 = vec4(0.5, 0.5, 1.0, 1.0); o3 = vec4(1.0);") +
            "}\n";
        return MakeShader(ShaderText("Test/GBuffer", "\"Queue\"=\"Geometry\"", pass));
    }
    // Pass 0 multiplies the light colour into the lighting target; pass 1 is albedo x lighting.
    void InstallShadingShader()
    {
        const std::string light = std::string("Pass {\nZWrite Off ZTest Always Cull Off Blend DstColor Zero\n") +
                                  Es3Programs("out mediump vec4 fragColor;\n", "fragColor = _LightColor;") + "}\n";
        // Dividing by 32 fits the 32 x 32 frame: the pixel with x = 16 has its centre at 16.5 / 32
        // = 0.516. A frame of another size needs another divisor.
        const std::string final = std::string("Pass {\nZWrite Off ZTest Always Cull Off\n") +
                                  Es3Programs("out mediump vec4 fragColor;\n",
                                              "vec2 uv = gl_FragCoord.xy / 32.0; fragColor = "
                                              "texture(_CameraGBufferTexture0, uv) * texture(_LightBuffer, uv);") +
                                  "}\n";
        // A shader set here is taken by GetShadingMaterial before it looks for the built-in one.
        m_Settings->m_Deferred.m_Shader = &MakeShader(ShaderText("Test/Shading", "", light + final));
    }
    bool m_SavedShading = false;
};
} // namespace

TEST_F(DeferredShadingTest, TheGBufferAlbedoIsLitByTheLightingTargetAndLeftoversDrawForward)
{
    // The left quad has a deferred pass and is lit: albedo (1, 1, 1) times light (0, 0, 1) is
    // blue. The right one has none, lands in the leftovers and shows its own green, untouched by
    // the blue light.
    InstallShadingShader();
    AddLight(Light::kDirectional, Vector3f(0, 0, -5), ColorRGBA(0, 0, 1, 1));
    Velto::Material& white = MakeMaterial(GBufferShader(), ColorRGBA(1, 1, 1, 1));
    Velto::Material& green = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-3, 0, 0), {white.GetInstanceID()}).Place(Vector3f(-3, 0, 0), 6.0f);
    Add(2, Vector3f(3, 0, 0), {green.GetInstanceID()}).Place(Vector3f(3, 0, 0), 6.0f);
    Render();
    // Columns 8 and 24 are the middles of the left and right halves of the frame.
    const uint32_t left = Pixel(8, 16), right = Pixel(24, 16);
    // Shift 24 reads red, 16 green and 8 blue.
    EXPECT_LT(Channel(left, 24), 16) << std::hex << left;
    EXPECT_GT(Channel(left, 8), 240) << std::hex << left;
    EXPECT_GT(Channel(right, 16), 240) << std::hex << right;
    EXPECT_LT(Channel(right, 8), 16) << std::hex << right;
}

TEST_F(DeferredShadingTest, WithoutAShadingShaderNothingOpaqueIsDrawnAndWithoutLightsTheAlbedoShows)
{
    Velto::Material& gray = MakeMaterial(GBufferShader(), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Add(1, Vector3f(0, 0, 0), {gray.GetInstanceID()}).Place(Vector3f(0, 0, 0), 20.0f);
    // No shading shader is set yet, so the loop returns before the G-buffer and the centre stays
    // black.
    Render();
    EXPECT_LT(Channel(Pixel(16, 16), 24), 8) << std::hex << Pixel(16, 16);
    InstallShadingShader();
    // Only the setting has changed since the first frame, so this also shows that the shader is
    // looked up again for each render.
    Render();
    // With no light the lighting target keeps its white, so albedo 0.5 comes through unchanged:
    // 0.5 * 255 = 127.5, about 128.
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 128, 3) << std::hex << Pixel(16, 16);
}

namespace
{
// A 4 x 4 cookie: opaque on its right half (u above 0.5), clear on the left.
Texture2D& HalfCookie(std::vector<Object*>& assets)
{
    Texture2D* t = Object::Produce<Texture2D>(MemoryLabel::Texture);
    assets.push_back(t);
    t->Reset();
    t->InitTexture(4, 4, kTexFormatRGBA32);
    uint8_t* data = t->GetTextureData()->GetData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Four bytes per texel in rows of four: texel (2, 1) starts at (1 * 4 + 2) * 4 = 24.
            uint8_t* p = data + (y * 4 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            // Only alpha varies; the colour is white throughout, so a difference between the
            // halves comes from alpha alone.
            p[3] = x >= 2 ? 255 : 0;
        }
    t->SetFilterMode(0);
    t->Apply(false, false);
    return *t;
}

// The 32 x 32 frame as a binary PPM in $VELTO_TEST_FRAMES, to look at.
void WriteFrame(const std::function<uint32_t(int, int)>& pixel, const std::string& name)
{
    // Writing is optional: without the variable, or when the file cannot be opened, nothing is
    // reported and the test's outcome does not change.
    const char* dir = std::getenv("VELTO_TEST_FRAMES");
    if (dir == nullptr)
        return;
    std::string bytes = "P6\n32 32\n255\n";
    // PPM stores the top row first, so y runs downwards from 31.
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x)
        {
            const uint32_t p = pixel(x, y);
            // The cast keeps the low eight bits, so 0x11223344 gives the bytes 11, 22 and 33, and
            // alpha is dropped.
            bytes += char(p >> 24);
            bytes += char(p >> 16);
            bytes += char(p >> 8);
        }
    if (FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
} // namespace

// The engine's own deferred shading shaders over a diffuse plane, one light at a time, in low and
// high range: lit where the forward path lights it, the ambient colour where no light reaches.
TEST_F(DeferredShadingTest, TheBuiltinShadersLightAPlaneUnderEachLightTypeAsTheForwardPathDoes)
{
    if (!GetGfxCaps().hasDepthStencilTexture)
        GTEST_SKIP() << "the light pass reads the scene depth";
    // The settings get no shader of their own in this test, so the shading shader has to be found
    // under this name.
    m_Mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-DeferredShading.shader")),
                        "Hidden/Internal-DeferredShading");
    Shader& diffuse = MakeShader(FindBuiltinShaderText("Normal-Diffuse.shader"));
    ASSERT_TRUE(diffuse.IsSupported());
    m_Renderers.push_back(std::make_unique<LitQuadRenderer>(
        Vector3f(0, 0, 0), MakeMaterial(diffuse, ColorRGBA(1, 1, 1, 1)).GetInstanceID(), m_GLES->Device()));
    m_Renderers.back()->Place(Vector3f(0, 0, 0), 6.0f);
    GetRendererScene().AddRenderer(m_Renderers.back().get());
    // Appears on the plane as 0.2, and 0.2 * 255 = 51 is the value expected below wherever no
    // light reaches.
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    m_GLES->Device().SetAmbient(ambient);
    // Samples are given as points on the plane z = 0 and projected by the camera, so they follow
    // the view and not fixed pixels.
    const auto pixelAt = [&](float x, float y) {
        const Vector3f p = m_Camera->WorldToScreenPoint(Vector3f(x, y, 0));
        return Pixel(int(p.x), int(p.y));
    };
    // At (1.5, 0) the point light is sqrt(1.5² + 0.5²) = 1.58 away, beyond its range of 1.2. The
    // spot light is 2.5 away, within its range of 4, so there it is the cone that must leave the
    // sample dark: it lies about 37 degrees off the axis.
    const struct
    {
        const char* name;
        int type;
        Vector3f position;
        float range;
        ColorRGBA color;
        bool litAside;  // does the light reach (1.5, 0)?
    } cases[] = {{"point", Light::kPoint, Vector3f(0, 0, -0.5f), 1.2f, ColorRGBA(1, 0, 0, 1), false},
                 {"spot", Light::kSpot, Vector3f(0, 0, -2), 4.0f, ColorRGBA(0, 1, 0, 1), false},
                 {"directional", Light::kDirectional, Vector3f(0, 0, -5), 1.0f, ColorRGBA(0, 0, 1, 1), true}};
    for (const auto& c : cases)
        for (bool hdr : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (hdr ? " hdr" : " ldr"));
            Light& light = AddLight(c.type, c.position, c.color);
            light.m_Range = c.range;
            // Comes after the range is set, so that values derived from it match.
            light.Precalc();
            m_Camera->SetHDR(hdr);
            // Set again on each round, because the forward half below leaves the camera on path 1.
            m_Camera->SetRenderingPath(3);
            Render();
            WriteFrame([&](int x, int y) { return Pixel(x, y); }, std::string("deferred-shading-") + c.name + (hdr ? "-hdr" : ""));
            // The centre under the light, a point to the side, and one near the plane's corner.
            const uint32_t deferred[3] = {pixelAt(0, 0), pixelAt(1.5f, 0), pixelAt(2.8f, 2.8f)};
            // The same scene and light drawn by the forward path give the reference values.
            m_Camera->SetRenderingPath(1);
            Render();
            const uint32_t forward[3] = {pixelAt(0, 0), pixelAt(1.5f, 0), pixelAt(2.8f, 2.8f)};
            // The light's own channel at the centre; the ambient 0.2 elsewhere.
            const int shift = c.color.r > 0.5f ? 24 : c.color.g > 0.5f ? 16 : 8;
            EXPECT_GT(Channel(deferred[0], shift), 200) << std::hex << deferred[0];
            // Unlit samples may lie between 39 and 63; the directional light reaches the whole
            // plane and saturates its channel.
            EXPECT_NEAR(Channel(deferred[2], shift), c.litAside ? 255 : 51, 12) << std::hex << deferred[2];
            EXPECT_NEAR(Channel(deferred[1], shift), c.litAside ? 255 : 51, 12) << std::hex << deferred[1];
            // Each light has a single pure colour, so the other two channels at the centre hold
            // ambient alone.
            for (int other : {24, 16, 8})
            {
                if (other == shift)
                    continue;
                EXPECT_NEAR(Channel(deferred[0], other), 51, 12) << std::hex << deferred[0];
            }
            for (int i = 0; i < 3; ++i)
                for (int s : {24, 16, 8})
                    EXPECT_NEAR(Channel(deferred[i], s), Channel(forward[i], s), 24)
                        << "sample " << i << ": deferred " << std::hex << deferred[i] << ", forward " << forward[i];
            // Each round needs its light alone in the scene. The object is destroyed first, while
            // the list still holds the pointer to it, and then the entry is removed.
            DestroyGameObjectHierarchy(*m_Lights.back());
            m_Lights.pop_back();
        }
    m_Camera->SetHDR(false);
}

// A cookie's clear part leaves its side of the plane unlit: projected through a spot light's cone,
// laid over the world by a directional light's cookie size, and around a point light by a cube
// whose +x face alone is opaque.
TEST_F(DeferredShadingTest, TheBuiltinLightPassShowsSpotDirectionalAndPointCookies)
{
    if (!GetGfxCaps().hasDepthStencilTexture)
        GTEST_SKIP() << "the light pass reads the scene depth";
    m_Mapper->AddShader(&MakeShader(FindBuiltinShaderText("Internal-DeferredShading.shader")),
                        "Hidden/Internal-DeferredShading");
    Shader& diffuse = MakeShader(FindBuiltinShaderText("Normal-Diffuse.shader"));
    m_Renderers.push_back(std::make_unique<LitQuadRenderer>(
        Vector3f(0, 0, 0), MakeMaterial(diffuse, ColorRGBA(1, 1, 1, 1)).GetInstanceID(), m_GLES->Device()));
    m_Renderers.back()->Place(Vector3f(0, 0, 0), 6.0f);
    GetRendererScene().AddRenderer(m_Renderers.back().get());
    // Without ambient an unlit sample is black, which lets the check on the clear side use a limit
    // as low as 16.
    const float noAmbient[4] = {0, 0, 0, 0};
    m_GLES->Device().SetAmbient(noAmbient);
    Texture2D& half = HalfCookie(m_Assets);
    Cubemap* cube = Object::Produce<Cubemap>(MemoryLabel::Texture);
    m_Assets.push_back(cube);
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32));
    for (int face = 0; face < 6; ++face)
    {
        // Sixteen pixels fill one 4 x 4 face; face 0, the +x one, has alpha 1 and the other five
        // have 0.
        const std::vector<ColorRGBA> pixels(16, ColorRGBA(1, 1, 1, face == 0 ? 1.0f : 0.0f));
        cube->SetPixels(0, 0, 4, 4, 16, pixels.data(), 0, face);
    }
    cube->Apply(false, false);
    const auto pixelAt = [&](float x, float y) {
        const Vector3f p = m_Camera->WorldToScreenPoint(Vector3f(x, y, 0));
        return Pixel(int(p.x), int(p.y));
    };
    // The 90 degree spot, 2 above the plane, covers x from -2 to 2, so -0.5 and 0.5 fall at u =
    // 0.375 and 0.625, on either side of the cookie's edge. A directional cookie of size 2 puts
    // them at 0.25 and 0.75. The point light is 1 above the plane, so its samples go out to 1.5: x
    // must outweigh z for the direction to pick an x face of the cube.
    const struct
    {
        const char* name;
        int type;
        Texture* cookie;
        float z, aside;  // the light's height over the plane; the two samples at -aside and +aside
    } cases[] = {{"spot", Light::kSpot, &half, -2.0f, 0.5f},
                 {"directional", Light::kDirectional, &half, -2.0f, 0.5f},
                 {"point", Light::kPoint, cube, -1.0f, 1.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = AddLight(c.type, Vector3f(0, 0, c.z), ColorRGBA(1, 1, 1, 1));
        // Doubled so that the lit sample stays above 150 after the fade: the point light's is
        // sqrt(1 + 2.25) = 1.8 away with a range of 4.
        light.m_Intensity = 2.0f;
        light.m_Range = 4.0f;
        light.m_SpotAngle = 90.0f;
        light.m_CookieSize = 2.0f;
        light.m_Cookie = PPtr<CookieTextureReference>(c.cookie->GetInstanceID());
        // Has to follow the range, angle and cookie settings above.
        light.Precalc();
        Render();
        WriteFrame([&](int x, int y) { return Pixel(x, y); }, std::string("deferred-shading-cookie-") + c.name);
        const uint32_t left = pixelAt(-c.aside, 0), right = pixelAt(c.aside, 0);
        // The light and the plane are white, so red stands for all three channels.
        EXPECT_LT(Channel(left, 24), 16) << std::hex << left;
        EXPECT_GT(Channel(right, 24), 150) << std::hex << right;  // lights fade with distance
        DestroyGameObjectHierarchy(*m_Lights.back());
        m_Lights.pop_back();
    }
}

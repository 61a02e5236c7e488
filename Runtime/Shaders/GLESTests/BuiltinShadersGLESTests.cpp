// Every built-in shader parses, builds and draws a quad on the headless OpenGL ES device at both
// levels; the shaders whose output does not depend on scene state are checked pixel by pixel.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace
{
TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }

struct QuadVertex
{
    float x, y, z;
    float r, g, b, a;
    float u, v;
    float nx, ny, nz;
};

// Expected colours of the shaders that draw white from white vertices and white textures.
const std::map<std::string, uint32_t>& Expected()
{
    static const std::map<std::string, uint32_t> s_Expected = {
        {"Hidden/InternalErrorShader", 0xFF00FFFFu}, {"Hidden/InternalClear", 0xFFFFFFFFu},
        {"Hidden/Internal-Colored", 0xFFFFFFFFu},    {"Hidden/Internal-GUITexture", 0xFFFFFFFFu},
        {"Hidden/Internal-GUITextureBlit", 0xFFFFFFFFu}, {"Hidden/BlitCopy", 0xFFFFFFFFu},
        {"Hidden/Internal-Flare", 0xFFFFFFFFu},      {"Sprites/Default", 0xFFFFFFFFu},
        {"UI/Default", 0xFFFFFFFFu},                 {"UI/Default Font", 0xFFFFFFFFu},
        {"GUI/Text Shader", 0xFFFFFFFFu},            {"Hidden/Internal-PrePassCollectShadows", 0xFFFFFFFFu}};
    return s_Expected;
}

const char* const kVariantKeywords[] = {"",
                                        "DIRECTIONAL SHADOWS_DEPTH",
                                        "DIRECTIONAL SHADOWS_SCREEN",
                                        "SPOT SHADOWS_DEPTH",
                                        "POINT SHADOWS_CUBE",
                                        "POINT",
                                        "DIRECTIONAL SHADOWS_DEPTH SHADOWS_NATIVE",
                                        "SPOT SHADOWS_DEPTH SHADOWS_NATIVE"};

void DrawEveryBuiltinShader(int api)
{
    // Built shaders keep the states and programs of the device they were built on: the shared
    // error shader is released at the end, so the other level builds its own on its device.
    GLESTestDevice gles(32, 32, api);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    RegisterGLESDevice();
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    GfxDeviceGLES& device = gles.Device();
    // The depth-compare variants build only on a device with native shadow maps; OpenGL ES 3 has
    // the samplers, so they are built and drawn there as such a device would.
    GfxCaps& caps = GetGfxCaps();
    const bool hadNative = caps.hasNativeShadowMaps;
    caps.hasNativeShadowMaps = api >= 3;

    const uint8_t white[4] = {255, 255, 255, 255};
    s_White = device.CreateTextureID();
    device.UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);

    const QuadVertex quad[4] = {{-1, -1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1},
                                {1, -1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1},
                                {-1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1},
                                {1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1}};
    VertexBuffer* vb = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vb, 0, 0, sizeof(quad), quad, 0);
    // Both windings, so the quad shows whichever faces a pass culls.
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
    IndexBuffer* ib = device.CreateIndexBuffer();
    device.UpdateIndexBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatFloat, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 28, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = {0, 28, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelNormal] = {0, 36, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TestConsoleCapture console;
    ASSERT_NE(Shader::GetErrorShader(), nullptr);
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        Shader* shader = Shader::CreateFromText(t.text.c_str());
        ASSERT_TRUE(shader->IsSupported()) << t.resourceName << "\n" << console.Text();
        Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
        ASSERT_GT(material->GetPassCount(), 0) << t.resourceName;
        // Every light and shadow variant the lit passes hold builds too (a variant that fails to
        // compile logs "failed").
        for (const char* keywords : kVariantKeywords)
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            GetGlobalShaderState().globalKeywords.Reset();
            ShaderKeywordSet::FromString(keywords, GetGlobalShaderState().globalKeywords);
            device.BeginFrame();
            device.SetViewport({0, 0, 32, 32});
            const float black[4] = {0, 0, 0, 1};
            device.Clear(7, black, 1.0f, 0);
            device.SetWorldMatrix(identity);
            device.SetViewMatrix(identity);
            device.SetProjectionMatrix(Matrix4x4f(identity));
            const ShaderChannelBindings* bindings = material->SetPass(pass, GetGlobalShaderState());
            ASSERT_NE(bindings, nullptr) << t.resourceName;
            VertexStreamSource stream = {vb, sizeof(QuadVertex)};
            DrawBuffersRange range = {kPrimitiveTriangles, 0, 12, 0, 0, 4, 1};
            const int drawsBefore = device.GetFrameStats().drawCalls;
            device.DrawBuffers(ib, &stream, 1, &range, 1, declaration, *bindings);
            EXPECT_EQ(device.GetFrameStats().drawCalls, drawsBefore + 1) << t.resourceName;
            const uint32_t pixel = gles.ReadPixel(16, 16);
            auto expected = Expected().find(t.shaderName);
            // The clear shader's passes without the colour bit leave the colour alone.
            const bool writesColor = t.shaderName != "Hidden/InternalClear" || (pass & 1) != 0;
            if (expected != Expected().end() && writesColor)
            {
                EXPECT_EQ(pixel, expected->second) << t.resourceName << " pass " << pass << std::hex << " 0x" << pixel;
            }
            device.EndFrame();
        }
        DeleteObject(material);
        if (shader != Shader::GetErrorShader())
            DeleteObject(shader);
    }
    GetGlobalShaderState().globalKeywords.Reset();
    caps.hasNativeShadowMaps = hadNative;
    EXPECT_FALSE(console.Contains("WARNING")) << console.Text();
    EXPECT_FALSE(console.Contains("failed")) << console.Text();
    device.DeleteVertexBuffer(vb);
    device.DeleteIndexBuffer(ib);
    device.DeleteTexture(s_White);
    SetDefaultTextureIDProvider(nullptr);
    SetDefaultTextureProvider(nullptr);
    Shader* errorShader = Shader::GetErrorShader();
    Shader::ReleaseDefault();
    DeleteObject(errorShader);
}
} // namespace

TEST(BuiltinShadersGLES, EveryShaderDrawsOnOpenGLES3) { DrawEveryBuiltinShader(3); }
TEST(BuiltinShadersGLES, EveryShaderDrawsOnOpenGLES2) { DrawEveryBuiltinShader(2); }

// Tests of the Graphics and GL script API on the OpenGL ES device (Mesa, headless): blits through
// the built-in copy shader read back as the source, immediate-mode quads, the matrix stacks, and
// the refusals of drawing without a pass or with mixed render-target buffers.
#include "ScriptApi/Graphics/Graphics.h"
#include "ScriptApi/Mesh/Mesh.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
class GraphicsGLESTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        if (!m_GLES)
            return;
        InitShaderRuntime();
        GetGlobalShaderState().keywordWordCount = 2;
        m_Mapper = ::Object::Produce<ScriptMapper>();
        SetManagerPtrByIndex(kScriptMapperSlot, m_Mapper);
        m_BlitShader = ::Shader::CreateFromText(FindBuiltinShaderText("Internal-BlitCopy.shader"));
        m_ColoredShader = ::Shader::CreateFromText(FindBuiltinShaderText("Internal-Colored.shader"));
        m_Mapper->AddShader(m_BlitShader, "Hidden/BlitCopy");
        SetScriptCurrentPass(0, nullptr, nullptr);
        m_GLES->BeginFrame();
        m_GLES->SetViewport({0, 0, 32, 32});
    }
    void TearDown() override
    {
        if (m_GLES)
        {
            m_GLES->EndFrame();
            RenderTexture::SetActive(nullptr);
            for (VE::Object* made : m_Made)
                VE::Object::DestroyImmediate(made);
            SetScriptCurrentPass(0, nullptr, nullptr);
            // The pooled temporaries go while their device is there to free their surfaces.
            GetRenderBufferManager().ReleaseAll();
            SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
            DeleteObject(m_Mapper);
            DeleteObject(m_BlitShader);
            DeleteObject(m_ColoredShader);
            ::Shader::ApplyScheduledChanges();
        }
        ScriptApiTest::TearDown();
    }
    template<typename T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Made.push_back(object.Get());
        return object;
    }
    Ref<VE::Material> MaterialOf(::Shader* shader)
    {
        return Keep(ManagedNew<VE::Material>(VE::CastObject<VE::Shader>(Ref<ManagedObject>(GetScriptingObject(shader)))));
    }
    // The pixels of the active target through the script read-back.
    Ref<System::Array<VE::Color>> ReadActive(int w, int h)
    {
        Ref<VE::Texture2D> read = Keep(ManagedNew<VE::Texture2D>(w, h, VE::TextureFormat::ARGB32, false));
        read->ReadPixels(VE::Rect(0, 0, float(w), float(h)), 0, 0, false);
        return read->GetPixels();
    }
    static void ExpectColor(const VE::Color& actual, const VE::Color& expected)
    {
        EXPECT_NEAR(actual.r, expected.r, 0.01f);
        EXPECT_NEAR(actual.g, expected.g, 0.01f);
        EXPECT_NEAR(actual.b, expected.b, 0.01f);
        EXPECT_NEAR(actual.a, expected.a, 0.01f);
    }

    GLESTestDevice m_GLES{32, 32};
    ScriptMapper* m_Mapper = nullptr;
    ::Shader* m_BlitShader = nullptr;
    ::Shader* m_ColoredShader = nullptr;
    std::vector<VE::Object*> m_Made;
};

TEST_F(GraphicsGLESTest, RegistersTheCallsOfEachClass)
{
    ExpectInternalCallsOfClass("Graphics", {"INTERNAL_CALL_Internal_DrawMeshNow2", "DrawProceduralIndirect", "DrawTexture", "Blit",
                                            "Internal_BlitMaterial", "Internal_BlitMultiTap", "Internal_SetNullRT",
                                            "Internal_SetRTSimple", "Internal_SetRandomWriteTargetBuffer", "ClearRandomWriteTargets"});
    ExpectInternalCallsOfClass("GL", {"Vertex3", "TexCoord2", "MultiTexCoord2", "Begin", "End", "LoadOrtho",
                                      "INTERNAL_CALL_LoadProjectionMatrix", "LoadIdentity", "PushMatrix", "PopMatrix",
                                      "INTERNAL_CALL_GetGPUProjectionMatrix", "INTERNAL_CALL_Internal_Clear", "ClearWithSkybox"});
}

TEST_F(GraphicsGLESTest, BlitThroughTheCopyShaderReadsBackTheSource)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    ASSERT_TRUE(m_BlitShader && m_BlitShader->IsSupported());
    const VE::Color colors[4] = {VE::Color(1, 0, 0, 1), VE::Color(0, 1, 0, 1), VE::Color(0, 0, 1, 1), VE::Color(1, 1, 1, 1)};
    Ref<VE::Texture2D> source = Keep(ManagedNew<VE::Texture2D>(2, 2, VE::TextureFormat::ARGB32, false));
    source->set_filterMode(VE::FilterMode::Point);
    Ref<System::Array<VE::Color>> pixels = System::Array<VE::Color>::New(4);
    for (int i = 0; i < 4; ++i)
        pixels->Elements()[i] = colors[i];
    source->SetPixels(pixels);
    source->Apply();
    Ref<VE::RenderTexture> dest = VE::RenderTexture::GetTemporary(2, 2);
    ASSERT_TRUE(dest);

    VE::Graphics::Blit(source, dest);
    EXPECT_EQ(VE::RenderTexture::get_active().Get(), dest.Get());
    Ref<System::Array<VE::Color>> back = ReadActive(2, 2);
    for (int i = 0; i < 4; ++i)
        ExpectColor(back->Elements()[i], colors[i]);
    VE::RenderTexture::set_active(nullptr);
    VE::RenderTexture::ReleaseTemporary(dest);
}

TEST_F(GraphicsGLESTest, BlitRefusesAMissingMaterialOrPass)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    Ref<VE::Material> material = MaterialOf(m_BlitShader);
    material->set_name(ManagedStringNew("Copy"));
    TestConsoleCapture log;
    VE::Graphics::Blit(nullptr, nullptr, material, 1);
    EXPECT_TRUE(log.Contains("Invalid pass number (1) for Graphics.Blit. Material=Copy, npasses=1")) << log.Text();
    VE::Graphics::Blit(nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(log.Contains("Graphics.Blit: material is null"));
    VE::Graphics::BlitMultiTap(nullptr, nullptr, material, nullptr);
    EXPECT_TRUE(log.Contains("Graphics.BlitMultiTap: offsets is null"));
}

TEST_F(GraphicsGLESTest, ImmediateQuadDrawsWithTheLastPass)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    Ref<VE::Material> material = MaterialOf(m_ColoredShader);
    const float red[4] = {1, 0, 0, 1};
    GraphicsHelper::Clear(kGfxClearAll, red, 0, nullptr, 1.0f);
    VE::GL::PushMatrix();
    VE::GL::LoadOrtho();
    ASSERT_TRUE(material->SetPass(0));
    VE::GL::Begin(VE::GL::QUADS);
    VE::GL::Vertex3(0, 0, 0.1f);
    VE::GL::Vertex3(0, 0.5f, 0.1f);
    VE::GL::Vertex3(0.5f, 0.5f, 0.1f);
    VE::GL::Vertex3(0.5f, 0, 0.1f);
    VE::GL::End();
    VE::GL::PopMatrix();
    EXPECT_EQ(m_GLES.ReadPixel(4, 4), 0xFFFFFFFFu) << "inside the quad (white vertices)";
    EXPECT_EQ(m_GLES.ReadPixel(28, 28), 0xFF0000FFu) << "outside it";

    for (int mode : {0, 2, 3, 6, 8})
        EXPECT_EQ(ScriptExceptionOf([&] { VE::GL::Begin(mode); }), "VeltoEngine.VeltoException: Invalid mode for GL.Begin");
}

TEST_F(GraphicsGLESTest, MatrixStacksRefuseAtTheirEnds)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    TestConsoleCapture log;
    VE::GL::PopMatrix();
    EXPECT_TRUE(log.Contains("Matrix stack empty"));
    for (int i = 0; i < 15; ++i)
        VE::GL::PushMatrix();
    EXPECT_FALSE(log.Contains("Matrix stack full depth reached"));
    VE::GL::PushMatrix();
    EXPECT_TRUE(log.Contains("Matrix stack full depth reached"));
    for (int i = 0; i < 15; ++i)
        VE::GL::PopMatrix();

    VE::Matrix4x4 projection = VE::Matrix4x4::Perspective(60, 1.5f, 0.3f, 100);
    const VE::Matrix4x4 gpu = VE::GL::GetGPUProjectionMatrix(projection, true);
    EXPECT_EQ(memcmp(&gpu, &projection, sizeof(gpu)), 0) << "OpenGL clip conventions need no change";
}

TEST_F(GraphicsGLESTest, DrawingWithoutAPassOrWithMixedBuffersIsRefused)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    Mesh* mesh = ::Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwake);
    Ref<VE::Mesh> script = VE::CastObject<VE::Mesh>(Ref<ManagedObject>(GetScriptingObject(mesh)));
    TestConsoleCapture log;
    VE::Graphics::DrawMeshNow(script, VE::Matrix4x4::get_identity());
    EXPECT_TRUE(log.Contains("DrawMesh requires material.SetPass before!"));
    EXPECT_EQ(ScriptExceptionClassOf([] { VE::Graphics::DrawMeshNow(nullptr, VE::Matrix4x4::get_identity()); }),
              "System.NullReferenceException");
    DeleteObject(mesh);

    Ref<VE::RenderTexture> target = VE::RenderTexture::GetTemporary(4, 4);
    VE::RenderBuffer screenDepth;
    VE::Graphics::SetRenderTarget(target->get_colorBuffer(), screenDepth);
    EXPECT_TRUE(log.Contains("You're trying to set depth buffer from the screen.")) << log.Text();
    EXPECT_FALSE(VE::RenderTexture::get_active());
    VE::Graphics::SetRenderTarget(screenDepth, target->get_depthBuffer());
    EXPECT_TRUE(log.Contains("You're trying to set color buffer from the screen."));
    VE::Graphics::SetRenderTarget(target);
    EXPECT_EQ(VE::RenderTexture::get_active().Get(), target.Get());
    VE::Graphics::SetRenderTarget(nullptr);
    EXPECT_FALSE(VE::RenderTexture::get_active());
    VE::RenderTexture::ReleaseTemporary(target);

    EXPECT_EQ(ScriptExceptionOf([] { VE::Graphics::SetRandomWriteTarget(0, nullptr); }), "System.NullReferenceException: GetRef");
}

TEST_F(GraphicsGLESTest, RenderTextureSettersRefuseOnceCreated)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    Ref<VE::RenderTexture> texture = Keep(ManagedNew<VE::RenderTexture>(32, 16, 24));
    VE::RenderBuffer color = texture->get_colorBuffer();
    EXPECT_EQ(color.m_RenderTextureInstanceID, texture->GetInstanceID());
    EXPECT_NE(color.m_BufferPtr, nullptr);
    TestConsoleCapture log;
    texture->set_width(64);
    EXPECT_TRUE(log.Contains("Can't resize already created RenderTexture"));
    EXPECT_EQ(texture->get_width(), 32);
    texture->set_depth(0);
    EXPECT_TRUE(log.Contains("Can't change depth format of already created RenderTexture"));
    texture->set_format(VE::RenderTextureFormat::ARGBHalf);
    EXPECT_TRUE(log.Contains("Can't change color format of already created RenderTexture"));
    EXPECT_EQ(VE::RenderBuffer().m_BufferPtr, nullptr);
}

TEST_F(GraphicsGLESTest, DrawTextureDrawsTheGUITextureQuad)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    const float red[4] = {1, 0, 0, 1};
    GraphicsHelper::Clear(kGfxClearAll, red, 0, nullptr, 1.0f);
    Ref<VE::Texture2D> white = Keep(ManagedNew<VE::Texture2D>(2, 2, VE::TextureFormat::ARGB32, false));
    Ref<System::Array<VE::Color>> pixels = System::Array<VE::Color>::New(4);
    for (int i = 0; i < 4; ++i)
        pixels->Elements()[i] = VE::Color(1, 1, 1, 1);
    white->SetPixels(pixels);
    white->Apply();
    VE::GL::PushMatrix();
    VE::GL::LoadProjectionMatrix(VE::Matrix4x4::Ortho(0, 32, 32, 0, -1, 100));
    VE::GL::LoadIdentity();
    // Colour 0.5 grey is the GUI's neutral tint: the texture shows as it is.
    VE::Graphics::DrawTexture(VE::Rect(0, 0, 16, 32), white);
    VE::GL::PopMatrix();
    // Inside the rectangle white within the tint's rounding, outside the clear colour.
    const uint32_t inside = m_GLES.ReadPixel(4, 16);
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_GE((inside >> shift) & 0xFF, 0xF8u) << std::hex << inside;
    EXPECT_EQ(m_GLES.ReadPixel(28, 16), 0xFF0000FFu);
    TestConsoleCapture log;
    VE::Graphics::DrawTexture(VE::Rect(0, 0, 16, 16), nullptr);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
}
}

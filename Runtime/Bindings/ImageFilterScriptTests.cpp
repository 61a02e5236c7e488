// Script components' OnRenderImage as camera image filters: a component with the method on a
// camera's game object joins the camera's final or opaque list (by its attribute) while it is
// enabled, and a camera frame calls it with the source and destination it draws between.
#include "ScriptApi/Graphics/Graphics.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
constexpr const char* kImage = "VeltoEngine.dll";

// Blits its source inverted into its destination.
struct TestInvertingFilter : VE::MonoBehaviour
{
    static inline int s_Calls = 0;
    static inline VE::Material* s_Material = nullptr;
    static inline bool s_SourceWasTemporary = false;
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
    {
        ++s_Calls;
        ::RenderTexture* native = ScriptingObjectToNativeOrNull<::RenderTexture>(source.Get());
        s_SourceWasTemporary = native && std::string(native->GetName()) == "ImageEffects Temp";
        VE::Graphics::Blit(Ref<VE::Texture>(source.Get()), destination, Ref<VE::Material>(s_Material));
    }
};
struct TestOpaqueFilter : VE::MonoBehaviour
{
    void OnRenderImage(Ref<VE::RenderTexture>, Ref<VE::RenderTexture>) {}
};

ManagedClassRegistration<TestInvertingFilter, VE::MonoBehaviour> s_Inverting(
    kImage, "VeltoEngineTests", "TestInvertingFilter",
    [](ManagedClassBuilder<TestInvertingFilter>& c) { c.Method("OnRenderImage", &TestInvertingFilter::OnRenderImage); });
ManagedClassRegistration<TestOpaqueFilter, VE::MonoBehaviour> s_Opaque(
    kImage, "VeltoEngineTests", "TestOpaqueFilter", [](ManagedClassBuilder<TestOpaqueFilter>& c) {
        c.Method("OnRenderImage", &TestOpaqueFilter::OnRenderImage).Attribute<VE::ImageEffectOpaque>();
    });

std::string InvertShaderText()
{
    std::string programs;
    for (bool es3 : {true, false})
    {
        std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n#define TEX texture\n"
                            : "!!GLES\n#define IN attribute\n#define OUT varying\n#define TEX texture2D\n";
        t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nIN highp vec4 _glesMultiTexCoord0;\n"
             "uniform highp mat4 glstate_matrix_mvp;\nOUT highp vec2 uv;\n"
             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
             "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _MainTex;\n";
        t += es3 ? "in highp vec2 uv;\nout mediump vec4 fragColor;\n#define FRAG fragColor\n"
                 : "varying highp vec2 uv;\n#define FRAG gl_FragColor\n";
        t += "void main() { vec4 c = TEX(_MainTex, uv); FRAG = vec4(1.0 - c.rgb, 1.0); }\n#endif\n";
        programs += std::string(es3 ? "SubProgram \"gles3 \" { \"" : " SubProgram \"gles \" { \"") + t + "\" }";
    }
    return "Shader \"Test/ScriptInvert\" {\nProperties {\n_MainTex (\"Texture\", 2D) = \"white\" { }\n}\n"
           "SubShader {\nPass {\nZTest Always Cull Off ZWrite Off\nProgram \"vp\" {" + programs +
           " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n}\n"
           "Fallback Off\n}\n";
}

class ImageFilterScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        if (!m_GLES)
            return;
        InitShaderRuntime();
        GetGlobalShaderState().keywordWordCount = 2;
        InstallScriptImageFilterHooks();
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 32, 32));
        m_Shader = ::Shader::CreateFromText(InvertShaderText().c_str());
        m_Material = ManagedNew<VE::Material>(VE::CastObject<VE::Shader>(Ref<ManagedObject>(GetScriptingObject(m_Shader))));
        TestInvertingFilter::s_Material = m_Material.Get();
        TestInvertingFilter::s_Calls = 0;
        m_GLES->BeginFrame();
        m_CameraObject = &CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        Track(*m_CameraObject);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_CameraObject->GetTransform().SetPosition(Vector3f(0, 0, -10));
        m_Camera->SetClearFlags(Camera::kSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    }
    void TearDown() override
    {
        if (m_GLES)
        {
            m_GLES->EndFrame();
            RenderTexture::SetActive(nullptr);
            VE::Object::DestroyImmediate(m_Material.Get());
            TestInvertingFilter::s_Material = nullptr;
            for (::Object* o : m_Scripts)
                DeleteObject(o);
        }
        ScriptApiTest::TearDown();
        if (m_GLES)
        {
            CameraRegistry::Destroy();
            GetRenderBufferManager().ReleaseAll();
            DeleteObject(m_Shader);
            ::Shader::ApplyScheduledChanges();
            SetImageFilterHooks(nullptr);
        }
    }
    MonoBehaviour& AddScript(GameObject& go, const char* className)
    {
        MonoScript* script = Object::Produce<MonoScript>();
        script->Init(EngineString(), className, "VeltoEngineTests", kImage, false);
        script->Awake(0);
        m_Scripts.push_back(script);
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(script));
        go.AddComponentInternal(behaviour);
        return *behaviour;
    }
    void RenderFrame()
    {
        CameraCullingResults results;
        m_Camera->Cull(results);
        m_Camera->Render(results, nullptr, Camera::kRenderFlagSetRenderTarget);
    }

    GLESTestDevice m_GLES{32, 32};
    ::Shader* m_Shader = nullptr;
    Ref<VE::Material> m_Material;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<::Object*> m_Scripts;
};

TEST_F(ImageFilterScriptTest, OnRenderImageJoinsTheCameraWhileEnabledAndInvertsTheFrame)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    MonoBehaviour& filter = AddScript(*m_CameraObject, "TestInvertingFilter");
    MonoBehaviour& opaque = AddScript(*m_CameraObject, "TestOpaqueFilter");
    const ImageFilters& filters = m_Camera->GetImageFilters();
    ASSERT_EQ(filters.GetFinalFilters().size(), 1u);
    EXPECT_EQ(filters.GetFinalFilters()[0].target, &filter);
    ASSERT_EQ(filters.GetOpaqueFilters().size(), 1u) << "the attribute puts it after the opaque objects";
    EXPECT_EQ(filters.GetOpaqueFilters()[0].target, &opaque);
    opaque.SetEnabled(false);
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());

    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    RenderFrame();
    EXPECT_EQ(TestInvertingFilter::s_Calls, 1);
    EXPECT_TRUE(TestInvertingFilter::s_SourceWasTemporary);
    EXPECT_EQ(m_GLES.ReadPixel(16, 16), 0xFFFF00FFu) << "the blue background, inverted";

    filter.SetEnabled(false);
    EXPECT_TRUE(filters.GetFinalFilters().empty());
    RenderFrame();
    EXPECT_EQ(TestInvertingFilter::s_Calls, 1);
    EXPECT_EQ(m_GLES.ReadPixel(16, 16), 0x0000FFFFu);
}
} // namespace

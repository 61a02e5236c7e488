// The effects that read the scene's depth, move with the camera or lay texture over the picture:
// their stored clamps, the passes they pick and each one's picture on a test frame.
#include "ImageEffects/ImageEffectsTestSupport.h"

#include <algorithm>

#include "ImageEffects/ImageEffectHelpers.h"
#include "ImageEffects/LegacyDepthOfField.h"
#include "Runtime/Bindings/BindingsUtility.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace ImageEffectsTesting
{
namespace
{
Rgba Stripes(int x, int) { const float v = (x / 2) % 2 ? 0.9f : 0.1f; return Rgba{v, v, v, 1}; }

class SceneEffectTest : public ImageEffectTest
{
protected:
    void TearDown() override
    {
        for (Ref<VE::Texture2D>& t : m_Textures)
            IE::DestroyIfAlive(t);
        m_Textures.clear();
        if (m_GLES)
            if (Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties)
            {
                globals->SetTexture(FastPropertyName("_CameraDepthTexture"), nullptr);
                globals->SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), nullptr);
            }
        ImageEffectTest::TearDown();
    }
    // The largest step between neighbours along row y from x0 to x1, in luminance.
    float EdgeContrast(Ref<VE::RenderTexture> t, int y, int x0, int x1)
    {
        float largest = 0.0f;
        Rgba previous = Pixel(t, x0, y);
        for (int x = x0 + 1; x <= x1; ++x)
        {
            const Rgba c = Pixel(t, x, y);
            largest = std::max(largest, std::fabs(c.Luminance() - previous.Luminance()));
            previous = c;
        }
        return largest;
    }
    // Makes the frame the camera's depth texture; linear depth is 1 / (9 d + 1), so a stored 1/9
    // lies at half the far plane and 0 at the far plane.
    template<typename F>
    void SetDepth(F depth01)
    {
        Ref<VE::RenderTexture> depth = Frame([&](int x, int y) {
            const float d = depth01(x, y);
            return Rgba{(1.0f / d - 1.0f) / 9.0f, 0, 0, 1};
        });
        Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties;
        ASSERT_NE(globals, nullptr);
        globals->SetTexture(FastPropertyName("_CameraDepthTexture"), ScriptingObjectToNativeOrNull<::RenderTexture>(depth.Get()));
        const float zParams[4] = {9, 1, 0, 0};
        globals->SetVector(FastPropertyName("_ZBufferParams"), zParams);
    }
    Ref<VE::Texture2D> WhiteTexture(int side = 4)
    {
        Ref<VE::Texture2D> t = ManagedNew<VE::Texture2D>(side, side, VE::TextureFormat::ARGB32, false, true);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                t->SetPixel(x, y, VE::Color(1, 1, 1, 1));
        t->Apply();
        m_Textures.push_back(t);
        return t;
    }
    void ExpectUnchanged(Ref<VE::RenderTexture> in, Ref<VE::RenderTexture> out, int x, int y, float tolerance, const char* what)
    {
        const Rgba a = Pixel(in, x, y), b = Pixel(out, x, y);
        EXPECT_NEAR(a.r, b.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(a.g, b.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(a.b, b.b, tolerance) << what << " at " << x << "," << y;
    }
    std::vector<Ref<VE::Texture2D>> m_Textures;
};

IE::DepthOfFieldDeprecated& AddLegacyDof(SceneEffectTest& test, IE::DepthOfFieldDeprecated& dof,
                                         Ref<VE::Shader> main, Ref<VE::Shader> blur, Ref<VE::Shader> bokeh)
{
    (void)test;
    dof.defocusShader = main;
    dof.defocusBlurShader = blur;
    dof.bokehShader = bokeh;
    return dof;
}

TEST_F(SceneEffectTest, LegacyDepthOfFieldDividersFollowTheWorkResolution)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::DepthOfFieldDeprecated& dof = AddEffect<IE::DepthOfFieldDeprecated>();
    struct Case
    {
        int resolution, divider, lowDivider;
    };
    for (const Case& c : {Case{4, 2, 4}, Case{2, 1, 2}, Case{3, 2, 2}})
    {
        dof.workResolution = c.resolution;
        EXPECT_EQ(dof.MediumDivider(), c.divider) << c.resolution;
        EXPECT_EQ(dof.LowDivider(dof.MediumDivider()), c.lowDivider) << c.resolution;
    }
}

TEST_F(SceneEffectTest, LegacyDepthOfFieldKeepsTheFocusSharpAndBlursTheFarHalf)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.5f : 1.0f; });
    IE::DepthOfFieldDeprecated& dof = AddEffect<IE::DepthOfFieldDeprecated>();
    AddLegacyDof(*this, dof, EffectShader("Hidden/Dof/DepthOfField34"), EffectShader("Hidden/Dof/SeparableWeightedBlurDof34"),
                 EffectShader("Hidden/Dof/Bokeh34"));
    Ref<VE::Camera> camera = CameraComponent();
    const float nearPlane = camera->get_nearClipPlane(), farPlane = camera->get_farClipPlane();
    dof.focusPoint = nearPlane + 0.5f * (farPlane - nearPlane);
    dof.smoothness = 0.01f;
    for (int resolution : {2, 4})
    {
        dof.workResolution = resolution;
        Ref<VE::RenderTexture> out = Target();
        dof.OnRenderImage(Frame(Stripes), out);
        EXPECT_TRUE(SavePicture(out, "depthoffielddeprecated-" + std::to_string(resolution)));
        EXPECT_FLOAT_EQ(dof.smoothness, 0.1f) << "raised to its floor";
        EXPECT_NEAR(dof.focusDepth01, 0.5f, 1e-4f);
        const float sharp = EdgeContrast(out, 16, 4, 24), blurred = EdgeContrast(out, 16, 40, 60);
        EXPECT_GT(sharp, 0.6f) << "the focal depth stays sharp at resolution " << resolution;
        EXPECT_LT(blurred, sharp * 0.5f) << "the far half blurs at resolution " << resolution;
    }
}

TEST_F(SceneEffectTest, LegacyDepthOfFieldDrawsBokehOnlyForItsTargetBitAndSkipsANearForeground)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.5f : 1.0f; });
    IE::DepthOfFieldDeprecated& dof = AddEffect<IE::DepthOfFieldDeprecated>();
    AddLegacyDof(*this, dof, EffectShader("Hidden/Dof/DepthOfField34"), EffectShader("Hidden/Dof/SeparableWeightedBlurDof34"),
                 EffectShader("Hidden/Dof/Bokeh34"));
    dof.OnEnable();
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()) & 1, 1);
    dof.bokehEnabled = true;
    dof.bokehTexture = WhiteTexture();
    dof.bokehLuminanceThreshold = 0.5f;
    Ref<VE::RenderTexture> source = TestFrame();
    IE::Quads::ReleaseMeshes();
    dof.bokehTargets = 1;
    dof.OnRenderImage(source, Target());
    EXPECT_TRUE(dof.bokehEnabled);
    EXPECT_FALSE(IE::Quads::MeshesReady()) << "the default target bit draws no bokeh";
    for (int targets : {2, 3})
    {
        IE::Quads::ReleaseMeshes();
        dof.bokehTargets = targets;
        Ref<VE::RenderTexture> out = Target();
        dof.OnRenderImage(TestFrame(), out);
        EXPECT_TRUE(IE::Quads::MeshesReady()) << "bokeh drawn for targets " << targets;
        EXPECT_TRUE(SavePicture(out, "depthoffielddeprecated-bokeh-" + std::to_string(targets)));
    }
    dof.OnDisable();
    EXPECT_FALSE(IE::Quads::MeshesReady()) << "disabling releases the shared meshes";

    // The foreground stage takes a temporary of the source's size; at or before the near plane it
    // is skipped.
    dof.bokehEnabled = false;
    dof.quality = 2;
    RenderBufferManager& pool = GetRenderBufferManager();
    dof.focusPoint = CameraComponent()->get_nearClipPlane();
    dof.OnRenderImage(source, Target());
    int before = pool.GetFreeCount();
    dof.OnRenderImage(source, Target());
    EXPECT_EQ(pool.GetFreeCount(), before) << "no foreground stage at the near plane";
    dof.focusPoint = CameraComponent()->get_nearClipPlane() + 1.0f;
    dof.OnRenderImage(source, Target());
    EXPECT_EQ(pool.GetFreeCount(), before + 1) << "the foreground stage's buffer";
}
} // namespace
} // namespace ImageEffectsTesting

// The image effects on a headless device: the bases' support checks and material cache, the
// drawing helpers, and each effect's picture on the test frame.
#include "ImageEffects/ImageEffectsTestSupport.h"

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/BlurEffects.h"
#include "ImageEffects/ColorCorrectionEffects.h"
#include "ImageEffects/ContrastEffects.h"
#include "ImageEffects/DepthOfFieldEffects.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace ImageEffectsTesting
{
namespace
{
TEST(ImageEffectShaders, EveryEffectShaderHasItsPassesAndCompilesOnTheDevice)
{
    const std::pair<const char*, int> expected[] = {
        {"Hidden/BlendForBloom", 11}, {"Hidden/BrightPassFilter2", 2}, {"Hidden/BlurAndFlares", 5},
        {"Hidden/FastBloom", 6},      {"Hidden/FastBlur", 5},          {"Hidden/Tonemapper", 11},
        {"Hidden/Dof/DepthOfFieldHdr", 22}, {"Hidden/Dof/TiltShiftHdrLensBlur", 7}, {"Hidden/ColorCorrection3DLut", 2},
    };
    for (const auto& [name, passes] : expected)
    {
        const ImageEffectShaderText* text = FindImageEffectShader(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(text->passCount, passes) << name;
    }
}

class ImageEffectBasesTest : public ImageEffectTest
{
};

TEST_F(ImageEffectBasesTest, ShadersAreSupportedOnTheHeadlessDevice)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    for (const ImageEffectShaderText& t : GetImageEffectShaderTexts())
    {
        Ref<VE::Shader> shader = EffectShader(t.name.c_str());
        ASSERT_TRUE(shader.Get()) << t.name;
        EXPECT_TRUE(shader->get_isSupported()) << t.name;
        Ref<VE::Material> m = ManagedNew<VE::Material>(shader);
        EXPECT_EQ(m->get_passCount(), t.passCount) << t.name;
        VE::Object::DestroyImmediate(m);
    }
}

TEST_F(ImageEffectBasesTest, WithoutRenderTexturesEveryEffectSwitchesItselfOffAndCopiesTheFrame)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    Ref<VE::RenderTexture> destination = Target();
    IE::BlurOptimized& blur = AddEffect<IE::BlurOptimized>();
    blur.blurShader = EffectShader("Hidden/FastBlur");
    IE::Bloom& bloom = AddEffect<IE::Bloom>();
    GetGfxCaps().hasRenderToTexture = false;
    TestConsoleCapture log;
    EXPECT_FALSE(IE::PostEffectsBase::CallValidateResources(&blur));
    EXPECT_FALSE(IE::PostEffectsBase::CallValidateResources(&bloom));
    EXPECT_FALSE(blur.get_enabled());
    EXPECT_FALSE(bloom.get_enabled());
    EXPECT_EQ(log.CountContaining("has been disabled as it's not supported on the current platform"), 2) << log.Text();
    GetGfxCaps() = m_Caps;
    // Without image effects (no non-power-of-two targets) the same holds, and the copy can be seen.
    RenderTextureCaps& rtCaps = GetRenderTextureCaps();
    const int npot = rtCaps.npotRenderTextures;
    rtCaps.npotRenderTextures = 0;
    blur.OnRenderImage(source, destination);
    rtCaps.npotRenderTextures = npot;
    EXPECT_FALSE(blur.get_enabled());
    for (int x : {3, 20, 45})
    {
        const Rgba in = Pixel(source, x, 3), out = Pixel(destination, x, 3);
        EXPECT_NEAR(out.r, in.r, 1.0f / 255) << "the frame is copied through at " << x;
        EXPECT_NEAR(out.g, in.g, 1.0f / 255) << "the frame is copied through at " << x;
    }
    // Enabling it again retries the whole check.
    blur.set_enabled(true);
    EXPECT_TRUE(blur.effectSupported);
    EXPECT_TRUE(IE::PostEffectsBase::CallValidateResources(&blur));
}

TEST_F(ImageEffectBasesTest, DepthWishAddsTheDepthBitAndKeepsTheOthers)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::TiltShift& effect = AddEffect<IE::TiltShift>();
    CameraComponent()->set_depthTextureMode(VE::DepthTextureMode(2));
    EXPECT_TRUE(effect.VerifySupport(true));
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()), 3);
    EXPECT_TRUE(effect.VerifySupport(true));
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()), 3);
}

TEST_F(ImageEffectBasesTest, OneMaterialPerShaderAndAMissingShaderDisablesTheEffect)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::BloomOptimized& effect = AddEffect<IE::BloomOptimized>();
    Ref<VE::Shader> a = EffectShader("Hidden/FastBloom"), b = EffectShader("Hidden/FastBlur");
    Ref<VE::Material> first = effect.GetEffectMaterial(a, Ref<VE::Material>());
    ASSERT_TRUE(first.Get());
    EXPECT_EQ(effect.GetEffectMaterial(a, first).Get(), first.Get());
    Ref<VE::Material> other = effect.GetEffectMaterial(b, first);
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_EQ(other->get_shader().Get(), b.Get());

    TestConsoleCapture log;
    EXPECT_FALSE(effect.GetEffectMaterial(Ref<VE::Shader>(), first).Get());
    EXPECT_TRUE(log.Contains("Missing shader in")) << log.Text();
    EXPECT_FALSE(effect.get_enabled());
    EXPECT_TRUE(effect.effectSupported) << "a missing shader only disables the component";
    VE::Object::DestroyImmediate(first);
    VE::Object::DestroyImmediate(other);
}

TEST_F(ImageEffectBasesTest, ImageEffectBaseMakesItsMaterialAgainAfterOnDisable)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::SepiaTone& sepia = AddEffect<IE::SepiaTone>();
    sepia.shader = EffectShader("Hidden/Sepiatone Effect");
    Ref<VE::Material> first = sepia.get_material();
    ASSERT_TRUE(IE::Alive(first));
    EXPECT_EQ(sepia.get_material().Get(), first.Get());
    sepia.OnDisable();
    EXPECT_FALSE(IE::Alive(first));
    Ref<VE::Material> second = sepia.get_material();
    EXPECT_TRUE(IE::Alive(second));
    EXPECT_NE(second.Get(), first.Get());
}

TEST_F(ImageEffectBasesTest, DrawBorderCoversOneTexelAlongEachEdge)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::Material> white = ManagedNew<VE::Material>(
        ShaderFromText("white", ImageEffectShaderFromBodies("Test/White", {"void main() { FRAGCOLOR = vec4(1.0); }"})));
    for (auto [w, h] : {std::pair{4, 2}, std::pair{8, 4}})
    {
        Ref<VE::RenderTexture> target = Target(w, h);
        IE::ClearToBlack(target);
        IE::DrawBorderQuads(target, white);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool border = x == 0 || x == w - 1 || y == 0 || y == h - 1;
                EXPECT_EQ(Pixel(target, x, y).r > 0.5f, border) << w << "x" << h << " at " << x << "," << y;
            }
    }
    VE::Object::DestroyImmediate(white);
}

TEST_F(ImageEffectBasesTest, QuadsBuildTheGridInMeshesUnderTheVertexLimitAndRebuildWhenOneIsGone)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::Quads::ReleaseMeshes();
    Ref<System::Array<Ref<VE::Mesh>>> meshes = IE::Quads::MeshesForGrid(200, 100);
    ASSERT_EQ(meshes->get_Length(), 2);
    EXPECT_EQ((*meshes.Get())[0]->get_vertices()->get_Length(), 10833 * 4);
    EXPECT_EQ((*meshes.Get())[1]->get_vertices()->get_Length(), 9167 * 4);
    EXPECT_EQ((*meshes.Get())[1]->get_triangles()->get_Length(), 9167 * 6);
    EXPECT_EQ(IE::Quads::MeshesForGrid(100, 200).Get(), meshes.Get()) << "the same cell count";
    VE::Object::DestroyImmediate((*meshes.Get())[1]);
    EXPECT_FALSE(IE::Quads::MeshesReady());
    Ref<System::Array<Ref<VE::Mesh>>> rebuilt = IE::Quads::MeshesForGrid(100, 200);
    EXPECT_NE(rebuilt.Get(), meshes.Get());
    EXPECT_TRUE(IE::Quads::MeshesReady());
    VE::Object::DestroyImmediate((*meshes.Get())[0]);
    IE::Quads::ReleaseMeshes();
    EXPECT_FALSE(IE::Quads::MeshesReady());

    Ref<System::Array<Ref<VE::Mesh>>> triangles = IE::Triangles::MeshesForGrid(300, 100);
    ASSERT_EQ(triangles->get_Length(), 2);
    EXPECT_EQ((*triangles.Get())[1]->get_vertices()->get_Length(), (30000 - 21666) * 3);
    IE::Triangles::ReleaseMeshes();
}

TEST(ImageEffectHelpers, ThePlainBlitsAreMarkedObsoleteWithTheCallToUseInstead)
{
    const std::pair<const char*, const char*> expected[] = {
        {"BlitPlain", "Use Graphics.Blit(source,dest) instead"},
        {"BlitMaterial", "Use Graphics.Blit(source, destination, material) instead"},
    };
    for (const auto& [name, message] : expected)
    {
        const ManagedMethod* method = nullptr;
        for (int count = 2; count <= 3 && !method; ++count)
            method = ManagedClassFindMethod(ManagedClassOf<VeltoStandardAssets::ImageEffects::ImageEffects>(), name, count);
        ASSERT_NE(method, nullptr) << name;
        ASSERT_EQ(method->m_Attributes.size(), 1u) << name;
        EXPECT_EQ(method->m_Attributes[0].m_Class, ManagedClassOf<System::ObsoleteAttribute>());
        auto* attribute = static_cast<System::ObsoleteAttribute*>(ManagedGCHandleGetTarget(method->m_Attributes[0].m_Instance));
        ASSERT_NE(attribute, nullptr);
        EXPECT_STREQ(ManagedStringToCpp(attribute->get_Message().Get()).c_str(), message);
    }
}

TEST_F(ImageEffectBasesTest, PostEffectsHelperLeavesTheDestinationUntouched)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    Ref<VE::RenderTexture> destination = Frame([](int, int) { return Rgba{0, 0, 1, 1}; });
    IE::PostEffectsHelper& helper = AddEffect<IE::PostEffectsHelper>();
    TestConsoleCapture log;
    helper.OnRenderImage(source, destination);
    EXPECT_FALSE(log.Empty());
    EXPECT_NEAR(Pixel(destination, 3, 3).b, 1.0f, 1e-3f);
    EXPECT_NEAR(Pixel(destination, 3, 3).r, 0.0f, 1e-3f);
}
} // namespace
} // namespace ImageEffectsTesting

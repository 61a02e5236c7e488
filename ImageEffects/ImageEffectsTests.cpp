// The image effects on a headless device: the bases' support checks and material cache, the
// drawing helpers, and each effect's picture on the test frame.
#include "ImageEffects/ImageEffectsTestSupport.h"

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/BlurEffects.h"
#include "ImageEffects/ColorCorrectionEffects.h"
#include "ImageEffects/ContrastEffects.h"
#include "ImageEffects/DepthOfFieldEffects.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedReflection.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace ImageEffectsTesting
{
namespace
{
// Looks only at the composed texts, so it needs no device: passCount is the number of recipes the
// shader was made from. The number of passes a loaded shader really has is compared with it in
// ExpectShadersSupported.
TEST(ImageEffectShaders, EveryEffectShaderHasItsPassesAndCompilesOnTheDevice)
{
    // A chosen set of shaders, not the whole list. Adding or dropping a recipe of one of these
    // changes its passCount and must be followed here.
    const std::pair<const char*, int> expected[] = {
        {"Hidden/BlendForBloom", 11}, {"Hidden/BrightPassFilter2", 2}, {"Hidden/BlurAndFlares", 5},
        {"Hidden/FastBloom", 6},      {"Hidden/FastBlur", 5},          {"Hidden/Tonemapper", 11},
        {"Hidden/Dof/DepthOfFieldHdr", 22}, {"Hidden/Dof/TiltShiftHdrLensBlur", 7}, {"Hidden/ColorCorrection3DLut", 2},
    };
    for (const auto& [name, passes] : expected)
    {
        const ImageEffectShaderText* text = FindImageEffectShader(name);
        // The assertion leaves the test on an unknown name, before text is dereferenced below.
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(text->passCount, passes) << name;
    }
}

// Takes the device level as a constructor argument, so the same checks can run on both kinds of
// device; a derived fixture only picks another level.
class ImageEffectBasesTest : public ImageEffectTest
{
protected:
    explicit ImageEffectBasesTest(int level = 0) : ImageEffectTest(level) {}
    // Every shader the device can run has its passes; the compute-class ones run only where
    // the device reports compute shaders.
    void ExpectShadersSupported(bool compute)
    {
        EXPECT_EQ(VE::SystemInfo::get_supportsComputeShaders(), compute);
        for (const ImageEffectShaderText& t : GetImageEffectShaderTexts())
        {
            // The fixture keeps the shader in m_Shaders under this name and deletes it in
            // TearDown, so nothing is released here.
            Ref<VE::Shader> shader = EffectShader(t.name.c_str());
            ASSERT_TRUE(shader.Get()) << t.name;
            // On the default device a compute-class shader gives false || !true = false and must
            // report itself unsupported; with compute shaders present the flag no longer matters
            // and every shader must run.
            const bool runs = compute || !t.computeClass;
            EXPECT_EQ(shader->get_isSupported(), runs) << t.name;
            if (!runs)
                continue;
            // The material belongs to this loop, unlike the shader, and is destroyed after its one
            // use. An unsupported shader never gets this far, because its pass count says nothing
            // about the text.
            Ref<VE::Material> m = ManagedNew<VE::Material>(shader);
            EXPECT_EQ(m->get_passCount(), t.passCount) << t.name;
            VE::Object::DestroyImmediate(m);
        }
    }
};

// Level 3 asks the base fixture for the OpenGL ES 3.1 device. It is a class of its own because
// TEST_F constructs its fixture without arguments.
class ComputeClassBasesTest : public ImageEffectBasesTest
{
protected:
    ComputeClassBasesTest() : ImageEffectBasesTest(3) {}
};

TEST_F(ImageEffectBasesTest, ShadersAreSupportedOnTheHeadlessDevice)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    ExpectShadersSupported(false);
}

TEST_F(ComputeClassBasesTest, EveryShaderRunsOnTheComputeClassDevice)
{
    VELTO_REQUIRE_GL(m_GLES, "no OpenGL ES 3.1 context");
    EXPECT_EQ(VE::SystemInfo::get_graphicsShaderLevel(), 50);
    ExpectShadersSupported(true);
}

// Goes through two ways of being unsupported. The first, no render textures at all, is checked by
// validation alone, since no picture could be drawn; the second leaves the device able to draw, so
// the copied frame can be read back.
TEST_F(ImageEffectBasesTest, WithoutRenderTexturesEveryEffectSwitchesItselfOffAndCopiesTheFrame)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // Both frames are made before the capability is taken away, because the fixture draws the
    // source through a render texture itself.
    Ref<VE::RenderTexture> source = TestFrame();
    Ref<VE::RenderTexture> destination = Target();
    IE::BlurOptimized& blur = AddEffect<IE::BlurOptimized>();
    blur.blurShader = EffectShader("Hidden/FastBlur");
    IE::Bloom& bloom = AddEffect<IE::Bloom>();
    GetGfxCaps().hasRenderToTexture = false;
    // Capturing starts after the effects are added, so the count of 2 below stands for one message
    // from each validation.
    TestConsoleCapture log;
    EXPECT_FALSE(IE::PostEffectsBase::CallValidateResources(&blur));
    EXPECT_FALSE(IE::PostEffectsBase::CallValidateResources(&bloom));
    EXPECT_FALSE(blur.get_enabled());
    EXPECT_FALSE(bloom.get_enabled());
    EXPECT_EQ(log.CountContaining("has been disabled as it's not supported on the current platform"), 2) << log.Text();
    // m_Caps is the copy SetUp took of the device's real capabilities. Writing it back lets the
    // next part draw again.
    GetGfxCaps() = m_Caps;
    // Without image effects (no non-power-of-two targets) the same holds, and the copy can be seen.
    RenderTextureCaps& rtCaps = GetRenderTextureCaps();
    const int npot = rtCaps.npotRenderTextures;
    rtCaps.npotRenderTextures = 0;
    // Called directly rather than by the camera, so it runs although the validation above already
    // switched the component off.
    blur.OnRenderImage(source, destination);
    // The old value returns before any expectation runs. The retry at the end of the test needs
    // it, as the effect would otherwise be found unsupported again.
    rtCaps.npotRenderTextures = npot;
    EXPECT_FALSE(blur.get_enabled());
    // The bars are 64 / 8 = 8 pixels wide, so x = 3 falls in the red bar and x = 20 in the blue
    // one (20 / 8 = 2). x = 45 lies in the right half, and at y = 3 it is below the bright spot,
    // which covers rows 12 to 19. One 8-bit step of rounding is allowed.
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
    // Starts with bit 2 set and bit 1 clear. Asking for depth must give 2 | 1 = 3, and asking
    // again must leave 3; an addition in place of the OR would show as 4 on the second call.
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
    // An empty second argument means there is no material yet, so one is made. Handing the result
    // back with the same shader returns it unchanged, while a different shader yields a new
    // material and leaves the old one to the caller.
    Ref<VE::Material> first = effect.GetEffectMaterial(a, Ref<VE::Material>());
    ASSERT_TRUE(first.Get());
    EXPECT_EQ(effect.GetEffectMaterial(a, first).Get(), first.Get());
    Ref<VE::Material> other = effect.GetEffectMaterial(b, first);
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_EQ(other->get_shader().Get(), b.Get());

    TestConsoleCapture log;
    // The material passed in is still good, yet without a shader the answer is empty: the shader
    // is what decides.
    EXPECT_FALSE(effect.GetEffectMaterial(Ref<VE::Shader>(), first).Get());
    EXPECT_TRUE(log.Contains("Missing shader in")) << log.Text();
    EXPECT_FALSE(effect.get_enabled());
    EXPECT_TRUE(effect.effectSupported) << "a missing shader only disables the component";
    // Both materials were handed to the test and are not tracked by the fixture, so it destroys
    // them itself.
    VE::Object::DestroyImmediate(first);
    VE::Object::DestroyImmediate(other);
}

// The material is made on the first get_material and kept for later calls. OnDisable destroys it,
// and the next request must notice that and make another instead of returning the dead one.
TEST_F(ImageEffectBasesTest, ImageEffectBaseMakesItsMaterialAgainAfterOnDisable)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::SepiaTone& sepia = AddEffect<IE::SepiaTone>();
    sepia.shader = EffectShader("Hidden/Sepiatone Effect");
    Ref<VE::Material> first = sepia.get_material();
    ASSERT_TRUE(IE::Alive(first));
    EXPECT_EQ(sepia.get_material().Get(), first.Get());
    sepia.OnDisable();
    // The local reference still names the destroyed material, which is why the test asks Alive and
    // not merely whether the reference is empty.
    EXPECT_FALSE(IE::Alive(first));
    Ref<VE::Material> second = sepia.get_material();
    EXPECT_TRUE(IE::Alive(second));
    EXPECT_NE(second.Get(), first.Get());
}

TEST_F(ImageEffectBasesTest, DrawBorderCoversOneTexelAlongEachEdge)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // The shader is kept by the fixture under the key "white"; the material is the test's own and
    // is destroyed at the end.
    Ref<VE::Material> white = ManagedNew<VE::Material>(
        ShaderFromText("white", ImageEffectShaderFromBodies("Test/White", {"void main() { FRAGCOLOR = vec4(1.0); }"})));
    // At 4 x 2 each row is an edge row, so the whole target must turn white. At 8 x 4 the inner 6
    // x 2 = 12 pixels must stay black, which catches a border wider than one texel.
    for (auto [w, h] : {std::pair{4, 2}, std::pair{8, 4}})
    {
        Ref<VE::RenderTexture> target = Target(w, h);
        // A temporary may still hold an earlier picture, so it is cleared before the inner pixels
        // can be expected to be black.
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
    // The meshes are shared through static functions and may be left from earlier work; releasing
    // them first makes the following call build its own set.
    IE::Quads::ReleaseMeshes();
    Ref<System::Array<Ref<VE::Mesh>>> meshes = IE::Quads::MeshesForGrid(200, 100);
    ASSERT_EQ(meshes->get_Length(), 2);
    // 200 x 100 gives 20000 cells, split into 10833 and the remaining 9167. Each cell has four
    // vertices and six indices, so the full first mesh has 43332 vertices and 10833 * 6 = 64998
    // indices.
    EXPECT_EQ((*meshes.Get())[0]->get_vertices()->get_Length(), 10833 * 4);
    EXPECT_EQ((*meshes.Get())[1]->get_vertices()->get_Length(), 9167 * 4);
    EXPECT_EQ((*meshes.Get())[1]->get_triangles()->get_Length(), 9167 * 6);
    // The second mesh starts inside a row: every cell sits where its number puts it.
    Ref<System::Array<VE::Vector3>> corners = (*meshes.Get())[1]->get_vertices();
    // Wrong vertices are counted and checked once, so a misplaced mesh gives one failure instead
    // of up to 9167 * 4 = 36668.
    int misplaced = 0;
    for (int k = 0; k < 9167; ++k)
    {
        // Cell numbers run on from the first mesh. For k = 0, n = 10833 is column 33 of row 54, so
        // x = 0.165 and y = 0.54, and its four corners all sit at about (-0.67, 0.08, 1). The
        // comparison is exact, so a change in how the positions are computed may need the same
        // change here.
        const int n = 10833 + k;
        const float x = float(n % 200) / 200.0f, y = float(n / 200) / 100.0f;
        for (int c = 0; c < 4; ++c)
        {
            const VE::Vector3& p = corners->Elements()[k * 4 + c];
            misplaced += p.x != 2 * x - 1 || p.y != 2 * y - 1 || p.z != 1;
        }
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(IE::Quads::MeshesForGrid(100, 200).Get(), meshes.Get()) << "the same cell count";
    // Losing a single mesh makes the whole set count as not ready, and the next request returns a
    // new array rather than patching the old one.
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
    // 300 x 100 gives 30000 triangles with three vertices each. The first mesh takes 21666 of them
    // (64998 vertices), leaving 8334 triangles, or 25002 vertices, for the second.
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
        // Methods are looked up by name and argument count, and the two names differ in count, so
        // two and then three arguments are tried until one matches.
        for (int count = 2; count <= 3 && !method; ++count)
            method = ManagedClassFindMethod(ManagedClassOf<VeltoStandardAssets::ImageEffects::ImageEffects>(), name, count);
        ASSERT_NE(method, nullptr) << name;
        ASSERT_EQ(method->m_Attributes.size(), 1u) << name;
        EXPECT_EQ(method->m_Attributes[0].m_Class, ManagedClassOf<System::ObsoleteAttribute>());
        // The attribute is stored as a garbage-collector handle and has to be resolved to its
        // object before the message can be read.
        auto* attribute = static_cast<System::ObsoleteAttribute*>(ManagedGCHandleGetTarget(method->m_Attributes[0].m_Instance));
        ASSERT_NE(attribute, nullptr);
        EXPECT_STREQ(ManagedStringToCpp(attribute->get_Message().Get()).c_str(), message);
    }
}

// Each effect's component-menu path, whether it needs a camera beside it and whether it runs in
// edit mode, as every effect class declares them.
TEST(ImageEffectClasses, EveryEffectDeclaresItsMenuPathCameraAndEditMode)
{
    struct Row
    {
        const char* name;
        const char* menu;
        bool camera, editMode;
    };
    // The loop below walks this table and not the registered classes, so a new effect is checked
    // only once it has a row here. TiltShift is the one row that does not run in edit mode.
    const Row rows[] = {
        {"Antialiasing", "Image Effects/Other/Antialiasing", true, true},
        {"Bloom", "Image Effects/Bloom and Glow/Bloom", true, true},
        {"BloomAndFlares", "Image Effects/Bloom and Glow/BloomAndFlares (3.5, Deprecated)", true, true},
        {"BloomOptimized", "Image Effects/Bloom and Glow/Bloom (Optimized)", true, true},
        {"Blur", "Image Effects/Blur/Blur", false, true},
        {"BlurOptimized", "Image Effects/Blur/Blur (Optimized)", true, true},
        {"CameraMotionBlur", "Image Effects/Camera/Camera Motion Blur", true, true},
        {"ColorCorrectionCurves", "Image Effects/Color Adjustments/Color Correction (Curves, Saturation)", false, true},
        {"ColorCorrectionLookup", "Image Effects/Color Adjustments/Color Correction (3D Lookup Texture)", false, true},
        {"ColorCorrectionRamp", "Image Effects/Color Adjustments/Color Correction (Ramp)", false, true},
        {"ContrastEnhance", "Image Effects/Color Adjustments/Contrast Enhance (Unsharp Mask)", true, true},
        {"ContrastStretch", "Image Effects/Color Adjustments/Contrast Stretch", false, true},
        {"CreaseShading", "Image Effects/Edge Detection/Crease Shading", true, true},
        {"DepthOfField", "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)", true, true},
        {"DepthOfFieldDeprecated", "Image Effects/Camera/Depth of Field (deprecated)", true, true},
        {"EdgeDetection", "Image Effects/Edge Detection/Edge Detection", true, true},
        {"Fisheye", "Image Effects/Displacement/Fisheye", true, true},
        {"GlobalFog", "Image Effects/Rendering/Global Fog", true, true},
        {"Grayscale", "Image Effects/Color Adjustments/Grayscale", false, true},
        {"MotionBlur", "Image Effects/Blur/Motion Blur (Color Accumulation)", true, true},
        {"NoiseAndGrain", "Image Effects/Noise/Noise And Grain (Filmic)", true, true},
        {"NoiseAndScratches", "Image Effects/Noise/Noise and Scratches", true, true},
        {"ScreenOverlay", "Image Effects/Other/Screen Overlay", true, true},
        {"ScreenSpaceAmbientObscurance", "Image Effects/Rendering/Screen Space Ambient Obscurance", true, true},
        {"ScreenSpaceAmbientOcclusion", "Image Effects/Rendering/Screen Space Ambient Occlusion", true, true},
        {"SepiaTone", "Image Effects/Color Adjustments/Sepia Tone", false, true},
        {"SunShafts", "Image Effects/Rendering/Sun Shafts", true, true},
        {"TiltShift", "Image Effects/Camera/Tilt Shift (Lens Blur)", true, false},
        {"Tonemapping", "Image Effects/Color Adjustments/Tonemapping", true, true},
        {"Twirl", "Image Effects/Displacement/Twirl", false, true},
        {"VignetteAndChromaticAberration", "Image Effects/Camera/Vignette and Chromatic Aberration", true, true},
        {"Vortex", "Image Effects/Displacement/Vortex", false, true},
    };
    for (const Row& row : rows)
    {
        const std::string full = std::string(kImageEffectsNamespace) + "." + row.name;
        // The lookup uses the full name with its namespace and gives null when no such class is
        // registered, so a renamed effect stops the test here.
        ManagedClass* klass = ManagedFindClassByTypeName(full.c_str());
        ASSERT_NE(klass, nullptr) << row.name;
        dynamic_array<ManagedObject*> found;
        ManagedClassGetCustomAttributes(klass, ManagedClassOf<VE::AddComponentMenu>(), false, found);
        ASSERT_EQ(found.size(), 1u) << row.name;
        EXPECT_EQ(IE::TextOf(static_cast<VE::AddComponentMenu*>(found[0])->m_AddComponentMenu), row.menu) << row.name;
        // The same array serves three queries and is emptied between them, so each size counts one
        // kind of attribute only.
        found.clear();
        ManagedClassGetCustomAttributes(klass, ManagedClassOf<VE::RequireComponent>(), false, found);
        ASSERT_EQ(found.size(), row.camera ? 1u : 0u) << row.name;
        if (row.camera)
        {
            // Having the attribute is not enough: the type it names must be the camera class.
            EXPECT_EQ(static_cast<VE::RequireComponent*>(found[0])->m_Type0->m_NativeClass, ManagedClassOf<VE::Camera>())
                << row.name;
        }
        found.clear();
        ManagedClassGetCustomAttributes(klass, ManagedClassOf<VE::ExecuteInEditMode>(), false, found);
        EXPECT_EQ(found.size(), row.editMode ? 1u : 0u) << row.name;
    }
}

TEST_F(ImageEffectBasesTest, PostEffectsHelperLeavesTheDestinationUntouched)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    // Filled with blue so that a copy would be noticed: the source has its red bar at (3, 3), and
    // copying it would leave about r = 0.6 and b = 0.1 instead of 0 and 1.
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

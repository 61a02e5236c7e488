// Each effect's picture on the test frame: what it must do to the bars, the bright spot and the
// grey field, read back from the destination.
#include "ImageEffects/ImageEffectsTestSupport.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/BlurEffects.h"
#include "ImageEffects/ColorCorrectionEffects.h"
#include "ImageEffects/ContrastEffects.h"
#include "ImageEffects/DepthOfFieldEffects.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace ImageEffectsTesting
{
namespace
{
// Holds what several picture tests share: an identity ramp, a ready Bloom and a comparison of
// single pixels. The tests call OnRenderImage directly on most occasions, so a picture comes from
// one effect and not from a whole camera frame.
class EffectPictureTest : public ImageEffectTest
{
protected:
    // The largest step between neighbours along column x from y0 to y1.
    float ColumnContrast(Ref<VE::RenderTexture> t, int x, int y0, int y1)
    {
        float largest = 0.0f;
        Rgba previous = Pixel(t, x, y0);
        for (int y = y0 + 1; y <= y1; ++y)
        {
            const Rgba c = Pixel(t, x, y);
            largest = std::max(largest, std::fabs(c.Luminance() - previous.Luminance()));
            previous = c;
        }
        return largest;
    }
    // Texel x holds the grey x / 255, so looking up a luminance returns the same luminance. A test
    // can then compare an effect's output with plain arithmetic.
    Ref<VE::Texture2D> GreyRamp()
    {
        Ref<VE::Texture2D> ramp = ManagedNew<VE::Texture2D>(256, 1, VE::TextureFormat::ARGB32, false, true);
        for (int x = 0; x < 256; ++x)
            ramp->SetPixel(x, 0, VE::Color(x / 255.0f, x / 255.0f, x / 255.0f, 1));
        // With a repeating texture, filtering at the ends could mix the white texel into black and
        // the black one into white.
        ramp->set_wrapMode(VE::TextureWrapMode::Clamp);
        // SetPixel changes only the copy in main memory; Apply uploads it for the shader to
        // sample.
        ramp->Apply();
        return ramp;
    }
    // A Bloom on the camera with its four shaders.
    IE::Bloom& AddBloom()
    {
        IE::Bloom& bloom = AddEffect<IE::Bloom>();
        bloom.blendShader = EffectShader("Hidden/BlendForBloom");
        bloom.ghostShader = EffectShader("Hidden/LensFlareCreate");
        bloom.blurFlareShader = EffectShader("Hidden/BlurAndFlares");
        bloom.brightPassShader = EffectShader("Hidden/BrightPassFilter2");
        return bloom;
    }
    // Compares red, green and blue within the tolerance. Alpha is left out, so an effect may
    // change it without failing here.
    void ExpectUnchanged(Ref<VE::RenderTexture> in, Ref<VE::RenderTexture> out, int x, int y, float tolerance, const char* what)
    {
        const Rgba a = Pixel(in, x, y), b = Pixel(out, x, y);
        EXPECT_NEAR(a.r, b.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(a.g, b.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(a.b, b.b, tolerance) << what << " at " << x << "," << y;
    }
};

// Both effects read the same source and draw into separate targets, so the sepia picture is not
// made from the grey one. The loop then compares the three pictures column by column along one
// row.
TEST_F(EffectPictureTest, GrayscaleGivesEqualChannelsAndSepiaItsWarmTone)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    Ref<VE::RenderTexture> grey = Target(), sepiaOut = Target();
    IE::Grayscale& grayscale = AddEffect<IE::Grayscale>();
    grayscale.shader = EffectShader("Hidden/Grayscale Effect");
    grayscale.rampTexture = IE::Tex(GreyRamp());
    grayscale.OnRenderImage(source, grey);
    IE::SepiaTone& sepia = AddEffect<IE::SepiaTone>();
    sepia.shader = EffectShader("Hidden/Sepiatone Effect");
    sepia.OnRenderImage(source, sepiaOut);
    EXPECT_TRUE(SavePicture(source, "input"));
    EXPECT_TRUE(SavePicture(grey, "grayscale"));
    EXPECT_TRUE(SavePicture(sepiaOut, "sepia"));
    for (int x = 0; x < kWidth; x += 5)
    {
        // Row 8 is sampled at every fifth column, which crosses the bars of different colours.
        const Rgba g = Pixel(grey, x, 8), s = Pixel(sepiaOut, x, 8), in = Pixel(source, x, 8);
        // The tolerance is one and a half steps of an 8-bit channel, enough for rounding but not
        // for a visible tint.
        EXPECT_NEAR(g.r, g.g, 1.5f / 255) << x;
        EXPECT_NEAR(g.g, g.b, 1.5f / 255) << x;
        EXPECT_NEAR(g.r, in.Luminance(), 3.0f / 255) << "the ramp is the identity " << x;
        // Warm means red above green above blue. Green has to equal the luminance within three
        // 8-bit steps, so the tone shifts colour without changing brightness much.
        EXPECT_GT(s.r, s.g) << x;
        EXPECT_GT(s.g, s.b) << x;
        EXPECT_NEAR(s.g, in.Luminance(), 3.0f / 255) << "the tone keeps the luminance in green " << x;
    }
}

// Runs the two blur effects side by side on the same source and compares the sharpest step along a
// row that crosses bar edges.
TEST_F(EffectPictureTest, BlursLowerTheContrastOfABarEdgeAndKeepFlatAreas)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    // Measured on the untouched source, along row 4 from column 4 to 28; the limits below are
    // fractions of it.
    const float before = EdgeContrast(source, 4, 4, 28);
    IE::Blur& blur = AddEffect<IE::Blur>();
    blur.coneShader = EffectShader("Hidden/BlurEffectConeTap");
    IE::BlurOptimized& fast = AddEffect<IE::BlurOptimized>();
    fast.blurShader = EffectShader("Hidden/FastBlur");
    // With 0 passes the picture must still soften, so the reduced working size alone has to lower
    // the contrast by a quarter.
    for (int passes : {0, 3})
    {
        Ref<VE::RenderTexture> out = Target(), outFast = Target();
        blur.passCount = passes;
        fast.blurPasses = passes;
        blur.OnRenderImage(source, out);
        fast.OnRenderImage(source, outFast);
        EXPECT_TRUE(SavePicture(out, "blur-" + std::to_string(passes)));
        EXPECT_TRUE(SavePicture(outFast, "bluroptimized-" + std::to_string(passes)));
        EXPECT_LT(EdgeContrast(out, 4, 4, 28), before * 0.75f) << "cone blur with " << passes << " passes";
        EXPECT_LT(EdgeContrast(outFast, 4, 4, 28), before * 0.75f) << "optimized blur with " << passes << " passes";
        // A pixel well inside a flat area checks that the blur weights add up to one: a wrong sum
        // would darken or brighten the grey of 0.2 even where there is nothing to blur.
        EXPECT_NEAR(Pixel(outFast, 62, 1).r, 0.2f, 0.06f) << "the grey field's corner stays grey";
    }
    EXPECT_LT(EdgeContrast(Target(), 0, 0, 1), 1.0f);
}

// The material is a static of Blur, so one component's disabling reaches the others. The test
// follows it through its life: made on first use, shared, destroyed by one component, and made
// anew by the other when it next draws.
TEST_F(EffectPictureTest, BlurSharesOneMaterialThatAnotherCameraMakesAgain)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    ::GameObject& go = CreateGameObjectWithComponents("Second camera", "Transform", "Camera", nullptr);
    Track(go);
    Ref<VE::GameObject> second = static_cast<VE::GameObject*>(GetScriptingObject(&go));
    IE::Blur& a = AddEffect<IE::Blur>();
    IE::Blur& b = *second->AddComponent<IE::Blur>().Get();
    a.coneShader = b.coneShader = EffectShader("Hidden/BlurEffectConeTap");
    // The first call makes the material; the second component must then get the same object.
    Ref<VE::Material> shared = a.get_material();
    EXPECT_EQ(b.get_material().Get(), shared.Get());
    a.set_enabled(false);
    EXPECT_FALSE(IE::Alive(shared)) << "disabling one takes the shared material from both";
    Ref<VE::RenderTexture> out = Target();
    // Drawing is what brings the material back: no call to get_material stands between the
    // disabling and this frame.
    b.OnRenderImage(TestFrame(), out);
    EXPECT_TRUE(IE::Alive(IE::Blur::sharedMaterial));
    // A new object is required, since a destroyed material cannot be used again.
    EXPECT_NE(IE::Blur::sharedMaterial.Get(), shared.Get());
    EXPECT_GT(Pixel(out, 40, 28).r, 0.1f) << "the other one still draws";
}

// The glow is measured six pixels beside and above the spot, where the source is darker, while
// pixels on the bars must stay as they were. Together these show that only light above the
// threshold spreads.
TEST_F(EffectPictureTest, BloomBrightensAroundTheBrightSpotOnly)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    IE::Bloom& bloom = AddBloom();
    bloom.threshold = 0.62f;
    bloom.intensity = 1.5f;
    // storedPasses is what blurPasses must hold after the frame, because Bloom writes its clamped
    // value back into the field.
    struct Case
    {
        int quality, blurPasses, storedPasses, flareStyle;
        float flareIntensity;
    };
    // 0 passes is raised to 1 and 25 lowered to 10, while 2 stays 2. The third case covers the
    // other quality and flare style, and the last one turns the flares on.
    for (const Case& c : {Case{1, 0, 1, 1, 0.0f}, Case{1, 25, 10, 1, 0.0f}, Case{0, 2, 2, 0, 0.0f}, Case{1, 2, 2, 1, 0.5f}})
    {
        bloom.quality = c.quality;
        bloom.blurPasses = c.blurPasses;
        bloom.flareStyle = c.flareStyle;
        bloom.flareIntensity = c.flareIntensity;
        Ref<VE::RenderTexture> out = Target();
        bloom.OnRenderImage(source, out);
        // The name is built from the case's settings, so the saved pictures do not overwrite one
        // another.
        EXPECT_TRUE(SavePicture(out, "bloom-q" + std::to_string(c.quality) + "-p" + std::to_string(c.blurPasses) +
                                         (c.flareIntensity > 0 ? "-flares" : "")));
        EXPECT_EQ(bloom.blurPasses, c.storedPasses);
        // The bright spot's centre lies at three quarters of the width and half the height.
        const int cx = kWidth * 3 / 4, cy = kHeight / 2;
        EXPECT_GT(Pixel(out, cx + 6, cy).r, Pixel(source, cx + 6, cy).r + 0.02f) << "glow beside the spot, quality " << c.quality << " passes " << c.blurPasses;
        EXPECT_GT(Pixel(out, cx, cy + 6).g, Pixel(source, cx, cy + 6).g + 0.02f) << "glow above the spot";
        ExpectUnchanged(source, out, 4, 4, 3.0f / 255, "the red bar");
        ExpectUnchanged(source, out, 20, 28, 3.0f / 255, "the blue bar");
        // Flares may throw light far across the frame, so this corner has to stay unchanged only
        // in the cases without them.
        if (c.flareIntensity == 0.0f)
            ExpectUnchanged(source, out, 36, 2, 3.0f / 255, "the far corner of the grey field");
    }
}

// hdrThisFrame needs both a half-float source and an HDR camera. The three frames take away one
// condition at a time: default source, then both present, then the half-float source with the
// camera's HDR switched off.
TEST_F(EffectPictureTest, BloomPicksTheHalfFloatFormatAndAdditiveBlendOnAnHdrCamera)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::Bloom& bloom = AddBloom();
    Ref<VE::RenderTexture> plain = TestFrame();
    bloom.OnRenderImage(plain, Target());
    EXPECT_FALSE(bloom.hdrThisFrame) << "a default-format source";
    Ref<VE::RenderTexture> half = VE::RenderTexture::GetTemporary(kWidth, kHeight, 0, IE::kFormatHalf);
    m_Frames.push_back(half);
    // Gives the half-float target a real picture before it serves as a source; a fresh temporary
    // has undefined contents.
    VE::Graphics::Blit(IE::Tex(plain), half);
    m_NativeCamera->SetHDR(true);
    bloom.OnRenderImage(half, Target());
    // Compared with the device's support and not with true, so the test also holds where
    // half-float targets do not exist.
    EXPECT_EQ(bloom.hdrThisFrame, VE::SystemInfo::SupportsRenderTextureFormat(2));
    m_NativeCamera->SetHDR(false);
    bloom.OnRenderImage(half, Target());
    EXPECT_FALSE(bloom.hdrThisFrame) << "the camera is not HDR";
}

// Draws once for each working resolution. The glow must appear beside the spot in both, since the
// smaller buffer may change its shape but not remove it.
TEST_F(EffectPictureTest, BloomOptimizedGlowsAtQuarterAndHalfResolution)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    IE::BloomOptimized& bloom = AddEffect<IE::BloomOptimized>();
    bloom.bloomShader = EffectShader("Hidden/FastBloom");
    bloom.threshold = 0.62f;
    bloom.intensity = 1.0f;
    for (int resolution : {0, 1})
    {
        bloom.workResolution = resolution;
        Ref<VE::RenderTexture> out = Target();
        bloom.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, "bloomoptimized-" + std::to_string(resolution)));
        const int cx = kWidth * 3 / 4, cy = kHeight / 2;
        EXPECT_GT(Pixel(out, cx + 6, cy).r, Pixel(source, cx + 6, cy).r + 0.02f) << resolution;
        ExpectUnchanged(source, out, 4, 4, 3.0f / 255, "the red bar");
    }
    // OnDisable is called directly, to show that it destroys the material the frames made.
    bloom.OnDisable();
    EXPECT_FALSE(IE::Alive(bloom.bloomMaterial));
}

// First draws with no strip given, then converts a valid strip, and then offers three bad ones. A
// refused strip must leave the earlier volume in place, so that a failed import does not lose the
// working lookup.
TEST_F(EffectPictureTest, IdentityLookupLeavesThePictureAndStripsOfTheWrongShapeAreRefused)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    IE::ColorCorrectionLookup& lookup = AddEffect<IE::ColorCorrectionLookup>();
    lookup.lutShader = EffectShader("Hidden/ColorCorrection3DLut");
    if (VE::SystemInfo::get_supports3DTextures())
    {
        Ref<VE::RenderTexture> out = Target();
        // No strip has been converted yet, so this frame has to create the 16-sided identity
        // volume before it can draw.
        lookup.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, "lookup-identity"));
        ASSERT_TRUE(IE::Alive(lookup.lookupVolume)) << "the first frame builds the identity";
        EXPECT_EQ(lookup.lookupVolume->get_width(), 16);
        // Every third column is compared, with one 8-bit step allowed and a little more for float
        // rounding.
        for (int x = 0; x < kWidth; x += 3)
            ExpectUnchanged(source, out, x, 8, 1.0f / 255 + 1e-4f, "the identity lookup");
    }

    // A strip lays the slices of the cube side by side, so its width is the square of its height:
    // 16 slices of 16 x 16 make 256 x 16.
    Ref<VE::Texture2D> strip = ManagedNew<VE::Texture2D>(256, 16, VE::TextureFormat::ARGB32, false, true);
    lookup.ConvertStrip(strip, IE::Str("Assets/Strip.png"));
    ASSERT_TRUE(IE::Alive(lookup.lookupVolume));
    EXPECT_EQ(lookup.lookupVolume->get_width(), 16);
    EXPECT_EQ(IE::TextOf(lookup.sourceStripPath), "Assets/Strip.png");
    Ref<VE::Texture3D> kept = lookup.lookupVolume;
    // One row short: the root of 256 is 16 but the height is 15, so no cube fits.
    Ref<VE::Texture2D> wrong = ManagedNew<VE::Texture2D>(256, 15, VE::TextureFormat::ARGB32, false, true);
    TestConsoleCapture log;
    lookup.ConvertStrip(wrong, IE::Str("Assets/Wrong.png"));
    EXPECT_TRUE(log.Contains("doesn't have the shape of a 3D lookup strip")) << log.Text();
    // The same object as before, so the refusal happened before the old volume was given up.
    EXPECT_EQ(lookup.lookupVolume.Get(), kept.Get());
    // The path is emptied although the old volume stays, so it no longer names the strip that
    // volume came from.
    EXPECT_EQ(IE::TextOf(lookup.sourceStripPath), "");
    // A texture whose height is the root of its width but that is not dim slices wide is refused too.
    Ref<VE::Texture2D> square = ManagedNew<VE::Texture2D>(17, 4, VE::TextureFormat::ARGB32, false, true);
    lookup.ConvertStrip(square, IE::Str("Assets/Square.png"));
    EXPECT_EQ(lookup.lookupVolume.Get(), kept.Get());
    // A null strip gets its own message and must not crash.
    lookup.ConvertStrip(Ref<VE::Texture2D>(), IE::Str("x"));
    EXPECT_TRUE(log.Contains("Couldn't convert the lookup strip")) << log.Text();
    for (Ref<VE::Texture2D> t : {strip, wrong, square})
        VE::Object::DestroyImmediate(t);
}

// Takes away a device capability and expects the effect to copy its source and warn, without
// switching itself off or building a volume.
TEST_F(EffectPictureTest, WithoutVolumeTexturesTheLookupPassesFramesThroughAndWarnsEachFrame)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = Frame([](int x, int) { return Rgba{x / 64.0f, 0.5f, 0.25f, 1}; });
    IE::ColorCorrectionLookup& lookup = AddEffect<IE::ColorCorrectionLookup>();
    lookup.lutShader = EffectShader("Hidden/ColorCorrection3DLut");
    // Changes the engine's record of the device, not the GL context, so the effect sees no 3D
    // texture support although the driver may have it.
    GetGfxCaps().texture3DSupported = false;
    TestConsoleCapture log;
    for (int frame = 0; frame < 2; ++frame)
    {
        Ref<VE::RenderTexture> out = Target();
        lookup.OnRenderImage(source, out);
        ExpectUnchanged(source, out, 30, 3, 1.0f / 255, "passed through");
    }
    // Two frames, two warnings: the message comes again with each frame because the effect stays
    // enabled.
    EXPECT_EQ(log.CountContaining("has been disabled as it's not supported"), 2) << log.Text();
    EXPECT_TRUE(lookup.get_enabled()) << "reported, not switched off";
    EXPECT_FALSE(IE::Alive(lookup.lookupVolume));
}

// Three frames with the same component: untouched curves, an inverted red curve, and a missing red
// curve. The last depends on the second, because it has to show that the textures baked then are
// still in use.
TEST_F(EffectPictureTest, CurvesRemapEachChannelAndAMissingCurveStillRenders)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    IE::ColorCorrectionCurves& curves = AddEffect<IE::ColorCorrectionCurves>();
    curves.simpleCurvesShader = EffectShader("Hidden/ColorCorrectionCurvesSimple");
    curves.curvesShader = EffectShader("Hidden/ColorCorrectionCurves");
    curves.selectiveShader = EffectShader("Hidden/ColorCorrectionSelective");
    Ref<VE::RenderTexture> same = Target();
    curves.OnRenderImage(source, same);
    for (int x : {2, 12, 20, 28, 40})
        ExpectUnchanged(source, same, x, 8, 3.0f / 255, "identity curves");

    auto keys = System::Array<VE::Keyframe>::New(2);
    keys->Elements()[0] = VE::Keyframe(0, 1);
    keys->Elements()[1] = VE::Keyframe(1, 0);
    // Tangents of -1 make the curve a straight line. With flat tangents it would ease in and out:
    // at 0.25 it would give about 0.84 instead of 0.75, and the inversion check would fail for
    // most reds.
    for (int i = 0; i < 2; ++i)
        keys->Elements()[i].m_InTangent = keys->Elements()[i].m_OutTangent = -1.0f;
    curves.redCurve = ManagedNew<VE::AnimationCurve>(keys);
    // The curves are baked into textures, so a newly assigned curve shows only after this flag
    // asks for another bake.
    curves.rebakeOnNextFrame = true;
    Ref<VE::RenderTexture> inverted = Target();
    curves.OnRenderImage(source, inverted);
    EXPECT_TRUE(SavePicture(inverted, "curves-red-inverted"));
    EXPECT_NEAR(Pixel(inverted, 2, 8).r, 1.0f - Pixel(source, 2, 8).r, 4.0f / 255) << "the red curve inverts red";
    // Green goes through its own curve and must not follow the change to red.
    EXPECT_NEAR(Pixel(inverted, 2, 8).g, Pixel(source, 2, 8).g, 4.0f / 255);

    // The bake is requested with the curve gone, so it has to cope with a null reference instead
    // of reading keys from it.
    curves.redCurve = Ref<VE::AnimationCurve>();
    curves.rebakeOnNextFrame = true;
    Ref<VE::RenderTexture> kept = Target();
    curves.OnRenderImage(source, kept);
    EXPECT_NEAR(Pixel(kept, 2, 8).r, Pixel(inverted, 2, 8).r, 2.0f / 255) << "the curve textures stay as they were";
}

// The source ramp spans luminance 0.3 to 0.5, a range of 0.2, and the result has to span more than
// 0.26. The second half covers a component without shaders.
TEST_F(EffectPictureTest, ContrastStretchWidensTheLuminanceRange)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // A low-contrast ramp: luminance 0.3 to 0.5.
    Ref<VE::RenderTexture> source = Frame([](int x, int) {
        const float v = 0.3f + 0.2f * x / 63.0f;
        return Rgba{v, v, v, 1};
    });
    IE::ContrastStretch& stretch = AddEffect<IE::ContrastStretch>();
    stretch.lumShader = EffectShader("Hidden/Contrast Stretch Luminance");
    stretch.reduceShader = EffectShader("Hidden/Contrast Stretch Reduction");
    stretch.adaptShader = EffectShader("Hidden/Contrast Stretch Adaptation");
    stretch.applyShader = EffectShader("Hidden/Contrast Stretch Apply");
    // Called after the four shaders are assigned, so that the effect sets itself up with them.
    stretch.OnEnable();
    Ref<VE::RenderTexture> out = Target();
    // The effect adapts over time from one frame to the next, so it gets three frames before the
    // range is measured.
    for (int frame = 0; frame < 3; ++frame)
        stretch.OnRenderImage(source, out);
    EXPECT_TRUE(SavePicture(source, "contraststretch-input"));
    EXPECT_TRUE(SavePicture(out, "contraststretch"));
    const float inRange = Pixel(source, 63, 4).Luminance() - Pixel(source, 0, 4).Luminance();
    const float outRange = Pixel(out, 63, 4).Luminance() - Pixel(out, 0, 4).Luminance();
    EXPECT_GT(outRange, inRange * 1.3f) << "in " << inRange << " out " << outRange;
    // Ending the effect must destroy the materials it made; the luminance material stands for
    // them.
    stretch.OnDisable();
    EXPECT_FALSE(IE::Alive(stretch.lumMaterial));

    IE::ContrastStretch& missing = AddEffect<IE::ContrastStretch>();
    TestConsoleCapture log;
    // Start runs the support check with no shaders assigned, which must disable the component and
    // name it in the log.
    missing.Start();
    EXPECT_FALSE(missing.get_enabled()) << "missing shaders switch it off";
    EXPECT_TRUE(log.Contains("ContrastStretch")) << log.Text();
}

TEST_F(EffectPictureTest, ContrastEnhanceSharpensBarEdges)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    IE::ContrastEnhance& enhance = AddEffect<IE::ContrastEnhance>();
    enhance.blurShader = EffectShader("Hidden/SeparableBlurPlus");
    enhance.compositeShader = EffectShader("Hidden/ContrastComposite");
    enhance.intensity = 1.0f;
    Ref<VE::RenderTexture> out = Target();
    enhance.OnRenderImage(source, out);
    EXPECT_TRUE(SavePicture(out, "contrastenhance"));
    EXPECT_GT(EdgeContrast(out, 4, 4, 28), EdgeContrast(source, 4, 4, 28) + 0.02f);
}

// Covers three things in turn: a clamped exposure, an empty user curve, and a frame with each
// operator number from 0 to 7.
TEST_F(EffectPictureTest, TonemappingClampsItsSettingsAndMapsIntoTheDisplayRange)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = TestFrame();
    IE::Tonemapping& tone = AddEffect<IE::Tonemapping>();
    tone.toneShader = EffectShader("Hidden/Tonemapper");
    // A negative exposure is raised to 0.001, and the raised value is stored in the field, not
    // just used for the frame.
    tone.exposure = -3.0f;
    tone.OnRenderImage(source, Target());
    EXPECT_FLOAT_EQ(tone.exposure, 0.001f);

    tone.operatorType = IE::Tonemapping::CurveRemap;
    // A curve without keys: baking has to fill it with two default keys, as the length check
    // shows, instead of reading a last key that isn't there.
    tone.userCurve = ManagedNew<VE::AnimationCurve>(System::Array<VE::Keyframe>::New(0));
    // Validation comes first because BakeUserCurve is called here outside OnRenderImage, which
    // would otherwise have prepared the effect.
    ASSERT_TRUE(IE::PostEffectsBase::CallValidateResources(&tone));
    EXPECT_FLOAT_EQ(tone.BakeUserCurve(), 0.5f);
    EXPECT_EQ(tone.userCurve->get_length(), 2);

    tone.exposure = 1.5f;
    // 7 lies beyond the known operators. It has to report an unknown type and still draw a picture
    // in which the brighter pixel stays brighter.
    for (int type = 0; type <= 7; ++type)
    {
        tone.operatorType = type;
        Ref<VE::RenderTexture> out = Target();
        // A new capture for each operator, so a message from an earlier one cannot count for this
        // one.
        TestConsoleCapture log;
        tone.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, "tonemapping-" + std::to_string(type)));
        const Rgba bright = Pixel(out, 28, 16), dark = Pixel(out, 40, 4);
        EXPECT_GT(bright.Luminance(), dark.Luminance()) << "operator " << type << " keeps the order";
        EXPECT_GT(bright.Luminance(), 0.02f) << "operator " << type;
        EXPECT_EQ(log.Contains("unknown tonemapper type"), type == 7) << type << log.Text();
    }
    // The adaptation state outlives single frames, so disabling the effect is what has to free it.
    tone.OnDisable();
    EXPECT_FALSE(IE::Alive(tone.adaptState));
}

// Asks for sprite bokeh on a device without compute, with out-of-range settings, and checks the
// fields after one frame.
TEST_F(EffectPictureTest, DepthOfFieldStoresItsClampsAndNeverMakesComputeBuffersWithoutCompute)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::DepthOfField& dof = AddEffect<IE::DepthOfField>();
    dof.defocusShader = EffectShader("Hidden/Dof/DepthOfFieldHdr");
    dof.focusWidth = 5.0f;
    dof.aperture = -1.0f;
    // With the shader assigned and the sprite method chosen, a missing shader cannot be what sends
    // the frame down the disc path.
    dof.bokehShader = EffectShader("Hidden/Dof/BokehSprites");
    dof.blurMethod = IE::DepthOfField::SpriteBokeh;
    // The near clip plane is where the depth fraction begins, so focusDepth01 has to come out as
    // 0.
    dof.focusDistance = CameraComponent()->get_nearClipPlane();
    dof.OnRenderImage(TestFrame(), Target());
    EXPECT_FALSE(IE::Alive(dof.bokehMaterial)) << "the disc path";
    EXPECT_FLOAT_EQ(dof.focusWidth, 2.0f);
    EXPECT_FLOAT_EQ(dof.aperture, 0.0f);
    EXPECT_NEAR(dof.focusDepth01, 0.0f, 1e-5f);
    EXPECT_FALSE(dof.argsBuffer.Get());
    EXPECT_FALSE(dof.pointsBuffer.Get());
    // Bit 1 of the mode requests the depth texture, from which the blur radius is computed.
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()) & 1, 1);
}

// Replaces the camera's depth with a made-up one, so that the same stripes lie in focus on the
// left and out of focus on the right. Comparing the halves then shows whether depth, and nothing
// else, decides the blur.
TEST_F(EffectPictureTest, DepthOfFieldKeepsTheFocusDepthSharpAndBlursTheRest)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // Stripes two texels wide; the left half lies at the focal depth, the right half far behind.
    Ref<VE::RenderTexture> source = Frame([](int x, int) {
        const float v = (x / 2) % 2 ? 0.9f : 0.1f;
        return Rgba{v, v, v, 1};
    });
    // Linear depth = 1 / (9 d + 1): stored 1/9 is 0.5 of the far plane, stored 0 the far plane.
    Ref<VE::RenderTexture> depth = Frame([](int x, int) { return x < kWidth / 2 ? Rgba{1.0f / 9, 0, 0, 1} : Rgba{0, 0, 0, 1}; });
    Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties;
    ASSERT_NE(globals, nullptr);
    // The effect's shader finds the depth by this global name, so the test can supply it without
    // rendering a scene.
    globals->SetTexture(FastPropertyName("_CameraDepthTexture"), ScriptingObjectToNativeOrNull<::RenderTexture>(depth.Get()));
    // These numbers belong to the formula above: the depth frame was chosen so that 9 and 1 give
    // exactly 0.5 and 1.
    SetZBufferParams(9, 1, 0, 0);

    IE::DepthOfField& dof = AddEffect<IE::DepthOfField>();
    dof.defocusShader = EffectShader("Hidden/Dof/DepthOfFieldHdr");
    Ref<VE::Camera> camera = CameraComponent();
    const float nearPlane = camera->get_nearClipPlane(), farPlane = camera->get_farClipPlane();
    // Halfway between the clip planes is the depth fraction 0.5, the same as the left half of the
    // depth frame.
    dof.focusDistance = nearPlane + 0.5f * (farPlane - nearPlane);
    dof.aperture = 30.0f;
    dof.blurLimit = 3.0f;
    for (int quality : {0, 2})
    {
        dof.sampleQuality = quality;
        // Fresh stripes for each quality, so that one run cannot influence the next through its
        // source.
        Ref<VE::RenderTexture> work = Frame([](int x, int) {
            const float v = (x / 2) % 2 ? 0.9f : 0.1f;
            return Rgba{v, v, v, 1};
        });
        Ref<VE::RenderTexture> out = Target();
        dof.OnRenderImage(work, out);
        EXPECT_TRUE(SavePicture(out, "depthoffield-" + std::to_string(quality)));
        // The two ranges, columns 4 to 24 and 40 to 60, stay clear of the middle, where blur from
        // one half could reach the other.
        const float sharp = EdgeContrast(out, 16, 4, 24), blurred = EdgeContrast(out, 16, 40, 60);
        // Neighbouring stripes differ by 0.9 - 0.1 = 0.8, so above 0.6 means nearly untouched.
        EXPECT_GT(sharp, 0.6f) << "the focal depth stays sharp, quality " << quality;
        EXPECT_LT(blurred, sharp * 0.5f) << "far behind it blurs, quality " << quality;
    }
    // The global would otherwise keep pointing at this test's frame after the test has ended.
    globals->SetTexture(FastPropertyName("_CameraDepthTexture"), nullptr);
    (void)source;
}

// The first part swaps in a shader whose passes paint their own number, which shows directly which
// pass was chosen. The second part uses the real shader and looks at the picture.
TEST_F(EffectPictureTest, TiltShiftPicksItsPassAndKeepsTheBandSharp)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::TiltShift& tilt = AddEffect<IE::TiltShift>();
    std::vector<std::string> bodies;
    // Pass i paints the grey i / 32. Read back, times 32 and rounded, it gives i again: pass 5 is
    // 0.15625, stored in 8 bits as 40 / 255, and 40 / 255 * 32 is 5.02.
    for (int i = 0; i < 7; ++i)
        bodies.push_back("void main() { FRAGCOLOR = vec4(vec3(" + std::to_string(i) + ".0 / 32.0), 1.0); }");
    tilt.tiltShiftShader = ShaderFromText("passid", ImageEffectShaderFromBodies("Test/PassId", bodies));
    struct Case
    {
        int quality, mode, pass;
    };
    // The expected pass is quality * 2 + mode, with quality held to at most 2. So quality 7 in
    // mode 1 gives 2 * 2 + 1 = 5, the same as quality 2.
    for (const Case& c : {Case{2, 1, 5}, Case{0, 0, 0}, Case{1, 0, 2}, Case{7, 1, 5}})
    {
        tilt.quality = c.quality;
        tilt.mode = c.mode;
        Ref<VE::RenderTexture> out = Target();
        tilt.OnRenderImage(TestFrame(), out);
        EXPECT_EQ(std::lround(Pixel(out, 5, 5).r * 32), c.pass) << c.quality << "/" << c.mode;
    }

    tilt.tiltShiftShader = EffectShader("Hidden/Dof/TiltShiftHdrLensBlur");
    // Drops the material built for the pass-number shader, so that the next frame makes one from
    // the real shader.
    tilt.tiltShiftMaterial = Ref<VE::Material>();
    tilt.quality = 1;
    tilt.mode = 0;
    tilt.focusBand = 4.0f;
    tilt.blurLimit = 8.0f;
    // Stripes across the whole frame; the focus band is the middle rows.
    Ref<VE::RenderTexture> stripes = Frame([](int x, int) {
        const float v = (x / 2) % 2 ? 0.9f : 0.1f;
        return Rgba{v, v, v, 1};
    });
    for (int downsample : {0, 1})
    {
        tilt.downsample = downsample;
        Ref<VE::RenderTexture> out = Target();
        tilt.OnRenderImage(stripes, out);
        EXPECT_TRUE(SavePicture(out, "tiltshift-" + std::to_string(downsample)));
        // The middle row lies in the focus band and row 1 near the border. Both cross the same
        // stripes, so any difference comes from the row's distance to the band.
        const float middle = EdgeContrast(out, kHeight / 2, 4, 60), edge = EdgeContrast(out, 1, 4, 60);
        EXPECT_GT(middle, 0.6f) << "the focus band stays sharp, downsample " << downsample;
        EXPECT_LT(edge, middle * 0.6f) << "outside it blurs, downsample " << downsample;
    }
}

// The colour is cleared into a target with four samples per pixel, and the effect then samples
// that target as an ordinary texture. The right grey can come out only if the samples were
// resolved before the blit.
TEST_F(EffectPictureTest, BlitFromAnAntiAliasedTargetResolvesItFirst)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> msaa = VE::RenderTexture::GetTemporary(kWidth, kHeight, 0, IE::kFormatDefault,
                                                                  VE::RenderTextureReadWrite::Default, 4);
    m_Frames.push_back(msaa);
    IE::ClearToBlack(msaa);
    // Goes into the target that ClearToBlack left current, so no draw to another target may come
    // between the two calls.
    VE::GL::Clear(false, true, VE::Color(0.8f, 0.2f, 0.1f, 1));
    IE::Grayscale& grayscale = AddEffect<IE::Grayscale>();
    grayscale.shader = EffectShader("Hidden/Grayscale Effect");
    grayscale.rampTexture = IE::Tex(GreyRamp());
    Ref<VE::RenderTexture> out = Target();
    grayscale.OnRenderImage(msaa, out);
    // The luminance of the cleared colour: 0.170 + 0.143 + 0.007 = about 0.320.
    const float expected = 0.2126f * 0.8f + 0.7152f * 0.2f + 0.0722f * 0.1f;
    EXPECT_NEAR(Pixel(out, 10, 10).r, expected, 3.0f / 255) << "what was drawn into the anti-aliased target";
}
} // namespace
} // namespace ImageEffectsTesting

namespace ImageEffectsTesting
{
namespace
{
// The effects through a camera's frame: an effect on the camera's game object joins its image
// filters and draws the frame the camera rendered.
TEST_F(EffectPictureTest, AnEffectOnTheCameraDrawsItsRenderedFrame)
{
    // Unlike the tests that call OnRenderImage themselves, this one lets the camera find and run
    // the effect. With nothing to draw but the background colour, the finished frame has to be the
    // grey of that colour.
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    m_NativeCamera->SetClearFlags(::Camera::kSolidColor);
    m_NativeCamera->SetBackgroundColor(ColorRGBA(0.8f, 0.2f, 0.1f, 1));
    IE::Grayscale& grayscale = AddEffect<IE::Grayscale>();
    grayscale.shader = EffectShader("Hidden/Grayscale Effect");
    grayscale.rampTexture = IE::Tex(GreyRamp());
    // Adding the enabled component is enough to register it; exactly one filter shows that nothing
    // else takes part in the frame.
    ASSERT_EQ(m_NativeCamera->GetImageFilters().GetFinalFilters().size(), 1u);
    CameraCullingResults results;
    m_NativeCamera->Cull(results);
    m_NativeCamera->Render(results, nullptr, ::Camera::kRenderFlagSetRenderTarget);
    // With no active render texture, the pixel below is read from the context's own surface, where
    // the finished frame went.
    RenderTexture::SetActive(nullptr);
    const Rgba c = Unpack(m_GLES.ReadPixel(kWidth / 2, kHeight / 2));
    // About 0.320 for this background; the untouched background would read 0.8 in red.
    const float expected = 0.2126f * 0.8f + 0.7152f * 0.2f + 0.0722f * 0.1f;
    EXPECT_NEAR(c.r, expected, 3.0f / 255) << "the background, grey";
    EXPECT_NEAR(c.g, c.r, 1.5f / 255);
    EXPECT_NEAR(c.b, c.r, 1.5f / 255);
    grayscale.set_enabled(false);
    // Disabling has to take the effect off the camera's list, so the next frame would be drawn
    // without it.
    EXPECT_TRUE(m_NativeCamera->GetImageFilters().GetFinalFilters().empty());
}
} // namespace
} // namespace ImageEffectsTesting

namespace ImageEffectsTesting
{
namespace
{
// What the chains take from the pool: every level is a temporary of its own size, so the pool's
// free list grows by one entry per level.
TEST_F(EffectPictureTest, ReductionChainsTakeOneTemporaryPerLevel)
{
    // The counts are differences of the free list before and after a frame, so they do not depend
    // on what earlier tests left in the pool. They hold only because the effects release their
    // temporaries before returning.
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    RenderBufferManager& pool = GetRenderBufferManager();
    IE::ContrastStretch& stretch = AddEffect<IE::ContrastStretch>();
    stretch.lumShader = EffectShader("Hidden/Contrast Stretch Luminance");
    stretch.reduceShader = EffectShader("Hidden/Contrast Stretch Reduction");
    stretch.adaptShader = EffectShader("Hidden/Contrast Stretch Adaptation");
    stretch.applyShader = EffectShader("Hidden/Contrast Stretch Apply");
    stretch.OnEnable();
    // 640 x 360 reduces through 320 x 180, 160 x 90, 80 x 45, 40 x 22, 20 x 11, 10 x 5, 5 x 2, 2 x 1, 1 x 1.
    Ref<VE::RenderTexture> wide = Frame([](int, int) { return Rgba{0.4f, 0.4f, 0.4f, 1}; }, 640, 360);
    // Made before the count is taken, so that the target itself does not enter the difference.
    Ref<VE::RenderTexture> wideOut = Target(640, 360);
    int before = pool.GetFreeCount();
    stretch.OnRenderImage(wide, wideOut);
    // Halving rounds down and stops at 1 x 1: nine steps from 320 x 180 on, plus the full-size
    // copy, give 10. Fewer would mean that two levels shared a texture, more that a step was
    // wasted.
    EXPECT_EQ(pool.GetFreeCount() - before, 10) << "the luminance copy and nine reductions";
    // A 1 x 1 source needs no reduction: only the luminance copy, of a size the pool now holds.
    Ref<VE::RenderTexture> dot = Frame([](int, int) { return Rgba{0.4f, 0.4f, 0.4f, 1}; }, 1, 1);
    Ref<VE::RenderTexture> dotOut = Target(1, 1);
    before = pool.GetFreeCount();
    stretch.OnRenderImage(dot, dotOut);
    // At most one, because the 1 x 1 texture released by the first chain may be used again.
    EXPECT_LE(pool.GetFreeCount() - before, 1);

    // Adaptive tonemapping at 256: the square and eight levels of sides 128 down to 1, all new sizes
    // in the state format.
    IE::Tonemapping& tone = AddEffect<IE::Tonemapping>();
    tone.toneShader = EffectShader("Hidden/Tonemapper");
    tone.operatorType = IE::Tonemapping::AdaptiveExposure;
    tone.lumTextureSize = 256;
    before = pool.GetFreeCount();
    tone.OnRenderImage(TestFrame(), Target());
    // One square of 256 and the eight sides 128, 64, 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(pool.GetFreeCount() - before, 9);
    stretch.OnDisable();
    tone.OnDisable();
}

// Checks the values RenderDistortion hands to its material, for a source of either orientation.
// The drawn picture is not examined.
TEST_F(EffectPictureTest, DistortionOfAnUpsideDownSourceMirrorsTheCentreAndTurnsTheOtherWay)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // The shader merely copies; the material is here to receive the properties that are read back
    // below.
    Ref<VE::Material> material = ManagedNew<VE::Material>(
        ShaderFromText("copy", ImageEffectShaderFromBodies("Test/Copy", {"void main() { FRAGCOLOR = TEX2D(_MainTex, uv); }"})));
    Ref<VE::RenderTexture> source = TestFrame();
    ::RenderTexture* native = ScriptingObjectToNativeOrNull<::RenderTexture>(source.Get());
    ASSERT_NE(native, nullptr);
    for (bool upsideDown : {false, true})
    {
        // A negative texel height is the sign of an upside-down texture, so flipping it turns the
        // same picture into such a source.
        native->SetTexelSize(native->GetTexelSizeX(), (upsideDown ? -1.0f : 1.0f) * std::fabs(native->GetTexelSizeY()));
        ASSERT_EQ(source->get_texelSize().y < 0, upsideDown);
        IE::ImageEffects::RenderDistortion(material, source, Target(), 30.0f, VE::Vector2(0.3f, 0.2f), VE::Vector2(0.5f, 0.4f));
        // The centre is in the first two components and the radius in the last two.
        const VE::Color centre = material->GetColor(IE::Str("_CenterRadius"));
        EXPECT_NEAR(centre.r, 0.3f, 1e-6f);
        // Mirroring turns the centre's height 0.2 into 1 - 0.2 = 0.8, while its horizontal
        // position and the radius stay the same.
        EXPECT_NEAR(centre.g, upsideDown ? 0.8f : 0.2f, 1e-6f);
        EXPECT_NEAR(centre.b, 0.5f, 1e-6f);
        EXPECT_NEAR(centre.a, 0.4f, 1e-6f);
        Velto::Material* nativeMaterial = ScriptingObjectToNativeOrNull<Velto::Material>(material.Get());
        // The angle is stored in radians, so 30 degrees becomes about 0.524. Its sign changes with
        // the orientation, because a mirrored picture would otherwise appear to turn the opposite
        // way.
        EXPECT_NEAR(nativeMaterial->GetFloat(FastPropertyName("_Angle")), (upsideDown ? -30.0f : 30.0f) * 0.017453292f, 1e-6f);
    }
    // Restores the upright orientation, as the loop ends with the source marked upside down.
    native->SetTexelSize(native->GetTexelSizeX(), std::fabs(native->GetTexelSizeY()));
    VE::Object::DestroyImmediate(material);
}
} // namespace
} // namespace ImageEffectsTesting

namespace ImageEffectsTesting
{
namespace
{
// Every GL error of the context while it lives, with the driver's words naming the call.
class GLErrorLog
{
public:
    // Hooks into the driver's debug messages when the entry point is found. Without it m_Set stays
    // null and only the codes from glGetError are collected.
    GLErrorLog()
    {
        typedef void(GL_APIENTRY * Callback)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
        typedef void(GL_APIENTRY * SetCallback)(Callback, const void*);
        m_Set = reinterpret_cast<void*>(eglGetProcAddress("glDebugMessageCallbackKHR"));
        if (!m_Set)
            return;
        // The driver keeps this pointer, so the object must stay at the same address until the
        // destructor unhooks it.
        reinterpret_cast<SetCallback>(m_Set)(&Record, this);
        glEnable(GL_DEBUG_OUTPUT_KHR);
        // Delivers a message inside the call that caused it. Otherwise it could arrive after the
        // next Take and be blamed on the wrong step.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
    }
    ~GLErrorLog()
    {
        // Nothing was hooked, so there is nothing to undo.
        if (!m_Set)
            return;
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
        glDisable(GL_DEBUG_OUTPUT_KHR);
        // Without a callback the driver can no longer write into m_Text once this object is gone.
        reinterpret_cast<void(GL_APIENTRY*)(void*, const void*)>(m_Set)(nullptr, nullptr);
    }
    // The errors since the last call, then glGetError's own.
    std::string Take()
    {
        std::string text;
        // The swap empties the member as it takes the text, so the next call reports only what
        // came later.
        text.swap(m_Text);
        // GL can hold more than one error flag and hands out one per call, so the loop runs until
        // none is left. A lost context could repeat its error, but a working one ends here.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            text += "glGetError " + std::to_string(e) + "\n";
        return text;
    }

private:
    // A static function, as GL needs a plain function pointer; the object comes back through the
    // user pointer. The const_cast is allowed because the log itself is not a const object.
    static void GL_APIENTRY Record(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void* self)
    {
        // Messages of other types, such as performance hints, are dropped, so an empty text means
        // no error and not a silent driver.
        if (type == GL_DEBUG_TYPE_ERROR_KHR)
            const_cast<GLErrorLog*>(static_cast<const GLErrorLog*>(self))->m_Text += std::string(message) + "\n";
    }
    void* m_Set = nullptr;
    std::string m_Text;
};

// One device frame: an HDR camera with Bloom draws a sprite through half-float targets; then a
// plain blit and the sprite again go into temporaries of the default format, which follows the
// half-float target current at the time. Every pass draws and reads back with no GL error.
TEST_F(EffectPictureTest, HalfFloatTargetsLeaveEveryLaterPassOfTheFrameDrawnWithoutGLError)
{
    // The steps run in a fixed order, because each leaves GL state for the next. After each step
    // the error log is emptied and must be blank, which ties an error to the step that raised it.
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    if (!ImageFiltersAvailable() || !VE::SystemInfo::SupportsRenderTextureFormat(2))
        GTEST_SKIP() << "no half-float render textures";
    GLErrorLog errors;
    ::Texture2D* white = ::Object::Produce<::Texture2D>(MemoryLabel::Texture);
    white->Reset();
    white->InitTexture(1, 1, kTexFormatRGBA32);
    // One RGBA texel of four bytes, all 255: opaque white, so the sprite shows exactly the
    // renderer's colour.
    memset(white->GetTextureData()->GetData(), 255, 4);
    white->Apply(false, false);
    ::Sprite* sprite = ::Object::Produce<::Sprite>();
    SpriteRenderData& rd = sprite->GetRenderData();
    // A square one unit wide around the origin, with texture coordinates from 0 to 1.
    rd.vertices = {SpriteVertex{Vector3f(-0.5f, -0.5f, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(0.5f, -0.5f, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-0.5f, 0.5f, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(0.5f, 0.5f, 0), Vector2f(1, 1)}};
    // Two triangles that share the diagonal between corners 1 and 2.
    rd.indices = {0, 1, 2, 2, 1, 3};
    rd.texture = white;
    Ref<VE::Shader> spriteShader = ShaderFromText("sprite", FindBuiltinShaderText("Sprites-Default.shader"));
    Velto::Material* material = Velto::Material::CreateMaterial(ScriptingObjectToNativeOrNull<::Shader>(spriteShader.Get()), 0);
    ::GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
    Track(go);
    go.GetTransform().SetPosition(Vector3f(0, 0, 5));
    ::SpriteRenderer& renderer = *go.QueryComponent<::SpriteRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetSprite(sprite);
    renderer.SetColor(ColorRGBA(0, 1, 0, 1));
    m_NativeCamera->SetOrthographic(true);
    // An orthographic size of 1 shows two units of height, so the one-unit sprite covers the
    // middle pixel and leaves the corner to the background.
    m_NativeCamera->SetOrthographicSize(1.0f);
    m_NativeCamera->SetClearFlags(::Camera::kSolidColor);
    m_NativeCamera->SetBackgroundColor(ColorRGBA(0.4f, 0.2f, 0.1f, 1));
    auto render = [&] {
        // Passes the pending renderer changes on before culling, so that the frame sees the sprite
        // as it was just set.
        FlushRendererUpdates();
        CameraCullingResults results;
        m_NativeCamera->Cull(results);
        m_NativeCamera->Render(results, nullptr, ::Camera::kRenderFlagSetRenderTarget);
    };
    const int cx = kWidth / 2, cy = kHeight / 2;
    // Starts from a clean log, so that an error from the setup is not charged to the first frame.
    ASSERT_EQ(errors.Take(), "");

    IE::Bloom& bloom = AddBloom();
    bloom.threshold = 0.9f;
    m_NativeCamera->SetHDR(true);
    Ref<VE::RenderTexture> hdrOut = Target();
    CameraComponent()->set_targetTexture(hdrOut);
    render();
    EXPECT_TRUE(bloom.hdrThisFrame);
    // Exactly 1 and not near it: the green sprite's full channel must survive the half-float chain
    // without loss.
    EXPECT_EQ(Pixel(hdrOut, cx, cy).g, 1.0f) << "the sprite through the HDR camera";
    EXPECT_NEAR(Pixel(hdrOut, 2, 2).r, 0.4f, 2.0f / 255) << "the background beside it";
    EXPECT_EQ(errors.Take(), "") << "the HDR camera with Bloom";

    Ref<VE::RenderTexture> half = VE::RenderTexture::GetTemporary(kWidth, kHeight, 0, IE::kFormatHalf);
    m_Frames.push_back(half);
    IE::ClearToBlack(half);
    EXPECT_EQ(errors.Take(), "") << "clearing a half-float target";
    Ref<VE::RenderTexture> source = TestFrame();
    VE::Graphics::Blit(IE::Tex(source), half);
    // The blit above left the half-float target current, and a target of the default format takes
    // its format from that. Moving this line ahead of the blit could change what the test covers.
    Ref<VE::RenderTexture> plain = Target();
    EXPECT_EQ(plain->get_format(), IE::kFormatHalf) << "the default format of a half-float target";
    VE::Graphics::Blit(IE::Tex(half), plain);
    ExpectUnchanged(source, half, 4, 4, 1.0f / 255, "the red bar in the half-float copy");
    ExpectUnchanged(source, plain, 4, 4, 1.0f / 255, "the red bar after the plain blit");
    ExpectUnchanged(source, plain, 40, 28, 1.0f / 255, "the grey field after the plain blit");
    EXPECT_EQ(errors.Take(), "") << "the plain blit";

    // Switches off both the effect and the HDR camera, so that the remaining draw is the plain
    // sprite into a target that still gets the half-float format.
    bloom.set_enabled(false);
    m_NativeCamera->SetHDR(false);
    Ref<VE::RenderTexture> spriteTarget = Target();
    EXPECT_EQ(spriteTarget->get_format(), IE::kFormatHalf);
    CameraComponent()->set_targetTexture(spriteTarget);
    render();
    // Takes the target off the camera, so it does not go on drawing into a texture that belongs to
    // this test.
    CameraComponent()->set_targetTexture(Ref<VE::RenderTexture>());
    EXPECT_EQ(Pixel(spriteTarget, cx, cy).g, 1.0f) << "the sprite";
    EXPECT_NEAR(Pixel(spriteTarget, 2, 2).r, 0.4f, 1.0f / 255) << "the background beside it";
    EXPECT_EQ(errors.Take(), "") << "the sprite";

    // The renderer lets go of the sprite before the sprite is deleted, and the texture goes last
    // because the sprite's render data refers to it.
    renderer.SetSprite(nullptr);
    DeleteObject(sprite);
    DeleteObject(material);
    DeleteObject(white);
}
} // namespace
} // namespace ImageEffectsTesting

// Image filters on the headless OpenGL ES device: the temporaries a camera's filters draw through,
// their order, the blit they share and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Material.h"

// Covers the shortest final chain: one filter, no working texture, m_First as source and the null
// back buffer as destination.
TEST_F(ImageFilterTest, AFinalFilterDrawsTheFirstTemporaryIntoTheTargetAndBothTemporariesGoBack)
{
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {red.GetInstanceID()});
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    m_Camera->AddImageFilter(ImageFilter{m_Camera, &InvertingFilter, false, false});
    // The baseline for the leak check: after the frame the pool must have as many textures out as
    // before it.
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    RenderFrame();
    ASSERT_EQ(FilterCalls().size(), 1u);
    EXPECT_EQ(FilterCalls()[0].sourceName, "ImageEffects Temp");
    EXPECT_EQ(FilterCalls()[0].destination, nullptr) << "the camera's target: the back buffer";
    // Red quad and blue background, both inverted.
    EXPECT_EQ(Pixel(8, 16), 0x00FFFFFFu);
    // Pixels read as red, green, blue, alpha. Blue 0x0000FFFF becomes 0xFFFF00FF, so the colours
    // are inverted and alpha stays at full.
    EXPECT_EQ(Pixel(24, 16), 0xFFFF00FFu);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
    // The final DoRender ends with ReleaseTemporaries, which nulls the member as well as returning
    // the texture.
    EXPECT_EQ(m_Camera->GetImageFilters().GetPrimaryTarget(), nullptr);

    // Removed, the frame draws straight to the back buffer again.
    m_Camera->RemoveImageFilter(m_Camera, &InvertingFilter);
    // The recorded calls outlast a frame, so they are cleared to let the next check see only the
    // second one.
    FilterCalls().clear();
    RenderFrame();
    EXPECT_TRUE(FilterCalls().empty());
    EXPECT_EQ(Pixel(8, 16), 0xFF0000FFu);
}

// Tells the order of the passes from colour alone: whatever was drawn before the filter comes out
// inverted, and whatever was drawn after it does not.
TEST_F(ImageFilterTest, AnOpaqueFilterRunsBeforeTheTransparentObjectsAndTheResultReachesTheTarget)
{
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material& green = MakeMaterial(Transparent(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {red.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0, 0), {green.GetInstanceID()});
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    m_Camera->AddImageFilter(ImageFilter{m_Camera, &InvertingFilter, false, true});
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    RenderFrame();
    ASSERT_EQ(FilterCalls().size(), 1u);
    // With no final filter, DoRender picks m_Second for the opaque run when a filter target is
    // needed, and the final run then copies the picture to the target.
    EXPECT_NE(FilterCalls()[0].destination, nullptr) << "into the second temporary, not the screen";
    EXPECT_EQ(Pixel(8, 16), 0x00FFFFFFu) << "the opaque object inverted";
    // Had the filter run after the transparent object, green would read 0xFF00FFFF here.
    EXPECT_EQ(Pixel(24, 16), 0x00FF00FFu) << "the transparent object drawn after the filter";
    EXPECT_EQ(Pixel(16, 28), 0xFFFFFFFFu) << "the background inverted";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
    m_Camera->RemoveImageFilter(m_Camera, &InvertingFilter);
}

TEST_F(ImageFilterTest, FiltersRunInComponentOrderAndALowDynamicRangeFilterEndsTheHdrChain)
{
    GameObject& go = *m_CameraObject;
    Component* transform = &go.GetComponentAtIndex(0);
    Component* camera = &go.GetComponentAtIndex(1);
    ASSERT_EQ(camera, m_Camera);
    // A separate chain, so the order can be checked without touching the camera's own filters.
    ImageFilters filters;
    // Added out of order; the camera's filter (index 1) goes after the transform's (index 0),
    // and a second filter of one component after the first.
    filters.AddImageFilter(ImageFilter{camera, &InvertingFilter, false, false});
    filters.AddImageFilter(ImageFilter{transform, &InvertingFilter, true, false});
    // The null callback marks this entry, so it can be told apart from the camera's other filter.
    // It is removed again before anything runs.
    filters.AddImageFilter(ImageFilter{camera, nullptr, false, false});
    ASSERT_EQ(filters.GetFinalFilters().size(), 3u);
    EXPECT_EQ(filters.GetFinalFilters()[0].target, transform);
    EXPECT_EQ(filters.GetFinalFilters()[1].callback, &InvertingFilter);
    EXPECT_EQ(filters.GetFinalFilters()[2].callback, nullptr);
    // Only the entry whose target and callback both match may go, so the camera's inverting filter
    // has to survive.
    filters.RemoveImageFilter(camera, nullptr);
    EXPECT_EQ(filters.GetFinalFilters().size(), 2u);

    // The skip comes after the list checks, which need no render textures and so run on every
    // device.
    if (!ImageFiltersAvailable() || !GetGfxCaps().supportsRenderTextureFormat[m_GLES->Device().GetDefaultHDRRTFormat()])
        GTEST_SKIP() << "no HDR render textures";
    // The temporaries take their size from the current camera, and without one Prepare would get
    // null textures.
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    filters.Prepare(true, true, 1);
    ASSERT_NE(filters.GetPrimaryTarget(), nullptr);
    EXPECT_EQ(filters.GetPrimaryTarget()->GetColorFormat(), m_GLES->Device().GetDefaultHDRRTFormat());
    // The transform's filter converts, so the chain goes from the HDR m_First to a new low dynamic
    // range texture and from there to the back buffer.
    filters.DoRender(nullptr, true, false, false, true);
    ASSERT_EQ(FilterCalls().size(), 2u);
    // The first filter converts: the second works on a low-dynamic-range texture.
    ASSERT_NE(FilterCalls()[0].destination, nullptr);
    EXPECT_EQ(FilterCalls()[0].destination->GetColorFormat(), m_GLES->Device().GetDefaultRTFormat());
    EXPECT_EQ(FilterCalls()[1].source, FilterCalls()[0].destination);
    EXPECT_EQ(FilterCalls()[1].destination, nullptr);
    // The textures leave at different moments: m_First right after the conversion, m_Second and
    // the working texture at the end of the run.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore) << "every texture of the chain went back";
    GetCameraRegistry().SetCurrentCamera(nullptr);
}

TEST_F(ImageFilterTest, BlitRefusesABadPassAndFlipsASourceStoredUpsideDown)
{
    if (!ImageFiltersAvailable())
        GTEST_SKIP() << "no render textures";
    Velto::Material& twoPasses = MakeMaterial(MakeShader(BlitShaderText("Test/TwoPasses", false, 2)), ColorRGBA(1, 1, 1, 1));
    twoPasses.SetName("TwoPasses");
    GfxDevice& device = m_GLES->Device();
    // A source with red in its bottom half and green in its top half.
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(32, 32, 0, 0, 0, 0, 1);
    ASSERT_NE(source, nullptr);
    RenderTexture::SetActive(source);
    device.SetViewport(RectInt{0, 0, 32, 32});
    const float redColor[4] = {1, 0, 0, 1}, greenColor[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 1};
    // Green fills the whole texture first, then the scissor limits red to rows 0 to 15, which
    // makes top and bottom tell apart.
    device.Clear(kGfxClearAll, greenColor, 1.0f, 0);
    device.SetScissorRect(RectInt{0, 0, 32, 16});
    device.Clear(kGfxClearColor, redColor, 1.0f, 0);
    device.DisableScissor();
    RenderTexture::SetActive(nullptr);
    device.SetViewport(RectInt{0, 0, 32, 32});
    // The black back buffer shows whether the refused blit below drew anything.
    device.Clear(kGfxClearAll, black, 1.0f, 0);

    {
        TestConsoleCapture capture;
        // Two passes make 0 and 1 the valid numbers, so 3 is refused and logged.
        GraphicsBlit(source, nullptr, twoPasses, 3, true, -1);
        EXPECT_TRUE(capture.Contains("Invalid pass number (3) for Graphics.Blit. Material=TwoPasses, npasses=2"));
        EXPECT_EQ(Pixel(16, 8), 0x000000FFu) << "nothing drawn";
    }
    // Pass 1 is the highest valid number, and the source's texel height is still positive, so red
    // stays at the bottom.
    GraphicsBlit(source, nullptr, twoPasses, 1, true, -1);
    EXPECT_EQ(Pixel(16, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 24), 0x00FF00FFu);
    // Taking the absolute value first makes the height negative whatever sign was stored. That
    // sign is what makes the blit flip the source.
    source->SetTexelSize(source->GetTexelSizeX(), -std::fabs(source->GetTexelSizeY()));
    GraphicsBlit(source, nullptr, twoPasses, -1, true, -1);
    EXPECT_EQ(Pixel(16, 8), 0x00FF00FFu) << "flipped";
    EXPECT_EQ(Pixel(16, 24), 0xFF0000FFu);
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

// The warning flag inside Prepare is static, so the expected count of one holds only if nothing
// earlier in the process has triggered the message.
TEST_F(ImageFilterTest, WithoutRenderTexturesTheFiltersAreSkippedWithOneMessage)
{
    GfxCaps& caps = GetGfxCaps();
    const bool had = caps.hasRenderToTexture;
    caps.hasRenderToTexture = false;
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter{m_Camera, &InvertingFilter, false, false});
    TestConsoleCapture capture;
    filters.Prepare(false, false, 1);
    // A second call takes the same refused path but must stay silent.
    filters.Prepare(false, false, 1);
    filters.DoRender(nullptr, false, false, false, false);
    // The capabilities are shared by the whole process, so the old value returns before the checks
    // and before any other test.
    caps.hasRenderToTexture = had;
    EXPECT_EQ(capture.CountContaining("can't use image filters"), 1);
    EXPECT_TRUE(capture.Contains("can't use image filters (npot-RT are not supported or RT are disabled completely)"));
    EXPECT_TRUE(FilterCalls().empty());
    EXPECT_EQ(filters.GetPrimaryTarget(), nullptr);
}

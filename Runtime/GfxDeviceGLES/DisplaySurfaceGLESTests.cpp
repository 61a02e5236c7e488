/*
 * Tests the rebuild decision on plain values, then renders real frames into headless drawables and
 * one window and checks the pixels that arrive. The headless tests share a fixture holding device,
 * drawable and display; each recreates the surface, makes it the main display and renders through
 * RenderOneFrame. That order matters, because the device's present reaches the display only
 * through the main display pointer. The pixels are read from the drawable's last frame, which is
 * kept on request.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Runtime/GfxDeviceGLES/DisplaySurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"

namespace
{
// Opaque blue: in the RGBA bytes of a frame, channels 2 and 3 read 255 and channel 0 reads 0.
const float kBlue[4] = {0, 0, 1, 1};

// Frame on a display: start, clear, end, present through the device.
void RenderOneFrame(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& display)
{
    // The back buffer must be set before BeginFrame, so that the clear lands in this display's
    // surfaces.
    StartFrameRenderingGLES(device, display);
    device.BeginFrame();
    device.Clear(kGfxClearAll, kBlue, 1.0f, 0);
    device.EndFrame();
    device.PresentFrame(nullptr);
}

// Four bytes a pixel, rows without padding. In a 40x30 frame, pixel (39, 29) starts at (29 * 40 +
// 39) * 4 = 4796, the last of 4800 bytes. The frame must already hold data.
const uint8_t* Pixel(const EAGLDrawable& d, int x, int y) { return &d.LastFrame()[((size_t)y * d.Width() + x) * 4]; }

// Threads of this process whose name starts with the prefix.
int ThreadsNamed(const std::string& prefix)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        // A thread that ended since the listing gives no line and is not counted.
        if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0)
            ++count;
    }
    closedir(tasks);
    return count;
}
} // namespace

// The decision reads only its arguments, so this test needs no GL context or fixture.
TEST(DisplaySurfaceGLESTest, RebuildDecisions)
{
    VeltoDisplaySurfaceGLES s;
    s.systemWidth = s.targetWidth = 640;
    s.systemHeight = s.targetHeight = 480;
    s.msaaSamples = 1;
    RenderingSurfaceParams same;
    // Set to the surface's own count: the default of 0 would differ from 1 and count as a change
    // of samples.
    same.samples = 1;
    SurfaceRebuild r = DecideSurfaceRebuild(s, same, 640, 480, true);
    EXPECT_FALSE(r.target || r.depth || r.systemChanged) << "unchanged screen and flags rebuild nothing";

    RenderingSurfaceParams samples = same;
    samples.samples = 4;
    r = DecideSurfaceRebuild(s, samples, 640, 480, true);
    EXPECT_TRUE(r.target && r.depth);
    EXPECT_FALSE(r.systemChanged);

    RenderingSurfaceParams noDepth = same;
    noDepth.disableDepthAndStencil = 1;
    r = DecideSurfaceRebuild(s, noDepth, 640, 480, true);
    EXPECT_FALSE(r.target);
    EXPECT_TRUE(r.depth);

    RenderingSurfaceParams smaller = same;
    smaller.width = 320;
    smaller.height = 240;
    r = DecideSurfaceRebuild(s, smaller, 640, 480, true);
    EXPECT_TRUE(r.target && r.depth);

    // The width and height of -1 follow the system, so the move from 640x480 to 800x600 affects
    // every part.
    r = DecideSurfaceRebuild(s, same, 800, 600, true);
    EXPECT_TRUE(r.systemChanged && r.target && r.depth);
}

class HeadlessDisplayTest : public testing::Test
{
protected:
    // The device's own size differs from the drawable's, so a target width of 40 in the tests
    // points to the display and not to the device's 16.
    HeadlessDisplayTest() : gles(16, 16), drawable(40, 30) {}
    void SetUp() override
    {
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
        drawable.keepLastFrame = true;
        display.context = gles.Context();
        display.drawable = &drawable;
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp skipped or failed, and then there is no device
        // to clean up with.
        if (!gles)
            return;
        // The shared pointer is cleared first, because the display it refers to is a member that
        // dies with the fixture.
        SetMainDisplaySurfaceGLES(nullptr);
        DestroySurfaceGLES(gles.Device(), display);
    }
    GLESTestDevice gles;
    EAGLDrawable drawable;
    VeltoDisplaySurfaceGLES display;
};

TEST_F(HeadlessDisplayTest, SystemSizeRendersStraightIntoTheSystemSurface)
{
    ASSERT_TRUE(RecreateSurfaceGLES(gles.Device(), display, RenderingSurfaceParams()));
    // No size was requested, so target and system are both 40x30 and no texture is made in
    // between.
    EXPECT_EQ(display.targetFramebuffer, 0u);
    EXPECT_FALSE(display.hasSystemSurfaces);
    SetMainDisplaySurfaceGLES(&display);
    RenderOneFrame(gles.Device(), display);
    EXPECT_EQ(drawable.PresentedFrames(), 1);
    ASSERT_EQ(drawable.LastFrame().size(), 40u * 30u * 4u);
    EXPECT_EQ(Pixel(drawable, 39, 29)[2], 255);
    EXPECT_EQ(gles->GetCurrentTargetWidth(), 40);
}

// The software rasteriser's workers could free a fence under one another at present (heap damage
// in about one run in three hundred): frames are drawn and presented with no worker of its own.
TEST_F(HeadlessDisplayTest, PresentedFramesAreDrawnWithoutRasteriserWorkerThreads)
{
    ASSERT_TRUE(RecreateSurfaceGLES(gles.Device(), display, RenderingSurfaceParams()));
    SetMainDisplaySurfaceGLES(&display);
    // Several frames, so that threads started by drawing or presenting would exist by the time
    // they are counted.
    for (int frame = 0; frame < 3; ++frame)
        RenderOneFrame(gles.Device(), display);
    EXPECT_EQ(drawable.PresentedFrames(), 3);
    EXPECT_EQ(Pixel(drawable, 20, 15)[2], 255);
    EXPECT_EQ(ThreadsNamed("llvmpipe"), 0);
}

TEST_F(HeadlessDisplayTest, SmallerRenderingSizeIsCopiedIntoTheSystemSurface)
{
    RenderingSurfaceParams p;
    // Half of the 40x30 drawable in both directions, which makes a separate target and a scaled
    // copy necessary.
    p.width = 20;
    p.height = 15;
    ASSERT_TRUE(RecreateSurfaceGLES(gles.Device(), display, p));
    EXPECT_NE(display.targetFramebuffer, 0u);
    EXPECT_TRUE(display.hasSystemSurfaces);
    SetMainDisplaySurfaceGLES(&display);
    RenderOneFrame(gles.Device(), display);
    // The engine saw a width of 20, yet the pixel at (39, 29) below is blue. It lies outside
    // 20x15, so only a scaled copy could have filled it.
    EXPECT_EQ(gles->GetCurrentTargetWidth(), 20);
    EXPECT_EQ(Pixel(drawable, 0, 0)[2], 255);
    EXPECT_EQ(Pixel(drawable, 39, 29)[2], 255) << "the copy covers the whole system surface";
    EXPECT_EQ(Pixel(drawable, 39, 29)[3], 255);
}

TEST_F(HeadlessDisplayTest, MultisampledTargetIsResolvedBeforePresent)
{
    RenderingSurfaceParams p;
    // No size is given, so the multisampled buffer resolves directly into the system surface
    // without a target texture.
    p.samples = 4;
    ASSERT_TRUE(RecreateSurfaceGLES(gles.Device(), display, p));
    ASSERT_NE(display.msaaFramebuffer, 0u);
    SetMainDisplaySurfaceGLES(&display);
    RenderOneFrame(gles.Device(), display);
    EXPECT_EQ(Pixel(drawable, 10, 10)[2], 255);
    EXPECT_EQ(Pixel(drawable, 10, 10)[0], 0);

    // Only the samples change back: the system surface stays.
    const uint32_t system = display.systemFramebuffer;
    // The default of 0 samples differs from the stored 4, which rebuilds target and depth. The
    // drawable still measures 40x30, so the system framebuffer keeps its name.
    ASSERT_TRUE(RecreateSurfaceGLES(gles.Device(), display, RenderingSurfaceParams()));
    EXPECT_EQ(display.systemFramebuffer, system);
    EXPECT_EQ(display.msaaFramebuffer, 0u);
}

// Runs under xvfb-run from CTest; the run without a display skips it. Given a display, a window
// and its context must open.
TEST(DisplaySurfaceGLESTest, WindowedDisplayPresentsThroughTheWindow)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    EAGLDrawable* window = EAGLDrawable::CreateWindowed("velto gles test", 64, 48);
    VELTO_REQUIRE_GL(window, "no window could be opened");
    EAGLContext* context = EAGLContext::CreateForDrawable(kEAGLRenderingAPIOpenGLES3, window);
    // The window is freed before the check below, which can leave the test early.
    if (!context)
        delete window;
    VELTO_REQUIRE_GL(context, "no OpenGL ES context for the window");
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(2));
    ASSERT_NE(device, nullptr);
    GfxDevice* previous = GetUncheckedRealGfxDevice();
    SetRealGfxDevice(device);
    window->keepLastFrame = true;
    {
        // This scope ends the display's life while the device and context still exist, since
        // releasing its GL objects needs both.
        VeltoDisplaySurfaceGLES display;
        display.context = context;
        display.drawable = window;
        ASSERT_TRUE(RecreateSurfaceGLES(*device, display, RenderingSurfaceParams()));
        SetMainDisplaySurfaceGLES(&display);
        {
            // The headless test's textured quad, drawn into the window.
            TexturedQuad quad(*device);
            StartFrameRenderingGLES(*device, display);
            device->BeginFrame();
            device->SetViewport({0, 0, 64, 48});
            quad.Draw();
            device->EndFrame();
            device->PresentFrame(nullptr);
        }
        SetMainDisplaySurfaceGLES(nullptr);
        DestroySurfaceGLES(*device, display);
    }
    EXPECT_EQ(window->PresentedFrames(), 1);
    // The frame belongs to the window, so it can be read after the display was destroyed.
    ASSERT_EQ(window->LastFrame().size(), 64u * 48u * 4u);
    // Both samples sit four pixels inside their corners: 64 - 4 = 60 and 48 - 4 = 44. Row 0 is the
    // bottom of the image.
    const uint8_t* bottomLeft = Pixel(*window, 4, 4);
    const uint8_t* topRight = Pixel(*window, 60, 44);
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(bottomLeft[1], 0);
    EXPECT_EQ(topRight[0], 255);
    EXPECT_EQ(topRight[2], 255);
    // The earlier device is put back before this one is deleted, so the global pointer does not
    // dangle. The context goes before the window it was created for.
    SetRealGfxDevice(previous);
    delete device;
    delete context;
    delete window;
}

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/GfxDevice/GLES/DisplaySurfaceGLES.h"
#include "Runtime/GfxDevice/GLES/GLESTestQuad.h"
#include "Runtime/GfxDevice/GLES/GLESTestSupport.h"

namespace
{
const float kBlue[4] = {0, 0, 1, 1};

// Frame on a display: start, clear, end, present.
void RenderOneFrame(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& display)
{
    StartFrameRenderingGLES(device, display);
    device.BeginFrame();
    device.Clear(kGfxClearAll, kBlue, 1.0f, 0);
    device.EndFrame();
    device.PresentFrame(nullptr);
}
} // namespace

TEST(DisplaySurfaceGLESTest, HeadlessDisplayPresentsItsRenderbuffer)
{
    GLESTestDevice gles(16, 16);
    if (!gles)
        GTEST_SKIP() << "no headless EGL context";
    EAGLDrawable drawable(40, 30);
    drawable.keepLastFrame = true;
    VeltoDisplaySurfaceGLES display;
    display.context = gles.Context();
    display.drawable = &drawable;
    ASSERT_TRUE(CreateSystemSurfaceGLES(gles.Device(), display));
    SetMainDisplaySurfaceGLES(&display);
    RenderOneFrame(gles.Device(), display);
    SetMainDisplaySurfaceGLES(nullptr);
    EXPECT_EQ(drawable.PresentedFrames(), 1);
    ASSERT_EQ(drawable.LastFrame().size(), 40u * 30u * 4u);
    const uint8_t* last = &drawable.LastFrame()[(29 * 40 + 39) * 4];
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[2], 255);
    EXPECT_EQ(gles->GetCurrentTargetWidth(), 40);
    DestroySystemSurfaceGLES(gles.Device(), display);
}

// Runs under xvfb-run from CTest; skipped when no display can be opened.
TEST(DisplaySurfaceGLESTest, WindowedDisplayPresentsThroughTheWindow)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    EAGLDrawable* window = EAGLDrawable::CreateWindowed("velto gles test", 64, 48);
    if (!window)
        GTEST_SKIP() << "no window could be opened";
    EAGLContext* context = EAGLContext::CreateForDrawable(kEAGLRenderingAPIOpenGLES3, window);
    if (!context)
    {
        delete window;
        GTEST_SKIP() << "no OpenGL ES context for the window";
    }
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(2));
    ASSERT_NE(device, nullptr);
    GfxDevice* previous = GetUncheckedRealGfxDevice();
    SetRealGfxDevice(device);
    window->keepLastFrame = true;
    VeltoDisplaySurfaceGLES display;
    display.context = context;
    display.drawable = window;
    ASSERT_TRUE(CreateSystemSurfaceGLES(*device, display));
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
    EXPECT_EQ(window->PresentedFrames(), 1);
    ASSERT_EQ(window->LastFrame().size(), 64u * 48u * 4u);
    const uint8_t* bottomLeft = &window->LastFrame()[(4 * 64 + 4) * 4];
    const uint8_t* topRight = &window->LastFrame()[(44 * 64 + 60) * 4];
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(bottomLeft[1], 0);
    EXPECT_EQ(topRight[0], 255);
    EXPECT_EQ(topRight[2], 255);
    SetRealGfxDevice(previous);
    delete device;
    delete context;
    delete window;
}

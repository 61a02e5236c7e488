// What the window and the frame writer get is the presented frame: a step that draws after the
// cameras (the GUI's) shows in both. Runs on the headless OpenGL ES device beside the running
// player of the other tests.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "Classes/ClassesTestSupport.h"
#include "Classes/ControllerTestSupport.h"
#include "Classes/DisplayLink.h"
#include "Classes/FrameServices.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
const float kBlue[4] = {0, 0, 1, 1};
const float kRed[4] = {1, 0, 0, 1};
const int kCorner = 6;

void ClearBlue()
{
    GetGfxDevice()->Clear(kGfxClearAll, kBlue, 1.0f, 0);
}

// The lower-left corner turns red after the cameras have drawn.
void DrawRedCorner()
{
    GfxDevice* device = GetGfxDevice();
    device->SetScissorRect(RectInt{0, 0, kCorner, kCorner});
    device->Clear(kGfxClearColor, kRed, 1.0f, 0);
    device->DisableScissor();
}
} // namespace

TEST(FrameOutputTest, TheWindowAndTheWrittenFrameShowAStepAfterCameraRendering)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    char pattern[] = "/tmp/velto-frames-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    ASSERT_TRUE(StartPlayerFrameDisplay());
    SetPlayerFrameOutput(folder, 1, 0);
    Harness().window->windowShown = true;
    const PlayerLoopServices saved = GetPlayerLoopServices();
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.renderOffscreenCameras = nullptr;
    services.renderCameras = &ClearBlue;
    services.guiRepaint = &DrawRedCorner;

    ShellRenderFrame();

    GetPlayerLoopServices() = saved;
    Harness().window->windowShown = false;
    SetPlayerFrameOutput("", 0, 0);
    ReleasePlayerFrameGraphics();

    const TestWindowBackend& window = *Harness().window;
    ASSERT_GT(window.shownWidth, 2 * kCorner);
    ASSERT_GT(window.shownHeight, 2 * kCorner);
    auto shownAt = [&](int x, int y) { return &window.shown[(size_t(y) * window.shownWidth + x) * 4]; };
    EXPECT_EQ(255, shownAt(1, 1)[0]);
    EXPECT_EQ(0, shownAt(1, 1)[2]);
    EXPECT_EQ(0, shownAt(2 * kCorner, 2 * kCorner)[0]);
    EXPECT_EQ(255, shownAt(2 * kCorner, 2 * kCorner)[2]);

    // The file keeps the top row first: the corner is at its bottom.
    Picture written;
    ASSERT_TRUE(ReadPNG(folder + "/frame-00001.png", written));
    EXPECT_EQ(window.shownWidth, written.width);
    EXPECT_EQ(window.shownHeight, written.height);
    EXPECT_EQ(255, written.At(1, written.height - 2).r);
    EXPECT_EQ(0, written.At(1, written.height - 2).b);
    EXPECT_EQ(255, written.At(2 * kCorner, written.height - 1 - 2 * kCorner).b);
    std::filesystem::remove_all(folder);
}

// Screenshots and video frames on the OpenGL ES device: a factor-1 screenshot of a 1136 x 640 frame
// (the main thread's part, with the PNG written off it) beside a bare glReadPixels of the same
// rectangle; the whole capture to its file beside glReadPixels plus the same libpng encoding and
// write; a 1280 x 720 BGRA video frame into its texture (uploaded as BGRA) beside a bare
// glTexSubImage2D of the same bytes into that texture. Headless (Mesa llvmpipe): only the ratios are worth
// reading.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Classes/CMVideoSampling.h"
#include "Classes/ScreenshotCapture.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"

namespace
{
const int kWidth = 1136, kHeight = 640;

std::string ShotPath()
{
    return "/tmp/shell-bench-shot-" + std::to_string(getpid()) + ".png";
}

struct ScreenSetup
{
    ScreenSetup() : gles(kWidth, kHeight)
    {
        if (!gles)
            return;
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        // Something other than one colour, so the encoder has work like a frame's.
        std::vector<uint8_t> pattern(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = uint8_t((i * 7) ^ (i >> 9));
        texture = gles->CreateTextureID();
        gles->UploadTexture2D(texture, kTexDim2D, pattern.data(), int(pattern.size()), kWidth, kHeight,
                              kTexFormatRGBA32, 1, 0, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        gles->InvalidateState();
    }
    ~ScreenSetup()
    {
        if (gles)
        {
            WaitForScreenshotWriter();
            gles->DeleteTexture(texture);
        }
        unlink(ShotPath().c_str());
    }
    GLESTestDevice gles;
    TextureID texture = 0;
};

void BM_ScreenshotMainThread(benchmark::State& state)
{
    ScreenSetup s;
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const std::string path = ShotPath();
    for (auto _ : state)
    {
        RequestScreenshot(path.c_str(), 1);
        CaptureRequestedScreenshot();
        state.PauseTiming();
        WaitForScreenshotWriter();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScreenshotMainThread)->Unit(benchmark::kMillisecond);

void BM_BareReadPixels(benchmark::State& state)
{
    ScreenSetup s;
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    s.gles->InvalidateState();
}
BENCHMARK(BM_BareReadPixels)->Unit(benchmark::kMillisecond);

void BM_ScreenshotToFile(benchmark::State& state)
{
    ScreenSetup s;
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const std::string path = ShotPath();
    for (auto _ : state)
    {
        RequestScreenshot(path.c_str(), 1);
        CaptureRequestedScreenshot();
        WaitForScreenshotWriter();
    }
}
BENCHMARK(BM_ScreenshotToFile)->Unit(benchmark::kMillisecond);

void BM_BareReadPixelsAndLibpng(benchmark::State& state)
{
    ScreenSetup s;
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const std::string path = ShotPath();
    Image rgba(kWidth, kHeight, kTexFormatRGBA32);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.GetImageData());
        // The same settings as the writer: colour only.
        Image rgb(kWidth, kHeight, kTexFormatRGB24);
        rgb.BlitImage(rgba);
        std::vector<uint8_t> bytes;
        EncodeImageToPNG(rgb, bytes);
        WriteBytesToFile(bytes.data(), bytes.size(), path.c_str());
    }
    s.gles->InvalidateState();
}
BENCHMARK(BM_BareReadPixelsAndLibpng)->Unit(benchmark::kMillisecond);

const int kVideoWidth = 1280, kVideoHeight = 720;

// A decoded frame as the video reader hands it on: its rows already in the texture's order.
ShellSampleBuffer VideoFrame()
{
    ShellSampleBuffer frame = ShellMakeTestPatternFrame(kVideoWidth, kVideoHeight, 3);
    frame.bottomRowFirst = true;
    return frame;
}

void VideoFrameIntoTexture(benchmark::State& state, bool topRowFirst)
{
    GLESTestDevice gles(16, 16);
    if (!gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    ShellSampleBuffer frame = VideoFrame();
    frame.bottomRowFirst = !topRowFirst;
    CMVideoSampling sampling;
    InitVideoSampling(sampling);
    uint64_t width = 0, height = 0;
    SampleVideoFrame(sampling, frame, width, height);
    for (auto _ : state)
    {
        SampleVideoFrame(sampling, frame, width, height);
        gles->FinishRendering();
    }
    ReleaseVideoSampling(sampling);
    state.SetBytesProcessed(state.iterations() * int64_t(frame.bgra.size()));
}
void BM_VideoFrameIntoTexture(benchmark::State& state)
{
    VideoFrameIntoTexture(state, false);
}
BENCHMARK(BM_VideoFrameIntoTexture)->Unit(benchmark::kMillisecond);

// A camera's frame, top row first: turned over on the way.
void BM_CameraFrameIntoTexture(benchmark::State& state)
{
    VideoFrameIntoTexture(state, true);
}
BENCHMARK(BM_CameraFrameIntoTexture)->Unit(benchmark::kMillisecond);

void BM_BareTexSubImage(benchmark::State& state)
{
    GLESTestDevice gles(16, 16);
    if (!gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const ShellSampleBuffer frame = VideoFrame();
    // The texture the device makes for the frame (BGRA), filled directly with the frame's bytes.
    CMVideoSampling sampling;
    InitVideoSampling(sampling);
    uint64_t width = 0, height = 0;
    SampleVideoFrame(sampling, frame, width, height);
    const GLuint name = GLuint(gles->GetNativeTextureID(sampling.texture));
    glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state)
    {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kVideoWidth, kVideoHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                        frame.bgra.data());
        glFinish();
    }
    gles->InvalidateState();
    ReleaseVideoSampling(sampling);
    state.SetBytesProcessed(state.iterations() * int64_t(frame.bgra.size()));
}
BENCHMARK(BM_BareTexSubImage)->Unit(benchmark::kMillisecond);
} // namespace

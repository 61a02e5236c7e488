#include "Platform/Shell/ShellCapture.h"

const char kShellCapturePreset352x288[] = "AVCaptureSessionPreset352x288";
const char kShellCapturePreset640x480[] = "AVCaptureSessionPreset640x480";
const char kShellCapturePreset1280x720[] = "AVCaptureSessionPreset1280x720";
const char kShellCapturePreset1920x1080[] = "AVCaptureSessionPreset1920x1080";
const char kShellCapturePresetHigh[] = "AVCaptureSessionPresetHigh";

ShellSampleBuffer ShellMakeTestPatternFrame(int width, int height, int frame)
{
    ShellSampleBuffer buffer;
    if (width <= 0 || height <= 0)
        return buffer;
    buffer.width = width;
    buffer.height = height;
    buffer.bgra.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &buffer.bgra[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x + frame);
            p[1] = uint8_t(y);
            p[2] = uint8_t(frame);
            p[3] = 255;
        }
    return buffer;
}

void ShellCaptureSession::DeliverFrameForTests(const ShellSampleBuffer& frame)
{
    if (running && output && output->sampleBufferDelegate)
        output->sampleBufferDelegate(frame);
}

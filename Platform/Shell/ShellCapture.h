// The platform's camera capture, as a synthetic stand-in: a device with a format's frame-rate
// ranges, a session that may refuse presets, a video data output, and sample buffers of BGRA
// pixels (a test pattern that moves with the frame number). Nothing reads a real camera.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct ShellFrameRateRange
{
    double minFrameRate;
    double maxFrameRate;
    // Seconds per frame at the range's ends.
    double MinFrameDuration() const { return 1.0 / maxFrameRate; }
    double MaxFrameDuration() const { return 1.0 / minFrameRate; }
};

struct ShellCaptureDevice
{
    bool hasActiveFormat = true;
    std::vector<ShellFrameRateRange> frameRateRanges;
    bool canLockForConfiguration = true;
    // Whether an input can be made of the device (a camera in use by another application: no).
    bool inputAvailable = true;
    double activeVideoMinFrameDuration = 0.0;
    double activeVideoMaxFrameDuration = 0.0;
};

struct ShellSampleBuffer
{
    int width = 0;
    int height = 0;
    // BGRA, top row first as cameras and decoders give them, unless bottomRowFirst says the
    // reader already turned the rows into the texture's order.
    std::vector<uint8_t> bgra;
    bool bottomRowFirst = false;
};
// A width x height BGRA test pattern for frame number frame.
ShellSampleBuffer ShellMakeTestPatternFrame(int width, int height, int frame);

struct ShellVideoDataOutput
{
    bool alwaysDiscardsLateVideoFrames = false;
    double minFrameDuration = 0.0;
    uint32_t pixelFormat = 0;
    std::function<void(const ShellSampleBuffer&)> sampleBufferDelegate;
};

class ShellCaptureSession
{
public:
    // Presets the session refuses (for a camera that cannot give them).
    std::set<std::string> refusedPresets;
    bool CanSetSessionPreset(const std::string& preset) const { return refusedPresets.count(preset) == 0; }
    std::string sessionPreset;
    bool hasInput = false;
    ShellVideoDataOutput* output = nullptr;
    bool running = false;
    // Delivers one frame to the output's delegate while running.
    void DeliverFrameForTests(const ShellSampleBuffer& frame);
};

extern const char kShellCapturePreset352x288[];
extern const char kShellCapturePreset640x480[];
extern const char kShellCapturePreset1280x720[];
extern const char kShellCapturePreset1920x1080[];
extern const char kShellCapturePresetHigh[];

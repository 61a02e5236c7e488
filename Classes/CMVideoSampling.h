// Frame-to-texture state of video and camera frames: the texture a BGRA frame goes into, made at
// the frame's size and updated in place while the size stays. The frame goes to the device as BGRA,
// bottom row first as the engine's textures hold their rows (a texture coordinate of 0 is the
// bottom of the picture).
// Main thread (the device's).
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Shell/ShellCapture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct CMVideoSampling
{
    TextureID texture = 0;
    int width = 0;
    int height = 0;
    // The rows of a top-first frame turned over.
    std::vector<uint8_t> flipped;
};

void InitVideoSampling(CMVideoSampling& sampling);
void ReleaseVideoSampling(CMVideoSampling& sampling);
// The frame's texture (0 without a device or for a frame whose size does not match its bytes);
// width and height receive the frame's size.
TextureID SampleVideoFrame(CMVideoSampling& sampling, const ShellSampleBuffer& frame, uint64_t& width,
                           uint64_t& height);

/*
 * Turns captured BGRA frames into one reusable device texture. SampleVideoFrame checks a frame,
 * creates the texture on first use, turns top-first rows over and uploads, while the state passed
 * in keeps the texture and its last size between frames. ReleaseVideoSampling deletes the texture
 * and clears that state.
 */
#include "Classes/CMVideoSampling.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormat.h"

void InitVideoSampling(CMVideoSampling& sampling)
{
    sampling = CMVideoSampling();
}

void ReleaseVideoSampling(CMVideoSampling& sampling)
{
    if (sampling.texture && IsGfxDevice())
        GetGfxDevice()->DeleteTexture(sampling.texture);
    // Clearing the identifier makes a second release harmless and lets the next frame create a new
    // texture.
    sampling = CMVideoSampling();
}

TextureID SampleVideoFrame(CMVideoSampling& sampling, const ShellSampleBuffer& frame, uint64_t& width,
                           uint64_t& height)
{
    const size_t bytes = size_t(frame.width) * size_t(frame.height) * 4;
    if (frame.width <= 0 || frame.height <= 0 || frame.bgra.size() != bytes || !IsGfxDevice())
        return 0;
    width = uint64_t(frame.width);
    height = uint64_t(frame.height);
    GfxDevice& device = *GetGfxDevice();
    if (!sampling.texture)
        sampling.texture = device.CreateTextureID();
    // The device takes BGRA as it is where the GL has BGRA textures and converts it where not.
    const uint8_t* pixels = frame.bgra.data();
    if (!frame.bottomRowFirst)
    {
        // Rows are copied in reverse order: with a height of 4, row 0 of the result is row 3 of
        // the frame.
        const size_t row = size_t(frame.width) * 4;
        sampling.flipped.resize(bytes);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(&sampling.flipped[size_t(y) * row], pixels + size_t(frame.height - 1 - y) * row, row);
        pixels = sampling.flipped.data();
    }
    // A cleared state has size 0 by 0, so the first frame takes the full upload.
    if (sampling.width != frame.width || sampling.height != frame.height)
    {
        device.UploadTexture2D(sampling.texture, kTexDim2D, pixels, int(bytes), frame.width, frame.height,
                               kTexFormatBGRA32, 1, 0, 0, 0);
        sampling.width = frame.width;
        sampling.height = frame.height;
    }
    else
        device.UploadTextureSubData2D(sampling.texture, pixels, int(bytes), 0, 0, 0, frame.width, frame.height,
                                      kTexFormatBGRA32, 0);
    return sampling.texture;
}

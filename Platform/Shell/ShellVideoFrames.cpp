#include "Platform/Shell/ShellVideoFrames.h"

#include <cstdio>
#include <cstring>

#include "Platform/Shell/ShellCapture.h"

namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

bool ReadShellVideoFrames(const uint8_t* data, size_t size, ShellVideoFrames& frames, std::string& error)
{
    frames = ShellVideoFrames();
    if (size < kShellVideoHeaderSize || std::memcmp(data, "VFR1", 4) != 0)
    {
        error = "not a video frame file";
        return false;
    }
    const uint32_t width = ReadU32(data + 4), height = ReadU32(data + 8);
    const uint32_t count = ReadU32(data + 12), rate = ReadU32(data + 16);
    if (width == 0 || height == 0 || width > kShellVideoMaxSide || height > kShellVideoMaxSide)
    {
        error = "bad frame size";
        return false;
    }
    if (count > kShellVideoMaxFrames || rate == 0 || rate > kShellVideoMaxRate)
    {
        error = "bad frame count or rate";
        return false;
    }
    // At most 4096 x 4096 x 4 x 100000 bytes: no overflow in 64 bits.
    const uint64_t frameBytes = uint64_t(width) * height * 4;
    if (uint64_t(size - kShellVideoHeaderSize) != frameBytes * count)
    {
        error = "the frames do not fill the file";
        return false;
    }
    frames.width = int(width);
    frames.height = int(height);
    frames.frameCount = int(count);
    frames.framesPerSecond = int(rate);
    frames.pixels.assign(data + kShellVideoHeaderSize, data + size);
    return true;
}

bool LoadShellVideoFrames(const std::string& path, ShellVideoFrames& frames, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = "cannot open the video file";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    const uint64_t limit = uint64_t(kShellVideoHeaderSize) + (uint64_t(1) << 31);
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > limit)
        {
            std::fclose(file);
            error = "the video file is too large";
            return false;
        }
    }
    std::fclose(file);
    return ReadShellVideoFrames(bytes.data(), bytes.size(), frames, error);
}

std::vector<uint8_t> EncodeShellVideoFrames(const ShellVideoFrames& frames)
{
    std::vector<uint8_t> out = {'V', 'F', 'R', '1'};
    WriteU32(out, uint32_t(frames.width));
    WriteU32(out, uint32_t(frames.height));
    WriteU32(out, uint32_t(frames.frameCount));
    WriteU32(out, uint32_t(frames.framesPerSecond));
    out.insert(out.end(), frames.pixels.begin(), frames.pixels.end());
    return out;
}

ShellVideoFrames MakeTestPatternVideo(int width, int height, int frameCount, int framesPerSecond)
{
    ShellVideoFrames video;
    video.width = width;
    video.height = height;
    video.frameCount = frameCount;
    video.framesPerSecond = framesPerSecond;
    for (int i = 0; i < frameCount; ++i)
    {
        const ShellSampleBuffer frame = ShellMakeTestPatternFrame(width, height, i);
        video.pixels.insert(video.pixels.end(), frame.bgra.begin(), frame.bgra.end());
    }
    return video;
}

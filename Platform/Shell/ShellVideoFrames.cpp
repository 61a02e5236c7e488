/*
 * Reads, writes and synthesizes uncompressed video held whole in memory, with an optional 16-bit
 * audio track behind the pixels. LoadShellVideoFrames collects a file's bytes and hands them to
 * ReadShellVideoFrames, which checks each header field before using it in a size or an offset.
 * EncodeShellVideoFrames writes the same layout without checking limits, so a struct outside them
 * yields bytes the reader refuses. MakeTestPatternVideo and AddToneAudioTrack fill a struct for
 * it, in that order, since the tone's length comes from the frames.
 */
#include "Platform/Shell/ShellVideoFrames.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Shell/ShellCapture.h"

namespace
{
// Assembles the value byte by byte, so neither alignment nor the host's byte order matters: 0x40
// 0x01 0x00 0x00 gives 320. Each byte is widened before shifting, as a high p[3] would overflow a
// signed int. The caller makes sure four bytes are there.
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
    // The size test comes first, so neither memcmp nor the header reads go past a short buffer, or
    // touch the pointer of an empty one.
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
    // A count of 0 is accepted, but a rate of 0 is not.
    if (count > kShellVideoMaxFrames || rate == 0 || rate > kShellVideoMaxRate)
    {
        error = "bad frame count or rate";
        return false;
    }
    // At most 4096 x 4096 x 4 x 100000 bytes: no overflow in 64 bits.
    const uint64_t frameBytes = uint64_t(width) * height * 4;
    // For 3 x 2 pixels and 4 frames, a frame is 24 bytes and the pixels end at 20 + 96 = 116.
    const uint64_t pixelEnd = uint64_t(kShellVideoHeaderSize) + frameBytes * count;
    if (uint64_t(size) < pixelEnd)
    {
        error = "the frames do not fill the file";
        return false;
    }
    const uint8_t* track = data + pixelEnd;
    // Cannot wrap below zero, because size was just found to reach pixelEnd.
    const uint64_t trackBytes = size - pixelEnd;
    uint32_t audioRate = 0, audioChannels = 0;
    uint64_t sampleFrames = 0;
    if (trackBytes > 0)
    {
        if (trackBytes < kShellVideoAudioHeaderSize || std::memcmp(track, "AUD1", 4) != 0)
        {
            error = "the frames do not fill the file";
            return false;
        }
        audioRate = ReadU32(track + 4);
        audioChannels = ReadU32(track + 8);
        sampleFrames = ReadU32(track + 12);
        if (audioRate < kShellVideoMinAudioRate || audioRate > kShellVideoMaxAudioRate || audioChannels == 0 ||
            audioChannels > kShellVideoMaxAudioChannels)
        {
            error = "bad audio rate or channel count";
            return false;
        }
        // The match must be exact, so bytes after the last sample are refused too. With
        // sampleFrames in 64 bits, the product stays below 2^34. A track with no samples passes.
        if (trackBytes - kShellVideoAudioHeaderSize != sampleFrames * audioChannels * 2)
        {
            error = "the samples do not fill the audio track";
            return false;
        }
    }
    // Fields are filled only after the last check, so a refused file leaves frames in the empty
    // state set at the top.
    frames.width = int(width);
    frames.height = int(height);
    frames.frameCount = int(count);
    frames.framesPerSecond = int(rate);
    frames.pixels.assign(data + kShellVideoHeaderSize, data + pixelEnd);
    if (audioChannels > 0)
    {
        frames.audioRate = int(audioRate);
        frames.audioChannels = int(audioChannels);
        frames.audio.resize(size_t(sampleFrames) * audioChannels);
        const uint8_t* p = track + kShellVideoAudioHeaderSize;
        for (int16_t& sample : frames.audio)
        {
            // The two bytes form an unsigned pattern first, then take their sign: 0xFF 0x7F gives
            // 32767 and 0x00 0x80 gives -32768.
            sample = int16_t(uint16_t(p[0] | p[1] << 8));
            p += 2;
        }
    }
    return true;
}

// A failure to open or an oversized file returns before ReadShellVideoFrames resets frames, so its
// earlier contents remain.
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
        // Checked after each chunk, so memory passes the limit of 2 GiB plus the header by at most
        // one 64 KiB buffer.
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
    if (frames.audioChannels > 0)
    {
        out.insert(out.end(), {'A', 'U', 'D', '1'});
        WriteU32(out, uint32_t(frames.audioRate));
        WriteU32(out, uint32_t(frames.audioChannels));
        // Counts whole sample frames, and the loop below writes just those: 5 stereo samples give
        // 2 frames and 4 samples, which keeps the track's size in step with its header.
        WriteU32(out, uint32_t(frames.AudioFrames()));
        for (size_t i = 0; i < frames.AudioFrames() * size_t(frames.audioChannels); ++i)
        {
            const uint16_t v = uint16_t(frames.audio[i]);
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    }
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
        // Frame() finds frames by multiplying, so each buffer appended here must be exactly width
        // x height x 4 bytes.
        const ShellSampleBuffer frame = ShellMakeTestPatternFrame(width, height, i);
        video.pixels.insert(video.pixels.end(), frame.bgra.begin(), frame.bgra.end());
    }
    return video;
}

void AddToneAudioTrack(ShellVideoFrames& video, int sampleRate, int channels, double frequency, double amplitude)
{
    video.audioRate = sampleRate;
    video.audioChannels = channels;
    // 5 frames at 10 per second last 0.5 seconds, which at 8000 Hz makes 4000 sample frames.
    const size_t count = size_t(std::llround(video.DurationSeconds() * sampleRate));
    video.audio.resize(count * size_t(channels));
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < count; ++i)
    {
        // An amplitude up to 1 keeps the result within 16 bits. The phase is worked out from i
        // each time, so no rounding error builds up, and every channel gets the same sample.
        const int16_t v = int16_t(std::lround(32767.0 * amplitude * std::sin(2.0 * pi * frequency * double(i) / sampleRate)));
        for (int c = 0; c < channels; ++c)
            video.audio[i * size_t(channels) + size_t(c)] = v;
    }
}

// Video files of the synthetic frame source that stands for the platform's decoders: a header
// ("VFR1", then width, height, frame count and frames per second as little-endian 32-bit values)
// followed by every frame's BGRA pixels, top row first, and optionally by one audio track ("AUD1",
// then sample rate, channel count and sample-frame count as little-endian 32-bit values, then the
// interleaved signed 16-bit samples). Read whole, with every size checked against the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShellVideoFrames
{
    int width = 0;
    int height = 0;
    int frameCount = 0;
    int framesPerSecond = 0;
    std::vector<uint8_t> pixels;
    // The audio track; no track while audioChannels is 0.
    int audioRate = 0;
    int audioChannels = 0;
    std::vector<int16_t> audio;

    size_t FrameBytes() const { return size_t(width) * size_t(height) * 4; }
    const uint8_t* Frame(int index) const { return pixels.data() + FrameBytes() * size_t(index); }
    size_t AudioFrames() const { return audioChannels > 0 ? audio.size() / size_t(audioChannels) : 0; }
    double DurationSeconds() const { return framesPerSecond > 0 ? double(frameCount) / framesPerSecond : 0.0; }
};

enum
{
    kShellVideoHeaderSize = 20,
    kShellVideoMaxSide = 4096,
    kShellVideoMaxFrames = 100000,
    kShellVideoMaxRate = 240,
    kShellVideoAudioHeaderSize = 16,
    kShellVideoMinAudioRate = 8000,
    kShellVideoMaxAudioRate = 192000,
    kShellVideoMaxAudioChannels = 2,
};

// False, with the reason, for anything but a whole, consistent file.
bool ReadShellVideoFrames(const uint8_t* data, size_t size, ShellVideoFrames& frames, std::string& error);
bool LoadShellVideoFrames(const std::string& path, ShellVideoFrames& frames, std::string& error);
// The file's bytes (tools and tests write files with it).
std::vector<uint8_t> EncodeShellVideoFrames(const ShellVideoFrames& frames);
// frameCount frames of the moving BGRA test pattern.
ShellVideoFrames MakeTestPatternVideo(int width, int height, int frameCount, int framesPerSecond);
// A sine tone of the given frequency and amplitude (0..1) as the audio track, as long as the frames.
void AddToneAudioTrack(ShellVideoFrames& video, int sampleRate, int channels, double frequency, double amplitude);

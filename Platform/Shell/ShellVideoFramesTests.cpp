// Video frame files: a written file reads back, and every inconsistency is refused.
#include <gtest/gtest.h>

#include "Platform/Shell/ShellVideoFrames.h"

namespace
{
// Encodes a small video of 116 bytes, reads it back, then damages one byte at a time and expects
// the matching reason.
TEST(ShellVideoFrames, AWrittenFileReadsBackAndBadOnesAreRefused)
{
    const ShellVideoFrames video = MakeTestPatternVideo(3, 2, 4, 30);
    std::vector<uint8_t> bytes = EncodeShellVideoFrames(video);
    ShellVideoFrames read;
    std::string error;
    ASSERT_TRUE(ReadShellVideoFrames(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.frameCount, 4);
    EXPECT_EQ(read.pixels, video.pixels);
    // Pixels are BGRA, so index 2 is the first pixel's red.
    EXPECT_EQ(read.Frame(2)[2], 2) << "the pattern's red is the frame number";

    struct Case
    {
        size_t offset;
        uint8_t value;
        const char* error;
    };
    // Each case changes a single byte. Offset 12 raises the count from 4 to 5, asking for 24 bytes
    // that are not there. Offset 10 is the third byte of the height, turning 2 into 65538.
    for (const Case& c : {Case{0, 'X', "not a video frame file"}, Case{4, 0, "bad frame size"},
                          Case{12, 5, "the frames do not fill the file"}, Case{16, 0, "bad frame count or rate"},
                          Case{10, 1, "bad frame size"}})
    {
        std::vector<uint8_t> bad = bytes;
        bad[c.offset] = c.value;
        EXPECT_FALSE(ReadShellVideoFrames(bad.data(), bad.size(), read, error)) << c.offset;
        EXPECT_EQ(error, c.error) << c.offset;
        // read still holds the good video before the first case, so this shows that a refusal
        // clears it.
        EXPECT_TRUE(read.pixels.empty());
    }
    // One missing pixel byte is enough to fail; the 10-byte read below stops inside the header
    // although its magic is right.
    bytes.pop_back();
    EXPECT_FALSE(ReadShellVideoFrames(bytes.data(), bytes.size(), read, error));
    EXPECT_FALSE(ReadShellVideoFrames(bytes.data(), 10, read, error));
}

TEST(ShellVideoFrames, AnAudioTrackReadsBackAndBadTracksAreRefused)
{
    ShellVideoFrames video = MakeTestPatternVideo(2, 2, 5, 10);
    AddToneAudioTrack(video, 8000, 2, 440.0, 0.5);
    ASSERT_EQ(video.AudioFrames(), 4000u);
    const std::vector<uint8_t> bytes = EncodeShellVideoFrames(video);
    ShellVideoFrames read;
    std::string error;
    ASSERT_TRUE(ReadShellVideoFrames(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.audio, video.audio);
    EXPECT_EQ(read.audioRate, 8000);
    EXPECT_EQ(read.pixels, video.pixels);
    // 20 header bytes and 5 frames of 16 bytes put the track at offset 100.
    const size_t track = kShellVideoHeaderSize + video.pixels.size();
    struct Case
    {
        size_t offset;
        uint8_t value;
        const char* error;
    };
    // Only low bytes change. The rate 8000 (0x1F40) becomes 7936, just under the minimum, and the
    // sample-frame count 4000 (0x0FA0) becomes 3840, which asks for 15360 bytes where 16000
    // follow.
    for (const Case& c : {Case{track, 'X', "the frames do not fill the file"},
                          Case{track + 4, 0, "bad audio rate or channel count"},
                          Case{track + 8, 3, "bad audio rate or channel count"},
                          Case{track + 12, 0, "the samples do not fill the audio track"}})
    {
        std::vector<uint8_t> bad = bytes;
        bad[c.offset] = c.value;
        EXPECT_FALSE(ReadShellVideoFrames(bad.data(), bad.size(), read, error)) << c.offset;
        EXPECT_EQ(error, c.error) << c.offset;
        EXPECT_TRUE(read.pixels.empty() && read.audio.empty());
    }
    // A track cut inside its header or its samples.
    for (size_t cut : {size_t(3), size_t(kShellVideoAudioHeaderSize + 1)})
    {
        // A cut of 3 is too short even for the magic; 17 keeps the whole track header and one byte
        // of samples.
        EXPECT_FALSE(ReadShellVideoFrames(bytes.data(), track + cut, read, error)) << cut;
        EXPECT_TRUE(read.audio.empty());
    }
}
} // namespace

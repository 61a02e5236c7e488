// Video frame files: a written file reads back, and every inconsistency is refused.
#include <gtest/gtest.h>

#include "Platform/Shell/ShellVideoFrames.h"

namespace
{
TEST(ShellVideoFrames, AWrittenFileReadsBackAndBadOnesAreRefused)
{
    const ShellVideoFrames video = MakeTestPatternVideo(3, 2, 4, 30);
    std::vector<uint8_t> bytes = EncodeShellVideoFrames(video);
    ShellVideoFrames read;
    std::string error;
    ASSERT_TRUE(ReadShellVideoFrames(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.frameCount, 4);
    EXPECT_EQ(read.pixels, video.pixels);
    EXPECT_EQ(read.Frame(2)[2], 2) << "the pattern's red is the frame number";

    struct Case
    {
        size_t offset;
        uint8_t value;
        const char* error;
    };
    for (const Case& c : {Case{0, 'X', "not a video frame file"}, Case{4, 0, "bad frame size"},
                          Case{12, 5, "the frames do not fill the file"}, Case{16, 0, "bad frame count or rate"},
                          Case{10, 1, "bad frame size"}})
    {
        std::vector<uint8_t> bad = bytes;
        bad[c.offset] = c.value;
        EXPECT_FALSE(ReadShellVideoFrames(bad.data(), bad.size(), read, error)) << c.offset;
        EXPECT_EQ(error, c.error) << c.offset;
        EXPECT_TRUE(read.pixels.empty());
    }
    bytes.pop_back();
    EXPECT_FALSE(ReadShellVideoFrames(bytes.data(), bytes.size(), read, error));
    EXPECT_FALSE(ReadShellVideoFrames(bytes.data(), 10, read, error));
}
} // namespace

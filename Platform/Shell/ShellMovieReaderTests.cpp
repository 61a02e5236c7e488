// Movie readers over the clips ffmpeg makes at build time: each container gives the moving
// frames with their times and the tone, a rewind starts again, and damaged, cut, foreign and
// silent-only files end with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Platform/Shell/ShellMovieReader.h"
#include "Platform/Shell/ShellVideoFrames.h"

namespace
{
std::string Movie(const char* name)
{
    return std::string(VELTO_TEST_MOVIES) + "/" + name;
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Frames read until the reader stops; its error, if any, in error.
std::vector<ShellMovieFrame> ReadAll(ShellMovieReader& reader, std::string& error)
{
    std::vector<ShellMovieFrame> frames;
    ShellMovieFrame frame;
    while (frames.size() < 1000 && reader.ReadFrame(frame))
        frames.push_back(frame);
    error = reader.Error();
    return frames;
}

TEST(ShellMovieReader, EachContainerGivesTheMovingFramesInTimeAndTheTone)
{
    for (const char* name : {"clip.mp4", "clip.mov", "clip.m4v", "faststart.mp4"})
    {
        SCOPED_TRACE(name);
        std::string error;
        std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(Movie(name), error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->Width(), 64);
        EXPECT_EQ(reader->Height(), 48);
        EXPECT_NEAR(reader->Duration(), 1.0, 0.05);
        const std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(frames.size(), 10u);
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_NEAR(frames[i].time, 0.1 * double(i), 1e-6) << i;
            ASSERT_EQ(frames[i].bgra.size(), 64u * 48u * 4u);
            EXPECT_EQ(frames[i].bgra[3], 255) << "opaque";
        }
        // The pattern moves from frame to frame and is no flat picture.
        EXPECT_NE(frames[0].bgra, frames[5].bgra);
        EXPECT_NE(std::vector<uint8_t>(frames[0].bgra.begin(), frames[0].bgra.begin() + 4),
                  std::vector<uint8_t>(frames[0].bgra.end() - 4, frames[0].bgra.end()));

        // One second of a 440 Hz tone: about 880 sign changes, and a sine's loudness.
        ASSERT_NE(reader->Audio(), nullptr);
        const ShellMovieAudio& audio = *reader->Audio();
        EXPECT_EQ(audio.rate, 16000);
        EXPECT_EQ(audio.channels, 1);
        EXPECT_NEAR(double(audio.Frames()), 16000.0, 1100.0);
        int crossings = 0;
        double energy = 0.0;
        for (size_t i = 1; i < audio.samples.size(); ++i)
        {
            crossings += (audio.samples[i - 1] < 0) != (audio.samples[i] < 0);
            energy += double(audio.samples[i]) * audio.samples[i];
        }
        EXPECT_NEAR(crossings, 880, 40);
        EXPECT_GT(std::sqrt(energy / double(audio.samples.size())), 1000.0);

        // Back to the start: the first frame again.
        ASSERT_TRUE(reader->Rewind()) << reader->Error();
        ShellMovieFrame first;
        ASSERT_TRUE(reader->ReadFrame(first));
        EXPECT_EQ(first.time, 0.0);
        EXPECT_EQ(first.bgra, frames[0].bgra);
    }
}

TEST(ShellMovieReader, AFrameFileReadsThroughTheSameReader)
{
    ShellVideoFrames video = MakeTestPatternVideo(3, 2, 4, 8);
    AddToneAudioTrack(video, 8000, 2, 440.0, 0.5);
    const std::vector<uint8_t> bytes = EncodeShellVideoFrames(video);
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::OpenMemory(bytes.data(), bytes.size(), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_DOUBLE_EQ(reader->Duration(), 0.5);
    const std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_DOUBLE_EQ(frames[2].time, 0.25);
    EXPECT_EQ(frames[2].bgra, std::vector<uint8_t>(video.Frame(2), video.Frame(2) + video.FrameBytes()));
    ASSERT_NE(reader->Audio(), nullptr);
    EXPECT_EQ(reader->Audio()->channels, 2);
    EXPECT_EQ(reader->Audio()->samples, video.audio);
}

TEST(ShellMovieReader, DamagedCutForeignAndSoundOnlyFilesEndWithAReason)
{
    const std::vector<uint8_t> clip = Bytes(Movie("clip.mp4"));
    const std::vector<uint8_t> faststart = Bytes(Movie("faststart.mp4"));
    ASSERT_GT(clip.size(), 4000u);
    const std::vector<uint8_t> silent = Bytes(Movie("silent.mp4"));
    // Bytes in the middle of the frames' data, past the fast-start index.
    auto damage = [](std::vector<uint8_t> bytes) {
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 600; ++i)
            bytes[i] ^= 0x5a;
        return bytes;
    };
    auto cut = [](const std::vector<uint8_t>& bytes) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 3 / 4);
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason; // a part of the reason, or null for any
        bool opens;         // the failure shows while the frames are read
    };
    const std::string text = "not a movie at all";
    const std::vector<Case> cases = {
        {"text", std::vector<uint8_t>(text.begin(), text.end()), "not a movie file", false},
        {"empty", {}, "not a movie file", false},
        {"sound only", Bytes(Movie("sound.mp4")), "the movie has no video stream", false},
        {"index cut off", std::vector<uint8_t>(clip.begin(), clip.end() - 200), nullptr, false},
        // The sound is read whole at the start, so its loss shows at once.
        {"frames and sound cut off", cut(faststart), "the file ends before its last sound", false},
        {"damaged frames and sound", damage(faststart), "damaged", false},
        {"frames cut off", cut(silent), "the file ends before its last frame", true},
        {"damaged frames", damage(silent), "the video stream is damaged", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::OpenMemory(c.bytes.data(), c.bytes.size(), error);
        EXPECT_EQ(reader != nullptr, c.opens) << error;
        if (reader)
        {
            const std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
            EXPECT_LT(frames.size(), 10u);
            EXPECT_FALSE(reader->Rewind()) << "a failed stream stays failed";
        }
        EXPECT_NE(error, "");
        if (c.reason)
        {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_EQ(ShellMovieReader::Open(Movie("no-such-movie.mp4"), error), nullptr);
    EXPECT_EQ(error, "no file");
}

TEST(ShellMovieReader, AMovieIsNamedByItsLastPathComponent)
{
    EXPECT_EQ(ShellMovieName("file:///data/movies/intro.mp4"), "intro.mp4");
    EXPECT_EQ(ShellMovieName("intro.mp4"), "intro.mp4");
}
} // namespace

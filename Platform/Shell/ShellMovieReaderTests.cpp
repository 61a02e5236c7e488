// Movie readers over the clips ffmpeg makes at build time: each container gives the moving
// frames with their times and the tone, a rewind starts again, and damaged, cut and foreign files
// end with a reason. Frames of widths the colour conversion once overran, the
// colour matrix and range the stream names, trimmed movies, sound decoded as it plays and sound
// that goes on past a damaged packet.
#include <gtest/gtest.h>

#include <algorithm>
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

std::string Kept(const char* name)
{
    return std::string(VELTO_SHELL_TEST_DATA) + "/" + name;
}

// The whole track, read as the mixer reads it: a block at a time until the track gives none.
std::vector<int16_t> Sound(ShellMovieAudio& audio)
{
    const size_t block = 1024, width = size_t(audio.channels);
    std::vector<int16_t> samples;
    for (uint64_t at = 0;; at += block)
    {
        samples.resize(size_t(at + block) * width);
        const size_t given = audio.Read(at, samples.data() + size_t(at) * width, block);
        if (given < block)
        {
            samples.resize(size_t(at + given) * width);
            return samples;
        }
    }
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A movie of sound alone whose packets are damaged from the byte from on to the end of its data,
// which its index follows.
std::vector<uint8_t> DamagedFrom(std::vector<uint8_t> bytes, size_t from)
{
    const std::string index = "moov";
    const size_t end = std::search(bytes.begin(), bytes.end(), index.begin(), index.end()) - bytes.begin() - 4;
    for (size_t i = from; i < end; ++i)
        bytes[i] ^= 0x5a;
    return bytes;
}

double Loudness(const int16_t* samples, size_t count)
{
    double energy = 0.0;
    for (size_t i = 0; i < count; ++i)
        energy += double(samples[i]) * samples[i];
    return count ? std::sqrt(energy / double(count)) : 0.0;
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
        ShellMovieAudio& audio = *reader->Audio();
        EXPECT_EQ(audio.rate, 16000);
        EXPECT_EQ(audio.channels, 1);
        const std::vector<int16_t> samples = Sound(audio);
        EXPECT_NEAR(double(samples.size()), 16000.0, 1100.0);
        int crossings = 0;
        for (size_t i = 1; i < samples.size(); ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        EXPECT_NEAR(crossings, 880, 40);
        EXPECT_GT(Loudness(samples.data(), samples.size()), 1000.0);
        // A read elsewhere seeks there; back at the start the same samples come again.
        std::vector<int16_t> later(800);
        EXPECT_EQ(audio.Read(8000, later.data(), later.size()), later.size());
        EXPECT_EQ(Sound(audio), samples);
        EXPECT_EQ(reader->TakeSoundError(), "");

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
    EXPECT_EQ(Sound(*reader->Audio()), video.audio);
}

TEST(ShellMovieReader, DamagedCutAndForeignFilesEndWithAReason)
{
    const std::vector<uint8_t> clip = Bytes(Movie("clip.mp4"));
    const std::vector<uint8_t> faststart = Bytes(Movie("faststart.mp4"));
    ASSERT_GT(clip.size(), 4000u);
    const std::vector<uint8_t> silent = Bytes(Movie("silent.mp4"));
    // Bytes in the middle of the frames' data, past the fast-start index.
    auto damage = [](std::vector<uint8_t> bytes, size_t from = 0) {
        from = from ? from : bytes.size() / 2;
        for (size_t i = from; i < from + 600; ++i)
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
        {"damaged sound alone", DamagedFrom(Bytes(Movie("sound.mp4")), 40), "the movie has no video stream, and the movie's sound is damaged", false},
        // The sound decodes as it plays: the frames' loss shows first.
        {"frames and sound cut off", cut(faststart), "the file ends before its last frame", true},
        {"damaged frames and sound", damage(faststart), "the video stream is damaged", true},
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

TEST(ShellMovieReader, FramesHaveTheMoviesOwnWidth)
{
    struct Case
    {
        std::string path;
        int width, height, frames;
    };
    // Widths 8 to 14 pixels over a multiple of 16, which the conversion once wrote past.
    for (const Case& c : {Case{Movie("width-426.mp4"), 426, 240, 3}, Case{Movie("width-200.mp4"), 200, 240, 3},
                          Case{Movie("width-330.mp4"), 330, 240, 3}, Case{Kept("movie_width_426.mp4"), 426, 240, 3},
                          Case{Movie("bt709.mp4"), 160, 90, 3}})
    {
        SCOPED_TRACE(c.path);
        std::string error;
        std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(c.path, error);
        ASSERT_NE(reader, nullptr) << error;
        const std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(frames.size(), size_t(c.frames));
        for (const ShellMovieFrame& frame : frames)
        {
            EXPECT_EQ(frame.width, c.width);
            EXPECT_EQ(frame.height, c.height);
            ASSERT_EQ(frame.bgra.size(), size_t(c.width) * size_t(c.height) * 4);
        }
    }
}

// The mean difference over the colours (alpha left out) of a frame and ffmpeg's decode of it.
double MeanDifference(const std::vector<uint8_t>& bgra, const uint8_t* reference)
{
    double difference = 0.0;
    for (size_t i = 0; i < bgra.size(); ++i)
        difference += i % 4 == 3 ? 0.0 : std::abs(int(bgra[i]) - int(reference[i]));
    return difference / (double(bgra.size()) * 0.75);
}

// ffmpeg's own decode of the same file is the reference of the colours: every frame, and the first
// again after a rewind, within 3 levels of it on average (a decode in BT.601 is 6 or more off on these
// patterns, and up to 41 on one channel). However many frames, one scaler context serves.
TEST(ShellMovieReader, FramesHaveTheColoursOfTheMatrixAndRangeTheStreamNames)
{
    struct Case
    {
        std::string movie, reference;
    };
    for (const Case& c : {Case{Movie("bt709.mp4"), Movie("bt709.bgra")},
                          Case{Movie("bt709-full-420.mp4"), Movie("bt709-full-420.bgra")},
                          Case{Movie("bt709-full-422.mp4"), Movie("bt709-full-422.bgra")},
                          Case{Movie("bt709-444.mp4"), Movie("bt709-444.bgra")},
                          Case{Kept("movie_full_range_bt709.mp4"), Movie("movie_full_range_bt709.bgra")},
                          Case{Kept("movie_yuv444_bt709.mp4"), Movie("movie_yuv444_bt709.bgra")}})
    {
        SCOPED_TRACE(c.movie);
        std::string error;
        std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(c.movie, error);
        ASSERT_NE(reader, nullptr) << error;
        std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
        EXPECT_EQ(error, "");
        ASSERT_GE(frames.size(), 3u);
        ASSERT_TRUE(reader->Rewind()) << reader->Error();
        frames.emplace_back();
        ASSERT_TRUE(reader->ReadFrame(frames.back()));
        EXPECT_EQ(reader->ConverterContexts(), 1);

        const std::vector<uint8_t> reference = Bytes(c.reference);
        const size_t frameBytes = frames[0].bgra.size();
        ASSERT_EQ(reference.size(), (frames.size() - 1) * frameBytes);
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const size_t shown = i + 1 < frames.size() ? i : 0;
            ASSERT_EQ(frames[i].bgra.size(), frameBytes);
            const double mean = MeanDifference(frames[i].bgra, reference.data() + shown * frameBytes);
            EXPECT_LT(mean, 3.0) << (i + 1 < frames.size() ? "frame " + std::to_string(i) : "the first after a rewind");
        }
    }
}

TEST(ShellMovieReader, ATrimmedMovieEndsCleanlyAndPlaysAgain)
{
    // Trimmed at 0.5 s without re-encoding: 50 frames stored, the 37 of 0.5 s to 2 s shown.
    for (const std::string& path : {Movie("trimmed.mp4"), Kept("movie_trimmed_by_copy.mp4")})
    {
        SCOPED_TRACE(path);
        std::string error;
        std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(path, error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_NEAR(reader->Duration(), 1.5, 0.05);
        const std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(frames.size(), 37u);
        EXPECT_EQ(frames.front().time, 0.0);
        EXPECT_NEAR(frames.back().time, 1.44, 0.05);
        ASSERT_TRUE(reader->Rewind()) << reader->Error();
        const std::vector<ShellMovieFrame> again = ReadAll(*reader, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(again.size(), frames.size());
        EXPECT_EQ(again.front().bgra, frames.front().bgra);
        EXPECT_EQ(again.back().bgra, frames.back().bgra);
    }
}

TEST(ShellMovieReader, TheSoundDecodesAsItPlays)
{
    // Twenty minutes of silent stereo: only the piece being played is held.
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(Movie("long-silence.mp4"), error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_NE(reader->Audio(), nullptr);
    ShellMovieAudio& audio = *reader->Audio();
    EXPECT_EQ(audio.rate, 48000);
    EXPECT_EQ(audio.channels, 2);
    const size_t kLimit = size_t(1) << 20;
    EXPECT_LT(audio.BufferedBytes(), kLimit);
    std::vector<int16_t> block(1024 * 2, 1);
    for (uint64_t at = 0; at < 48000 * 10; at += 1024)
        ASSERT_EQ(audio.Read(at, block.data(), 1024), 1024u) << at;
    EXPECT_EQ(block, std::vector<int16_t>(block.size(), 0));
    EXPECT_LT(audio.BufferedBytes(), kLimit);
    // Near the end, by a seek, then past it: silence that is not the track's.
    EXPECT_EQ(audio.Read(uint64_t(48000) * 1199, block.data(), 1024), 1024u);
    EXPECT_EQ(audio.Read(uint64_t(48000) * 1200 + 4800, block.data(), 1024), 0u);
    EXPECT_LT(audio.BufferedBytes(), kLimit);
    EXPECT_EQ(reader->TakeSoundError(), "");

    // Sound alone, as a player item without a video track: no size, no frames, the tone.
    reader = ShellMovieReader::Open(Movie("sound.mp4"), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Width(), 0);
    EXPECT_EQ(reader->Height(), 0);
    EXPECT_NEAR(reader->Duration(), 1.0, 0.05);
    EXPECT_EQ(ReadAll(*reader, error).size(), 0u);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(reader->Rewind());
    ASSERT_NE(reader->Audio(), nullptr);
    EXPECT_EQ(reader->Audio()->rate, 16000);
    EXPECT_NEAR(double(Sound(*reader->Audio()).size()), 16000.0, 1100.0);

    // Damaged sound under whole frames: the picture plays, and the reason is told once.
    reader = ShellMovieReader::Open(Movie("damaged-sound.mp4"), error);
    ASSERT_NE(reader, nullptr) << error;
    const std::string reason = reader->TakeSoundError();
    EXPECT_NE(reason.find("the movie's sound is damaged"), std::string::npos) << reason;
    EXPECT_EQ(reader->TakeSoundError(), "");
    EXPECT_EQ(reader->Audio(), nullptr);
    EXPECT_EQ(ReadAll(*reader, error).size(), 10u);
    EXPECT_EQ(error, "");

    // Sound cut off with the frames: it goes silent where the file ends and says so.
    const std::vector<uint8_t> faststart = Bytes(Movie("faststart.mp4"));
    const std::vector<uint8_t> cut(faststart.begin(), faststart.begin() + faststart.size() * 3 / 4);
    reader = ShellMovieReader::OpenMemory(cut.data(), cut.size(), error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_NE(reader->Audio(), nullptr);
    EXPECT_LT(Sound(*reader->Audio()).size(), 15000u);
    EXPECT_EQ(reader->TakeSoundError(), "the file ends before its last sound");
    EXPECT_EQ(reader->TakeSoundError(), "");

    // The end of the index (after the frames) cut off: the frames play whole.
    const std::vector<uint8_t> clip = Bytes(Movie("clip.mp4"));
    const std::vector<uint8_t> index(clip.begin(), clip.end() - 200);
    reader = ShellMovieReader::OpenMemory(index.data(), index.size(), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(ReadAll(*reader, error).size(), 10u);
    EXPECT_EQ(error, "");
    if (reader->Audio())
        Sound(*reader->Audio());
    EXPECT_NE(reader->TakeSoundError(), "");
}

// A sound track of a codec the player does not decode: dropped with its codec named once, and the
// picture plays whole, the same frames as the clip with AAC sound.
TEST(ShellMovieReader, ASoundOfAnotherCodecIsNamedOnceAndThePicturePlaysWhole)
{
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(Movie("clip.mp4"), error);
    ASSERT_NE(reader, nullptr) << error;
    const std::vector<ShellMovieFrame> aac = ReadAll(*reader, error);
    ASSERT_EQ(aac.size(), 10u) << error;
    const struct
    {
        const char* name;
        const char* codec;
    } cases[] = {{"mp3-sound.mp4", "MP3"}, {"mp3-sound.mov", "MP3"}, {"opus-sound.mp4", "Opus"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        reader = ShellMovieReader::Open(Movie(c.name), error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->Audio(), nullptr);
        const std::string reason = reader->TakeSoundError();
        EXPECT_EQ(reason.rfind(std::string("the movie's sound is ") + c.codec, 0), 0u) << reason;
        EXPECT_NE(reason.find(", not AAC; the picture plays without sound"), std::string::npos) << reason;
        EXPECT_EQ(reader->TakeSoundError(), "");
        EXPECT_NEAR(reader->Duration(), 1.0, 0.05);
        const std::vector<ShellMovieFrame> frames = ReadAll(*reader, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(frames.size(), aac.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_NEAR(frames[i].time, aac[i].time, 1e-6) << i;
            EXPECT_EQ(frames[i].bgra, aac[i].bgra) << i;
        }
        ASSERT_TRUE(reader->Rewind()) << reader->Error();
        EXPECT_EQ(ReadAll(*reader, error).size(), aac.size());
        EXPECT_EQ(reader->TakeSoundError(), "") << "told once";
    }
}

TEST(ShellMovieReader, ADamagedSoundPacketPlaysAsSilenceAndTheSoundGoesOn)
{
    // A second of the tone whose 8th of 17 packets the decoder refuses: the packet's span is
    // silent where it stood, the tone goes on after it, and the log hears of it once.
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(Kept("movie_one_damaged_sound_packet.mp4"), error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_NE(reader->Audio(), nullptr);
    ShellMovieAudio& audio = *reader->Audio();
    const std::vector<int16_t> samples = Sound(audio);
    EXPECT_GE(samples.size(), 13000u);
    EXPECT_NEAR(double(samples.size()), 16000.0, 1100.0);
    // The priming packet gives no samples: the refused one's span is the 8th of 1,024 frames.
    const size_t packet = 1024;
    EXPECT_GT(Loudness(samples.data(), 7 * packet), 1000.0);
    EXPECT_EQ(Loudness(samples.data() + 7 * packet, packet), 0.0) << "the refused packet";
    EXPECT_GT(Loudness(samples.data() + 8 * packet, samples.size() - 8 * packet), 1000.0);
    const std::string note = reader->TakeSoundError();
    EXPECT_NE(note.find("part of the movie's sound is damaged"), std::string::npos) << note;
    EXPECT_EQ(reader->TakeSoundError(), "");
    // From the start again: the same sound, and nothing more to tell.
    EXPECT_EQ(Sound(audio), samples);
    EXPECT_EQ(reader->TakeSoundError(), "");
    EXPECT_EQ(ReadAll(*reader, error).size(), 10u);
    EXPECT_EQ(error, "");

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t least, most; // sample frames of sound
        const char* reason; // told once, when the sound has been read
    };
    const std::vector<uint8_t> tone = Bytes(Movie("sound.mp4"));
    const std::vector<Case> cases = {
        // The first packets refused: the sound opens with their silence.
        {"damaged at the start", [&] {
             std::vector<uint8_t> bytes = tone;
             for (size_t i = 40; i < 640; ++i)
                 bytes[i] ^= 0x5a;
             return bytes;
         }(), 15000, 17000, "part of the movie's sound is damaged"},
        // Refused from the middle to the end: the sound stops where the refusals begin.
        {"damaged to the end", DamagedFrom(tone, tone.size() / 2), 4000, 12000, "the movie's sound is damaged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        reader = ShellMovieReader::OpenMemory(c.bytes.data(), c.bytes.size(), error);
        ASSERT_NE(reader, nullptr) << error;
        ASSERT_NE(reader->Audio(), nullptr);
        const size_t frames = Sound(*reader->Audio()).size();
        EXPECT_GE(frames, c.least);
        EXPECT_LE(frames, c.most);
        const std::string reason = reader->TakeSoundError();
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_EQ(reader->TakeSoundError(), "");
    }
}

TEST(ShellMovieReader, AMovieIsNamedByItsLastPathComponent)
{
    EXPECT_EQ(ShellMovieName("file:///data/movies/intro.mp4"), "intro.mp4");
    EXPECT_EQ(ShellMovieName("intro.mp4"), "intro.mp4");
}
} // namespace

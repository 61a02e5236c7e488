// The game's music as the writer renders and stores it: tunes some bars long, a melody that moves
// over a bass line that moves and a beat on the score's tempo, and tracks that play round without
// a seam, also as the Ogg Vorbis file the bundle holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Tools/GameData/MusicTracks.h"

namespace
{
using musictracks::kRate;
using musictracks::Track;

// The power of one frequency over a stretch of samples (a single DFT bin).
double Power(const std::vector<float>& x, size_t from, size_t count, double frequency)
{
    const double w = 2.0 * M_PI * frequency / kRate;
    double re = 0, im = 0;
    for (size_t i = 0; i < count; ++i)
    {
        re += x[from + i] * std::cos(w * double(i));
        im += x[from + i] * std::sin(w * double(i));
    }
    return re * re + im * im;
}

// The strongest MIDI pitch within [low, high] in each beat.
std::vector<int> PitchPerBeat(const Track& track, int low, int high)
{
    std::vector<int> pitches;
    const size_t beat = size_t(track.BeatSeconds() * kRate);
    for (size_t at = 0; at + beat <= track.samples.size(); at += beat)
    {
        int best = low;
        double strongest = -1;
        for (int pitch = low; pitch <= high; ++pitch)
        {
            const double p = Power(track.samples, at, beat, 440.0 * std::pow(2.0, (pitch - 69) / 12.0));
            if (p > strongest)
            {
                strongest = p;
                best = pitch;
            }
        }
        pitches.push_back(best);
    }
    return pitches;
}

double Rms(const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(count));
}

// How far the track jumps from its last sample to its first, against its largest step anywhere.
void ExpectASeamlessLoop(const std::vector<float>& x, const char* what)
{
    float largest = 0;
    for (size_t i = 1; i < x.size(); ++i)
        largest = std::max(largest, std::fabs(x[i] - x[i - 1]));
    EXPECT_LE(std::fabs(x.front() - x.back()), largest) << what;
    // Sound up to the end and from the start: no silence where it goes round.
    const size_t edge = kRate / 20;
    EXPECT_GT(Rms(x, 0, edge), 0.01) << what;
    EXPECT_GT(Rms(x, x.size() - edge, edge), 0.01) << what;
}
} // namespace

TEST(MusicTrack, EveryTrackIsATuneOfWholeBarsWithinFullScale)
{
    for (int index = 0; index < musictracks::kTrackCount; ++index)
    {
        SCOPED_TRACE(index);
        const Track track = musictracks::Render(index);
        EXPECT_GE(track.bars, 8);
        EXPECT_NEAR(track.Seconds(), track.bars * 4 * track.BeatSeconds(), 1.0 / kRate);
        EXPECT_GT(track.Seconds(), 15.0f);
        float peak = 0;
        for (float v : track.samples)
            peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, musictracks::kPeak, 1e-3f);
        ExpectASeamlessLoop(track.samples, "rendered");
        // A melody that moves, over a bass that moves.
        const std::vector<int> melody = PitchPerBeat(track, 60, 84), bass = PitchPerBeat(track, 31, 47);
        EXPECT_GE(std::set<int>(melody.begin(), melody.end()).size(), 5u);
        EXPECT_GE(std::set<int>(bass.begin(), bass.end()).size(), 3u);
    }
}

// The main track: the melody takes many notes and its bars differ, the bass walks under it, and the
// beat falls on the score's beats.
TEST(MusicTrack, TheMainTrackIsAMelodyOverABassLineAndABeat)
{
    const Track track = musictracks::Render(0);
    const std::vector<int> melody = PitchPerBeat(track, 60, 84);
    const std::vector<int> bass = PitchPerBeat(track, 31, 47);
    EXPECT_GE(std::set<int>(melody.begin(), melody.end()).size(), 7u);
    EXPECT_GE(std::set<int>(bass.begin(), bass.end()).size(), 4u);
    std::set<std::vector<int>> bars;
    for (size_t bar = 0; bar + 4 <= melody.size(); bar += 4)
        bars.insert(std::vector<int>(melody.begin() + long(bar), melody.begin() + long(bar + 4)));
    EXPECT_GE(bars.size(), 8u) << "bars of the melody unlike each other";

    // The onsets' strength (the rise of the energy over windows of 1024 samples, a quarter of
    // one apart), on the beats against away from the beats and their halves.
    const size_t window = 1024, hop = 256;
    std::vector<double> energy;
    for (size_t at = 0; at + window <= track.samples.size(); at += hop)
        energy.push_back(std::log(1e-6 + Rms(track.samples, at, window)));
    double onBeat = 0, offBeat = 0;
    size_t on = 0, off = 0;
    const double beat = track.BeatSeconds() * kRate;
    for (size_t i = 1; i < energy.size(); ++i)
    {
        const double rise = std::max(0.0, energy[i] - energy[i - 1]);
        // Where the window's middle lies in its beat, in samples.
        const double phase = std::fmod(double(i * hop + window / 2), beat);
        const double fromBeat = std::min(phase, beat - phase), fromHalf = std::fabs(phase - beat / 2);
        if (fromBeat <= double(hop))
        {
            onBeat += rise;
            ++on;
        }
        else if (fromBeat > double(window) && fromHalf > double(window))
        {
            offBeat += rise;
            ++off;
        }
    }
    EXPECT_GT(onBeat / double(on), 5.0 * offBeat / double(off)) << "the onsets fall on the beats";
}

// The stored file decodes to the rendered length exactly, so the clip goes round where the tune does.
TEST(MusicTrack, TheStoredTrackKeepsItsLengthAndItsSeam)
{
    char pattern[] = "/tmp/velto-music-track-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/music0.ogg";
    const Track track = musictracks::Render(0);
    std::string error;
    ASSERT_TRUE(musictracks::WriteOggVorbis(path, track.samples, kRate, error)) << error;
    EXPECT_FALSE(musictracks::WriteOggVorbis(std::string(pattern) + "/missing/music0.ogg", track.samples, kRate, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

    OggVorbis_File file;
    ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
    const vorbis_info* info = ov_info(&file, -1);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->rate, kRate);
    std::vector<float> decoded;
    for (;;)
    {
        float** channels = nullptr;
        int section = 0;
        const long got = ov_read_float(&file, &channels, 4096, &section);
        if (got <= 0)
            break;
        decoded.insert(decoded.end(), channels[0], channels[0] + got);
    }
    ov_clear(&file);
    EXPECT_EQ(decoded.size(), track.samples.size());
    ExpectASeamlessLoop(decoded, "decoded");
    std::filesystem::remove_all(pattern);
}

// The bundle streams its music: the stored track played looped as a stream goes round without a
// gap, the frames at the seam those of the file's end and then its start.
TEST(MusicTrack, TheStoredTrackStreamedGoesRoundWithoutAGap)
{
    char pattern[] = "/tmp/velto-music-loop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/music2.ogg";
    const Track track = musictracks::Render(2);
    std::string error;
    ASSERT_TRUE(musictracks::WriteOggVorbis(path, track.samples, kRate, error)) << error;
    std::vector<float> decoded;
    {
        OggVorbis_File file;
        ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
        float** channels = nullptr;
        int section = 0;
        for (long got; (got = ov_read_float(&file, &channels, 4096, &section)) > 0;)
            decoded.insert(decoded.end(), channels[0], channels[0] + got);
        ov_clear(&file);
    }
    ASSERT_EQ(decoded.size(), track.samples.size());

    // Mixed at the track's own rate, so each output frame is one of its samples.
    const AudioKit::KitSettings saved = AudioKit::GetKitSettings();
    AudioKit::GetKitSettings().threadFree = true;
    AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
    const unsigned seam = 2000;
    AudioKit::GetKitSettings().captureFrames = 2 * seam;
    AudioKit::System* system = nullptr;
    ASSERT_EQ(AudioKit::kOK, AudioKit::System_Create(&system));
    ASSERT_EQ(AudioKit::kOK, system->setSoftwareFormat(kRate, AudioKit::kFormatPCMFloat, 0, 8, AudioKit::kResampleLinear));
    ASSERT_EQ(AudioKit::kOK, system->init(8, AudioKit::kInitNormal, nullptr));
    AudioKit::Sound* sound = nullptr;
    ASSERT_EQ(AudioKit::kOK, system->createSound(path.c_str(), AudioKit::kModeCreateStream | AudioKit::kModeLoopNormal, nullptr, &sound));
    AudioKit::Channel* channel = nullptr;
    ASSERT_EQ(AudioKit::kOK, system->playSound(AudioKit::kChannelFree, sound, false, &channel));
    // Twice round, the second seam captured.
    ASSERT_EQ(AudioKit::kOK, system->mixFrames(unsigned(2 * decoded.size()) - seam));
    ASSERT_EQ(AudioKit::kOK, system->mixFrames(2 * seam));
    std::vector<float> captured(size_t(4) * seam);
    unsigned got = 0;
    system->getCapturedOutput(captured.data(), 2 * seam, &got);
    sound->release();
    system->release();
    AudioKit::GetKitSettings() = saved;
    ASSERT_EQ(got, 2 * seam);

    std::vector<float> expected(decoded.end() - seam, decoded.end());
    expected.insert(expected.end(), decoded.begin(), decoded.begin() + seam);
    // The mono track sits in the middle: the same gain on both sides.
    double along = 0, power = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        along += double(captured[2 * i]) * expected[i];
        power += double(expected[i]) * expected[i];
    }
    const double gain = along / power;
    EXPECT_GT(gain, 0.5);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_NEAR(captured[2 * i], gain * expected[i], 1e-4) << "frame " << i << " of the seam";
        ASSERT_EQ(captured[2 * i], captured[2 * i + 1]);
    }
    std::filesystem::remove_all(pattern);
}

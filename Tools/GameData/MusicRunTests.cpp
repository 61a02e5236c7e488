// The golf bundle's sound as a player hears it: the player runs the title and a recorded round
// headless with SDL's disk audio driver, which writes the mixed output (32-bit floats, two
// channels) to a file at the real-time pace; the music fills the time between the effects without
// a gap and the mix stays below full scale (no sample at it: the output limiter holds a louder sum
// there).
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef VELTO_RECORDED_ROUND
#error "VELTO_RECORDED_ROUND names the recorded round's input script"
#endif
#ifndef VELTO_ROUND_TO_RESULT
#error "VELTO_ROUND_TO_RESULT names the input script of a whole round to its result"
#endif

namespace
{
using namespace playerrun;

// 40 s of the headless clock (60 frames a second): the title, the round and the result.
constexpr int kFrames = 2400;

struct MixedRun
{
    std::string work;
    ProcessRun run;
    std::vector<float> samples; // the mixed output, two channels
};

// The writer's bundle played headless on a new save (past the first launch) with SDL's disk driver,
// which writes the mixed output (32-bit floats) to a file at the real-time pace.
MixedRun PlayWithDiskAudio(const std::string& inputScript, int frames)
{
    MixedRun mixed;
    char pattern[] = "/tmp/velto-music-run-XXXXXX";
    if (!mkdtemp(pattern))
        return mixed;
    mixed.work = pattern;
    const std::string& work = mixed.work;
    mixed.run = RunShell(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + work + "/bundle'");
    if (mixed.run.exitCode != 0)
        return mixed;
    std::filesystem::create_directories(work + "/config/velto3d");
    {
        std::ofstream prefs(work + "/config/velto3d/com.velto.golf.prefs");
        prefs << "q\tFirstPlay\t1\n";
    }
    const std::string audio = work + "/out.raw";
    mixed.run =
        RunShell("env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio + "' VELTO_AUDIO_OUTPUT= XDG_DATA_HOME='" + work +
                 "/data' XDG_CONFIG_HOME='" + work + "/config' HOME='" + work + "' '" + VELTO_PLAYER_PROGRAM +
                 "' -bundlePath '" + work + "/bundle' -headless -frames " + std::to_string(frames) + " -writeFrames '" +
                 work + "/frames' -inputScript '" + inputScript + "'");
    std::error_code missing;
    const uintmax_t bytes = std::filesystem::file_size(audio, missing);
    if (missing)
        return mixed;
    std::ifstream in(audio, std::ios::binary);
    mixed.samples.resize(size_t(bytes / sizeof(float)));
    in.read(reinterpret_cast<char*>(mixed.samples.data()), std::streamsize(mixed.samples.size() * sizeof(float)));
    return mixed;
}

struct Levels
{
    size_t nonZero = 0, atFullScale = 0, notFinite = 0;
    float peak = 0.0f;
};

Levels Measure(const std::vector<float>& samples)
{
    Levels levels;
    for (float value : samples)
    {
        if (!std::isfinite(value))
        {
            ++levels.notFinite;
            continue;
        }
        levels.nonZero += value != 0.0f;
        // The output limiter holds a sum that passes full scale at exactly full scale.
        levels.atFullScale += std::fabs(value) >= 1.0f;
        levels.peak = std::max(levels.peak, std::fabs(value));
    }
    return levels;
}

void RemoveUnlessFailed(const std::string& work)
{
    std::error_code ignored;
    if (!testing::Test::HasFailure() && !work.empty())
        std::filesystem::remove_all(work, ignored);
}

TEST(MusicRunTest, MusicPlaysBetweenTheEffectsAndTheMixStaysWithinFullScale)
{
    const MixedRun mixed = PlayWithDiskAudio(VELTO_RECORDED_ROUND, kFrames);
    ASSERT_EQ(mixed.run.exitCode, 0) << mixed.run.output;
    // The start-up line names the output.
    EXPECT_NE(mixed.run.output.find("Audio output: SDL driver \"disk\""), std::string::npos) << mixed.run.output;
    EXPECT_NE(mixed.run.output.find("48000 Hz, 2 channels"), std::string::npos) << mixed.run.output;
    const std::vector<float>& samples = mixed.samples;
    // The disk driver writes at the real-time pace: whatever the run's speed, seconds of it.
    ASSERT_GT(samples.size(), size_t(48000 * 2 * 8)) << "the run wrote too little sound";

    const Levels levels = Measure(samples);
    EXPECT_EQ(levels.notFinite, 0u);
    EXPECT_EQ(levels.atFullScale, 0u) << "peak " << levels.peak;
    // The effects are short blips a few times a round; without the music the output is mostly
    // exact zeros. Half a second windows: most of them hold sound.
    EXPECT_GT(double(levels.nonZero) / double(samples.size()), 0.5) << levels.nonZero << " of " << samples.size();
    const size_t window = 48000;
    size_t windows = 0, silent = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window)
    {
        ++windows;
        bool any = false;
        for (size_t i = start; i < start + window && !any; ++i)
            any = samples[i] != 0.0f;
        silent += !any;
    }
    EXPECT_LT(double(silent) / double(windows), 0.25) << silent << " silent half seconds of " << windows;
    // Once the music sounds it goes on, also where the main track goes round: no tenth of a
    // second is silent up to the last second (the run's end stops it).
    const size_t tenth = 48000 * 2 / 10;
    size_t from = 0;
    while (from < samples.size() && samples[from] == 0.0f)
        ++from;
    size_t gaps = 0;
    for (size_t start = from; start + tenth + 48000 * 2 <= samples.size(); start += tenth)
        gaps += std::all_of(samples.begin() + long(start), samples.begin() + long(start + tenth), [](float v) { return v == 0.0f; });
    EXPECT_EQ(gaps, 0u) << "silent tenths of a second after the music started at sample " << from << " of " << samples.size();
    RemoveUnlessFailed(mixed.work);
}

// A long game, out of the default run (VELTO_SLOW_TESTS=1 runs it): a whole round to its result,
// then game after game of three failed shots, HOME and PLAY (the round's last lines again), with
// the holes' fanfares, the landings and the buttons over the music. About ten minutes of sound
// where the frames are drawn at 20 a second; no sample reaches full scale.
TEST(MusicRunTest, ALongGameNeverReachesFullScale)
{
    if (!std::getenv("VELTO_SLOW_TESTS"))
        GTEST_SKIP() << "a run of about ten minutes: VELTO_SLOW_TESTS=1 runs it";
    constexpr int kLongFrames = 12000, kRoundEnd = 2600, kRepeatFrom = 1800;
    std::ifstream round(VELTO_ROUND_TO_RESULT);
    ASSERT_TRUE(round.good());
    std::vector<std::pair<int, std::string>> lines;
    for (std::string line; std::getline(round, line);)
    {
        std::istringstream fields(line);
        int frame = 0;
        std::string rest;
        if (line.empty() || line[0] == '#' || !(fields >> frame) || !std::getline(fields, rest))
            continue;
        lines.emplace_back(frame, rest);
    }
    char pattern[] = "/tmp/velto-long-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string script = std::string(pattern) + "/long.input";
    {
        std::ofstream out(script);
        for (const auto& [frame, rest] : lines)
            out << frame << rest << "\n";
        for (int start = kRoundEnd; start < kLongFrames; start += kRoundEnd - kRepeatFrom)
            for (const auto& [frame, rest] : lines)
                if (frame >= kRepeatFrom)
                    out << start + frame - kRepeatFrom << rest << "\n";
    }
    const MixedRun mixed = PlayWithDiskAudio(script, kLongFrames);
    ASSERT_EQ(mixed.run.exitCode, 0) << mixed.run.output;
    ASSERT_GT(mixed.samples.size(), size_t(48000 * 2 * 120)) << "the run wrote too little sound";
    const Levels levels = Measure(mixed.samples);
    std::printf("The long game: %zu s of sound, peak %.3f\n", mixed.samples.size() / 96000, double(levels.peak));
    EXPECT_EQ(levels.notFinite, 0u);
    EXPECT_EQ(levels.atFullScale, 0u) << "peak " << levels.peak << " over " << mixed.samples.size() / 96000 << " s";
    RemoveUnlessFailed(mixed.work);
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(pattern);
}
} // namespace

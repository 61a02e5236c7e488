// The golf bundle's sound as a player hears it: the player runs the title and a recorded round
// headless with SDL's disk audio driver, which writes the mixed output (32-bit floats, two
// channels) to a file at the real-time pace; the music fills the time between the effects without
// a gap and the mix stays within full scale.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef VELTO_RECORDED_ROUND
#error "VELTO_RECORDED_ROUND names the recorded round's input script"
#endif

namespace
{
using namespace playerrun;

// 40 s of the headless clock (60 frames a second): the title, the round and the result.
constexpr int kFrames = 2400;

TEST(MusicRunTest, MusicPlaysBetweenTheEffectsAndTheMixStaysWithinFullScale)
{
    char pattern[] = "/tmp/velto-music-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string work = pattern;
    const ProcessRun written = RunShell(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + work + "/bundle'");
    ASSERT_EQ(written.exitCode, 0) << written.output;
    std::filesystem::create_directories(work + "/config/velto3d");
    {
        std::ofstream prefs(work + "/config/velto3d/com.velto.golf.prefs");
        prefs << "q\tFirstPlay\t1\n";
    }
    const std::string audio = work + "/out.raw";
    const ProcessRun run =
        RunShell("env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio + "' VELTO_AUDIO_OUTPUT= XDG_DATA_HOME='" + work +
                 "/data' XDG_CONFIG_HOME='" + work + "/config' HOME='" + work + "' '" + VELTO_PLAYER_PROGRAM +
                 "' -bundlePath '" + work + "/bundle' -headless -frames " + std::to_string(kFrames) + " -writeFrames '" +
                 work + "/frames' -inputScript '" + VELTO_RECORDED_ROUND + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The start-up line names the output.
    EXPECT_NE(run.output.find("Audio output: SDL driver \"disk\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("48000 Hz, 2 channels"), std::string::npos) << run.output;

    std::ifstream in(audio, std::ios::binary);
    std::vector<float> samples((std::filesystem::file_size(audio) + sizeof(float) - 1) / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    // The disk driver writes at the real-time pace: whatever the run's speed, seconds of it.
    ASSERT_GT(samples.size(), size_t(48000 * 2 * 8)) << "the run wrote too little sound";

    size_t nonZero = 0, overFullScale = 0, notFinite = 0;
    float peak = 0.0f;
    for (float value : samples)
    {
        if (!std::isfinite(value))
        {
            ++notFinite;
            continue;
        }
        nonZero += value != 0.0f;
        overFullScale += std::fabs(value) > 1.0f;
        peak = std::max(peak, std::fabs(value));
    }
    EXPECT_EQ(notFinite, 0u);
    EXPECT_EQ(overFullScale, 0u) << "peak " << peak;
    // The effects are short blips a few times a round; without the music the output is mostly
    // exact zeros. Half a second windows: most of them hold sound.
    EXPECT_GT(double(nonZero) / double(samples.size()), 0.5) << nonZero << " of " << samples.size();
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

    std::error_code ignored;
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(work, ignored);
}
} // namespace

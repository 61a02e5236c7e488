// The golf bundle in the player, run as processes: the writer writes the bundle and the player
// plays it headless with the recorded input script, writing frames; the frames show the title
// scene (the first level) and then the play scene it loads by name (a save with the first-play
// marker: a first launch goes to the tutorial), with the play mode the scripted tap on the start
// button brings in.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
using namespace playerrun;
using namespace playerrun::colours;

// Frames of OneShot.input: the title with its logo in, and the play mode after the tap on START.
constexpr int kTitleFrame = 200;
constexpr int kPlayFrame = 300;
constexpr int kLastFrame = 300;

constexpr Rgb kWhite = {255, 255, 255};

class GameRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-game-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Work = pattern;
        const ProcessRun written = RunShell(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + m_Work + "/bundle'");
        ASSERT_EQ(written.exitCode, 0) << written.output;
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!HasFailure())
            std::filesystem::remove_all(m_Work, ignored);
    }
    // Plays the bundle headless from a save that has seen the play scene once (the first-play
    // marker alone), so the title goes on to the play scene rather than the tutorial.
    // bundle: the bundle's path as the player is given it, from the work folder as the working one.
    ProcessRun Play(int frames, int every, const std::string& input, const std::string& bundle = std::string())
    {
        std::filesystem::create_directories(m_Work + "/config/velto3d");
        if (FILE* prefs = std::fopen((m_Work + "/config/velto3d/com.velto.golf.prefs").c_str(), "w"))
        {
            std::fputs("q\tFirstPlay\t1\n", prefs);
            std::fclose(prefs);
        }
        return RunShell("cd '" + m_Work + "' && env XDG_DATA_HOME='" + m_Work + "/data' XDG_CONFIG_HOME='" + m_Work +
                          "/config' HOME='" + m_Work + "' '" + VELTO_PLAYER_PROGRAM + "' -bundlePath '" +
                          (bundle.empty() ? m_Work + "/bundle" : bundle) + "' -headless -frames " +
                          std::to_string(frames) + " -writeFrames '" + m_Work + "/frames' -writeFramesEvery " +
                          std::to_string(every) + " -inputScript '" + input + "'");
    }

    std::string m_Work;
};
} // namespace

TEST_F(GameRunTest, TheTitleLoadsThePlaySceneByNameAndTheTapStartsPlay)
{
    const ProcessRun run = Play(kLastFrame, 10, VELTO_GAME_INPUT);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("couldn't be loaded"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("NullReferenceException"), std::string::npos) << run.output;

    // The title: the theme colour all round, the logo's white letters in the upper half.
    Picture title;
    ASSERT_TRUE(title.Read(FramePath(m_Work + "/frames", kTitleFrame)));
    const int w = title.width, h = title.height;
    EXPECT_EQ(title.Count(0, 0, w, h / 8, kTheme), w * (h / 8)) << "the top is the theme colour";
    EXPECT_GT(title.Count(0, h / 8, w, h / 2, kWhite), 1000) << "the logo is in";
    EXPECT_EQ(title.Count(0, 0, w, h, kSky), 0) << "no play scene yet";

    // The play scene after the tap: the sky behind the field, the title's colour gone from the top.
    Picture play;
    ASSERT_TRUE(play.Read(FramePath(m_Work + "/frames", kPlayFrame)));
    EXPECT_GT(play.Count(0, 0, w, h / 2, kSky), w * h / 8) << "the sky of the play scene";
    EXPECT_LT(play.Count(0, 0, w, h / 8, kTheme), w * (h / 8) / 2);
}

// The bundle named relative to the working folder: the data folder becomes the file layer's
// current folder at start-up, and every clip of the title and of the play scene still opens.
TEST_F(GameRunTest, ABundleGivenRelativeToTheWorkingFolderOpensEveryClipOfBothScenes)
{
    const ProcessRun run = Play(kLastFrame, 100, VELTO_RECORDED_ROUND, "bundle");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sound instance for resource"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("was not found"), std::string::npos) << run.output;
    Picture play;
    ASSERT_TRUE(play.Read(FramePath(m_Work + "/frames", kLastFrame)));
    EXPECT_GT(play.Count(0, 0, play.width, play.height / 2, kSky), play.width * play.height / 8) << "the play scene";
}

// A first launch played by the player as a process on the golf bundle (TutorialFirstShot.input):
// the title scene hands over to the tutorial, whose first frame shows its ground's turf down to
// the bottom edge; the start button starts it, the first lesson's shot sinks the ball, and a
// written frame shows the second lesson's hint over ground 1.
#include <gtest/gtest.h>

#include "Tools/GameData/TurfCoverage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace playerrun;

// The pixels of a written frame's box within tolerance of a colour, -1 when the frame cannot be read.
int CountPixels(const std::string& path, int x0, int y0, int x1, int y1, Rgb colour, int tolerance)
{
    Picture picture;
    if (!picture.Read(path))
        return -1;
    return picture.Find(colour, tolerance, x0, y0, std::min(x1, picture.width), std::min(y1, picture.height)).count;
}
} // namespace

class TutorialGroundRunTest : public BundleRunTest
{
protected:
    TutorialGroundRunTest() : BundleRunTest("tutorial-ground") {}
};

// The title hands over at about frame 240; the tutorial's first frame is the first with its sky.
TEST_F(TutorialGroundRunTest, TheTutorialsFirstFrameShowsItsGroundFromTheTurfToTheBottomEdge)
{
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 280, 1, "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int first = -1;
    Picture frame;
    for (int f = 200; f <= 280 && first < 0; ++f)
        if (frame.Read(FramePath(m_Work + "/frames", f)) && frame.Count(0, 0, frame.width, frame.height, colours::kSky, 6) > frame.width * frame.height / 10)
            first = f;
    ASSERT_GT(first, 200) << "the tutorial's sky after the title";
    // The tutorial's camera stands at (0, 0); the dwarfs stand from x 5.3 to 7.5 on the turf at
    // -2.5, and the title card's START button lies over the turf from x -5 to 5, y -4.2 to -6.9.
    const turfcoverage::View view{0.0f, 0.0f, 0, {{5.1f, 7.7f, -2.6f, -1.4f}, {-5.1f, 5.1f, -7.0f, -4.1f}}};
    const turfcoverage::Explanation e = turfcoverage::Explain(frame, view, groundplans::TutorialGroundPlans());
    EXPECT_TRUE(e.AtRest() && e.middle == 0) << "frame " << first << ": ground " << e.middle << " at " << e.offset;
    EXPECT_GT(e.tally.checked, 300) << first;
    EXPECT_LE(e.tally.WrongShare(), 0.02) << "frame " << first << ": " << e.tally.wrong << " of " << e.tally.checked;
}

TEST(TutorialRunTest, AFirstLaunchPlaysTheFirstLessonAndShowsTheNextLessonsHint)
{
    char pattern[] = "/tmp/velto-tutorial-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string work = pattern;
    ProcessRun run = RunShell(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + work + "/bundle'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "TutorialFirstShot.input").string();
    run = RunShell("env XDG_DATA_HOME='" + work + "/data' XDG_CONFIG_HOME='" + work + "/config' HOME='" + work + "' '" +
                   VELTO_PLAYER_PROGRAM + "' -bundlePath '" + work + "/bundle' -headless -frames 720 -writeFrames '" + work +
                   "/frames' -writeFramesEvery 30 -inputScript '" + script + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    // The hints' band (every channel above 200), the dots and ground 1's pond, by colour.
    const Rgb bright = {228, 228, 228}, dot = {255, 240, 120}, pond = {70, 130, 220};
    const std::string frames = work + "/frames";
    // The first lesson's hint before the press; while the drag is held it is hidden and the dots show.
    EXPECT_GT(CountPixels(FramePath(frames, 390), 100, 270, 540, 350, bright, 27), 500) << "hint 1";
    EXPECT_EQ(CountPixels(FramePath(frames, 450), 100, 270, 540, 350, bright, 27), 0) << "no hint while aiming";
    EXPECT_GT(CountPixels(FramePath(frames, 450), 0, 0, 640, 1136, dot, 30), 200) << "the aim dots";
    EXPECT_EQ(CountPixels(FramePath(frames, 390), 0, 600, 640, 760, pond, 12), 0) << "ground 0 has no pond";
    // After the hole: ground 1 (with its pond) slid in and the second lesson's hint is up.
    EXPECT_GT(CountPixels(FramePath(frames, 720), 100, 270, 540, 350, bright, 27), 500) << "hint 2";
    EXPECT_GT(CountPixels(FramePath(frames, 720), 0, 600, 640, 760, pond, 12), 500) << "ground 1";
    EXPECT_EQ(CountPixels(FramePath(frames, 720), 0, 0, 640, 1136, dot, 30), 0) << "the dots are gone";
    // The score label counts the hole: its white "1" has less ink than the "0" before (about 0.7).
    const Rgb white = {255, 255, 255};
    const int zero = CountPixels(FramePath(frames, 390), 220, 60, 420, 180, white, 2);
    const int one = CountPixels(FramePath(frames, 720), 220, 60, 420, 180, white, 2);
    EXPECT_GT(zero, 300) << "the score 0 before the hole";
    EXPECT_GT(one, 100) << "a score after it";
    EXPECT_LT(one * 100, zero * 85) << "the score reads 1 after the hole (a 0 again would be as much ink)";
    // The tutorial saves nothing: no user table before the play scene.
    EXPECT_FALSE(std::filesystem::exists(work + "/data/velto3d/GolfSaveData/UserData.tsv"));
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

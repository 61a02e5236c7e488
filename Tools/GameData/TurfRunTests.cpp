// The play scene's grounds as a player sees them, played by the player as a process on the golf
// bundle with the developer key's tour (DeveloperTour.input): every written frame's turf covers the
// outlines of the grounds in view and nothing above them, on every group's grounds; the falls of a
// waterfall ground move in a blue that stands out from the sky; the wind sign points the wind's way.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "Tools/GameData/TurfCoverage.h"

namespace
{
using namespace playerrun;
using namespace turfcoverage;
using groundplans::GroundPlan;

// The play camera stands at (0, 1) until the first shot, and the tour shoots nothing; the HUD's
// top bar covers the top 130 rows of 1136; the dwarfs stand from x 6 to 8 on the turf at -2.5.
View PlayView(const Picture& frame) { return View{0.0f, 1.0f, frame.height * 130 / 1136, {{5.8f, 8.2f, -2.6f, -1.4f}}}; }

// The wind sign's arrow colour.
constexpr Rgb kSign = {235, 90, 60};

bool Near(Rgb p, Rgb c, int tolerance)
{
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
}

// Which way the wind sign's arrow points: +1 to +x, -1 to -x, 0 when no sign is drawn or its shape
// does not tell (its head's column, at three quarters of its width, is clearly taller than its
// shaft's, at a quarter).
int SignDirection(const Picture& frame, const View& view)
{
    const Found sign = frame.Find(kSign, 12, 0, view.topRows, frame.width, frame.height);
    if (sign.count < 40)
        return 0;
    auto height = [&](int column) { return frame.Count(column, sign.y0, column + 1, sign.y1 + 1, kSign, 12); };
    const int width = sign.x1 - sign.x0;
    const int quarter = height(sign.x0 + width / 4), threeQuarters = height(sign.x0 + width * 3 / 4);
    if (threeQuarters * 10 > quarter * 14)
        return 1;
    if (quarter * 10 > threeQuarters * 14)
        return -1;
    return 0;
}

// The falls of the ground at x in the frame: the middle of its sheet (a ground at rest may still be
// a few pixels short of its place) from the top bar down to 1.5 above the turf it lands on (the
// dwarfs stand below that).
struct FallsBox
{
    int x0, y0, x1, y1;
};
FallsBox Falls(const Picture& frame, const View& view, const GroundPlan& plan, float x)
{
    const float ppu = view.PixelsPerUnit(frame);
    const float middle = frame.width * 0.5f + (x + groundplans::kFallsX - view.cameraX) * ppu;
    const float half = (groundplans::kFallsHalfWidth - 0.3f) * ppu;
    return {int(middle - half), view.topRows, int(middle + half),
            view.Row(frame, groundplans::SurfaceY(plan, groundplans::kFallsX) + 1.5f)};
}

// The share of the box's pixels that read as falling water: the sheet's blue, the white streaks
// and what lies between, but not the sky's blue.
double WaterShare(const Picture& frame, const FallsBox& box)
{
    int water = 0, all = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x, ++all)
        {
            const Rgb p = frame.At(x, y);
            const bool blue = p.b >= 180 && p.b >= p.g + 20 && p.b >= p.r + 40, white = p.r >= 200 && p.g >= 200 && p.b >= 200;
            water += (blue || white) && !Near(p, colours::kSky, 12);
        }
    return all ? double(water) / all : 0;
}

// How far the box's mean colour lies from the sky's, summed over the channels.
int FromSky(const Picture& frame, const FallsBox& box)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x, ++n)
        {
            const Rgb p = frame.At(x, y);
            r += p.r, g += p.g, b += p.b;
        }
    if (n == 0)
        return 0;
    return int(std::abs(r / n - colours::kSky.r) + std::abs(g / n - colours::kSky.g) + std::abs(b / n - colours::kSky.b));
}

int Differing(const Picture& a, const Picture& b, const FallsBox& box)
{
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
        {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60;
        }
    return n;
}

class TurfRunTest : public BundleRunTest
{
protected:
    TurfRunTest() : BundleRunTest("turf-run") {}
    // A save past its first games (it reached 20 and saw the wind tutorial) that starts at stage.
    void PlayedSave(int stage)
    {
        FirstPlay();
        AddPreference("q\tStartStage\t" + std::to_string(stage) + "\nq\tLaunchCount\t10\nq\tPlayCount\t3\n"
                      "s\tReached20\tON\ns\tWindTutorial\tON\n");
    }
    ProcessRun Tour(int frames, int every)
    {
        const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "DeveloperTour.input").string();
        return PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, frames, every, script);
    }
};
} // namespace

// The recipe the green wall showed in: the tour from stage 25. A ground placed to the right of the
// one in view built its edge's inner-corner caps 64 times their size, which reached over the
// view as one block of grass; frame 510 showed it.
TEST_F(TurfRunTest, EveryFrameOfTheToursFirstGroundsShowsTheirTurfOverTheirOutlinesAndSkyAbove)
{
    PlayedSave(25);
    const ProcessRun run = Tour(720, 30);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<GroundPlan>& plans = groundplans::PlayGroundPlans();
    int resting = 0;
    for (int frame = 390; frame <= 720; frame += 30)
    {
        Picture picture;
        ASSERT_TRUE(picture.Read(FramePath(m_Work + "/frames", frame))) << frame;
        const Explanation e = Explain(picture, PlayView(picture), plans);
        EXPECT_GT(e.tally.checked, 200) << frame;
        EXPECT_LE(e.tally.WrongShare(), 0.03) << "frame " << frame << ": " << e.tally.wrong << " of " << e.tally.checked
                                              << " samples off the grounds " << e.left << " and " << e.right << " at " << e.offset;
        if (e.AtRest())
        {
            ++resting;
            EXPECT_LE(e.tally.WrongShare(), 0.02) << "frame " << frame << ", ground " << e.middle << " at rest";
        }
    }
    EXPECT_GE(resting, 6) << "grounds at rest between the slides";
}

// The tour from stage 0 through every group, at half the portrait size (it runs over two and a
// half minutes of game time). It ends with a ground at rest, whose wind the save keeps.
TEST_F(TurfRunTest, TheDeveloperKeysTourShowsEveryGroupsGroundsWithTurfOnlyOverTheirOutlines)
{
    std::ofstream(m_Work + "/bundle/Info.settings", std::ios::app) << "ScreenWidth = 320\nScreenHeight = 568\nScreenScale = 1\n";
    PlayedSave(0);
    constexpr int kFrames = 4740;
    const ProcessRun run = Tour(kFrames, 30);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<GroundPlan>& plans = groundplans::PlayGroundPlans();

    std::set<int> groups;
    std::set<int> directions;
    int waterfalls = 0;
    Picture previous, picture;
    int previousGround = -1, lastDirection = 0;
    bool lastAtRest = false;
    for (int frame = 390; frame <= kFrames; frame += 30, previous = picture)
    {
        ASSERT_TRUE(picture.Read(FramePath(m_Work + "/frames", frame))) << frame;
        const View view = PlayView(picture);
        const Explanation e = Explain(picture, view, plans);
        EXPECT_GT(e.tally.checked, 200) << frame;
        EXPECT_LE(e.tally.WrongShare(), 0.03) << "frame " << frame << ": " << e.tally.wrong << " of " << e.tally.checked
                                              << " samples off the grounds " << e.left << " and " << e.right << " at " << e.offset;
        lastAtRest = e.AtRest() && e.middle >= 0;
        const int ground = lastAtRest ? e.middle : -1;
        if (lastAtRest)
        {
            groups.insert(plans[size_t(ground)].group);
            const int direction = SignDirection(picture, view);
            if (direction != 0)
                directions.insert(direction);
            lastDirection = direction;
            if (plans[size_t(ground)].waterfall)
            {
                const float x = std::fabs(e.offset) < groundplans::kRightX ? e.offset : e.offset + kGroundSpacing;
                const FallsBox falls = Falls(picture, view, plans[size_t(ground)], x);
                EXPECT_GE(WaterShare(picture, falls), 0.9) << "ground " << ground << "'s falls, frame " << frame;
                EXPECT_GE(FromSky(picture, falls), 100) << "the falls stand out from the sky, frame " << frame;
                if (ground == previousGround)
                {
                    ++waterfalls;
                    const int area = (falls.x1 - falls.x0) * (falls.y1 - falls.y0);
                    EXPECT_GT(Differing(previous, picture, falls) * 20, area) << "the falls move, frame " << frame;
                }
            }
        }
        previousGround = ground;
    }
    EXPECT_EQ(groups.size(), 10u) << "every group's grounds came up";
    EXPECT_GT(waterfalls, 0) << "a waterfall ground rested in two frames";
    EXPECT_EQ(directions, (std::set<int>{-1, 1})) << "the sign pointed both ways";

    // The last ground's wind, as the save keeps it (0, 1-3 toward -x, 4-6 toward +x), is the way
    // its sign points.
    ASSERT_TRUE(lastAtRest) << "the tour ends between two slides";
    const std::string prefs = ReadText(PrefsPath());
    const size_t at = prefs.find("q\tWind\t");
    ASSERT_NE(at, std::string::npos) << prefs;
    const int wind = std::atoi(prefs.c_str() + at + 7);
    EXPECT_EQ(lastDirection, wind == 0 ? 0 : wind <= 3 ? -1 : 1) << "saved wind " << wind;
}

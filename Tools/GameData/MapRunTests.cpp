// The map scene played by the player as a process on the golf bundle, started at it with
// "-startLevel Map" (no other scene loads it) on the course "2,0" kept in the preferences
// (MapCourse.input): the GUI panel drawn through the engine's GUI layer with its styles, a shot
// into ground 2's hole with ground 0 sliding in, the keys changing what the panel shows, and the
// panel's Restart button ending the course, saving the settings and loading the scene again.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
using namespace playerrun;
using namespace playerrun::colours;

constexpr Rgb kPanelBox = {56, 65, 72};
constexpr Rgb kPanelButton = {70, 70, 70};
constexpr Rgb kTextField = {22, 22, 22};

// A rectangle of frame pixels, top-left origin.
struct Box
{
    int x0, y0, x1, y1;
    int Area() const { return (x1 - x0) * (y1 - y0); }
};
// The panel's controls (its rectangles are in the view's pixels).
constexpr Box kPanel = {10, 10, 210, 310};
constexpr Box kButton = {20, 40, 200, 60};
constexpr Box kCourseField = {20, 100, 200, 125};
constexpr Box kRadiusField = {20, 170, 200, 195};
constexpr Box kWindLabel = {20, 210, 200, 240};
constexpr Box kLevelField = {20, 240, 200, 265};
// The band of the turf and the cups.
constexpr Box kField = {0, 690, 640, 770};

int Count(const Picture& p, const Box& b, Rgb colour, int tolerance = 3)
{
    return p.Count(b.x0, b.y0, b.x1, b.y1, colour, tolerance);
}

bool SamePixels(const Picture& a, const Picture& b, const Box& box)
{
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
        {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return false;
        }
    return true;
}

// The middle of the cup in the turf band, -1 when there is none.
int CupCentre(const Picture& p)
{
    const Found cup = p.Find(kCup, 3, kField.x0, kField.y0, kField.x1, kField.y1);
    return cup.count > 0 ? (cup.x0 + cup.x1) / 2 : -1;
}
} // namespace

TEST(MapRunTest, TheMapSceneStartsAloneAndItsPanelShowsAndRestartsTheCourse)
{
    char pattern[] = "/tmp/velto-map-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string work = pattern;
    ProcessRun run = RunShell(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + work + "/bundle'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::filesystem::create_directories(work + "/config/velto3d");
    const std::string prefs = work + "/config/velto3d/com.velto.golf.prefs";
    if (FILE* file = std::fopen(prefs.c_str(), "w"))
    {
        std::fputs("s\tMapCourse\t2,0\n", file);
        std::fclose(file);
    }
    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "MapCourse.input").string();
    run = RunShell("env XDG_DATA_HOME='" + work + "/data' XDG_CONFIG_HOME='" + work + "/config' HOME='" + work + "' '" +
                   VELTO_PLAYER_PROGRAM + "' -bundlePath '" + work + "/bundle' -headless -startLevel Map -frames 220 -writeFrames '" +
                   work + "/frames' -writeFramesEvery 10 -inputScript '" + script + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("couldn't be loaded"), std::string::npos) << run.output;

    const std::string frames = work + "/frames";
    Picture aiming, flying, slid, changed, released, reloaded;
    ASSERT_TRUE(aiming.Read(FramePath(frames, 20)));
    ASSERT_TRUE(flying.Read(FramePath(frames, 50)));
    ASSERT_TRUE(slid.Read(FramePath(frames, 150)));
    ASSERT_TRUE(changed.Read(FramePath(frames, 180)));
    ASSERT_TRUE(released.Read(FramePath(frames, 190)));
    ASSERT_TRUE(reloaded.Read(FramePath(frames, 220)));

    // The panel: its box, the Restart button and the three text fields, and nothing of it beside.
    EXPECT_GT(Count(aiming, kPanel, kPanelBox), kPanel.Area() / 3) << "the box";
    EXPECT_EQ(Count(aiming, {220, 10, 640, 310}, kPanelBox), 0) << "the box ends at its rectangle";
    EXPECT_GT(Count(aiming, kButton, kPanelButton), kButton.Area() / 2) << "the button";
    for (const Box& field : {kCourseField, kRadiusField, kLevelField})
        EXPECT_GT(Count(aiming, field, kTextField), field.Area() * 2 / 3) << "a text field at y " << field.y0;

    // The typed course lays ground 2 out first; the drag shows the dots, the release shoots the
    // ball off the tee, and after the hole ground 0 (its cup 1.5 units further right) slides in.
    const int ground2 = CupCentre(aiming);
    EXPECT_GT(Count(aiming, {0, 0, 640, 1136}, kDot, 30), 100) << "the aim dots";
    // The dots stop short of the cup's start point: none within the cut-off (2 units, 72 pixels).
    EXPECT_EQ(Count(aiming, {ground2 - 60, 652, ground2 + 60, 772}, kDot, 30), 0) << "the dots cut near the cup";
    EXPECT_EQ(Count(flying, {0, 0, 640, 1136}, kDot, 30), 0) << "the dots hidden at the release";
    const Found ball = flying.Find(kBall, 2, 220, 320, 640, 680);
    EXPECT_GT(ball.count, 20) << "the ball in flight, above the turf";
    const int ground0 = CupCentre(slid);
    EXPECT_NEAR(ground0 - ground2, 54, 6) << "ground 0 in play after the hole";
    EXPECT_GT(Count(slid, {100, 660, 180, 700}, kBall, 2), 20) << "the ball on ground 0's tee";

    // P, P, I and 3 change what the panel shows: the wind level, the direction and the cut-off;
    // the course field stays as typed.
    EXPECT_FALSE(SamePixels(slid, changed, kLevelField)) << "the wind level";
    EXPECT_FALSE(SamePixels(slid, changed, kWindLabel)) << "the wind direction";
    EXPECT_FALSE(SamePixels(slid, changed, kRadiusField)) << "the cut-off";
    EXPECT_TRUE(SamePixels(slid, changed, kCourseField)) << "the course";

    // A drag held on the panel's box shows no dots, and its release leaves the ball on the tee.
    EXPECT_EQ(Count(changed, {0, 0, 640, 1136}, kDot, 30), 0) << "no aim from a press on the panel";
    EXPECT_GT(Count(released, {100, 660, 180, 700}, kBall, 2), 20) << "no shot from a release on the panel";

    // Restart ends the course once: the settings are saved and the scene loads again, on the
    // same course from ground 2, with the panel showing the saved settings.
    size_t ended = run.output.find("Map course ended");
    EXPECT_NE(ended, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Map course ended", ended + 1), std::string::npos) << "one end of course";
    EXPECT_EQ(CupCentre(reloaded), ground2) << "the course laid out again";
    EXPECT_TRUE(SamePixels(changed, reloaded, kLevelField));
    EXPECT_TRUE(SamePixels(changed, reloaded, kWindLabel));
    EXPECT_TRUE(SamePixels(changed, reloaded, kRadiusField));
    const std::string saved = ReadText(prefs);
    for (const char* line : {"s\tMapCourse\t2,0\n", "q\tMapWindLevel\t2\n", "s\tMapWindDirection\tRight\n", "f\tMapCutRadius\t0x1.8p+1\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

// The pop-ups over the result, practice and tutorial screens, played by the player as a process
// (ResultQuit.input, ResultSnapshot.input, ResultPractice.input, TutorialQuit.input) and read
// from its written frames: the quit question over the result's labels and snapshot card, taking the
// presses inside it (no prize machine, no coins spent) and quitting from YES's corner; the snapshot
// opened with its picture in the screen's middle, no label showing, and shared whole; practice without the result's
// title and labels, under its pop-up and the pause; the tutorial's question with its buttons inside,
// and its YES ending the run as every other end does, whatever the switches that act at exit.
#include <gtest/gtest.h>

#include "Tools/GameData/LayoutReport.h"
#include "Tools/GameData/PlayerRunSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace playerrun;

constexpr Rgb kInk = {48, 72, 99};
constexpr Rgb kWhite = {255, 255, 255};

std::string Script(const char* name) { return (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / name).string(); }

// Theme pixels of a rectangle of a frame (pixels, top-left origin), as a share of its area.
double ThemeShare(const Picture& p, int x0, int y0, int x1, int y1)
{
    return double(p.Count(x0, y0, x1, y1, colours::kTheme)) / double((x1 - x0) * (y1 - y0));
}

class PopupRunTest : public BundleRunTest
{
protected:
    PopupRunTest() : BundleRunTest("popup-run") {}
    // A save after the tutorial with finished games (and launches).
    void PlayedSave(int games)
    {
        FirstPlay();
        AddPreference("q\tPlayCount\t" + std::to_string(games) + "\nq\tLaunchCount\t3\n");
    }
    Picture Frame(int frame)
    {
        Picture p;
        EXPECT_TRUE(p.Read(FramePath(m_Work + "/frames", frame))) << frame;
        return p;
    }
};
} // namespace

// The result of a fourth game, with 1200 coins: Escape asks QUIT?, whose YES is drawn whole over the
// snapshot card (its left edge lay under the card); the presses on the question where the prize
// machine's label and DRAW lie load nothing and spend nothing; YES at its corner quits, and the
// log says so.
TEST_F(PopupRunTest, TheQuitQuestionIsDrawnOverTheResultAndTakesThePressesInsideIt)
{
    ASSERT_NO_FATAL_FAILURE(SaveWithCoins(1200, "q\tPlayCount\t3\nq\tLaunchCount\t3\n"));
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 1600, 20, Script("ResultQuit.input"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // YES (canvas (-130, -60), 220 x 100) and NO: their theme frames whole, over the card and labels,
    // while the question stays open.
    for (int frame : {1100, 1260, 1500})
    {
        SCOPED_TRACE(frame);
        const Picture p = Frame(frame);
        EXPECT_GT(ThemeShare(p, 80, 584, 86, 672), 0.9) << "YES's left edge";
        EXPECT_GT(ThemeShare(p, 294, 584, 300, 672), 0.9) << "YES's right edge";
        EXPECT_GT(ThemeShare(p, 340, 584, 346, 672), 0.9) << "NO's left edge";
    }
    EXPECT_EQ(UserValue(ReadText(UserPath()), "coins"), "1200") << "no draw";
    EXPECT_TRUE(std::filesystem::exists(FramePath(m_Work + "/frames", 1520)));
    EXPECT_FALSE(std::filesystem::exists(FramePath(m_Work + "/frames", 1540))) << "YES quit the game";
    EXPECT_TRUE(std::filesystem::exists(m_Work + "/frames/frame.png")) << "the last frame is written at a quit too";
    // The log names the quit, before the clean-up's own lines.
    const size_t said = run.output.find("Quit by the content (Application.Quit)\n");
    EXPECT_NE(said, std::string::npos) << run.output;
    EXPECT_LT(said, run.output.find("Offer wall handlers removed"));
}

// The card tapped: the open picture lies in the screen's middle inside the panel, between its
// title and SHARE, and no label shows across the panel. SHARE then shares that picture whole: the
// middle half of the screen it captures holds the picture and the panel round it.
TEST_F(PopupRunTest, TheOpenSnapshotHidesTheLabelsAndSharesItsWholePicture)
{
    PlayedSave(3);
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 1300, 20, Script("ResultSnapshot.input"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The open picture: canvas (-120, -213) to (120, 213), pixels x 200-440, y 355-781.
    constexpr int kLeft = 200, kTop = 355, kRight = 440, kBottom = 781;
    for (int frame = 1140; frame <= 1240; frame += 20)
    {
        SCOPED_TRACE(frame);
        const Picture p = Frame(frame);
        // The panel: canvas (-312, -450) to (312, 434), pixels x 8-632, y 134-1018; SHARE from y 893.
        const Found sky = p.Find(colours::kSky, 8, 8, 134, 632, 1018);
        EXPECT_GT(sky.count, 20000) << "the picture's sky";
        EXPECT_GE(sky.x0, kLeft);
        EXPECT_LE(sky.x1, kRight);
        EXPECT_GE(sky.y0, kTop);
        EXPECT_LT(sky.y1, 893) << "the picture above SHARE";
        EXPECT_GT(p.Count(20, 1000, 620, 1012, kWhite, 4), 0.95 * 600 * 12) << "the panel under SHARE";
        // Where the labels lay, beside the picture: only the panel.
        for (const int x0 : {100, kRight + 5})
        {
            EXPECT_EQ(p.Count(x0, 440, x0 + 95, 555, colours::kTheme, 20), 0) << x0;
            EXPECT_EQ(p.Count(x0, 440, x0 + 95, 555, kInk, 20), 0) << x0;
        }
    }

    // SHARE at 1250 captures pixels (155, 279) to (485, 857): the picture lies in its middle as the
    // frame before showed it, with the panel round it (no title, no button).
    Picture shared;
    ASSERT_TRUE(shared.Read(m_Work + "/data/velto3d/SharedPictures/shared-1.png")) << run.output;
    ASSERT_EQ(shared.width, 330);
    ASSERT_EQ(shared.height, 578);
    const Picture open = Frame(1240);
    int differ = 0;
    for (int y = kTop; y < kBottom; ++y)
        for (int x = kLeft; x < kRight; ++x)
        {
            const Rgb a = open.At(x, y), b = shared.At(x - 155, y - 279);
            differ += std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8;
        }
    EXPECT_LT(differ, (kRight - kLeft) * (kBottom - kTop) / 100) << "the shared middle is the open picture";
    const int panel = shared.Count(0, 0, 330, kTop - 279 - 2, kWhite, 12) + shared.Count(0, kBottom - 279 + 2, 330, 578, kWhite, 12) +
                      shared.Count(0, kTop - 279, kLeft - 155 - 2, kBottom - 279, kWhite, 12) +
                      shared.Count(kRight - 155 + 2, kTop - 279, 330, kBottom - 279, kWhite, 12);
    const int around = 330 * 578 - (kRight - kLeft + 4) * (kBottom - kTop + 4);
    EXPECT_GT(panel, 0.97 * around) << "only the panel round the picture";
}

// Practice from a result: its pop-up's OK drawn whole over the card; once practice runs the
// result's title and labels are gone, and PAUSE's RESUME is drawn whole.
TEST_F(PopupRunTest, PracticeTakesTheResultsTitleAndLabelsAwayAndItsPopupsAreDrawnOverIt)
{
    PlayedSave(5);
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 1460, 20, Script("ResultPractice.input"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const Picture info = Frame(1120);
    EXPECT_GT(ThemeShare(info, 170, 584, 176, 672), 0.9) << "the practice pop-up's OK, its left edge";
    const Picture practice = Frame(1300);
    EXPECT_EQ(practice.Count(220, 285, 420, 335, kInk, 20), 0) << "RESULT";
    EXPECT_EQ(practice.Count(100, 440, 540, 555, kInk, 20), 0) << "the labels' texts";
    EXPECT_EQ(practice.Count(100, 440, 540, 555, colours::kTheme, 20), 0);
    const Picture pause = Frame(1440);
    EXPECT_GT(ThemeShare(pause, 180, 504, 460, 530), 0.85) << "RESUME (canvas (0, 20)), its upper part";
}

// The fifth game's result, PRACTICE pressed at each point of a table and its pop-up closed by
// CLOSE in between: every press opens the pop-up, those on the NEW badge (its upper left corner;
// the first press, as PRACTICE takes the badge away) and on the ticket count (its upper right
// quarter) too, and the count stands out from the white button.
TEST_F(PopupRunTest, APressAnywhereOnPracticeOpensItsPopupItsCountAndBadgeIncluded)
{
    PlayedSave(4);
    // View points (half the pixels, y from the top): PRACTICE spans x 220-305, y 279-324.
    struct Point
    {
        const char* what;
        float x, y;
    };
    const std::vector<Point> points = {{"the badge", 226, 283},          {"the ticket count", 292, 288},
                                       {"the count's upper right", 302, 281}, {"the upper right quarter", 285, 295},
                                       {"the middle", 262, 301},          {"the upper left corner", 222, 281},
                                       {"the lower left corner", 222, 322}, {"the lower right corner", 303, 322}};
    constexpr int kFirstPress = 1100, kStep = 60, kClose = 30;
    // The shots and NO on the continue offer of ResultPractice.input, then the table.
    std::ifstream head(Script("ResultPractice.input"));
    const std::string script = m_Work + "/practice-presses.input";
    std::ofstream out(script);
    for (std::string line; std::getline(head, line);)
    {
        std::istringstream cells(line);
        int frame = 0;
        if (!line.empty() && line[0] != '#' && cells >> frame && frame < kFirstPress)
            out << line << "\n";
    }
    for (size_t i = 0; i < points.size(); ++i)
    {
        const int at = kFirstPress + kStep * int(i);
        out << at << " touch 0 began " << points[i].x << " " << points[i].y << "\n"
            << at + 2 << " touch 0 ended " << points[i].x << " " << points[i].y << "\n"
            // The pop-up's CLOSE (canvas (0, -180)).
            << at + kClose << " touch 0 began 160 374\n"
            << at + kClose + 2 << " touch 0 ended 160 374\n";
    }
    out.close();
    const std::string layoutFile = m_Work + "/layout.txt";
    const int frames = kFirstPress + kStep * int(points.size()) + 20;
    const ProcessRun run =
        PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, frames, 10, script, "", "VELTO_GAME_LAYOUT_FILE='" + layoutFile + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    // The play canvas's report as of a frame: its last block at or before it.
    const std::vector<layoutreport::Frame> layout = layoutreport::ReadLayout(layoutFile);
    const auto asOf = [&](int frame) {
        const layoutreport::Frame* last = nullptr;
        for (const layoutreport::Frame& f : layout)
            if (f.canvas == "PlayCanvas" && f.number <= frame)
                last = &f;
        return last;
    };
    // Report rects are pixels from the bottom left; a point's pixel there.
    const auto on = [](const layoutreport::Item& item, const Point& p, int height) {
        const float x = p.x * 2, y = float(height) - p.y * 2;
        return x > item.x0 && x < item.x1 && y > item.y0 && y < item.y1;
    };
    const layoutreport::Frame* result = asOf(kFirstPress - 1);
    ASSERT_NE(result, nullptr);
    const layoutreport::Item* practice = result->Find("Practice");
    const layoutreport::Item* badge = result->Find("Badge");
    ASSERT_TRUE(practice && badge) << "PRACTICE and its badge on the result, " << layoutreport::Where(*result);
    EXPECT_TRUE(on(*badge, points[0], result->height)) << "the first press lies on the badge";

    // The count: ink pixels on the button's white where it lies, the count's press points among them.
    Picture before;
    ASSERT_TRUE(before.Read(FramePath(m_Work + "/frames", kFirstPress - 10)));
    const Found count = before.Find(kInk, 40, 540, 552, 610, 600);
    EXPECT_GT(count.count, 30) << "the ticket count can be read on the button";
    EXPECT_TRUE(count.x0 <= points[1].x * 2 && points[1].x * 2 <= count.x1 && count.y0 <= points[1].y * 2 && points[1].y * 2 <= count.y1)
        << "the count's press lies on it: " << count.x0 << ", " << count.y0 << " to " << count.x1 << ", " << count.y1;

    for (size_t i = 0; i < points.size(); ++i)
    {
        SCOPED_TRACE(points[i].what);
        const int at = kFirstPress + kStep * int(i);
        EXPECT_TRUE(on(*practice, points[i], result->height)) << "the point lies on PRACTICE";
        const layoutreport::Frame* ahead = asOf(at - 1);
        const layoutreport::Frame* after = asOf(at + kClose - 1);
        ASSERT_TRUE(ahead && after);
        EXPECT_FALSE(ahead->Find("PracticeInfoOk")) << "closed before the press, " << layoutreport::Where(*ahead);
        EXPECT_TRUE(after->Find("PracticeInfoOk")) << "the practice pop-up opened, " << layoutreport::Where(*after);
    }
}

// The lesson's quit question: YES and NO inside its panel (pixels x 40-600), nothing of them out to
// the window's edges.
TEST_F(PopupRunTest, TheTutorialsQuitQuestionKeepsItsButtonsInsideItsPanel)
{
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 440, 20, Script("TutorialQuit.input"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture p = Frame(420);
    EXPECT_GT(ThemeShare(p, 70, 625, 300, 710), 0.5) << "YES";
    EXPECT_GT(ThemeShare(p, 340, 625, 570, 710), 0.5) << "NO";
    EXPECT_EQ(p.Count(0, 620, 40, 716, colours::kTheme, 20), 0);
    EXPECT_EQ(p.Count(600, 620, 640, 716, colours::kTheme, 20), 0);
    EXPECT_EQ(p.Count(305, 620, 335, 716, colours::kTheme, 20), 0) << "apart";
}

// The lesson's YES quits through the termination every other end takes: the log names the quit
// and then the termination, and what acts at exit acts after it: the last frame (the question, with
// either device), the frame-time report, the Metal stand-in's trace (to the quit's frame), with code 0.
TEST_F(PopupRunTest, TheTutorialsYesEndsTheRunThroughTheTerminationWithTheSwitchesThatActAtExit)
{
    const std::string script = m_Work + "/quit.input";
    std::ofstream(script) << ReadText(Script("TutorialQuit.input")) << "430 touch 0 began 92 334\n432 touch 0 ended 92 334\n";
    const std::string trace = m_Work + "/metal-trace.txt";
    const struct
    {
        std::string switches;
        bool drawn;        // the frames are written (the Metal stand-in draws none)
        const char* after; // logged after the termination's line
    } cases[] = {
        {"-frametime", true, "Frame time: "},
        {"-threadedRendering", true, nullptr},
        {"-metalStandIn -metalTrace '" + trace + "'", false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.switches);
        std::error_code ignored;
        std::filesystem::remove_all(m_Work + "/frames", ignored);
        std::filesystem::remove_all(m_Work + "/data", ignored);
        std::filesystem::remove(PrefsPath(), ignored);
        const std::string frames = c.drawn ? " -writeFrames '" + m_Work + "/frames'" : std::string();
        const ProcessRun run = RunShell("cd /tmp && env XDG_DATA_HOME='" + m_Work + "/data' XDG_CONFIG_HOME='" + m_Work +
                                        "/config' HOME='" + m_Work + "' '" + VELTO_PLAYER_PROGRAM + "' -bundlePath '" +
                                        m_Work + "/bundle' -headless -frames 900 -inputScript '" + script + "'" + frames +
                                        " " + c.switches);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const size_t said = run.output.find("Quit by the content (Application.Quit)\n");
        ASSERT_NE(said, std::string::npos) << run.output;
        const size_t terminated = run.output.find("-> applicationWillTerminate()\n", said);
        EXPECT_NE(terminated, std::string::npos) << run.output;
        if (c.after)
        {
            EXPECT_NE(run.output.find(c.after, terminated), std::string::npos) << run.output;
        }
        if (c.drawn)
        {
            Picture last;
            ASSERT_TRUE(last.Read(m_Work + "/frames/frame.png")) << run.output;
            EXPECT_GT(ThemeShare(last, 70, 625, 300, 710), 0.5) << "YES on the last frame";
        }
        else
        {
            // From the device's start to the quit's frame, committed whole.
            const std::string lines = ReadText(trace);
            EXPECT_EQ(lines.rfind("Device#1 newCommandQueue\n", 0), 0u) << lines.substr(0, 200);
            const size_t last = lines.rfind("CommandBuffer#");
            ASSERT_NE(last, std::string::npos) << run.output;
            EXPECT_EQ(lines.substr(lines.find(' ', last)), " commit\n") << lines.substr(last);
        }
    }
}

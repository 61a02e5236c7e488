// The pop-ups over the result, practice and tutorial screens, played by the player as a process
// (ResultQuit.input, ResultSnapshot.input, ResultPractice.input, TutorialQuit.input) and read
// from its written frames: the quit question over the result's labels and snapshot card, taking the
// presses inside it (no prize machine, no coins spent) and quitting from YES's corner; the snapshot
// opened with its picture in the screen's middle, no label showing, and shared whole; practice without the result's
// title and labels, under its pop-up and the pause; the tutorial's question with its buttons inside.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <filesystem>
#include <sstream>
#include <string>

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

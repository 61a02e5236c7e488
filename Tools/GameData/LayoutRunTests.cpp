// The screens laid out for the portrait screens: the player runs headless on the golf bundle at
// 320 x 568, 640 x 1136 and 750 x 1334 pixels with the layout report on (VELTO_GAME_LAYOUT_FILE),
// through the title, the home screen (a first launch's and a played save's, its menus opened), the
// switch to play, play (its menu opened), the continue offer and the result with its snapshot card.
// In every reported frame each active button lies inside the screen and meets no other button of
// its screen (a pop-up's buttons are a screen of their own over the one below), the card meets no
// button and not the best score, a shown badge lies on a button, and the score never shows while
// the logo does.
#include <gtest/gtest.h>

#include "Tools/GameData/LayoutReport.h"
#include "Tools/GameData/PlayerRunSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace playerrun;
using namespace layoutreport;

struct Size
{
    int points[2];
    int scale;
    int pixels[2];
};

// The pop-ups: the canvas's panels, and the store's and the costume pop-up's objects that hold theirs.
bool PopupLayer(const std::string& layer)
{
    return (layer.size() > 5 && layer.compare(layer.size() - 5, 5, "Panel") == 0) || layer == "Store" || layer == "CostumeGet";
}

class LayoutRunTest : public BundleRunTest, public testing::WithParamInterface<Size>
{
protected:
    LayoutRunTest() : BundleRunTest("layout-run") {}
    void SetUp() override
    {
        BundleRunTest::SetUp();
        const Size& size = GetParam();
        std::ofstream(m_Work + "/bundle/Info.settings", std::ios::app)
            << "ScreenWidth = " << size.points[0] << "\nScreenHeight = " << size.points[1] << "\nScreenScale = " << size.scale << "\n";
    }
    // The input script with its touch points moved from the 320 x 568 point view it was written
    // for to this one, so the presses land on the same canvas points; its other events stay.
    std::string ScaledScript(const char* name) const
    {
        const Size& size = GetParam();
        std::ifstream in((std::filesystem::path(VELTO_GAME_INPUT).parent_path() / name).string());
        const std::string out = m_Work + "/" + name;
        std::ofstream scaled(out);
        for (std::string line; std::getline(in, line);)
        {
            std::istringstream cells(line);
            std::string frame, kind, finger, phase;
            float x = 0, y = 0;
            if (line.empty() || line[0] == '#' || !(cells >> frame >> kind))
                continue;
            if (kind != "touch")
            {
                scaled << line << "\n";
                continue;
            }
            if (!(cells >> finger >> phase >> x >> y))
                continue;
            scaled << frame << " touch " << finger << " " << phase << " " << x * float(size.points[0]) / 320.0f << " "
                   << y * float(size.points[1]) / 568.0f << "\n";
        }
        return out;
    }
    // One run from the save's preferences (the first-play marker, and more), its frames reported.
    std::vector<Frame> Run(const std::string& prefs, const char* script, int frames)
    {
        std::filesystem::remove_all(m_Work + "/config");
        std::filesystem::remove_all(m_Work + "/data");
        std::filesystem::create_directories(m_Work + "/config/velto3d");
        FirstPlay();
        AddPreference(prefs);
        const std::string layout = m_Work + "/layout-" + script + ".txt";
        const ProcessRun run = RunShell("env VELTO_GAME_LAYOUT_FILE='" + layout + "' XDG_DATA_HOME='" + m_Work + "/data' XDG_CONFIG_HOME='" +
                                        m_Work + "/config' HOME='" + m_Work + "' '" + VELTO_PLAYER_PROGRAM + "' -bundlePath '" + m_Work +
                                        "/bundle' -headless -frames " + std::to_string(frames) + " -writeFrames '" + m_Work +
                                        "/frames' -inputScript '" + ScaledScript(script) + "'");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadLayout(layout);
    }
    void CheckFrames(const std::vector<Frame>& frames)
    {
        const Size& size = GetParam();
        for (const Frame& f : frames)
        {
            ASSERT_EQ(f.width, size.pixels[0]) << Where(f);
            ASSERT_EQ(f.height, size.pixels[1]) << Where(f);
            std::vector<const Item*> buttons;
            for (const Item& item : f.items)
            {
                if (item.kind != "button" && item.name != "Preview" && item.name != "Logo")
                    continue;
                EXPECT_TRUE(OnScreen(item, f))
                    << item.name << " leaves the screen in " << Where(f) << ": " << item.x0 << ", " << item.y0 << " to " << item.x1
                    << ", " << item.y1;
                if (item.kind == "button")
                    buttons.push_back(&item);
            }
            // The badge marks a button: it never shows with none under it.
            if (const Item* badge = f.Find("Badge"))
            {
                EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [badge](const Item* b) { return Meet(*badge, *b); }))
                    << "the badge marks no button in " << Where(f);
            }
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j)
                {
                    const Item& a = *buttons[i];
                    const Item& b = *buttons[j];
                    // A pop-up's buttons lie over the screen below: they are checked among themselves.
                    if (PopupLayer(a.layer) != PopupLayer(b.layer) || (PopupLayer(a.layer) && a.layer != b.layer))
                        continue;
                    EXPECT_FALSE(Meet(a, b)) << a.name << " meets " << b.name << " in " << Where(f);
                }
            if (const Item* card = f.Find("Preview"))
            {
                for (const Item* button : buttons)
                {
                    if (!PopupLayer(button->layer))
                    {
                        EXPECT_FALSE(Meet(*card, *button)) << "the snapshot card meets " << button->name << " in " << Where(f);
                    }
                }
                if (const Item* best = f.Find("BestScoreText"))
                {
                    EXPECT_FALSE(Meet(*card, *best)) << "the snapshot card cuts the best score in " << Where(f);
                }
            }
            const Item* logo = f.Find("Logo");
            const Item* score = f.Find("ScoreText");
            if (logo && logo->alpha > 0 && f.canvas == "PlayCanvas")
            {
                EXPECT_TRUE(!score || score->alpha == 0) << "the score shows over the logo in " << Where(f);
            }
        }
    }
    // The names of the buttons and parts seen in the frames of a canvas.
    static std::set<std::string> Seen(const std::vector<Frame>& frames, const char* canvas)
    {
        std::set<std::string> seen;
        for (const Frame& f : frames)
            if (f.canvas == canvas)
                for (const Item& item : f.items)
                    seen.insert(item.name);
        return seen;
    }
};
} // namespace

TEST_P(LayoutRunTest, ButtonsStayOnTheScreenApartAndTheScoreWaitsForTheLogoToGo)
{
    // A first launch after the tutorial: the title, START on the home screen, the first-game
    // pop-up and the first shot.
    const std::vector<Frame> first = Run("", "RecordedRound.input", 500);
    CheckFrames(first);
    for (const char* name : {"FirstPlay", "FirstGameClose", "Menu2", "Logo", "ScoreText"})
        EXPECT_TRUE(Seen(first, "PlayCanvas").count(name)) << name << " was not on the screens of a first launch";
    EXPECT_TRUE(Seen(first, "TitleCanvas").count("Logo")) << "the title";

    // A played save: every home button, the menus open, play, the continue offer and the result.
    const std::vector<Frame> tour = Run("q\tPlayCount\t5\n", "ScreenTour.input", 1030);
    CheckFrames(tour);
    for (const char* name : {"Play", "Store", "PrizeMachine", "Menu1", "Menu3", "Menu0", "Menu2", "ContinueVideo", "HomeResult",
                             "Practice", "Menu4", "GiftReadyLabel", "Preview", "BestScoreText"})
        EXPECT_TRUE(Seen(tour, "PlayCanvas").count(name)) << name << " was not on the screens of a played save";
    // The two home menus and the play menu were seen open: their items 90 canvas units lower.
    const float drop = 90.0f * float(GetParam().pixels[1]) / 1136.0f;
    for (const char* item : {"Sound", "AutoRecord", "SessionFaceCam"})
    {
        float highest = -1e9f, lowest = 1e9f;
        for (const Frame& f : tour)
            if (const Item* found = f.Find(item))
                highest = std::max(highest, found->y0), lowest = std::min(lowest, found->y0);
        EXPECT_NEAR(highest - lowest, drop, 2.0f) << item << " slid down with its menu open";
    }
}

// A first game with the home screen's and play's keys and menus pressed: the badge leaves with
// START, and the first result gives it to the gift label (a new save's gift is ready), on the
// label's corner rather than where the practice button it hides would stand.
TEST_P(LayoutRunTest, TheFirstResultsBadgeMarksTheGiftLabel)
{
    const std::vector<Frame> frames = Run("", "FirstResult.input", 1180);
    CheckFrames(frames);
    const Frame* result = nullptr;
    for (const Frame& f : frames)
        if (f.canvas == "PlayCanvas" && f.Find("HomeResult"))
            result = &f;
    ASSERT_NE(result, nullptr) << "the first result came";
    const Item* badge = result->Find("Badge");
    const Item* gift = result->Find("GiftReadyLabel");
    ASSERT_TRUE(badge && gift) << Where(*result);
    EXPECT_TRUE(Meet(*badge, *gift));
    EXPECT_EQ(result->Find("Practice"), nullptr) << "the first result shows no practice";
    // Right on the label's upper corner.
    EXPECT_GT(badge->x1, gift->x1 - 0.2f * (gift->x1 - gift->x0));
    EXPECT_GT(badge->y1, gift->y1);
}

INSTANTIATE_TEST_SUITE_P(PortraitScreens, LayoutRunTest,
                         testing::Values(Size{{320, 568}, 1, {320, 568}}, Size{{320, 568}, 2, {640, 1136}},
                                         Size{{375, 667}, 2, {750, 1334}}),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.pixels[0]) + "x" + std::to_string(info.param.pixels[1]);
                         });

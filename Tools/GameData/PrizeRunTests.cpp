// The prize machine played by the player as a process on the golf bundle (PrizeMachine.input): a
// first launch saves the tables of a first game; a second launch with 600 coins taps PRIZE on the
// title, DRAW in the prize-machine scene, whose animators play the draw through (the dwarf's events
// start the zoom, the zoom's end opens the capsule, the opening's last event shows the result),
// WEAR on the result, and PLAY back in the play scene, where the figure wears the drawn costume's
// colours; the scene's layout is read from its report.
#include <gtest/gtest.h>

#include "Tools/GameData/LayoutReport.h"
#include "Tools/GameData/PlayerRunSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Screens/CostumeRules.h"
#include "Tools/GameData/CapsuleLook.h"
#include "Tools/GameData/CostumeContent.h"

namespace
{
using namespace playerrun;

constexpr int kLastFrame = 700;
// A written frame after the result panel came up.
constexpr int kResultFrame = 500;
constexpr Rgb kCapsuleHalf = {255, 180, 170};

// The cells of the bundle's costume table, by row (the header left out).
std::vector<std::vector<std::string>> CostumeRows()
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(CostumeTableText());
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
    {
        std::istringstream cells(line);
        std::string cell;
        rows.emplace_back();
        while (std::getline(cells, cell, '\t'))
            rows.back().push_back(cell);
    }
    return rows;
}
// The colour set (the fourth column) and the capsule rank (the seventh) of a costume.
int ColourSetOf(int costume) { return std::stoi(CostumeRows().at(size_t(costume)).at(3)); }
int CapsuleRankOf(int costume) { return std::stoi(CostumeRows().at(size_t(costume)).at(6)); }

class PrizeRunTest : public BundleRunTest
{
protected:
    PrizeRunTest() : BundleRunTest("prize-run") {}
};

// The play canvas's screens by the canvas children their reported items lie under.
const std::set<std::string> kHomeAndPlayLayers = {"TitleCommon", "TitleMenu", "TitleA", "TitleB",  "TitleC",
                                                  "StoreButton", "FirstPlay", "PlayHud", "ExtraLifeButton"};
const std::set<std::string> kResultLayers = {"PracticeLeaveB", "ResultA",      "ResultB",   "ResultFeature", "ResultNoReplay",
                                             "ShareReplay",    "SnapshotRoot", "BestScore", "NewBest"};

// The play canvas's reported frames once the prize machine's scene is left.
std::vector<layoutreport::Frame> PlayFramesAfterTheMachine(const std::vector<layoutreport::Frame>& layout)
{
    std::vector<layoutreport::Frame> after;
    for (const layoutreport::Frame& f : layout)
        if (f.canvas == "GachaCanvas")
            after.clear();
        else if (f.canvas == "PlayCanvas")
            after.push_back(f);
    return after;
}

// The frame shows the button and nothing of the other screens.
testing::AssertionResult OneScreen(const layoutreport::Frame& f, const char* button, const std::set<std::string>& others)
{
    if (!f.Find(button))
        return testing::AssertionFailure() << "no " << button << " in " << layoutreport::Where(f);
    for (const layoutreport::Item& item : f.items)
        if (others.count(item.layer))
            return testing::AssertionFailure() << item.name << " (" << item.layer << ") beside " << button << " in " << layoutreport::Where(f);
    return testing::AssertionSuccess();
}

// The prize-machine scene's canvas in every reported frame: its buttons on the screen and apart
// (the result panel's among themselves); while the result panel shows, the coins stay in sight
// above it and whatever of the scene it lies over it covers whole (the scene's BACK lies under
// its own); and the dwarf, in the frames before the result, keeps off the draw hint and DRAW.
void CheckPrizeLayout(const std::vector<layoutreport::Frame>& layout, const std::string& frames)
{
    using namespace layoutreport;
    int results = 0;
    std::vector<Item> apart;
    int height = 0;
    for (const Frame& f : layout)
    {
        if (f.canvas != "GachaCanvas")
            continue;
        height = f.height;
        for (const Item& a : f.items)
        {
            if (a.kind != "button")
                continue;
            EXPECT_TRUE(OnScreen(a, f)) << a.name << " leaves the screen in " << Where(f);
            for (const Item& b : f.items)
                if (&a < &b && b.kind == "button" && (a.layer == "ResultPanel") == (b.layer == "ResultPanel"))
                {
                    EXPECT_FALSE(Meet(a, b)) << a.name << " meets " << b.name << " in " << Where(f);
                }
        }
        const Item* panel = f.Find("ResultPanel");
        if (!panel)
        {
            for (const char* name : {"DrawHint", "DrawButton"})
                if (const Item* item = f.Find(name); item && apart.size() < 2)
                    apart.push_back(*item);
            continue;
        }
        ++results;
        const Item* coins = f.Find("CoinsText");
        ASSERT_NE(coins, nullptr) << Where(f);
        EXPECT_FALSE(Meet(*coins, *panel)) << "the coins lie under the result panel in " << Where(f);
        for (const Item& item : f.items)
            if (item.layer != "ResultPanel" && &item != coins)
            {
                EXPECT_TRUE(Inside(item, *panel) || !Meet(item, *panel)) << item.name << " shows from under the result panel in " << Where(f);
            }
    }
    EXPECT_GT(results, 0) << "the result panel was reported";
    ASSERT_EQ(apart.size(), 2u) << "the draw hint and DRAW were reported";
    // The dwarf's body and hat, in the frames (top row first) from the draw to the result.
    Found dwarf;
    for (int frame = 280; frame <= 460; frame += 5)
    {
        Picture picture;
        if (!picture.Read(FramePath(frames, frame)))
            continue;
        for (const Rgb colour : {Rgb{155, 83, 24}, Rgb{232, 88, 88}})
        {
            const Found part = picture.Find(colour, 3);
            if (part.count == 0)
                continue;
            dwarf.count += part.count;
            dwarf.x0 = std::min(dwarf.x0, part.x0), dwarf.y0 = std::min(dwarf.y0, part.y0);
            dwarf.x1 = std::max(dwarf.x1, part.x1), dwarf.y1 = std::max(dwarf.y1, part.y1);
        }
    }
    ASSERT_GT(dwarf.count, 0) << "the dwarf was drawn";
    const Item shape{"part", "Dwarf", "", float(dwarf.x0), float(height - 1 - dwarf.y1), float(dwarf.x1 + 1), float(height - dwarf.y0), 1};
    for (const Item& item : apart)
    {
        EXPECT_FALSE(Meet(shape, item)) << "the dwarf covers " << item.name << ": " << shape.x0 << ", " << shape.y0 << " to " << shape.x1
                                        << ", " << shape.y1;
    }
}
} // namespace

TEST_F(PrizeRunTest, ADrawPlaysThroughTheMachinesClipsAndThePlaySceneWearsTheDrawnCostume)
{
    // A launch after the tutorial (the first-play marker set) goes on to the play scene, which saves
    // the tables of a first game.
    ASSERT_NO_FATAL_FAILURE(SaveWithCoins(600, "q\tPlayCount\t3\n"));

    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "PrizeMachine.input").string();
    const std::string layout = m_Work + "/layout.txt";
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, kLastFrame, 5, script, "", "VELTO_GAME_LAYOUT_FILE='" + layout + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no child to reveal"), std::string::npos);
    EXPECT_EQ(run.output.find("has no texture"), std::string::npos) << "the drawn rank has its capsule texture";

    // The draw took 500 coins and recorded one costume, which the wear button made the worn one
    // (and which the play scene's save kept).
    const std::string user = ReadText(UserPath());
    EXPECT_EQ(UserValue(user, "coins"), "100") << user;
    const std::string owned = UserValue(user, "owned");
    ASSERT_EQ(owned.rfind("0,", 0), 0u) << user;
    const std::string drawn = owned.substr(2);
    EXPECT_EQ(UserValue(user, "costume"), drawn) << "the result's wear button was pressed";

    // The box reveal showed the capsule's open halves before the result came up.
    const std::string frames = m_Work + "/frames";
    int halves = 0;
    for (int frame = 400; frame <= kResultFrame; frame += 5)
    {
        Picture picture;
        if (picture.Read(FramePath(frames, frame)))
            halves = std::max(halves, picture.Count(0, 0, picture.width, picture.height, kCapsuleHalf, 3));
    }
    EXPECT_GT(halves, 500);
    // The capsule that dropped took the drawn costume's rank colour: its upper half, and the white
    // lower half under it.
    const capsulelook::Colour rankColour = capsulelook::kRankColours[CapsuleRankOf(std::stoi(drawn)) - 1];
    int capsule = 0;
    for (int frame = 305; frame <= kResultFrame; frame += 5)
    {
        Picture picture;
        if (picture.Read(FramePath(frames, frame)))
            capsule = std::max(capsule, picture.Count(0, 0, picture.width, picture.height, {rankColour.r, rankColour.g, rankColour.b}, 3));
    }
    EXPECT_GT(capsule, 300) << "rank " << CapsuleRankOf(std::stoi(drawn));

    const std::vector<layoutreport::Frame> report = layoutreport::ReadLayout(layout);
    CheckPrizeLayout(report, frames);
    // Entered from the home screen, the machine's WEAR brings the home screen back alone (PLAY is
    // pressed later).
    const std::vector<layoutreport::Frame> back = PlayFramesAfterTheMachine(report);
    ASSERT_FALSE(back.empty());
    EXPECT_TRUE(OneScreen(back.front(), "Play", kResultLayers));

    // Back in play, the figure's shirt has the costume's first colour and its cap the second.
    const int set = ColourSetOf(std::stoi(drawn));
    ASSERT_GE(set, 0);
    const CostumeRules::Rgba first = CostumeRules::FirstColour(set), second = CostumeRules::SecondColour(set);
    Picture play;
    ASSERT_TRUE(play.Read(FramePath(frames, kLastFrame)));
    // Looked for round the figure beside the tee only: falling leaves of the weather may share
    // either colour elsewhere in the frame.
    const int fx0 = 85, fy0 = 615, fx1 = 135, fy1 = 700;
    const Found suit = play.Find({first.r, first.g, first.b}, 2, fx0, fy0, fx1, fy1);
    EXPECT_GT(suit.count, 150) << set;
    const Found cap = play.Find({second.r, second.g, second.b}, 2, fx0, fy0, fx1, fy1);
    EXPECT_GT(cap.count, 20) << set;
    // A stray leaf in the box moves one edge only: the cap's bottom is above the shirt's.
    EXPECT_LT(cap.y1, suit.y1) << "the cap sits above the shirt";
    EXPECT_LT(cap.y0, suit.y1 - 15);
}

// Every costume the machine offers (the prize-machine marker among its conditions, a store place)
// has a capsule rank the scene has a texture for.
TEST(PrizeCapsuleTest, EveryOfferedCostumeHasACapsuleTexture)
{
    int offered = 0;
    for (const std::vector<std::string>& row : CostumeRows())
    {
        std::istringstream pieces(row.at(2));
        std::string piece;
        bool marked = false;
        while (std::getline(pieces, piece, ','))
            marked |= piece == "1";
        if (!marked || row.at(5) == "-1")
            continue;
        ++offered;
        const int rank = std::stoi(row.at(6));
        EXPECT_GE(rank, 1) << row.at(0);
        EXPECT_LE(rank, capsulelook::kRanks) << row.at(0);
    }
    EXPECT_GT(offered, 1);
}

// Back from the prize machine to the result that went there (PrizeReturn.input: a fourth game's
// result with 1200 coins, its label TO THE PRIZE MACHINE at frame 1100), by the machine's BACK, or
// after a draw by the result panel's BACK or WEAR: the play scene shows the result alone, none of
// the home screen's elements with it, and a press where the home screen's PLAY lay, left of the
// result's SHARE, starts no game. Each way gives the presses after the label, or none for the
// script's own BACK (1200) and press (1260).
namespace
{
struct ReturnWay
{
    const char* name;
    const char* presses;
    const char* coins;
};
void PrintTo(const ReturnWay& way, std::ostream* out) { *out << way.name; }
constexpr const char* kDrawPress = "1130 touch 0 began 160 384\n1132 touch 0 ended 160 384\n";
constexpr const char* kPlaysPlacePress = "1420 touch 0 began 95 344\n1422 touch 0 ended 95 344\n";
const ReturnWay kReturnWays[] = {
    {"MachinesBack", "", "1200"},
    {"DrawThenResultsBack", "1360 touch 0 began 160 494\n1362 touch 0 ended 160 494\n", "700"},
    {"DrawThenWear", "1360 touch 0 began 160 314\n1362 touch 0 ended 160 314\n", "700"},
};

class PrizeReturnTest : public BundleRunTest, public testing::WithParamInterface<ReturnWay>
{
protected:
    PrizeReturnTest() : BundleRunTest("prize-return") {}
    // The script's lines up to the label's press, then the way's own.
    std::string Script()
    {
        const std::string recorded = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "PrizeReturn.input").string();
        const ReturnWay& way = GetParam();
        if (!*way.presses)
            return recorded;
        std::ifstream in(recorded);
        std::ostringstream script;
        for (std::string line; std::getline(in, line);)
            if (line.empty() || line[0] == '#' || std::stoi(line) <= 1102)
                script << line << "\n";
        script << kDrawPress << way.presses << kPlaysPlacePress;
        const std::string path = m_Work + "/return.input";
        std::ofstream(path) << script.str();
        return path;
    }
};
} // namespace

TEST_P(PrizeReturnTest, TheResultComesBackAloneAndThePlayButtonsPlaceStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(SaveWithCoins(1200, "q\tPlayCount\t3\nq\tLaunchCount\t3\n"));
    const std::string layout = m_Work + "/layout.txt";
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 1500, 100, Script(), "", "VELTO_GAME_LAYOUT_FILE='" + layout + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(UserValue(ReadText(UserPath()), "coins"), GetParam().coins) << "a draw takes 500";
    const std::vector<layoutreport::Frame> back = PlayFramesAfterTheMachine(layoutreport::ReadLayout(layout));
    ASSERT_FALSE(back.empty()) << "the play scene came back";
    for (const layoutreport::Frame& f : back)
    {
        EXPECT_TRUE(OneScreen(f, "HomeResult", kHomeAndPlayLayers));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PrizeReturnTest, testing::ValuesIn(kReturnWays),
                         [](const testing::TestParamInfo<ReturnWay>& info) { return std::string(info.param.name); });

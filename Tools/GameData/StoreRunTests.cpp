// The costume store in the player: a launch owning costumes 0 and 1 opens the store from the title
// (StoreShare.input), drags the list one page so that the centre area centres costume 1, shares it
// and wears it. The frames show costumes not yet owned drawn dark by the locked material and the
// centred one large in its own colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "Tools/GameData/PlayerRunSupport.h"

namespace
{
using namespace playerrun;

// The store open on costume 0, before the drag; after the drag and the share, before WEAR.
constexpr int kOpenFrame = 280;
constexpr int kDraggedFrame = 350;
constexpr int kLastFrame = 420;
constexpr int kEvery = 70;

// Figures' body colours (their colour sets' first colours), and Sky's under the locked tint
// (0.22, 0.24, 0.3).
constexpr Rgb kPlain = {118, 194, 72};
constexpr Rgb kMeadow = {252, 147, 126};
constexpr Rgb kSky = {87, 205, 255};
constexpr Rgb kLockedSky = {19, 49, 77};
// The large preview and the list's row (frame pixels).
constexpr int kPreviewX0 = 225, kPreviewY0 = 333, kPreviewX1 = 415, kPreviewY1 = 523;
constexpr int kListY0 = 558, kListY1 = 658;

class StoreRunTest : public BundleRunTest
{
protected:
    StoreRunTest() : BundleRunTest("store-run") {}
    void SetUp() override
    {
        BundleRunTest::SetUp();
        FirstPlay();
    }
    std::string UserTable() const { return m_Work + "/data/velto3d/GolfSaveData/UserData.tsv"; }
};
} // namespace

TEST_F(StoreRunTest, TheDraggedToCostumeIsCentredSharedAndWornAndLockedOnesAreDrawnDark)
{
    // A first launch saves the tables; then costumes 0 and 1 are owned and three games played (the
    // title shows its store button from the second game on).
    const ProcessRun first = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 320, 320, "");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::string user = ReadText(UserTable());
    ASSERT_NE(user.find("costume\tWorn\t0\n"), std::string::npos) << user;
    user = std::regex_replace(user, std::regex("owned\tOwned\t[^\n]*"), "owned\tOwned\t0,1");
    std::ofstream(UserTable(), std::ios::trunc) << user;
    std::ofstream(m_Work + "/config/velto3d/com.velto.golf.prefs", std::ios::app) << "q\tPlayCount\t3\n";

    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "StoreShare.input").string();
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, kLastFrame, kEvery, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Costume colour set: 0"), std::string::npos) << "the saved costume is worn at the start";

    // Open on the worn costume 0: it is large in its colours; in the list, Meadow (owned) keeps its
    // colours and Sky (not owned) is drawn dark.
    Picture open;
    ASSERT_TRUE(open.Read(FramePath(m_Work + "/frames", kOpenFrame)));
    EXPECT_GT(open.Count(kPreviewX0, kPreviewY0, kPreviewX1, kPreviewY1, kPlain), 3000) << "Plain in the preview";
    EXPECT_GT(open.Count(0, kListY0, open.width, kListY1, kMeadow), 500) << "Meadow, owned, in its colours";
    EXPECT_GT(open.Count(0, kListY0, open.width, kListY1, kLockedSky, 12), 500) << "Sky, not owned, dark";
    EXPECT_EQ(open.Count(0, kListY0, open.width, kListY1, kSky, 12), 0) << "and never in its own colours";

    // Dragged one page: Meadow is centred and large.
    Picture dragged;
    ASSERT_TRUE(dragged.Read(FramePath(m_Work + "/frames", kDraggedFrame)));
    EXPECT_GT(dragged.Count(kPreviewX0, kPreviewY0, kPreviewX1, kPreviewY1, kMeadow), 3000) << "Meadow in the preview";
    EXPECT_EQ(dragged.Count(kPreviewX0, kPreviewY0, kPreviewX1, kPreviewY1, kPlain), 0);

    // SHARE names it, WEAR wears it.
    EXPECT_NE(ReadText(m_Work + "/data/velto3d/SharedPictures/shared-1.txt").find("Meadow"), std::string::npos);
    EXPECT_NE(run.output.find("Costume colour set: 1"), std::string::npos) << "WEAR applies costume 1's colour set";
    user = ReadText(UserTable());
    EXPECT_NE(user.find("costume\tWorn\t1\n"), std::string::npos) << user;
}

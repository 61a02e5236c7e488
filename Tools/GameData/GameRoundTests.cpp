// The recorded round (RecordedRound.input) played by the player as a process on the golf bundle,
// from the first game after the tutorial: the written frames show the aim dots during the drag and the ball in ground
// 0's cup, then in the next ground's, and the saved preferences hold the first-play marker and the two holes,
// with no reached-20 marker. Runs are the same on every machine: game time and the local date read the headless
// fixed-step clock. Where xvfb-run and xdotool are installed, the windowed game takes synthetic
// pointer events on a virtual display.
#include <gtest/gtest.h>

#include "Game/DeveloperLog.h"
#include "Tools/GameData/PlayerRunSupport.h"

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace playerrun;
using namespace playerrun::colours;

constexpr Rgb kInk = {48, 72, 99};
constexpr Rgb kFireworks = {255, 80, 150};
// The life icons' fill.
constexpr Rgb kLifeRed = {230, 77, 89};
// A white panel at 0.94 over the sky.
constexpr Rgb kLabelPanel = {246, 250, 254};

// The frames of the recorded round: the drag is held still from 408 to 420; the ball drops into
// the cup at frame 484 and is taken out of view by the hole's sequence two frames later. The second
// shot is released at 978 and its ball is in the next ground's cup at 1044.
constexpr int kLastFrame = 1060;
constexpr int kEvery = 4;
constexpr int kAimFrame = 412;
constexpr int kHoleFrame = 484;
constexpr int kSecondHoleFrame = 1044;
// The ball on the tee in a frame of the first ground (pixels).
constexpr int kTeeX = 140, kTeeY = 686;

class GameRoundTest : public BundleRunTest
{
protected:
    GameRoundTest() : BundleRunTest("game-round") {}
    void SetUp() override
    {
        BundleRunTest::SetUp();
        // The tutorial is behind: the first-play marker sends the title on to the play scene, which
        // starts the first game (no game played yet).
        FirstPlay();
    }
    // Plays the bundle headless on the save folders of the work folder. A new save gets the
    // first-play marker, so the title goes on to the play scene rather than a first launch's
    // tutorial.
    ProcessRun Play(const std::string& script, int frames)
    {
        if (!std::filesystem::exists(PrefsPath()))
        {
            std::filesystem::create_directories(m_Work + "/config/velto3d");
            FirstPlay();
        }
        return PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, frames, kEvery, script);
    }
    std::string Script(const char* name) const
    {
        return (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / name).string();
    }
};
} // namespace

TEST_F(GameRoundTest, TheRecordedRoundAimsAndSinksTheBallIntoTheFirstTwoHoles)
{
    const ProcessRun run = Play(Script("RecordedRound.input"), kLastFrame);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // A player's log: short, each plain script line on its own, no stack frames under it and no
    // table printed; a new save's gift is ready at once, with nothing to say about its time.
    std::vector<std::string> lines;
    {
        std::istringstream stream(run.output);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
    }
    EXPECT_LT(lines.size(), 100u) << run.output;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].rfind("Costume colour set: ", 0) != 0 && lines[i].rfind("Next ground group: ", 0) != 0 &&
            lines[i].rfind("The saved gift time ", 0) != 0)
            continue;
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i + 1], " ") << "no trace under " << lines[i];
        EXPECT_TRUE(lines[i + 2].rfind("(Filename: ", 0) == 0 || lines[i + 2].rfind("(Line: ", 0) == 0) << lines[i + 2];
    }
    // A location without a file is its line alone; headless runs say why no device plays.
    EXPECT_EQ(run.output.find("Filename:  Line"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Audio output: none opened (headless runs use the null output)"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("LastStage\tGroupA"), std::string::npos) << "no table printed";
    EXPECT_EQ(run.output.find("Costume condition: "), std::string::npos) << "debug lines only in the developer log";
    EXPECT_NE(run.output.find("Saved tables go to " + m_Work + "/data/velto3d/GolfSaveData"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("gift time"), std::string::npos) << run.output;

    // While the drag is held: the dots of the aim rise to the right of the ball on the tee.
    Picture aim;
    ASSERT_TRUE(aim.Read(FramePath(m_Work + "/frames", kAimFrame)));
    const Found dots = aim.Find(kDot, 30);
    EXPECT_GT(dots.count, 200) << "the aim dots";
    EXPECT_LE(std::abs(dots.x0 - kTeeX), 8) << "the first dot is at the ball";
    EXPECT_GT(dots.x1, kTeeX + 100) << "the dots go to the right";
    EXPECT_LT(dots.y0, kTeeY - 80) << "and up";

    // The ball in the cup: white inside the cup's dark box, and no dots left.
    Picture hole;
    ASSERT_TRUE(hole.Read(FramePath(m_Work + "/frames", kHoleFrame)));
    const Found cup = hole.Find(kCup, 8);
    ASSERT_GT(cup.count, 1000) << "the cup in view";
    EXPECT_LT(cup.x1 - cup.x0, 80) << "one dark box, the cup";
    EXPECT_GT(hole.Find(kBall, 10, cup.x0, cup.y0, cup.x1 + 1, cup.y1 + 1).count, 100) << "the ball in the cup";
    EXPECT_EQ(hole.Find(kDot, 30).count, 0) << "the dots are gone once the shot is taken";

    // The next ground's cup holds the second shot's ball.
    Picture second;
    ASSERT_TRUE(second.Read(FramePath(m_Work + "/frames", kSecondHoleFrame)));
    const Found secondCup = second.Find(kCup, 8);
    ASSERT_GT(secondCup.count, 1000) << "the second cup in view";
    EXPECT_GT(second.Find(kBall, 10, secondCup.x0, secondCup.y0 - 20, secondCup.x1 + 1, secondCup.y1 + 1).count, 50)
        << "the ball in the second cup";

    // The saved preferences: the first play marked, two holes sunk, no reached-20 marker.
    const std::string prefs = ReadText(m_Work + "/config/velto3d/com.velto.golf.prefs");
    EXPECT_NE(prefs.find("q\tFirstPlay\t1\n"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("q\tTotalHoles\t2\n"), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("Reached20"), std::string::npos) << prefs;
    // The run's end saves the user table mid-round: the two holes' best and coins (3 each for a
    // shot that touched nothing), as the preferences hold the two holes.
    const std::string user = ReadText(m_Work + "/data/velto3d/GolfSaveData/UserData.tsv");
    EXPECT_NE(user.find("best\tBest score\t2\n"), std::string::npos) << user;
    EXPECT_NE(user.find("coins\tCoins\t6\n"), std::string::npos) << user;
}

// The perfect second hole's zoom (the recorded round run on to frame 1100, as ./run.sh shows it):
// the shout's balloon over the hole stays a small part of the view, the hole's cup and its ground
// are in view, and the bottom of the frame under the turf is ground, not sky.
// The round drawn through the threaded device (its GL calls on the render thread) ends on the
// direct device's last frame, byte for byte. Each run starts from the same new save.
TEST_F(GameRoundTest, TheThreadedDevicePlaysTheRoundToTheDirectDevicesLastFrame)
{
    std::string frames[2];
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        std::filesystem::remove_all(m_Work + "/config");
        std::filesystem::remove_all(m_Work + "/data");
        std::filesystem::remove_all(m_Work + "/frames");
        std::filesystem::create_directories(m_Work + "/frames");
        std::filesystem::create_directories(m_Work + "/config/velto3d");
        FirstPlay();
        const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, kLastFrame, kLastFrame, Script("RecordedRound.input"),
                                            threaded ? "-threadedRendering" : "");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        frames[threaded] = ReadText(m_Work + "/frames/frame.png");
        ASSERT_FALSE(frames[threaded].empty()) << run.output;
    }
    EXPECT_TRUE(frames[0] == frames[1]) << "the threaded device's last frame differs";
}

TEST_F(GameRoundTest, ThePerfectHolesZoomKeepsTheHolesGroundAndTheShoutInProportion)
{
    constexpr int kZoomFrame = 1100;
    const ProcessRun run = Play(Script("RecordedRound.input"), kZoomFrame);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture zoom;
    ASSERT_TRUE(zoom.Read(FramePath(m_Work + "/frames", kZoomFrame)));
    const int all = zoom.width * zoom.height;
    const Found balloon = zoom.Find({250, 210, 60}, 10);
    EXPECT_GT(balloon.count, 500) << "the shout's balloon in view";
    EXPECT_LT(balloon.count, all / 20) << "and a small part of it";
    EXPECT_GT(zoom.Find(kCup, 8).count, 1000) << "the hole's cup in view";
    const int bottom = zoom.height * 8 / 10;
    EXPECT_EQ(zoom.Count(0, bottom, zoom.width, zoom.height, kSky, 6), 0) << "no sky under the turf";
}

// MenuPress.input: the play HUD's menu button (VIDEO) pressed, held half a second and released is the
// button's: its face turns white, and it draws no aim, fires no shot and costs no life. The shot
// from the field after it sinks the ball.
TEST_F(GameRoundTest, APressHeldOnMenuFiresNoShotAndAShotFromTheFieldAfterItDoes)
{
    constexpr int kBeforeFrame = 396, kHeldFrame = 412, kAfterFrame = 496;
    const ProcessRun run = Play(Script("MenuPress.input"), 600);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture before, held, after;
    ASSERT_TRUE(before.Read(FramePath(m_Work + "/frames", kBeforeFrame)));
    ASSERT_TRUE(held.Read(FramePath(m_Work + "/frames", kHeldFrame)));
    ASSERT_TRUE(after.Read(FramePath(m_Work + "/frames", kAfterFrame)));
    // The menu button's face, theme coloured until the press.
    const int mx0 = 19, my0 = 958, mx1 = 91, my1 = 1030;
    EXPECT_GT(before.Count(mx0, my0, mx1, my1, kTheme, 30), 3000);
    EXPECT_EQ(after.Count(mx0, my0, mx1, my1, kTheme, 30), 0) << "the menu took the press";
    for (const Picture* p : {&held, &after})
    {
        EXPECT_EQ(p->Find(kDot, 30).count, 0) << "no aim";
        EXPECT_GT(p->Count(kTeeX - 12, kTeeY - 12, kTeeX + 12, kTeeY + 12, kBall, 10), 40) << "the ball waits on the tee";
        EXPECT_EQ(p->Count(0, 20, 220, 120, kLifeRed, 30), 3 * 40 * 40) << "the three lives";
    }
    const std::string prefs = ReadText(m_Work + "/config/velto3d/com.velto.golf.prefs");
    EXPECT_NE(prefs.find("q\tTotalHoles\t1\n"), std::string::npos) << prefs;
}

// GainedLife.input: a life lost on the first shot comes back with the hole that touched nothing.
// The gained-life heart comes in over the third life icon at the icon's size and shrinks into it:
// in no frame is there life red or the icons' ink outside the row of the three icons.
TEST_F(GameRoundTest, AGainedLifesHeartStaysAtTheLifeIconsSize)
{
    constexpr int kFrom = 800, kTo = 880, kEveryOther = 2;
    std::filesystem::create_directories(m_Work + "/config/velto3d");
    FirstPlay();
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, kTo, kEveryOther, Script("GainedLife.input"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The three icons' row (pixels) and the third icon's red fill.
    const int rx0 = 26, ry0 = 44, rx1 = 194, ry1 = 92;
    const int fx0 = 150, fy0 = 48, fx1 = 190, fy1 = 88;
    const auto fills = [](const Picture& p) { return (p.Count(0, 20, 220, 120, kLifeRed, 40) + 800) / 1600; };
    int heartFrames = 0;
    Picture first, last;
    ASSERT_TRUE(first.Read(FramePath(m_Work + "/frames", kFrom)));
    EXPECT_EQ(fills(first), 2) << "a life lost";
    for (int frame = kFrom; frame <= kTo; frame += kEveryOther)
    {
        Picture p;
        ASSERT_TRUE(p.Read(FramePath(m_Work + "/frames", frame))) << frame;
        // The screen's top-left corner, left of the best label.
        for (const Rgb colour : {kLifeRed, kInk})
            EXPECT_EQ(p.Count(0, 0, 260, 250, colour, 30) - p.Count(rx0, ry0, rx1, ry1, colour, 30), 0)
                << "no heart outside the icons' row, frame " << frame;
        // The shrinking heart: its ink frame inside the third icon's red fill.
        if (p.Count(fx0 + 2, fy0 + 2, fx1 - 2, fy1 - 2, kInk, 40) > 30)
            ++heartFrames;
        if (frame == kTo)
            last = std::move(p);
    }
    EXPECT_GE(heartFrames, 3) << "the heart shrinks into the third icon";
    EXPECT_LT(heartFrames, 12) << "and is gone after about half a second";
    EXPECT_EQ(fills(last), 3) << "the life won back";
    EXPECT_EQ(last.Count(fx0, fy0, fx1, fy1, kInk, 30), 0) << "no heart left over the icon";
}

// The whole round (RoundToResult.input): the two holes, a third over a pond, the wind tutorial on
// the windy fourth ground, three failed shots there to the result screen with the new best's
// fireworks and its label, its HOME button back to the title and PLAY into a new game.
TEST_F(GameRoundTest, ARoundEndsOnTheResultScreenAndANewGameStartsFromIt)
{
    constexpr int kPondFrame = 1200, kSpotlightFrame = 1620, kWindPopupFrame = 1740, kWindFrame = 1792;
    constexpr int kTwoFailuresFrame = 2152, kBestFrame = 2328, kResultFrame = 2380, kNewGameFrame = 2596;
    // A save whose gift is an hour off, so the gift clock runs; the developer log shows its ticks.
    std::filesystem::create_directories(m_Work + "/data/velto3d/GolfSaveData");
    std::ofstream(m_Work + "/data/velto3d/GolfSaveData/UserData.tsv")
        << "Key\tNote\tValue\nbest\tBest score\t0\ncoins\tCoins\t0\ngifts\tGifts\t0\ngiftReady\tGift time\t2025:6:2:10:0:0\n"
           "rating\tRating\tNotRated\ncostume\tWorn\t0\nowned\tOwned\t0";
    setenv(Golf::kDeveloperLogVariable, "1", 1);
    const ProcessRun run = Play(Script("RoundToResult.input"), 2600);
    unsetenv(Golf::kDeveloperLogVariable);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // In every written frame of play (the camera home, following a high ball or zoomed), no sky
    // shows under the turf: in each column, nothing below the turf's top is sky colour.
    int columnsWithTurf = 0;
    for (int frame = 400; frame <= 2300; frame += kEvery)
    {
        Picture play;
        ASSERT_TRUE(play.Read(FramePath(m_Work + "/frames", frame))) << frame;
        for (int x = 10; x < play.width; x += 20)
        {
            int turfTop = -1;
            for (int y = play.height / 8; y < play.height && turfTop < 0; ++y)
                if (play.Count(x, y, x + 1, y + 1, {70, 160, 60}, 12) || play.Count(x, y, x + 1, y + 1, {90, 175, 70}, 12))
                    turfTop = y;
            if (turfTop < 0)
                continue;
            ++columnsWithTurf;
            ASSERT_EQ(play.Count(x, turfTop, x + 1, play.height, kSky, 6), 0) << "sky under the turf, frame " << frame << " x " << x;
        }
    }
    EXPECT_GT(columnsWithTurf, 1000);

    // The third ground holds a pond: its water (a deeper blue than the sky) in the dip of the turf,
    // under the tee's height and left of the hole.
    Picture pond;
    ASSERT_TRUE(pond.Read(FramePath(m_Work + "/frames", kPondFrame)));
    const Found water = pond.Find({71, 140, 224}, 8, 0, kTeeY - 20, pond.width, pond.height * 3 / 4);
    EXPECT_GT(water.count, 2000) << "the pond's water in view";
    EXPECT_GT(water.x0, kTeeX + 60) << "between the tee and the hole";
    // The fourth ground's wind: the tutorial's veil darkens the field round the spotlight's opening
    // over the start point, then its pop-up stands open, and after its OK the saved preference holds
    // the tutorial seen.
    Picture spot, windPopup;
    ASSERT_TRUE(spot.Read(FramePath(m_Work + "/frames", kSpotlightFrame)));
    ASSERT_TRUE(windPopup.Read(FramePath(m_Work + "/frames", kWindPopupFrame)));
    const auto turfRight = [&](const Picture& p) {
        return p.Count(300, kTeeY - 60, p.width, kTeeY + 20, {70, 160, 60}, 12) + p.Count(300, kTeeY - 60, p.width, kTeeY + 20, {90, 175, 70}, 12);
    };
    EXPECT_EQ(turfRight(spot), 0) << "the veil over the turf away from the start";
    EXPECT_GT(spot.Count(kTeeX - 60, kTeeY - 120, kTeeX + 60, kTeeY - 20, kSky, 12), 2000) << "the opening over the start";
    EXPECT_GT(windPopup.Count(100, 360, 540, 800, kLabelPanel, 6), 50000) << "the wind pop-up";
    EXPECT_NE(ReadText(m_Work + "/config/velto3d/com.velto.golf.prefs").find("s\tWindTutorial\tON\n"), std::string::npos);
    // The wind sign has its level's sway to play.
    EXPECT_EQ(run.output.find("could not be played"), std::string::npos) << "a clip missing";

    Picture two, result, fresh;
    ASSERT_TRUE(two.Read(FramePath(m_Work + "/frames", kWindFrame)));
    EXPECT_GT(turfRight(two), 1000) << "the turf there once the tutorial is over";
    ASSERT_TRUE(result.Read(FramePath(m_Work + "/frames", kResultFrame)));
    ASSERT_TRUE(fresh.Read(FramePath(m_Work + "/frames", kNewGameFrame)));
    // The score's glyph: theme coloured in play, ink on the result screen; the same "3" both times,
    // and not the "0" of the new game.
    const int sx0 = 200, sy0 = 120, sx1 = 440, sy1 = 250;
    const auto differing = [&](const Picture& a, Rgb ca, const Picture& b, Rgb cb) {
        int count = 0;
        for (int y = sy0; y < sy1; ++y)
            for (int x = sx0; x < sx1; ++x)
                count += a.Count(x, y, x + 1, y + 1, ca, 40) != b.Count(x, y, x + 1, y + 1, cb, 40);
        return count;
    };
    const int resultGlyph = result.Count(sx0, sy0, sx1, sy1, kInk, 40);
    ASSERT_GT(resultGlyph, 500) << "the score on the result screen";
    EXPECT_LT(differing(result, kInk, two, kTheme), resultGlyph / 10) << "the result shows the score 3";
    EXPECT_GT(differing(result, kInk, fresh, kTheme), resultGlyph / 2) << "the new game's score is not 3";
    // The theme colour of the new-best text under the result header.
    EXPECT_GT(result.Count(200, 355, 440, 400, kTheme, 30), 500) << "NEW BEST! in the theme colour";
    EXPECT_EQ(two.Count(200, 355, 440, 400, kTheme, 30), 0);
    // The balloon as the last ball is lost after a new best, before the result: one of the lost
    // round's long lines ("Out of balls, but a new best!" and its kin, 26 letters or more), not the
    // short new-best line of a round that goes on.
    int balloonFrame = -1;
    Found balloonLine;
    for (int frame = 2212; frame < kBestFrame && balloonFrame < 0; frame += kEvery)
    {
        Picture p;
        ASSERT_TRUE(p.Read(FramePath(m_Work + "/frames", frame)));
        const Found line = p.Find(kInk, 40, 60, 383, 580, 473);
        if (line.count > 500)
        {
            balloonFrame = frame;
            balloonLine = line;
        }
    }
    ASSERT_GT(balloonFrame, 0) << "the balloon over the lost round";
    EXPECT_GT(balloonLine.x1 - balloonLine.x0, 340) << "a lost round's line, frame " << balloonFrame;
    EXPECT_LT(std::abs((balloonLine.x0 + balloonLine.x1) / 2 - 320), 20) << "centred in the balloon";
    // The new best's fireworks burst round the score as the result comes in, and are gone once it
    // has settled.
    Picture best;
    ASSERT_TRUE(best.Read(FramePath(m_Work + "/frames", kBestFrame)));
    const Found fireworks = best.Find(kFireworks, 45, 0, 0, best.width, best.height / 2);
    EXPECT_GT(fireworks.count, 1500) << "the new best's fireworks";
    EXPECT_GT(fireworks.x1 - fireworks.x0, 200) << "bursting round the score";
    EXPECT_EQ(two.Find(kFireworks, 45).count, 0) << "no fireworks in play";
    EXPECT_LT(result.Find(kFireworks, 45).count, fireworks.count / 10) << "the burst ends";
    // The result label of a first game, in the middle slot: the video's offer (the video reward is
    // ready, the gift not yet), its text in the theme colour on a white panel.
    const int lx0 = 100, ly0 = 473, lx1 = 540, ly1 = 523;
    EXPECT_GT(result.Count(lx0, ly0, lx1, ly1, kLabelPanel, 6), 10000) << "the label's panel";
    const Found caption = result.Find(kTheme, 40, lx0, ly0, lx1, ly1);
    EXPECT_GT(caption.count, 300) << "the label's text";
    EXPECT_GT(caption.x1 - caption.x0, 250) << "a line of text across the label";
    // (The wind's clouds drift through that strip in play, a white near the panel's.)
    EXPECT_LT(two.Count(lx0, ly0, lx1, ly1, kLabelPanel, 6), 5000) << "no label in play";
    // The gift countdown has its label to write to, and ticks once a second, not every frame.
    EXPECT_EQ(run.output.find("could not be shown"), std::string::npos);
    int ticks = 0;
    for (size_t at = run.output.find("Gift in "); at != std::string::npos; at = run.output.find("Gift in ", at + 1))
        ++ticks;
    EXPECT_GT(ticks, 0);
    EXPECT_LT(ticks, 2600 / 30 + 5) << "one tick a second";

    // The new game: the score back at 0 in the theme colour and the ball on the first ground's tee.
    const Found zero = fresh.Find(kTheme, 40, sx0, sy0, sx1, sy1);
    EXPECT_GT(zero.count, 500) << "the new game's score";
    EXPECT_GT(fresh.Count(kTeeX - 12, kTeeY - 12, kTeeX + 12, kTeeY + 12, kBall, 10), 40) << "the ball on the tee";
    // The title's prize and bonus buttons (right, below the score, theme-bordered) left with the title.
    EXPECT_EQ(fresh.Count(440, 300, 620, 446, kTheme, 30), 0) << "no title buttons in play";

    // The life icons top-left: three ink frames throughout, their red fills (40 x 40 pixels each)
    // all there before the first failed shot, one left after two, none once the round is lost, and
    // all three again in the new game.
    Picture twoFailed;
    ASSERT_TRUE(twoFailed.Read(FramePath(m_Work + "/frames", kTwoFailuresFrame)));
    const auto fills = [](const Picture& p) { return (p.Count(0, 20, 220, 120, kLifeRed, 30) + 800) / 1600; };
    EXPECT_EQ(fills(two), 3);
    EXPECT_EQ(fills(twoFailed), 1);
    EXPECT_EQ(fills(result), 0);
    EXPECT_EQ(fills(fresh), 3);
    for (const Picture* p : {&two, &twoFailed, &result, &fresh})
        EXPECT_EQ(p->Count(0, 20, 220, 120, kInk, 30), 3 * (48 * 48 - 40 * 40)) << "the icons' frames";

    // The first failed shot's shutter: its flash frame is the first written frame after the
    // release whose field, between the score and the bottom menu, is mostly white. It is plain
    // white over all of that field (sky, ground, cup and ball), the HUD stays over it (two lives
    // left), the frame before it is on its way to white, and once it has faded the field shows
    // again.
    constexpr int kFirstRelease = 1812, kSecondPress = 2000;
    constexpr int kFieldTop = 350, kFieldBottom = 930;
    const auto whiteField = [&](const Picture& p) { return p.Count(0, kFieldTop, p.width, kFieldBottom, kBall, 2); };
    int flashFrame = -1;
    Picture flash, beforeFlash;
    for (int frame = kFirstRelease + kEvery - kFirstRelease % kEvery; frame < kSecondPress && flashFrame < 0; frame += kEvery)
    {
        Picture p;
        ASSERT_TRUE(p.Read(FramePath(m_Work + "/frames", frame)));
        if (whiteField(p) > p.width * (kFieldBottom - kFieldTop) / 2)
        {
            flashFrame = frame;
            flash = std::move(p);
        }
        else
            beforeFlash = std::move(p);
    }
    ASSERT_GT(flashFrame, 0) << "the shutter closes after the first failed shot";
    EXPECT_EQ(whiteField(flash), flash.width * (kFieldBottom - kFieldTop)) << "plain white over the whole field, frame " << flashFrame;
    EXPECT_EQ(fills(flash), 2) << "the HUD over the shutter";
    EXPECT_EQ(flash.Count(0, 20, 220, 120, kInk, 30), 3 * (48 * 48 - 40 * 40));
    // The frame before: no sky colour left in the field, and not white yet.
    EXPECT_EQ(beforeFlash.Count(0, kFieldTop, beforeFlash.width, kFieldBottom, kSky, 12), 0) << "the shutter fades in";
    EXPECT_LT(whiteField(beforeFlash), beforeFlash.width * (kFieldBottom - kFieldTop) / 2);
    Picture afterFlash;
    ASSERT_TRUE(afterFlash.Read(FramePath(m_Work + "/frames", flashFrame + 40)));
    EXPECT_LT(whiteField(afterFlash), afterFlash.width * (kFieldBottom - kFieldTop) / 4) << "the shutter opens again";
    EXPECT_GT(afterFlash.Count(0, kFieldTop, afterFlash.width, kFieldBottom, kSky, 12), 10000) << "the sky of the field";

    // The saved data: the best score, the coins of the three holes (3 each for a shot that touched
    // nothing on its way) and one game counted.
    const std::string user = ReadText(m_Work + "/data/velto3d/GolfSaveData/UserData.tsv");
    EXPECT_NE(user.find("best\tBest score\t3\n"), std::string::npos) << user;
    EXPECT_NE(user.find("coins\tCoins\t9\n"), std::string::npos) << user;
    const std::string prefs = ReadText(m_Work + "/config/velto3d/com.velto.golf.prefs");
    EXPECT_NE(prefs.find("q\tPlayCount\t1\n"), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("Reached20"), std::string::npos) << prefs;

    // A second launch on the same save: the top bar's best reads 3 in play where the first game's
    // read 0, a shorter game (three failed shots) leaves the saved best at 3 and counts a second
    // game, and its result screen's snapshot shows the last shot's field, not a black picture.
    const ProcessRun again = Play(Script("SecondRun.input"), 1000);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    Picture secondPlay, secondResult;
    ASSERT_TRUE(secondPlay.Read(FramePath(m_Work + "/frames", 352)));
    ASSERT_TRUE(secondResult.Read(FramePath(m_Work + "/frames", 1000)));
    // The digit after BEST in the top bar: the ink pixels where two frames differ.
    const auto bestDigitChange = [](const Picture& a, const Picture& b) {
        int count = 0;
        for (int y = 82; y < 112; ++y)
            for (int x = 340; x < 372; ++x)
                count += a.Count(x, y, x + 1, y + 1, kInk, 60) != b.Count(x, y, x + 1, y + 1, kInk, 60);
        return count;
    };
    EXPECT_GT(secondPlay.Count(340, 82, 372, 112, kInk, 60), 20) << "a digit after BEST";
    EXPECT_GT(bestDigitChange(two, secondPlay), 20) << "the best reads 3, not the first game's 0";
    // The first game's result already read the new best there, as the second launch does.
    EXPECT_GT(bestDigitChange(two, result), 20) << "the result's top bar shows the new best";
    EXPECT_LT(bestDigitChange(secondPlay, result), 5) << "the result's top bar reads BEST 3";
    const std::string userAgain = ReadText(m_Work + "/data/velto3d/GolfSaveData/UserData.tsv");
    EXPECT_NE(userAgain.find("best\tBest score\t3\n"), std::string::npos) << userAgain;
    EXPECT_NE(ReadText(m_Work + "/config/velto3d/com.velto.golf.prefs").find("q\tPlayCount\t2\n"), std::string::npos);
    const int px0 = 224, py0 = 380, px1 = 416, py1 = 716;
    EXPECT_LT(secondResult.Count(px0, py0, px1, py1, {0, 0, 0}, 10), 1000) << "the snapshot is no black box";
    EXPECT_GT(secondResult.Count(px0, py0, px1, py1, kSky, 12), 10000) << "the snapshot shows the sky of the field";
}

#if defined(VELTO_XVFB_RUN) && defined(VELTO_XDOTOOL) && defined(VELTO_CAPTURE_WINDOW)
// The same bundle in an SDL2 window on a virtual display (320 x 568, the view in points): xdotool
// taps START and the pop-up's OK, presses Escape (the back key: PAUSE opens) and Escape again (it
// closes), holds the play bar's menu button half a second at its frame's bottom edge (no shot, no
// life lost), then presses on the field and drags back as the recorded round does; the window
// captured while the button is held shows the dots, and captured after the release the ball off
// the tee on its way. The waits are real time (the title loads the play scene after about 8 s).
TEST_F(GameRoundTest, TheWindowedGameTakesPointerEventsAndShoots)
{
    const std::string player = VELTO_PLAYER_PROGRAM, capture = VELTO_CAPTURE_WINDOW, x = VELTO_XDOTOOL;
    // Each step waits for the screen it acts on (a pixel of it), not for a guessed time: a slower
    // machine takes longer to reach the title and the play scene. After the release, captures a
    // fifth of a second apart follow the flight.
    constexpr int kFlightCaptures = 10;
    {
        const std::string c = "'" + capture + "'", xdo = "'" + x + "'";
        std::ofstream driver(m_Work + "/drive.sh");
        driver << "cd '" << m_Work << "'\n"
               << "XDG_DATA_HOME=$PWD/data XDG_CONFIG_HOME=$PWD/config HOME=$PWD '" << player
               << "' -bundlePath bundle -frames 100000 > player.log 2>&1 & player=$!\n"
               << "fail() { echo \"$1\"; kill $player; exit 1; }\n"
               << c << " --wait 60 --settle 2 first.png || fail 'no window'\n"
               // The title's START button (the red of its NEW badge), then the welcome pop-up's
               // panel and, once its OK is pressed, the sky where the panel was.
               << c << " --wait 60 --settle 0 --until 148,352,f23f33 title.png || fail 'no title'\n"
               << "sleep 1.5\n"
               << "w=$(" << xdo << " search --name . | head -1)\n"
               << xdo << " mousemove --window $w 160 344 click 1\n"
               << c << " --wait 60 --settle 0 --until 160,280,f6fafe welcome.png || fail 'no welcome pop-up'\n"
               << "sleep 1\n"
               << xdo << " mousemove --window $w 160 334 click 1\n"
               << c << " --wait 30 --settle 0 --until 160,280,73b2f2 play.png || fail 'the pop-up stays'\n"
               << "sleep 1\n"
               // Escape: PAUSE and its RESUME button; Escape again closes it.
               << xdo << " key Escape\n"
               << c << " --wait 10 --settle 0 --until 100,262,1abc9c pause.png || fail 'no pause pop-up'\n"
               << xdo << " key Escape; sleep 1\n"
               << c << " --settle 0 resumed.png\n"
               // The menu button pressed at its frame's bottom edge and held half a second, then
               // the field: the press, the drag back and, held, the dots.
               << xdo << " mousemove --window $w 26 521 mousedown 1; sleep 0.5; " << xdo << " mouseup 1; sleep 1.5\n"
               << c << " --settle 0 menu.png\n"
               << xdo << " mousemove --window $w 160 400 mousedown 1; sleep 0.2\n"
               << xdo << " mousemove --window $w 149 411; sleep 0.2\n"
               << xdo << " mousemove --window $w 138 422; sleep 0.6\n"
               << c << " --settle 0 dots.png\n"
               << xdo << " mouseup 1\n"
               << "for i in $(seq " << kFlightCaptures << "); do " << c << " --settle 0 flight$i.png; sleep 0.2; done\n"
               << "kill $player; wait $player; exit 0\n";
    }
    const ProcessRun run = RunShell("timeout 240 '" + std::string(VELTO_XVFB_RUN) + "' -a sh '" + m_Work + "/drive.sh'");
    ASSERT_EQ(run.exitCode, 0) << run.output << ReadText(m_Work + "/player.log");

    // The window in points: the ball on the tee at (69, 342), the cup at x 205 to 222.
    const int teeX0 = 63, teeY0 = 336, teeX1 = 76, teeY1 = 348;
    // The second Escape closed PAUSE: none of its theme-framed buttons is left over the field.
    Picture resumed;
    ASSERT_TRUE(resumed.Read(m_Work + "/resumed.png"));
    EXPECT_LT(resumed.Count(20, 154, 300, 414, kTheme, 12), 50) << "PAUSE closed again";
    // The press on the menu button fired no shot and cost no life: the ball on the tee, no dots, the three
    // life icons' fills (20 x 20 points each) top-left.
    Picture menu;
    ASSERT_TRUE(menu.Read(m_Work + "/menu.png"));
    // The scenery holds a few pixels near the dots' colour; an aim shows more than 50.
    EXPECT_LT(menu.Find(kDot, 40).count, 40) << "no aim from the menu button's press";
    EXPECT_GT(menu.Find(kBall, 3, teeX0, teeY0, teeX1, teeY1).count, 10) << "the ball waits on the tee after the menu button";
    EXPECT_GT(menu.Count(0, 10, 110, 60, kLifeRed, 30), 3 * 20 * 20 * 3 / 4) << "three lives after the menu button";
    Picture dots;
    ASSERT_TRUE(dots.Read(m_Work + "/dots.png"));
    ASSERT_EQ(dots.width, 320);
    ASSERT_EQ(dots.height, 568);
    const Found aim = dots.Find(kDot, 40);
    EXPECT_GT(aim.count, 50) << "the dots while the button is held";
    EXPECT_GT(aim.x1, teeX1 + 40);
    EXPECT_GT(dots.Find(kBall, 3, teeX0, teeY0, teeX1, teeY1).count, 10) << "the ball waits on the tee";
    // Below the clouds and left of the cup, beside the tee: nothing white but the ball in flight,
    // in one of the captures after the release.
    int inFlight = 0;
    for (int i = 1; i <= kFlightCaptures; ++i)
    {
        Picture flight;
        ASSERT_TRUE(flight.Read(m_Work + "/flight" + std::to_string(i) + ".png"));
        if (flight.Find(kBall, 3, teeX0, teeY0, teeX1, teeY1).count == 0 && flight.Find(kBall, 3, teeX1, 280, 230, 346).count > 10)
            ++inFlight;
    }
    EXPECT_GT(inFlight, 0) << "the ball has left the tee and flies towards the cup";
}
#endif

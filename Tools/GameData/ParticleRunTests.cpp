// The bundle's particle systems drawn by the player (a process on the golf bundle, the first shot of
// RecordedRound.input): the worn costume's fireflies over the field, the ball's trail behind it in
// flight and not before the shot, and at the perfect hole-in the hit particles in the costume's
// second colour and the hole effect's gold sparks; a worn costume's trail effect emitting behind the
// flying ball and stopped at the hole. Particle colours are none of the field's: each
// is looked for where the frame would otherwise show sky or turf.
#include <gtest/gtest.h>

#include "Tools/GameData/PlayerRunSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "Game/Screens/CostumeRules.h"

namespace
{
using namespace playerrun;
using namespace playerrun::colours;

constexpr Rgb kFirefly = {160, 255, 140};
constexpr Rgb kTrail = {255, 170, 60};
constexpr Rgb kSparks = {255, 205, 40};
// Costume 8's ball effect (trail effect 4).
constexpr Rgb kEmberTrail = {240, 70, 50};

// The frames of the recorded round: the drag held still at 412, the ball in flight at 440, in the cup
// at 484; the hole effect starts 0.2 s later and the hit particles then spread round the wind point.
constexpr int kAimFrame = 412;
constexpr int kFlightFrame = 440;
constexpr int kBurstFrame = 500;
// Over half a second after the ball dropped into the cup: a trail's particles have died.
constexpr int kAfterHoleFrame = 540;
// The top of the turf in a frame of the first ground before the hole (pixels).
constexpr int kTurfTopY = 694;

// Colour c drawn at alpha a (of 255) over the sky, as the sprites' shader blends.
Rgb OverSky(CostumeRules::Rgba c)
{
    const float a = c.a / 255.0f;
    auto mix = [&](int over, int under) { return int(over * a + under * (1.0f - a) + 0.5f); };
    return {mix(c.r, kSky.r), mix(c.g, kSky.g), mix(c.b, kSky.b)};
}

class ParticleRunTest : public BundleRunTest
{
protected:
    ParticleRunTest() : BundleRunTest("particle-run") {}
    void SetUp() override
    {
        BundleRunTest::SetUp();
        // Past the tutorial: the title goes on to the play scene's first game, in costume 0.
        FirstPlay();
    }
    Picture Frame(int frame)
    {
        Picture picture;
        EXPECT_TRUE(picture.Read(FramePath(m_Work + "/frames", frame))) << frame;
        return picture;
    }
};
} // namespace

TEST_F(ParticleRunTest, TheFirstShotDrawsTheWeatherTheTrailAndTheHoleBursts)
{
    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "RecordedRound.input").string();
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, kBurstFrame, 4, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Costume 0's background effect: fireflies over the field, between the turf and the clouds.
    Picture aim = Frame(kAimFrame), flight = Frame(kFlightFrame), burst = Frame(kBurstFrame);
    const int w = flight.width;
    const Found fireflies = flight.Find(kFirefly, 12, 0, kTurfTopY - 380, w, kTurfTopY + 60);
    EXPECT_GT(fireflies.count, 300) << "fireflies over the field";
    EXPECT_GT(fireflies.x1 - fireflies.x0, w / 3) << "spread across the view";
    EXPECT_EQ(flight.Find(kFirefly, 12, 0, 0, w, kTurfTopY - 420).count, 0) << "not up among the clouds";

    // The trail: nothing while the ball waits on the tee; in flight, a line of it behind the ball,
    // from the tee up to the ball, in front of the sky.
    EXPECT_EQ(aim.Find(kTrail, 20).count, 0) << "no trail before the shot";
    const Found trail = flight.Find(kTrail, 20, 0, 0, w, kTurfTopY);
    EXPECT_GT(trail.count, 150) << "the trail in flight";
    EXPECT_GT(trail.x1 - trail.x0, 30) << "along the ball's way";
    EXPECT_GT(trail.y1 - trail.y0, 40) << "and up";
    // Where the trail is in flight, the frame before the shot showed the sky.
    int overSky = 0, trailPixels = 0;
    for (int y = trail.y0; y <= trail.y1; ++y)
        for (int x = trail.x0; x <= trail.x1; ++x)
            if (flight.Count(x, y, x + 1, y + 1, kTrail, 20) == 1)
            {
                ++trailPixels;
                overSky += aim.Count(x, y, x + 1, y + 1, kSky, 8);
            }
    EXPECT_GT(overSky, trailPixels / 2) << "the trail is drawn over the sky";

    // The perfect hole-in: the hit particles half-covering the sky in the costume's second colour
    // round the wind point, and the gold sparks thrown up round the cup.
    const Rgb hitColour = OverSky(CostumeRules::SecondColour(0));
    const Found hit = burst.Find(hitColour, 6, 0, 0, w, burst.height / 2 + 100);
    EXPECT_GT(hit.count, 300) << "the hit particles in the set's second colour";
    EXPECT_GT(hit.x1 - hit.x0, 150) << "spread round the wind point";
    EXPECT_LT(flight.Find(hitColour, 6, 0, 0, w, burst.height / 2 + 100).count, hit.count / 4) << "which come with the hole";
    EXPECT_GT(burst.Find(kSparks, 20).count, 300) << "the hole effect's sparks";
    EXPECT_EQ(flight.Find(kSparks, 20).count, 0) << "no sparks before the hole";
}

TEST_F(ParticleRunTest, AWornCostumesTrailEffectEmitsWhileTheBallFliesAndStopsAtTheHole)
{
    // A save wearing costume 8, whose effect index gives the ball trail effect 4 with multiplier 1.
    std::filesystem::create_directories(m_Work + "/data/velto3d/GolfSaveData");
    std::ofstream(m_Work + "/data/velto3d/GolfSaveData/UserData.tsv")
        << "Key\tNote\tValue\nbest\tBest score\t0\ncoins\tCoins\t0\ngifts\tGifts\t0\ngiftReady\tGift time\t2026:1:1:0:0:0\n"
           "rating\tRating\tNotRated\ncostume\tWorn\t8\nowned\tOwned\t0,8";
    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "RecordedRound.input").string();
    const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, kAfterHoleFrame, 4, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    Picture aim = Frame(kAimFrame), flight = Frame(kFlightFrame), after = Frame(kAfterHoleFrame);
    EXPECT_EQ(aim.Find(kEmberTrail, 20).count, 0) << "the effect waits at rate 0 on the tee";
    const Found effect = flight.Find(kEmberTrail, 20, 0, 0, flight.width, kTurfTopY);
    // The count moves with the seeds the engine hands out, one per system in the scene.
    EXPECT_GT(effect.count, 120) << "the shot gives it its rate";
    // It rides on the ball beside the ball's own trail.
    const Found trail = flight.Find(kTrail, 20, 0, 0, flight.width, kTurfTopY);
    EXPECT_LT(std::abs((effect.x0 + effect.x1) - (trail.x0 + trail.x1)) / 2, 40);
    EXPECT_LT(std::abs((effect.y0 + effect.y1) - (trail.y0 + trail.y1)) / 2, 40);
    EXPECT_EQ(after.Find(kEmberTrail, 20).count, 0) << "the hole set its rate to 0";
}

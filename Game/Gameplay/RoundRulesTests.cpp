// The round's rules over tables of cases: the continue offer, events, shot classes, the dotted
// path, the stage rolls and the failure watcher's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/RoundRules.h"

using namespace Golf;

using namespace RoundRules;

namespace
{
// The share of 10,000 seeded games in which the offer stands.
double OfferShare(int32_t plays, int32_t score, int32_t best, bool water)
{
    std::mt19937 generator(1234);
    std::uniform_int_distribution<int32_t> range(1, 100);
    int offered = 0;
    for (int game = 0; game < 10000; ++game)
        offered += !ContinueOfferWithheld(plays, score, best, water, [&] { return range(generator); });
    return offered / 10000.0;
}
} // namespace

TEST(RoundRulesTest, ContinueOffer)
{
    struct Case
    {
        int32_t plays, score, best;
        bool water;
        double share;
    };
    const Case cases[] = {
        {3, 12, 12, false, 0.0},  // a play count of 3 never offers
        {4, 12, 12, false, 1.0},  // within five below the best: always
        {4, 7, 12, false, 1.0},   // best - 5 is still within
        {4, 12, 30, false, 0.5},  // far below the best: half
        {4, 35, 30, false, 0.7},  // above the best, 31-40: 70 %
        {4, 60, 30, false, 0.9},
        {4, 8, 30, false, 0.0},   // ten or less withholds
        {4, 12, 5, true, 1.0},    // water: a best of 5 always offers
        {4, 12, 30, true, 0.5},   // water: a best of 6 or more takes the rule
        {3, 12, 5, true, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OfferShare(c.plays, c.score, c.best, c.water), c.share, 0.02)
            << c.plays << " " << c.score << " " << c.best << " " << c.water;
    // No draw is taken when the rule decides without one.
    int draws = 0;
    ContinueOfferWithheld(4, 12, 12, false, [&] { return ++draws; });
    ContinueOfferWithheld(4, 9, 30, false, [&] { return ++draws; });
    EXPECT_EQ(draws, 0);
}

TEST(RoundRulesTest, ScoreAndStreakEvents)
{
    for (int32_t score = 0; score <= 120; ++score)
    {
        const int32_t expected = score == 10 ? 16 : score == 30 ? 17 : score == 50 ? 18 : score == 100 ? 19 : -1;
        EXPECT_EQ(static_cast<int32_t>(ScoreEvent(score)), expected) << score;
    }
    // The 5th, 10th and 15th perfect hole in a row (the streak before the increase is 4, 9, 14).
    for (int32_t before = 0; before < 20; ++before)
        EXPECT_EQ(static_cast<int32_t>(PerfectStreakEvent(before)), before == 4 ? 6 : before == 9 ? 7 : before == 14 ? 8 : -1);
}

TEST(RoundRulesTest, ShotClasses)
{
    struct Case
    {
        float fx, fy;
        int32_t trigger;
        float wait;
        int32_t sound;
    };
    const Case cases[] = {{5.9f, 5.9f, 3, 0.5f, 15}, {6, 0, 4, 0.3f, 16},  {10, 10, 4, 0.3f, 16},
                          {10.1f, 0, 5, 0.4f, 17},   {0, 11, 5, 0.4f, 17}, {-12, 4, 3, 0.5f, 15}};
    for (const Case& c : cases)
    {
        const ShotClass shot = ClassifyShot(c.fx, c.fy);
        EXPECT_EQ(static_cast<int32_t>(shot.trigger), c.trigger) << c.fx << "," << c.fy;
        EXPECT_FLOAT_EQ(shot.wait, c.wait);
        EXPECT_EQ(static_cast<int32_t>(shot.sound), c.sound);
    }
}

TEST(RoundRulesTest, DottedPathFollowsTheBallisticPath)
{
    const float g = 9.81f;
    for (float speed : {3.0f, 10.0f, 17.5f})
    {
        const float angle = 0.9f;
        float t = 0.01f;
        for (int i = 0; i <= LastVisibleDot(speed); ++i, t += speed * 0.005f)
        {
            const Point2 p = TrajectoryPoint({1, 2}, speed, angle, t, g, true);
            EXPECT_NEAR(p.x, 1 + speed * std::cos(angle) * t, 1e-5);
            EXPECT_NEAR(p.y, 2 + speed * std::sin(angle) * t - 0.5 * g * t * t, 1e-5);
            const Point2 back = TrajectoryPoint({1, 2}, speed, angle, t, g, false);
            EXPECT_NEAR(back.x, 1 - speed * std::cos(angle) * t, 1e-5);
        }
    }
    EXPECT_EQ(LastVisibleDot(10), 22);
    EXPECT_EQ(LastVisibleDot(3.9f), 15);
}

TEST(RoundRulesTest, StageRolls)
{
    // A roll equal to chance A picks A; with chance B 0 every higher roll goes to C.
    EXPECT_EQ(GroupSlot(40, 40, 30), 0);
    EXPECT_EQ(GroupSlot(41, 40, 30), 1);
    EXPECT_EQ(GroupSlot(70, 40, 30), 1);
    EXPECT_EQ(GroupSlot(71, 40, 30), 2);
    for (int32_t roll = 41; roll <= 100; ++roll)
        EXPECT_EQ(GroupSlot(roll, 40, 0), 2);
    // Wind chances (20, 0, 30).
    for (int32_t roll = 1; roll <= 100; ++roll)
        EXPECT_EQ(WindLevel(roll, 20, 0, 30), roll <= 20 ? 1 : roll <= 50 ? 3 : 0) << roll;
    EXPECT_EQ(WindForceOfLevel(2), 75.0f);
}

TEST(RoundRulesTest, FailureSamples)
{
    // Rolling away fast: four growing samples.
    FailCounters away;
    int samples = 0;
    for (float d = 1; !FailLimitReached(away, 4, 3, 3); d += 2, ++samples)
        FailSample(away, d, d, 0, 0, 6, 0);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(away.awayCount, 4);

    // Resting within 0.1 of the last moving sample: three samples later.
    FailCounters rest;
    FailSample(rest, 3, 3, 0, 0, 1, 0);
    samples = 0;
    while (!FailLimitReached(rest, 4, 3, 3))
    {
        FailSample(rest, 3, 3.05f, 0, 0, 0, 0);
        ++samples;
    }
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(rest.stillCount, 0) << "an unchanged distance never counts as still";

    // Moving 0.1 or more between samples never fails on the stuck rule.
    FailCounters creeping;
    for (int i = 0; i < 20; ++i)
        FailSample(creeping, 5.0f - 0.2f * (float)(i % 2), 0.12f * (float)i, 0, 0, 0.5f, 0);
    EXPECT_EQ(creeping.stuckCount, 0);
}

TEST(RoundRulesTest, SlingshotPull)
{
    using VeltoEngine::Vector2;
    for (float length : {0.2f, 1.0f, 2.5f, 9.0f})
    {
        const Vector2 force = VXSlingShot::PullForce(Vector2(length * 0.6f, length * 0.8f), 0.5f, 3.0f, 2.0f);
        EXPECT_NEAR(force.get_magnitude(), std::min(length + 0.5f, 3.0f) * 2.0f, 1e-4) << length;
    }
    const Vector2 none = VXSlingShot::PullForce(Vector2(0, 0), 0.5f, 3.0f, 2.0f);
    EXPECT_EQ(none.get_magnitude(), 0.0f);
}

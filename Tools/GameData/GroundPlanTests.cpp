// The play scene's grounds and the built-in difficulty rows as data: every group a row can roll
// holds grounds to roll from, every ground's turf spans its 20 units with the cup cut in and the
// fill below the view, the features a round can meet are on the field, the rows' rolls give the
// groups and wind levels in the rows' proportions, and a plan the turf cannot be built from is
// refused with its ground named.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageTableRules.h"
#include "Tools/GameData/GroundPlans.h"

namespace
{
using namespace groundplans;

// A parse failure is recorded but does not stop the test, so the callers go on with whatever rows
// came back.
Table Parse(const std::string& text, const char* key)
{
    Table rows;
    EXPECT_TRUE(GameTables::ParseTable(text, rows, key));
    return rows;
}

// Dereferences both the found cell and the parsed number unchecked, so the row must exist, the
// column must be in the table and its cell must hold an integer.
int Cell(const Table& table, size_t row, const char* column) { return *GameTables::ParseInt(*table[row].Find(column)); }
} // namespace

TEST(GroundPlans, TheBuiltInTablesPassTheStagesChecksAndReachEveryGroupAndWindLevel)
{
    const std::vector<GroundPlan>& plans = PlayGroundPlans();
    // Handed to the ground table's check below and read after it: the group loop and the stage
    // tables' checks both use these sizes, so the ground table has to be checked first.
    StageTableRules::GroupSizes sizes;
    const Table grounds = Parse(GroundTableText(), GameLiterals::kGroundKeyColumn);
    ASSERT_EQ(grounds.size(), plans.size());
    EXPECT_EQ("", StageTableRules::GroundTableFault(grounds, (int32_t)plans.size(), sizes));
    // Starts at 1 because group 0 holds two grounds, one under the minimum asked of the others.
    for (int g = 1; g < 10; ++g)
        EXPECT_GE(sizes[(size_t)g], 3) << "group " << g;

    std::set<int> groups;
    std::set<int> windLevels;
    for (const char* text : {kBeginnerStageText, kStageText})
    {
        const Table rows = Parse(text, GameLiterals::kStageKeyColumn);
        EXPECT_EQ("", StageTableRules::StageTableFault(rows, sizes)) << text;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            groups.insert(Cell(rows, r, "GroupA"));
            // A row that gives group B no chance still has a number in its cell, as in "4, 100, 0,
            // 0", so the cell counts as reached when its chance is above 0.
            if (Cell(rows, r, "ChanceB") > 0)
                groups.insert(Cell(rows, r, "GroupB"));
            // Group C has no chance column: it takes what A and B leave of 100. With 40 and 30 it
            // gets 30; with 100 and 0 it gets nothing and its cell is skipped.
            if (Cell(rows, r, "ChanceA") + Cell(rows, r, "ChanceB") < 100)
                groups.insert(Cell(rows, r, "GroupC"));
            // Counted from 0 in the tables' header line, Note is column 6, so 6 + level picks
            // Wind1 to Wind3.
            for (int level = 1; level <= 3; ++level)
                if (Cell(rows, r, GameLiterals::kStageColumns[6 + level]) > 0)
                    windLevels.insert(level);
        }
    }
    // Both tables feed one set. The beginner rows stop at group 5, so groups 6 to 9 have to come
    // from the stage rows.
    EXPECT_EQ(groups.size(), 10u);
    EXPECT_EQ(windLevels, (std::set<int>{1, 2, 3}));
}

TEST(GroundPlans, EveryTurfSpansItsGroundWithTheCupCutInAndTheFillBelowTheView)
{
    int water = 0, zoneA = 0, zoneB = 0, bonus = 0, waterfall = 0;
    for (const GroundPlan& plan : PlayGroundPlans())
    {
        ASSERT_GE(plan.surface.size(), 6u);
        EXPECT_EQ(plan.surface.front().x, kLeftX);
        EXPECT_EQ(plan.surface.back().x, kRightX);
        // Equal neighbours are allowed because each cup wall is two points at one x.
        for (size_t i = 1; i < plan.surface.size(); ++i)
            EXPECT_GE(plan.surface[i].x, plan.surface[i - 1].x) << "the outline runs left to right";
        // The cup's floor under the hole, flat turf on both rims, and the tee on flat turf.
        EXPECT_FLOAT_EQ(SurfaceY(plan, plan.holeX), plan.holeY - kCupDepth);
        // The 0.01 steps off the cup's wall on to the rim. At exactly the right wall's x SurfaceY
        // still answers with the cup's floor, so a sample there would not show the turf beside it.
        EXPECT_FLOAT_EQ(SurfaceY(plan, plan.holeX - kCupHalfWidth - 0.01f), plan.holeY);
        EXPECT_FLOAT_EQ(SurfaceY(plan, plan.holeX + kCupHalfWidth + 0.01f), plan.holeY);
        EXPECT_FLOAT_EQ(SurfaceY(plan, -5.0f), kTeeGroundY);
        EXPECT_GT(plan.holeX, -3.0f);
        for (const Point& p : plan.surface)
            EXPECT_GT(p.y, kFillBottom);
        if (plan.water.Used())
        {
            ++water;
            // The water lies in the pond's dip, under the rim.
            EXPECT_LT(SurfaceY(plan, (plan.water.x0 + plan.water.x1) * 0.5f), plan.waterTop);
            EXPECT_LT(plan.waterBottom, plan.waterTop);
        }
        // Each flag adds 0 or 1, so these totals count the grounds that have the feature.
        zoneA += plan.zoneA.Used();
        zoneB += plan.zoneB.Used();
        bonus += plan.bonus;
        waterfall += plan.waterfall;
        if (plan.bonus)
        {
            EXPECT_GT(plan.bonusAt.y, SurfaceY(plan, plan.bonusAt.x) + 1.0f) << "the bonus item floats over the turf";
        }
    }
    // The portrait camera at home sees down to -15.8.
    EXPECT_LT(kFillBottom, -15.8f);
    // The pond and bonus checks sit behind conditions, so a list without such grounds would pass
    // them untested; the totals rule that out.
    EXPECT_GT(water, 0);
    EXPECT_GT(zoneA, 0);
    EXPECT_GT(zoneB, 0);
    EXPECT_GT(bonus, 0);
    EXPECT_GT(waterfall, 0);
}

TEST(GroundPlans, AtStageThirtyTheStageRowsRollTheirGroupsAndWindInProportion)
{
    const Table rows = Parse(kStageText, GameLiterals::kStageKeyColumn);
    size_t row = 0;
    // Finds the row in charge of stage 30, the first whose LastStage is not below it: here the row
    // ending at 30 itself, with groups 6, 7 and 8. The last row's huge LastStage ends the search.
    while (Cell(rows, row, "LastStage") < 30)
        ++row;
    const int chanceA = Cell(rows, row, "ChanceA"), chanceB = Cell(rows, row, "ChanceB");
    const int groupOf[3] = {Cell(rows, row, "GroupA"), Cell(rows, row, "GroupB"), Cell(rows, row, "GroupC")};
    const int wind[3] = {Cell(rows, row, "Wind1"), Cell(rows, row, "Wind2"), Cell(rows, row, "Wind3")};
    // The fixed seed repeats the same rolls on each run with a given standard library, so the
    // result does not vary from run to run.
    std::mt19937 random(30);
    std::uniform_int_distribution<int> roll(1, 100);
    std::map<int, int> groups, levels;
    constexpr int kRolls = 1000;
    for (int i = 0; i < kRolls; ++i)
    {
        // Counts are kept by group number, not by slot, which works because this row's three
        // groups differ; a group named twice would pool the counts of its slots. Group and wind
        // each take a roll of their own.
        groups[groupOf[RoundRules::GroupSlot(roll(random), chanceA, chanceB)]] += 1;
        levels[RoundRules::WindLevel(roll(random), wind[0], wind[1], wind[2])] += 1;
    }
    const int expectedGroup[3] = {chanceA, chanceB, 100 - chanceA - chanceB};
    // With 1000 rolls a 40 percent share has a standard deviation of about 1.5 points, so a margin
    // of 5 leaves room for chance yet shows swapped or shifted slots.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_NEAR(groups[groupOf[slot]] * 100.0 / kRolls, expectedGroup[slot], 5.0) << "group " << groupOf[slot];
    for (int level = 1; level <= 3; ++level)
    {
        EXPECT_GT(wind[level - 1], 0);
        EXPECT_NEAR(levels[level] * 100.0 / kRolls, wind[level - 1], 5.0) << "wind level " << level;
    }
}

TEST(GroundPlans, TheWriterRefusesAPlanItCannotBuildNamingItsGround)
{
    for (const auto* plans : {&PlayGroundPlans(), &TutorialGroundPlans(), &MapGroundPlans()})
        EXPECT_EQ("", PlansFault(*plans));

    // Picked by its place in the list. Its pond runs from x -1.5 to 1.5 and its cup from 4 to 5,
    // and the coordinates in the cases below are chosen against these, so moving the ground in the
    // list means reworking them.
    const GroundPlan good = PlayGroundPlans()[11];
    ASSERT_TRUE(good.water.Used()) << "ground 11 holds a pond";
    // One way to spoil the good plan and a piece of the fault expected for it. The spoilers are
    // lambdas without captures, so they fit a plain function pointer. Moving the hole to 0.5, for
    // example, puts it over the pond's floor at -4 where a cup's floor would be at -4.5.
    struct Case
    {
        const char* what;
        void (*spoil)(GroundPlan&);
        const char* fault;
    } cases[] = {
        {"two points", [](GroundPlan& p) { p.surface = {{kLeftX, -2.5f}, {kRightX, -2.5f}}; }, "its outline has 2 points"},
        {"no right end", [](GroundPlan& p) { p.surface.pop_back(); }, "does not run from x -10 to 10"},
        {"running back", [](GroundPlan& p) { std::swap(p.surface[1], p.surface[2]); }, "runs back at point 2"},
        {"a cup of no width", [](GroundPlan& p) { p.cupHalfWidth = 0; }, "its cup has no width"},
        {"a cup off the end", [](GroundPlan& p) { p.holeX = 9.8f; }, "its cup (x 9.3 to 10.3) lies outside the ground"},
        {"no notch", [](GroundPlan& p) { p.holeX = 0.5f; }, "no cup cut in at x 0.5"},
        {"water past the end", [](GroundPlan& p) { p.water = {9.5f, 11.0f}; }, "its water (x 9.5 to 11, y -4 to -2.65) lies outside the ground"},
        {"water below the fill", [](GroundPlan& p) { p.waterBottom = -25.0f; }, "lies outside the ground"},
        {"water in the turf", [](GroundPlan& p) { p.water = {6.0f, 8.0f}; }, "lies in the turf, not in a dip of it"},
        {"water without a size", [](GroundPlan& p) { p.waterBottom = p.waterTop; }, "has no size"},
        {"a water box of no width", [](GroundPlan& p) { p.water = {1.0f, 1.0f}; }, "has no size"},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, cut after ground 11, so that spoils do not add up and the
        // spoilt plan keeps the number its fault must name.
        std::vector<GroundPlan> plans(PlayGroundPlans().begin(), PlayGroundPlans().begin() + 12);
        c.spoil(plans[11]);
        const std::string fault = PlansFault(plans);
        EXPECT_EQ(0u, fault.find("Ground 11: ")) << c.what << ": " << fault;
        EXPECT_NE(std::string::npos, fault.find(c.fault)) << c.what << ": " << fault;
        // Faults are joined by line breaks, so a text without one shows that grounds 0 to 10
        // raised nothing.
        EXPECT_EQ(std::string::npos, fault.find('\n')) << "only the spoilt ground: " << fault;
    }
}

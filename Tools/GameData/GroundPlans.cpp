/*
 * Builds the grounds' outlines from short lists of key points and answers questions about them. A
 * Draft gathers the keys and features of one ground, and its Hole call cuts the cup in and hands
 * back the finished plan. The play, tutorial and map lists are each made on first use and then
 * shared unchanged. PlanFault and DwarfFootY both measure the turf through SurfaceY, which relies
 * on the outline's x not falling from point to point. The ground table is written from the play
 * list, so a ground's place there is its number.
 */
#include "Tools/GameData/GroundPlans.h"

#include <algorithm>
#include <cstdio>

#include "Game/GameLiterals.h"

namespace groundplans
{
namespace
{
// A plan's numbers in a fault's text: as short as they read ("-10", "2.5").
std::string Text(float value)
{
    // "%g" keeps six significant digits and drops trailing zeros, so a water top worked out as
    // -2.5 - 0.15 reads "-2.65" without its rounding error. The result fits well within the
    // buffer.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// A pond's dip in the outline: sloped banks from the rim down to its floor.
void Pond(std::vector<Point>& keys, GroundPlan& plan, float x0, float x1, float rim, float depth)
{
    // Each bank takes 0.5 of the width, so a pond must be at least 1 wide or its floor points
    // would run backwards. From -1.5 to 1.5 with rim -2.5 and depth 1.5, the keys are (-1.5,
    // -2.5), (-1, -4), (1, -4) and (1.5, -2.5).
    keys.push_back({x0, rim});
    keys.push_back({x0 + 0.5f, rim - depth});
    keys.push_back({x1 - 0.5f, rim - depth});
    keys.push_back({x1, rim});
    // The water box is drawn in from the banks and kept below the rim. For that same pond it runs
    // from x -1.4 to 1.4 and from y -4 up to -2.65.
    plan.water = {x0 + 0.1f, x1 - 0.1f};
    plan.waterTop = rim - 0.15f;
    plan.waterBottom = rim - depth;
}

// The outline with the cup's notch cut in at the hole (the keys are flat across it).
void CutHole(GroundPlan& plan, const std::vector<Point>& keys)
{
    const float left = plan.holeX - plan.cupHalfWidth, right = plan.holeX + plan.cupHalfWidth;
    // Keys on a rim or between the rims are dropped, as the notch brings its own four points.
    // Copying the left keys, the notch and then the right keys keeps x rising.
    for (const Point& p : keys)
        if (p.x < left)
            plan.surface.push_back(p);
    plan.surface.push_back({left, plan.holeY});
    plan.surface.push_back({left, plan.holeY - kCupDepth});
    plan.surface.push_back({right, plan.holeY - kCupDepth});
    plan.surface.push_back({right, plan.holeY});
    for (const Point& p : keys)
        if (p.x > right)
            plan.surface.push_back(p);
}

// Gathers one ground through chained calls. At and PondAt append to the outline, so they must come
// from left to right; zones, bonus item and waterfall just set fields and may come anywhere before
// Hole, which ends the chain.
struct Draft
{
    GroundPlan plan;
    std::vector<Point> keys;

    explicit Draft(int group) { plan.group = group; }
    Draft& At(float x, float y)
    {
        keys.push_back({x, y});
        return *this;
    }
    Draft& PondAt(float x0, float x1, float rim, float depth)
    {
        Pond(keys, plan, x0, x1, rim, depth);
        return *this;
    }
    Draft& ZoneA(float x0, float x1)
    {
        plan.zoneA = {x0, x1};
        return *this;
    }
    Draft& ZoneB(float x0, float x1)
    {
        plan.zoneB = {x0, x1};
        return *this;
    }
    Draft& Bonus(float x, float y)
    {
        plan.bonus = true;
        plan.bonusAt = {x, y};
        return *this;
    }
    Draft& Waterfall()
    {
        plan.waterfall = true;
        return *this;
    }
    // The hole must be stored before the cut, which reads it from the plan. The cut appends to the
    // surface, so a second call on the same draft would add a second outline behind the first.
    GroundPlan Hole(float x, float y)
    {
        plan.holeX = x;
        plan.holeY = y;
        CutHole(plan, keys);
        return plan;
    }
};

// A ground's position here is its number in the table, in fault texts and in tests, so a new entry
// in the middle renumbers the grounds after it. Keys next to a hole must be level with it for half
// a cup's width on both sides.
std::vector<GroundPlan> MakePlans()
{
    const float t = kTeeGroundY;
    return {
        // Group 0: the first grounds, flat, a short and a longer hole.
        Draft(0).At(kLeftX, t).At(kRightX, t).Hole(3.0f, t),
        Draft(0).At(kLeftX, t).At(kRightX, t).Hole(5.0f, t),
        // Group 1: flat, a soft bump.
        Draft(1).At(kLeftX, t).At(kRightX, t).Hole(2.0f, t),
        Draft(1).At(kLeftX, t).At(-3, t).At(0, -2.0f).At(2, t).At(kRightX, t).Hole(4.5f, t),
        Draft(1).At(kLeftX, t).At(kRightX, t).Hole(6.5f, t),
        // Group 2: a raised green.
        Draft(2).At(kLeftX, t).At(-2, t).At(1, -1.5f).At(kRightX, -1.5f).Hole(4.0f, -1.5f),
        Draft(2).At(kLeftX, t).At(0, t).At(2, -1.2f).At(kRightX, -1.2f).Hole(5.5f, -1.2f),
        Draft(2).At(kLeftX, t).At(-1, t).At(0.5f, -1.8f).At(3, -1.8f).At(4, -1.0f).At(kRightX, -1.0f).Hole(6.0f, -1.0f),
        // Group 3: downhill.
        Draft(3).At(kLeftX, t).At(-3, t).At(1, -3.5f).At(kRightX, -3.5f).Hole(3.5f, -3.5f),
        Draft(3).At(kLeftX, t).At(-2, t).At(2, -4.0f).At(kRightX, -4.0f).Hole(5.0f, -4.0f),
        Draft(3).At(kLeftX, t).At(-3, t).At(-1, -3.0f).At(3, -3.0f).At(4.5f, -4.0f).At(kRightX, -4.0f).Hole(6.5f, -4.0f),
        // Group 4: a pond between tee and hole.
        Draft(4).At(kLeftX, t).PondAt(-1.5f, 1.5f, t, 1.5f).At(kRightX, t).Hole(4.5f, t),
        Draft(4).At(kLeftX, t).PondAt(-0.5f, 2.5f, t, 1.5f).At(kRightX, t).Waterfall().Hole(5.5f, t),
        Draft(4).At(kLeftX, t).PondAt(0, 3, t, 1.8f).At(4, -2.0f).At(kRightX, -2.0f).Hole(6.0f, -2.0f),
        // Group 5: sand (zone A) and rough (zone B).
        Draft(5).At(kLeftX, t).At(kRightX, t).ZoneA(1, 3).ZoneB(-3, -1).Hole(4.5f, t),
        Draft(5).At(kLeftX, t).At(kRightX, t).ZoneA(3.5f, 5.3f).ZoneB(0, 2).Hole(6.0f, t),
        Draft(5).At(kLeftX, t).At(-2, t).At(1, -3.2f).At(kRightX, -3.2f).ZoneB(-1, 1).ZoneA(5.5f, 7).Hole(4.0f, -3.2f),
        // Group 6: a hill to clear, the bonus item above it.
        Draft(6).At(kLeftX, t).At(-3, t).At(0, -0.5f).At(2.5f, t).At(kRightX, t).Bonus(0, 2.5f).Hole(5.0f, t),
        Draft(6).At(kLeftX, t).At(-2, t).At(1, 0).At(3, -2.0f).At(kRightX, -2.0f).Bonus(1, 3.5f).ZoneB(7.5f, 9).Hole(6.0f, -2.0f),
        Draft(6).At(kLeftX, t).At(-3, t).At(-1, -1.0f).At(1, -1.0f).At(3, t).At(kRightX, t).Bonus(0, 2.0f).Hole(4.5f, t),
        // Group 7: a green above the water.
        Draft(7).At(kLeftX, t).PondAt(-1, 2, t, 1.5f).At(3, -0.8f).At(kRightX, -0.8f).Waterfall().Hole(5.5f, -0.8f),
        Draft(7).At(kLeftX, t).At(0, t).At(0.5f, -0.5f).At(kRightX, -0.5f).ZoneA(6, 8).Hole(4.0f, -0.5f),
        Draft(7).At(kLeftX, t).PondAt(-2, 1, t, 1.5f).At(2, -1.5f).At(kRightX, -1.5f).Waterfall().Bonus(0, 2.5f).Hole(6.5f, -1.5f),
        // Group 8: long holes past water and sand.
        Draft(8).At(kLeftX, t).PondAt(-1, 3, t, 1.5f).At(kRightX, t).ZoneA(4.5f, 6).Bonus(2, 3).Hole(7.5f, t),
        Draft(8).At(kLeftX, t).At(-3, t).At(0, -1.5f).PondAt(2, 5, -1.5f, 1.5f).At(kRightX, -1.5f).ZoneB(-2, 0).Hole(7.0f, -1.5f),
        Draft(8).At(kLeftX, t).At(0, t).At(3, -3.5f).At(kRightX, -3.5f).ZoneA(5, 6.5f).Bonus(3, 1.5f).Hole(7.5f, -3.5f),
        // Group 9: island greens between ponds.
        Draft(9).At(kLeftX, t).PondAt(-2, 2.5f, t, 1.5f).PondAt(5, 8, t, 1.5f).At(kRightX, t).ZoneA(8.3f, 9.5f).Bonus(0, 3).Waterfall().Hole(3.75f, t),
        Draft(9).At(kLeftX, t).PondAt(-1, 3, t, 2.0f).At(4, -1.0f).At(5.5f, -1.0f).At(6.5f, t).At(kRightX, t).ZoneB(7, 9).Hole(4.75f, -1.0f),
        Draft(9).At(kLeftX, t).At(-3, t).At(0, 0).At(1, 0).PondAt(3, 6, t, 1.5f).At(kRightX, t).Bonus(1.5f, 3.5f).ZoneA(6.5f, 7.2f).Hole(8.0f, t),
    };
}
// A flat ground at the tee's height with its hole at holeX and, when pond.Used(), a pond of that
// depth.
GroundPlan FlatGround(float holeX, Span pond = {}, float pondDepth = 1.5f)
{
    Draft draft(0);
    draft.At(kLeftX, kTeeGroundY);
    // Without a pond the water keeps its zero span and equal top and bottom, which PlanFault takes
    // as no water.
    if (pond.Used())
        draft.PondAt(pond.x0, pond.x1, kTeeGroundY, pondDepth);
    return draft.At(kRightX, kTeeGroundY).Hole(holeX, kTeeGroundY);
}
} // namespace

const std::vector<GroundPlan>& PlayGroundPlans()
{
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid.
    static const std::vector<GroundPlan> plans = MakePlans();
    return plans;
}

const std::vector<GroundPlan>& TutorialGroundPlans()
{
    static const std::vector<GroundPlan> plans = {FlatGround(2.0f), FlatGround(3.0f, {-2.0f, 0.0f}, 1.0f), FlatGround(4.0f)};
    return plans;
}

const std::vector<GroundPlan>& MapGroundPlans()
{
    static const std::vector<GroundPlan> plans = {FlatGround(3.0f, {5.0f, 8.0f}), FlatGround(5.0f, {7.0f, 9.5f}),
                                                  FlatGround(1.5f, {3.5f, 6.5f})};
    return plans;
}

// Returns the first fault found, and the order matters: the point count comes before the ends are
// read, and the check for rising x before SurfaceY is asked for heights.
std::string PlanFault(const GroundPlan& plan)
{
    const std::vector<Point>& s = plan.surface;
    if (s.size() < 6)
        return "its outline has " + std::to_string(s.size()) + " points, fewer than its two ends and the cup's four";
    if (s.front().x != kLeftX || s.back().x != kRightX)
        return "its outline does not run from x " + Text(kLeftX) + " to " + Text(kRightX);
    // Equal x passes, since the cup's walls are vertical. Written as a negated comparison so that
    // a coordinate that is not a number is refused as well.
    for (size_t i = 1; i < s.size(); ++i)
        if (!(s[i].x >= s[i - 1].x))
            return "its outline runs back at point " + std::to_string(i);
    if (!(plan.cupHalfWidth > 0))
        return "its cup has no width";
    // Both rims must lie strictly inside the ends, leaving turf on each side. A hole at 9.8 gives
    // a cup from 9.3 to 10.3, which is refused.
    const float left = plan.holeX - plan.cupHalfWidth, right = plan.holeX + plan.cupHalfWidth;
    if (!(left > kLeftX && right < kRightX))
        return "its cup (x " + Text(left) + " to " + Text(right) + ") lies outside the ground";
    // Exact comparison works here: both floor points hold this very value, and interpolating
    // between equal heights adds zero.
    if (SurfaceY(plan, plan.holeX) != plan.holeY - kCupDepth)
        return "its outline has no cup cut in at x " + Text(plan.holeX);
    // Either a width or a height marks water as meant, so a box with just one of them is reported
    // below rather than passed over as no pond.
    if (plan.water.Used() || plan.waterTop != plan.waterBottom)
    {
        const std::string box = "its water (x " + Text(plan.water.x0) + " to " + Text(plan.water.x1) + ", y " + Text(plan.waterBottom) +
                                " to " + Text(plan.waterTop) + ")";
        if (!plan.water.Used() || !(plan.waterBottom < plan.waterTop))
            return box + " has no size";
        if (plan.water.x0 < kLeftX || plan.water.x1 > kRightX || plan.waterBottom < kFillBottom)
            return box + " lies outside the ground";
        // The water fills a dip: the turf under its middle lies below its top.
        if (!(SurfaceY(plan, (plan.water.x0 + plan.water.x1) * 0.5f) < plan.waterTop))
            return box + " lies in the turf, not in a dip of it";
    }
    return "";
}

std::string PlansFault(const std::vector<GroundPlan>& plans)
{
    std::string faults;
    // The break goes in front of every fault but the first, so the text has no blank line at
    // either end.
    for (size_t i = 0; i < plans.size(); ++i)
        if (const std::string fault = PlanFault(plans[i]); !fault.empty())
            faults += (faults.empty() ? "" : "\n") + ("Ground " + std::to_string(i) + ": " + fault);
    return faults;
}

float SurfaceY(const GroundPlan& plan, float x)
{
    const std::vector<Point>& s = plan.surface;
    if (s.empty())
        return 0;
    // Beyond either end the turf carries on level at that end's height.
    if (x <= s.front().x)
        return s.front().y;
    // Takes the first point at or beyond x, so at a wall's exact x the point listed first decides.
    // With a cup from 4 to 5 in turf at -2.5, x 4 gives the rim, -2.5, and x 5 gives the floor,
    // -4.5.
    for (size_t i = 1; i < s.size(); ++i)
        if (x <= s[i].x)
        {
            const Point a = s[i - 1], b = s[i];
            // A stretch this narrow is treated as a wall: the higher end is taken instead of
            // dividing by almost nothing.
            if (b.x - a.x <= 1e-6f)
                return std::max(a.y, b.y);
            // Straight line between the two points: on a bank from (-1.5, -2.5) to (-1, -4), x
            // -1.25 is halfway and gives -3.25.
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
    return s.back().y;
}

float DwarfFootY(const GroundPlan& plan, float x)
{
    // Wider than half a cup, so from a cup's middle the samples reach the turf on both sides. At x
    // 6.7 over a cup from 6 to 7 they run from 6.1 to 7.3 and find the rim past 7.
    constexpr float kStride = 0.6f;
    float y = SurfaceY(plan, x);
    // Samples every 0.05; the small extra on the end bound makes up for rounding in the repeated
    // additions, which could otherwise drop the last sample.
    for (float at = x - kStride; at <= x + kStride + 1e-4f; at += 0.05f)
        y = std::max(y, SurfaceY(plan, at));
    // In the middle of a wide pond the stride finds just the floor. With a pond from 5 to 8 and
    // its rim at -2.5, x 6.7 gives turf at -4, and the water top lifts the feet to -2.65.
    if (plan.water.Used() && x >= plan.water.x0 && x <= plan.water.x1)
        y = std::max(y, plan.waterTop);
    return y;
}

std::string GroundTableText()
{
    std::string text = std::string(GameLiterals::kGroundKeyColumn) + "\t" + GameLiterals::kGroundGroupColumn + "\t" +
                       GameLiterals::kGroundWaterfallColumn;
    const std::vector<GroundPlan>& plans = PlayGroundPlans();
    // Each row brings its own leading line break, so the text ends without one. The tab before the
    // marker is written even when the ground has no waterfall, which keeps three cells in every
    // row.
    for (size_t i = 0; i < plans.size(); ++i)
        text += "\n" + std::to_string(i) + "\t" + std::to_string(plans[i].group) + "\t" +
                (plans[i].waterfall ? GameLiterals::kWaterfallMarker : "");
    return text;
}
} // namespace groundplans

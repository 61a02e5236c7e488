// The play scene's grounds as plain data: each ground's group, its turf outline (left to right,
// the cup's notch cut in), the hole, and where its pond, its two surface zones and its bonus item
// lie. The scene's content and the ground table are both made from this one list.
#pragma once

#include <string>
#include <vector>

namespace groundplans
{
// Where every ground's turf starts and ends (grounds are 20 apart, so the turfs meet), the fill's
// bottom, well below the lowest y the portrait camera shows (-15.8 at home), and the cup.
constexpr float kLeftX = -10.0f;
constexpr float kRightX = 10.0f;
constexpr float kFillBottom = -19.0f;
constexpr float kCupHalfWidth = 0.5f;
constexpr float kCupDepth = 2.0f;
// The hole's area: its top 1.1 under the rim, where a falling ball stops.
constexpr float kHoleAreaBelowRim = 1.4f;
// The wind point (the wind sign's and the perfect hole's zoom's spot) stands this high over the hole.
constexpr float kWindPointOverHole = 2.5f;
// The tee stands on the flat turf at this height on every ground.
constexpr float kTeeGroundY = -2.5f;
// The four dwarfs watch from the turf right of the holes, each on the turf's top at its x.
constexpr int kDwarfCount = 4;
constexpr float DwarfStandX(int dwarf) { return 6.1f + 0.6f * dwarf; }
// A waterfall ground's falls: at the far side, inside the portrait view (8.9 each side of its
// middle), from above the view's top (16.8 before the first shot) down to the turf.
constexpr float kFallsX = 7.4f;
constexpr float kFallsHalfWidth = 0.6f;
constexpr float kFallsTop = 17.5f;

struct Point
{
    float x, y;
};

// A stretch of the field from x0 to x1; unused when x1 <= x0.
struct Span
{
    float x0 = 0, x1 = 0;
    bool Used() const { return x1 > x0; }
};

struct GroundPlan
{
    int group = 0;
    bool waterfall = false;
    // The top of the turf, local to the ground, x rising from kLeftX to kRightX.
    std::vector<Point> surface;
    float holeX = 0, holeY = 0;
    float cupHalfWidth = kCupHalfWidth;
    // The pond: its water fills the dip of the outline between x0 and x1 up to waterTop.
    Span water;
    float waterTop = 0, waterBottom = 0;
    Span zoneA, zoneB;
    bool bonus = false;
    Point bonusAt{0, 0};
};

// The difficulty rows (see docs/Game.md). A row's group roll picks the ground after the one that
// becomes current at its stage, and its wind roll is that current ground's. A beginner's game opens
// with the two flat grounds of group 0, then a pond (third hole) and a light wind on the fourth, so
// that each is met early and once; then the rows reach groups 1-5 and light wind. The stage table
// opens with five stages of group 0 and reaches every group and all three wind levels. The last
// row's last stage lies beyond any reachable stage.
inline constexpr const char* kBeginnerStageText =
    "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n"
    "1\t0\t100\t0\t0\t0\tfirst\t0\t0\t0\n"
    "2\t4\t100\t0\t0\t0\tpond\t0\t0\t0\n"
    "3\t1\t100\t0\t0\t0\tflat\t0\t0\t0\n"
    "4\t1\t60\t2\t40\t3\twind\t100\t0\t0\n"
    "10\t1\t60\t2\t40\t3\teasy\t0\t0\t0\n"
    "20\t1\t40\t2\t30\t3\tbreeze\t10\t0\t0\n"
    "35\t2\t40\t3\t30\t4\twater\t15\t5\t0\n"
    "100000\t3\t40\t4\t30\t5\trest\t15\t10\t5";
inline constexpr const char* kStageText =
    "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n"
    "5\t0\t100\t0\t0\t0\tfirst\t0\t0\t0\n"
    "10\t1\t50\t2\t30\t3\twarm\t10\t0\t0\n"
    "15\t3\t40\t4\t30\t5\twater\t15\t5\t0\n"
    "20\t4\t40\t5\t30\t6\thills\t15\t10\t0\n"
    "30\t6\t40\t7\t30\t8\thigh\t15\t10\t5\n"
    "100000\t7\t35\t8\t35\t9\trest\t15\t15\t10";
// Ground k is entry k (its index and its ground-table row).
const std::vector<GroundPlan>& PlayGroundPlans();
// The tutorial's three grounds (flat, the second lesson's with a pond before its hole) and the map
// scene's three (flat, a pond past each hole that ends the course of a ball overshooting it).
const std::vector<GroundPlan>& TutorialGroundPlans();
const std::vector<GroundPlan>& MapGroundPlans();
// What makes a plan unbuildable, empty for none: an outline without its two ends and the cup's
// four points (or running back), a cup without width or outside the ground, water outside the
// ground or not in a dip of it.
std::string PlanFault(const GroundPlan& plan);
// Every unbuildable plan of the list, each named by its ground number ("Ground 3: ..."), one a
// line; empty when all can be built.
std::string PlansFault(const std::vector<GroundPlan>& plans);
// The surface height at x (the outline's top, the notch and pond dips included).
float SurfaceY(const GroundPlan& plan, float x);
// Where a dwarf's feet rest at x: the highest turf within its stride of x, so that it stands on the
// rim of a cup it is over rather than in it, and on a pond's water top rather than under it.
float DwarfFootY(const GroundPlan& plan, float x);
// The ground table: one row per ground with its group and the waterfall marker.
std::string GroundTableText();
} // namespace groundplans

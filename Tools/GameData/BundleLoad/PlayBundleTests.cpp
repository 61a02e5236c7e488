// The play scene of the written golf bundle, loaded by the player inside this process (see the test
// entry): its stage's ground groups, every ground's index, turf, fill and field markers as the
// stage holds them, and the stage walked over many field changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "Game/Screens/WBManager.h"
#include "ScriptApi/Physics/Physics.h"
#include "Tools/GameData/GroundPlans.h"

using namespace Golf;
using namespace GameLiterals;
using VeltoEngine::Vector3;

namespace
{
// The lowest y the portrait camera shows at a ground's home (its view is 31.6 units tall).
constexpr float kLowestInView = -15.8f;

StageManager& Stage()
{
    GameManager* game = GameManager::instance.Get();
    EXPECT_NE(game, nullptr) << "the play scene did not start";
    return *game->stageManager.Get();
}

} // namespace

TEST(PlayBundle, TheStageHoldsTenGroupsAndEveryGroundItsIndexTurfFillAndMarkers)
{
    ASSERT_NE(GameManager::instance.Get(), nullptr) << "the play scene did not start";
    StageManager& stage = Stage();
    ASSERT_TRUE(stage.groups);
    ASSERT_EQ(stage.groups->get_Length(), 10);
    ASSERT_TRUE(stage.grounds);
    const int32_t count = stage.grounds->get_Length();
    ASSERT_EQ((size_t)count, groundplans::PlayGroundPlans().size()) << "the writer's grounds";
    ASSERT_EQ((size_t)count, WBManager::groundTable.size());

    // Every group a stage row can pick holds a ground.
    for (const Table* table : {&WBManager::beginnerStageTable, &WBManager::stageTable})
        for (size_t row = 0; row < table->size(); ++row)
        {
            const int32_t a = WBManager::CellInt(*table, (int32_t)row, "GroupA");
            const int32_t b = WBManager::CellInt(*table, (int32_t)row, "GroupB");
            const int32_t c = WBManager::CellInt(*table, (int32_t)row, "GroupC");
            const int32_t chanceA = WBManager::CellInt(*table, (int32_t)row, "ChanceA");
            const int32_t chanceB = WBManager::CellInt(*table, (int32_t)row, "ChanceB");
            EXPECT_GT((*stage.groups)[a]->get_Count(), 0) << "row " << row << " group " << a;
            if (chanceB > 0)
            {
                EXPECT_GT((*stage.groups)[b]->get_Count(), 0) << "row " << row << " group " << b;
            }
            if (chanceA + chanceB < 100)
            {
                EXPECT_GT((*stage.groups)[c]->get_Count(), 0) << "row " << row << " group " << c;
            }
        }

    int waterfalls = 0;
    std::map<std::string, int> tagged;
    for (int32_t k = 0; k < count; ++k)
    {
        Ref<GroundInfo> ground = (*stage.grounds)[k];
        ASSERT_TRUE(ground) << k;
        EXPECT_EQ(ground->index, k);
        const std::string* waterfall = WBManager::groundTable[(size_t)k].Find(kGroundWaterfallColumn);
        waterfalls += waterfall && *waterfall == kWaterfallMarker;
        // A parked ground builds its turf when it is first shown.
        Ref<VeltoEngine::GameObject> object = ground->get_gameObject();
        const bool wasActive = object->get_activeSelf();
        object->SetActive(true);
        Ref<System::Array<Ref<Loam2DT_PathTerrain>>> terrains = object->GetComponentsInChildren<Loam2DT_PathTerrain>(true);
        ASSERT_GT(terrains->get_Length(), 0) << "ground " << k << " has no path terrain";
        Ref<Loam2DT_PathTerrain> turf = (*terrains)[0];
        Ref<VeltoEngine::Mesh> mesh = turf->GetMesh();
        ASSERT_TRUE(VeltoEngine::Object::op_Implicit(mesh)) << "ground " << k << " has no mesh";
        Ref<System::Array<Vector3>> vertices = mesh->get_vertices();
        ASSERT_GT(vertices->get_Length(), 0) << k;
        Ref<VeltoEngine::Transform> at = turf->get_transform();
        float lowest = 1e9f;
        for (int32_t i = 0; i < vertices->get_Length(); ++i)
            lowest = std::min(lowest, at->TransformPoint(vertices->Elements()[i]).y);
        EXPECT_LT(lowest, ground->get_transform()->get_position().y + kLowestInView) << "ground " << k << "'s fill";
        EXPECT_TRUE(VeltoEngine::Object::op_Implicit(turf->get_gameObject()->GetComponent<VeltoEngine::PolygonCollider2D>()))
            << "ground " << k << "'s collider";
        // The field's areas, by their tags.
        Ref<System::Array<Ref<VeltoEngine::Collider2D>>> areas = object->GetComponentsInChildren<VeltoEngine::Collider2D>(true);
        std::set<std::string> tags;
        for (int32_t i = 0; i < areas->get_Length(); ++i)
            tags.insert(Cpp((*areas)[i]->get_gameObject()->get_tag()));
        EXPECT_TRUE(tags.count(kTagHole)) << "ground " << k << " has no hole";
        EXPECT_TRUE(tags.count(kTagOut) && tags.count(kTagOutSecond)) << "ground " << k << "'s out areas";
        for (const char* tag : {kTagWater, kTagZoneA, kTagZoneB, kTagBonus})
            tagged[tag] += tags.count(tag) ? 1 : 0;
        EXPECT_TRUE(ground->teePoint && ground->startPoint && ground->windPoint) << k;
        object->SetActive(wasActive);
    }
    EXPECT_GT(waterfalls, 0) << "the ground table marks a waterfall";
    for (const char* tag : {kTagWater, kTagZoneA, kTagZoneB, kTagBonus})
        EXPECT_GT(tagged[tag], 0) << tag << " on no ground";
}

// On every ground the dwarfs stand on the turf where they are, raised or sunk, never inside it;
// over a cup they stand on its rim.
TEST(PlayBundle, TheDwarfsStandOnEachGroundsTurf)
{
    StageManager& stage = Stage();
    ASSERT_TRUE(stage.dwarfManager) << "the stage places no dwarfs";
    DwarfManager& dwarfs = *stage.dwarfManager.Get();
    ASSERT_TRUE(dwarfs.dwarfAnimators);
    ASSERT_EQ(dwarfs.dwarfAnimators->get_Length(), groundplans::kDwarfCount);
    const std::vector<groundplans::GroundPlan>& plans = groundplans::PlayGroundPlans();
    int uneven = 0;
    for (int32_t k = 0; k < stage.grounds->get_Length(); ++k)
    {
        Ref<GroundInfo> ground = (*stage.grounds)[k];
        dwarfs.StandOn(*ground);
        const float base = ground->get_transform()->get_position().y;
        for (int i = 0; i < groundplans::kDwarfCount; ++i)
        {
            const Vector3 feet = (*dwarfs.dwarfAnimators)[i]->get_transform()->get_position();
            const groundplans::GroundPlan& plan = plans[(size_t)k];
            const float x = groundplans::DwarfStandX(i);
            const float turf = groundplans::SurfaceY(plan, x);
            EXPECT_FLOAT_EQ(feet.x, x) << "ground " << k << " dwarf " << i;
            EXPECT_NEAR(feet.y, base + groundplans::DwarfFootY(plan, x), 1e-4f) << "ground " << k << " dwarf " << i;
            EXPECT_GE(feet.y, base + turf - 1e-4f) << "ground " << k << " dwarf " << i << " stands inside the turf";
            if (std::fabs(x - plan.holeX) < plan.cupHalfWidth)
            {
                EXPECT_GT(feet.y, base + plan.holeY - 0.1f) << "ground " << k << " dwarf " << i << " stands in the cup";
            }
            uneven += turf != groundplans::kTeeGroundY;
        }
    }
    EXPECT_GT(uneven, 0) << "no ground raises or sinks the turf under a dwarf";
    dwarfs.StandOn(*stage.CurrentGroundInfo());
}

// The stage walked over 300 field changes from its first two grounds: no ground follows itself, each
// pick is a ground of a group the row in force names, and every group the beginner rows name is
// reached.
TEST(PlayBundle, TheStageWalksOverTheGroundsOfTheGroupsItsRowsName)
{
    ASSERT_NE(GameManager::instance.Get(), nullptr) << "the play scene did not start";
    StageManager& stage = Stage();
    std::set<int32_t> named;
    const Table& rows = WBManager::beginnerStageTable;
    for (size_t row = 0; row < rows.size(); ++row)
    {
        named.insert(WBManager::CellInt(rows, (int32_t)row, "GroupA"));
        if (WBManager::CellInt(rows, (int32_t)row, "ChanceB") > 0)
            named.insert(WBManager::CellInt(rows, (int32_t)row, "GroupB"));
        if (WBManager::CellInt(rows, (int32_t)row, "ChanceA") + WBManager::CellInt(rows, (int32_t)row, "ChanceB") < 100)
            named.insert(WBManager::CellInt(rows, (int32_t)row, "GroupC"));
    }
    // The first ground and the one the new stage prepared after it, then on from that one.
    const auto groupOf = [](int32_t ground) { return WBManager::CellInt(WBManager::groundTable, ground, kGroundGroupColumn); };
    std::set<int32_t> reached = {groupOf(stage.currentGround), groupOf(stage.nextGround)};
    int32_t current = stage.nextGround;
    for (int change = 0; change < 300; ++change)
    {
        stage.PrepareNextField(current);
        const int32_t next = stage.nextGround;
        ASSERT_NE(next, current) << "change " << change;
        const int32_t group = groupOf(next);
        const std::set<int32_t> rowGroups = {stage.groupA, stage.groupB, stage.groupC};
        EXPECT_TRUE(rowGroups.count(group)) << "ground " << next << " of group " << group << " at stage " << stage.stageNumber;
        reached.insert(group);
        current = next;
    }
    EXPECT_EQ(reached, named);
}

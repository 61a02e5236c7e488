// The stage: the first ground, the picks of the next ground, the mends of the loops, the wind and
// the start-point test.
#include "Game/PlaySceneTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/Application/Application.h"

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Vector3;

namespace
{
class StageTest : public PlaySceneTest
{
protected:
    // Grounds 0..n-1 in the given groups; a beginner table of the given rows.
    void Field(const std::vector<int>& groupOfGround, const std::string& stageRows)
    {
        stage->grounds = System::Array<Ref<GroundInfo>>::New((int64_t)groupOfGround.size());
        std::string groundText = "Ground\tGroup\tWaterfall";
        for (size_t i = 0; i < groupOfGround.size(); ++i)
        {
            // Sorted by index at wake-up: put them in reverse.
            (*stage->grounds)[(int32_t)(groupOfGround.size() - 1 - i)] = Ground((int32_t)i);
            groundText += "\n" + std::to_string(i) + "\t" + std::to_string(groupOfGround[i]) + "\t";
        }
        stage->Awake();
        GameTables::ParseTable(groundText, WBManager::groundTable, kGroundKeyColumn);
        GameTables::ParseTable("LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n" + stageRows,
                               WBManager::beginnerStageTable, kStageKeyColumn);
    }
};
} // namespace

TEST_F(StageTest, TheFirstRunPlaysGroundZeroWithoutTheStageInfo)
{
    EXPECT_EQ(ScriptApiTesting::ScriptExceptionOf([&] { Field({0, 0, 1, 1}, "100\t1\t100\t1\t0\t1\t-\t0\t0\t0"); }), "");
    EXPECT_EQ((*stage->grounds)[2]->index, 2);
    Golf::GameManager::firstRun = true;
    stage->NewStage();
    EXPECT_EQ(stage->currentGround, 0);
    EXPECT_FALSE((*ui->elementObjects)[16]->get_activeSelf());
    EXPECT_TRUE(game->ballReady);
    EXPECT_NE(stage->nextGround, 0);
    EXPECT_EQ(aim->dotSetToggle, 0);
    // A normal run opens with a ground of group 0 and shows the stage info.
    Golf::GameManager::firstRun = false;
    stage->NewStage();
    EXPECT_TRUE((*ui->elementObjects)[16]->get_activeSelf());
    EXPECT_LT(stage->currentGround, 2);
}

TEST_F(StageTest, NoGroundFollowsItselfEvenInAGroupOfOne)
{
    TestConsoleCapture console;
    VeltoEngine::Random::set_seed(7);
    // Group 1 holds ground 2 only; group 2 holds ground 3.
    Field({0, 0, 1, 2}, "100\t1\t100\t1\t0\t1\t-\t0\t0\t0");
    stage->NewStage();
    for (int i = 0; i < 40; ++i)
    {
        const int32_t current = stage->nextGround;
        stage->PrepareNextField(current);
        EXPECT_NE(stage->nextGround, current);
    }
    // When the current ground is 2, the next group that has another ground gives it.
    stage->PrepareNextField(2);
    EXPECT_EQ(stage->nextGround, 3);
    // The 20th prepared ground sits at x = 20 n.
    EXPECT_FLOAT_EQ((*stage->grounds)[stage->nextGround]->get_transform()->get_localPosition().x, 20.0f * (float)stage->fieldsPlayed);
}

TEST_F(StageTest, AStageBeyondTheLastRowKeepsTheLastRow)
{
    Field({0, 1, 1, 1}, "1\t1\t100\t1\t0\t1\t-\t0\t0\t0\n2\t1\t100\t1\t0\t1\t-\t0\t0\t100");
    stage->NewStage();
    for (int i = 0; i < 10; ++i)
        stage->PrepareNextField(stage->nextGround);
    EXPECT_EQ(stage->rowIndex, 1);
    EXPECT_EQ(stage->windChance3, 100);
    EXPECT_TRUE(stage->windActive);
    EXPECT_FLOAT_EQ(stage->windForce, 100.0f);
}

TEST_F(StageTest, WithTheDefaultsEveryPickIsGroupOneAndWindless)
{
    Field({0, 1, 1, 1}, "");
    WBManager::beginnerStageTable.clear();
    stage->NewStage();
    for (int i = 0; i < 10; ++i)
    {
        stage->PrepareNextField(stage->nextGround);
        EXPECT_GE(stage->nextGround, 1);
        EXPECT_FALSE(stage->windActive);
    }
}

TEST_F(StageTest, AwayFromTheStart)
{
    Field({0}, "");
    (*stage->grounds)[0]->startPoint->set_position(Vector3(3, 2, 0));
    stage->currentGround = 0;
    struct Case
    {
        Vector3 p;
        bool away;
    };
    const Case cases[] = {{{5.6f, 2, 0}, true}, {{3, -0.6f, 0}, true}, {{3, 1, 0}, true}, {{3, 3, 0}, false}, {{3.5f, 2.5f, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(stage->IsAwayFromStart(c.p), c.away) << c.p.x << "," << c.p.y;
}

TEST_F(StageTest, AfterNFieldChangesTheFieldStopsNearMinusTwentyN)
{
    KeepRegistrationsLinked({&RegisterClass_TimeManager});
    TimeManager* time = Object::Produce<TimeManager>();
    time->Reset();
    time->activeTime.deltaTime = 1.0f / 60.0f;
    SetManagerPtrByIndex(kTimeManagerSlot, time);
    Velto::Material* material = Object::Produce<Velto::Material>();
    material->Reset();
    Track(*material);
    stage->playerMaterial = Wrap<VeltoEngine::Material>(*material);
    stage->cloudMaterialA = stage->cloudMaterialB = stage->playerMaterial;
    stage->cloudLayer = MakeObject("Clouds")->get_transform();
    ::GameObject& sprite = CreateGameObjectWithComponents("BallSprite", "Transform", "SpriteRenderer", nullptr);
    Track(sprite);
    ball->ballSprite = Wrap<VeltoEngine::GameObject>(sprite)->GetComponent<VeltoEngine::SpriteRenderer>();
    Field({0, 1, 1, 1}, "");
    // As in the scene, the grounds wait inactive until the stage places them.
    for (int32_t k = 0; k < stage->grounds->get_Length(); ++k)
        (*stage->grounds)[k]->get_gameObject()->SetActive(false);
    WBManager::beginnerStageTable.clear();
    stage->NewStage();
    for (int n = 1; n <= 3; ++n)
    {
        game->ballReady = false;
        stage->NextField();
        for (int frame = 0; frame < 60 * 8 && !game->ballReady; ++frame)
            Frame();
        ASSERT_TRUE(game->ballReady) << n;
        EXPECT_NEAR(stage->fieldRoot->get_transform()->get_position().x, -20.0f * (float)n, 0.05f) << n;
        // Every ground is played at nearly the same world x.
        EXPECT_NEAR(stage->CurrentGroundInfo()->get_transform()->get_position().x, 0.0f, 0.05f) << n;
        // Only the current and the prepared ground stand in the field: a played one is parked
        // inactive, or its areas would stand over the current ground's tee.
        for (int32_t k = 0; k < stage->grounds->get_Length(); ++k)
        {
            const bool inPlay = k == stage->currentGround || k == stage->nextGround;
            EXPECT_EQ((*stage->grounds)[k]->get_gameObject()->get_activeSelf(), inPlay) << "ground " << k << ", change " << n;
        }
    }
    SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
    DeleteObject(time);
}

// The saved ground comes from a file a user may edit: one the field does not hold continues on
// ground 0 with a warning, a held one is the one continued.
TEST_F(StageTest, ContinuingFromASavedGroundTheFieldDoesNotHoldStartsOnGroundZero)
{
    Field({0, 0, 1}, "100\t1\t100\t1\t0\t1\t-\t0\t0\t0");
    ::GameObject& hud = CreateGameObjectWithComponents("HudC", "Transform", "Animator", nullptr);
    Track(hud);
    ui->hudAnimatorC = Wrap<VeltoEngine::GameObject>(hud)->GetComponent<VeltoEngine::Animator>();
    ::GameObject& sprite = CreateGameObjectWithComponents("BallSprite", "Transform", "SpriteRenderer", nullptr);
    Track(sprite);
    ball->ballSprite = Wrap<VeltoEngine::GameObject>(sprite)->GetComponent<VeltoEngine::SpriteRenderer>();
    const struct
    {
        int32_t saved;
        int32_t continued;
    } cases[] = {{2, 2}, {3, 0}, {-1, 0}, {2147483647, 0}};
    for (const auto& c : cases)
    {
        TestConsoleCapture console;
        SetPref(kPrefSavedGround, c.saved);
        EXPECT_EQ(ScriptApiTesting::ScriptExceptionOf([&] { stage->ContinueStage(); }), "") << c.saved;
        EXPECT_EQ(stage->currentGround, c.continued) << c.saved;
        EXPECT_EQ(console.Contains("is not on the field"), c.saved != c.continued) << c.saved;
    }
}

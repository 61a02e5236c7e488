// The field the rounds meet: refused design tables and their built-in fallbacks, the rolls of a
// late stage, the wind's push on a flying ball and its area's switch, the wind tutorial's run,
// the practice banner, and a ground's path terrain built when it is placed.
#include "Game/GameScript.h"
#include "Game/Gameplay/GroundTerrain.h"
#include "Game/Gameplay/StageTableRules.h"
#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "Game/PlaySceneTestSupport.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Texture/Texture.h"

#include <map>

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
const std::string kStageHeader = "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n";
// The built-in copies the refused tables fall back to.
const std::string kBuiltinGround = "Ground\tGroup\tWaterfall\n0\t0\t\n1\t0\t\n2\t1\tY\n3\t1\t";
const std::string kBuiltinStage = kStageHeader + "100000\t1\t100\t1\t0\t1\t-\t0\t0\t0";

std::optional<std::vector<uint8_t>> Builtin(const std::string& path)
{
    const std::string* text = nullptr;
    if (path == std::string(kResourcePathPrefix) + kGroundTable)
        text = &kBuiltinGround;
    else if (path == std::string(kResourcePathPrefix) + kStageTable || path == std::string(kResourcePathPrefix) + kBeginnerStageTable)
        text = &kBuiltinStage;
    if (!text)
        return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

class FieldTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        WBManager::SetResourceSourceForTests(&Builtin);
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        m_Time->activeTime.deltaTime = 0.02f;
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        ::GameObject& sprite = CreateGameObjectWithComponents("BallSprite", "Transform", "SpriteRenderer", nullptr);
        Track(sprite);
        ball->ballSprite = Wrap<VeltoEngine::GameObject>(sprite)->GetComponent<VeltoEngine::SpriteRenderer>();
    }
    void TearDown() override
    {
        WBManager::SetResourceSourceForTests(nullptr);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        PlaySceneTest::TearDown();
    }
    // Grounds in the given groups, and both stage tables of the given rows.
    void Field(const std::vector<int>& groupOfGround, const std::string& stageRows)
    {
        stage->grounds = System::Array<Ref<GroundInfo>>::New((int64_t)groupOfGround.size());
        std::string groundText = "Ground\tGroup\tWaterfall";
        for (size_t i = 0; i < groupOfGround.size(); ++i)
        {
            (*stage->grounds)[(int64_t)i] = Ground((int32_t)i);
            groundText += "\n" + std::to_string(i) + "\t" + std::to_string(groupOfGround[i]) + "\t";
        }
        GameTables::ParseTable(groundText, WBManager::groundTable, kGroundKeyColumn);
        for (Table* table : {&WBManager::beginnerStageTable, &WBManager::stageTable})
            GameTables::ParseTable(kStageHeader + stageRows, *table, kStageKeyColumn);
    }
    void EndOfFrameFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            m_Calls->Update(kEndOfFrame);
        }
    }
    void TutorialSeen(bool seen)
    {
        VeltoEngine::PlayerPrefs::SetString(ManagedStringNew(kPrefWindTutorial), ManagedStringNew(seen ? kOnMarker : kOffMarker));
    }

    TimeManager* m_Time = nullptr;
};
} // namespace

// Each refused table is logged and replaced by its built-in copy in memory; the rolls then run on
// the copy without an endless re-roll.
TEST_F(FieldTest, RefusedTablesFallBackToTheBuiltInCopies)
{
    TutorialSeen(true);
    const std::string goodStage = "100000\t1\t100\t1\t0\t1\t-\t0\t0\t0";
    const struct Case
    {
        const char* what;
        std::string groundText;
        std::string stageRows;
        const char* fault;
    } cases[] = {
        {"a group outside 0-9", "Ground\tGroup\tWaterfall\n0\t0\t\n1\t12\t", goodStage, "outside 0-9"},
        {"unknown waterfall text", "Ground\tGroup\tWaterfall\n0\t0\tmaybe\n1\t1\t", goodStage, "waterfall"},
        {"an empty ground table", "Ground\tGroup\tWaterfall", goodStage, "no row"},
        {"a group of no grounds", "", "100000\t5\t100\t5\t0\t5\t-\t0\t0\t0", "too few grounds"},
        {"a stage group outside 0-9", "", "100000\t11\t100\t1\t0\t1\t-\t0\t0\t0", "outside 0-9"},
        {"chances past 100", "", "100000\t1\t70\t1\t50\t1\t-\t0\t0\t0", "past 100"},
        {"wind chances past 100", "", "100000\t1\t100\t1\t0\t1\t-\t60\t30\t20", "past 100"},
        {"an empty stage table", "", "", "no row"},
    };
    for (const Case& c : cases)
    {
        Field({0, 0, 1, 1}, c.stageRows);
        if (!c.groundText.empty())
            GameTables::ParseTable(c.groundText, WBManager::groundTable, kGroundKeyColumn);
        if (c.stageRows.empty())
            WBManager::beginnerStageTable.clear(), WBManager::stageTable.clear();
        TestConsoleCapture console;
        EXPECT_EQ(ScriptApiTesting::ScriptExceptionOf([&] {
                      stage->NewStage();
                      for (int i = 0; i < 20; ++i)
                          stage->PrepareNextField(stage->nextGround);
                  }),
                  "")
            << c.what;
        EXPECT_TRUE(console.Contains("refused")) << c.what;
        EXPECT_TRUE(console.Contains(c.fault)) << c.what;
        StageTableRules::GroupSizes sizes;
        EXPECT_EQ(StageTableRules::GroundTableFault(WBManager::groundTable, 4, sizes), "") << c.what;
        EXPECT_EQ(StageTableRules::StageTableFault(WBManager::beginnerStageTable, sizes), "") << c.what;
    }
    // Sound tables are used as they are, without a word.
    Field({0, 0, 1, 1}, goodStage);
    TestConsoleCapture console;
    stage->NewStage();
    EXPECT_FALSE(console.Contains("refused"));
}

// With the stage table in force at stage 30, 1,000 prepared grounds come from the row's groups in
// its proportions, and the wind levels in its chances.
TEST_F(FieldTest, AtStageThirtyTheRowsGroupsAndWindsComeInProportion)
{
    TutorialSeen(true);
    SetPref(kPrefLaunchCount, 6);
    SetPref(kPrefStartStage, 29);
    std::vector<int> groups = {0, 0};
    for (int group : {6, 7, 8})
        groups.insert(groups.end(), 3, group);
    Field(groups, "5\t0\t100\t0\t0\t0\t-\t0\t0\t0\n30\t6\t40\t7\t30\t8\t-\t15\t10\t5\n100000\t7\t35\t8\t35\t6\t-\t15\t15\t10");
    VeltoEngine::Random::set_seed(30);
    stage->NewStage();
    ASSERT_EQ(stage->rowIndex, 1);
    std::map<int, int> picked, levels;
    constexpr int kRolls = 1000;
    for (int i = 0; i < kRolls; ++i)
    {
        stage->stageNumber = 29;
        stage->PrepareNextField(stage->nextGround);
        picked[groups[(size_t)stage->nextGround]] += 1;
        levels[stage->windActive ? (int)(stage->windForce / 25.0f) - 1 : 0] += 1;
    }
    EXPECT_EQ(stage->rowIndex, 1);
    const std::map<int, int> expectedGroups = {{6, 40}, {7, 30}, {8, 30}};
    for (const auto& [group, chance] : expectedGroups)
        EXPECT_NEAR(picked[group] * 100.0 / kRolls, chance, 5.0) << "group " << group;
    const std::map<int, int> expectedLevels = {{1, 15}, {2, 10}, {3, 5}, {0, 70}};
    for (const auto& [level, chance] : expectedLevels)
        EXPECT_NEAR(levels[level] * 100.0 / kRolls, chance, 5.0) << "wind level " << level;
}

// A windy strike switches the wind's area on, a landing or a retry off; on a calm ground neither
// does anything. Inside the area the ball is pushed along the wind: the same throw lands further
// right with wind 100 to the right and further left with it to the left.
TEST_F(FieldTest, TheWindsAreaFollowsTheShotAndItsPushBendsTheFlight)
{
    stage->windZone->set_enabled(false);
    stage->windActive = false;
    stage->EnableWindZone();
    EXPECT_FALSE(stage->windZone->get_enabled());
    stage->windActive = true;
    stage->EnableWindZone();
    EXPECT_TRUE(stage->windZone->get_enabled());
    stage->DisableWindZone();
    EXPECT_FALSE(stage->windZone->get_enabled());

    m_Settings->Awake(0);
    Ref<VeltoEngine::Collider2D> wind = Area("Wind", 10);
    ::Rigidbody2D& body = *static_cast<::Rigidbody2D*>(ball->ballBody->m_CachedPtr);
    auto flight = [&](bool windy, int32_t direction) {
        stage->windForce = windy ? 100.0f : 0.0f;
        stage->windDirection = direction;
        ball->get_transform()->set_position(Vector3(0, 0, 0));
        body.GetBody()->SetTransform(b2Vec2(0, 0), 0);
        ball->ballBody->set_velocity(Vector2(6, 6));
        for (int step = 0; step < 60; ++step)
        {
            ball->OnTriggerStay2D(wind);
            GetBox2DWorld()->Step(0.02f, 8, 3);
        }
        return body.GetBody()->GetPosition().x;
    };
    const float calm = flight(false, 1);
    EXPECT_GT(flight(true, 1), calm + 1.0f);
    EXPECT_LT(flight(true, 0), calm - 1.0f);
    EXPECT_FLOAT_EQ(flight(true, 7), calm) << "an unknown direction adds nothing";
}

// The first windy ground of a save that never saw the tutorial locks aiming, waits 2 s, closes the
// spotlight onto the start point and opens it again, then opens the wind pop-up; closing the
// pop-up stores the preference, and the next windy ground does not run it again.
TEST_F(FieldTest, TheWindTutorialRunsOnceOnTheFirstWindyGround)
{
    Field({0, 0}, "100000\t0\t100\t0\t0\t0\t-\t0\t0\t0");
    stage->currentGround = 0;
    (*stage->grounds)[0]->startPoint->set_position(Vector3(-5, -2, 0));
    TutorialSeen(false);
    stage->SetWind(true, 3);
    EXPECT_TRUE(game->windTutorialOpen);
    EXPECT_TRUE(ui->popupBusy);
    Seconds(1.9f);
    EXPECT_FALSE(windTutorial->spotlightObject->get_activeSelf()) << "the spotlight waits 2 s";
    float smallest = 40.0f;
    int frames = 0;
    for (; frames < 600 && ui->currentPopup != POPUP_TYPE::WIND_TUTORIAL; ++frames)
    {
        EndOfFrameFrames(1);
        smallest = std::min(smallest, windTutorial->spotlight->get_localScale().x);
        if (windTutorial->spotlightObject->get_activeSelf())
        {
            EXPECT_TRUE(game->windTutorialOpen);
        }
    }
    ASSERT_EQ(ui->currentPopup, POPUP_TYPE::WIND_TUTORIAL);
    EXPECT_NEAR(smallest, 4.5f, 1e-3f) << "closes in steps of 0.5 to just under 5";
    EXPECT_NEAR(windTutorial->spotPosition.y, -0.5f, 1e-4f);
    EXPECT_FALSE(windTutorial->spotlightObject->get_activeSelf());
    EXPECT_FALSE(ui->popupBusy);
    ui->ClosePopup();
    Seconds(0.2f);
    EXPECT_FALSE(game->windTutorialOpen);
    Ref<ManagedString> seen = VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefWindTutorial), ManagedStringNew(""));
    EXPECT_EQ(ManagedStringToCpp(seen.Get()), kOnMarker);

    stage->SetWind(true, 1);
    EXPECT_FALSE(game->windTutorialOpen) << "the second windy ground runs no tutorial";
    EXPECT_FALSE(ui->popupBusy);
}

// Practice opens with its banner and, when it ends, hides the banner and the two leaving title
// parts.
TEST_F(FieldTest, PracticeShowsItsBannerThenHidesItAndTheLeavingParts)
{
    Field({0, 0}, "100000\t0\t100\t0\t0\t0\t-\t0\t0\t0");
    stage->currentGround = 0;
    StartOn(stage.Get(), stage->CoInitPracticeMode());
    EXPECT_TRUE(stage->practiceMode);
    Seconds(1.8f);
    EXPECT_FALSE(ui->practiceBanner->get_activeSelf());
    Seconds(0.2f);
    EXPECT_TRUE(ui->practiceBanner->get_activeSelf());
    EXPECT_TRUE(ui->practiceLeaveAnimatorA->get_gameObject()->get_activeSelf());
    Seconds(2.8f);
    EXPECT_FALSE(ui->practiceBanner->get_activeSelf());
    EXPECT_FALSE(ui->practiceLeaveAnimatorA->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(ui->practiceLeaveAnimatorB->get_gameObject()->get_activeSelf());
}

// A ground's path terrain is built when the ground first becomes active: the edge and the fill
// meshes, the fill down to its skirt below the view, and a collider the ball rests on.
TEST_F(FieldTest, AGroundsTerrainIsBuiltWhenItIsPlacedAndHoldsTheBall)
{
    ::GameObject& native = CreateGameObjectWithComponents("Turf", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Track(native);
    Ref<VeltoEngine::GameObject> turf = Wrap<VeltoEngine::GameObject>(native);
    Ref<VeltoEngine::GameObject> root = MakeObject("Ground");
    turf->get_transform()->set_parent(root->get_transform());
    root->SetActive(false);
    Ref<Loam2D_Path> path = turf->AddComponent<Loam2D_Path>();
    path->SetVerts({Vector2(-10, -2.5f), Vector2(2.5f, -2.5f), Vector2(2.5f, -3.7f), Vector2(3.5f, -3.7f), Vector2(3.5f, -2.5f),
                    Vector2(10, -2.5f)});
    Ref<Loam2DT_PathTerrain> terrain = turf->AddComponent<Loam2DT_PathTerrain>();
    terrain->fillMode = Loam2DT_FillMode::FillSkirt;
    terrain->skirtY = -19.0f;
    Ref<Loam2DT_TerrainMaterial> look = MakeObject("Look")->AddComponent<Loam2DT_TerrainMaterial>();
    // The terrain reads its texture's size through the materials' main texture property; the
    // test's graphics stand-ins are put back at its end.
    GfxDevice* device = GetUncheckedGfxDevice();
    GfxDevice* realDevice = GetUncheckedRealGfxDevice();
    ::GameManager* mapper = GetManagerByIndexPtr(kScriptMapperSlot);
    struct Restore
    {
        GfxDevice *device, *realDevice;
        ::GameManager* mapper;
        ~Restore()
        {
            SetGfxDevice(device);
            SetRealGfxDevice(realDevice);
            SetManagerPtrByIndex(kScriptMapperSlot, mapper);
        }
    } restore{device, realDevice, mapper};
    SetShaderTestCaps();
    SetGfxDevice(&ShaderTestDevice());
    SetRealGfxDevice(&ShaderTestDevice());
    SetGLESGpuProgramFactory(&CreateRecordingGpuProgram);
    SetManagerPtrByIndex(kScriptMapperSlot, &ShaderTestScriptMapper());
    GetGlobalShaderState().keywordWordCount = 2;
    static ::Shader* s_Shader = ::Shader::CreateFromText(
        (std::string("Shader \"Turf/Test\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" { } } SubShader { Pass { ") +
         GlesPrograms() + " } } }")
            .c_str());
    auto material = [&] {
        Ref<VeltoEngine::Shader> shader = VeltoEngine::CastObject<VeltoEngine::Shader>(Ref<ManagedObject>(GetScriptingObject(s_Shader)));
        Ref<VeltoEngine::Material> made = ManagedNew<VeltoEngine::Material>(shader);
        Track(*static_cast<Object*>(made->m_CachedPtr));
        Ref<VeltoEngine::Texture2D> texture = ManagedNew<VeltoEngine::Texture2D>(64, 64);
        Track(*static_cast<Object*>(texture->m_CachedPtr));
        made->set_mainTexture(texture);
        return made;
    };
    look->edgeMaterial = material();
    look->fillMaterial = material();
    terrain->terrainMaterial = look;
    Ref<GroundTerrain> builder = root->AddComponent<GroundTerrain>();
    EXPECT_FALSE(builder->built) << "an inactive ground waits";

    root->SetActive(true);
    ASSERT_TRUE(builder->built);
    Ref<VeltoEngine::Mesh> mesh = terrain->GetMesh();
    ASSERT_TRUE(VeltoEngine::Object::op_Implicit(mesh));
    EXPECT_EQ(turf->GetComponent<VeltoEngine::Renderer>()->get_materials()->get_Length(), 2) << "edge and fill";
    Ref<System::Array<Vector3>> vertices = mesh->get_vertices();
    float lowest = 0;
    for (int32_t i = 0; i < vertices->get_Length(); ++i)
        lowest = std::min(lowest, vertices->Elements()[i].y);
    EXPECT_FLOAT_EQ(lowest, -19.0f);
    ASSERT_TRUE(VeltoEngine::Object::op_Implicit(turf->GetComponent<VeltoEngine::PolygonCollider2D>()));

    // A ball dropped on the turf rests on its top, and one dropped over the cup in the cup.
    m_Settings->Awake(0);
    ::Rigidbody2D& body = *static_cast<::Rigidbody2D*>(ball->ballBody->m_CachedPtr);
    // The scene's ball: a circle of 0.2 (its 0.5 under the ball's 0.4 scale).
    static_cast<::CircleCollider2D*>(ball->ballCollider->m_CachedPtr)->SetRadius(0.2f);
    const float radius = 0.2f;
    for (const Vector2f drop : {Vector2f(-5, 0), Vector2f(3, 0)})
    {
        body.GetBody()->SetTransform(b2Vec2(drop.x, drop.y), 0);
        body.GetBody()->SetAwake(true);
        ball->ballBody->set_velocity(Vector2(0, 0));
        for (int step = 0; step < 200; ++step)
            GetBox2DWorld()->Step(0.02f, 8, 3);
        EXPECT_NEAR(body.GetBody()->GetPosition().y, (drop.x < 0 ? -2.5f : -3.7f) + radius, 0.05f) << drop.x;
    }
}

// The ball through a bonus item counts the bonus event in a game and never in practice.
TEST_F(FieldTest, ABonusItemCountsInAGameAndNotInPractice)
{
    Ref<VeltoEngine::Collider2D> bonus = Area("Bonus", 8);
    for (bool practice : {true, false})
    {
        SetPref("AchievementCount30", 0);
        stage->practiceMode = practice;
        ball->OnTriggerEnter2D(bonus);
        EXPECT_EQ(Pref("AchievementCount30"), practice ? 0 : 1) << (practice ? "in practice" : "in a game");
    }
}

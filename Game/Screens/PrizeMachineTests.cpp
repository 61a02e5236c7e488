// The prize machine: the weighted draw's shares, the weights read with the loaded table, a draw
// through its scene objects with the coins, the owned list and the worn costume it saves, the
// character's zoom and sound, and the result with its celebration and share.
#include "Game/GameTestSupport.h"
#include "Game/Screens/PlayCanvasTestSupport.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/ShareManager.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "UI/Controls/Button.h"

using namespace GameTesting;
using namespace GameLiterals;
using namespace Golf;

namespace
{
const char* const kCostumes = "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\tCapsuleRank\tWeight\n"
                              "0\tPlain\t0\t0\t0\t0\t1\t0\n1\tRed\t1\t1\t1\t1\t1\t0.5\n2\tBlue\t1,12\t2\t2\t2\t2\t0.3\n"
                              "3\tGold\t1\t4\t6\t-1\t2\t0.9\n4\tFox\t1\t5\t12\t4\t3\tlots\n5\tFrog\t1\t6\t7\t5\t3\t0.2";

class PrizeTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        WBManager::CreateDefaultUserData();
        ASSERT_TRUE(WBManager::ParseTable(kCostumes, WBManager::costumeTable, kCostumeIdColumn));
        WBManager::SetUserValue(UserRow::OwnedCostumes, "0");
        Ref<VeltoEngine::GameObject> root = MakeObject(kPersistentRootName);
        weights = root->AddComponent<ProbabilityGotchaManager>();
    }
    void TearDown() override
    {
        GotchaManager::instance = nullptr;
        WBManager::costumeTable.clear();
        GameTest::TearDown();
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
    }
    Ref<GotchaManager> Machine()
    {
        TestCanvasMaker maker(m_Objects);
        TestCanvasMaker::GO canvas = maker.Root();
        Ref<GotchaManager> m = Make<GotchaManager>("Gotcha");
        if (!GotchaManager::instance)
            m->Awake();
        m->mainAnimator = maker.AddAnimator(maker.Node("Main", canvas, 0, 0, 1, 1));
        m->secondAnimator = maker.AddAnimator(maker.Node("Second", canvas, 0, 0, 1, 1));
        m->thirdAnimator = maker.AddAnimator(maker.Node("Third", canvas, 0, 0, 1, 1));
        m->drawButton = maker.Node("Draw", canvas, 0, 0, 1, 1);
        m->drawButton->AddComponent<VeltoEngine::UI::Button>();
        m->drawAgainButton = maker.Node("DrawAgain", canvas, 0, 0, 1, 1);
        m->coinsText = Ref<VeltoEngine::Component>(maker.AddText(maker.Node("Coins", canvas, 0, 0, 1, 1), "", 20, VeltoEngine::Color(0, 0, 0, 1)).Get());
        m->nameText = Ref<VeltoEngine::Component>(maker.AddText(maker.Node("Name", canvas, 0, 0, 1, 1), "", 20, VeltoEngine::Color(0, 0, 0, 1)).Get());
        m->capsuleTextures = System::Array<Ref<VeltoEngine::Texture>>::New(0);
        m->newBadge = MakeObject("NewBadge");
        return m;
    }
    Ref<ProbabilityGotchaManager> weights;
    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(PrizeTest, WeightsGiveRunsSharingTheirBoundsAndEachIdItsShare)
{
    Ref<ProbabilityGenerator> g = ManagedNew<ProbabilityGenerator>();
    g->Add(10, 0.5f);
    g->Add(11, 0.0f);
    g->Add(12, 0.3f);
    g->Add(13, 0.2f);
    EXPECT_EQ(g->total, 100);
    struct Case
    {
        int roll, id;
    };
    for (const Case& c : {Case{0, 10}, Case{49, 10}, Case{50, 12}, Case{79, 12}, Case{80, 13}, Case{99, 13}})
        EXPECT_EQ(g->DrawWith(c.roll), c.id) << c.roll;
    int shares[4] = {};
    for (int roll = 0; roll < g->total; ++roll)
        ++shares[g->DrawWith(roll) - 10];
    EXPECT_EQ(shares[0], 50);
    EXPECT_EQ(shares[1], 0) << "weight 0 is never drawn";
    EXPECT_EQ(shares[2], 30);
    EXPECT_EQ(shares[3], 20);
    g->Clear();
    g->Add(1, 0.125f);
    EXPECT_EQ(g->total, 13) << "halves round away from zero";
    g->Clear();
    EXPECT_EQ(g->Draw(), -1);
}

TEST_F(PrizeTest, TheWeightsComeWithTheLoadedTableAndABadRowIsSkipped)
{
    // Started before any table, as on a first launch in the tutorial.
    std::vector<TableRow> saved;
    saved.swap(WBManager::costumeTable);
    weights->LoadWeights();
    EXPECT_FALSE(weights->weightsLoaded);
    EXPECT_EQ(weights->generator->total, 0);
    saved.swap(WBManager::costumeTable);
    // The first draw reads them: 1 (50), 2 (30) and 5 (20); 3 is not offered, 4's weight is no decimal.
    const int32_t id = weights->Draw();
    EXPECT_TRUE(weights->weightsLoaded);
    EXPECT_EQ(weights->generator->total, 100);
    EXPECT_TRUE(id == 1 || id == 2 || id == 5) << id;
}

TEST_F(PrizeTest, ADrawCostsFiveHundredOnlyWhenACostumeIsDrawnAndRecordsItOnce)
{
    Ref<GotchaManager> m = Machine();
    struct Case
    {
        int coins, left;
        bool again;
    };
    for (const Case& c : {Case{520, 20, false}, Case{1000, 500, true}})
    {
        WBManager::SetUserValue(UserRow::Coins, std::to_string(c.coins));
        m->Start();
        m->Draw();
        EXPECT_EQ(m->coins, c.left);
        EXPECT_EQ(WBManager::UserValue(UserRow::Coins), std::to_string(c.left)) << "saved as row 1";
        EXPECT_EQ(m->drawAgainButton->get_activeSelf(), c.again);
        EXPECT_TRUE(m->isDrawing);
        EXPECT_TRUE(GotchaManager::IsOwnedInSave(m->drawnCostumeId));
    }
    // Below the price nothing is drawn and nothing is spent.
    m->SetCoins(499);
    const int32_t before = m->drawnCostumeId;
    m->Draw();
    EXPECT_EQ(m->coins, 499);
    EXPECT_EQ(m->drawnCostumeId, before);
    // An owned costume drawn again changes the owned row not at all and sets no badge.
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0,1,2,5");
    m->SetCoins(500);
    m->Draw();
    EXPECT_FALSE(m->isNewCostume);
    EXPECT_FALSE(m->newBadge->get_activeSelf());
    EXPECT_EQ(WBManager::UserValue(UserRow::OwnedCostumes), "0,1,2,5");
    // Entered from a pause or a quit question that stopped time, the machine runs time again;
    // while time stands a draw, whose clips would not play, spends nothing.
    VeltoEngine::Time::set_timeScale(0.0f);
    Make<GotchaManager>("Entered")->Awake();
    EXPECT_EQ(VeltoEngine::Time::get_timeScale(), 1.0f);
    GotchaManager::instance = m;
    VeltoEngine::Time::set_timeScale(0.0f);
    m->SetCoins(800);
    m->isDrawing = false;
    m->Draw();
    EXPECT_EQ(m->coins, 800);
    EXPECT_FALSE(m->isDrawing);
    VeltoEngine::Time::set_timeScale(1.0f);
    // With no costume to draw the coins stay.
    weights->generator->Clear();
    m->SetCoins(800);
    m->Draw();
    EXPECT_EQ(m->coins, 800);
    // Wearing saves row 5 once.
    EXPECT_TRUE(GotchaManager::SaveDrawResult(2));
    EXPECT_FALSE(GotchaManager::SaveDrawResult(2));
    EXPECT_EQ(WBManager::UserValue(UserRow::CostumeId), "2");
}

namespace
{
bool TriggerSet(const Ref<VeltoEngine::Animator>& animator, const char* trigger)
{
    bool set = false;
    static_cast<::Animator*>(animator->m_CachedPtr)->GetBool(movarin::StringToHash(trigger), set);
    return set;
}
} // namespace

TEST_F(PrizeTest, TheDwarfsZoomStepsTheCameraToTheLastSizeAboveTheAspectsTarget)
{
    Ref<GotchaManager> m = Machine();
    TestCanvasMaker maker(m_Objects);
    m->mainAnimator = maker.AddStateAnimator(maker.Node("Machine", maker.Root(), 0, 0, 1, 1), "PrizeMain", {"Idle", "ZoomDone"});
    m->zoomStep = 0.5f;
    m->zoomStepWait = 0.1f;
    m->zoomTargetSize = 3.0f;
    m->zoomTargetSize16x9 = 2.0f;
    m->zoomTargetSize4x3 = 4.0f;
    Ref<GotchaDwarf> dwarf = Make<GotchaDwarf>("Dwarf");
    dwarf->gotchaManager = m;
    ::GameObject& cameraObject = MakeGameObject("Camera");
    cameraObject.SetTag(5);
    ::Camera& camera = *static_cast<::Camera*>(::GameObject::AddComponentByClassID(cameraObject, ::Camera::kClassID, nullptr));
    camera.SetOrthographic(true);
    struct Case
    {
        float aspect, startSize, endSize;
        bool zoomDone;
    };
    // 16:9 and 4:3 have targets of their own, 16:10 the general one; a camera already below its
    // target stays and fires nothing.
    for (const Case& c : {Case{16.0f / 9.0f, 5.0f, 2.5f, true}, Case{4.0f / 3.0f, 5.0f, 4.5f, true}, Case{1.6f, 5.2f, 3.2f, true},
                          Case{1.6f, 2.9f, 2.9f, false}})
    {
        SCOPED_TRACE(c.aspect);
        static_cast<::Animator*>(m->mainAnimator->m_CachedPtr)->ResetTrigger(movarin::StringToHash("ZoomDone"));
        camera.SetAspect(c.aspect);
        camera.SetOrthographicSize(c.startSize);
        dwarf->StartZoom();
        Seconds(0.05f);
        EXPECT_LT(camera.GetOrthographicSize(), c.startSize + (c.zoomDone ? 0.0f : 0.01f));
        Seconds(3.0f);
        EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), c.endSize);
        EXPECT_EQ(TriggerSet(m->mainAnimator, "ZoomDone"), c.zoomDone);
    }
    dwarf->PlayMachineSound();
    EXPECT_TRUE(Called("SoundManager.PlaySfx(11)"));
}

TEST_F(PrizeTest, TheResultComesWithTheAnimationsEndAndTheShareNamesTheDrawnCostume)
{
    Ref<GotchaManager> m = Machine();
    m->resultPanel = MakeObject("Result");
    m->resultPanel->SetActive(false);
    m->particleRoot = MakeObject("Particles");
    m->drawHint = MakeObject("Hint");
    m->celebration1 = MakeObject("CelebrationA");
    m->celebration2 = MakeObject("CelebrationB");
    for (const Ref<VeltoEngine::GameObject>& go : {m->celebration1, m->celebration2})
        go->SetActive(false);
    WBManager::SetUserValue(UserRow::Coins, "500");
    m->Start();
    m->Draw();
    ASSERT_TRUE(m->isNewCostume);
    m->OnDrawAnimationEnd();
    EXPECT_FALSE(m->isDrawing);
    EXPECT_FALSE(m->drawHint->get_activeSelf());
    EXPECT_TRUE(m->resultPanel->get_activeSelf());
    EXPECT_TRUE(Called("SoundManager.PlaySfx(12)"));
    Seconds(0.6f);
    EXPECT_FALSE(m->celebration1->get_activeSelf()) << "the celebration waits 0.65 s";
    Seconds(0.1f);
    EXPECT_TRUE(m->celebration1->get_activeSelf());
    EXPECT_TRUE(m->celebration2->get_activeSelf());

    Ref<ShareManager> share = Make<ShareManager>("Share");
    if (!ShareManager::Instance)
        share->Awake();
    m->ShareResult();
    Frame();
    m_Calls->Update(kEndOfFrame);
    RunDelayedCalls();
    const std::string expected = "Share.Media(I got the " + StoreManager::CostumeName(m->drawnCostumeId) + " costume in golf!, ";
    bool shared = false;
    for (const std::string& call : GameServiceFakes::Calls())
        shared |= call.rfind(expected, 0) == 0;
    EXPECT_TRUE(shared) << expected;
    EXPECT_EQ(CountServiceCalls("Analytics.SendEvent(3)"), 1);
    ShareManager::Instance = nullptr;
}

// The prize machine: the weighted draw's shares, the weights read with the loaded table, and a draw
// through its scene objects with the coins, the owned list and the worn costume it saves.
#include "Game/GameTestSupport.h"
#include "Game/Screens/PlayCanvasTestSupport.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/WBManager.h"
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

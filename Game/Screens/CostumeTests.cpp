// Costume unlocks through the play events: the counted values, the threshold and equality rows,
// the owned-costume string, and the effects a costume wears.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Screens/Costumes.h"

using namespace GameTesting;
using namespace GameLiterals;
using CostumeRules::Rgba;

namespace
{
// Costumes 0-7; 6 is not offered. Rows 3 and 4 (hole streaks 3 and 5) give 2 and 3, row 5
// (second out area, value 1) gives 4, row 6 (special area) gives -1, row 7 (water, the second
// splash) gives 5, row 9 (total holes 10) gives 6, which is not offered.
const char* const kCostumes = "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\n"
                              "0\tPlain\t0\t0\t0\t0\n1\tRed\t1\t1\t1\t1\n2\tBlue\t3\t2\t2\t2\n3\tGold\t4\t4\t6\t3\n"
                              "4\tFox\t5\t5\t12\t4\n5\tFrog\t7\t6\t7\t5\n6\tHidden\t9\t7\t8\t-1\n7\tLast\t1\t8\t9\t6";
// A -1 stands for no value or no costume. Rows 10 and 11 both name costume 7, at 100 total holes
// and at a score of 50, so either can unlock it.
const char* const kConditions = "Condition\tValue1\tValue2\tValue3\tFormat\tCostumeId\n"
                                "0\t-1\t-1\t-1\t\t-1\n1\t-1\t-1\t-1\t\t-1\n2\t-1\t-1\t-1\t\t-1\n"
                                "3\t3\t-1\t-1\t{0} in a row\t2\n4\t5\t-1\t-1\t{0} in a row\t3\n5\t1\t-1\t-1\tout\t4\n"
                                "6\t-1\t-1\t-1\tspecial\t-1\n7\t2\t-1\t-1\twater\t5\n8\t-1\t-1\t-1\t\t-1\n"
                                "9\t10\t-1\t-1\tholes\t6\n10\t100\t-1\t-1\tholes\t7\n11\t50\t-1\t-1\tscore\t7\n"
                                "12\t80\t-1\t-1\tscore\t-1\n13\t90\t-1\t-1\tscore\t-1\n14\t-1\t-1\t-1\t\t-1";

class CostumeTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        WBManager::CreateDefaultUserData();
        // A failed assertion here keeps the test body from running, so no test works on a
        // half-read table.
        ASSERT_TRUE(WBManager::ParseTable(kCostumes, WBManager::costumeTable, kCostumeIdColumn));
        ASSERT_TRUE(WBManager::ParseTable(kConditions, WBManager::conditionTable, kConditionKeyColumn));
        // Each test starts with only costume 0 owned, which is why the expected strings below
        // begin with "0".
        WBManager::SetUserValue(UserRow::OwnedCostumes, "0");
        conditions = Make<ConditionCostumeManager>("Conditions");
        // Awake is called by hand only if Make has not already left an instance, so it does not
        // run twice.
        if (!ConditionCostumeManager::Instance)
            conditions->Awake();
    }
    void TearDown() override
    {
        // The instance and both tables are static and would otherwise carry over into the next
        // test.
        ConditionCostumeManager::Instance = nullptr;
        WBManager::costumeTable.clear();
        WBManager::conditionTable.clear();
        PlaySceneTest::TearDown();
    }
    std::string Owned() { return WBManager::UserValue(UserRow::OwnedCostumes); }
    // The text must match what CostumeGetPopup::SetCostume records, letter for letter. It counts
    // announcements over the whole test, as nothing here empties the log.
    int Announced(int id) { return CountCalls("CostumeGetPopup.SetCostume(" + std::to_string(id) + ")"); }

    Ref<ConditionCostumeManager> conditions;
};
} // namespace

TEST_F(CostumeTest, AHoleStreakAnnouncesEachThresholdOnceAndAZeroResetsTheRun)
{
    for (int hole = 1; hole <= 6; ++hole)
    {
        // A value of 1 extends the streak by one hole and 0 ends it.
        ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 1);
        EXPECT_EQ(conditions->consecutiveCount, hole);
        // The count stays at 1 for holes 4 to 6, although the streak is still past the threshold
        // of 3. Costume 3 follows the same pattern from hole 5.
        EXPECT_EQ(Announced(2), hole >= 3 ? 1 : 0) << hole;
        EXPECT_EQ(Announced(3), hole >= 5 ? 1 : 0) << hole;
    }
    // Ids are appended in the order they are unlocked, after the 0 from SetUp.
    EXPECT_EQ(Owned(), "0,2,3");
    EXPECT_EQ(std::string(ManagedStringToCpp(VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefNewCostumeBadge)).Get()).c_str()), kOnMarker);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 0);
    EXPECT_EQ(conditions->consecutiveCount, 0);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 1);
    EXPECT_EQ(conditions->consecutiveCount, 1);
    // The new streak is only 1 hole long, so the single announcement from the first run still
    // stands.
    EXPECT_EQ(Announced(2), 1);
}

TEST_F(CostumeTest, EqualityRowsCountLivesAndSplashesPerScene)
{
    // Second out area: 3 minus the lives; row 5 wants 1, so 2 lives unlock and 0 lives do not.
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::SECOND_OUT_AREA, 0);
    EXPECT_EQ(Announced(4), 0);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::SECOND_OUT_AREA, 2);
    EXPECT_EQ(Announced(4), 1);
    // Water: the second splash of this scene's count.
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
    EXPECT_EQ(Announced(5), 0);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
    EXPECT_EQ(Announced(5), 1);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
    // Splashes go on being counted after the unlock. Row 7 wants exactly 2, which 3 no longer
    // equals.
    EXPECT_EQ(conditions->eventCount, 3);
    // A new scene's manager counts from 1 again.
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0");
    // Costume 5 was taken off the owned list above so that it can be announced again. Awake then
    // makes this manager the one that the static CheckCondition counts in.
    Ref<ConditionCostumeManager> next = Make<ConditionCostumeManager>("NextScene");
    next->Awake();
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
    EXPECT_EQ(next->eventCount, 2);
    // The total is 2 because the log spans both managers: one announcement from each.
    EXPECT_EQ(Announced(5), 2);
}

TEST_F(CostumeTest, RowsWithoutACostumeOrNotOfferedNeverAnnounceAndUnknownTypesStop)
{
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::SPECIAL_AREA, 1);
    // Ten holes meet row 9, but its costume 6 has store position -1 and so is not offered. The
    // special area's row fails for another reason: it names no costume.
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::TOTAL_HOLES, 10);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::OUT_AREA, 1);
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::UNUSED_8, 1);
    for (int id = 0; id < 8; ++id)
        EXPECT_EQ(Announced(id), 0) << id;
    EXPECT_EQ(Owned(), "0");
    // Two thresholds met at once record both; the score rows 12 and 13 name no costume.
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::STREAK_SCORE, 95);
    // A score of 95 passes the 50, 80 and 90 of rows 11 to 13, but only row 11 names a costume, so
    // 7 is announced once.
    EXPECT_EQ(Announced(7), 1);
    EXPECT_EQ(Owned(), "0,7");
}

TEST_F(CostumeTest, TheOwnedStringReadsEmptyAsNoneAndKeepsAStoredLeadingComma)
{
    // value() throws when there is no list, so these lines also check that the text was accepted.
    // An empty text is a valid list of nothing, unlike the rejected texts below.
    EXPECT_EQ(CostumeRules::OwnedIds("").value(), std::vector<int32_t>{});
    EXPECT_EQ(CostumeRules::OwnedIds(",5").value(), std::vector<int32_t>{5});
    EXPECT_EQ(CostumeRules::OwnedIds("1,,3").value(), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(CostumeRules::OwnedIds("1,x"));
    // The number is above the int32 maximum of 2147483647 and is rejected, not wrapped round.
    EXPECT_FALSE(CostumeRules::OwnedIds("99999999999"));

    WBManager::SetUserValue(UserRow::OwnedCostumes, "");
    EXPECT_TRUE(CostumeManager::RecordOwned(5));
    EXPECT_EQ(Owned(), "5") << "no empty entry before the first id";
    WBManager::SetUserValue(UserRow::OwnedCostumes, ",5");
    // False means that 5 was owned already, as the empty piece before the comma is skipped. Adding
    // 2 then writes the list anew from its pieces, which turns ",5" into "5,2".
    EXPECT_FALSE(CostumeManager::RecordOwned(5));
    EXPECT_TRUE(CostumeManager::RecordOwned(2));
    EXPECT_EQ(Owned(), "5,2");
    // A damaged owned string ends the check with a logged error; the event's caller goes on.
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0,x");
    // Three holes would reach row 3 and unlock costume 2 if the owned string could be read.
    for (int i = 0; i < 3; ++i)
        ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 1);
    EXPECT_EQ(Owned(), "0,x");
    EXPECT_EQ(Announced(2), 0);
}

TEST_F(CostumeTest, ColourSetsAndEffectIndexes)
{
    EXPECT_EQ(CostumeRules::FirstColour(4), (Rgba{255, 223, 114, 255}));
    EXPECT_EQ(CostumeRules::SecondColour(4), (Rgba{92, 218, 214, 127}));
    // -1 and 12 lie just outside the valid sets 0 to 11, so they catch a bound that is off by one.
    for (int set : {-1, 12, 100})
    {
        EXPECT_EQ(CostumeRules::FirstColour(set), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(CostumeRules::SecondColour(set), (Rgba{255, 255, 255, 255}));
    }
    struct Case
    {
        int index, background, trail;
        float multiplier;
    };
    // The values are index, background, trail and multiplier. Index 6 is the gap inside the range
    // and 15 the first index past its end; both must give no effect.
    for (const Case& c : {Case{0, 2, -1, 0}, Case{2, 2, 8, 2}, Case{6, -1, -1, 0}, Case{8, -1, 2, 1}, Case{11, 6, 5, 2},
                          Case{12, 4, 6, 5}, Case{13, 5, -1, 0}, Case{15, -1, -1, 0}})
    {
        const CostumeRules::Effect e = CostumeRules::EffectOf(c.index);
        EXPECT_EQ(e.background, c.background) << c.index;
        EXPECT_EQ(e.trail, c.trail) << c.index;
        EXPECT_FLOAT_EQ(e.multiplier, c.multiplier) << c.index;
    }

    Ref<CostumeManager> costumes = Make<CostumeManager>("Costumes");
    costumes->particleManager = particles;
    costumes->ballManager = ball;
    costumes->ballEffectParent = MakeObject("BallEffects")->get_transform();
    // Nine slots are needed because EffectOf's highest trail index is 8, for effect 2.
    costumes->ballEffects = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(9);
    // Seven firefly systems fill the nine slots, so slots 7 and 8 repeat 0 and 1. Slot 6, which
    // the checks use, shares its system with no other slot.
    for (int i = 0; i < 9; ++i)
        (*costumes->ballEffects)[i] = (*particles->fireflyEffects)[i % 7];
    // Effect 12 stands for background 4, trail 6 and multiplier 5: the snow, ballEffects[6] and a
    // rate of 5 in the checks below.
    costumes->ApplyEffect(12);
    EXPECT_TRUE(particles->snowEffect->get_gameObject()->get_activeSelf());
    Ref<VeltoEngine::ParticleSystem> trail = (*costumes->ballEffects)[6];
    // The effect is the ball's, which gives it the multiplier as its rate at each shot.
    EXPECT_EQ(ball->ballParticles.Get(), trail.Get());
    EXPECT_FLOAT_EQ(ball->ballParticleRate, 5.0f);
    EXPECT_EQ(trail->get_transform()->get_parent().Get(), costumes->ballEffectParent.Get());
    // The trail is attached but emits nothing yet; the 5 is only stored in the ball manager.
    EXPECT_FLOAT_EQ(trail->get_emissionRate(), 0.0f);
    // Index 6: the colour step has stopped the background, and no trail is attached.
    particles->StopEffect();
    costumes->ApplyEffect(6);
    EXPECT_FALSE(particles->snowEffect->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(ball->ballParticles);
    EXPECT_FLOAT_EQ(ball->ballParticleRate, 5.0f) << "no trail leaves the multiplier as it was";
    // The old trail goes back under the costume manager, so it no longer hangs from the ball's
    // effect parent.
    EXPECT_EQ(trail->get_transform()->get_parent().Get(), costumes->get_transform().Get());
}

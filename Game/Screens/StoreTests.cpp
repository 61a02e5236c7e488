// The costume store and the costume pop-up: the list and count built from the tables, the centred
// costume's state, marks and condition, the owned list with its saves, and an unlock announced
// through the screen controller.
#include <algorithm>

#include "Game/PlaySceneTestSupport.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/Costumes.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "UI/Core/Image.h"
#include "UI/Core/Text.h"

using namespace GameTesting;
using namespace GameLiterals;

namespace
{
using VeltoEngine::Color;
using GO = Ref<VeltoEngine::GameObject>;

// Offered in this order: 0, 1, 2, 4, 5 (3 is not offered). 2 has a challenge condition, 4 a score
// condition, 5 two conditions.
const char* const kCostumes = "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\n"
                              "0\tPlain\t0\t0\t0\t0\n1\tRed\t1\t1\t1\t1\n2\tBlue\t3\t2\t2\t2\n"
                              "3\tGold\t1\t4\t6\t-1\n4\tFox\t9\t5\t12\t3\n5\tFrog\t3,9\t6\t7\t4";
// A value of -1 marks an unused slot. Row 9 holds 50, -1 and 7, so its description depends on how
// -1 is treated. Dropping it fills {0} and {1} with 50 and 7, giving "Sink 50 holes in 7 days",
// while keeping it gives "Sink 50 holes in -1 days". Rows 3 and 9 are the two with a format and a
// costume, so costume 1, on row 1, is locked with nothing to describe.
const char* const kConditions = "Condition\tValue1\tValue2\tValue3\tFormat\tCostumeId\n"
                                "0\t-1\t-1\t-1\t\t-1\n1\t-1\t-1\t-1\t\t-1\n2\t-1\t-1\t-1\t\t-1\n"
                                "3\t3\t-1\t-1\t{0} in a row\t2\n4\t-1\t-1\t-1\t\t-1\n5\t-1\t-1\t-1\t\t-1\n"
                                "6\t-1\t-1\t-1\t\t-1\n7\t-1\t-1\t-1\t\t-1\n8\t-1\t-1\t-1\t\t-1\n"
                                "9\t50\t-1\t7\tSink {0} holes in {1} days\t4\n10\t-1\t-1\t-1\t\t-1\n11\t-1\t-1\t-1\t\t-1\n"
                                "12\t-1\t-1\t-1\t\t-1\n13\t-1\t-1\t-1\t\t-1\n14\t-1\t-1\t-1\t\t-1";

// Fixture with a hand-wired store over the two tables above. It leaves the store hidden and
// unfilled, so a test first calls SetVisible(true), Start or Refresh to load the owned row and
// build the slots.
class StoreTest : public PlaySceneTest
{
protected:
    // The owned and worn rows are written after the default user data, so the tests start from
    // these values and not from the defaults. A failed ASSERT here ends SetUp, and googletest then
    // skips the test body but still runs TearDown.
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        WBManager::CreateDefaultUserData();
        ASSERT_TRUE(WBManager::ParseTable(kCostumes, WBManager::costumeTable, kCostumeIdColumn));
        ASSERT_TRUE(WBManager::ParseTable(kConditions, WBManager::conditionTable, kConditionKeyColumn));
        // Owning 0 and 2 while wearing 2 gives all three states at once: 2 is worn, 0 is owned but
        // not worn, and 1, 4 and 5 are locked.
        WBManager::SetUserValue(UserRow::OwnedCostumes, "0,2");
        WBManager::SetUserValue(UserRow::CostumeId, "2");

        TestCanvasMaker maker(m_Objects);
        GO canvas = maker.Root();
        locked = MakeMaterial();
        store = Make<StoreManager>("Store");
        store->Awake();
        store->storePanel = maker.Node("StorePanel", canvas, 0, 0, 600, 800);
        // The panel starts inactive so that the first SetVisible(true) is a real change. Showing a
        // store that is already shown does not refresh it.
        store->storePanel->SetActive(false);
        GO panel = store->storePanel;
        store->listContent = maker.Node("List", panel, 0, 0, 600, 200);
        // One child more than the offered costumes: it is left as it is.
        for (int i = 0; i < 6; ++i)
        {
            // The slots start inactive and without a costume id, so an active slot with an id
            // proves that building the list reached it.
            GO slot = maker.Node(("Slot" + std::to_string(i)).c_str(), store->listContent, 0, 0, 100, 100);
            Ref<CostumeObject> item = slot->AddComponent<CostumeObject>();
            item->itemImage = maker.AddImage(slot, Color(1, 1, 1, 1));
            item->lockedMaterial = locked;
            slot->SetActive(false);
        }
        store->nameText = maker.AddText(maker.Node("Name", panel, 0, 0, 1, 1), "", 20, Color(0, 0, 0, 1));
        store->countText = maker.AddText(maker.Node("Count", panel, 0, 0, 1, 1), "", 20, Color(0, 0, 0, 1));
        // The three colours differ in red and in green, so one channel identifies the state. Red
        // is 1 for worn, 0 for owned and 0.5 for locked; green is 0, 1 and 0.5. The count's colour
        // tag is expected in this current colour too.
        store->currentColour = Color(1, 0, 0, 1);
        store->ownedColour = Color(0, 1, 0, 1);
        store->lockedColour = Color(0.5f, 0.5f, 0.5f, 1);
        store->wearButton = maker.Node("Wear", panel, 0, 0, 1, 1);
        store->shareButton = maker.Node("Share", panel, 0, 0, 1, 1);
        store->challengeLockPanel = maker.Node("ChallengeLock", panel, 0, 0, 1, 1);
        store->scoreLockPanel = maker.Node("ScoreLock", panel, 0, 0, 1, 1);
        store->conditionText = maker.AddText(maker.Node("Condition", store->scoreLockPanel, 0, 0, 1, 1), "", 20, Color(0, 0, 0, 1));
        store->pictureFrame = maker.Node("PictureFrame", panel, 0, 0, 1, 1);
        store->pictureImage = maker.AddImage(maker.Node("Picture", store->pictureFrame, 0, 0, 1, 1), Color(1, 1, 1, 1));
        store->challengeMark = maker.Node("ChallengeMark", panel, 0, 0, 1, 1);
        store->scoreMark = maker.Node("ScoreMark", panel, 0, 0, 1, 1);
        store->scoreMarkGraphic = Ref<VeltoEngine::UI::Graphic>(maker.AddImage(store->scoreMark, Color(1, 1, 1, 1)).Get());
        store->lockedMaterial = locked;
        store->centerPreview = maker.Node("CenterPreview", panel, 0, 0, 1, 1);
        store->centerImage = maker.AddImage(store->centerPreview, Color(1, 1, 1, 1));
    }
    // The singletons and the tables are static and outlive a test. They are reset here so that the
    // next test does not find this one's objects or rows.
    void TearDown() override
    {
        StoreManager::instance = nullptr;
        CostumeGetPopup::Instance = nullptr;
        WBManager::costumeTable.clear();
        WBManager::conditionTable.clear();
        PlaySceneTest::TearDown();
    }
    // The tests recognise the locked look by comparing material pointers, so the slots and the
    // store must share the single material made here.
    Ref<VeltoEngine::Material> MakeMaterial()
    {
        Velto::Material* material = Object::Produce<Velto::Material>();
        material->Reset();
        Track(*material);
        return Ref<VeltoEngine::Material>(static_cast<VeltoEngine::Material*>(GetScriptingObject(material)));
    }
    // Looks the slot up by costume id, not by list position: costume 4 sits at position 3. A
    // missing id is reported with its number, but the expectation is not fatal and the returned
    // reference is then empty.
    GO Slot(int32_t id)
    {
        GO slot;
        EXPECT_TRUE(store->itemsById->TryGetValue(id, slot)) << id;
        return slot;
    }
    std::string Text(const Ref<VeltoEngine::UI::Text>& text) { return ManagedStringToCpp(text->get_text().Get()).c_str(); }
    // FF0000FF is currentColour (1, 0, 0, 1) in hex. The 5 counts the offered costumes, not the
    // six table rows, because costume 3 has store position -1. It therefore fits kCostumes but not
    // a test that loads another table.
    std::string Count(int owned) { return "<color=#FF0000FF>" + std::to_string(owned) + "</color> / 5"; }

    Ref<StoreManager> store;
    Ref<VeltoEngine::Material> locked;
};
} // namespace

TEST_F(StoreTest, ShowingBuildsTheListInStoreOrderAndCentresTheWornCostume)
{
    store->SetVisible(true);
    ASSERT_TRUE(store->storePanel->get_activeSelf());
    Ref<VeltoEngine::Transform> list = store->listContent->get_transform();
    // Positions 0 to 4 belong to costumes 0, 1, 2, 4 and 5, so index and id part ways after 2.
    const int32_t order[] = {0, 1, 2, 4, 5};
    for (int32_t j = 0; j < 5; ++j)
    {
        Ref<CostumeObject> item = list->GetChild(j)->get_gameObject()->GetComponent<CostumeObject>();
        EXPECT_EQ(item->costumeId, order[j]);
        EXPECT_TRUE(list->GetChild(j)->get_gameObject()->get_activeSelf());
        const bool owned = order[j] == 0 || order[j] == 2;
        // Compares two truths, so it fails both when a locked costume lacks the material and when
        // an owned one has it.
        EXPECT_EQ(item->itemImage->get_material().Get() == locked.Get(), !owned) << "locked material on costume " << order[j];
    }
    EXPECT_FALSE(list->GetChild(5)->get_gameObject()->get_activeSelf()) << "a spare child stays as it was";
    EXPECT_EQ(Text(store->countText), Count(2));
    EXPECT_EQ(store->centerItem.Get(), Slot(2).Get());
    EXPECT_EQ(store->get_currentCostumeId(), 2);
    EXPECT_EQ(Text(store->nameText), "Blue");
    EXPECT_EQ(store->nameText->get_color().r, 1.0f) << "the worn costume's name in the current colour";
    EXPECT_TRUE(store->wearButton->get_activeSelf());
    EXPECT_FALSE(Slot(2)->GetComponentInChildren<VeltoEngine::UI::Image>()->get_enabled()) << "the centred slot's own image gives way to the large one";
    EXPECT_TRUE(Called("SoundManager.PlaySfx(9)"));

    // Showing again does not refresh; hiding and showing does.
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0,2,4");
    // The owned row now lists three costumes, but the store keeps the list it loaded, so the count
    // stays at 2. After a hide and a show it reads the row again and gives 3.
    store->SetVisible(true);
    EXPECT_EQ(Text(store->countText), Count(2));
    store->SetVisible(false);
    // Hiding twice checks that the second call does not toggle the panel back on.
    store->SetVisible(false);
    EXPECT_FALSE(store->storePanel->get_activeSelf());
    store->SetVisible(true);
    EXPECT_EQ(Text(store->countText), Count(3));
}

TEST_F(StoreTest, TheCentredCostumeShowsItsStateAndCondition)
{
    store->SetVisible(true);
    struct Case
    {
        int32_t id;
        bool wear, challengeLock, scoreLock, challengeMark, scoreMark;
        const char* condition;
        const char* sound;
    };
    // 5 has two conditions: no lock panel and no condition text.
    for (const Case& c : {Case{0, true, false, false, false, false, "", "SoundManager.PlaySfx(9)"},
                          Case{4, false, false, true, false, true, "Sink 50 holes in 7 days", "SoundManager.PlaySfx(8)"},
                          Case{1, false, false, false, false, false, "", "SoundManager.PlaySfx(8)"},
                          Case{5, false, false, false, false, false, "", "SoundManager.PlaySfx(8)"}})
    {
        // Blanked first so that any text found afterwards was written by this centring. Otherwise
        // the sentence of costume 4 could still be there when 1 and 5 are checked.
        store->conditionText->set_text(ManagedStringNew(""));
        // Showing the store has already played sound 9 for the worn costume. Without clearing the
        // log, the case of costume 0 would pass on that earlier call.
        GameCallLog::Clear();
        store->SetCenterObject(Slot(c.id));
        EXPECT_EQ(store->wearButton->get_activeSelf(), c.wear) << c.id;
        EXPECT_EQ(store->shareButton->get_activeSelf(), c.wear) << c.id;
        EXPECT_EQ(store->challengeLockPanel->get_activeSelf(), c.challengeLock) << c.id;
        EXPECT_EQ(store->scoreLockPanel->get_activeSelf(), c.scoreLock) << c.id;
        EXPECT_EQ(store->challengeMark->get_activeSelf(), c.challengeMark) << c.id;
        EXPECT_EQ(store->scoreMark->get_activeSelf(), c.scoreMark) << c.id;
        EXPECT_EQ(Text(store->conditionText), c.condition) << c.id;
        EXPECT_TRUE(Called(c.sound)) << c.id;
        EXPECT_EQ(store->nameText->get_color().g, c.id == 0 ? 1.0f : 0.5f) << "owned (not worn) or locked colour of " << c.id;
    }
    // Of the four cases, costume 4 alone showed the score mark. Its graphic still has the locked
    // material after 1 and 5 have been centred.
    EXPECT_EQ(store->scoreMarkGraphic->get_material().Get(), locked.Get());
    // A challenge costume that is not owned.
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0");
    // Costume 2 was worn, so the worn row moves to 0 together with the owned row; otherwise the
    // player would wear a costume they do not own. The Refresh below is needed because the store
    // would go on using its loaded list, in which 2 is owned.
    WBManager::SetUserValue(UserRow::CostumeId, "0");
    store->Refresh();
    store->SetCenterObject(Slot(2));
    EXPECT_TRUE(store->challengeLockPanel->get_activeSelf());
    EXPECT_TRUE(store->challengeMark->get_activeSelf());
}

TEST_F(StoreTest, UnlockingAddsOnceAndSavesAndTheOwnedRowReadsEmptyAsNone)
{
    store->SetVisible(true);
    // An owned costume: nothing changes and nothing is saved (a save would rewrite row 6).
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0");
    // The loaded list still holds 0 and 2 while the row now says "0". A save would write "0,2", so
    // an unchanged row proves that the call stopped at the ownership check.
    store->UnlockCostume(2);
    EXPECT_EQ(WBManager::UserValue(UserRow::OwnedCostumes), "0");
    // A new one is appended, saved, counted and becomes the current slot.
    store->SetCenterObject(Slot(4));
    store->UnlockCostume(4);
    // The row read "0" just before, yet 2 is back: the save writes the whole loaded list, 0 and 2
    // plus the new 4, and does not append to the stored row.
    EXPECT_EQ(WBManager::UserValue(UserRow::OwnedCostumes), "0,2,4");
    EXPECT_EQ(Text(store->countText), Count(3));
    EXPECT_EQ(store->get_currentCostumeId(), 4);
    EXPECT_TRUE(store->wearButton->get_activeSelf());
    EXPECT_FALSE(store->scoreLockPanel->get_activeSelf());
    EXPECT_EQ(store->nameText->get_color().r, 1.0f);

    struct Case
    {
        const char* row;
        const char* owned;
        int count;
    };
    // Empty pieces between commas are dropped: ",5" gives one id and "1,,2" gives two. An empty
    // row gives an empty list, not one blank id, and costume 0 is not added to it.
    for (const Case& c : {Case{"", "", 0}, Case{",5", "5", 1}, Case{"1,,2", "1,2", 2}})
    {
        WBManager::SetUserValue(UserRow::OwnedCostumes, c.row);
        store->Refresh();
        EXPECT_EQ(std::string(ManagedStringToCpp(store->GetOwnedCostumesString().Get()).c_str()), c.owned) << c.row;
        EXPECT_EQ(store->ownedIds->get_Count(), c.count) << c.row;
    }
}

TEST_F(StoreTest, TheCentredPreviewGrowsInFourSteps)
{
    store->SetVisible(true);
    Ref<VeltoEngine::Transform> preview = store->centerPreview->get_transform();
    // One step a frame (the wait is far below a frame): the scales it passes through, in order.
    std::vector<float> scales{preview->get_localScale().x};
    // Eight frames are more than the three changes need, so a scale that went on changing would
    // add a fifth entry. Repeated values are skipped, which keeps the check independent of the
    // frame on which a step lands.
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        if (preview->get_localScale().x != scales.back())
            scales.push_back(preview->get_localScale().x);
    }
    // Must be fatal, because the lines below index four entries.
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_NEAR(scales[0], 0.7f, 1e-5f);
    EXPECT_NEAR(scales[1], 0.805f, 1e-5f);
    EXPECT_NEAR(scales[2], 0.91f, 1e-5f);
    // The steps add 0.105: 0.7, 0.805, 0.91. One more would give 1.015, so the last one has to
    // stop at 1.
    EXPECT_NEAR(scales[3], 1.0f, 1e-5f);
    EXPECT_EQ(preview->get_localScale().z, 0.0f);
}

TEST_F(StoreTest, AnUnlockIsAnnouncedByThePopupAndOwnedEvenWhenThePopupIsRefused)
{
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0");
    // Start refreshes without opening the panel, so the unlocks below reach a store that is loaded
    // but hidden.
    store->Start();
    TestCanvasMaker maker(m_Objects);
    Ref<CostumeGetPopup> popup = costumePopup;
    GO panel = popup->popupPanel->get_gameObject();
    popup->nameText = maker.AddText(maker.Node("Name", panel, 0, 0, 1, 1), "", 20, Color(0, 0, 0, 1));
    popup->conditionText = maker.AddText(maker.Node("Condition", panel, 0, 0, 1, 1), "", 20, Color(0, 0, 0, 1));
    // A second pop-up removes itself.
    Ref<CostumeGetPopup> second = Make<CostumeGetPopup>("CostumeGet2");
    second->Awake();
    EXPECT_EQ(CostumeGetPopup::Instance.Get(), popup.Get());

    Ref<ConditionCostumeManager> conditions = Make<ConditionCostumeManager>("Conditions");
    conditions->Awake();
    // Three reports of 1 reach the 3 in row 3's first value, and that row's last column names
    // costume 2 as the prize.
    for (int i = 0; i < 3; ++i)
        ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 1);
    EXPECT_EQ(popup->costumeId, 2);
    EXPECT_EQ(Text(popup->nameText), "Blue");
    EXPECT_EQ(Text(popup->conditionText), "3 in a row") << "row 3's description with all its values";
    EXPECT_EQ(ui->currentPopup, 11);
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_EQ(panel->get_transform()->GetSiblingIndex(), panel->get_transform()->get_parent()->get_childCount() - 1) << "drawn on top";
    EXPECT_TRUE(Called("SoundManager.PlaySfx(12)"));
    EXPECT_TRUE(store->IsOwned(2));
    EXPECT_EQ(WBManager::UserValue(UserRow::OwnedCostumes), "0,2");
    // Its description keeps the not-used values, which the store leaves out.
    EXPECT_EQ(CostumeGetPopup::BuildConditionText(4), "Sink 50 holes in -1 days");
    EXPECT_EQ(CostumeGetPopup::BuildConditionText(5), "") << "two conditions describe nothing";

    // A busy screen controller refuses the pop-up: the costume is owned all the same.
    ui->ClosePopup();
    ui->popupBusy = true;
    // One report of 50 meets row 9's first value at once, which unlocks costume 4.
    ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE::TOTAL_HOLES, 50);
    EXPECT_EQ(Text(popup->conditionText), "3 in a row") << "the pop-up did not show again";
    EXPECT_TRUE(store->IsOwned(4));
    EXPECT_EQ(WBManager::UserValue(UserRow::OwnedCostumes), "0,2,4");
    // StoreTest's own TearDown resets the store's and the pop-up's singletons but not this one, so
    // the test that made it lets it go.
    ConditionCostumeManager::Instance = nullptr;
}

// The marked range is inclusive. Costumes 38 and 44 are offered as the neighbours just outside it,
// 39 and 43 as its two ends, and 40 as an owned one inside it.
TEST_F(StoreTest, CostumesThirtyNineToFortyThreeCarryTheSpecialMarkInTheListAndTheCentre)
{
    // Offered in this order: 0, 38, 39, 40, 43, 44; the others are not offered. 40 is owned.
    const int32_t offered[] = {0, 38, 39, 40, 43, 44};
    std::string table = "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\n";
    for (int32_t id = 0; id <= 44; ++id)
    {
        // The index in offered becomes the store position, so 40 gets 3, while an id that is not
        // found gets -1 and stays out of the list.
        const int32_t* at = std::find(std::begin(offered), std::end(offered), id);
        const int32_t position = at == std::end(offered) ? -1 : int32_t(at - std::begin(offered));
        table += std::to_string(id) + "\tC" + std::to_string(id) + "\t1\t0\t0\t" + std::to_string(position) + (id < 44 ? "\n" : "");
    }
    WBManager::costumeTable.clear();
    ASSERT_TRUE(WBManager::ParseTable(table, WBManager::costumeTable, kCostumeIdColumn));
    WBManager::SetUserValue(UserRow::OwnedCostumes, "0,40");
    WBManager::SetUserValue(UserRow::CostumeId, "0");
    TestCanvasMaker maker(m_Objects);
    Ref<VeltoEngine::Transform> list = store->listContent->get_transform();
    // Six costumes now fill all six slots, so none is spare. The marks are attached before the
    // store is shown, because building the list is what switches them on or off.
    for (int32_t j = 0; j < 6; ++j)
    {
        Ref<CostumeObject> item = list->GetChild(j)->get_gameObject()->GetComponent<CostumeObject>();
        GO mark = maker.Node("Special", list->GetChild(j)->get_gameObject(), 0, 0, 10, 10);
        // Not an image: the slot's first image is its costume picture.
        item->specialMark = Ref<VeltoEngine::UI::Graphic>(maker.AddText(mark, "*", 10, Color(1, 1, 1, 1)).Get());
        mark->SetActive(false);
    }
    GO centreMark = maker.Node("CenterSpecial", store->centerPreview, 0, 0, 10, 10);
    store->specialMark = Ref<VeltoEngine::UI::Graphic>(maker.AddText(centreMark, "*", 10, Color(1, 1, 1, 1)).Get());
    centreMark->SetActive(false);

    auto listMark = [&](int32_t id) { return Slot(id)->GetComponent<CostumeObject>()->specialMark; };
    auto shown = [&](int32_t id) { return listMark(id)->get_gameObject()->get_activeSelf(); };
    store->SetVisible(true);
    for (int32_t id : offered)
        EXPECT_EQ(shown(id), id >= 39 && id <= 43) << "list mark of " << id;
    EXPECT_FALSE(centreMark->get_activeSelf()) << "costume 0 is centred";
    EXPECT_EQ(listMark(39)->get_material().Get(), locked.Get()) << "a locked costume's list mark is drawn locked";
    EXPECT_EQ(listMark(40)->get_material().Get(), nullptr);

    struct Case
    {
        int32_t centred;
        bool centreShown;
        bool centreLocked;
    };
    for (const Case& c : {Case{39, true, true}, Case{40, true, false}, Case{44, false, false}, Case{43, true, true}})
    {
        store->SetCenterObject(Slot(c.centred));
        EXPECT_EQ(centreMark->get_activeSelf(), c.centreShown) << c.centred;
        // The material matters just while the mark is visible, so nothing is required of it for
        // costume 44.
        if (c.centreShown)
        {
            EXPECT_EQ(store->specialMark->get_material().Get() == locked.Get(), c.centreLocked) << c.centred;
        }
        // The centred costume's list mark gives way to the large one and must return when another
        // is centred. With 40 centred, for example, the mark of 39 shows again.
        for (int32_t id : offered)
            EXPECT_EQ(shown(id), id >= 39 && id <= 43 && id != c.centred) << "list mark of " << id << " with " << c.centred << " centred";
    }
    // Unlocking the centred special costume draws both of its marks plainly.
    store->SetCenterObject(Slot(39));
    // Costume 39 is already centred when it is unlocked, so both marks must lose the locked
    // material without a new centring.
    store->UnlockCostume(39);
    EXPECT_EQ(store->specialMark->get_material().Get(), nullptr);
    EXPECT_EQ(listMark(39)->get_material().Get(), nullptr);
    EXPECT_TRUE(centreMark->get_activeSelf());
}

TEST_F(StoreTest, TheCostumePopupsExitClipHidesItsPanelAtItsEnd)
{
    // As the bundle wires it: the panel under the manager's object, whose animator plays the
    // pop-up's clips and whose exit's last event reaches the manager.
    TestCanvasMaker maker(m_Objects);
    Ref<CostumeGetPopup> popup = costumePopup;
    GO panel = popup->popupPanel->get_gameObject();
    panel->get_transform()->set_parent(popup->get_transform());
    popup->animator = maker.AddStateAnimator(popup->get_gameObject(), screenclips::kCostumePopupController,
                                             {"Idle", screenclips::kPopupShow, screenclips::kPopupHide});
    // Runs the game's frame and then steps the animators by hand at 1/60 second, prepare before
    // evaluate. 30 frames are thus half a second of clip time.
    auto animated = [&](int frames) {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            GetAnimatorManager()->UpdatePrepare(1 / 60.0f, 1.0f, 1 / 60.0f);
            GetAnimatorManager()->UpdateEvaluate(1 / 60.0f, 1.0f, 1 / 60.0f);
        }
    };
    // Lets the animator settle in its first state before the show is requested.
    animated(2);
    CostumeGetPopup::Show();
    animated(30);
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_NEAR(panel->get_transform()->get_localScale().x, 1.0f, 0.01f) << "it swelled in";
    CostumeGetPopup::Hide();
    // After 12 frames, 0.2 seconds, the panel is shrinking but still active, so Hide itself does
    // not switch it off. The event at the clip's end does, within the 20 frames that follow.
    animated(12);
    EXPECT_TRUE(panel->get_activeSelf()) << "still going";
    EXPECT_LT(panel->get_transform()->get_localScale().x, 1.0f);
    animated(20);
    EXPECT_FALSE(panel->get_activeSelf()) << "the exit's end hid the panel";
    // It comes back the next time.
    CostumeGetPopup::Show();
    // The exit left the panel inactive and shrunk, so a second show has to restore both its active
    // state and its full scale.
    animated(30);
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_NEAR(panel->get_transform()->get_localScale().x, 1.0f, 0.01f);
}

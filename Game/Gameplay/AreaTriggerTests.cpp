// The store's centre area and a cloud's checker, told of contacts the way the engine tells them.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Gameplay/AreaTriggers.h"
#include "Game/Screens/StoreManager.h"

using namespace GameTesting;

namespace
{
class AreaTriggerTest : public PlaySceneTest
{
protected:
    void TearDown() override
    {
        // The instance is static and outlives the fixture, so it is cleared before the base class
        // takes the scene down; otherwise the next test would start with this one's store.
        StoreManager::instance = nullptr;
        PlaySceneTest::TearDown();
    }
};
} // namespace

TEST_F(AreaTriggerTest, TheLastSlotReportedInAStepIsCentredAlsoWhileTheStoreIsHidden)
{
    Ref<StoreManager> store = Make<StoreManager>("Store");
    store->storePanel = MakeObject("StorePanel");
    // The panel is hidden before the contacts, so the check at the end shows that reporting a slot
    // does not depend on the store being visible.
    store->storePanel->SetActive(false);
    StoreManager::instance = store;
    Ref<CenterArea> centre = Make<CenterArea>("Centre");
    Ref<VeltoEngine::Collider2D> first = Area("Slot1", -1);
    Ref<VeltoEngine::Collider2D> second = Area("Slot2", -1);
    centre->OnTriggerEnter2D(first);
    // Both slots enter with no frame between them; the later report replaces the earlier one, so
    // the centred item is Slot2.
    centre->OnTriggerEnter2D(second);
    EXPECT_EQ(store->centerItem.Get(), second->get_gameObject().Get());
}

TEST_F(AreaTriggerTest, ACloudBurstsOnceForTheBallAndIgnoresOtherTags)
{
    Ref<CloudInfo> cloud = Make<CloudInfo>("Cloud");
    cloud->anchor = MakeObject("Anchor")->get_transform();
    cloud->anchor->set_position(VeltoEngine::Vector3(4, 6, 0));
    cloud->effect = MakeObject("Burst")->get_transform();
    cloud->effect->get_gameObject()->SetActive(false);
    Ref<CloudChecker> checker = Make<CloudChecker>("Checker");
    checker->cloud = cloud;

    // The tag comparison fails here, so the checker returns before the burst and stays active for
    // the ball.
    checker->OnTriggerEnter2D(Area("Water", 5));
    EXPECT_FALSE(cloud->effect->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(checker->get_gameObject()->get_activeSelf());

    checker->OnTriggerEnter2D(ball->ballCollider);
    EXPECT_TRUE(cloud->effect->get_gameObject()->get_activeSelf());
    EXPECT_EQ(cloud->effect->get_transform()->get_position(), VeltoEngine::Vector3(4, 6, 0));
    EXPECT_EQ(CountCalls("SoundManager.PlaySfx(24)"), 1);
    EXPECT_FALSE(checker->get_gameObject()->get_activeSelf()) << "an inactive checker hears no second contact";
    // The checker is already inactive, so the effect has to go away without its help, within 1.6
    // seconds of the burst.
    Seconds(1.6f);
    EXPECT_FALSE(cloud->effect->get_gameObject()->get_activeSelf());
}

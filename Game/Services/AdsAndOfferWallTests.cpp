// Interstitials and offer-wall placements against their stand-ins: the start-up caching, showing
// now or once cached, the focus rule, and the placements' table, content paths and handlers.
#include <gtest/gtest.h>

#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/InterstitialManager.h"
#include "Game/Services/OfferWallManager.h"
#include "Platform/Services/InterstitialKitFake.h"
#include "Platform/Services/NativeNotifications.h"
#include "Platform/Services/OfferWallFake.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Application/Application.h"
#include "UI/EventSystem/EventSystem.h"

using namespace Golf;
using namespace GameTesting;

namespace
{

// Builds the managed string array that the managers' name fields take, keeping the order of the
// list, which the expected call lists depend on.
Ref<System::Array<Ref<ManagedString>>> Names(std::initializer_list<const char*> names)
{
    Ref<System::Array<Ref<ManagedString>>> array = System::Array<Ref<ManagedString>>::New((int32_t)names.size());
    int32_t i = 0;
    for (const char* name : names)
        array->Elements()[i++] = S(name);
    return array;
}

// Gives the tests a fresh time manager, so waits and the time scale start from a known state, and
// clears the managers' static instances before and after each test. The offer-wall tests build on
// it.
class AdsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        // Both instances are static, and a manager that finds one already set gives way to it, so
        // a left-over instance would keep a test's own manager from taking the role.
        InterstitialManager::Instance = nullptr;
        OfferWallManager::Instance = nullptr;
    }
    void TearDown() override
    {
        InterstitialManager::Instance = nullptr;
        OfferWallManager::Instance = nullptr;
        Golf::GameManager::instance = nullptr;
        // The slot is emptied before the object is deleted, so the manager table does not point to
        // a destroyed time manager.
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        GameTest::TearDown();
    }
    // The calls of one stand-in (by prefix) since the last reset, in order.
    static std::vector<std::string> CallsOf(const std::string& prefix)
    {
        std::vector<std::string> calls;
        // A reverse search limited to position 0 can match only at the start of the text, so this
        // is a plain "starts with" test.
        for (const std::string& call : GameServiceFakes::Calls())
            if (call.rfind(prefix, 0) == 0)
                calls.push_back(call);
        return calls;
    }
    // The whole text has to match, including arguments and any result, so a call recorded with
    // another location or answer does not count.
    static bool Logged(const std::string& call)
    {
        const auto& calls = GameServiceFakes::Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    static bool Spinner() { return NativeNotifications::IsSpinnerShown(); }

    TimeManager* m_Time = nullptr;
};

TEST_F(AdsTest, StartCachesEachLocationInOrderThenSetsTheKitsOptions)
{
    Ref<InterstitialManager> ads = Make<InterstitialManager>("Ads");
    // Awake runs by hand only if creating the component has not already set the instance, so it
    // does not run twice on the same object.
    if (!InterstitialManager::Instance)
        ads->Awake();
    // The engine starts the component on its first frame.
    ads->locations = Names({"Launch", "GameOver"});
    // Nothing has happened after 0.4 s and everything has after 0.6 s, so the caching starts after
    // a short delay. The locations are filled in before that, as the start-up reads them.
    Seconds(0.4f);
    EXPECT_TRUE(CallsOf("Interstitial.").empty());
    Seconds(0.2f);
    // For each location the name is looked up and then cached, one location after the other. The
    // further apps and the kit's options follow only when both locations are through.
    const std::vector<std::string> expected = {
        "Interstitial.LocationFromName(Launch)",
        "Interstitial.Cache(Launch)",
        "Interstitial.LocationFromName(GameOver)",
        "Interstitial.Cache(GameOver)",
        "Interstitial.CacheMoreApps(Default)",
        "Interstitial.SetAutoCacheAds(true)",
        "Interstitial.SetShouldRequestInterstitialsInFirstSession(true)",
        "Interstitial.SetShouldPrefetchVideoContent(true)",
        "Interstitial.SetShouldDisplayLoadingViewForMoreApps(true)",
    };
    EXPECT_EQ(CallsOf("Interstitial."), expected);

    // A second manager gives way to the first.
    Ref<InterstitialManager> second = Make<InterstitialManager>("Ads2");
    // The instance is set by now, so this call has to leave the first manager in place.
    second->Awake();
    EXPECT_EQ(InterstitialManager::Instance.Get(), ads.Get());
}

// A cached location shows within the call and without the indicator. An uncached one raises the
// indicator, shows nothing yet and waits for the kit's cache event.
TEST_F(AdsTest, ACachedInterstitialShowsAtOnceAndAnUncachedOneOnceCached)
{
    for (bool cached : {true, false})
    {
        SCOPED_TRACE(cached);
        GameServiceFakes::Reset();
        InterstitialKitFake::SetCached("GameOver", cached);
        bool answer = false;
        // The probe copies the answer out of the bool that the event passes by reference. It holds
        // a reference to a local of this pass and would add one to the handler count below, so it
        // is removed before the counting.
        const int probe = InterstitialKitFake::ShouldDisplayInterstitial().Subscribe([&](const std::string&, bool& display) {
            answer = display;
        });
        InterstitialManager::ShowInterstitial(S("GameOver"));
        // For the cached pass this means one show and no indicator, and for the uncached pass no
        // show and the indicator up.
        EXPECT_EQ(InterstitialKitFake::ShownCount(), cached ? 1 : 0);
        EXPECT_EQ(Spinner(), !cached);
        if (!cached)
        {
            // Another location's cache also shows this request's location, which is then cached.
            InterstitialKitFake::FinishLoad("GameOver");
            EXPECT_EQ(InterstitialKitFake::ShownCount(), 1);
        }
        EXPECT_TRUE(answer);
        EXPECT_TRUE(Logged("Interstitial.ShouldDisplay(GameOver) = true"));
        EXPECT_FALSE(Spinner());
        GameServiceFakes::RunPendingAnswers(); // dismissed
        EXPECT_FALSE(Spinner());
        InterstitialKitFake::ShouldDisplayInterstitial().Unsubscribe(probe);
        // Each handler removed itself when it fired; only a failed-load handler is left.
        EXPECT_EQ(InterstitialKitFake::ShouldDisplayInterstitial().Count() + InterstitialKitFake::DidDismissInterstitial().Count() +
                      InterstitialKitFake::DidCacheInterstitial().Count(),
                  0);
        // One handler is expected after the cached and the uncached pass alike, since neither had
        // a failed load that could have fired it.
        EXPECT_EQ(InterstitialKitFake::DidFailToLoadInterstitial().Count(), 1);
    }
    // A load that fails hides the indicator.
    GameServiceFakes::Reset();
    // Loads are made to fail before the request. Launch is not marked as cached, so the request
    // waits, and running the pending answers delivers the failure that takes the indicator down.
    InterstitialKitFake::SetLoads(false, 7);
    InterstitialManager::ShowInterstitial(S("Launch"));
    InterstitialKitFake::CacheInterstitial("Launch");
    GameServiceFakes::RunPendingAnswers();
    EXPECT_FALSE(Spinner());
    EXPECT_EQ(InterstitialKitFake::ShownCount(), 0);
}

// Popup number 1 appears twice: open, it keeps the time scale at 0, and closed, it lets the scale
// return to 1. Between those two rows only the open flag differs, so a number left in currentPopup
// does not hold the game paused.
TEST_F(AdsTest, RegainingFocusKeepsTheTimeScaleUnderAPausingPopupAndEnablesTheEventSystems)
{
    Ref<InterstitialManager> ads = Make<InterstitialManager>("Ads");
    Ref<Golf::GameManager> game = Make<Golf::GameManager>("Game");
    Ref<UIManager> ui = Make<UIManager>("UI");
    game->uiManager = ui;
    // The popup state is reached from the static game manager through its uiManager, so both are
    // wired up by hand here. TearDown clears the static again.
    Golf::GameManager::instance = game;
    Ref<VeltoEngine::EventSystems::EventSystem> events = Make<VeltoEngine::EventSystems::EventSystem>("Events");
    struct Case
    {
        bool open;
        int32_t popup;
        float after;
    } cases[] = {{false, 8, 1.0f}, {true, 0, 0.0f}, {true, 3, 0.0f}, {true, 9, 0.0f}, {true, 1, 0.0f}, {false, 1, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.popup);
        ui->popupOpen = c.open;
        ui->currentPopup = c.popup;
        // Both values are put into the paused state for every row, so a scale of 1 or an enabled
        // event system can come only from the focus call of that row.
        VeltoEngine::Time::set_timeScale(0.0f);
        events->set_enabled(false);
        // Losing focus must not enable the event system; the check after it separates this from
        // the effect of regaining focus.
        ads->OnApplicationFocus(false);
        EXPECT_FALSE(events->get_enabled());
        ads->OnApplicationFocus(true);
        EXPECT_EQ(VeltoEngine::Time::get_timeScale(), c.after);
        EXPECT_TRUE(events->get_enabled());
    }
}

// Offer-wall placements.

class OfferWallTest : public AdsTest
{
protected:
    void SetUp() override
    {
        AdsTest::SetUp();
        wall = Make<OfferWallManager>("OfferWall");
        // Creating the component may already have run these two. They are not repeated then,
        // because OnEnable subscribes the handlers and the tests count exactly 25 of them.
        if (!OfferWallManager::Instance)
        {
            wall->Awake();
            wall->OnEnable();
        }
        // The refused name stands between two good ones, so the tests also show that a refusal
        // does not stop the placements after it.
        wall->placementNames = Names({"Store", "Refused", "Gift"});
        OfferWallFake::RefusePlacement("Refused");
    }
    // After the 0.6 s the placements have been created and their content requested. The answers to
    // those requests stay pending until a test runs them.
    void Connect()
    {
        OfferWallFake::ConnectSuccess().Fire();
        Seconds(0.6f);
    }

    Ref<OfferWallManager> wall;
};

TEST_F(OfferWallTest, PlacementsAreMadeAfterTheConnectAndASecondConnectReplacesThem)
{
    // Before the connect no placement exists, so showing one is ignored and does not reach the
    // kit.
    OfferWallManager::ShowPlacement(S("Store"));
    EXPECT_TRUE(GameServiceFakes::Calls().empty());

    Connect();
    // Refused is created but has no content request after it, since the creation gave no usable
    // placement. Its lookup below answers 0, which stands for "none".
    const std::vector<std::string> made = {
        "OfferWall.CreatePlacement(Store)",  "OfferWall.RequestContent(Store)", "OfferWall.CreatePlacement(Refused)",
        "OfferWall.CreatePlacement(Gift)", "OfferWall.RequestContent(Gift)",
    };
    EXPECT_EQ(CallsOf("OfferWall."), made);
    const int first = OfferWallManager::PlacementOf(S("Store"));
    EXPECT_NE(first, 0);
    EXPECT_EQ(OfferWallManager::PlacementOf(S("Refused")), 0);

    Connect();
    const int second = OfferWallManager::PlacementOf(S("Store"));
    EXPECT_NE(second, 0);
    // A new connect gives the same name a new id, so an id kept from before the connect no longer
    // names the current placement.
    EXPECT_NE(second, first);
}

TEST_F(OfferWallTest, ReadyContentShowsWithoutTheIndicatorAndOtherContentIsRequestedFirst)
{
    Connect();
    GameServiceFakes::RunPendingAnswers(); // the start-up requests: content ready
    const int store = OfferWallManager::PlacementOf(S("Store"));
    OfferWallManager::ShowPlacement(S("Store"));
    EXPECT_EQ(OfferWallFake::ShownCount(), 1);
    EXPECT_FALSE(Spinner());
    // The indicator's state tells only how things stand now. The call list also rules out that it
    // was shown and hidden again within the call.
    EXPECT_FALSE(Logged("Spinner.Show()"));

    // Used content is requested again under the indicator and shown when ready.
    OfferWallManager::ShowPlacement(S("Store"));
    EXPECT_TRUE(Spinner());
    EXPECT_EQ(CallsOf("OfferWall.").back(), "OfferWall.RequestContent(Store)");
    GameServiceFakes::RunPendingAnswers(); // dismiss of the first show, request success, content ready
    EXPECT_EQ(OfferWallFake::ShownCount(), 2);
    // The content is on screen, but the indicator stays until that content is dismissed. The
    // dismiss is a separate pending answer, which the next run delivers.
    EXPECT_TRUE(Spinner());
    GameServiceFakes::RunPendingAnswers(); // the second dismiss
    EXPECT_FALSE(Spinner());
    // 25 is the number that enabling the manager subscribes, so the handlers that the retry added
    // for itself have all been removed.
    EXPECT_EQ(OfferWallFake::SubscribedHandlerCount(), 25);

    // A failed request hides the indicator and shows nothing.
    OfferWallFake::SetRequestsSucceed(false);
    // Called directly with the placement's id, this requests content without first asking whether
    // some is ready.
    OfferWallManager::retryRequestAndShow(store);
    GameServiceFakes::RunPendingAnswers();
    EXPECT_FALSE(Spinner());
    EXPECT_EQ(OfferWallFake::ShownCount(), 2);
    EXPECT_EQ(OfferWallFake::SubscribedHandlerCount(), 25);
}

TEST_F(OfferWallTest, ContentReadyForAnotherPlacementHidesTheIndicatorAndShowsNothing)
{
    Connect();
    GameServiceFakes::RunPendingAnswers();
    const int store = OfferWallManager::PlacementOf(S("Store"));
    const int gift = OfferWallManager::PlacementOf(S("Gift"));
    // The start-up answers made the content ready, so it is marked as not ready again.
    // ShowPlacement would otherwise show it at once and not wait for an event.
    OfferWallFake::SetContent(store, false, false);
    OfferWallManager::ShowPlacement(S("Store"));
    ASSERT_TRUE(Spinner());
    // The event carries Gift's id while Store is awaited. The waiting handler ends the wait on it
    // but shows neither placement.
    OfferWallFake::PlacementContentReady().Fire(gift);
    EXPECT_FALSE(Spinner());
    EXPECT_EQ(OfferWallFake::ShownCount(), 0);
    // The retry's content-dismiss handler is there all the same.
    EXPECT_EQ(OfferWallFake::PlacementContentDismiss().Count(), 2);
}

TEST_F(OfferWallTest, DisablingRemovesAllHandlersAndEnablingAddsThemBack)
{
    EXPECT_EQ(OfferWallFake::SubscribedHandlerCount(), 25);
    wall->OnDisable();
    EXPECT_EQ(OfferWallFake::SubscribedHandlerCount(), 0);
    // A connect while the manager is disabled reaches no handler, so even after the usual wait no
    // placement has been made.
    OfferWallFake::ConnectSuccess().Fire();
    Seconds(0.6f);
    EXPECT_TRUE(CallsOf("OfferWall.").empty());
    wall->OnEnable();
    EXPECT_EQ(OfferWallFake::SubscribedHandlerCount(), 25);

    // Requests are acknowledged and earned currency brings the kit's alert.
    OfferWallFake::PurchaseRequest().Fire(0, 41, "coins");
    OfferWallFake::RewardRequest().Fire(0, 42, "gift", 2);
    OfferWallFake::EarnedCurrency().Fire("coins", 5);
    // The number handed back is the request's own id, the second argument (41 and 42), not the 0
    // before it. Without it the kit could not tell which request is completed.
    const std::vector<std::string> expected = {"OfferWall.RequestCompleted(41)", "OfferWall.RequestCompleted(42)",
                                               "OfferWall.ShowDefaultEarnedCurrencyAlert()"};
    EXPECT_EQ(CallsOf("OfferWall."), expected);
}
} // namespace

/*
 * Connects the offer-wall kit to the game. While the singleton is enabled, a table of handlers
 * listens to the kit; its connect handler starts the coroutine that makes the named placements and
 * fills g_Placements. ShowPlacement looks a name up there and either shows the content directly or
 * goes through a retry with its own one-shot handlers and the busy indicator. The map and the
 * handler tokens are file-level state, so they outlive a component and are cleared by the
 * instance's own Awake, OnDisable and OnDestroy steps.
 */
#include "Game/Services/OfferWallManager.h"
#include "Game/GameUnit.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Services/LocalNotification.h"
#include "Game/Services/ServiceSupport.h"
#include "Platform/Services/OfferWallFake.h"

using namespace Golf;
using namespace Golf::ServiceSupport;

namespace
{
namespace Kit = OfferWallFake;

// Name to the kit's placement; one entry per name (a later connect replaces the entry).
std::map<std::string, int> g_Placements;

std::string NameOf(int placement) { return Kit::PlacementName(placement); }
// Currency("Earned", "gems", 5) gives "Earned currency gems: 5"; the number is a balance or an
// amount, depending on the event that supplies it.
std::string Currency(const char* what, const std::string& currency, int balance)
{
    return std::string(what) + " currency " + currency + ": " + std::to_string(balance);
}

// The 25 handlers, in the kit's order; subscribe and unsubscribe walk the same table.
struct Subscription
{
    // Returns the token that the same entry's unsubscribe needs; a token from another entry
    // belongs to another event.
    std::function<int()> subscribe;
    std::function<void(int)> unsubscribe;
};

// Binds the event's accessor and not the event itself, so the event is fetched anew on each call.
// The std::function members hide the differing event and handler types, which lets one vector hold
// them all.
template<typename Event, typename Handler>
Subscription On(Event& (*event)(), Handler handler)
{
    return {[event, handler] { return event().Subscribe(handler); }, [event](int token) { event().Unsubscribe(token); }};
}

const std::vector<Subscription>& Handlers()
{
    // Built once, on the first call, and never changed, so an index into it means the same handler
    // for the whole run. RemoveHandlers relies on that.
    static const std::vector<Subscription> handlers = {
        On(&Kit::ConnectSuccess, [] {
            Log("Offer wall connected");
            // The placement coroutine runs on the instance, so without one the connection is only
            // logged.
            if (OfferWallManager::Instance)
                StartOn(OfferWallManager::Instance, OfferWallManager::Instance->Init_Placements());
        }),
        On(&Kit::ConnectFailure, [] { Log("Offer wall connect failed"); }),
        On(&Kit::ViewWillOpen, [](int type) { Log("Offer wall view will open: " + std::to_string(type)); }),
        On(&Kit::ViewDidOpen, [](int type) { Log("Offer wall view did open: " + std::to_string(type)); }),
        On(&Kit::ViewWillClose, [](int type) { Log("Offer wall view will close: " + std::to_string(type)); }),
        On(&Kit::ViewDidClose, [](int type) { Log("Offer wall view did close: " + std::to_string(type)); }),
        On(&Kit::OffersResponse, [] { Log("Offers response"); }),
        On(&Kit::OffersResponseFailure, [](const std::string& error) { Log("Offers response failed: " + error); }),
        On(&Kit::PlacementRequestSuccess, [](int placement) {
            Log((Kit::IsContentAvailable(placement) ? "Content available for " : "No content available for ") + NameOf(placement));
        }),
        On(&Kit::PlacementRequestFailure, [](int placement, const std::string& error) {
            Log("Placement request failed");
            Log(NameOf(placement) + ": " + error);
        }),
        On(&Kit::PlacementContentReady, [](int placement) {
            Log("Placement content ready: " + NameOf(placement));
            if (!Kit::IsContentReady(placement))
                Log("Placement content is not ready yet");
        }),
        On(&Kit::PlacementContentShow, [](int placement) { Log("Placement content shown: " + NameOf(placement)); }),
        On(&Kit::PlacementContentDismiss, [](int placement) { Log("Placement content dismissed: " + NameOf(placement)); }),
        On(&Kit::PurchaseRequest, [](int placement, int request, const std::string& product) {
            Log("Purchase request on " + NameOf(placement) + ": " + product);
            // The kit is answered with the id of its own request; this handler itself only logs
            // the product and completes the request.
            Kit::RequestCompleted(request);
        }),
        On(&Kit::RewardRequest, [](int placement, int request, const std::string& item, int quantity) {
            Log("Reward request on " + NameOf(placement) + ": " + item + " x" + std::to_string(quantity));
            Kit::RequestCompleted(request);
        }),
        On(&Kit::AwardCurrencyResponse, [](const std::string& c, int b) { Log(Currency("Awarded", c, b)); }),
        On(&Kit::AwardCurrencyResponseFailure, [](const std::string& error) { Log("Award currency failed: " + error); }),
        On(&Kit::SpendCurrencyResponse, [](const std::string& c, int b) { Log(Currency("Spent", c, b)); }),
        On(&Kit::SpendCurrencyResponseFailure, [](const std::string& error) { Log("Spend currency failed: " + error); }),
        On(&Kit::GetCurrencyBalanceResponse, [](const std::string& c, int b) { Log(Currency("Balance of", c, b)); }),
        On(&Kit::GetCurrencyBalanceResponseFailure, [](const std::string& error) { Log("Currency balance failed: " + error); }),
        On(&Kit::EarnedCurrency, [](const std::string& c, int amount) {
            Log(Currency("Earned", c, amount));
            Kit::ShowDefaultEarnedCurrencyAlert();
        }),
        On(&Kit::VideoStart, [] { Log("Offer wall video started"); }),
        On(&Kit::VideoError, [](const std::string& error) { Log("Offer wall video failed: " + error); }),
        On(&Kit::VideoComplete, [] { Log("Offer wall video complete"); }),
    };
    return handlers;
}
// Runs parallel to Handlers(): g_Tokens[i] came from entry i. Empty means that nothing is
// subscribed.
std::vector<int> g_Tokens;
void RemoveHandlers()
{
    // The loop is bounded by the tokens and not by the table, so a call with nothing subscribed
    // does nothing. Together with the clear below, this lets OnDestroy follow OnDisable without
    // removing a handler twice.
    for (size_t i = 0; i < g_Tokens.size(); ++i)
        Handlers()[i].unsubscribe(g_Tokens[i]);
    g_Tokens.clear();
}

// One retryRequestAndShow: the placement and its four one-shot handlers.
struct Retry
{
    int placement = 0;
    // Subscription tokens. dismiss stays 0 until content becomes ready, because its handler is
    // subscribed only then.
    int success = 0, failure = 0, ready = 0, dismiss = 0;
};

// The handlers capture the shared record, which keeps it alive after retryRequestAndShow has
// returned. They must read the tokens through it: each token is assigned only after its handler
// has been built, so a copy captured by value would still hold 0.
void Subscribe(const std::shared_ptr<Retry>& retry)
{
    retry->success = Kit::PlacementRequestSuccess().Subscribe([retry](int) {
        // Success ends the request stage only: the ready handler stays subscribed, since the
        // content has yet to arrive and be shown.
        Kit::PlacementRequestSuccess().Unsubscribe(retry->success);
        Kit::PlacementRequestFailure().Unsubscribe(retry->failure);
    });
    retry->failure = Kit::PlacementRequestFailure().Subscribe([retry](int, const std::string&) {
        Kit::PlacementRequestSuccess().Unsubscribe(retry->success);
        Kit::PlacementRequestFailure().Unsubscribe(retry->failure);
        // After a failed request the ready handler goes as well; otherwise it would answer content
        // that arrives for some later request.
        Kit::PlacementContentReady().Unsubscribe(retry->ready);
        KUtility::Preloader::Hide();
    });
    retry->ready = Kit::PlacementContentReady().Subscribe([retry](int placement) {
        Kit::PlacementContentReady().Unsubscribe(retry->ready);
        // Subscribed before ShowContent below, so the dismissal of the content about to be shown
        // is heard and takes the busy indicator down.
        retry->dismiss = Kit::PlacementContentDismiss().Subscribe([retry](int) {
            Kit::PlacementContentDismiss().Unsubscribe(retry->dismiss);
            KUtility::Preloader::Hide();
        });
        // Placements are compared by name, so a different id made for the same name also matches.
        // The kit's readiness is asked again before showing.
        if (NameOf(placement) == NameOf(retry->placement) && Kit::IsContentReady(placement))
            Kit::ShowContent(placement);
        else
            KUtility::Preloader::Hide();
    });
}
} // namespace

void OfferWallManager::Awake()
{
    // A duplicate leaves before the lines below, so it neither replaces the instance nor empties
    // the placements the first one registered.
    if (Instance && Instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    Instance = this;
    // The map is not a member, so entries of an earlier instance could still be in it.
    g_Placements.clear();
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void OfferWallManager::OnDestroy()
{
    // A duplicate destroyed by Awake also arrives here and must not take away the live instance's
    // placements and handlers.
    if (Instance.Get() != this)
        return;
    Instance = nullptr;
    g_Placements.clear();
    RemoveHandlers();
}

void OfferWallManager::OnEnable()
{
    // A second instance goes at once and takes no handlers.
    if (Instance.Get() != this)
        return;
    // Dropping old tokens first keeps each handler subscribed once, even if OnEnable runs twice
    // without an OnDisable between.
    RemoveHandlers();
    for (const Subscription& handler : Handlers())
        g_Tokens.push_back(handler.subscribe());
}

void OfferWallManager::OnDisable()
{
    if (Instance.Get() != this)
        return;
    Log("Offer wall handlers removed");
    // Only the handlers go. g_Placements stays, so PlacementOf still finds its names while the
    // component is disabled.
    RemoveHandlers();
}

ManagedCoroutine OfferWallManager::Init_Placements()
{
    // Gives the kit half a second after the connection before placements are made.
    co_yield Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForSeconds>(0.5f).Get());
    if (!placementNames)
        co_return;
    for (int32_t i = 0; i < placementNames->get_Length(); ++i)
    {
        const std::string name = Cpp(placementNames->Elements()[i]);
        // The kit answers 0 when it makes no placement. Such a name is skipped, so 0 never enters
        // the map and can stand for "none" in PlacementOf.
        const int placement = Kit::CreatePlacement(name);
        if (!placement)
            continue;
        g_Placements.insert_or_assign(name, placement);
        Kit::RequestContent(placement);
    }
}

int32_t OfferWallManager::PlacementOf(Ref<ManagedString> name)
{
    auto found = g_Placements.find(Cpp(name));
    // The instance is tested as well as the map, so without a manager every name gives 0 and
    // ShowPlacement does nothing.
    return Instance && found != g_Placements.end() ? found->second : 0;
}

void OfferWallManager::ShowPlacement(Ref<ManagedString> name)
{
    const int placement = PlacementOf(name);
    if (!placement)
        return;
    // Content that is both available and ready needs no waiting, so neither one-shot handlers nor
    // the indicator are used.
    if (Kit::IsContentAvailable(placement) && Kit::IsContentReady(placement))
    {
        Kit::ShowContent(placement);
        return;
    }
    retryRequestAndShow(placement);
}

void OfferWallManager::retryRequestAndShow(int32_t placement)
{
    auto retry = std::make_shared<Retry>();
    retry->placement = placement;
    // The handlers are subscribed and the indicator is put up before the kit is called. An answer
    // delivered inside ShowContent or RequestContent is then still heard, and its Hide comes after
    // this Show.
    Subscribe(retry);
    KUtility::Preloader::Show(nullptr, nullptr);
    if (Kit::IsContentAvailable(placement))
        Kit::ShowContent(placement);
    else
        Kit::RequestContent(placement);
}

namespace
{
using GameLiterals::kGameImage;
ManagedClassRegistration<OfferWallManager, VeltoEngine::MonoBehaviour> s_OfferWall(
    kGameImage, "", "OfferWallManager", [](ManagedClassBuilder<OfferWallManager>& c) {
        c.Field("placementNames", &OfferWallManager::placementNames)
            .StaticField("Instance", &OfferWallManager::Instance)
            .Method("Awake", &OfferWallManager::Awake)
            .Method("OnDestroy", &OfferWallManager::OnDestroy)
            .Method("OnEnable", &OfferWallManager::OnEnable)
            .Method("OnDisable", &OfferWallManager::OnDisable)
            .Method("Init_Placements", &OfferWallManager::Init_Placements)
            .Method("ShowPlacement", &OfferWallManager::ShowPlacement)
            .Method("retryRequestAndShow", &OfferWallManager::retryRequestAndShow)
            .Method("PlacementOf", &OfferWallManager::PlacementOf);
    });
} // namespace

VELTO_GAME_UNIT(OfferWallManager)

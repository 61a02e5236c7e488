/*
 * Plays the part of an offer-wall kit by keeping placements, test settings and 25 notification
 * events in one shared state. A caller creates a placement, requests content for its number and
 * then shows it. Both steps report back through the placement events at the set timing, except
 * content-show, which fires inside the call. The events outside that cycle fire only when other
 * code fires them through the accessors. Pending answers carry the placement number, not a
 * pointer, because a reset may empty the map meanwhile.
 */
#include "Platform/Services/OfferWallFake.h"

#include <map>
#include <set>

#include "Platform/Services/GameServiceFakes.h"

namespace OfferWallFake
{
namespace
{
// Both flags start false, so a new placement has nothing to show until a request succeeds or
// SetContent sets them.
struct Placement
{
    std::string name;
    bool available = false;
    bool ready = false;
};

struct State
{
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
    bool available = true;
    std::set<std::string> refused;
    bool requestsSucceed = true;
    std::string requestError = "no content";
    bool becomesReady = true;
    // Keyed by placement number, starting at 1. Entries leave only by a reset, so a number is not
    // reused before that.
    std::map<int, Placement> placements;
    int shown = 0;
    // A new event also needs an accessor below and a term in SubscribedHandlerCount, or its
    // handlers go uncounted.
    FakeEvent<> connectSuccess, connectFailure;
    FakeEvent<int> viewWillOpen, viewDidOpen, viewWillClose, viewDidClose;
    FakeEvent<> offersResponse;
    FakeEvent<const std::string&> offersResponseFailure;
    FakeEvent<int> requestSuccess;
    FakeEvent<int, const std::string&> requestFailure;
    FakeEvent<int> contentReady, contentShow, contentDismiss;
    FakeEvent<int, int, const std::string&> purchaseRequest;
    FakeEvent<int, int, const std::string&, int> rewardRequest;
    FakeEvent<const std::string&, int> awardResponse;
    FakeEvent<const std::string&> awardFailure;
    FakeEvent<const std::string&, int> spendResponse;
    FakeEvent<const std::string&> spendFailure;
    FakeEvent<const std::string&, int> balanceResponse;
    FakeEvent<const std::string&> balanceFailure;
    FakeEvent<const std::string&, int> earnedCurrency;
    FakeEvent<> videoStart;
    FakeEvent<const std::string&> videoError;
    FakeEvent<> videoComplete;
};

State& Get()
{
    static State state;
    return state;
}

// Assigns over the same object, so references handed out by the accessors still refer to existing
// events after a reset.
void ResetState() { Get() = State(); }
// The value itself is unused; initialising it registers the reset hook, whether or not a test ever
// calls a function here.
const int s_Reset = (GameServiceFakes::AddResetHook(&ResetState), 0);

using GameServiceFakes::Record;

// Looks up without creating an entry, as indexing the map would. The pointer stays good while
// other placements are added, but not across a reset, so a pending answer must call this again.
Placement* Find(int placement)
{
    auto found = Get().placements.find(placement);
    return found == Get().placements.end() ? nullptr : &found->second;
}
} // namespace

void SetTiming(GameServiceFakes::Timing timing) { Get().timing = timing; }
void SetAvailable(bool available) { Get().available = available; }
void RefusePlacement(const std::string& name) { Get().refused.insert(name); }
void SetRequestsSucceed(bool succeed, const std::string& error)
{
    Get().requestsSucceed = succeed;
    Get().requestError = error;
}
void SetContentBecomesReady(bool ready) { Get().becomesReady = ready; }
// An unknown number is ignored, and no event is fired for the change.
void SetContent(int placement, bool available, bool ready)
{
    if (Placement* p = Find(placement))
    {
        p->available = available;
        p->ready = ready;
    }
}

int CreatePlacement(const std::string& name)
{
    Record("OfferWall.CreatePlacement(" + name + ")");
    if (!Get().available || Get().refused.count(name))
        return 0;
    // One above the largest number: 1 for an empty map, 3 when 1 and 2 exist. The same name given
    // twice makes two separate placements.
    const int id = Get().placements.empty() ? 1 : Get().placements.rbegin()->first + 1;
    Get().placements[id].name = name;
    return id;
}
void RequestContent(int placement)
{
    Placement* p = Find(placement);
    Record("OfferWall.RequestContent(" + (p ? p->name : std::string("none")) + ")");
    if (!p)
        return;
    if (!Get().requestsSucceed)
    {
        // Both the failure and its text are settled now, so changing the settings while the answer
        // is pending does not affect it. The placement's flags stay as they were, so content from
        // an earlier request remains.
        GameServiceFakes::Answer(Get().timing, [placement, error = Get().requestError] { Get().requestFailure.Fire(placement, error); });
        return;
    }
    const bool ready = Get().becomesReady;
    GameServiceFakes::Answer(Get().timing, [placement, ready] {
        // The flags are set before the events fire, so a handler that asks IsContentAvailable or
        // shows the content at once finds it there.
        if (Placement* q = Find(placement))
        {
            q->available = true;
            q->ready = ready;
        }
        Get().requestSuccess.Fire(placement);
        Get().contentReady.Fire(placement);
    });
}
bool IsContentAvailable(int placement)
{
    const Placement* p = Find(placement);
    return p && p->available;
}
bool IsContentReady(int placement)
{
    const Placement* p = Find(placement);
    return p && p->ready;
}
void ShowContent(int placement)
{
    Placement* p = Find(placement);
    Record("OfferWall.ShowContent(" + (p ? p->name : std::string("none")) + ")");
    if (!p || !p->available)
        return;
    // Shown content is used up.
    p->available = p->ready = false;
    // The flags are already cleared when the events fire, so a handler may request new content
    // without this call wiping it afterwards.
    ++Get().shown;
    Get().contentShow.Fire(placement);
    // With at-once timing the dismiss follows the show before this call returns.
    GameServiceFakes::Answer(Get().timing, [placement] { Get().contentDismiss.Fire(placement); });
}
std::string PlacementName(int placement)
{
    const Placement* p = Find(placement);
    return p ? p->name : "";
}
void RequestCompleted(int request) { Record("OfferWall.RequestCompleted(" + std::to_string(request) + ")"); }
void ShowDefaultEarnedCurrencyAlert() { Record("OfferWall.ShowDefaultEarnedCurrencyAlert()"); }
int ShownCount() { return Get().shown; }

FakeEvent<>& ConnectSuccess() { return Get().connectSuccess; }
FakeEvent<>& ConnectFailure() { return Get().connectFailure; }
FakeEvent<int>& ViewWillOpen() { return Get().viewWillOpen; }
FakeEvent<int>& ViewDidOpen() { return Get().viewDidOpen; }
FakeEvent<int>& ViewWillClose() { return Get().viewWillClose; }
FakeEvent<int>& ViewDidClose() { return Get().viewDidClose; }
FakeEvent<>& OffersResponse() { return Get().offersResponse; }
FakeEvent<const std::string&>& OffersResponseFailure() { return Get().offersResponseFailure; }
FakeEvent<int>& PlacementRequestSuccess() { return Get().requestSuccess; }
FakeEvent<int, const std::string&>& PlacementRequestFailure() { return Get().requestFailure; }
FakeEvent<int>& PlacementContentReady() { return Get().contentReady; }
FakeEvent<int>& PlacementContentShow() { return Get().contentShow; }
FakeEvent<int>& PlacementContentDismiss() { return Get().contentDismiss; }
FakeEvent<int, int, const std::string&>& PurchaseRequest() { return Get().purchaseRequest; }
FakeEvent<int, int, const std::string&, int>& RewardRequest() { return Get().rewardRequest; }
FakeEvent<const std::string&, int>& AwardCurrencyResponse() { return Get().awardResponse; }
FakeEvent<const std::string&>& AwardCurrencyResponseFailure() { return Get().awardFailure; }
FakeEvent<const std::string&, int>& SpendCurrencyResponse() { return Get().spendResponse; }
FakeEvent<const std::string&>& SpendCurrencyResponseFailure() { return Get().spendFailure; }
FakeEvent<const std::string&, int>& GetCurrencyBalanceResponse() { return Get().balanceResponse; }
FakeEvent<const std::string&>& GetCurrencyBalanceResponseFailure() { return Get().balanceFailure; }
FakeEvent<const std::string&, int>& EarnedCurrency() { return Get().earnedCurrency; }
FakeEvent<>& VideoStart() { return Get().videoStart; }
FakeEvent<const std::string&>& VideoError() { return Get().videoError; }
FakeEvent<>& VideoComplete() { return Get().videoComplete; }

// Drops back to its starting value once the handlers added are removed, which lets a test notice a
// subscription left behind.
int SubscribedHandlerCount()
{
    const State& s = Get();
    return s.connectSuccess.Count() + s.connectFailure.Count() + s.viewWillOpen.Count() + s.viewDidOpen.Count() +
           s.viewWillClose.Count() + s.viewDidClose.Count() + s.offersResponse.Count() + s.offersResponseFailure.Count() +
           s.requestSuccess.Count() + s.requestFailure.Count() + s.contentReady.Count() + s.contentShow.Count() +
           s.contentDismiss.Count() + s.purchaseRequest.Count() + s.rewardRequest.Count() + s.awardResponse.Count() +
           s.awardFailure.Count() + s.spendResponse.Count() + s.spendFailure.Count() + s.balanceResponse.Count() +
           s.balanceFailure.Count() + s.earnedCurrency.Count() + s.videoStart.Count() + s.videoError.Count() +
           s.videoComplete.Count();
}
} // namespace OfferWallFake

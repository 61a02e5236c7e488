/*
 * Simulates an interstitial kit on one State: a set of cached locations, the settings a test
 * chooses and four events. A cache request to an available kit ends, through
 * GameServiceFakes::Answer, in FinishLoad or in the failed event. A show uses up the location's
 * cached entry once the should-display handlers agree, then answers with the dismissed event. With
 * later timing these answers wait for RunPendingAnswers, while the should-display handlers run
 * inside the show call itself.
 */
#include "Platform/Services/InterstitialKitFake.h"

#include <set>

#include "Platform/Services/GameServiceFakes.h"

namespace InterstitialKitFake
{
namespace
{
struct State
{
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
    bool available = true;
    bool loads = true;
    int errorCode = 1;
    std::set<std::string> cached;
    int shown = 0;
    GameServiceFakes::FakeEvent<const std::string&, bool&> shouldDisplay;
    GameServiceFakes::FakeEvent<const std::string&> dismissed;
    GameServiceFakes::FakeEvent<const std::string&, int> failed;
    GameServiceFakes::FakeEvent<const std::string&> didCache;
};

State& Get()
{
    static State state;
    return state;
}

// Replacing the State also drops the subscribers of the four events and starts their tokens over,
// so a token from before a reset must not be used afterwards.
void ResetState() { Get() = State(); }
// Registers the reset during static initialization; the comma expression gives the constant its 0.
const int s_Reset = (GameServiceFakes::AddResetHook(&ResetState), 0);

using GameServiceFakes::Record;
const char* Flag(bool value) { return value ? "true" : "false"; }
} // namespace

void SetTiming(GameServiceFakes::Timing timing) { Get().timing = timing; }
void SetAvailable(bool available) { Get().available = available; }
void SetLoads(bool loads, int errorCode)
{
    Get().loads = loads;
    Get().errorCode = errorCode;
}
void SetCached(const std::string& location, bool cached)
{
    if (cached)
        Get().cached.insert(location);
    else
        Get().cached.erase(location);
}
void FinishLoad(const std::string& location)
{
    // Inserted before the event fires, so a handler that asks HasInterstitial already finds the
    // location, provided the kit is available.
    Get().cached.insert(location);
    Get().didCache.Fire(location);
}

std::string LocationFromName(const std::string& name)
{
    Record("Interstitial.LocationFromName(" + name + ")");
    return name;
}
void CacheInterstitial(const std::string& location)
{
    Record("Interstitial.Cache(" + location + ")");
    if (!Get().available)
        return;
    // Success or failure and the error code are settled here, so a later SetLoads does not change
    // an answer already queued.
    if (Get().loads)
        GameServiceFakes::Answer(Get().timing, [location] { FinishLoad(location); });
    else
        GameServiceFakes::Answer(Get().timing, [location, code = Get().errorCode] { Get().failed.Fire(location, code); });
}
bool HasInterstitial(const std::string& location) { return Get().available && Get().cached.count(location) != 0; }
void ShowInterstitial(const std::string& location)
{
    Record("Interstitial.Show(" + location + ")");
    if (!Get().available)
        return;
    if (!HasInterstitial(location))
    {
        GameServiceFakes::Answer(Get().timing, [location, code = Get().errorCode] { Get().failed.Fire(location, code); });
        return;
    }
    // With no subscriber the flag stays true and the show goes ahead.
    bool display = true;
    Get().shouldDisplay.Fire(location, display);
    Record(std::string("Interstitial.ShouldDisplay(") + location + ") = " + Flag(display));
    if (!display)
        return;
    // A shown interstitial is used up.
    Get().cached.erase(location);
    ++Get().shown;
    // Comes after the erase and the count because with Timing::Now the handlers run inside this
    // call; one that caches the location again would otherwise lose its new entry.
    GameServiceFakes::Answer(Get().timing, [location] { Get().dismissed.Fire(location); });
}
void CacheMoreApps(const std::string& location) { Record("Interstitial.CacheMoreApps(" + location + ")"); }
void ShowMoreApps(const std::string& location) { Record("Interstitial.ShowMoreApps(" + location + ")"); }
void SetAutoCacheAds(bool value) { Record(std::string("Interstitial.SetAutoCacheAds(") + Flag(value) + ")"); }
void SetShouldRequestInterstitialsInFirstSession(bool value)
{
    Record(std::string("Interstitial.SetShouldRequestInterstitialsInFirstSession(") + Flag(value) + ")");
}
void SetShouldPrefetchVideoContent(bool value)
{
    Record(std::string("Interstitial.SetShouldPrefetchVideoContent(") + Flag(value) + ")");
}
void SetShouldDisplayLoadingViewForMoreApps(bool value)
{
    Record(std::string("Interstitial.SetShouldDisplayLoadingViewForMoreApps(") + Flag(value) + ")");
}
int ShownCount() { return Get().shown; }

GameServiceFakes::FakeEvent<const std::string&, bool&>& ShouldDisplayInterstitial() { return Get().shouldDisplay; }
GameServiceFakes::FakeEvent<const std::string&>& DidDismissInterstitial() { return Get().dismissed; }
GameServiceFakes::FakeEvent<const std::string&, int>& DidFailToLoadInterstitial() { return Get().failed; }
GameServiceFakes::FakeEvent<const std::string&>& DidCacheInterstitial() { return Get().didCache; }
} // namespace InterstitialKitFake

// Stand-in for the interstitial advertising kit. Locations are their names. Calls are logged
// ("Interstitial.Call(location)"); a cache request is answered later on the main thread
// (GameServiceFakes::RunPendingAnswers) with the cached or the failed-to-load notification, as a
// test sets it. Showing asks the should-display handlers first (every one must answer true), then
// shows; the dismissal comes later. Main thread only.
#pragma once

#include <string>

#include "Platform/Services/FakeEvent.h"
#include "Platform/Services/GameServiceFakes.h"

namespace InterstitialKitFake
{
// Whether answers come inside the call or on the later main-thread turn (default later).
void SetTiming(GameServiceFakes::Timing timing);
// The kit exists (default true); an absent kit logs its calls and never answers.
void SetAvailable(bool available);
// Cache requests load (default true); a failing load answers with the error code.
void SetLoads(bool loads, int errorCode = 1);
// Marks a location cached at once, as a finished background load leaves it.
void SetCached(const std::string& location, bool cached);
// A background load finishing: marks the location cached and fires the cached notification.
void FinishLoad(const std::string& location);

std::string LocationFromName(const std::string& name);
void CacheInterstitial(const std::string& location);
bool HasInterstitial(const std::string& location);
void ShowInterstitial(const std::string& location);
void CacheMoreApps(const std::string& location);
void ShowMoreApps(const std::string& location);
void SetAutoCacheAds(bool value);
void SetShouldRequestInterstitialsInFirstSession(bool value);
void SetShouldPrefetchVideoContent(bool value);
void SetShouldDisplayLoadingViewForMoreApps(bool value);
// The number of interstitials shown so far.
int ShownCount();

// The should-display answer is the handler's return; the fake passes it back through the flag.
GameServiceFakes::FakeEvent<const std::string&, bool&>& ShouldDisplayInterstitial();
GameServiceFakes::FakeEvent<const std::string&>& DidDismissInterstitial();
GameServiceFakes::FakeEvent<const std::string&, int>& DidFailToLoadInterstitial();
GameServiceFakes::FakeEvent<const std::string&>& DidCacheInterstitial();
} // namespace InterstitialKitFake

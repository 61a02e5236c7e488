// Platform events that reach scripts at the player loop's shell-event step rather than when the
// shell raises them: each is a flag, so one raised several times between two steps is delivered
// once. Main thread only.
#pragma once

void RecordDisplayListChanged();
void RecordBannerClicked();
void RecordBannerLoaded();
void RecordInterstitialLoaded();
void RecordWillResignActive();
void RecordDidBecomeActive();
// Once per player-loop step, after input: displays, banner click, banner load, interstitial
// load, then OnApplicationPause(true) and (false), each only when raised.
void ProcessPendingShellEvents();
void ClearPendingShellEventsForTests();

// What the screen controller calls in the other screen classes (the result labels, the store,
// the costume pop-up, the settings pop-up, the snapshot, the recording service's views and
// events), in one place: a call whose class is missing from the scene is logged, or for the result
// labels written to the game's call log. The sound manager's toggle and pause pass on to it once
// one is awake.
#pragma once

#include <string>

#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
struct Snapshot;

// True when the string preference equals the marker; a missing key reads as the default.

namespace ScreenCalls
{
void ShowResultLabels();
void ClaimGift();
// The gift clock has reached the saved gift time; a scene without the clock holds no gift back.
bool GiftReady();
void ShowAd();
void GoToGacha();
void OpenReviewPage();
void StoreSetVisible(bool visible);
void CostumeGetShow();
void CostumeGetHide();
void ShowSettings();
void HideSettings();
void ShowCredits();
void HideCredits();
void SnapshotOpen(const Ref<Snapshot>& snapshot);
void SnapshotClose(const Ref<Snapshot>& snapshot);
void SnapshotHide(const Ref<Snapshot>& snapshot);
void SnapshotFinal(const Ref<Snapshot>& snapshot);
void SoundToggle();
void SoundApplicationPause(bool paused);
// The recording service's views, metadata and events.
void RecorderShowMainView();
void RecorderShowSharingView();
void RecorderSetMetadata(const std::string& key, const std::string& value);
void RecorderStopFaceCamSession();
void RecorderAddViewClosed();
void RecorderRemoveViewClosed();
void RecorderAddUploadComplete();
} // namespace ScreenCalls
} // namespace Golf

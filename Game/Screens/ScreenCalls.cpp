#include "Game/Screens/ScreenCalls.h"
#include "Game/GameUnit.h"

#include "Game/GameCallLog.h"
#include "Game/Screens/SoundManager.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;
using GameCallLog::Record;

bool Golf::PrefEquals(const char* key, const char* marker, const char* defaultValue)
{
    Ref<ManagedString> value = VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(key), ManagedStringNew(defaultValue));
    return value && ManagedStringToCpp(value.Get()) == marker;
}

void ScreenCalls::ShowResultLabels() { Record("LabelManager.ShowResultLabels()"); }
void ScreenCalls::ClaimGift() { Record("LabelManager.ClaimGift()"); }
void ScreenCalls::ShowAd() { Record("LabelManager.ShowAd()"); }
void ScreenCalls::GoToGacha() { Record("LabelManager.GoToGacha()"); }
void ScreenCalls::OpenReviewPage() { Record("LabelManager.OpenReviewPage()"); }
void ScreenCalls::StoreSetVisible(bool visible) { Record(std::string("StoreManager.SetVisible(") + (visible ? "true" : "false") + ")"); }
void ScreenCalls::CostumeGetShow() { Record("CostumeGetPopup.Show()"); }
void ScreenCalls::CostumeGetHide() { Record("CostumeGetPopup.Hide()"); }
void ScreenCalls::ShowSettings() { Record("ConfigPopup.ShowSettings()"); }
void ScreenCalls::HideSettings() { Record("ConfigPopup.HideSettings()"); }
void ScreenCalls::ShowCredits() { Record("ConfigPopup.ShowCredits()"); }
void ScreenCalls::HideCredits() { Record("ConfigPopup.HideCredits()"); }
void ScreenCalls::SnapshotOpen(const Ref<Snapshot>&) { Record("Snapshot.CoOpenSnapshotPopup()"); }
void ScreenCalls::SnapshotClose(const Ref<Snapshot>&) { Record("Snapshot.CoCloseSnapshotPopup()"); }
void ScreenCalls::SnapshotHide(const Ref<Snapshot>&) { Record("Snapshot.Hide()"); }
void ScreenCalls::SnapshotFinal(const Ref<Snapshot>&) { Record("Snapshot.FinalSnapshot(ShareScreenshot)"); }
void ScreenCalls::SoundToggle()
{
    if (SoundManager::instance)
        SoundManager::instance->ToggleSound();
}
void ScreenCalls::SoundApplicationPause(bool paused)
{
    if (SoundManager::instance)
        SoundManager::instance->OnApplicationPause(paused);
}
void ScreenCalls::RecorderShowMainView() { Record("ClipshareSDK.ShowMainView()"); }
void ScreenCalls::RecorderShowSharingView() { Record("ClipshareSDK.ShowSharingView()"); }
void ScreenCalls::RecorderSetMetadata(const std::string& key, const std::string& value) { Record("ClipshareSDK.SetMetadata(" + key + ", " + value + ")"); }
void ScreenCalls::RecorderStopFaceCamSession() { Record("ClipshareSDK.StopFaceCamSession()"); }
void ScreenCalls::RecorderAddViewClosed() { Record("ClipshareSDK.add_ViewClosed()"); }
void ScreenCalls::RecorderRemoveViewClosed() { Record("ClipshareSDK.remove_ViewClosed()"); }
void ScreenCalls::RecorderAddUploadComplete() { Record("ClipshareSDK.add_UploadComplete()"); }

VELTO_GAME_UNIT(ScreenCalls)

#include "Game/Screens/ScreenCalls.h"
#include "Game/GameUnit.h"

#include "Game/GameCallLog.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/LabelManager.h"
#include "Game/Screens/Snapshot.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/TitleScene.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/ClipshareHelper.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;
using GameCallLog::Record;

namespace
{
// The label manager when the scene has one; the result labels also need the scene's label slots.
LabelManager* Labels(bool withSlots, const char* call)
{
    LabelManager* labels = LabelManager::instance.Get();
    if (labels && (!withSlots || LabelInfo::instance))
        return labels;
    Record(call);
    return nullptr;
}
} // namespace

void ScreenCalls::ShowResultLabels()
{
    if (LabelManager* labels = Labels(true, "LabelManager.ShowResultLabels()"))
        labels->ShowResultLabels();
}
void ScreenCalls::ClaimGift()
{
    if (LabelManager* labels = Labels(true, "LabelManager.ClaimGift()"))
        labels->ClaimGift();
}
bool ScreenCalls::GiftReady()
{
    LabelManager* labels = LabelManager::instance.Get();
    return !labels || labels->GiftReady();
}
void ScreenCalls::ShowAd()
{
    if (LabelManager* labels = Labels(true, "LabelManager.ShowAd()"))
        labels->ShowAd();
}
void ScreenCalls::GoToGacha()
{
    // With 500 coins the prize machine needs no label; below, the coins-needed label shows.
    LabelManager* labels = Labels(false, "LabelManager.GoToGacha()");
    if (labels && (LabelInfo::instance || (GameManager::instance && GameManager::instance->coins >= 500)))
        labels->GoToGacha();
}
void ScreenCalls::OpenReviewPage()
{
    if (LabelManager* labels = Labels(false, "LabelManager.OpenReviewPage()"))
        labels->OpenReviewPage();
}
void ScreenCalls::StoreSetVisible(bool visible)
{
    if (StoreManager::instance)
        StoreManager::instance->SetVisible(visible);
    else
        VeltoEngine::Debug::LogError(ManagedStringNew("There is no costume store to show or hide"));
}
void ScreenCalls::CostumeGetShow() { CostumeGetPopup::Show(); }
void ScreenCalls::CostumeGetHide() { CostumeGetPopup::Hide(); }
namespace
{
// The screen controller set its busy flag for the pop-up's fade, which the pop-up clears at its
// end: without a settings pop-up in the scene the flag is cleared here, so the screens go on.
bool HasConfigPopup()
{
    if (ConfigPopup::instance)
        return true;
    VeltoEngine::Debug::LogError(ManagedStringNew("There is no settings pop-up to show or hide"));
    if (UIManager::instance)
        UIManager::instance->popupBusy = false;
    return false;
}
} // namespace

void ScreenCalls::ShowSettings()
{
    if (HasConfigPopup())
        ConfigPopup::instance->ShowSettings();
}
void ScreenCalls::HideSettings()
{
    if (HasConfigPopup())
        ConfigPopup::instance->HideSettings();
}
void ScreenCalls::ShowCredits()
{
    if (HasConfigPopup())
        ConfigPopup::instance->ShowCredits();
}
void ScreenCalls::HideCredits()
{
    if (HasConfigPopup())
        ConfigPopup::instance->HideCredits();
}
void ScreenCalls::SnapshotOpen(const Ref<Snapshot>& snapshot) { StartOn(snapshot, snapshot->CoOpenSnapshotPopup()); }
void ScreenCalls::SnapshotClose(const Ref<Snapshot>& snapshot) { StartOn(snapshot, snapshot->CoCloseSnapshotPopup()); }
void ScreenCalls::SnapshotHide(const Ref<Snapshot>& snapshot) { snapshot->Hide(); }
void ScreenCalls::SnapshotFinal(const Ref<Snapshot>& snapshot)
{
    // The capture goes to the screen controller's share, a static method taking the picture.
    Ref<System::Delegate> share(ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Events::VeltoAction1>(), nullptr,
                                                      ManagedClassFindMethod(ManagedClassOf<UIManager>(), "ShareScreenshot", 1)));
    StartOn(snapshot, snapshot->FinalSnapshot(share));
}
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
namespace
{
// A handler of the screen controller's for the recording wrapper's events; removal matches it by
// target and method, so a new one stands for an earlier one.
Ref<System::Delegate> ScreenHandler(ManagedClass* delegateClass, const char* method, int parameters)
{
    if (!UIManager::instance)
        return Ref<System::Delegate>();
    return Ref<System::Delegate>(ManagedDelegateCreate(delegateClass, UIManager::instance.Get(),
                                                       ManagedClassFindMethod(ManagedClassOf<UIManager>(), method, parameters)));
}
} // namespace

void ScreenCalls::RecorderShowMainView() { ClipshareSDK::ShowMainView(); }
void ScreenCalls::RecorderShowSharingView() { ClipshareSDK::ShowSharingView(); }
void ScreenCalls::RecorderSetMetadata(const std::string& key, const std::string& value)
{
    ClipshareSDK::SetMetadata(ManagedStringNew(key.c_str()), ManagedStringNew(value.c_str()));
}
void ScreenCalls::RecorderStopFaceCamSession() { ClipshareSDK::StopFaceCamSession(); }
void ScreenCalls::RecorderAddViewClosed()
{
    ClipshareSDK::add_ViewClosed(ScreenHandler(ManagedClassOf<VeltoEngine::Events::VeltoAction>(), "OnRecordingViewClosed", 0));
}
void ScreenCalls::RecorderRemoveViewClosed()
{
    ClipshareSDK::remove_ViewClosed(ScreenHandler(ManagedClassOf<VeltoEngine::Events::VeltoAction>(), "OnRecordingViewClosed", 0));
}
void ScreenCalls::RecorderAddUploadComplete()
{
    ClipshareSDK::add_UploadComplete(ScreenHandler(ManagedClassOf<VeltoEngine::Events::VeltoAction1>(), "OnReplayUploaded", 1));
}

VELTO_GAME_UNIT(ScreenCalls)

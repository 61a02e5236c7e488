#include "Game/Services/GameServices.h"
#include "Game/GameUnit.h"

#include <memory>
#include <string>

#include "Game/GameLiterals.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Services/GameServiceFakes.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Texture/Texture.h"

using namespace Golf;

namespace
{
using GameServiceFakes::Record;

std::string Text(const Ref<ManagedString>& text) { return text ? std::string(ManagedStringToCpp(text.Get()).c_str()) : "null"; }

// A delegate kept across the wait for a service's answer: engine memory is not scanned, so it is
// held by a strong handle until the answer has run.
struct HeldDelegate
{
    ScriptingGCHandle handle = 0;
    explicit HeldDelegate(System::Delegate* d) : handle(d ? ManagedGCHandleNew(d, false) : 0) {}
    HeldDelegate(const HeldDelegate&) = delete;
    ~HeldDelegate()
    {
        if (handle)
            ManagedGCHandleFree(handle);
    }
    void Call() const
    {
        if (ManagedObject* target = handle ? ManagedGCHandleGetTarget(handle) : nullptr)
            ManagedDelegateCall(Ref<System::Delegate>(static_cast<System::Delegate*>(target)));
    }
};

float g_LastVideoRequest = -1.0f;
bool g_VideoRequested = false;
int g_NextNetwork = 0;
float g_SavedVolume = 1.0f;

void AskVideo(int network, bool retryOnFirst, std::shared_ptr<HeldDelegate> onSuccess, std::shared_ptr<HeldDelegate> onFailure)
{
    GameServiceFakes::RequestVideo(network, [=](bool succeeded) {
        if (!succeeded && retryOnFirst)
        {
            AskVideo(0, false, onSuccess, onFailure);
            return;
        }
        VeltoEngine::AudioListener::set_volume(g_SavedVolume);
        (succeeded ? onSuccess : onFailure)->Call();
    });
}
} // namespace

void AchievementManager::ReportEvent(int32_t eventId) { Record("Achievement.ReportEvent(" + std::to_string(eventId) + ")"); }

void AdSwitcherManager::ShowVideoAd(Ref<System::Delegate> onSuccess, Ref<System::Delegate> onFailure, int32_t network)
{
    const float now = VeltoEngine::Time::get_realtimeSinceStartup();
    if (g_VideoRequested && now - g_LastVideoRequest < 10.0f)
        return;
    g_VideoRequested = true;
    g_LastVideoRequest = now;
    g_SavedVolume = VeltoEngine::AudioListener::get_volume();
    VeltoEngine::AudioListener::set_volume(0.0f);
    auto success = std::make_shared<HeldDelegate>(onSuccess.Get());
    auto failure = std::make_shared<HeldDelegate>(onFailure.Get());
    if (!GameServiceFakes::IsInternetReachable())
    {
        VeltoEngine::AudioListener::set_volume(g_SavedVolume);
        failure->Call();
        return;
    }
    if (network < 0)
    {
        network = g_NextNetwork;
        g_NextNetwork = 1 - g_NextNetwork;
        AskVideo(network, network == 1, success, failure);
        return;
    }
    AskVideo(network, false, success, failure);
}

void AdSwitcherManager::ResetForTests()
{
    g_VideoRequested = false;
    g_NextNetwork = 0;
}

Ref<ManagedString> GameNetworkManager::GetLeaderboardId() { return ManagedStringNew("golf.best"); }
bool GameNetworkManager::IsAuthenticated() { return GameServiceFakes::IsSignedIn(); }
void GameNetworkManager::ReportScore(int64_t score)
{
    if (GameServiceFakes::IsSignedIn())
        GameServiceFakes::ReportScore(score, Text(GetLeaderboardId()));
}
void GameNetworkManager::ShowAchievements()
{
    if (GameServiceFakes::IsSignedIn())
        Record("GameNetwork.ShowAchievements()");
}
void GameNetworkManager::ShowLeaderboard(Ref<ManagedString> leaderboardId)
{
    if (GameServiceFakes::IsSignedIn())
        Record("GameNetwork.ShowLeaderboard(" + Text(leaderboardId) + ")");
}
void GameNetworkManager::SignIn(Ref<System::Delegate> done)
{
    if (GameServiceFakes::IsSignedIn())
        return;
    auto held = std::make_shared<HeldDelegate>(done.Get());
    GameServiceFakes::SignIn([held](bool) { held->Call(); });
}

void ShareManager::NativeShare(Ref<ManagedString> text, Ref<VeltoEngine::Texture2D> picture)
{
    Record("Share.Native(" + Text(text) + ", " + (picture ? "picture" : "null") + ")");
}
void ShareManager::ShowNativeSharePopupWithImage(Ref<ManagedString>, Ref<ManagedString> messageText)
{
    Record("Share.NativeWithScreen(" + Text(messageText) + ")");
}

void OPAnalytics::MarkPlayStart() { Record("Analytics.MarkPlayStart()"); }
void OPAnalytics::ResetSession() { Record("Analytics.ResetSession()"); }
void OPAnalytics::SendEvent(int32_t value) { Record("Analytics.SendEvent(" + std::to_string(value) + ")"); }
void OPAnalytics::SendGameOver(int32_t ground, int32_t wind, int32_t costume)
{
    Record("Analytics.SendGameOver(" + std::to_string(ground) + ", " + std::to_string(wind) + ", " +
           std::to_string(costume) + ", " + std::to_string(holeCount) + ", " + std::to_string(coinCount) + ")");
}
void OPAnalytics::SendPlayCount() { Record("Analytics.SendPlayCount()"); }
void OPAnalytics::SendPractice(int32_t stage) { Record("Analytics.SendPractice(" + std::to_string(stage) + ")"); }

namespace Golf::KUtility
{
void ClipshareHelper::FaceCamStartSession(Ref<VeltoEngine::GameObject> shown)
{
    Record("Clipshare.FaceCamStartSession()");
    if (shown)
        shown->SetActive(true);
}
void ClipshareHelper::StartRecording(bool faceCamera)
{
    if (GameServiceFakes::IsRecordingSupported() && !GameServiceFakes::IsRecording())
        GameServiceFakes::StartRecording(faceCamera);
}
void LocalNotification::CancelAll() { GameServiceFakes::CancelAllNotifications(); }
int32_t LocalNotification::Schedule(Ref<ManagedString> title, Ref<ManagedString> message, int32_t seconds)
{
    return GameServiceFakes::ScheduleNotification(Text(title), Text(message), seconds);
}
void Preloader::Show() { Record("Preloader.Show()"); }
void Preloader::Hide() { Record("Preloader.Hide()"); }
} // namespace KUtility

bool ClipshareSDK::IsRecording() { return GameServiceFakes::IsRecording(); }
void ClipshareSDK::StopRecording() { GameServiceFakes::StopRecording(); }
void ClipshareSDK::SetFaceCamPreview(bool visible, int32_t origin, int32_t x)
{
    Record(std::string("Clipshare.FaceCamPreview(") + (visible ? "true" : "false") + ", " + std::to_string(origin) +
           ", " + std::to_string(x) + ")");
}
void InterstitialSDK::CacheInterstitial() { Record("Interstitial.Cache(Default)"); }
void InterstitialSDK::ShowMoreApps() { Record("Interstitial.ShowMoreApps(Default)"); }

namespace
{
using GameLiterals::kGameImage;
ManagedClassRegistration<AchievementManager> s_Achievements(kGameImage, "", "AchievementManager", [](auto& c) {
    c.Method("ReportEvent", &AchievementManager::ReportEvent);
});
ManagedClassRegistration<AdSwitcherManager> s_AdSwitcher(kGameImage, "", "AdSwitcherManager", [](auto& c) {
    c.Method("ShowVideoAd", &AdSwitcherManager::ShowVideoAd);
});
ManagedClassRegistration<GameNetworkManager> s_GameNetwork(kGameImage, "", "GameNetworkManager", [](auto& c) {
    c.Method("GetLeaderboardId", &GameNetworkManager::GetLeaderboardId)
        .Method("IsAuthenticated", &GameNetworkManager::IsAuthenticated)
        .Method("ReportScore", &GameNetworkManager::ReportScore)
        .Method("ShowAchievements", &GameNetworkManager::ShowAchievements)
        .Method("ShowLeaderboard", &GameNetworkManager::ShowLeaderboard)
        .Method("SignIn", &GameNetworkManager::SignIn);
});
ManagedClassRegistration<ShareManager> s_Share(kGameImage, "", "ShareManager", [](auto& c) {
    c.Method("NativeShare", &ShareManager::NativeShare)
        .Method("ShowNativeSharePopupWithImage", &ShareManager::ShowNativeSharePopupWithImage);
});
ManagedClassRegistration<OPAnalytics> s_Analytics(kGameImage, "", "OPAnalytics", [](auto& c) {
    c.StaticField("holeCount", &OPAnalytics::holeCount)
        .StaticField("coinCount", &OPAnalytics::coinCount)
        .Method("MarkPlayStart", &OPAnalytics::MarkPlayStart)
        .Method("ResetSession", &OPAnalytics::ResetSession)
        .Method("SendEvent", &OPAnalytics::SendEvent)
        .Method("SendGameOver", &OPAnalytics::SendGameOver)
        .Method("SendPlayCount", &OPAnalytics::SendPlayCount)
        .Method("SendPractice", &OPAnalytics::SendPractice);
});
ManagedClassRegistration<KUtility::ClipshareHelper> s_Clipshare(kGameImage, "KUtility", "ClipshareHelper", [](auto& c) {
    c.Method("FaceCamStartSession", &KUtility::ClipshareHelper::FaceCamStartSession)
        .Method("StartRecording", &KUtility::ClipshareHelper::StartRecording);
});
ManagedClassRegistration<KUtility::LocalNotification> s_Notifications(kGameImage, "KUtility", "LocalNotification", [](auto& c) {
    c.Method("CancelAll", &KUtility::LocalNotification::CancelAll).Method("Schedule", &KUtility::LocalNotification::Schedule);
});
ManagedClassRegistration<KUtility::Preloader> s_Preloader(kGameImage, "KUtility", "Preloader", [](auto& c) {
    c.Method("Show", &KUtility::Preloader::Show).Method("Hide", &KUtility::Preloader::Hide);
});
ManagedClassRegistration<ClipshareSDK> s_ClipshareSDK(kGameImage, "", "ClipshareSDK", [](auto& c) {
    c.Method("IsRecording", &ClipshareSDK::IsRecording)
        .Method("StopRecording", &ClipshareSDK::StopRecording)
        .Method("SetFaceCamPreview", &ClipshareSDK::SetFaceCamPreview);
});
ManagedClassRegistration<InterstitialSDK> s_InterstitialSDK(kGameImage, "", "InterstitialSDK", [](auto& c) {
    c.Method("CacheInterstitial", &InterstitialSDK::CacheInterstitial).Method("ShowMoreApps", &InterstitialSDK::ShowMoreApps);
});
} // namespace

VELTO_GAME_UNIT(GameServices)

/*
 * Plays rewarded video adverts through two networks and runs the caller's finished or failed
 * action according to the result. A request passes a ten-second gate, saves the listener volume,
 * then goes to network 0 (the video-ads kit) or 1 (the second network), and may move to the other
 * when the first cannot deliver. The counter, saved volume and last request time are static, so
 * all requests share them. For the second network a coroutine polls until the zone is ready, while
 * the result arrives through a subscription made beforehand.
 */
#include "Game/Services/AdSwitcherManager.h"
#include "Game/GameUnit.h"

#include <map>
#include <string>
#include <utility>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Platform/Services/VideoAdsKit.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Audio/Audio.h"

using namespace Golf;

namespace
{
using VeltoEngine::AudioListener;

// The switcher's zone of the second network, and the kit's rewarded-video placement.
constexpr const char* kSwitcherZoneKey = "RewardedVideo";
constexpr const char* kRewardedPlacement = "rewardedVideo";

void Log(const std::string& text) { VeltoEngine::Debug::Log(Ref<ManagedObject>(ManagedStringNew(text.c_str()))); }

// The failed actions the retry coroutines hold, by a number the coroutine frame can keep.
std::map<int32_t, std::function<void()>>& RetryFailures()
{
    static std::map<int32_t, std::function<void()>> failures;
    return failures;
}
int32_t g_LastRetryFailure = 0;
} // namespace

// Shared by the callbacks of one attempt, which may run after RealShow has returned. The field
// requested keeps the number passed in, with -1 for automatic choice, and chosen holds the network
// picked from it. A video that fails moves to the other network only if requested is -1.
struct AdSwitcherManager::Request
{
    std::shared_ptr<HeldDelegate> finished;
    std::shared_ptr<HeldDelegate> failed;
    int32_t requested = -1;
    int32_t chosen = -1;

    // A completed attempt gives the saved volume back and advances the counter before its action.
    void Complete(bool success) const
    {
        AudioListener::set_volume(savedVolume);
        ++requestCounter;
        (success ? finished : failed)->Call();
    }
};

void AdSwitcherManager::Awake() { ClaimServiceSingleton(this); }

void AdSwitcherManager::ShowVideoAd(Ref<System::Delegate> finished, Ref<System::Delegate> failed, int32_t network)
{
    // A request less than ten seconds after the last accepted one is dropped without running
    // either action. With the last at 30.0, one at 39.9 is dropped and one at 40.0 goes ahead.
    // Fallbacks call RealShow directly and so skip this gate.
    const float now = VeltoEngine::Time::get_time();
    if (now - lastRequestTime < 10.0f)
        return;
    // Must be read before RealShow, which mutes the listener for the second network; this is the
    // value that is put back later.
    savedVolume = AudioListener::get_volume();
    lastRequestTime = now;
    RealShow(finished, failed, network);
}

void AdSwitcherManager::RealShow(Ref<System::Delegate> finished, Ref<System::Delegate> failed, int32_t network)
{
    RealShow(std::make_shared<HeldDelegate>(finished.Get()), std::make_shared<HeldDelegate>(failed.Get()), network);
}

void AdSwitcherManager::RealShow(std::shared_ptr<HeldDelegate> finished, std::shared_ptr<HeldDelegate> failed, int32_t network)
{
    auto request = std::make_shared<Request>();
    request->finished = finished;
    request->failed = failed;
    request->requested = network;
    // Automatic choice goes by parity: a counter of 4 gives network 0, and once Complete raises it
    // to 5 the next automatic request gets network 1. Offline and skipped requests leave the
    // counter alone, so the next one picks the same network.
    request->chosen = network == -1 ? requestCounter % 2 : network;
    if (VeltoEngine::Application::get_internetReachability() == VeltoEngine::NetworkReachability::NotReachable)
    {
        // Offline: the player's own volume, not full volume, and the failed action at once.
        AudioListener::set_volume(savedVolume);
        failed->Call();
        return;
    }
    if (request->chosen == 1)
    {
        Log("Video advert requested from the second video network (network 1)");
        AudioListener::set_volume(0.0f);
        VideoNetworkManager::Show(
            ManagedStringNew(kSwitcherZoneKey),
            [request](const SecondVideoNetwork::AdRecord& record) { request->Complete(record.shown); },
            [request] {
                // The fallback passes 0 rather than -1, so a failed kit video ends in
                // Complete(false) instead of bouncing between networks. If the kit is not ready,
                // the request returns here with an explicit 1, whose failure also ends the chain.
                if (request->requested == -1 && request->chosen == 1)
                    RealShow(request->finished, request->failed, 0);
                else
                    request->Complete(false);
            });
        return;
    }
    if (request->chosen != 0)
        return;
    Log("Video advert requested from the video-ads kit (network 0)");
    const bool handed = VeltoAdsManager::Show([request](int result) {
        switch (result)
        {
        case VideoAdsKit::kFinished: request->Complete(true); break;
        case VideoAdsKit::kFailed:
            if (request->requested == -1 && request->chosen == 0)
                RealShow(request->finished, request->failed, 1);
            else
                request->Complete(false);
            break;
        case VideoAdsKit::kSkipped:
            // A skipped video runs no action; the player's own volume comes back.
            AudioListener::set_volume(savedVolume);
            break;
        default: break;
        }
    });
    // False means the kit never took the callback, so handing the request on cannot run an action
    // twice. Unlike the fallback for a failed video, this applies even when network 0 was asked
    // for by number.
    if (!handed)
        RealShow(finished, failed, 1);
}

void VideoNetworkManager::Awake() { ClaimServiceSingleton(this); }

void VideoNetworkManager::Start()
{
    std::vector<std::string> zones;
    Ref<System::Array<Ref<ManagedString>>> all = GetZoneIds();
    for (int32_t i = 0; i < all->get_Length(); ++i)
        zones.push_back(Cpp((*all)[i]));
    SecondVideoNetwork::Configure(Cpp(appVersion), Cpp(appId), zones);
}

// The first entry with the key wins. A null key, no match or an entry without an id gives the
// empty text, not null.
Ref<ManagedString> VideoNetworkManager::GetZoneId(Ref<ManagedString> key)
{
    const std::string wanted = Cpp(key);
    if (zoneIds)
        for (int32_t i = 0; i < zoneIds->get_Length(); ++i)
        {
            const Ref<ZoneId>& zone = (*zoneIds)[i];
            if (zone && zone->key && key && Cpp(zone->key) == wanted)
                return zone->zoneId ? zone->zoneId : ManagedStringNew("");
        }
    return ManagedStringNew("");
}

// The result keeps the length and order of zoneIds, with empty text for a null entry or id.
// Without zoneIds it is an empty array, so Start can loop with no null check.
Ref<System::Array<Ref<ManagedString>>> VideoNetworkManager::GetZoneIds()
{
    const int32_t count = zoneIds ? zoneIds->get_Length() : 0;
    Ref<System::Array<Ref<ManagedString>>> ids = System::Array<Ref<ManagedString>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<ZoneId>& zone = (*zoneIds)[i];
        (*ids)[i] = zone && zone->zoneId ? zone->zoneId : ManagedStringNew("");
    }
    return ids;
}

void VideoNetworkManager::Show(Ref<ManagedString> key, std::function<void(const SecondVideoNetwork::AdRecord&)> finished,
                               std::function<void()> failed)
{
    // One-shot: the handler removes itself when it fires, and the failure removes it too, so a
    // later video's notification never runs this request's actions again.
    auto token = std::make_shared<int>(0);
    *token = SecondVideoNetwork::SubscribeVideoFinishedWithInfo([token, finished](const SecondVideoNetwork::AdRecord& record) {
        SecondVideoNetwork::UnsubscribeVideoFinishedWithInfo(*token);
        if (finished)
            finished(record);
    });
    // The subscription already exists here, so both ways of failing, no manager and no ready zone,
    // go through this function to remove it.
    auto onFailure = [token, failed] {
        SecondVideoNetwork::UnsubscribeVideoFinishedWithInfo(*token);
        if (failed)
            failed();
    };
    if (!Alive(Instance))
    {
        Log("The second video network has no manager in the scene");
        onFailure();
        return;
    }
    const int32_t failure = ++g_LastRetryFailure;
    RetryFailures()[failure] = onFailure;
    Ref<ManagedString> zone = Instance->GetZoneId(key);
    Instance->StartCoroutine(Ref<ManagedObject>(Instance->CoRetryShow(zone, 3, failure, 1.0f).Get()));
}

// Checks the zone up to the given number of attempts. With 3 attempts and an interval of 1 second,
// the checks come at about 0, 1 and 2 seconds, and failure is reported right at the third, before
// the final wait.
ManagedCoroutine VideoNetworkManager::CoRetryShow(Ref<ManagedString> zoneId, int32_t attempts, int32_t failure, float interval)
{
    for (int32_t attempt = 0; attempt < attempts; ++attempt)
    {
        if (SecondVideoNetwork::IsZoneReady(Cpp(zoneId)))
        {
            Log("Second network video ready at attempt " + std::to_string(attempt + 1) + " in zone " + Cpp(zoneId));
            // Dropped without being called: from here the result comes through the subscription,
            // and the stored action would otherwise stay in the map.
            RetryFailures().erase(failure);
            SecondVideoNetwork::PlayVideo(Cpp(zoneId));
            co_return;
        }
        if (attempt == attempts - 1)
        {
            auto found = RetryFailures().find(failure);
            if (found != RetryFailures().end())
            {
                // Moved out and erased before the call, so the function stays alive while it runs
                // and a fallback started from it finds the entry already gone.
                std::function<void()> failed = std::move(found->second);
                RetryFailures().erase(found);
                failed();
            }
        }
        co_yield Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForSeconds>(interval).Get());
    }
}

void VeltoAdsManager::Awake()
{
    // A component that fails to claim the singleton stops here and does not initialise the kit.
    if (!ClaimServiceSingleton(this))
        return;
    if (!VideoAdsKit::IsSupported())
    {
        Log("Video adverts are not supported on this platform");
        return;
    }
    VideoAdsKit::Initialize(Cpp(gameId), testMode);
}

// True means the kit took the callback; false means it was not passed on and will not run, so the
// caller must deal with the request itself. On an unsupported platform the message is logged, but
// IsReady still decides.
bool VeltoAdsManager::Show(std::function<void(int)> callback)
{
    if (!VideoAdsKit::IsSupported())
        Log("Video adverts are not supported on this platform");
    if (!VideoAdsKit::IsReady(kRewardedPlacement))
        return false;
    VideoAdsKit::Show(kRewardedPlacement, std::move(callback));
    return true;
}

bool VeltoAdsManager::Show(Ref<System::Delegate> callback)
{
    std::function<void(int)> call;
    if (callback)
    {
        // The function object shares the holder, which keeps the delegate for a result that may
        // come later. Without a delegate an empty function is passed on.
        auto held = std::make_shared<HeldDelegate>(callback.Get());
        call = [held](int result) { held->Call(int32_t(result)); };
    }
    return Show(std::move(call));
}

namespace
{
using GameLiterals::kGameImage;
// The cast picks the RealShow overload that takes delegates; the one taking shared holders is not
// registered.
ManagedClassRegistration<AdSwitcherManager, VeltoEngine::MonoBehaviour> s_AdSwitcher(kGameImage, "", "AdSwitcherManager", [](auto& c) {
    c.StaticField("Instance", &AdSwitcherManager::Instance)
        .StaticField("requestCounter", &AdSwitcherManager::requestCounter)
        .StaticField("savedVolume", &AdSwitcherManager::savedVolume)
        .StaticField("lastRequestTime", &AdSwitcherManager::lastRequestTime)
        .Method("Awake", &AdSwitcherManager::Awake)
        .Method("ShowVideoAd", &AdSwitcherManager::ShowVideoAd)
        .Method("RealShow", static_cast<void (*)(Ref<System::Delegate>, Ref<System::Delegate>, int32_t)>(&AdSwitcherManager::RealShow));
});
ManagedClassRegistration<ZoneId> s_ZoneId(kGameImage, "", "ZoneId", [](auto& c) {
    c.Serializable().Field("key", &ZoneId::key).Field("zoneId", &ZoneId::zoneId).Field("note", &ZoneId::note);
});
ManagedClassRegistration<VideoNetworkManager, VeltoEngine::MonoBehaviour> s_VideoNetwork(kGameImage, "", "VideoNetworkManager", [](auto& c) {
    c.StaticField("Instance", &VideoNetworkManager::Instance)
        .Field("appVersion", &VideoNetworkManager::appVersion)
        .Field("appId", &VideoNetworkManager::appId)
        .Field("zoneIds", &VideoNetworkManager::zoneIds)
        .Method("Awake", &VideoNetworkManager::Awake)
        .Method("Start", &VideoNetworkManager::Start)
        .Method("GetZoneId", &VideoNetworkManager::GetZoneId)
        .Method("GetZoneIds", &VideoNetworkManager::GetZoneIds);
});
ManagedClassRegistration<VeltoAdsManager, VeltoEngine::MonoBehaviour> s_VeltoAds(kGameImage, "", "VeltoAdsManager", [](auto& c) {
    c.StaticField("Instance", &VeltoAdsManager::Instance)
        .Field("gameId", &VeltoAdsManager::gameId)
        .Field("testMode", &VeltoAdsManager::testMode)
        .Method("Awake", &VeltoAdsManager::Awake)
        .Method("Show", static_cast<bool (*)(Ref<System::Delegate>)>(&VeltoAdsManager::Show));
});
} // namespace

VELTO_GAME_UNIT(AdSwitcherManager)

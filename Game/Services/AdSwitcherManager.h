// The video advert switcher and its two networks: the game asks the switcher for a rewarded
// video with a finished and a failed action; the switcher throttles, picks a network, mutes the
// second network's videos, falls back to the other network and runs at most one action.
#pragma once

#include <functional>
#include <memory>

#include "Game/Services/ServiceGlue.h"
#include "Platform/Services/SecondVideoNetwork.h"

namespace Golf
{
struct AdSwitcherManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<AdSwitcherManager> Instance;
    // Completed attempts; its parity picks the network of an automatic request.
    static inline int32_t requestCounter = 0;
    static inline float savedVolume = 1.0f;
    static inline float lastRequestTime = 0.0f;

    void Awake();
    // Network -1 picks by turns, 0 is the video-ads kit, 1 the second network. A request less
    // than 10 s after the last accepted one (or in the first 10 s of game time) does nothing.
    static void ShowVideoAd(Ref<System::Delegate> finished, Ref<System::Delegate> failed, int32_t network);
    // The unthrottled request, also made for fallbacks.
    static void RealShow(Ref<System::Delegate> finished, Ref<System::Delegate> failed, int32_t network);

    struct Request;
    static void RealShow(std::shared_ptr<HeldDelegate> finished, std::shared_ptr<HeldDelegate> failed, int32_t network);
};

// A zone of the second network: the game's own name for it, the network's id, and a note.
struct ZoneId : ManagedObject
{
    Ref<ManagedString> key;
    Ref<ManagedString> zoneId;
    Ref<ManagedString> note;
};

struct VideoNetworkManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<VideoNetworkManager> Instance;
    Ref<ManagedString> appVersion;
    Ref<ManagedString> appId;
    Ref<System::Array<Ref<ZoneId>>> zoneIds;

    void Awake();
    void Start();
    // The zone id of the first zone whose key is `key`, else the empty text.
    Ref<ManagedString> GetZoneId(Ref<ManagedString> key);
    Ref<System::Array<Ref<ManagedString>>> GetZoneIds();
    // Plays the zone's video once it is ready (three checks a second apart); `finished` gets the
    // network's record, `failed` runs after the third unready check. Either way the finished
    // subscription is gone afterwards.
    static void Show(Ref<ManagedString> key, std::function<void(const SecondVideoNetwork::AdRecord&)> finished,
                     std::function<void()> failed);
    // `failure` names the failed action held for the coroutine.
    ManagedCoroutine CoRetryShow(Ref<ManagedString> zoneId, int32_t attempts, int32_t failure, float interval);
};

struct VeltoAdsManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<VeltoAdsManager> Instance;
    Ref<ManagedString> gameId;
    bool testMode = false;

    void Awake();
    // Hands the rewarded-video placement to the kit: false when it is not ready. The callback
    // gets the kit's result code (0 failed, 1 skipped, 2 finished).
    static bool Show(std::function<void(int)> callback);
    static bool Show(Ref<System::Delegate> callback);
};
} // namespace Golf

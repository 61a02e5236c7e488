// Interstitial advertisements: the configured locations are cached half a second after start, and
// ShowInterstitial shows one now or once it is cached, with the busy indicator over the wait.
// Regaining focus restores the time scale unless a pausing pop-up is up, and re-enables the UI
// event systems. A singleton kept across scene loads.
#pragma once

#include "Platform/Managed/ManagedCoroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
struct InterstitialManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<InterstitialManager> Instance;
    // The kit's predefined location the more-apps page is cached for.
    static constexpr const char* kMoreAppsLocation = "Default";

    Ref<System::Array<Ref<ManagedString>>> locations;

    void Awake();
    void Start();
    void OnDestroy();
    void OnApplicationFocus(bool focused);
    ManagedCoroutine Init_Locations(float delay);
    static void ShowInterstitial(Ref<ManagedString> locationName);
    // Every UI event system's enabled flag becomes not paused.
    static void SetEventSystemsPaused(bool paused);
};

// The interstitial kit's wrapper, as gameplay calls it directly.
struct InterstitialSDK : ManagedObject
{
    static void CacheInterstitial();
    static void ShowMoreApps();
};
} // namespace Golf

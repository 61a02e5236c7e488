// Offer-wall placements: once the kit has connected, the placements named in the settings are made
// and their content requested; ShowPlacement shows ready content at once, or requests it and shows
// it when it arrives, with the busy indicator over the wait. The kit's other notifications are
// logged. A singleton kept across scene loads.
#pragma once

#include "Platform/Managed/ManagedCoroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
struct OfferWallManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<OfferWallManager> Instance;

    Ref<System::Array<Ref<ManagedString>>> placementNames;

    void Awake();
    void OnDestroy();
    void OnEnable();
    void OnDisable();
    ManagedCoroutine Init_Placements();
    // Shows the placement registered under the name; an unknown name does nothing.
    static void ShowPlacement(Ref<ManagedString> name);
    // Requests (or shows) content for the kit's placement with one-shot handlers.
    static void retryRequestAndShow(int32_t placement);
    // The placement registered under the name (0 for none).
    static int32_t PlacementOf(Ref<ManagedString> name);
};
} // namespace Golf

/*
 * Attaches the script components to the one root through the kit's callback, then writes the
 * settings straight into the script objects it hands back.
 */
#include "Tools/GameData/ServiceManagersContent.h"

#include "Game/Services/AdSwitcherManager.h"
#include "Game/Services/GameNetworkManager.h"
#include "Game/Services/ServiceAnswers.h"

void AddServiceManagersContent(const ServiceManagersKit& kit, GameObject& root)
{
    kit.script(root, ManagedClassOf<Golf::ServiceAnswers>());
    kit.script(root, ManagedClassOf<Golf::AdSwitcherManager>());
    // The callback answers a plain ManagedObject, so this unchecked cast holds only while the
    // class passed in and the cast's type agree.
    auto* ads = static_cast<Golf::VeltoAdsManager*>(kit.script(root, ManagedClassOf<Golf::VeltoAdsManager>()));
    ads->gameId = ManagedStringNew("golf-video-ads");
    auto* second = static_cast<Golf::VideoNetworkManager*>(kit.script(root, ManagedClassOf<Golf::VideoNetworkManager>()));
    second->appVersion = ManagedStringNew("1.0");
    second->appId = ManagedStringNew("golf-second-network");
    // Length 1 matches the single zone put at index 0 below; another zone needs a longer array and
    // its own ZoneId.
    second->zoneIds = System::Array<Ref<Golf::ZoneId>>::New(1);
    Ref<Golf::ZoneId> zone = ManagedNew<Golf::ZoneId>();
    zone->key = ManagedStringNew("RewardedVideo");
    zone->zoneId = ManagedStringNew("golf-reward-zone");
    zone->note = ManagedStringNew("");
    (*second->zoneIds)[0] = zone;
    auto* network = static_cast<Golf::GameNetworkManager*>(kit.script(root, ManagedClassOf<Golf::GameNetworkManager>()));
    network->leaderboardId = ManagedStringNew("golf.best");
}

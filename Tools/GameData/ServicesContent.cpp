/*
 * Adds the service scripts to the root through the kit's callback and fills the name lists of
 * those that carry one.
 */
#include "Tools/GameData/ServicesContent.h"

#include "Game/Services/InterstitialManager.h"
#include "Game/Services/OfferWallManager.h"
#include "Game/Services/ShareManager.h"

namespace
{
// The array takes its length from the list and keeps its order: {"Store", "Gift"} gives length 2
// with "Store" at index 0.
Ref<System::Array<Ref<ManagedString>>> Names(std::initializer_list<const char*> names)
{
    auto array = System::Array<Ref<ManagedString>>::New((int32_t)names.size());
    int32_t i = 0;
    for (const char* name : names)
        (*array)[i++] = ManagedStringNew(name);
    return array;
}
} // namespace

void AddServicesContent(const ServicesContentKit& kit, GameObject& root)
{
    kit.script(root, ManagedClassOf<Golf::ShareManager>());
    auto* interstitials = static_cast<Golf::InterstitialManager*>(kit.script(root, ManagedClassOf<Golf::InterstitialManager>()));
    interstitials->locations = Names({"Launch", "GameOver"});
    auto* offerWall = static_cast<Golf::OfferWallManager*>(kit.script(root, ManagedClassOf<Golf::OfferWallManager>()));
    offerWall->placementNames = Names({"Store", "Gift"});
}

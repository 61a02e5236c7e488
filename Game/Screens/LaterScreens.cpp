#include "Game/Screens/LaterScreens.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"

using namespace Golf;

namespace
{
using GameCallLog::Record;
} // namespace

void StoreManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}
void Snapshot::ShowBestSnapshot() { Record("Snapshot.ShowBestSnapshot()"); }
void Snapshot::ShowCapture(float scale) { Record("Snapshot.ShowCapture(" + std::to_string(scale) + ")"); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<StoreManager, MonoBehaviour> s_StoreManager(kGameImage, "", "StoreManager", [](ManagedClassBuilder<StoreManager>& c) {
    c.Field("ownedCostumes", &StoreManager::ownedCostumes)
        .StaticField("instance", &StoreManager::instance)
        .Method("Awake", &StoreManager::Awake)
        .Method("OnDestroy", &StoreManager::OnDestroy);
});
ManagedClassRegistration<Snapshot, MonoBehaviour> s_Snapshot(kGameImage, "", "Snapshot", [](ManagedClassBuilder<Snapshot>& c) {
    c.Field("smallScale", &Snapshot::smallScale);
});
} // namespace

VELTO_GAME_UNIT(LaterScreens)

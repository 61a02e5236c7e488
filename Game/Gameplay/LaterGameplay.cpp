#include "Game/Gameplay/LaterGameplay.h"
#include "Game/GameUnit.h"

#include <cstdio>
#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"

using namespace Golf;

namespace
{
using GameCallLog::Record;
std::string N(int32_t value) { return std::to_string(value); }
std::string F(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}
} // namespace

void CameraMovementManager::FollowTarget(Ref<VeltoEngine::Transform>, float speed) { Record("CameraMovementManager.FollowTarget(" + F(speed) + ")"); }
ManagedCoroutine CameraMovementManager::CoCheckBallHeight()
{
    Record("CameraMovementManager.CoCheckBallHeight()");
    co_return;
}
void PlayerManager::SetAnimTrigger(int32_t trigger) { Record("PlayerManager.SetAnimTrigger(" + N(trigger) + ")"); }
ManagedCoroutine DwarfManager::CoSetDwarfShout()
{
    Record("DwarfManager.CoSetDwarfShout()");
    co_return;
}
ManagedCoroutine DwarfManager::CoSlowZoomCheck()
{
    Record("DwarfManager.CoSlowZoomCheck()");
    co_return;
}
void WindTutorialManager::StartWindTutorial() { Record("WindTutorialManager.StartWindTutorial()"); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<CameraMovementManager, MonoBehaviour> s_Camera(kGameImage, "", "CameraMovementManager",
    [](ManagedClassBuilder<CameraMovementManager>& c) {
        c.Field("shaken", &CameraMovementManager::shaken)
            .Field("following", &CameraMovementManager::following)
            .Field("shotFired", &CameraMovementManager::shotFired)
            .Field("aimFollow", &CameraMovementManager::aimFollow)
            .Field("aimFollowSpeed", &CameraMovementManager::aimFollowSpeed);
    });
ManagedClassRegistration<PlayerManager, MonoBehaviour> s_Player(kGameImage, "", "PlayerManager", nullptr);
ManagedClassRegistration<DwarfManager, MonoBehaviour> s_Dwarf(kGameImage, "", "DwarfManager", nullptr);
ManagedClassRegistration<WindTutorialManager, MonoBehaviour> s_WindTutorial(kGameImage, "", "WindTutorialManager", nullptr);
} // namespace

VELTO_GAME_UNIT(LaterGameplay)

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

void CloudManager::PlaceClouds() { Record("CloudManager.PlaceClouds()"); }
void CloudManager::SetCloudMode(int32_t level, int32_t direction) { Record("CloudManager.SetCloudMode(" + N(level) + ", " + N(direction) + ")"); }
void CloudManager::RestoreClouds() { Record("CloudManager.RestoreClouds()"); }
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
void ParticleManager::PlayHitEffect(float x, float y) { Record("ParticleManager.PlayHitEffect(" + F(x) + ", " + F(y) + ")"); }
void ParticleManager::SetWeather(int32_t direction, int32_t level) { Record("ParticleManager.SetWeather(" + N(direction) + ", " + N(level) + ")"); }
void ParticleManager::PlayEffect(int32_t kind) { Record("ParticleManager.PlayEffect(" + N(kind) + ")"); }
void SplatterManager::Splat(int32_t kind, VeltoEngine::Vector3) { Record("SplatterManager.Splat(" + N(kind) + ")"); }
void Ball_Lenth::StartTrail() { Record("Ball_Lenth.StartTrail()"); }
void Ball_Lenth::StopTrail() { Record("Ball_Lenth.StopTrail()"); }
void fx_Effect::StartEffect(VeltoEngine::Vector3) { Record("fx_Effect.StartEffect()"); }
void fx_CoinSet::Place(int32_t count, float, float) { Record("fx_CoinSet.Place(" + N(count) + ")"); }
void WindTutorialManager::StartWindTutorial() { Record("WindTutorialManager.StartWindTutorial()"); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<CloudManager, MonoBehaviour> s_Clouds(kGameImage, "", "CloudManager", nullptr);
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
ManagedClassRegistration<ParticleManager, MonoBehaviour> s_Particles(kGameImage, "", "ParticleManager", nullptr);
ManagedClassRegistration<SplatterManager, MonoBehaviour> s_Splatter(kGameImage, "", "SplatterManager", nullptr);
ManagedClassRegistration<Ball_Lenth, MonoBehaviour> s_Trail(kGameImage, "", "Ball_Lenth", nullptr);
ManagedClassRegistration<fx_Effect, MonoBehaviour> s_Effect(kGameImage, "", "fx_Effect", nullptr);
ManagedClassRegistration<fx_CoinSet, MonoBehaviour> s_CoinSet(kGameImage, "", "fx_CoinSet", nullptr);
ManagedClassRegistration<WindTutorialManager, MonoBehaviour> s_WindTutorial(kGameImage, "", "WindTutorialManager", nullptr);
} // namespace

VELTO_GAME_UNIT(LaterGameplay)

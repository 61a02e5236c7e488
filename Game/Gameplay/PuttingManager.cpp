/*
 * Carries a shot from the swing to the ball in flight. Shoot starts CoPutting, which plays the
 * swing, waits for the strike, announces it, pushes the ball and starts the coroutines and checks
 * that watch it. CoSplatterEffect runs beside it and shows a picture for one second. The same fx
 * and fy choose the swing, form the impulse and pick the splatter.
 */
#include "Game/Gameplay/PuttingManager.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallSteps.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Services/GameServices.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

namespace
{
}

ManagedCoroutine PuttingManager::CoPutting(float fx, float fy)
{
    // Set before the first wait, so the camera manager sees the shot as fired while the figure is
    // still swinging.
    cameraMovementManager->shotFired = true;
    cameraMovementManager->following = false;
    // One classification supplies the trigger, the wait and the sound, which keeps the three
    // matched.
    const RoundRules::ShotClass shot = RoundRules::ClassifyShot(fx, fy);
    playerManager->SetAnimTrigger(shot.trigger);
    co_yield Wait(shot.wait);
    // Listeners run inside this call, so they have all heard of the shot before the trail starts
    // and the ball is pushed.
    RaiseOn(nullptr, RoundEvent::ShotTaken, static_cast<int32_t>(shot.sound));
    if (!stageManager->practiceMode)
        AchievementManager::ReportEvent(AchievementEvent::ShotStruck);
    ballTrail->StartTrail();
    ballBody->AddForce(VeltoEngine::Vector2(fx, fy), VeltoEngine::ForceMode2D::Impulse);
    StartOn(this, CoSplatterEffect(fx, fy));
    // There is no yield from the impulse to StartCheck, so the flags and counters below are reset
    // in the same step, before contacts of this flight can be counted.
    gameManager->ballInPlay = true;
    StartOn(dwarfManager, dwarfManager->CoSlowZoomCheck());
    StartOn(cameraMovementManager, cameraMovementManager->CoCheckBallHeight());
    stageManager->EnableWindZone();
    stageManager->perfectShot = true;
    ballManager->contactSeen = false;
    ballManager->splatCount = 0;
    ballManager->waterSplashCount = 0;
    // Particles are optional: a ball without them skips this.
    if (ballManager->ballParticles)
        ballManager->ballParticles->set_emissionRate(ballManager->ballParticleRate);
    failCheckMachine->StartCheck();
    co_yield Wait(1.0f);
    // Lives are read a second after the strike, so the value at that moment decides, not the one
    // when the shot was taken.
    if (gameManager->lives == 0)
    {
        RoundEventArgs args;
        // A raw pointer is enough, as delivery ends before the raise returns and the field keeps
        // its reference.
        args.snapshot = snapshot.Get();
        RaiseRoundEvent(RoundEvent::LastShotCaptured, args);
    }
}

ManagedCoroutine PuttingManager::CoSplatterEffect(float fx, float fy)
{
    // The chosen object is held across the wait, so the one shown is the one hidden.
    Ref<VeltoEngine::GameObject> shown = BallSteps::SplatterPicture(*this, fx, fy);
    shown->SetActive(true);
    co_yield Wait(1.0f);
    shown->SetActive(false);
}

void PuttingManager::Shoot(float fx, float fy) { StartOn(this, CoPutting(fx, fy)); }

namespace
{
ManagedClassRegistration<PuttingManager, VeltoEngine::MonoBehaviour> s_PuttingManager(
    GameLiterals::kGameImage, "", "PuttingManager", [](ManagedClassBuilder<PuttingManager>& c) {
        c.Field("ballBody", &PuttingManager::ballBody)
            .Field("gameManager", &PuttingManager::gameManager)
            .Field("stageManager", &PuttingManager::stageManager)
            .Field("ballManager", &PuttingManager::ballManager)
            .Field("playerManager", &PuttingManager::playerManager)
            .Field("dwarfManager", &PuttingManager::dwarfManager)
            .Field("cameraMovementManager", &PuttingManager::cameraMovementManager)
            .Field("failCheckMachine", &PuttingManager::failCheckMachine)
            .Field("ballTrail", &PuttingManager::ballTrail)
            .Field("snapshot", &PuttingManager::snapshot)
            .Field("splatterSmall", &PuttingManager::splatterSmall)
            .Field("splatterMedium", &PuttingManager::splatterMedium)
            .Field("splatterLarge", &PuttingManager::splatterLarge)
            .Method("CoPutting", &PuttingManager::CoPutting)
            .Method("CoSplatterEffect", &PuttingManager::CoSplatterEffect)
            .Method("Shoot", &PuttingManager::Shoot);
    });
} // namespace

VELTO_GAME_UNIT(PuttingManager)

#include "Game/Gameplay/BallManager.h"
#include "Game/GameUnit.h"

#include <cstring>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallSteps.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Services/GameServices.h"
#include "Game/Gameplay/Characters.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

} // namespace

void BallManager::OnCollisionEnter2D(Ref<VeltoEngine::Collision2D> collision)
{
    BallSteps::FirstContact(*this, contactSeen);
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) != 0)
        return;
    const Vector2 velocity = ballBody->get_velocity();
    if (splatCount <= 2 && gameManager->ballInPlay && waterSplashCount <= 0 && BallSteps::LandsHard(velocity))
        BallSteps::SplatLanding(*this, splatCount);
}

void BallManager::OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision)
{
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) != 0)
        return;
    stageManager->DisableWindZone();
    ballTrail->StopTrail();
}

void BallManager::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    const int32_t kind = tagCache.Case(TagMap::TriggerEnter, other->get_gameObject());
    const Vector3 areaPosition = kind >= 0 ? other->get_transform()->get_position() : Vector3(0, 0, 0);
    switch (kind)
    {
        case 0:
        {
            Sound(Sfx::Hole);
            ballBody->set_gravityScale(0.0f);
            ballBody->set_velocity(Vector2(0, 0));
            failCheckMachine->StopCheck();
            if (ballParticles)
                ballParticles->set_emissionRate(0.0f);
            if (stageManager->practiceMode)
            {
                StartOn(this, PracticeJudge(true, other));
                return;
            }
            if (gameManager->gameOverChecking)
                return;
            // The hole-in events of 0, 1 and 2 lives left carry the lives' number.
            if (gameManager->lives >= 0 && gameManager->lives <= 2)
                AchievementManager::ReportEvent(gameManager->lives);
            if (stageManager->perfectShot)
            {
                Sound(Sfx::PerfectHoleIn);
                const AchievementEvent event = RoundRules::PerfectStreakEvent(perfectStreak);
                perfectStreak += 1;
                if (event != AchievementEvent::None)
                    AchievementManager::ReportEvent(event);
                BallSteps::RestartEffect(perfectEffect, areaPosition);
                coinSet->get_gameObject()->SetActive(false);
                coinSet->get_gameObject()->SetActive(true);
                coinSet->Place(3, areaPosition.x, areaPosition.y);
                StartOn(dwarfManager, dwarfManager->CoSetDwarfShout());
                const Vector3 wind = stageManager->CurrentGroundInfo()->windPoint->get_position();
                particleManager->PlayHitEffect(wind.x, wind.y);
                CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 1);
                if (gameManager->lives <= 1)
                {
                    gameManager->lives += 1;
                    RaiseOn(uiManager.Get(), RoundEvent::LifeWon);
                }
            }
            else
            {
                Sound(Sfx::Pop);
                perfectStreak = 0;
                BallSteps::RestartEffect(holeEffect, areaPosition);
                coinSet->get_gameObject()->SetActive(false);
                coinSet->get_gameObject()->SetActive(true);
                coinSet->Place(1, areaPosition.x, areaPosition.y);
                CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 0);
            }
            gameManager->OnHoleIn();
            gameManager->GetCoin();
            gameManager->ballInPlay = false;
            stageManager->NextField();
            ballCollider->set_enabled(false);
            ballTrail->StopTrail();
            ballSprite->set_color(VeltoEngine::Color(0, 0, 0, 0));
            return;
        }
        case 1:
        case 2:
            failCheckMachine->StopCheck();
            if (stageManager->practiceMode)
            {
                StartOn(this, PracticeJudge(false, other));
                return;
            }
            AchievementManager::ReportEvent(kind == 1 ? AchievementEvent::OutArea : AchievementEvent::SecondOutArea);
            if (kind == 2)
                CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::SECOND_OUT_AREA, gameManager->lives);
            StartOn(gameManager, gameManager->CoGameOverCheck());
            ballCollider->set_enabled(false);
            return;
        case 3:
            BallSteps::SinkInWater(*failCheckMachine, ballTrail, ballBody);
            if (stageManager->practiceMode)
            {
                BallSteps::SplashOnce(*this, waterSplashCount);
                StartOn(this, PracticeJudge(false, other));
                return;
            }
            StartOn(gameManager, gameManager->CoGameOverCheck(0.5f));
            if (BallSteps::SplashOnce(*this, waterSplashCount))
                CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
            return;
        case 4:
        case 5:
        {
            bool& inside = kind == 4 ? inZoneA : inZoneB;
            if (inside)
                return;
            ballTrail->StopTrail();
            inside = true;
            ballMaterial->set_bounciness(kind == 4 ? 0.1f : 0.3f);
            ballBody->set_angularDrag(kind == 4 ? 8.0f : 1.0f);
            // The material change takes effect when the collider is enabled again.
            ballCollider->set_enabled(false);
            ballCollider->set_enabled(true);
            return;
        }
        case 6:
            if (!stageManager->practiceMode)
            {
                CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::SPECIAL_AREA, 1);
                AchievementManager::ReportEvent(AchievementEvent::BonusArea);
            }
            return;
        default:
            return;
    }
}

void BallManager::OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other)
{
    switch (tagCache.Case(TagMap::TriggerStay, other->get_gameObject()))
    {
        case 0:
            BallSteps::SlowInHole(ballBody);
            return;
        case 1:
            VeltoEngine::Debug::Log(Ref<ManagedObject>(ManagedStringNew(kBallDebugLine)));
            return;
        case 2:
        {
            const int32_t direction = stageManager->windDirection;
            if (direction != 0 && direction != 1)
                return;
            const Vector2 force = Vector2(direction == 1 ? 1.0f : -1.0f, 0) * stageManager->windForce *
                                  VeltoEngine::Time::get_deltaTime();
            ballBody->AddForce(force, VeltoEngine::ForceMode2D::Force);
            return;
        }
        default:
            return;
    }
}

void BallManager::OnTriggerExit2D(Ref<VeltoEngine::Collider2D> other)
{
    const int32_t zone = tagCache.Case(TagMap::TriggerExit, other->get_gameObject());
    if (zone < 0)
        return;
    ballMaterial->set_bounciness(0.4f);
    ballBody->set_angularDrag(4.0f);
    ballCollider->set_enabled(false);
    ballCollider->set_enabled(true);
    (zone == 0 ? inZoneA : inZoneB) = false;
}

ManagedCoroutine BallManager::CoPerfectCheck()
{
    co_yield Wait(0.5f);
    stageManager->perfectShot = false;
}

ManagedCoroutine BallManager::PracticeJudge(bool success, Ref<VeltoEngine::Collider2D> area)
{
    gameManager->ballInPlay = false;
    if (!success)
    {
        ballCollider->set_enabled(false);
        ballTrail->StopTrail();
        if (ballParticles)
            ballParticles->set_emissionRate(0.0f);
        StartOn(gameManager, gameManager->CoCameraShake());
        co_yield Wait(0.2f);
        StartOn(stageManager, stageManager->CoSetPractice());
        co_return;
    }
    Sound(Sfx::PracticeHoleIn);
    ballCollider->set_enabled(false);
    ballTrail->StopTrail();
    ballSprite->set_color(VeltoEngine::Color(0, 0, 0, 0));
    const Vector3 position = area->get_transform()->get_position();
    if (stageManager->perfectShot)
    {
        Sound(Sfx::PerfectHoleIn);
        BallSteps::RestartEffect(perfectEffect, position);
        const Vector3 wind = stageManager->CurrentGroundInfo()->windPoint->get_position();
        particleManager->PlayHitEffect(wind.x, wind.y);
        StartOn(dwarfManager, dwarfManager->CoSetDwarfShout());
        co_yield Wait(2.5f);
    }
    else
    {
        Sound(Sfx::Pop);
        BallSteps::RestartEffect(holeEffect, position);
        co_yield Wait(stageManager->nextFieldDelay);
    }
    StartOn(stageManager, stageManager->CoSetPractice());
    co_yield Wait(0.5f);
    ShowElement(uiManager.Get(), UITYPE::PRACTICE_RESULT, true);
}

namespace
{
ManagedClassRegistration<BallManager, VeltoEngine::MonoBehaviour> s_BallManager(
    GameLiterals::kGameImage, "", "BallManager", [](ManagedClassBuilder<BallManager>& c) {
        c.Field("gameManager", &BallManager::gameManager)
            .Field("stageManager", &BallManager::stageManager)
            .Field("uiManager", &BallManager::uiManager)
            .Field("splatterManager", &BallManager::splatterManager)
            .Field("dwarfManager", &BallManager::dwarfManager)
            .Field("particleManager", &BallManager::particleManager)
            .Field("failCheckMachine", &BallManager::failCheckMachine)
            .Field("ballTrail", &BallManager::ballTrail)
            .Field("ballSprite", &BallManager::ballSprite)
            .Field("ballBody", &BallManager::ballBody)
            .Field("ballCollider", &BallManager::ballCollider)
            .Field("ballMaterial", &BallManager::ballMaterial)
            .Field("holeEffect", &BallManager::holeEffect)
            .Field("perfectEffect", &BallManager::perfectEffect)
            .Field("coinSet", &BallManager::coinSet)
            .Field("inZoneA", &BallManager::inZoneA)
            .Field("inZoneB", &BallManager::inZoneB)
            .Field("perfectStreak", &BallManager::perfectStreak)
            .Field("splatCount", &BallManager::splatCount)
            .Field("waterSplashCount", &BallManager::waterSplashCount)
            .Field("contactSeen", &BallManager::contactSeen)
            .Field("ballParticles", &BallManager::ballParticles)
            .Field("ballParticleRate", &BallManager::ballParticleRate)
            .Method("OnCollisionEnter2D", &BallManager::OnCollisionEnter2D)
            .Method("OnCollisionStay2D", &BallManager::OnCollisionStay2D)
            .Method("OnTriggerEnter2D", &BallManager::OnTriggerEnter2D)
            .Method("OnTriggerStay2D", &BallManager::OnTriggerStay2D)
            .Method("OnTriggerExit2D", &BallManager::OnTriggerExit2D)
            .Method("CoPerfectCheck", &BallManager::CoPerfectCheck)
            .Method("PracticeJudge", &BallManager::PracticeJudge)
            .Method("ResetShotCounters", &BallManager::ResetShotCounters);
    });
} // namespace

VELTO_GAME_UNIT(BallManager)

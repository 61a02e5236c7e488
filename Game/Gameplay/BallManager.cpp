/*
 * Sorts the ball's 2D contacts by tag and turns them into the outcome of a shot. Each engine
 * callback asks the tag cache for a case and passes it to a handler for the hole, the out areas,
 * water, the surface zones, the bonus area or the wind. Hole, out area and water first stop the
 * fail check, then split: in practice mode PracticeJudge finishes the shot as a coroutine,
 * otherwise the game manager takes over with a hole-in or a game-over check. The surface zones
 * change the ball's material and spin damping on entry, and the exit callback sets them back.
 */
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
    // This runs ahead of the tag test, so a first contact with something other than ground is
    // handled too.
    BallSteps::FirstContact(*this, contactSeen);
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) != CollisionTag::Ground)
        return;
    // A splat needs a ball still in play that has not splashed into water. Splat counts 0, 1 and 2
    // pass the test; at 3 landings leave no more.
    const Vector2 velocity = ballBody->get_velocity();
    if (splatCount <= 2 && gameManager->ballInPlay && waterSplashCount <= 0 && BallSteps::LandsHard(velocity))
        BallSteps::SplatLanding(*this, splatCount);
}

void BallManager::OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision)
{
    // The lookup uses the enter map, so the same tags count as ground here as in
    // OnCollisionEnter2D. The callback repeats while the contact lasts, so both calls below are
    // made again and again as the ball lies or rolls.
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) != CollisionTag::Ground)
        return;
    stageManager->DisableWindZone();
    ballTrail->StopTrail();
}

void BallManager::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    const int32_t tag = tagCache.Case(TagMap::TriggerEnter, other->get_gameObject());
    switch (tag)
    {
        case EnterTag::Hole: EnterHole(other); return;
        case EnterTag::Out:
        case EnterTag::OutSecond: EnterOutArea(other, tag == EnterTag::OutSecond); return;
        case EnterTag::Water: EnterWater(other); return;
        case EnterTag::ZoneA:
        case EnterTag::ZoneB: EnterSurfaceZone(tag == EnterTag::ZoneA); return;
        case EnterTag::Bonus: EnterBonusArea(); return;
        default: return;
    }
}

// Stopping the ball comes first and applies to every entry. Practice mode then leaves through
// PracticeJudge, and a game-over check already under way ends the method too, so such a late
// hole-in is heard but brings no coin, life or next field.
void BallManager::EnterHole(Ref<VeltoEngine::Collider2D> hole)
{
    const Vector3 holePosition = hole->get_transform()->get_position();
    Sound(Sfx::Hole);
    ballBody->set_gravityScale(0.0f);
    ballBody->set_velocity(Vector2(0, 0));
    failCheckMachine->StopCheck();
    if (ballParticles)
        ballParticles->set_emissionRate(0.0f);
    if (stageManager->practiceMode)
    {
        StartOn(this, PracticeJudge(true, hole));
        return;
    }
    if (gameManager->gameOverChecking)
        return;
    // The hole-in events of 0, 1 and 2 lives left carry the lives' number.
    if (gameManager->lives >= 0 && gameManager->lives <= 2)
        AchievementManager::ReportEvent(gameManager->lives);
    // The lives event goes out before this branch because a perfect hole-in can raise the count:
    // with 1 life left, event 1 is reported and lives then becomes 2.
    if (stageManager->perfectShot)
        PerfectHoleIn(holePosition);
    else
        PlainHoleIn(holePosition);
    gameManager->OnHoleIn();
    gameManager->GetCoin();
    gameManager->ballInPlay = false;
    // PerfectHoleIn reads the wind point of the current ground, so the field moves on only after
    // the effects have been placed.
    stageManager->NextField();
    ballCollider->set_enabled(false);
    ballTrail->StopTrail();
    ballSprite->set_color(VeltoEngine::Color(0, 0, 0, 0));
}

void BallManager::PerfectHoleIn(Vector3 holePosition)
{
    Sound(Sfx::PerfectHoleIn);
    // The event is picked from the streak as it stood before this hole: the first perfect hole-in
    // passes 0, the second in a row passes 1.
    const AchievementEvent event = RoundRules::PerfectStreakEvent(perfectStreak);
    perfectStreak += 1;
    if (event != AchievementEvent::None)
        AchievementManager::ReportEvent(event);
    BallSteps::RestartEffect(perfectEffect, holePosition);
    // Switching the set off and on restarts it even if it is still active from an earlier hole; it
    // is placed once it is active again.
    coinSet->get_gameObject()->SetActive(false);
    coinSet->get_gameObject()->SetActive(true);
    coinSet->Place(3, holePosition.x, holePosition.y);
    StartOn(dwarfManager, dwarfManager->CoSetDwarfShout());
    const Vector3 wind = stageManager->CurrentGroundInfo()->windPoint->get_position();
    particleManager->PlayHitEffect(wind.x, wind.y);
    CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 1);
    // The bonus life is only for a player who is nearly out: 0 becomes 1 and 1 becomes 2, while 2
    // or more stays as it is and raises no LifeWon event.
    if (gameManager->lives <= 1)
    {
        gameManager->lives += 1;
        RaiseOn(uiManager.Get(), RoundEvent::LifeWon);
    }
}

void BallManager::PlainHoleIn(Vector3 holePosition)
{
    Sound(Sfx::Pop);
    // A plain hole-in breaks the run, so the next perfect one starts again from 0.
    perfectStreak = 0;
    BallSteps::RestartEffect(holeEffect, holePosition);
    coinSet->get_gameObject()->SetActive(false);
    coinSet->get_gameObject()->SetActive(true);
    coinSet->Place(1, holePosition.x, holePosition.y);
    CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 0);
}

void BallManager::EnterOutArea(Ref<VeltoEngine::Collider2D> area, bool second)
{
    failCheckMachine->StopCheck();
    if (stageManager->practiceMode)
    {
        StartOn(this, PracticeJudge(false, area));
        return;
    }
    AchievementManager::ReportEvent(second ? AchievementEvent::SecondOutArea : AchievementEvent::OutArea);
    if (second)
        CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::SECOND_OUT_AREA, gameManager->lives);
    StartOn(gameManager, gameManager->CoGameOverCheck());
    // With the collider off, the ball can't touch a further area while the game-over check runs.
    // In practice mode PracticeJudge does the same.
    ballCollider->set_enabled(false);
}

void BallManager::EnterWater(Ref<VeltoEngine::Collider2D> water)
{
    BallSteps::SinkInWater(*failCheckMachine, ballTrail, ballBody);
    if (stageManager->practiceMode)
    {
        BallSteps::SplashOnce(*this, waterSplashCount);
        StartOn(this, PracticeJudge(false, water));
        return;
    }
    // Unlike in an out area, the collider stays enabled here, so OnTriggerStay2D goes on acting on
    // the ball while it is in the water.
    StartOn(gameManager, gameManager->CoGameOverCheck(0.5f));
    // The costume condition counts only when SplashOnce reports a splash, so a contact that makes
    // none adds nothing.
    if (BallSteps::SplashOnce(*this, waterSplashCount))
        CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::WATER_HAZARD, 1);
}

// Zone A is the slow turf, zone B the bouncy one.
void BallManager::EnterSurfaceZone(bool zoneA)
{
    bool& inside = zoneA ? inZoneA : inZoneB;
    if (inside)
        return;
    ballTrail->StopTrail();
    // The flag is set before the collider is toggled: enabling it again inside the zone can bring
    // another enter contact, which the test above then drops.
    inside = true;
    // Compared with the 0.4 bounciness and 4 angular drag that OnTriggerExit2D sets, zone A gives
    // 0.1 and 8, zone B 0.3 and 1. Angular drag damps spin, so A slows rolling twice as strongly
    // and B a quarter as strongly.
    ballMaterial->set_bounciness(zoneA ? 0.1f : 0.3f);
    ballBody->set_angularDrag(zoneA ? 8.0f : 1.0f);
    // The material change takes effect when the collider is enabled again.
    ballCollider->set_enabled(false);
    ballCollider->set_enabled(true);
}

void BallManager::EnterBonusArea()
{
    if (stageManager->practiceMode)
        return;
    CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::SPECIAL_AREA, 1);
    AchievementManager::ReportEvent(AchievementEvent::BonusArea);
}

void BallManager::OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other)
{
    switch (tagCache.Case(TagMap::TriggerStay, other->get_gameObject()))
    {
        case StayTag::Water:
            BallSteps::SlowInHole(ballBody);
            return;
        case StayTag::Debug:
            VeltoEngine::Debug::Log(Ref<ManagedObject>(ManagedStringNew(kBallDebugLine)));
            return;
        case StayTag::Wind:
        {
            const int32_t direction = stageManager->windDirection;
            if (direction != 0 && direction != 1)
                return;
            // Direction 1 pushes right and 0 left; other values have returned above. The time
            // factor is part of the scale of windForce: with a step of 0.02 s, a windForce of 50
            // gives a force of 1, and without the factor it would push 50 times as hard.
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
    // A negative case is something other than a surface zone. Clearing the zone's flag at the end
    // lets EnterSurfaceZone act on the next entry.
    const int32_t zone = tagCache.Case(TagMap::TriggerExit, other->get_gameObject());
    if (zone < 0)
        return;
    ballMaterial->set_bounciness(0.4f);
    ballBody->set_angularDrag(4.0f);
    ballCollider->set_enabled(false);
    ballCollider->set_enabled(true);
    (zone == ExitTag::ZoneA ? inZoneA : inZoneB) = false;
}

// A hole reached while perfectShot is still set counts as perfect; once this half second is over,
// it is a plain one.
ManagedCoroutine BallManager::CoPerfectCheck()
{
    co_yield Wait(0.5f);
    stageManager->perfectShot = false;
}

// Ends a practice shot without touching lives, coins or the perfect streak. A miss shakes the
// camera and sets practice up again after 0.2 s; a hole-in waits for its effects first and shows
// the result panel at the end.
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
    // The flag is read before this path's first wait, so the delay for the effects can't turn a
    // perfect shot into a plain one.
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
    // Practice is set up again before the panel appears half a second later. The failure path
    // returned earlier, so the panel is shown only after a hole-in.
    StartOn(stageManager, stageManager->CoSetPractice());
    co_yield Wait(0.5f);
    ShowElement(uiManager.Get(), UITYPE::PRACTICE_RESULT, true);
}

namespace
{
// Members are registered under the quoted names, so renaming one in C++ does not change the name
// it is looked up by.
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

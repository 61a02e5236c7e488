/*
 * Turns the tutorial ball's physics contacts into outcomes: a splat on hard ground, a scored hole,
 * or a retry of the current step. Contacts are sorted by tag through tagCache. A hole adds to the
 * score and starts the next field, while an out area or water starts CoRetry, which shakes the
 * camera, runs the shutter and hands control back to TutorialManager. Both endings clear
 * shotInFlight on trajectoryManager, and retryPending there keeps several failure reports from
 * becoming several retries.
 */
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/BallSteps.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/RoundEvents.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

namespace
{
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
} // namespace

void TBallManager::OnCollisionEnter2D(Ref<VeltoEngine::Collision2D> collision)
{
    // Runs before the tag test, so contact with a collider of any tag reaches it.
    BallSteps::FirstContact(*this, collidedOnce);
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) != CollisionTag::Ground)
        return;
    const Vector2 velocity = body->get_velocity();
    // splatCount values 0, 1 and 2 pass this test and 3 does not. A non-zero waterCount or a
    // cleared shotInFlight, as after a scored hole, also ends the splats.
    if (trajectoryManager->shotInFlight && splatCount <= 2 && waterCount == 0 && BallSteps::LandsHard(velocity))
        BallSteps::SplatLanding(*this, splatCount);
}

void TBallManager::OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision)
{
    // Uses the CollisionEnter map here too, so enter and stay agree on what counts as ground.
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) == CollisionTag::Ground)
        trail->StopTrail();
}

void TBallManager::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    switch (tagCache.Case(TagMap::TriggerEnter, other->get_gameObject()))
    {
        case EnterTag::Hole:
        {
            const Vector3 hole = other->get_transform()->get_position();
            // The watcher is stopped first, so that it does not report a holed shot as a failure
            // while the next field is being prepared.
            failCheckMachine->StopCheck();
            // The flag lasts until the half second in CoPerfectCheck runs out; a hole before that
            // gets the perfect sound, the perfect effect and the shout.
            if (perfectWindow)
            {
                Sound(Sfx::PerfectHoleIn);
                BallSteps::RestartEffect(perfectEffect, hole);
                StartOn(dwarfManager, dwarfManager->CoSetDwarfShout());
            }
            else
            {
                Sound(Sfx::Pop);
                BallSteps::RestartEffect(holeEffect, hole);
            }
            tuiManager->AddScore();
            trajectoryManager->shotInFlight = false;
            Sound(Sfx::Hole);
            // With the collider off, no gravity and zero velocity, the ball neither falls on nor
            // enters another trigger. It is hidden by its colour alone; its object stays active.
            ballCollider->set_enabled(false);
            body->set_gravityScale(0.0f);
            body->set_velocity(Vector2(0, 0));
            trail->StopTrail();
            ballSprite->set_color(VeltoEngine::Color(0, 0, 0, 0));
            StartOn(stageManager, stageManager->CoNextField());
            return;
        }
        case EnterTag::Out:
        case EnterTag::OutSecond:
            failCheckMachine->StopCheck();
            // Turned off at once, so the ball cannot set off further triggers while the retry
            // runs.
            ballCollider->set_enabled(false);
            StartOn(this, CoRetry(0.0f));
            return;
        case EnterTag::Water:
            BallSteps::SinkInWater(*failCheckMachine, trail, body);
            BallSteps::SplashOnce(*this, waterCount);
            // Water holds the retry back by half a second, which leaves time for the sinking and
            // the splash; the out cases pass 0.
            StartOn(this, CoRetry(0.5f));
            return;
        default:
            return;
    }
}

void TBallManager::OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other)
{
    if (tagCache.Case(TagMap::TriggerStay, other->get_gameObject()) != StayTag::Water)
        return;
    // Called for each stay report, so the slowing is applied again and again while the ball
    // remains in water.
    slowedVelocity = BallSteps::SlowInHole(body);
}

ManagedCoroutine TBallManager::CoPerfectCheck()
{
    co_yield Wait(0.5f);
    perfectWindow = false;
}

ManagedCoroutine TBallManager::CoRetry(float delay)
{
    // The watcher, an out area and water can all report one shot: the first report retries.
    if (trajectoryManager->retryPending)
        co_return;
    // Set before the first wait, so a second CoRetry started during the delay leaves at the test
    // above. TTrajectoryManager::Press clears it for the next shot.
    trajectoryManager->retryPending = true;
    co_yield Wait(delay);
    cameraMovementManager->following = false;
    trajectoryManager->shotInFlight = false;
    Sound(Sfx::LifeLost);
    StartOn(this, CoCameraShake());
    StartOn(this, CoShutter());
    // By its nominal waits the shutter fills in about 0.3 s and holds for 0.1 s, so at 0.5 s the
    // ball is put back while the picture is still largely covered.
    co_yield Wait(0.5f);
    TutorialManager::instance->RetryStep();
}

ManagedCoroutine TBallManager::CoCameraShake()
{
    // The offsets add up to zero on both axes, so the target ends where it began: from x = 2 it
    // goes to 1.95, 2.05, 1.95, 2.05 and 2. Each one is added to the position read at that moment,
    // so other movement during the shake is kept.
    const Vector2 moves[5] = {{-0.05f, -0.05f}, {0.1f, 0.1f}, {-0.1f, -0.1f}, {0.1f, 0.1f}, {-0.05f, -0.05f}};
    for (int i = 0; i < 5; ++i)
    {
        const Vector3 p = shakeTarget->get_position();
        shakeTarget->set_position(Vector3(p.x + moves[i].x, p.y + moves[i].y, p.z));
        if (i < 4)
            co_yield Wait(0.03f);
    }
}

ManagedCoroutine TBallManager::CoShutter()
{
    Ref<VeltoEngine::GameObject> shutter = shutterGraphic->get_gameObject();
    shutter->SetActive(true);
    VeltoEngine::Color colour(1, 1, 1, 0);
    // Applied before the first wait, so no frame shows the shutter with a colour left from an
    // earlier run.
    shutterGraphic->set_color(colour);
    while (colour.a < 1.0f)
    {
        colour.a += 0.1f;
        shutterGraphic->set_color(colour);
        co_yield Wait(0.03f);
    }
    co_yield Wait(0.1f);
    while (colour.a > 0.0f)
    {
        colour.a -= 0.1f;
        shutterGraphic->set_color(colour);
        co_yield Wait(0.03f);
    }
    shutter->SetActive(false);
}

namespace
{
ManagedClassRegistration<TBallManager, VeltoEngine::MonoBehaviour> s_TBall(
    GameLiterals::kGameImage, "", "TBallManager", [](ManagedClassBuilder<TBallManager>& c) {
        c.Field("trail", &TBallManager::trail)
            .Field("trajectoryManager", &TBallManager::trajectoryManager)
            .Field("splatterManager", &TBallManager::splatterManager)
            .Field("failCheckMachine", &TBallManager::failCheckMachine)
            .Field("dwarfManager", &TBallManager::dwarfManager)
            .Field("stageManager", &TBallManager::stageManager)
            .Field("cameraMovementManager", &TBallManager::cameraMovementManager)
            .Field("tuiManager", &TBallManager::tuiManager)
            .Field("shakeTarget", &TBallManager::shakeTarget)
            .Field("body", &TBallManager::body)
            .Field("ballCollider", &TBallManager::ballCollider)
            .Field("perfectEffect", &TBallManager::perfectEffect)
            .Field("holeEffect", &TBallManager::holeEffect)
            .Field("ballSprite", &TBallManager::ballSprite)
            .Field("shutterGraphic", &TBallManager::shutterGraphic)
            .Field("perfectWindow", &TBallManager::perfectWindow)
            .Field("collidedOnce", &TBallManager::collidedOnce)
            .Field("splatCount", &TBallManager::splatCount)
            .Field("waterCount", &TBallManager::waterCount)
            .Field("slowedVelocity", &TBallManager::slowedVelocity)
            .Method("OnCollisionEnter2D", &TBallManager::OnCollisionEnter2D)
            .Method("OnCollisionStay2D", &TBallManager::OnCollisionStay2D)
            .Method("OnTriggerEnter2D", &TBallManager::OnTriggerEnter2D)
            .Method("OnTriggerStay2D", &TBallManager::OnTriggerStay2D)
            .Method("CoPerfectCheck", &TBallManager::CoPerfectCheck)
            .Method("CoRetry", &TBallManager::CoRetry)
            .Method("CoCameraShake", &TBallManager::CoCameraShake)
            .Method("CoShutter", &TBallManager::CoShutter);
    });
} // namespace

VELTO_GAME_UNIT(TBallManager)

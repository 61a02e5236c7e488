// The ball and shot steps that the play field's and the tutorial's ball, stage and shot scripts
// take alike: the perfect-shot window's first contact, the landing and water splats, sinking in
// water, the hole's slowing and effects, putting the ball back on its spot and the shot's picture.
// Each step reads and writes the fields its caller passes or names alike in both scripts.
#pragma once

#include "Game/GameScript.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Gameplay/RoundRules.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf::BallSteps
{
// The shot's first contact opens the perfect-shot window's count.
template<typename Ball>
void FirstContact(Ball& ball, bool& contactSeen)
{
    if (!contactSeen)
    {
        contactSeen = true;
        StartOn(&ball, ball.CoPerfectCheck());
    }
}

// A landing splats only when the ball comes down fast on either axis.
inline bool LandsHard(VeltoEngine::Vector2 velocity) { return velocity.x > 3 || velocity.y > 3; }

template<typename Ball>
void SplatLanding(Ball& ball, int32_t& splatCount)
{
    splatCount += 1;
    ball.splatterManager->Splat(0, ball.get_transform()->get_position());
    Sound(Sfx::BallLanding);
}

// Water stops the failure watcher and the trail, then the ball drifts down slowly.
template<typename FailCheck>
void SinkInWater(FailCheck& failCheck, const Ref<Ball_Lenth>& trail, const Ref<VeltoEngine::Rigidbody2D>& body)
{
    Sound(Sfx::WaterSplash);
    failCheck.StopCheck();
    trail->StopTrail();
    body->set_drag(3.0f);
    body->set_gravityScale(0.3f);
}

// Only a shot's first water splashes. Whether this one did.
template<typename Ball>
bool SplashOnce(Ball& ball, int32_t& waterCount)
{
    if (waterCount > 0)
        return false;
    waterCount += 1;
    ball.splatterManager->Splat(1, ball.get_transform()->get_position());
    return true;
}

// In the hole the ball loses a part of its speed each physics step. The slowed velocity.
inline VeltoEngine::Vector2 SlowInHole(const Ref<VeltoEngine::Rigidbody2D>& body)
{
    const VeltoEngine::Vector2 slowed = body->get_velocity() / 1.1f;
    body->set_velocity(slowed);
    return slowed;
}

// An effect already shown plays again from its start: its object goes off and on.
inline void RestartEffect(const Ref<fx_Effect>& effect, VeltoEngine::Vector3 at)
{
    effect->get_gameObject()->SetActive(false);
    effect->get_gameObject()->SetActive(true);
    effect->StartEffect(at);
}

// Back on its spot at rest; the collider is off while the ball moves so nothing reports the jump.
template<typename Ball>
void PutOnSpot(Ball& ball, const Ref<VeltoEngine::Rigidbody2D>& body, float gravityScale, VeltoEngine::Vector3 spot)
{
    ball.ballCollider->set_enabled(false);
    body->set_drag(0.0f);
    body->set_gravityScale(gravityScale);
    ball.get_transform()->set_position(spot);
    ball.ballCollider->set_enabled(true);
    body->set_velocity(VeltoEngine::Vector2(0, 0));
    body->set_angularVelocity(0.0f);
}

// The splatter picture of a shot's strength.
template<typename Putter>
Ref<VeltoEngine::GameObject> SplatterPicture(Putter& putter, float fx, float fy)
{
    const int32_t picture = RoundRules::ClassifyShot(fx, fy).picture;
    return picture == 0 ? putter.splatterSmall : picture == 1 ? putter.splatterMedium : putter.splatterLarge;
}
} // namespace Golf::BallSteps

/*
 * Turns a click into a pooled bullet and a spent bullet into a pooled explosion. Turret::Update
 * spawns the bullet, whose OnEnable starts the flight coroutine; at the end of its range it spawns
 * the explosion, whose OnEnable starts the shrinking. Both give themselves back to the pool when
 * done. As instances are reused, their work starts on enabling and each coroutine sets its own
 * starting state.
 */
#include "Game/Gameplay/PoolDemo.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/Gameplay/ObjectPool.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Quaternion.h"

using namespace Golf;

namespace
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
} // namespace

void Explosion::OnEnable() { StartCoroutine(Ref<ManagedObject>(Shrink().Get())); }

ManagedCoroutine Explosion::Shrink()
{
    // A reused explosion still has the scale its last run ended with.
    get_transform()->set_localScale(Vector3(1, 1, 1));
    float elapsed = 0.0f;
    // A duration of zero or less skips the loop, so the division below never sees zero.
    while (elapsed < duration)
    {
        // The curve gives the part that has gone: a value of 0.25 leaves a scale of 0.75.
        const float scale = 1.0f - scaleCurve->Evaluate(elapsed / duration);
        get_transform()->set_localScale(Vector3(scale, scale, scale));
        elapsed += VeltoEngine::Time::get_deltaTime();
        co_yield nullptr;
    }
    ObjectPool::Recycle(Ref<Explosion>(this));
}

void Bullet::OnEnable() { StartCoroutine(Ref<ManagedObject>(Shoot().Get())); }
// Ends a flight cut short, so a reused bullet runs only the Shoot its next OnEnable starts.
void Bullet::OnDisable() { StopAllCoroutines(); }

ManagedCoroutine Bullet::Shoot()
{
    float travelled = 0.0f;
    while (travelled < range)
    {
        // At speed 10 a frame of 0.02 s moves 0.2, so a range of 10 takes about 50 frames. The
        // last step is not clamped and may pass the range slightly.
        const float step = speed * VeltoEngine::Time::get_deltaTime();
        travelled += step;
        Ref<VeltoEngine::Transform> transform = get_transform();
        transform->set_position(transform->get_position() + transform->get_forward() * step);
        co_yield nullptr;
    }
    // The explosion comes first, while the bullet is still in place; recycling disables the
    // bullet, and OnDisable stops this very coroutine.
    ObjectPool::Spawn(explosionPrefab, get_transform()->get_position(), Quaternion::get_identity());
    ObjectPool::Recycle(Ref<Bullet>(this));
}

void Turret::Update()
{
    using VeltoEngine::Input;
    Ref<VeltoEngine::Transform> transform = get_transform();
    const Vector3 position = transform->get_position();
    const VeltoEngine::Ray ray = VeltoEngine::Camera::get_main()->ScreenPointToRay(Input::get_mousePosition());
    // The plane passes through the turret's own position, so the direction to the hit point is
    // level and the turret turns without tilting.
    const VeltoEngine::Plane ground(Vector3::get_up(), position);
    float enter = 0.0f;
    if (ground.Raycast(ray, enter))
    {
        const Vector3 direction = Vector3::Normalize(ray.GetPoint(enter) - position);
        const Quaternion target = Quaternion::LookRotation(direction);
        // Turning is limited to 360 degrees a second, 7.2 in a frame of 0.02 s, so the turret can
        // lag behind the pointer.
        transform->set_rotation(Quaternion::RotateTowards(transform->get_rotation(), target, 360.0f * VeltoEngine::Time::get_deltaTime()));
        if (Input::GetMouseButtonDown(0))
            ObjectPool::Spawn(bulletPrefab, gun->get_position(), gun->get_rotation());
    }
    // Both key checks stand outside the raycast, so they work even when the pointer's ray misses
    // the plane.
    if (Input::GetKeyDown(VeltoEngine::KeyCode(32)))
        ObjectPool::DestroyPooled(bulletPrefab);
    if (Input::GetKeyDown(VeltoEngine::KeyCode(122)))
        ObjectPool::DestroyAll(bulletPrefab);
}

namespace
{
using namespace GameLiterals;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<Explosion, MonoBehaviour> s_Explosion(kGameImage, "", "Explosion", [](ManagedClassBuilder<Explosion>& c) {
    c.Field("scaleCurve", &Explosion::scaleCurve)
        .Field("duration", &Explosion::duration)
        .Method("OnEnable", &Explosion::OnEnable)
        .Method("Shrink", &Explosion::Shrink);
});
ManagedClassRegistration<Bullet, MonoBehaviour> s_Bullet(kGameImage, "", "Bullet", [](ManagedClassBuilder<Bullet>& c) {
    c.Field("explosionPrefab", &Bullet::explosionPrefab)
        .Field("range", &Bullet::range)
        .Field("speed", &Bullet::speed)
        .Method("OnEnable", &Bullet::OnEnable)
        .Method("OnDisable", &Bullet::OnDisable)
        .Method("Shoot", &Bullet::Shoot);
});
ManagedClassRegistration<Turret, MonoBehaviour> s_Turret(kGameImage, "", "Turret", [](ManagedClassBuilder<Turret>& c) {
    c.Field("bulletPrefab", &Turret::bulletPrefab).Field("gun", &Turret::gun).Method("Update", &Turret::Update);
});
} // namespace

VELTO_GAME_UNIT(PoolDemo)

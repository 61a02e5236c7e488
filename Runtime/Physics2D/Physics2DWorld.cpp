/*
 * Owns the single 2D world state and ties it to the player loop. Create stores the module
 * interface, makes the world and installs two hooks; on each call these go through the state to
 * the interface. Destroy undoes this in reverse, and RecreateIfEmpty swaps the Box2D world while
 * the state, its listeners and the hooks stay. The accessors give null when there is no state, so
 * callers have to check.
 */
#include "Runtime/Physics2D/Physics2DWorld.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/TriggerOverlaps2D.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// Declared ahead because the destruction listener needs it, while WorldState, which it reads,
// holds that listener as a member.
TriggerOverlaps2D* GetStateOverlaps();

// Box2D destroys a body's remaining fixtures with it: their trigger pairs must not outlive them.
class FixtureDestruction2D : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint*) override {}
    void SayGoodbye(b2Fixture* fixture) override
    {
        if (TriggerOverlaps2D* overlaps = GetStateOverlaps())
            overlaps->FixtureDestroyed(fixture, Physics2DWorld::GetListener());
    }
};

// The Box2D world keeps plain pointers to the listener, filter and destruction members, so it must
// be destroyed before this state is freed.
struct WorldState
{
    IPhysics2D* physics = nullptr;
    b2World* world = nullptr;
    b2Body* ground = nullptr;
    CollisionListener2D listener;
    ContactFilter2D filter;
    TriggerOverlaps2D overlaps;
    FixtureDestruction2D destruction;
};

WorldState* s_State = nullptr;

TriggerOverlaps2D* GetStateOverlaps()
{
    return s_State ? &s_State->overlaps : nullptr;
}

void StepHook()
{
    if (s_State && s_State->physics)
        s_State->physics->Step();
}

void InterpolateHook()
{
    if (s_State && s_State->physics)
        s_State->physics->Interpolate();
}
} // namespace

void Physics2DWorld::Create()
{
    // A repeated call changes nothing, which also keeps the hooks from being installed a second
    // time.
    if (s_State)
        return;
    s_State = VELTO_NEW(WorldState, MemoryLabel::Physics2D)();
    // Read once and kept: the module has to be created before this call, or the hooks find null
    // and do nothing.
    s_State->physics = GetIPhysics2D();
    CreateWorld(Vector2f(0.0f, -9.81f));
    INSTALL_PLAYER_LOOP_HOOK(Physics2DSimulate, &StepHook);
    INSTALL_PLAYER_LOOP_HOOK(Physics2DAfterFixedSteps, &InterpolateHook);
}

void Physics2DWorld::Destroy()
{
    if (s_State == nullptr)
        return;
    // Only the steps this world filled are emptied; another owner's stay.
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (hooks.Physics2DSimulate == &StepHook)
        INSTALL_PLAYER_LOOP_HOOK(Physics2DSimulate, nullptr);
    if (hooks.Physics2DAfterFixedSteps == &InterpolateHook)
        INSTALL_PLAYER_LOOP_HOOK(Physics2DAfterFixedSteps, nullptr);
    // Works through s_State, so it has to run before the state is deleted and the pointer cleared.
    DestroyWorld();
    s_State->physics = nullptr;
    VELTO_DELETE(s_State, MemoryLabel::Physics2D);
    s_State = nullptr;
}

void Physics2DWorld::CreateWorld(const Vector2f& gravity)
{
    // Each new world starts without listeners, so all three are set again here, before any body
    // exists.
    s_State->world = VELTO_NEW(b2World, MemoryLabel::Physics2D)(Box2D::ToB2(gravity));
    s_State->world->SetContactListener(&s_State->listener);
    s_State->world->SetContactFilter(&s_State->filter);
    s_State->world->SetDestructionListener(&s_State->destruction);
    // The default definition is a static body at the origin.
    b2BodyDef ground;
    s_State->ground = s_State->world->CreateBody(&ground);
}

void Physics2DWorld::DestroyWorld()
{
    b2World* world = s_State->world;
    if (world == nullptr)
        return;
    // Components that outlive the world (a shutdown that did not destroy every object first)
    // must not reach into it afterwards.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        // A collider is told once for each of its fixtures found here, so ForgetFixtures has to
        // bear repeated calls.
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            if (Collider2D* collider = Box2D::GetCollider(fixture))
                collider->ForgetFixtures();
        if (Rigidbody2D* rigidbody = Box2D::GetRigidbody(body))
            rigidbody->ForgetBody();
    }
    // Emptied while the fixtures still exist, so no pair of this world is carried into the next
    // one.
    s_State->overlaps.Clear();
    world->DestroyBody(s_State->ground);
    s_State->ground = nullptr;
    VELTO_DELETE(world, MemoryLabel::Physics2D);
    s_State->world = nullptr;
}

void Physics2DWorld::RecreateIfEmpty()
{
    if (s_State == nullptr || s_State->world == nullptr)
        return;
    b2World* world = s_State->world;
    b2Body* ground = s_State->ground;
    // The ground counts as a body, so a count of 1 means no other is left. Its own lists are
    // checked too, since a fixture or joint on it would be lost with the world.
    if (world->GetBodyCount() > 1 || world->GetJointCount() > 0 || ground->GetFixtureList() || ground->GetJointList())
        return;
    // Pointers taken earlier from GetBox2DWorld or GetGroundBody dangle from here on.
    DestroyWorld();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    CreateWorld(settings ? settings->m_Gravity : Vector2f(0.0f, -9.81f));
}

bool Physics2DWorld::Exists()
{
    return s_State != nullptr && s_State->world != nullptr;
}

CollisionListener2D* Physics2DWorld::GetListener()
{
    return s_State ? &s_State->listener : nullptr;
}

TriggerOverlaps2D* Physics2DWorld::GetTriggerOverlaps()
{
    return GetStateOverlaps();
}

void Physics2DWorld::UpdateTriggerOverlaps()
{
    if (s_State && s_State->world)
        s_State->overlaps.Update(*s_State->world, s_State->ground, s_State->filter, s_State->listener);
}

b2World* GetBox2DWorld()
{
    return s_State ? s_State->world : nullptr;
}

b2Body* GetGroundBody()
{
    return s_State ? s_State->ground : nullptr;
}

IPhysics2D* GetPhysics2DInterface()
{
    return s_State ? s_State->physics : nullptr;
}

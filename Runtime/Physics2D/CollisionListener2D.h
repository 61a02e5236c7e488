// The world's contact filter and contact listener. The filter decides which fixture pairs may
// touch; the listener is where Box2D reports touching pairs during a step and where the step's
// contact messages are delivered afterwards (SendCallbacks).
#pragma once

#include "Runtime/Physics2D/Box2DLayer.h"

class Collider2D;
class Rigidbody2D;

// The state of one touching pair of colliders.
enum ContactState2D
{
    kContactRemoved = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactStay = 3,
    kContactRecreated = 4,
};

class ContactFilter2D : public b2ContactFilter
{
public:
    // Static and kinematic bodies touch only through triggers; disabled colliders, layers that
    // ignore each other and the manager's ignored pairs never touch. Box2D's own category, mask
    // and group bits are not consulted.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// Contact records and their messages are not kept yet: the listener takes Box2D's reports and the
// colliders' and rigidbodies' notices, and delivers nothing.
class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact*) override {}
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}

    // Once per fixed step, after the world step, with immediate destruction forbidden.
    void SendCallbacks() {}
    // Before a collider's fixtures go: kContactRecreated when they will be rebuilt, else kContactRemoved.
    void ColliderChanged(Collider2D*, ContactState2D) {}
    // After a deactivated collider's fixtures are gone.
    void ColliderRemoved(Collider2D*) {}
    // After the colliders left a deactivated rigidbody's body.
    void RigidbodyRemoved(Rigidbody2D*) {}
};

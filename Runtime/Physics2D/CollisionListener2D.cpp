#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = Box2D::GetCollider(fixtureA);
    Collider2D* b = Box2D::GetCollider(fixtureB);
    if (a == nullptr || b == nullptr)
        return true;
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    GameObject* objectA = a->GetGameObjectPtr();
    GameObject* objectB = b->GetGameObjectPtr();
    if (objectA && objectB)
        if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            if (settings->GetIgnoreLayerCollision(int(objectA->GetLayer()), int(objectB->GetLayer())))
                return false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        if (manager->IsIgnoredPair(a, b))
            return false;
    return true;
}

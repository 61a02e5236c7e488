// Physics2DWorld: the one global 2D world state: the Box2D world, its static ground body, the
// contact listener and filter, and the module interface that the player-loop hooks call. It lives
// from the Physics2DSettings class initialisation to that class's clean-up.
#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/Box2DLayer.h"

class CollisionListener2D;
class ContactFilter2D;
class IPhysics2D;
class Physics2DManager;
class TriggerOverlaps2D;

class Physics2DWorld
{
public:
    // Makes the state with the current IPhysics2D, a world of gravity (0, -9.81) and installs the
    // fixed-step and interpolation hooks of the player loop.
    static void Create();
    // Destroys the world, the listener and the state, and removes the hooks.
    static void Destroy();
    // After a scene unload: a world left with only an empty ground body and no joint is made anew
    // with the settings' gravity; one that still holds 2D objects goes on.
    static void RecreateIfEmpty();

    static bool Exists();
    // Null while there is no world.
    static CollisionListener2D* GetListener();
    static TriggerOverlaps2D* GetTriggerOverlaps();
    // After the world step: the trigger pairs of bodies that are not dynamic, which Box2D leaves out.
    static void UpdateTriggerOverlaps();

private:
    static void CreateWorld(const Vector2f& gravity);
    static void DestroyWorld();
};

// Null while there is no world.
b2World* GetBox2DWorld();
b2Body* GetGroundBody();
// The interface stored when the world was made; null without a world or without the module.
IPhysics2D* GetPhysics2DInterface();

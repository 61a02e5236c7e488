// IPhysics2D: what the engine outside the 2D module calls, through the module-interface slot
// (GetIPhysics2D, null until the module's creation callback ran and again after its destruction).
#pragma once

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Collider2D;
class GameObject;
class Ray;
struct ContactRecord2D;

// One collider a 2D query meets (the queries of PhysicsQuery2D, and GetRayIntersection below).
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    // 0 at the segment's start, 1 at its end; a ray of infinite length reads it as a distance.
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    // One fixed step of the 2D world.
    virtual void Step() = 0;
    // Places the interpolated rigidbodies between fixed steps; once per frame.
    virtual void Interpolate() = 0;
    // The script-side collision record handed to a script's 2D collision message.
    virtual ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& contact) = 0;
    // The first 2D collider that a 3D ray meets within distance, on the layers of mask.
    virtual bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance) = 0;
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
};

// IPhysics2D: what the engine outside the 2D module calls, through the module-interface slot
// (GetIPhysics2D, null until the module's creation callback ran and again after its destruction).
#pragma once

#include "Runtime/BaseClasses/Core/Object.h"

class GameObject;
class Ray;
struct ContactRecord2D;
struct RaycastHit2D;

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

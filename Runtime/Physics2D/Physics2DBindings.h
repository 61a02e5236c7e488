// The native bodies of the 2D physics script API (VeltoEngine.Physics2D, Rigidbody2D,
// Collider2D, EdgeCollider2D, PolygonCollider2D and PhysicsMaterial2D): the module's own binding
// unit, which RegisterInternalCalls reaches by its weak reference.
#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The script twin of RaycastHit2D: 40 bytes, the collider as a script reference.
struct ScriptRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr collider;
};
static_assert(sizeof(ScriptRaycastHit2D) == 40, "VeltoEngine.RaycastHit2D is 40 bytes");

void RegisterBindings_Physics2D();

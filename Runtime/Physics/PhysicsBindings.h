// The native bodies of the 3D physics script API (VeltoEngine.Physics, Rigidbody, Collider and
// MeshCollider): the module's own binding unit, which RegisterInternalCalls reaches by its weak
// reference.
#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The script twin of RaycastHit: 48 bytes, the collider as a script reference.
struct ScriptRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex;
    float distance;
    Vector2f barycentric;
    ScriptingObjectPtr collider;
};
static_assert(sizeof(ScriptRaycastHit) == 48, "VeltoEngine.RaycastHit is 48 bytes");

void RegisterBindings_Physics();

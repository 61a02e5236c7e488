// IRaycast: the 3D physics module's ray queries as the engine outside it calls them, through the
// module-interface slot (GetIRaycast; null while no 3D physics module is loaded).
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/ParticleRaySegment.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class GameObject;
class Object;

// The closest hit of a ray: faceIndex is -1 unless the collider is a mesh.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex = -1;
    float distance = 0.0f;
    Vector2f barycentric;
    Object* collider = nullptr;
};

// The nearest hit of one segment of a batched query (the particle collision's).
struct ParticleRayHit
{
    int32_t segmentIndex;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t rigidBodyOrColliderInstanceID; // the collider's rigidbody, or the collider itself
};

// One interface in the one slot: a module that answers only some queries finds nothing for the rest.
class IRaycast
{
public:
    virtual ~IRaycast() {}
    // The closest collider on the layers of mask that the ray (unit direction) meets within distance.
    virtual bool Raycast(const Ray&, float, int, RaycastHit&) { return false; }
    // The attached rigid body's game object when there is one, else the collider's.
    virtual GameObject* GetHitGameObject(const RaycastHit&) { return nullptr; }
    // The batched segment test (a batch raycast): at most one hit per segment into hits (room for
    // count); returns the hits written. Safe from several job workers while no step runs.
    virtual int Intersect(const ParticleRaySegment*, int, ParticleRayHit*, uint32_t, bool) { return 0; }
    // Every collider the ray meets within distance, appended to hits in the kit's order.
    virtual void RaycastAll(const Ray&, float, int, dynamic_array<RaycastHit>&) {}
};

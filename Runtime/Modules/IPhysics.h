// IPhysics: the 3D physics module's operations for other modules, through the module-interface
// slot (GetIPhysics; null while the module is absent). Kit objects pass as opaque pointers.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace PhysicsKit
{
class Actor;
}
// A script-side object of the managed runtime (as the scripting bridge names it).
struct ManagedObject;
typedef ManagedObject* ScriptingObjectPtr;

class Cloth;
class Collider;
class Mesh;
class Object;
class Rigidbody;
struct CollisionPairRecord;

struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

class IPhysics
{
public:
    virtual ~IPhysics() {}
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual void SetCapsuleHeight(Collider& capsule, float height) = 0;
    virtual ScriptingObjectPtr ConvertContactToCollision(const CollisionPairRecord& contact) = 0;
    virtual int32_t GetColliderMaterial(Collider& collider) = 0;
    virtual int32_t GetMeshColliderMesh(Collider& meshCollider) = 0;
    // A triangle mesh (convex false) or a convex mesh, null on failure.
    virtual void* CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformKind) = 0;
    virtual void CookCollisionMeshData(Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& out) = 0;
    // The skinned vertices (written back when finished) of a cloth's renderer.
    virtual void UpdateClothFromMesh(Cloth& cloth, const void* vertices, const void* normals, const void* tangents,
                                     int stride, bool finish) = 0;
    virtual void ReleaseKitObject(PhysicsKit::Actor* object) = 0;
    // A kit height field (PhysicsKit::HeightField) from a PhysicsKit::HeightFieldDesc; null, with
    // the fault logged, for a descriptor the kit refuses. Let go of it with its release.
    virtual void* CreateHeightField(const void* descriptor) = 0;
    virtual void ReleaseTriangleMesh(void* mesh) = 0;
    virtual void ReleaseConvexMesh(void* mesh) = 0;
    virtual void* CreateMeshFromCookedData(bool convex, const void* data, int32_t size) = 0;
    virtual void FreeModuleMemory(void* pointer) = 0;
};

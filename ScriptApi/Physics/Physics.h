// Script API: the two physics engines' script face: the queries of Physics and Physics2D, the
// rigid bodies and colliders, the 2D material, the hit records and the collision records the
// engine hands to collision messages. Every member forwards to one internal call or is the small
// piece of logic written here.
#pragma once

#include <cmath>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
// The hit and collision records below hold Ref members to these types before the types are
// defined, and Collider2D names PhysicsMaterial2D in the same way. Accessors that call into a
// collider or body are therefore only declared in the records and defined elsewhere.
struct Collider;
struct Collider2D;
struct Rigidbody;
struct Rigidbody2D;
struct PhysicsMaterial2D;

// The underlying type is fixed to int32_t because AddForce sends the mode to the internal call as
// that integer.
enum class ForceMode2D : int32_t
{
    Force = 0,
    Impulse = 1,
};

// A separate type from ForceMode2D, although Force and Impulse have the same numbers in both.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    // The numbering jumps from 2 to 5. Leaving out the explicit value would make this 3 and change
    // the number that is sent.
    Acceleration = 5,
};

// Every layer but 2 ("Ignore Raycast").
constexpr int32_t kDefaultRaycastLayers = -5;

// The internal raycast fills this record through a reference, so the order and types of the fields
// are part of the contract with the engine, as they are for RaycastHit2D.
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Ref<Collider> m_Collider;

    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
    Ref<Collider> get_collider() { return m_Collider; }
    // Asks the collider for its attached body, and gives an empty Ref when the collider is null or
    // no longer live.
    Ref<Rigidbody> get_rigidbody();
    // Prefers the body's transform to the collider's. If a collider on a child object is attached
    // to a body on its parent, the parent's transform is returned. With neither object live the
    // result is null.
    Ref<Transform> get_transform();
};

struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Ref<Collider2D> m_Collider;

    Vector2 get_point() { return m_Point; }
    Vector2 get_normal() { return m_Normal; }
    float get_fraction() { return m_Fraction; }
    Ref<Collider2D> get_collider() { return m_Collider; }
    Ref<Rigidbody2D> get_rigidbody();
    // Same order of choice as the 3D record: body, then collider, then null.
    Ref<Transform> get_transform();
};

struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Ref<Collider2D> m_Collider;
    Ref<Collider2D> m_OtherCollider;

    Vector2 get_normal() { return m_Normal; }
};

// Made by the engine for a 2D collision message; it describes the other side.
struct Collision2D : ManagedObject
{
    Ref<Rigidbody2D> m_Rigidbody;
    Ref<Collider2D> m_Collider;
    Ref<System::Array<ContactPoint2D>> m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    Ref<System::Array<ContactPoint2D>> get_contacts() { return m_Contacts; }
    // Returns the body's game object when the body is live, and otherwise the collider's.
    Ref<GameObject> get_gameObject();
};

struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
};

// Made by the engine for a 3D collision message; it describes the other body.
struct Collision : ManagedObject
{
    Vector3 m_RelativeVelocity;
    Ref<Rigidbody> m_Rigidbody;
    Ref<Collider> m_Collider;
    Ref<System::Array<ContactPoint>> m_Contacts;
};

struct Physics : ManagedObject
{
    static Vector3 get_gravity();
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask)
    {
        return Internal_Raycast(origin, direction, hitInfo, distance, layerMask);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float distance, int32_t layerMask)
    {
        // Splits the ray into its two vectors and goes straight to the common query. The direction
        // is not normalised on the way.
        return Internal_Raycast(ray.m_Origin, ray.m_Direction, hitInfo, distance, layerMask);
    }
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float distance)
    {
        // The default mask -5 has every bit set except bit 2. Layer 0 passes, since -5 & 1 is 1,
        // while layer 2 is left out, since -5 & 4 is 0.
        return Raycast(ray, hitInfo, distance, kDefaultRaycastLayers);
    }
    static Ref<System::Array<RaycastHit>> RaycastAll(Vector3 origin, Vector3 direction, float distance, int32_t layerMask);
    static Ref<System::Array<RaycastHit>> RaycastAll(Ray ray, float distance, int32_t layerMask)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, distance, layerMask);
    }
    static Ref<System::Array<RaycastHit>> RaycastAll(Ray ray, float distance)
    {
        // Goes through the ray overload above, which unpacks the ray, and from there to the vector
        // form that makes the internal call.
        return RaycastAll(ray, distance, kDefaultRaycastLayers);
    }
};

struct Physics2D : ManagedObject
{
    static Vector2 get_gravity();
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& raycastHit);
    // The first hit, or the zero record (collider null) when there is none.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
    {
        // The record must be zeroed before the call, because Internal_Raycast returns no flag and
        // a caller can recognise a miss only by the null collider.
        RaycastHit2D hit{};
        Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
        return hit;
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
    {
        // Infinite bounds leave the depth range open, so a hit at any finite depth qualifies.
        return Raycast(origin, direction, distance, layerMask, -INFINITY, INFINITY);
    }
    static Ref<System::Array<RaycastHit2D>> RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static Ref<System::Array<RaycastHit2D>> RaycastAll(Vector2 origin, Vector2 direction, float distance)
    {
        // Fills in only the layer mask; the four-argument form it calls supplies the open depth
        // range.
        return RaycastAll(origin, direction, distance, kDefaultRaycastLayers);
    }
};

struct Rigidbody : Component
{
    void set_velocity(Vector3 value);
    void AddForceAtPosition(Vector3 force, Vector3 position);
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};

struct Rigidbody2D : Component
{
    Vector2 get_velocity();
    void set_velocity(Vector2 value);
    void set_angularVelocity(float degreesPerSecond);
    float get_mass();
    void set_drag(float value);
    void set_angularDrag(float value);
    float get_gravityScale();
    void set_gravityScale(float value);
    void Sleep();
    void AddForce(Vector2 force, ForceMode2D mode);
    // Shorthand for a continuous force: it picks mode 0, not Impulse.
    void AddForce(Vector2 force) { AddForce(force, ForceMode2D::Force); }
};

struct Collider : Component
{
    void set_enabled(bool value);
    // The result may be empty, so test it before use, as the hit records do.
    Ref<Rigidbody> get_attachedRigidbody();
    void set_isTrigger(bool value);
    // A PhysicMaterial or null.
    void set_sharedMaterial(Ref<Object> material);
};

struct MeshCollider : Collider
{
    // A Mesh or null.
    Ref<Object> get_sharedMesh();
    void set_sharedMesh(Ref<Object> mesh);
};

struct Collider2D : Behaviour
{
    void set_isTrigger(bool value);
    void set_usedByEffector(bool value);
    Ref<Rigidbody2D> get_attachedRigidbody();
    void set_sharedMaterial(Ref<PhysicsMaterial2D> material);
};

struct EdgeCollider2D : Collider2D
{
    void set_points(Ref<System::Array<Vector2>> points);
};

struct PolygonCollider2D : Collider2D
{
    // Replaces the points of one path, chosen by index; set_pathCount sets how many paths there
    // are.
    void SetPath(int32_t index, Ref<System::Array<Vector2>> points);
    void set_pathCount(int32_t count);
};

struct PhysicsMaterial2D : Object
{
    void set_bounciness(float value);
};
} // namespace VeltoEngine

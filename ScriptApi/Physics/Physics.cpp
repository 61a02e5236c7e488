// Script API: the forwarders and registrations of the physics classes.
#include "ScriptApi/Physics/Physics.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// 3D.
ManagedInternalCall<void (*)(Vector3&)> s_GetGravity("VeltoEngine.Physics::INTERNAL_get_gravity(VeltoEngine.Vector3&)");
// The native call answers with an int32_t, not a bool, so Physics::Internal_Raycast compares it
// with zero. The RaycastHit goes by reference and is filled in place. The template's parameter
// order has to follow the list in the name: origin, direction, hit, distance, layer mask.
ManagedInternalCall<int32_t (*)(const Vector3&, const Vector3&, RaycastHit&, float, int32_t)> s_Raycast(
    "VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast(VeltoEngine.Vector3&,VeltoEngine.Vector3&,VeltoEngine."
    "RaycastHit&,System.Single,System.Int32)");
// Unlike s_Raycast there is no hit parameter. All hits come back in one managed array, typed here
// only as ManagedObject*, and Physics::RaycastAll gives it its element type.
ManagedInternalCall<ManagedObject* (*)(const Vector3&, const Vector3&, float, int32_t)> s_RaycastAll(
    "VeltoEngine.Physics::INTERNAL_CALL_RaycastAll(VeltoEngine.Vector3&,VeltoEngine.Vector3&,System.Single,System."
    "Int32)");
// The first argument is the object the setter acts on. An INTERNAL_set_ name does not list it, so
// the native signature has one parameter more than the string shows.
ManagedInternalCall<void (*)(ManagedObject*, const Vector3&)> s_SetBodyVelocity(
    "VeltoEngine.Rigidbody::INTERNAL_set_velocity(VeltoEngine.Vector3&)");
// In the INTERNAL_CALL_ form the name does list the body, as its first parameter, so here the
// string and the native signature have the same count of four. The ForceMode enum travels as a
// plain int32_t.
ManagedInternalCall<void (*)(ManagedObject*, const Vector3&, const Vector3&, int32_t)> s_AddForceAtPosition(
    "VeltoEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition(VeltoEngine.Rigidbody,VeltoEngine.Vector3&,VeltoEngine."
    "Vector3&,VeltoEngine.ForceMode)");
ManagedInternalCall<void (*)(ManagedObject*, const Vector3&)> s_MovePosition(
    "VeltoEngine.Rigidbody::INTERNAL_CALL_MovePosition(VeltoEngine.Rigidbody,VeltoEngine.Vector3&)");
ManagedInternalCall<void (*)(ManagedObject*, const Quaternion&)> s_MoveRotation(
    "VeltoEngine.Rigidbody::INTERNAL_CALL_MoveRotation(VeltoEngine.Rigidbody,VeltoEngine.Quaternion&)");
// A System.Boolean in the name is an int32_t in the native signature. The wrappers pass exactly 1
// or 0.
ManagedInternalCall<void (*)(ManagedObject*, int32_t)> s_SetColliderEnabled("VeltoEngine.Collider::set_enabled(System.Boolean)");
ManagedInternalCall<ManagedObject* (*)(ManagedObject*)> s_GetColliderBody("VeltoEngine.Collider::get_attachedRigidbody()");
ManagedInternalCall<void (*)(ManagedObject*, int32_t)> s_SetColliderTrigger("VeltoEngine.Collider::set_isTrigger(System.Boolean)");
// Both parameters are plain ManagedObject pointers, so swapping the collider and the material
// would still compile. The collider comes first.
ManagedInternalCall<void (*)(ManagedObject*, ManagedObject*)> s_SetColliderMaterial(
    "VeltoEngine.Collider::set_sharedMaterial(VeltoEngine.PhysicMaterial)");
ManagedInternalCall<ManagedObject* (*)(ManagedObject*)> s_GetSharedMesh("VeltoEngine.MeshCollider::get_sharedMesh()");
ManagedInternalCall<void (*)(ManagedObject*, ManagedObject*)> s_SetSharedMesh(
    "VeltoEngine.MeshCollider::set_sharedMesh(VeltoEngine.Mesh)");

// 2D.
ManagedInternalCall<void (*)(Vector2&)> s_GetGravity2D("VeltoEngine.Physics2D::INTERNAL_get_gravity(VeltoEngine.Vector2&)");
// The 2D raycast returns nothing: the hit record, last in the list, is the whole result. The two
// floats after the layer mask are the minimum and maximum depth, and since they share a type,
// exchanging them would compile without a warning.
ManagedInternalCall<void (*)(const Vector2&, const Vector2&, float, int32_t, float, float, RaycastHit2D&)> s_Raycast2D(
    "VeltoEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(VeltoEngine.Vector2&,VeltoEngine.Vector2&,System.Single,"
    "System.Int32,System.Single,System.Single,VeltoEngine.RaycastHit2D&)");
// Takes the same query values as s_Raycast2D, depth range included, but has no hit parameter and
// returns a managed array instead.
ManagedInternalCall<ManagedObject* (*)(const Vector2&, const Vector2&, float, int32_t, float, float)> s_RaycastAll2D(
    "VeltoEngine.Physics2D::INTERNAL_CALL_RaycastAll(VeltoEngine.Vector2&,VeltoEngine.Vector2&,System.Single,System."
    "Int32,System.Single,System.Single)");
// A Vector2 result is written through a reference rather than returned, which is why the wrapper
// needs a local to receive it. Scalar getters such as s_GetMass2D return their value directly.
ManagedInternalCall<void (*)(ManagedObject*, Vector2&)> s_GetVelocity2D(
    "VeltoEngine.Rigidbody2D::INTERNAL_get_velocity(VeltoEngine.Vector2&)");
ManagedInternalCall<void (*)(ManagedObject*, const Vector2&)> s_SetVelocity2D(
    "VeltoEngine.Rigidbody2D::INTERNAL_set_velocity(VeltoEngine.Vector2&)");
ManagedInternalCall<void (*)(ManagedObject*, float)> s_SetAngularVelocity2D(
    "VeltoEngine.Rigidbody2D::set_angularVelocity(System.Single)");
ManagedInternalCall<float (*)(ManagedObject*)> s_GetMass2D("VeltoEngine.Rigidbody2D::get_mass()");
ManagedInternalCall<void (*)(ManagedObject*, float)> s_SetDrag2D("VeltoEngine.Rigidbody2D::set_drag(System.Single)");
ManagedInternalCall<void (*)(ManagedObject*, float)> s_SetAngularDrag2D(
    "VeltoEngine.Rigidbody2D::set_angularDrag(System.Single)");
ManagedInternalCall<float (*)(ManagedObject*)> s_GetGravityScale2D("VeltoEngine.Rigidbody2D::get_gravityScale()");
ManagedInternalCall<void (*)(ManagedObject*, float)> s_SetGravityScale2D(
    "VeltoEngine.Rigidbody2D::set_gravityScale(System.Single)");
ManagedInternalCall<void (*)(ManagedObject*)> s_Sleep2D("VeltoEngine.Rigidbody2D::Sleep()");
// Follows the INTERNAL_CALL_ pattern: the body is named in the string as well as passed first, and
// ForceMode2D is sent as its int32_t value.
ManagedInternalCall<void (*)(ManagedObject*, const Vector2&, int32_t)> s_AddForce2D(
    "VeltoEngine.Rigidbody2D::INTERNAL_CALL_AddForce(VeltoEngine.Rigidbody2D,VeltoEngine.Vector2&,VeltoEngine."
    "ForceMode2D)");
ManagedInternalCall<void (*)(ManagedObject*, int32_t)> s_SetTrigger2D("VeltoEngine.Collider2D::set_isTrigger(System.Boolean)");
ManagedInternalCall<void (*)(ManagedObject*, int32_t)> s_SetUsedByEffector2D(
    "VeltoEngine.Collider2D::set_usedByEffector(System.Boolean)");
ManagedInternalCall<ManagedObject* (*)(ManagedObject*)> s_GetAttachedRigidbody2D(
    "VeltoEngine.Collider2D::get_attachedRigidbody()");
ManagedInternalCall<void (*)(ManagedObject*, ManagedObject*)> s_SetMaterial2D(
    "VeltoEngine.Collider2D::set_sharedMaterial(VeltoEngine.PhysicsMaterial2D)");
ManagedInternalCall<void (*)(ManagedObject*, ManagedObject*)> s_SetEdgePoints(
    "VeltoEngine.EdgeCollider2D::set_points(VeltoEngine.Vector2[])");
// An ordinary instance method, so the string lists only the index and the point array, while the
// native signature puts the collider in front of them.
ManagedInternalCall<void (*)(ManagedObject*, int32_t, ManagedObject*)> s_SetPath(
    "VeltoEngine.PolygonCollider2D::SetPath(System.Int32,VeltoEngine.Vector2[])");
ManagedInternalCall<void (*)(ManagedObject*, int32_t)> s_SetPathCount(
    "VeltoEngine.PolygonCollider2D::set_pathCount(System.Int32)");
ManagedInternalCall<void (*)(ManagedObject*, float)> s_SetBounciness(
    "VeltoEngine.PhysicsMaterial2D::set_bounciness(System.Single)");

// Turns the untyped pointer of an internal call into a typed Ref. The static_cast checks nothing
// at run time, so T has to be the class that the named call really returns; a wrong T compiles and
// fails only when the object is used. A null pointer stays null through the cast.
template<class T>
Ref<T> As(ManagedObject* object)
{
    return Ref<T>(static_cast<T*>(object));
}
} // namespace

// The internal call writes into a local, which is then returned by value. The braces zero the
// local first, so no indeterminate floats are ever passed or returned.
Vector3 Physics::get_gravity()
{
    Vector3 gravity{};
    s_GetGravity(gravity);
    return gravity;
}
// Every 3D Raycast overload ends here. hitInfo is the caller's own record and is not cleared on
// this path, so its contents should be relied on only after a true result.
bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float distance, int32_t layerMask)
{
    // Any non-zero answer counts as a hit: 1 gives true, 0 gives false.
    return s_Raycast(origin, direction, hitInfo, distance, layerMask) != 0;
}
// The three-dimensional RaycastAll overloads all end in this one. The element type given to As
// must be RaycastHit, since that is the record the array is read as from here on.
Ref<System::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float distance, int32_t layerMask)
{
    return As<System::Array<RaycastHit>>(s_RaycastAll(origin, direction, distance, layerMask));
}

Vector2 Physics2D::get_gravity()
{
    Vector2 gravity{};
    s_GetGravity2D(gravity);
    return gravity;
}
// Passes the caller's record straight through and reports no success flag. Physics2D::Raycast
// zeroes the record before calling; a direct caller has to do the same if it wants to recognise a
// miss from the collider.
void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& raycastHit)
{
    s_Raycast2D(origin, direction, distance, layerMask, minDepth, maxDepth, raycastHit);
}
Ref<System::Array<RaycastHit2D>> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    // This overload has no depth parameters, so it sends the widest range there is. A collider at
    // depth 50 or at depth -50 lies between minus and plus infinity, and depth therefore excludes
    // neither.
    return As<System::Array<RaycastHit2D>>(s_RaycastAll2D(origin, direction, distance, layerMask, -INFINITY, INFINITY));
}

// The Vector3 arrives by value and is handed on by const reference to that copy, which lives until
// the call returns.
void Rigidbody::set_velocity(Vector3 value) { s_SetBodyVelocity(this, value); }
void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position)
{
    // There is no mode parameter, so the force is sent with ForceMode::Force, the number 0. The
    // enum class does not convert to int32_t by itself, hence the explicit cast.
    s_AddForceAtPosition(this, force, position, int32_t(ForceMode::Force));
}
void Rigidbody::MovePosition(Vector3 position) { s_MovePosition(this, position); }
// The quaternion is forwarded exactly as given; nothing here normalises it.
void Rigidbody::MoveRotation(Quaternion rotation) { s_MoveRotation(this, rotation); }

// The conditional fixes the value sent for a bool to 1 or 0, matching the int32_t of the native
// signature.
void Collider::set_enabled(bool value) { s_SetColliderEnabled(this, value ? 1 : 0); }
// The body is not checked here. RaycastHit::get_rigidbody relies on this call, and
// RaycastHit::get_transform tests the result before using it, falling back to the collider.
Ref<Rigidbody> Collider::get_attachedRigidbody() { return As<Rigidbody>(s_GetColliderBody(this)); }
void Collider::set_isTrigger(bool value) { s_SetColliderTrigger(this, value ? 1 : 0); }
// Get() takes the raw pointer out while the parameter still holds its Ref for the length of the
// call. The parameter type is the general Object, so the compiler will not reject an object that
// is not a PhysicMaterial.
void Collider::set_sharedMaterial(Ref<Object> material) { s_SetColliderMaterial(this, material.Get()); }
// The mesh comes back as a plain Object, so a caller that needs the mesh type has to cast it.
Ref<Object> MeshCollider::get_sharedMesh() { return As<Object>(s_GetSharedMesh(this)); }
// As with the collider's material, the Object parameter accepts more than the internal call's
// Mesh, and the caller has to pass the right kind.
void MeshCollider::set_sharedMesh(Ref<Object> mesh) { s_SetSharedMesh(this, mesh.Get()); }

// Works like Physics::get_gravity, with the body as an extra first argument: zero a local, let the
// call fill it, return the copy.
Vector2 Rigidbody2D::get_velocity()
{
    Vector2 velocity{};
    s_GetVelocity2D(this, velocity);
    return velocity;
}
void Rigidbody2D::set_velocity(Vector2 value) { s_SetVelocity2D(this, value); }
// The value is in degrees per second and is passed on without conversion, so 180 means half a turn
// each second. A caller holding radians has to convert first.
void Rigidbody2D::set_angularVelocity(float degreesPerSecond) { s_SetAngularVelocity2D(this, degreesPerSecond); }
float Rigidbody2D::get_mass() { return s_GetMass2D(this); }
void Rigidbody2D::set_drag(float value) { s_SetDrag2D(this, value); }
void Rigidbody2D::set_angularDrag(float value) { s_SetAngularDrag2D(this, value); }
float Rigidbody2D::get_gravityScale() { return s_GetGravityScale2D(this); }
void Rigidbody2D::set_gravityScale(float value) { s_SetGravityScale2D(this, value); }
void Rigidbody2D::Sleep() { s_Sleep2D(this); }
// Sends the mode as its number: ForceMode2D::Impulse goes out as 1. The one-argument overload in
// the header also ends here, with Force, which is 0.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) { s_AddForce2D(this, force, int32_t(mode)); }

// Same bool to 1 or 0 conversion as in the 3D collider, but through the Collider2D call.
void Collider2D::set_isTrigger(bool value) { s_SetTrigger2D(this, value ? 1 : 0); }
void Collider2D::set_usedByEffector(bool value) { s_SetUsedByEffector2D(this, value ? 1 : 0); }
Ref<Rigidbody2D> Collider2D::get_attachedRigidbody() { return As<Rigidbody2D>(s_GetAttachedRigidbody2D(this)); }
// Here the parameter is typed as PhysicsMaterial2D, so the compiler does refuse other objects,
// unlike the 3D set_sharedMaterial.
void Collider2D::set_sharedMaterial(Ref<PhysicsMaterial2D> material) { s_SetMaterial2D(this, material.Get()); }
// Hands over the managed array itself. Its length and a null reference are not examined on this
// side.
void EdgeCollider2D::set_points(Ref<System::Array<Vector2>> points) { s_SetEdgePoints(this, points.Get()); }
// The index and the points are forwarded without a check against the count given to set_pathCount,
// so keeping the index within range is up to the caller.
void PolygonCollider2D::SetPath(int32_t index, Ref<System::Array<Vector2>> points) { s_SetPath(this, index, points.Get()); }
void PolygonCollider2D::set_pathCount(int32_t count) { s_SetPathCount(this, count); }
void PhysicsMaterial2D::set_bounciness(float value) { s_SetBounciness(this, value); }

namespace
{
// The enum registrations give only the image, the namespace and the name. The enumerators are not
// listed here, in contrast to the fields and methods of the classes below.
ManagedEnumRegistration<ForceMode2D> s_ForceMode2D(kManagedEngineImageName, "VeltoEngine", "ForceMode2D");
ManagedEnumRegistration<ForceMode> s_ForceMode(kManagedEngineImageName, "VeltoEngine", "ForceMode");

// RaycastHit does not derive from ManagedObject; it is a plain struct, so it is registered as a
// value type. The lambda receives a builder and describes the members to it.
ManagedValueTypeRegistration<RaycastHit> s_RaycastHit(kManagedEngineImageName, "VeltoEngine", "RaycastHit",
                                                      [](ManagedClassBuilder<RaycastHit>& c) {
    // The fields appear under the same names and in the same order as in the struct. A field added
    // to or renamed in RaycastHit needs the matching change here. The face ID and the UV are
    // registered as fields only, with no accessor method.
    c.Field("m_Point", &RaycastHit::m_Point, kManagedFieldPrivate)
        .Field("m_Normal", &RaycastHit::m_Normal, kManagedFieldPrivate)
        .Field("m_FaceID", &RaycastHit::m_FaceID, kManagedFieldPrivate)
        .Field("m_Distance", &RaycastHit::m_Distance, kManagedFieldPrivate)
        .Field("m_UV", &RaycastHit::m_UV, kManagedFieldPrivate)
        .Field("m_Collider", &RaycastHit::m_Collider, kManagedFieldPrivate)
        .Method("get_point", &RaycastHit::get_point)
        .Method("get_normal", &RaycastHit::get_normal)
        .Method("get_distance", &RaycastHit::get_distance)
        .Method("get_collider", &RaycastHit::get_collider)
        .Method("get_rigidbody", &RaycastHit::get_rigidbody)
        .Method("get_transform", &RaycastHit::get_transform);
});
// The 2D record is also a value type, with its own field set: it has a centroid and a fraction,
// but no face ID or UV.
ManagedValueTypeRegistration<RaycastHit2D> s_RaycastHit2D(kManagedEngineImageName, "VeltoEngine", "RaycastHit2D",
                                                          [](ManagedClassBuilder<RaycastHit2D>& c) {
    // The centroid and the distance are described as fields without a getter, while the point,
    // normal, fraction and collider have one each. get_rigidbody and get_transform are derived
    // from the collider rather than read from a field.
    c.Field("m_Centroid", &RaycastHit2D::m_Centroid, kManagedFieldPrivate)
        .Field("m_Point", &RaycastHit2D::m_Point, kManagedFieldPrivate)
        .Field("m_Normal", &RaycastHit2D::m_Normal, kManagedFieldPrivate)
        .Field("m_Distance", &RaycastHit2D::m_Distance, kManagedFieldPrivate)
        .Field("m_Fraction", &RaycastHit2D::m_Fraction, kManagedFieldPrivate)
        .Field("m_Collider", &RaycastHit2D::m_Collider, kManagedFieldPrivate)
        .Method("get_point", &RaycastHit2D::get_point)
        .Method("get_normal", &RaycastHit2D::get_normal)
        .Method("get_fraction", &RaycastHit2D::get_fraction)
        .Method("get_collider", &RaycastHit2D::get_collider)
        .Method("get_rigidbody", &RaycastHit2D::get_rigidbody)
        .Method("get_transform", &RaycastHit2D::get_transform);
});
// A value type as well, because Collision2D holds its contacts as an array of these records.
ManagedValueTypeRegistration<ContactPoint2D> s_ContactPoint2D(kManagedEngineImageName, "VeltoEngine", "ContactPoint2D",
                                                              [](ManagedClassBuilder<ContactPoint2D>& c) {
    c.Field("m_Point", &ContactPoint2D::m_Point, kManagedFieldPrivate)
        .Field("m_Normal", &ContactPoint2D::m_Normal, kManagedFieldPrivate)
        .Field("m_Collider", &ContactPoint2D::m_Collider, kManagedFieldPrivate)
        .Field("m_OtherCollider", &ContactPoint2D::m_OtherCollider, kManagedFieldPrivate)
        .Method("get_normal", &ContactPoint2D::get_normal);
});
// Collision2D derives from ManagedObject, so it uses the class registration and not the value type
// one. No base class is named as a second template argument.
ManagedClassRegistration<Collision2D> s_Collision2D(kManagedEngineImageName, "VeltoEngine", "Collision2D",
                                                    [](ManagedClassBuilder<Collision2D>& c) {
    // get_gameObject is absent from this chain because s_Collision2DMembers adds it through a
    // ManagedClassExtension, next to the method's definition. Adding it here too would register it
    // twice.
    c.Field("m_Rigidbody", &Collision2D::m_Rigidbody, kManagedFieldPrivate)
        .Field("m_Collider", &Collision2D::m_Collider, kManagedFieldPrivate)
        .Field("m_Contacts", &Collision2D::m_Contacts, kManagedFieldPrivate)
        .Field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity, kManagedFieldPrivate)
        .Field("m_Enabled", &Collision2D::m_Enabled, kManagedFieldPrivate)
        .Method("get_contacts", &Collision2D::get_contacts);
});
// The 3D contact identifies its two colliders by int32_t instance IDs, whereas ContactPoint2D
// holds references to them.
ManagedValueTypeRegistration<ContactPoint> s_ContactPoint(kManagedEngineImageName, "VeltoEngine", "ContactPoint",
                                                          [](ManagedClassBuilder<ContactPoint>& c) {
    c.Field("m_Point", &ContactPoint::m_Point, kManagedFieldPrivate)
        .Field("m_Normal", &ContactPoint::m_Normal, kManagedFieldPrivate)
        .Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID, kManagedFieldPrivate)
        .Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID, kManagedFieldPrivate);
});
// Only fields are described: the native Collision struct has no methods of its own.
ManagedClassRegistration<Collision> s_Collision(kManagedEngineImageName, "VeltoEngine", "Collision",
                                                [](ManagedClassBuilder<Collision>& c) {
    c.Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, kManagedFieldPrivate)
        .Field("m_Rigidbody", &Collision::m_Rigidbody, kManagedFieldPrivate)
        .Field("m_Collider", &Collision::m_Collider, kManagedFieldPrivate)
        .Field("m_Contacts", &Collision::m_Contacts, kManagedFieldPrivate);
});

ManagedClassRegistration<Physics> s_Physics(kManagedEngineImageName, "VeltoEngine", "Physics", [](ManagedClassBuilder<Physics>& c) {
    // Raycast and RaycastAll are overloaded, so their bare names do not say which function is
    // meant. Each typedef spells out one signature, and the static_cast below uses it to pick that
    // overload.
    typedef bool (*RaycastVectors)(Vector3, Vector3, RaycastHit&, float, int32_t);
    typedef bool (*RaycastRay)(Ray, RaycastHit&, float, int32_t);
    typedef bool (*RaycastRayDefault)(Ray, RaycastHit&, float);
    typedef Ref<System::Array<RaycastHit>> (*AllVectors)(Vector3, Vector3, float, int32_t);
    typedef Ref<System::Array<RaycastHit>> (*AllRay)(Ray, float, int32_t);
    typedef Ref<System::Array<RaycastHit>> (*AllRayDefault)(Ray, float);
    // The same script name is registered once per overload, three times for Raycast and three for
    // RaycastAll, so the signatures alone tell them apart. get_gravity and Internal_Raycast have a
    // single form and need no cast. A new overload needs its own typedef and its own Method line.
    c.Method("get_gravity", &Physics::get_gravity)
        .Method("Internal_Raycast", &Physics::Internal_Raycast)
        .Method("Raycast", static_cast<RaycastVectors>(&Physics::Raycast))
        .Method("Raycast", static_cast<RaycastRay>(&Physics::Raycast))
        .Method("Raycast", static_cast<RaycastRayDefault>(&Physics::Raycast))
        .Method("RaycastAll", static_cast<AllVectors>(&Physics::RaycastAll))
        .Method("RaycastAll", static_cast<AllRay>(&Physics::RaycastAll))
        .Method("RaycastAll", static_cast<AllRayDefault>(&Physics::RaycastAll));
});
ManagedClassRegistration<Physics2D> s_Physics2D(kManagedEngineImageName, "VeltoEngine", "Physics2D",
                                                [](ManagedClassBuilder<Physics2D>& c) {
    // Selects overloads in the same way as in Physics. The 2D Raycast returns the record itself
    // instead of a bool, so that is the return type these pointers must show.
    typedef RaycastHit2D (*RaycastDepths)(Vector2, Vector2, float, int32_t, float, float);
    typedef RaycastHit2D (*RaycastMask)(Vector2, Vector2, float, int32_t);
    typedef Ref<System::Array<RaycastHit2D>> (*AllMask)(Vector2, Vector2, float, int32_t);
    typedef Ref<System::Array<RaycastHit2D>> (*AllDefault)(Vector2, Vector2, float);
    c.Method("get_gravity", &Physics2D::get_gravity)
        .Method("Internal_Raycast", &Physics2D::Internal_Raycast)
        .Method("Raycast", static_cast<RaycastDepths>(&Physics2D::Raycast))
        .Method("Raycast", static_cast<RaycastMask>(&Physics2D::Raycast))
        .Method("RaycastAll", static_cast<AllMask>(&Physics2D::RaycastAll))
        .Method("RaycastAll", static_cast<AllDefault>(&Physics2D::RaycastAll));
});

// The second template argument names the base class, Component, and agrees with the base of the
// C++ struct. The two have to be changed together.
ManagedClassRegistration<Rigidbody, Component> s_Rigidbody(kManagedEngineImageName, "VeltoEngine", "Rigidbody",
                                                           [](ManagedClassBuilder<Rigidbody>& c) {
    c.Method("set_velocity", &Rigidbody::set_velocity)
        .Method("AddForceAtPosition", &Rigidbody::AddForceAtPosition)
        .Method("MovePosition", &Rigidbody::MovePosition)
        .Method("MoveRotation", &Rigidbody::MoveRotation);
});
ManagedClassRegistration<Rigidbody2D, Component> s_Rigidbody2D(kManagedEngineImageName, "VeltoEngine", "Rigidbody2D",
                                                               [](ManagedClassBuilder<Rigidbody2D>& c) {
    // AddForce is a non-static member, so these are pointers to members, written with
    // Rigidbody2D::*, and not the plain function pointers used for the static queries.
    typedef void (Rigidbody2D::*AddForceMode)(Vector2, ForceMode2D);
    typedef void (Rigidbody2D::*AddForceOnly)(Vector2);
    c.Method("get_velocity", &Rigidbody2D::get_velocity)
        .Method("set_velocity", &Rigidbody2D::set_velocity)
        .Method("set_angularVelocity", &Rigidbody2D::set_angularVelocity)
        .Method("get_mass", &Rigidbody2D::get_mass)
        .Method("set_drag", &Rigidbody2D::set_drag)
        .Method("set_angularDrag", &Rigidbody2D::set_angularDrag)
        .Method("get_gravityScale", &Rigidbody2D::get_gravityScale)
        .Method("set_gravityScale", &Rigidbody2D::set_gravityScale)
        .Method("Sleep", &Rigidbody2D::Sleep)
        .Method("AddForce", static_cast<AddForceMode>(&Rigidbody2D::AddForce))
        .Method("AddForce", static_cast<AddForceOnly>(&Rigidbody2D::AddForce));
});
// Collider is registered directly under Component and brings its own set_enabled, while Collider2D
// below sits under Behaviour and registers none.
ManagedClassRegistration<Collider, Component> s_Collider(kManagedEngineImageName, "VeltoEngine", "Collider",
                                                         [](ManagedClassBuilder<Collider>& c) {
    c.Method("set_enabled", &Collider::set_enabled)
        .Method("get_attachedRigidbody", &Collider::get_attachedRigidbody)
        .Method("set_isTrigger", &Collider::set_isTrigger)
        .Method("set_sharedMaterial", &Collider::set_sharedMaterial);
});
// Names Collider as its base, so only the two mesh accessors are described here; the trigger,
// material and body members belong to the Collider registration.
ManagedClassRegistration<MeshCollider, Collider> s_MeshCollider(kManagedEngineImageName, "VeltoEngine", "MeshCollider",
                                                                [](ManagedClassBuilder<MeshCollider>& c) {
    c.Method("get_sharedMesh", &MeshCollider::get_sharedMesh).Method("set_sharedMesh", &MeshCollider::set_sharedMesh);
});
ManagedClassRegistration<Collider2D, Behaviour> s_Collider2D(kManagedEngineImageName, "VeltoEngine", "Collider2D",
                                                             [](ManagedClassBuilder<Collider2D>& c) {
    c.Method("set_isTrigger", &Collider2D::set_isTrigger)
        .Method("set_usedByEffector", &Collider2D::set_usedByEffector)
        .Method("get_attachedRigidbody", &Collider2D::get_attachedRigidbody)
        .Method("set_sharedMaterial", &Collider2D::set_sharedMaterial);
});
// Defined after s_Collider2D, the registration of its base. Objects at namespace scope in one file
// are initialised in the order they are defined, so moving this one above its base would reverse
// that order.
ManagedClassRegistration<EdgeCollider2D, Collider2D> s_EdgeCollider2D(kManagedEngineImageName, "VeltoEngine",
                                                                      "EdgeCollider2D",
                                                                      [](ManagedClassBuilder<EdgeCollider2D>& c) {
    c.Method("set_points", &EdgeCollider2D::set_points);
});
ManagedClassRegistration<PolygonCollider2D, Collider2D> s_PolygonCollider2D(kManagedEngineImageName, "VeltoEngine",
                                                                            "PolygonCollider2D",
                                                                            [](ManagedClassBuilder<PolygonCollider2D>& c) {
    // Neither method is overloaded, so their addresses can be taken without a cast.
    c.Method("SetPath", &PolygonCollider2D::SetPath).Method("set_pathCount", &PolygonCollider2D::set_pathCount);
});
// The material is neither a component nor a behaviour: its base is Object, as in the header.
ManagedClassRegistration<PhysicsMaterial2D, Object> s_PhysicsMaterial2D(kManagedEngineImageName, "VeltoEngine",
                                                                        "PhysicsMaterial2D",
                                                                        [](ManagedClassBuilder<PhysicsMaterial2D>& c) {
    c.Method("set_bounciness", &PhysicsMaterial2D::set_bounciness);
});
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(Physics)

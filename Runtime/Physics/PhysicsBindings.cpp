/*
 * Exposes physics queries and component operations to scripts. RegisterBindings_Physics ties
 * script method names to the functions here. Instance calls turn the script object into its native
 * component and forward to it, while the static ones go through the physics manager and cope with
 * its absence. Ray directions are normalized before the manager sees them, and hits are converted
 * to the script's own struct.
 */
#include "Runtime/Physics/PhysicsBindings.h"

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The initializer is positional, so its order has to follow the fields of ScriptRaycastHit.
ScriptRaycastHit ToScript(const RaycastHit& hit)
{
    return ScriptRaycastHit{hit.point,   hit.normal, hit.faceIndex, hit.distance, hit.barycentric,
                            GetScriptingObject(hit.collider)};
}

// The unit direction of a script ray, false for one too short to have a direction.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // The negated comparison also refuses a NaN length. A direction of (0, 0, 2) has length 2 and
    // gives (0, 0, 1); on failure unit is left untouched.
    if (!(length > 1e-5f))
        return false;
    unit = direction / length;
    return true;
}

// Without a manager scripts still get a usable value, 9.81 downward along y.
void GetGravity(Vector3f* out)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    *out = manager ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

int32_t InternalRaycast(const Vector3f& origin, const Vector3f& direction, ScriptRaycastHit* out, float distance,
                        int32_t layerMask)
{
    // Cleared before any early return, so a miss leaves a null collider. The other fields of out
    // then keep what the caller had in them, and the return value of 0 tells that they mean
    // nothing.
    out->collider = nullptr;
    Vector3f unit;
    if (!UnitDirection(direction, unit))
        return 0;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    RaycastHit hit;
    if (manager == nullptr || !manager->Raycast(Ray(origin, unit), hit, layerMask, distance))
        return 0;
    *out = ToScript(hit);
    return 1;
}

ScriptingArrayPtr RaycastAll(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask)
{
    MonoManager* mono = GetMonoManager();
    ScriptingClassPtr hitClass = mono ? mono->GetCommonClasses().raycastHit : nullptr;
    // The class is needed even for an empty array, so a missing one is raised as an exception
    // before the ray is looked at.
    if (hitClass == nullptr)
        RaiseEngineException("%s", "The script class VeltoEngine.RaycastHit is not registered with the scripting runtime");
    Vector3f unit;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // A direction that is too short or a missing manager gives an empty array rather than null, so
    // a script can loop over the result without a check.
    if (!UnitDirection(direction, unit) || manager == nullptr)
        return ScriptingArrayNew(hitClass, 0);
    const std::vector<RaycastHit>& hits = manager->RaycastAll(Ray(origin, unit), layerMask, distance);
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, int64_t(hits.size()));
    // Elements are written in place with a step of sizeof(ScriptRaycastHit), so element 2 starts
    // 96 bytes after element 0. This works only while the native struct and the script struct have
    // the same layout.
    for (uint64_t i = 0; i < hits.size(); ++i)
        *static_cast<ScriptRaycastHit*>(ScriptingArrayElementAddress(array, i, sizeof(ScriptRaycastHit))) =
            ToScript(hits[size_t(i)]);
    return array;
}

void SetVelocity(ScriptingObjectPtr self, const Vector3f& velocity)
{
    ScriptingObjectToNative<Rigidbody>(self).SetVelocity(velocity);
}
void AddForceAtPosition(ScriptingObjectPtr self, const Vector3f& force, const Vector3f& position, int32_t mode)
{
    ScriptingObjectToNative<Rigidbody>(self).AddForceAtPosition(force, position, mode);
}
void MovePosition(ScriptingObjectPtr self, const Vector3f& position)
{
    ScriptingObjectToNative<Rigidbody>(self).MovePosition(position);
}
void MoveRotation(ScriptingObjectPtr self, const Quaternionf& rotation)
{
    ScriptingObjectToNative<Rigidbody>(self).MoveRotation(rotation);
}

// The script's boolean is compared with 0, so any nonzero value counts as true.
void SetColliderEnabled(ScriptingObjectPtr self, ScriptingBool enabled)
{
    ScriptingObjectToNative<Collider>(self).SetEnabled(enabled != 0);
}
ScriptingObjectPtr GetAttachedRigidbody(ScriptingObjectPtr self)
{
    return GetScriptingObject(ScriptingObjectToNative<Collider>(self).GetRigidbody());
}
void SetIsTrigger(ScriptingObjectPtr self, ScriptingBool trigger)
{
    ScriptingObjectToNative<Collider>(self).SetIsTrigger(trigger != 0);
}
// The material is handed over as an instance ID inside a PPtr, so no native pointer is looked up
// here.
void SetSharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    ScriptingObjectToNative<Collider>(self).SetMaterial(PPtr<PhysicMaterial>(GetManagedInstanceID(material)));
}

ScriptingObjectPtr GetSharedMesh(ScriptingObjectPtr self)
{
    // The collider gives its mesh as an ID, and the PPtr cast below finds the object that belongs
    // to it.
    const int32_t id = ScriptingObjectToNative<MeshCollider>(self).GetSharedMesh();
    return GetScriptingObject(static_cast<Mesh*>(PPtr<Mesh>(id)));
}
void SetSharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ScriptingObjectToNative<MeshCollider>(self).SetSharedMesh(PPtr<Mesh>(GetManagedInstanceID(mesh)));
}
} // namespace

void RegisterBindings_Physics()
{
    // The strings are the names by which the script side finds these functions, so renaming a
    // script method means changing its entry too. The parameters must also agree with the script
    // declaration.
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Physics::INTERNAL_get_gravity", &GetGravity),
        VELTO_INTERNAL_CALL("VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast", &InternalRaycast),
        VELTO_INTERNAL_CALL("VeltoEngine.Physics::INTERNAL_CALL_RaycastAll", &RaycastAll),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody::INTERNAL_set_velocity", &SetVelocity),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition", &AddForceAtPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody::INTERNAL_CALL_MovePosition", &MovePosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody::INTERNAL_CALL_MoveRotation", &MoveRotation),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider::set_enabled", &SetColliderEnabled),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider::get_attachedRigidbody", &GetAttachedRigidbody),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider::set_isTrigger", &SetIsTrigger),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider::set_sharedMaterial", &SetSharedMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.MeshCollider::get_sharedMesh", &GetSharedMesh),
        VELTO_INTERNAL_CALL("VeltoEngine.MeshCollider::set_sharedMesh", &SetSharedMesh),
    };
    RegisterInternalCallList(calls);
}

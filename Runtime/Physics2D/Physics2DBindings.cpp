/*
 * Bridges script calls to the native 2D physics objects. Each function turns the script object
 * into its native counterpart where it has one, converts arrays, flags and hits between the two
 * layouts, and forwards the call. RegisterBindings_Physics2D ties the functions to the script
 * method names, after which the script runtime calls them directly. No state is kept here; the
 * changes land in the bodies, colliders and materials themselves.
 */
#include "Runtime/Physics2D/Physics2DBindings.h"

#include <cmath>
#include <vector>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The brace list fills the fields by position, so its order must follow the struct's. The native
// collider pointer is replaced by its script object, as scripts cannot use the pointer.
ScriptRaycastHit2D ToScript(const RaycastHit2D& hit)
{
    return ScriptRaycastHit2D{hit.centroid, hit.point, hit.normal, hit.distance, hit.fraction,
                              GetScriptingObject(hit.collider)};
}

// Points of a script array of Vector2 (a null array has none).
std::vector<Vector2f> ReadPoints(ScriptingArrayPtr array)
{
    std::vector<Vector2f> points;
    if (array == nullptr)
        return points;
    const uint64_t count = GetScriptingArrayLength(array);
    points.resize(size_t(count));
    // Each element is read in place as a native Vector2f, so the script array must hold two packed
    // floats per element. The result is a copy and does not depend on the script array afterwards.
    for (uint64_t i = 0; i < count; ++i)
        points[size_t(i)] = *static_cast<const Vector2f*>(ScriptingArrayElementAddress(array, i, sizeof(Vector2f)));
    return points;
}

void GetGravity(Vector2f* out)
{
    // Without a settings object, scripts still read a usable gravity of 9.81 downwards.
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    *out = settings ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
}

void InternalRaycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                     float minDepth, float maxDepth, ScriptRaycastHit2D* out)
{
    RaycastHit2D hit;
    // Room for one hit is enough, as only one is returned. On a miss, out is not written, so the
    // caller keeps whatever it passed in.
    if (PhysicsQuery2D::Raycast(origin, direction, layerMask, &hit, 1, distance, minDepth, maxDepth) == 1)
        *out = ToScript(hit);
}

ScriptingArrayPtr RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                             float minDepth, float maxDepth)
{
    // Hits are collected natively first because a script array's length is fixed when it is
    // created.
    dynamic_array<RaycastHit2D> hits(MemoryLabel::TempAlloc);
    PhysicsQuery2D::RaycastAll(origin, direction, layerMask, hits, distance, minDepth, maxDepth);
    MonoManager* mono = GetMonoManager();
    ScriptingClassPtr hitClass = mono ? mono->GetCommonClasses().raycastHit2D : nullptr;
    // A missing manager and a missing class both give null here and end in the same exception,
    // before an array is asked for.
    if (hitClass == nullptr)
        RaiseEngineException("%s", "VeltoEngine.RaycastHit2D is not available");
    // No hits give an array of length 0 rather than null.
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, int64_t(hits.size()));
    for (uint64_t i = 0; i < hits.size(); ++i)
        *static_cast<ScriptRaycastHit2D*>(ScriptingArrayElementAddress(array, i, sizeof(ScriptRaycastHit2D))) =
            ToScript(hits[i]);
    return array;
}

// A vector result goes out through a pointer, while single floats such as the mass are returned
// directly.
void GetVelocity(ScriptingObjectPtr self, Vector2f* out) { *out = ScriptingObjectToNative<Rigidbody2D>(self).GetVelocity(); }
void SetVelocity(ScriptingObjectPtr self, const Vector2f& velocity)
{
    ScriptingObjectToNative<Rigidbody2D>(self).SetVelocity(velocity);
}
// The value is passed on in degrees per second, with no conversion at this level.
void SetAngularVelocity(ScriptingObjectPtr self, float degrees)
{
    ScriptingObjectToNative<Rigidbody2D>(self).SetAngularVelocity(degrees);
}
float GetMass(ScriptingObjectPtr self) { return ScriptingObjectToNative<Rigidbody2D>(self).GetMass(); }
void SetDrag(ScriptingObjectPtr self, float drag) { ScriptingObjectToNative<Rigidbody2D>(self).SetDrag(drag); }
void SetAngularDrag(ScriptingObjectPtr self, float drag) { ScriptingObjectToNative<Rigidbody2D>(self).SetAngularDrag(drag); }
float GetGravityScale(ScriptingObjectPtr self) { return ScriptingObjectToNative<Rigidbody2D>(self).GetGravityScale(); }
void SetGravityScale(ScriptingObjectPtr self, float scale)
{
    ScriptingObjectToNative<Rigidbody2D>(self).SetGravityScale(scale);
}
// Scripts can only put the body to sleep through this call; the native setter takes the wanted
// state as a flag.
void Sleep(ScriptingObjectPtr self) { ScriptingObjectToNative<Rigidbody2D>(self).SetSleeping(true); }
// The mode is forwarded as a plain integer, with no range check at this level.
void AddForce(ScriptingObjectPtr self, const Vector2f& force, int32_t mode)
{
    ScriptingObjectToNative<Rigidbody2D>(self).AddForce(force, mode);
}

void SetIsTrigger(ScriptingObjectPtr self, ScriptingBool trigger)
{
    // The script flag is an integer type, so it is compared with 0: 1 or another non-zero value
    // means true.
    ScriptingObjectToNative<Collider2D>(self).SetIsTrigger(trigger != 0);
}
void SetUsedByEffector(ScriptingObjectPtr self, ScriptingBool used)
{
    ScriptingObjectToNative<Collider2D>(self).SetUsedByEffector(used != 0);
}
ScriptingObjectPtr GetAttachedRigidbody(ScriptingObjectPtr self)
{
    return GetScriptingObject(ScriptingObjectToNative<Collider2D>(self).GetAttachedRigidbody());
}
void SetSharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // The material travels as an instance ID, so its native object is not resolved here.
    ScriptingObjectToNative<Collider2D>(self).SetMaterial(GetManagedInstanceID(material));
}

void SetEdgePoints(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    EdgeCollider2D& edge = ScriptingObjectToNative<EdgeCollider2D>(self);
    const std::vector<Vector2f> points = ReadPoints(array);
    // A null array reads as no points, so null, empty and one-element arrays are all refused. The
    // refusal is logged rather than thrown, and the collider keeps its old points and fixtures.
    if (!edge.SetPoints(points.data(), int(points.size())))
        ErrorString("Invalid points assigned to 2D edge collider.");
}

void SetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr array)
{
    // Checked before the array and the script object are touched. An index past the last path is
    // left for the polygon's own SetPath to judge.
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    // A null array becomes a path of 0 points.
    const std::vector<Vector2f> path = ReadPoints(array);
    PolygonCollider2D& polygon = ScriptingObjectToNative<PolygonCollider2D>(self);
    polygon.GetPolygon().SetPath(index, path.data(), int(path.size()));
    // Rebuilt also when the index was refused.
    polygon.Recreate();
}

void SetPathCount(ScriptingObjectPtr self, int32_t count)
{
    PolygonCollider2D& polygon = ScriptingObjectToNative<PolygonCollider2D>(self);
    if (count < 0)
        RaiseArgumentException("Path count %d is invalid; it cannot be negative.", count);
    // Changes only the stored polygon; the Recreate call after it brings the collider into line,
    // so the two must stay together and in this order.
    polygon.GetPolygon().SetPathCount(count);
    polygon.Recreate();
}

void SetBounciness(ScriptingObjectPtr self, float bounciness)
{
    ScriptingObjectToNative<PhysicsMaterial2D>(self).SetBounciness(bounciness);
}
} // namespace

void RegisterBindings_Physics2D()
{
    // Each name must match the script declaration exactly, and each function's parameters must
    // match that method's. Names containing INTERNAL_ belong to functions that pass vectors or
    // hits by reference or pointer; the plain names use only scalars, arrays and object
    // references. A new binding needs an entry here, or scripts cannot reach it.
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Physics2D::INTERNAL_get_gravity", &GetGravity),
        VELTO_INTERNAL_CALL("VeltoEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &InternalRaycast),
        VELTO_INTERNAL_CALL("VeltoEngine.Physics2D::INTERNAL_CALL_RaycastAll", &RaycastAll),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::INTERNAL_get_velocity", &GetVelocity),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::INTERNAL_set_velocity", &SetVelocity),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::set_angularVelocity", &SetAngularVelocity),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::get_mass", &GetMass),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::set_drag", &SetDrag),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::set_angularDrag", &SetAngularDrag),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::get_gravityScale", &GetGravityScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::set_gravityScale", &SetGravityScale),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::Sleep", &Sleep),
        VELTO_INTERNAL_CALL("VeltoEngine.Rigidbody2D::INTERNAL_CALL_AddForce", &AddForce),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider2D::set_isTrigger", &SetIsTrigger),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider2D::set_usedByEffector", &SetUsedByEffector),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider2D::get_attachedRigidbody", &GetAttachedRigidbody),
        VELTO_INTERNAL_CALL("VeltoEngine.Collider2D::set_sharedMaterial", &SetSharedMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.EdgeCollider2D::set_points", &SetEdgePoints),
        VELTO_INTERNAL_CALL("VeltoEngine.PolygonCollider2D::SetPath", &SetPath),
        VELTO_INTERNAL_CALL("VeltoEngine.PolygonCollider2D::set_pathCount", &SetPathCount),
        VELTO_INTERNAL_CALL("VeltoEngine.PhysicsMaterial2D::set_bounciness", &SetBounciness),
    };
    RegisterInternalCallList(calls);
}

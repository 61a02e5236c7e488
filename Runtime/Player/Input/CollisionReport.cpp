/*
 * Turns a native collision pair into the managed collision object that a script receives, as seen
 * from one of the two bodies. The field offsets come from a cached layout that is looked up again
 * when the runtime's classes change, and nothing is built unless that layout is valid. Contacts
 * are copied as raw values into a managed array, then the report's fields are written straight at
 * their offsets.
 */
#include "Runtime/Player/Input/CollisionReport.h"

#include <cstring>

#include "Platform/Managed/ManagedTypes.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Input/CollisionLayout.h"

namespace
{
struct CollisionLayout
{
    ScriptingClassPtr collisionClass = nullptr;
    ScriptingClassPtr contactClass = nullptr;
    // -1 stands for a field that was not found.
    int32_t relativeVelocity = -1, rigidbody = -1, collider = -1, contacts = -1;
    // Stays false while either class is missing, because the fields are then not looked up.
    bool valid = false;
};

void FindCollisionFields(CollisionLayout& layout)
{
    ScriptingClassPtr collision = layout.collisionClass;
    layout.relativeVelocity = CollisionFieldOffset(collision, "m_RelativeVelocity");
    layout.rigidbody = CollisionFieldOffset(collision, "m_Rigidbody");
    layout.collider = CollisionFieldOffset(collision, "m_Collider");
    layout.contacts = CollisionFieldOffset(collision, "m_Contacts");
    // The size has to match too, since contacts are copied byte for byte into array elements of
    // that class.
    layout.valid = layout.relativeVelocity >= 0 && layout.rigidbody >= 0 && layout.collider >= 0 && layout.contacts >= 0 &&
                   GetScriptingClassValueSize(layout.contactClass) == int32_t(sizeof(ScriptContactPoint));
}

const CollisionLayout& GetCollisionLayout()
{
    static CollisionLayout s_Layout;
    return UpdateCollisionLayout(s_Layout, &CommonScriptingClasses::collision, &CommonScriptingClasses::contactPoint,
                                 FindCollisionFields);
}

int32_t InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }
} // namespace

ScriptingObjectPtr BuildCollisionReport(const CollisionPairRecord& pair)
{
    const CollisionLayout& layout = GetCollisionLayout();
    if (!layout.valid)
        return nullptr;
    // The report names the other body, so a report for B carries A's rigidbody and collider.
    const bool forB = pair.reportForB != 0;
    ScriptingObjectPtr rigidbody = GetScriptingObject(forB ? pair.rigidbodyA : pair.rigidbodyB);
    ScriptingObjectPtr collider = GetScriptingObject(forB ? pair.colliderA : pair.colliderB);
    // Velocity and normal flip on opposite sides. A stored velocity of (0, -5, 0) reaches B
    // unchanged and A as (0, 5, 0), while a stored normal of (0, 1, 0) reaches A unchanged and B
    // as (0, -1, 0).
    const Vector3f relativeVelocity = forB ? pair.relativeVelocity : -pair.relativeVelocity;

    // A pair without contacts gets an array of length 0.
    ScriptingArrayPtr contacts = ScriptingArrayNew(layout.contactClass, int64_t(pair.contacts.size()));
    for (size_t i = 0; i < pair.contacts.size(); ++i)
    {
        const CollisionContactRecord& source = pair.contacts[i];
        ScriptContactPoint point;
        point.point = source.point;
        point.normal = forB ? -source.normal : source.normal;
        point.thisColliderInstanceID = InstanceIDOf(forB ? source.colliderB : source.colliderA);
        point.otherColliderInstanceID = InstanceIDOf(forB ? source.colliderA : source.colliderB);
        std::memcpy(ScriptingArrayElementAddress(contacts, i, sizeof(ScriptContactPoint)), &point, sizeof(point));
    }
    ScriptingObjectPtr report = ScriptingObjectNew(layout.collisionClass);
    WriteCollisionField(report, layout.relativeVelocity, relativeVelocity);
    WriteCollisionField(report, layout.rigidbody, rigidbody);
    WriteCollisionField(report, layout.collider, collider);
    WriteCollisionField(report, layout.contacts, contacts);
    return report;
}

#include "Runtime/Player/Input/CollisionReport.h"

#include <cstring>

#include "Platform/Managed/ManagedTypes.h"
#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
struct CollisionLayout
{
    ScriptingClassPtr collisionClass = nullptr;
    ScriptingClassPtr contactClass = nullptr;
    int32_t relativeVelocity = -1, rigidbody = -1, collider = -1, contacts = -1;
    bool valid = false;
};

int32_t FieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = GetScriptingClassFieldByName(klass, name);
    return field ? GetScriptingFieldOffset(field) : -1;
}

const CollisionLayout& GetCollisionLayout()
{
    static CollisionLayout s_Layout;
    MonoManager* mono = GetMonoManager();
    ScriptingClassPtr collision = mono ? mono->GetCommonClasses().collision : nullptr;
    ScriptingClassPtr contact = mono ? mono->GetCommonClasses().contactPoint : nullptr;
    if (collision == s_Layout.collisionClass && contact == s_Layout.contactClass)
        return s_Layout;
    CollisionLayout layout;
    layout.collisionClass = collision;
    layout.contactClass = contact;
    if (collision && contact)
    {
        layout.relativeVelocity = FieldOffset(collision, "m_RelativeVelocity");
        layout.rigidbody = FieldOffset(collision, "m_Rigidbody");
        layout.collider = FieldOffset(collision, "m_Collider");
        layout.contacts = FieldOffset(collision, "m_Contacts");
        layout.valid = layout.relativeVelocity >= 0 && layout.rigidbody >= 0 && layout.collider >= 0 &&
                       layout.contacts >= 0 && GetScriptingClassValueSize(contact) == int32_t(sizeof(ScriptContactPoint));
    }
    s_Layout = layout;
    return s_Layout;
}

int32_t InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }

template<class T>
void WriteField(ScriptingObjectPtr object, int32_t offset, const T& value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(object) + offset, &value, sizeof(T));
}
} // namespace

ScriptingObjectPtr BuildCollisionReport(const CollisionPairRecord& pair)
{
    const CollisionLayout& layout = GetCollisionLayout();
    if (!layout.valid)
        return nullptr;
    const bool forB = pair.reportForB != 0;
    ScriptingObjectPtr rigidbody = GetScriptingObject(forB ? pair.rigidbodyA : pair.rigidbodyB);
    ScriptingObjectPtr collider = GetScriptingObject(forB ? pair.colliderA : pair.colliderB);
    const Vector3f relativeVelocity = forB ? pair.relativeVelocity : -pair.relativeVelocity;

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
    WriteField(report, layout.relativeVelocity, relativeVelocity);
    WriteField(report, layout.rigidbody, rigidbody);
    WriteField(report, layout.collider, collider);
    WriteField(report, layout.contacts, contacts);
    return report;
}

// Script API: the derived accessors of the hit and collision records.
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
bool IsLive(Object* object) { return Object::op_Implicit(Ref<Object>(object)); }
} // namespace

Ref<Rigidbody> RaycastHit::get_rigidbody()
{
    return IsLive(m_Collider.Get()) ? m_Collider->get_attachedRigidbody() : Ref<Rigidbody>();
}

Ref<Transform> RaycastHit::get_transform()
{
    Ref<Rigidbody> body = get_rigidbody();
    if (IsLive(body.Get()))
        return body->get_transform();
    if (IsLive(m_Collider.Get()))
        return m_Collider->get_transform();
    return nullptr;
}

Ref<Rigidbody2D> RaycastHit2D::get_rigidbody()
{
    return IsLive(m_Collider.Get()) ? m_Collider->get_attachedRigidbody() : Ref<Rigidbody2D>();
}

Ref<Transform> RaycastHit2D::get_transform()
{
    Ref<Rigidbody2D> body = get_rigidbody();
    if (IsLive(body.Get()))
        return body->get_transform();
    if (IsLive(m_Collider.Get()))
        return m_Collider->get_transform();
    return nullptr;
}

// The collider is assumed set when there is no rigidbody; a null one raises.
Ref<GameObject> Collision2D::get_gameObject()
{
    if (IsLive(m_Rigidbody.Get()))
        return m_Rigidbody->get_gameObject();
    return m_Collider->get_gameObject();
}

namespace
{
ManagedClassExtension<Collision2D> s_Collision2DMembers([](ManagedClassBuilder<Collision2D>& c) {
    c.Method("get_gameObject", &Collision2D::get_gameObject);
});
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(PhysicsRecords)

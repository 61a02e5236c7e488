/*
 * Runs the 2D physics step and carries poses from Box2D bodies to transforms. Step saves the pose
 * history, advances the world, writes the new poses back and then sends the collision messages;
 * Interpolate later places bodies between or beyond steps for display. Bodies sit in lists by
 * transform depth, and a second list of interpolated bodies is rebuilt from those when a dirty
 * flag is set. The class also keeps the ignored collider pairs and builds the script collision
 * objects. The functions at the end create, destroy and register the manager as a module.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Platform/Managed/ManagedTypes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DBindings.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Input/CollisionLayout.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Used when there is no time manager: 50 steps per second.
constexpr float kDefaultFixedDeltaTime = 0.02f;

float GetFixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->fixedTime.deltaTime : kDefaultFixedDeltaTime;
}

void SetTransformMessages(int classID, bool on)
{
    if (HasMessageHandler())
        GetMessageHandler().SetMessageEnabled(classID, kOnTransformChanged.messageID, on);
}

// The cast needs every node in the list to be an OwnedListNode of a Rigidbody2D, which holds for
// both the depth lists and the interpolation list.
template<class Function>
void ForEachInList(const ListHead& list, Function function)
{
    // The next link is read first: nothing the body does here may unlink a neighbour, but the
    // element itself may leave the list.
    for (ListElement* element = list.First(); element != list.End();)
    {
        ListElement* next = element->GetNext();
        function(*static_cast<OwnedListNode<Rigidbody2D>*>(element)->GetOwner());
        element = next;
    }
}
} // namespace

Physics2DManager::Physics2DManager() : m_TransformMessagesEnabled(true), m_InterpolationListDirty(true)
{
    // The class IDs are collected once, so the collider classes must be registered before the
    // manager is made; SetColliderTransformMessages would miss a later one.
    Object::FindAllDerivedClasses(Collider2D::kClassID, m_ColliderClassIDs, true);
}

Physics2DManager::~Physics2DManager()
{
    // The nodes belong to the rigidbodies, which may outlive the manager. Unlinking them keeps
    // them from pointing at destroyed list heads; the bodies themselves are not deleted.
    for (ListHead& list : m_RigidbodiesByDepth)
        while (!list.empty())
            list.First()->RemoveFromList();
    while (!m_InterpolatedBodies.empty())
        m_InterpolatedBodies.First()->RemoveFromList();
}

namespace
{
// Where the script records keep their fields, found by name once per class.
struct Collision2DLayout
{
    ScriptingClassPtr collisionClass = nullptr;
    ScriptingClassPtr contactClass = nullptr;
    int32_t rigidbody = -1, collider = -1, contacts = -1, relativeVelocity = -1, enabled = -1;
    int32_t point = -1, normal = -1, contactCollider = -1, otherCollider = -1, contactSize = 0;
    bool valid = false;
};

void FindCollision2DFields(Collision2DLayout& layout)
{
    ScriptingClassPtr collision = layout.collisionClass;
    ScriptingClassPtr contact = layout.contactClass;
    layout.rigidbody = CollisionFieldOffset(collision, "m_Rigidbody");
    layout.collider = CollisionFieldOffset(collision, "m_Collider");
    layout.contacts = CollisionFieldOffset(collision, "m_Contacts");
    layout.relativeVelocity = CollisionFieldOffset(collision, "m_RelativeVelocity");
    layout.enabled = CollisionFieldOffset(collision, "m_Enabled");
    // A value type's field offsets count the object header; array elements have none.
    const int32_t header = kManagedObjectHeaderSize;
    // With a 16-byte header, say, a reported offset of 24 is byte 8 of an array element. A
    // negative offset for a missing field stays negative after the subtraction, so the validity
    // test still catches it.
    layout.point = CollisionFieldOffset(contact, "m_Point") - header;
    layout.normal = CollisionFieldOffset(contact, "m_Normal") - header;
    layout.contactCollider = CollisionFieldOffset(contact, "m_Collider") - header;
    layout.otherCollider = CollisionFieldOffset(contact, "m_OtherCollider") - header;
    layout.contactSize = GetScriptingClassValueSize(contact);
    layout.valid = layout.rigidbody >= 0 && layout.collider >= 0 && layout.contacts >= 0 &&
                   layout.relativeVelocity >= 0 && layout.enabled >= 0 && layout.point >= 0 && layout.normal >= 0 &&
                   layout.contactCollider >= 0 && layout.otherCollider >= 0 && layout.contactSize > 0;
}

const Collision2DLayout& GetCollision2DLayout()
{
    // Static, so the field lookups can be kept between collisions; callers get a reference to this
    // one copy.
    static Collision2DLayout s_Layout;
    return UpdateCollisionLayout(s_Layout, &CommonScriptingClasses::collision2D, &CommonScriptingClasses::contactPoint2D,
                                 FindCollision2DFields);
}
} // namespace

ScriptingObjectPtr Physics2DManager::CreateCollision2D(const ContactRecord2D& contact)
{
    const Collision2DLayout& layout = GetCollision2DLayout();
    // If one field is missing, no object is made at all, so no write uses a negative offset.
    if (!layout.valid)
        return nullptr;
    const Collision2DView view = DescribeCollision2D(contact);
    // Fetched once, then shared by the collision object and all its contact elements.
    ScriptingObjectPtr colliderObject = GetScriptingObject(view.collider);
    ScriptingObjectPtr otherObject = GetScriptingObject(view.otherCollider);
    ScriptingArrayPtr contacts = ScriptingArrayNew(layout.contactClass, view.pointCount);
    for (int i = 0; i < view.pointCount; ++i)
    {
        // The stride and field offsets are known only at run time, so the element is filled by
        // bytes instead of through a struct. All points of a contact share one normal.
        uint8_t* element =
            static_cast<uint8_t*>(ScriptingArrayElementAddress(contacts, uint64_t(i), layout.contactSize));
        std::memcpy(element + layout.point, &view.points[i], sizeof(Vector2f));
        std::memcpy(element + layout.normal, &view.normal, sizeof(Vector2f));
        std::memcpy(element + layout.contactCollider, &colliderObject, sizeof(colliderObject));
        std::memcpy(element + layout.otherCollider, &otherObject, sizeof(otherObject));
    }
    ScriptingObjectPtr collision = ScriptingObjectNew(layout.collisionClass);
    WriteCollisionField(collision, layout.rigidbody, GetScriptingObject(view.rigidbody));
    WriteCollisionField(collision, layout.collider, colliderObject);
    WriteCollisionField(collision, layout.contacts, contacts);
    WriteCollisionField(collision, layout.relativeVelocity, view.relativeVelocity);
    WriteCollisionField(collision, layout.enabled, view.enabled);
    return collision;
}

bool Physics2DManager::GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D& hit, float distance)
{
    // Asks for one hit at most, so a result of 1 means something was hit.
    return PhysicsQuery2D::GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), layerMask, &hit, 1, distance) == 1;
}

GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A body's object stands for all its colliders: a hit on a child's collider gives the parent
    // that carries the body. A collider without a body gives its own object.
    if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody())
        return rigidbody->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void Physics2DManager::SetRigidbodyDepth(Rigidbody2D& rigidbody)
{
    int depth = 0;
    if (GameObject* gameObject = rigidbody.GetGameObjectPtr())
        if (Transform* transform = gameObject->FindTransform())
            depth = GetTransformDepth(*transform);
    // Deeper transforms share the last list, in the order they were added.
    if (depth > kDepthListCount - 1)
        depth = kDepthListCount - 1;
    // A node can be in one list at a time, so it leaves its old depth before joining the new one.
    // This also makes the call right for a body whose depth has changed.
    rigidbody.GetDepthListNode().RemoveFromList();
    m_RigidbodiesByDepth[depth].PushBack(rigidbody.GetDepthListNode());
    // The interpolation list follows depth order too, so the next WriteBackPoses has to rebuild
    // it.
    m_InterpolationListDirty = true;
}

void Physics2DManager::RemoveRigidbody(Rigidbody2D& rigidbody)
{
    rigidbody.GetDepthListNode().RemoveFromList();
    // Both nodes live inside the body and must be unlinked before it goes, or the lists would lead
    // into freed memory.
    rigidbody.GetInterpolationState().m_InterpolationListNode.RemoveFromList();
    m_InterpolationListDirty = true;
}

Physics2DManager::PairKey Physics2DManager::MakePairKey(const Collider2D* a, const Collider2D* b)
{
    uint32_t first = uint32_t(a->GetInstanceID());
    uint32_t second = uint32_t(b->GetInstanceID());
    // Ordering the IDs makes (a, b) and (b, a) the same key. IDs 7 and 3 give 3 in the high half
    // and 7 in the low half, or 12884901895. The comparison is signed while the halves are stored
    // unsigned, so negative IDs work too, as long as all keys are made here.
    if (a->GetInstanceID() > b->GetInstanceID())
        std::swap(first, second);
    return (PairKey(first) << 32) | second;
}

bool Physics2DManager::IsIgnoredPair(const Collider2D* a, const Collider2D* b) const
{
    // The empty test skips building a key when nothing is ignored. A collider is never an ignored
    // pair with itself, which matches AddIgnoredPair.
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.count(MakePairKey(a, b)) != 0;
}

void Physics2DManager::AddIgnoredPair(const Collider2D* a, const Collider2D* b)
{
    if (a && b && a != b)
        m_IgnoredPairs.insert(MakePairKey(a, b));
}

void Physics2DManager::RemoveIgnoredPairs(const Collider2D* collider)
{
    const uint32_t id = uint32_t(collider->GetInstanceID());
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
    {
        // The collider may be in either half of the key, so the whole set is scanned. erase
        // returns the next entry, which is why the iterator advances only in the other branch.
        if (uint32_t(*it >> 32) == id || uint32_t(*it) == id)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
    }
}

void Physics2DManager::SetColliderTransformMessages(bool on)
{
    for (int classID : m_ColliderClassIDs)
        SetTransformMessages(classID, on);
    m_TransformMessagesEnabled = on;
}

void Physics2DManager::WriteBack(Rigidbody2D& rigidbody)
{
    if (!rigidbody.IsBodyActive())
        return;
    rigidbody.ApplyDeferredAngularMotion();
    Rigidbody2DInterpolation& state = rigidbody.GetInterpolationState();
    // WriteBackPoses empties the list before a dirty pass, so each body is added once. This comes
    // before the sleep test so that sleeping bodies are listed too and are ready when they wake.
    if (m_InterpolationListDirty && rigidbody.m_Interpolate != kNoInterpolation)
        m_InterpolatedBodies.PushBack(state.m_InterpolationListNode);
    b2Body* body = rigidbody.GetBody();
    // A sleeping body has not moved, so its transform needs no write.
    if (body == nullptr || rigidbody.IsSleeping())
        return;
    b2Vec2 position = body->GetPosition();
    float angle = body->GetAngle();
    // A NaN or infinite pose must not reach the transform, where children would inherit it. The
    // body is reset and its pose read again.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
    {
        rigidbody.ResetToOrigin();
        position = body->GetPosition();
        angle = body->GetAngle();
    }
    Transform* transform = rigidbody.GetGameObject().FindTransform();
    if (transform == nullptr)
        return;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform->GetPositionAndRotation(worldPosition, worldRotation);
    // The rotation about z becomes the body's angle; a tilt about x and y stays.
    const Quaternionf rotation = ZRotation(angle) * WithoutZRotation(worldRotation);
    // Box2D has no depth, so z stays as the transform had it.
    const Vector3f target(position.x, position.y, worldPosition.z);
    // Set just around the write, so code reached from SetPositionAndRotation can tell this pose
    // came from the physics and not from a user's move.
    state.m_WritingTransform = true;
    transform->SetPositionAndRotation(target, rotation);
    // The target is the pose of the latest step, which Interpolate blends towards; the current
    // pose is the one last written to the transform.
    state.m_TargetPosition = state.m_CurrentPosition = target;
    state.m_TargetRotation = state.m_CurrentRotation = rotation;
    state.m_WritingTransform = false;
}

void Physics2DManager::AdvanceInterpolationHistory()
{
    ForEachInList(m_InterpolatedBodies, [](Rigidbody2D& rigidbody) {
        if (!rigidbody.IsBodyActive())
            return;
        // Interpolation may have been turned off while the body is still listed; its history is
        // then reset, so old poses are not blended in if it is turned on again.
        if (rigidbody.m_Interpolate != kNoInterpolation)
            rigidbody.GetInterpolationState().AdvanceHistory();
        else
            rigidbody.GetInterpolationState().ResetHistory(false);
    });
}

void Physics2DManager::WriteBackPoses()
{
    // Collider messages are off during the writes, so moves that come from the bodies are not
    // reported back to the colliders as transform changes.
    SetColliderTransformMessages(false);
    if (m_InterpolationListDirty)
        while (!m_InterpolatedBodies.empty())
            m_InterpolatedBodies.First()->RemoveFromList();
    // Lists run from shallow to deep, so a parent's transform is set before its child's. In the
    // other order, moving the parent would drag the child away from the world pose just written.
    for (ListHead& list : m_RigidbodiesByDepth)
        ForEachInList(list, [this](Rigidbody2D& rigidbody) { WriteBack(rigidbody); });
    // Cleared only after the loop, because WriteBack reads the flag to decide whether to list a
    // body.
    m_InterpolationListDirty = false;
    SetColliderTransformMessages(true);
}

void Physics2DManager::Step()
{
    b2World* world = GetBox2DWorld();
    if (world == nullptr)
        return;
    // Must come before WriteBackPoses, which overwrites the target pose that the history needs as
    // the previous one.
    AdvanceInterpolationHistory();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int velocityIterations = settings ? settings->m_VelocityIterations : 8;
    const int positionIterations = settings ? settings->m_PositionIterations : 3;
    world->Step(GetFixedDeltaTime(), velocityIterations, positionIterations);
    Physics2DWorld::UpdateTriggerOverlaps();
    // Poses are written before the callbacks below, so scripts handling a collision see the
    // transforms after the step.
    WriteBackPoses();

    // Objects named by this step's contacts stay alive until their messages are delivered.
    const bool disallowed = IsImmediateDestroyDisallowed();
    SetImmediateDestroyDisallowed(true);
    if (CollisionListener2D* listener = Physics2DWorld::GetListener())
        listener->SendCallbacks();
    // Restores the earlier value instead of false, so a ban already set by the caller stays in
    // force.
    SetImmediateDestroyDisallowed(disallowed);
}

void Physics2DManager::Interpolate()
{
    if (m_InterpolatedBodies.empty())
        return;
    SetColliderTransformMessages(false);
    // The bodies are muted as well: these poses are for display between steps and must not count
    // as moves of the bodies.
    SetTransformMessages(Rigidbody2D::kClassID, false);

    TimeManager* time = GetTimeManagerPtr();
    const float fixedDelta = GetFixedDeltaTime();
    const float elapsed = time ? float(time->dynamicTime.currentTime) - float(time->fixedTime.currentTime) : 0.0f;
    // With fixed time 1.000, dynamic time 1.005 and a step of 0.02, elapsed is 0.005 and t is
    // 0.25. A step of zero gives t = 1, the target pose. Only t is clamped; extrapolation uses
    // elapsed as it is.
    float t = fixedDelta > 0.0f ? elapsed / fixedDelta : 1.0f;
    t = t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);

    ForEachInList(m_InterpolatedBodies, [elapsed, t](Rigidbody2D& rigidbody) {
        Rigidbody2DInterpolation& state = rigidbody.GetInterpolationState();
        // Without history there is no previous pose to blend from, and a sleeping body keeps the
        // transform it has.
        if (!rigidbody.IsBodyActive() || rigidbody.m_Interpolate == kNoInterpolation || !state.m_HasHistory ||
            rigidbody.IsSleeping())
            return;
        Vector3f position;
        Quaternionf rotation;
        if (rigidbody.m_Interpolate == kInterpolatePose)
        {
            // Blends the last two steps, so the display trails the simulation by up to one step.
            // From x 2 to x 4 at t 0.25 this gives 4 * 0.25 + 2 * 0.75 = 2.5.
            position = state.m_TargetPosition * t + state.m_PreviousPosition * (1.0f - t);
            rotation = Slerp(state.m_PreviousRotation, state.m_TargetRotation, t);
        }
        else if (rigidbody.m_Interpolate == kExtrapolatePose)
        {
            // Runs ahead of the last step in a straight line: a speed of 3 after 0.005 seconds
            // adds 0.015. Later contacts are not foreseen, so the next step may pull the body
            // back.
            const Vector2f velocity = rigidbody.GetVelocity();
            position = Vector3f(state.m_TargetPosition.x + elapsed * velocity.x,
                                state.m_TargetPosition.y + elapsed * velocity.y, state.m_TargetPosition.z);
            // Turned on by the angular velocity over the time since the step.
            const float turn = rigidbody.GetAngularVelocity() * kDegreesToRadians2D * elapsed;
            rotation = ZRotation(turn) * state.m_TargetRotation;
        }
        else
            return;
        Transform* transform = rigidbody.GetGameObject().FindTransform();
        if (transform == nullptr)
            return;
        state.m_WritingTransform = true;
        // Replaces the z computed above with the transform's present one, so a depth set between
        // steps is kept.
        position.z = transform->GetPosition().z;
        transform->SetPositionAndRotation(position, rotation);
        // Only the current pose is updated. The target has to stay the step's result, since the
        // next frame blends towards it again.
        state.m_CurrentPosition = position;
        state.m_CurrentRotation = rotation;
        state.m_WritingTransform = false;
    });

    SetTransformMessages(Rigidbody2D::kClassID, true);
    SetColliderTransformMessages(true);
}

Physics2DManager* GetPhysics2DManager()
{
    // The cast is unchecked and relies on the installed interface being the Physics2DManager that
    // CreatePhysics2DModule makes.
    return static_cast<Physics2DManager*>(GetPhysics2DInterface());
}

// ---------------------------------------------------------------------------------------------
// The module

namespace
{
void AfterPhysics2DRegistration(ModuleCallbackArrays&)
{
}

} // namespace

void CreatePhysics2DModule()
{
    // Does nothing when an interface is already installed, so a repeated call neither leaks nor
    // replaces it.
    if (GetIPhysics2D() == nullptr)
        SetIPhysics2D(VELTO_NEW(Physics2DManager, MemoryLabel::Physics2D)());
}

void DestroyPhysics2DModule()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        VELTO_DELETE(physics, MemoryLabel::Physics2D);
    // The pointer is cleared after the delete, so later callers get null and CreatePhysics2DModule
    // can make a new manager.
    SetIPhysics2D(nullptr);
}

void RegisterPhysics2DModule()
{
    // Only registers the callbacks; the manager itself is created when the initialize callbacks
    // run and deleted when the cleanup callbacks run.
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.RegisterOnce(&CreatePhysics2DModule);
    modules.afterRegistration.RegisterOnce(&AfterPhysics2DRegistration);
    modules.cleanup.RegisterOnce(&DestroyPhysics2DModule);
}

void RegisterModule_Physics2D()
{
    // The module's binding unit is linked with the module; RegisterInternalCalls runs it.
    KeepRegistrationsLinked({&RegisterBindings_Physics2D});
    RegisterPhysics2DModule();
}

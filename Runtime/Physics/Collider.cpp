/*
 * Ties a game object's collider to one shape in the physics scene and keeps that shape in step
 * with the component. A kind's Create passes its geometry to AttachToActor, which picks the
 * nearest active Rigidbody's actor or makes a static one, and CreateShape then fills in flags,
 * material and filter words. Messages for layer, parent and forced rebuild changes either patch
 * the live shape or tear it down with Cleanup and build it again. The kit reads shapes and ignore
 * lists on its own threads, so the paths that create, remove or patch a shape wait for the running
 * step. An actor whose userData is null belongs to the collider alone, and this decides whether
 * Cleanup detaches the shape or releases the actor.
 */
#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_ABSTRACT_CLASS(Collider)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Collider)

namespace
{
constexpr int kParentChangedBit = 0x20;

// The casts hold because InitializeClass registers these handlers under Collider's own class id.
void OnLayersChanged(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->UpdateLayer(); }
void OnForceRecreate(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->RecreateIfActive(); }
void OnTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetData<int32_t>());
}

// Null means a static actor, whose userData AttachToActor clears. Callers use this to tell an
// actor shared with a body from one the collider owns.
Rigidbody* RigidbodyOfActor(const PhysicsKit::RigidActor* actor)
{
    return actor ? static_cast<Rigidbody*>(const_cast<PhysicsKit::RigidActor*>(actor)->userData) : nullptr;
}

// The step reads the shapes on the kit's threads: wait for it before any shape changes.
void WaitForStep()
{
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        WaitForSimulation(*scene);
}
} // namespace

Collider::Collider(MemoryLabel label)
    : Component(label), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true), m_ContactOffset(0.0f)
{
    // The default offset is read once, at construction, and CreateShape hands it to each shape.
    // Without a manager it stays 0.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

// Cleanup is virtual, but in a destructor the base version runs, whatever a derived class
// overrides. It returns at once if the shape is already gone.
Collider::~Collider()
{
    // The shape carries this collider's address: it never outlives it.
    Cleanup();
    LeaveIgnoredPairs();
}

void Collider::CleanupOnDestroy()
{
    // An inactive collider was never deactivated: its partners' lists, which the kit's filter reads
    // during a step, are left here on the main thread, not later where the memory goes.
    LeaveIgnoredPairs();
    Super::CleanupOnDestroy();
}

void Collider::LeaveIgnoredPairs()
{
    // The list is swapped out first because IgnoreCollision erases from both sides and would
    // otherwise change the list under this loop. Each call then only has the partner's entry left
    // to remove. A collider paired with itself needs no call, as its own list is already empty.
    std::vector<Collider*> partners;
    partners.swap(m_IgnoredColliders);
    for (Collider* other : partners)
        if (other != this)
            other->IgnoreCollision(*this, false);
}

void Collider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChanged, kMessageDataNone);
    GameObject::RegisterMessageHandler(kClassID, kForceRecreateCollider, &OnForceRecreate, kMessageDataNone);
    // The handler reads the message data as an integer mask, so the type registered here must stay
    // an integer.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // This pass visits object references only, and the material is the one reference here, so the
    // plain flags are skipped.
    if (transfer.IsRemapPPtrTransfer())
    {
        if (SupportsMaterial())
            transfer.Transfer(m_Material, "m_Material", 0x800);
        return;
    }
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 0x800);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    // The flags are single bytes, so the stream is brought back to its alignment before whatever a
    // derived class transfers next. Fields must keep this order for reading and writing to agree.
    transfer.Align();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Collider::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Awake may run again on a collider that already has a shape, so one that is now disabled,
    // inactive or without a game object loses it here.
    if (GetGameObjectPtr() == nullptr || !IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // The fields may have changed while the shape stayed, so they are pushed into it again through
    // the setters. A new shape needs none of this, since creation reads the fields.
    if (m_Shape)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateShapeIfNeeded();
    // The mass comes last, because the body is found through the shape's actor.
    UpdateRigidbodyMass();
}

void Collider::CreateShapeIfNeeded()
{
    if (m_Shape == nullptr && GetGameObjectPtr() && IsActive() && m_Enabled)
        Create(nullptr);
}

void Collider::RecreateIfActive()
{
    // Unlike CreateShapeIfNeeded this builds anew even when a shape exists; Create is bound to
    // clean up the old one first.
    if (GetGameObjectPtr() && IsActive() && m_Enabled)
        Create(nullptr);
}

// The given body is passed over in the search, so the shape moves to the next active body up the
// hierarchy, or to a static actor if there is none.
void Collider::RecreateIgnoringRigidbody(Rigidbody* body)
{
    if (GetGameObjectPtr() && IsActive() && m_Enabled)
        Create(body);
}

void Collider::ReCreate()
{
    // Rebuilds only what exists: a collider without a shape stays without one.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    WaitForStep();
    // The actor decides what goes. On a body's actor only this shape is detached, as other
    // colliders may share it; a static actor was made for this shape alone and is released as a
    // whole.
    PhysicsKit::RigidActor* actor = m_Shape->getActor();
    if (actor && RigidbodyOfActor(actor))
        actor->detachShape(*m_Shape, true);
    else if (actor)
        actor->release();
    m_Shape = nullptr;
}

void Collider::Deactivate(int deactivateMode)
{
    Cleanup();
    LeaveIgnoredPairs();
    // The manager keeps trigger pairs by collider, so those with this one are removed as well.
    // Ignored pairs also end here and do not come back on activation.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveTriggerPairs(this);
    Super::Deactivate(deactivateMode);
}

// ---------------------------------------------------------------------------------------------
// The actor and the shape

Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* ignore) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // The collider's own object comes before its parents, so the nearest active body wins. If a
    // child and its parent both have bodies and the child's is ignored, the parent's is returned.
    Rigidbody* own = gameObject->QueryComponent<Rigidbody>();
    if (own && own->GetGameObject().IsActive() && own != ignore)
        return own;
    Transform* transform = gameObject->FindTransform();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        Rigidbody* body = parent->GetGameObject().QueryComponent<Rigidbody>();
        if (body && body->GetGameObject().IsActive() && body != ignore)
            return body;
    }
    return nullptr;
}

void Collider::AttachToActor(const PhysicsKit::Geometry& geometry, Rigidbody* ignore)
{
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    WaitForStep();
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body)
    {
        // The body may not have built its actor yet, so it is asked to do so before the actor is
        // read.
        body->CreateOrUpdateActor(true);
        PhysicsKit::RigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                              GetInstanceID());
            return;
        }
        // Modes 1 and 2 turn on continuous detection for the whole actor, any other mode turns it
        // off. CreateShape puts the matching bits into the shape's filter word.
        const int detection = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyEnableCCD, detection == 1 || detection == 2);
        CreateShape(geometry, *actor, detection, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        // If the pose is not finite, the shape keeps the local pose it was created with.
        Matrix4x4f relative;
        if (GetRelativePose(body->GetGameObject().GetTransform(), relative))
            m_Shape->setLocalPose(ToKit(relative.GetPosition(), MatrixToQuaternion(relative)));
        // Inertia depends on where the shape sits, so this follows the local pose. The mass itself
        // is kept and only its distribution is worked out again. Triggers and other shapes that do
        // not simulate are left out, and so are kinematic bodies.
        if (body->GetAutoMassProperties() && (m_Shape->getFlags() & PhysicsKit::kShapeSimulation) &&
            (actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
            PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*actor, actor->getMass(), nullptr, false);
        return;
    }
    PhysicsKit::RigidStatic* actor = physics->createRigidStatic(PhysicsKit::Pose());
    if (actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                          GetInstanceID());
        return;
    }
    // Must be cleared before CreateShape, which already asks the actor for its body.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else refers to the new actor yet, so it is released here when it got no shape.
        actor->release();
        return;
    }
    // The actor is placed before it joins the scene, so the scene does not see it at the origin
    // first. The shape has no offset of its own; the actor carries the whole pose.
    UpdateStaticPose();
    scene->addActor(*actor);
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

// A missing material, or one without a kit object, falls back to the default material.
PhysicsKit::Material& Collider::MaterialForShape() const
{
    PhysicMaterial* material = m_Material;
    if (material && material->GetKitMaterial())
        return *material->GetKitMaterial();
    return *GetDefaultKitMaterial();
}

uint8_t Collider::ShapeFlagsFor(uint8_t current, const PhysicsKit::RigidActor& actor, PhysicsKit::GeometryType type) const
{
    using namespace PhysicsKit;
    // The lowest three bits are cleared and query and trigger set, while higher bits of the
    // current flags pass through. A trigger therefore never simulates but is still found by
    // queries.
    if (m_IsTrigger)
        return uint8_t((current & ~7) | kShapeSceneQuery | kShapeTrigger);
    uint8_t flags = current;
    PhysicsKit::RigidActor& mutableActor = const_cast<PhysicsKit::RigidActor&>(actor);
    RigidDynamic* dynamic = mutableActor.isRigidDynamic();
    // The kit does not simulate triangle meshes or height fields on a moving, non-kinematic body.
    // Such a shape loses its simulation flag and only answers queries; on a static or kinematic
    // actor it simulates.
    const bool meshLike = type == kGeometryTriangleMesh || type == kGeometryHeightField;
    if (dynamic && (dynamic->getRigidBodyFlags() & kRigidBodyKinematic) == 0 && meshLike)
        flags = uint8_t(flags & ~kShapeSimulation);
    else
        flags = uint8_t(flags | kShapeSimulation);
    return uint8_t((flags | kShapeSceneQuery) & ~kShapeTrigger);
}

void Collider::CreateShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int collisionDetection,
                           bool suppressCollisions)
{
    using namespace PhysicsKit;
    PhysicsKit::Material* material = &MaterialForShape();
    if (material == nullptr)
        return;
    if (Foundation* foundation = GetPhysicsFoundation())
        foundation->setErrorLevel(kMaskAll);
    // A trigger shape is made as one at once: the kit refuses a shape that is both.
    const uint8_t initial = kShapeSimulation | kShapeSceneQuery | kShapeVisualization;
    const uint8_t flags = ShapeFlagsFor(initial, actor, geometry.type);
    m_Shape = actor.createShape(geometry, *material, flags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    // Contacts of a shape on a body concern both objects, so the report bits come from the union
    // of what the collider's object and the body's object listen to.
    uint32_t messages = GetGameObject().GetSupportedMessages();
    Rigidbody* body = RigidbodyOfActor(&actor);
    if (body)
        messages |= body->GetGameObject().GetSupportedMessages();
    FilterData simulation;
    // The low byte of word0 is the layer and the bits above it say which contacts to report.
    // UpdateLayer and SupportedMessagesDidChange each replace one part and keep the other.
    simulation.word0 = GetGameObject().GetLayer() | ContactReportBitsForMask(messages);
    SetColliderInFilterData(simulation, this);
    simulation.word2 = collisionDetection == 1 ? kShapeContinuous
                       : collisionDetection == 2 ? (kShapeContinuous | kShapeContinuousDynamic)
                                                 : 0u;
    simulation.word2 |= actor.isRigidDynamic() ? kShapeOnDynamicActor : kShapeOnStaticActor;
    if (suppressCollisions)
        simulation.word2 |= kShapeCollisionsSuppressed;
    // Queries share the layer and the collider's address, but word2 holds bits for the simulation
    // only and is cleared.
    FilterData query = simulation;
    query.word2 = 0;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    SetSuppressCollisions(suppressCollisions);
}

void Collider::FetchPoseFromTransform(const Transform& transform, Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    // The matrix holds position and rotation without scale, as the kit's poses are rigid.
    out.SetTR(position, rotation);
}

bool Collider::GetRelativePose(const Transform& rigidbodyTransform, Matrix4x4f& out) const
{
    Matrix4x4f own;
    FetchPoseFromTransform(GetGameObject().GetTransform(), own);
    Vector3f position;
    Quaternionf rotation;
    rigidbodyTransform.GetPositionAndRotation(position, rotation);
    Matrix4x4f inverseBody;
    // The collider's pose is expressed in the body's frame. With both unrotated, a body at (0, 1,
    // 0) and a collider at (0, 3, 0) give an offset of (0, 2, 0).
    inverseBody.SetTRInverse(position, rotation);
    out = inverseBody * own;
    // A broken transform would otherwise reach the kit as a pose. The matrix is already written
    // when this returns false, so callers must check the result before using it.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            if (!std::isfinite(out.Get(row, column)))
            {
                ErrorStringObject("Infinity or nan floating point numbers appear when calculating matrices for collider.",
                                  GetInstanceID());
                return false;
            }
    if (!std::isfinite(out.Get(3, 3)))
    {
        ErrorStringObject("Infinity or nan floating point numbers appear when calculating matrices for collider.",
                          GetInstanceID());
        return false;
    }
    return true;
}

void Collider::SetLocalPoseAndWake(PhysicsKit::Shape& shape, PhysicsKit::RigidActor& actor, const Matrix4x4f& pose)
{
    shape.setLocalPose(ToKit(pose.GetPosition(), MatrixToQuaternion(pose)));
    PhysicsKit::RigidDynamic* dynamic = actor.isRigidDynamic();
    // A sleeping body would not react to its moved shape. Waking is valid only for a non-kinematic
    // actor that is in a scene, hence the tests.
    if (dynamic && dynamic->getScene() && (dynamic->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
        dynamic->wakeUp();
}

void Collider::UpdateStaticPose()
{
    // Moves the whole actor without asking whose it is, so it is meant for a collider on its own
    // static actor.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
    m_Shape->getActor()->setGlobalPose(ToKit(position, rotation), true);
}

void Collider::UpdateRigidbodyMass()
{
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = RigidbodyOfActor(m_Shape->getActor()))
        body->UpdateMassProperties();
}

// ---------------------------------------------------------------------------------------------
// Changes

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // The field is set before the shape is touched, because CreateShapeIfNeeded reads it: when
    // disabling, the old shape goes and no new one is made.
    m_Enabled = enabled;
    Cleanup();
    CreateShapeIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    // There is no early return for an equal value, since Awake calls this with the field itself to
    // bring an existing shape up to date.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    WaitForStep();
    m_Shape->setFlags(ShapeFlagsFor(m_Shape->getFlags(), *m_Shape->getActor(), m_Shape->getGeometryType()));
    // The change decides whether the shape simulates, and so whether it should count towards the
    // body's mass.
    UpdateRigidbodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(FormatString("Setting the Material property is not supported for Colliders of type %s.",
                                       GetClassName()),
                          GetInstanceID());
    if (m_Material.GetInstanceID() != material.GetInstanceID())
        m_Material = material;
    // Without a shape the choice is only stored, and MaterialForShape picks it up when the next
    // one is created.
    if (m_Shape == nullptr)
        return;
    WaitForStep();
    PhysicsKit::Material* kitMaterial = &MaterialForShape();
    m_Shape->setMaterials(&kitMaterial, 1);
}

void Collider::UpdateLayer()
{
    if (m_Shape == nullptr)
        return;
    WaitForStep();
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->getQueryFilterData();
    // Only the low byte changes: going from layer 5 to layer 8 turns it from 5 to 8 and leaves the
    // report bits above it alone.
    simulation.word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFFu);
    query.word0 = simulation.word0;
    SetColliderInFilterData(simulation, this);
    SetColliderInFilterData(query, this);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    Super::SupportedMessagesDidChange(mask);
    // A shape on a body has report bits joined from two objects, which the mask of one object must
    // not overwrite, so only colliders on static actors go on.
    if (m_Shape == nullptr || RigidbodyOfActor(m_Shape->getActor()))
        return;
    if (mask & 0x200)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->MoveTriggerPairsToStayMap(this);
    WaitForStep();
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    // The reverse of UpdateLayer: the layer byte stays and everything above it is replaced.
    simulation.word0 = (simulation.word0 & 0xFFu) | ContactReportBitsForMask(mask);
    m_Shape->setSimulationFilterData(simulation);
}

void Collider::TransformChanged(int changeMask)
{
    // Plain moves end here; only a new parent can change which body the collider belongs to.
    if (m_Shape == nullptr || (changeMask & kParentChangedBit) == 0)
        return;
    // Rebuilding is costly, so it happens only when the body differs. A move between two parents
    // under the same body, or between two places without any body, keeps the shape.
    if (RigidbodyOfActor(m_Shape->getActor()) != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::SetSuppressCollisions(bool suppress)
{
    if (m_Shape == nullptr)
        return;
    // One bit of word2 is switched and the rest, such as the continuous detection bits, is kept.
    // The bit lives in the shape, so a new shape gets it from CreateShape's argument.
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    if (suppress)
        simulation.word2 |= kShapeCollisionsSuppressed;
    else
        simulation.word2 &= ~uint32_t(kShapeCollisionsSuppressed);
    m_Shape->setSimulationFilterData(simulation);
}

// ---------------------------------------------------------------------------------------------
// Queries

Rigidbody* Collider::GetRigidbody() const { return m_Shape ? RigidbodyOfActor(m_Shape->getActor()) : nullptr; }

AABB Collider::GetBounds() const
{
    // Without a shape the bounds are an empty box at the object's position, or at the origin if
    // there is no transform.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
    {
        const Transform* transform = GetGameObjectPtr() ? GetGameObject().FindTransform() : nullptr;
        return AABB(transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    }
    const PhysicsKit::Pose actorPose = m_Shape->getActor()->getGlobalPose();
    const PhysicsKit::Pose local = m_Shape->getLocalPose();
    const Quaternionf actorRotation = FromKit(actorPose.q);
    // The shape's offset is turned by the actor before it is added. An actor at (0, 1, 0) turned
    // by 90 degrees about z takes a local offset of (2, 0, 0) to (0, 3, 0).
    const Vector3f position = FromKit(actorPose.p) + RotateVectorByQuat(actorRotation, FromKit(local.p));
    const Quaternionf rotation = actorRotation * FromKit(local.q);
    const PhysicsKit::Bounds3 bounds =
        PhysicsKit::GeometryQuery::getWorldBounds(m_Shape->getGeometry(), ToKit(position, rotation), 1.0f);
    const Vector3f minimum = FromKit(bounds.minimum), maximum = FromKit(bounds.maximum);
    // The box is stored as centre and half size: a minimum of -1 and a maximum of 3 give 1 and 2.
    return AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
}

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    // Each list stays sorted by address and free of duplicates, because IsIgnoring searches it by
    // halving. Adding a pair twice or removing one that is absent changes nothing.
    auto add = [](std::vector<Collider*>& set, Collider* c) {
        auto at = std::lower_bound(set.begin(), set.end(), c);
        if (at == set.end() || *at != c)
            set.insert(at, c);
    };
    auto remove = [](std::vector<Collider*>& set, Collider* c) {
        auto at = std::lower_bound(set.begin(), set.end(), c);
        if (at != set.end() && *at == c)
            set.erase(at);
    };
    // The filter reads both lists on the kit's threads during a step, so neither may change until
    // the step is over.
    WaitForStep();
    if (ignore)
    {
        add(m_IgnoredColliders, &other);
        add(other.m_IgnoredColliders, this);
    }
    else
    {
        remove(m_IgnoredColliders, &other);
        remove(other.m_IgnoredColliders, this);
    }
    // Pairs already found are asked again.
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // Resetting this collider's actor is enough, as it stands on one side of the pair. Without a
    // shape the kit has no pairs to ask about.
    if (scene && m_Shape && m_Shape->getActor())
        scene->resetFiltering(*m_Shape->getActor());
}

void RegisterClass_Collider()
{
    // InitializeClass is handed over here, which is how the message handlers come to be registered
    // along with the class.
    Object::RegisterClassCallbacks(Collider::kClassID, &Collider::RegisterClass, &Collider::InitializeClass, nullptr,
                                   nullptr);
}

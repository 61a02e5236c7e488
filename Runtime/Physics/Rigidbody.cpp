/*
 * Keeps a physics actor in step with a component's settings, its transform and its active state.
 * CreateOrUpdateActor builds the actor, inside or outside the scene, and replaces it when that
 * state changes, while ReleaseActor takes it down with its shapes. The setters keep their values
 * in members as well as on the actor, so settings survive a replacement. Poses arrive through
 * TransformChanged, AnimatorMove and the script setters; kinematic bodies are steered by targets
 * and dynamic ones are written directly. UpdateMassProperties joins mass, inertia and frozen axes,
 * and runs after mass, constraints or the kinematic state change.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(Rigidbody)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Rigidbody)

namespace
{
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;
// Bits of the mask TransformChanged receives. They combine: 3 is a move with a rotation, and 18 is
// a rotation written by animation.
constexpr int kPositionChanged = 1, kRotationChanged = 2, kScaleChanged = 8, kAnimationWrite = 16;

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetData<int32_t>());
}

void OnAnimatorMoveMessage(Object* receiver, int, MessageData& data)
{
    // A message without motion data is dropped here, so AnimatorMove can take a reference.
    if (RootMotionData* motion = data.GetData<RootMotionData*>())
        static_cast<Rigidbody*>(receiver)->AnimatorMove(*motion);
}

// Blocks until a running simulation step is done. Code that adds, removes or edits actors and
// shapes calls this first, so that the step does not work on objects that are changing.
void WaitForStep()
{
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        WaitForSimulation(*scene);
}

// The shapes of an actor with the colliders they carry.
std::vector<Collider*> CollidersOn(PhysicsKit::RigidActor& actor)
{
    // The shapes are copied out first, so callers can rebuild colliders while walking the result.
    // Shapes without user data are skipped, and a collider that owns several shapes appears once
    // for each of them.
    std::vector<PhysicsKit::Shape*> shapes(actor.getNbShapes());
    if (!shapes.empty())
        actor.getShapes(shapes.data(), uint32_t(shapes.size()));
    std::vector<Collider*> colliders;
    for (PhysicsKit::Shape* shape : shapes)
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            colliders.push_back(collider);
    return colliders;
}

// Brings a mass into the range 1e-7 to 1e9: 0 becomes 1e-7 and 2e9 becomes 1e9. The first test is
// negated because a comparison with not a number is false.
float ClampMass(float mass)
{
    // Not a number reads as the lower bound.
    if (!(mass >= kMinMass))
        return kMinMass;
    return mass > kMaxMass ? kMaxMass : mass;
}

// Asks the actor itself, not m_IsKinematic, which can already hold a new value while the actor
// still has the old flag. A null actor counts as not kinematic.
bool IsKinematicActor(const PhysicsKit::RigidDynamic* actor)
{
    return actor && (actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
}
} // namespace

// No actor exists yet; Awake creates it. The applied collision modes start equal to the wanted
// ones, so only a loaded or later set value that differs makes the colliders rebuild.
Rigidbody::Rigidbody(MemoryLabel label)
    : Component(label), m_DepthListNode(this), m_Actor(nullptr), m_WheelSet(nullptr), m_Mass(1.0f), m_Drag(0.0f),
      m_AngularDrag(0.05f), m_InScene(false), m_AutoMassProperties(true), m_UseGravity(true), m_IsKinematic(false),
      m_Constraints(0), m_CollisionDetection(0), m_AppliedCollisionDetection(0), m_DetectCollisions(true),
      m_AppliedDetectCollisions(true), m_Interpolate(0), m_PoseFlags(0), m_InterpolationInfo(nullptr)
{
}

// After CleanupOnDestroy the actor is already gone and this call finds nothing left to release; it
// matters for an object destroyed without that step.
Rigidbody::~Rigidbody() { ReleaseActor(false); }

void Rigidbody::InitializeClass()
{
    // Handlers are registered for this class ID, which is what makes the static casts in them
    // valid.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageDataInt);
    GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &OnAnimatorMoveMessage,
                                       kMessageDataRootMotion);
}

// One routine describes the data for reading and writing alike, so the order, the names and the
// alignment are part of the stored format. m_DetectCollisions is not stored and keeps its value in
// the object.
template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a pass that remaps references is finished
    // after the base class.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Brings the stream back to its alignment after the small fields, before the wider constraint
    // value.
    transfer.Align();
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
    {
        // Data up to version 1 had a single switch for rotation. True becomes kFreezeRotation;
        // false, or a field that is absent, becomes 0.
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Rigidbody::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    const bool active = GetGameObjectPtr() && GetGameObject().IsActive();
    // The actor comes first because the setters below write to it. It is made for an inactive
    // object too, but then stays out of the scene.
    CreateOrUpdateActor(active);
    if ((awakeMode & kAwakeKeepsActorSettings) == 0)
    {
        // Loading fills the members without touching the actor, so each value is passed through
        // its own setter. SetMass also runs the mass update, which applies the loaded constraints
        // when mass properties are automatic.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationInfo();
    // An inactive body takes its pose when it is activated, since the transform may still move
    // until then.
    if (active)
        SetPoseFromTransform();
    // SetPoseFromTransform may have set the flag, but following the transform is a state of
    // kinematic bodies.
    if (!m_IsKinematic)
        m_PoseFlags &= ~uint32_t(kPoseFromTransform);
    if ((awakeMode & kAwakeRecreatesColliders) && GetGameObjectPtr())
    {
        MessageData none;
        // The broadcast goes through the transform, so colliders on child objects that belong to
        // this body are reached as well.
        GetGameObject().GetTransform().BroadcastEngineMessage(kForceRecreateCollider, none);
    }
    UpdateDepthListMembership();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Raises zero, negative and not a number to the minimum. The upper bound is applied later by
    // ClampMass, when the mass reaches the actor.
    if (!(m_Mass >= kMinMass))
        m_Mass = kMinMass;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters are needed, so that the actor changes too. Without one, writing
    // the members is enough, since a new actor is built from them.
    if (m_Actor)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    m_Interpolate = 0;
}

void Rigidbody::CleanupOnDestroy()
{
    ReleaseActor(false);
    Super::CleanupOnDestroy();
}

void Rigidbody::Deactivate(int deactivateMode)
{
    // The body leaves the scene by getting a new actor outside it, which carries the velocities
    // over. When the whole game object is being destroyed that replacement would be thrown away at
    // once, so it is not built.
    if (deactivateMode != kWillDestroyGameObjectDeactivate)
        CreateOrUpdateActor(false);
    m_DepthListNode.RemoveFromList();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveTriggerPairs(this);
    Super::Deactivate(deactivateMode);
}

// ---------------------------------------------------------------------------------------------
// The actor

void Rigidbody::CreateOrUpdateActor(bool active)
{
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    if (m_Actor && m_InScene == active)
        return;
    WaitForStep();
    PhysicsKit::RigidDynamic* actor = physics->createRigidDynamic(PhysicsKit::Pose());
    if (actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    actor->setSolverIterationCounts(uint32_t(manager ? manager->m_SolverIterationCount : 6), 1);
    actor->setSleepThreshold(manager ? manager->GetSleepThreshold() : 0.005f);
    actor->userData = this;
    if (PhysicsKit::RigidDynamic* old = m_Actor)
    {
        // Everything to be carried over is read now, because ReleaseActor destroys the old actor.
        const PhysicsKit::Pose massPose = old->getCMassLocalPose();
        const Vector3f inertia = FromKit(old->getMassSpaceInertiaTensor());
        const Vector3f velocity = FromKit(old->getLinearVelocity());
        const Vector3f angularVelocity = FromKit(old->getAngularVelocity());
        uint32_t positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old->getSleepThreshold();
        ReleaseActor(true);
        // Set after the release, which needs the old value to decide whether to remove the actor
        // from the scene, and before the setters, which act on the new actor and test this flag.
        m_InScene = active;
        m_Actor = actor;
        // Only values set by hand are copied. Automatic ones are computed again from the shapes
        // when SetMass runs below.
        if (!m_AutoMassProperties)
        {
            SetCenterOfMass(FromKit(massPose.p));
            SetInertiaTensorRotation(FromKit(massPose.q));
            SetInertiaTensor(inertia);
        }
        SetVelocity(velocity);
        SetAngularVelocity(angularVelocity);
        actor->setSolverIterationCounts(positionIterations, 1);
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        SetConstraints(m_Constraints);
    }
    else
    {
        m_InScene = active;
        m_Actor = actor;
        actor->setMassSpaceInertiaTensor(PhysicsKit::Vec3(1.0f, 1.0f, 1.0f));
        // Written straight to the actor and not through the setters, which would also run the mass
        // update and the collider rebuilds; Awake calls them afterwards where needed.
        actor->setMass(ClampMass(m_Mass));
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, m_IsKinematic);
    }
    if (active)
    {
        // Added once it is configured, so the scene does not receive a half set up actor. The
        // message update after it brings the contact report bits of its shapes up to date.
        scene->addActor(*m_Actor);
        if (GetGameObjectPtr())
            SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    }
    UpdateInterpolationInfo();
}

// Frees the actor and whatever hangs on it, and can be called again when there is none. With
// recreateColliders the colliders that were on it are built anew without this body; otherwise they
// stay cleaned up.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    std::vector<Collider*> colliders;
    if (m_Actor)
    {
        WaitForStep();
        // Collected before the cleanup, because the list is still needed when the actor no longer
        // exists.
        colliders = CollidersOn(*m_Actor);
        for (Collider* collider : colliders)
            collider->Cleanup();
        PhysicsKit::Scene* scene = m_Actor->getScene();
        // The actor leaves the scene before it is released. One that was kept outside has nothing
        // to leave.
        if (m_InScene && scene)
            scene->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
    }
    if (recreateColliders)
        for (Collider* collider : colliders)
            collider->RecreateIgnoringRigidbody(this);
    if (m_InterpolationInfo)
    {
        // Unlinked before the delete, or the manager's list would keep a node in freed memory.
        m_InterpolationInfo->node.RemoveFromList();
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
    }
    // No shapes are left that were built with older modes, so the wanted modes count as applied
    // and a setter given the same value returns early.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_DepthListNode.RemoveFromList();
}

// Recomputes mass, centre and inertia for the current shapes. A kinematic actor gets its mass
// only. Values set by hand are left alone apart from the sprung masses. Otherwise the result
// depends on whether at least one shape is not a trigger.
void Rigidbody::UpdateMassProperties()
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor(m_Actor))
    {
        m_Actor->setMass(ClampMass(m_Mass));
        return;
    }
    if (!m_AutoMassProperties)
    {
        DistributeSprungMasses();
        return;
    }
    bool hasSolidShape = false;
    std::vector<PhysicsKit::Shape*> shapes(m_Actor->getNbShapes());
    if (!shapes.empty())
        m_Actor->getShapes(shapes.data(), uint32_t(shapes.size()));
    for (PhysicsKit::Shape* shape : shapes)
        if ((shape->getFlags() & PhysicsKit::kShapeTrigger) == 0)
        {
            hasSolidShape = true;
            break;
        }
    if (hasSolidShape)
    {
        // This call writes a full new inertia tensor, which wipes out the zeros that mark frozen
        // rotation axes. That is why the constraints are applied again after it.
        PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*m_Actor, ClampMass(m_Mass), nullptr, false);
        DistributeSprungMasses();
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // With no shape, or triggers only, there is no volume to compute from. The centre goes to the
    // actor's origin and the inertia to 1 on each axis, while the rotation of the mass frame is
    // kept.
    m_Actor->setMass(ClampMass(m_Mass));
    PhysicsKit::Pose massPose = m_Actor->getCMassLocalPose();
    massPose.p = PhysicsKit::Vec3(0.0f, 0.0f, 0.0f);
    m_Actor->setCMassLocalPose(massPose);
    m_Actor->setMassSpaceInertiaTensor(PhysicsKit::Vec3(1.0f, 1.0f, 1.0f));
    if (m_Constraints != 0)
        ApplyConstraints();
    DistributeSprungMasses();
}

// Puts the frozen position axes back where the transform has them and stops motion along them,
// then freezes rotation by zeroing inertia. Does nothing without an actor or a game object.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Vector3f transformPosition;
    Quaternionf transformRotation;
    GetGameObject().GetTransform().GetPositionAndRotation(transformPosition, transformRotation);
    const PhysicsKit::Pose massPose = m_Actor->getCMassLocalPose();
    const PhysicsKit::Pose actorPose = m_Actor->getGlobalPose();
    const Quaternionf qc = FromKit(massPose.q), qa = FromKit(actorPose.q);
    const Vector3f pc = FromKit(massPose.p), pa = FromKit(actorPose.p);
    Vector3f velocity = FromKit(m_Actor->getLinearVelocity());
    // Both are the world position of the centre of mass, once by the transform and once by the
    // actor. Frozen axes take the first and free axes the second: with x frozen, 2.0 by the
    // transform and 2.3 by the actor, the centre goes to 2.0 and the x velocity to 0.
    const Vector3f byTransform = transformPosition + RotateVectorByQuat(transformRotation, pc);
    const Vector3f byActor = pa + RotateVectorByQuat(qa, pc);
    Vector3f centre;
    const int positionBits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int k = 0; k < 3; ++k)
    {
        const bool frozen = (m_Constraints & positionBits[k]) != 0;
        centre[k] = frozen ? byTransform[k] : byActor[k];
        if (frozen)
            velocity[k] = 0.0f;
    }
    const bool kinematic = IsKinematicActor(m_Actor);
    if (!kinematic)
        m_Actor->setLinearVelocity(ToKit(velocity), false);
    if (m_Constraints & kFreezeRotation)
    {
        // Inertia is stored along the axes of the mass frame, so the angular velocity is turned
        // into that frame, edited per axis and turned back.
        const Quaternionf massFrame = qa * qc;
        Vector3f local = RotateVectorByQuat(Inverse(massFrame), FromKit(m_Actor->getAngularVelocity()));
        Vector3f inertia = FromKit(m_Actor->getMassSpaceInertiaTensor());
        const int rotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        bool changed = false;
        for (int k = 0; k < 3; ++k)
            if ((m_Constraints & rotationBits[k]) && inertia[k] > 0.0f)
            {
                inertia[k] = 0.0f;
                local[k] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
            if (!kinematic)
                m_Actor->setAngularVelocity(ToKit(RotateVectorByQuat(massFrame, local)), true);
        }
    }
    // Turns the centre back into an actor position by taking off the rotated offset. With no
    // rotation, a centre of (2, 1, 0) and an offset of (0, 1, 0) put the actor at (2, 0, 0). The
    // actor's rotation is kept.
    m_Actor->setGlobalPose(ToKit(centre - RotateVectorByQuat(qa, pc), qa), false);
}

// ---------------------------------------------------------------------------------------------
// Settings

void Rigidbody::SetMass(float mass)
{
    // Stored before the update below, which reads the member and not the argument.
    m_Mass = ClampMass(mass);
    if (m_Actor == nullptr)
        return;
    if (m_AutoMassProperties)
        UpdateMassProperties();
    else
        m_Actor->setMass(m_Mass);
    DistributeSprungMasses();
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->setAngularDamping(drag);
}

// Wakes the body only when it is in a scene and not kinematic; in other states the request is
// dropped.
void Rigidbody::WakeIfInScene()
{
    if (m_Actor && m_Actor->getScene() && !IsKinematicActor(m_Actor))
        m_Actor->wakeUp();
}

// Bits that were set and no longer are mean freed axes: from 110 to 010 leaves 100, so the body is
// woken. Adding bits leaves 0 and wakes nothing here.
void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Freed axes start moving again.
    if (m_Constraints & ~constraints)
        WakeIfInScene();
    // Stored first, because UpdateMassProperties tests the member and rebuilds the inertia that
    // earlier constraints had set to zero.
    m_Constraints = constraints;
    UpdateMassProperties();
}

// Switches the actor between kinematic and dynamic and has the colliders rebuilt. Returns early
// when the actor already has the wanted flag, so calling it with the current state costs no
// rebuild.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || IsKinematicActor(m_Actor) == kinematic)
        return;
    MessageData none;
    Transform* transform = GetGameObjectPtr() ? GetGameObject().FindTransform() : nullptr;
    if (kinematic)
    {
        // In both directions the colliders are rebuilt while the actor is flagged kinematic: the
        // flag is set before the broadcast here and cleared after it below. Keep that order, since
        // shapes such as concave meshes suit kinematic bodies but not dynamic ones.
        m_Actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, true);
        if (m_InScene && transform)
            transform->BroadcastEngineMessage(kForceRecreateCollider, none);
    }
    else
    {
        if (m_InScene && transform)
            transform->BroadcastEngineMessage(kForceRecreateCollider, none);
        m_Actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, false);
    }
    UpdateInterpolationInfo();
    UpdateMassProperties();
    // Read back from the actor, so the member tells what the actor accepted and AddForce and
    // MovePosition can rely on it.
    m_IsKinematic = IsKinematicActor(m_Actor);
    m_PoseFlags &= ~uint32_t(kPoseFromTransform);
    if (!m_IsKinematic)
        WakeIfInScene();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    // A sleeping body would otherwise hang in place after gravity is turned on.
    if (useGravity)
        WakeIfInScene();
    if (m_Actor)
        m_Actor->setActorFlag(PhysicsKit::kActorDisableGravity, !useGravity);
    m_UseGravity = useGravity;
}

void Rigidbody::RecreateCollidersOnActor()
{
    if (m_Actor == nullptr)
        return;
    for (Collider* collider : CollidersOn(*m_Actor))
        collider->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode, not the wanted one. After loading, m_CollisionDetection may
    // be 1 while 0 is applied, so when Awake passes the member to its own setter the colliders
    // still get rebuilt.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateCollidersOnActor();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    // Both values are stored before the rebuild, so a collider that reads the setting while it is
    // recreated finds the new one.
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateCollidersOnActor();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = uint8_t(interpolation);
    UpdateInterpolationInfo();
}

// ---------------------------------------------------------------------------------------------
// Mass properties

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (m_Actor)
    {
        // Reads the whole mass frame and changes the position only, which keeps a rotation set by
        // SetInertiaTensorRotation.
        PhysicsKit::Pose pose = m_Actor->getCMassLocalPose();
        pose.p = ToKit(centre);
        m_Actor->setCMassLocalPose(pose);
    }
    // From here on the mass properties belong to the caller: UpdateMassProperties no longer
    // computes them from the shapes.
    m_AutoMassProperties = false;
    DistributeSprungMasses();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutoMassProperties = false;
    if (m_Actor)
    {
        PhysicsKit::Pose pose = m_Actor->getCMassLocalPose();
        pose.q = ToKit(rotation);
        m_Actor->setCMassLocalPose(pose);
    }
    DistributeSprungMasses();
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    m_AutoMassProperties = false;
    // Written as a negated test so that not a number is refused along with zero and negative
    // values. One bad axis rejects the whole tensor, and the actor keeps the one it has.
    if (!(inertia.x > FLT_EPSILON && inertia.y > FLT_EPSILON && inertia.z > FLT_EPSILON))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor)
        m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Velocities and forces

namespace
{
// A velocity with its components along the frozen axes set to 0.
Vector3f WithoutFrozenAxes(Vector3f v, int constraints, int xBit, int yBit, int zBit)
{
    if (constraints & xBit)
        v.x = 0.0f;
    if (constraints & yBit)
        v.y = 0.0f;
    if (constraints & zBit)
        v.z = 0.0f;
    return v;
}
} // namespace

// A velocity has no member to wait in: without an actor the value is dropped. CreateOrUpdateActor
// carries it from one actor to the next.
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    const Vector3f v = WithoutFrozenAxes(velocity, m_Constraints, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    m_Actor->setLinearVelocity(ToKit(v), true);
}

Vector3f Rigidbody::GetVelocity() const { return m_Actor ? FromKit(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f); }

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    const Vector3f w = WithoutFrozenAxes(velocity, m_Constraints, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    m_Actor->setAngularVelocity(ToKit(w), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? FromKit(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetPosition() const { return m_Actor ? FromKit(m_Actor->getGlobalPosition()) : Vector3f(0.0f, 0.0f, 0.0f); }

Quaternionf Rigidbody::GetRotation() const
{
    // Without an actor the result is the identity rotation, which callers can still multiply with.
    return m_Actor ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// A body without an actor cannot move and so reports that it sleeps.
bool Rigidbody::IsSleeping() const { return m_Actor ? m_Actor->isSleeping() : true; }

// Maps the engine's four modes onto the two used on the actor, scaling the force in place so that
// mass cancels out. With mass 2, a velocity change of 3 becomes an impulse of 6, and 6 / 2 gives 3
// again. An unknown mode is treated as a plain force.
PhysicsKit::ForceMode Rigidbody::ConvertForceMode(int mode, Vector3f& force) const
{
    switch (mode)
    {
    case kImpulse:
        return PhysicsKit::kImpulse;
    case kVelocityChange:
        force *= m_Mass;
        return PhysicsKit::kImpulse;
    case kAcceleration:
        force *= m_Mass;
        return PhysicsKit::kForce;
    default:
        return PhysicsKit::kForce;
    }
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // m_IsKinematic is the actor's flag as last read back (SetIsKinematic).
    if (!m_InScene || m_Actor == nullptr || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) || m_IsKinematic)
        return;
    // A copy, because ConvertForceMode may scale it and the caller's vector is const.
    Vector3f f = force;
    const PhysicsKit::ForceMode kitMode = ConvertForceMode(mode, f);
    m_Actor->addForce(ToKit(f), kitMode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    // A zero force leaves early, so it does not disturb the actor at all.
    if (!m_InScene || m_Actor == nullptr || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) ||
        IsKinematicActor(m_Actor))
        return;
    Vector3f f = force;
    const PhysicsKit::ForceMode kitMode = ConvertForceMode(mode, f);
    // A force away from the centre of mass also turns the body, which is why the world position is
    // passed along.
    PhysicsKit::RigidBodyExt::addForceAtPos(*m_Actor, ToKit(f), ToKit(position), kitMode, true);
}

// ---------------------------------------------------------------------------------------------
// Poses

bool Rigidbody::IsUnitQuaternion(const Quaternionf& q)
{
    // Infinite and not a number components are refused before the length is taken.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    // The length may be off by less than 0.01 to allow for rounding: 1.005 passes, 1.02 fails, and
    // so does an all zero quaternion, whose length is 0.
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}

void Rigidbody::SetPoseFromTransform()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
    const PhysicsKit::Pose pose = ToKit(position, rotation);
    if (IsKinematicActor(m_Actor))
    {
        // Outside the scene there is no step that would carry out a target, so the pose written
        // below is all that is set.
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        // Records that the pose came from the transform. Moves made by scripts clear this bit
        // again.
        m_PoseFlags |= kPoseFromTransform;
    }
    m_Actor->setGlobalPose(pose, true);
}

// Moving one part of a kinematic target keeps the other part of the last target, or of the pose
// when no target is set yet.
PhysicsKit::Pose Rigidbody::KinematicTargetOrPose() const
{
    PhysicsKit::Pose target;
    // Needs an actor; both callers check that first. Setting a position and then a rotation before
    // the next step therefore ends with both, because the second call starts from the target of
    // the first.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    return target;
}

bool Rigidbody::CheckUnitRotation(const Quaternionf& rotation) const
{
    if (IsUnitQuaternion(rotation))
        return true;
    ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
    return false;
}

// A pose a script sets: a kinematic body also moves its target there and stops following its
// transform; a dynamic one is not interpolated towards it.
template <class MoveTarget>
void Rigidbody::SetScriptPose(const PhysicsKit::Pose& pose, MoveTarget moveTarget)
{
    if (IsKinematicActor(m_Actor))
    {
        // The target is moved along with the pose, or the next step would pull the body back to
        // the old target.
        moveTarget();
        m_PoseFlags &= ~uint32_t(kPoseFromTransform);
    }
    else if (m_InterpolationInfo)
        m_InterpolationInfo->disabled = 1;
    m_Actor->setGlobalPose(pose, true);
}

// Sets a target and leaves the current pose alone, so the step moves the body there. It does not
// check for the kinematic flag; the callers do.
void Rigidbody::MoveKinematicPosition(const Vector3f& position)
{
    if (!m_InScene || m_Actor == nullptr)
        return;
    PhysicsKit::Pose target = KinematicTargetOrPose();
    target.p = ToKit(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::MoveKinematicRotation(const Quaternionf& rotation)
{
    if (!m_InScene || m_Actor == nullptr)
        return;
    PhysicsKit::Pose target = KinematicTargetOrPose();
    target.q = ToKit(rotation);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    SetScriptPose(pose, [&] { MoveKinematicPosition(position); });
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    // Checked before the actor, so a bad rotation is reported even on a body that has none.
    if (!CheckUnitRotation(rotation))
        return;
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.q = ToKit(rotation);
    SetScriptPose(pose, [&] { MoveKinematicRotation(rotation); });
}

// Unlike SetPosition, this leaves the pose of a kinematic body as it is and gives it a target, so
// it travels there during the step. A dynamic body is placed directly.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        MoveKinematicPosition(position);
        m_PoseFlags &= ~uint32_t(kPoseFromTransform);
        return;
    }
    // The rotation stays: only the position is written.
    m_Actor->setGlobalPosition(ToKit(position), true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!CheckUnitRotation(rotation))
        return;
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor(m_Actor))
    {
        MoveKinematicRotation(rotation);
        m_PoseFlags &= ~uint32_t(kPoseFromTransform);
        return;
    }
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.q = ToKit(rotation);
    m_Actor->setGlobalPose(pose, true);
}

// Carries a change of the transform over to the actor. Which parts are taken depends on the mask:
// only the changed half of the pose is replaced, so the other half keeps what the simulation made
// of it.
void Rigidbody::TransformChanged(int changeMask)
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const bool kinematic = IsKinematicActor(m_Actor);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // While these messages are switched off, a dynamic body that is awake ignores the change.
    // Kinematic and sleeping bodies still take it.
    if (manager && !manager->GetTransformMessagesEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    Vector3f position;
    Quaternionf rotation;
    GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
    const bool both = (changeMask & kPositionChanged) && (changeMask & kRotationChanged);
    PhysicsKit::Pose pose;
    // A scale change takes the whole pose, even when neither the position nor the rotation bit is
    // set.
    if (both || (changeMask & kScaleChanged))
        pose = ToKit(position, rotation);
    else if (changeMask & kRotationChanged)
    {
        pose = m_Actor->getGlobalPose();
        pose.q = ToKit(rotation);
    }
    else if (changeMask & kPositionChanged)
    {
        pose = m_Actor->getGlobalPose();
        pose.p = ToKit(position);
    }
    else
        return;
    if (!kinematic)
    {
        m_Actor->setGlobalPose(pose, true);
        // The body was placed, not simulated, so blending from its former pose would show a slide
        // that did not happen.
        if (m_InterpolationInfo)
            m_InterpolationInfo->disabled = 1;
        return;
    }
    // For animation writes the pose stays and only the target moves, so the body sweeps to its new
    // place in the next step and can push others. Any other write moves it at once.
    if ((changeMask & kAnimationWrite) == 0)
        m_Actor->setGlobalPose(pose, true);
    if (both || (changeMask & kScaleChanged))
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
    }
    else if (changeMask & kRotationChanged)
        MoveKinematicRotation(rotation);
    else
        MoveKinematicPosition(position);
    m_PoseFlags |= kPoseFromTransform;
}

// Applies root motion once: didApply stops a second receiver from adding the same movement again.
// A kinematic body is moved by the offset, a dynamic one gets a velocity that covers it.
void Rigidbody::AnimatorMove(RootMotionData& motion)
{
    if (m_Actor == nullptr || motion.didApply)
        return;
    if (IsKinematicActor(m_Actor))
    {
        SetPosition(FromKit(m_Actor->getGlobalPose().p) + motion.deltaPosition);
        SetRotation(motion.targetRotation);
    }
    else
    {
        const Quaternionf q = FromKit(m_Actor->getGlobalPose().q);
        const Quaternionf inverse = Inverse(q);
        // Work is done in the body's own frame, so that y is its up axis whichever way it is
        // turned.
        const Vector3f velocity = RotateVectorByQuat(inverse, FromKit(m_Actor->getLinearVelocity()));
        const TimeManager* time = GetTimeManagerPtr();
        // Turns a movement per frame into a speed: 0.1 units at an inverse delta of 50 is 5 units
        // per second. Without a time manager the factor is 0 and the animation adds no speed.
        const float inverseDelta = time ? time->activeTime.inverseDeltaTime : 0.0f;
        const Vector3f a = RotateVectorByQuat(inverse, motion.deltaPosition * inverseDelta);
        const float w = motion.gravityWeight;
        // Sideways motion comes from the animation alone, while the up axis is mixed by the
        // gravity weight. With w = 0.25, a body velocity of -4 and an animation velocity of 2, y
        // is -1 + 1.5 = 0.5.
        const Vector3f blend(a.x, w * velocity.y + (1.0f - w) * a.y, a.z);
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        if ((m_Actor->getActorFlags() & PhysicsKit::kActorDisableGravity) == 0 && manager)
            AddForce(manager->GetGravity() * (w - 1.0f), kForce);
        SetVelocity(RotateVectorByQuat(q, blend));
        MoveRotation(motion.targetRotation);
    }
    motion.didApply = true;
}

// ---------------------------------------------------------------------------------------------
// Messages and lists

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_Actor == nullptr)
        return;
    if (mask & 0x200)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->MoveTriggerPairsToStayMap(this);
    // Filter data is about to be rewritten, so the step must be finished.
    WaitForStep();
    const uint32_t report = ContactReportBitsForMask(mask);
    PhysicsKit::Shape* batch[8];
    const uint32_t count = m_Actor->getNbShapes();
    // Reads the shapes in groups of eight through a fixed buffer, without allocating. With 20
    // shapes the starts are 0, 8 and 16, and the last group holds 4.
    for (uint32_t start = 0; start < count; start += 8)
    {
        const uint32_t got = m_Actor->getShapes(batch, 8, start);
        for (uint32_t i = 0; i < got; ++i)
        {
            PhysicsKit::FilterData data = batch[i]->getSimulationFilterData();
            // The low eight bits are kept and everything above them is replaced by the new report
            // bits: 0x1203 with a report of 0x400 becomes 0x403.
            data.word0 = (data.word0 & 0xFFu) | report;
            batch[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::UpdateInterpolationInfo()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Interpolation data exists only while it is asked for and the body is in the scene. Calling
    // this again in the same state changes nothing, so it can follow any change to either
    // condition.
    if (m_Interpolate != 0 && m_InScene && manager)
    {
        if (m_InterpolationInfo == nullptr)
        {
            m_InterpolationInfo = new InterpolationInfo();
            // Owner links are set before the node enters the list, so whoever walks the list finds
            // a complete entry.
            m_InterpolationInfo->owner = this;
            m_InterpolationInfo->node.SetOwner(m_InterpolationInfo);
            ListHead& list = manager->GetInterpolatedBodies();
            m_InterpolationInfo->node.InsertBefore(*list.First());
        }
        return;
    }
    if (m_InterpolationInfo)
    {
        m_InterpolationInfo->node.RemoveFromList();
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
    }
}

void Rigidbody::UpdateDepthListMembership()
{
    // Taken out first in every case, so the node ends up in one list at most and a body outside
    // the scene in none.
    m_DepthListNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_InScene && manager && GetGameObjectPtr())
        manager->SetRigidbodyDepth(m_DepthListNode, GetTransformDepth(GetGameObject().GetTransform()));
}

void RegisterClass_Rigidbody()
{
    Object::RegisterClassCallbacks(Rigidbody::kClassID, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr,
                                   nullptr);
}

/*
 * Keeps a Box2D body in step with a component's settings and with its game object's transform. The
 * settings live in the component's own fields, so they last while there is no body; creating a
 * body reads them all at once and the setters pass later changes on. Transform messages place the
 * body, while root motion messages steer it through its velocity and hold its own spin and angular
 * drag back until a rotation is set from outside. Every change of mass data also rebuilds the
 * joints that lock an axis. Before a body goes, its colliders and lock joints are taken off it.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(Rigidbody2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Rigidbody2D)

namespace
{
constexpr float kMaxValue = 1000000.0f;
// Keeps the mass above 0, as the inertia in UpdateMassData is scaled by it.
constexpr float kMinMass = 0.0001f;
// In world units on each axis; used in TransformChanged to ignore a position that differs from the
// last known one by rounding alone.
constexpr float kInterpolationMoveTolerance = 0.0001f;
constexpr float kDefaultFixedDeltaTime = 0.02f;

// Awake-mode values that this component tests.
enum
{
    kAwakeLoaded = 1,
    kAwakeCreatedAtRunTime = 4,
};

float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->fixedTime.deltaTime : kDefaultFixedDeltaTime;
}

// Uses the active step, where FixedDeltaTime uses the fixed one; it turns the displacement of root
// motion into a velocity. Without a time manager it gives 1 / 0.02 = 50.
float InverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->activeTime.inverseDeltaTime : 1.0f / kDefaultFixedDeltaTime;
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject ? gameObject->FindTransform() : nullptr;
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetData<int32_t>());
}

void OnAnimatorMoveMessage(Object* receiver, int, MessageData& data)
{
    if (RootMotionData* motion = data.GetData<RootMotionData*>())
        static_cast<Rigidbody2D*>(receiver)->AnimatorMove(*motion);
}
} // namespace

// For a turn by a about z, z is sin(a / 2) and w is cos(a / 2): z = w = 0.707 gives 90 degrees in
// radians. Since q and -q are the same rotation, results may differ by a full turn, so compare
// angles only after wrapping them.
float ZAngleOf(const Quaternionf& rotation)
{
    return 2.0f * std::atan2(rotation.z, rotation.w);
}

Quaternionf ZRotation(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// Multiplies by the inverse of the z part, which leaves the tilt: the result has z = 0, and
// ZRotation(ZAngleOf(r)) times it gives r back.
Quaternionf WithoutZRotation(const Quaternionf& rotation)
{
    const float length = std::sqrt(rotation.z * rotation.z + rotation.w * rotation.w);
    // A half turn about an axis in the xy plane has no z angle (atan2(0, 0) is 0).
    if (!(length > 0.0f))
        return rotation;
    return Quaternionf(0.0f, 0.0f, -rotation.z / length, rotation.w / length) * rotation;
}

// With copyCurrent the previous and target poses both become the current one, so a later blend has
// no distance to cover.
void Rigidbody2DInterpolation::ResetHistory(bool copyCurrent)
{
    m_HasHistory = false;
    if (copyCurrent)
    {
        m_PreviousPosition = m_TargetPosition = m_CurrentPosition;
        m_PreviousRotation = m_TargetRotation = m_CurrentRotation;
    }
}

// Must run before a new target is stored, because the old target becomes the start of the next
// blend.
void Rigidbody2DInterpolation::AdvanceHistory()
{
    m_PreviousPosition = m_TargetPosition;
    m_PreviousRotation = m_TargetRotation;
    m_HasHistory = true;
}

Rigidbody2D::Rigidbody2D(MemoryLabel label)
    : Component(label),
      m_Mass(1.0f),
      m_LinearDrag(0.0f),
      m_AngularDrag(0.05f),
      m_GravityScale(1.0f),
      m_IsKinematic(false),
      m_Interpolate(kNoInterpolation),
      m_SleepingMode(kBeginAwake),
      m_CollisionDetection(kDiscreteDetection),
      m_Constraints(0),
      m_Body(nullptr),
      m_LockXJoint(nullptr),
      m_LockYJoint(nullptr),
      m_DepthListNode(this),
      m_Interpolation(this),
      m_UpdatingJoints(false)
{
}

// DestroyBody returns at once when Deactivate has already run; the list nodes are unlinked in
// either case, so that no list keeps pointing into freed memory.
Rigidbody2D::~Rigidbody2D()
{
    DestroyBody();
    m_DepthListNode.RemoveFromList();
    m_Interpolation.m_InterpolationListNode.RemoveFromList();
}

void Rigidbody2D::InitializeClass()
{
    // The data kind named here has to match what the handler reads from the message: an int for
    // the change mask, a root motion pointer for the animator.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageDataInt);
    GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &OnAnimatorMoveMessage,
                                       kMessageDataRootMotion);
}

// Has to list the same defaults as the constructor. It sets the fields alone; a body that exists
// gets the values when Awake pushes them through the setters.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kBeginAwake;
    m_CollisionDetection = kDiscreteDetection;
    m_Constraints = 0;
}

// Values that are not numbers take the defaults: Box2D asserts on them.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampFinite(m_Mass, kMinMass, kMaxValue, 1.0f);
    m_LinearDrag = ClampFinite(m_LinearDrag, 0.0f, kMaxValue, 0.0f);
    m_AngularDrag = ClampFinite(m_AngularDrag, 0.0f, kMaxValue, 0.05f);
    m_GravityScale = ClampFinite(m_GravityScale, -kMaxValue, kMaxValue, 1.0f);
    // An unknown mode goes to the default and not to the nearest valid value, since the modes have
    // no scale to clamp along.
    if (m_Interpolate > kExtrapolatePose)
        m_Interpolate = kNoInterpolation;
    if (m_SleepingMode > kBeginSleeping)
        m_SleepingMode = kBeginAwake;
    if (m_CollisionDetection > kContinuousDetection)
        m_CollisionDetection = kDiscreteDetection;
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // None of the fields below refers to another object, so a pass that remaps references has
    // nothing more to do.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    // Data of version 1 keeps the angle lock as a bool of its own. It is folded into the
    // kLockAngle bit, and the other constraint bits stay as they were.
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(1))
    {
        bool fixedAngle = false;
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        // Without this test, data that lacks the field would clear the bit, because fixedAngle
        // starts as false.
        if (transfer.DidReadLastField())
            m_Constraints = fixedAngle ? (m_Constraints | kLockAngle) : (m_Constraints & ~kLockAngle);
    }
}

// ---------------------------------------------------------------------------------------------
// The body

void Rigidbody2D::CreateBody()
{
    b2World* world = GetBox2DWorld();
    // A second call changes nothing, so a body is not replaced by accident and no other body is
    // left in the world without an owner.
    if (m_Body || world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = TransformOf(*this);
    // On an inactive object or without a transform the definition keeps its own start, the origin
    // at angle 0.
    if (gameObject && gameObject->IsActive() && transform)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        // The whole 3D pose is remembered, as the body itself holds no more than x, y and one
        // angle.
        m_Interpolation.m_CurrentPosition = position;
        m_Interpolation.m_CurrentRotation = rotation;
        const float angle = ZAngleOf(rotation);
        // Box2D refuses a body placed at infinity or not-a-number; it starts at the origin instead.
        if (std::isfinite(position.x) && std::isfinite(position.y))
            definition.position.Set(position.x, position.y);
        definition.angle = std::isfinite(angle) ? angle : 0.0f;
    }
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.allowSleep = m_SleepingMode != kSleepingDisabled;
    definition.awake = m_SleepingMode != kBeginSleeping;
    definition.fixedRotation = (m_Constraints & kLockAngle) != 0;
    definition.bullet = m_CollisionDetection == kContinuousDetection;
    definition.enabled = true;
    Box2D::SetUserData(definition, this);
    m_Body = world->CreateBody(&definition);
    // The new body has no fixtures yet, so it gets m_Mass, a centre at the origin and an inertia
    // of 1. The call also creates the lock joints.
    UpdateMassData();
    m_Interpolation.m_HasHistory = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->SetRigidbodyDepth(*this);
}

void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    // Box2D destroys the fixtures with the body; colliders still on it let theirs go first.
    dynamic_array<Collider2D*> colliders(MemoryLabel::TempAlloc);
    // Collected into a list first, because destroying fixtures changes the very list that
    // GetAttachedColliders walks.
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->DestroyFixtures(false);
    // Box2D destroys a body's joints along with it, so the lock joints go first and their pointers
    // are cleared.
    UpdateConstraintJoints(true);
    if (b2World* world = GetBox2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

// Clears pointers and leaves the lists without a call into Box2D, so the body and its joints must
// already be gone or be disposed of by whoever calls this.
void Rigidbody2D::ForgetBody()
{
    m_Body = nullptr;
    m_LockXJoint = m_LockYJoint = nullptr;
    m_DepthListNode.RemoveFromList();
    m_Interpolation.m_InterpolationListNode.RemoveFromList();
}

void Rigidbody2D::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && gameObject->IsActive() && m_Body == nullptr)
        CreateBody();
    // Neither loaded nor newly created means that fields changed on a living component. The
    // setters then clamp the values and bring them to a body that CreateBody did not just build
    // from them.
    if ((awakeMode & (kAwakeLoaded | kAwakeCreatedAtRunTime)) == 0)
    {
        // Through UpdateMassData this also rebuilds the lock joints, so changed constraints reach
        // the body without a call of their own.
        SetMass(m_Mass);
        SetDrag(m_LinearDrag);
        // While root motion drives the angle, the body's damping has to stay 0. The field is
        // clamped, and ApplyDeferredAngularMotion hands it over later.
        if (!m_Interpolation.m_DeferAngular)
            SetAngularDrag(m_AngularDrag);
        else
            m_AngularDrag = ClampFinite(m_AngularDrag, 0.0f, kMaxValue, 0.05f);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        m_Interpolation.m_HasHistory = false;
        if (m_Body)
            m_Body->SetBullet(m_CollisionDetection == kContinuousDetection);
        SetSleepingMode(m_SleepingMode);
    }
    // Colliders that were on the object before this component have their fixtures elsewhere;
    // building them again lets them attach to the new body.
    if (awakeMode & kAwakeCreatedAtRunTime)
        ReCreateColliders();
}

void Rigidbody2D::ReCreateColliders()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(MemoryLabel::TempAlloc);
    CollectEnabledColliders(*gameObject, colliders);
    for (Collider2D* collider : colliders)
        collider->RecreateFixtures(false, nullptr);
}

void Rigidbody2D::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList())
    {
        dynamic_array<Collider2D*> colliders(MemoryLabel::TempAlloc);
        GetAttachedColliders(colliders);
        GameObject* gameObject = GetGameObjectPtr();
        // If the game object is still active, this component alone is going, so its colliders need
        // another body; otherwise the fixtures simply go.
        const bool moveColliders = gameObject && gameObject->IsActive();
        for (Collider2D* collider : colliders)
        {
            // Passing this as the body to ignore stops the colliders from choosing the one that is
            // about to be destroyed.
            if (moveColliders)
                collider->RecreateFixtures(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    // Told while the body still exists, before DestroyBody clears m_Body.
    if (CollisionListener2D* listener = Physics2DWorld::GetListener())
        listener->RigidbodyRemoved(this);
    DestroyBody();
}

// Appends to the list without clearing it and returns how many it added. A collider may own
// several fixtures: one with three pieces and one with a single piece give 2. The order follows
// addresses and has no meaning.
int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const
{
    if (m_Body == nullptr || m_Body->GetFixtureList() == nullptr)
        return 0;
    dynamic_array<Collider2D*> found(MemoryLabel::TempAlloc);
    for (const b2Fixture* fixture = m_Body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        if (Collider2D* collider = Box2D::GetCollider(fixture))
            found.push_back(collider);
    std::sort(found.begin(), found.end());
    Collider2D** last = std::unique(found.begin(), found.end());
    for (Collider2D** it = found.begin(); it != last; ++it)
        colliders.push_back(*it);
    return int(last - found.begin());
}

// ---------------------------------------------------------------------------------------------
// Mass and the lock joints

void Rigidbody2D::UpdateMassData()
{
    if (m_Body == nullptr)
        return;
    // Box2D ignores mass data for bodies of the other types.
    if (m_Body->GetType() == b2_dynamicBody)
    {
        // The shapes' mass, centre and inertia about the body origin, sensors left out; summed in
        // double so that large shapes do not overflow before the ratio below.
        double shapeMass = 0.0, centreX = 0.0, centreY = 0.0, inertia = 0.0;
        for (const b2Fixture* fixture = m_Body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        {
            if (fixture->IsSensor())
                continue;
            b2MassData shape;
            fixture->GetShape()->ComputeMass(&shape, Box2D::kColliderDensity);
            shapeMass += shape.mass;
            centreX += double(shape.mass) * shape.center.x;
            centreY += double(shape.mass) * shape.center.y;
            inertia += shape.I;
        }
        b2MassData data;
        // The shapes decide where the mass sits, while its amount is m_Mass whatever their size.
        data.mass = m_Mass;
        data.center.SetZero();
        double centreInertia = 0.0;
        if (shapeMass > 0.0)
        {
            centreX /= shapeMass;
            centreY /= shapeMass;
            if (std::isfinite(centreX) && std::isfinite(centreY))
                data.center.Set(float(centreX), float(centreY));
            // Moves the inertia from the body origin to the centre of mass. A 1 x 1 box of shape
            // mass 1 centred at (2, 0) has 4.167 about the origin and 4.167 - 4 = 0.167 about its
            // centre. With m_Mass = 3 that becomes 0.5, and data.I ends as 0.5 + 3 * 4 = 12.5.
            centreInertia = inertia - shapeMass * (centreX * centreX + centreY * centreY);
        }
        // Stays 1 when no solid shape has mass, as with sensors alone, so that the body can still
        // be turned.
        double bodyInertia = 1.0;
        if (inertia > 0.0 && shapeMass > 0.0)
            bodyInertia = double(m_Mass) / shapeMass * centreInertia;
        // Rounding can leave a thin shape without inertia; Box2D needs it above 0.
        if (!(bodyInertia > 0.0) || !std::isfinite(bodyInertia) || bodyInertia > 1.0e30)
            bodyInertia = 1.0;
        // Box2D takes the inertia about the body origin and asserts that taking m |c|^2 off it
        // leaves more than 0; a centre too far out for float to keep that moves to the origin.
        data.I = float(bodyInertia + double(m_Mass) * b2Dot(data.center, data.center));
        // Tested in float, as Box2D computes it. With mass 1, inertia 1 and a centre 10000 away,
        // 100000001 rounds to 100000000 and nothing is left after the subtraction, so the centre
        // moves to the origin.
        if (!(data.I - m_Mass * b2Dot(data.center, data.center) > 0.0f) || !std::isfinite(data.I))
        {
            data.center.SetZero();
            data.I = float(bodyInertia);
        }
        m_Body->SetMassData(&data);
    }
    UpdateConstraintJoints(false);
}

void Rigidbody2D::UpdateConstraintJoints(bool destroyOnly)
{
    // The flag turns away a nested call that arrives while the joints are half replaced.
    if (m_Body == nullptr || m_UpdatingJoints)
        return;
    b2World* world = GetBox2DWorld();
    b2Body* ground = GetGroundBody();
    // Box2D does not allow joints to be created or destroyed while the world is stepping.
    if (world == nullptr || ground == nullptr || world->IsLocked())
        return;
    m_UpdatingJoints = true;
    Box2D::SetFixedRotation(m_Body, (m_Constraints & kLockAngle) != 0);
    if (m_LockXJoint)
        world->DestroyJoint(m_LockXJoint);
    if (m_LockYJoint)
        world->DestroyJoint(m_LockYJoint);
    m_LockXJoint = m_LockYJoint = nullptr;
    if (!destroyOnly)
    {
        // The vector passed is the axis across the locked one: kLockX gives (0, 1) and kLockY
        // gives (1, 0). With both bits set the body gets both joints.
        if (m_Constraints & kLockX)
            m_LockXJoint = Box2D::CreateLockJoint(*world, *ground, *m_Body, b2Vec2(0.0f, 1.0f));
        if (m_Constraints & kLockY)
            m_LockYJoint = Box2D::CreateLockJoint(*world, *ground, *m_Body, b2Vec2(1.0f, 0.0f));
    }
    m_UpdatingJoints = false;
}

// ---------------------------------------------------------------------------------------------
// Properties

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = ClampFinite(mass, kMinMass, kMaxValue, 1.0f);
    UpdateMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = ClampFinite(drag, 0.0f, kMaxValue, 0.0f);
    if (m_Body)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampFinite(drag, 0.0f, kMaxValue, 0.05f);
    if (m_Body && !m_Interpolation.m_DeferAngular)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampFinite(scale, -kMaxValue, kMaxValue, 1.0f);
    if (m_Body == nullptr)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // A sleeping body would not start to fall by itself; a scale of 0 gives it no reason to wake.
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    Box2D::SetBodyType(m_Body, kinematic ? b2_kinematicBody : b2_dynamicBody);
    m_Body->SetAwake(true);
    if (!kinematic)
        return;
    // Clears the saved spin, so that the end of the driven phase does not bring back motion from
    // before the body became kinematic.
    if (m_Interpolation.m_DeferAngular)
        m_Interpolation.m_DeferredAngularVelocity = 0.0f;
    else if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::SetSleepingMode(int mode)
{
    m_SleepingMode = uint8_t(mode >= kSleepingDisabled && mode <= kBeginSleeping ? mode : kBeginAwake);
    if (m_Body == nullptr)
        return;
    // A living body learns only whether it may sleep; the difference between starting awake and
    // asleep counts in CreateBody alone.
    m_Body->SetSleepingAllowed(m_SleepingMode != kSleepingDisabled);
}

void Rigidbody2D::SetCollisionDetection(int mode)
{
    m_CollisionDetection = uint8_t(mode == kContinuousDetection ? kContinuousDetection : kDiscreteDetection);
    if (m_Body)
        m_Body->SetBullet(m_CollisionDetection == kContinuousDetection);
}

void Rigidbody2D::SetConstraints(int constraints)
{
    m_Constraints = constraints;
    UpdateConstraintJoints(false);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    return m_Body ? Box2D::FromB2(m_Body->GetLinearVelocity()) : Vector2f::zero;
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody)
        return;
    // A velocity that is not finite is dropped whole, and the body keeps the one it had.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
        return;
    m_Body->SetLinearVelocity(Box2D::ToB2(velocity));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // The body's own value is now the speed that steers it to the animated angle, so callers get
    // the velocity that was set aside.
    if (m_Interpolation.m_DeferAngular)
        return m_Interpolation.m_DeferredAngularVelocity * kRadiansToDegrees2D;
    return m_Body->GetAngularVelocity() * kRadiansToDegrees2D;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!std::isfinite(degreesPerSecond))
        return;
    const float radians = degreesPerSecond * kDegreesToRadians2D;
    // Stored for ApplyDeferredAngularMotion; writing it to the body would disturb the turn in
    // progress.
    if (m_Interpolation.m_DeferAngular)
    {
        m_Interpolation.m_DeferredAngularVelocity = radians;
        return;
    }
    if (m_Body && m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(radians);
}

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    if (!std::isfinite(force.x) || !std::isfinite(force.y))
        return;
    m_Body->SetAwake(true);
    // A force acts over the coming step, while an impulse changes the velocity at once: 2 on a
    // mass of 4 adds 0.5 units per second. Both act at the centre of mass and so add no spin.
    if (mode == kForceMode2DForce)
        m_Body->ApplyForceToCenter(Box2D::ToB2(force), true);
    else
        m_Body->ApplyLinearImpulse(Box2D::ToB2(force), m_Body->GetWorldCenter(), true);
}

// Box2D also clears a body's velocities and forces when it is put to sleep, so waking it later
// does not resume the old motion.
void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body)
        m_Body->SetAwake(!sleeping);
}

void Rigidbody2D::ResetToOrigin()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() == b2_staticBody)
        return;
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
}

// ---------------------------------------------------------------------------------------------
// Angular motion held back while root motion drives the angle

void Rigidbody2D::ApplyDeferredAngularMotion()
{
    if (!m_Interpolation.m_DeferAngular)
        return;
    // Cleared before the body test, so the held-back state ends even when there is no body to hand
    // the values to.
    m_Interpolation.m_DeferAngular = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(m_Interpolation.m_DeferredAngularVelocity);
    m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::DriveAngleTowards(float targetAngleRadians)
{
    if (m_Body == nullptr || !std::isfinite(targetAngleRadians))
        return;
    const float difference = targetAngleRadians - m_Body->GetAngle();
    // Wraps the difference to the shorter way round: from -3.0 to 3.0 it is 6.0, which becomes
    // about -0.283. A body's angle may hold many full turns, so the plain difference could spin it
    // round.
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    // Saves the body's own spin on the first call of a driven phase only; later the body carries
    // the steering velocity, which would overwrite the saved one.
    if (!m_Interpolation.m_DeferAngular)
        m_Interpolation.m_DeferredAngularVelocity = m_Body->GetAngularVelocity();
    // The speed that covers the gap in one fixed step: 0.1 radians in 0.02 seconds is 5 radians
    // per second. The damping is set to 0 below because drag would make the turn fall short.
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(delta / FixedDeltaTime());
    m_Body->SetAngularDamping(0.0f);
    m_Interpolation.m_DeferAngular = true;
}

void Rigidbody2D::AnimatorMove(RootMotionData& motion)
{
    // didApply marks motion that has already been used, so the same step is not added twice.
    if (m_Body == nullptr || motion.didApply)
        return;
    const float targetAngle = ZAngleOf(motion.targetRotation);
    // A kinematic body is placed directly; forces and gravity do not act on it, so there is
    // nothing to blend.
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 position = m_Body->GetPosition() + b2Vec2(motion.deltaPosition.x, motion.deltaPosition.y);
        if (std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(targetAngle))
            m_Body->SetTransform(position, targetAngle);
    }
    else
    {
        // At 1 the body keeps its own vertical speed and full gravity; at 0 the animation supplies
        // the vertical speed and gravity is cancelled.
        const float weight = motion.gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            Physics2DSettings* settings = GetPhysics2DSettingsPtr();
            const Vector2f gravity = settings ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
            // Pushes against gravity by the part that the animation takes over. With mass 2, scale
            // 1, weight 0 and gravity -9.81 the force is +19.62, just the body's weight; at weight
            // 1 it is 0.
            AddForce(gravity * (m_GravityScale * m_Mass * -(1.0f - weight)), kForceMode2DForce);
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            Transform* transform = TransformOf(*this);
            const Quaternionf rotation = transform ? transform->GetRotation() : Quaternionf::identity();
            const Quaternionf inverse = Conjugate(rotation);
            const Vector3f wanted = RotateVectorByQuat(inverse, motion.deltaPosition * InverseDeltaTime());
            const b2Vec2 velocity = m_Body->GetLinearVelocity();
            const Vector3f current = RotateVectorByQuat(inverse, Vector3f(velocity.x, velocity.y, 0.0f));
            Vector3f local = wanted;
            // Blended in the transform's own frame, so "vertical" follows the object's up axis.
            // Sideways motion comes from the animation alone.
            local.y = weight * current.y + (1.0f - weight) * wanted.y;
            const Vector3f world = RotateVectorByQuat(rotation, local);
            if (IsFinite(world))
                m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        }
        DriveAngleTowards(targetAngle);
    }
    m_Body->SetAwake(true);
    motion.didApply = true;
}

// ---------------------------------------------------------------------------------------------
// Following the transform

void Rigidbody2D::TransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    // Without a manager, messages count as enabled, and the body follows its transform.
    const bool reactionOn = manager == nullptr || manager->GetTransformMessagesEnabled();
    if (!reactionOn)
    {
        // While the module writes transforms only kinematic and sleeping bodies follow them.
        if (m_Interpolation.m_WritingTransform || (!m_IsKinematic && m_Body->IsAwake()))
            return;
    }
    if ((mask & TransformChangeMask::Parent) && manager)
        manager->SetRigidbodyDepth(*this);
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    const bool positionBit = (mask & TransformChangeMask::Position) != 0;
    const bool rotationBit = (mask & TransformChangeMask::Rotation) != 0;
    // A change of parent or scale alone ends here, after the depth has been brought up to date.
    if (!positionBit && !rotationBit)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool moved = false;
    if (positionBit)
    {
        // Interpolation writes poses into the transform, so while there is history a difference
        // within the tolerance is not taken as a move. In the other modes each position message
        // counts.
        if (m_Interpolate == kInterpolatePose && m_Interpolation.m_HasHistory)
            moved = std::fabs(position.x - m_Interpolation.m_CurrentPosition.x) > kInterpolationMoveTolerance ||
                    std::fabs(position.y - m_Interpolation.m_CurrentPosition.y) > kInterpolationMoveTolerance;
        else
            moved = true;
    }
    m_Interpolation.m_CurrentPosition = position;
    m_Interpolation.m_CurrentRotation = rotation;
    if (rotationBit || moved)
    {
        // A part without its bit keeps the body's own value, so a rotation alone does not pull the
        // body to a transform position that may be interpolated.
        b2Vec2 bodyPosition = positionBit ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
        float angle = rotationBit ? ZAngleOf(rotation) : m_Body->GetAngle();
        if (!std::isfinite(bodyPosition.x) || !std::isfinite(bodyPosition.y))
            bodyPosition = m_Body->GetPosition();
        if (!std::isfinite(angle))
            angle = m_Body->GetAngle();
        m_Body->SetTransform(bodyPosition, angle);
        m_Body->SetAwake(true);
        // The lock joints were made for the old place and would pull the body back to it, so they
        // are made anew.
        UpdateConstraintJoints(false);
    }
    if (reactionOn)
    {
        // A move from outside starts interpolation afresh; otherwise the next frames would slide
        // from the old place to the new one. Poses written by the module itself must keep the
        // history, hence the test above.
        if (moved)
            m_Interpolation.ResetHistory(true);
        // A rotation set from outside ends the steering by root motion and gives the body its own
        // spin and drag back.
        if (rotationBit)
            ApplyDeferredAngularMotion();
    }
}

// Starts at the object itself and climbs, so the nearest match wins. Bodies on inactive objects
// and the ignored one are passed over, and the search goes on above them. A null object gives
// null.
Rigidbody2D* FindRigidbody2DInParents(GameObject* gameObject, const Rigidbody2D* ignore)
{
    Transform* transform = gameObject ? gameObject->FindTransform() : nullptr;
    while (gameObject)
    {
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(gameObject->FindComponentExact(Rigidbody2D::kClassID));
        if (rigidbody && rigidbody != ignore && gameObject->IsActive())
            return rigidbody;
        transform = transform ? transform->GetParent() : nullptr;
        gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void RegisterClass_Rigidbody2D()
{
    // InitializeClass goes along as a callback, since it is what connects the transform and root
    // motion messages to their handlers.
    Object::RegisterClassCallbacks(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass,
                                   nullptr, nullptr);
}

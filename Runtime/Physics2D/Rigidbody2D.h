// Rigidbody2D (class 50): makes its game object a moving body of the 2D world. Its Box2D body
// exists exactly while the game object is active; colliders on it and on its descendants put
// their fixtures on that body. The body's mass comes from the component, not from the shapes.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Physics2DManager.h"

class Collider2D;
struct RootMotionData;

enum Rigidbody2DInterpolationMode
{
    kNoInterpolation = 0,
    kInterpolatePose = 1,
    kExtrapolatePose = 2,
};

enum Rigidbody2DSleepingMode
{
    kSleepingDisabled = 0,
    kBeginAwake = 1,
    kBeginSleeping = 2,
};

enum Rigidbody2DCollisionDetection
{
    kDiscreteDetection = 0,
    kContinuousDetection = 1,
};

enum Rigidbody2DConstraint
{
    kLockX = 1,
    kLockY = 2,
    kLockAngle = 4,
};

enum ForceMode2D
{
    kForceMode2DForce = 0,
    kForceMode2DImpulse = 1,
};

// The poses the fixed step and the frame interpolation keep per rigidbody.
struct Rigidbody2DInterpolation
{
    explicit Rigidbody2DInterpolation(Rigidbody2D* owner) : m_InterpolationListNode(owner) {}

    void ResetHistory(bool copyCurrent);
    void AdvanceHistory();

    OwnedListNode<Rigidbody2D> m_InterpolationListNode;
    Vector3f m_PreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_PreviousRotation = Quaternionf::identity();
    Vector3f m_CurrentPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_CurrentRotation = Quaternionf::identity();
    Vector3f m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_TargetRotation = Quaternionf::identity();
    // Radians per second, held back while root motion drives the angle.
    float m_DeferredAngularVelocity = 0.0f;
    bool m_WritingTransform = false;
    bool m_HasHistory = false;
    bool m_DeferAngular = false;
};

class Rigidbody2D : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Rigidbody2D, 50, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Rigidbody2D(MemoryLabel label);
    ~Rigidbody2D() override;

    static void InitializeClass();

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int deactivateMode) override;

    void CreateBody();
    b2Body* GetBody() const { return m_Body; }
    bool IsSleeping() const { return m_Body && !m_Body->IsAwake(); }
    bool IsBodyActive() const { return Box2D::IsBodyActive(m_Body); }

    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    void SetMass(float mass);
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetGravityScale(float scale);
    void SetIsKinematic(bool kinematic);
    void SetSleepingMode(int mode);
    void SetInterpolation(int mode) { m_Interpolate = uint8_t(mode <= kExtrapolatePose && mode >= 0 ? mode : 0); }
    void SetCollisionDetection(int mode);
    void SetConstraints(int constraints);
    void AddForce(const Vector2f& force, int mode);
    void SetSleeping(bool sleeping);

    float GetMass() const { return m_Mass; }
    float GetDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    float GetGravityScale() const { return m_GravityScale; }
    bool GetIsKinematic() const { return m_IsKinematic; }
    int GetInterpolation() const { return m_Interpolate; }
    int GetSleepingMode() const { return m_SleepingMode; }
    int GetCollisionDetection() const { return m_CollisionDetection; }
    int GetConstraints() const { return m_Constraints; }

    // Appends the distinct colliders whose fixtures lie on the body; returns how many.
    int GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const;

    // The engine's mass rule, applied after every mass reset Box2D makes (Box2DLayer.h).
    void UpdateMassData();
    void UpdateConstraintJoints(bool destroyOnly);
    void ResetToOrigin();
    void ApplyDeferredAngularMotion();
    void DriveAngleTowards(float targetAngleRadians);

    void TransformChanged(int mask);
    void AnimatorMove(RootMotionData& motion);

    // The world is going away with this component still holding its body.
    void ForgetBody();

    Rigidbody2DInterpolation& GetInterpolationState() { return m_Interpolation; }
    OwnedListNode<Rigidbody2D>& GetDepthListNode() { return m_DepthListNode; }
    b2Joint* GetLockXJoint() const { return m_LockXJoint; }
    b2Joint* GetLockYJoint() const { return m_LockYJoint; }

    // Stored fields.
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int32_t m_Constraints;

private:
    void ReCreateColliders();
    void DestroyBody();

    b2Body* m_Body;
    b2Joint* m_LockXJoint;
    b2Joint* m_LockYJoint;
    OwnedListNode<Rigidbody2D> m_DepthListNode;
    Rigidbody2DInterpolation m_Interpolation;
    // Set while the lock joints are rebuilt: the mass reset that changing fixed rotation causes
    // comes back into UpdateConstraintJoints.
    bool m_UpdatingJoints;
};

// The Rigidbody2D of the game object when it is not ignored and the game object is active, else
// of the nearest such ancestor; null when there is none.
Rigidbody2D* FindRigidbody2DInParents(GameObject* gameObject, const Rigidbody2D* ignore);

// The z angle of a rotation: 2 atan2(q.z, q.w).
float ZAngleOf(const Quaternionf& rotation);
// The rotation about z by an angle: (0, 0, sin(a/2), cos(a/2)).
Quaternionf ZRotation(float angle);
// ZRotation(-ZAngleOf(q)) * q: the rotation with its turn about z taken off. Rz(ZAngleOf(q)) is
// (0, 0, q.z, q.w) normalised, so no angle is computed.
Quaternionf WithoutZRotation(const Quaternionf& rotation);

void RegisterClass_Rigidbody2D();

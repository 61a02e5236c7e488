// Rigidbody (class 54): a simulated 3D body. It owns one dynamic actor of the physics kit, keeps
// the stored settings (mass, drags, gravity, kinematic state, constraints, detection mode,
// interpolation), pushes them onto the actor, keeps the actor's pose in step with the transform and
// offers forces, velocities, moves and mass properties. Colliders put their shapes on its actor.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/PhysicsManager.h"

struct RootMotionData;

// One per interpolated body, in the manager's interpolation list.
struct InterpolationInfo
{
    OwnedListNode<InterpolationInfo> node;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    class Rigidbody* owner = nullptr;
    // The next interpolation must not blend from the stored pose.
    int32_t disabled = 1;
};

class Rigidbody : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Rigidbody, 54, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum Constraints
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezePosition = 14,
        kFreezeRotation = 0x70,
    };
    enum ForceMode
    {
        kForce = 0,
        kImpulse = 1,
        kVelocityChange = 2,
        kAcceleration = 5,
    };
    enum { kPoseFromTransform = 1 };
    // Awake mode values the body reads: 1 skips pushing the settings, 8 rebuilds the colliders.
    enum { kAwakeKeepsActorSettings = 1, kAwakeRecreatesColliders = 8 };

    explicit Rigidbody(MemoryLabel label);
    ~Rigidbody() override;

    static void InitializeClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int deactivateMode) override;

    void CreateOrUpdateActor(bool active);
    void ReleaseActor(bool recreateColliders);
    void UpdateMassProperties();
    void ApplyConstraints();

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(int interpolation);
    int GetInterpolation() const { return m_Interpolate; }
    bool GetAutoMassProperties() const { return m_AutoMassProperties; }

    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetCenterOfMass() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetInertiaTensor(const Vector3f& inertia);
    Vector3f GetInertiaTensor() const;

    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    bool IsSleeping() const;

    void AddForce(const Vector3f& force, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    void TransformChanged(int changeMask);
    void AnimatorMove(RootMotionData& motion);

    PhysicsKit::RigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    uint32_t GetPoseFlags() const { return m_PoseFlags; }
    InterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    OwnedListNode<Rigidbody>& GetDepthListNode() { return m_DepthListNode; }

    static bool IsUnitQuaternion(const Quaternionf& q);

private:
    void SetPoseFromTransform();
    void MoveKinematicPosition(const Vector3f& position);
    void MoveKinematicRotation(const Quaternionf& rotation);
    PhysicsKit::Pose KinematicTargetOrPose() const;
    // Logs the error a script sees for a rotation that is not unit length.
    bool CheckUnitRotation(const Quaternionf& rotation) const;
    template <class MoveTarget>
    void SetScriptPose(const PhysicsKit::Pose& pose, MoveTarget moveTarget);
    void UpdateInterpolationInfo();
    void UpdateDepthListMembership();
    void PushSettingsToActor();
    void RecreateCollidersOnActor();
    void WakeIfInScene();
    void DistributeSprungMasses() {}
    // The kit's mode and the force as the stored mass makes it.
    PhysicsKit::ForceMode ConvertForceMode(int mode, Vector3f& force) const;

    OwnedListNode<Rigidbody> m_DepthListNode;
    PhysicsKit::RigidDynamic* m_Actor;
    void* m_WheelSet;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene;
    bool m_AutoMassProperties;
    bool m_UseGravity;
    bool m_IsKinematic;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;
    int32_t m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    uint8_t m_Interpolate;
    uint32_t m_PoseFlags;
    InterpolationInfo* m_InterpolationInfo;
};

void RegisterClass_Rigidbody();

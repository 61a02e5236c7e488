// Collider (class 56, abstract): the 3D collision shape of a game object. It owns at most one kit
// shape, put on the actor of the nearest Rigidbody up its hierarchy, else on a static actor of its
// own in the physics manager's scene. The base holds what does not depend on the geometry: the
// stored fields, the choice of actor, the shape flags, the material, the filter words, the
// reactions to layer, message, transform and activation changes, the ignore set and the bounds.
// A kind builds its geometry in Create and hands it to AttachToActor.
#pragma once

#include <algorithm>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class PhysicMaterial;
class Rigidbody;
class Transform;

class Collider : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Collider, 56, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Collider(MemoryLabel label);
    ~Collider() override;

    static void InitializeClass();
    void CleanupOnDestroy() override;

    void Awake(int awakeMode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int deactivateMode) override;

    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    virtual Rigidbody* GetRigidbody() const;
    virtual AABB GetBounds() const;
    // Builds the kind's geometry (cleaning up an existing shape first) and calls AttachToActor.
    virtual void Create(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreateShapeIfNeeded();
    virtual void FetchPoseFromTransform(const Transform& transform, Matrix4x4f& out) const;
    virtual void TransformChanged(int changeMask);
    virtual void UpdateStaticPose();
    // The mesh a mesh collider names, for its messages; null for other kinds.
    virtual Object* GetSharedMeshObject() const { return nullptr; }
    // A capsule kind keeps its height and rebuilds its shape; other kinds ignore it.
    virtual void SetCapsuleHeight(float) {}

    bool GetEnabled() const { return m_Enabled; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    int32_t GetMaterial() const { return m_Material.GetInstanceID(); }
    void AttachToActor(const PhysicsKit::Geometry& geometry, Rigidbody* ignore);
    void CreateShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int collisionDetection,
                     bool suppressCollisions);
    Rigidbody* FindNewAttachedRigidbody(Rigidbody* ignore) const;
    bool GetRelativePose(const Transform& rigidbodyTransform, Matrix4x4f& out) const;
    static void SetLocalPoseAndWake(PhysicsKit::Shape& shape, PhysicsKit::RigidActor& actor, const Matrix4x4f& pose);
    void UpdateRigidbodyMass();
    void UpdateLayer();
    void RecreateIfActive();
    void RecreateIgnoringRigidbody(Rigidbody* body);
    // A binary search by address: the filter asks it on the kit's threads.
    bool IsIgnoring(const Collider* other) const
    {
        return !m_IgnoredColliders.empty() &&
               std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
    }
    // Keeps the relation on both colliders (the engine itself adds no pairs).
    void IgnoreCollision(Collider& other, bool ignore);
    // Ends every ignored pair on both sides.
    void LeaveIgnoredPairs();
    void SetSuppressCollisions(bool suppress);

    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    const std::vector<Collider*>& GetIgnoredColliders() const { return m_IgnoredColliders; }

protected:
    // Shape flags of step 4 of the shape's creation, for the given actor and geometry.
    uint8_t ShapeFlagsFor(uint8_t current, const PhysicsKit::RigidActor& actor, PhysicsKit::GeometryType type) const;
    PhysicsKit::Material& MaterialForShape() const;

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::Shape* m_Shape;
    bool m_IsTrigger;
    bool m_Enabled;
    // Sorted by address.
    std::vector<Collider*> m_IgnoredColliders;
    float m_ContactOffset;
};

void RegisterClass_Collider();

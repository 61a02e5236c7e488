// Collider2D (class 53, abstract): the common part of the 2D collider kinds. It picks the body
// that takes the collider's fixtures (the Rigidbody2D of its own game object, else of the nearest
// ancestor, else the world's static ground body), carries the collider's local points into that
// body's frame, turns the shapes its kind builds into fixtures and keeps them in step with the
// enabled state, the hierarchy, the transform, the material, the trigger flag and the layer.
#pragma once

#include <cmath>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;

class Collider2D : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Collider2D, 53, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    // Effector components would derive from this class; none is registered.
    enum { kEffectorClassID = 248 };

    explicit Collider2D(MemoryLabel label);
    ~Collider2D() override;

    static void InitializeClass();

    void Awake(int awakeMode) override;
    void Reset() override;
    void Deactivate(int deactivateMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the kind's shapes in the body frame (FindBodyAndMatrix) and hands them to AttachShapes.
    virtual void CreateShapes(Rigidbody2D* ignored) = 0;

    // The one path by which fixtures are rebuilt.
    void RecreateFixtures(bool recreating, Rigidbody2D* ignored);
    void DestroyFixtures(bool recreating);
    void CreateIfMissing();
    // The body that takes the fixtures, and the matrix from the collider's local space into that
    // body's frame; null (and the identity) without a world.
    b2Body* FindBodyAndMatrix(Rigidbody2D* ignored, Matrix4x4f& matrix) const;
    // One fixture per shape on body, made with the material's friction and restitution, density 1
    // and the trigger flag; a kind with one shape passes count 1.
    void AttachShapes(const Matrix4x4f& matrix, b2Body* body, const b2Shape* const* shapes, int count);

    // The material's friction and bounciness, else the settings' default material's, else 0.4 and 0.
    void GetFrictionAndBounciness(float& friction, float& bounciness) const;

    void SetMaterial(int32_t materialInstanceID);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    // Writes the material's values into the fixtures without rebuilding them.
    void RefreshMaterial();
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetOffset(const Vector2f& offset);
    const Vector2f& GetOffset() const { return m_Offset; }

    b2Body* GetBody() const;
    Rigidbody2D* GetAttachedRigidbody() const;
    bool OverlapPoint(const Vector2f& point) const;

    void TransformChanged(int mask);
    void LayersChanged();
    void ComponentAdded(Component* component);
    void ComponentRemoved(Component* component);

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    const Matrix4x4f& GetBodyMatrix() const { return m_BodyMatrix; }
    Component* GetEffector() const { return m_Effector; }
    // The world is going away with this collider still holding fixtures.
    void ForgetFixtures();

protected:
    // For the kinds: the game object exists and is active.
    bool CanCreateShapes() const;
    // A shape that the kind refused because its points are not finite or far out of range.
    void ReportUnusableShape() const;
    // Box and circle data of class version 1 stored the offset as "m_Center".
    template<class TransferFunction>
    void TransferFormerCenter(TransferFunction& transfer)
    {
        if (!transfer.IsConvertingRead() || !transfer.IsVersionSmallerOrEqual(1))
            return;
        transfer.Transfer(m_Offset, "m_Center", 0x200000);
        if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
            m_Offset = Vector2f(0.0f, 0.0f);
    }

    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    Vector2f m_Offset;

private:
    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_BodyMatrix;
    Vector3f m_BodyScale;
    Component* m_Effector;
};

// Every enabled Collider2D of the game object and of its active descendants.
void CollectEnabledColliders(GameObject& gameObject, dynamic_array<Collider2D*>& colliders);

void RegisterClass_Collider2D();

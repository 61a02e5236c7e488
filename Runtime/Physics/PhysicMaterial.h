// PhysicMaterial (class 134): friction, bounciness and how two surfaces combine them. Each material
// owns one kit material that colliders hand to their shapes; the physics settings' default
// material is also copied into the kit's first material, which shapes without one use.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace PhysicsKit
{
class Material;
}

class PhysicMaterial : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(PhysicMaterial, 134, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit PhysicMaterial(MemoryLabel label);

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;

    // Writes the values into target, or into the own kit material when target is null.
    void ApplyToPxMaterial(PhysicsKit::Material* target);
    void CopyToDefaultMaterial();
    void ReleaseKitMaterial();

    PhysicsKit::Material* GetKitMaterial() const { return m_PxMaterial; }
    // What the kit is given: bounciness kept to [0, 1].
    float GetClampedBounciness() const;

    Vector3f frictionDirection2;
    int32_t frictionCombine;
    int32_t bounceCombine;
    float dynamicFriction;
    float staticFriction;
    float bounciness;
    float dynamicFriction2;
    float staticFriction2;

private:
    PhysicsKit::Material* m_PxMaterial;
};

// The kit's first material (the default of shapes without their own), or null without a kit.
PhysicsKit::Material* GetDefaultKitMaterial();

void RegisterClass_PhysicMaterial();

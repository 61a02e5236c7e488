// PhysicsMaterial2D (class 62): the friction and bounciness that colliders give their fixtures.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, 62, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit PhysicsMaterial2D(MemoryLabel label);

    void CheckConsistency() override;
    void Reset() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    // Both kept to [0, 100000]. Fixtures made earlier keep their values until their collider
    // rebuilds or refreshes them.
    void SetFriction(float friction);
    void SetBounciness(float bounciness);

private:
    float m_Friction;
    float m_Bounciness;
};

void RegisterClass_PhysicsMaterial2D();

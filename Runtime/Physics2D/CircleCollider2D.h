// CircleCollider2D (class 58): a circle of m_Radius, scaled by the larger of the transform's
// x and y scale, around the collider's offset.
#pragma once

#include "Runtime/Physics2D/Collider2D.h"

class CircleCollider2D : public Collider2D
{
    VELTO_DECLARE_OBJECT_CLASS(CircleCollider2D, 58, Collider2D)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit CircleCollider2D(MemoryLabel label) : Collider2D(label), m_Radius(0.5f) {}

    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* ignored) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    // The radius the fixture has on the current transform.
    float GetScaledRadius() const;

    float m_Radius;
};

void RegisterClass_CircleCollider2D();

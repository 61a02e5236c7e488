// BoxCollider2D (class 61): a rectangle of m_Size around the collider's offset.
#pragma once

#include "Runtime/Physics2D/Collider2D.h"

class BoxCollider2D : public Collider2D
{
    VELTO_DECLARE_OBJECT_CLASS(BoxCollider2D, 61, Collider2D)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit BoxCollider2D(MemoryLabel label) : Collider2D(label), m_Size(1.0f, 1.0f) {}

    void CheckConsistency() override;
    void Reset() override;
    // Sized to the renderer's bounds when the game object has a renderer.
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* ignored) override;

    const Vector2f& GetSize() const { return m_Size; }
    // Kept in range as CheckConsistency does; rebuilds the fixtures.
    void SetSize(const Vector2f& size);

    Vector2f m_Size;
};

void RegisterClass_BoxCollider2D();

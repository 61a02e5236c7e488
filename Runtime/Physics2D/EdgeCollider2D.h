// EdgeCollider2D (class 68): an open line of segments through m_Points; each segment is a
// two-sided edge fixture.
#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Collider2D.h"

class EdgeCollider2D : public Collider2D
{
    VELTO_DECLARE_OBJECT_CLASS(EdgeCollider2D, 68, Collider2D)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit EdgeCollider2D(MemoryLabel label);

    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* ignored) override;

    // Fewer than 2 points: false, nothing changes. Otherwise stores them and rebuilds.
    bool SetPoints(const Vector2f* points, int count);
    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }

    dynamic_array<Vector2f> m_Points;

private:
    void SetDefaultPoints();
};

void RegisterClass_EdgeCollider2D();

// PolygonCollider2D (class 60): one or more closed paths, cut by the tessellator into convex
// pieces of at most 8 corners, one fixture each; a path inside another is a hole.
#pragma once

#include <vector>

#include "Runtime/Graphics/Sprite/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

class b2PolygonShape;

class PolygonCollider2D : public Collider2D
{
    VELTO_DECLARE_OBJECT_CLASS(PolygonCollider2D, 60, Collider2D)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit PolygonCollider2D(MemoryLabel label) : Collider2D(label) {}

    // The regular pentagon of radius 1.
    void Reset() override;
    // The sprite's outline when the game object shows a sprite, else a pentagon over the
    // renderer's bounds, else the unit pentagon.
    void SmartReset() override;
    void CreateShapes(Rigidbody2D* ignored) override;

    Polygon2D& GetPolygon() { return m_Points; }
    const Polygon2D& GetPolygon() const { return m_Points; }
    // count points on the ellipse of radii (rx, ry) around (cx, cy), clockwise from the top.
    void CreateRegularPolygon(int count, bool rebuild, float rx, float ry, float cx, float cy);
    void Recreate() { RecreateFixtures(true, nullptr); }

    // The convex pieces of the paths in the body frame given by matrix (with m_Offset applied).
    void Decompose(const Matrix4x4f& matrix, std::vector<b2PolygonShape>& pieces) const;

private:
    Polygon2D m_Points;
};

// Points within 0.005 of the previous kept point collapse into it.
constexpr float kPolygonWeldDistanceSq = 0.000025f;

void RegisterClass_PolygonCollider2D();

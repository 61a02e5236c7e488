// Ray and Sphere: the small records the intersection tests take.
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Ray
{
public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() = default;
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    // t counts lengths of m_Direction, which is stored without being normalised: with direction
    // (0, 0, 2), t = 3 lies 6 units from the origin. Negative t lies behind it.
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }
};

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius = 0.0f;

    Sphere() = default;
    // The radius is stored as given, with no range check.
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
};

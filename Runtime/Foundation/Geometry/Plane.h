// Plane: normal and distance; a point p is in front (inside) when normal·p + distance ≥ 0.
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Plane
{
public:
    Vector3f normal;
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    const Vector3f& GetNormal() const { return normal; }
    float GetDistance() const { return distance; }
    void SetABCD(float a, float b, float c, float d) { normal.Set(a, b, c); distance = d; }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    bool GetSide(const Vector3f& p) const { return GetDistanceToPoint(p) >= 0.0f; }

    // The plane through the point with the given unit normal.
    void SetNormalAndPosition(const Vector3f& inNormal, const Vector3f& point)
    {
        normal = inNormal;
        distance = -Dot(inNormal, point);
    }
    // Normal = normalize((b − a) × (c − a)); the plane passes through a.
    void Set3Points(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        normal = NormalizeSafe(Cross(b - a, c - a));
        distance = -Dot(normal, a);
    }
    // Scales normal and distance so that the normal has unit length.
    void Normalize()
    {
        float inverseLength = 1.0f / Magnitude(normal);
        normal *= inverseLength;
        distance *= inverseLength;
    }
};

static_assert(sizeof(Plane) == 16, "planes are packed as four floats");

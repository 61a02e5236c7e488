// Script API: Bounds (centre and extents), Rect (minimum corner and size), Ray and Plane, with the
// bytes of the engine's AABB, Rectf, Ray and Plane. The four box queries are internal calls.
#pragma once

#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
// Origin, and a direction normalised when the ray is made.
struct Ray
{
    // ToString copies both vectors into one array of six, origin first.
    Vector3 m_Origin;
    Vector3 m_Direction;

    // Leaves the fields unset in a plain declaration; Ray() with parentheses or braces zeroes
    // them.
    Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction) : m_Origin(origin), m_Direction(Vector3::Normalize(direction)) {}

    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    // Distance is in world lengths because the direction was normalised: origin (1, 0, 0) with
    // direction (0, 0, 5) stores (0, 0, 1), and GetPoint(3) is (1, 0, 3). A negative distance lies
    // behind the origin.
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    Ref<ManagedString> ToString() const
    {
        const float values[6] = {m_Origin.x, m_Origin.y, m_Origin.z, m_Direction.x, m_Direction.y, m_Direction.z};
        return FormatComponents(values, 6, nullptr);
    }
};

// The box from centre - extents to centre + extents; the extents are not kept non-negative.
struct Bounds
{
    Vector3 m_Center;
    // Half the size on each axis; the size accessors double and halve it.
    Vector3 m_Extents;

    Bounds() = default;
    // Takes the full size, not the extents: a size of (2, 4, 6) is stored as (1, 2, 3).
    Bounds(const Vector3& center, const Vector3& size) : m_Center(center), m_Extents(size * 0.5f) {}

    Vector3 get_center() const { return m_Center; }
    // Moves the whole box, since the extents stay as they are.
    void set_center(const Vector3& value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(const Vector3& value) { m_Extents = value; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(const Vector3& value) { m_Extents = value * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    // Keeps the opposite corner where it was. get_max returns a copy made before SetMinMax writes
    // the fields. On one axis, a box from 0 to 4 given a minimum of 2 ends with extent 1 and
    // centre 3.
    void set_min(const Vector3& value) { SetMinMax(value, get_max()); }
    void set_max(const Vector3& value) { SetMinMax(get_min(), value); }
    void SetMinMax(const Vector3& min, const Vector3& max)
    {
        // The extents must be set first, as the centre is measured from min with them. A min above
        // max gives negative extents.
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    // Grows the box just enough to take in the point. On one axis, -1 to 1 with point 3 becomes -1
    // to 3, so centre 1 and extent 2. A zeroed Bounds already holds the origin, so growing from it
    // keeps the origin inside.
    void Encapsulate(const Vector3& point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    void Encapsulate(const Bounds& bounds)
    {
        // Two opposite corners are enough, because the minimum and maximum are taken per axis.
        Encapsulate(bounds.m_Center - bounds.m_Extents);
        Encapsulate(bounds.m_Center + bounds.m_Extents);
    }
    void Expand(float amount)
    {
        // The amount is added to the full size, so each face moves by half of it: 2 turns 0 to 4
        // into -1 to 5. A negative amount shrinks the box and can drive the extents below zero.
        amount *= 0.5f;
        m_Extents = m_Extents + Vector3(amount, amount, amount);
    }
    void Expand(const Vector3& amount) { m_Extents = m_Extents + amount * 0.5f; }
    // Boxes that only touch intersect.
    bool Intersects(const Bounds& b) const
    {
        // The boxes must overlap on all three axes; a gap on one of them is enough for false.
        // Corners are computed once here because the box stores centre and extents.
        const Vector3 min = get_min(), max = get_max(), otherMin = b.get_min(), otherMax = b.get_max();
        return min.x <= otherMax.x && max.x >= otherMin.x && min.y <= otherMax.y && max.y >= otherMin.y &&
               min.z <= otherMax.z && max.z >= otherMin.z;
    }

    bool Contains(const Vector3& point) const { return Internal_Contains(*this, point); }
    float SqrDistance(const Vector3& point) const { return Internal_SqrDistance(*this, point); }
    bool IntersectRay(const Ray& ray) const
    {
        // Exists to satisfy the call's third parameter; its value is dropped.
        float distance;
        return Internal_IntersectRay(ray, *this, distance);
    }
    // The entry distance, negative when the ray starts inside.
    bool IntersectRay(const Ray& ray, float& distance) const { return Internal_IntersectRay(ray, *this, distance); }
    Vector3 ClosestPoint(const Vector3& point) const { return Internal_GetClosestPoint(*this, point); }

    static bool Internal_Contains(const Bounds& bounds, const Vector3& point)
    {
        // The text spells out the same parameters as the function pointer type, so the two must
        // change together. The call answers with an int32_t, which is turned into a bool below.
        static ManagedInternalCall<int32_t (*)(const Bounds&, const Vector3&)> s_Call(
            "VeltoEngine.Bounds::INTERNAL_CALL_Internal_Contains(VeltoEngine.Bounds&,VeltoEngine.Vector3&)");
        return s_Call(bounds, point) != 0;
    }
    static float Internal_SqrDistance(const Bounds& bounds, const Vector3& point)
    {
        static ManagedInternalCall<float (*)(const Bounds&, const Vector3&)> s_Call(
            "VeltoEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance(VeltoEngine.Bounds&,VeltoEngine.Vector3&)");
        return s_Call(bounds, point);
    }
    static bool Internal_IntersectRay(const Ray& ray, const Bounds& bounds, float& distance)
    {
        // Here the ray comes before the box, unlike in the other three queries. Both the pointer
        // type and the text depend on that order.
        static ManagedInternalCall<int32_t (*)(const Ray&, const Bounds&, float&)> s_Call(
            "VeltoEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay(VeltoEngine.Ray&,VeltoEngine.Bounds&,"
            "System.Single&)");
        return s_Call(ray, bounds, distance) != 0;
    }
    static Vector3 Internal_GetClosestPoint(const Bounds& bounds, const Vector3& point)
    {
        static ManagedInternalCall<Vector3 (*)(const Bounds&, const Vector3&)> s_Call(
            "VeltoEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint(VeltoEngine.Bounds&,VeltoEngine.Vector3&)");
        return s_Call(bounds, point);
    }

    bool Equals(Ref<ManagedObject> other) const
    {
        // A null pointer here makes the answer false. The fields are then compared exactly, with
        // NaN equal to NaN.
        const Bounds* b = UnboxedValueOf<Bounds>(other);
        return b && FloatEquals(m_Center.x, b->m_Center.x) && FloatEquals(m_Center.y, b->m_Center.y) &&
               FloatEquals(m_Center.z, b->m_Center.z) && FloatEquals(m_Extents.x, b->m_Extents.x) &&
               FloatEquals(m_Extents.y, b->m_Extents.y) && FloatEquals(m_Extents.z, b->m_Extents.z);
    }
    // The shift keeps the two halves apart: without it, a box whose centre equals its extents
    // would hash to 0.
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2); }
    Ref<ManagedString> ToString() const
    {
        const float values[6] = {m_Center.x, m_Center.y, m_Center.z, m_Extents.x, m_Extents.y, m_Extents.z};
        return FormatComponents(values, 6, nullptr);
    }
};

// Follows the equality of Vector3, while Equals uses FloatEquals on each component.
inline bool operator==(const Bounds& a, const Bounds& b) { return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents; }
inline bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

// The minimum corner and the size, which may be negative.
struct Rect
{
    // ToString reads four floats from m_XMin on, so order and adjacency matter.
    float m_XMin, m_YMin, m_Width, m_Height;

    Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}

    float get_x() const { return m_XMin; }
    // Moves the rectangle and keeps its width, so the right edge moves too.
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    // Derived, not stored; a negative width puts this edge to the left of m_XMin.
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    Vector2 get_position() const { return {m_XMin, m_YMin}; }
    Vector2 get_center() const { return {m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f}; }
    Vector2 get_size() const { return {m_Width, m_Height}; }

    // Half-open: the left and bottom edges are inside, the right and top ones not.
    bool Contains(const Vector2& point) const
    {
        // Of two rectangles sharing an edge, a point on it belongs to one: x = 10 is outside 0 to
        // 10 and inside 10 to 20. A zero or negative width or height contains nothing.
        return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
    }
    // z is ignored.
    bool Contains(const Vector3& point) const { return Contains(Vector2(point.x, point.y)); }

    bool Equals(Ref<ManagedObject> other) const
    {
        const Rect* r = UnboxedValueOf<Rect>(other);
        return r && FloatEquals(m_XMin, r->m_XMin) && FloatEquals(m_YMin, r->m_YMin) && FloatEquals(m_Width, r->m_Width) &&
               FloatEquals(m_Height, r->m_Height);
    }
    int32_t GetHashCode() const
    {
        // Different shifts make the hash depend on which field holds which value.
        return FloatHash(m_XMin) ^ (FloatHash(m_Width) << 2) ^ (FloatHash(m_YMin) >> 2) ^ (FloatHash(m_Height) >> 1);
    }
    Ref<ManagedString> ToString() const { return FormatComponents(&m_XMin, 4, nullptr); }
};

// Exact comparison of the four fields.
inline bool operator==(const Rect& a, const Rect& b)
{
    // NaN fields make this false, whereas Equals treats them as equal.
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

// The points p with normal . p + distance = 0.
struct Plane
{
    Vector3 m_Normal;
    // Signed offset along the normal: the plane y = 5 with normal (0, 1, 0) has distance -5.
    float m_Distance;

    Plane() = default;
    // The distance comes from the normal as given, before it is normalised.
    Plane(const Vector3& inNormal, const Vector3& inPoint)
        : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(inNormal, inPoint))
    {
    }
    // d is stored as given and applies to the unit normal: (0, 2, 0) with -4 is the plane y = 4.
    Plane(const Vector3& inNormal, float d) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(d) {}

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // True when the ray meets the plane ahead of its origin; enter is 0 for a parallel ray.
    bool Raycast(const Ray& ray, float& enter) const
    {
        const float a = Vector3::Dot(ray.m_Direction, m_Normal);
        // Putting origin + t * direction into the plane equation gives t = towards / a.
        const float towards = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
        // Keeps the division below away from zero. A ray lying in the plane counts as parallel
        // too.
        if (Mathf::Approximately(a, 0.0f))
        {
            enter = 0.0f;
            return false;
        }
        // For the plane y = 0 with normal up and a ray from (0, 10, 0) pointing down, a is -1 and
        // towards is -10, so enter is 10. Pointing up gives -10: the answer is false, but enter
        // still holds that value.
        enter = towards / a;
        // Strict, so a ray starting on the plane does not hit it.
        return enter > 0.0f;
    }
};
}

/*
 * Answers segment, ray, point and 3D ray queries by running callback objects over the Box2D world.
 * Raycast and RaycastAll turn a ray into a segment and go through Linecast, which may first ask
 * OverlapPointAll for the colliders around the start and then lets Box2D report crossings.
 * GetRayIntersectionAll uses Linecast on the ray's xy projection to find candidates, then works
 * out the real meeting points from their depths. Both callbacks filter fixtures through
 * AcceptedCollider and merge the fixtures of one collider into one result.
 */
#include "Runtime/Physics2D/PhysicsQuery2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

namespace
{
// Segments shorter than this (squared) cast no ray.
constexpr float kMinSegmentLengthSq = 0x1p-46f;

bool HitsTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings ? settings->m_RaycastsHitTriggers : true;
}

bool StartsInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings ? settings->m_RaycastsStartInColliders : true;
}

// A collider without a game object or transform counts as lying at depth 0.
float ColliderDepth(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->FindTransform() : nullptr;
    return transform ? transform->GetPosition().z : 0.0f;
}

// The fixture's collider when it passes the trigger switch, the mask and the depth range.
Collider2D* AcceptedCollider(b2Fixture* fixture, int layerMask, float minDepth, float maxDepth, bool hitTriggers)
{
    if (fixture->IsSensor() && !hitTriggers)
        return nullptr;
    Collider2D* collider = Box2D::GetCollider(fixture);
    if (collider == nullptr)
        return nullptr;
    const GameObject* gameObject = collider->GetGameObjectPtr();
    // The & 31 keeps the shift within 32 bits, and the unsigned cast lets the top layer bit be
    // tested like the others. For layer 2 the tested bit is 4, which a mask of -5 has clear, so
    // that collider is refused.
    if (gameObject == nullptr || !(uint32_t(layerMask) & (1u << (gameObject->GetLayer() & 31))))
        return nullptr;
    const float z = ColliderDepth(*collider);
    // Both bounds are inclusive: a collider exactly at minDepth or maxDepth passes.
    if (z < minDepth || z > maxDepth)
        return nullptr;
    return collider;
}

// Appends to the caller's array without clearing it, so hits already there take part in the
// merging, the sort and the returned count. It holds a reference to that array, which must outlive
// the query.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(int layerMask, float minDepth, float maxDepth, const Vector2f& start, const Vector2f& end,
                   dynamic_array<RaycastHit2D>& hits)
        : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Start(start), m_End(end),
          m_Hits(hits), m_HitTriggers(HitsTriggers())
    {
    }

    int Run()
    {
        const Vector2f delta = m_End - m_Start;
        // Box2D's ray cast asserts on a segment of zero length. A segment that is too short
        // therefore skips it, and only the pass over colliders around the start can answer.
        const bool longEnough = SqrMagnitude(delta) > kMinSegmentLengthSq;
        if (StartsInColliders())
        {
            dynamic_array<Collider2D*> inside(MemoryLabel::TempAlloc);
            PhysicsQuery2D::OverlapPointAll(m_Start, m_LayerMask, inside, m_MinDepth, m_MaxDepth);
            // No surface is crossed at the start, so the normal simply points back along the
            // segment: a cast towards +x gives (-1, 0). The length test also guards this division.
            const Vector2f normal = longEnough ? -delta / Magnitude(delta) : Vector2f(0.0f, 0.0f);
            for (Collider2D* collider : inside)
            {
                // Distance and fraction keep their initial 0. That sorts these hits ahead of the
                // crossings, and a later report for the same collider cannot replace them, since
                // its fraction is not smaller.
                RaycastHit2D hit;
                hit.centroid = hit.point = m_Start;
                hit.normal = normal;
                hit.collider = collider;
                m_Hits.push_back(hit);
            }
        }
        if (longEnough)
            if (b2World* world = GetBox2DWorld())
            {
                world->RayCast(this, Box2D::ToB2(m_Start), Box2D::ToB2(m_End));
                // Box2D reports fixtures in the order of its tree, not by distance. The stable
                // sort keeps hits of equal fraction in place, so colliders around the start stay
                // in the depth order OverlapPointAll gave them.
                std::stable_sort(m_Hits.begin(), m_Hits.end(),
                                 [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
            }
        return int(m_Hits.size());
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = AcceptedCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_HitTriggers);
        // Returning -1 tells Box2D to ignore this fixture and go on. The 1 returned further down
        // goes on without shortening the ray; returning the fraction instead would lose the
        // farther colliders.
        if (collider == nullptr)
            return -1.0f;
        const Vector2f p = Box2D::FromB2(point);
        const float distance = fraction > 0.0f ? Magnitude(p - m_Start) : 0.0f;
        for (RaycastHit2D& hit : m_Hits)
            if (hit.collider == collider)
            {
                // A collider can own several fixtures, reported in no useful order. If its pieces
                // come in at fractions 0.4 and then 0.15, the one hit kept is the 0.15.
                if (fraction < hit.fraction)
                {
                    hit.centroid = hit.point = p;
                    hit.normal = Box2D::FromB2(normal);
                    hit.distance = distance;
                    hit.fraction = fraction;
                }
                return 1.0f;
            }
        RaycastHit2D hit;
        hit.centroid = hit.point = p;
        hit.normal = Box2D::FromB2(normal);
        hit.distance = distance;
        hit.fraction = fraction;
        hit.collider = collider;
        m_Hits.push_back(hit);
        return 1.0f;
    }

private:
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    Vector2f m_Start;
    Vector2f m_End;
    dynamic_array<RaycastHit2D>& m_Hits;
    bool m_HitTriggers;
};

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        dynamic_array<Collider2D*>& colliders)
        : m_Point(point), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Colliders(colliders),
          m_HitTriggers(HitsTriggers())
    {
    }

    int Run()
    {
        // Unlike the ray query, this one starts from an empty array, so the caller's earlier
        // contents are lost even when there is no world.
        m_Colliders.clear();
        if (b2World* world = GetBox2DWorld())
        {
            b2AABB box;
            // A box of zero size is enough to gather candidates. The tree compares enlarged
            // bounds, so a candidate may still miss the point, and ReportFixture has to test the
            // shape itself.
            box.lowerBound = box.upperBound = Box2D::ToB2(m_Point);
            world->QueryAABB(this, box);
        }
        std::stable_sort(m_Colliders.begin(), m_Colliders.end(),
                         [](const Collider2D* a, const Collider2D* b) { return ColliderDepth(*a) < ColliderDepth(*b); });
        return int(m_Colliders.size());
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = AcceptedCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_HitTriggers);
        // A collider already listed through another fixture is skipped before the costlier shape
        // test. Returning true in every case keeps the query going.
        if (collider == nullptr || std::find(m_Colliders.begin(), m_Colliders.end(), collider) != m_Colliders.end())
            return true;
        if (fixture->TestPoint(Box2D::ToB2(m_Point)))
            m_Colliders.push_back(collider);
        return true;
    }

private:
    Vector2f m_Point;
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    dynamic_array<Collider2D*>& m_Colliders;
    bool m_HitTriggers;
};

// A zero vector, a not-a-number component or a length that overflows gives (0, 0), which turns a
// ray into a query at its origin alone.
Vector2f NormalizedOrZero(const Vector2f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f && std::isfinite(length) ? v / length : Vector2f(0.0f, 0.0f);
}

// The segment of a ray cast; infinite reports whether its fractions read as distances.
Vector2f RayEnd(const Vector2f& origin, const Vector2f& direction, float distance, bool& infinite)
{
    const Vector2f d = NormalizedOrZero(direction);
    infinite = distance == INFINITY;
    // The finite length is chosen before multiplying because 0 * infinity is not a number, which
    // would spoil the end of any ray along an axis.
    const float length = infinite ? PhysicsQuery2D::kInfiniteRayLength : distance;
    Vector2f end = origin + d * length;
    // A distance too large for the end point, or one that is not a number, is replaced by the
    // 100000 length. The infinite flag stays false, so the fractions of such a ray are not
    // rescaled.
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + d * PhysicsQuery2D::kInfiniteRayLength;
    return end;
}
} // namespace

namespace PhysicsQuery2D
{
void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    if (minDepth == -INFINITY)
        minDepth = -FLT_MAX;
    if (maxDepth == INFINITY)
        maxDepth = FLT_MAX;
    // A range of 5 to -5 becomes -5 to 5. Linecast normalizes and its start pass does so again
    // through OverlapPointAll, which is harmless because an ordered range stays ordered.
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, dynamic_array<RaycastHit2D>& hits,
             float minDepth, float maxDepth)
{
    NormalizeDepthRange(minDepth, maxDepth);
    Raycast2DQuery query(layerMask, minDepth, maxDepth, start, end, hits);
    return query.Run();
}

int Raycast(const Vector2f& origin, const Vector2f& direction, int layerMask, RaycastHit2D* hits, int maxHits,
            float distance, float minDepth, float maxDepth)
{
    if (maxHits <= 0)
        return 0;
    bool infinite;
    const Vector2f end = RayEnd(origin, direction, distance, infinite);
    dynamic_array<RaycastHit2D> all(MemoryLabel::TempAlloc);
    Linecast(origin, end, layerMask, all, minDepth, maxDepth);
    const int count = std::min(int(all.size()), maxHits);
    for (int i = 0; i < count; ++i)
    {
        hits[i] = all[uint64_t(i)];
        // On the 100000 long segment a hit 3 units away has a fraction of 0.00003; scaled back it
        // reads 3.
        if (infinite)
            hits[i].fraction *= kInfiniteRayLength;
    }
    return count;
}

int RaycastAll(const Vector2f& origin, const Vector2f& direction, int layerMask, dynamic_array<RaycastHit2D>& hits,
               float distance, float minDepth, float maxDepth)
{
    bool infinite;
    const Vector2f end = RayEnd(origin, direction, distance, infinite);
    hits.clear();
    const int count = Linecast(origin, end, layerMask, hits, minDepth, maxDepth);
    if (infinite)
        for (RaycastHit2D& hit : hits)
            hit.fraction *= kInfiniteRayLength;
    return count;
}

int OverlapPointAll(const Vector2f& point, int layerMask, dynamic_array<Collider2D*>& colliders, float minDepth,
                    float maxDepth)
{
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapPointQuery2D query(point, layerMask, minDepth, maxDepth, colliders);
    return query.Run();
}

// Treats each collider as flat at its world z. Linecast over the ray's xy projection, limited to
// depths between origin.z and endZ, finds the candidates. A ray straight along z projects to a
// single point, so its candidates come only from the pass over colliders around the start.
int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int layerMask,
                          dynamic_array<RaycastHit2D>& hits, float distance)
{
    hits.clear();
    const float length3 = Magnitude(direction);
    const Vector3f d = length3 > 0.0f && std::isfinite(length3) ? direction / length3 : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kInfiniteRayLength : distance;
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const float endZ = origin.z + d.z * length;
    // A ray that does not change depth crosses no collider plane. This return also covers a
    // distance of 0, whose infinite scale is then never used, and the negated test stops
    // not-a-number values.
    if (!(std::fabs(origin.z - endZ) > 0.000001f))
        return 0;
    dynamic_array<RaycastHit2D> found(MemoryLabel::TempAlloc);
    const Vector2f start(origin.x, origin.y);
    if (Linecast(start, start + Vector2f(d.x, d.y) * length, layerMask, found, origin.z, endZ) == 0)
        return 0;
    const bool forward = d.z > 0.0f;
    // Linecast ordered the hits along the xy projection, so they are sorted again by depth:
    // ascending for a ray towards +z, descending otherwise.
    std::stable_sort(found.begin(), found.end(), [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
        const float za = ColliderDepth(*a.collider), zb = ColliderDepth(*b.collider);
        return forward ? za < zb : za > zb;
    });
    for (RaycastHit2D& hit : found)
    {
        // A long ray can pass the earlier depth test with a tiny slope: 0.0000001 over 100000
        // units still moves 0.01. Such a slope is not used as a divisor.
        if (std::fabs(d.z) <= 0.000001f)
            continue;
        // Since d has unit length, t is the distance along the ray. From z = -10 towards +z, a
        // collider at z = 0 gives t = 10. Colliders at the origin's own depth give 0 and are
        // dropped.
        const float t = (ColliderDepth(*hit.collider) - origin.z) / d.z;
        if (!(t > 0.0f))
            continue;
        const Vector2f p(origin.x + t * d.x, origin.y + t * d.y);
        // The projection touched this collider somewhere, but not necessarily at the point where
        // the ray reaches its depth, so that exact point is tested.
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        // Both fields get the same number: the distance itself for an infinite ray, otherwise the
        // share of the given distance, so t = 10 of 20 gives 0.5. The centroid and normal remain
        // those of the flat cast.
        hit.distance = hit.fraction = t * scale;
        hits.push_back(hit);
    }
    return int(hits.size());
}

int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, int layerMask, RaycastHit2D* hits,
                       int maxHits, float distance)
{
    if (maxHits <= 0)
        return 0;
    dynamic_array<RaycastHit2D> all(MemoryLabel::TempAlloc);
    const int count = std::min(GetRayIntersectionAll(origin, direction, layerMask, all, distance), maxHits);
    for (int i = 0; i < count; ++i)
        hits[i] = all[uint64_t(i)];
    return count;
}
} // namespace PhysicsQuery2D

// Ray queries of the 3D scene: the manager's single and all-hits ray casts, the batched segment
// test of the particle collision, and the module's ray interface over them.
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Accepts shapes on the mask's layers, and trigger shapes only while ray casts hit triggers.
class CastFilter : public PhysicsKit::QueryFilterCallback
{
public:
    // The mask becomes unsigned, so -1 turns into 0xFFFFFFFF and accepts all 32 layers.
    CastFilter(int layerMask, bool hitTriggers) : m_LayerMask(uint32_t(layerMask)), m_HitTriggers(hitTriggers) {}
    bool preFilter(const PhysicsKit::Shape& shape) override
    {
        if (!m_HitTriggers && (shape.getFlags() & PhysicsKit::kShapeTrigger))
            return false;
        // The low five bits of word0 are the shape's layer. Masking with 31 keeps the shift below
        // 32, beyond which it would be undefined. Layer 31 with mask 0x80000000 shifts down to 1
        // and passes.
        return (m_LayerMask >> (shape.getQueryFilterData().word0 & 31u)) & 1u;
    }

private:
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Only positive infinity is replaced; negative and NaN distances go to the kit as they are.
float QueryDistance(float distance) { return std::isinf(distance) && distance > 0.0f ? FLT_MAX : distance; }

// Reads through kit.shape without a test, so callers must first make sure that the shape and its
// userData are set.
void FillHit(const PhysicsKit::QueryHit& kit, RaycastHit& hit)
{
    hit.point = FromKit(kit.position);
    hit.normal = FromKit(kit.normal);
    hit.faceIndex = kit.faceIndex;
    hit.distance = kit.distance;
    hit.barycentric = Vector2f(kit.u, kit.v);
    hit.collider = static_cast<Collider*>(kit.shape->userData);
}

constexpr uint32_t kQueryAll = PhysicsKit::kQueryStatic | PhysicsKit::kQueryDynamic;
// Capacity of the hit array on the stack in RaycastAll, and so the most hits that one call can
// return.
constexpr uint32_t kMaxRaycastHits = 128;
// The most shapes one batch considers. The limit is for all segments of the batch together, not
// for each.
constexpr uint32_t kMaxBatchShapes = 256;
} // namespace

// The caller's hit is written only when the result is true; on a miss it keeps its earlier
// contents.
bool PhysicsManager::Raycast(const Ray& ray, RaycastHit& hit, int layerMask, float distance) const
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // A mask of 0 accepts no layer, so the kit is not asked at all.
    if (scene == nullptr || layerMask == 0)
        return false;
    CastFilter filter(layerMask, m_RaycastsHitTriggers);
    PhysicsKit::QueryHit kit;
    if (!scene->raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), QueryDistance(distance), kQueryAll, filter, kit) ||
        kit.shape == nullptr || kit.shape->userData == nullptr)
        return false;
    FillHit(kit, hit);
    return true;
}

// Returns the manager's own list, which the next call overwrites, so callers must copy what they
// want to keep and must not run two calls at once. The hits stay in the order the kit gave them.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, int layerMask, float distance)
{
    // Cleared before the early return, so that a call without a scene does not show the previous
    // call's hits.
    m_RaycastHits.clear();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || layerMask == 0)
        return m_RaycastHits;
    CastFilter filter(layerMask, m_RaycastsHitTriggers);
    PhysicsKit::QueryHit hits[kMaxRaycastHits];
    const uint32_t count = scene->raycastAll(ToKit(ray.m_Origin), ToKit(ray.m_Direction), QueryDistance(distance),
                                             kQueryAll, filter, hits, kMaxRaycastHits);
    m_RaycastHits.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        if (hits[i].shape && hits[i].shape->userData)
        {
            m_RaycastHits.emplace_back();
            FillHit(hits[i], m_RaycastHits.back());
        }
    return m_RaycastHits;
}

namespace
{
// What a batch needs of one shape, worked out once and then reused for each segment: its world
// frame for the ray test and its slightly enlarged world box for the cheap rejection.
struct ShapeBox
{
    PhysicsKit::Shape* shape;
    PhysicsKit::GeometryQuery::ShapeFrame frame;
    Vector3f minimum, maximum;
};

// Boxes that merely touch count as meeting: one ending at x = 1 meets one starting at x = 1.
bool BoxesMeet(const Vector3f& aMin, const Vector3f& aMax, const Vector3f& bMin, const Vector3f& bMax)
{
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y && aMin.z <= bMax.z &&
           aMax.z >= bMin.z;
}

// The batched segment test: one box query around every segment, then one ray per segment and
// overlapping shape. Its state lives on the caller's stack: job workers call it at once.
int BatchRaycast(const ParticleRaySegment* segments, int segmentCount, ParticleRayHit* hits, uint32_t layerMask,
                 bool staticOnly)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || segments == nullptr || hits == nullptr || segmentCount <= 0)
        return 0;
    // A segment along an axis has a box with no thickness in the other two directions; the margin
    // keeps rounding from losing shapes it just touches.
    const Vector3f grow(1e-5f, 1e-5f, 1e-5f);
    Vector3f low = Min(segments[0].start, segments[0].end), high = Max(segments[0].start, segments[0].end);
    for (int i = 1; i < segmentCount; ++i)
    {
        low = Min(low, Min(segments[i].start, segments[i].end));
        high = Max(high, Max(segments[i].start, segments[i].end));
    }
    PhysicsKit::Bounds3 bounds;
    bounds.minimum = ToKit(low - grow);
    bounds.maximum = ToKit(high + grow);
    // Triggers pass this filter whatever the manager's setting says; the collider's own trigger
    // flag drops them further down.
    CastFilter filter(int(layerMask), true);
    PhysicsKit::Shape* shapes[kMaxBatchShapes];
    const uint32_t shapeCount = scene->overlapBounds(
        bounds, staticOnly ? uint32_t(PhysicsKit::kQueryStatic) : kQueryAll, filter, shapes, kMaxBatchShapes);
    if (shapeCount == 0)
        return 0;
    ShapeBox boxes[kMaxBatchShapes];
    for (uint32_t i = 0; i < shapeCount; ++i)
    {
        boxes[i].shape = shapes[i];
        boxes[i].frame = PhysicsKit::GeometryQuery::getShapeWorldFrame(*shapes[i]);
        // The shape's own collision shape gives the box: nothing is made per query.
        const PhysicsKit::Bounds3 world = PhysicsKit::getShapeWorldBounds(*shapes[i]);
        boxes[i].minimum = FromKit(world.minimum) - grow;
        boxes[i].maximum = FromKit(world.maximum) + grow;
    }
    int written = 0;
    for (int s = 0; s < segmentCount; ++s)
    {
        const ParticleRaySegment& segment = segments[s];
        const Vector3f segmentMin = Min(segment.start, segment.end), segmentMax = Max(segment.start, segment.end);
        // A first pass with box comparisons alone, so that a segment far from the shapes costs no
        // square root and no ray test.
        bool any = false;
        for (uint32_t i = 0; i < shapeCount && !any; ++i)
            any = BoxesMeet(segmentMin, segmentMax, boxes[i].minimum, boxes[i].maximum);
        if (!any)
            continue;
        const Vector3f delta = segment.end - segment.start;
        const float length = Magnitude(delta);
        // Guards the division below. Written as a negated comparison so that a NaN length is
        // skipped as well.
        if (!(length > 1e-6f))
            continue;
        const Vector3f direction = delta / length;
        // The segment's box is rebuilt from its middle. From (0, 0, -3) to (0, 0, 3) the length is
        // 6, half is (0, 0, 3), the centre is the origin and the extent is (0.00001, 0.00001,
        // 3.00001).
        const Vector3f half = direction * (0.5f * length);
        const Vector3f centre = segment.start + half;
        const Vector3f extent(std::fabs(half.x) + 1e-5f, std::fabs(half.y) + 1e-5f, std::fabs(half.z) + 1e-5f);
        // A null shape in best means that nothing has been hit yet, which the test after the loop
        // relies on.
        PhysicsKit::QueryHit best;
        float bestSquared = FLT_MAX;
        for (uint32_t i = 0; i < shapeCount; ++i)
        {
            if (!BoxesMeet(centre - extent, centre + extent, boxes[i].minimum, boxes[i].maximum))
                continue;
            PhysicsKit::QueryHit hit;
            // The segment's box met the shape's: the kit skips its own box test.
            if (!PhysicsKit::GeometryQuery::raycastInBox(ToKit(segment.start), ToKit(direction), *boxes[i].shape,
                                                         boxes[i].frame, length, hit))
                continue;
            const Collider* collider = static_cast<const Collider*>(boxes[i].shape->userData);
            // Dropped before the distance comparison, so a trigger in front cannot hide a solid
            // shape behind it.
            if (collider == nullptr || collider->GetIsTrigger())
                continue;
            const float squared = SqrMagnitude(FromKit(hit.position) - segment.start);
            // Squared distances order the hits just as distances would. On a tie the earlier shape
            // in the list stays.
            if (squared < bestSquared)
            {
                bestSquared = squared;
                best = hit;
            }
        }
        if (best.shape == nullptr)
            continue;
        // Not null here, because best is only set from a shape whose collider passed the test
        // above.
        const Collider* collider = static_cast<const Collider*>(best.shape->userData);
        const Rigidbody* body = collider->GetRigidbody();
        // Hits are packed, not placed by segment: if segments 0 and 2 of three hit, they fill
        // hits[0] and hits[1] and the result is 2. The array still needs room for segmentCount
        // entries, as each segment may hit.
        ParticleRayHit& out = hits[written++];
        out.segmentIndex = s;
        out.point = FromKit(best.position);
        out.normal = FromKit(best.normal);
        out.colliderInstanceID = collider->GetInstanceID();
        out.rigidBodyOrColliderInstanceID = body ? body->GetInstanceID() : collider->GetInstanceID();
    }
    return written;
}

// The module's ray interface over the manager's queries.
class PhysXRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) override
    {
        // The manager takes the mask before the distance, the reverse of this interface. Both are
        // numbers that convert silently, so a swapped pair would still compile.
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager && manager->Raycast(ray, hit, layerMask, distance);
    }
    void RaycastAll(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit>& hits) override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager == nullptr)
            return;
        // Appends copies and does not clear the caller's array, so earlier entries remain.
        for (const RaycastHit& hit : manager->RaycastAll(ray, layerMask, distance))
            hits.push_back(hit);
    }
    GameObject* GetHitGameObject(const RaycastHit& hit) override
    {
        const Collider* collider = static_cast<const Collider*>(hit.collider);
        if (collider == nullptr)
            return nullptr;
        // A collider that belongs to a body reports the body's game object, which may differ from
        // the one holding the collider.
        if (const Rigidbody* body = collider->GetRigidbody())
            return body->GetGameObjectPtr();
        return collider->GetGameObjectPtr();
    }
    // Skips the manager's shared hit list, which is what lets several threads call it at once.
    int Intersect(const ParticleRaySegment* segments, int count, ParticleRayHit* hits, uint32_t layerMask,
                  bool staticOnly) override
    {
        return BatchRaycast(segments, count, hits, layerMask, staticOnly);
    }
};

PhysXRaycast* g_Raycast = nullptr;
} // namespace

void PhysicsManager::CreateRaycastInterface()
{
    if (g_Raycast == nullptr)
        g_Raycast = new PhysXRaycast();
    SetIRaycast(g_Raycast);
}

void PhysicsManager::DestroyRaycastInterface()
{
    // Taken out of the slot before the delete, and only if it is still this object, so no caller
    // gets a dangling pointer.
    if (GetIRaycast() == g_Raycast)
        SetIRaycast(nullptr);
    delete g_Raycast;
    g_Raycast = nullptr;
}

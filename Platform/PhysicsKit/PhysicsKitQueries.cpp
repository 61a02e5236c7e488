// Scene queries over Bullet's single-shape ray test. Each query walks the scene's actors and their
// shapes, skips shapes whose world box the ray misses, and asks Bullet for the shape's hits; nothing
// is written anywhere but the caller's stack, so queries from several threads do not meet.
#include <cfloat>
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
// Far enough for any scene single precision can hold, near enough that the ray's end is finite.
constexpr float kLongestRay = 1e7f;

// The nearest hit at a positive distance of one ray on one shape.
struct NearestPositiveHit : btCollisionWorld::RayResultCallback
{
    float length;
    float bestFraction = 2.0f;
    btVector3 normal;
    int triangle = -1;
    explicit NearestPositiveHit(float rayLength) : length(rayLength) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // A ray that starts inside reports fraction 0: that is no hit.
        if (!(result.m_hitFraction * length > 0.0f) || result.m_hitFraction >= bestFraction)
            return m_closestHitFraction;
        bestFraction = result.m_hitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return result.m_hitFraction;
    }
};

float ClampedLength(float distance)
{
    if (!(distance > 0.0f))
        return 0.0f;
    return distance > kLongestRay ? kLongestRay : distance;
}

bool RayMeetsBox(const btVector3& from, const btVector3& direction, float length, const btVector3& minimum,
                 const btVector3& maximum)
{
    float enter = 0.0f, leave = length;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = direction[axis];
        if (std::fabs(d) < 1e-12f)
        {
            if (from[axis] < minimum[axis] || from[axis] > maximum[axis])
                return false;
            continue;
        }
        float t0 = (minimum[axis] - from[axis]) / d;
        float t1 = (maximum[axis] - from[axis]) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = t0 > enter ? t0 : enter;
        leave = t1 < leave ? t1 : leave;
        if (enter > leave)
            return false;
    }
    return true;
}

bool ActorSelected(const ActorState& actor, uint32_t queryFlags)
{
    return (actor.IsDynamic() ? (queryFlags & kQueryDynamic) : (queryFlags & kQueryStatic)) != 0;
}

btTransform ShapeWorldTransform(const ShapeState& shape)
{
    return ActorPoseOf(*shape.actor) * ToBt(shape.localPose);
}

// Where a ray enters and leaves a box, within [0, length].
bool RaySpanInBox(const btVector3& from, const btVector3& direction, float length, const btVector3& minimum,
                  const btVector3& maximum, float& enter, float& leave)
{
    enter = 0.0f;
    leave = length;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = direction[axis];
        if (std::fabs(d) < 1e-12f)
        {
            if (!(from[axis] >= minimum[axis] && from[axis] <= maximum[axis]))
                return false;
            continue;
        }
        float t0 = (minimum[axis] - from[axis]) / d;
        float t1 = (maximum[axis] - from[axis]) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = t0 > enter ? t0 : enter;
        leave = t1 < leave ? t1 : leave;
        if (!(enter <= leave))
            return false;
    }
    return true;
}

// Bullet walks a terrain's cells from the ray's start to its end, outside the grid too, and a
// long ray meets a cell's edge with the rounding of its length: the ray is cut to the grid's box
// first (with half a cell and the rounding of its start to spare), so the walk crosses little
// more than the grid's cells and starts near the surface.
bool ClipRayToHeightField(const Geometry& geometry, const btTransform& world, const btVector3& from,
                          const btVector3& direction, float length, float& enter, float& leave)
{
    const HeightField& field = *geometry.heightField;
    const float cell = std::fmin(geometry.rowScale, geometry.columnScale);
    int16_t lowest, highest;
    HeightFieldRange(field, lowest, highest);
    const btVector3 maximum(float(field.getNbRows() - 1) * geometry.rowScale, float(highest) * geometry.heightScale,
                            float(field.getNbColumns() - 1) * geometry.columnScale);
    const btVector3 minimum(0.0f, float(lowest) * geometry.heightScale, 0.0f);
    const btVector3 localFrom = world.invXform(from);
    const btVector3 localDirection = world.getBasis().transpose() * direction;
    const float spare = 0.5f * cell + 1e-6f * (from.length() + length);
    const btVector3 slack(0.5f * cell, spare, 0.5f * cell);
    if (!RaySpanInBox(localFrom, localDirection, length, minimum - slack, maximum + slack, enter, leave))
        return false;
    enter = enter > spare ? enter - spare : 0.0f;
    leave = leave + spare < length ? leave + spare : length;
    return true;
}

// The weights of corners 1 and 2 of the point in the triangle (the point is the triangle's
// (1 - u - v) c0 + u c1 + v c2); 0, 0 for a triangle without area.
void Barycentric(const btVector3& point, const btVector3 (&corners)[3], float& u, float& v)
{
    const btVector3 e0 = corners[1] - corners[0], e1 = corners[2] - corners[0], d = point - corners[0];
    const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = d.dot(e0), d21 = d.dot(e1);
    const float denominator = d00 * d11 - d01 * d01;
    if (!(std::fabs(denominator) > 0.0f))
    {
        u = v = 0.0f;
        return;
    }
    u = (d11 * d20 - d01 * d21) / denominator;
    v = (d00 * d21 - d01 * d20) / denominator;
}

bool RayOnShape(const btVector3& rayFrom, const btVector3& direction, float rayLength, const ShapeState& shape,
                const btTransform& world, QueryHit& hit, bool testBox = true)
{
    if (shape.collisionShape == nullptr || shape.actor == nullptr || shape.actor->body == nullptr)
        return false;
    if (testBox)
    {
        btVector3 minimum, maximum;
        shape.collisionShape->getAabb(world, minimum, maximum);
        if (!RayMeetsBox(rayFrom, direction, rayLength, minimum, maximum))
            return false;
    }
    btVector3 from = rayFrom;
    float length = rayLength, skipped = 0.0f;
    if (shape.geometry.type == kGeometryHeightField)
    {
        float enter, leave;
        if (!ClipRayToHeightField(shape.geometry, world, rayFrom, direction, rayLength, enter, leave))
            return false;
        from = rayFrom + direction * enter;
        length = leave - enter;
        skipped = enter;
        if (!(length > 0.0f))
            return false;
    }
    const btVector3 to = from + direction * length;
    NearestPositiveHit result(length);
    btTransform fromTransform, toTransform;
    fromTransform.setIdentity();
    toTransform.setIdentity();
    fromTransform.setOrigin(from);
    toTransform.setOrigin(to);
    btCollisionWorld::rayTestSingle(fromTransform, toTransform, shape.actor->body, shape.collisionShape, world, result);
    if (result.bestFraction > 1.0f)
        return false;
    hit.shape = shape.shape;
    hit.actor = static_cast<RigidActor*>(shape.actor->actor);
    hit.distance = skipped + result.bestFraction * length;
    hit.position = FromBt(rayFrom + direction * hit.distance);
    hit.normal = FromBt(result.normal.safeNormalize());
    hit.faceIndex = -1;
    hit.u = hit.v = 0.0f;
    btVector3 corners[3];
    if (shape.geometry.type == kGeometryTriangleMesh && result.triangle >= 0 &&
        TriangleCornersOf(*shape.geometry.triangleMesh, result.triangle, corners))
    {
        const uint32_t* remap = shape.geometry.triangleMesh->getTrianglesRemap();
        hit.faceIndex = remap ? int32_t(remap[result.triangle]) : result.triangle;
        const btVector3 scale = ToBt(shape.geometry.scale);
        for (btVector3& corner : corners)
            corner = world * (corner * scale);
        Barycentric(rayFrom + direction * hit.distance, corners, hit.u, hit.v);
    }
    else if (shape.geometry.type == kGeometryHeightField)
    {
        // The terrain's triangle is the one under the hit point; its face stays -1.
        const Geometry& g = shape.geometry;
        const btVector3 local = world.invXform(rayFrom + direction * hit.distance);
        const btVector3 scale(g.rowScale, g.heightScale, g.columnScale);
        if (g.rowScale != 0.0f && g.columnScale != 0.0f &&
            HeightFieldTriangleAt(*g.heightField, local.x() / g.rowScale, local.z() / g.columnScale, corners))
        {
            for (btVector3& corner : corners)
                corner = world * (corner * scale);
            Barycentric(rayFrom + direction * hit.distance, corners, hit.u, hit.v);
        }
    }
    return true;
}

template<class Visit>
void ForEachQueryShape(const SceneState& scene, uint32_t queryFlags, QueryFilterCallback& filter, Visit visit)
{
    for (ActorState* actor : scene.actors)
    {
        if (actor == nullptr || !ActorSelected(*actor, queryFlags))
            continue;
        for (ShapeState* shape : actor->shapes)
            if (shape && shape->shape && filter.preFilter(*shape->shape))
                if (!visit(*shape))
                    return;
    }
}
} // namespace

namespace
{
// The broad phase's tree walked down the ray within reach (which shrinks as hits are found), on
// the caller's stack: no allocation and nothing shared, so workers may walk it at once.
template<class Leaf>
void WalkRay(const btDbvtNode* node, const btVector3& from, const btVector3& direction, const float& reach, Leaf& leaf)
{
    if (node == nullptr || !RayMeetsBox(from, direction, reach, node->volume.Mins(), node->volume.Maxs()))
        return;
    if (node->isleaf())
    {
        leaf(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(node->data)->m_clientObject));
        return;
    }
    WalkRay(node->childs[0], from, direction, reach, leaf);
    WalkRay(node->childs[1], from, direction, reach, leaf);
}

// Whether every shape of the actor sits in a broad-phase object: its solid shapes in its body's,
// its triggers in their own (added together with the body).
bool AllShapesListed(const ActorState& actor)
{
    return actor.body && actor.body->getBroadphaseHandle() &&
           actor.shapes.size() == actor.solidShapes.size() + size_t(actor.triggerCount);
}

bool ShapeListed(const ActorState& actor, const ShapeState& shape)
{
    if (shape.IsTrigger())
        return shape.triggerObject && shape.triggerObject->getBroadphaseHandle();
    if (!actor.body || !actor.body->getBroadphaseHandle())
        return false;
    for (const ShapeState* solid : actor.solidShapes)
        if (solid == &shape)
            return true;
    return false;
}
} // namespace

bool Scene::raycast(const Vec3& origin, const Vec3& unitDirection, float distance, uint32_t queryFlags,
                    QueryFilterCallback& filter, QueryHit& hit) const
{
    const float length = ClampedLength(distance);
    if (length <= 0.0f || !IsFinite(origin) || !IsFinite(unitDirection))
        return false;
    const btVector3 from = ToBt(origin), direction = ToBt(unitDirection);
    bool found = false;
    float reach = length;
    auto test = [&](const ShapeState& shape) {
        if (shape.shape == nullptr || !filter.preFilter(*shape.shape))
            return;
        QueryHit candidate;
        // Equal distances keep the shape met first.
        if (RayOnShape(from, direction, reach, shape, ShapeWorldTransform(shape), candidate) &&
            (!found || candidate.distance < hit.distance))
        {
            hit = candidate;
            found = true;
            reach = candidate.distance;
        }
    };
    // Candidates from the broad phase's two trees (moving and resting objects).
    auto leaf = [&](const btCollisionObject* object) {
        const ObjectInfo* info = static_cast<const ObjectInfo*>(object->getUserPointer());
        if (info == nullptr || info->actor == nullptr || info->actor->scene != m_State ||
            !ActorSelected(*info->actor, queryFlags))
            return;
        if (info->triggerShape)
            test(*info->triggerShape);
        else
            for (const ShapeState* shape : info->actor->solidShapes)
                test(*shape);
    };
    if (const btDbvtBroadphase* broadphase = m_State->broadphase)
        for (const btDbvt& tree : broadphase->m_sets)
            WalkRay(tree.m_root, from, direction, reach, leaf);
    // Shapes no broad-phase object holds (scene-query-only shapes), counted as the actors enter.
    for (ActorState* actor : m_State->actors)
    {
        if (m_State->looseActors == 0)
            break;
        if (actor == nullptr || !ActorSelected(*actor, queryFlags) || AllShapesListed(*actor))
            continue;
        for (ShapeState* shape : actor->shapes)
            if (shape && !ShapeListed(*actor, *shape))
                test(*shape);
    }
    return found;
}

uint32_t Scene::raycastAll(const Vec3& origin, const Vec3& unitDirection, float distance, uint32_t queryFlags,
                           QueryFilterCallback& filter, QueryHit* hits, uint32_t maxHits) const
{
    const float length = ClampedLength(distance);
    if (length <= 0.0f || maxHits == 0 || !IsFinite(origin) || !IsFinite(unitDirection))
        return 0;
    const btVector3 from = ToBt(origin), direction = ToBt(unitDirection);
    uint32_t count = 0;
    ForEachQueryShape(*m_State, queryFlags, filter, [&](const ShapeState& shape) {
        if (RayOnShape(from, direction, length, shape, ShapeWorldTransform(shape), hits[count]))
            ++count;
        return count < maxHits;
    });
    return count;
}

uint32_t Scene::overlapBounds(const Bounds3& bounds, uint32_t queryFlags, QueryFilterCallback& filter,
                              Shape** shapes, uint32_t maxShapes) const
{
    if (maxShapes == 0 || !IsFinite(bounds.minimum) || !IsFinite(bounds.maximum))
        return 0;
    const btVector3 low = ToBt(bounds.minimum), high = ToBt(bounds.maximum);
    uint32_t count = 0;
    ForEachQueryShape(*m_State, queryFlags, filter, [&](const ShapeState& shape) {
        if (shape.collisionShape == nullptr)
            return true;
        btVector3 minimum, maximum;
        shape.collisionShape->getAabb(ShapeWorldTransform(shape), minimum, maximum);
        if (TestAabbAgainstAabb2(low, high, minimum, maximum))
            shapes[count++] = shape.shape;
        return count < maxShapes;
    });
    return count;
}

Pose getShapeGlobalPose(const Shape& shape) { return FromBt(ShapeWorldTransform(shape.state())); }

Bounds3 getShapeWorldBounds(const Shape& shape)
{
    Bounds3 bounds;
    const ShapeState& state = shape.state();
    if (state.collisionShape == nullptr || state.actor == nullptr)
        return bounds;
    btVector3 minimum, maximum;
    state.collisionShape->getAabb(ShapeWorldTransform(state), minimum, maximum);
    bounds.minimum = FromBt(minimum);
    bounds.maximum = FromBt(maximum);
    return bounds;
}

namespace GeometryQuery
{
bool raycast(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, const Pose& worldPose, float distance,
             QueryHit& hit)
{
    const float length = ClampedLength(distance);
    if (length <= 0.0f || !IsFinite(origin) || !IsFinite(unitDirection) || !IsFinite(worldPose))
        return false;
    return RayOnShape(ToBt(origin), ToBt(unitDirection), length, shape.state(), ToBt(worldPose), hit);
}

ShapeFrame getShapeWorldFrame(const Shape& shape)
{
    ShapeFrame frame;
    if (shape.state().actor == nullptr)
        return frame;
    const btTransform world = ShapeWorldTransform(shape.state());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            frame.basis[row * 3 + column] = world.getBasis()[row][column];
    frame.origin = FromBt(world.getOrigin());
    return frame;
}

bool raycastInBox(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, const ShapeFrame& frame,
                  float distance, QueryHit& hit)
{
    const float length = ClampedLength(distance);
    if (length <= 0.0f || !IsFinite(origin) || !IsFinite(unitDirection))
        return false;
    const float* b = frame.basis;
    const btTransform world(btMatrix3x3(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]), ToBt(frame.origin));
    return RayOnShape(ToBt(origin), ToBt(unitDirection), length, shape.state(), world, hit, false);
}
} // namespace GeometryQuery
} // namespace PhysicsKit

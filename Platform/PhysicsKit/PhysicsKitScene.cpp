// The kit's scene over a btDiscreteDynamicsWorld: actors enter and leave the world, the filter
// shader is asked for each new pair of collision objects (the answer is kept in the pair), the
// near callback skips suppressed pairs, the contact-added callback combines the two materials, and
// a step runs as one task whose end gathers the touching pairs into contact and trigger events.
#include <cmath>
#include <thread>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
// Group and mask of the broad phase keep static and kinematic objects apart, as the library does.
class FilteringPairCache : public btHashedOverlappingPairCache
{
};

namespace
{
// The user pointer is cast unchecked, so an object put in the world must carry either an
// ObjectInfo or null there.
const ObjectInfo* InfoOf(const btCollisionObject* object)
{
    return static_cast<const ObjectInfo*>(object->getUserPointer());
}

// These two geometry types report triangles rather than a child index in their contact points,
// which is why ShapeOfPoint has to search for them by position.
bool IsConcave(const ShapeState& shape)
{
    return shape.geometry.type == kGeometryTriangleMesh || shape.geometry.type == kGeometryHeightField;
}

// The solid shape of a body a contact point belongs to. A convex child leaves its child index in
// the point (part -1); a triangle mesh or height field writes its part and triangle over it, so
// the point names the concave shape whose world box holds it.
const ShapeState* ShapeOfPoint(const ObjectInfo& info, const btCollisionObject& object, int part, int index,
                               const btVector3& point)
{
    // A trigger object stands for exactly one shape, so neither part nor index matters. Otherwise
    // the object is the actor's body and the answer comes from its solid shapes.
    if (info.triggerShape)
        return info.triggerShape;
    const KitVector<ShapeState*>& shapes = info.actor->solidShapes;
    // Null makes GatherEvents pass over the manifold.
    if (shapes.empty())
        return nullptr;
    // With three solid shapes and part -1, index 2 picks shapes[2], while index 7 or -1 falls back
    // to shapes[0]. A lone shape takes this path for a mesh too, where a triangle index past the
    // list also ends at shapes[0].
    if (part < 0 || shapes.size() == 1)
        return index >= 0 && size_t(index) < shapes.size() ? shapes[size_t(index)] : shapes[0];
    const ShapeState* concave = nullptr;
    const btTransform body = object.getWorldTransform();
    const btCompoundShape* compound = info.actor->compound;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        if (!IsConcave(*shapes[i]))
            continue;
        // Remembers the first concave shape as the answer for a point that no concave box holds.
        concave = concave ? concave : shapes[i];
        // The search relies on child i of the compound being solid shape i. Without a compound, or
        // past its last child, there is no child transform to build a box from.
        if (compound == nullptr || int(i) >= compound->getNumChildShapes())
            continue;
        // The box is taken in world space, body transform times child transform, because the
        // contact point is in world space.
        btVector3 minimum, maximum;
        shapes[i]->collisionShape->getAabb(body * compound->getChildTransform(int(i)), minimum, maximum);
        // A contact point can lie slightly off the surface, and a flat mesh has a very thin box.
        // Widening by 0.05 on each side lets a box whose lowest y is 0 still hold a point at y
        // -0.03.
        const btVector3 slack(0.05f, 0.05f, 0.05f);
        if (TestPointAgainstAabb2(minimum - slack, maximum + slack, point))
            return shapes[i];
    }
    return concave ? concave : shapes[0];
}

// Different actors only, and never two trigger objects.
struct OverlapFilter : public btOverlapFilterCallback
{
    // Consulted by the pair cache before it creates a pair, so a refused pair never reaches the
    // near callback or the filter shader.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        // Both directions must agree. Static and kinematic objects carry a mask without the static
        // bit, so two of them never form a pair.
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        const ObjectInfo* a = InfoOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
        const ObjectInfo* b = InfoOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
        // Objects without an ObjectInfo are refused here, which is why the near callback and
        // GatherEvents can use InfoOf without a null check. The actor comparison keeps a body from
        // meeting its own trigger objects.
        if (a == nullptr || b == nullptr || a->actor == b->actor)
            return false;
        return !(a->triggerShape && b->triggerShape);
    }
};
OverlapFilter g_OverlapFilter;

// The shader's answer is asked once per pair and kept in the pair; a pair the shader suppressed
// makes no contacts.
void FilteringNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // The library sets this field to 0 in a new pair and RefilterObject sets it back to 0. A
    // missing kPairFiltered bit therefore means the shader has yet to be asked.
    uint32_t answer = uint32_t(pair.m_internalTmpValue);
    if ((answer & kPairFiltered) == 0)
    {
        const ObjectInfo* info0 = InfoOf(a);
        // Either object would do to reach the scene, since both are in the same world. The actor's
        // scene pointer must be set by then, which Scene::addActor does before it adds the
        // objects.
        answer = info0->actor->scene->FilterObjects(*a, *b);
        pair.m_internalTmpValue = int(answer);
    }
    // Returning before the default callback means no collision algorithm is run for the pair and
    // no manifold appears for it.
    if (answer & kPairSuppressed)
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Finds the shape whose material counts for a contact. An index outside the solid shapes falls
// back to the first one; the result is null for an object without info or a body without solid
// shapes, and Combine then uses its defaults.
const ShapeState* SolidShapeAt(const btCollisionObjectWrapper* wrapper, int index)
{
    const ObjectInfo* info = InfoOf(wrapper->getCollisionObject());
    if (info == nullptr)
        return nullptr;
    if (info->triggerShape)
        return info->triggerShape;
    const KitVector<ShapeState*>& solids = info->actor->solidShapes;
    if (index >= 0 && size_t(index) < solids.size())
        return solids[size_t(index)];
    return solids.empty() ? nullptr : solids[0];
}

// Combines the first material of each shape, for friction or for restitution. If either shape is
// null or has no material, the result is a friction of 0.5 or a restitution of 0, whatever the
// other side holds.
float Combine(const ShapeState* a, const ShapeState* b, bool friction)
{
    const Material* ma = a && !a->materials.empty() ? a->materials[0] : nullptr;
    const Material* mb = b && !b->materials.empty() ? b->materials[0] : nullptr;
    if (ma == nullptr || mb == nullptr)
        return friction ? 0.5f : 0.0f;
    if (friction)
        return CombineMaterialValues(ma->getDynamicFriction(), ma->getFrictionCombineMode(), mb->getDynamicFriction(),
                                     mb->getFrictionCombineMode());
    return CombineMaterialValues(ma->getRestitution(), ma->getRestitutionCombineMode(), mb->getRestitution(),
                                 mb->getRestitutionCombineMode());
}

// The four combine modes, in place of the library's product of the two frictions.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                      const btCollisionObjectWrapper* wrapper1, int, int index1)
{
    const ShapeState* a = SolidShapeAt(wrapper0, index0);
    const ShapeState* b = SolidShapeAt(wrapper1, index1);
    // The library has already stored its own combined values in the point when it calls back, so
    // these writes replace them before the solver reads the point.
    point.m_combinedFriction = Combine(a, b, true);
    point.m_combinedRestitution = Combine(a, b, false);
    return true;
}

// Pointers are compared as integers, because the built-in < on pointers to unrelated objects has
// no specified result.
uint64_t SortKey(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// Puts the lower address first, so (a, b) and (b, a) find the same entry in the touching map. The
// records follow this order, not the manifold's.
ObjectPairKey KeyOf(const btCollisionObject* a, const btCollisionObject* b)
{
    return SortKey(a) < SortKey(b) ? ObjectPairKey{a, b} : ObjectPairKey{b, a};
}

// The event records of a touching pair, trigger side first for a trigger.
TriggerPair TriggerEventOf(const TouchRecord& record, uint16_t status)
{
    TriggerPair trigger;
    // triggerSide is 0 or 1, so 1 - t is the other side: with t = 1 the trigger is shapes[1] and
    // the other shape is shapes[0].
    const int t = record.triggerSide;
    trigger.triggerShape = record.shapes[t];
    trigger.triggerActor = record.actors[t];
    trigger.otherShape = record.shapes[1 - t];
    trigger.otherActor = record.actors[1 - t];
    trigger.status = status;
    return trigger;
}

// Copies both sides in the record's order and adds no contact points; GatherEvents fills those in
// afterwards when the pair asked for them.
PendingContact ContactEventOf(const TouchRecord& record, uint16_t events)
{
    PendingContact contact;
    contact.header.actors[0] = record.actors[0];
    contact.header.actors[1] = record.actors[1];
    contact.pair.shapes[0] = record.shapes[0];
    contact.pair.shapes[1] = record.shapes[1];
    contact.pair.events = events;
    return contact;
}
} // namespace

// Builds the attribute bits handed to the filter shader. A kinematic actor gets the dynamic bit
// and the kinematic bit together, and the kinematic bit is never set for a static one.
uint32_t FilterAttributesOf(const ShapeState& shape)
{
    uint32_t attributes = shape.actor->IsDynamic() ? kFilterRigidDynamic : kFilterRigidStatic;
    if (shape.actor->IsDynamic() && shape.actor->IsKinematic())
        attributes |= kFilterKinematic;
    if (shape.IsTrigger())
        attributes |= kFilterTrigger;
    return attributes;
}

// ---------------------------------------------------------------------------------------------
// Scene descriptor

SceneDesc::SceneDesc(const TolerancesScale& scale)
    : gravity(0.0f, 0.0f, 0.0f), meshContactMargin(0.01f * scale.length),
      contactCorrelationDistance(0.025f * scale.length), bounceThresholdVelocity(0.2f * scale.speed),
      frictionOffsetThreshold(0.04f * scale.length), wakeCounterResetValue(20.0f * 0.02f)
{
}

bool SceneDesc::isValid() const
{
    // The finite checks also turn away NaN. The wake value must be above 0 because it becomes the
    // library's deactivation time, and shader data is required only when its size is not 0.
    return filterShader != nullptr && cpuDispatcher != nullptr && IsFinite(gravity) &&
           std::isfinite(bounceThresholdVelocity) && bounceThresholdVelocity >= 0.0f &&
           std::isfinite(wakeCounterResetValue) && wakeCounterResetValue > 0.0f &&
           (filterShaderDataSize == 0 || filterShaderData != nullptr);
}

// ---------------------------------------------------------------------------------------------
// Scene state

SceneState::SceneState(Physics& physics_, const SceneDesc& desc_)
    : physics(&physics_), desc(desc_), taskManager(desc_.cpuDispatcher)
{
    // Each object is handed to those built after it, so the order matters here and is reversed in
    // the destructor.
    configuration = new btDefaultCollisionConfiguration();
    dispatcher = new btCollisionDispatcher(configuration);
    dispatcher->setNearCallback(&FilteringNearCallback);
    pairCache = new FilteringPairCache();
    // The filter has no state of its own, so one global instance serves the pair cache of every
    // scene.
    pairCache->setOverlapFilterCallback(&g_OverlapFilter);
    // A broad phase that is given a pair cache does not own it, so the destructor deletes the
    // cache separately.
    broadphase = new btDbvtBroadphase(pairCache);
    solver = new btSequentialImpulseConstraintSolver();
    world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration);
    world->setGravity(ToBt(desc.gravity));
    world->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    callback = desc.simulationEventCallback;
    stepTask.scene = this;
    // This hook is a global of the library, not a member of the world. It is called only for
    // contacts where at least one object has the custom material flag, which AddActorObjects sets
    // on bodies.
    gContactAddedCallback = &CombineMaterials;
    // Bodies fall asleep after resting this long.
    gDeactivationTime = desc.wakeCounterResetValue;
}

SceneState::~SceneState()
{
    // The world goes first because its destructor still uses the broad phase and the dispatcher to
    // clear the pairs of objects left in it. The others follow in reverse order of creation.
    delete world;
    delete solver;
    delete broadphase;
    delete pairCache;
    delete dispatcher;
    delete configuration;
}

// Asks the shader about every shape pair of the two objects and packs the result into one word for
// m_internalTmpValue. If either object has no shapes, no pair is kept and the answer is
// suppressed.
uint32_t SceneState::FilterObjects(const btCollisionObject& a, const btCollisionObject& b) const
{
    const ObjectInfo* infoA = InfoOf(&a);
    const ObjectInfo* infoB = InfoOf(&b);
    // A trigger object is treated as a list of one, so the loops below need no special case for
    // it.
    ShapeState* const* shapesA = infoA->triggerShape ? &infoA->triggerShape : infoA->actor->solidShapes.data();
    const size_t countA = infoA->triggerShape ? 1 : infoA->actor->solidShapes.size();
    ShapeState* const* shapesB = infoB->triggerShape ? &infoB->triggerShape : infoB->actor->solidShapes.data();
    const size_t countB = infoB->triggerShape ? 1 : infoB->actor->solidShapes.size();
    // A body's solid shapes meet the other side together: the pair is kept when any shape pair
    // is, with the flags of all kept shape pairs.
    uint32_t flags = 0;
    bool kept = false;
    for (size_t i = 0; i < countA; ++i)
        for (size_t j = 0; j < countB; ++j)
        {
            // Reset for each call, so flags the shader wrote for a rejected shape pair never leak
            // into the result. If shape 0 is killed and shape 1 is kept with touch-found, the
            // object pair is kept with touch-found alone.
            uint16_t pairFlags = 0;
            const uint16_t answer = desc.filterShader(FilterAttributesOf(*shapesA[i]), shapesA[i]->simulationFilter,
                                                      FilterAttributesOf(*shapesB[j]), shapesB[j]->simulationFilter,
                                                      pairFlags, desc.filterShaderData, desc.filterShaderDataSize);
            if (answer & (kFilterKill | kFilterSuppress))
                continue;
            kept = true;
            flags |= pairFlags;
        }
    // kPairFiltered is set even when no flag was granted, because a stored 0 would look like a new
    // pair and the shader would be asked again on every step.
    uint32_t packed = kPairFiltered | (flags & kPairFlagsMask);
    if (!kept)
        packed |= kPairSuppressed;
    if (infoA->triggerShape || infoB->triggerShape)
        packed |= kPairTriggerPair;
    return packed;
}

// Forgets the stored answers of all pairs with this object, so the near callback asks the shader
// again at the next step. The touching records stay; if the new answer suppresses a pair, the next
// GatherEvents finds no manifold for it and ends the touch.
void SceneState::RefilterObject(btCollisionObject* object)
{
    // An object without a proxy is not in the broad phase and so has no pairs.
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    if (proxy == nullptr)
        return;
    btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        // Cleaning frees the pair's algorithm and manifolds but leaves the pair in the array, so
        // the index loop stays valid.
        btBroadphasePair& pair = pairs[i];
        if (pair.m_pProxy0 != proxy && pair.m_pProxy1 != proxy)
            continue;
        // The contacts made under the old answer go with it.
        pairCache->cleanOverlappingPair(pair, dispatcher);
        pair.m_internalTmpValue = 0;
    }
}

// Puts the actor's body and its trigger objects into the world. RemoveActorObjects is the
// counterpart, and the two must stay matched for the looseActors count to hold.
void SceneState::AddActorObjects(ActorState& actor)
{
    btRigidBody* body = actor.body;
    // Without this flag the library would not call CombineMaterials, and contacts of the body
    // would keep the library's own friction and restitution.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    world->addRigidBody(body);
    // The world gives every body its gravity; ours may have it off.
    if (actor.actorFlags & kActorDisableGravity)
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    // The triggers must be at the actor's current pose before they are added, since the broad
    // phase takes its first box from the object's transform.
    UpdateTriggerPoses(actor);
    // Trigger objects get the group and mask the library gives a body of the same kind, so a
    // trigger on a static or kinematic actor pairs only with moving objects.
    const bool staticSide = !actor.IsDynamic() || actor.IsKinematic();
    const int group = staticSide ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
    const int mask = staticSide ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter)
                                : btBroadphaseProxy::AllFilter;
    for (ShapeState* shape : actor.shapes)
        if (shape->triggerObject)
            world->addCollisionObject(shape->triggerObject, group, mask);
    // Solid shapes ride in the body's object and triggers in their own; any other shape does not.
    actor.looseInScene = actor.shapes.size() != actor.solidShapes.size() + size_t(actor.triggerCount);
    // With three shapes, one solid and one trigger, 3 differs from 1 + 1 and the actor counts as
    // loose. The flag is stored so that removal takes back exactly what was added here, even if
    // the shape list has changed since.
    looseActors += actor.looseInScene ? 1 : 0;
}

void SceneState::RemoveActorObjects(ActorState& actor, const ShapeState* removedShape, bool actorRemoved)
{
    // Clearing the flag right after the subtraction keeps a second call from lowering the count
    // twice.
    looseActors -= actor.looseInScene ? 1 : 0;
    actor.looseInScene = false;
    for (ShapeState* shape : actor.shapes)
        if (shape->triggerObject && shape->triggerObject->getBroadphaseHandle())
        {
            // Records are ended while the objects are still known, because the touching map is
            // keyed by their addresses. The removed shape is passed on only to the trigger object
            // that stands for it.
            EndPairsOf(shape->triggerObject, shape == removedShape ? shape : nullptr, actorRemoved);
            world->removeCollisionObject(shape->triggerObject);
        }
    EndPairsOf(actor.body, removedShape, actorRemoved);
    world->removeRigidBody(actor.body);
}

// Ends every recorded touch of one object, queues the touch-lost events that were asked for and
// marks in them what was removed. removedShape may be null when no single shape is leaving.
void SceneState::EndPairsOf(const btCollisionObject* object, const ShapeState* removedShape, bool actorRemoved)
{
    for (auto it = touching.begin(); it != touching.end();)
    {
        if (it->first.a != object && it->first.b != object)
        {
            ++it;
            continue;
        }
        const TouchRecord& record = it->second;
        // Key and record share one order, so this side also indexes record.shapes. If the removed
        // actor's object is key.b, side is 1 and the event carries kRemovedActor1 and
        // kRemovedShape1.
        const int side = it->first.a == object ? 0 : 1;
        const bool shapeGone = removedShape && record.shapes[side] == removedShape->shape;
        if (record.trigger)
        {
            if (record.pairFlags & kPairNotifyTouchLost)
            {
                TriggerPair trigger = TriggerEventOf(record, kPairNotifyTouchLost);
                if (shapeGone || actorRemoved)
                    trigger.flags |= side == record.triggerSide ? kRemovedTriggerShape : kRemovedOtherShape;
                pendingTriggers.push_back(trigger);
            }
        }
        else if (record.pairFlags & kPairNotifyTouchLost)
        {
            PendingContact contact = ContactEventOf(record, kPairNotifyTouchLost);
            if (actorRemoved)
                contact.header.flags |= side == 0 ? kRemovedActor0 : kRemovedActor1;
            if (shapeGone || actorRemoved)
                contact.pair.flags |= side == 0 ? kRemovedShape0 : kRemovedShape1;
            pendingContacts.push_back(contact);
        }
        // Erased last, because record refers into the map entry; erase then gives the next valid
        // position.
        it = touching.erase(it);
    }
}

// Runs on the thread that picks the step's task.
void SceneState::StepTask::run() { scene->RunStep(); }

void SceneState::RunStep()
{
    // Kinematic bodies head for their targets; triggers follow their actors.
    for (ActorState* actor : actors)
    {
        if (actor->IsDynamic() && actor->IsKinematic() && actor->hasKinematicTarget)
        {
            // The body is moved before the step so that the library sees the new pose during it,
            // and a forced activation keeps a sleeping body from being left out.
            actor->body->setWorldTransform(BodyTransformOf(*actor, ToBt(actor->kinematicTarget)));
            actor->body->activate(true);
        }
        UpdateTriggerPoses(*actor);
    }
    // A step of 0 seconds moves no bodies, joints or cloths, yet targets are still consumed and
    // events still gathered.
    if (stepTime > 0.0f)
    {
        PrepareJoints(*this, stepTime);
        // With a maximum of 0 substeps the library does not divide the time into fixed substeps
        // but advances once by the time given, so an elapsed time of 0.02 is one step of 0.02.
        world->stepSimulation(stepTime, 0, stepTime);
        GatherJointBreaks(*this);
        for (ActorState* cloth : cloths)
            StepCloth(*cloth->cloth, stepTime, desc.gravity);
    }
    for (ActorState* actor : actors)
        if (actor->hasKinematicTarget)
        {
            // A target holds for a single step. Zeroing the velocities keeps the speed of this
            // move from staying on the body afterwards.
            actor->hasKinematicTarget = false;
            if (actor->IsKinematic())
                actor->body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f)), actor->body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
    GatherEvents();
}

void SceneState::StepTask::release()
{
    // The store to stepDone comes last: once a waiting thread sees it, that thread may start the
    // next step or delete the scene state, and this task is a member of it. The release order
    // makes the step's results visible to the acquire load in checkResults.
    LightCpuTask::release();
    scene->stepDone.store(true, std::memory_order_release);
}

// Works as mark and sweep over the touching map: all records are unmarked, each manifold with a
// touching point marks or creates its record, and records left unmarked have stopped touching and
// are erased.
void SceneState::GatherEvents()
{
    for (auto& entry : touching)
        entry.second.seen = false;
    // The library keeps contacts for shapes that are near but still apart. With a length scale of
    // 1 the limit is 0.01, so a distance of 0.004 or any penetration (a negative distance) counts,
    // and 0.02 does not.
    const float touchDistance = 0.01f * physics->getTolerancesScale().length;
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        int touchingPoints = 0;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
            if (manifold->getContactPoint(p).getDistance() <= touchDistance)
                ++touchingPoints;
        if (touchingPoints == 0)
            continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        // The shader's answer lives in the broad phase pair, so it has to be looked up again from
        // the two proxies.
        btBroadphasePair* pair = pairCache->findPair(const_cast<btBroadphaseProxy*>(a->getBroadphaseHandle()),
                                                     const_cast<btBroadphaseProxy*>(b->getBroadphaseHandle()));
        if (pair == nullptr)
            continue;
        const uint32_t answer = uint32_t(pair->m_internalTmpValue);
        // Only a pair with a stored answer that keeps it may raise events.
        if ((answer & kPairFiltered) == 0 || (answer & kPairSuppressed))
            continue;
        const ObjectPairKey key = KeyOf(a, b);
        // The manifold's order need not be the key's. When key.a is the manifold's second body,
        // everything taken from the manifold has to be swapped to match the record.
        const bool flipped = key.a != a;
        const btManifoldPoint& first = manifold->getContactPoint(0);
        const ShapeState* shapeA = nullptr;
        const ShapeState* shapeB = nullptr;
        shapeA = ShapeOfPoint(*InfoOf(a), *a, first.m_partId0, first.m_index0, first.getPositionWorldOnA());
        shapeB = ShapeOfPoint(*InfoOf(b), *b, first.m_partId1, first.m_index1, first.getPositionWorldOnB());
        if (shapeA == nullptr || shapeB == nullptr)
            continue;
        if (flipped)
            std::swap(shapeA, shapeB);
        auto found = touching.find(key);
        // Read before touching[key] below, which creates the record and would make every touch
        // look old.
        const bool isNew = found == touching.end();
        TouchRecord& record = touching[key];
        record.seen = true;
        // Shapes and flags are refreshed on each step, so a later touch-lost event reports those
        // of the last step in which the pair touched.
        record.pairFlags = uint16_t(answer & kPairFlagsMask);
        record.trigger = (answer & kPairTriggerPair) != 0;
        record.shapes[0] = shapeA->shape;
        record.shapes[1] = shapeB->shape;
        record.actors[0] = static_cast<RigidActor*>(shapeA->actor->actor);
        record.actors[1] = static_cast<RigidActor*>(shapeB->actor->actor);
        // Has meaning only when record.trigger is set; for a solid pair it is 1 and is not read.
        record.triggerSide = shapeA->IsTrigger() ? 0 : 1;
        if (record.trigger)
        {
            // Triggers report the start and the end of a touch. A touch that merely goes on
            // updates the record and queues nothing.
            if (isNew && (record.pairFlags & kPairNotifyTouchFound))
            {
                pendingTriggers.push_back(TriggerEventOf(record, kPairNotifyTouchFound));
            }
            continue;
        }
        // The first step of a touch is reported as found and later ones as persisting, each only
        // if the shader asked for that event.
        const uint16_t event = isNew ? kPairNotifyTouchFound : kPairNotifyTouchPersists;
        if ((record.pairFlags & event) == 0)
            continue;
        PendingContact contact = ContactEventOf(record, event);
        // Points beyond the touch distance are skipped without using a slot, and copying stops at
        // kMaxPoints.
        if (record.pairFlags & kPairNotifyContactPoints)
            for (int p = 0; p < manifold->getNumContacts() && contact.pair.contactCount < ContactPair::kMaxPoints; ++p)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                if (point.getDistance() > touchDistance)
                    continue;
                ContactPairPoint& out = contact.pair.points[contact.pair.contactCount++];
                // The position is always the one on the event's second shape: the manifold's B
                // side normally, its A side when flipped.
                out.position = FromBt(flipped ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
                // Pointing from the second shape towards the first.
                out.normal = FromBt(flipped ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
                out.separation = point.getDistance();
                out.impulse = FromBt(point.m_normalWorldOnB * point.getAppliedImpulse());
            }
        pendingContacts.push_back(contact);
    }
    for (auto it = touching.begin(); it != touching.end();)
    {
        if (it->second.seen)
        {
            ++it;
            continue;
        }
        // These records had no touching manifold in this step. The event is built from the stored
        // record, as there is no contact left to read.
        const TouchRecord& record = it->second;
        if (record.pairFlags & kPairNotifyTouchLost)
        {
            if (record.trigger)
                pendingTriggers.push_back(TriggerEventOf(record, kPairNotifyTouchLost));
            else
                pendingContacts.push_back(ContactEventOf(record, kPairNotifyTouchLost));
        }
        it = touching.erase(it);
    }
}

void SceneState::DeliverEvents()
{
    KitVector<PendingContact> contacts;
    KitVector<TriggerPair> triggers;
    // The lists are swapped out before any callback runs. A callback that removes an actor can
    // queue new events without disturbing the loops below, and those go out with the next fetch.
    // With no callback set, the events are dropped.
    contacts.swap(pendingContacts);
    triggers.swap(pendingTriggers);
    KitVector<ConstraintInfo> breaks;
    breaks.swap(pendingBreaks);
    if (callback)
    {
        if (!breaks.empty())
            callback->onConstraintBreak(breaks.data(), uint32_t(breaks.size()));
        // Joint breaks go first, then contacts one pair per call, then all triggers in a single
        // call.
        for (const PendingContact& contact : contacts)
            callback->onContact(contact.header, &contact.pair, 1);
        if (!triggers.empty())
            callback->onTrigger(triggers.data(), uint32_t(triggers.size()));
    }
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene* Physics::createScene(const SceneDesc& desc)
{
    // Rejecting here matters because the state's constructor and the step use the dispatcher and
    // the shader without checking them.
    if (!desc.isValid())
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__,
                            "Physics::createScene: the scene descriptor is not valid");
        return nullptr;
    }
    SceneState* state = KitNew<SceneState>(*this, desc);
    if (state == nullptr)
        return nullptr;
    // Built in place in kit memory, so Scene::release must call the destructor by hand and return
    // the memory with KitFree.
    Scene* scene = new (KitAllocate(sizeof(Scene))) Scene(state);
    state->scene = scene;
    ++m_SceneCount;
    return scene;
}

uint32_t Physics::getNbScenes() const { return m_SceneCount; }

void Scene::release()
{
    // Waits for a running step and fetches it, which still delivers its events. The loops below
    // depend on this: removeActor refuses to work while the scene simulates, so the lists would
    // never become empty.
    checkResults(true);
    if (m_State->simulating.load(std::memory_order_acquire))
        fetchResults(true);
    while (!m_State->actors.empty())
        removeActor(*m_State->actors.back()->actor, false);
    while (!m_State->cloths.empty())
        removeActor(*m_State->cloths.back()->actor, false);
    DetachAllJoints(*m_State);
    // Removing the actors may have queued touch-lost events; they are discarded instead of being
    // delivered.
    m_State->pendingContacts.clear();
    m_State->pendingTriggers.clear();
    // Taken before the state is deleted, since the scene count is reached through it.
    Physics& physics = *m_State->physics;
    KitDelete(m_State);
    --physics.m_SceneCount;
    this->~Scene();
    KitFree(this);
}

void Scene::setGravity(const Vec3& gravity)
{
    if (!IsFinite(gravity))
    {
        KIT_ERROR(kInvalidParameter, "Scene::setGravity: the vector is not finite");
        return;
    }
    // The copy in desc is not just for the getter: RunStep passes it to the cloths, which are not
    // in the library's world.
    m_State->desc.gravity = gravity;
    m_State->world->setGravity(ToBt(gravity));
    // Setting the world's gravity also writes it into the bodies, so those with gravity switched
    // off need their zero back.
    for (ActorState* actor : m_State->actors)
        if (actor->IsDynamic() && (actor->actorFlags & kActorDisableGravity))
            actor->body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
}

Vec3 Scene::getGravity() const { return m_State->desc.gravity; }

void Scene::setBounceThresholdVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
    {
        KIT_ERROR(kInvalidParameter, "Scene::setBounceThresholdVelocity: the value must be a finite number not below 0");
        return;
    }
    // The solver reads its own copy, so both values must change together.
    m_State->desc.bounceThresholdVelocity = velocity;
    m_State->world->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

float Scene::getBounceThresholdVelocity() const { return m_State->desc.bounceThresholdVelocity; }

void Scene::setSimulationEventCallback(SimulationEventCallback* callback, uint32_t client)
{
    if (client != 0)
    {
        KIT_ERROR(kInvalidParameter, "Scene::setSimulationEventCallback: only client 0 exists");
        return;
    }
    m_State->callback = callback;
}

SimulationEventCallback* Scene::getSimulationEventCallback(uint32_t client) const
{
    return client == 0 ? m_State->callback : nullptr;
}

uint32_t Scene::getFlags() const { return m_State->desc.flags; }
float Scene::getWakeCounterResetValue() const { return m_State->desc.wakeCounterResetValue; }
const SceneDesc& Scene::getDesc() const { return m_State->desc; }
CpuDispatcher* Scene::getCpuDispatcher() const { return m_State->desc.cpuDispatcher; }
TaskManager* Scene::getTaskManager() const { return &m_State->taskManager; }
Physics& Scene::getPhysics() const { return *m_State->physics; }
btDiscreteDynamicsWorld* Scene::getLibraryWorld() const { return m_State->world; }
bool Scene::isSimulating() const { return m_State->simulating.load(std::memory_order_acquire); }

void Scene::addActor(Actor& actor)
{
    ActorState& state = actor.state();
    if (isSimulating())
    {
        KIT_ERROR(kInvalidOperation, "Scene::addActor: not allowed while the scene simulates");
        return;
    }
    if (state.scene != nullptr)
    {
        KIT_ERROR(kInvalidOperation, "Scene::addActor: the actor is in a scene already");
        return;
    }
    // Set before the objects are added, because the near callback reaches the filter shader
    // through this pointer.
    state.scene = m_State;
    state.everInScene = true;
    if (state.IsCloth())
    {
        // Cloths are kept in a list of their own and stepped by StepCloth; they get no collision
        // objects here.
        m_State->cloths.push_back(&state);
        return;
    }
    m_State->actors.push_back(&state);
    m_State->AddActorObjects(state);
}

void Scene::removeActor(Actor& actor, bool wakeOnLostTouch)
{
    ActorState& state = actor.state();
    // The scene check comes first, so an actor of another scene, or of none, is reported as such
    // even during a step.
    if (state.scene != m_State)
    {
        KIT_ERROR(kInvalidOperation, "Scene::removeActor: the actor is not in this scene");
        return;
    }
    if (isSimulating())
    {
        KIT_ERROR(kInvalidOperation, "Scene::removeActor: not allowed while the scene simulates");
        return;
    }
    if (state.IsCloth())
    {
        state.scene = nullptr;
        KitVector<ActorState*>& cloths = m_State->cloths;
        for (size_t i = 0; i < cloths.size(); ++i)
            if (cloths[i] == &state)
            {
                // Erasing keeps the order of the remaining cloths, unlike the swap used for rigid
                // actors below.
                cloths.erase(cloths.begin() + long(i));
                break;
            }
        return;
    }
    // Joints are let go while the body is still in the world.
    DetachJointsOf(*m_State, state);
    // Bodies that rested on this one start moving again.
    if (wakeOnLostTouch)
        for (auto& entry : m_State->touching)
            if (InfoOf(entry.first.a)->actor == &state || InfoOf(entry.first.b)->actor == &state)
                for (const btCollisionObject* object : {entry.first.a, entry.first.b})
                    if (InfoOf(object)->actor != &state)
                        const_cast<btCollisionObject*>(object)->activate(true);
    m_State->RemoveActorObjects(state, nullptr, true);
    state.scene = nullptr;
    KitVector<ActorState*>& actors = m_State->actors;
    for (size_t i = 0; i < actors.size(); ++i)
        if (actors[i] == &state)
        {
            // The last actor takes the freed place, so removal changes the order. A caller that
            // pages through getActors should not remove actors between two pages.
            actors[i] = actors.back();
            actors.pop_back();
            break;
        }
}

uint32_t Scene::getNbActors(uint32_t types) const
{
    uint32_t count = 0;
    for (ActorState* actor : m_State->actors)
        if (types & (actor->IsDynamic() ? kSelectRigidDynamic : kSelectRigidStatic))
            ++count;
    if (types & kSelectCloth)
        count += uint32_t(m_State->cloths.size());
    return count;
}

// Rigid actors come first and cloths after them, numbered as one sequence of matching actors. The
// return value is the number written, which may be less than bufferSize.
uint32_t Scene::getActors(uint32_t types, Actor** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0, seen = 0;
    for (ActorState* actor : m_State->actors)
    {
        if ((types & (actor->IsDynamic() ? kSelectRigidDynamic : kSelectRigidStatic)) == 0)
            continue;
        // seen counts matches even before the start index. With startIndex 2, bufferSize 2 and
        // five matches, the third and fourth are written.
        if (seen++ >= startIndex && written < bufferSize)
            buffer[written++] = actor->actor;
    }
    if (types & kSelectCloth)
        for (ActorState* actor : m_State->cloths)
            if (seen++ >= startIndex && written < bufferSize)
                buffer[written++] = actor->actor;
    return written;
}

// Starts one step and returns without waiting for it. Each successful call needs a fetchResults
// that returns true before the next one is accepted.
bool Scene::simulate(float elapsedTime, BaseTask* completion, void*, uint32_t, bool)
{
    if (!std::isfinite(elapsedTime) || elapsedTime < 0.0f)
    {
        KIT_ERROR(kInvalidParameter, "Scene::simulate: the elapsed time must be a finite number not below 0");
        return false;
    }
    if (isSimulating())
    {
        KIT_ERROR(kInvalidOperation, "Scene::simulate: the previous step has not been fetched");
        return false;
    }
    // Everything the step reads is written before the task is handed over, since it may then run
    // on another thread. stepDone is cleared before simulating is set, or checkResults could take
    // the previous step's end for this one's.
    m_State->stepTime = elapsedTime;
    m_State->stepDone.store(false, std::memory_order_release);
    m_State->simulating.store(true, std::memory_order_release);
    SceneState::StepTask& task = m_State->stepTask;
    task.setContinuation(m_State->taskManager, completion);
    task.removeReference();
    return true;
}

// True means there is nothing to wait for, which includes the case of no step having been started.
// With block set, it yields in a loop until the task has finished.
bool Scene::checkResults(bool block)
{
    if (!isSimulating())
        return true;
    while (!m_State->stepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool Scene::fetchResults(bool block, uint32_t* errorState)
{
    if (errorState)
        *errorState = 0;
    // With no step running there is nothing to fetch, so the result is false although checkResults
    // would return true.
    if (!isSimulating())
        return false;
    if (!checkResults(block))
        return false;
    // Cleared before the events go out, so a callback may add or remove actors, which is refused
    // while the scene simulates.
    m_State->simulating.store(false, std::memory_order_release);
    m_State->DeliverEvents();
    // Comes after the delivery because the events carry pointers to actors and shapes.
    EmptyGraveyard();
    return true;
}

void Scene::resetFiltering(Actor& actor)
{
    ActorState& state = actor.state();
    if (state.scene != m_State)
        return;
    // The body and each trigger object have their own broad phase pairs, so each has to be
    // refiltered separately.
    m_State->RefilterObject(state.body);
    for (ShapeState* shape : state.shapes)
        if (shape->triggerObject)
            m_State->RefilterObject(shape->triggerObject);
}
} // namespace PhysicsKit

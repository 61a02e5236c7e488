// The kit's actors and shapes over Bullet bodies: a body's solid shapes are the children of its
// compound shape (placed in the centre-of-mass frame), each trigger shape is a collision object of
// its own without contact response that follows its actor, and the mass properties, flags,
// velocities, forces and kinematic targets map onto the library's body.
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
ShapeState* g_BuriedShapes = nullptr;
ActorState* g_BuriedActors = nullptr;
ActorState* g_LiveActors = nullptr;

bool CheckFinite(const Vec3& v, const char* what)
{
    if (IsFinite(v))
        return true;
    KIT_ERROR(kInvalidParameter, "%s: the vector is not finite", what);
    return false;
}

bool CheckFinite(const Pose& p, const char* what)
{
    if (IsFinite(p))
        return true;
    KIT_ERROR(kInvalidParameter, "%s: the pose is not finite", what);
    return false;
}

bool CheckFinite(float v, const char* what)
{
    if (std::isfinite(v))
        return true;
    KIT_ERROR(kInvalidParameter, "%s: the value is not finite", what);
    return false;
}

// A pose whose rotation is made unit (a finite, non-zero quaternion), as the library needs.
btTransform Normalised(const Pose& pose)
{
    btQuaternion q = ToBt(pose.q);
    const btScalar length = q.length();
    q = length > 0.0f ? q / length : btQuaternion::getIdentity();
    return btTransform(q, ToBt(pose.p));
}

bool IsSolid(const ActorState& actor, const ShapeState& shape)
{
    if ((shape.flags & kShapeSimulation) == 0 || shape.IsTrigger())
        return false;
    // The library collides triangle meshes and height fields only as fixed geometry.
    const bool meshLike = shape.geometry.type == kGeometryTriangleMesh || shape.geometry.type == kGeometryHeightField;
    return !(actor.IsDynamic() && !actor.IsKinematic() && meshLike);
}

// Takes the actor out of its scene's world around a change of its collision objects.
template<class Change>
void ChangeCollision(ActorState& actor, const ShapeState* removedShape, Change change)
{
    SceneState* scene = actor.scene;
    if (scene)
        scene->RemoveActorObjects(actor, removedShape, false);
    change();
    RebuildActorCollision(actor);
    if (scene)
        scene->AddActorObjects(actor);
}

void ApplyMassToBody(ActorState& actor)
{
    if (!actor.IsDynamic())
        return;
    btRigidBody* body = actor.body;
    if (actor.IsKinematic())
        body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    else
        body->setMassProps(actor.mass, ToBt(actor.inertia));
    body->updateInertiaTensor();
}

void ApplyKinematicState(ActorState& actor)
{
    btRigidBody* body = actor.body;
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (actor.IsKinematic())
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    ApplyMassToBody(actor);
    if (actor.IsKinematic())
        body->setActivationState(DISABLE_DEACTIVATION);
    else
        body->forceActivationState(ACTIVE_TAG);
}

void ApplyCCD(ActorState& actor)
{
    btRigidBody* body = actor.body;
    const bool enabled = (actor.rigidBodyFlags & kRigidBodyEnableCCD) != 0 && actor.scene &&
                         (actor.scene->desc.flags & kSceneEnableCCD);
    btVector3 centre;
    btScalar radius = 0.0f;
    body->getCollisionShape()->getBoundingSphere(centre, radius);
    body->setCcdMotionThreshold(enabled ? 0.5f * radius : 0.0f);
    body->setCcdSweptSphereRadius(enabled ? 0.5f * radius : 0.0f);
}

// The public actor, its record and the library's body share one block, so a call that goes from
// one to the next stays within a few cache lines.
struct ActorBlock
{
    alignas(16) unsigned char actor[sizeof(RigidDynamic) > sizeof(RigidStatic) ? sizeof(RigidDynamic) : sizeof(RigidStatic)];
    alignas(16) unsigned char state[sizeof(ActorState)];
    alignas(16) unsigned char body[sizeof(btRigidBody)];
};

ActorState* MakeActorState(Physics& physics, ActorType type, const Pose& pose)
{
    ActorBlock* block = static_cast<ActorBlock*>(KitAllocate(sizeof(ActorBlock)));
    if (block == nullptr)
        return nullptr;
    ActorState* state = new (block->state) ActorState();
    state->type = type;
    if (type == kActorRigidDynamic)
        state->actor = new (block->actor) RigidDynamic(state);
    else
        state->actor = new (block->actor) RigidStatic(state);
    state->physics = &physics;
    state->bodyInfo.actor = state;
    state->emptyShape = new btEmptyShape();
    const bool dynamic = type == kActorRigidDynamic;
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? state->mass : 0.0f, nullptr, state->emptyShape,
                                                  dynamic ? ToBt(state->inertia) : btVector3(0.0f, 0.0f, 0.0f));
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = dynamic ? state->angularDamping : 0.0f;
    info.m_friction = 0.5f;
    info.m_restitution = 0.0f;
    state->body = new (block->body) btRigidBody(info);
    state->body->setUserPointer(&state->bodyInfo);
    state->body->setWorldTransform(Normalised(pose));
    state->body->setInterpolationWorldTransform(state->body->getWorldTransform());
    const float sleep = std::sqrt(2.0f * state->sleepThreshold);
    state->body->setSleepingThresholds(sleep, sleep);
    state->nextLive = g_LiveActors;
    if (g_LiveActors)
        g_LiveActors->prevLive = state;
    g_LiveActors = state;
    return state;
}

void FreeShapeLibraryObjects(ShapeState& shape)
{
    delete shape.triggerObject;
    shape.triggerObject = nullptr;
    DestroyCollisionShape(shape.collisionShape);
    shape.collisionShape = nullptr;
    for (Material* material : shape.materials)
        MaterialAccess::RemoveReference(*material);
    shape.materials.clear();
    if (shape.geometry.triangleMesh)
        shape.geometry.triangleMesh->release();
    shape.geometry.triangleMesh = nullptr;
    if (shape.geometry.convexMesh)
        shape.geometry.convexMesh->release();
    shape.geometry.convexMesh = nullptr;
    if (shape.geometry.heightField)
        shape.geometry.heightField->release();
    shape.geometry.heightField = nullptr;
}
} // namespace

btTransform BodyTransformOf(const ActorState& actor, const btTransform& actorPose)
{
    return actor.IsDynamic() && !actor.cmassIdentity ? actorPose * ToBt(actor.cmassLocalPose) : actorPose;
}

btTransform ActorPoseOf(const ActorState& actor)
{
    const btTransform& body = actor.body->getWorldTransform();
    return actor.IsDynamic() && !actor.cmassIdentity ? body * ToBt(actor.cmassLocalPose).inverse() : body;
}

void RebuildActorCollision(ActorState& actor)
{
    delete actor.compound;
    actor.compound = nullptr;
    actor.solidShapes.clear();
    actor.triggerCount = 0;
    const btTransform toMassFrame = actor.IsDynamic() ? ToBt(actor.cmassLocalPose).inverse() : btTransform::getIdentity();
    for (ShapeState* shape : actor.shapes)
    {
        if (IsSolid(actor, *shape))
        {
            if (actor.compound == nullptr)
                actor.compound = new btCompoundShape(true, int(actor.shapes.size()));
            actor.compound->addChildShape(toMassFrame * ToBt(shape->localPose), shape->collisionShape);
            actor.solidShapes.push_back(shape);
        }
        if (shape->IsTrigger())
            ++actor.triggerCount;
        if (shape->IsTrigger() && shape->triggerObject == nullptr)
        {
            shape->triggerObject = new btCollisionObject();
            shape->triggerObject->setCollisionShape(shape->collisionShape);
            shape->triggerObject->setCollisionFlags(shape->triggerObject->getCollisionFlags() |
                                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
            shape->triggerInfo.actor = &actor;
            shape->triggerInfo.triggerShape = shape;
            shape->triggerObject->setUserPointer(&shape->triggerInfo);
        }
        else if (!shape->IsTrigger() && shape->triggerObject)
        {
            delete shape->triggerObject;
            shape->triggerObject = nullptr;
        }
    }
    actor.body->setCollisionShape(BodyShapeOf(actor));
    if (actor.IsDynamic())
        ApplyCCD(actor);
}

btCollisionShape* BodyShapeOf(const ActorState& actor)
{
    if (actor.compound == nullptr)
        return actor.emptyShape;
    // One solid shape at the body's own frame collides as itself: the library's pair algorithms
    // for two compounds cost more than those of their children.
    if (actor.solidShapes.size() == 1 && actor.compound->getNumChildShapes() == 1)
    {
        const btTransform& child = actor.compound->getChildTransform(0);
        if (child.getOrigin() == btVector3(0.0f, 0.0f, 0.0f) && child.getBasis() == btMatrix3x3::getIdentity())
            return actor.solidShapes[0]->collisionShape;
    }
    return actor.compound;
}

void RefreshBodyShape(ActorState& actor)
{
    btCollisionShape* shape = BodyShapeOf(actor);
    if (actor.body->getCollisionShape() == shape)
        return;
    // The pairs' algorithms were made for the other shape.
    if (actor.scene && actor.body->getBroadphaseHandle())
        actor.scene->world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
            actor.body->getBroadphaseHandle(), actor.scene->world->getDispatcher());
    actor.body->setCollisionShape(shape);
}

void UpdateTriggerPoses(ActorState& actor)
{
    if (actor.triggerCount == 0)
        return;
    const btTransform pose = ActorPoseOf(actor);
    for (ShapeState* shape : actor.shapes)
        if (shape->triggerObject)
        {
            shape->triggerObject->setWorldTransform(pose * ToBt(shape->localPose));
            if (actor.scene && shape->triggerObject->getBroadphaseHandle())
                actor.scene->world->updateSingleAabb(shape->triggerObject);
        }
}

void BuryShape(ShapeState* shape)
{
    shape->shape->userData = nullptr;
    shape->nextBuried = g_BuriedShapes;
    g_BuriedShapes = shape;
}

void LinkLiveActor(ActorState& state)
{
    state.nextLive = g_LiveActors;
    if (g_LiveActors)
        g_LiveActors->prevLive = &state;
    g_LiveActors = &state;
}

void UnlinkLiveActor(ActorState& state)
{
    if (state.prevLive)
        state.prevLive->nextLive = state.nextLive;
    else
        g_LiveActors = state.nextLive;
    if (state.nextLive)
        state.nextLive->prevLive = state.prevLive;
    state.prevLive = state.nextLive = nullptr;
}

void BuryActor(ActorState* actor)
{
    actor->actor->userData = nullptr;
    actor->nextBuried = g_BuriedActors;
    g_BuriedActors = actor;
}

void ReleaseLiveActors()
{
    while (g_LiveActors)
        g_LiveActors->actor->release();
}

void EmptyGraveyard()
{
    while (g_BuriedShapes)
    {
        ShapeState* shape = g_BuriedShapes;
        g_BuriedShapes = shape->nextBuried;
        KitDelete(shape->shape);
        KitDelete(shape);
    }
    while (g_BuriedActors)
    {
        ActorState* actor = g_BuriedActors;
        g_BuriedActors = actor->nextBuried;
        // The actor's block starts with the public actor.
        void* block = actor->actor;
        actor->~ActorState();
        KitFree(block);
    }
}

// ---------------------------------------------------------------------------------------------
// Creation and release

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    if (!CheckFinite(pose, "Physics::createRigidDynamic"))
        return nullptr;
    ActorState* state = MakeActorState(*this, kActorRigidDynamic, pose);
    return state ? static_cast<RigidDynamic*>(state->actor) : nullptr;
}

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    if (!CheckFinite(pose, "Physics::createRigidStatic"))
        return nullptr;
    ActorState* state = MakeActorState(*this, kActorRigidStatic, pose);
    return state ? static_cast<RigidStatic*>(state->actor) : nullptr;
}

ActorType Actor::getType() const { return m_State->type; }
Scene* Actor::getScene() const { return m_State->scene ? m_State->scene->scene : nullptr; }
RigidDynamic* Actor::isRigidDynamic() { return m_State->IsDynamic() ? static_cast<RigidDynamic*>(this) : nullptr; }
RigidStatic* Actor::isRigidStatic()
{
    return m_State->type == kActorRigidStatic ? static_cast<RigidStatic*>(this) : nullptr;
}

void Actor::release()
{
    ActorState& state = *m_State;
    if (state.scene)
    {
        if (state.scene->simulating.load(std::memory_order_acquire))
        {
            KIT_ERROR(kInvalidOperation, "Actor::release: not allowed while the scene simulates");
            return;
        }
        state.scene->scene->removeActor(*this, true);
    }
    if (state.IsCloth())
    {
        ReleaseClothActor(state);
        UnlinkLiveActor(state);
        BuryActor(&state);
        return;
    }
    // An actor that never met a scene is named by no event: it goes at once, not at the next step.
    const bool named = state.everInScene;
    for (ShapeState* shape : state.shapes)
    {
        FreeShapeLibraryObjects(*shape);
        shape->actor = nullptr;
        if (named)
            BuryShape(shape);
        else
        {
            KitDelete(shape->shape);
            KitDelete(shape);
        }
    }
    state.shapes.clear();
    state.solidShapes.clear();
    // The body lives in the actor's block.
    state.body->~btRigidBody();
    state.body = nullptr;
    delete state.compound;
    state.compound = nullptr;
    delete state.emptyShape;
    state.emptyShape = nullptr;
    UnlinkLiveActor(state);
    if (named)
    {
        BuryActor(&state);
        return;
    }
    // The actor's block starts with the public actor.
    void* block = state.actor;
    state.~ActorState();
    KitFree(block);
}

// ---------------------------------------------------------------------------------------------
// Rigid actors

Shape* RigidActor::createShape(const Geometry& geometry, Material& material, uint8_t flags)
{
    if (!geometry.isValid())
    {
        KIT_ERROR(kInvalidParameter, "RigidActor::createShape: the geometry is not valid (sizes must be finite and above zero)");
        return nullptr;
    }
    if ((flags & kShapeSimulation) && (flags & kShapeTrigger))
    {
        KIT_ERROR(kInvalidParameter, "RigidActor::createShape: a shape cannot be a simulation and a trigger shape");
        return nullptr;
    }
    ActorState& actor = *m_State;
    if (actor.scene && actor.scene->simulating.load(std::memory_order_acquire))
    {
        KIT_ERROR(kInvalidOperation, "RigidActor::createShape: not allowed while the scene simulates");
        return nullptr;
    }
    ShapeState* state = KitNew<ShapeState>();
    state->actor = &actor;
    state->geometry = geometry;
    if (geometry.triangleMesh)
        geometry.triangleMesh->acquireReference();
    if (geometry.convexMesh)
        geometry.convexMesh->acquireReference();
    if (geometry.heightField)
        geometry.heightField->acquireReference();
    state->collisionShape = MakeCollisionShape(geometry);
    state->flags = flags;
    state->materials.push_back(&material);
    MaterialAccess::AddReference(material);
    Shape* shape = ShapeAccess::Make(state);
    state->shape = shape;
    state->collisionShape->setUserPointer(state);
    ChangeCollision(actor, nullptr, [&] { actor.shapes.push_back(state); });
    return shape;
}

uint32_t RigidActor::getNbShapes() const { return uint32_t(m_State->shapes.size()); }

uint32_t RigidActor::getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0;
    for (size_t i = startIndex; i < m_State->shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_State->shapes[i]->shape;
    return written;
}

void RigidActor::detachShape(Shape& shape, bool wakeOnLostTouch)
{
    ActorState& actor = *m_State;
    ShapeState* state = &shape.state();
    if (state->actor != &actor)
    {
        KIT_ERROR(kInvalidParameter, "RigidActor::detachShape: the shape is not on this actor");
        return;
    }
    if (actor.scene && actor.scene->simulating.load(std::memory_order_acquire))
    {
        KIT_ERROR(kInvalidOperation, "RigidActor::detachShape: not allowed while the scene simulates");
        return;
    }
    ChangeCollision(actor, state, [&] {
        for (size_t i = 0; i < actor.shapes.size(); ++i)
            if (actor.shapes[i] == state)
            {
                actor.shapes.erase(actor.shapes.begin() + long(i));
                break;
            }
        // Deleting the compound first: it holds the shape's library object.
        delete actor.compound;
        actor.compound = nullptr;
        actor.body->setCollisionShape(actor.emptyShape);
        FreeShapeLibraryObjects(*state);
    });
    if (wakeOnLostTouch && actor.IsDynamic() && actor.scene && !actor.IsKinematic())
        actor.body->activate(true);
    state->actor = nullptr;
    BuryShape(state);
}

void RigidActor::setGlobalPose(const Pose& pose, bool autowake)
{
    if (!CheckFinite(pose, "RigidActor::setGlobalPose"))
        return;
    ActorState& actor = *m_State;
    const btTransform body = BodyTransformOf(actor, Normalised(pose));
    actor.body->setWorldTransform(body);
    actor.body->setInterpolationWorldTransform(body);
    if (actor.scene)
        actor.scene->world->updateSingleAabb(actor.body);
    UpdateTriggerPoses(actor);
    if (autowake && actor.IsDynamic() && actor.scene && !actor.IsKinematic())
        actor.body->activate(true);
}

Pose RigidActor::getGlobalPose() const { return FromBt(ActorPoseOf(*m_State)); }

void RigidActor::setGlobalPosition(const Vec3& position, bool autowake)
{
    if (!CheckFinite(position, "RigidActor::setGlobalPosition"))
        return;
    ActorState& actor = *m_State;
    btTransform& body = actor.body->getWorldTransform();
    btVector3 origin = ToBt(position);
    // The body origin is the centre of mass: the actor's position plus its rotated offset.
    if (actor.IsDynamic() && !actor.cmassIdentity)
        origin += (body.getBasis() * btMatrix3x3(ToBt(actor.cmassLocalPose.q)).transpose()) * ToBt(actor.cmassLocalPose.p);
    body.setOrigin(origin);
    actor.body->getInterpolationWorldTransform().setOrigin(origin);
    if (actor.scene)
        actor.scene->world->updateSingleAabb(actor.body);
    UpdateTriggerPoses(actor);
    if (autowake && actor.IsDynamic() && actor.scene && !actor.IsKinematic())
        actor.body->activate(true);
}

Vec3 RigidActor::getGlobalPosition() const
{
    const ActorState& actor = *m_State;
    const btTransform& body = actor.body->getWorldTransform();
    if (!actor.IsDynamic() || actor.cmassIdentity)
        return FromBt(body.getOrigin());
    const btMatrix3x3 actorBasis = body.getBasis() * btMatrix3x3(ToBt(actor.cmassLocalPose.q)).transpose();
    return FromBt(body.getOrigin() - actorBasis * ToBt(actor.cmassLocalPose.p));
}

// ---------------------------------------------------------------------------------------------
// Dynamic bodies

btRigidBody* RigidDynamic::getLibraryBody() const { return m_State->body; }

void RigidDynamic::setMass(float mass)
{
    if (!CheckFinite(mass, "RigidDynamic::setMass"))
        return;
    if (mass <= 0.0f)
    {
        KIT_ERROR(kInvalidParameter, "RigidDynamic::setMass: the mass must be above zero");
        return;
    }
    m_State->mass = mass;
    ApplyMassToBody(*m_State);
}

float RigidDynamic::getMass() const { return m_State->mass; }

void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    if (!CheckFinite(inertia, "RigidDynamic::setMassSpaceInertiaTensor"))
        return;
    if (inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
    {
        KIT_ERROR(kInvalidParameter, "RigidDynamic::setMassSpaceInertiaTensor: components must not be below zero");
        return;
    }
    // A zero component is an infinite inertia about that axis.
    m_State->inertia = inertia;
    ApplyMassToBody(*m_State);
}

Vec3 RigidDynamic::getMassSpaceInertiaTensor() const { return m_State->inertia; }

void RigidDynamic::setCMassLocalPose(const Pose& pose)
{
    if (!CheckFinite(pose, "RigidDynamic::setCMassLocalPose"))
        return;
    ActorState& actor = *m_State;
    const btTransform actorPose = ActorPoseOf(actor);
    actor.cmassLocalPose = FromBt(Normalised(pose));
    const Pose& c = actor.cmassLocalPose;
    actor.cmassIdentity = c.p.x == 0.0f && c.p.y == 0.0f && c.p.z == 0.0f && c.q.x == 0.0f && c.q.y == 0.0f &&
                          c.q.z == 0.0f && c.q.w == 1.0f;
    const btTransform toMassFrame = ToBt(actor.cmassLocalPose).inverse();
    for (size_t i = 0; i < actor.solidShapes.size(); ++i)
        actor.compound->updateChildTransform(int(i), toMassFrame * ToBt(actor.solidShapes[i]->localPose), false);
    if (actor.compound)
        actor.compound->recalculateLocalAabb();
    RefreshBodyShape(actor);
    const btTransform body = BodyTransformOf(actor, actorPose);
    actor.body->setWorldTransform(body);
    actor.body->setInterpolationWorldTransform(body);
    actor.body->updateInertiaTensor();
    if (actor.scene)
        actor.scene->world->updateSingleAabb(actor.body);
}

Pose RigidDynamic::getCMassLocalPose() const { return m_State->cmassLocalPose; }

void RigidDynamic::setLinearVelocity(const Vec3& velocity, bool autowake)
{
    if (!CheckFinite(velocity, "RigidDynamic::setLinearVelocity"))
        return;
    m_State->body->setLinearVelocity(ToBt(velocity));
    if (autowake && m_State->scene && !m_State->IsKinematic())
        m_State->body->activate(true);
}

Vec3 RigidDynamic::getLinearVelocity() const { return FromBt(m_State->body->getLinearVelocity()); }

void RigidDynamic::setAngularVelocity(const Vec3& velocity, bool autowake)
{
    if (!CheckFinite(velocity, "RigidDynamic::setAngularVelocity"))
        return;
    m_State->body->setAngularVelocity(ToBt(velocity));
    if (autowake && m_State->scene && !m_State->IsKinematic())
        m_State->body->activate(true);
}

Vec3 RigidDynamic::getAngularVelocity() const { return FromBt(m_State->body->getAngularVelocity()); }

void RigidDynamic::setLinearDamping(float damping)
{
    if (!CheckFinite(damping, "RigidDynamic::setLinearDamping") || damping < 0.0f)
        return;
    m_State->linearDamping = damping;
    m_State->body->setDamping(damping, m_State->angularDamping);
}

float RigidDynamic::getLinearDamping() const { return m_State->linearDamping; }

void RigidDynamic::setAngularDamping(float damping)
{
    if (!CheckFinite(damping, "RigidDynamic::setAngularDamping") || damping < 0.0f)
        return;
    m_State->angularDamping = damping;
    m_State->body->setDamping(m_State->linearDamping, damping);
}

float RigidDynamic::getAngularDamping() const { return m_State->angularDamping; }

void RigidDynamic::setActorFlag(ActorFlag flag, bool value)
{
    ActorState& actor = *m_State;
    actor.actorFlags = uint8_t(value ? actor.actorFlags | flag : actor.actorFlags & ~flag);
    if (flag != kActorDisableGravity)
        return;
    btRigidBody* body = actor.body;
    if (value)
    {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    else
    {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(actor.scene ? actor.scene->world->getGravity() : btVector3(0.0f, 0.0f, 0.0f));
    }
}

uint8_t RigidDynamic::getActorFlags() const { return m_State->actorFlags; }

void RigidDynamic::setRigidBodyFlag(RigidBodyFlag flag, bool value)
{
    ActorState& actor = *m_State;
    const uint8_t flags = uint8_t(value ? actor.rigidBodyFlags | flag : actor.rigidBodyFlags & ~flag);
    if (flags == actor.rigidBodyFlags)
        return;
    if (flag == kRigidBodyKinematic)
    {
        ChangeCollision(actor, nullptr, [&] {
            actor.rigidBodyFlags = flags;
            actor.hasKinematicTarget = false;
            ApplyKinematicState(actor);
        });
        return;
    }
    actor.rigidBodyFlags = flags;
    ApplyCCD(actor);
}

uint8_t RigidDynamic::getRigidBodyFlags() const { return m_State->rigidBodyFlags; }

void RigidDynamic::setKinematicTarget(const Pose& target)
{
    ActorState& actor = *m_State;
    if (!actor.IsKinematic() || actor.scene == nullptr)
    {
        KIT_ERROR(kInvalidOperation, "RigidDynamic::setKinematicTarget: the body must be kinematic and in a scene");
        return;
    }
    if (!CheckFinite(target, "RigidDynamic::setKinematicTarget"))
        return;
    actor.kinematicTarget = FromBt(Normalised(target));
    actor.hasKinematicTarget = true;
}

bool RigidDynamic::getKinematicTarget(Pose& target) const
{
    if (!m_State->hasKinematicTarget)
        return false;
    target = m_State->kinematicTarget;
    return true;
}

bool RigidDynamic::isSleeping() const
{
    return m_State->scene && m_State->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidDynamic::wakeUp()
{
    if (m_State->scene && !m_State->IsKinematic())
        m_State->body->activate(true);
}

void RigidDynamic::putToSleep()
{
    if (m_State->scene == nullptr || m_State->IsKinematic())
        return;
    m_State->body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    m_State->body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    m_State->body->setActivationState(ISLAND_SLEEPING);
}

void RigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
    {
        KIT_ERROR(kInvalidParameter, "RigidDynamic::setSolverIterationCounts: counts must be between 1 and 255");
        return;
    }
    m_State->positionIterations = positionIterations;
    m_State->velocityIterations = velocityIterations;
}

void RigidDynamic::getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const
{
    positionIterations = m_State->positionIterations;
    velocityIterations = m_State->velocityIterations;
}

void RigidDynamic::setSleepThreshold(float threshold)
{
    if (!CheckFinite(threshold, "RigidDynamic::setSleepThreshold") || threshold < 0.0f)
        return;
    m_State->sleepThreshold = threshold;
    // The library compares speeds: the speed of that energy per unit mass.
    const float speed = std::sqrt(2.0f * threshold);
    m_State->body->setSleepingThresholds(speed, speed);
}

float RigidDynamic::getSleepThreshold() const { return m_State->sleepThreshold; }

namespace
{
bool CanTakeForce(const ActorState& actor, const Vec3& force, const char* what)
{
    if (!CheckFinite(force, what))
        return false;
    if (actor.scene == nullptr || actor.IsKinematic())
    {
        KIT_ERROR(kInvalidOperation, "%s: the body must be dynamic and in a scene", what);
        return false;
    }
    return true;
}
} // namespace

void RigidDynamic::addForce(const Vec3& force, ForceMode mode, bool autowake)
{
    ActorState& actor = *m_State;
    if (!CanTakeForce(actor, force, "RigidDynamic::addForce"))
        return;
    btRigidBody* body = actor.body;
    const btVector3 f = ToBt(force);
    switch (mode)
    {
    case kImpulse:
        body->applyCentralImpulse(f);
        break;
    case kVelocityChange:
        body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
        break;
    case kAcceleration:
        body->applyCentralForce(f * actor.mass);
        break;
    default:
        body->applyCentralForce(f);
        break;
    }
    if (autowake)
        body->activate(true);
}

void RigidDynamic::addTorque(const Vec3& torque, ForceMode mode, bool autowake)
{
    ActorState& actor = *m_State;
    if (!CanTakeForce(actor, torque, "RigidDynamic::addTorque"))
        return;
    btRigidBody* body = actor.body;
    if (mode == kImpulse || mode == kVelocityChange)
        body->applyTorqueImpulse(ToBt(torque));
    else
        body->applyTorque(ToBt(torque));
    if (autowake)
        body->activate(true);
}

namespace RigidBodyExt
{
bool setMassAndUpdateInertia(RigidDynamic& body, float mass, const Vec3* massLocalPose, bool includeNonSimShapes)
{
    ActorState& actor = body.state();
    if (!CheckFinite(mass, "RigidBodyExt::setMassAndUpdateInertia") || mass <= 0.0f)
        return false;
    KitVector<ShapeState*> shapes;
    KitVector<btScalar> volumes;
    float total = 0.0f;
    for (ShapeState* shape : actor.shapes)
    {
        if (!includeNonSimShapes && (shape->flags & kShapeSimulation) == 0)
            continue;
        const Geometry& g = shape->geometry;
        float volume = 0.0f;
        if (g.type == kGeometryBox)
            volume = 8.0f * g.halfExtents.x * g.halfExtents.y * g.halfExtents.z;
        else if (g.type == kGeometrySphere)
            volume = 4.18879f * g.radius * g.radius * g.radius;
        else if (g.type == kGeometryCapsule)
            volume = 3.14159265f * g.radius * g.radius * (2.0f * g.halfHeight) + 4.18879f * g.radius * g.radius * g.radius;
        if (!(volume > 0.0f) || !std::isfinite(volume))
            continue;
        shapes.push_back(shape);
        volumes.push_back(volume);
        total += volume;
    }
    body.setMass(mass);
    if (shapes.empty() || !std::isfinite(total))
        return true;
    btCompoundShape compound(false, int(shapes.size()));
    KitVector<btScalar> masses;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        compound.addChildShape(ToBt(shapes[i]->localPose), shapes[i]->collisionShape);
        masses.push_back(mass * volumes[i] / total);
    }
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    if (massLocalPose)
        principal.setOrigin(ToBt(*massLocalPose));
    body.setCMassLocalPose(FromBt(principal));
    body.setMassSpaceInertiaTensor(FromBt(inertia));
    return true;
}

void addForceAtPos(RigidDynamic& body, const Vec3& force, const Vec3& position, ForceMode mode, bool wakeup)
{
    ActorState& actor = body.state();
    if (!CanTakeForce(actor, force, "RigidBodyExt::addForceAtPos") || !CheckFinite(position, "RigidBodyExt::addForceAtPos"))
        return;
    const btVector3 arm = ToBt(position) - actor.body->getCenterOfMassPosition();
    const btVector3 torque = arm.cross(ToBt(force));
    body.addForce(force, mode, wakeup);
    body.addTorque(FromBt(torque), mode == kVelocityChange ? kImpulse : (mode == kAcceleration ? kForce : mode), wakeup);
}
} // namespace RigidBodyExt

// ---------------------------------------------------------------------------------------------
// Shapes

uint8_t Shape::getFlags() const { return m_State->flags; }

void Shape::setFlags(uint8_t flags)
{
    ShapeState& shape = *m_State;
    if ((flags & kShapeSimulation) && (flags & kShapeTrigger))
    {
        KIT_ERROR(kInvalidParameter, "Shape::setFlags: a shape cannot be a simulation and a trigger shape");
        return;
    }
    if (flags == shape.flags)
        return;
    if (shape.actor == nullptr)
    {
        shape.flags = flags;
        return;
    }
    ActorState& actor = *shape.actor;
    ChangeCollision(actor, nullptr, [&] { shape.flags = flags; });
}

void Shape::setFlag(ShapeFlag flag, bool value)
{
    setFlags(uint8_t(value ? m_State->flags | flag : m_State->flags & ~flag));
}

FilterData Shape::getSimulationFilterData() const { return m_State->simulationFilter; }

void Shape::setSimulationFilterData(const FilterData& data)
{
    ShapeState& shape = *m_State;
    shape.simulationFilter = data;
    if (shape.actor == nullptr || shape.actor->scene == nullptr)
        return;
    // The pairs are asked again with the new words.
    shape.actor->scene->RefilterObject(shape.triggerObject ? shape.triggerObject : shape.actor->body);
}

FilterData Shape::getQueryFilterData() const { return m_State->queryFilter; }
void Shape::setQueryFilterData(const FilterData& data) { m_State->queryFilter = data; }

void Shape::setRestOffset(float offset)
{
    if (CheckFinite(offset, "Shape::setRestOffset"))
        m_State->restOffset = offset;
}

float Shape::getRestOffset() const { return m_State->restOffset; }

void Shape::setContactOffset(float offset)
{
    if (!CheckFinite(offset, "Shape::setContactOffset"))
        return;
    if (offset < m_State->restOffset)
    {
        KIT_ERROR(kInvalidParameter, "Shape::setContactOffset: the contact offset must not be below the rest offset");
        return;
    }
    m_State->contactOffset = offset;
}

float Shape::getContactOffset() const { return m_State->contactOffset; }

void Shape::setLocalPose(const Pose& pose)
{
    if (!CheckFinite(pose, "Shape::setLocalPose"))
        return;
    ShapeState& shape = *m_State;
    shape.localPose = FromBt(Normalised(pose));
    ActorState* actor = shape.actor;
    if (actor == nullptr)
        return;
    const btTransform toMassFrame = actor->IsDynamic() ? ToBt(actor->cmassLocalPose).inverse() : btTransform::getIdentity();
    for (size_t i = 0; i < actor->solidShapes.size(); ++i)
        if (actor->solidShapes[i] == &shape)
            actor->compound->updateChildTransform(int(i), toMassFrame * ToBt(shape.localPose), true);
    RefreshBodyShape(*actor);
    if (actor->scene)
        actor->scene->world->updateSingleAabb(actor->body);
    UpdateTriggerPoses(*actor);
}

Pose Shape::getLocalPose() const { return m_State->localPose; }

void Shape::setMaterials(Material* const* materials, uint16_t count)
{
    if (materials == nullptr || count == 0)
    {
        KIT_ERROR(kInvalidParameter, "Shape::setMaterials: at least one material is needed");
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        if (materials[i] == nullptr)
        {
            KIT_ERROR(kInvalidParameter, "Shape::setMaterials: a material is null");
            return;
        }
    ShapeState& shape = *m_State;
    for (uint16_t i = 0; i < count; ++i)
        MaterialAccess::AddReference(*materials[i]);
    for (Material* old : shape.materials)
        MaterialAccess::RemoveReference(*old);
    shape.materials.assign(materials, materials + count);
}

uint16_t Shape::getNbMaterials() const { return uint16_t(m_State->materials.size()); }

uint16_t Shape::getMaterials(Material** buffer, uint16_t bufferSize) const
{
    uint16_t written = 0;
    for (Material* material : m_State->materials)
    {
        if (written == bufferSize)
            break;
        buffer[written++] = material;
    }
    return written;
}

GeometryType Shape::getGeometryType() const { return m_State->geometry.type; }
const Geometry& Shape::getGeometry() const { return m_State->geometry; }

RigidActor* Shape::getActor() const
{
    return m_State->actor ? static_cast<RigidActor*>(m_State->actor->actor) : nullptr;
}
} // namespace PhysicsKit

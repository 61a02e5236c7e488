// Fixed joints over Bullet's fixed constraint with its solver feedback, and vehicles on sprung
// wheels driven by one suspension ray each.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
// Fixes two bodies, or one body and the world, together with a Bullet constraint, and computes
// spring and tire forces for vehicles. A joint is listed in its scene from creation until it is
// released or detached, and detaching leaves the joint itself alive for its owner to release.
// PrepareJoints lifts Bullet's own break limit, the solver fills the feedback during the step, and
// GatherJointBreaks then compares it with the joint's limits. For vehicles,
// VehicleSuspensionRaycasts writes one hit per wheel and VehicleUpdates reads them by the same
// running index, so both need the same vehicles in the same order.
struct JointState
{
    Joint* joint = nullptr;
    // Null once the joint has left its scene; RemoveFromScene relies on this to do nothing the
    // second time.
    SceneState* scene = nullptr;
    RigidActor* actors[2] = {nullptr, nullptr};
    btFixedConstraint* constraint = nullptr;
    // Bullet writes here through a pointer given at creation, so this state must stay at its
    // address for as long as the constraint lives.
    btJointFeedback feedback;
    // The world side of a joint with one actor: a body of our own, since the library's shared
    // fixed body would keep its blocks past the kit's allocator.
    btEmptyShape* worldShape = nullptr;
    btRigidBody* worldBody = nullptr;
    // FLT_MAX means unbreakable: GatherJointBreaks tests for it before comparing.
    float breakForce = FLT_MAX, breakTorque = FLT_MAX;
    bool broken = false;
};

namespace
{
// A null actor stands for the world. FixedJointCreate refuses two null actors, so one world body
// per joint is enough.
btRigidBody& BodyOf(JointState& joint, RigidActor* actor)
{
    if (actor)
        return *actor->state().body;
    if (joint.worldBody == nullptr)
    {
        joint.worldShape = new btEmptyShape();
        joint.worldBody = new btRigidBody(0.0f, nullptr, joint.worldShape);
    }
    return *joint.worldBody;
}

// The actor's frame to its body's (centre-of-mass) frame.
btTransform BodyFrame(RigidActor* actor, const Pose& localFrame)
{
    // The world body sits at the identity transform, so a frame on the world side is already in
    // world coordinates.
    if (actor == nullptr)
        return ToBt(localFrame);
    const ActorState& state = actor->state();
    const btTransform actorPose = ToBt(actor->getGlobalPose());
    // Bullet wants the frame relative to the centre of mass. Without rotation, an actor at x = 10
    // with its body at x = 12 and a local frame at x = 3 gives -12 + 10 + 3 = 1.
    return state.body->getWorldTransform().inverse() * actorPose * ToBt(localFrame);
}

void RemoveFromScene(JointState& joint)
{
    if (joint.scene == nullptr)
        return;
    joint.scene->world->removeConstraint(joint.constraint);
    KitVector<JointState*>& joints = joint.scene->joints;
    joints.erase(std::remove(joints.begin(), joints.end(), &joint), joints.end());
    joint.scene = nullptr;
}
} // namespace

Joint* FixedJointCreate(Physics&, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                        const Pose& localFrame1)
{
    SceneState* scene0 = actor0 ? actor0->state().scene : nullptr;
    SceneState* scene1 = actor1 ? actor1->state().scene : nullptr;
    SceneState* scene = scene0 ? scene0 : scene1;
    // Equal actors also covers both being null. Differing scenes matter only with two actors,
    // since the world side has no scene of its own.
    if (scene == nullptr || (actor0 && actor1 && scene0 != scene1) || actor0 == actor1 || !IsFinite(localFrame0) ||
        !IsFinite(localFrame1))
    {
        KIT_ERROR(kInvalidParameter, "FixedJointCreate: the joint needs two different actors (or one and the world) "
                                     "of one scene and finite frames");
        return nullptr;
    }
    if (scene->simulating.load(std::memory_order_acquire))
    {
        KIT_ERROR(kInvalidOperation, "FixedJointCreate: not allowed while the scene simulates");
        return nullptr;
    }
    JointState* state = KitNew<JointState>();
    state->joint = KitNew<Joint>(state);
    state->actors[0] = actor0;
    state->actors[1] = actor1;
    state->constraint = new btFixedConstraint(BodyOf(*state, actor0), BodyOf(*state, actor1),
                                              BodyFrame(actor0, localFrame0), BodyFrame(actor1, localFrame1));
    state->constraint->setJointFeedback(&state->feedback);
    state->constraint->enableFeedback(true);
    state->constraint->setUserConstraintPtr(state);
    state->scene = scene;
    // The flag turns off collisions between the two joined bodies, which may overlap where they
    // are fixed.
    scene->world->addConstraint(state->constraint, true);
    scene->joints.push_back(state);
    return state->joint;
}

void Joint::setBreakForce(float force, float torque)
{
    // Negative or NaN limits become unbreakable, while zero is kept and breaks on any force above
    // zero. Passing (-1, 50) leaves a joint that only a torque above 50 breaks.
    m_State->breakForce = std::isnan(force) || force < 0.0f ? FLT_MAX : force;
    m_State->breakTorque = std::isnan(torque) || torque < 0.0f ? FLT_MAX : torque;
}

void Joint::getBreakForce(float& force, float& torque) const
{
    force = m_State->breakForce;
    torque = m_State->breakTorque;
}

bool Joint::isBroken() const { return m_State->broken; }

void Joint::getConstraintForce(Vec3& linear, Vec3& angular) const
{
    // This is the load on the first body: actor 0, or the world body when actor 0 is null.
    linear = FromBt(m_State->feedback.m_appliedForceBodyA);
    angular = FromBt(m_State->feedback.m_appliedTorqueBodyA);
}

RigidActor* Joint::getActor(int index) const { return index == 0 || index == 1 ? m_State->actors[index] : nullptr; }

void Joint::release()
{
    // Kept in a local because the joint, which holds m_State, is freed before the state is.
    JointState* state = m_State;
    if (state->scene && state->scene->simulating.load(std::memory_order_acquire))
    {
        KIT_ERROR(kInvalidOperation, "Joint::release: not allowed while the scene simulates");
        return;
    }
    // The order matters: the constraint leaves the world before it is deleted, and goes before the
    // body it refers to, which goes before its shape.
    RemoveFromScene(*state);
    delete state->constraint;
    delete state->worldBody;
    delete state->worldShape;
    KitDelete(state->joint);
    KitDelete(state);
}

void PrepareJoints(SceneState& scene, float)
{
    // Breaks are judged on the step's whole force, read back after it, not on the solver's
    // single rows.
    for (JointState* joint : scene.joints)
        joint->constraint->setBreakingImpulseThreshold(BT_LARGE_FLOAT);
}

void GatherJointBreaks(SceneState& scene)
{
    for (JointState* joint : scene.joints)
    {
        // Broken joints stay in the scene's list until released, so this keeps a break from being
        // queued twice.
        if (joint->broken)
            continue;
        // The length of the whole force counts: (30, 40, 0) has length 50, which breaks a limit of
        // 45 but not one of 50.
        const bool forceBreak = joint->breakForce < FLT_MAX && joint->feedback.m_appliedForceBodyA.length() > joint->breakForce;
        const bool torqueBreak =
            joint->breakTorque < FLT_MAX && joint->feedback.m_appliedTorqueBodyA.length() > joint->breakTorque;
        // A constraint found already disabled is reported as broken too, even when both loads are
        // within their limits.
        if (joint->constraint->isEnabled() && !forceBreak && !torqueBreak)
            continue;
        joint->constraint->setEnabled(false);
        joint->broken = true;
        // What the joint held starts moving.
        for (RigidActor* actor : joint->actors)
            if (actor && actor->state().IsDynamic())
                actor->state().body->activate(true);
        ConstraintInfo info;
        info.constraint = joint->joint;
        info.externalReference = joint->joint->userData;
        scene.pendingBreaks.push_back(info);
    }
}

void DetachJointsOf(SceneState& scene, ActorState& actor)
{
    // Walks a copy, because RemoveFromScene erases from the scene's own list.
    KitVector<JointState*> joints = scene.joints;
    for (JointState* joint : joints)
        if ((joint->actors[0] && &joint->actors[0]->state() == &actor) ||
            (joint->actors[1] && &joint->actors[1]->state() == &actor))
        {
            // Its body is going: the constraint may not name it in the solver any more.
            RemoveFromScene(*joint);
            // Broken is not set and nothing is queued, so a detached joint does not count as a
            // break.
            joint->constraint->setEnabled(false);
        }
}

void DetachAllJoints(SceneState& scene)
{
    // Ends because each listed joint has its scene set, so every call shortens the list.
    while (!scene.joints.empty())
        RemoveFromScene(*scene.joints.back());
}

// ---------------------------------------------------------------------------------------------
// Vehicles

TireFrictionPairs* TireFrictionPairs::allocate(uint32_t, uint32_t) { return KitNew<TireFrictionPairs>(); }
void TireFrictionPairs::setup(uint32_t, uint32_t, const void*, const void*) { m_Friction = 1.0f; }
void TireFrictionPairs::release() { KitDelete(this); }

namespace
{
// Skips triggers and the shapes that carry the wheel's vehicle tag.
struct SuspensionFilter : QueryFilterCallback
{
    uint32_t tag = 0;
    bool preFilter(const Shape& shape) override
    {
        if (shape.getFlags() & kShapeTrigger)
            return false;
        // Only the upper 16 bits are compared: tag 0x00050000 skips a shape with 0x00050003 but
        // accepts 0x00060003. A zero tag skips no shape.
        return tag == 0 || (shape.getQueryFilterData().word2 & 0xFFFF0000u) != tag;
    }
};

// Reaches from the mount to the bottom of the tire at full droop: 0.3 + 0.1 + 0.35 = 0.75.
float RayLength(const VehicleWheel& wheel) { return wheel.restLength + wheel.maxDroop + wheel.radius; }
} // namespace

uint32_t VehicleSuspensionRaycasts(const Scene& scene, uint32_t vehicleCount, Vehicle* const* vehicles,
                                   uint32_t bufferSize, QueryHit* hits)
{
    uint32_t cast = 0;
    for (uint32_t v = 0; v < vehicleCount; ++v)
    {
        const Vehicle& vehicle = *vehicles[v];
        // Vehicles without an actor take no slots in the buffer; VehicleUpdates skips them the
        // same way, which keeps the indices matched.
        if (vehicle.actor == nullptr)
            continue;
        const btTransform pose = ToBt(vehicle.actor->getGlobalPose());
        for (uint32_t w = 0; w < vehicle.wheelCount; ++w)
        {
            // A full buffer ends the work early, and the returned count tells VehicleUpdates which
            // wheels have no hit.
            if (cast >= bufferSize)
                return cast;
            const VehicleWheel& wheel = vehicle.wheels[w];
            SuspensionFilter filter;
            filter.tag = wheel.sceneQueryFilter.word2 & 0xFFFF0000u;
            const btVector3 origin = pose * ToBt(wheel.mount);
            btVector3 down = pose.getBasis() * ToBt(wheel.direction);
            down = down.length2() > 1e-12f ? down.normalized() : btVector3(0.0f, -1.0f, 0.0f);
            // The slot is used up even on a miss, so later wheels keep their index.
            QueryHit& hit = hits[cast++];
            hit = QueryHit();
            if (!scene.raycast(FromBt(origin), FromBt(down), RayLength(wheel), kQueryStatic | kQueryDynamic, filter, hit))
                hit = QueryHit();
        }
    }
    return cast;
}

void VehicleUpdates(float timeStep, const Vec3&, const TireFrictionPairs& friction, uint32_t vehicleCount,
                    Vehicle* const* vehicles, const QueryHit* hits, uint32_t hitCount, VehicleWheelQueryResult* results)
{
    // Also rejects NaN; the step is divided by below. The results are left untouched.
    if (!(timeStep > 0.0f))
        return;
    uint32_t index = 0;
    for (uint32_t v = 0; v < vehicleCount; ++v)
    {
        const Vehicle& vehicle = *vehicles[v];
        if (vehicle.actor == nullptr)
            continue;
        RigidDynamic& body = *vehicle.actor;
        const btTransform pose = ToBt(body.getGlobalPose());
        const btRigidBody* library = body.getLibraryBody();
        const float wheelMass = vehicle.wheelCount ? body.getMass() / float(vehicle.wheelCount) : 0.0f;
        // The index advances in the loop header so that every continue below still moves on to the
        // next wheel's slot.
        for (uint32_t w = 0; w < vehicle.wheelCount; ++w, ++index)
        {
            VehicleWheelQueryResult& result = results[index];
            result = VehicleWheelQueryResult();
            if (index >= hitCount || hits[index].shape == nullptr)
                continue;
            const VehicleWheel& wheel = vehicle.wheels[w];
            const QueryHit& hit = hits[index];
            const float centre = hit.distance - wheel.radius;
            // Positive when compressed. With a hit at 0.55, radius 0.35 and rest length 0.3, the
            // centre is at 0.2 and the jounce is 0.1.
            const float jounce = std::min(wheel.restLength - centre, wheel.maxCompression);
            // The ground is beyond the wheel's reach, so the result stays as reset and no force is
            // applied.
            if (jounce < -wheel.maxDroop)
                continue;
            result.inAir = false;
            result.shape = hit.shape;
            result.contactPoint = hit.position;
            result.contactNormal = hit.normal;
            result.jounce = jounce;
            const btVector3 mount = pose * ToBt(wheel.mount);
            btVector3 down = (pose.getBasis() * ToBt(wheel.direction));
            down = down.length2() > 1e-12f ? down.normalized() : btVector3(0.0f, -1.0f, 0.0f);
            // Bullet takes the point as an offset from the centre of mass, not as a world
            // position.
            const btVector3 velocity = library->getVelocityInLocalPoint(mount - library->getCenterOfMassPosition());
            // The mount moving down its suspension towards the road closes the spring: the damper
            // pushes back against that speed.
            const float compressionSpeed = velocity.dot(down);
            // The floor at zero keeps a fast rebound from pulling the vehicle down. With strength
            // 20000, jounce 0.1 and damper 1500, a speed of 0.5 gives 2750, while -2 gives -1000,
            // cut to 0.
            const float force = std::max(0.0f, wheel.springStrength * jounce + wheel.springDamper * compressionSpeed);
            result.suspensionForce = force;
            RigidBodyExt::addForceAtPos(body, FromBt(-down * force), FromBt(mount));

            // The tire takes the sideways slip, up to the road's friction times the load.
            btVector3 axle = pose.getBasis() * ToBt(wheel.axle);
            // Without a usable axle only the tire force is skipped; the suspension force has
            // already been applied.
            if (axle.length2() < 1e-12f)
                continue;
            axle.normalize();
            const btVector3 contact = ToBt(hit.position);
            const float slip = library->getVelocityInLocalPoint(contact - library->getCenterOfMassPosition()).dot(axle);
            const float limit = friction.getFriction() * force * timeStep;
            // The impulse that would stop this wheel's share of the mass, held within the grip. A
            // slip of 2 with 300 per wheel asks for -600, but friction 1, load 2750 and a step of
            // 0.02 allow only -55, reported as a force of -2750.
            const float impulse = std::max(-limit, std::min(limit, -slip * wheelMass));
            result.tireFriction = impulse / timeStep;
            RigidBodyExt::addForceAtPos(body, FromBt(axle * impulse), hit.position, kImpulse);
        }
    }
}
} // namespace PhysicsKit

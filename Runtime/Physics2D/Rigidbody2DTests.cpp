/*
 * Drives rigidbody components through their setters, serialized fields and engine messages, and
 * reads most results back from the Box2D body, so a setter that changed only its own field would
 * be caught. The first two tests use bare objects without a game object, since clamping and
 * reading need no body. The later ones build objects with Make and Add, then compare state before
 * and after Step, because forces, joints and held-back root motion show their effect only once the
 * world has advanced. Expected numbers are worked from mass, shape size and a step of 0.02 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// The stored form of class version 1, which kept fixed rotation as its own field.
struct StoredRigidbodyVersion1
{
    // The defaults describe a plain dynamic body that begins awake, so a test sets just the fields
    // it is about.
    PPtr<GameObject> gameObject;
    float mass = 1.0f, linearDrag = 0.0f, angularDrag = 0.05f, gravityScale = 1.0f;
    bool isKinematic = false;
    uint8_t interpolate = 0, sleepingMode = 1, collisionDetection = 0;
    int32_t constraints = 0;
    bool fixedAngle = false;

    static const char* GetTypeString() { return "Rigidbody2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree with the field names; the read needs it to tell this
        // layout from the present one, which has no m_FixedAngle.
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(linearDrag, "m_LinearDrag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(gravityScale, "m_GravityScale");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Transfer(sleepingMode, "m_SleepingMode");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
        transfer.Align();
        transfer.Transfer(constraints, "m_Constraints");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Align();
    }
};

// The tree and the bytes come from the same struct, so the converting read finds each field by the
// old layout and not by that of Rigidbody2D. InitRead has to precede the read and End has to
// follow it.
void ReadVersion1(StoredRigidbodyVersion1& stored, Rigidbody2D& target)
{
    TypeTree tree;
    GenerateTree(stored, tree);
    const Bytes bytes = WriteToBytes(stored);
    BlockedByteStream stream(bytes);
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    ConvertingReadObject(target, transfer);
    transfer.GetCachedReader().End();
}

// NaN fails every ordered comparison, so a clamp made of plain range checks can let it through; it
// needs a case of its own.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

typedef Physics2DTest Rigidbody2DTest;

// Numbers outside the range move to the nearest limit, while a mode that is no enum value falls
// back to its default: sleeping mode 9 becomes 1 (kBeginAwake), not the highest mode 2.
TEST_F(Rigidbody2DTest, StoredValuesAreKeptInRange)
{
    struct Case
    {
        float mass;
        int interpolate, sleeping, detection;
        float expectedMass;
        int expectedInterpolate, expectedSleeping, expectedDetection;
    };
    const Case cases[] = {
        {0.0f, 7, 9, 3, 0.0001f, 0, 1, 0},
        {5.0e9f, 2, 2, 1, 1000000.0f, 2, 2, 1},
        // Box2D asserts on a mass that is not a number.
        {kNaN, 1, 0, 0, 1.0f, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D* body = Object::Produce<Rigidbody2D>();
        // The fields are written directly, as a load would fill them, because a setter such as
        // SetInterpolation does its own range check and would hide what CheckConsistency does.
        body->m_Mass = c.mass;
        body->m_Interpolate = uint8_t(c.interpolate);
        body->m_SleepingMode = uint8_t(c.sleeping);
        body->m_CollisionDetection = uint8_t(c.detection);
        body->m_LinearDrag = -3.0f;
        body->m_GravityScale = kNaN;
        body->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedMass, body->m_Mass);
        EXPECT_EQ(c.expectedInterpolate, body->m_Interpolate);
        EXPECT_EQ(c.expectedSleeping, body->m_SleepingMode);
        EXPECT_EQ(c.expectedDetection, body->m_CollisionDetection);
        EXPECT_FLOAT_EQ(0.0f, body->m_LinearDrag);
        EXPECT_FLOAT_EQ(1.0f, body->m_GravityScale);
        DeleteObject(body);
    }
}

// In version 1 data the separate flag decides the angle bit, whatever the stored constraints say.
// With the flag false, 5 (kLockX and kLockAngle) loses bit 4 and reads as 1; with it true, 3 gains
// the bit and reads as 7.
TEST_F(Rigidbody2DTest, Version1FixedAngleBecomesTheAngleLock)
{
    const struct
    {
        bool fixedAngle;
        int constraints, expected;
    } cases[] = {{true, 0, 4}, {false, 5, 1}, {true, 3, 7}};
    for (const auto& c : cases)
    {
        StoredRigidbodyVersion1 stored;
        stored.mass = 3.0f;
        stored.fixedAngle = c.fixedAngle;
        stored.constraints = c.constraints;
        Rigidbody2D* read = Object::Produce<Rigidbody2D>();
        ReadVersion1(stored, *read);
        EXPECT_EQ(c.expected, read->m_Constraints) << c.fixedAngle << " " << c.constraints;
        EXPECT_FLOAT_EQ(3.0f, read->m_Mass);
        DeleteObject(read);
    }
    // Today's data has no such field: the lock is what was stored.
    Rigidbody2D* stored = Object::Produce<Rigidbody2D>();
    stored->m_Constraints = 2;
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);
    Rigidbody2D* read = Object::Produce<Rigidbody2D>();
    FuzzReadInto(*read, 2, bytes.data(), bytes.size());
    EXPECT_EQ(2, read->m_Constraints);
    DeleteObject(read);
    DeleteObject(stored);
}

TEST_F(Rigidbody2DTest, MassComesFromTheComponentAndInertiaFromTheSolidShapes)
{
    GameObject& object = Make("body", nullptr, 5.0f, 0.0f);
    Rigidbody2D& rigidbody = Add<Rigidbody2D>(object);
    rigidbody.SetMass(2.0f);
    BoxCollider2D& box = Add<BoxCollider2D>(object);
    box.SetIsTrigger(true);
    // This reference is used to the end of the test, so changing shapes, constraints or the
    // kinematic flag must alter the body in place; a setter that made a new body would leave it
    // dangling.
    const b2Body& body = *rigidbody.GetBody();
    // Only a trigger: the component's mass, inertia 1, centre at the origin.
    EXPECT_FLOAT_EQ(2.0f, body.GetMass());
    EXPECT_FLOAT_EQ(1.0f, body.GetInertia());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), body.GetLocalCenter());

    // A solid 2 x 2 box centred at (1, 0): the shape's inertia about its centre (4 * 8 / 12)
    // scaled to the component's mass; Box2D answers the inertia about the body origin.
    box.SetSize(Vector2f(2.0f, 2.0f));
    box.SetOffset(Vector2f(1.0f, 0.0f));
    box.SetIsTrigger(false);
    const float aboutCentre = 2.0f / 4.0f * (4.0f * 8.0f / 12.0f);
    EXPECT_FLOAT_EQ(2.0f, body.GetMass());
    EXPECT_NEAR(1.0f, body.GetLocalCenter().x, 1e-5f);
    // About the centre the inertia is 0.5 * 2.667 = 1.333; moving the axis one unit to the origin
    // adds 2 * 1, which gives 3.333.
    EXPECT_NEAR(aboutCentre + 2.0f * 1.0f, body.GetInertia(), 1e-4f);

    // An edge adds no mass, a second box moves the centre; a trigger changes nothing again.
    GameObject& child = Make("child", &object.GetTransform(), -2.0f, 0.0f);
    Add<BoxCollider2D>(child).SetSize(Vector2f(2.0f, 2.0f));
    // Both boxes have area 4, so the centre is the plain average of their x positions on the body:
    // (1 - 2) / 2 = -0.5. The total mass stays 2, however many shapes share it.
    EXPECT_NEAR(-0.5f, body.GetLocalCenter().x, 1e-5f);
    Add<EdgeCollider2D>(child);
    EXPECT_NEAR(-0.5f, body.GetLocalCenter().x, 1e-5f);
    EXPECT_FLOAT_EQ(2.0f, body.GetMass());

    // Fixed rotation: no inertia; kinematic: no mass.
    rigidbody.SetConstraints(kLockAngle);
    // Box2D adds mass x |centre|^2 to the inertia about the centre, which is 0 here.
    EXPECT_FLOAT_EQ(2.0f * 0.25f, rigidbody.GetBody()->GetInertia());
    // Box2D gives a body that is not dynamic no mass. On the way back its own reset would take the
    // mass from the shapes, so the component's 2 has to be applied again.
    rigidbody.SetIsKinematic(true);
    EXPECT_FLOAT_EQ(0.0f, body.GetMass());
    rigidbody.SetIsKinematic(false);
    EXPECT_FLOAT_EQ(2.0f, body.GetMass());
}

TEST_F(Rigidbody2DTest, ForcesImpulsesAndVelocities)
{
    // Without gravity the velocities below come from the calls alone.
    m_Settings->m_Gravity = Vector2f(0.0f, 0.0f);
    m_Settings->Awake(0);
    GameObject& object = Make("body");
    Rigidbody2D& rigidbody = Add<Rigidbody2D>(object);
    rigidbody.SetMass(2.0f);
    // An impulse changes the velocity at once, with no step between: 5 / 2 = 2.5. It acts through
    // the centre of mass, so no spin appears.
    rigidbody.AddForce(Vector2f(0.0f, 5.0f), kForceMode2DImpulse);
    EXPECT_FLOAT_EQ(2.5f, rigidbody.GetVelocity().y);
    EXPECT_FLOAT_EQ(0.0f, rigidbody.GetAngularVelocity());
    // A force acts over the step: 4 N on 2 kg for 0.02 s.
    rigidbody.AddForce(Vector2f(4.0f, 0.0f), kForceMode2DForce);
    Step();
    EXPECT_NEAR(0.04f, rigidbody.GetVelocity().x, 1e-6f);
    rigidbody.SetAngularVelocity(90.0f);
    EXPECT_NEAR(90.0f, rigidbody.GetAngularVelocity(), 1e-3f);

    // The body is still moving at about (0.04, 2.5) here, so the zero below shows that turning
    // kinematic drops the velocity; the impulse after it must then have no effect.
    rigidbody.SetIsKinematic(true);
    EXPECT_EQ(Vector2f::zero, rigidbody.GetVelocity());
    rigidbody.AddForce(Vector2f(0.0f, 5.0f), kForceMode2DImpulse);
    EXPECT_EQ(Vector2f::zero, rigidbody.GetVelocity());

    // Inactive: no body, zero answers.
    object.SetActive(false);
    EXPECT_EQ(nullptr, rigidbody.GetBody());
    EXPECT_EQ(Vector2f::zero, rigidbody.GetVelocity());
    EXPECT_EQ(0.0f, rigidbody.GetAngularVelocity());
    object.SetActive(true);
    EXPECT_NE(nullptr, rigidbody.GetBody());
}

TEST_F(Rigidbody2DTest, SleepingModeAndGravityScaleDecideWhenTheBodyWakes)
{
    GameObject& object = Make("sleeper");
    // Built by hand because the sleeping mode matters when Awake makes the body; adding the
    // component the usual way would wake it before the field could be set. Reset comes first so
    // that it cannot overwrite the mode.
    Rigidbody2D* rigidbody = Object::Produce<Rigidbody2D>();
    rigidbody->Reset();
    rigidbody->m_SleepingMode = kBeginSleeping;
    // As a loaded component is woken.
    object.AppendComponentNoMessages(rigidbody);
    rigidbody->Awake(kDidLoadFromDisk);
    ASSERT_NE(nullptr, rigidbody->GetBody());
    EXPECT_TRUE(rigidbody->IsSleeping());
    // A scale of zero gives a resting body no reason to move, so it may sleep on. Any pull from
    // gravity has to wake it, or it would hang in the air.
    rigidbody->SetGravityScale(0.0f);
    EXPECT_TRUE(rigidbody->IsSleeping());
    rigidbody->SetGravityScale(2.0f);
    EXPECT_FALSE(rigidbody->IsSleeping());
    rigidbody->SetSleeping(true);
    rigidbody->SetSleepingMode(kSleepingDisabled);
    EXPECT_FALSE(rigidbody->IsSleeping());
}

TEST_F(Rigidbody2DTest, PositionLocksPinTheCentreAndFollowTheTransform)
{
    GameObject& object = Make("locked", nullptr, 1.0f, 2.0f);
    Rigidbody2D& rigidbody = Add<Rigidbody2D>(object);
    Add<BoxCollider2D>(object);
    rigidbody.SetConstraints(kLockX | kLockY);
    ASSERT_NE(nullptr, rigidbody.GetLockXJoint());
    ASSERT_NE(nullptr, rigidbody.GetLockYJoint());
    // Each locked axis has one joint of its own, so two locks make two joints. The angle lock
    // needs none, as it uses Box2D's fixed rotation.
    EXPECT_EQ(2, GetBox2DWorld()->GetJointCount());
    // The spin shows that position locks leave the angle free: 90 degrees per second over 20 steps
    // is about 0.6 radians before drag, well past the 0.1 asked for.
    rigidbody.SetAngularVelocity(90.0f);
    Step(20);
    const b2Vec2 centre = rigidbody.GetBody()->GetWorldCenter();
    EXPECT_NEAR(1.0f, centre.x, 1e-3f);
    EXPECT_NEAR(2.0f, centre.y, 1e-3f);
    EXPECT_GT(std::fabs(rigidbody.GetBody()->GetAngle()), 0.1f);

    // Moved by its transform, the joints are made anew at the new centre.
    object.GetTransform().SetPosition(Vector3f(-3.0f, 4.0f, 0.0f));
    Step(20);
    EXPECT_NEAR(-3.0f, rigidbody.GetBody()->GetWorldCenter().x, 1e-3f);
    EXPECT_NEAR(4.0f, rigidbody.GetBody()->GetWorldCenter().y, 1e-3f);
    // Still two: the old joints must be destroyed when new ones are made, or they would pull the
    // body back to (1, 2).
    EXPECT_EQ(2, GetBox2DWorld()->GetJointCount());

    // One lock: the body falls along its free axis only.
    rigidbody.SetConstraints(kLockX);
    EXPECT_EQ(nullptr, rigidbody.GetLockYJoint());
    Step(20);
    EXPECT_NEAR(-3.0f, Position2D(object).x, 1e-3f);
    EXPECT_LT(Position2D(object).y, 3.5f);
}

TEST_F(Rigidbody2DTest, InterpolatedBodiesIgnoreTinyTransformMoves)
{
    GameObject& object = Make("interpolated");
    Rigidbody2D& rigidbody = Add<Rigidbody2D>(object);
    rigidbody.SetInterpolation(kInterpolatePose);
    rigidbody.SetGravityScale(0.0f);
    Step(2);
    ASSERT_TRUE(rigidbody.GetInterpolationState().m_HasHistory);
    // A move of 0.00005 is below the limit and counts as rounding noise: the body stays put and
    // the history survives. The move of 0.001 further down is above it and counts as a real change
    // of place.
    object.GetTransform().SetPosition(Vector3f(0.00005f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.0f, rigidbody.GetBody()->GetPosition().x);
    EXPECT_TRUE(rigidbody.GetInterpolationState().m_HasHistory);
    object.GetTransform().SetPosition(Vector3f(0.001f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.001f, rigidbody.GetBody()->GetPosition().x);
    const Rigidbody2DInterpolation& state = rigidbody.GetInterpolationState();
    // After a real move the kept poses must all be the new one; with an old previous pose, the
    // next frames would sweep the object across the gap.
    EXPECT_FALSE(state.m_HasHistory);
    EXPECT_FLOAT_EQ(0.001f, state.m_PreviousPosition.x);
    EXPECT_FLOAT_EQ(0.001f, state.m_TargetPosition.x);
}

// A collider belongs to the nearest rigidbody at or above its game object. As bodies go away it
// passes from child to parent and at last to the shared ground body.
TEST_F(Rigidbody2DTest, RemovingTheBodyHandsItsCollidersOnward)
{
    GameObject& parent = Make("parent");
    Rigidbody2D& parentBody = Add<Rigidbody2D>(parent);
    GameObject& child = Make("child", &parent.GetTransform(), 2.0f, 0.0f);
    Rigidbody2D& childBody = Add<Rigidbody2D>(child);
    BoxCollider2D& box = Add<BoxCollider2D>(child);
    EXPECT_EQ(&childBody, box.GetAttachedRigidbody());
    dynamic_array<Collider2D*> attached(MemoryLabel::TempAlloc);
    EXPECT_EQ(1, childBody.GetAttachedColliders(attached));

    DestroyObjectChecked(&childBody, 1);
    EXPECT_EQ(&parentBody, box.GetAttachedRigidbody());
    DestroyObjectChecked(&parentBody, 1);
    EXPECT_EQ(nullptr, box.GetAttachedRigidbody());
    EXPECT_EQ(GetGroundBody(), box.GetBody());
    // The ground body has no pose of the child's, so the fixture itself must carry the offset: its
    // box is centred at x = 2, where the child stands.
    EXPECT_NEAR(2.0f, box.GetBody()->GetFixtureList()->GetAABB(0).GetCenter().x, 1e-4f);
}

TEST_F(Rigidbody2DTest, RootMotionDrivesVelocityAndAngle)
{
    GameObject& object = Make("animated");
    Rigidbody2D& rigidbody = Add<Rigidbody2D>(object);
    // Root motion is a distance per step, so it is multiplied by the inverse step time to get a
    // velocity: 0.1 * 50 = 5 units per second, and 0.5 * 50 = 25 radians per second.
    m_Time->activeTime.inverseDeltaTime = 50.0f;
    RootMotionData motion = {Vector3f(0.1f, 0.0f, 0.0f), ZRotation(0.5f), 1.0f, false};
    MessageData data;
    data.SetData(&motion, kMessageDataRootMotion);
    object.SendEngineMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(5.0f, rigidbody.GetVelocity().x, 1e-4f);
    EXPECT_NEAR(0.5f / 0.02f, rigidbody.GetBody()->GetAngularVelocity(), 1e-3f);
    // The body's own turning is held back until the step is written back.
    EXPECT_FLOAT_EQ(0.0f, rigidbody.GetAngularVelocity());
    Step();
    EXPECT_NEAR(0.5f, rigidbody.GetBody()->GetAngle(), 1e-3f);
    // The 25 radians per second served only to reach the angle within one step. Left on the body,
    // it would turn it by another 0.5 at the next.
    EXPECT_FLOAT_EQ(0.0f, rigidbody.GetBody()->GetAngularVelocity());

    rigidbody.SetIsKinematic(true);
    RootMotionData kinematic = {Vector3f(1.0f, 2.0f, 0.0f), ZRotation(0.0f), 1.0f, false};
    data.SetData(&kinematic, kMessageDataRootMotion);
    const b2Vec2 before = rigidbody.GetBody()->GetPosition();
    object.SendEngineMessage(kOnAnimatorMoveBuiltin, data);
    // A kinematic body takes the motion as a direct change of position, visible before any step,
    // instead of as a velocity.
    EXPECT_NEAR(before.x + 1.0f, rigidbody.GetBody()->GetPosition().x, 1e-5f);
    EXPECT_NEAR(before.y + 2.0f, rigidbody.GetBody()->GetPosition().y, 1e-5f);
}

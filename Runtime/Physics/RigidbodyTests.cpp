/*
 * Checks a body's settings, mass properties, forces and moves against the physics actor behind it.
 * The tests build game objects with the fixture's helpers, change the body through its public
 * methods and read the outcome from the body or straight from its actor. Two of them go through
 * serialization instead, reading stored bytes into a body produced on its own. Only the force and
 * kinematic tests run a simulation step; the others see what a call does at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// The stored form of class version 1, which kept frozen rotation as one switch.
struct StoredRigidbodyVersion1
{
    PPtr<GameObject> gameObject;
    float mass = 2.0f, drag = 0.0f, angularDrag = 0.05f;
    bool useGravity = true, isKinematic = false;
    uint8_t interpolate = 0;
    bool freezeRotation = true;
    int32_t collisionDetection = 0;

    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the generated tree, which lets the reader tell this layout from
        // the current one and convert the old switch.
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(drag, "m_Drag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(useGravity, "m_UseGravity");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        // Three one-byte values come before this and a single one before the next call, so both
        // paddings are needed to keep the following fields aligned.
        transfer.Align();
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Align();
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
    }
};
} // namespace

typedef PhysicsTest RigidbodyTest;

TEST_F(RigidbodyTest, MassIsKeptInRangeOnTheBodyAndTheActor)
{
    GameObject& ball = Make("ball");
    Rigidbody& body = Add<Rigidbody>(ball);
    Add<TTestCollider>(ball);
    struct Case
    {
        float mass, expected;
    };
    // NaN fails every ordered comparison, so it can slip through a clamp depending on how that is
    // written; here it has to end at the lower bound, like zero.
    for (const Case& c : {Case{0.0f, 1e-7f}, Case{1e12f, 1e9f}, Case{3.0f, 3.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 1e-7f}})
    {
        body.SetMass(c.mass);
        EXPECT_FLOAT_EQ(c.expected, body.GetMass());
        // The body keeps its own copy of the mass, so the actor is checked separately to show that
        // the clamped value was pushed on.
        EXPECT_FLOAT_EQ(c.expected, body.GetActor()->getMass());
    }
}

TEST_F(RigidbodyTest, RotationsMustBeUnitLength)
{
    GameObject& ball = Make("ball");
    Rigidbody& body = Add<Rigidbody>(ball);
    LogRecorder log;
    // The length need not be exactly 1: 0.995 is within the tolerance and is normalised, so w
    // reads back as 1, while 0.98 further down is refused.
    body.SetRotation(Quaternionf(0, 0, 0, 0.995f));
    EXPECT_EQ(0, log.Count("Rotation quaternions must be unit length."));
    EXPECT_NEAR(1.0f, body.GetRotation().w, 1e-5f);
    body.SetPosition(Vector3f(0, 3, 0));
    body.SetRotation(Quaternionf(0.7071068f, 0, 0, 0.7071068f));
    body.SetRotation(Quaternionf(0, 0, 0, 0.98f));
    // A component that is not finite is refused by the same length check, which brings the count
    // of logged errors to two.
    body.MoveRotation(Quaternionf(0, 0, std::numeric_limits<float>::infinity(), 1));
    EXPECT_EQ(2, log.Count("Rotation quaternions must be unit length."));
    // Both refused calls must leave the last good rotation, a quarter turn about x, in place.
    EXPECT_NEAR(0.7071068f, body.GetRotation().x, 1e-5f);
    // The position was set before the rotations, so this shows that setting a rotation keeps it.
    EXPECT_FLOAT_EQ(3.0f, body.GetPosition().y);
}

TEST_F(RigidbodyTest, MassPropertiesComeFromSolidShapesOnly)
{
    GameObject& ball = Make("ball");
    Rigidbody& body = Add<Rigidbody>(ball);
    GameObject& zone = Make("zone", &ball.GetTransform(), Vector3f(2, 0, 0));
    TTestCollider& trigger = Add<TTestCollider>(zone);
    trigger.SetIsTrigger(true);
    // The trigger sits 2 units along x. If it counted, the centre would move towards it; without a
    // solid shape the body falls back to a centre at the origin and a tensor of ones.
    body.UpdateMassProperties();
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetCenterOfMass());
    EXPECT_EQ(Vector3f(1, 1, 1), body.GetInertiaTensor());

    GameObject& solid = Make("solid", &ball.GetTransform(), Vector3f(0, 0, 4));
    Add<TTestCollider>(solid);
    // Setting the mass also recomputes centre and inertia, so no separate update call is made for
    // the new shape.
    body.SetMass(6.0f);
    EXPECT_NEAR(4.0f, body.GetCenterOfMass().z, 1e-4f);
    // The test collider is a unit box: 6 * (1 + 1) / 12 = 1 about an axis through its centre.
    // Taken about the body's origin 4 units away, x would be 1 + 6 * 16 = 97.
    EXPECT_NEAR(1.0f, body.GetInertiaTensor().x, 1e-3f);

    // Explicit values switch the shapes' computation off; a zero component is refused.
    LogRecorder log;
    body.SetInertiaTensor(Vector3f(2, 0, 2));
    EXPECT_EQ(1, log.Count("Inertia tensor must be larger then zero in all coordinates."));
    // The refused tensor still ends the automatic computation, while the previous values stay on
    // the actor.
    EXPECT_FALSE(body.GetAutoMassProperties());
    EXPECT_NEAR(1.0f, body.GetInertiaTensor().x, 1e-3f);
}

TEST_F(RigidbodyTest, VersionOneDataLoadsFrozenRotationAsConstraints)
{
    // Both switch values are loaded, so a conversion that set the constraints regardless of the
    // stored data would fail.
    for (bool frozen : {true, false})
    {
        StoredRigidbodyVersion1 stored;
        stored.freezeRotation = frozen;
        TypeTree tree;
        GenerateTree(stored, tree);
        const Bytes bytes = WriteToBytes(stored);
        Rigidbody* read = Object::Produce<Rigidbody>();
        FuzzConvertInto(*read, tree, bytes.data(), bytes.size());
        // 0x70 is the three rotation bits together, 16 + 32 + 64; no position bit may appear.
        EXPECT_EQ(frozen ? 0x70 : 0, read->GetConstraints());
        EXPECT_FLOAT_EQ(2.0f, read->GetMass());
        // The body was produced without a game object that would own it, so the test deletes it.
        DeleteObject(read);
    }
}

TEST_F(RigidbodyTest, StoredFormRoundTrips)
{
    Rigidbody* body = Object::Produce<Rigidbody>();
    // Reset comes first because it would overwrite values set earlier.
    body->Reset();
    body->SetMass(3.0f);
    body->SetConstraints(Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotationZ);
    body->SetCollisionDetectionMode(1);
    body->SetIsKinematic(true);
    const std::vector<uint8_t> bytes = FuzzWriteObject(*body);
    TypeTree tree;
    GenerateTypeTreeOfObject(*body, tree, 0);
    // The same object is read back by each kind of reader, from bytes prepared for that kind; the
    // kind is printed on failure to name the reader.
    for (int kind = 0; kind < 3; ++kind)
    {
        const std::vector<uint8_t> stored = StoredBytesForReadKind(tree, bytes, kind);
        Rigidbody* read = Object::Produce<Rigidbody>();
        FuzzReadInto(*read, kind, stored.data(), stored.size());
        EXPECT_FLOAT_EQ(3.0f, read->GetMass()) << kind;
        // One position bit and one rotation bit, 4 + 64 = 68, show that the whole mask is stored
        // and not just one group.
        EXPECT_EQ(Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotationZ, read->GetConstraints()) << kind;
        EXPECT_EQ(1, read->GetCollisionDetectionMode()) << kind;
        EXPECT_TRUE(read->GetIsKinematic()) << kind;
        DeleteObject(read);
    }
    DeleteObject(body);
}

TEST_F(RigidbodyTest, DeactivatingKeepsVelocityAndExplicitMassProperties)
{
    GameObject& ball = Make("ball");
    Rigidbody& body = Add<Rigidbody>(ball);
    Add<TTestCollider>(ball);
    body.SetCenterOfMass(Vector3f(0, 0.25f, 0));
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    body.SetVelocity(Vector3f(1, 2, 3));
    // Leaving and re-entering the scene must carry over the velocity and must not recompute the
    // explicit centre and tensor from the collider's shape.
    ball.Deactivate(kNormalDeactivate);
    ball.Activate();
    ASSERT_TRUE(body.IsInScene());
    EXPECT_EQ(Vector3f(1, 2, 3), body.GetVelocity());
    EXPECT_EQ(Vector3f(2, 3, 4), body.GetInertiaTensor());
    EXPECT_NEAR(0.25f, body.GetCenterOfMass().y, 1e-6f);
    // The collider must have a shape again once the body is back.
    EXPECT_NE(nullptr, ball.QueryComponent<Collider>()->GetShape());
}

TEST_F(RigidbodyTest, ForceModesAndIgnoredForces)
{
    GameObject& a = Make("a");
    Rigidbody& velocityChange = Add<Rigidbody>(a);
    GameObject& b = Make("b", nullptr, Vector3f(5, 0, 0));
    Rigidbody& impulse = Add<Rigidbody>(b);
    for (Rigidbody* body : {&velocityChange, &impulse})
    {
        body->SetUseGravity(false);
        body->SetMass(4.0f);
    }
    velocityChange.AddForce(Vector3f(1, 0, 0), Rigidbody::kVelocityChange);
    // An impulse is divided by the mass, 4 / 4 = 1, and so matches the velocity change of 1, which
    // ignores mass.
    impulse.AddForce(Vector3f(4, 0, 0), Rigidbody::kImpulse);
    Step(1);
    EXPECT_NEAR(impulse.GetVelocity().x, velocityChange.GetVelocity().x, 1e-5f);
    EXPECT_NEAR(1.0f, impulse.GetVelocity().x, 1e-3f);

    // A zero force, a kinematic body and a body out of the scene take nothing.
    velocityChange.SetVelocity(Vector3f(0, 0, 0));
    velocityChange.AddForce(Vector3f(0, 0, 0), Rigidbody::kImpulse);
    impulse.SetIsKinematic(true);
    impulse.AddForce(Vector3f(1, 0, 0), Rigidbody::kImpulse);
    GameObject& c = Make("c");
    Rigidbody& inactive = Add<Rigidbody>(c);
    c.Deactivate(kNormalDeactivate);
    inactive.AddForce(Vector3f(1, 0, 0), Rigidbody::kImpulse);
    EXPECT_EQ(Vector3f(0, 0, 0), velocityChange.GetVelocity());
    EXPECT_EQ(Vector3f(0, 0, 0), inactive.GetVelocity());
}

TEST_F(RigidbodyTest, ConstraintsFreezeAxesAndClearingOneWakesTheBody)
{
    GameObject& ball = Make("ball");
    Rigidbody& body = Add<Rigidbody>(ball);
    Add<TTestCollider>(ball);
    body.SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotationY);
    body.SetVelocity(Vector3f(3, 1, 0));
    body.SetAngularVelocity(Vector3f(1, 2, 3));
    // Velocity and spin lose their frozen components when set: x of the first, y of the second.
    EXPECT_EQ(Vector3f(0, 1, 0), body.GetVelocity());
    EXPECT_EQ(Vector3f(1, 0, 3), body.GetAngularVelocity());
    // A frozen rotation axis is expressed as zero inertia on the actor.
    EXPECT_FLOAT_EQ(0.0f, body.GetInertiaTensor().y);

    // An axis whose inertia is already zero is left alone.
    body.SetInertiaTensor(Vector3f(1, 1, 1));
    // Written straight to the actor, past the body, so that y is already zero when the constraints
    // are applied again.
    body.GetActor()->setMassSpaceInertiaTensor(PhysicsKit::Vec3(1, 0, 1));
    body.SetAngularVelocity(Vector3f(0.5f, 0, 0.5f));
    body.ApplyConstraints();
    EXPECT_EQ(Vector3f(0.5f, 0, 0.5f), body.GetAngularVelocity());

    body.GetActor()->putToSleep();
    // The same mask clears no bit, so the body sleeps on. Dropping the x bit two lines below, 34
    // to 32, frees an axis and must wake it.
    body.SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotationY);
    EXPECT_TRUE(body.IsSleeping());
    body.SetConstraints(Rigidbody::kFreezeRotationY);
    EXPECT_FALSE(body.IsSleeping());
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndMoves)
{
    GameObject& platform = Make("platform");
    Rigidbody& body = Add<Rigidbody>(platform);
    body.SetIsKinematic(true);
    ASSERT_TRUE(body.GetActor()->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic);
    platform.GetTransform().SetPosition(Vector3f(0, 2, 0));
    // A move of the transform marks it as the source of the pose and becomes the actor's kinematic
    // target, which the next step reaches.
    EXPECT_TRUE(body.GetPoseFlags() & Rigidbody::kPoseFromTransform);
    PhysicsKit::Pose target;
    ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
    EXPECT_FLOAT_EQ(2.0f, target.p.y);
    body.MovePosition(Vector3f(1, 2, 0));
    // After a move through the body the actor leads again, so the mark has to go or the transform
    // would not follow.
    EXPECT_FALSE(body.GetPoseFlags() & Rigidbody::kPoseFromTransform);
    Step(1);
    EXPECT_NEAR(1.0f, body.GetPosition().x, 1e-4f);
    // Turned dynamic again, gravity takes it.
    body.SetIsKinematic(false);
    Step(5);
    EXPECT_LT(body.GetPosition().y, 2.0f);
}

TEST_F(RigidbodyTest, InterpolatedBodiesJoinTheManagersLists)
{
    GameObject& root = Make("root");
    GameObject& child = Make("child", &root.GetTransform());
    Rigidbody& body = Add<Rigidbody>(child);
    EXPECT_TRUE(body.GetDepthListNode().IsInList());
    // The child is one level below the root, hence list 1. The list is circular, so a sole node is
    // followed by the list head.
    EXPECT_EQ(body.GetDepthListNode().GetNext(), &m_Manager->GetRigidbodiesAtDepth(1)) ;
    body.SetInterpolation(1);
    ASSERT_NE(nullptr, body.GetInterpolationInfo());
    // No earlier pose exists yet, so blending starts out disabled.
    EXPECT_EQ(1, body.GetInterpolationInfo()->disabled);
    EXPECT_FALSE(m_Manager->GetInterpolatedBodies().empty());
    body.SetInterpolation(0);
    EXPECT_EQ(nullptr, body.GetInterpolationInfo());
    EXPECT_TRUE(m_Manager->GetInterpolatedBodies().empty());
}

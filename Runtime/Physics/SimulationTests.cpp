/*
 * Runs the physics manager's fixed step, pose write-back, interpolation and event dispatch on
 * small scenes. The clocks are set by hand: FixedStep advances the fixed time and simulates, and
 * the interpolation tests then place the dynamic time relative to it. Events come from real
 * overlaps and contacts, or are handed to the manager directly and then dispatched, and recorders
 * on the game objects keep what arrives. Several tests also check that a queue is empty after
 * dispatch, so nothing is delivered twice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// The falling-body test passes this to get real contact reports. The test that records its contact
// pair by hand passes 0 and still receives its messages.
constexpr uint32_t kCollisionReceiver = 1 | 2;
// Without a receiver carrying this bit a trigger pair still sends enter and exit, but no stay.
constexpr uint32_t kStayReceiver = 0x200;

class SimulationTest : public PhysicsTest
{
protected:
    // A fixed step as the player loop runs it, at the time manager's next fixed time.
    void FixedStep()
    {
        // The clock moves before the simulation, so interpolation measures from the time of the
        // step just made.
        m_Time->fixedTime.currentTime += m_Time->fixedTime.deltaTime;
        m_Manager->Simulate();
    }
    Rigidbody& Body(GameObject& gameObject, bool gravity = true)
    {
        Rigidbody& body = Add<Rigidbody>(gameObject);
        // The collider is added after the body, so its shape goes onto the body's actor.
        Add<TTestCollider>(gameObject);
        body.SetUseGravity(gravity);
        return body;
    }
    TEventRecorder& Recorder(GameObject& gameObject, uint32_t mask)
    {
        TEventRecorder& recorder = Add<TEventRecorder>(gameObject);
        recorder.mask = mask;
        // The mask takes effect when the game object collects its supported messages; a later
        // change of the mask needs this call again.
        gameObject.RefreshSupportedMessages();
        return recorder;
    }
};

// Reads the simulated pose and not the transform, so a test can compare the write-back with its
// source.
Vector3f ActorPosition(const Rigidbody& body) { return FromKit(body.GetActor()->getGlobalPose().p); }
} // namespace

TEST_F(SimulationTest, HooksAreInstalledWithTheKit)
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    EXPECT_NE(nullptr, hooks.PhysicsResetInterpolatedPoses);
    EXPECT_NE(nullptr, hooks.PhysicsSimulate);
    EXPECT_NE(nullptr, hooks.PhysicsInterpolate);
    EXPECT_NE(nullptr, hooks.PhysicsLateUpdate);
}

TEST_F(SimulationTest, ChildBodiesAreWrittenBackAfterTheirParents)
{
    GameObject& parent = Make("parent", nullptr, Vector3f(0, 10, 0));
    GameObject& child = Make("child", &parent.GetTransform(), Vector3f(3, 0, 0));
    Rigidbody& parentBody = Body(parent);
    // The parent falls while the child, free of gravity, drifts along x. Were the child written
    // first, the parent's later move would drag it down and its y would no longer match its
    // actor's.
    Rigidbody& childBody = Body(child, false);
    childBody.SetVelocity(Vector3f(1, 0, 0));
    for (int i = 0; i < 3; ++i)
        FixedStep();
    // Written after the parent's move, the child's world pose is its own actor's.
    const Vector3f childPosition = child.GetTransform().GetPosition();
    const Vector3f childActor = ActorPosition(childBody);
    EXPECT_NEAR(childActor.x, childPosition.x, 1e-4f);
    EXPECT_NEAR(childActor.y, childPosition.y, 1e-4f);
    EXPECT_LT(parent.GetTransform().GetPosition().y, 10.0f);
    EXPECT_NEAR(ActorPosition(parentBody).y, parent.GetTransform().GetPosition().y, 1e-4f);
}

TEST_F(SimulationTest, DeepBodiesShareTheLastDepthListAndLogTheDepth)
{
    LogRecorder log;
    Transform* parent = nullptr;
    GameObject* deepest = nullptr;
    // This makes 71 links, so the last one has depth 70, beyond the last depth list.
    for (int depth = 0; depth <= 70; ++depth)
    {
        deepest = &Make("link", parent);
        parent = &deepest->GetTransform();
    }
    // Adding the body sorts it by depth and logs the error, so the recorder has to exist by now.
    Rigidbody& body = Body(*deepest, false);
    const LogRecorder::Entry* entry =
        log.Find("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(uint32_t(kLogModeError), entry->mode);
    ListHead& last = m_Manager->GetRigidbodiesAtDepth(PhysicsManager::kDepthListCount - 1);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(&body, static_cast<OwnedListNode<Rigidbody>*>(last.First())->GetOwner());
    body.SetVelocity(Vector3f(0, 0, 2));
    // Sharing the last list must not cost the body its write-back, which the next two checks show.
    FixedStep();
    EXPECT_NEAR(ActorPosition(body).z, deepest->GetTransform().GetPosition().z, 1e-5f);
    EXPECT_GT(deepest->GetTransform().GetPosition().z, 0.0f);
}

TEST_F(SimulationTest, InterpolationBlendsFromThePreviousPoseByTheTimeSinceTheStep)
{
    GameObject& ball = Make("ball", nullptr, Vector3f(0, 0, 0));
    Rigidbody& body = Body(ball, false);
    // Interpolation is switched on before the step, because the step stores the pose to blend
    // from.
    body.SetInterpolation(1);
    body.SetVelocity(Vector3f(5, 0, 0));
    FixedStep();
    const float current = ActorPosition(body).x;
    ASSERT_GT(current, 0.0f);

    struct Case
    {
        double sinceStep;
        float expected;
    };
    // t = 0 shows the pose before the step, t = 1 the simulated one; t stays in [0, 1].
    for (const Case& c : {Case{0.0, 0.0f}, Case{0.01, 0.5f * current}, Case{0.02, current}, Case{0.5, current},
                          Case{-1.0, 0.0f}})
    {
        // The cases imply a step of 0.02 s: 0.01 s after it gives t = 0.01 / 0.02 = 0.5, 0.5 s
        // would give 25 and is cut to 1, and a time before the step is cut to 0.
        m_Time->dynamicTime.currentTime = m_Time->fixedTime.currentTime + c.sinceStep;
        // Blended poses go to the transform only. If they reached the actor, each case would start
        // from where the previous one left the body.
        m_Manager->InterpolateRigidbodies();
        EXPECT_NEAR(c.expected, ball.GetTransform().GetPosition().x, 1e-4f) << c.sinceStep;
    }

    // The next frame's first fixed step puts the body back on its simulated pose.
    m_Manager->ResetInterpolatedPoses();
    // The last case left the transform at 0, so the reset has a real difference to undo.
    EXPECT_NEAR(current, ball.GetTransform().GetPosition().x, 1e-5f);

    // A teleport in the frame: not interpolated until the next step.
    FixedStep();
    body.SetPosition(Vector3f(100, 0, 0));
    // 7 is neither the teleport target nor a blended position, so finding it afterwards shows that
    // interpolation left the transform alone.
    ball.GetTransform().SetPosition(Vector3f(7, 0, 0));
    m_Time->dynamicTime.currentTime = m_Time->fixedTime.currentTime;
    m_Manager->InterpolateRigidbodies();
    EXPECT_FLOAT_EQ(7.0f, ball.GetTransform().GetPosition().x);
}

TEST_F(SimulationTest, ExtrapolationMovesByVelocityAndTurnsOnlyAboveTheThreshold)
{
    GameObject& ball = Make("ball");
    Rigidbody& body = Body(ball, false);
    body.SetInterpolation(2);
    body.SetVelocity(Vector3f(0, 0, 4));
    // Far below the turning threshold, so only the position may be extrapolated and the rotation
    // stays the actor's.
    body.SetAngularVelocity(Vector3f(0, 1e-6f, 0));
    FixedStep();
    const PhysicsKit::Pose pose = body.GetActor()->getGlobalPose();
    m_Time->dynamicTime.currentTime = m_Time->fixedTime.currentTime + 0.01;
    m_Manager->InterpolateRigidbodies();
    // Computed from the clocks as floats and not taken as 0.01, so the expected value includes the
    // rounding of the subtraction.
    const float dt = float(m_Time->dynamicTime.currentTime) - float(m_Time->fixedTime.currentTime);
    // The velocity is read back from the actor, as a step may have changed it from the value set.
    EXPECT_NEAR(pose.p.z + dt * body.GetActor()->getLinearVelocity().z, ball.GetTransform().GetPosition().z, 1e-5f);
    const Quaternionf rotation = ball.GetTransform().GetRotation();
    EXPECT_NEAR(pose.q.w, rotation.w, 1e-6f);
    EXPECT_NEAR(pose.q.y, rotation.y, 1e-6f);

    // Turning about y at 2 rad/s for dt: a rotation of 2 dt about y, applied in world space.
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    FixedStep();
    const PhysicsKit::Pose turned = body.GetActor()->getGlobalPose();
    m_Time->dynamicTime.currentTime = m_Time->fixedTime.currentTime + 0.01;
    m_Manager->InterpolateRigidbodies();
    // For a turn by a about y alone, y = sin(a / 2) and w = cos(a / 2), so twice the arc tangent
    // gives a back.
    const float angle = 2.0f * std::atan2(ball.GetTransform().GetRotation().y, ball.GetTransform().GetRotation().w);
    const float actorAngle = 2.0f * std::atan2(turned.q.y, turned.q.w);
    // At about 2 rad/s for 0.01 s the transform leads the actor by about 0.02 rad.
    EXPECT_NEAR(actorAngle + dt * body.GetActor()->getAngularVelocity().y, angle, 1e-4f);
}

TEST_F(SimulationTest, SleepingAndTransformDrivenBodiesAreNotWrittenBack)
{
    GameObject& sleeper = Make("sleeper", nullptr, Vector3f(0, 5, 0));
    Rigidbody& sleeping = Body(sleeper);
    // Interpolation puts the sleeper in the manager's list, so the blend and the reset below have
    // to skip it too.
    sleeping.SetInterpolation(1);
    GameObject& driven = Make("driven", nullptr, Vector3f(10, 0, 0));
    Rigidbody& kinematic = Body(driven);
    kinematic.SetIsKinematic(true);
    FixedStep();
    // Moving the transform wakes the body: it is put to sleep after the move.
    sleeper.GetTransform().SetPosition(Vector3f(0, 42, 0));
    sleeping.GetActor()->putToSleep();
    FixedStep();
    // Gravity is on for this body, so one awake step would already have taken it below 42.
    EXPECT_FLOAT_EQ(42.0f, sleeper.GetTransform().GetPosition().y);
    m_Time->dynamicTime.currentTime = m_Time->fixedTime.currentTime;
    m_Manager->InterpolateRigidbodies();
    m_Manager->ResetInterpolatedPoses();
    EXPECT_FLOAT_EQ(42.0f, sleeper.GetTransform().GetPosition().y);

    // A kinematic body moved through its transform keeps the transform's pose.
    driven.GetTransform().SetPosition(Vector3f(11, 0, 0));
    FixedStep();
    // Writing the actor's pose back here would compete with whoever moves the transform.
    EXPECT_FLOAT_EQ(11.0f, driven.GetTransform().GetPosition().x);
}

TEST_F(SimulationTest, QueuedColliderMessagesAreLoggedByTheNextStepWithTheirDescription)
{
    GameObject& root = Make("root");
    GameObject& leaf = Make("leaf", &root.GetTransform());
    TTestCollider& collider = Add<TTestCollider>(leaf);
    PendingColliderMessage described, bare;
    described.collider = &collider;
    described.text = "Cannot cook";
    // This message names no collider, so its text is logged as it is, without a hierarchy path.
    bare.text = "Bare text";
    m_Manager->QueueColliderMessage(described);
    m_Manager->QueueColliderMessage(bare);
    LogRecorder log;
    FixedStep();
    const LogRecorder::Entry* entry = log.Find("Cannot cook");
    ASSERT_NE(nullptr, entry);
    // The path runs from the root to the collider's game object and is added after the queued
    // text.
    EXPECT_EQ("Cannot cook Scene hierarchy path \"root/leaf\"", entry->message);
    EXPECT_EQ(uint32_t(kLogModeError), entry->mode);
    ASSERT_NE(nullptr, log.Find("Bare text"));
    EXPECT_EQ("Bare text", log.Find("Bare text")->message);
    // The step empties the queue; the second step then shows that nothing is logged again.
    EXPECT_TRUE(m_Manager->m_PendingMeshErrors.empty());
    FixedStep();
    EXPECT_EQ(1, log.Count("Cannot cook"));
}

TEST_F(SimulationTest, TriggerPairsSendEnterStayAndExitToBothSides)
{
    GameObject& zone = Make("zone");
    Add<TTestCollider>(zone).SetIsTrigger(true);
    TEventRecorder& zoneEvents = Recorder(zone, 0);
    // The boxes are one unit wide, so an offset of 0.2 makes them overlap from the first step.
    GameObject& ball = Make("ball", nullptr, Vector3f(0.2f, 0, 0));
    Body(ball, false);
    TEventRecorder& ballEvents = Recorder(ball, kStayReceiver);

    FixedStep();
    // The stay receiver gets its first stay in the step that entered, after the enter.
    ASSERT_EQ(2u, ballEvents.events.size());
    EXPECT_EQ("OnTriggerEnter", ballEvents.events[0].message);
    EXPECT_EQ("OnTriggerStay", ballEvents.events[1].message);
    // Each side is given the other side's collider, not its own.
    EXPECT_EQ(zone.QueryComponent<Collider>(), ballEvents.events[0].collider);
    EXPECT_EQ(ball.QueryComponent<Collider>(), zoneEvents.events[0].collider);
    FixedStep();
    FixedStep();
    // Three steps give three stays, the entering step included, but a single enter.
    EXPECT_EQ(3, ballEvents.Count("OnTriggerStay"));
    EXPECT_EQ(1, ballEvents.Count("OnTriggerEnter"));

    // A teleport out of the zone ends the overlap without any movement through its border.
    ball.QueryComponent<Rigidbody>()->SetPosition(Vector3f(50, 0, 0));
    FixedStep();
    EXPECT_EQ(1, ballEvents.Count("OnTriggerExit"));
    EXPECT_EQ(1, zoneEvents.Count("OnTriggerExit"));
    EXPECT_EQ(0u, m_Manager->GetTriggerPairCount());
    FixedStep();
    // Still three: neither the step that sent the exit nor the one after it adds a stay.
    EXPECT_EQ(3, ballEvents.Count("OnTriggerStay"));
}

TEST_F(SimulationTest, AStayReceiverAddedLaterStartsStaysOnTheNextStep)
{
    GameObject& zone = Make("zone");
    Add<TTestCollider>(zone).SetIsTrigger(true);
    GameObject& ball = Make("ball", nullptr, Vector3f(0.2f, 0, 0));
    Body(ball, false);
    TEventRecorder& ballEvents = Recorder(ball, 0);
    FixedStep();
    FixedStep();
    EXPECT_EQ(1, ballEvents.Count("OnTriggerEnter"));
    EXPECT_EQ(0, ballEvents.Count("OnTriggerStay"));
    // The pair already exists at this point, so stays must start for it without a new enter.
    ballEvents.mask = kStayReceiver;
    ball.RefreshSupportedMessages();
    FixedStep();
    EXPECT_EQ(1, ballEvents.Count("OnTriggerStay"));
}

TEST_F(SimulationTest, ATriggerOnAChildTellsTheParentsBody)
{
    GameObject& parent = Make("parent");
    Body(parent, false);
    TEventRecorder& parentEvents = Recorder(parent, 0);
    // Five units away from the parent's own box, so the wall at 5.2 overlaps the sensor alone.
    GameObject& sensor = Make("sensor", &parent.GetTransform(), Vector3f(0, 0, 5));
    Add<TTestCollider>(sensor).SetIsTrigger(true);
    TEventRecorder& sensorEvents = Recorder(sensor, 0);
    GameObject& wall = Make("wall", nullptr, Vector3f(0, 0, 5.2f));
    Add<TTestCollider>(wall);
    TEventRecorder& wallEvents = Recorder(wall, 0);
    FixedStep();
    EXPECT_EQ(1, sensorEvents.Count("OnTriggerEnter"));
    EXPECT_EQ(1, wallEvents.Count("OnTriggerEnter"));
    // The body's own box touches the sensor's pair only through the sensor.
    int withWall = 0;
    // The parent may also hear of other pairs, so only enters naming the wall's collider are
    // counted; each match adds 1.
    for (const TEventRecorder::Event& event : parentEvents.events)
        withWall += event.message == "OnTriggerEnter" && event.collider == wall.QueryComponent<Collider>();
    // Both the sensor and the body above it are told, and the body exactly once.
    EXPECT_EQ(1, withWall);
}

TEST_F(SimulationTest, ContactPairsReachBothSidesInEventOrderWithAtMostSixteenPoints)
{
    GameObject& ground = Make("ground");
    Add<TTestCollider>(ground);
    TEventRecorder& groundEvents = Recorder(ground, 0);
    GameObject& ball = Make("ball", nullptr, Vector3f(0, 3, 0));
    Rigidbody& body = Body(ball, false);
    body.SetVelocity(Vector3f(0, -1, 0));
    TEventRecorder& ballEvents = Recorder(ball, 0);

    // The report is built by hand and recorded directly, which fixes the number of points and the
    // event bits that a simulated contact would leave open.
    PhysicsKit::ContactPairHeader header;
    header.actors[0] = body.GetActor();
    header.actors[1] = ground.QueryComponent<Collider>()->GetShape()->getActor();
    PhysicsKit::ContactPair pair;
    pair.shapes[0] = ball.QueryComponent<Collider>()->GetShape();
    pair.shapes[1] = ground.QueryComponent<Collider>()->GetShape();
    // Found and persists in one report must give an enter followed by a stay, in that order.
    pair.events = PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchPersists;
    PhysicsKit::ContactPairPoint points[20];
    for (int i = 0; i < 20; ++i)
    {
        // x carries the index, so the checks can tell which points were kept.
        points[i].position = PhysicsKit::Vec3(float(i), 0, 0);
        points[i].normal = PhysicsKit::Vec3(0, 1, 0);
    }
    m_Manager->RecordContactPair(header, pair, points, 20);
    m_Manager->DispatchSimulationEvents();

    ASSERT_EQ(2u, ballEvents.events.size());
    EXPECT_EQ("OnCollisionEnter", ballEvents.events[0].message);
    EXPECT_EQ("OnCollisionStay", ballEvents.events[1].message);
    // The static ground has no body: its collider's game object is told.
    ASSERT_EQ(2u, groundEvents.events.size());
    EXPECT_EQ("OnCollisionEnter", groundEvents.events[0].message);
    const CollisionPairRecord& seenByBall = ballEvents.events[0].pair;
    // Both sides receive the same pair; this mark tells the receiver whether to read it from the
    // side of A or of B.
    EXPECT_EQ(0, seenByBall.reportForB);
    EXPECT_EQ(1, groundEvents.events[0].pair.reportForB);
    ASSERT_EQ(16u, seenByBall.contacts.size());
    // Of the twenty points the first sixteen are kept in order, so the last one has x = 15.
    EXPECT_FLOAT_EQ(15.0f, seenByBall.contacts[15].point.x);
    EXPECT_EQ(ball.QueryComponent<Collider>(), seenByBall.colliderA);
    EXPECT_EQ(nullptr, seenByBall.rigidbodyB);
    // The ball's velocity of -1 less that of the static ground, which is 0.
    EXPECT_NEAR(-1.0f, seenByBall.relativeVelocity.y, 1e-5f);
    EXPECT_TRUE(m_Manager->m_ContactRecords.empty());

    // A header naming a removed actor, or an empty report, records nothing.
    header.flags = PhysicsKit::kRemovedActor1;
    // The flag says that an actor is gone, so the pointers in the header must not be followed.
    m_Manager->onContact(header, &pair, 1);
    // The flag is cleared so that the second call tests the empty report alone.
    header.flags = 0;
    m_Manager->onContact(header, &pair, 0);
    EXPECT_TRUE(m_Manager->m_ContactRecords.empty());
}

TEST_F(SimulationTest, AFallingBodyTouchesTheGroundOnceAndStays)
{
    GameObject& ground = Make("ground");
    // Only the width and depth grow. The ground's top stays at 0.5, and a unit box resting on it
    // has its centre at 0.5 + 0.5 = 1.
    ground.GetTransform().SetLocalScale(Vector3f(20, 1, 20));
    Add<TTestCollider>(ground);
    GameObject& ball = Make("ball", nullptr, Vector3f(0, 2, 0));
    Body(ball);
    TEventRecorder& ballEvents = Recorder(ball, kCollisionReceiver);
    for (int i = 0; i < 100; ++i)
        FixedStep();
    EXPECT_EQ(1, ballEvents.Count("OnCollisionEnter"));
    // Only a lower bound, since the step of the landing is not fixed by the test.
    EXPECT_GT(ballEvents.Count("OnCollisionStay"), 10);
    EXPECT_EQ(0, ballEvents.Count("OnCollisionExit"));
    EXPECT_NEAR(1.0f, ball.GetTransform().GetPosition().y, 0.05f);
}

namespace
{
// A force of length 5, since 9 + 16 = 25; the joint message is expected to carry that length.
Vector3f JointForce(Object&) { return Vector3f(3, 4, 0); }
} // namespace

TEST_F(SimulationTest, ABrokenJointIsToldTheForceAndIsGoneBeforeTheNextStep)
{
    GameObject& hinge = Make("hinge");
    TEventRecorder& joint = Recorder(hinge, 0);
    // Taken while the joint lives, as the pointer cannot be used once dispatch has destroyed it.
    const int32_t id = joint.GetInstanceID();
    // The function is shared by the whole manager class, so it is set back to null below to keep
    // it from reaching other tests.
    PhysicsManager::SetJointConstraintForceFunction(&JointForce);
    PhysicsKit::ConstraintInfo info;
    // Converted to the base type first, because an untyped pointer has to be read back as the type
    // it was stored from.
    info.externalReference = static_cast<Object*>(&joint);
    m_Manager->onConstraintBreak(&info, 1);
    // The break callback only queues the joint; telling and destroying it wait for the dispatch.
    ASSERT_EQ(1u, m_Manager->m_BrokenJoints.size());
    // The message goes to the game object: a second component hears it after the joint is gone.
    TEventRecorder& listener = Add<TEventRecorder>(hinge);
    m_Manager->DispatchSimulationEvents();
    PhysicsManager::SetJointConstraintForceFunction(nullptr);
    EXPECT_EQ(nullptr, PPtrToObject(id));
    ASSERT_EQ(1, listener.Count("OnJointBreak"));
    EXPECT_FLOAT_EQ(5.0f, listener.events[0].value);
    EXPECT_TRUE(m_Manager->m_BrokenJoints.empty());
    // A joint that has gone is neither told nor destroyed again.
    m_Manager->m_BrokenJoints.push_back(id);
    // The id no longer leads to an object, so the dispatch has to skip it and still empty the
    // list.
    m_Manager->DispatchSimulationEvents();
    EXPECT_TRUE(m_Manager->m_BrokenJoints.empty());
}

// Contact and trigger messages: what each game object of a touching pair hears, and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Physics2D/TriggerOverlaps2D.h"

namespace
{
const Polygon2D::Path kSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// Without a receiver, counts the message for every game object, so a pair whose two sides each
// hear it once counts 2.
int Count(const std::string& message, const GameObject* receiver = nullptr)
{
    int count = 0;
    for (const ContactMessage2D& m : ContactMessages2D())
        count += m.message == message && (receiver == nullptr || m.receiver == receiver);
    return count;
}

// Returns the first match in delivery order, or null when there is none. The pointer leads into
// the recorded vector, so it is good only until the next step or clear().
const ContactMessage2D* Find(const std::string& message, const GameObject* receiver)
{
    for (const ContactMessage2D& m : ContactMessages2D())
        if (m.message == message && m.receiver == receiver)
            return &m;
    return nullptr;
}
} // namespace

// Fixture for the message tests: it builds small scenes, steps them and reads the messages
// recorded in ContactMessages2D(). That list and the hook are shared by all tests, so both are
// reset around each one.
class ContactEvents2DTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        ContactMessages2D().clear();
        ContactMessageHook2D() = nullptr;
    }
    void TearDown() override
    {
        // The hook goes before the base class tears down, so nothing sent while objects are
        // destroyed can run a test's lambda. The list is emptied last, because its messages hold
        // raw pointers to objects that are gone by then.
        ContactMessageHook2D() = nullptr;
        Physics2DTest::TearDown();
        ContactMessages2D().clear();
    }

    // A static box 20 wide and 1 high, its top at y = 0.5.
    BoxCollider2D& MakeGround(float x = 0.0f)
    {
        BoxCollider2D& ground = Add<BoxCollider2D>(Make("ground", nullptr, x, 0.0f));
        ground.SetSize(Vector2f(20.0f, 1.0f));
        return ground;
    }

    // A ball of radius 0.5 with its rigidbody on the same game object.
    Rigidbody2D& MakeBall(float x, float y)
    {
        GameObject& ball = Make("ball", nullptr, x, y);
        Rigidbody2D& body = Add<Rigidbody2D>(ball);
        Add<CircleCollider2D>(ball).SetRadius(0.5f);
        return body;
    }

    // Steps until message was recorded, at most limit steps; true when it was.
    bool StepUntil(const std::string& message, int limit = 200)
    {
        // Steps before it looks, so at least one step runs. Count sees the whole list: a message
        // of the same name left from earlier would end the wait after the first step, so callers
        // clear the list or wait for a name not heard yet.
        for (int i = 0; i < limit; ++i)
        {
            Step();
            if (Count(message) > 0)
                return true;
        }
        return false;
    }
};

// Follows one pair through its whole life. The ball's lowest point starts at y = 1.5 and the
// ground's top is at 0.5, so it falls 1 unit before the pair begins.
TEST_F(ContactEvents2DTest, ABallLandingOnTheGroundHearsEnterStayAndExitOnceEach)
{
    BoxCollider2D& ground = MakeGround();
    Rigidbody2D& ball = MakeBall(0.0f, 2.0f);
    GameObject& ballObject = ball.GetGameObject();
    GameObject& groundObject = ground.GetGameObject();
    ASSERT_TRUE(StepUntil("OnCollisionEnter2D"));
    EXPECT_EQ(1, Count("OnCollisionEnter2D", &ballObject));
    EXPECT_EQ(1, Count("OnCollisionEnter2D", &groundObject));

    const ContactMessage2D* ballHeard = Find("OnCollisionEnter2D", &ballObject);
    const ContactMessage2D* groundHeard = Find("OnCollisionEnter2D", &groundObject);
    ASSERT_TRUE(ballHeard && groundHeard);
    // Each side is told about the other. The ground has no rigidbody, so the ball hears a null
    // one, while the ground hears the ball's body.
    EXPECT_EQ(nullptr, ballHeard->collision.rigidbody);
    EXPECT_EQ(&ground, ballHeard->collision.collider);
    EXPECT_EQ(&ball, groundHeard->collision.rigidbody);
    EXPECT_EQ(ballObject.QueryComponent<CircleCollider2D>(), groundHeard->collision.collider);
    // The receiver's own collider is in otherCollider: what the ground hears as collider is what
    // the ball hears as otherCollider.
    EXPECT_EQ(groundHeard->collision.collider, ballHeard->collision.otherCollider);
    EXPECT_GE(ballHeard->collision.pointCount, 1);
    // Both messages come from the same contact record, seen from opposite sides, so the normal and
    // the relative velocity differ only in sign.
    EXPECT_EQ(ballHeard->collision.normal, -groundHeard->collision.normal);
    EXPECT_EQ(ballHeard->collision.relativeVelocity, -groundHeard->collision.relativeVelocity);
    // The normal points from the other collider towards the receiver: up for the ball.
    EXPECT_GT(ballHeard->collision.normal.y, 0.9f);
    // The ball falls onto the ground: its velocity minus the ground's points down.
    EXPECT_LT(ballHeard->collision.relativeVelocity.y, 0.0f);

    // Leaves ballHeard and groundHeard dangling; neither is used below. From here three steps must
    // give three "Stay" messages on each side.
    ContactMessages2D().clear();
    Step(3);
    EXPECT_EQ(3, Count("OnCollisionStay2D", &ballObject));
    EXPECT_EQ(3, Count("OnCollisionStay2D", &groundObject));
    EXPECT_EQ(0, Count("OnCollisionEnter2D"));

    ContactMessages2D().clear();
    // Without gravity the ball keeps its upward speed and cannot fall back, so the pair ends once
    // and does not begin again.
    ball.SetGravityScale(0.0f);
    ball.SetVelocity(Vector2f(0.0f, 20.0f));
    ASSERT_TRUE(StepUntil("OnCollisionExit2D", 10));
    EXPECT_EQ(1, Count("OnCollisionExit2D", &ballObject));
    EXPECT_EQ(1, Count("OnCollisionExit2D", &groundObject));
    ContactMessages2D().clear();
    // After "Exit" the pair is forgotten: further steps send nothing to either side.
    Step(2);
    EXPECT_TRUE(ContactMessages2D().empty());
}

// Drives the Box2D world directly, because Step() would also deliver the messages, and here the
// pair has to begin and end before any delivery.
TEST_F(ContactEvents2DTest, APairThatBeginsAndEndsBetweenDeliveriesSendsNothing)
{
    BoxCollider2D& zone = MakeGround();
    zone.SetIsTrigger(true);
    Rigidbody2D& ball = MakeBall(0.0f, 0.0f);
    ball.SetGravityScale(0.0f);
    // World steps without the delivery: the pair begins, then the ball leaves.
    b2World* world = GetBox2DWorld();
    world->Step(0.02f, 8, 3);
    const ContactRecord2D* record =
        Physics2DWorld::GetListener()->FindRecord(&zone, ball.GetGameObject().QueryComponent<CircleCollider2D>());
    ASSERT_TRUE(record != nullptr);
    // The record still waits to be announced, since SendCallbacks has not run.
    EXPECT_EQ(kContactEnter, record->m_State);
    // Moves the Box2D body itself, far above the zone. The next world step finds the fixtures
    // apart and ends the contact.
    ball.GetBody()->SetTransform(b2Vec2(0.0f, 50.0f), 0.0f);
    world->Step(0.02f, 8, 3);
    // The record is already gone before SendCallbacks runs. A pair whose "Enter" was never queued
    // is dropped at once instead of being kept for an "Exit" that no receiver could match.
    EXPECT_EQ(0u, Physics2DWorld::GetListener()->GetRecordCount());
    Physics2DWorld::GetListener()->SendCallbacks();
    EXPECT_TRUE(ContactMessages2D().empty());
}

TEST_F(ContactEvents2DTest, TriggersHearEachOtherAndASleepingBallStillStays)
{
    BoxCollider2D& zone = MakeGround();
    zone.SetIsTrigger(true);
    Rigidbody2D& ball = MakeBall(0.0f, 0.0f);
    ball.SetGravityScale(0.0f);
    Step();
    GameObject& ballObject = ball.GetGameObject();
    const ContactMessage2D* ballHeard = Find("OnTriggerEnter2D", &ballObject);
    const ContactMessage2D* zoneHeard = Find("OnTriggerEnter2D", &zone.GetGameObject());
    ASSERT_TRUE(ballHeard && zoneHeard);
    // A trigger message names the other side's collider in other, where a collision message
    // carries a whole collision record.
    EXPECT_EQ(&zone, ballHeard->other);
    EXPECT_EQ(ballObject.QueryComponent<CircleCollider2D>(), zoneHeard->other);
    EXPECT_EQ(0, Count("OnCollisionEnter2D"));

    ball.SetSleeping(true);
    ContactMessages2D().clear();
    Step(2);
    // Makes sure the two steps did not wake the ball; otherwise the "Stay" count below would say
    // nothing about a sleeping body.
    EXPECT_TRUE(ball.IsSleeping());
    EXPECT_EQ(2, Count("OnTriggerStay2D", &ballObject));
}

// The counterpart for solid contacts: with both bodies asleep the pair is silent, though its
// record remains.
TEST_F(ContactEvents2DTest, TwoRestingSleepingBodiesAreQuietUntilOneWakes)
{
    Rigidbody2D& lower = MakeBall(0.0f, 0.0f);
    // The radii add up to 1 and the centres are 0.95 apart, so the balls overlap by 0.05 and touch
    // from the start.
    Rigidbody2D& upper = MakeBall(0.0f, 0.95f);
    lower.SetGravityScale(0.0f);
    upper.SetGravityScale(0.0f);
    ASSERT_TRUE(StepUntil("OnCollisionEnter2D"));
    lower.SetSleeping(true);
    upper.SetSleeping(true);
    ContactMessages2D().clear();
    Step(2);
    EXPECT_EQ(0, Count("OnCollisionStay2D"));
    // Waking one body is enough for the pair to report again, and both sides hear it: one step,
    // two "Stay" messages.
    upper.SetSleeping(false);
    Step();
    EXPECT_EQ(2, Count("OnCollisionStay2D"));
}

// A collider made of several fixtures has several Box2D contacts with the ground but one record,
// so its game object must hear one "Enter" and one "Exit", not one for each piece.
TEST_F(ContactEvents2DTest, APolygonOfTwoPiecesOnTheGroundEntersAndExitsOnce)
{
    BoxCollider2D& ground = MakeGround();
    // A U shape: its two legs stand on the ground, apart.
    GameObject& shape = Make("u", nullptr, 0.0f, 1.6f);
    Rigidbody2D& body = Add<Rigidbody2D>(shape);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(shape);
    polygon.GetPolygon().SetPathCount(1);
    polygon.GetPolygon().SetPath(0, Polygon2D::Path{{-2, -1}, {-1, -1}, {-1, 0}, {1, 0}, {1, -1}, {2, -1}, {2, 1}, {-2, 1}});
    polygon.Recreate();
    // The outline is concave, so it has to be cut into convex pieces. With a single fixture the
    // test would prove nothing.
    ASSERT_GE(polygon.GetFixtures().size(), 2u);
    ASSERT_TRUE(StepUntil("OnCollisionEnter2D"));
    // Gives the second leg time to touch as well, whichever leg landed first.
    Step(5);
    EXPECT_EQ(1, Count("OnCollisionEnter2D", &shape));
    const ContactRecord2D* record = Physics2DWorld::GetListener()->FindRecord(&ground, &polygon);
    ASSERT_TRUE(record != nullptr);
    // One record counts both legs' contacts. "Exit" has to wait until the last of them has ended.
    EXPECT_GE(record->m_ContactCount, 2);
    body.SetGravityScale(0.0f);
    body.SetVelocity(Vector2f(0.0f, 10.0f));
    ASSERT_TRUE(StepUntil("OnCollisionExit2D", 20));
    EXPECT_EQ(1, Count("OnCollisionExit2D", &shape));
    // The list was not cleared since the landing, so this also shows that no second "Enter" came
    // while the legs left the ground.
    EXPECT_EQ(1, Count("OnCollisionEnter2D", &shape));
}

TEST_F(ContactEvents2DTest, DisablingAColliderEndsItsPairsSilentlyAndReenablingEntersAgain)
{
    BoxCollider2D& zone = MakeGround();
    zone.SetIsTrigger(true);
    Rigidbody2D& ball = MakeBall(0.0f, 0.0f);
    ball.SetGravityScale(0.0f);
    Step();
    // One message for the ball and one for the zone.
    ASSERT_EQ(2, Count("OnTriggerEnter2D"));
    ContactMessages2D().clear();
    zone.SetEnabled(false);
    Step(2);
    EXPECT_TRUE(ContactMessages2D().empty());
    zone.SetEnabled(true);
    Step();
    EXPECT_EQ(2, Count("OnTriggerEnter2D"));
    // The list was last cleared before the zone was disabled, so this covers the disabling, the
    // silent steps and the return.
    EXPECT_EQ(0, Count("OnTriggerExit2D"));

    // A rebuilt trigger that still overlaps goes on staying.
    ContactMessages2D().clear();
    zone.SetSize(Vector2f(19.0f, 1.0f));
    Step();
    // Resizing rebuilds the fixtures, yet the pair's record outlives them, so the next message is
    // "Stay" and not a new "Enter". At 19 wide the zone still covers the ball at x = 0.
    EXPECT_EQ(0, Count("OnTriggerEnter2D"));
    EXPECT_EQ(2, Count("OnTriggerStay2D"));
}

// The rigidbody sits on the parent and the collider on the child. Both game objects are receivers
// for the same side of the pair.
TEST_F(ContactEvents2DTest, AColliderOnAChildOfTheRigidbodyAddsASecondReceiver)
{
    MakeGround();
    GameObject& parent = Make("parent", nullptr, 0.0f, 2.0f);
    Add<Rigidbody2D>(parent);
    GameObject& child = Make("child", &parent.GetTransform(), 0.0f, 0.0f);
    Add<CircleCollider2D>(child).SetRadius(0.5f);
    ASSERT_TRUE(StepUntil("OnCollisionEnter2D"));
    EXPECT_EQ(1, Count("OnCollisionEnter2D", &parent));
    EXPECT_EQ(1, Count("OnCollisionEnter2D", &child));
    const std::vector<ContactMessage2D>& messages = ContactMessages2D();
    const auto parentAt = std::find_if(messages.begin(), messages.end(), [&](const ContactMessage2D& m) { return m.receiver == &parent; });
    const auto childAt = std::find_if(messages.begin(), messages.end(), [&](const ContactMessage2D& m) { return m.receiver == &child; });
    // The list is in delivery order, so comparing positions compares times. A missing child
    // message would put childAt at the end and pass here; the counts above rule that out.
    EXPECT_LT(parentAt, childAt) << "the rigidbody's game object hears first";
}

// Two balls resting on one ground; the first "Enter" heard disables the ground's collider. The
// record of the other pair, queued behind, has been marked removed by then.
TEST_F(ContactEvents2DTest, ARecordRemovedDuringDeliveryStillSendsStayUnlessChangesStopCallbacks)
{
    for (bool changeStops : {false, true})
    {
        SCOPED_TRACE(changeStops);
        // Set before the step, because the delivery inside Step() is what depends on it.
        m_Settings->m_ChangeStopsCallbacks = changeStops;
        BoxCollider2D& ground = MakeGround();
        // Each ball reaches down to y = 0.45, 0.05 into the ground, so both pairs begin in the
        // same step and are queued for the same delivery.
        Rigidbody2D& first = MakeBall(-3.0f, 0.95f);
        Rigidbody2D& second = MakeBall(3.0f, 0.95f);
        first.SetGravityScale(0.0f);
        second.SetGravityScale(0.0f);
        static BoxCollider2D* s_Ground;
        // Assigned apart from its declaration: an initialiser on a static runs only once, and the
        // second round would keep the first round's destroyed ground. Being static, the variable
        // can be used in the hook without a capture.
        s_Ground = &ground;
        ContactMessages2D().clear();
        ContactMessageHook2D() = [](const ContactMessage2D& m) {
            if (m.message == "OnCollisionEnter2D" && s_Ground->GetEnabled())
                s_Ground->SetEnabled(false);
        };
        Step();
        // Removed before the objects are destroyed, since the hook reads the ground through a raw
        // pointer.
        ContactMessageHook2D() = nullptr;
        const int enters = Count("OnCollisionEnter2D");
        const int stays = Count("OnCollisionStay2D");
        if (!changeStops)
        {
            // The first record goes on to every receiver; the second sends "Stay" to both.
            EXPECT_EQ(2, enters);
            EXPECT_EQ(2, stays);
        }
        else
        {
            // The change cuts the first record short after one receiver. At most one "Stay" may
            // still come from the other record, and then only to a ball, never to the ground just
            // disabled.
            EXPECT_EQ(1, enters);
            EXPECT_LE(stays, 1);
            for (const ContactMessage2D& m : ContactMessages2D())
            {
                if (m.message == "OnCollisionStay2D")
                {
                    EXPECT_TRUE(m.receiver == &first.GetGameObject() || m.receiver == &second.GetGameObject());
                }
            }
        }
        EXPECT_EQ(0, Count("OnCollisionExit2D"));
        // Empties the scene for the next round. The list is cleared too, so that it does not keep
        // pointers to destroyed objects.
        DestroyCreatedRoots(m_Created);
        m_Created.clear();
    }
}

// The game's shot: a ball struck over a field of boxes and an edge ground flies, lands, rolls and
// comes to rest, and the same shot twice gives the same trajectory.
TEST_F(ContactEvents2DTest, AShotBallFliesLandsRollsAndSleepsTheSameWayTwice)
{
    std::vector<std::vector<Vector2f>> runs;
    for (int run = 0; run < 2; ++run)
    {
        ContactMessages2D().clear();
        GameObject& field = Make("field");
        // Flat at y = 0 up to x = 5, sloping down to -0.5 at x = 15, then flat again to x = 30.
        // The boxes stand at x = 8, 14 and 20 with their tops at 0.25.
        const Vector2f ground[] = {{-5, 0}, {5, 0}, {15, -0.5f}, {30, -0.5f}};
        Add<EdgeCollider2D>(field).SetPoints(ground, 4);
        for (int i = 0; i < 3; ++i)
            Add<BoxCollider2D>(Make("box", nullptr, 8.0f + 6.0f * float(i), 0.0f)).SetSize(Vector2f(1.0f, 0.5f));
        Rigidbody2D& ball = MakeBall(-4.0f, 0.5f);
        ball.SetAngularDrag(0.5f);
        ball.SetDrag(0.1f);
        // Multiplying by the mass makes the impulse a change of velocity: (4, 6) whatever the ball
        // weighs.
        ball.AddForce(Vector2f(4.0f, 6.0f) * ball.GetMass(), kForceMode2DImpulse);
        std::vector<Vector2f> trajectory;
        float highest = 0.0f;
        int sleptAt = -1;
        // Ends at the first step that finds the ball asleep; sleptAt stays -1 if 3000 steps are
        // not enough.
        for (int step = 0; step < 3000 && sleptAt < 0; ++step)
        {
            Step();
            trajectory.push_back(Position2D(ball.GetGameObject()));
            highest = std::max(highest, trajectory.back().y);
            if (ball.IsSleeping())
                sleptAt = step;
        }
        EXPECT_GT(highest, 1.5f) << "the ball flies";
        EXPECT_GE(Count("OnCollisionEnter2D", &ball.GetGameObject()), 1) << "and lands";
        EXPECT_GT(trajectory.back().x, 0.0f) << "and rolls on";
        EXPECT_GE(sleptAt, 0) << "and comes to rest";
        runs.push_back(trajectory);
        DestroyCreatedRoots(m_Created);
        m_Created.clear();
    }
    // Has to stop the test on failure, because the loop below indexes both runs with the first
    // one's length.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << "step " << i;
}

// ---------------------------------------------------------------------------------------------
// Triggers between bodies that are not dynamic, which Box2D itself never pairs.

namespace
{
// The trigger messages one game object heard, in order: E enter, S stay, X exit.
std::string TriggerTrace(const GameObject& receiver)
{
    std::string trace;
    for (const ContactMessage2D& m : ContactMessages2D())
    {
        if (m.receiver != &receiver)
            continue;
        // Any other message, a collision message included, becomes '?', so it spoils every
        // expected trace instead of passing unnoticed.
        if (m.message == "OnTriggerEnter2D")
            trace += 'E';
        else if (m.message == "OnTriggerStay2D")
            trace += 'S';
        else if (m.message == "OnTriggerExit2D")
            trace += 'X';
        else
            trace += '?';
    }
    return trace;
}

// One enter, at least one stay, one exit, and nothing else.
bool EntersStaysAndExits(const std::string& trace)
{
    // The first character after the 'E' that is not 'S' must be the last one. "ESSX" gives index 3
    // of 4 and passes; "ESXSX" gives 2 of 5 and fails; "EX" is too short.
    return trace.size() >= 3 && trace.front() == 'E' && trace.back() == 'X' &&
           trace.find_first_not_of('S', 1) == trace.size() - 1;
}
} // namespace

class NonDynamicTriggers2DTest : public ContactEvents2DTest
{
protected:
    // A 1 x 1 box at (x, y), on a kinematic rigidbody unless it is to be static.
    BoxCollider2D& MakeBox(const char* name, float x, float y, bool kinematic, bool trigger)
    {
        GameObject& gameObject = Make(name, nullptr, x, y);
        if (kinematic)
            Add<Rigidbody2D>(gameObject).SetIsKinematic(true);
        BoxCollider2D& box = Add<BoxCollider2D>(gameObject);
        box.SetIsTrigger(trigger);
        return box;
    }
    static Rigidbody2D* BodyOf(Collider2D& collider)
    {
        return collider.GetGameObject().QueryComponent<Rigidbody2D>();
    }
    // Pairs currently held by the engine's own trigger pass. A pair served by a Box2D contact is
    // not among them.
    static size_t PassPairs() { return Physics2DWorld::GetTriggerOverlaps()->GetPairCount(); }
};

TEST_F(NonDynamicTriggers2DTest, AKinematicBodyMovingThroughHearsOneEnterStaysAndOneExitOnBothSides)
{
    // Every row has at least one trigger and a kinematic mover, so no row is a pair that Box2D
    // would make by itself.
    struct Case
    {
        const char* name;
        bool zoneKinematic;
        bool zoneTrigger;
        bool moverTrigger;
    } cases[] = {
        {"kinematic through a static trigger", false, true, false},
        {"kinematic trigger through a static collider", false, false, true},
        {"kinematic trigger through a static trigger", false, true, true},
        {"kinematic through a kinematic trigger", true, true, false},
        {"kinematic trigger through a kinematic collider", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactMessages2D().clear();
        BoxCollider2D& zone = MakeBox("zone", 0.0f, 0.0f, c.zoneKinematic, c.zoneTrigger);
        zone.SetSize(Vector2f(2.0f, 2.0f));
        BoxCollider2D& mover = MakeBox("mover", -3.0f, 0.0f, true, c.moverTrigger);
        // 0.2 a step: about ten steps inside the zone.
        BodyOf(mover)->SetVelocity(Vector2f(10.0f, 0.0f));
        // Forty steps of 0.2 carry the mover from x = -3 to about 5, well past the zone's edge at
        // 1.
        Step(40);
        EXPECT_GT(Position2D(mover.GetGameObject()).x, 3.0f);
        const std::string moverTrace = TriggerTrace(mover.GetGameObject());
        const std::string zoneTrace = TriggerTrace(zone.GetGameObject());
        EXPECT_TRUE(EntersStaysAndExits(moverTrace)) << moverTrace;
        EXPECT_EQ(moverTrace, zoneTrace);
        // The boxes overlap while the mover's centre is between -1.5 and 1.5, which is 3 units at
        // 0.2 a step, so 8 messages is a low bound.
        EXPECT_GE(moverTrace.size(), 8u);
        EXPECT_EQ(0, Count("OnCollisionEnter2D"));
        const ContactMessage2D* moverHeard = Find("OnTriggerEnter2D", &mover.GetGameObject());
        const ContactMessage2D* zoneHeard = Find("OnTriggerEnter2D", &zone.GetGameObject());
        ASSERT_TRUE(moverHeard && zoneHeard);
        EXPECT_EQ(&zone, moverHeard->other);
        EXPECT_EQ(&mover, zoneHeard->other);
        // After the "Exit" the pair must be gone from both places that track it, the listener's
        // records and the pass.
        EXPECT_EQ(0u, Physics2DWorld::GetListener()->GetRecordCount());
        EXPECT_EQ(0u, PassPairs());
        DestroyCreatedRoots(m_Created);
        m_Created.clear();
    }
}

TEST_F(NonDynamicTriggers2DTest, TwoStaticCollidersMeetOnlyThroughATriggerAndOnlyOnLayersThatCollide)
{
    BoxCollider2D& zone = MakeBox("zone", 0.0f, 0.0f, false, true);
    BoxCollider2D& solid = MakeBox("solid", 0.5f, 0.0f, false, false);
    Step(3);
    // One message a step: "Enter" first, then "Stay" twice, though neither collider moves.
    EXPECT_EQ("ESS", TriggerTrace(zone.GetGameObject()));
    EXPECT_EQ("ESS", TriggerTrace(solid.GetGameObject()));
    // A static collider moved away rebuilds its fixtures: the pair ends with an "Exit".
    solid.GetGameObject().GetTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Step(2);
    EXPECT_EQ("ESSX", TriggerTrace(zone.GetGameObject()));
    EXPECT_EQ("ESSX", TriggerTrace(solid.GetGameObject()));

    // Two solid ones never touch; layers the matrix separates never meet, trigger or not.
    ContactMessages2D().clear();
    // Overlaps solid, which is now at (5, 0), but neither of the two is a trigger.
    BoxCollider2D& other = MakeBox("other", 5.0f, 0.5f, false, false);
    Step(2);
    EXPECT_TRUE(ContactMessages2D().empty());
    // The zone now overlaps both solid boxes, so the layer matrix alone keeps these pairs apart.
    zone.GetGameObject().GetTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    zone.GetGameObject().SetLayer(8);
    m_Settings->SetIgnoreLayerCollision(0, 8, true);
    Step(2);
    EXPECT_TRUE(ContactMessages2D().empty());
    // Nothing moves after this: the change in the matrix is enough for the pass to find the pairs
    // on the next step.
    m_Settings->SetIgnoreLayerCollision(0, 8, false);
    Step();
    // Exactly one "Enter" each, from the zone. A message between the two solid boxes would show as
    // '?'.
    EXPECT_EQ("E", TriggerTrace(other.GetGameObject()));
    EXPECT_EQ("E", TriggerTrace(solid.GetGameObject()));
}

// A collider or body that goes away inside a trigger ends its pairs silently, as for dynamic
// bodies: no "Exit", nothing afterwards, and no pair left behind.
TEST_F(NonDynamicTriggers2DTest, LeavingByDisablingDeactivatingOrDestroyingSendsNoExit)
{
    enum Action { kDisableMover, kDisableZone, kDeactivateMover, kDestroyMoverCollider, kDestroyZone, kDestroyBody };
    const Action actions[] = {kDisableMover, kDisableZone, kDeactivateMover, kDestroyMoverCollider, kDestroyZone, kDestroyBody};
    for (Action action : actions)
    {
        SCOPED_TRACE(int(action));
        ContactMessages2D().clear();
        BoxCollider2D& zone = MakeBox("zone", 0.0f, 0.0f, false, true);
        BoxCollider2D& mover = MakeBox("mover", 0.2f, 0.0f, true, false);
        // Taken while the collider exists. The game object outlives every action below, so its
        // trace can still be read after the mover's collider or the zone has been destroyed.
        GameObject& moverObject = mover.GetGameObject();
        Step(2);
        ASSERT_EQ("ES", TriggerTrace(moverObject));
        switch (action)
        {
            case kDisableMover: mover.SetEnabled(false); break;
            case kDisableZone: zone.SetEnabled(false); break;
            case kDeactivateMover: moverObject.SetActive(false); break;
            case kDestroyMoverCollider: EXPECT_EQ(1, DestroyObjectChecked(&mover, 0)); break;
            case kDestroyZone: DestroyGameObjectHierarchy(zone.GetGameObject()); break;
            case kDestroyBody: EXPECT_EQ(1, DestroyObjectChecked(moverObject.QueryComponent<Rigidbody2D>(), 0)); break;
        }
        Step(2);
        const std::string trace = TriggerTrace(moverObject);
        // The one action after which the pair still exists, so the checks for zero pairs and
        // records do not apply to it. Two steps before and two after give "ES" twice, with no
        // "Exit" between.
        if (action == kDestroyBody)
        {
            // The collider stays, now static on the ground body, and the pair starts afresh.
            EXPECT_EQ("ESES", trace);
        }
        else
        {
            EXPECT_EQ("ES", trace);
            EXPECT_EQ(0, Count("OnTriggerExit2D"));
            EXPECT_EQ(0u, PassPairs());
            EXPECT_EQ(0u, Physics2DWorld::GetListener()->GetRecordCount());
        }
        if (action == kDisableMover)
        {
            // Enabled again while still inside: a fresh "Enter".
            mover.SetEnabled(true);
            Step();
            EXPECT_EQ("ESE", TriggerTrace(moverObject));
        }
        DestroyCreatedRoots(m_Created);
        m_Created.clear();
        EXPECT_EQ(0u, PassPairs());
    }
}

// Box2D takes a pair over when a body turns dynamic and hands it back when it turns kinematic
// again: the messages go on with "Stay", and a dynamic body in a trigger hears each message once.
TEST_F(NonDynamicTriggers2DTest, APairGoesOnWhenItsBodyTurnsDynamicOrKinematic)
{
    BoxCollider2D& zone = MakeBox("zone", 0.0f, 0.0f, false, true);
    zone.SetSize(Vector2f(4.0f, 4.0f));
    BoxCollider2D& mover = MakeBox("mover", 0.0f, 0.0f, true, false);
    Rigidbody2D& body = *BodyOf(mover);
    // Keeps the box in place while it is dynamic; otherwise it would start to fall through the
    // trigger.
    body.SetGravityScale(0.0f);
    Step(2);
    EXPECT_EQ(1u, PassPairs());
    body.SetIsKinematic(false);
    Step(3);
    EXPECT_EQ(0u, PassPairs()) << "Box2D's contact serves the dynamic body";
    body.SetIsKinematic(true);
    Step(2);
    EXPECT_EQ(1u, PassPairs());
    // Two, three and two steps make seven messages: one "Enter" and six "Stay". A gap, a repeat or
    // a new "Enter" at either handover would change the string.
    EXPECT_EQ("ESSSSSS", TriggerTrace(mover.GetGameObject()));
    EXPECT_EQ("ESSSSSS", TriggerTrace(zone.GetGameObject()));
    const ContactRecord2D* record = Physics2DWorld::GetListener()->FindRecord(&zone, &mover);
    ASSERT_TRUE(record != nullptr);
    // Box2D's contact and the pass both report to this one record. A count of 2 would mean that a
    // handover began the pair again without ending the earlier contact.
    EXPECT_EQ(1, record->m_ContactCount);
}

/*
 * Runs box, circle and edge colliders on real game objects in a stepped world and checks where
 * their fixtures go, what rebuilds them, how stored values are bounded and how older data is read.
 * Physics2DTest supplies the object makers, the settings and the stepping that the cases share. To
 * tell a rebuild from an update in place, a case calls MarkFixtures first, makes its change and
 * then asks Rebuilt. Cases about stored values write the fields directly and call
 * CheckConsistency, the way loaded data would bypass the setters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DShapes.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Comparisons with NaN are false except for "!=", so a bound written as a plain "less than" test
// lets it through. That is why it stands among the bad stored values below.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// World centre of the collider's first fixture.
Vector2f FixtureCentre(const Collider2D& collider)
{
    // The collider must hold at least one fixture, as index 0 is read unchecked. For a box, circle
    // or segment the centre of the bounding box is the centre of the shape, however it is turned.
    const b2Fixture* fixture = collider.GetFixtures()[0];
    return Box2D::FromB2(fixture->GetAABB(0).GetCenter());
}

// Box2D reuses a destroyed fixture's memory, so a rebuild is told by a mark that rebuilt fixtures
// do not carry.
void MarkFixtures(const Collider2D& collider)
{
    for (b2Fixture* fixture : collider.GetFixtures())
        fixture->SetRestitutionThreshold(123.0f);
}

// A collider left without fixtures counts as rebuilt too, so a caller that expects a new fixture
// checks the count as well. The mark 123 is exact in a float, which makes the plain comparison
// reliable.
bool Rebuilt(const Collider2D& collider)
{
    return collider.GetFixtures().empty() || collider.GetFixtures()[0]->GetRestitutionThreshold() != 123.0f;
}

// The stored form of class version 1 of a box or circle, which named the offset "m_Center".
struct StoredCenterVersion1
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<PhysicsMaterial2D> material;
    bool isTrigger = false, usedByEffector = false;
    Vector2f center;
    float radius = 2.0f;

    static const char* GetTypeString() { return "CircleCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the generated type tree. It is what makes
        // IsVersionSmallerOrEqual(1) true in TransferFormerCenter when a collider reads these
        // bytes.
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", AlignAfter);
        transfer.Transfer(material, "m_Material");
        transfer.Transfer(isTrigger, "m_IsTrigger");
        transfer.Transfer(usedByEffector, "m_UsedByEffector");
        // The two flags take one byte each, so the stream is padded here before the four-byte
        // radius.
        transfer.Align();
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(center, "m_Center");
    }
};
} // namespace

// The alias gives these cases a suite name of their own while they use the shared fixture class
// unchanged.
typedef Physics2DTest Collider2DTest;

// The fixtures must follow the nearest rigidbody above them. Movement of that body as a whole
// leaves them alone, while movement relative to it changes the matrix they were built with.
TEST_F(Collider2DTest, FixturesGoOnTheNearestRigidbodyInTheBodysFrame)
{
    GameObject& parent = Make("parent", nullptr, 1.0f, 1.0f);
    parent.GetTransform().SetRotation(ZRotation(0.5f * b2_pi));
    Rigidbody2D& body = Add<Rigidbody2D>(parent);
    body.SetGravityScale(0.0f);
    GameObject& child = Make("child", &parent.GetTransform(), 2.0f, 0.0f);
    BoxCollider2D& box = Add<BoxCollider2D>(child);
    EXPECT_EQ(&body, box.GetAttachedRigidbody());
    // The child's local (2, 0) turned by the parent's 90 degrees becomes (0, 2); added to the
    // parent's (1, 1) it gives (1, 3).
    const Vector2f centre = FixtureCentre(box);
    EXPECT_NEAR(1.0f, centre.x, 1e-5f);
    EXPECT_NEAR(3.0f, centre.y, 1e-5f);

    // Turning or moving the parent moves the body, not the fixtures.
    MarkFixtures(box);
    parent.GetTransform().SetRotation(ZRotation(0.2f));
    parent.GetTransform().SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Rebuilt(box));
    // Moving the child relative to the parent rebuilds them.
    child.GetTransform().SetLocalPosition(Vector3f(2.0f, 0.001f, 0.0f));
    // A shift of 0.001 is already enough to need new fixtures, as their points are baked in the
    // body's frame.
    EXPECT_TRUE(Rebuilt(box));

    // Re-parented under another rigidbody, the fixtures move there at once.
    GameObject& other = Make("other", nullptr, -5.0f, 0.0f);
    Rigidbody2D& otherBody = Add<Rigidbody2D>(other);
    child.GetTransform().SetParent(&other.GetTransform());
    EXPECT_EQ(&otherBody, box.GetAttachedRigidbody());
    EXPECT_EQ(1, otherBody.GetBody()->GetFixtureList() != nullptr);
    // The old body must have lost its fixture as well, or the collider would exist twice in the
    // world.
    EXPECT_EQ(nullptr, body.GetBody()->GetFixtureList());
}

// Without a rigidbody above it the collider sits on the static ground body. Adding one to an
// ancestor must move existing fixtures, not just those made later.
TEST_F(Collider2DTest, ARigidbodyAddedAboveTakesTheCollidersOffTheGround)
{
    GameObject& root = Make("root");
    GameObject& child = Make("child", &root.GetTransform(), 0.0f, 3.0f);
    CircleCollider2D& circle = Add<CircleCollider2D>(child);
    EXPECT_EQ(GetGroundBody(), circle.GetBody());
    EXPECT_EQ(nullptr, circle.GetAttachedRigidbody());
    Rigidbody2D& body = Add<Rigidbody2D>(root);
    EXPECT_EQ(&body, circle.GetAttachedRigidbody());
    EXPECT_EQ(nullptr, GetGroundBody()->GetFixtureList());
    // The child has no body of its own, so its sinking below 3 shows that the root's body falls
    // and carries it along.
    Step();
    EXPECT_LT(Position2D(child).y, 3.0f);
}

TEST_F(Collider2DTest, TriggerMaterialAndEnabledStateUpdateTheFixtures)
{
    GameObject& object = Make("object");
    Add<Rigidbody2D>(object);
    BoxCollider2D& box = Add<BoxCollider2D>(object);
    MarkFixtures(box);
    // Setting the value that the flag already has must cost no rebuild; the flip below does need
    // one.
    box.SetIsTrigger(false);
    EXPECT_FALSE(Rebuilt(box));
    box.SetIsTrigger(true);
    EXPECT_TRUE(Rebuilt(box));
    ASSERT_EQ(1u, box.GetFixtures().size());
    EXPECT_TRUE(box.GetFixtures()[0]->IsSensor());

    // No material: the settings' default, else 0.4 and 0.
    float friction, bounciness;
    box.GetFrictionAndBounciness(friction, bounciness);
    EXPECT_FLOAT_EQ(0.4f, friction);
    EXPECT_FLOAT_EQ(0.0f, bounciness);
    // The default material is looked up at the time of the call, so the collider reports the new
    // values without being touched itself.
    m_Settings->m_DefaultMaterial = &MakeMaterial(0.1f, 0.3f);
    box.GetFrictionAndBounciness(friction, bounciness);
    EXPECT_FLOAT_EQ(0.1f, friction);
    // A material of its own is written into the fixtures it has.
    MarkFixtures(box);
    box.SetMaterial(MakeMaterial(0.7f, 0.2f).GetInstanceID());
    EXPECT_FALSE(Rebuilt(box));
    const b2Fixture* fixture = box.GetFixtures()[0];
    EXPECT_FLOAT_EQ(0.7f, fixture->GetFriction());
    EXPECT_FLOAT_EQ(0.2f, fixture->GetRestitution());

    // The default box is 1 by 1 around the origin and reaches 0.5 to each side: (0.2, 0.2) lies
    // inside, (2, 0) outside.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(0.2f, 0.2f)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(2.0f, 0.0f)));
    // Disabling takes the fixtures away, and with them every hit of OverlapPoint, even for the
    // point that was inside a moment ago.
    box.SetEnabled(false);
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_FALSE(box.OverlapPoint(Vector2f(0.2f, 0.2f)));
    box.SetEnabled(true);
    EXPECT_EQ(1u, box.GetFixtures().size());
}

TEST_F(Collider2DTest, LayersAndIgnoredPairsKeepBodiesApart)
{
    struct Case
    {
        bool ignoreLayers, ignorePair, collide;
    };
    // The first row is the control: with neither rule set the ball must land. Each other row sets
    // one rule alone, so that each is shown to be enough.
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases)
    {
        GameObject& ground = Make("ground");
        ground.SetLayer(8);
        BoxCollider2D& floor = Add<BoxCollider2D>(ground);
        floor.SetSize(Vector2f(10.0f, 1.0f));
        GameObject& ball = Make("ball", nullptr, 0.0f, 1.0f);
        Add<Rigidbody2D>(ball);
        CircleCollider2D& circle = Add<CircleCollider2D>(ball);
        // The flag is written in every round, also when false, so the second row's setting does
        // not leak into the third.
        m_Settings->SetIgnoreLayerCollision(0, 8, c.ignoreLayers);
        if (c.ignorePair)
            GetPhysics2DManager()->AddIgnoredPair(&circle, &floor);
        // The pair is asked for in the opposite order from the one it was added in, as the order
        // must not matter.
        EXPECT_EQ(c.ignorePair, GetPhysics2DManager()->IsIgnoredPair(&floor, &circle));
        // The ball of radius 0.5 starts at height 1, just on the floor's top at 0.5. Held up, it
        // stays near 1; ignored, it falls past 0 within these steps.
        Step(50);
        EXPECT_EQ(c.collide, Position2D(ball).y > 0.0f) << c.ignoreLayers << " " << c.ignorePair;
        // A deactivated collider leaves the ignored pairs.
        ball.SetActive(false);
        EXPECT_FALSE(GetPhysics2DManager()->IsIgnoredPair(&floor, &circle));
        // Both objects go before the next round, or their colliders would take part in it.
        DestroyGameObjectHierarchy(ball);
        DestroyGameObjectHierarchy(ground);
    }
    m_Settings->SetIgnoreLayerCollision(0, 8, false);

    // A resting body moved to a layer that ignores the ground's drops through: its existing
    // contact is filtered again.
    GameObject& ground = Make("ground");
    ground.SetLayer(8);
    Add<BoxCollider2D>(ground).SetSize(Vector2f(10.0f, 1.0f));
    GameObject& ball = Make("ball", nullptr, 0.0f, 1.0f);
    // With sleeping disabled the ball keeps being simulated, so its later fall does not depend on
    // the layer change waking it.
    Add<Rigidbody2D>(ball).SetSleepingMode(kSleepingDisabled);
    Add<CircleCollider2D>(ball);
    // Layers 9 and 8 ignore each other from here on, but the ball is still on its first layer and
    // must come to rest before it is moved.
    m_Settings->SetIgnoreLayerCollision(9, 8, true);
    Step(50);
    EXPECT_GT(Position2D(ball).y, 0.0f);
    ball.SetLayer(9);
    Step(50);
    EXPECT_LT(Position2D(ball).y, 0.0f);
    m_Settings->SetIgnoreLayerCollision(9, 8, false);
}

TEST_F(Collider2DTest, BoxSizesAreCheckedAndThinBoxesHaveNoFixture)
{
    // The size check and the fixture limit are separate: 0.04 passes the check unchanged and still
    // gives no fixture, while 0.06 does. A negative side is raised to 0.0001 and a huge one cut to
    // 1000000, each on its own. One NaN resets both sides to 1, even the valid 2.
    const struct
    {
        Vector2f stored, checked;
        bool fixture;
    } cases[] = {
        {Vector2f(0.04f, 1.0f), Vector2f(0.04f, 1.0f), false},
        {Vector2f(-3.0f, 2.0f), Vector2f(0.0001f, 2.0f), false},
        {Vector2f(kNaN, 2.0f), Vector2f(1.0f, 1.0f), true},
        {Vector2f(1.0e20f, 2.0f), Vector2f(1000000.0f, 2.0f), true},
        {Vector2f(0.06f, 1.0f), Vector2f(0.06f, 1.0f), true},
    };
    for (const auto& c : cases)
    {
        GameObject& object = Make("box");
        // An inactive object builds no shapes, so the raw size can be written and checked first.
        // SetActive(true) then builds from the checked value.
        object.SetActive(false);
        BoxCollider2D& box = Add<BoxCollider2D>(object);
        box.m_Size = c.stored;
        box.CheckConsistency();
        EXPECT_EQ(c.checked, box.m_Size);
        object.SetActive(true);
        EXPECT_EQ(c.fixture, !box.GetFixtures().empty()) << c.stored.x;
    }
}

TEST_F(Collider2DTest, CircleRadiusFollowsTheLargerScaleWithinItsBounds)
{
    // The default radius 0.5 is multiplied by the larger absolute scale of x and y: with (2, -3)
    // that is 0.5 * 3 = 1.5. A zero scale ends at the lower bound 0.0001, and 0.5 * 1.0e9 is cut
    // to 1000000.
    const struct
    {
        Vector3f scale;
        float radius;
    } cases[] = {{Vector3f(2.0f, -3.0f, 1.0f), 1.5f}, {Vector3f(0.0f, 0.0f, 1.0f), 0.0001f},
                 {Vector3f(1.0e9f, 1.0f, 1.0f), 1000000.0f}};
    for (const auto& c : cases)
    {
        GameObject& object = Make("circle");
        object.GetTransform().SetLocalScale(c.scale);
        CircleCollider2D& circle = Add<CircleCollider2D>(object);
        ASSERT_EQ(1u, circle.GetFixtures().size());
        EXPECT_FLOAT_EQ(c.radius, circle.GetFixtures()[0]->GetShape()->m_radius);
    }
    CircleCollider2D* stored = Object::Produce<CircleCollider2D>();
    // Both bounds are asserted because NaN fails either comparison, so passing them also proves
    // that the NaN was replaced.
    for (float radius : {-1.0f, kNaN, 5.0e7f})
    {
        stored->m_Radius = radius;
        stored->CheckConsistency();
        EXPECT_GE(stored->m_Radius, 0.0001f);
        EXPECT_LE(stored->m_Radius, 1000000.0f);
    }
    DeleteObject(stored);
}

TEST_F(Collider2DTest, EdgePointsCollapseAndMakeTwoSidedSegments)
{
    GameObject& object = Make("edge");
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    // The second point is 0.005 from the first and is dropped, so three points give one segment
    // from 0 to 1. GetPoints still returns all three, as the count after the refused call below
    // shows.
    const Vector2f points[] = {Vector2f(0.0f, 0.0f), Vector2f(0.005f, 0.0f), Vector2f(1.0f, 0.0f)};
    EXPECT_TRUE(edge.SetPoints(points, 3));
    ASSERT_EQ(1u, edge.GetFixtures().size());
    const b2EdgeShape* segment = static_cast<const b2EdgeShape*>(edge.GetFixtures()[0]->GetShape());
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), segment->m_vertex1);
    EXPECT_EQ(b2Vec2(1.0f, 0.0f), segment->m_vertex2);
    // A one-sided segment would let bodies through from one side.
    EXPECT_FALSE(segment->m_oneSided);

    // One point is refused; the old points and fixtures stay.
    MarkFixtures(edge);
    EXPECT_FALSE(edge.SetPoints(points, 1));
    EXPECT_EQ(3u, edge.GetPoints().size());
    EXPECT_FALSE(Rebuilt(edge));

    // The later points lie 0.004 and about 0.0067 from the first, so all collapse into one and no
    // segment is left. The call still succeeds: the points are accepted and the former fixture
    // goes.
    const Vector2f close[] = {Vector2f(0.0f, 0.0f), Vector2f(0.004f, 0.0f), Vector2f(0.006f, 0.003f)};
    EXPECT_TRUE(edge.SetPoints(close, 3));
    EXPECT_TRUE(edge.GetFixtures().empty());

    // A ball dropped from below the line is stopped as well as one from above.
    const Vector2f line[] = {Vector2f(-5.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(5.0f, 0.0f)};
    edge.SetPoints(line, 3);
    EXPECT_EQ(2u, edge.GetFixtures().size());
    // Gravity is turned upwards so that the ball, starting at -2, meets the line from below. The
    // field is written directly, and Awake then puts the settings into effect.
    m_Settings->m_Gravity = Vector2f(0.0f, 9.81f);
    m_Settings->Awake(0);
    GameObject& ball = Make("ball", nullptr, 1.0f, -2.0f);
    Add<Rigidbody2D>(ball);
    Add<CircleCollider2D>(ball);
    Step(100);
    // Staying below 0 after 100 steps means that the segment held the ball from its lower side.
    EXPECT_LT(Position2D(ball).y, 0.0f);

    // Stored with fewer than two points: an error, and no shape.
    EdgeCollider2D* stored = Object::Produce<EdgeCollider2D>();
    // The one point keeps whatever value the memory had; the check under test is about the count.
    stored->m_Points.resize_uninitialized(1);
    TestConsoleCapture console;
    stored->CheckConsistency();
    EXPECT_EQ(1, console.CountContaining("needs at least 2 points"));
    DeleteObject(stored);
}

TEST_F(Collider2DTest, PolygonValidityFollowsBox2DsConstruction)
{
    // The rows cover the limits one at a time: fewer than three corners, corners that weld, points
    // on one line, a value that is not finite, and more than eight points. The 1.0e30 row is
    // finite, but its squared lengths overflow a float.
    const struct
    {
        std::vector<Vector2f> points;
        bool valid;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {{{0, 0}, {1, 0}, {0, 1}}, true},
        {{{0, 0}, {1, 0}}, false},
        // Corners closer than 0.05 weld: a thin box is a line.
        {{{0, 0}, {0.04f, 0}, {0.04f, 1}, {0, 1}}, false},
        {{{0, 0}, {1, 0}, {2, 0}}, false},
        {{{0, 0}, {1, 0}, {kNaN, 1}, {0, 1}}, false},
        {{{0, 0}, {1.0e30f, 0}, {1.0e30f, 1.0e30f}}, false},
        {{{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}}, true},
        {{{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {0.5f, -0.5f}}, false},
        // A point inside the hull does not count against it.
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, IsShapeValidForBox2D(c.points.data(), int(c.points.size()))) << c.points.size();
}

// TransferFormerCenter must find the offset under its old name and must not let a value that is
// not finite into the collider.
TEST_F(Collider2DTest, OlderDataNamedTheOffsetCenter)
{
    const struct
    {
        Vector2f center, offset;
    } cases[] = {{Vector2f(1.0f, 2.0f), Vector2f(1.0f, 2.0f)}, {Vector2f(2.0f, kNaN), Vector2f(0.0f, 0.0f)}};
    for (const auto& c : cases)
    {
        StoredCenterVersion1 stored;
        stored.center = c.center;
        // The tree is generated from the version 1 struct, not from the collider, so the
        // converting read sees the old field names and matches them against the current ones.
        TypeTree tree;
        GenerateTree(stored, tree);
        const Bytes bytes = WriteToBytes(stored);
        BlockedByteStream stream(bytes);
        CircleCollider2D* read = Object::Produce<CircleCollider2D>();
        ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        ConvertingReadObject(*read, transfer);
        transfer.GetCachedReader().End();
        // A NaN in y clears the whole offset, so the valid x of 2 is dropped with it.
        EXPECT_EQ(c.offset, read->GetOffset());
        // The radius differs from the default 0.5, which shows that it came from the stored bytes.
        EXPECT_FLOAT_EQ(2.0f, read->GetRadius());
        DeleteObject(read);
    }
}

TEST_F(Collider2DTest, StoredCollidersRoundTrip)
{
    GameObject& object = Make("stored");
    BoxCollider2D& box = Add<BoxCollider2D>(object);
    // Size and trigger flag are set away from a new box's values, so a field lost in writing or
    // reading would show.
    box.SetSize(Vector2f(3.0f, 4.0f));
    box.SetOffset(Vector2f(0.5f, -0.5f));
    box.SetIsTrigger(true);
    const std::vector<uint8_t> bytes = FuzzWriteObject(box);
    for (int kind : {0, 2})
    {
        BoxCollider2D* read = Object::Produce<BoxCollider2D>();
        FuzzReadInto(*read, kind, bytes.data(), bytes.size());
        EXPECT_EQ(Vector2f(3.0f, 4.0f), read->GetSize());
        EXPECT_EQ(Vector2f(0.5f, -0.5f), read->GetOffset());
        EXPECT_TRUE(read->GetIsTrigger());
        DeleteObject(read);
    }
    EdgeCollider2D& edge = Add<EdgeCollider2D>(object);
    const Vector2f points[] = {Vector2f(0, 0), Vector2f(1, 1), Vector2f(2, 0)};
    edge.SetPoints(points, 3);
    const std::vector<uint8_t> edgeBytes = FuzzWriteObject(edge);
    EdgeCollider2D* read = Object::Produce<EdgeCollider2D>();
    FuzzReadInto(*read, 2, edgeBytes.data(), edgeBytes.size());
    // The count is asserted before the middle point is indexed, since a failed read could leave
    // the array shorter.
    ASSERT_EQ(3u, read->GetPoints().size());
    EXPECT_EQ(Vector2f(1, 1), read->GetPoints()[1]);
    DeleteObject(read);
}

// A collider added beside a renderer takes its size from the renderer's bounds in the game
// object's own space; without a renderer the box and circle keep their defaults and the edge
// gets its two default points.
TEST_F(Collider2DTest, AddedCollidersTakeTheirSizeFromTheRenderer)
{
    Mesh* mesh = Object::Produce<Mesh>();
    Mesh* narrow = Object::Produce<Mesh>();
    ASSERT_TRUE(mesh != nullptr && narrow != nullptr);
    m_Assets.push_back(mesh->GetInstanceID());
    m_Assets.push_back(narrow->GetInstanceID());
    // The bounds are a centre and half sizes: x runs from 3 - 2 = 1 to 3 + 2 = 5, and y from -1 to
    // 2.
    mesh->SetBounds(AABB(Vector3f(3.0f, 0.5f, 0.0f), Vector3f(2.0f, 1.5f, 0.5f)));
    narrow->SetBounds(AABB(Vector3f(3.0f, 0.5f, 0.0f), Vector3f(0.00001f, 1.5f, 0.5f)));
    GameObject& shown = Make("shown");
    // Scale is the transform's business: the sizes stay in local units.
    shown.GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    MeshFilter* filter = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddInto(shown, filter));
    MeshRenderer* renderer = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddInto(shown, renderer));
    // The mesh must be set before the colliders are added, because they take their size at that
    // moment.
    filter->SetSharedMesh(mesh);

    BoxCollider2D& box = Add<BoxCollider2D>(shown);
    // The box takes twice the half sizes, 2 * (2, 1.5) = (4, 3), and its offset is the centre of
    // the bounds.
    EXPECT_EQ(Vector2f(4.0f, 3.0f), box.GetSize());
    EXPECT_EQ(Vector2f(3.0f, 0.5f), box.GetOffset());
    CircleCollider2D& circle = Add<CircleCollider2D>(shown);
    // The circle takes the larger of the half sizes 2 and 1.5.
    EXPECT_FLOAT_EQ(2.0f, circle.GetRadius());
    EXPECT_EQ(Vector2f(3.0f, 0.5f), circle.GetOffset());
    EdgeCollider2D& edge = Add<EdgeCollider2D>(shown);
    // The edge runs across the width of the bounds at the height of their centre.
    ASSERT_EQ(2u, edge.GetPoints().size());
    EXPECT_EQ(Vector2f(1.0f, 0.5f), edge.GetPoints()[0]);
    EXPECT_EQ(Vector2f(5.0f, 0.5f), edge.GetPoints()[1]);
    ASSERT_EQ(1u, edge.GetFixtures().size());
    // The local middle (1 + 5) / 2 = 3 times the scale 2 gives 6. The former fixture of the
    // default points would have had its centre at 0.
    EXPECT_NEAR(6.0f, FixtureCentre(edge).x, 1e-4f) << "the rebuilt segment is scaled by the transform";

    // A renderer too narrow for an edge leaves the default points.
    filter->SetSharedMesh(narrow);
    // Changing the mesh does not resize a collider that exists, so the sizing is asked for again.
    // The width here is 2 * 0.00001.
    edge.SmartReset();
    EXPECT_EQ(Vector2f(-0.5f, 0.0f), edge.GetPoints()[0]);
    EXPECT_EQ(Vector2f(0.5f, 0.0f), edge.GetPoints()[1]);

    GameObject& bare = Make("bare");
    EXPECT_EQ(Vector2f(1.0f, 1.0f), Add<BoxCollider2D>(bare).GetSize());
    EXPECT_FLOAT_EQ(0.5f, Add<CircleCollider2D>(bare).GetRadius());
    EdgeCollider2D& bareEdge = Add<EdgeCollider2D>(bare);
    ASSERT_EQ(2u, bareEdge.GetPoints().size());
    EXPECT_EQ(Vector2f(-0.5f, 0.0f), bareEdge.GetPoints()[0]);
}

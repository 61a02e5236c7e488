/*
 * Builds small hierarchies of game objects, lets the colliders on them create their shapes, and
 * compares the resulting actors, poses, flags and filter words with what is expected. Later tests
 * hand such words, or words written out by hand, straight to the filter shader and the suspension
 * pre-filter, so a pair's answer can be checked without running a step. One test does destroy a
 * collider while a step is running. The words carry the collider's address, so those taken from a
 * live shape also reach its current ignore set and trigger switch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

using PhysicsKit::FilterData;

typedef PhysicsTest ColliderTest;

namespace
{
// Reads through the shape without a null check, so call it only for a collider that has a shape at
// that moment; a disabled collider has none.
PhysicsKit::RigidActor* ActorOf(const Collider& collider) { return collider.GetShape()->getActor(); }
} // namespace

// The child sits at local (0, 1, 0) under a body at (1, 2, 3). The shape hangs on the body's
// actor, so its local pose must show y = 1, the offset from the body, and not the world height of
// 3.
TEST_F(ColliderTest, ShapesGoOnTheNearestActiveBodyAtTheirPoseRelativeToIt)
{
    GameObject& parent = Make("parent", nullptr, Vector3f(1, 2, 3));
    Rigidbody& body = Add<Rigidbody>(parent);
    GameObject& child = Make("child", &parent.GetTransform(), Vector3f(0, 1, 0));
    // A quarter turn about z, whose z component of 0.7071068 must reappear in the shape's local
    // pose.
    child.GetTransform().SetLocalRotation(Quaternionf(0, 0, 0.7071068f, 0.7071068f));
    TTestCollider& collider = Add<TTestCollider>(child);
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(body.GetActor(), ActorOf(collider));
    EXPECT_EQ(&body, collider.GetRigidbody());
    const PhysicsKit::Pose local = collider.GetShape()->getLocalPose();
    EXPECT_NEAR(1.0f, local.p.y, 1e-5f);
    EXPECT_NEAR(0.7071068f, local.q.z, 1e-5f);

    // The nearest body up the hierarchy takes the shape.
    GameObject& other = Make("other", &parent.GetTransform());
    GameObject& holder = Make("holder", &other.GetTransform());
    Add<Rigidbody>(holder);
    GameObject& inner = Make("inner", &holder.GetTransform());
    TTestCollider& innerCollider = Add<TTestCollider>(inner);
    // Three bodies' worth of hierarchy are not needed here: holder's body is nearer to inner than
    // parent's, so it wins although both are ancestors.
    EXPECT_EQ(holder.QueryComponent<Rigidbody>()->GetActor(), ActorOf(innerCollider));
    // A body to pass over (one going away) sends the search further up.
    EXPECT_EQ(&body, innerCollider.FindNewAttachedRigidbody(holder.QueryComponent<Rigidbody>()));

    // Without a body the collider has a static actor of its own at its transform.
    GameObject& wall = Make("wall", nullptr, Vector3f(5, 0, 0));
    TTestCollider& wallCollider = Add<TTestCollider>(wall);
    // With no body above it the collider reports no rigidbody, and its own static actor has a null
    // userData, so code that goes from an actor to its owner must allow for null.
    EXPECT_EQ(nullptr, wallCollider.GetRigidbody());
    EXPECT_NE(nullptr, ActorOf(wallCollider)->isRigidStatic());
    EXPECT_FLOAT_EQ(5.0f, ActorOf(wallCollider)->getGlobalPose().p.x);
    EXPECT_EQ(nullptr, ActorOf(wallCollider)->userData);
}

TEST_F(ColliderTest, ReparentingRebuildsOnlyWhenTheBodyChanges)
{
    GameObject& first = Make("first");
    Add<Rigidbody>(first);
    GameObject& firstChild = Make("firstChild", &first.GetTransform());
    GameObject& second = Make("second", nullptr, Vector3f(3, 0, 0));
    Rigidbody& secondBody = Add<Rigidbody>(second);
    GameObject& box = Make("box", &first.GetTransform());
    TTestCollider& collider = Add<TTestCollider>(box);
    // Taken as a baseline because adding the component has already built a shape; the checks below
    // count only what reparenting adds.
    const int created = collider.createCount;

    // firstChild has no body of its own, so the search still ends at first's body and the shape
    // can stay where it is.
    box.GetTransform().SetParent(&firstChild.GetTransform());
    EXPECT_EQ(created, collider.createCount);
    // Now the nearest body is a different one. The shape must move to the other actor, which costs
    // exactly one rebuild.
    box.GetTransform().SetParent(&second.GetTransform());
    EXPECT_EQ(created + 1, collider.createCount);
    EXPECT_EQ(secondBody.GetActor(), ActorOf(collider));
}

TEST_F(ColliderTest, ShapeFlagsFollowTheTriggerSwitchAndTheActorKind)
{
    using namespace PhysicsKit;
    GameObject& zone = Make("zone");
    TTestCollider& trigger = Add<TTestCollider>(zone);
    trigger.SetIsTrigger(true);
    // The mask keeps the three low flag bits, and comparing for equality proves the absent flag
    // too: a trigger must not simulate, and a solid shape must not be a trigger.
    EXPECT_EQ(kShapeSceneQuery | kShapeTrigger, trigger.GetShape()->getFlags() & 7);
    trigger.SetIsTrigger(false);
    EXPECT_EQ(kShapeSimulation | kShapeSceneQuery, trigger.GetShape()->getFlags() & 7);

    // A triangle mesh takes part in simulation on a kinematic body or on a static actor, but not
    // on a body that moves freely. Scene queries find it in each of the three cases.
    struct Case
    {
        bool body, kinematic;
        bool simulation;
    };
    for (const Case& c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}})
    {
        GameObject& holder = Make("mesh");
        if (c.body)
            Add<Rigidbody>(holder).SetIsKinematic(c.kinematic);
        TTestCollider& mesh = Add<TTestCollider>(holder);
        mesh.useMesh = true;
        // The component already built its ordinary shape when it was added, so changing the switch
        // has no effect on the shape until it is built again.
        mesh.ReCreate();
        ASSERT_EQ(kGeometryTriangleMesh, mesh.GetShape()->getGeometryType());
        EXPECT_EQ(c.simulation, (mesh.GetShape()->getFlags() & kShapeSimulation) != 0) << c.body << c.kinematic;
        EXPECT_TRUE(mesh.GetShape()->getFlags() & kShapeSceneQuery);
    }
}

TEST_F(ColliderTest, FilterWordsCarryLayerReportsBodyBitsAndTheColliderAddress)
{
    GameObject& ball = Make("ball");
    ball.SetLayer(9);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetCollisionDetectionMode(2);
    TTestCollider& collider = Add<TTestCollider>(ball);
    const FilterData simulation = collider.GetShape()->getSimulationFilterData();
    EXPECT_EQ(9u, simulation.word0);
    // Detection mode 2 on a dynamic body sets both continuous bits beside the dynamic one: 4 | 8 |
    // 2 = 14.
    EXPECT_EQ(kShapeContinuous | kShapeContinuousDynamic | kShapeOnDynamicActor, simulation.word2);
    // The address is split over word1 and word3, and joining them must give back the same pointer.
    EXPECT_EQ(&collider, ColliderFromFilterData(simulation));
    // The body bits belong to the simulation words; the query words start with a zero word2, whose
    // upper half is used for vehicle numbers.
    EXPECT_EQ(0u, collider.GetShape()->getQueryFilterData().word2);
    EXPECT_TRUE(body.GetActor()->getRigidBodyFlags() & PhysicsKit::kRigidBodyEnableCCD);

    body.SetDetectCollisions(false);
    // Suppression arrives in the words of the existing shape as soon as the body's switch changes.
    EXPECT_TRUE(collider.GetShape()->getSimulationFilterData().word2 & kShapeCollisionsSuppressed);
    ball.SetLayer(4);
    collider.UpdateLayer();
    // Only the low byte of word0 is the layer; contact-report bits may sit above it, hence the
    // mask.
    EXPECT_EQ(4u, collider.GetShape()->getSimulationFilterData().word0 & 0xFF);
    EXPECT_EQ(4u, collider.GetShape()->getQueryFilterData().word0 & 0xFF);
}

TEST_F(ColliderTest, MessageReceiversAskForReportsWithoutRebuildingTheShape)
{
    GameObject& wall = Make("wall");
    TTestCollider& collider = Add<TTestCollider>(wall);
    PhysicsKit::Shape* shape = collider.GetShape();
    // Shifting out the layer byte leaves the report bits, which are zero while nothing on the
    // object receives collision messages.
    EXPECT_EQ(0u, shape->getSimulationFilterData().word0 >> 8);
    TMessageReceiver& receiver = Add<TMessageReceiver>(wall);
    struct Case
    {
        uint32_t mask, bits;
    };
    // Mask 3 asks for both kinds and must give the wider 0x21C00, the same as mask 1. Mask 0 comes
    // last to show that bits set by the earlier rounds are cleared again.
    for (const Case& c : {Case{1, 0x21C00}, Case{2, 0x21400}, Case{3, 0x21C00}, Case{0, 0}})
    {
        receiver.mask = c.mask;
        wall.RefreshSupportedMessages();
        // The same shape pointer after the refresh proves that the words were rewritten in place,
        // without a rebuild.
        EXPECT_EQ(shape, collider.GetShape());
        EXPECT_EQ(c.bits, shape->getSimulationFilterData().word0 & ~0xFFu) << c.mask;
    }
    // A body's shapes take the mask of the body's game object.
    GameObject& ball = Make("ball", nullptr, Vector3f(4, 0, 0));
    Add<Rigidbody>(ball);
    TTestCollider& ballCollider = Add<TTestCollider>(ball);
    Add<TMessageReceiver>(ball).mask = 1;
    // Setting the receiver's mask alone does not reach the shapes; the refresh carries it over to
    // them.
    ball.RefreshSupportedMessages();
    EXPECT_EQ(0x21C00u, ballCollider.GetShape()->getSimulationFilterData().word0 & ~0xFFu);
}

TEST_F(ColliderTest, EnablingBoundsAndTheIgnoreRelation)
{
    GameObject& box = Make("box", nullptr, Vector3f(1, 2, 3));
    TTestCollider& collider = Add<TTestCollider>(box);
    const AABB bounds = collider.GetBounds();
    EXPECT_NEAR(2.0f, bounds.GetCenter().y, 1e-5f);
    // The box has an edge length of 1, so it reaches 0.5 to each side of its centre.
    EXPECT_NEAR(0.5f, bounds.GetExtent().x, 1e-4f);
    const int created = collider.createCount;
    // Enabling a collider that is already enabled must do nothing, so the creation count stays
    // put.
    collider.SetEnabled(true);
    EXPECT_EQ(created, collider.createCount);
    collider.SetEnabled(false);
    EXPECT_EQ(nullptr, collider.GetShape());
    // The collider's own static actor must leave the scene together with its shape, or an empty
    // actor would stay behind.
    EXPECT_EQ(0u, GetPhysicsScene()->getNbActors(PhysicsKit::kSelectRigidStatic));
    // Without a shape the bounds shrink to a point at the transform's position, so callers get a
    // usable box of zero size.
    const AABB none = collider.GetBounds();
    EXPECT_EQ(Vector3f(1, 2, 3), none.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), none.GetExtent());
    collider.SetEnabled(true);
    EXPECT_NE(nullptr, collider.GetShape());

    GameObject& other = Make("other");
    TTestCollider& partner = Add<TTestCollider>(other);
    collider.IgnoreCollision(partner, true);
    EXPECT_TRUE(collider.IsIgnoring(&partner));
    EXPECT_TRUE(partner.IsIgnoring(&collider));
    // Deactivating one partner has to clear both lists, since the relation is held on both sides
    // and the other collider would otherwise keep a pointer to it.
    other.Deactivate(kNormalDeactivate);
    EXPECT_TRUE(collider.GetIgnoredColliders().empty());
    EXPECT_TRUE(partner.GetIgnoredColliders().empty());
}

TEST_F(ColliderTest, AnInactiveCollidersIgnoredPairsEndBeforeItsMemoryGoes)
{
    TTestCollider& active = Add<TTestCollider>(Make("active"));
    GameObject& parked = Make("parked");
    TTestCollider& inactive = Add<TTestCollider>(parked);
    // The order matters: deactivation ends ignored pairs, so the relation has to be made
    // afterwards for the inactive collider to still hold one when it is cleaned up.
    parked.Deactivate(kNormalDeactivate);
    active.IgnoreCollision(inactive, true);
    ASSERT_TRUE(active.IsIgnoring(&inactive));
    // An inactive game object is destroyed without a deactivation; its memory may be freed on
    // another thread while a step's filter reads the partner's list.
    inactive.CleanupOnDestroy();
    EXPECT_FALSE(active.IsIgnoring(&inactive));
    EXPECT_TRUE(inactive.GetIgnoredColliders().empty());
}

TEST_F(ColliderTest, ACollidersShapeGoesBeforeItDuringAStep)
{
    GameObject& floor = Make("floor", nullptr, Vector3f(0, -0.5f, 0));
    // A floor 1 high centred at y = -0.5 has its top at 0. The box below starts at 0.49 with a
    // half height of 0.5, so they overlap by 0.01 and a contact pair exists from the start.
    floor.GetTransform().SetLocalScale(Vector3f(10, 1, 10));
    Add<TTestCollider>(floor);
    Add<TMessageReceiver>(floor).mask = 1;
    floor.RefreshSupportedMessages();
    GameObject& box = Make("box", nullptr, Vector3f(0, 0.49f, 0));
    Add<Rigidbody>(box);
    Add<TTestCollider>(box);
    Step(3);
    // The step runs on the workers while its collider goes: the collider waits for it and takes
    // its shape out first, so the filter never reads a collider that is gone.
    PhysicsKit::Scene& scene = *GetPhysicsScene();
    CompletionTask& task = GetSceneCompletionTask();
    task.Arm(scene);
    ASSERT_TRUE(scene.simulate(0.02f, &task));
    task.removeReference();
    // Nothing here waits for the step. Destroying the floor must do that itself, which the
    // isSimulating check after it confirms.
    DestroyGameObjectHierarchy(floor);
    EXPECT_FALSE(scene.isSimulating());
    // The one actor left is the box's dynamic one; the steps that follow show that the scene still
    // runs without the floor.
    EXPECT_EQ(1u, scene.getNbActors(PhysicsKit::kSelectRigidDynamic | PhysicsKit::kSelectRigidStatic));
    Step(3);
}

// ---------------------------------------------------------------------------------------------
// The filter shader

TEST(CollisionFilterShaderTest, AnswersFromTheWords)
{
    using namespace PhysicsKit;
    // One shader call with its expected result; flags counts only when filter is kFilterDefault.
    struct Case
    {
        uint32_t attributes0;
        FilterData a;
        uint32_t attributes1;
        FilterData b;
        uint16_t filter;
        uint16_t flags;
    };
    const uint32_t stay = kReportTouchesAndPersists;
    // Word1 and word3 are zero throughout, so no collider is named and no ignore set is consulted.
    // In the first row the reports 0x21C00 >> 8 = 0x21C join the contact default 1025 (0x401) to
    // give 0x61D.
    const Case cases[] = {
        // Two solids, one side asking for touch reports.
        {kFilterRigidDynamic, {stay, 0, 2, 0}, kFilterRigidStatic, {0, 0, 1, 0}, kFilterDefault, 0x21C | 1025},
        {kFilterRigidDynamic, {0, 0, 2, 0}, kFilterRigidStatic, {0, 0, 1, 0}, kFilterDefault, 1025},
        // A trigger pair: base | 20, no solve flag.
        {kFilterRigidDynamic | kFilterTrigger, {0, 0, 2, 0}, kFilterRigidStatic, {0, 0, 1, 0}, kFilterDefault, 20},
        // Suppression bit on either side.
        {kFilterRigidDynamic, {0, 0, 2 | 16, 0}, kFilterRigidStatic, {0, 0, 1, 0}, kFilterSuppress, 0},
        {kFilterRigidDynamic, {0, 0, 2, 0}, kFilterRigidDynamic, {0, 0, 2 | 16, 0}, kFilterSuppress, 0},
        // Continuous against static adds 2049; against a plain dynamic body it does not.
        {kFilterRigidDynamic, {0, 0, 2 | 4, 0}, kFilterRigidStatic, {0, 0, 1, 0}, kFilterDefault, 1025 | 2049},
        {kFilterRigidDynamic, {0, 0, 2 | 4, 0}, kFilterRigidDynamic, {0, 0, 2, 0}, kFilterDefault, 1025},
        {kFilterRigidDynamic, {0, 0, 2 | 4 | 8, 0}, kFilterRigidDynamic, {0, 0, 2, 0}, kFilterDefault, 1025 | 2049},
        {kFilterRigidDynamic, {0, 0, 2, 0}, kFilterRigidDynamic, {0, 0, 2 | 4 | 8, 0}, kFilterDefault, 1025 | 2049},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        // Starts at zero to show that a suppressed pair leaves the output argument unwritten.
        uint16_t flags = 0;
        EXPECT_EQ(c.filter, CollisionFilterShader(c.attributes0, c.a, c.attributes1, c.b, flags, nullptr, 0)) << i;
        if (c.filter == kFilterDefault)
            EXPECT_EQ(c.flags, flags) << i;
        else
            EXPECT_EQ(0, flags) << i;
    }
}

TEST_F(ColliderTest, LayerMatrixAndIgnoreSetsSuppressPairs)
{
    using namespace PhysicsKit;
    GameObject& a = Make("a");
    GameObject& b = Make("b", nullptr, Vector3f(3, 0, 0));
    TTestCollider& first = Add<TTestCollider>(a);
    TTestCollider& second = Add<TTestCollider>(b);
    // These are copies, yet they stay useful when the ignore relation changes below, because they
    // hold the colliders' addresses and the sets are read through those.
    FilterData fa = first.GetShape()->getSimulationFilterData();
    FilterData fb = second.GetShape()->getSimulationFilterData();
    uint16_t flags = 0;
    EXPECT_EQ(kFilterDefault, CollisionFilterShader(0, fa, 0, fb, flags, nullptr, 0));
    first.IgnoreCollision(second, true);
    // One direction is looked at; both sides hold the relation, so either order answers alike.
    EXPECT_TRUE(IsIgnoringCollision(fa, fb));
    EXPECT_TRUE(IsIgnoringCollision(fb, fa));
    EXPECT_EQ(kFilterSuppress, CollisionFilterShader(0, fa, 0, fb, flags, nullptr, 0));
    // Empty words name no collider, and a pair with an unnamed side is never ignored.
    EXPECT_FALSE(IsIgnoringCollision(fa, FilterData()));
    first.IgnoreCollision(second, false);
    // Row 0, bit 0 is the pair of layer 0 with itself, the layer of both objects. The relation was
    // lifted first, so the matrix alone causes the suppression.
    m_Manager->m_LayerCollisionMatrix[0] &= ~1u;
    EXPECT_EQ(kFilterSuppress, CollisionFilterShader(0, fa, 0, fb, flags, nullptr, 0));
    m_Manager->m_LayerCollisionMatrix[0] |= 1u;
    // A layer out of range logs and collides.
    fa.word0 = 40;
    LogRecorder log;
    EXPECT_EQ(kFilterDefault, CollisionFilterShader(0, fa, 0, fb, flags, nullptr, 0));
    EXPECT_EQ(1, log.Count("layer numbers must be between 0 and 31"));
}

TEST_F(ColliderTest, SuspensionRaysPassTheirOwnVehicleTriggersAndIgnoredLayers)
{
    using PhysicsKit::FilterData;
    GameObject& road = Make("road");
    TTestCollider& solid = Add<TTestCollider>(road);
    GameObject& zone = Make("zone", nullptr, Vector3f(4, 0, 0));
    TTestCollider& trigger = Add<TTestCollider>(zone);
    trigger.SetIsTrigger(true);
    const FilterData roadWords = solid.GetShape()->getQueryFilterData();
    const FilterData zoneWords = trigger.GetShape()->getQueryFilterData();
    // Takes layer 0 out of layer 5's row, which the ray carrying 5 in its word0 meets below.
    m_Manager->m_LayerCollisionMatrix[5] &= ~1u;
    struct Case
    {
        FilterData ray, shape;
        uint32_t hit;
    };
    // Vehicle 3's ray passes a shape tagged 3 but is blocked by one tagged 4, and two zero tags do
    // not count as the same vehicle. The hand-made shape words keep word1 and word3 so that they
    // still name the road's collider. In the last row bit 16 of word2 suppresses from the ray's
    // side.
    const Case cases[] = {
        {FilterData(0, 0, 0, 0), roadWords, kQueryHitBlock},
        {FilterData(0, 0, 3u << 16, 0), FilterData(0, roadWords.word1, 3u << 16, roadWords.word3), kQueryHitNone},
        {FilterData(0, 0, 3u << 16, 0), FilterData(0, roadWords.word1, 4u << 16, roadWords.word3), kQueryHitBlock},
        {FilterData(0, 0, 0, 0), zoneWords, kQueryHitNone},
        {FilterData(5, 0, 0, 0), roadWords, kQueryHitNone},
        {FilterData(0, 0, 16, 0), roadWords, kQueryHitNone},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].hit, VehicleSuspensionPreFilter(cases[i].ray, cases[i].shape)) << i;
}

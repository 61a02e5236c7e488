// The physics script API over the 2D module's internal calls, and the 3D classes' script-side
// logic over bodies the test registers.
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/GameObject/GameObject.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IRaycast.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DBindings.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Player/Input/CollisionReport.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
// The 2D classes and the module's binding unit are linked into the test program.
const bool g_Linked = (LinkPhysics2DClasses(), true);

// The cast is unchecked, so T must be the managed class of the object's wrapper or one of its
// bases. Tests compare these raw pointers to tell whether a script call answered with the expected
// object.
template<class T>
T* Wrap(Object& object)
{
    return static_cast<T*>(GetScriptingObject(&object));
}

// Copies the points in order into a managed array of exactly their number, the form in which the
// script setters take paths.
Ref<System::Array<VE::Vector2>> MakePoints(std::initializer_list<VE::Vector2> points)
{
    Ref<System::Array<VE::Vector2>> array = System::Array<VE::Vector2>::New(points.size());
    int i = 0;
    for (const VE::Vector2& p : points)
        array->Elements()[i++] = p;
    return array;
}

// Gives a test its own 2D settings, reset to their defaults and published in the manager slot, so
// values such as gravity don't depend on earlier tests.
class Physics2DScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // A failed ASSERT leaves SetUp at once, before the settings are made or the slot is
        // touched.
        ASSERT_TRUE(g_Linked && GetBox2DWorld() != nullptr);
        m_Settings = Object::Produce<Physics2DSettings>();
        m_Settings->Reset();
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // The base teardown runs while the settings are still in their slot. The slot is then
        // emptied before the object is deleted, so it never holds a pointer to a deleted object.
        ScriptApiTest::TearDown();
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, nullptr);
        DeleteObject(m_Settings);
    }

    // Depth is always 0 here; a test that needs another z has to move the object afterwards.
    GameObject& MakeAt(const char* name, float x, float y)
    {
        GameObject& object = MakeGameObject(name);
        object.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
        return object;
    }
    // Returns a reference, so there is no null to hand back when the component can't be added; the
    // program aborts instead of going on with a bad reference.
    template<class T>
    T& Add(GameObject& object)
    {
        Component* component = GameObject::AddComponentByClassID(object, T::kClassID, nullptr);
        if (component == nullptr)
            std::abort();
        return *static_cast<T*>(component);
    }

    // Made in SetUp and deleted in TearDown; the manager slot merely borrows it.
    Physics2DSettings* m_Settings = nullptr;
};
} // namespace

// The lists add up to 3 + 10 + 4 + 1 + 2 + 1 = 21 calls. No fixture is used, because registration
// needs neither settings nor a world.
TEST(Physics2DScript, TheModuleRegistersItsTwentyOneCalls)
{
    ExpectInternalCallsOfClass("Physics2D", {"INTERNAL_CALL_Internal_Raycast", "INTERNAL_CALL_RaycastAll", "INTERNAL_get_gravity"});
    ExpectInternalCallsOfClass("Rigidbody2D", {"INTERNAL_CALL_AddForce", "INTERNAL_get_velocity", "INTERNAL_set_velocity",
                                               "Sleep", "get_gravityScale", "get_mass", "set_angularDrag",
                                               "set_angularVelocity", "set_drag", "set_gravityScale"});
    ExpectInternalCallsOfClass("Collider2D", {"get_attachedRigidbody", "set_isTrigger", "set_sharedMaterial", "set_usedByEffector"});
    ExpectInternalCallsOfClass("EdgeCollider2D", {"set_points"});
    ExpectInternalCallsOfClass("PolygonCollider2D", {"SetPath", "set_pathCount"});
    ExpectInternalCallsOfClass("PhysicsMaterial2D", {"set_bounciness"});
}

TEST_F(Physics2DScriptTest, RaycastsReturnTheZeroRecordOnAMissAndSkipLayerTwoByDefault)
{
    // The world has no colliders yet. A single cast then answers a zeroed record, and RaycastAll
    // answers an empty array, not null.
    VE::RaycastHit2D miss = VE::Physics2D::Raycast(VE::Vector2(0, 0), VE::Vector2(1, 0), INFINITY, -1);
    EXPECT_EQ(nullptr, miss.m_Collider.Get());
    EXPECT_EQ(0.0f, miss.m_Distance);
    EXPECT_EQ(0.0f, miss.m_Fraction);
    EXPECT_EQ(0.0f, miss.m_Point.x);
    EXPECT_EQ(0, VE::Physics2D::RaycastAll(VE::Vector2(0, 0), VE::Vector2(1, 0), INFINITY)->get_Length());

    BoxCollider2D& near = Add<BoxCollider2D>(MakeAt("near", 3.5f, 0.0f));
    BoxCollider2D& hidden = Add<BoxCollider2D>(MakeAt("hidden", 5.5f, 0.0f));
    // Layer 2 is left out when no mask is given, which is why RaycastAll below finds two of the
    // three boxes.
    hidden.GetGameObject().SetLayer(2);
    BoxCollider2D& deep = Add<BoxCollider2D>(MakeAt("deep", 7.5f, 0.0f));
    // MakeAt put this box at depth 0; moving it to z = 3 sets it apart from the other two for the
    // depth range test below.
    deep.GetGameObject().GetTransform().SetPosition(Vector3f(7.5f, 0.0f, 3.0f));

    Ref<System::Array<VE::RaycastHit2D>> hits = VE::Physics2D::RaycastAll(VE::Vector2(0, 0), VE::Vector2(1, 0), INFINITY);
    // Hits come ordered by distance: the box at x = 3.5 first, then the one at 7.5.
    ASSERT_EQ(2, hits->get_Length());
    EXPECT_EQ(Wrap<VE::Collider2D>(near), hits->Elements()[0].m_Collider.Get());
    EXPECT_EQ(Wrap<VE::Collider2D>(deep), hits->Elements()[1].m_Collider.Get());
    // An infinite cast reads its fractions as distances along the ray.
    EXPECT_NEAR(hits->Elements()[0].m_Distance, hits->Elements()[0].m_Fraction, 1e-2f);

    VE::RaycastHit2D first = VE::Physics2D::Raycast(VE::Vector2(0, 0), VE::Vector2(1, 0), 20.0f, -1);
    EXPECT_EQ(Wrap<VE::Collider2D>(near), first.m_Collider.Get());
    // The fraction is the distance over the cast length. The near box reaches from x = 3 to 4, so
    // the hit lies at 3 of 20 units, and 3 / 20 = 0.15.
    EXPECT_NEAR(0.15f, first.get_fraction(), 1e-4f);
    // Depths 5 to 1 are the range 1 to 5.
    VE::RaycastHit2D ranged = VE::Physics2D::Raycast(VE::Vector2(0, 0), VE::Vector2(1, 0), 20.0f, -1, 5.0f, 1.0f);
    // The mask of -1 lets the layer 2 box through as well, so depth alone decides here: the boxes
    // at z = 0 fall outside 1 to 5, and the one at z = 3 is inside.
    EXPECT_EQ(Wrap<VE::Collider2D>(deep), ranged.m_Collider.Get());
    EXPECT_EQ(VE::Vector2(0, -9.81f).y, VE::Physics2D::get_gravity().y);
}

// Drives a body through its script wrapper and reads the result back from the engine object or the
// wrapper. The steps build on each other: later checks rely on the gravity scale and velocity set
// before them.
TEST_F(Physics2DScriptTest, RigidbodyCallsReachTheBody)
{
    GameObject& ball = MakeAt("ball", 0.0f, 0.0f);
    Rigidbody2D& body = Add<Rigidbody2D>(ball);
    Add<CircleCollider2D>(ball);
    VE::Rigidbody2D* script = Wrap<VE::Rigidbody2D>(body);
    ASSERT_TRUE(script != nullptr);
    // Drag is clamped from below, so -1 is stored as 0.
    script->set_drag(-1.0f);
    EXPECT_EQ(0.0f, body.GetDrag());
    // The gravity scale has an upper limit of 1000000, so 5000000 is cut to that.
    script->set_gravityScale(5000000.0f);
    EXPECT_EQ(1000000.0f, script->get_gravityScale());
    // With gravity off, the impulse and the force below are what moves the body, so the velocities
    // can be foretold.
    script->set_gravityScale(0.0f);
    EXPECT_GT(script->get_mass(), 0.0f);

    // An impulse changes the velocity at once; a force only with the next step.
    script->AddForce(VE::Vector2(0, 2.0f * body.GetMass()), VE::ForceMode2D::Impulse);
    // An impulse divided by the mass is the change in velocity: 2 * mass / mass = 2, whatever the
    // mass is.
    EXPECT_NEAR(2.0f, script->get_velocity().y, 1e-4f);
    script->AddForce(VE::Vector2(10.0f, 0.0f));
    EXPECT_EQ(0.0f, script->get_velocity().x);
    // One step of 0.02 seconds, with 8 velocity and 3 position iterations, applies the force that
    // was waiting.
    GetBox2DWorld()->Step(0.02f, 8, 3);
    EXPECT_GT(script->get_velocity().x, 0.0f);

    script->set_velocity(VE::Vector2(3.0f, 0.0f));
    script->Sleep();
    EXPECT_TRUE(body.IsSleeping());
    // Putting a Box2D body to sleep also clears its velocity, so the 3 set just before is gone.
    EXPECT_EQ(0.0f, script->get_velocity().x);

    // The wrapper stays usable while its object is inactive: reading the velocity answers zero and
    // does not raise.
    ball.Deactivate(kNormalDeactivate);
    EXPECT_EQ(0.0f, script->get_velocity().x);
    EXPECT_EQ(0.0f, script->get_velocity().y);
}

TEST_F(Physics2DScriptTest, CollidersAndPathsFromScripts)
{
    BoxCollider2D& ground = Add<BoxCollider2D>(MakeAt("ground", 0.0f, 0.0f));
    VE::Collider2D* groundScript = Wrap<VE::Collider2D>(ground);
    // A collider without a rigidbody on its object or above it has nothing attached, and the
    // script gets null.
    EXPECT_EQ(nullptr, groundScript->get_attachedRigidbody().Get());
    groundScript->set_isTrigger(true);
    EXPECT_TRUE(ground.GetIsTrigger());
    // Taking the material away leaves the fixture with the default friction of 0.4.
    groundScript->set_sharedMaterial(nullptr);
    ASSERT_EQ(1u, ground.GetFixtures().size());
    EXPECT_FLOAT_EQ(0.4f, ground.GetFixtures()[0]->GetFriction());

    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeAt("edge", 0.0f, 5.0f));
    {
        // The inner block limits the capture to this one call.
        TestConsoleCapture log;
        // One point can't form a segment, so the assignment is logged and refused. The edge keeps
        // the two points it had, as the count after the block shows.
        Wrap<VE::EdgeCollider2D>(edge)->set_points(MakePoints({VE::Vector2(1, 1)}));
        EXPECT_TRUE(log.Contains("Invalid points assigned to 2D edge collider."));
    }
    EXPECT_EQ(2u, edge.GetPoints().size());
    Wrap<VE::EdgeCollider2D>(edge)->set_points(MakePoints({VE::Vector2(0, 0), VE::Vector2(1, 0), VE::Vector2(2, 1)}));
    // An edge makes one fixture for each pair of neighbouring points, so three points give two.
    EXPECT_EQ(2u, edge.GetFixtures().size());

    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeAt("polygon", 10.0f, 0.0f));
    VE::PolygonCollider2D* script = Wrap<VE::PolygonCollider2D>(polygon);
    // Makes room for two paths, of which just the first is filled. The square is convex and fits
    // in one fixture, and the empty second path adds none.
    script->set_pathCount(2);
    script->SetPath(0, MakePoints({VE::Vector2(-1, -1), VE::Vector2(1, -1), VE::Vector2(1, 1), VE::Vector2(-1, 1)}));
    EXPECT_EQ(1u, polygon.GetFixtures().size());
    // A negative index is a caller's mistake and raises an exception, unlike an index past the
    // end, which is logged further down.
    EXPECT_EQ("System.ArgumentException: Path -1 does not exist; negative path index is invalid.",
              ScriptExceptionOf([&] { script->SetPath(-1, MakePoints({VE::Vector2(0, 0)})); }));
    EXPECT_EQ("System.ArgumentException",
              ScriptExceptionClassOf([&] { script->set_pathCount(-1); }));
    // The refused count of -1 left the two paths in place.
    EXPECT_EQ(2, polygon.GetPolygon().GetPathCount());
    // An index past the paths is logged; the fixtures are rebuilt from the unchanged paths.
    for (b2Fixture* fixture : polygon.GetFixtures())
        fixture->SetRestitutionThreshold(123.0f);
    {
        TestConsoleCapture log;
        script->SetPath(5, MakePoints({VE::Vector2(0, 0), VE::Vector2(1, 0), VE::Vector2(0, 1)}));
        EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds."));
    }
    ASSERT_EQ(1u, polygon.GetFixtures().size());
    // The threshold of 123 was put on the old fixture as a mark. The count is 1 before and after,
    // so the missing mark is what shows that the fixture is a new one.
    EXPECT_NE(123.0f, polygon.GetFixtures()[0]->GetRestitutionThreshold());

    // A script body whose engine object is gone.
    Rigidbody2D& doomed = Add<Rigidbody2D>(MakeAt("doomed", 20.0f, 0.0f));
    // The wrapper has to be fetched while the body is alive. It outlasts the engine object, and a
    // call through it then raises a null reference exception.
    VE::Rigidbody2D* gone = Wrap<VE::Rigidbody2D>(doomed);
    DestroyObjectWithRules(&doomed.GetGameObject(), true);
    EXPECT_EQ("System.NullReferenceException", ScriptExceptionClassOf([&] { gone->Sleep(); }));
}

// Hands a contact record made by hand to the manager, with no simulation step. The same record is
// turned into a report for the ball and then for the ground, and m_Swapped picks the side.
TEST_F(Physics2DScriptTest, TheCollisionRecordDescribesTheOtherSide)
{
    GameObject& ballObject = MakeAt("ball", 0.0f, 0.0f);
    Rigidbody2D& ball = Add<Rigidbody2D>(ballObject);
    CircleCollider2D& ballShape = Add<CircleCollider2D>(ballObject);
    BoxCollider2D& ground = Add<BoxCollider2D>(MakeAt("ground", 0.0f, -1.0f));
    ContactRecord2D record;
    // The ground has no rigidbody, so just side A gets one.
    record.m_RigidbodyA = &ball;
    record.m_ColliderA = &ballShape;
    record.m_ColliderB = &ground;
    // One contact point is announced, so points[0] is the one that has to be filled.
    record.m_PointCount = 1;
    record.m_WorldManifold.normal = b2Vec2(0.0f, -1.0f);
    record.m_WorldManifold.points[0] = b2Vec2(0.0f, -0.5f);
    record.m_RelativeVelocity = Vector2f(0.0f, 2.0f);
    record.m_ContactEnabled = true;

    Physics2DManager manager;
    record.m_Swapped = true;  // for the ball (side A)
    VE::Collision2D* forBall = static_cast<VE::Collision2D*>(manager.CreateCollision2D(record));
    ASSERT_TRUE(forBall != nullptr);
    // The report names what was hit. The ground has a collider and no body, so m_Rigidbody is null
    // while m_Collider is set.
    EXPECT_EQ(nullptr, forBall->m_Rigidbody.Get());
    EXPECT_EQ(Wrap<VE::Collider2D>(ground), forBall->m_Collider.Get());
    // The stored normal of -1 points from the ball down to the ground. The swapped report turns it
    // round to +1, and the relative velocity likewise from 2 to -2.
    EXPECT_EQ(1.0f, forBall->m_Contacts->Elements()[0].get_normal().y);
    EXPECT_EQ(-2.0f, forBall->m_RelativeVelocity.y);
    EXPECT_EQ(Wrap<VE::Collider2D>(ballShape), forBall->m_Contacts->Elements()[0].m_OtherCollider.Get());
    EXPECT_TRUE(forBall->m_Enabled);

    record.m_Swapped = false;  // for the ground
    VE::Collision2D* forGround = static_cast<VE::Collision2D*>(manager.CreateCollision2D(record));
    EXPECT_EQ(Wrap<VE::Rigidbody2D>(ball), forGround->m_Rigidbody.Get());
    // Unswapped, the normal is passed on as stored. The point is a world position and has no side
    // to turn round.
    EXPECT_EQ(-1.0f, forGround->get_contacts()->Elements()[0].m_Normal.y);
    EXPECT_EQ(-0.5f, forGround->get_contacts()->Elements()[0].m_Point.y);
}

// The 3D classes forward to calls the 3D module will register; here the test registers them.
namespace
{
// Holds the arguments of the latest call to the fake, and how many calls it has recorded. It is
// shared by the whole program and is not reset between tests.
struct Recorded3D
{
    Vector3f origin, direction;
    float distance = 0.0f;
    int mask = 0;
    int calls = 0;
} g_Raycast3D;

// Has to match the registered function exactly: registration goes through void pointers, so the
// compiler can't notice a wrong signature.
typedef int32_t (*RaycastBody)(const Vector3f&, const Vector3f&, VE::RaycastHit&, float, int32_t);
// The module's body, which the fake hands every call to once its test is over: the script side
// keeps the first body it resolved.
RaycastBody g_RealRaycast = nullptr;
// Off while the overload test records calls, and switched on at its end.
bool g_ForwardRaycast = false;

// Plays two parts: it records the call and reports a made-up hit, or passes the call on. Passing
// on needs both the flag and a real body.
int32_t FakeRaycast(const Vector3f& origin, const Vector3f& direction, VE::RaycastHit& hit, float distance, int32_t mask)
{
    if (g_ForwardRaycast && g_RealRaycast)
        return g_RealRaycast(origin, direction, hit, distance, mask);
    // The new record is built in full before it replaces the old one, so the old call count can
    // still be read and raised.
    g_Raycast3D = Recorded3D{origin, direction, distance, mask, g_Raycast3D.calls + 1};
    // Fills in the distance alone, so the caller can see that it comes through while the collider
    // stays null.
    hit.m_Distance = 4.0f;
    return 1;
}
} // namespace

// Checks what arguments the script-side overloads pass down, by putting the fake in place of the
// module's raycast.
TEST(PhysicsScript, RaycastOverloadsBuildTheFullCall)
{
    // The real body must be looked up before the next registration puts the fake under the same
    // name.
    g_RealRaycast = reinterpret_cast<RaycastBody>(
        const_cast<void*>(ResolveInternalCall("VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast")));
    g_ForwardRaycast = false;
    RegisterInternalCall("VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast", reinterpret_cast<const void*>(&FakeRaycast));
    VE::RaycastHit hit{};
    VE::Ray ray(VE::Vector3(1, 2, 3), VE::Vector3(0, 0, 2));
    EXPECT_TRUE(VE::Physics::Raycast(ray, hit, 10.0f));
    // The default mask -5 is ~4, every bit but bit 2, so layer 2 is skipped.
    EXPECT_EQ(-5, g_Raycast3D.mask);
    EXPECT_EQ(Vector3f(1, 2, 3), g_Raycast3D.origin);
    // The ray was made with direction (0, 0, 2) and carries it at unit length.
    EXPECT_EQ(Vector3f(0, 0, 1), g_Raycast3D.direction);
    EXPECT_EQ(10.0f, g_Raycast3D.distance);
    EXPECT_EQ(4.0f, hit.get_distance());
    EXPECT_TRUE(VE::Physics::Raycast(VE::Vector3(0, 0, 0), VE::Vector3(1, 0, 0), hit, 5.0f, 8));
    // An explicit mask goes through unchanged; 8 is bit 3, so layer 3 alone.
    EXPECT_EQ(8, g_Raycast3D.mask);
    EXPECT_EQ(Vector3f(1, 0, 0), g_Raycast3D.direction);
    // Asking for the rigidbody must cope with a hit that has no collider.
    EXPECT_EQ(nullptr, hit.get_rigidbody().Get());
    EXPECT_EQ(nullptr, hit.get_collider().Get());
    // A second registration replaces the first: the module's real body comes back for the
    // calls that resolve it, and the fake forwards to it for those that resolved the fake.
    RegisterBindings_Physics();
    // Has to come last. Without it, the script side would go on getting the recorded hit of 4 in
    // the scene tests that run later.
    g_ForwardRaycast = true;
}

namespace
{
// The 3D classes, the kit and the module's binding unit are linked into the test program.
const bool g_Linked3D = (LinkPhysicsClasses(), KeepRegistrationsLinked({&RegisterBindings_Physics}), true);

// Sets up a physics module, a manager in its slot and a small closed mesh, so 3D script calls run
// against a real scene.
class PhysicsScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        ASSERT_TRUE(g_Linked3D && GetPhysicsScene() != nullptr);
        // This program starts no modules: the 3D one fills its doors (the meshes' cooking) here.
        CreatePhysicsModule();
        m_Manager = Object::Produce<PhysicsManager>();
        m_Manager->Reset();
        // The manager is reset and in its slot before Awake runs, so code that looks it up by slot
        // can find it by then.
        SetManagerPtrByIndex(kPhysicsManagerSlot, m_Manager);
        m_Manager->Awake(0);
        m_Mesh = Object::Produce<Mesh>();
        // A tetrahedron with three corners on the plane z = -1 and its tip at z = 1. Placed at z =
        // 5, it shows a ray from the origin a flat face at z = 4, and the raycast tests count on
        // that distance.
        const Vector3f points[4] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(0, 1, -1), Vector3f(0, 0, 1)};
        m_Mesh->SetVertices(points, 4);
        // Twelve indices make the four faces, three to a triangle.
        const uint16_t indices[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
        // Submesh 0 has to exist before its triangles can be set.
        m_Mesh->SetSubMeshCount(1, false);
        m_Mesh->SetTrianglesU16(indices, 12, 0, kPrimitiveTriangles);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the test's objects go first, then the mesh, then the manager
        // once its slot is empty, and the module last.
        ScriptApiTest::TearDown();
        DeleteObject(m_Mesh);
        SetManagerPtrByIndex(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Manager);
        DestroyPhysicsModule();
    }
    // The collider is made convex before it gets the mesh, so its final kind is known when the
    // mesh arrives. The mesh still belongs to the fixture and may be shared by several colliders.
    MeshCollider& AddCollider(GameObject& object, bool convex)
    {
        auto* collider =
            static_cast<MeshCollider*>(GameObject::AddComponentByClassID(object, MeshCollider::kClassID, nullptr));
        if (collider == nullptr)
            std::abort();
        collider->SetConvex(convex);
        collider->SetSharedMesh(m_Mesh);
        return *collider;
    }

    PhysicsManager* m_Manager = nullptr;
    Mesh* m_Mesh = nullptr;
};
} // namespace

// The lists add up to 3 + 4 + 4 + 2 = 13 calls.
TEST(PhysicsScript, TheModuleRegistersItsThirteenCalls)
{
    ASSERT_TRUE(g_Linked3D);
    ExpectInternalCallsOfClass("Physics", {"INTERNAL_CALL_Internal_Raycast", "INTERNAL_CALL_RaycastAll", "INTERNAL_get_gravity"});
    ExpectInternalCallsOfClass("Rigidbody", {"INTERNAL_CALL_AddForceAtPosition", "INTERNAL_CALL_MovePosition",
                                             "INTERNAL_CALL_MoveRotation", "INTERNAL_set_velocity"});
    ExpectInternalCallsOfClass("Collider", {"get_attachedRigidbody", "set_enabled", "set_isTrigger", "set_sharedMaterial"});
    ExpectInternalCallsOfClass("MeshCollider", {"get_sharedMesh", "set_sharedMesh"});
}

TEST_F(PhysicsScriptTest, RaycastsAnswerFromTheSceneAndRefuseShortDirections)
{
    GameObject& rock = MakeGameObject("rock");
    rock.GetTransform().SetPosition(Vector3f(0, 0, 5));
    MeshCollider& collider = AddCollider(rock, true);
    VE::Vector3 gravity;
    gravity = VE::Physics::get_gravity();
    EXPECT_FLOAT_EQ(-9.81f, gravity.y);

    VE::RaycastHit hit{};
    // Puts a collider in the record beforehand, so the null after the failed cast proves that the
    // record was cleared and not just left alone.
    hit.m_Collider = Wrap<VE::Collider>(collider);
    // This ray points straight at the rock. It fails because a direction of length 0.000001 is too
    // short to be given a unit length.
    EXPECT_FALSE(VE::Physics::Raycast(VE::Vector3(0, 0, 0), VE::Vector3(0, 0, 1e-6f), hit, 100.0f, -1));
    EXPECT_EQ(nullptr, hit.get_collider().Get());
    EXPECT_FALSE(VE::Physics::Raycast(VE::Vector3(0, 0, 0), VE::Vector3(0, 1, 0), hit, 100.0f, -1));
    EXPECT_EQ(nullptr, hit.get_collider().Get());
    // A direction of length 2 is accepted, and the distance still comes back in world units: 5 - 1
    // = 4, not 2.
    ASSERT_TRUE(VE::Physics::Raycast(VE::Vector3(0, 0, 0), VE::Vector3(0, 0, 2), hit, 100.0f, -1));
    EXPECT_EQ(Wrap<VE::Collider>(collider), hit.get_collider().Get());
    // Bullet keeps a 0.04 margin around hulls.
    EXPECT_NEAR(4.0f, hit.get_distance(), 0.05f);
    EXPECT_EQ(1, VE::Physics::RaycastAll(VE::Vector3(0, 0, 0), VE::Vector3(0, 0, 1), 100.0f, -1)->get_Length());
    // A direction of zero length gives an empty array, not null.
    EXPECT_EQ(0, VE::Physics::RaycastAll(VE::Vector3(0, 0, 0), VE::Vector3(0, 0, 0), 100.0f, -1)->get_Length());
}

TEST_F(PhysicsScriptTest, ColliderCallsTakeAnyNonZeroAsTrueAndNullAsZero)
{
    GameObject& rock = MakeGameObject("rock");
    MeshCollider& collider = AddCollider(rock, true);
    // The test goes to the registered function directly, because the script-side setter takes a
    // bool and could not pass a 2.
    typedef void (*SetTrigger)(ScriptingObjectPtr, int32_t);
    auto setTrigger = reinterpret_cast<SetTrigger>(
        const_cast<void*>(ResolveInternalCall("VeltoEngine.Collider::set_isTrigger")));
    ASSERT_NE(nullptr, setTrigger);
    // 2 has its lowest bit clear, so code that looked at that bit alone would wrongly read it as
    // false.
    setTrigger(Wrap<VE::Collider>(collider), 2);
    EXPECT_TRUE(collider.GetIsTrigger());

    Ref<VE::MeshCollider> script = Wrap<VE::MeshCollider>(collider);
    // The two sides are different objects for the same mesh, so they are compared by instance ID.
    EXPECT_EQ(m_Mesh->GetInstanceID(), GetManagedInstanceID(script->get_sharedMesh().Get()));
    script->set_sharedMaterial(nullptr);
    // A null from the script is stored as ID 0, for the material here and the mesh below. Reading
    // the mesh back turns 0 into null again.
    EXPECT_EQ(0, collider.GetMaterial());
    script->set_sharedMesh(nullptr);
    EXPECT_EQ(0, collider.GetSharedMesh());
    EXPECT_EQ(nullptr, script->get_sharedMesh().Get());
    EXPECT_EQ(nullptr, script->get_attachedRigidbody().Get());
}

TEST_F(PhysicsScriptTest, ADestroyedBodyRaisesTheNullReferenceAndChangesNothing)
{
    GameObject& ball = MakeGameObject("ball");
    Rigidbody* body = static_cast<Rigidbody*>(GameObject::AddComponentByClassID(ball, Rigidbody::kClassID, nullptr));
    ASSERT_NE(nullptr, body);
    Ref<VE::Rigidbody> script = Wrap<VE::Rigidbody>(*body);
    script->set_velocity(VE::Vector3(1, 0, 0));
    // Shows that the wrapper works while the body lives, so the exceptions below come from its
    // destruction.
    EXPECT_FLOAT_EQ(1.0f, body->GetVelocity().x);
    // Destroys the component alone; its game object stays.
    DestroyObjectWithRules(body, true);
    // Runs four different calls through the same dead wrapper, since each has its own native
    // function that must notice the missing body. The text is searched, not compared whole, so the
    // message may say more.
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { script->set_velocity(VE::Vector3(0, 5, 0)); },
             [&] { script->AddForceAtPosition(VE::Vector3(0, 5, 0), VE::Vector3(0, 0, 0)); },
             [&] { script->MovePosition(VE::Vector3(0, 5, 0)); },
             [&] { script->MoveRotation(VE::Quaternion(0, 0, 0, 1)); }})
        EXPECT_NE(std::string::npos, ScriptExceptionOf(call).find("NullReferenceException"));
}

// Builds the report of one pair twice, for A and for B, and checks which values change sign. It
// needs no 3D scene, so the 2D fixture will do.
TEST_F(Physics2DScriptTest, ACollisionReportForBNegatesNormalsAndSwapsColliders)
{
    GameObject& a = MakeGameObject("a");
    GameObject& b = MakeGameObject("b");
    CollisionPairRecord pair;
    // Transforms take the colliders' place, as the checks need nothing more than objects with a
    // wrapper and an instance ID.
    pair.colliderA = &a.GetTransform();
    pair.colliderB = &b.GetTransform();
    pair.relativeVelocity = Vector3f(1, 2, 3);
    pair.contacts.push_back(CollisionContactRecord{&a.GetTransform(), &b.GetTransform(), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
    const int32_t idA = a.GetTransform().GetInstanceID();
    const int32_t idB = b.GetTransform().GetInstanceID();

    VE::Collision* forA = static_cast<VE::Collision*>(BuildCollisionReport(pair));
    ASSERT_TRUE(forA != nullptr);
    // Mind the signs: the report for A negates the relative velocity and keeps the normal, while
    // the one for B keeps the velocity and negates the normal.
    EXPECT_EQ(-2.0f, forA->m_RelativeVelocity.y);
    EXPECT_EQ(GetScriptingObject(&b.GetTransform()), static_cast<ManagedObject*>(forA->m_Collider.Get()));
    ASSERT_EQ(1, forA->m_Contacts->get_Length());
    EXPECT_EQ(1.0f, forA->m_Contacts->Elements()[0].m_Normal.z);
    EXPECT_EQ(idA, forA->m_Contacts->Elements()[0].m_ThisColliderInstanceID);
    EXPECT_EQ(idB, forA->m_Contacts->Elements()[0].m_OtherColliderInstanceID);

    // Stays set for the remaining reports, so the null and empty cases below are built for B.
    pair.reportForB = 1;
    VE::Collision* forB = static_cast<VE::Collision*>(BuildCollisionReport(pair));
    EXPECT_EQ(2.0f, forB->m_RelativeVelocity.y);
    EXPECT_EQ(GetScriptingObject(&a.GetTransform()), static_cast<ManagedObject*>(forB->m_Collider.Get()));
    EXPECT_EQ(-1.0f, forB->m_Contacts->Elements()[0].m_Normal.z);
    EXPECT_EQ(idB, forB->m_Contacts->Elements()[0].m_ThisColliderInstanceID);
    EXPECT_EQ(idA, forB->m_Contacts->Elements()[0].m_OtherColliderInstanceID);

    pair.contacts.clear();
    pair.contacts.push_back(CollisionContactRecord{nullptr, nullptr, Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    VE::Collision* nulls = static_cast<VE::Collision*>(BuildCollisionReport(pair));
    // A contact without colliders reports ID 0.
    EXPECT_EQ(0, nulls->m_Contacts->Elements()[0].m_ThisColliderInstanceID);
    pair.contacts.clear();
    // No contacts give an empty array, so scripts can loop over it without a null check.
    EXPECT_EQ(0, static_cast<VE::Collision*>(BuildCollisionReport(pair))->m_Contacts->get_Length());
}

TEST_F(Physics2DScriptTest, DerivedAccessorsPreferTheRigidbody)
{
    GameObject& parent = MakeAt("parent", 0.0f, 0.0f);
    Rigidbody2D& body = Add<Rigidbody2D>(parent);
    GameObject& child = MakeAt("child", 0.0f, 0.0f);
    // The child has a collider and no rigidbody of its own, so its collider attaches to the
    // parent's body.
    child.GetTransform().SetParent(&parent.GetTransform(), SetParentMode::LocalPositionStays);
    CircleCollider2D& childShape = Add<CircleCollider2D>(child);
    BoxCollider2D& alone = Add<BoxCollider2D>(MakeAt("alone", 5.0f, 0.0f));

    // A zeroed record, as a missed cast answers, must give null and not raise.
    VE::RaycastHit2D zero{};
    EXPECT_EQ(nullptr, zero.get_transform().Get());
    EXPECT_EQ(nullptr, zero.get_rigidbody().Get());
    VE::RaycastHit2D onChild{};
    onChild.m_Collider = Wrap<VE::Collider2D>(childShape);
    EXPECT_EQ(Wrap<VE::Rigidbody2D>(body), onChild.get_rigidbody().Get());
    // The transform is that of the body's object, the parent, even though the collider that was
    // hit sits on the child.
    EXPECT_EQ(Wrap<VE::Transform>(parent.GetTransform()), onChild.get_transform().Get());
    VE::RaycastHit2D onAlone{};
    onAlone.m_Collider = Wrap<VE::Collider2D>(alone);
    // Without a body, the answer falls back to the collider's own object.
    EXPECT_EQ(Wrap<VE::Transform>(alone.GetGameObject().GetTransform()), onAlone.get_transform().Get());

    VE::Collision2D* collision = ManagedNew<VE::Collision2D>().Get();
    collision->m_Collider = Wrap<VE::Collider2D>(childShape);
    collision->m_Rigidbody = Wrap<VE::Rigidbody2D>(body);
    // Collision2D follows the same rule: the rigidbody's object wins over the collider's, and the
    // collider's is used once the rigidbody is null.
    EXPECT_EQ(Wrap<VE::GameObject>(parent), collision->get_gameObject().Get());
    collision->m_Rigidbody = nullptr;
    collision->m_Collider = Wrap<VE::Collider2D>(alone);
    EXPECT_EQ(Wrap<VE::GameObject>(alone.GetGameObject()), collision->get_gameObject().Get());
}

TEST_F(PhysicsScriptTest, CameraRaycastTryFindsAMeshColliderOfTheRealScene)
{
    // The raycast interface is global, so the earlier one is kept and put back at the end for the
    // tests that follow.
    IRaycast* const saved = GetIRaycast();
    PhysicsManager::CreateRaycastInterface();
    CameraRegistry::Create();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 800, 600));
    GameObject& eye = CreateGameObjectWithComponents("Eye", "Transform", "Camera", nullptr);
    Track(eye);
    // ::Camera is the engine component and VE::Camera its script wrapper; the two names differ by
    // namespace alone.
    Ref<VE::Camera> camera(static_cast<VE::Camera*>(GetScriptingObject(eye.QueryComponent<::Camera>())));
    GameObject& rock = CreateGameObjectWithComponents("Rock", "Transform", nullptr);
    Track(rock);
    rock.GetTransform().SetPosition(Vector3f(0, 0, 5));
    rock.SetLayer(4);
    AddCollider(rock, true);

    const VE::Ray ahead{{0, 0, 0}, {0, 0, 1}};
    // The rock's near face is 4 units away, within the 10 allowed. The answer is its game object,
    // not its collider.
    EXPECT_EQ(static_cast<ManagedObject*>(camera->RaycastTry(ahead, 10, -1).Get()), GetScriptingObject(&rock));
    // Short of it, beside it, or with its layer out of the camera's culling mask: nothing.
    EXPECT_EQ(nullptr, camera->RaycastTry(ahead, 3, -1).Get());
    // The rock reaches from x = -1 to 1, so a parallel ray at x = 5 passes it by.
    EXPECT_EQ(nullptr, camera->RaycastTry({{5, 0, 0}, {0, 0, 1}}, 10, -1).Get());
    // Clears bit 4, the rock's layer. The call still passes a mask of -1, so the miss shows that
    // the camera's culling mask narrows the caller's mask.
    eye.QueryComponent<::Camera>()->SetCullingMask(~(1u << 4));
    EXPECT_EQ(nullptr, camera->RaycastTry(ahead, 10, -1).Get());
    CameraRegistry::Destroy();
    // The checks above are EXPECTs, which go on after a failure, so this restore is reached even
    // when one of them fails.
    SetIRaycast(saved);
}

/*
 * Checks what the physics manager does around a step for controllers, vehicles and joints. The
 * tests fill the shared vehicle state or hang a kit joint on a body, call Simulate, and then read
 * back the state, the filter words or the recorded events. The vehicle state outlives a single
 * test, so the fixture resets it.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/Physics/PhysicsExtensions.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
class ExtensionsTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // The reset comes before the base teardown because the vehicles in the state hold pointers
        // to actors of the test's bodies.
        VehicleState& state = GetVehicleState();
        state = VehicleState();
        PhysicsTest::TearDown();
    }
};
} // namespace

TEST_F(ExtensionsTest, RecreatingTheSceneLeavesOneControllerManagerOnTheNewScene)
{
    ASSERT_NE(nullptr, GetControllerManager());
    EXPECT_EQ(1u, PhysicsKit::GetLiveControllerManagerCount());
    PhysicsKit::Scene* before = GetPhysicsScene();
    PhysicsManager::RecreateScene();
    ASSERT_NE(nullptr, GetControllerManager());
    // The count must still be one: the manager of the old scene has to go when the new scene gets
    // its own.
    EXPECT_EQ(1u, PhysicsKit::GetLiveControllerManagerCount());
    EXPECT_EQ(GetPhysicsScene(), &GetControllerManager()->getScene());
    (void)before;
}

TEST_F(ExtensionsTest, ThePreStepTagsDirtyVehiclesAndRunsTheVehicleStepsOnlyWithVehicles)
{
    VehicleState& state = GetVehicleState();
    // The raycasts reset the count and the update sizes one result per wheel: neither runs here.
    state.raycastCount = 7;
    // Index 0 is queued although there is no vehicle, so the pre-step must cope with an index
    // beyond the list and still empty the queue.
    state.vehiclesToTag = {0};
    state.MarkDirty(3);
    m_Manager->Simulate();
    EXPECT_TRUE(state.vehiclesToTag.empty());
    EXPECT_FALSE(state.IsDirty(3));
    EXPECT_EQ(7u, state.raycastCount);
    EXPECT_TRUE(state.wheelQueryResults.empty());

    GameObject& car = Make("car");
    Rigidbody& body = Add<Rigidbody>(car);
    TTestCollider& collider = Add<TTestCollider>(car);
    state.vehicles.push_back({body.GetActor(), {PhysicsKit::VehicleWheel(), PhysicsKit::VehicleWheel()}});
    // The low half must survive tagging. Vehicle 0 gets the number 1 in the upper half, since zero
    // means no vehicle, so 0x1234 becomes 0x11234.
    state.vehicles[0].wheels[1].sceneQueryFilter.word2 = 0x1234;
    state.wheelsNeedingRaycasts = 2;
    state.vehiclesToTag = {0};
    state.MarkDirty(0);
    m_Manager->Simulate();
    EXPECT_EQ(0x10000u, collider.GetShape()->getQueryFilterData().word2 & 0xFFFF0000u);
    EXPECT_EQ(0x11234u, state.vehicles[0].wheels[1].sceneQueryFilter.word2);
    EXPECT_EQ(34u, state.raycastBuffer.size());
    EXPECT_NE(7u, state.raycastCount);
    EXPECT_EQ(2u, state.wheelQueryResults.size());
}

TEST_F(ExtensionsTest, ControllersOnLayersThatDoNotCollideNeverMeetAndHitsNeedAReceiver)
{
    GameObject& a = Make("a");
    GameObject& b = Make("b");
    TTestCollider& shapeA = Add<TTestCollider>(a);
    TTestCollider& shapeB = Add<TTestCollider>(b);
    a.SetLayer(3);
    b.SetLayer(4);
    // The two layers still collide here, which makes the later refusal the effect of the matrix.
    EXPECT_TRUE(GetControllerFilterCallback().filter(shapeA, shapeA.GetShape(), shapeB, shapeB.GetShape()));
    // Both directions are cleared so that the order of the two controllers makes no difference.
    m_Manager->m_LayerCollisionMatrix[3] &= ~(1u << 4);
    m_Manager->m_LayerCollisionMatrix[4] &= ~(1u << 3);
    EXPECT_FALSE(GetControllerFilterCallback().filter(shapeA, shapeA.GetShape(), shapeB, shapeB.GetShape()));

    const double position[3] = {1.0, 2.0, 3.0};
    GetControllerHitReport().records.clear();
    GetControllerHitReport().RecordHit(shapeA, &shapeB, position, Vector3f(0, 1, 0), Vector3f(1, 0, 0), 0.5f);
    // Neither object has a component that receives hit messages, so nothing is recorded.
    EXPECT_TRUE(GetControllerHitReport().records.empty());
}

TEST_F(ExtensionsTest, AVehicleOfTheListRidesOnItsWheelsThroughTheStep)
{
    GameObject& ground = Make("ground", nullptr, Vector3f(0.0f, -0.5f, 0.0f));
    ground.GetTransform().SetLocalScale(Vector3f(40.0f, 1.0f, 40.0f));
    Add<TTestCollider>(ground);
    GameObject& car = Make("car", nullptr, Vector3f(0.0f, 1.0f, 0.0f));
    car.GetTransform().SetLocalScale(Vector3f(2.0f, 0.5f, 4.0f));
    Rigidbody& body = Add<Rigidbody>(car);
    Add<TTestCollider>(car);
    body.SetMass(1000.0f);
    VehicleState& state = GetVehicleState();
    VehicleState::Vehicle vehicle;
    vehicle.actor = body.GetActor();
    // Offsets in x and z from the car's centre, one wheel near each corner; the mounts lie at y =
    // -0.25, the underside of the 0.5 high box.
    const float corners[4][2] = {{-1, -1.5f}, {1, -1.5f}, {-1, 1.5f}, {1, 1.5f}};
    for (const auto& corner : corners)
    {
        PhysicsKit::VehicleWheel wheel;
        wheel.mount = PhysicsKit::Vec3(corner[0], -0.25f, corner[1]);
        wheel.radius = 0.3f;
        wheel.restLength = 0.4f;
        wheel.springStrength = 40000.0f;
        wheel.springDamper = 6000.0f;
        vehicle.wheels.push_back(wheel);
    }
    state.vehicles.push_back(vehicle);
    // Has to agree with the number of wheels added above.
    state.wheelsNeedingRaycasts = 4;
    // The pre-step tags the car's own box so that its rays pass through it.
    state.vehiclesToTag = {0};
    state.MarkDirty(0);
    for (int i = 0; i < 150; ++i)
        m_Manager->Simulate();
    ASSERT_EQ(4u, state.wheelQueryResults.size());
    for (const PhysicsKit::VehicleWheelQueryResult& wheel : state.wheelQueryResults)
    {
        EXPECT_FALSE(wheel.inAir);
        // Four wheels share the weight: 1000 * 9.81 / 4 = 2452.5 each. The spring gives way by
        // 2452.5 / 40000 = 0.061, so the centre rests at 0.25 + 0.4 - 0.061 + 0.3 = 0.889 above
        // the ground.
        EXPECT_NEAR(1000.0f * 9.81f / 4.0f, wheel.suspensionForce, 300.0f);
    }
    // Held above the ground by the springs, its box never touching it.
    EXPECT_NEAR(0.89f, car.GetTransform().GetPosition().y, 0.03f);
    // Releasing the scene empties the lists that named its bodies.
    PhysicsManager::RecreateScene();
}

namespace
{
// The force callback receives just an Object, so the kit joint it has to ask is passed through
// this global.
PhysicsKit::Joint* g_Joint = nullptr;
Vector3f KitJointForce(Object&)
{
    Vector3f linear, torque;
    GetJointConstraintForce(*g_Joint, linear, torque);
    return linear;
}
} // namespace

TEST_F(ExtensionsTest, AKitJointThatBreaksTellsItsGameObjectItsForce)
{
    GameObject& lamp = Make("lamp", nullptr, Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody& body = Add<Rigidbody>(lamp);
    Add<TTestCollider>(lamp);
    body.SetMass(10.0f);
    TEventRecorder& joint = Add<TEventRecorder>(lamp);
    TEventRecorder& listener = Add<TEventRecorder>(lamp);
    // Kept because the joint component is destroyed by the break; afterwards its reference must
    // not be used, and the id can show that it is gone.
    const int32_t id = joint.GetInstanceID();
    // The null second actor ties the lamp to the world at (0, 3, 0), its starting point, so the
    // joint begins without any strain.
    g_Joint = PhysicsKit::FixedJointCreate(*GetPhysicsSDK(), body.GetActor(), PhysicsKit::Pose(), nullptr,
                                           PhysicsKit::Pose(PhysicsKit::Vec3(0.0f, 3.0f, 0.0f), PhysicsKit::Quat()));
    ASSERT_NE(nullptr, g_Joint);
    g_Joint->userData = static_cast<Object*>(&joint);
    PhysicsManager::SetJointConstraintForceFunction(&KitJointForce);
    for (int i = 0; i < 5; ++i)
        m_Manager->Simulate();
    EXPECT_EQ(0, listener.Count("OnJointBreak"));
    // Weaker than the lamp's weight: it breaks in the next step.
    g_Joint->setBreakForce(60.0f, FLT_MAX);
    m_Manager->Simulate();
    // Taken out before the assertion below, which leaves the test at once on failure and would
    // leave the callback installed.
    PhysicsManager::SetJointConstraintForceFunction(nullptr);
    ASSERT_EQ(1, listener.Count("OnJointBreak"));
    // The joint carried the lamp's weight, 10 * 9.81 = 98.1, which is above the limit of 60.
    EXPECT_NEAR(98.1f, listener.events.back().value, 5.0f);
    EXPECT_EQ(nullptr, PPtrToObject(id));
    g_Joint->release();
    g_Joint = nullptr;
}

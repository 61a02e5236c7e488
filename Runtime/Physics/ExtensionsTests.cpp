#include <gtest/gtest.h>

#include "Runtime/Physics/PhysicsExtensions.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
int g_RaycastCalls = 0;
int g_UpdateCalls = 0;
void CountRaycasts(VehicleState&) { ++g_RaycastCalls; }
void CountUpdates(VehicleState&, float, const PhysicsKit::Vec3&) { ++g_UpdateCalls; }

class ExtensionsTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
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
    EXPECT_EQ(1u, PhysicsKit::GetLiveControllerManagerCount());
    EXPECT_EQ(GetPhysicsScene(), &GetControllerManager()->getScene());
    (void)before;
}

TEST_F(ExtensionsTest, ThePreStepTagsDirtyVehiclesAndCallsTheVehicleFunctionsOnlyWithVehicles)
{
    VehicleState& state = GetVehicleState();
    state.suspensionRaycasts = &CountRaycasts;
    state.updateVehicles = &CountUpdates;
    state.vehiclesToTag = {0};
    state.MarkDirty(3);
    m_Manager->Simulate();
    EXPECT_TRUE(state.vehiclesToTag.empty());
    EXPECT_FALSE(state.IsDirty(3));
    EXPECT_EQ(0, g_RaycastCalls);
    EXPECT_EQ(0, g_UpdateCalls);

    GameObject& car = Make("car");
    Rigidbody& body = Add<Rigidbody>(car);
    TTestCollider& collider = Add<TTestCollider>(car);
    state.vehicles.push_back({body.GetActor(), {PhysicsKit::FilterData(), PhysicsKit::FilterData()}});
    state.vehicles[0].wheelQueryFilters[1].word2 = 0x1234;
    state.wheelsNeedingRaycasts = 2;
    state.vehiclesToTag = {0};
    state.MarkDirty(0);
    m_Manager->Simulate();
    EXPECT_EQ(0x10000u, collider.GetShape()->getQueryFilterData().word2 & 0xFFFF0000u);
    EXPECT_EQ(0x11234u, state.vehicles[0].wheelQueryFilters[1].word2);
    EXPECT_EQ(34u, state.raycastBuffer.size());
    EXPECT_EQ(1, g_RaycastCalls);
    EXPECT_EQ(1, g_UpdateCalls);
}

TEST_F(ExtensionsTest, ControllersOnLayersThatDoNotCollideNeverMeetAndHitsNeedAReceiver)
{
    GameObject& a = Make("a");
    GameObject& b = Make("b");
    TTestCollider& shapeA = Add<TTestCollider>(a);
    TTestCollider& shapeB = Add<TTestCollider>(b);
    a.SetLayer(3);
    b.SetLayer(4);
    EXPECT_TRUE(GetControllerFilterCallback().filter(shapeA, shapeA.GetShape(), shapeB, shapeB.GetShape()));
    m_Manager->m_LayerCollisionMatrix[3] &= ~(1u << 4);
    m_Manager->m_LayerCollisionMatrix[4] &= ~(1u << 3);
    EXPECT_FALSE(GetControllerFilterCallback().filter(shapeA, shapeA.GetShape(), shapeB, shapeB.GetShape()));

    const double position[3] = {1.0, 2.0, 3.0};
    GetControllerHitReport().records.clear();
    GetControllerHitReport().RecordHit(shapeA, &shapeB, position, Vector3f(0, 1, 0), Vector3f(1, 0, 0), 0.5f);
    EXPECT_TRUE(GetControllerHitReport().records.empty());
}

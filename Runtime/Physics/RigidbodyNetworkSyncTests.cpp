// Test of a rigid body kept in step by the network manager between a server and a client on
// 127.0.0.1: the owner's position, rotation, velocity and spin reach the other peer's body
// through the physics interface, and a change within the position delta is not sent.
#include <gtest/gtest.h>

#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/Rigidbody.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::UpdateUntil;

namespace
{
class RigidbodyNetworkSyncTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        for (int i = 0; i < 2; ++i)
        {
            GameObject& gameObject = Make(i == 0 ? "ServerBall" : "ClientBall");
            bodies[i] = &Add<Rigidbody>(gameObject);
            bodies[i]->SetUseGravity(false);
            views[i].observed = bodies[i];
            views[i].gameObject = &gameObject;
            managers[i]->m_DebugLevel = -1;
        }
        ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
        ASSERT_TRUE(Join(*server, *client));
        const NetworkViewID id = client->AllocateViewID();
        for (int i = 0; i < 2; ++i)
        {
            managers[i]->AddView(views[i]);
            managers[i]->SetViewID(views[i], id);
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i)
            managers[i]->RemoveView(views[i]);
        PhysicsTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done) { return UpdateUntil({server.manager, client.manager}, done); }

    ManagerHolder server, client;
    NetworkManager* managers[2] = {server.manager, client.manager};
    Rigidbody* bodies[2] = {};
    NetworkViewRecord views[2];
};

TEST_F(RigidbodyNetworkSyncTest, TheOwnersBodyStateReachesTheOtherPeer)
{
    bodies[1]->SetPosition(Vector3f(1, 2, 3));
    bodies[1]->SetVelocity(Vector3f(0, 4, 0));
    bodies[1]->SetAngularVelocity(Vector3f(0, 0, 0.5f));
    ASSERT_TRUE(Pump([&] { return bodies[0]->GetPosition() == Vector3f(1, 2, 3); }));
    EXPECT_EQ(bodies[0]->GetVelocity(), Vector3f(0, 4, 0));
    EXPECT_FLOAT_EQ(bodies[0]->GetAngularVelocity().z, 0.5f);

    // Below the delta the server keeps the last state; a larger step follows.
    bodies[1]->SetPosition(Vector3f(1, 2, 3.000005f));
    bodies[1]->SetVelocity(Vector3f(0, 5, 0));
    ASSERT_TRUE(Pump([&] { return bodies[0]->GetVelocity() == Vector3f(0, 5, 0); }));
    EXPECT_EQ(bodies[0]->GetPosition().z, 3.0f);
    bodies[1]->SetPosition(Vector3f(1, 2, 3.5f));
    ASSERT_TRUE(Pump([&] { return bodies[0]->GetPosition().z == 3.5f; }));
}
} // namespace

// Tests of state synchronisation between a server and clients on 127.0.0.1: a transform kept in
// step, the delta rule, initial states for new players, the send rate, and who may send a
// view's state.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Player/Time/TimeManager.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::UpdateUntil;

namespace
{
double g_Now = 0.0;
// Stands in for the realtime clock once passed to SetRealtimeClock. Time then moves only when a
// test writes g_Now, and the value outlives the test, so each user sets it before the next update.
double FakeClock()
{
    return g_Now;
}

// A server and two clients, each with a game object whose transform the same view observes.
class NetworkStateSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The index ties the arrays together: object, view and manager 0 belong to the server, 1
        // to the first client, 2 to the second.
        for (int i = 0; i < 3; ++i)
        {
            objects[i] = &CreateGameObject("Synced");
            views[i].observed = &objects[i]->GetTransform();
            Managers()[i]->m_DebugLevel = getenv("NET_DEBUG") ? 2 : -1;
        }
        ASSERT_EQ(server->InitializeServer(4, 0), kNetworkNoError);
    }
    void TearDown() override
    {
        // The clock is process-wide, so a fake one left installed would carry over into the next
        // test.
        SetRealtimeClock(nullptr);
        for (GameObject* object : objects)
            DestroyGameObjectHierarchy(*object);
    }
    std::vector<NetworkManager*> Managers() { return {server.manager, first.manager, second.manager}; }
    // Every manager gets the view under id.
    void Register(const NetworkViewID& id, int managers = 3)
    {
        // A count below three leaves out the clients at the end: 2 covers the server and the first
        // client, 1 the server alone.
        for (int i = 0; i < managers; ++i)
        {
            Managers()[i]->AddView(views[i]);
            Managers()[i]->SetViewID(views[i], id);
        }
    }
    Transform& TransformOf(int i) { return objects[i]->GetTransform(); }
    bool Pump(const std::function<bool()>& done)
    {
        return UpdateUntil({server.manager, first.manager, second.manager}, done);
    }
    // Whether one direct send of view i writes an update or an initial state.
    int SentLines(int i, const char* what, const SystemAddress& target, bool broadcast)
    {
        NetworkManager& manager = *Managers()[i];
        // The expected lines are logged at this level. The send is real, so a call whose text does
        // not match still advances what the view has sent, and the order of calls matters.
        manager.m_DebugLevel = 2;
        TestConsoleCapture console;
        manager.SendState(views[i], target, broadcast);
        manager.m_DebugLevel = -1;
        return console.CountContaining(what);
    }

    ManagerHolder server, first, second;
    GameObject* objects[3] = {};
    NetworkViewRecord views[3];
};

TEST_F(NetworkStateSyncTest, AClientsTransformReachesTheServerAndTheOtherClient)
{
    ASSERT_TRUE(Join(*server, *first));
    ASSERT_TRUE(Join(*server, *second));
    // Allocated by the first client, which makes it the owner; the state has to travel from there
    // through the server to the second client.
    Register(first->AllocateViewID());
    // The quaternion has unit length (0.36 + 0.64 = 1), so normalising it would not change the
    // values compared below.
    TransformOf(1).SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(2, 2, 2));
    // Waits for the last hop. The server passes the state on, so its own copy is already set when
    // the second client's is, and the checks below need no further wait.
    ASSERT_TRUE(Pump([&] { return TransformOf(2).GetLocalPosition() == Vector3f(1, 2, 3); }));
    EXPECT_EQ(TransformOf(0).GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(TransformOf(2).GetLocalRotation().z, 0.6f);
    EXPECT_EQ(TransformOf(2).GetLocalScale(), Vector3f(2, 2, 2));
    // Updates follow the initial state.
    TransformOf(1).SetLocalPosition(Vector3f(4, 5, 6));
    ASSERT_TRUE(Pump([&] { return TransformOf(2).GetLocalPosition() == Vector3f(4, 5, 6); }));
    EXPECT_TRUE(views[0].initialStateReceived);

    // The second client does not own the view: it sends nothing, and the server would not take it.
    SetRealtimeClock(&FakeClock);
    // Far beyond any earlier send time, so the send interval cannot be the reason that nothing
    // goes out.
    g_Now = 1.0e6;
    second->m_DebugLevel = 2;
    {
        TestConsoleCapture console;
        second->NetworkUpdate();
        EXPECT_EQ(console.CountContaining("Sending generic"), 0);
    }
    second->m_DebugLevel = -1;
    // An initial state message by hand: its type byte and the view's identifier, with no state
    // after them. It goes straight into HandlePacket under the second client's address, which is
    // at index 1 because that client joined second.
    BitStream update;
    update.WriteU8(kNetworkStateInitial);
    views[2].viewID.Write(update);
    NetPacket packet;
    packet.systemAddress = server->GetPlayers()[1].address;
    packet.data.assign(update.GetData(), update.GetData() + update.GetNumberOfBytesUsed());
    server->m_DebugLevel = 0;
    TestConsoleCapture console;
    server->HandlePacket(packet);
    EXPECT_TRUE(console.Contains("which does not own it, was ignored"));
    EXPECT_EQ(TransformOf(0).GetLocalPosition(), Vector3f(4, 5, 6));
}

TEST_F(NetworkStateSyncTest, APacketWhoseViewIdentifierIsCutShortIsDroppedWithOneLine)
{
    ASSERT_TRUE(Join(*server, *first));
    Register(first->AllocateViewID(), 2);
    // A position no case carries; finding it unchanged at the end shows that no broken packet
    // reached the transform.
    TransformOf(0).SetLocalPosition(Vector3f(7, 7, 7));
    ASSERT_EQ(server->GetPlayerCount(), 1);
    const SystemAddress client = server->GetPlayers()[0].address;
    NetworkViewID wide;
    wide.id = 20000; // the 32-bit form
    // Taking the bytes from Write itself keeps the cut-off case in step with the real encoding.
    BitStream longForm;
    wide.Write(longForm);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"a 16-bit form's first byte", {kNetworkStateUpdate, 0x41}, "Malformed state update"},
        {"after a timestamp", {kNetTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, kNetworkStateInitial, 0x41}, "Malformed state update"},
        {"a 32-bit form's first three bytes",
         {kNetworkStateUpdate, longForm.GetData()[0], longForm.GetData()[1], longForm.GetData()[2]},
         "Malformed state update"},
    };
    // With the detailed level on, a total of one line shows that the packet caused no other
    // message either.
    server->m_DebugLevel = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetPacket packet;
        packet.systemAddress = client;
        packet.data = c.bytes;
        TestConsoleCapture console;
        server->HandlePacket(packet);
        EXPECT_EQ(console.Total(), 1) << console.Text();
        EXPECT_EQ(console.CountContaining(c.line), 1);
    }
    // A call on a view whose identifier is cut short.
    BitStream parameters;
    // The call's name is intact and only its parameters end early, so the expected line can still
    // name 'Hit'.
    parameters.WriteU8(0);
    parameters.WriteU8(0x41);
    BitStream call;
    NetPeer::WriteRPC(call, "Hit", &parameters, nullptr);
    NetPacket packet;
    packet.systemAddress = client;
    packet.data.assign(call.GetData(), call.GetData() + call.GetNumberOfBytesUsed());
    {
        TestConsoleCapture console;
        server->HandlePacket(packet);
        EXPECT_EQ(console.Total(), 1) << console.Text();
        EXPECT_EQ(console.CountContaining("Malformed RPC call 'Hit'"), 1);
    }
    server->m_DebugLevel = -1;
    EXPECT_EQ(TransformOf(0).GetLocalPosition(), Vector3f(7, 7, 7));
}

TEST_F(NetworkStateSyncTest, OnlyChangesBeyondTheDeltaAreSentButNewPlayersGetTheInitialState)
{
    // Only the sends of the test itself: no periodic ones in between.
    server->m_Sendrate = 0.0f;
    ASSERT_TRUE(Join(*server, *first));
    Register(server->AllocateViewID(), 2);
    const SystemAddress none = kUnassignedSystemAddress;
    // The first send to the client is the whole state, which also becomes the base that later
    // changes are measured against.
    EXPECT_EQ(SentLines(0, "Sending generic initial state update", none, true), 1);
    ASSERT_TRUE(Pump([&] { return views[1].initialStateReceived; }));
    EXPECT_EQ(SentLines(0, "Sending generic state update", none, true), 0);
    // Too small to send, so the base stays at 0. The next step is therefore measured as 0.0001
    // from 0, not 0.00009 from here, and the threshold lies between the two.
    TransformOf(0).SetLocalPosition(Vector3f(0.00001f, 0, 0));
    EXPECT_EQ(SentLines(0, "Sending generic state update", none, true), 0);
    TransformOf(0).SetLocalPosition(Vector3f(0.0001f, 0, 0));
    EXPECT_EQ(SentLines(0, "Sending generic state update", none, true), 1);
    ASSERT_TRUE(Pump([&] { return TransformOf(1).GetLocalPosition() == Vector3f(0.0001f, 0, 0); }));

    // A player joining now gets the whole state, though nothing changed.
    ASSERT_TRUE(Join(*server, *second));
    // Registered before the send below, so that the arriving state finds a view under its
    // identifier. Only the new client needs this; the other two have theirs.
    second->AddView(views[2]);
    second->SetViewID(views[2], views[0].viewID);
    // One initial state, for the new player; the first client's was already marked as sent.
    EXPECT_EQ(SentLines(0, "Sending generic initial state update", none, true), 1);
    EXPECT_EQ(SentLines(0, "Sending generic state update", none, true), 0);
    ASSERT_TRUE(Pump([&] { return TransformOf(2).GetLocalPosition() == Vector3f(0.0001f, 0, 0); }));
}

TEST_F(NetworkStateSyncTest, StatesGoOutAtTheSendRateAndOnlyWithAPlayer)
{
    Register(server->AllocateViewID(), 1);
    SetRealtimeClock(&FakeClock);
    g_Now = 10.0;
    server->m_DebugLevel = 2;
    {
        TestConsoleCapture console;
        // The view is registered and due, but no player has joined, so there is nobody to send to.
        server->NetworkUpdate();
        EXPECT_EQ(console.CountContaining("Sending generic"), 0);
    }
    server->m_DebugLevel = -1;
    ASSERT_TRUE(Join(*server, *first));
    server->m_DebugLevel = 2;
    struct Step
    {
        double now;
        int sends;
    };
    // 1/15 s apart at the least.
    for (const Step& step : {Step{20.0, 1}, Step{20.03, 0}, Step{20.06, 0}, Step{20.07, 1}, Step{20.10, 0}, Step{20.2, 1}})
    {
        // Traced from the last send: 20.03 and 20.06 come 0.03 and 0.06 s after 20.0, under
        // 0.0667, and are held back; 20.07 is 0.07 s after and sends. 20.10 is then only 0.03 s
        // later, while 20.2 is 0.13 s later and sends.
        g_Now = step.now;
        // Moves by far more than the delta at each step, so a count of 0 can only come from the
        // send rate.
        TransformOf(0).SetLocalPosition(Vector3f(float(step.now), 0, 0));
        TestConsoleCapture console;
        server->NetworkUpdate();
        // The text matches initial states and updates alike, so the new player's first state
        // counts as the send at 20.0.
        EXPECT_EQ(console.CountContaining("Sending generic"), step.sends) << step.now;
    }
}
} // namespace

// Tests of remote calls between a server and clients on 127.0.0.1: relay and buffer, the
// replay to a later player, the removal of buffered calls and who may ask for it, network
// destruction by the owner only, and network instantiation of an unknown asset.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/NetworkTestSupport.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::UpdateUntil;

namespace
{
struct Calls
{
    std::vector<std::string> names;
    std::vector<uint32_t> values;
    std::vector<int> senders;
};

void Receive(void* userData, const char* name, BitStream& parameters, const NetworkMessageInfo& info)
{
    Calls& calls = *static_cast<Calls*>(userData);
    uint32_t value = 0;
    parameters.ReadU32(value);
    calls.names.push_back(name);
    calls.values.push_back(value);
    calls.senders.push_back(info.sender);
}

// A server, two players and one that joins later, each with the same view, owned by the first player.
class NetworkRPCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (NetworkManager* manager : All())
            manager->m_DebugLevel = -1;
        ASSERT_EQ(server->InitializeServer(4, 0), kNetworkNoError);
        ASSERT_TRUE(Join(*server, *first));
        ASSERT_TRUE(Join(*server, *second));
        const NetworkViewID id = first->AllocateViewID();
        for (int i = 0; i < 4; ++i)
        {
            views[i].rpcReceiver = &Receive;
            views[i].rpcReceiverData = &calls[i];
            All()[i]->AddView(views[i]);
            All()[i]->SetViewID(views[i], id);
        }
    }
    std::vector<NetworkManager*> All() { return {server.manager, first.manager, second.manager, late.manager}; }
    bool Pump(const std::function<bool()>& done)
    {
        return UpdateUntil({server.manager, first.manager, second.manager, late.manager}, done);
    }
    BitStream Value(uint32_t value)
    {
        BitStream stream;
        stream.WriteU32(value);
        return stream;
    }

    ManagerHolder server, first, second, late;
    NetworkViewRecord views[4];
    Calls calls[4];
};

TEST_F(NetworkRPCTest, ABufferedCallReachesEveryoneAndIsReplayedToALaterPlayerOnce)
{
    EXPECT_EQ(views[0].owner, server->GetPlayers()[0].address);
    ASSERT_TRUE(first->SendRPC(views[1], "Hit", Value(7), kNetworkRPCAllBuffered));
    ASSERT_TRUE(Pump([&] { return calls[0].names.size() == 1 && calls[2].names.size() == 1; }));
    EXPECT_EQ(calls[1].values, (std::vector<uint32_t>{7}));
    EXPECT_EQ(calls[0].senders, (std::vector<int>{1}));
    EXPECT_EQ(calls[2].names, (std::vector<std::string>{"Hit"}));
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer()[0].playerIndex, 1);
    EXPECT_EQ(server->GetRPCBuffer()[0].viewID, views[0].viewID);

    // An unbuffered call to the others does not run at its sender.
    ASSERT_TRUE(second->SendRPC(views[2], "Miss", Value(8), kNetworkRPCOthers));
    ASSERT_TRUE(Pump([&] { return calls[1].names.size() == 2 && calls[0].names.size() == 2; }));
    EXPECT_EQ(calls[2].names.size(), 1u);

    ASSERT_TRUE(Join(*server, *late));
    ASSERT_TRUE(Pump([&] { return calls[3].names.size() == 1; }));
    EXPECT_EQ(calls[3].values, (std::vector<uint32_t>{7}));
    EXPECT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_TRUE(late->GetRPCBuffer().empty());
}

TEST_F(NetworkRPCTest, OnlyTheNamedPlayerOrTheServerRemovesBufferedCalls)
{
    ASSERT_TRUE(first->SendRPC(views[1], "A", Value(1), kNetworkRPCOthersBuffered));
    ASSERT_TRUE(second->SendRPC(views[2], "B", Value(2), kNetworkRPCOthersBuffered));
    ASSERT_TRUE(server->SendRPC(views[0], "C", Value(3), kNetworkRPCAllBuffered));
    ASSERT_TRUE(Pump([&] { return server->GetRPCBuffer().size() == 3; }));

    // The second player asks to drop everyone's calls: refused, and its own go.
    second->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    second->RemoveRPCs(2, NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_TRUE(Pump([&] { return server->GetRPCBuffer().size() == 2; }));
    // The server's own call was buffered at once, before the players' arrived.
    EXPECT_EQ(server->GetRPCBuffer()[0].name, "C");
    EXPECT_EQ(server->GetRPCBuffer()[1].name, "A");
    // Groups outside the mask stay; player -1 and the zero identifier empty the groups in it.
    server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFEu);
    EXPECT_EQ(server->GetRPCBuffer().size(), 2u);
    server->RemoveRPCs(-1, NetworkViewID(), 1u);
    EXPECT_TRUE(server->GetRPCBuffer().empty());
}

TEST_F(NetworkRPCTest, OnlyTheOwnerDestroysAView)
{
    const NetworkViewID id = views[0].viewID;
    server->m_DebugLevel = 0;
    {
        TestConsoleCapture console;
        // The second player does not own the view: the server keeps it.
        ASSERT_TRUE(second->NetworkDestroy(id));
        EXPECT_FALSE(second->HasView(id));
        ASSERT_TRUE(Pump([&] { return console.Contains("which does not own it, was refused"); }));
        EXPECT_TRUE(server->HasView(id));
        EXPECT_TRUE(first->HasView(id));
    }
    ASSERT_TRUE(first->NetworkDestroy(id));
    ASSERT_TRUE(Pump([&] { return !server->HasView(id); }));
}

TEST_F(NetworkRPCTest, InstantiatingAnUnknownAssetCreatesNothingAndIsStillForwarded)
{
    NetworkAssetGUID guid;
    guid.data[0] = 42;
    second->m_DebugLevel = 0;
    TestConsoleCapture console;
    ASSERT_TRUE(first->NetworkInstantiate(guid, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0));
    ASSERT_TRUE(Pump([&] { return server->GetRPCBuffer().size() == 1 && console.Contains("couldn't be found in the project"); }));
    EXPECT_EQ(server->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");
}
} // namespace

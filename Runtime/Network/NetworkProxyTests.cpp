// Tests of the proxy paths over our proxy server on 127.0.0.1: a server takes the relay service,
// a client reaches it through the proxy and calls go both ways, a proxied client's leaving
// reaches the server; a client naming a server without the relay service is refused, and a
// passworded server judges a proxied client's password as a direct client's.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/NetworkProxyServer.h"
#include "Runtime/Network/NetworkTestSupport.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::ScriptMessageRecorder;
using NetworkTest::UpdateUntil;

namespace
{
// Stands in for a script: it appends one line per call to the vector behind userData, so value 7
// sent by player 1 as "Hit" becomes "Hit 7 from 1".
void Receive(void* userData, const char* name, BitStream& parameters, const NetworkMessageInfo& info)
{
    uint32_t value = 0;
    parameters.ReadU32(value);
    static_cast<std::vector<std::string>*>(userData)->push_back(std::string(name) + " " + std::to_string(value) + " from " +
                                                                 std::to_string(info.sender));
}

class NetworkProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the proxy's address can be put together only
        // after Start, from GetPort.
        ASSERT_TRUE(proxy.Start(0));
        proxyAddress.FromString("127.0.0.1", proxy.GetPort());
        for (NetworkManager* manager : {server.manager, proxied.manager, direct.manager})
        {
            manager->m_DebugLevel = -1;
            manager->m_ProxyAddress = proxyAddress;
        }
        // All three managers know the proxy's address, but direct is not told to use it and serves
        // as the comparison.
        server->m_UseProxy = true;
        proxied->m_UseProxy = true;
    }
    // The proxy runs with the managers (the condition is asked once per round).
    bool Until(const std::function<bool()>& done)
    {
        // The proxy has no thread of its own here. Without its Update inside the condition nothing
        // would be forwarded, and waits that depend on the proxy would time out.
        return UpdateUntil({server.manager, proxied.manager, direct.manager}, [&] {
            proxy.Update();
            return done();
        });
    }
    // A successful return from InitializeServer is not enough: the proxy lists the server only
    // once it has handled its request, which takes some rounds of Until.
    bool StartServer()
    {
        return server->InitializeServer(4, 0) == kNetworkNoError &&
               Until([&] { return messages.Last("OnServerInitialized") == -2; });
    }
    // Declared before the managers, so it is destroyed after them and can still take script
    // messages while they shut down.
    ScriptMessageRecorder messages;
    NetworkProxyServer proxy;
    SystemAddress proxyAddress;
    ManagerHolder server, proxied, direct;
};

TEST_F(NetworkProxyTest, AProxiedClientJoinsCallsAndLeavesThroughTheProxy)
{
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(proxy.GetServerCount(), 1u);
    ASSERT_EQ(proxied->ConnectToServer("127.0.0.1", server->GetPort(), nullptr), kNetworkNoError);
    // The proxied client finishes joining before the direct one starts. That order makes it player
    // 1 and the first entry of GetPlayers, which the checks below rely on.
    ASSERT_TRUE(Until([&] { return proxied->IsClient(); }));
    // The connect call is itself the condition, so it is repeated each round until it is accepted.
    ASSERT_TRUE(Until([&] { return direct->ConnectToServer("127.0.0.1", server->GetPort(), nullptr) == kNetworkNoError; }));
    ASSERT_TRUE(Until([&] { return direct->IsClient(); }));
    ASSERT_EQ(server->GetPlayerCount(), 2);
    EXPECT_TRUE(server->GetPlayers()[0].relayed);
    EXPECT_FALSE(server->GetPlayers()[1].relayed);
    // The proxied client's connection ends at the proxy, so the proxy's address is what it takes
    // for its server's.
    EXPECT_EQ(proxied->GetServerAddress(), proxyAddress);
    EXPECT_EQ(proxied->GetOwnPlayerIndex(), 1);
    EXPECT_EQ(proxy.GetClientCount(), 1u);

    NetworkViewRecord views[3];
    std::vector<std::string> calls[3];
    NetworkManager* managers[3] = {server.manager, proxied.manager, direct.manager};
    // One identifier is set on all three views, so a call sent from one of them finds its
    // counterpart on the other managers.
    const NetworkViewID id = server->AllocateViewID();
    for (int i = 0; i < 3; ++i)
    {
        // With a receiver set, calls come here and no game object or script is needed.
        views[i].rpcReceiver = &Receive;
        views[i].rpcReceiverData = &calls[i];
        managers[i]->AddView(views[i]);
        managers[i]->SetViewID(views[i], id);
    }
    BitStream value;
    value.WriteU32(7);
    // From the proxied client to the others: the server runs it and passes it on.
    ASSERT_TRUE(proxied->SendRPC(views[1], "Hit", value, kNetworkRPCOthers));
    ASSERT_TRUE(Until([&] { return calls[0].size() == 1 && calls[2].size() == 1; }));
    EXPECT_EQ(calls[0], (std::vector<std::string>{"Hit 7 from 1"}));
    // From the server to everyone: the proxied client gets it through the relay header.
    ASSERT_TRUE(server->SendRPC(views[0], "Putt", value, kNetworkRPCOthers));
    ASSERT_TRUE(Until([&] { return calls[1].size() == 1 && calls[2].size() == 2; }));
    // Holding "Putt" alone also shows that the client's own "Hit" was not sent back to it.
    EXPECT_EQ(calls[1], (std::vector<std::string>{"Putt 7 from 0"}));

    // Leaving: the proxy tells the server.
    proxied->Disconnect(100, true);
    ASSERT_TRUE(Until([&] { return server->GetPlayerCount() == 1; }));
    EXPECT_EQ(messages.Last("OnPlayerDisconnected"), 1);
    EXPECT_EQ(proxy.GetClientCount(), 0u);
    // The records are locals while the managers belong to the fixture, so the views must be taken
    // out before the test body ends.
    for (int i = 0; i < 3; ++i)
        managers[i]->RemoveView(views[i]);
}

TEST_F(NetworkProxyTest, ClientsOfAServerWithoutRelayAreRefused)
{
    // No server has asked for the relay service.
    ASSERT_EQ(direct->InitializeServer(2, 0), kNetworkNoError);
    // The direct manager runs a server here but never contacted the proxy, so the proxy does not
    // find it among its servers and answers with a failed attempt.
    ASSERT_EQ(proxied->ConnectToServer("127.0.0.1", direct->GetPort(), nullptr), kNetworkNoError);
    ASSERT_TRUE(Until([&] { return messages.Last("OnFailedToConnect") != -100; }));
    EXPECT_EQ(messages.Last("OnFailedToConnect"), int(kNetConnectionAttemptFailed));
    EXPECT_EQ(direct->GetPlayerCount(), 0);
    EXPECT_EQ(proxy.GetClientCount(), 0u);
}

TEST_F(NetworkProxyTest, APasswordedServerJudgesAProxiedClientsPasswordAsADirectOnes)
{
    ASSERT_TRUE(StartServer());
    server->SetIncomingPassword("secret");
    server->m_DebugLevel = 0;
    proxied->m_DebugLevel = 0;
    struct Case
    {
        const char* password;
        bool joins;
    } cases[] = {{"wrong", false}, {nullptr, false}, {"secret", true}};
    // The cases share one server. The joining case must stay last, since it leaves its client
    // connected.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.password ? c.password : "(none)");
        // Without this, the failure recorded for the previous case would end the wait at once.
        messages.Clear();
        TestConsoleCapture console;
        ASSERT_EQ(proxied->ConnectToServer("127.0.0.1", server->GetPort(), c.password), kNetworkNoError);
        if (c.joins)
        {
            ASSERT_TRUE(Until([&] { return proxied->IsClient(); }));
            EXPECT_EQ(server->GetPlayerCount(), 1);
            EXPECT_TRUE(server->GetPlayers()[0].relayed);
            continue;
        }
        ASSERT_TRUE(Until([&] { return messages.Last("OnFailedToConnect") != -100; }));
        EXPECT_EQ(messages.Last("OnFailedToConnect"), int(kNetInvalidPassword));
        EXPECT_TRUE(console.Contains("Refused proxied client"));
        // The client is told what a direct one would be: the server's password, not the proxy's.
        EXPECT_TRUE(console.Contains("The remote system is using a password")) << console.Text();
        EXPECT_EQ(server->GetPlayerCount(), 0);
        proxied->Disconnect(0, true);
        // The proxy refuses a join from an address it still lists, so the next case waits until
        // this client is forgotten.
        ASSERT_TRUE(Until([&] { return proxy.GetClientCount() == 0; }));
    }
}

// Hands made-up relayed requests straight to the server's HandlePacket, because a real client and
// proxy write lengths that match their passwords.
TEST_F(NetworkProxyTest, ARelayedRequestWhosePasswordLengthIsWrongIsRefused)
{
    ASSERT_TRUE(StartServer());
    server->SetIncomingPassword("secret");
    server->m_DebugLevel = 0;
    SystemAddress client;
    client.FromString("127.0.0.1", 40999);
    // A length of 10 is under the cap but needs 80 bits where 6 bytes follow; 2^40 is beyond the
    // cap; zero bytes selects the case with only 32 of the length's 64 bits.
    struct Case
    {
        const char* name;
        uint64_t length;
        uint32_t bytes;
    } cases[] = {
        {"longer than what follows", 10, 6},
        {"past the longest password", 1ull << 40, 6},
        {"a length cut short", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream relayed;
        relayed.WriteU8(kNetworkProxyRelayedMessage);
        relayed.WriteAddress(client);
        relayed.WriteU8(kNetworkRequestInit);
        relayed.WriteU32(NetworkProxyServer::kVersion);
        relayed.WriteI32(1);
        relayed.WriteBit(true);
        if (c.bytes == 0)
            relayed.WriteU32(6); // half a length
        else
        {
            relayed.WriteU64(c.length);
            relayed.Write("secret", c.bytes);
        }
        NetPacket packet;
        // Relayed messages reach a server from its proxy, so the packet carries that address and
        // the client's stands only inside it.
        packet.systemAddress = proxyAddress;
        packet.data.assign(relayed.GetData(), relayed.GetData() + relayed.GetNumberOfBytesUsed());
        TestConsoleCapture console;
        server->HandlePacket(packet);
        EXPECT_EQ(console.CountContaining("malformed password"), 1) << console.Text();
        EXPECT_EQ(server->GetPlayerCount(), 0);
    }
}
} // namespace

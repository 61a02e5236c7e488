// NAT type detection: against our detection server on 127.0.0.1 a client is behind no NAT; the
// client's decision from what a server tells it and which probes arrive, table-driven; probes
// without the answer's token and answers from others are not taken.
#include <gtest/gtest.h>

#include <functional>

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/NetKitTestSupport.h"

namespace
{
using NetKitTest::Endpoint;
using NetKitTest::PumpUntil;

// The result of FromString is not checked: text it refuses yields the unassigned address.
SystemAddress Address(const char* dotted, uint16_t port)
{
    SystemAddress address;
    address.FromString(dotted, port);
    return address;
}

TEST(NatTypeDetection, AClientOnThisMachineIsBehindNoNAT)
{
    NatTypeDetectionServer server;
    // Port 0 lets the system choose, so the port is asked of the server afterwards.
    ASSERT_TRUE(server.Start(0, "127.0.0.2"));
    Endpoint client;
    ASSERT_TRUE(client.peer.Startup(1, 0, 0));
    NatTypeDetectionClient detection;
    detection.Attach(client.peer);
    const SystemAddress serverAddress = Address("127.0.0.1", server.GetPort());
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.GetPort(), nullptr, 0));
    // Keeps both sides moving by hand. Packets that Handle turns down are kept in received, among
    // them the result itself, which comes out of the peer when the detection no longer runs.
    const auto until = [&](const std::function<bool()>& done) {
        const uint64_t deadline = NetKit::GetTimeMS() + 5000;
        for (;;)
        {
            server.Update();
            detection.Update();
            NetPacket packet;
            while (client.peer.Receive(packet))
                if (!detection.Handle(packet))
                    client.received.push_back(packet);
            if (done() || NetKit::GetTimeMS() > deadline)
                return done();
            NetKit::Sleep(1);
        }
    };
    // Before the connection stands nothing is sent, and the call reports that.
    EXPECT_FALSE(detection.DetectNATType(serverAddress));
    ASSERT_TRUE(until([&] { return client.peer.IsConnected(serverAddress); }));
    ASSERT_TRUE(detection.DetectNATType(serverAddress));
    ASSERT_TRUE(until([&] { return client.Find(kNetNatTypeDetectionResult) != nullptr; }));
    EXPECT_EQ(client.Find(kNetNatTypeDetectionResult)->data, (std::vector<uint8_t>{kNetNatTypeDetectionResult, 0}));
    EXPECT_EQ(client.Find(kNetNatTypeDetectionResult)->systemAddress, serverAddress);
    EXPECT_FALSE(detection.IsRunning());
}

// The server's messages are made here and handed to the client's plug-in: a seen address that is
// not the client's own, the probes that arrive and the other port's mapping.
TEST(NatTypeDetection, TheTypeFollowsFromTheProbesAndTheMappings)
{
    // The server endpoint is a bare peer without a detection server behind it, so the request each
    // row sends gets no real answer and only the messages made here count.
    Endpoint server, client;
    ASSERT_TRUE(server.peer.Startup(2, 0, 0));
    ASSERT_TRUE(client.peer.Startup(1, 0, 0));
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.Port(), nullptr, 0));
    const SystemAddress serverAddress = Address("127.0.0.1", server.Port());
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.peer.IsConnected(serverAddress); }));
    // An address from a range reserved for documentation, which no interface should own, so the
    // shortcut to type 0 is not taken.
    const SystemAddress seen = Address("198.51.100.7", 40000);
    const uint64_t token = 0x0102030405060708ull;
    const auto message = [](const SystemAddress& from, const BitStream& bits, uint64_t guid = 0) {
        NetPacket packet;
        packet.systemAddress = from;
        packet.guid = guid;
        packet.data.assign(bits.GetData(), bits.GetData() + bits.GetNumberOfBytesUsed());
        return packet;
    };
    // Has the ten bytes that InterceptPunchDatagram queues, with the token both in the data and as
    // the packet's guid, which is the one Handle compares.
    const auto probe = [&](const SystemAddress& from, uint8_t kind, uint64_t guid) {
        BitStream bits;
        bits.WriteU8(kNetNatPunchDatagram);
        bits.WriteU8(kind);
        bits.WriteU64(guid);
        return message(from, bits, guid);
    };
    struct Case
    {
        const char* name;
        bool otherAddressProbe, otherPortProbe, strayProbe;
        uint16_t mappingPort; // 0: no mapping reported
        uint8_t type;
    };
    // A mapping port of 40000 equals the one in seen, so the NAT kept its mapping; 40001 differs
    // and makes it symmetric. The full cone row reports none, because its probe already ends the
    // detection and Handle would turn the mapping down.
    const Case cases[] = {
        {"full cone", true, false, false, 0, 1},
        {"address restricted", false, true, false, 40000, 2},
        {"port restricted", false, false, false, 40000, 3},
        {"port restricted, no mapping", false, false, false, 0, 3},
        {"symmetric", false, false, false, 40001, 4},
        {"probes without the token", false, false, true, 40000, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A wait of 0 puts the deadline at the moment of the answer, yet Handle does not end the
        // wait by itself; the Update further down does.
        NatTypeDetectionClient detection(0);
        detection.Attach(client.peer);
        ASSERT_TRUE(detection.DetectNATType(serverAddress));
        BitStream answer;
        answer.WriteU8(kNetNatTypeSeenAddress);
        answer.WriteU64(token);
        answer.WriteAddress(seen);
        answer.WriteAddress(Address("127.0.0.1", 9));
        // Someone else's answer first: not taken.
        EXPECT_FALSE(detection.Handle(message(Address("127.0.0.9", server.Port()), answer)));
        if (c.strayProbe)
        {
            // The right token but too early: until the answer is in, there is nothing to compare
            // it with.
            EXPECT_FALSE(detection.Handle(probe(Address("127.0.0.2", 5), 2, token)));
            EXPECT_TRUE(detection.Handle(message(serverAddress, answer)));
            // Now the answer is in, but a token one too high is refused for both kinds, so the row
            // ends as port restricted.
            EXPECT_FALSE(detection.Handle(probe(Address("127.0.0.2", 5), 2, token + 1)));
            EXPECT_FALSE(detection.Handle(probe(Address("127.0.0.1", 6), 3, token + 1)));
        }
        else
        {
            EXPECT_TRUE(detection.Handle(message(serverAddress, answer)));
        }
        if (c.otherAddressProbe)
        {
            EXPECT_TRUE(detection.Handle(probe(Address("127.0.0.2", 5), 2, token)));
        }
        if (c.otherPortProbe)
        {
            EXPECT_TRUE(detection.Handle(probe(Address("127.0.0.1", 6), 3, token)));
        }
        BitStream mapping;
        mapping.WriteU8(kNetNatTypeOtherPortMapping);
        mapping.WriteAddress(Address("198.51.100.7", c.mappingPort));
        if (c.mappingPort)
        {
            EXPECT_TRUE(detection.Handle(message(serverAddress, mapping)));
        }
        // The wait (0 here) is over at the next update.
        detection.Update();
        // Without this Find could return the result of the row before. ReceiveQueued then empties
        // the queue without reading the socket.
        client.received.clear();
        NetPacket packet;
        while (client.peer.ReceiveQueued(packet))
            client.received.push_back(packet);
        ASSERT_NE(client.Find(kNetNatTypeDetectionResult), nullptr);
        EXPECT_EQ(client.Find(kNetNatTypeDetectionResult)->data[1], c.type);
    }
}
} // namespace

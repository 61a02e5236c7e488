// Tests of the kit's peers over real ENet hosts on 127.0.0.1: the connection handshake and its
// refusals, sends by reliability, closes and remote procedure calls by name.
#include <gtest/gtest.h>

#include <string>

#include "Platform/NetKit/NetKitTestSupport.h"
#include "Platform/NetKit/StringCompressor.h"

using NetKitTest::Endpoint;
using NetKitTest::PumpUntil;

namespace
{
// A true result only means the attempt has started, so each test then pumps until the outcome
// message arrives. A null password is passed on as length 0, and the terminating zero of a given
// one isn't counted.
bool Connect(Endpoint& client, const Endpoint& server, const char* password = nullptr)
{
    const uint32_t length = password ? uint32_t(strlen(password)) : 0;
    return client.peer.Connect("127.0.0.1", server.Port(), reinterpret_cast<const uint8_t*>(password), length);
}

TEST(NetPeer, ConnectsSendsByReliabilityAndReportsAGracefulClose)
{
    Endpoint server, client;
    ASSERT_TRUE(server.peer.Startup(4, 0, 0));
    ASSERT_TRUE(client.peer.Startup(1, 0, 0));
    EXPECT_NE(server.Port(), 0);
    ASSERT_TRUE(Connect(client, server));
    // Both ends run on this thread, so both must be pumped for the handshake to advance. Each
    // learns of the connection by its own message, hence the wait for both.
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] {
        return client.Find(kNetConnectionRequestAccepted) && server.Find(kNetNewIncomingConnection);
    }));
    const NetPacket* incoming = server.Find(kNetNewIncomingConnection);
    EXPECT_EQ(incoming->systemAddress.port, client.Port());
    EXPECT_EQ(incoming->guid, client.peer.GetGuid());
    EXPECT_EQ(client.Find(kNetConnectionRequestAccepted)->guid, server.peer.GetGuid());
    EXPECT_EQ(server.peer.GetConnectionCount(), 1u);
    const SystemAddress serverAddress = client.Find(kNetConnectionRequestAccepted)->systemAddress;
    EXPECT_TRUE(client.peer.IsConnected(serverAddress));

    for (NetReliability reliability : {kNetUnreliableSequenced, kNetReliable, kNetReliableOrdered})
    {
        // The first byte is the message ID that Find looks for. The second differs in each round,
        // so a packet left from another reliability would fail the comparison below.
        const uint8_t bytes[3] = {200, uint8_t(reliability), 7};
        server.received.clear();
        ASSERT_TRUE(client.peer.Send(bytes, 3, kNetHighPriority, reliability, 0, serverAddress, false));
        ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return server.Find(200) != nullptr; }));
        EXPECT_EQ(server.Find(200)->data, (std::vector<uint8_t>{200, uint8_t(reliability), 7}));
    }
    // Broadcast skips the address given; a send to no connection fails.
    const uint8_t one = 201;
    EXPECT_FALSE(server.peer.Send(&one, 1, kNetHighPriority, kNetReliable, 0, incoming->systemAddress, true));
    EXPECT_FALSE(client.peer.Send(&one, 1, kNetHighPriority, kNetReliable, 0, kUnassignedSystemAddress, false));

    // The server isn't serviced while this blocks, so the wait can last the full 100 ms. The close
    // notice is read from the server's socket afterwards, which is why the server alone is pumped
    // below.
    client.peer.Shutdown(100);
    EXPECT_FALSE(client.peer.IsActive());
    ASSERT_TRUE(PumpUntil({&server}, [&] { return server.Find(kNetDisconnectionNotification) != nullptr; }));
    EXPECT_EQ(server.peer.GetConnectionCount(), 0u);
}

TEST(NetPeer, RefusesAWrongPasswordAndAFullServer)
{
    Endpoint server, wrong, right, extra;
    ASSERT_TRUE(server.peer.Startup(1, 0, 0));
    // 255 bytes is the longest password that is kept, so this checks the limit itself: nothing may
    // be cut off on either side.
    const std::string password(255, 'p');
    server.peer.SetIncomingPassword(reinterpret_cast<const uint8_t*>(password.data()), uint32_t(password.size()));
    EXPECT_TRUE(server.peer.HasIncomingPassword());
    for (Endpoint* client : {&wrong, &right, &extra})
        ASSERT_TRUE(client->peer.Startup(1, 0, 0));
    // Both attempts are under way together on a server with one slot. The refused client must not
    // keep that slot, or the one with the right password would be turned away as well.
    ASSERT_TRUE(Connect(wrong, server, "nope"));
    ASSERT_TRUE(Connect(right, server, password.c_str()));
    ASSERT_TRUE(PumpUntil({&server, &wrong, &right}, [&] {
        return wrong.Find(kNetInvalidPassword) && right.Find(kNetConnectionRequestAccepted);
    }));
    EXPECT_EQ(wrong.Find(kNetConnectionRequestAccepted), nullptr);
    // The one slot is taken.
    ASSERT_TRUE(Connect(extra, server, password.c_str()));
    ASSERT_TRUE(PumpUntil({&server, &extra}, [&] { return extra.Find(kNetNoFreeIncomingConnections) != nullptr; }));
    EXPECT_EQ(server.peer.GetConnectionCount(), 1u);
}

TEST(NetPeer, ReportsAFailedAttemptAndAConnectionAlreadyMade)
{
    Endpoint server, client;
    ASSERT_TRUE(server.peer.Startup(2, 0, 0));
    ASSERT_TRUE(client.peer.Startup(2, 0, 0));
    // The default of 12 attempts 500 ms apart would hold the test for about 6 seconds; 2 attempts
    // 100 ms apart take about 0.2.
    client.peer.SetConnectAttempts(2, 100);
    // A port bound by a host that never services it answers nothing.
    NetPeer silent;
    ASSERT_TRUE(silent.Startup(1, 0, 0));
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", silent.GetInternalAddress().port, nullptr, 0));
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.Find(kNetConnectionAttemptFailed) != nullptr; }));

    ASSERT_TRUE(Connect(client, server));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.Find(kNetConnectionRequestAccepted) != nullptr; }));
    // The repeated request still returns true and is reported by message. Only the client is
    // pumped afterwards, so it must find the duplicate itself, without an answer from the server.
    ASSERT_TRUE(Connect(client, server));
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.Find(kNetAlreadyConnected) != nullptr; }));
    // Names under .invalid are reserved and never resolve, so this fails at the call instead of
    // through a later message.
    EXPECT_FALSE(client.peer.Connect("no such host.invalid", 1, nullptr, 0));
}

// Reached through userData, since an RPCFunction is a plain function pointer and can't capture the
// test's locals. It must outlive every call the peer may run.
struct RPCRecord
{
    int calls = 0;
    std::string name;
    uint64_t timestamp = 0;
    uint32_t value = 0;
    uint64_t bits = 0;
};

void RecordRPC(RPCParameters* parameters)
{
    RPCRecord& record = *static_cast<RPCRecord*>(parameters->userData);
    ++record.calls;
    record.name = parameters->functionName;
    record.timestamp = parameters->remoteTimestamp;
    record.bits = parameters->numberOfBitsOfData;
    // The byte size is rounded up to hold the last partial byte: 33 bits give (33 + 7) / 8 = 5
    // bytes. The exact bit count goes along, so the padding can't be read as data.
    BitStream input(parameters->input, size_t((parameters->numberOfBitsOfData + 7) / 8), parameters->numberOfBitsOfData);
    input.ReadU32(record.value);
}

TEST(NetPeer, CallsARegisteredFunctionByNameWithItsBitsAndTimestamp)
{
    Endpoint server, client;
    RPCRecord record;
    server.peer.RegisterRPC("Greet", &RecordRPC, &record);
    ASSERT_TRUE(server.peer.Startup(2, 0, 0));
    ASSERT_TRUE(client.peer.Startup(1, 0, 0));
    ASSERT_TRUE(Connect(client, server));
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client.Find(kNetConnectionRequestAccepted) != nullptr; }));
    BitStream parameters;
    parameters.WriteU32(0xDEADBEEF);
    // One bit after the 32 makes 33, which is no whole number of bytes. The count checked below is
    // right only if the call carries its length in bits.
    parameters.Write1();
    const uint64_t stamp = 123456789012ull;
    ASSERT_TRUE(client.peer.RPC("Greet", &parameters, kNetHighPriority, kNetReliableOrdered, 0,
                                client.Find(kNetConnectionRequestAccepted)->systemAddress, false, &stamp));
    // A call with a timestamp starts with the timestamp ID and 8 bytes of time, so the RPC ID sits
    // at index 9.
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return server.Find(kNetTimestamp) != nullptr; }));
    const NetPacket& call = *server.Find(kNetTimestamp);
    EXPECT_EQ(call.data[9], kNetRPC);
    // Receiving the packet doesn't run the call; handing it over here does. The count of 1 below
    // confirms both.
    EXPECT_EQ(server.peer.HandleRPCPacket(call.data.data(), call.length(), call.systemAddress), nullptr);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.name, "Greet");
    EXPECT_EQ(record.timestamp, stamp);
    EXPECT_EQ(record.bits, 33u);
    EXPECT_EQ(record.value, 0xDEADBEEFu);

    // Damaged or unknown calls are refused with a reason and run nothing.
    BitStream unknown, overlong;
    // The server has no default function set, so an unregistered name has nothing to fall back on.
    NetPeer::WriteRPC(unknown, "Missing", nullptr, nullptr);
    overlong.WriteU8(kNetRPC);
    StringCompressor::EncodeString("Greet", 255, overlong);
    // Claims 1000 parameter bits while none follow, under a name that is registered, so only the
    // count can cause the refusal.
    overlong.WriteU32(1000);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {kNetTimestamp, 1, 2},
        {kNetRPC, 0x10, 0x00, 'G'},
        {200, 0},
        std::vector<uint8_t>(unknown.GetData(), unknown.GetData() + unknown.GetNumberOfBytesUsed()),
        std::vector<uint8_t>(overlong.GetData(), overlong.GetData() + overlong.GetNumberOfBytesUsed()),
    };
    // The empty entry arrives with length 0 and possibly a null pointer, so the length has to be
    // checked before the ID is read.
    for (const std::vector<uint8_t>& bytes : bad)
        EXPECT_NE(server.peer.HandleRPCPacket(bytes.data(), uint32_t(bytes.size()), call.systemAddress), nullptr);
    EXPECT_EQ(record.calls, 1);
}

TEST(NetKitText, DecodesOnlyWithinItsLimitAndTheBitsLeft)
{
    BitStream stream;
    StringCompressor::EncodeString("hello", 255, stream);
    StringCompressor::EncodeString(std::string(5000, 'x'), 0xFFFF, stream);
    std::string text;
    // This decode must consume exactly its own bits, because the second string follows directly in
    // the same stream.
    EXPECT_TRUE(StringCompressor::DecodeString(text, 255, stream));
    EXPECT_EQ(text, "hello");
    // 5000 characters exceed the 4096 that any decode allows.
    EXPECT_FALSE(StringCompressor::DecodeString(text, 100000, stream));
    // The text still held "hello" from the decode before, so this shows that a failed decode
    // clears its output.
    EXPECT_TRUE(text.empty());
    const uint8_t claimsMore[4] = {0x00, 0x09, 'a', 'b'};
    BitStream shortStream(claimsMore, 4);
    // The limit passed is the full 4096, so the refusal has to come from the stream running out.
    EXPECT_FALSE(StringCompressor::DecodeString(text, 4096, shortStream));
}

TEST(NetKitBitStream, WritesIntegersInNetworkOrderAndAddressesBitInverted)
{
    BitStream stream;
    stream.WriteU32(0x01020304);
    SystemAddress address;
    ASSERT_TRUE(address.FromString("127.0.0.1", 0x1234));
    stream.WriteAddress(address);
    stream.WriteU64(0x0102030405060708ull);
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()), expected);
    uint32_t word = 0;
    SystemAddress back;
    uint64_t wide = 0;
    // The reads must follow the order of the writes, which && guarantees by evaluating left to
    // right.
    EXPECT_TRUE(stream.ReadU32(word) && stream.ReadAddress(back) && stream.ReadU64(wide));
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(back, address);
    EXPECT_EQ(back.ToString(), "127.0.0.1:4660");
    EXPECT_EQ(wide, 0x0102030405060708ull);
    // All 18 bytes are consumed by now, so a further read must report failure.
    EXPECT_FALSE(stream.ReadAddress(back));
    EXPECT_EQ(kUnassignedSystemAddress.ToString(), "UNASSIGNED_SYSTEM_ADDRESS");
    EXPECT_EQ(NetKit::HostNameToIP("127.0.0.1"), "127.0.0.1");
}
} // namespace

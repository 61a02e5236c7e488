// Fuzz target of the kit's two services that read other systems' packets: our proxy server (its
// relay-service, client-init and from-server readers and what it relays for clients) and the
// NAT-type client while it waits for its server's answer. Input: a flags byte (bit 0: the NAT-type
// client, else the proxy), then packets, each a sender byte (its low two bits pick one of four
// systems; for the NAT-type client 0 is the server, 1 the server's address on another port, 2 and
// 3 other addresses; bit 2 lets the NAT-type client's wait run out after the packet), a u16
// length and the bytes. A punch datagram (84) carries its GUID in bytes
// 2..9, as the peer makes it. Checks: nothing crashes, the proxy's server table stays within its
// limit and its client table within the init requests, and the NAT-type client queues one result
// at most, a known type.
#include <cstring>

#include "Platform/NetKit/NatTypeDetection.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkProxyServer.h"

namespace
{
constexpr uint32_t kMaxServers = 2;

SystemAddress Address(const char* dotted, uint16_t port)
{
    SystemAddress address;
    address.FromString(dotted, port);
    return address;
}

NetPacket Packet(const SystemAddress& from, const uint8_t* data, size_t size)
{
    NetPacket packet;
    packet.systemAddress = from;
    packet.data.assign(data, data + size);
    if (size >= 10 && data[0] == kNetNatPunchDatagram)
        for (size_t i = 2; i < 10; ++i)
            packet.guid = (packet.guid << 8) | data[i];
    return packet;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool natType = (data[0] & 1) != 0;
    const SystemAddress senders[4] = {Address("127.0.0.5", 30000), Address("127.0.0.5", 30001), Address("127.0.0.6", 30000),
                                      Address("10.1.2.3", 999)};
    // The proxy needs a started peer for its relay-service grants; no one is connected, so
    // nothing it sends leaves.
    NetworkProxyServer proxy;
    NetPeer peer;
    NatTypeDetectionClient detection(0);
    if (natType)
    {
        detection.Attach(peer);
        detection.WaitForAnswerFrom(senders[0]);
    }
    else if (!proxy.Start(0, 8, kMaxServers))
        return 0;
    size_t initRequests = 0;
    size_t at = 1;
    while (at + 3 <= size)
    {
        const uint8_t sender = data[at];
        const SystemAddress& from = senders[sender & 3];
        size_t length = size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        if (length > size - at)
            length = size - at;
        const NetPacket packet = Packet(from, data + at, length);
        if (length > 0 && data[at] == kNetworkProxyInitRequest)
            ++initRequests;
        if (natType)
        {
            detection.Handle(packet);
            if (sender & 4)
                detection.Update();
        }
        else
        {
            proxy.HandlePacket(packet);
            VELTO_FUZZ_CHECK(proxy.GetServerCount() <= kMaxServers, "relay service within its limit");
            VELTO_FUZZ_CHECK(proxy.GetClientCount() <= initRequests, "one proxied client per init request at most");
        }
        at += length;
    }
    if (natType)
    {
        detection.Update();
        int results = 0;
        NetPacket queued;
        while (peer.ReceiveQueued(queued))
        {
            VELTO_FUZZ_CHECK(queued.data.size() == 2 && queued.data[0] == kNetNatTypeDetectionResult && queued.data[1] <= 4,
                             "a result of a known type");
            VELTO_FUZZ_CHECK(queued.systemAddress == senders[0], "the result names the server asked");
            ++results;
        }
        VELTO_FUZZ_CHECK(results <= 1, "one result per detection at most");
    }
    return 0;
}

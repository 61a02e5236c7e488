// Fuzz target of the network manager's packet dispatch: whole packets, as if from a connected
// peer, into a server's or a client's dispatch, and arbitrary bytes into the kit's text decoding,
// view identifiers and remote-call parsing. Input: a flags byte (bit 0: the manager is a client;
// bit 1: it uses a proxy; bit 2: packets are first offered to a NAT punch-through plug-in whose
// facilitator is the peer, its datagrams never sent), then packets, each a sender byte (0 the peer it shook hands with,
// 1 the proxy, other values some other system), a u16 length and the bytes. A server first
// receives the peer's initialisation request, a client first the server's acceptance. Sender 3
// is the master server: its packets go to the master-server client. Checks:
// nothing crashes, the player table stays bounded by the requests that made it, and a decoded
// text never exceeds its limit.
#include <cstring>
#include <vector>

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
SystemAddress Address(const char* dotted, uint16_t port)
{
    SystemAddress address;
    address.FromString(dotted, port);
    return address;
}

// Whether the manager was given the packet (the NAT plug-in keeps its own).
bool Deliver(NetworkManager& manager, const SystemAddress& from, const uint8_t* data, size_t size, NatPunchthroughClient* nat)
{
    NetPacket packet;
    packet.systemAddress = from;
    packet.data.assign(data, data + size);
    if (nat && nat->Handle(packet))
        return false;
    manager.HandlePacket(packet);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_NetworkManager, &RegisterClass_MasterServerInterface});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The bytes alone, through every reader of the kit.
    {
        BitStream stream(data, size);
        std::string text;
        if (StringCompressor::DecodeString(text, StringCompressor::kMaxDecodedCharacters, stream))
            VELTO_FUZZ_CHECK(text.size() <= StringCompressor::kMaxDecodedCharacters, "decoded text within its limit");
        BitStream views(data, size);
        NetworkViewID id;
        while (id.Read(views))
        {
        }
    }

    const bool client = (data[0] & 1) != 0;
    const SystemAddress peer = Address("127.0.0.1", 40001);
    const SystemAddress proxy = Address("127.0.0.2", 10746);
    const SystemAddress stranger = Address("10.1.2.3", 999);
    const SystemAddress masterAddress = Address("127.0.0.3", 23466);
    NetworkManager* manager = Object::Produce<NetworkManager>();
    manager->Reset();
    manager->Awake(0);
    MasterServerInterface* master = Object::Produce<MasterServerInterface>();
    master->Reset();
    master->m_MasterServerAddress = masterAddress;
    SetManagerPtrByIndex(kNetworkManagerSlot, manager);
    SetManagerPtrByIndex(kMasterServerInterfaceSlot, master);
    manager->m_DebugLevel = 2;
    manager->m_UseProxy = (data[0] & 2) != 0;
    manager->m_ProxyAddress = proxy;
    int requests = 1;
    size_t introductions = 0;
    NatPunchthroughClient natClient;
    NatPunchthroughClient* nat = nullptr;
    if (client)
    {
        // No server listens there: the peer only needs to exist for the replies to fail.
        manager->ConnectToServer("127.0.0.1", 40001, nullptr);
        const uint8_t accepted = kNetConnectionRequestAccepted;
        Deliver(*manager, manager->m_UseProxy ? proxy : peer, &accepted, 1, nullptr);
    }
    else
    {
        manager->InitializeServer(4, 0);
        const uint8_t request[5] = {kNetworkRequestInit, 0, 0, 0, 1};
        Deliver(*manager, peer, request, sizeof(request), nullptr);
    }
    if (data[0] & 4)
    {
        natClient.Attach(manager->GetPeer(), peer);
        nat = &natClient;
    }
    size_t at = 1;
    while (at + 3 <= size)
    {
        const uint8_t sender = data[at];
        size_t length = size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        if (length > size - at)
            length = size - at;
        if (length > 0 && data[at] == kNetNatConnectAt)
            ++introductions;
        if (sender == 3)
        {
            NetPacket packet;
            packet.systemAddress = masterAddress;
            packet.data.assign(data + at, data + at + length);
            master->HandleReply(packet, manager->GetPeer());
        }
        else if (Deliver(*manager, sender == 0 ? peer : sender == 1 ? proxy : stranger, data + at, length, nat) && !client)
        {
            // What may admit a player to a server: a request from any connected system, read
            // past a timestamp as the dispatch reads it, or anything the proxy relays (it speaks
            // for many systems). A client only ever holds its server.
            const uint8_t id = NetworkManager::GetMessageID(data + at, uint32_t(length));
            if (id == kNetworkRequestInit || (id == kNetworkProxyRelayedMessage && manager->m_UseProxy && sender == 1))
                ++requests;
        }
        at += length;
    }
    VELTO_FUZZ_CHECK(manager->GetPlayerCount() <= requests, "one player per initialisation request at most");
    VELTO_FUZZ_CHECK(natClient.GetPunchCount() <= introductions, "one punch per introduction at most");
    SetManagerPtrByIndex(kNetworkManagerSlot, nullptr);
    SetManagerPtrByIndex(kMasterServerInterfaceSlot, nullptr);
    DeleteObject(master);
    DeleteObject(manager);
    return 0;
}

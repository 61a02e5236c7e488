// NAT punch-through over a facilitator both sides are connected to. The side that asks sends 70
// with the target's GUID; the facilitator answers 69 when it has no such peer, else tells both
// sides the other's address (72). Each side then sends punch datagrams from its own socket to the
// other's address, which opens its NAT for the other's answer; the first datagram from the other
// side ends the punch with 74 (byte 1: 1 at the side that asked, 0 at the target). No datagram
// within the attempts gives 73 (the bit after the ID: 1 at the side that asked), and losing the
// facilitator meanwhile gives 71. The messages are queued on the peer as if they had arrived; the
// packet's GUID is the other side's. See docs/Networking.md.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/NetKit/NetPeer.h"

class NatPunchthroughClient
{
public:
    // Punch datagrams go out every interval until the attempts are spent.
    explicit NatPunchthroughClient(uint32_t attempts = 20, uint32_t intervalMs = 100)
        : m_Attempts(attempts), m_IntervalMs(intervalMs)
    {
    }

    // Introductions are taken only from the facilitator named here or in the last OpenNAT.
    void Attach(NetPeer& peer, const SystemAddress& facilitator)
    {
        m_Peer = &peer;
        m_Facilitator = facilitator;
    }
    void Detach()
    {
        m_Peer = nullptr;
        m_Punches.clear();
    }
    bool IsAttached() const { return m_Peer != nullptr; }

    // Asks the facilitator (connected already) for the target. False when nothing was sent.
    bool OpenNAT(uint64_t targetGuid, const SystemAddress& facilitator);
    // A packet from the peer: true when it was the punch's and is used up here.
    bool Handle(const NetPacket& packet);
    // Sends the punch datagrams that are due and ends the punches whose attempts are spent.
    void Update();
    size_t GetPunchCount() const { return m_Punches.size(); }

private:
    struct Punch
    {
        uint64_t guid;
        SystemAddress address;
        SystemAddress facilitator;
        bool initiator;
        uint32_t sent;
        uint64_t nextSend;
    };
    void Finish(const Punch& punch, bool succeeded);

    NetPeer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
    uint32_t m_Attempts;
    uint32_t m_IntervalMs;
    std::vector<Punch> m_Punches;
    // Asked for and not answered yet: target GUID and facilitator.
    struct Request
    {
        uint64_t guid;
        SystemAddress facilitator;
    };
    std::vector<Request> m_Requests;
};

// The facilitator: a kit peer that keeps its connections' GUIDs and introduces one to another.
class NatFacilitator
{
public:
    bool Start(uint16_t port, uint32_t maxConnections = 32);
    uint16_t GetPort() const { return m_Peer.GetInternalAddress().port; }
    // Takes every waiting packet.
    void Update();
    NetPeer& GetPeer() { return m_Peer; }

private:
    struct Known
    {
        uint64_t guid;
        SystemAddress address;
    };
    NetPeer m_Peer;
    std::vector<Known> m_Known;
};

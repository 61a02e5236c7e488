// Test support of the networking kit: peers on 127.0.0.1 that keep what they receive, pumped
// together until a condition holds or a deadline passes.
#pragma once

#include <initializer_list>
#include <vector>

#include "Platform/NetKit/NetPeer.h"

namespace NetKitTest
{
struct Endpoint
{
    NetPeer peer;
    std::vector<NetPacket> received;

    void Pump()
    {
        NetPacket packet;
        while (peer.Receive(packet))
            received.push_back(packet);
    }
    // The first packet received whose first byte is id, or null.
    const NetPacket* Find(uint8_t id) const
    {
        for (const NetPacket& packet : received)
            if (!packet.data.empty() && packet.data[0] == id)
                return &packet;
        return nullptr;
    }
    uint16_t Port() const { return peer.GetInternalAddress().port; }
};

// Pumps every endpoint until done() holds, for at most timeoutMs; true when it held.
template<typename Done>
bool PumpUntil(std::initializer_list<Endpoint*> endpoints, Done done, uint32_t timeoutMs = 5000)
{
    const uint64_t deadline = NetKit::GetTimeMS() + timeoutMs;
    for (;;)
    {
        for (Endpoint* endpoint : endpoints)
            endpoint->Pump();
        if (done())
            return true;
        if (NetKit::GetTimeMS() > deadline)
            return false;
        NetKit::Sleep(1);
    }
}
} // namespace NetKitTest

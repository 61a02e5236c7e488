#include "Platform/NetKit/NatPunchthrough.h"

#include <algorithm>

namespace
{
enum : uint8_t
{
    kPunch = 0,
    kPunchAnswer = 1,
};

NetPacket Message(const SystemAddress& address, uint64_t guid, const BitStream& bits)
{
    NetPacket packet;
    packet.systemAddress = address;
    packet.guid = guid;
    packet.data.assign(bits.GetData(), bits.GetData() + bits.GetNumberOfBytesUsed());
    return packet;
}
} // namespace

bool NatPunchthroughClient::OpenNAT(uint64_t targetGuid, const SystemAddress& facilitator)
{
    if (!m_Peer || !m_Peer->IsConnected(facilitator))
        return false;
    BitStream request;
    request.WriteU8(kNetNatPunchRequest);
    request.WriteU64(targetGuid);
    if (!m_Peer->Send(request, kNetHighPriority, kNetReliableOrdered, 0, facilitator, false))
        return false;
    m_Requests.push_back(Request{targetGuid, facilitator});
    m_Facilitator = facilitator;
    return true;
}

bool NatPunchthroughClient::Handle(const NetPacket& packet)
{
    if (!m_Peer || packet.data.empty())
        return false;
    const uint8_t id = packet.data[0];
    if (id == kNetNatPunchDatagram)
    {
        if (packet.length() != 10)
            return true;
        // Only the side a facilitator introduced, from the address it gave.
        auto it = std::find_if(m_Punches.begin(), m_Punches.end(),
                               [&](const Punch& punch) { return punch.address == packet.systemAddress && punch.guid == packet.guid; });
        if (it == m_Punches.end())
            return true;
        if (packet.data[1] == kPunch)
            m_Peer->SendPunchDatagram(packet.systemAddress, kPunchAnswer);
        const Punch punch = *it;
        m_Punches.erase(it);
        Finish(punch, true);
        return true;
    }
    if (id == kNetNatConnectAt)
    {
        if (packet.systemAddress != m_Facilitator)
            return true;
        BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBits(8);
        uint64_t guid = 0;
        SystemAddress address;
        uint8_t initiator = 0;
        if (!stream.ReadU64(guid) || !stream.ReadAddress(address) || !stream.ReadU8(initiator) || address.IsUnassigned())
            return true;
        if (initiator)
        {
            // Only an answer to a request of ours makes this side the one that asked.
            auto request = std::find_if(m_Requests.begin(), m_Requests.end(),
                                        [&](const Request& r) { return r.guid == guid && r.facilitator == packet.systemAddress; });
            if (request == m_Requests.end())
                return true;
            m_Requests.erase(request);
        }
        m_Punches.erase(std::remove_if(m_Punches.begin(), m_Punches.end(), [&](const Punch& punch) { return punch.guid == guid; }),
                        m_Punches.end());
        // The first datagram goes out with the next Update.
        m_Punches.push_back(Punch{guid, address, packet.systemAddress, initiator != 0, 0, 0});
        return true;
    }
    if (id == kNetNatTargetNotConnected)
    {
        // The facilitator's answer goes on to the peer's user; the request is over.
        BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBits(8);
        uint64_t guid = 0;
        if (stream.ReadU64(guid))
            m_Requests.erase(std::remove_if(m_Requests.begin(), m_Requests.end(),
                                            [&](const Request& r) { return r.guid == guid && r.facilitator == packet.systemAddress; }),
                             m_Requests.end());
        return false;
    }
    if (id == kNetDisconnectionNotification || id == kNetConnectionLost)
    {
        // The facilitator went away before it answered.
        for (auto it = m_Requests.begin(); it != m_Requests.end();)
        {
            if (it->facilitator != packet.systemAddress)
            {
                ++it;
                continue;
            }
            BitStream lost;
            lost.WriteU8(kNetNatTargetUnresponsive);
            lost.WriteU64(it->guid);
            m_Peer->QueueMessage(Message(packet.systemAddress, it->guid, lost));
            it = m_Requests.erase(it);
        }
    }
    return false;
}

void NatPunchthroughClient::Update()
{
    if (!m_Peer)
        return;
    const uint64_t now = NetKit::GetTimeMS();
    for (auto it = m_Punches.begin(); it != m_Punches.end();)
    {
        if (now < it->nextSend)
        {
            ++it;
            continue;
        }
        if (it->sent >= m_Attempts)
        {
            const Punch punch = *it;
            it = m_Punches.erase(it);
            Finish(punch, false);
            continue;
        }
        m_Peer->SendPunchDatagram(it->address, kPunch);
        ++it->sent;
        it->nextSend = now + m_IntervalMs;
        ++it;
    }
}

void NatPunchthroughClient::Finish(const Punch& punch, bool succeeded)
{
    BitStream message;
    if (succeeded)
    {
        message.WriteU8(kNetNatPunchthroughSucceeded);
        message.WriteU8(punch.initiator ? 1 : 0);
    }
    else
    {
        message.WriteU8(kNetNatPunchthroughFailed);
        message.WriteBit(punch.initiator);
        message.WriteU64(punch.guid);
    }
    m_Peer->QueueMessage(Message(punch.address, punch.guid, message));
}

bool NatFacilitator::Start(uint16_t port, uint32_t maxConnections)
{
    return m_Peer.Startup(maxConnections, 0, port);
}

void NatFacilitator::Update()
{
    NetPacket packet;
    while (m_Peer.Receive(packet))
    {
        if (packet.data.empty())
            continue;
        switch (packet.data[0])
        {
            case kNetNewIncomingConnection:
                m_Known.push_back(Known{packet.guid, packet.systemAddress});
                break;
            case kNetDisconnectionNotification:
            case kNetConnectionLost:
                m_Known.erase(std::remove_if(m_Known.begin(), m_Known.end(),
                                             [&](const Known& known) { return known.address == packet.systemAddress; }),
                              m_Known.end());
                break;
            case kNetNatPunchRequest:
            {
                BitStream stream(packet.data.data(), packet.data.size());
                stream.IgnoreBits(8);
                uint64_t target = 0;
                if (!stream.ReadU64(target))
                    break;
                auto known = std::find_if(m_Known.begin(), m_Known.end(), [&](const Known& k) { return k.guid == target; });
                if (known == m_Known.end() || known->address == packet.systemAddress)
                {
                    BitStream answer;
                    answer.WriteU8(kNetNatTargetNotConnected);
                    answer.WriteU64(target);
                    m_Peer.Send(answer, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
                    break;
                }
                BitStream toTarget;
                toTarget.WriteU8(kNetNatConnectAt);
                toTarget.WriteU64(packet.guid);
                toTarget.WriteAddress(packet.systemAddress);
                toTarget.WriteU8(0);
                m_Peer.Send(toTarget, kNetHighPriority, kNetReliableOrdered, 0, known->address, false);
                BitStream toAsker;
                toAsker.WriteU8(kNetNatConnectAt);
                toAsker.WriteU64(target);
                toAsker.WriteAddress(known->address);
                toAsker.WriteU8(1);
                m_Peer.Send(toAsker, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
                break;
            }
            default:
                break;
        }
    }
}

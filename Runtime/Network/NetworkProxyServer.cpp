/*
 * Forwards messages between clients and the game servers they name, so that the two need no direct
 * connection. Update drains the peer and HandlePacket sorts by the first byte: a server asks to be
 * listed, a client names a listed server, and from then on the client's traffic goes out through
 * Relay and the server's answers come back through HandleFromServer. The lists of servers and
 * clients are the shared state; a server must be listed before a client can name it, and no
 * address is in both lists. Forget undoes either listing when a connection ends.
 */
#include "Runtime/Network/NetworkProxyServer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Network/NetworkManager.h"

void NetworkProxyServer::WritePassword(BitStream& stream, const std::string& password)
{
    stream.WriteBit(!password.empty());
    if (password.empty())
        return;
    stream.WriteU64(password.size());
    stream.Write(password.data(), uint32_t(password.size()));
}

bool NetworkProxyServer::ReadPassword(BitStream& stream, std::string& password)
{
    password.clear();
    if (stream.GetNumberOfUnreadBits() < 1)
        return false;
    if (!stream.ReadBit())
        return true;
    uint64_t length = 0;
    // The cap is tested before the multiplication, which could otherwise wrap: a length of 2^61
    // times 8 is 0 in 64 bits and would pass the last test.
    if (!stream.ReadU64(length) || length > kMaxPasswordLength || length * 8 > stream.GetNumberOfUnreadBits())
        return false;
    password.resize(size_t(length));
    // A set bit followed by length 0 is accepted as an empty password, and the read is skipped.
    return length == 0 || stream.Read(&password[0], uint32_t(length));
}

bool NetworkProxyServer::Start(uint16_t port, uint32_t maxConnections, uint32_t maxServers)
{
    m_MaxServers = maxServers;
    return m_Peer.Startup(maxConnections, 0, port);
}

void NetworkProxyServer::SetPassword(const char* password)
{
    m_Peer.SetIncomingPassword(reinterpret_cast<const uint8_t*>(password), password ? uint32_t(std::strlen(password)) : 0);
}

bool NetworkProxyServer::IsServer(const SystemAddress& address) const
{
    return std::find(m_Servers.begin(), m_Servers.end(), address) != m_Servers.end();
}

// The pointer leads into m_Clients and holds only until that vector next changes.
NetworkProxyServer::Client* NetworkProxyServer::FindClient(const SystemAddress& address)
{
    auto it = std::find_if(m_Clients.begin(), m_Clients.end(), [&](const Client& client) { return client.address == address; });
    return it == m_Clients.end() ? nullptr : &*it;
}

void NetworkProxyServer::Relay(const Client& client, const uint8_t* data, size_t length)
{
    BitStream relayed;
    relayed.WriteU8(kNetworkProxyRelayedMessage);
    relayed.WriteAddress(client.address);
    relayed.Write(data, uint32_t(length));
    m_Peer.Send(relayed, kNetHighPriority, kNetReliableOrdered, 0, client.server, false);
}

void NetworkProxyServer::Forget(const SystemAddress& address)
{
    if (Client* client = FindClient(address))
    {
        // The server hears of it as a relayed disconnection.
        const uint8_t gone = kNetDisconnectionNotification;
        // Relay comes before the erase because client points into m_Clients, and the erase ends or
        // overwrites that element.
        Relay(*client, &gone, 1);
        m_Clients.erase(m_Clients.begin() + (client - m_Clients.data()));
        return;
    }
    if (!IsServer(address))
        return;
    m_Servers.erase(std::remove(m_Servers.begin(), m_Servers.end(), address), m_Servers.end());
    // Its clients lose their server.
    for (const Client& client : m_Clients)
        if (client.server == address)
            m_Peer.CloseConnection(client.address, true);
    // The records go only after the loop above has used them to close the connections. A later
    // notification about one of these clients finds no record and does nothing.
    m_Clients.erase(std::remove_if(m_Clients.begin(), m_Clients.end(), [&](const Client& client) { return client.server == address; }),
                    m_Clients.end());
}

void NetworkProxyServer::HandleClientInit(const NetPacket& packet)
{
    BitStream stream(packet.data.data(), packet.length());
    stream.IgnoreBits(8);
    int32_t version = 0, trailer = 0;
    SystemAddress server;
    std::string password;
    bool ok = stream.ReadI32(version) && stream.ReadAddress(server) && ReadPassword(stream, password);
    // The bit must be consumed even though its value is unused, or the trailer would be read one
    // bit early.
    if (ok)
        stream.ReadBit(); // the NAT flag: the proxy reaches the server itself
    ok = ok && stream.ReadI32(trailer);
    // A client names a server that asked for the relay service, once.
    if (!ok || !IsServer(server) || IsServer(packet.systemAddress) || FindClient(packet.systemAddress))
    {
        const uint8_t failed = kNetConnectionAttemptFailed;
        m_Peer.Send(&failed, 1, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
        return;
    }
    // The client is recorded before its request goes out, because HandleFromServer passes an
    // answer on only to a client it finds in m_Clients.
    m_Clients.push_back(Client{packet.systemAddress, server});
    BitStream request;
    request.WriteU8(kNetworkRequestInit);
    request.WriteU32(kVersion);
    request.WriteI32(version);
    WritePassword(request, password);
    Relay(m_Clients.back(), request.GetData(), size_t(request.GetNumberOfBytesUsed()));
}

void NetworkProxyServer::HandleFromServer(const NetPacket& packet)
{
    BitStream stream(packet.data.data(), packet.length());
    stream.IgnoreBits(8);
    SystemAddress to;
    // The header is 7 bytes, one for the identifier and six for the address. A packet of 7 bytes
    // or fewer holds no inner message; one of 10 bytes hands the client its last 3.
    if (!stream.ReadAddress(to) || packet.length() <= 7)
        return;
    Client* client = FindClient(to);
    // A server reaches only its own clients.
    if (!client || client->server != packet.systemAddress)
        return;
    m_Peer.Send(packet.data.data() + 7, packet.length() - 7, kNetHighPriority, kNetReliableOrdered, 0, to, false);
}

void NetworkProxyServer::Update()
{
    NetPacket packet;
    while (m_Peer.Receive(packet))
        HandlePacket(packet);
}

void NetworkProxyServer::HandlePacket(const NetPacket& packet)
{
    if (packet.data.empty())
        return;
    const uint8_t id = packet.data[0];
    switch (id)
    {
        case kNetDisconnectionNotification:
        case kNetConnectionLost:
            Forget(packet.systemAddress);
            return;
        case kNetNewIncomingConnection:
            return;
        case kNetworkProxyServerInit:
        {
            // A client cannot become a server, just as HandleClientInit turns away a server that
            // asks to be a client.
            if (FindClient(packet.systemAddress))
                return;
            // A server that asks again is granted again without a second entry. With m_MaxServers
            // at 8, a ninth server still gets a reply, but with port 0.
            const bool granted = IsServer(packet.systemAddress) || m_Servers.size() < m_MaxServers;
            if (granted && !IsServer(packet.systemAddress))
                m_Servers.push_back(packet.systemAddress);
            BitStream reply;
            reply.WriteU8(kNetworkProxyServerInit);
            reply.WriteU32(kVersion);
            reply.WriteU16(granted ? GetPort() : 0);
            m_Peer.Send(reply, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
            return;
        }
        case kNetworkProxyInitRequest:
            HandleClientInit(packet);
            return;
        case kNetworkProxyRelayHeader:
            if (IsServer(packet.systemAddress))
                HandleFromServer(packet);
            return;
        default:
            break;
    }
    // Any other message is taken as client traffic for its server; one from a system that never
    // completed the client request is dropped.
    Client* client = FindClient(packet.systemAddress);
    if (!client)
        return;
    // A client's state messages come marked 133; the server gets them bare.
    const size_t skip = id == kNetworkClientStateThroughProxy ? 1 : 0;
    // A marked packet of 10 bytes is relayed as 9, and one holding nothing but the mark is not
    // relayed at all.
    if (packet.length() > skip)
        Relay(*client, packet.data.data() + skip, packet.length() - skip);
}

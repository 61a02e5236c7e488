// Our proxy server: game servers ask it for the relay service (136) and clients that cannot reach
// a server directly connect to it instead (132 names the server). Everything a client sends then
// reaches its server inside 135 with the client's address; the server answers through 134 with
// the client's address, and the proxy hands the inner message to that client. The password a
// client gives for its server travels on in the relayed 131, and the server judges it as for a
// direct client. See docs/Networking.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/NetPeer.h"

class NetworkProxyServer
{
public:
    // From version 3 the relayed 131 carries the client's server password.
    static constexpr uint32_t kVersion = 3;
    static constexpr uint64_t kMaxPasswordLength = 255;

    // A password in 132 and in the relayed 131: one bit set when one follows, then its u64 length
    // and bytes. No password is a clear bit.
    static void WritePassword(BitStream& stream, const std::string& password);
    // False when the length is beyond kMaxPasswordLength or past the stream's end; nothing past
    // the end is read.
    static bool ReadPassword(BitStream& stream, std::string& password);

    // maxServers bounds the relay service: a server beyond it is granted port 0.
    bool Start(uint16_t port, uint32_t maxConnections = 32, uint32_t maxServers = 8);
    uint16_t GetPort() const { return m_Peer.GetInternalAddress().port; }
    void SetPassword(const char* password);
    // Takes every waiting packet.
    void Update();
    // One packet from a connected system, as Update takes it.
    void HandlePacket(const NetPacket& packet);
    size_t GetServerCount() const { return m_Servers.size(); }
    size_t GetClientCount() const { return m_Clients.size(); }

private:
    struct Client
    {
        SystemAddress address;
        SystemAddress server;
    };
    void HandleClientInit(const NetPacket& packet);
    void HandleFromServer(const NetPacket& packet);
    void Relay(const Client& client, const uint8_t* data, size_t length);
    void Forget(const SystemAddress& address);
    bool IsServer(const SystemAddress& address) const;
    Client* FindClient(const SystemAddress& address);

    NetPeer m_Peer;
    uint32_t m_MaxServers = 0;
    std::vector<SystemAddress> m_Servers;
    std::vector<Client> m_Clients;
};

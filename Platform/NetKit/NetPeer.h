// NetPeer: one endpoint of the networking kit over an ENet host. All work runs on the caller's
// thread: Receive services the host and hands out the queued packets one by one. Connection
// events become kit messages (NetMessages.h): a connecting peer first sends a control packet with
// its GUID and the password; the answer is acceptance (14 at the client, 17 at the server), 23 for
// a wrong password or 18 when every slot is taken. A graceful close arrives as 19, a time-out as 20,
// a connect that never got an answer as 15. See docs/Networking.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/NetMessages.h"

struct _ENetHost;
struct _ENetPeer;

struct NetPacket
{
    SystemAddress systemAddress;
    uint64_t guid = 0;
    std::vector<uint8_t> data;
    uint32_t length() const { return uint32_t(data.size()); }
};

class NetPeer;

struct RPCParameters
{
    const char* functionName;
    const uint8_t* input;
    uint64_t numberOfBitsOfData;
    SystemAddress sender;
    uint64_t remoteTimestamp;
    NetPeer* recipient;
    void* userData;
};
typedef void (*RPCFunction)(RPCParameters* parameters);

class NetPeer
{
public:
    NetPeer();
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // Binds a UDP port on every interface (0 = any free port). True when running.
    bool Startup(uint32_t maxConnections, uint32_t threadSleepMs, uint16_t port);
    // Starts a connection attempt (12 attempts 500 ms apart unless set otherwise); its outcome
    // arrives as a message. False when the peer is not running or the host cannot be resolved.
    bool Connect(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength);
    // Closes every connection (waiting up to blockMs for the remote ends) and frees the socket.
    void Shutdown(uint32_t blockMs);
    void CloseConnection(const SystemAddress& address, bool notify);

    bool IsActive() const { return m_Host != nullptr; }
    // Whether the connection to address has been accepted.
    bool IsConnected(const SystemAddress& address) const;
    uint32_t GetConnectionCount() const;
    uint32_t GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    // The address others reach this peer at on this machine: the loopback address and the bound port.
    SystemAddress GetInternalAddress() const;
    uint64_t GetGuid() const { return m_Guid; }

    // At most 255 bytes are kept.
    void SetIncomingPassword(const uint8_t* password, uint32_t length);
    bool HasIncomingPassword() const { return !m_IncomingPassword.empty(); }
    // Whether the bytes are the incoming password, compared in a time that does not tell where
    // they differ. Also asked for clients whose password came through a relay.
    bool IsIncomingPassword(const uint8_t* password, uint32_t length) const;
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    // The time of one connection attempt, in attempts and milliseconds between them.
    void SetConnectAttempts(uint32_t attempts, uint32_t intervalMs);

    // The next packet; false when none is waiting.
    bool Receive(NetPacket& packet);
    // One pass over the socket (sends, then every datagram waiting), its events queued; then the
    // queued packets one by one without touching the socket again.
    void Service(uint32_t timeoutMs);
    bool ReceiveQueued(NetPacket& packet);
    // Sends what is queued now.
    void Flush();
    // While deferred, sends wait for the next Flush (or socket pass): a caller sending many
    // packets in one go sends them together.
    void SetFlushDeferred(bool deferred) { m_FlushDeferred = deferred; }

    // To address, or with broadcast to every accepted connection except address. False when no
    // connection took it. Sent at once, unless flushing is deferred: then it waits for Flush.
    bool Send(const uint8_t* data, uint32_t length, NetPriority priority, NetReliability reliability,
              uint8_t orderingChannel, const SystemAddress& address, bool broadcast);
    bool Send(const BitStream& stream, NetPriority priority, NetReliability reliability, uint8_t orderingChannel,
              const SystemAddress& address, bool broadcast)
    {
        return Send(stream.GetData(), uint32_t(stream.GetNumberOfBytesUsed()), priority, reliability,
                    orderingChannel, address, broadcast);
    }

    // Remote procedure calls by name. A call travels as [27, u64 time,] 11, the name, a u32 bit
    // count and the parameter bits.
    void RegisterRPC(const char* name, RPCFunction function, void* userData);
    // Runs the calls of every name not registered.
    void SetDefaultRPC(RPCFunction function, void* userData) { m_DefaultRPC = Registered{function, userData}; }
    bool RPC(const char* name, const BitStream* parameters, NetPriority priority, NetReliability reliability,
             uint8_t orderingChannel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp);
    // The call in the packet is run; null, or the reason it was not.
    const char* HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender);
    // The bytes of one call, for a caller that sends them itself (through a relay).
    static bool WriteRPC(BitStream& output, const char* name, const BitStream* parameters, const uint64_t* timestamp);

    // Punch datagrams: sent from this peer's socket to an address no connection has, so a NAT
    // before this peer opens a way back. A datagram of that form arriving is queued as a
    // kNetNatPunchDatagram packet (the kind byte and the u64 GUID after the ID); ENet never sees it.
    bool SendPunchDatagram(const SystemAddress& address, uint8_t kind);
    static constexpr size_t kPunchDatagramSize = 13;
    static void WritePunchDatagram(uint8_t (&bytes)[kPunchDatagramSize], uint8_t kind, uint64_t guid);
    // A plug-in's own message, queued as if it had arrived.
    void QueueMessage(NetPacket packet) { m_Queue.push_back(std::move(packet)); }

private:
    struct Connection;
    friend int InterceptPunchDatagram(_ENetHost* host, void* event);
    bool m_FlushDeferred = false;
    void HandleEvent(void* event);
    void HandleControl(_ENetPeer* peer, Connection& connection, const uint8_t* data, size_t length);
    void Queue(uint8_t id, const Connection& connection);
    void SendControl(_ENetPeer* peer, const BitStream& stream);
    _ENetPeer* FindAccepted(const SystemAddress& address) const;
    Connection* ConnectionOf(_ENetPeer* peer);
    void Forget(_ENetPeer* peer);

    _ENetHost* m_Host = nullptr;
    uint32_t m_MaxConnections = 0;
    uint64_t m_Guid = 0;
    std::string m_IncomingPassword;
    bool m_OccasionalPing = false;
    uint32_t m_ConnectAttempts = 12;
    uint32_t m_ConnectIntervalMs = 500;
    std::deque<NetPacket> m_Queue;
    std::unordered_map<_ENetPeer*, Connection*> m_Connections;
    struct Registered
    {
        RPCFunction function;
        void* userData;
    };
    std::unordered_map<std::string, Registered> m_RPCs;
    Registered m_DefaultRPC{nullptr, nullptr};
};

namespace NetKit
{
// Milliseconds since an arbitrary start, monotonic.
uint64_t GetTimeMS();
// Sleep(0) yields.
void Sleep(uint32_t ms);
// The dotted IPv4 address of a host name, or empty.
std::string HostNameToIP(const char* name);
} // namespace NetKit

/*
 * Carries messages and RPCs over one ENet host, with a GUID and password handshake on top of
 * ENet's own connect. Service passes ENet's events to HandleEvent, which moves each Connection
 * through its states and queues packets that Receive hands out one per call. Application data
 * flows only on connections in kAccepted. Punch datagrams bypass ENet's protocol: a hook on the
 * host picks them out and puts them in the same queue. Startup comes first, and the owner must
 * keep calling Receive or Service, since connections advance only when the socket is read.
 */
#include "Platform/NetKit/NetPeer.h"

#include <enet/enet.h>
#include <netdb.h>
#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "Platform/NetKit/StringCompressor.h"

namespace
{
// Channels by reliability; the control packets of the connection handshake have their own.
enum : uint8_t
{
    kChannelUnreliable = 0,
    kChannelReliable = 1,
    kChannelOrdered = 2,
    kChannelControl = 3,
    kChannelCount = 4,
};

// Control packets (channel 3): hello (client: u64 GUID, u8 password length, password), accept
// (server: u64 GUID) and refuse (server: u8 the kit message, 18 or 23).
enum : uint8_t
{
    kControlHello = 1,
    kControlAccept = 2,
    kControlRefuse = 3,
};

// The data of ENet's disconnect command: a close by the application, against 0 for a time-out.
constexpr enet_uint32 kGracefulClose = 1;
constexpr size_t kSpareENetPeers = 4;

void InitializeENetOnce()
{
    // ENet's set-up is global to the process, so it runs once however many peers are constructed,
    // and is undone at exit.
    static std::once_flag once;
    std::call_once(once, [] {
        enet_initialize();
        atexit(enet_deinitialize);
    });
}

// ENet keeps the host in network byte order but the port in host order, so only the host is
// swapped.
SystemAddress FromENet(const ENetAddress& address)
{
    SystemAddress result;
    result.ip = ntohl(address.host);
    result.port = address.port;
    return result;
}

// A punch datagram: these four bytes, u8 kind, u64 GUID. ENet's own datagrams start with a peer
// ID whose top bits are flags, never this.
constexpr uint8_t kPunchMagic[4] = {0xFF, 'V', 'N', 'P'};
constexpr size_t kPunchDatagramSize = NetPeer::kPunchDatagramSize;
static_assert(kPunchDatagramSize == sizeof kPunchMagic + 1 + 8, "magic, kind, GUID");

// ENet hands its hook nothing but the host, so this map leads back to the NetPeer that owns it.
// The mutex guards the map alone, not the peers in it.
std::mutex g_InterceptMutex;
std::unordered_map<ENetHost*, NetPeer*> g_PeersByHost;

uint64_t NewGuid()
{
    // Two 32-bit draws fill the upper and lower half; the clock is mixed into the value as well,
    // so it does not rest on the random device alone.
    std::random_device device;
    return (uint64_t(device()) << 32) ^ uint64_t(device()) ^ uint64_t(NetKit::GetTimeMS());
}
} // namespace

// What this side knows of one ENet peer. m_Connections holds these as owning pointers, freed in
// Forget, CloseConnection and Shutdown. An outgoing one goes from kConnecting through
// kAwaitingAccept to kAccepted, an incoming one from kAwaitingHello to kAccepted; a refusal leads
// to kClosed on either side.
struct NetPeer::Connection
{
    enum State
    {
        kConnecting,   // outgoing, before ENet's connect
        kAwaitingHello, // incoming, before the client's hello
        kAwaitingAccept, // outgoing, hello sent
        kAccepted,
        kClosed,        // refused or closed here: its disconnect says nothing
    };
    SystemAddress address;
    uint64_t guid = 0;
    bool outgoing = false;
    State state = kConnecting;
    std::string password;
};

NetPeer::NetPeer()
{
    InitializeENetOnce();
    m_Guid = NewGuid();
}

// Called by ENet for each datagram before it parses it. Returning 0 leaves the datagram to ENet,
// returning 1 tells ENet that it has been dealt with. Both the exact length of 13 and the four
// magic bytes must match.
int InterceptPunchDatagram(ENetHost* host, void* event)
{
    (void)event;
    if (host->receivedDataLength != kPunchDatagramSize || std::memcmp(host->receivedData, kPunchMagic, sizeof kPunchMagic) != 0)
        return 0;
    NetPeer* self = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_InterceptMutex);
        auto it = g_PeersByHost.find(host);
        if (it != g_PeersByHost.end())
            self = it->second;
    }
    // A punch datagram whose host has no owner in the map is still kept from ENet, which could
    // make nothing of it.
    if (!self)
        return 1;
    NetPacket packet;
    packet.systemAddress = FromENet(host->receivedAddress);
    // Past the magic, bytes[0] is the kind and bytes[1] to bytes[8] are the GUID, highest byte
    // first.
    const uint8_t* bytes = host->receivedData + sizeof kPunchMagic;
    uint64_t guid = 0;
    for (int i = 1; i <= 8; ++i)
        guid = (guid << 8) | bytes[i];
    packet.guid = guid;
    packet.data.assign({uint8_t(kNetNatPunchDatagram), bytes[0]});
    // The queued packet has ten bytes: the id, the kind and the GUID as it came. The same GUID is
    // in packet.guid, already decoded.
    packet.data.insert(packet.data.end(), bytes + 1, bytes + 9);
    self->m_Queue.push_back(std::move(packet));
    return 1;
}

namespace
{
int ENET_CALLBACK InterceptCallback(ENetHost* host, ENetEvent* event)
{
    return InterceptPunchDatagram(host, event);
}
} // namespace

// The GUID goes out highest byte first whatever the machine's byte order: i = 0 shifts by 56 and
// fills bytes[5], i = 7 shifts by 0 and fills bytes[12]. The reader in InterceptPunchDatagram must
// match this layout.
void NetPeer::WritePunchDatagram(uint8_t (&bytes)[kPunchDatagramSize], uint8_t kind, uint64_t guid)
{
    std::memcpy(bytes, kPunchMagic, sizeof kPunchMagic);
    bytes[4] = kind;
    for (int i = 0; i < 8; ++i)
        bytes[5 + i] = uint8_t(guid >> (56 - 8 * i));
}

// Sends through the ENet host's own socket, so a NAT on the way sees the same local port as for
// the connections. A separate socket would open a mapping of no use to them.
bool NetPeer::SendPunchDatagram(const SystemAddress& address, uint8_t kind)
{
    if (!m_Host || address.IsUnassigned())
        return false;
    uint8_t bytes[kPunchDatagramSize];
    WritePunchDatagram(bytes, kind, m_Guid);
    ENetAddress to;
    to.host = htonl(address.ip);
    to.port = address.port;
    ENetBuffer buffer;
    buffer.data = bytes;
    buffer.dataLength = sizeof bytes;
    return enet_socket_send(m_Host->socket, &to, &buffer, 1) == int(sizeof bytes);
}

NetPeer::~NetPeer()
{
    Shutdown(0);
}

// A second call while running returns true and changes nothing, not even the port or the limit.
// The second parameter is ignored.
bool NetPeer::Startup(uint32_t maxConnections, uint32_t, uint16_t port)
{
    if (m_Host)
        return true;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Spare ENet peers beyond the limit, so connections over it, and refused ones still closing,
    // can be told why.
    m_Host = enet_host_create(&address, size_t(maxConnections) + kSpareENetPeers, kChannelCount, 0, 0);
    if (!m_Host)
        return false;
    {
        std::lock_guard<std::mutex> lock(g_InterceptMutex);
        g_PeersByHost[m_Host] = this;
    }
    // Set after the map entry, so the hook finds its owner from the first datagram on.
    m_Host->intercept = &InterceptCallback;
    m_MaxConnections = maxConnections;
    return true;
}

// With blockMs of 0 each peer gets one disconnect notice and nothing is awaited. Otherwise the
// loop services ENet until each peer's disconnect is confirmed or the time is up. Packets still
// queued for the application are dropped either way.
void NetPeer::Shutdown(uint32_t blockMs)
{
    if (!m_Host)
        return;
    for (auto& entry : m_Connections)
    {
        if (blockMs == 0)
            enet_peer_disconnect_now(entry.first, kGracefulClose);
        else
            enet_peer_disconnect(entry.first, kGracefulClose);
        entry.second->state = Connection::kClosed;
    }
    if (blockMs > 0)
    {
        const uint64_t deadline = NetKit::GetTimeMS() + blockMs;
        ENetEvent event;
        while (!m_Connections.empty() && NetKit::GetTimeMS() < deadline)
        {
            if (enet_host_service(m_Host, &event, 1) <= 0)
                continue;
            // Data arriving during the close is no longer delivered, but the packet still belongs
            // to the receiver and must be freed.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                Forget(event.peer);
        }
    }
    enet_host_flush(m_Host);
    // Frees the connections whose disconnect was not confirmed, and with blockMs of 0 all of them.
    for (auto& entry : m_Connections)
        delete entry.second;
    m_Connections.clear();
    {
        std::lock_guard<std::mutex> lock(g_InterceptMutex);
        // Must come before the host is destroyed: a later host may be given the same address and
        // would be taken for this one.
        g_PeersByHost.erase(m_Host);
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Queue.clear();
    m_MaxConnections = 0;
}

// True means only that an attempt is under way or the connection exists. The outcome comes later
// as a packet: accepted, refused with a reason, or attempt failed.
bool NetPeer::Connect(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength)
{
    if (!m_Host || !host)
        return false;
    ENetAddress address;
    if (enet_address_set_host(&address, host) != 0)
        return false;
    address.port = port;
    const SystemAddress target = FromENet(address);
    for (auto& entry : m_Connections)
    {
        // A second call for the same target starts no second connection. An accepted one is
        // reported as already connected, one still in progress stays silent. Closed ones are
        // skipped, so a new attempt can follow a refusal at once.
        if (entry.second->address == target && entry.second->state != Connection::kClosed)
        {
            if (entry.second->state == Connection::kAccepted)
                Queue(kNetAlreadyConnected, *entry.second);
            return true;
        }
    }
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (!peer)
        return false;
    // ENet gets one time limit for the whole attempt: 6 attempts at 500 ms make 3000 ms, used as
    // both minimum and maximum.
    const enet_uint32 timeout = m_ConnectAttempts * m_ConnectIntervalMs;
    enet_peer_timeout(peer, 1, timeout, timeout);
    Connection* connection = new Connection;
    connection->address = target;
    connection->outgoing = true;
    // Cut to 255 bytes because the hello carries the length in a single byte.
    connection->password.assign(reinterpret_cast<const char*>(password), password ? (passwordLength > 255 ? 255 : passwordLength) : 0);
    m_Connections[peer] = connection;
    // Puts the connect request on the wire now instead of at the next Service.
    enet_host_flush(m_Host);
    return true;
}

void NetPeer::SetConnectAttempts(uint32_t attempts, uint32_t intervalMs)
{
    // Zero becomes 1 in both, because ENet reads a time-out of 0 as a wish for its own defaults.
    m_ConnectAttempts = attempts > 0 ? attempts : 1;
    m_ConnectIntervalMs = intervalMs > 0 ? intervalMs : 1;
}

// The application on this side gets no packet about the close. With notify the other side is told
// at once; without it the ENet peer is simply reset, and the other side finds out by its own
// time-out.
void NetPeer::CloseConnection(const SystemAddress& address, bool notify)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->second->address != address)
            continue;
        if (notify)
            enet_peer_disconnect_now(it->first, kGracefulClose);
        else
            enet_peer_reset(it->first);
        delete it->second;
        m_Connections.erase(it);
        return;
    }
}

bool NetPeer::IsConnected(const SystemAddress& address) const
{
    return FindAccepted(address) != nullptr;
}

uint32_t NetPeer::GetConnectionCount() const
{
    uint32_t count = 0;
    for (const auto& entry : m_Connections)
        count += entry.second->state == Connection::kAccepted ? 1 : 0;
    return count;
}

SystemAddress NetPeer::GetInternalAddress() const
{
    SystemAddress address;
    if (!m_Host)
        return address;
    address.ip = 0x7F000001u;
    address.port = m_Host->address.port;
    return address;
}

void NetPeer::SetIncomingPassword(const uint8_t* password, uint32_t length)
{
    // The same limit as in Connect, so that a long password cut there still equals the one cut
    // here.
    if (length > 255)
        length = 255;
    m_IncomingPassword.assign(reinterpret_cast<const char*>(password), password ? length : 0);
}

bool NetPeer::IsIncomingPassword(const uint8_t* password, uint32_t length) const
{
    if (length != m_IncomingPassword.size())
        return false;
    // Gathers the differences of all bytes instead of stopping at the first, so the time taken
    // does not tell where a wrong password departs. With no password set only an empty one passes,
    // as the loop then has nothing to compare.
    uint8_t difference = 0;
    for (uint32_t i = 0; i < length; ++i)
        difference |= uint8_t(password[i] ^ uint8_t(m_IncomingPassword[i]));
    return difference == 0;
}

// The socket is read only once the queue is empty, so packets already taken in are handed out
// before new ones.
bool NetPeer::Receive(NetPacket& packet)
{
    if (m_Queue.empty() && m_Host)
        Service(0);
    return ReceiveQueued(packet);
}

// Never touches the network, so it also serves to collect messages queued locally.
bool NetPeer::ReceiveQueued(NetPacket& packet)
{
    if (m_Queue.empty())
        return false;
    packet = std::move(m_Queue.front());
    m_Queue.pop_front();
    return true;
}

void NetPeer::Service(uint32_t timeoutMs)
{
    ENetEvent event;
    if (!m_Host || enet_host_service(m_Host, &event, timeoutMs) <= 0)
        return;
    // The rest of what that pass read is dispatched without another read of the socket.
    do
    {
        HandleEvent(&event);
    } while (m_Host && enet_host_check_events(m_Host, &event) > 0);
}

NetPeer::Connection* NetPeer::ConnectionOf(ENetPeer* peer)
{
    auto it = m_Connections.find(peer);
    return it == m_Connections.end() ? nullptr : it->second;
}

// Frees the Connection, so references to it end here. HandleEvent therefore queues its message
// first.
void NetPeer::Forget(ENetPeer* peer)
{
    auto it = m_Connections.find(peer);
    if (it == m_Connections.end())
        return;
    delete it->second;
    m_Connections.erase(it);
}

void NetPeer::Queue(uint8_t id, const Connection& connection)
{
    NetPacket packet;
    packet.systemAddress = connection.address;
    packet.guid = connection.guid;
    packet.data.push_back(id);
    m_Queue.push_back(std::move(packet));
}

void NetPeer::SendControl(ENetPeer* peer, const BitStream& stream)
{
    ENetPacket* packet = enet_packet_create(stream.GetData(), size_t(stream.GetNumberOfBytesUsed()), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet once the send succeeds; on failure it is still ours to free.
    if (enet_peer_send(peer, kChannelControl, packet) != 0)
        enet_packet_destroy(packet);
    // Handshake packets go out at once rather than waiting for the next Service.
    enet_host_flush(m_Host);
}

void NetPeer::HandleEvent(void* raw)
{
    ENetEvent& event = *static_cast<ENetEvent*>(raw);
    Connection* connection = ConnectionOf(event.peer);
    switch (event.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
        {
            // Connect stores its Connection before ENet reports anything, so an unknown peer is an
            // incoming one. The application is not told until its hello has been accepted.
            if (!connection)
            {
                connection = new Connection;
                connection->address = FromENet(event.peer->address);
                connection->state = Connection::kAwaitingHello;
                m_Connections[event.peer] = connection;
                return;
            }
            if (connection->state != Connection::kConnecting)
                return;
            BitStream hello;
            hello.WriteU8(kControlHello);
            hello.WriteU64(m_Guid);
            // Fits in a byte because Connect cut the password to 255.
            hello.WriteU8(uint8_t(connection->password.size()));
            if (!connection->password.empty())
                hello.Write(connection->password.data(), uint32_t(connection->password.size()));
            connection->state = Connection::kAwaitingAccept;
            SendControl(event.peer, hello);
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            if (connection)
            {
                // The control channel is never passed to the application. Data on the other
                // channels counts only after acceptance, so what a peer sends before its hello has
                // been accepted is dropped.
                if (event.channelID == kChannelControl)
                    HandleControl(event.peer, *connection, event.packet->data, event.packet->dataLength);
                else if (connection->state == Connection::kAccepted && event.packet->dataLength > 0)
                {
                    NetPacket packet;
                    packet.systemAddress = connection->address;
                    packet.guid = connection->guid;
                    packet.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                    m_Queue.push_back(std::move(packet));
                }
            }
            // Freed in every case, even for an unknown peer; the queue holds its own copy of the
            // bytes.
            enet_packet_destroy(event.packet);
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            if (!connection)
                return;
            // Only what the application knows of is reported: the end of an accepted connection,
            // or an attempt of its own that failed. A connection in kClosed has had its message
            // already, and an incoming one that never got through was never announced.
            if (connection->state == Connection::kAccepted)
                Queue(event.data == kGracefulClose ? kNetDisconnectionNotification : kNetConnectionLost, *connection);
            else if (connection->outgoing && connection->state != Connection::kClosed)
                Queue(kNetConnectionAttemptFailed, *connection);
            Forget(event.peer);
            return;
        }
        default:
            return;
    }
}

// Each kind is valid in a single state, so a repeated hello, or an accept nobody waits for, is
// ignored. A truncated hello or accept changes no state.
void NetPeer::HandleControl(ENetPeer* peer, Connection& connection, const uint8_t* data, size_t length)
{
    BitStream stream(data, length);
    uint8_t kind = 0;
    if (!stream.ReadU8(kind))
        return;
    if (kind == kControlHello && !connection.outgoing && connection.state == Connection::kAwaitingHello)
    {
        uint64_t guid = 0;
        uint8_t passwordLength = 0;
        std::string password;
        if (!stream.ReadU64(guid) || !stream.ReadU8(passwordLength))
            return;
        password.resize(passwordLength);
        if (passwordLength > 0 && !stream.Read(&password[0], passwordLength))
            return;
        connection.guid = guid;
        // Counts accepted incoming connections without the present one, which is still awaiting
        // its hello. With a limit of 2, two accepted ones make the third be refused, while
        // outgoing connections take no place.
        uint32_t incoming = 0;
        for (const auto& entry : m_Connections)
            incoming += (!entry.second->outgoing && entry.second->state == Connection::kAccepted) ? 1 : 0;
        uint8_t refusal = 0;
        // The password is checked first, so a wrong one is reported as such even when the server
        // is full.
        if (!IsIncomingPassword(reinterpret_cast<const uint8_t*>(password.data()), uint32_t(password.size())))
            refusal = kNetInvalidPassword;
        else if (incoming >= m_MaxConnections)
            refusal = kNetNoFreeIncomingConnections;
        BitStream answer;
        if (refusal)
        {
            answer.WriteU8(kControlRefuse);
            answer.WriteU8(refusal);
            connection.state = Connection::kClosed;
            SendControl(peer, answer);
            // Waits until the refusal has been delivered before closing; an immediate disconnect
            // could discard it. The state is already kClosed, so the disconnect that follows
            // queues nothing.
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        answer.WriteU8(kControlAccept);
        answer.WriteU64(m_Guid);
        connection.state = Connection::kAccepted;
        SendControl(peer, answer);
        Queue(kNetNewIncomingConnection, connection);
        return;
    }
    if (!connection.outgoing || connection.state != Connection::kAwaitingAccept)
        return;
    if (kind == kControlAccept)
    {
        uint64_t guid = 0;
        if (!stream.ReadU64(guid))
            return;
        connection.guid = guid;
        connection.state = Connection::kAccepted;
        // The attempt's short time-out gives way to ENet's defaults.
        enet_peer_timeout(peer, 0, 0, 0);
        Queue(kNetConnectionRequestAccepted, connection);
    }
    else if (kind == kControlRefuse)
    {
        uint8_t reason = 0;
        // Only the two known reasons are passed on. Any other byte, or none, becomes a failed
        // attempt, so a server cannot make the client queue an arbitrary message id.
        if (!stream.ReadU8(reason) || (reason != kNetInvalidPassword && reason != kNetNoFreeIncomingConnections))
            reason = kNetConnectionAttemptFailed;
        connection.state = Connection::kClosed;
        Queue(reason, connection);
    }
}

ENetPeer* NetPeer::FindAccepted(const SystemAddress& address) const
{
    for (const auto& entry : m_Connections)
        if (entry.second->state == Connection::kAccepted && entry.second->address == address)
            return entry.first;
    return nullptr;
}

// Priority and ordering channel are ignored; reliability alone picks the ENet channel and flags.
// True means that at least one connection took the packet, not that it arrived.
bool NetPeer::Send(const uint8_t* data, uint32_t length, NetPriority, NetReliability reliability, uint8_t,
                   const SystemAddress& address, bool broadcast)
{
    if (!m_Host || !data || length == 0)
        return false;
    uint8_t channel = kChannelOrdered;
    enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
    if (reliability == kNetUnreliableSequenced)
    {
        channel = kChannelUnreliable;
        flags = 0;
    }
    else if (reliability == kNetReliable)
        channel = kChannelReliable;
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (!packet)
        return false;
    bool sent = false;
    for (const auto& entry : m_Connections)
    {
        if (entry.second->state != Connection::kAccepted)
            continue;
        // With broadcast the address is the one left out, otherwise the only one served. A
        // broadcast to the unassigned address thus leaves nobody out.
        if (broadcast ? entry.second->address == address : entry.second->address != address)
            continue;
        sent |= enet_peer_send(entry.first, channel, packet) == 0;
    }
    // One packet is shared by all receivers, and ENet counts a reference for each. With none it
    // was never taken over and must be freed here; otherwise ENet frees it after the last use.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    if (sent && !m_FlushDeferred)
        enet_host_flush(m_Host);
    return sent;
}

void NetPeer::Flush()
{
    if (m_Host)
        enet_host_flush(m_Host);
}

// Registering a name again replaces its function and user data.
void NetPeer::RegisterRPC(const char* name, RPCFunction function, void* userData)
{
    m_RPCs[name] = Registered{function, userData};
}

// Layout: optionally the timestamp id and a u64, then the RPC id, the compressed name, the u32
// size of the parameters in bits, and the parameters. HandleRPCPacket reads the same order, so the
// two must change together.
bool NetPeer::WriteRPC(BitStream& output, const char* name, const BitStream* parameters, const uint64_t* timestamp)
{
    if (!name || !*name || strlen(name) > 255)
        return false;
    if (timestamp)
    {
        output.WriteU8(kNetTimestamp);
        output.WriteU64(*timestamp);
    }
    output.WriteU8(kNetRPC);
    StringCompressor::EncodeString(name, 255, output);
    // Counted in bits because a stream may end inside a byte: 13 bits of parameters arrive as 13,
    // not 16.
    const uint64_t bits = parameters ? parameters->GetNumberOfBitsUsed() : 0;
    if (bits > 0xFFFFFFFFu)
        return false;
    output.WriteU32(uint32_t(bits));
    if (parameters)
        output.WriteStream(*parameters);
    return true;
}

bool NetPeer::RPC(const char* name, const BitStream* parameters, NetPriority priority, NetReliability reliability,
                  uint8_t orderingChannel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp)
{
    BitStream stream;
    if (!WriteRPC(stream, name, parameters, timestamp))
        return false;
    return Send(stream, priority, reliability, orderingChannel, address, broadcast);
}

// Returns null once the function has been called, or else a text saying why it was not. The packet
// is checked in full before anything is called.
const char* NetPeer::HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender)
{
    BitStream stream = BitStream::Borrowing(data, length);
    uint8_t id = 0;
    uint64_t timestamp = 0;
    if (!stream.ReadU8(id))
        return "Empty RPC packet";
    // A timestamp stands ahead of the real id, so the id is read a second time after it.
    if (id == kNetTimestamp && (!stream.ReadU64(timestamp) || !stream.ReadU8(id)))
        return "Truncated RPC timestamp";
    if (id != kNetRPC)
        return "Not an RPC packet";
    std::string name;
    if (!StringCompressor::DecodeString(name, 255, stream))
        return "Malformed RPC function name";
    uint32_t bits = 0;
    // Bounds the claimed size by what the packet really holds before any buffer is sized from it.
    if (!stream.ReadU32(bits) || bits > stream.GetNumberOfUnreadBits())
        return "RPC parameters run past the end of the packet";
    auto it = m_RPCs.find(name);
    // An unknown name goes to the default function when one is set; parameters.name still tells
    // which was meant.
    const Registered* target = it != m_RPCs.end() ? &it->second : m_DefaultRPC.function ? &m_DefaultRPC : nullptr;
    if (!target)
        return "Unregistered RPC function";
    // The parameters start anywhere in a byte: they are realigned, on the stack when they are small.
    const size_t inputBytes = (size_t(bits) + 7) / 8;
    // Up to 2048 bits fit here. The size is rounded up to whole bytes, so 13 bits take (13 + 7) /
    // 8 = 2.
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* input = small;
    if (inputBytes > sizeof small)
    {
        large.resize(inputBytes);
        input = large.data();
    }
    if (bits > 0)
        stream.ReadBits(input, bits, false);
    // The name and input point into locals of this call, so the function must copy what it wants
    // to keep.
    RPCParameters parameters{name.c_str(), input, bits, sender, timestamp, this, target->userData};
    target->function(&parameters);
    return nullptr;
}

namespace NetKit
{
uint64_t GetTimeMS()
{
    using namespace std::chrono;
    // A steady clock never jumps when the system time is set, which the deadlines rely on. The
    // value is no time of day; only differences mean something.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(uint32_t ms)
{
    // Zero gives up the rest of the time slice without a set pause.
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string HostNameToIP(const char* name)
{
    if (!name || !*name)
        return std::string();
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    // Limits the results to IPv4, which makes the cast to sockaddr_in below valid. The first
    // result is used, and a name that does not resolve gives an empty string.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result)
        return std::string();
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof(text));
    freeaddrinfo(result);
    return text;
}
} // namespace NetKit

/*
 * Works out what kind of NAT a client is behind from which datagrams reach it. On the client,
 * DetectNATType sends the request and resets the state, Handle records the answer, the probes and
 * the mapping, and Decide turns them into a type that Finish queues on the peer. On the server,
 * Update answers requests over the connection, sends the probes from two plain UDP sockets, then
 * drains mapping requests from one of them. Neither side has a thread here: both advance only
 * while their owner keeps calling Update and, on the client, Handle.
 */
#include "Platform/NetKit/NatTypeDetection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>

namespace
{
enum : uint8_t
{
    kProbeFromOtherAddress = 2,
    kProbeFromOtherPort = 3,
    kMappingRequest = 5,
};

constexpr uint8_t kNone = 0, kFullCone = 1, kAddressRestricted = 2, kPortRestricted = 3, kSymmetric = 4;

// Port 0 lets the system pick a free port, and a null dotted leaves the zeroed address, which
// binds to all interfaces. The socket must not block, because the server's Update reads it until
// recvfrom has nothing left.
int OpenUdp(const char* dotted)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if ((dotted && inet_pton(AF_INET, dotted, &address.sin_addr) != 1) ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || fcntl(fd, F_SETFL, O_NONBLOCK) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}
} // namespace

bool IsOwnInterfaceAddress(uint32_t ip)
{
    if ((ip >> 24) == 127)
        return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            found = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr) == ip;
    freeifaddrs(list);
    return found;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& server)
{
    if (!m_Peer || !m_Peer->IsConnected(server))
        return false;
    const uint8_t request = kNetNatTypeRequest;
    if (!m_Peer->Send(&request, 1, kNetHighPriority, kNetReliableOrdered, 0, server, false))
        return false;
    WaitForAnswerFrom(server);
    return true;
}

void NatTypeDetectionClient::WaitForAnswerFrom(const SystemAddress& server)
{
    m_Running = true;
    m_Answered = false;
    m_Server = server;
    m_Seen = m_OtherPort = m_OtherPortMapping = SystemAddress();
    m_ProbeFromOtherAddress = m_ProbeFromOtherPort = false;
}

bool NatTypeDetectionClient::Handle(const NetPacket& packet)
{
    if (!m_Peer || !m_Running || packet.data.empty())
        return false;
    const uint8_t id = packet.data[0];
    // Ten bytes are the id, the kind and an 8-byte token, which the server puts where a peer's own
    // punch datagram has its GUID.
    if (id == kNetNatPunchDatagram)
    {
        // Only probes that carry the token of the server's answer count.
        if (!m_Answered || packet.length() != 10 || packet.guid != m_Token)
            return false;
        // The sender's address must fit the kind, so kind 2 from the server's own address sets
        // nothing. With the right token the packet is used up all the same.
        if (packet.data[1] == kProbeFromOtherAddress && packet.systemAddress.ip != m_Server.ip)
            m_ProbeFromOtherAddress = true;
        else if (packet.data[1] == kProbeFromOtherPort && packet.systemAddress.ip == m_Server.ip && packet.systemAddress.port != m_Server.port)
            m_ProbeFromOtherPort = true;
        Decide(false);
        return true;
    }
    if ((id != kNetNatTypeSeenAddress && id != kNetNatTypeOtherPortMapping) || packet.systemAddress != m_Server)
        return false;
    BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBits(8);
    if (id == kNetNatTypeOtherPortMapping)
    {
        SystemAddress mapping;
        if (m_Answered && stream.ReadAddress(mapping))
            m_OtherPortMapping = mapping;
        return true;
    }
    uint64_t token = 0;
    SystemAddress seen, otherPort;
    // A repeated or truncated answer is used up without effect; the first complete one fixes the
    // token.
    if (m_Answered || !stream.ReadU64(token) || !stream.ReadAddress(seen) || !stream.ReadAddress(otherPort))
        return true;
    m_Answered = true;
    m_Token = token;
    m_Seen = seen;
    m_OtherPort = otherPort;
    // With a wait of 500 and an answer at 10000 the deadline is 10500: Update at 10499 still
    // waits, at 10500 it decides.
    m_Deadline = NetKit::GetTimeMS() + m_ProbeWaitMs;
    // Makes a NAT show which mapping it uses towards the second socket. A client that sees its own
    // address needs no such test, as Decide settles it just below.
    if (!(seen.port == m_Peer->GetInternalAddress().port && IsOwnInterfaceAddress(seen.ip)))
        m_Peer->SendPunchDatagram(otherPort, kMappingRequest);
    Decide(false);
    return true;
}

void NatTypeDetectionClient::Update()
{
    Decide(true);
}

void NatTypeDetectionClient::Decide(bool mayWaitOut)
{
    if (!m_Peer || !m_Running || !m_Answered)
        return;
    if (m_Seen.port == m_Peer->GetInternalAddress().port && IsOwnInterfaceAddress(m_Seen.ip))
        return Finish(kNone);
    if (m_ProbeFromOtherAddress)
        return Finish(kFullCone);
    // A missing probe proves nothing before the deadline, and the one from the other address may
    // still follow the one from the other port. Handle passes false and so stops here; only Update
    // can end the wait.
    if (!mayWaitOut || NetKit::GetTimeMS() < m_Deadline)
        return;
    if (m_ProbeFromOtherPort)
        return Finish(kAddressRestricted);
    // A seen port of 40000 and a mapping of 40001 mean the NAT maps each destination separately.
    // With no mapping reported the type falls through to port restricted.
    if (!m_OtherPortMapping.IsUnassigned() && m_OtherPortMapping != m_Seen)
        return Finish(kSymmetric);
    Finish(kPortRestricted);
}

void NatTypeDetectionClient::Finish(uint8_t type)
{
    // From here on Handle returns false, so the queued result is left to the caller.
    m_Running = false;
    NetPacket packet;
    packet.systemAddress = m_Server;
    packet.data = {uint8_t(kNetNatTypeDetectionResult), type};
    m_Peer->QueueMessage(std::move(packet));
}

NatTypeDetectionServer::~NatTypeDetectionServer()
{
    for (int fd : {m_OtherPortSocket, m_OtherAddressSocket})
        if (fd >= 0)
            close(fd);
}

bool NatTypeDetectionServer::Start(uint16_t port, const char* otherAddress)
{
    if (!m_Peer.Startup(32, 0, port))
        return false;
    // Without this socket Start fails. A failed other-address socket stays at -1, for which
    // SendProbe does nothing.
    m_OtherPortSocket = OpenUdp(nullptr);
    m_OtherPort = m_OtherPortSocket >= 0 ? PortOf(m_OtherPortSocket) : 0;
    if (otherAddress)
        m_OtherAddressSocket = OpenUdp(otherAddress);
    return m_OtherPortSocket >= 0;
}

void NatTypeDetectionServer::SendProbe(int socket, const SystemAddress& to, uint8_t kind, uint64_t token)
{
    if (socket < 0)
        return;
    uint8_t bytes[NetPeer::kPunchDatagramSize];
    NetPeer::WritePunchDatagram(bytes, kind, token);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.ip);
    address.sin_port = htons(to.port);
    sendto(socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

void NatTypeDetectionServer::Update()
{
    NetPacket packet;
    while (m_Peer.Receive(packet))
    {
        if (packet.data.empty())
            continue;
        if (packet.data[0] == kNetDisconnectionNotification || packet.data[0] == kNetConnectionLost)
        {
            // Forgets the client, so a later mapping request with its GUID finds no connection to
            // answer on.
            m_Asked.erase(std::remove_if(m_Asked.begin(), m_Asked.end(), [&](const Asked& a) { return a.address == packet.systemAddress; }),
                          m_Asked.end());
            continue;
        }
        if (packet.data[0] != kNetNatTypeRequest)
            continue;
        static thread_local std::mt19937_64 random{std::random_device{}()};
        // Drawn anew for each request, so a probe left over from an earlier one does not match.
        const uint64_t token = random();
        SystemAddress otherPort = m_Peer.GetInternalAddress();
        otherPort.port = m_OtherPort;
        BitStream answer;
        answer.WriteU8(kNetNatTypeSeenAddress);
        answer.WriteU64(token);
        answer.WriteAddress(packet.systemAddress);
        answer.WriteAddress(otherPort);
        // Sent ahead of the probes, since the client turns down a probe that arrives before the
        // answer.
        m_Peer.Send(answer, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
        SendProbe(m_OtherAddressSocket, packet.systemAddress, kProbeFromOtherAddress, token);
        SendProbe(m_OtherPortSocket, packet.systemAddress, kProbeFromOtherPort, token);
        if (std::none_of(m_Asked.begin(), m_Asked.end(), [&](const Asked& a) { return a.address == packet.systemAddress; }))
            m_Asked.push_back(Asked{packet.guid, packet.systemAddress});
    }
    // Mapping requests on the other-port socket: the sender's GUID names the connection to answer on.
    for (;;)
    {
        uint8_t bytes[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(m_OtherPortSocket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
            break;
        if (got != ssize_t(NetPeer::kPunchDatagramSize) || bytes[0] != 0xFF || bytes[4] != kMappingRequest)
            continue;
        uint64_t guid = 0;
        // Bytes 5 to 12 hold the GUID, highest byte first, as WritePunchDatagram lays them out.
        for (int i = 5; i < 13; ++i)
            guid = (guid << 8) | bytes[i];
        auto asked = std::find_if(m_Asked.begin(), m_Asked.end(), [&](const Asked& a) { return a.guid == guid; });
        if (asked == m_Asked.end())
            continue;
        SystemAddress mapping;
        mapping.ip = ntohl(from.sin_addr.s_addr);
        mapping.port = ntohs(from.sin_port);
        BitStream answer;
        answer.WriteU8(kNetNatTypeOtherPortMapping);
        answer.WriteAddress(mapping);
        // Goes to the address of the connection and not to from, because the client takes a
        // mapping only from m_Server.
        m_Peer.Send(answer, kNetHighPriority, kNetReliableOrdered, 0, asked->address, false);
    }
}

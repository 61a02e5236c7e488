// NAT type detection against a detection server the client is connected to. The client asks
// (109); the server answers with the address it sees and the address of a second socket of its
// own on another port (110), and probes the seen address from that socket and from a third on
// another address (punch datagrams of kind 3 and 2 carrying the answer's token). The client
// sends a datagram to the second socket, whose mapping the server reports (111). Then: the seen
// address is the client's own, none (0); the probe from the other address arrived, full cone (1);
// only the one from the other port, address restricted (2); neither, and the other-port mapping
// differs from the seen one, symmetric (4); else port restricted (3). The type is queued on the
// peer as 108 and the type byte, from the server's address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/NetPeer.h"

class NatTypeDetectionClient
{
public:
    // How long to wait for the probes once the server has answered.
    explicit NatTypeDetectionClient(uint32_t probeWaitMs = 500) : m_ProbeWaitMs(probeWaitMs) {}

    void Attach(NetPeer& peer) { m_Peer = &peer; }
    void Detach()
    {
        m_Peer = nullptr;
        m_Running = false;
    }
    // Against a server this peer is connected to. False when nothing was sent.
    bool DetectNATType(const SystemAddress& server);
    // The state DetectNATType leaves once its request is sent; the packet fuzz target starts here
    // without a live connection.
    void WaitForAnswerFrom(const SystemAddress& server);
    // A packet from the peer: true when it was the detection's and is used up here.
    bool Handle(const NetPacket& packet);
    // Ends the detection once its wait is over.
    void Update();
    bool IsRunning() const { return m_Running; }
    bool IsAttached() const { return m_Peer != nullptr; }

private:
    // None and full cone are known at once; the others when the wait is over.
    void Decide(bool mayWaitOut);
    void Finish(uint8_t type);

    NetPeer* m_Peer = nullptr;
    uint32_t m_ProbeWaitMs;
    bool m_Running = false;
    bool m_Answered = false;
    SystemAddress m_Server;
    uint64_t m_Token = 0;
    SystemAddress m_Seen;
    SystemAddress m_OtherPort;
    SystemAddress m_OtherPortMapping;
    bool m_ProbeFromOtherAddress = false;
    bool m_ProbeFromOtherPort = false;
    uint64_t m_Deadline = 0;
};

// The detection server: a kit peer on its port, a second socket on another port of the same
// address and a third on otherAddress (another address of this machine; without one no probe
// shows a full cone).
class NatTypeDetectionServer
{
public:
    ~NatTypeDetectionServer();
    bool Start(uint16_t port, const char* otherAddress);
    uint16_t GetPort() const { return m_Peer.GetInternalAddress().port; }
    void Update();

private:
    struct Asked
    {
        uint64_t guid;
        SystemAddress address;
    };
    void SendProbe(int socket, const SystemAddress& to, uint8_t kind, uint64_t token);

    NetPeer m_Peer;
    int m_OtherPortSocket = -1;
    int m_OtherAddressSocket = -1;
    uint16_t m_OtherPort = 0;
    std::vector<Asked> m_Asked;
};

// Whether ip (host order) is an address of one of this machine's interfaces, loopback included.
bool IsOwnInterfaceAddress(uint32_t ip);

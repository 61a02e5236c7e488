/*
 * Runs one connection test at a time, from Start to Finish. Start connects the test's own peer to
 * the service, and Update polls that peer: the accepted connection leads to StartTest, which sends
 * the question, and a later message brings the answer. A blocked port or a NAT type comes back as
 * a message here, while a reachable port is told through ReachedFromOutside. m_Kind doubles as the
 * running flag: Finish sets it to none, and Update then only returns the stored result.
 */
#include "Runtime/Network/ConnectionTester.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
double WholeSeconds()
{
    // Rounded down, so the limit in Update falls between 60 and 61 real seconds after the start.
    return std::floor(GetRealtimeClockNow());
}
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& testerAddress)
    : m_Manager(manager), m_Address(testerAddress)
{
}

ConnectionTester::~ConnectionTester()
{
    // The detection client works on m_Peer, so it lets go before the peer is shut down.
    m_NatTypeDetection.Detach();
    m_Peer.Shutdown(0);
}

bool ConnectionTester::Start(int kind)
{
    // Set before connecting, because the failure path ends in Finish, which has to clear it again.
    m_Kind = kind;
    m_Result = kConnectionTestUndetermined;
    m_StartTime = WholeSeconds();
    const std::string host = m_Address.ToString(false);
    // Success here means only that the attempt is under way; whether the service accepted is
    // learned from a packet in Update.
    if (!m_Peer.Startup(1, 30, 0) || !m_Peer.Connect(host.c_str(), m_Address.port, nullptr, 0))
    {
        m_Manager.ErrorLog(FormatString("Failed to connect to connection tester at %s", m_Address.ToString().c_str()));
        Finish(kConnectionTestError);
        return false;
    }
    return true;
}

void ConnectionTester::Finish(int result)
{
    // Clearing the kind also ends the receive loop in Update, so messages still queued, such as a
    // disconnection, cannot replace the result.
    m_Result = result;
    m_Kind = kConnectionTestNone;
    m_Peer.Shutdown(200);
}

void ConnectionTester::ReachedFromOutside()
{
    // Ends the test from outside Update, whose next call returns this result without reading
    // packets.
    Finish(kConnectionTestPublicIPIsConnectable);
}

void ConnectionTester::StartTest()
{
    if (m_Kind == kConnectionTestNATType)
    {
        m_Manager.InfoLog("Starting NAT connection test.");
        m_NatTypeDetection.Attach(m_Peer);
        if (!m_NatTypeDetection.DetectNATType(m_Address))
            m_Manager.ErrorLog("Failed to start the NAT type detection.");
        return;
    }
    BitStream request;
    request.WriteU8(kNetworkConnectionTestRequest);
    // The port is that of the game's peer, not of m_Peer, since the game's port is the one to be
    // reached.
    request.WriteI32(int32_t(m_Manager.GetPort()));
    m_Peer.Send(request, kNetHighPriority, kNetReliable, 0, m_Address, false);
    m_Manager.InfoLog(FormatString("Connection Tester requesting test on external IP and port %d", int(m_Manager.GetPort())));
}

int ConnectionTester::Update()
{
    // A finished test has kind none, so its result cannot later turn into a time-out.
    if (m_Kind != kConnectionTestNone && WholeSeconds() - m_StartTime > 60.0)
    {
        LogString("Timeout during connection test");
        Finish(kConnectionTestError);
    }
    if (m_Kind == kConnectionTestNone || !m_Peer.IsActive())
        return m_Result;
    NetPacket packet;
    m_NatTypeDetection.Update();
    while (m_Kind != kConnectionTestNone && m_Peer.Receive(packet))
    {
        // The detection client sees each packet first; only what it does not take goes on to the
        // switch.
        if (m_NatTypeDetection.IsAttached() && m_NatTypeDetection.Handle(packet))
            continue;
        const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
        const std::string from = packet.systemAddress.ToString();
        switch (id)
        {
            case kNetConnectionRequestAccepted:
                StartTest();
                break;
            case kNetAlreadyConnected:
                m_Manager.InfoLog("Already connected to connection tester, attempting to trigger new test.");
                StartTest();
                break;
            case kNetConnectionAttemptFailed:
                m_Manager.InfoLog(FormatString("Failed to connect to connection tester at %s", from.c_str()));
                Finish(kConnectionTestError);
                break;
            case kNetNoFreeIncomingConnections:
                m_Manager.ErrorLog("The connection tester is not accepting new connections, test finished.");
                Finish(kConnectionTestError);
                break;
            case kNetDisconnectionNotification:
                m_Manager.InfoLog("Disconnected from connection tester.");
                Finish(kConnectionTestError);
                break;
            case kNetConnectionLost:
                m_Manager.ErrorLog("Lost connection to connection tester.");
                Finish(kConnectionTestError);
                break;
            case kNetConnectionBanned:
                m_Manager.InfoLog("The connection tester has banned this connection.");
                Finish(kConnectionTestError);
                break;
            case kNetNatTypeDetectionResult:
            {
                // Indexed by the type byte of the message, whose order differs from the enum's
                // values: 1 gives full cone (7), 4 gives symmetric (6).
                static const int kResults[] = {kConnectionTestPublicIPIsConnectable, kConnectionTestFullCone,
                                               kConnectionTestAddressRestrictedNAT, kConnectionTestPortRestrictedNAT,
                                               kConnectionTestSymmetricNAT};
                // A message without a type byte becomes -1 and takes the same error path as a type
                // of 5 or more.
                const int type = packet.data.size() >= 2 ? packet.data[1] : -1;
                if (type >= 0 && type < 5)
                    Finish(kResults[type]);
                else
                {
                    m_Manager.ErrorLog("Connection Tester returned invalid NAT type.");
                    Finish(kConnectionTestError);
                }
                break;
            }
            case kNetworkConnectionTestResult:
                Finish(kConnectionTestPublicIPPortBlocked);
                break;
            // An unknown message is logged and the test goes on waiting.
            default:
                m_Manager.InfoLog(FormatString("Received invalid message type %d from connection tester at %s", int(id), from.c_str()));
                break;
        }
    }
    return m_Result;
}

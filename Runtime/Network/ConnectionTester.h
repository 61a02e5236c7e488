// The connection tester: finds out whether this device can be reached from outside, or behind
// which kind of NAT it sits, with the help of a connection-tester service. A test owns a peer of
// its own; the network manager runs its update once per frame.
#pragma once

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/NetPeer.h"

class NetworkManager;

enum ConnectionTesterResult
{
    kConnectionTestError = -2,
    kConnectionTestUndetermined = -1,
    kConnectionTestPublicIPIsConnectable = 2,
    kConnectionTestPublicIPPortBlocked = 3,
    kConnectionTestPortRestrictedNAT = 5,
    kConnectionTestSymmetricNAT = 6,
    kConnectionTestFullCone = 7,
    kConnectionTestAddressRestrictedNAT = 8,
};

enum ConnectionTestKind
{
    kConnectionTestNone = 0,
    kConnectionTestNATType = 1,
    kConnectionTestReachability = 2,
};

class ConnectionTester
{
public:
    // testerAddress: the service; gamePort: the game peer's port the service tries to reach.
    ConnectionTester(NetworkManager& manager, const SystemAddress& testerAddress);
    ~ConnectionTester();

    // Starts a test of the kind (connecting the test's peer to the service); false when the peer
    // could not start or connect, with the result -2.
    bool Start(int kind);
    // Runs one frame of the test; the result.
    int Update();
    // The game's peer was reached by the service: the public address is reachable.
    void ReachedFromOutside();

    int GetResult() const { return m_Result; }
    int GetKind() const { return m_Kind; }
    const SystemAddress& GetAddress() const { return m_Address; }
    NetPeer& GetPeer() { return m_Peer; }

private:
    void StartTest();
    void Finish(int result);

    NetworkManager& m_Manager;
    NetPeer m_Peer;
    NatTypeDetectionClient m_NatTypeDetection;
    SystemAddress m_Address;
    int m_Result = kConnectionTestUndetermined;
    int m_Kind = kConnectionTestNone;
    double m_StartTime = 0.0;
};

// Tests of the connection tester against a small connection-tester service on 127.0.0.1: the
// results of a reachability test and of a NAT-type test, and the time-out.
#include <gtest/gtest.h>

#include "Platform/NetKit/NetKitTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Player/Time/TimeManager.h"

using NetworkTest::ManagerHolder;
using NetworkTest::UpdateUntil;

namespace
{
// The service: answers a reachability request by connecting back to the port asked about, or
// with message 254 (port blocked); a NAT-type request with the type it is set to; or nothing.
struct TesterService
{
    enum Mode
    {
        kConnectBack,
        kBlocked,
        kNatType,
        kSilent,
    };
    // Tells which type to report for kNatType; the other modes do not use it.
    explicit TesterService(Mode serviceMode, uint8_t type = 0) : mode(serviceMode), natType(type)
    {
        EXPECT_TRUE(peer.Startup(4, 0, 0));
    }
    SystemAddress Address() const { return peer.GetInternalAddress(); }
    // Drains the service's queue. Nothing else reads it, so a test has to call this between the
    // manager's updates or the service never answers.
    void Pump()
    {
        NetPacket packet;
        while (peer.Receive(packet))
        {
            // The silent service still takes its packets off the queue, so the client stays
            // connected but hears nothing.
            if (packet.data.empty() || mode == kSilent)
                continue;
            BitStream stream(packet.data.data(), packet.length());
            uint8_t id = 0;
            stream.ReadU8(id);
            int32_t port = 0;
            // The port is read only for a matching id, in the order StartTest writes them: one
            // byte, then 32 bits.
            if (id == kNetworkConnectionTestRequest && stream.ReadI32(port))
            {
                if (mode == kConnectBack)
                    peer.Connect("127.0.0.1", uint16_t(port), nullptr, 0);
                else
                {
                    // The id alone is the whole answer, as the tester reads no further byte of
                    // this message.
                    const uint8_t blocked = kNetworkConnectionTestResult;
                    peer.Send(&blocked, 1, kNetHighPriority, kNetReliable, 0, packet.systemAddress, false);
                }
            }
            else if (id == kNetNatTypeRequest)
            {
                // The type told at once, as a detection plug-in would queue it.
                const uint8_t answer[2] = {kNetNatTypeDetectionResult, natType};
                peer.Send(answer, 2, kNetHighPriority, kNetReliable, 0, packet.systemAddress, false);
            }
        }
    }
    Mode mode;
    uint8_t natType;
    NetPeer peer;
};

// Runs one whole test with a manager of its own and returns its result. If UpdateUntil gives up
// first, the result is still undetermined and the caller's comparison fails.
int RunTest(TesterService& service, bool natTest)
{
    ManagerHolder manager;
    manager->m_DebugLevel = -1;
    // The running server supplies the port that a reachability test asks about.
    EXPECT_EQ(manager->InitializeServer(2, 0), kNetworkNoError);
    manager->m_ConnectionTesterAddress = service.Address();
    // Undetermined straight after the start, because the connection and the answer need later
    // updates.
    EXPECT_EQ(manager->TestConnection(natTest, false), kConnectionTestUndetermined);
    NetworkManager* m = manager.manager;
    UpdateUntil({m}, [&] {
        // Pumped inside the condition, so the service gets its turn while the manager is being
        // updated.
        service.Pump();
        return m->GetLastTestResult() != kConnectionTestUndetermined;
    });
    return manager->GetLastTestResult();
}

TEST(ConnectionTester, ResultsOfTheReachabilityAndNATTypeTests)
{
    {
        // Connected back before any message of the service arrives.
        TesterService service(TesterService::kConnectBack);
        EXPECT_EQ(RunTest(service, false), kConnectionTestPublicIPIsConnectable);
    }
    {
        TesterService service(TesterService::kBlocked);
        EXPECT_EQ(RunTest(service, false), kConnectionTestPublicIPPortBlocked);
    }
    struct Case
    {
        uint8_t natType;
        int result;
    };
    // Plain numbers pin the values of the results as well as the mapping. Type 9 lies outside the
    // table of five and gives the error -2.
    for (const Case& c : {Case{0, 2}, Case{1, 7}, Case{2, 8}, Case{3, 5}, Case{4, 6}, Case{9, -2}})
    {
        TesterService service(TesterService::kNatType, c.natType);
        EXPECT_EQ(RunTest(service, true), c.result) << int(c.natType);
    }
}

TEST(ConnectionTester, TheNATTypeTestAgainstOurDetectionServerFindsNoNATOnThisMachine)
{
    NatTypeDetectionServer detection;
    // The detection server gets a second loopback address. With no NAT in between, the type found
    // is the one that maps to a connectable public address.
    ASSERT_TRUE(detection.Start(0, "127.0.0.2"));
    ManagerHolder manager;
    manager->m_DebugLevel = -1;
    ASSERT_EQ(manager->InitializeServer(2, 0), kNetworkNoError);
    manager->m_ConnectionTesterAddress.FromString("127.0.0.1", detection.GetPort());
    EXPECT_EQ(manager->TestConnection(true, false), kConnectionTestUndetermined);
    NetworkManager* m = manager.manager;
    // Asserted here, so a test that never ends is told apart from one with a wrong result.
    ASSERT_TRUE(UpdateUntil({m}, [&] {
        detection.Update();
        return m->GetLastTestResult() != kConnectionTestUndetermined;
    }));
    EXPECT_EQ(manager->GetLastTestResult(), kConnectionTestPublicIPIsConnectable);
}

// Global because the clock is set as a plain function pointer, which cannot carry a value of its
// own.
double g_Now = 0.0;
double FakeClock()
{
    return g_Now;
}

// Traces the limit through the rounding: the start at 100.2 counts as 100. At 160.9 the difference
// is 160 - 100 = 60, which is not over 60; at 161.0 it is 61, and the test ends.
TEST(ConnectionTester, ASilentServiceEndsTheTestAfterSixtySecondsForGood)
{
    TesterService service(TesterService::kSilent);
    ManagerHolder manager;
    manager->m_DebugLevel = -1;
    ASSERT_EQ(manager->InitializeServer(2, 0), kNetworkNoError);
    manager->m_ConnectionTesterAddress = service.Address();
    // Replaced before the test starts, so that the start time comes from the fake clock too.
    SetRealtimeClock(&FakeClock);
    g_Now = 100.2;
    manager->TestConnection(false, false);
    g_Now = 160.9;
    manager->NetworkUpdate();
    service.Pump();
    EXPECT_EQ(manager->GetLastTestResult(), kConnectionTestUndetermined);
    g_Now = 161.0;
    {
        // Captures only the update that has to log the time-out.
        TestConsoleCapture console;
        manager->NetworkUpdate();
        EXPECT_TRUE(console.Contains("Timeout during connection test"));
    }
    EXPECT_EQ(manager->GetLastTestResult(), kConnectionTestError);
    g_Now = 170.0;
    manager->NetworkUpdate();
    EXPECT_EQ(manager->GetLastTestResult(), kConnectionTestError);
    // Asking again gives the stored error; a newly started test would have read undetermined.
    EXPECT_EQ(manager->TestConnection(false, false), kConnectionTestError);
    // Puts the clock back, so that later tests in this process do not run on g_Now.
    SetRealtimeClock(nullptr);
}
} // namespace

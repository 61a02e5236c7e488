// NAT punch-through over our facilitator on 127.0.0.1: both sides told of each other punch and
// hear 74; an unknown target gives 69, a silent one 73, a lost facilitator 71; introductions
// from anyone but the facilitator and stray punch datagrams are ignored.
#include <gtest/gtest.h>

#include <functional>

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKitTestSupport.h"

namespace
{
using NetKitTest::Endpoint;

struct NatEndpoint
{
    Endpoint endpoint;
    NatPunchthroughClient nat{5, 20};
    bool usesNat = true;

    void Pump()
    {
        if (usesNat)
            nat.Update();
        NetPacket packet;
        while (endpoint.peer.Receive(packet))
            if (!usesNat || !nat.Handle(packet))
                endpoint.received.push_back(packet);
    }
    const NetPacket* Find(uint8_t id) const { return endpoint.Find(id); }
    NetPeer& Peer() { return endpoint.peer; }
};

class NatPunchthroughTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(facilitator.Start(0));
        facilitatorAddress.FromString("127.0.0.1", facilitator.GetPort());
        for (NatEndpoint* side : {&target, &asker})
        {
            ASSERT_TRUE(side->Peer().Startup(4, 0, 0));
            side->nat.Attach(side->Peer(), facilitatorAddress);
            ASSERT_TRUE(side->Peer().Connect("127.0.0.1", facilitator.GetPort(), nullptr, 0));
        }
        ASSERT_TRUE(Until([&] { return target.Find(kNetConnectionRequestAccepted) && asker.Find(kNetConnectionRequestAccepted); }));
    }
    bool Until(const std::function<bool()>& done, uint32_t timeoutMs = 5000)
    {
        const uint64_t deadline = NetKit::GetTimeMS() + timeoutMs;
        for (;;)
        {
            facilitator.Update();
            target.Pump();
            asker.Pump();
            if (done())
                return true;
            if (NetKit::GetTimeMS() > deadline)
                return false;
            NetKit::Sleep(1);
        }
    }
    NatFacilitator facilitator;
    SystemAddress facilitatorAddress;
    NatEndpoint target, asker;
};

TEST_F(NatPunchthroughTest, BothSidesPunchAndHearWhoTheOtherIs)
{
    ASSERT_TRUE(asker.nat.OpenNAT(target.Peer().GetGuid(), facilitatorAddress));
    ASSERT_TRUE(Until([&] { return target.Find(kNetNatPunchthroughSucceeded) && asker.Find(kNetNatPunchthroughSucceeded); }));
    const NetPacket& asked = *asker.Find(kNetNatPunchthroughSucceeded);
    EXPECT_EQ(asked.data, (std::vector<uint8_t>{kNetNatPunchthroughSucceeded, 1}));
    EXPECT_EQ(asked.systemAddress.port, target.endpoint.Port());
    EXPECT_EQ(asked.guid, target.Peer().GetGuid());
    const NetPacket& told = *target.Find(kNetNatPunchthroughSucceeded);
    EXPECT_EQ(told.data, (std::vector<uint8_t>{kNetNatPunchthroughSucceeded, 0}));
    EXPECT_EQ(told.systemAddress.port, asker.endpoint.Port());
    EXPECT_EQ(told.guid, asker.Peer().GetGuid());
    // The way is open: the asker connects to the target directly.
    ASSERT_TRUE(asker.Peer().Connect("127.0.0.1", target.endpoint.Port(), nullptr, 0));
    EXPECT_TRUE(Until([&] { return asker.Peer().IsConnected(asked.systemAddress); }));
    EXPECT_EQ(asker.nat.GetPunchCount(), 0u);
    EXPECT_EQ(asker.Find(kNetNatPunchDatagram), nullptr);
}

TEST_F(NatPunchthroughTest, AnUnknownTargetAndASilentOneFail)
{
    ASSERT_TRUE(asker.nat.OpenNAT(12345, facilitatorAddress));
    ASSERT_TRUE(Until([&] { return asker.Find(kNetNatTargetNotConnected) != nullptr; }));
    BitStream notConnected(asker.Find(kNetNatTargetNotConnected)->data.data(), asker.Find(kNetNatTargetNotConnected)->length());
    notConnected.IgnoreBits(8);
    uint64_t guid = 0;
    ASSERT_TRUE(notConnected.ReadU64(guid));
    EXPECT_EQ(guid, 12345u);

    // A target without the plug-in never answers the punch: the asker gives up with 73 and bit 1.
    target.usesNat = false;
    ASSERT_TRUE(asker.nat.OpenNAT(target.Peer().GetGuid(), facilitatorAddress));
    ASSERT_TRUE(Until([&] { return asker.Find(kNetNatPunchthroughFailed) != nullptr; }));
    const NetPacket& failed = *asker.Find(kNetNatPunchthroughFailed);
    BitStream stream(failed.data.data(), failed.length());
    stream.IgnoreBits(8);
    EXPECT_TRUE(stream.ReadBit());
    ASSERT_TRUE(stream.ReadU64(guid));
    EXPECT_EQ(guid, target.Peer().GetGuid());
    EXPECT_EQ(failed.guid, target.Peer().GetGuid());
    EXPECT_EQ(asker.Find(kNetNatPunchthroughSucceeded), nullptr);
}

TEST_F(NatPunchthroughTest, IntroductionsFromOthersAndStrayPunchesAreIgnored)
{
    // The asker, connected to the target, forges an introduction and punches without one.
    ASSERT_TRUE(asker.Peer().Connect("127.0.0.1", target.endpoint.Port(), nullptr, 0));
    SystemAddress targetAddress;
    targetAddress.FromString("127.0.0.1", target.endpoint.Port());
    ASSERT_TRUE(Until([&] { return asker.Peer().IsConnected(targetAddress); }));
    SystemAddress elsewhere;
    elsewhere.FromString("127.0.0.1", 9);
    BitStream forged;
    forged.WriteU8(kNetNatConnectAt);
    forged.WriteU64(99);
    forged.WriteAddress(elsewhere);
    forged.WriteU8(0);
    ASSERT_TRUE(asker.Peer().Send(forged, kNetHighPriority, kNetReliableOrdered, 0, targetAddress, false));
    ASSERT_TRUE(asker.Peer().SendPunchDatagram(targetAddress, 0));
    // A marker after both: by the time it arrives the others were taken.
    const uint8_t marker[] = {200};
    ASSERT_TRUE(asker.Peer().Send(marker, 1, kNetHighPriority, kNetReliableOrdered, 0, targetAddress, false));
    ASSERT_TRUE(Until([&] { return target.Find(200) != nullptr; }));
    EXPECT_EQ(target.nat.GetPunchCount(), 0u);
    EXPECT_EQ(target.Find(kNetNatPunchthroughSucceeded), nullptr);
    EXPECT_EQ(target.Find(kNetNatPunchthroughFailed), nullptr);
    EXPECT_EQ(target.Find(kNetNatConnectAt), nullptr);
}

TEST_F(NatPunchthroughTest, LosingTheFacilitatorBeforeItAnswersGives71)
{
    ASSERT_TRUE(asker.nat.OpenNAT(target.Peer().GetGuid(), facilitatorAddress));
    // The facilitator goes before it reads the request.
    facilitator.GetPeer().Shutdown(0);
    ASSERT_TRUE(Until([&] { return asker.Find(kNetNatTargetUnresponsive) != nullptr; }));
    EXPECT_EQ(asker.Find(kNetNatTargetUnresponsive)->guid, target.Peer().GetGuid());
}
} // namespace

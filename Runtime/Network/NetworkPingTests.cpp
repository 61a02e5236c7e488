// Tests of the interface address list and the ICMP ping: the addresses chosen from a list of
// interfaces, the echo request's bytes, and pings run on the manager's ping thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkTestSupport.h"

namespace
{
// One row of a test's interface table. The address is IPv4 text whatever the family says, so a row
// can pose as IPv6 while InterfaceList still parses its address as IPv4.
struct Interface
{
    const char* name;
    int family;
    const char* address;
    bool up;
};

// A system-like list of the interfaces given, in order.
struct InterfaceList
{
    // Both vectors get their full size before the loop because the entries hold pointers into
    // them; growing either one later would leave ifa_addr and ifa_next dangling. A copy of the
    // list would still point into the original's storage.
    explicit InterfaceList(std::initializer_list<Interface> interfaces)
    {
        entries.resize(interfaces.size());
        addresses.resize(interfaces.size());
        size_t i = 0;
        for (const Interface& item : interfaces)
        {
            ifaddrs& entry = entries[i];
            memset(&entry, 0, sizeof(entry));
            entry.ifa_name = const_cast<char*>(item.name);
            entry.ifa_flags = item.up ? IFF_UP : 0;
            sockaddr_in& address = addresses[i];
            memset(&address, 0, sizeof(address));
            address.sin_family = sa_family_t(item.family);
            inet_pton(AF_INET, item.address, &address.sin_addr);
            entry.ifa_addr = reinterpret_cast<sockaddr*>(&address);
            // Links the entries in the order given and ends the chain with null: three interfaces
            // become 0 -> 1 -> 2 -> null.
            entry.ifa_next = i + 1 < interfaces.size() ? &entries[i + 1] : nullptr;
            ++i;
        }
    }
    std::vector<ifaddrs> entries;
    std::vector<sockaddr_in> addresses;
};

TEST(InterfaceAddresses, TakeTheUpIPv4InterfacesWithoutLoopbackAndAtMostTen)
{
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    // With the buffer full of 'Z', an empty string in a slot shows that the collector wrote its
    // terminator there.
    memset(addresses, 'Z', sizeof(addresses));
    InterfaceList loopbackOnly({{"lo", AF_INET, "127.0.0.1", true}});
    EXPECT_EQ(CollectInterfaceAddresses(&loopbackOnly.entries[0], addresses), 0);
    EXPECT_STREQ(addresses[0], "");

    InterfaceList mixed({{"lo", AF_INET, "127.0.0.1", true},
                         {"eth0", AF_INET, "192.168.1.5", true},
                         {"eth1", AF_INET, "10.0.0.9", false},
                         {"eth2", AF_INET6, "0.0.0.0", true},
                         {"wlan0", AF_INET, "172.16.0.2", true}});
    // Of the five, lo is loopback, eth1 is down and eth2 is not IPv4; the two left keep their list
    // order.
    ASSERT_EQ(CollectInterfaceAddresses(&mixed.entries[0], addresses), 2);
    EXPECT_STREQ(addresses[0], "192.168.1.5");
    EXPECT_STREQ(addresses[1], "172.16.0.2");
    EXPECT_STREQ(addresses[2], "");

    // Twelve equal addresses: duplicates are counted separately, and the count stops at ten.
    std::vector<Interface> many(12, Interface{"eth", AF_INET, "10.1.1.1", true});
    InterfaceList full({many[0], many[1], many[2], many[3], many[4], many[5], many[6], many[7], many[8], many[9], many[10], many[11]});
    EXPECT_EQ(CollectInterfaceAddresses(&full.entries[0], addresses), 10);
}

TEST(Ping, TheEchoRequestIsSixtyFourBytesWithItsChecksum)
{
    uint8_t packet[64];
    BuildEchoRequest(packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(packet[i], 0) << i;
    for (int i = 8; i < 64; ++i)
        ASSERT_EQ(packet[i], 'X') << i;
    // A packet with its checksum in place sums to zero.
    EXPECT_EQ(InternetChecksum(packet, 64), 0);
    const uint8_t odd[3] = {0x01, 0x02, 0x03};
    // The odd last byte counts as the high half of a word: 0x0102 + 0x0300 = 0x0402, whose
    // complement is 0xFBFD.
    EXPECT_EQ(InternetChecksum(odd, 3), uint16_t(~(0x0102 + 0x0300)));
}

// Probes for the right to open either kind of ICMP socket, since a datagram socket may be refused
// where a raw one is allowed, and the other way round.
bool MayOpenICMPSockets()
{
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
        fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

TEST(Ping, PingsRunOneAtATimeAndEndDoneWithATimeOrMinusOne)
{
    NetworkTest::ManagerHolder manager;
    manager->m_DebugLevel = -1;
    // A reserved address no system routes to: -1, at the latest after the second's time-out.
    PingTime* unreachable = manager->Ping("240.0.0.1");
    PingTime* empty = manager->Ping("");
    PingTime* loopback = manager->Ping("127.0.0.1");
    // Waiting for the last ping is enough: they run one at a time in the order asked, so the first
    // two must be done by then.
    ASSERT_TRUE(NetworkTest::UpdateUntil({manager.manager}, [&] { return loopback->IsDone(); }));
    EXPECT_TRUE(unreachable->IsDone());
    EXPECT_EQ(unreachable->GetTime(), -1);
    EXPECT_TRUE(empty->IsDone());
    EXPECT_EQ(empty->GetTime(), -1);
    const bool live = MayOpenICMPSockets();
    if (live)
    {
        EXPECT_GE(loopback->GetTime(), 0);
    }
    for (PingTime* ping : {unreachable, empty, loopback})
        ping->Release();
    // Queued pings are released with the manager.
    manager->Ping("240.0.0.1")->Release();
    // The skip comes last so that the checks needing no ICMP socket have run by then.
    if (!live)
        GTEST_SKIP() << "this process may open neither an ICMP datagram socket (net.ipv4.ping_group_range) nor a raw one: the live ping of 127.0.0.1 was not checked";
}
} // namespace

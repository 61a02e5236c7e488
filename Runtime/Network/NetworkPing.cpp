/*
 * Lists the host's IPv4 interface addresses and times a single ICMP echo over a blocking socket.
 * The address half splits the system call from the filtering, so the filter also works on a list
 * built by hand and keeps no pointer into it. The ping half builds a checksummed request, sends
 * it, waits for the reply and publishes the outcome through the shared PingTime. PerformPing
 * blocks its caller, and each way out of it marks the ping done, so a requester that polls doesn't
 * wait forever.
 */
#include "Runtime/Network/NetworkPing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "Platform/NetKit/NetPeer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

int CollectInterfaceAddresses(const ifaddrs* list, char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength])
{
    memset(addresses, 0, kMaxInterfaceAddresses * kInterfaceAddressLength);
    int count = 0;
    for (const ifaddrs* entry = list; entry && count < kMaxInterfaceAddresses; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (!inet_ntop(AF_INET, &address->sin_addr, addresses[count], kInterfaceAddressLength))
        {
            PrintConsole("%s: inet_ntop failed!\n", entry->ifa_name ? entry->ifa_name : "");
            continue;
        }
        // The loopback address is no address others reach: the next one overwrites it.
        if (strcmp(addresses[count], "127.0.0.1") != 0)
            ++count;
    }
    if (count < kMaxInterfaceAddresses)
        memset(addresses[count], 0, kInterfaceAddressLength);
    return count;
}

int GetInterfaceAddresses(char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength])
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        // The filter, which otherwise zeroes the buffer, is not reached on this path.
        memset(addresses, 0, kMaxInterfaceAddresses * kInterfaceAddressLength);
        PrintConsole("Error getting interface addresses: %s\n", strerror(errno));
        return 0;
    }
    const int count = CollectInterfaceAddresses(list, addresses);
    freeifaddrs(list);
    return count;
}

// Adds the data as big-endian 16-bit words, folds the carries back in and inverts the result.
// Empty input gives 0xFFFF.
uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    // Written as i + 1 < length because length - 1 would wrap around for an empty buffer.
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (length & 1)
        sum += uint32_t(data[length - 1]) << 8;
    // One fold can carry again: 0x1FFFF becomes 0x10000 and then 1, so this has to loop.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEchoRequest(uint8_t packet[64])
{
    memset(packet, 0, 64);
    packet[0] = 8;
    memset(packet + 8, 'X', 56);
    // The checksum covers the whole packet with its own two bytes still zero, so it comes after
    // the filling and before the store. The words 0x0800 and 28 times 0x5858 add up to 0x9B1A0,
    // fold to 0xB1A9 and invert to 0x4E56, stored high byte first.
    const uint16_t checksum = InternetChecksum(packet, 64);
    packet[2] = uint8_t(checksum >> 8);
    packet[3] = uint8_t(checksum);
}

void PerformPing(PingTime& ping)
{
    // Clears an earlier result, so a record that is used again does not look done while this ping
    // runs.
    ping.Set(-1, false);
    const std::string text = ping.GetAddress();
    if (text.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        ping.Set(-1, true);
        return;
    }
    sockaddr_in target;
    memset(&target, 0, sizeof(target));
    target.sin_family = AF_INET;
    // inet_pton takes dotted IPv4 text only; a host name ends here, without a lookup.
    if (inet_pton(AF_INET, text.c_str(), &target.sin_addr) != 1)
    {
        PrintConsole("Ping: Error during connect: not an IPv4 address\n");
        ping.Set(-1, true);
        return;
    }
    // An unprivileged ICMP socket hands back only the ICMP message; where the system allows none,
    // a raw socket (privileged) hands back every ICMP message with its IP header.
    bool raw = false;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0)
    {
        fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = fd >= 0;
    }
    if (fd < 0)
    {
        PrintConsole("Ping: Error creating socket: %s\n", strerror(errno));
        ping.Set(-1, true);
        return;
    }
    // Stays -1 unless a reply arrives. The failures below don't return but fall through to the one
    // close and the final Set.
    int time = -1;
    // Without a receive timeout a silent target would block this thread for good.
    timeval timeout{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
        PrintConsole("Ping: Error setting socket options: %s\n", strerror(errno));
    else if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
        PrintConsole("Ping: Error during connect: %s\n", strerror(errno));
    else
    {
        uint8_t request[64];
        BuildEchoRequest(request);
        // The clock starts after the socket is set up, so only the send and the wait are measured.
        const uint64_t start = NetKit::GetTimeMS();
        if (send(fd, request, sizeof(request), 0) != ssize_t(sizeof(request)))
            PrintConsole("Ping: Error sending ICMP packet: %s\n", strerror(errno));
        else
        {
            // Only an echo reply from the target counts; anything else is read past until the
            // second is over.
            for (;;)
            {
                // Large enough for the longest IP header, 60 bytes, plus the 64-byte echo: 124.
                uint8_t buffer[128];
                sockaddr_in from;
                socklen_t fromLength = sizeof(from);
                const ssize_t received = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                const uint8_t* reply = buffer;
                ssize_t got = received;
                if (raw && received > 0)
                {
                    // The low four bits give the header length in 32-bit words: 0x45 means 5 * 4 =
                    // 20 bytes, so 84 received bytes leave a 64-byte message.
                    const size_t header = size_t(buffer[0] & 0x0F) * 4;
                    got = received > ssize_t(header) ? received - ssize_t(header) : 0;
                    reply = buffer + header;
                    // A raw socket sees every ICMP message of the host; the echo request looped
                    // back to ourselves included.
                    if (from.sin_addr.s_addr != target.sin_addr.s_addr || got < 8 || reply[0] != ICMP_ECHOREPLY)
                    {
                        if (NetKit::GetTimeMS() - start >= 1000)
                            break;
                        continue;
                    }
                }
                // A timeout arrives here as an error too, and leaves the time at -1.
                if (received < 0)
                {
                    PrintConsole("Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
                    break;
                }
                if (got <= 0)
                {
                    PrintConsole("Ping: Nothing to receive\n");
                    break;
                }
                if (reply[0] == ICMP_ECHOREPLY)
                {
                    // A reply within the same millisecond gives 0, which is a success; only -1
                    // means failure.
                    time = int(NetKit::GetTimeMS() - start);
                    break;
                }
                if (NetKit::GetTimeMS() - start >= 1000)
                    break;
            }
        }
    }
    if (close(fd) != 0)
        PrintConsole("Ping: Error closing socket: %s\n", strerror(errno));
    // Time and done change under one lock, so whoever sees the ping done then reads its final
    // time.
    ping.Set(time, true);
}

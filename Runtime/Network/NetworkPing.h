// The device's IPv4 interface addresses (for host registration) and the round-trip time to an
// address measured with one ICMP echo, on the network manager's ping thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct ifaddrs;

enum
{
    kMaxInterfaceAddresses = 10,
    kInterfaceAddressLength = 16,
};

// Up to ten dotted addresses of the interfaces that are up, loopback left out; the count. The
// buffer is zeroed first.
int GetInterfaceAddresses(char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength]);
// The same over a list the system gave.
int CollectInterfaceAddresses(const ifaddrs* list, char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength]);

// A ping shared by its requester, the manager's queue and the ping thread; freed by the last
// Release.
class PingTime
{
public:
    explicit PingTime(const char* address) : m_Address(address ? address : "") {}

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Milliseconds, -1 while unknown or when the ping failed.
    int GetTime()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Time;
    }
    bool IsDone()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }
    std::string GetAddress()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Address;
    }
    void Set(int time, bool done)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = time;
        m_Done = done;
    }

private:
    ~PingTime() = default;

    std::atomic<int> m_References{1};
    std::mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
};

// The 64-byte echo request: type 8, code 0, the checksum, identifier 0, sequence 0, 56 'X's.
void BuildEchoRequest(uint8_t packet[64]);
// The Internet checksum (RFC 1071).
uint16_t InternetChecksum(const uint8_t* data, size_t length);
// One echo to the record's address: done, with the time or -1, after a reply from it or after
// at most a second.
void PerformPing(PingTime& ping);

// An IPv4 system address of the networking kit: the address in host byte order and the port.
#pragma once

#include <cstdint>
#include <string>

struct SystemAddress
{
    uint32_t ip = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool IsUnassigned() const { return ip == 0xFFFFFFFFu && port == 0xFFFF; }
    bool operator==(const SystemAddress& other) const { return ip == other.ip && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return ip != other.ip ? ip < other.ip : port < other.port;
    }

    // "a.b.c.d:port", or "UNASSIGNED_SYSTEM_ADDRESS".
    std::string ToString(bool withPort = true) const;
    // "a.b.c.d" and a port; false for text that is no dotted IPv4 address.
    bool FromString(const char* dotted, uint16_t newPort);
};

const SystemAddress kUnassignedSystemAddress = SystemAddress();

/*
 * Converts between SystemAddress, whose ip is in host byte order, and dotted IPv4 text, swapping
 * the bytes on the way in and out.
 */
#include "Platform/NetKit/NetAddress.h"

#include <arpa/inet.h>

std::string SystemAddress::ToString(bool withPort) const
{
    if (IsUnassigned())
        return "UNASSIGNED_SYSTEM_ADDRESS";
    in_addr address;
    address.s_addr = htonl(ip);
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result(text);
    if (withPort)
        result += ":" + std::to_string(port);
    return result;
}

bool SystemAddress::FromString(const char* dotted, uint16_t newPort)
{
    in_addr address;
    // On failure ip and port keep their old values.
    if (!dotted || inet_pton(AF_INET, dotted, &address) != 1)
        return false;
    ip = ntohl(address.s_addr);
    port = newPort;
    return true;
}

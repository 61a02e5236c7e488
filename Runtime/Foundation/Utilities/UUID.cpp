// Utilities: random UUIDs from getrandom.
#include "Runtime/Foundation/Utilities/UUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "Runtime/Foundation/Logging/LogAssert.h"

bool GenerateUUID(uint8_t bytes[16])
{
    size_t filled = 0;
    while (filled < 16)
    {
        // May deliver fewer bytes than asked: after 10, the next pass requests 6 at offset 10.
        ssize_t got = getrandom(bytes + filled, 16 - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // Earlier passes may have filled some bytes, so all 16 are cleared.
            std::memset(bytes, 0, 16);
            ErrorString("GenerateUUID: the system random source failed");
            return false;
        }
        filled += (size_t)got;
    }
    // Version 4 (random) and the RFC 4122 variant.
    bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x40);
    // Forces the top two bits to 10 and keeps six random ones: 0xFF becomes 0xBF.
    bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80);
    return true;
}

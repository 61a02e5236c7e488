// Utilities: the engine CRC, eight bytes per step over tables derived from the byte table.
#include "Runtime/Foundation/Utilities/Crc.h"

#include <array>
#include <cstring>

namespace
{
typedef std::array<std::array<uint32_t, 256>, 8> CrcTables;

constexpr CrcTables MakeCrcTables()
{
    CrcTables tables {};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t remainder = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder & 0x80000000u) ? (remainder << 1) ^ 0x04C11DB7u : remainder << 1;
        tables[0][i] = remainder;
    }
    // tables[k][i] is byte i followed by k zero bytes, so eight lookups replace eight steps.
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t previous = tables[k - 1][i];
            tables[k][i] = tables[0][previous & 0xFF] ^ (previous >> 8);
        }
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
static_assert(kCrcTables[0][1] == 0x04C11DB7u && kCrcTables[0][2] == 0x09823B6Eu);

inline uint32_t LoadLittle32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    return value;
}
}

const uint32_t* GetCrcTable()
{
    return kCrcTables[0].data();
}

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const auto& t = kCrcTables;
    while (length >= 8)
    {
        uint32_t low = LoadLittle32(p) ^ crc;
        uint32_t high = LoadLittle32(p + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- != 0)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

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

// Long inputs run as four lanes side by side, so their table lookups overlap, and the lane
// results are joined by advancing a CRC over a lane's length of zero bytes. That advance is
// linear in the CRC, so it is four byte-indexed tables.
constexpr size_t kLaneBytes = 2048;
constexpr int kLanes = 4;
typedef std::array<std::array<uint32_t, 256>, 4> CrcShiftTables;

constexpr CrcShiftTables MakeShiftTables()
{
    uint32_t columns[32] {};
    for (int bit = 0; bit < 32; ++bit)
    {
        uint32_t crc = 1u << bit;
        for (size_t i = 0; i < kLaneBytes; ++i)
            crc = kCrcTables[0][crc & 0xFF] ^ (crc >> 8);
        columns[bit] = crc;
    }
    CrcShiftTables tables {};
    for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t shifted = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (i & (1u << bit))
                    shifted ^= columns[8 * k + bit];
            tables[k][i] = shifted;
        }
    return tables;
}

constexpr CrcShiftTables kShiftTables = MakeShiftTables();

inline uint32_t ShiftOverLane(uint32_t crc)
{
    return kShiftTables[0][crc & 0xFF] ^ kShiftTables[1][(crc >> 8) & 0xFF] ^
           kShiftTables[2][(crc >> 16) & 0xFF] ^ kShiftTables[3][crc >> 24];
}

inline uint32_t LoadLittle32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    return value;
}

// Eight bytes in one step: equal to eight steps of the byte update.
inline uint32_t CrcStep8(uint32_t crc, const uint8_t* p)
{
    const auto& t = kCrcTables;
    uint32_t low = LoadLittle32(p) ^ crc;
    uint32_t high = LoadLittle32(p + 4);
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}
}

const uint32_t* GetCrcTable()
{
    return kCrcTables[0].data();
}

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length >= kLanes * kLaneBytes)
    {
        uint32_t lane0 = crc, lane1 = 0, lane2 = 0, lane3 = 0;
        for (size_t i = 0; i < kLaneBytes; i += 8)
        {
            lane0 = CrcStep8(lane0, p + i);
            lane1 = CrcStep8(lane1, p + kLaneBytes + i);
            lane2 = CrcStep8(lane2, p + 2 * kLaneBytes + i);
            lane3 = CrcStep8(lane3, p + 3 * kLaneBytes + i);
        }
        crc = ShiftOverLane(ShiftOverLane(ShiftOverLane(lane0) ^ lane1) ^ lane2) ^ lane3;
        p += kLanes * kLaneBytes;
        length -= kLanes * kLaneBytes;
    }
    for (; length >= 8; length -= 8, p += 8)
        crc = CrcStep8(crc, p);
    while (length-- != 0)
        crc = kCrcTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

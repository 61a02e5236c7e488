// Tests of the engine CRC: check values, and the eight-byte and bit-plane paths against the byte-table
// definition.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/Crc.h"

namespace
{
// The definition, one byte at a time over a table built bit by bit.
uint32_t ReferenceCrc(const uint8_t* data, size_t length)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        table[i] = r;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// One byte at a time from any state, without the final inversion.
uint32_t ReferenceUpdate(uint32_t crc, const uint8_t* data, size_t length)
{
    const uint32_t* table = GetCrcTable();
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Checksum(const void* data, size_t length)
{
    return CrcFinalize(CrcUpdate(CrcInit(), data, length));
}
}

TEST(Crc, MatchesTheEngineCheckValues)
{
    EXPECT_EQ(0xD9D5C2DBu, Checksum("abc", 3));
    EXPECT_EQ(0x262A3D24u, CrcUpdate(CrcInit(), "abc", 3));
    EXPECT_EQ(0x7EAD5C77u, Checksum("123456789", 9));
    EXPECT_EQ(0u, Checksum("", 0));
    EXPECT_EQ(0x04C11DB7u, GetCrcTable()[1]);
    EXPECT_EQ(0x09823B6Eu, GetCrcTable()[2]);
    // Not the common CRC-32 of "123456789".
    EXPECT_NE(0xCBF43926u, Checksum("123456789", 9));
}

TEST(Crc, WideStepsAgreeWithTheByteDefinitionAtEveryLengthAndAlignment)
{
    std::vector<uint8_t> data(20000);
    uint32_t state = 12345;
    for (uint8_t& b : data)
    {
        state = state * 1103515245u + 12345u;
        b = (uint8_t)(state >> 16);
    }
    // Short lengths, and lengths around the four-lane blocks of long inputs.
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; length += (length < 40 ? 1 : 37))
        lengths.push_back(length);
    for (size_t length : { 8191u, 8192u, 8193u, 8200u, 16384u + 7u, 19992u })
        lengths.push_back(length);
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length : lengths)
            ASSERT_EQ(ReferenceCrc(data.data() + offset, length), Checksum(data.data() + offset, length))
                << "offset " << offset << " length " << length;
}

TEST(Crc, UpdatesInPiecesEqualOneUpdate)
{
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7 + 3);
    uint32_t whole = Checksum(data.data(), data.size());
    for (size_t split : { 1u, 7u, 8u, 9u, 500u, 8192u, 12345u, 19999u })
    {
        uint32_t crc = CrcUpdate(CrcInit(), data.data(), split);
        crc = CrcUpdate(crc, data.data() + split, data.size() - split);
        EXPECT_EQ(whole, CrcFinalize(crc)) << split;
    }
}

// Long inputs run whole 128-byte blocks through the bit-plane path where the processor has it, with
// the start state folded in and the rest of the bytes after them; lengths around its threshold and
// block edges, from several start states.
TEST(Crc, LongInputsAgreeWithTheByteDefinitionFromAnyStartState)
{
    std::vector<uint8_t> data(70000);
    uint32_t state = 777;
    for (uint8_t& b : data)
    {
        state = state * 1664525u + 1013904223u;
        b = (uint8_t)(state >> 24);
    }
    for (uint32_t start : { 0xFFFFFFFFu, 0u, 0x12345678u })
        for (size_t offset : { 0u, 3u })
            for (size_t length : { 1023u, 1024u, 1025u, 1151u, 1152u, 1153u, 1279u, 65536u + 127u })
                ASSERT_EQ(ReferenceUpdate(start, data.data() + offset, length),
                          CrcUpdate(start, data.data() + offset, length))
                    << "start " << start << " offset " << offset << " length " << length;
    // All ones and all zeros set every plane alike.
    const std::vector<uint8_t> ones(4096, 0xFF), zeros(4096, 0);
    EXPECT_EQ(ReferenceUpdate(CrcInit(), ones.data(), ones.size()), CrcUpdate(CrcInit(), ones.data(), ones.size()));
    EXPECT_EQ(ReferenceUpdate(CrcInit(), zeros.data(), zeros.size()), CrcUpdate(CrcInit(), zeros.data(), zeros.size()));
}

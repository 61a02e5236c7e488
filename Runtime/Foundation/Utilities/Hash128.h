// Utilities: the 16-byte hash value and its hexadecimal forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct Hash128
{
    uint64_t u64[2] = { 0, 0 };

    Hash128() = default;
    Hash128(uint64_t first, uint64_t second) : u64 { first, second } {}

    bool IsValid() const { return (u64[0] | u64[1]) != 0; }
    // The four 32-bit words in memory order.
    void GetWords(uint32_t words[4]) const { std::memcpy(words, u64, 16); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(u64); }

    bool operator==(const Hash128& other) const { return u64[0] == other.u64[0] && u64[1] == other.u64[1]; }
    bool operator!=(const Hash128& other) const { return !(*this == other); }
    bool operator<(const Hash128& other) const
    {
        return u64[0] != other.u64[0] ? u64[0] < other.u64[0] : u64[1] < other.u64[1];
    }
};
static_assert(sizeof(Hash128) == 16);

// Each byte in memory order as two lower-case digits.
std::string Hash16ToHexString(const uint8_t bytes[16]);
// Each word in order, most significant nibble first.
std::string Hash128ToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);
std::string Hash128ToString(const Hash128& hash);

// SpookyHash of the data with both seed words zero.
Hash128 ComputeHash128(const void* data, size_t length);

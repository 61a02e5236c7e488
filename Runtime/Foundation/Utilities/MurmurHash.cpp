// Utilities: MurmurHash64A, MurmurHash2 and MurmurHash2A over little-endian blocks.
#include "Runtime/Foundation/Utilities/MurmurHash.h"

#include <cstring>

namespace
{
// Hashes byte ranges into 64 or 32 bits with three Murmur variants, which share one pattern: mix
// whole blocks into a running state, fold in the remaining bytes, then scramble the state. Blocks
// are read as little-endian whatever the machine, so a given input and seed hash alike everywhere.
// The variants give different values and can't stand in for one another. LoadLittle copies the
// bytes, so input needs no alignment, and handles only 4-byte and 8-byte types.
template<typename T>
inline T LoadLittle(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof(T) == 8)
        value = __builtin_bswap64(value);
    else
        value = __builtin_bswap32(value);
#endif
    return value;
}

// Scrambles the block on its own before it joins the state; h is multiplied first, so the order of
// the blocks matters.
inline void MurmurMix2A(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5bd1e995u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
}

uint64_t MurmurHash64A(const void* data, uint32_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed ^ ((uint64_t)length * m);

    for (uint32_t blocks = length / 8; blocks != 0; --blocks, p += 8)
    {
        uint64_t k = LoadLittle<uint64_t>(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    // For a length of 13, one block is consumed and p stands at the last 5 bytes, which are
    // shifted by 0 to 32 bits. An empty tail skips the multiplication too.
    uint32_t tail = length & 7;
    if (tail != 0)
    {
        for (uint32_t i = 0; i < tail; ++i)
            h ^= (uint64_t)p[i] << (8 * i);
        h *= m;
    }

    // Spreads the last bytes' influence over the whole result.
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint32_t MurmurHash2A(const void* data, uint32_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995u;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = seed;

    for (uint32_t blocks = length / 4; blocks != 0; --blocks, p += 4)
        MurmurMix2A(h, LoadLittle<uint32_t>(p));

    // The tail and the length are mixed even when the tail is empty.
    uint32_t t = 0;
    for (uint32_t i = 0; i < (length & 3); ++i)
        t |= (uint32_t)p[i] << (8 * i);
    MurmurMix2A(h, t);
    // The length comes in last here, unlike in the other two, which put it into the starting
    // state.
    MurmurMix2A(h, length);

    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2(const void* key, uint32_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const int r = 24;
    uint32_t h = seed ^ length;
    const unsigned char* data = static_cast<const unsigned char*>(key);
    while (length >= 4)
    {
        // Built from single bytes, so neither alignment nor the machine's byte order matters.
        uint32_t k = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    // The length is now 0 to 3. Three bytes run through all the cases and share the one
    // multiplication in case 1; zero leaves h as it is.
    switch (length)
    {
        case 3: h ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: h ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1: h ^= data[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

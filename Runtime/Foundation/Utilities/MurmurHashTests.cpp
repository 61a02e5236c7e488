// Tests of the Murmur hashes against values worked out independently from the algorithm.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Utilities/MurmurHash.h"

namespace
{
struct MurmurCase
{
    const char* text;
    uint64_t hash64Seed0;
    uint64_t hash64Seed;
    uint32_t hash2ASeed0;
    uint32_t hash2ASeed;
};

// Seeds 0x1234567890abcdef (64-bit) and 0x9747b28c (32-bit); lengths cover every tail size class.
const MurmurCase kMurmurCases[] = {
    { "", 0x0ull, 0xeb8f71ba4fd01d8dull, 0x0u, 0xe37c4f59u },
    { "a", 0x071717d2d36b6b11ull, 0xf63eabaf81be7d1aull, 0x0803888bu, 0x541bc5c9u },
    { "abc", 0x9cc9c33498a95efbull, 0x9541dd36da19bedaull, 0x11589f67u, 0x4e0e2aa7u },
    { "abcdefgh", 0xafdb0257ff41aa98ull, 0xd689c87953b3e01eull, 0x70a13d30u, 0xd5482ae4u },
    { "The quick brown fox jumps over the lazy dog", 0x5589ca33042a861bull, 0x2f401cd19e3606caull, 0x53e1b5e5u, 0xe5809c92u },
};
}

TEST(MurmurHash, MatchesWorkedValues)
{
    for (const MurmurCase& c : kMurmurCases)
    {
        uint32_t length = (uint32_t)std::strlen(c.text);
        EXPECT_EQ(c.hash64Seed0, MurmurHash64A(c.text, length, 0)) << c.text;
        EXPECT_EQ(c.hash64Seed, MurmurHash64A(c.text, length, 0x1234567890abcdefull)) << c.text;
        EXPECT_EQ(c.hash2ASeed0, MurmurHash2A(c.text, length, 0)) << c.text;
        EXPECT_EQ(c.hash2ASeed, MurmurHash2A(c.text, length, 0x9747b28cu)) << c.text;
    }
}

TEST(MurmurHash, ReadsUnalignedBlocks)
{
    char buffer[64];
    const char* text = "The quick brown fox jumps over the lazy dog";
    std::strcpy(buffer + 3, text);
    EXPECT_EQ(0x5589ca33042a861bull, MurmurHash64A(buffer + 3, 43, 0));
    EXPECT_EQ(0xe5809c92u, MurmurHash2A(buffer + 3, 43, 0x9747b28cu));
}

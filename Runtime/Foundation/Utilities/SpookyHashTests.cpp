// Tests of SpookyHash version 2: published short-message values and the long path's properties.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/SpookyHash.h"

namespace
{
// 32-bit hashes with seed 0 of the messages bytes[i] = i + 128, lengths 0 to 47.
const uint32_t kPublishedHash32[48] = {
    0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233,
    0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9,
    0xf274736c, 0x7e9ac0df, 0xc7aed250, 0xb1015811, 0xe23470f5, 0x48ac20c4, 0xe2ab3cd5, 0x608f8363,
    0xd0639e68, 0xc4e8e7ab, 0x863c7c5b, 0x4ea63579, 0x99ae8622, 0x170c658b, 0x149ba493, 0x027bca7c,
    0xe5cfc8b6, 0xce01d9d7, 0x11103330, 0x5d1f5ed4, 0xca720ecb, 0xef408aec, 0x733b90ec, 0x855737a6,
    0x9856c65f, 0x647411f7, 0x50777c74, 0xf0f1a8b7, 0x9d7e55a5, 0xc68dd371, 0xfc1af2cc, 0x75728d0a,
};

// Bytes count up from 128 and wrap at 256, so index 127 holds 255 and index 128 holds 0. A shorter
// message is a prefix of a longer one, which lets one buffer serve several lengths.
std::vector<uint8_t> Message(size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (uint8_t)(i + 128);
    return bytes;
}

// Keeps both words together, since two hashes match only when a and b both agree.
struct Hash128Words
{
    uint64_t a, b;
    bool operator==(const Hash128Words& o) const { return a == o.a && b == o.b; }
};

// The seeds are taken by value because SpookyHash128 overwrites them with the result; the caller's
// values stay as they were.
Hash128Words Hash(const void* data, size_t length, uint64_t seed1 = 0, uint64_t seed2 = 0)
{
    SpookyHash128(data, length, &seed1, &seed2);
    return { seed1, seed2 };
}
}

TEST(SpookyHash, MatchesPublishedShortMessageValues)
{
    // The buffer holds 48 bytes even for length 0, so the empty message is still hashed through a
    // valid pointer.
    std::vector<uint8_t> bytes = Message(48);
    for (size_t length = 0; length < 48; ++length)
        EXPECT_EQ(kPublishedHash32[length], SpookyHash32(bytes.data(), length, 0)) << length;
}

TEST(SpookyHash, SwitchesToTheLongPathAt192Bytes)
{
    std::vector<uint8_t> bytes = Message(200);
    // 100 and 191 belong to the short path, 192 and 193 to the long one, so the limit is checked
    // on both sides.
    for (size_t length : { 100u, 191u, 192u, 193u })
    {
        uint64_t shortA = 3, shortB = 4, longA = 3, longB = 4;
        SpookyHashShort(bytes.data(), length, &shortA, &shortB);
        SpookyHashLong(bytes.data(), length, &longA, &longB);
        // If the two paths agreed here, the comparison below could not tell which one
        // SpookyHash128 had taken.
        ASSERT_FALSE(shortA == longA && shortB == longB) << length;
        Hash128Words expected = length < kSpookyShortLimit ? Hash128Words { shortA, shortB } : Hash128Words { longA, longB };
        EXPECT_TRUE(expected == Hash(bytes.data(), length, 3, 4)) << length;
    }
}

TEST(SpookyHash, NarrowFormsAreCutsOfThe128BitHash)
{
    std::vector<uint8_t> bytes = Message(300);
    for (size_t length : { 5u, 191u, 192u, 300u })
    {
        // The narrow forms take one seed, so the full hash gets the same value for both of its
        // seeds. The value fits in 32 bits and therefore reaches all three functions uncut.
        Hash128Words full = Hash(bytes.data(), length, 0x12345678, 0x12345678);
        EXPECT_EQ(full.a, SpookyHash64(bytes.data(), length, 0x12345678)) << length;
        EXPECT_EQ((uint32_t)full.a, SpookyHash32(bytes.data(), length, 0x12345678)) << length;
    }
}

TEST(SpookyHash, LongPathMixesEveryByteBothSeedsAndTheTailLength)
{
    std::vector<uint8_t> bytes = Message(400);
    Hash128Words base = Hash(bytes.data(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // One bit is flipped and then put back after hashing, so each round differs from base in a
        // single byte. With 96-byte blocks (12 words of 8), 400 bytes are four blocks and a tail
        // of 16, so both kinds of position are covered.
        bytes[i] ^= 1;
        Hash128Words changed = Hash(bytes.data(), bytes.size());
        bytes[i] ^= 1;
        // The words are compared one by one: a byte that reached only one of them would pass a
        // test of the whole pair.
        ASSERT_NE(base.a, changed.a) << "byte " << i;
        ASSERT_NE(base.b, changed.b) << "byte " << i;
    }
    EXPECT_FALSE(base == Hash(bytes.data(), bytes.size(), 1, 0));
    EXPECT_FALSE(base == Hash(bytes.data(), bytes.size(), 0, 1));

    // Two whole blocks, and the same bytes plus one zero: only the final block's length byte differs.
    std::vector<uint8_t> zeros(193, 0);
    EXPECT_FALSE(Hash(zeros.data(), 192) == Hash(zeros.data(), 193));
    // The largest tail (95 bytes) and an exact multiple of the block.
    EXPECT_FALSE(Hash(zeros.data(), 191) == Hash(zeros.data(), 192));
    // 288 is three blocks of 96, so an empty tail is set against the fullest one, and both lengths
    // are on the long path.
    std::vector<uint8_t> longer = Message(288 + 95);
    EXPECT_FALSE(Hash(longer.data(), 288) == Hash(longer.data(), 288 + 95));
}

TEST(SpookyHash, DoesNotDependOnAlignment)
{
    std::vector<uint8_t> bytes = Message(260);
    // The three spare bytes make room for a copy that starts at an odd address.
    std::vector<uint8_t> shifted(bytes.size() + 3);
    for (size_t length : { 13u, 100u, 250u })
    {
        // Only length bytes are copied. Past them shifted still holds zeros, as the lengths grow,
        // while bytes goes on with the message, so the surroundings of the two inputs differ as
        // well as their alignment.
        std::memcpy(shifted.data() + 3, bytes.data(), length);
        EXPECT_TRUE(Hash(bytes.data(), length, 7, 9) == Hash(shifted.data() + 3, length, 7, 9)) << length;
    }
}

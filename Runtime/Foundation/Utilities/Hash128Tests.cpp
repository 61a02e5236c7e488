// Tests of the 16-byte hash value's hexadecimal forms and of new UUIDs.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/UUID.h"

// Pins down the two hexadecimal spellings, the ordering and validity of hash values, and the fixed
// bits of generated UUIDs. The expected texts tell byte order from word order.
TEST(Hash128, PrintsBytesInMemoryOrderAndWordsMostSignificantFirst)
{
    const uint8_t bytes[16] = { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x00, 0x10, 0x20, 0x30, 0xf0, 0xe0, 0xd0, 0xc0 };
    EXPECT_EQ("0123456789abcdef00102030f0e0d0c0", Hash16ToHexString(bytes));
    // Small words keep their leading zeros, so 1 prints as 00000001 and the text stays 32 digits
    // long.
    EXPECT_EQ("0000000100abcdefffffffff12345678", Hash128ToString(1u, 0xabcdefu, 0xffffffffu, 0x12345678u));

    Hash128 hash(0x0000000200000001ull, 0x0000000400000003ull);
    // Words in memory order: on a little-endian machine the low half of each 64-bit word first.
    EXPECT_EQ("00000001000000020000000300000004", Hash128ToString(hash));
}

TEST(Hash128, DefaultsToZeroAndCompares)
{
    Hash128 zero;
    EXPECT_FALSE(zero.IsValid());
    EXPECT_EQ(Hash128(0, 0), zero);
    // The first words of a and b tie, so 2 < 3 decides; c follows b because its first word is
    // larger, although its second is smaller.
    Hash128 a(1, 2), b(1, 3), c(2, 0);
    EXPECT_TRUE(a < b && b < c);
    EXPECT_NE(a, b);
    EXPECT_TRUE(ComputeHash128("abc", 3).IsValid());
    EXPECT_EQ(ComputeHash128("abc", 3), ComputeHash128("abc", 3));
    EXPECT_NE(ComputeHash128("abc", 3), ComputeHash128("abd", 3));
}

TEST(UUID, GeneratesDistinctVersion4Values)
{
    uint8_t first[16], second[16];
    ASSERT_TRUE(GenerateUUID(first));
    ASSERT_TRUE(GenerateUUID(second));
    EXPECT_NE(Hash16ToHexString(first), Hash16ToHexString(second));
    for (const uint8_t* uuid : { first, second })
    {
        // The upper half of byte 6 holds the version, 4.
        EXPECT_EQ(0x40, uuid[6] & 0xF0);
        // The top two bits of byte 8 are the variant, binary 10, so that byte lies between 0x80
        // and 0xBF.
        EXPECT_EQ(0x80, uuid[8] & 0xC0);
    }
}
